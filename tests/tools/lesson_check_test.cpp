// The lesson checker on the shipped tutorials and on small broken files, one
// for each thing it looks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lesson_checker.h"

namespace qv::tools {
namespace {

namespace fs = std::filesystem;

// Runs the lesson checker and judges it by the findings it appends to a vector the test hands in.
// Two tests read the installed lesson data and expect that vector to stay empty. The others use a
// fixture that writes small files into a temporary folder and checks them against a clip list
// holding one name. A broken file must yield exactly one finding, so its text has to be sound in
// all other respects, and a new case needs the same care. Describe turns findings into text for
// failure messages.
std::string Describe(const std::vector<LessonFinding>& findings) {
  std::string text;
  for (const LessonFinding& finding : findings)
    text += finding.file + " page " + std::to_string(finding.page) + ": " + finding.what + "\n";
  return text;
}

TEST(LessonCheck, EveryShippedTutorialPasses) {
  const fs::path program(QV_PROGRAM_DIR);
  std::string error;
  std::vector<LessonRequirement> table;
  ASSERT_TRUE(ReadLessonTable(QV_SOURCE_DIR "/tools/lesson_check/lesson_table.txt", table, error))
      << error;
  ClipNames clips;
  ASSERT_TRUE(ReadClipNames((program / "Data" / "tdata" / "tutorial").string(), clips, error))
      << error;
  std::vector<LessonFinding> findings;
  CheckTutorialFolder((program / "Data" / "Tutorials").string(), table, &clips, findings);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
  // A table that read without error but held few rows would ask for few files, and no findings
  // would then prove little.
  EXPECT_GE(table.size(), 15u);
}

TEST(LessonCheck, EveryShippedLessonGamePasses) {
  std::vector<LessonFinding> findings;
  CheckLessonGames((fs::path(QV_PROGRAM_DIR) / "Data").string(), findings);
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

// The usual starting position as a board group, White to move. It is a plain pointer, so a case
// that begins with a literal wraps that in std::string before adding this.
constexpr const char* kStart = "{B:rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1}";

class LessonCheckFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder's name, so two tests of this fixture in one run never
    // share files.
    folder_ = fs::temp_directory_path() /
              ("lesson_check_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left under the same name.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The one clip that exists: a {W:...} naming anything else is a fault, so sound texts use
    // "here".
    clips_.names = {"here"};
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<LessonFinding> Check(const std::string& text, LessonRequirement requirement = {}) {
    const fs::path path = folder_ / "Lesson.TUT";
    // Binary mode keeps the \r\n as written. The unnamed stream closes at the end of this
    // statement, so the text is on disk before the checker opens the file. Opening it also
    // truncates, which lets a loop of cases reuse one path.
    std::ofstream(path, std::ios::binary) << text;
    std::vector<LessonFinding> findings;
    CheckTutorialFile(path.string(), requirement, &clips_, findings);
    return findings;
  }

  fs::path folder_;
  ClipNames clips_;
};

// Answers of every form, legal where the pages put the board: castling,
// en passant and promotion, and a reply that is legal only once the page
// before has moved White's pawn and handed the move to Black.
TEST_F(LessonCheckFile, SoundFileHasNoFinding) {
  // Page 1 gives the castling answer as two moves, king e1g1 and rook h1f1. Page 3 jumps to
  // @first, the label standing before page 1. Page 5 sets no board of its own, so e7e5 passes only
  // if the position after e2e4 is carried over from page 4.
  const std::string text =
      std::string("1.\r\n@first\r\n[Castle.\r\n") +
      "{B:r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1}{W:here}"
      "{V:Castle{W:here};Se1g1Sh1f1;Yes;No}\r\n]\r\n"
      "2.\r\n[{B:4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2}{V:Take;e5d6ep;Yes;No}\r\n]\r\n"
      "3.\r\n[{B:7k/1P6/8/8/8/8/8/K7 w - - 0 1}{V:Promote;b7b8Q;Yes;No}{J:@first}\r\n]\r\n"
      "4.\r\n[" +
      kStart + "{S:e2e4}{M:B}\r\n]\r\n5.\r\n[{V:Answer;e7e5;Yes;No}\r\n]\r\n";
  // The text has exactly the five pages asked for, so losing one while reading would show up as a
  // finding.
  const std::vector<LessonFinding> findings = Check(text, {"", 5, 0});
  EXPECT_TRUE(findings.empty()) << Describe(findings);
}

struct BrokenCase {
  const char* name;
  std::string text;
  LessonRequirement requirement;
  const char* finding;  // a part of the one finding expected
};

TEST_F(LessonCheckFile, EachFaultIsFound) {
  // Some cases differ from a sound text by one detail. {Q:Which?;a;no;b;yes;3} offers two choices,
  // a and b, so 3 points past them, while the 2 in the voice case is in range and leaves only the
  // clip to report. On the second page of the case with e2e4 played twice, the pawn has already
  // left e2 and Black is to move, so an answer that was legal on page 1 no longer is. The quiz
  // offers 10 points where its requirement asks for 100.
  const std::vector<BrokenCase> cases = {
      {"page never closed", "1.\r\n[Hello\r\n", {}, "never closed"},
      {"group never closed", "1.\r\n[Hi {C\r\n]\r\n", {}, "unbalanced"},
      {"brace left in the narration", "1.\r\n[Hi {C}}\r\n]\r\n", {}, "stray brace"},
      {"group the player ignores", "1.\r\n[{S:e2e9}\r\n]\r\n", {}, "{S:e2e9}"},
      {"position without kings",
       "1.\r\n[{B:8/8/8/8/8/8/8/8 w - - 0 1}\r\n]\r\n",
       {},
       "not a chess"},
      {"side not to move in check",
       "1.\r\n[{B:k7/8/8/8/8/8/8/R6K w - - 0 1}\r\n]\r\n",
       {},
       "in check"},
      {"answer not legal",
       std::string("1.\r\n[") + kStart + "{V:Go;e2e5;Yes;No}\r\n]\r\n",
       {},
       "not a legal move"},
      {"answer illegal after the page before",
       std::string("1.\r\n[") + kStart + "{S:e2e4}{M:B}\r\n]\r\n2.\r\n[{V:Go;e2e4;Yes;No}\r\n]\r\n",
       {},
       "not a legal move"},
      {"promotion answer without its piece",
       "1.\r\n[{B:7k/1P6/8/8/8/8/8/K7 w - - 0 1}{V:Promote;b7b8;Yes;No}\r\n]\r\n",
       {},
       "not a legal move"},
      {"jump to a missing label", "1.\r\n[Go on.{J:@nowhere}\r\n]\r\n", {}, "labelled nowhere"},
      {"an @ inside a page is no label",
       "1.\r\n[{J:@a}\r\n]\r\n2.\r\n[@a\r\n]\r\n",
       {},
       "labelled a"},
      {"too few pages", "1.\r\n[One\r\n]\r\n2.\r\n[Two\r\n]\r\n", {"", 3, 0}, "needs 3"},
      {"clip not in the archive", "1.\r\n[Hi{W:elsewhere}\r\n]\r\n", {}, "elsewhere"},
      {"clip of a question's voice", "1.\r\n[{Q:Which?{W:gone};a;no;b;yes;2}\r\n]\r\n", {}, "gone"},
      {"right choice beyond the choices",
       "1.\r\n[{Q:Which?;a;no;b;yes;3}\r\n]\r\n",
       {},
       "right choice"},
      {"square answer that is no square",
       "1.\r\n[{I:Mark;e4z9;Yes;No}\r\n]\r\n",
       {},
       "no square list"},
      {"knight exercise off the board", "1.\r\n[{KNIGHT:Reach h8;i9}\r\n]\r\n", {}, "start square"},
      {"quiz short of its points",
       std::string("1.\r\n[") + kStart + "{VB:Go;e2e4;Yes:10;No}\r\n]\r\n",
       {"", 1, 100},
       "scores 10 points"},
  };
  for (const BrokenCase& c : cases) {
    const std::vector<LessonFinding> findings = Check(c.text, c.requirement);
    // Must be an ASSERT, as findings[0] is read next. It also leaves the test, so cases after a
    // failing one are not run.
    ASSERT_EQ(findings.size(), 1u) << c.name << "\n" << Describe(findings);
    EXPECT_NE(findings[0].what.find(c.finding), std::string::npos)
        << c.name << ": " << findings[0].what;
  }
}

TEST_F(LessonCheckFile, TableNamesAFileThatIsMissing) {
  fs::create_directories(folder_ / "BEGINNING");
  std::ofstream(folder_ / "BEGINNING" / "Here.TUT", std::ios::binary) << "1.\r\n[Hi\r\n]\r\n";
  std::vector<LessonFinding> findings;
  // The first row spells the path in lower case although the disk has BEGINNING/Here.TUT; it must
  // still match, which leaves Gone.TUT as the single finding.
  CheckTutorialFolder(folder_.string(),
                      {{"beginning/here.tut", 1, 0}, {"BEGINNING/Gone.TUT", 1, 0}}, &clips_,
                      findings);
  ASSERT_EQ(findings.size(), 1u) << Describe(findings);
  EXPECT_NE(findings[0].file.find("Gone.TUT"), std::string::npos);
  EXPECT_EQ(findings[0].what, "is missing");
}

// Annotated games: a sound one, then one fault each.
TEST_F(LessonCheckFile, LessonGames) {
  // Shared by all the cases, so a fault can come only from the moves. The empty line ends the PGN
  // tag section.
  const std::string tags = "[Event \"Lesson\"]\r\n[Result \"*\"]\r\n\r\n";
  // 1. e5 is no legal first move for White, so that game cannot be read. In "no stop" the remark
  // has words and a square group but no {W:...}, and that is what makes a stop: "clip missing" has
  // one and is reported for its clip alone.
  const struct {
    const char* name;
    std::string moves;
    const char* finding;  // null: none expected
  } cases[] = {
      {"sound", "1. e4 {The centre. {S:e2e4}{W:here}} e5 2. Nf3 *\r\n", nullptr},
      {"not a game", "1. e5 {Nothing {W:here}} *\r\n", "does not read"},
      {"no stop", "1. e4 {A remark without voice. {S:e2e4}} e5 *\r\n", "no commentary stop"},
      {"bad group", "1. e4 {Hm. {S:e2e9}{W:here}} e5 *\r\n", "{S:e2e9}"},
      {"clip missing", "1. e4 {Hm. {W:absent}} e5 *\r\n", "absent"},
  };
  for (const auto& c : cases) {
    const fs::path path = folder_ / "Game.pgn";
    std::ofstream(path, std::ios::binary) << tags << c.moves;
    std::vector<LessonFinding> findings;
    CheckLessonGame(path.string(), &clips_, findings);
    // A sound game has no findings[0] to look at, so it is settled here and the loop moves on.
    if (c.finding == nullptr) {
      EXPECT_TRUE(findings.empty()) << c.name << "\n" << Describe(findings);
      continue;
    }
    ASSERT_EQ(findings.size(), 1u) << c.name << "\n" << Describe(findings);
    EXPECT_NE(findings[0].what.find(c.finding), std::string::npos)
        << c.name << ": " << findings[0].what;
  }
}

}  // namespace
}  // namespace qv::tools
