// Choosing the opening to practise: the preparation dialog builds the book's
// index of opening names, the set-up dialog shows them as a tree with a
// search and the chosen opening's moves, and StartPracticeOpenings runs both
// and starts the practice game in the library room with its demonstration.
#pragma once

#include <QString>
#include <vector>

#include "chess/board.h"

class QLineEdit;
class QTextEdit;
class QWidget;

namespace qv {

// The controls a practice window shows an opening in: its name, its moves
// (coloured by what became of them in the drill) and its ECO code.
struct PracticeLineControls {
  QLineEdit* name = nullptr;
  QTextEdit* moves = nullptr;
  QLineEdit* eco = nullptr;
};

// The move list of the moves (from the initial position) as rich text: a
// move number before each White move, each move in the colour of its status
// (practice_state.h). Each move's text in the user's notation style is
// written into its record. count < 0 shows every move.
QString PracticeMovesHtml(std::vector<MoveRecord>& moves, int count);
// The practice's opening (its moves, name and ECO code) in the controls, its
// first count moves (every one for count < 0).
void ShowPracticeLine(const PracticeLineControls& controls, int count);

// The preparation and set-up dialogs (skipped with skipSetup), then in the
// library room the practice game and the demonstration window. Cancelling a
// dialog brings the room's launcher back. Answers 0.
int StartPracticeOpenings(QWidget* owner, bool skipSetup);

// The preparation dialog alone: 1 when the book has named openings.
int RunPreparePracticeDialog(QWidget* owner);
// The set-up dialog alone: 1 with the practice state holding the opening.
int RunSetUpPracticeDialog(QWidget* owner);

}  // namespace qv
