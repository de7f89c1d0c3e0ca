// The personality picker ("Select Personality") and the random picks of the
// room commands, over the personality list (game/personality_list.h).
#pragma once

#include <string>

class QWidget;

namespace qv {

// The picker: name holds the name to preselect and receives the chosen one.
// kidsList offers only the shipped characters of a child's age; a maximum
// rating above 0 leaves out the stronger personalities. Answers 1 when the
// user chose, 0 otherwise (name unchanged), also when the pictures' data slot
// 1 is not there.
int SelectPersonality(QWidget* owner, std::string& name, bool kidsList, int maximumRating);
// A random personality with a list rating in [minimum, maximum] (see
// PickPersonalityNameByRating for the fixed names and the fallback).
void PickPersonalityByRating(int minimum, int maximum, std::string& name);
// A random famous player (see PickFamousPlayerName for the fallback).
void PickRandomFamousPlayer(std::string& name);

}  // namespace qv
