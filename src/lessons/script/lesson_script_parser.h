// Reading lesson scripts: narration text with command groups in braces, such
// as "{S:e2e4}{D:1000}{A:Ne2e4}{W:clip01}". One reader serves everyone who
// meets a script: the voice checks the braces before it builds a voice, the
// player reads each command before it runs it, and the content checker lists
// every command the player would pass over, with its line and column.
//
// A command is read whole or not at all: a bad square, piece, arrow code or
// position, a missing ":" or an unknown letter makes it a rejection, which
// the player ignores. No Qt; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"

namespace qv {

enum class ScriptOp : std::uint8_t {
  kRejected,           // the player ignores it (reason says why)
  kClip,               // W: or Z: (the voice's, never the player's)
  kOwnerEvent,         // "0" and "1": owner events 2 and 3 (value)
  kArrow,              // A: code
  kPosition,           // B: position
  kClearHighlights,    // C
  kDelay,              // D: ms (value)
  kTypedQuestion,      // E:
  kOrientation,        // F:W / F:B (value: the colour at the bottom)
  kGhost,              // G: piece square
  kHighlight,          // H forms (mask, squares)
  kSquareQuestion,     // I:, IJ:, I2:, I2J: (value: the form, kQuestionForm...)
  kJump,               // J, J:page, JD:page
  kInfoText,           // K:text
  kClearInfoText,      // K
  kKnightExercise,     // KNIGHT:fields
  kPicture,            // L:name, L:0
  kSideToMove,         // M:W / M:B (value)
  kReplaceHighlights,  // N forms (mask, squares)
  kRemoveGhost,        // O:square
  kRemoveAllGhosts,    // O, O:
  kPutPiece,           // P: piece square
  kPauseBox,           // PAUSE, PAUSE:text
  kChoiceQuestion,     // Q:, QB:, QM: (value: the form)
  kRemoveArrow,        // R:from to
  kRemoveAllArrows,    // R, R:
  kRetryBox,           // RETRY
  kMove,               // S:from to, Sx:from to (noAnimation)
  kSavePage,           // SAVE
  kSubEvent,           // SUB:text, owner event 4
  kLabels,             // T:labels, T:0
  kUndoMarks,          // U
  kMoveQuestion,       // V:, VB:, VSETUP: (value: the form)
  kRemovePiece,        // X:square
  kRunThrough,         // Y:n (value: 1 run-through and no animation on)
};

// Which form of a question command it is, in its value.
enum QuestionForm : int {
  kQuestionFormPlain = 0,  // I:, Q:, V:
  kQuestionFormI_J = 1,    // IJ: (only the answer's squares may be marked)
  kQuestionFormI2 = 2,     // I2:
  kQuestionFormI2J = 3,    // I2J:
  kQuestionFormQB = 1,
  kQuestionFormQM = 2,
  kQuestionFormVB = 1,
  kQuestionFormVSetUp = 2,
};

// A position of a "B:" group, read apart from any game.
struct ScriptPosition {
  Board88 board;
  int side = kWhite;
  int moveNumber = 1;
};

// One command as the player runs it. Squares are 0x88; a piece is
// colour | kind, or 255 for the empty piece.
struct ScriptCommand {
  ScriptOp op = ScriptOp::kRejected;
  std::string reason;        // a rejection's cause, for people
  std::string text;          // the group's contents, for ops with a free text
                             // (K, SUB, PAUSE, L, T, J, questions: the part after
                             // the command word; W: the clip name)
  int from = 255;            // S, R, G, O, P, X
  int to = 255;              // S, R
  int piece = 255;           // G, P
  std::uint32_t mask = 0;    // H, N
  std::vector<int> squares;  // H, N
  std::string arrow;         // A: the five-character code
  std::int32_t value = 0;    // D, Y, F, M, 0/1
  bool noAnimation = false;  // Sx
  ScriptPosition position;   // B
};

// Reads one command: the contents of a group without its outer braces.
ScriptCommand ParseScriptCommand(std::string_view text);

// A top-level group of a script and where its "{" stands (1-based).
struct ScriptGroup {
  std::size_t offset = 0;  // of the "{"
  int line = 1;
  int column = 1;
  std::string text;  // the contents, nested groups included
  ScriptCommand command;
};

// A command the player would ignore, for the content checker.
struct ScriptRejection {
  int line = 1;
  int column = 1;
  std::string text;  // the group's contents
  std::string reason;
};

struct ParsedLessonScript {
  // False when a "}" closes nothing or a "{" is never closed; line and
  // column then name that brace, and the groups are those before it.
  bool balanced = true;
  int errorLine = 0;
  int errorColumn = 0;
  std::vector<ScriptGroup> groups;
  std::vector<ScriptRejection> rejections;
};

// Splits a script into its top-level groups by brace depth, reading each
// command. Lines end at "\n" ("\r\n" counts once); columns count bytes.
ParsedLessonScript ParseLessonScript(std::string_view script);

// The time, in ms, a "D:" group adds to the commands after it; 0 for any
// other group and for a delay the reader rejects.
std::int32_t ScriptDelayMs(std::string_view commandText);

// The due times of a script's commands as the voice builds them: the length
// of the clips so far plus the delays since the last clip. Each clip resets
// the delays. Times are milliseconds from the start of the voice.
class ScriptTimeline {
 public:
  // A clip of so many bytes of 16-bit mono sound at the rate.
  void AddClip(std::int64_t bytes, int rate);
  // A command group: answers its due time, then counts its delay.
  std::uint32_t AddCommand(std::string_view commandText);
  std::int64_t AudioMs() const { return audioMs_; }

 private:
  std::int64_t audioMs_ = 0;
  std::int64_t delayMs_ = 0;
};

}  // namespace qv
