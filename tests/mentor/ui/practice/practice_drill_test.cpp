// The drill on a small book: the program's replies, wrong moves, hints and
// the mark at the end, for White, Black and both sides.
#include "mentor/ui/practice/practice_drill.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../reference/test_book.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "mentor/ui/practice/practice_state.h"
#include "reference/opening_book.h"

namespace qv {
namespace {

using testing::Line;
using testing::TestBook;

class RecordingView : public DrillView {
 public:
  void ShowMoves(int count) override { shown = count; }
  void Prompt(const std::string& text) override { prompt = text; }
  void EnableHint(bool on) override { hint = on; }
  void ClearHighlights() override { ++cleared; }
  void ProgramMoved(GameRecord* game) override { log.push_back("program " + Last(game)); }
  void UserMoved(GameRecord* game) override { log.push_back("user " + Last(game)); }
  void Finished(int value) override {
    finished = true;
    accuracy = value;
  }

  static std::string Last(GameRecord* game) {
    const MoveRecord* move = CurrentMove(game);
    if (move == nullptr) return "none";
    std::string text;
    text += static_cast<char>('a' + (move->from & 7));
    text += static_cast<char>('8' - (move->from >> 4));
    text += static_cast<char>('a' + (move->to & 7));
    text += static_cast<char>('8' - (move->to >> 4));
    return text;
  }

  int shown = -1;
  std::string prompt;
  bool hint = false;
  int cleared = 0;
  std::vector<std::string> log;
  bool finished = false;
  int accuracy = -1;
};

class PracticeDrillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A small book with two named openings; the practice takes the longer.
    TestBook book;
    book.Add("e2e4 e7e5").name = "Open Game";
    book.Add("e2e4 e7e5 g1f3 b8c6 f1b5").name = "Ruy Lopez";
    book.Add("d2d4 d7d5");
    ASSERT_TRUE(LoadOpeningBookImage(slot, book.Bytes()));
    ASSERT_TRUE(EnsureBookIndex(slot));
    ASSERT_EQ(BookOpeningCount(slot), 2);
    ASSERT_EQ(BookOpeningName(slot, 1), "Open Game / Ruy Lopez");
    PracticeState& practice = ThePractice();
    practice = PracticeState{};
    practice.moves = BookOpeningMoves(slot, 1);
    ASSERT_EQ(practice.moves.size(), 5u);
    game = CreateGame(kPracticeGame | kEnginesWait, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, kWhite, 1, 0);
    ASSERT_NE(game, nullptr);
  }
  void TearDown() override {
    DestroyGame(game);
    FreeBookSlot(slot);
    ThePractice() = PracticeState{};
  }

  void Start(bool white, bool black) {
    PracticeState& practice = ThePractice();
    practice.playWhite = white;
    practice.playBlack = black;
    MarkUserMoves(practice);
    PracticeStep(game, view);
  }

  // The practice's move at a ply, as the board would send it.
  MoveRecord Expected(int ply) const { return ThePractice().moves[static_cast<std::size_t>(ply)]; }

  static MoveRecord Wrong(const std::string& line) { return Line(line).back(); }

  BookSlot slot;
  GameRecord* game = nullptr;
  RecordingView view;
};

TEST_F(PracticeDrillTest, AsWhiteTheProgramAnswersAndAPerfectRunScoresAHundred) {
  Start(true, false);
  EXPECT_EQ(view.prompt, "Make White Move #1...");
  EXPECT_TRUE(view.hint);
  EXPECT_EQ(view.shown, 0);

  ASSERT_TRUE(PracticeUserMove(game, Expected(0), view));
  EXPECT_EQ(view.log, (std::vector<std::string>{"user e2e4", "program e7e5"}));
  EXPECT_EQ(view.prompt, "Make White Move #2...");
  EXPECT_EQ(CurrentPly(game), 2);
  ASSERT_TRUE(PracticeUserMove(game, Expected(2), view));
  EXPECT_EQ(view.prompt, "Make White Move #3...");
  ASSERT_TRUE(PracticeUserMove(game, Expected(4), view));

  EXPECT_TRUE(view.finished);
  EXPECT_EQ(view.accuracy, 100);
  EXPECT_EQ(view.prompt, kPracticeFinishedText);
  EXPECT_FALSE(view.hint);
  EXPECT_EQ(view.shown, 5);
  EXPECT_EQ(CurrentPly(game), 5);
  // The drill is over: a further move is nobody's.
  EXPECT_FALSE(PracticeUserMove(game, Wrong("e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"), view));
}

