// The personality list and the picker that chooses an opponent from it.
#pragma once

#include <string>

class QWidget;

namespace qv {

// The picker: name holds the name to preselect and receives the chosen one.
// Answers 1 when the user chose, 0 otherwise.
int SelectPersonality(QWidget* owner, std::string& name, bool kidsList, int maximumRating);
// A random personality with a list rating in [minimum, maximum].
void PickPersonalityByRating(int minimum, int maximum, std::string& name);
void PickRandomFamousPlayer(std::string& name);

}  // namespace qv
