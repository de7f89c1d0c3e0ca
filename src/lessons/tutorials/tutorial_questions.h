// The questions a tutorial page asks through its script: a move to find on
// the board (V, VB), a position to set up (VSETUP), squares to mark (I, IJ,
// I2, I2J), a choice among buttons (Q), browse buttons (QB), a list (QM), a
// typed answer (E) and the knight exercise. Reading a question fills the
// question fields of the TutorialState; judging an answer says what the
// window does next. The "Try again?" box is asked through a callback so that
// the judging runs without a window. No Qt.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lessons/script/lesson_script_parser.h"
#include "lessons/tutorials/tutorial_state.h"

namespace qv {

// The panes of the tutorial window's text area.
enum TutorialPane : int {
  kPaneNarration = 0,
  kPaneChoice = 1,
  kPaneTyped = 2,
  kPaneBrowse = 3,
  kPaneSquares = 4,
  kPaneList = 5,
};

// What a question command asks of the window once its fields are read.
struct TutorialQuestionStart {
  bool taken = false;  // false: the command lacks a field and is ignored
  int pane = kPaneNarration;
  int mode = kTutorialIdle;
  std::string question;  // shown as its narration; its groups are the question's voice
};

// Reads a question command (E, I, Q, V and their forms, KNIGHT) into the
// state's question fields. The points of the question start at 0, whatever
// the question before it gave.
TutorialQuestionStart ReadTutorialQuestion(const ScriptCommand& command, TutorialState& state);

// The "Try again?" box: the text it shows; true on Yes.
using TryAgainBox = std::function<bool(const std::string& text)>;

// What the window does after an answer. Texts are script texts: a text
// shown is shown as its narration, a voice is played for its groups.
struct TutorialReaction {
  bool right = false;
  bool asked = false;      // the box was up
  std::string shown;       // for pane 0 (the browse question: its reply edit); empty: unchanged
  std::string voice;       // played; empty: nothing
  int mode = -1;           // the mode afterwards; -1 unchanged
  bool markSeen = false;   // the page counts as seen for the recommender
  bool takeBack = false;   // the move is taken back on the board and in the game
  std::string replay;      // the answer's replay script, played
  int disableChoice = -1;  // the choice button (0-3) that Yes disables
  bool clearHighlights = false;
  std::vector<int> answerHighlights;  // 0x88 squares to highlight as the answer
  std::string message;                // for the program's message box (OK)
  bool toggleSquare = false;          // a square click marks or unmarks the square
};

// The answer form of the board script of a move: "Se2e4" e2e4, "Kg1g2f3"
// g1f3, "Se7e8DWQe8" e7e8Q, "Se5d6D--d5" e5d6ep; castling stays whole.
std::string MoveAnswerForm(std::string_view boardScript);

// The groups that replay a move answer: "{S:e2e4}"; a promotion adds the
// new piece, an en-passant capture removes the pawn, castling moves both
// pieces. whiteToMove colours a promotion that does not reach a last rank.
// Empty for any other answer.
std::string MoveAnswerScript(std::string_view answer, bool whiteToMove);
// The script that plays the current move question's answer: its "$" replay
// script when it has one, else the answer's groups.
std::string AnswerReplayScript(const TutorialState& state, bool whiteToMove);

// A move made on the board in a move question, by its board script.
// whiteToMove is the side to move once the move would be taken back.
TutorialReaction JudgeMoveAnswer(TutorialState& state, std::string_view boardScript,
                                 bool whiteToMove, const TryAgainBox& ask);
// The typed answer (E). Lessons 19, 63 and 137 compare case and all.
TutorialReaction JudgeTypedAnswer(TutorialState& state, std::string_view typed,
                                  const TryAgainBox& ask);
// A choice button (Q), from 0.
TutorialReaction JudgeChoice(TutorialState& state, int button, const TryAgainBox& ask);
// A browse button (QB), from 0.
TutorialReaction JudgeBrowse(TutorialState& state, int button);
// The list item chosen (QM), from 0.
TutorialReaction JudgeListItem(TutorialState& state, int item);
// A click on a 0x88 square in a squares question (modes 4 and 5): a square
// outside the answer shows its alternative's or the third text's message.
TutorialReaction CheckSquareClick(TutorialState& state, int square);
// "Done" of a squares question with the squares now marked (0x88).
// In mode 5 a wrong set does nothing.
TutorialReaction JudgeMarkedSquares(TutorialState& state, const std::vector<int>& marked,
                                    const TryAgainBox& ask);
// A piece of the set-up question dropped: the position after the drop, the
// piece (colour | kind) and its 0x88 target.
TutorialReaction JudgeSetUpDrop(TutorialState& state, const Board88& position, int piece,
                                int target);

// The knight exercise from a square index (a8 = 0 ... h1 = 63): breadth
// first, every square's distance and the square it is reached from.
KnightTable BuildKnightTable(int start);
// The script that shows the knight's way from the start to the square index.
std::string KnightPathScript(const KnightTable& table, int square);

// The answer squares of a squares question as 0x88 squares.
std::vector<int> AnswerSquares(std::string_view answer);

}  // namespace qv
