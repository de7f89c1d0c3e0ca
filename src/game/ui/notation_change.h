// Re-notating a game when the notation style changes: a worker empties the
// cached move texts of the whole tree (variations too) and gives the game the
// new style; the texts are written again in that style when next shown.
#pragma once

namespace qv {

struct GameRecord;

// Runs the change on the worker "NOTATION_CHANGE" and returns once the worker
// is done with the game. When it takes longer than a second and waitDialog is
// set, "Please wait while the move notation is changed." is shown until it
// ends. A null game only changes nothing. Answers 0.
int ChangeGameNotation(GameRecord* game, int style, bool waitDialog);

}  // namespace qv
