// The lesson-script reader: what each command form becomes, what it rejects
// and where, the positions of "B:" groups and the voice's due times.
#include "lessons/script/lesson_script_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_squares.h"

namespace qv {
namespace {

// Pins down how lesson-script text becomes commands, from the smallest piece upwards. Single
// commands are parsed without their braces and checked for kind, then for arguments, then for the
// board positions they can carry. Whole scripts follow, where the parser splits the text into
// groups, notes line and column, and lists what it rejected. Last comes the timeline, fed group by
// group in script order, which turns clips and delays into due times. Each row here pairs a
// command text with the kind it must read as.
struct Case {
  const char* text;
  ScriptOp op;
};

TEST(LessonScriptCommand, EachFormReadsAsItsCommandOrIsRejected) {
  // Near misses stand beside the valid forms to mark the limits. Case matters in some places and
  // not in others: "c", "s:" and "pause" read like their capitals, while "Hm:" and "SX:" are
  // rejected where "HM:" and "Sx:" are read. Squares must be whole and on the board, so "e9", "i4"
  // and a dangling "d" each spoil the entire command.
  const Case cases[] = {
      {"0", ScriptOp::kOwnerEvent},
      {"1", ScriptOp::kOwnerEvent},
      {"A:Ne2e4", ScriptOp::kArrow},
      {"A:Ne2e9", ScriptOp::kRejected},
      {"A:Ne2e4x", ScriptOp::kRejected},
      {"A:1e2e4", ScriptOp::kRejected},
      {"B:rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ScriptOp::kPosition},
      {"B:not a position", ScriptOp::kRejected},
      {"C", ScriptOp::kClearHighlights},
      {"c", ScriptOp::kClearHighlights},
      {"C:e4", ScriptOp::kRejected},
      {"D:1000", ScriptOp::kDelay},
      {"D:", ScriptOp::kRejected},
      {"D1000", ScriptOp::kRejected},
      {"D:-5", ScriptOp::kRejected},
      {"F:W", ScriptOp::kOrientation},
      {"F:b", ScriptOp::kOrientation},
      {"F", ScriptOp::kRejected},
      {"G:WNe4", ScriptOp::kGhost},
      {"G:-e4", ScriptOp::kGhost},
      {"G:B-e4", ScriptOp::kGhost},
      {"G:wne4", ScriptOp::kRejected},
      {"G:WXe4", ScriptOp::kRejected},
      {"H:e4d5", ScriptOp::kHighlight},
      {"HM:e4", ScriptOp::kHighlight},
      {"Hm:e4", ScriptOp::kRejected},
      {"H3:e4", ScriptOp::kRejected},
      {"H:e4d", ScriptOp::kRejected},
      {"H:i4", ScriptOp::kRejected},
      {"H:e9", ScriptOp::kRejected},
      {"N1:a1", ScriptOp::kReplaceHighlights},
      {"N0:a1", ScriptOp::kRejected},
      {"K:Look here", ScriptOp::kInfoText},
      {"K:a:b", ScriptOp::kInfoText},
      {"K", ScriptOp::kClearInfoText},
      {"Kx", ScriptOp::kRejected},
      {"KNIGHT:text;e4", ScriptOp::kKnightExercise},
      {"L:picture", ScriptOp::kPicture},
      {"L:0", ScriptOp::kPicture},
      {"L:../secret", ScriptOp::kRejected},
      {"M:w", ScriptOp::kSideToMove},
      {"M:X", ScriptOp::kRejected},
      {"O", ScriptOp::kRemoveAllGhosts},
      {"O:", ScriptOp::kRemoveAllGhosts},
      {"O:e4", ScriptOp::kRemoveGhost},
      {"Ox", ScriptOp::kRejected},
      {"P:WQe8", ScriptOp::kPutPiece},
      {"P:-e8", ScriptOp::kPutPiece},
      {"P:WQz8", ScriptOp::kRejected},
      {"PAUSE", ScriptOp::kPauseBox},
      {"pause:Think", ScriptOp::kPauseBox},
      {"R", ScriptOp::kRemoveAllArrows},
      {"R:", ScriptOp::kRemoveAllArrows},
      {"R:e2e4", ScriptOp::kRemoveArrow},
      {"Rx", ScriptOp::kRejected},
      {"RETRY", ScriptOp::kRetryBox},
      {"S:e2e4", ScriptOp::kMove},
      {"s:e2e4", ScriptOp::kMove},
      {"Sx:e2e4", ScriptOp::kMove},
      {"SX:e2e4", ScriptOp::kRejected},
      {"S:e2e", ScriptOp::kRejected},
      {"S:e0e4", ScriptOp::kRejected},
      {"SAVE", ScriptOp::kSavePage},
      {"SUB:hello", ScriptOp::kSubEvent},
      {"T:e4 x", ScriptOp::kLabels},
      {"U", ScriptOp::kUndoMarks},
      {"U:1", ScriptOp::kRejected},
      {"X:e4", ScriptOp::kRemovePiece},
      {"X:", ScriptOp::kRejected},
      {"Y:0", ScriptOp::kRunThrough},
      {"Y:1", ScriptOp::kRunThrough},
      {"Y:x", ScriptOp::kRejected},
      {"W:clip01", ScriptOp::kClip},
      {"z:clip01", ScriptOp::kClip},
      {"W:a/b", ScriptOp::kRejected},
      {"7", ScriptOp::kRejected},
      {":x", ScriptOp::kRejected},
      {"", ScriptOp::kRejected},
  };
  for (const Case& c : cases) {
    const ScriptCommand command = ParseScriptCommand(c.text);
    EXPECT_EQ(command.op, c.op) << c.text;
    // Compares two truth values: a rejected command must give a reason, and an accepted one must
    // leave it empty.
    EXPECT_EQ(command.op == ScriptOp::kRejected, !command.reason.empty()) << c.text;
  }
}

TEST(LessonScriptCommand, ArgumentsAreReadIntoTheCommand) {
  ScriptCommand h = ParseScriptCommand("H2:e4d5");
  // The digit is a bit position: H2 gives 1 << 2 = 4, and a plain H gives 2, the same as bit 1. H0
  // gives 0, which asks for no highlight, while the letters i and M give 1 and 8.
  EXPECT_EQ(h.mask, 4u);
  EXPECT_EQ(h.squares, (std::vector<int>{Sq("e4"), Sq("d5")}));
  EXPECT_EQ(ParseScriptCommand("H:e4").mask, 2u);
  EXPECT_EQ(ParseScriptCommand("H0:e4").mask, 0u);
  EXPECT_EQ(ParseScriptCommand("Hi:e4").mask, 1u);
  EXPECT_EQ(ParseScriptCommand("HM:e4").mask, 8u);
  EXPECT_EQ(ParseScriptCommand("N:e4").mask, 2u);

  // The file letter of a square may be a capital, so "E2" is the same square as "e2".
  const ScriptCommand move = ParseScriptCommand("Sx:E2e4");
  EXPECT_EQ(move.from, Sq("e2"));
  EXPECT_EQ(move.to, Sq("e4"));
  EXPECT_TRUE(move.noAnimation);
  EXPECT_FALSE(ParseScriptCommand("S:e2e4").noAnimation);

  const ScriptCommand put = ParseScriptCommand("P:BNa1");
  EXPECT_EQ(put.piece, kBlack | kKnight);
  EXPECT_EQ(put.from, Sq("a1"));
  // A dash in place of the piece letter gives 255, meaning no piece, even when a colour stands
  // before it.
  EXPECT_EQ(ParseScriptCommand("G:W-h8").piece, 255);

  EXPECT_EQ(ParseScriptCommand("K:a:b").text, "a:b");
  EXPECT_EQ(ParseScriptCommand("SUB:x").text, "x");
  EXPECT_EQ(ParseScriptCommand("PAUSE").text, "");
  // Delays are capped at 3600000 ms, one hour, so an oversized number is cut down and not
  // rejected.
  EXPECT_EQ(ParseScriptCommand("D:99999999").value, 3600000);
  // The value is the run-through switch itself and so runs opposite to the digit: "Y:0" turns it
  // on, and another number such as 7 turns it off.
  EXPECT_EQ(ParseScriptCommand("Y:0").value, 1);
  EXPECT_EQ(ParseScriptCommand("Y:7").value, 0);
  EXPECT_EQ(ParseScriptCommand("F:B").value, kBlack);
  EXPECT_EQ(ParseScriptCommand("A:Rh1h8").arrow, "Rh1h8");
  // These are the event numbers the owner receives, two higher than the digit written in the
  // script.
  EXPECT_EQ(ParseScriptCommand("0").value, 2);
  EXPECT_EQ(ParseScriptCommand("1").value, 3);
}

TEST(LessonScriptCommand, PositionsInTheTeachingBoardsFormsAreRead) {
  // An empty run may be longer than a rank: 32 covers the four middle ranks at once. The side may
  // be written out as a word, and the fields after it may be left off.
  const ScriptCommand start = ParseScriptCommand("B:rnbqkbnr/pppppppp/32/PPPPPPPP/RNBQKBNR WHITE");
  ASSERT_EQ(start.op, ScriptOp::kPosition) << start.reason;
  EXPECT_EQ(start.position.board.sq[Sq("e1")], kWhite | kKing);
  EXPECT_EQ(start.position.board.sq[Sq("d8")], kBlack | kQueen);
  EXPECT_EQ(start.position.board.sq[Sq("e4")], 0);
  EXPECT_EQ(start.position.side, kWhite);

  const ScriptCommand empty = ParseScriptCommand("B:64 WHITE");
  ASSERT_EQ(empty.op, ScriptOp::kPosition) << empty.reason;
  // The board array has 16 entries per row with 8 in use, so the real squares are visited by row
  // and file and not by counting to 64.
  for (int row = 0; row < 8; ++row)
    for (int file = 0; file < 8; ++file)
      EXPECT_EQ(empty.position.board.sq[row * 16 + file], 0);

  const ScriptCommand black = ParseScriptCommand("B:4k3/8/8/8/8/8/8/4K3 BLACK");
  EXPECT_EQ(black.position.side, kBlack);

  const ScriptCommand zero =
      ParseScriptCommand("B:rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
  ASSERT_EQ(zero.op, ScriptOp::kPosition) << zero.reason;
  // A move number of 0 is read as 1.
  EXPECT_EQ(zero.position.moveNumber, 1);

  // Each text breaks one rule: 31 leaves the board a square short and 65 is one too many; a slash
  // after a full board, a ninth rank and a rank cut after three squares follow; then an unknown
  // side, castling rights without rooks, no text at all and an unknown piece letter.
  for (const char* bad : {"B:rnbqkbnr/pppppppp/31/PPPPPPPP/RNBQKBNR w", "B:65 w", "B:64/ w",
                          "B:8/8/8/8/8/8/8/8/8 w", "B:3/5/8/8/8/8/8/8 w", "B:64 GREEN",
                          "B:4k3/8/8/8/8/8/8/4K3 w KQ", "B:", "B:4x3/8/8/8/8/8/8/4K3 w"})
    EXPECT_EQ(ParseScriptCommand(bad).op, ScriptOp::kRejected) << bad;
}

TEST(LessonScriptParse, GroupsAreSplitByDepthWithLineAndColumn) {
  const ParsedLessonScript parsed =
      ParseLessonScript("Look {S:e2e4}\r\nnow {Q:Which?{W:q1}|a|b|1}\n  {7}{C:e4}");
  ASSERT_TRUE(parsed.balanced);
  // Rejected groups stay in the list, so the count is four: the move, the question, "7" and
  // "C:e4".
  ASSERT_EQ(parsed.groups.size(), 4u);
  EXPECT_EQ(parsed.groups[0].text, "S:e2e4");
  EXPECT_EQ(parsed.groups[0].line, 1);
  // Lines and columns count from 1 and point at the opening brace: "Look " takes columns 1 to 5,
  // so the brace stands in 6. The CRLF after it ends one line, not two.
  EXPECT_EQ(parsed.groups[0].column, 6);
  // A group ends where its own brace closes, so the clip inside the question remains part of the
  // question's text and is no group of its own.
  EXPECT_EQ(parsed.groups[1].text, "Q:Which?{W:q1}|a|b|1");
  EXPECT_EQ(parsed.groups[1].command.op, ScriptOp::kChoiceQuestion);
  EXPECT_EQ(parsed.groups[1].line, 2);
  EXPECT_EQ(parsed.groups[1].column, 5);
  ASSERT_EQ(parsed.rejections.size(), 2u);
  EXPECT_EQ(parsed.rejections[0].text, "7");
  EXPECT_EQ(parsed.rejections[0].line, 3);
  EXPECT_EQ(parsed.rejections[0].column, 3);
  EXPECT_EQ(parsed.rejections[1].text, "C:e4");
  EXPECT_EQ(parsed.rejections[1].column, 6);
}

TEST(LessonScriptParse, UnbalancedBracesAreFoundWhereTheyStand) {
  const ParsedLessonScript stray = ParseLessonScript("{S:e2e4}\nab}{C}");
  EXPECT_FALSE(stray.balanced);
  EXPECT_EQ(stray.errorLine, 2);
  EXPECT_EQ(stray.errorColumn, 3);
  // Reading stops at the stray brace, so the "{C}" behind it yields no group.
  EXPECT_EQ(stray.groups.size(), 1u);

  const ParsedLessonScript open = ParseLessonScript("{C}\n  {Q:x{W:a}\n");
  EXPECT_FALSE(open.balanced);
  // The blame falls on the outer brace that was left open, not on the end of the text; the inner
  // clip closed properly.
  EXPECT_EQ(open.errorLine, 2);
  EXPECT_EQ(open.errorColumn, 3);
}

// The due times of the voice for a script, with every clip a second long.
std::vector<std::uint32_t> DueTimes(const std::string& script) {
  ScriptTimeline timeline;
  std::vector<std::uint32_t> due;
  for (const ScriptGroup& group : ParseLessonScript(script).groups) {
    // A clip moves the timeline on but adds no entry. 44100 bytes at a rate of 22050 last one
    // second, since each sample takes two bytes.
    if (group.command.op == ScriptOp::kClip)
      timeline.AddClip(44100, 22050);
    else
      due.push_back(timeline.AddCommand(group.text));
  }
  return due;
}

TEST(LessonScriptTimeline, CommandsFallDueAfterClipsAndDelays) {
  EXPECT_EQ(DueTimes("{S:e2e4}{D:1000}{S:e7e5}"), (std::vector<std::uint32_t>{0, 0, 1000}));
  // The delay counts from the end of clip a; clip b ends the delay.
  EXPECT_EQ(DueTimes("{W:a}{D:500}{S:e2e4}{W:b}{S:d2d4}"),
            (std::vector<std::uint32_t>{1000, 1500, 2000}));
  // Delays in a row add up, each falling due when the one before it has run out: 0, then 100, then
  // 300. The unreadable "D:x" still gets a due time but adds no wait.
  EXPECT_EQ(DueTimes("{D:100}{D:200}{C}{D:x}{C}"),
            (std::vector<std::uint32_t>{0, 100, 300, 300, 300}));

  ScriptTimeline longClip;
  // 100 s of sound is far past what 32-bit bytes * 1000 holds.
  longClip.AddClip(4410000, 22050);
  // 4410000 bytes times 1000 is 4410000000, above the 32-bit limit of 4294967295. Wrapped, it
  // would come to 115032704, and the command would fall due after about 2.6 seconds instead of
  // 100.
  EXPECT_EQ(longClip.AddCommand("C"), 100000u);
}

}  // namespace
}  // namespace qv