TEST_F(PracticeDrillTest, AWrongMoveIsNotKeptAndCountsAsMissed) {
  Start(true, false);
  const MoveRecord wrong = Wrong("d2d4");
  EXPECT_FALSE(PracticeUserMove(game, wrong, view));
  EXPECT_EQ(CurrentPly(game), 0);
  EXPECT_TRUE(view.log.empty());
  EXPECT_EQ(ThePractice().status[0], kPracticeMissed);
  // Trying again does not mend the mark.
  ASSERT_TRUE(PracticeUserMove(game, Expected(0), view));
  EXPECT_EQ(ThePractice().status[0], kPracticeMissed);
  ASSERT_TRUE(PracticeUserMove(game, Expected(2), view));
  ASSERT_TRUE(PracticeUserMove(game, Expected(4), view));
  EXPECT_TRUE(view.finished);
  EXPECT_EQ(view.accuracy, 66);
}

TEST_F(PracticeDrillTest, AHintShowsTheMoveAndMarksItMissed) {
  Start(true, false);
  MoveRecord hint;
  ASSERT_TRUE(PracticeHintMove(game, hint));
  EXPECT_EQ(hint.from, Expected(0).from);
  EXPECT_EQ(hint.to, Expected(0).to);
  EXPECT_EQ(ThePractice().status[0], kPracticeMissed);
  for (int ply : {0, 2, 4})
    ASSERT_TRUE(PracticeUserMove(game, Expected(ply), view));
  EXPECT_EQ(view.accuracy, 66);
  EXPECT_FALSE(PracticeHintMove(game, hint));
}

TEST_F(PracticeDrillTest, AsBlackTheProgramOpensAndTheLastMoveIsItsOwn) {
  Start(false, true);
  EXPECT_EQ(view.log, (std::vector<std::string>{"program e2e4"}));
  EXPECT_EQ(view.prompt, "Make Black Move #1...");
  ASSERT_TRUE(PracticeUserMove(game, Expected(1), view));
  EXPECT_EQ(view.prompt, "Make Black Move #2...");
  EXPECT_FALSE(view.finished);
  ASSERT_TRUE(PracticeUserMove(game, Expected(3), view));
  // White's fifth ply ends the opening without asking Black.
  EXPECT_EQ(view.log.back(), "program f1b5");
  EXPECT_TRUE(view.finished);
  EXPECT_EQ(view.accuracy, 100);
}

TEST_F(PracticeDrillTest, WithBothSidesEveryMoveIsTheUsers) {
  Start(true, true);
  EXPECT_TRUE(view.log.empty());
  for (int ply = 0; ply < 5; ++ply) {
    EXPECT_EQ(view.prompt, std::string(ply % 2 == 0 ? "Make White" : "Make Black") + " Move #" +
                               std::to_string(ply / 2 + 1) + "...");
    if (ply == 3) {
      EXPECT_FALSE(PracticeUserMove(game, Wrong("e2e4 e7e5 g1f3 g8f6"), view));
    }
    ASSERT_TRUE(PracticeUserMove(game, Expected(ply), view));
  }
  EXPECT_EQ(view.accuracy, 80);
  for (const std::string& entry : view.log)
    EXPECT_EQ(entry.rfind("user", 0), 0u) << entry;
}

}  // namespace
}  // namespace qv
