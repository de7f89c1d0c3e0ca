// The question which comment set goes into a copied or printed game.
#pragma once

#include <functional>

class QWidget;

namespace qv {

// The comment set the user picked: -1 "None", 0 "Player", 1 "Auto-Annotation",
// 2 "Analysis"; -2 for Cancel. "None" is preselected.
//
// Until the dialog is built this answers through the installed asker, or
// with the preselected "None" when none is installed.
int AskAnnotationType(QWidget* owner);
void SetAnnotationTypeAsker(std::function<int(QWidget* owner)> asker);

}  // namespace qv
