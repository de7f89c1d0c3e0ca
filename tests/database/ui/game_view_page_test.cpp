/*
 * Checks how a game stored as packed move words with branches becomes a numbered move list, and
 * how the page keeps list, cursor and board in step. The text tests pass a ViewGame through
 * WriteMoveList and flatten the runs with MoveListText, while the path test goes from a word
 * number to the moves that lead there. The page tests share a fixture whose hooks read options at
 * the time of the call and record the seeks. A click or a step button moves the cursor, and the
 * position shown is then compared with one replayed by Played or PositionAfter.
 */
#include "database/ui/game_view_page.h"

#include "../../gui/qt_test_app.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/text_table.h"
#include "database/engine/moves.h"
#include "database/ui/game_view_text.h"
#include "database/ui/sboard.h"
#include "gui/dialogs/message_box.h"

#include "../db_square.h"

namespace qv {
namespace {

using db::ViewGame;
using db::test::Sq;

// The marks are or-ed into the packed move, so one 16-bit word carries both the squares and the
// branch flags; the cast narrows the int that the | yields.
std::uint16_t W(const char* from, const char* to, std::uint16_t marks = 0) {
  return static_cast<std::uint16_t>(db::MakeMoveWord(Sq(from), Sq(to)) | marks);
}

// 1.e4 e5 2.Nf3 with the alternatives 1.d4 d5 2.c4 (to 1.e4) and 1...c5
// (to 1...e5), stored as the game view reads them.
ViewGame BranchingGame() {
  ViewGame game;
  // The main line comes first and ends at the word with kClosesBranch (g1f3). The branches follow,
  // the last one opened first: c7c5 belongs to the mark on e7e5, and d2d4 to c2c4 belong to the
  // mark on e2e4. The order ties a branch to its move, so words can't be rearranged freely.
  game.words = {W("e2", "e4", db::kOpensBranch),
                W("e7", "e5", db::kOpensBranch),
                W("g1", "f3", db::kClosesBranch),
                W("c7", "c5", db::kClosesBranch),
                W("d2", "d4"),
                W("d7", "d5"),
                W("c2", "c4", db::kClosesBranch)};
  // The first count covers the main line, the second all stored words: 3 + 1 + 3 = 7.
  game.moveCount = 3;
  game.extendedCount = 7;
  game.resultCode = db::kResultDraw;
  return game;
}

// Takes the position by value, so a game's start can be passed in and stays as it was. The words
// are played one after another without following marks, so the caller lists a single line of play.
db::PositionRecord Played(db::PositionRecord position, std::vector<std::uint16_t> words) {
  for (std::uint16_t w : words)
    db::PlayViewMove(position, w);
  return position;
}

TEST(MoveListText, NumbersVariationsCommentsAndResult) {
  ViewGame game = BranchingGame();
  db::MoveListOptions options;
  EXPECT_EQ(db::MoveListText(db::WriteMoveList(game, options)),
            "1.e4 (1.d4 d5 2.c4) 1...e5 (1...c5) 2.Nf3 \u00BD-\u00BD");
  // With no bracket between them, 1...e5 loses its repeated number and becomes plain e5.
  options.variations = false;
  EXPECT_EQ(db::MoveListText(db::WriteMoveList(game, options)), "1.e4 e5 2.Nf3 \u00BD-\u00BD");

  // A comment makes the next move repeat its number; symbols come first.
  game = BranchingGame();
  // With a count of 0 the stored branches stay out of the text, although the marks are still in
  // the words and variations are switched on again below.
  game.extendedCount = 0;
  game.resultCode = db::kResultUnknown;
  // Entry 0 stands before the first move and entry 1 follows move 1; the empty entry prints no
  // braces.
  game.comments = {"Opening", "the king's pawn", ""};
  // One entry holds two symbols, the low byte printed first: 0x0E01 gives 0x01 = $1, then 0x0E =
  // $14.
  game.symbols = {0, 0x0E01, 0};
  options.variations = true;
  EXPECT_EQ(db::MoveListText(db::WriteMoveList(game, options)),
            "{Opening} 1.e4 $1 $14 {the king's pawn} 1...e5 2.Nf3");
  // Switching the comments off drops the symbols too, and with nothing in between e5 needs no
  // number.
  options.comments = false;
  EXPECT_EQ(db::MoveListText(db::WriteMoveList(game, options)), "1.e4 e5 2.Nf3");

  // The move ids are the word indexes + 1, variations included.
  std::vector<int> ids;
  for (const db::MoveListRun& run : db::WriteMoveList(BranchingGame(), {})) {
    if (run.kind == db::RunKind::kMove) ids.push_back(run.id);
  }
  // Ids follow the storage order, but runs come in reading order: 1.e4 is word 1, its alternative
  // d4 d5 c4 is 5 to 7, then e5 is 2, c5 is 4 and Nf3 is 3.
  EXPECT_EQ(ids, (std::vector<int>{1, 5, 6, 7, 2, 4, 3}));
}

TEST(MoveListText, BlackFirstFigurinesAndMoveNumbers) {
  ViewGame game;
  game.start = Played(db::InitialPositionRecord(), {W("e2", "e4")});
  // Side 0 is Black to move, which makes the list open with "1...e5" and gives the next white move
  // number 2.
  game.start.side = 0;
  game.words = {W("e7", "e5"), W("g1", "f3"), W("b8", "c6")};
  game.moveCount = 3;
  game.resultCode = db::kResultBlackWon;
  db::MoveListOptions options;
  EXPECT_EQ(db::MoveListText(db::WriteMoveList(game, options)), "1...e5 2.Nf3 Nc6 0-1");
  // The 9 is added to the first number: 1 + 9 = 10, so White's reply becomes 11.
  game.reserved = 9;  // numbering continues after ten whole moves
  options.figurines = true;
  EXPECT_EQ(db::MoveListText(db::WriteMoveList(game, options)), "10...e5 11.\u2658f3 \u2658c6 0-1");
}

TEST(ViewPath, BranchesLeadToTheirOwnPositions) {
  ViewGame game = BranchingGame();
  const db::PositionRecord start = game.start;
  struct Case {
    std::uint32_t n;
    std::vector<std::uint16_t> path;
  };
  // n counts words from 1, and 0 is the start. Word 4 replaces 1...e5, so its path keeps e4 and
  // leaves e7e5 out; words 6 and 7 replace 1.e4 and share nothing with the main line. The 0x40 and
  // 0x80 are the opening and closing marks, which stay in the returned words.
  const Case kCases[] = {
      {0, {}},
      {2, {W("e2", "e4", 0x40), W("e7", "e5", 0x40)}},
      {4, {W("e2", "e4", 0x40), W("c7", "c5", 0x80)}},
      {6, {W("d2", "d4"), W("d7", "d5")}},
      {7, {W("d2", "d4"), W("d7", "d5"), W("c2", "c4", 0x80)}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(db::PathToWord(game, c.n), c.path) << c.n;
  }
  // Played gets the words without marks here, so the closing mark on c2c4 must not influence the
  // position.
  EXPECT_EQ(db::PositionAfter(game, 7),
            Played(start, {W("d2", "d4"), W("d7", "d5"), W("c2", "c4")}));
}

class GameViewPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page.resize(900, 600);
    GameViewHooks hooks;
    // Captures the fixture, not a copy of the options, so a test can change options after SetUp
    // and the page sees it at its next call.
    hooks.options = [this] { return options; };
    hooks.seekRoomGame = [this](int ply) { seeks.push_back(ply); };
    page.SetHooks(hooks);
    page.show();
  }

  void Show(const ViewGame& game) {
    page.ShowGame(game, {{5, "Anna"}, {6, "Bert"}, {1, "Club match"}}, "Anna - Bert");
  }
  // Emits the browser's signal directly, so no link has to be found on screen; the URL is the bare
  // id, as in the href the list's HTML carries.
  void Click(int id) { Q_EMIT page.MoveList()->anchorClicked(QUrl(QString::number(id))); }

  GameViewPage page;
  db::MoveListOptions options;
  std::vector<int> seeks;
};

TEST_F(GameViewPageTest, AMoveClickedInAVariationPutsTheBoardThere) {
  ViewGame game = BranchingGame();
  Show(game);
  EXPECT_EQ(page.Field(2111)->text(), "Anna");
  EXPECT_EQ(page.Field(2128)->text(), "Club match");
  EXPECT_EQ(page.Status()->text(), "Anna - Bert");
  EXPECT_TRUE(page.MoveList()->toHtml().contains("href=\"7\""));

  // The third move of the first variation: 1.d4 d5 2.c4.
  Click(7);
  EXPECT_EQ(page.Cursor(), 7);
  EXPECT_EQ(page.CurrentPosition(), db::PositionAfter(game, 7));
  EXPECT_EQ(page.Board()->Position(), db::PositionAfter(game, 7).squares);
  // Back onto the main line from a variation.
  Click(2);
  EXPECT_EQ(page.CurrentPosition(), Played(game.start, {W("e2", "e4"), W("e7", "e5")}));
  // One seek for each click, carrying the word number also when it lies in a variation.
  EXPECT_EQ(seeks, (std::vector<int>{7, 2}));
}

TEST_F(GameViewPageTest, StepButtonsStopAtTheEnds) {
  options.variations = false;
  ViewGame game = BranchingGame();
  Show(game);
  QPushButton* back = page.Button(kGameViewBackButton);
  QPushButton* next = page.Button(kGameViewNextButton);
  QPushButton* last = page.Button(kGameViewLastButton);
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(page.Cursor(), 0);
  // A button that can't move the cursor must not call the seek hook either; the same is checked at
  // the other end after seeks is cleared.
  EXPECT_TRUE(seeks.empty());
  QTest::mouseClick(next, Qt::LeftButton);
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(page.Cursor(), 2);
  QTest::mouseClick(last, Qt::LeftButton);
  EXPECT_EQ(page.Cursor(), 3);
  seeks.clear();
  QTest::mouseClick(last, Qt::LeftButton);
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(page.Cursor(), 3) << "variations hidden: > stops at the main line's end";
  EXPECT_TRUE(seeks.empty());
  EXPECT_EQ(page.CurrentPosition(),
            Played(game.start, {W("e2", "e4"), W("e7", "e5"), W("g1", "f3")}));
  QTest::mouseClick(page.Button(kGameViewFirstButton), Qt::LeftButton);
  EXPECT_EQ(page.CurrentPosition(), game.start);

  // With the variations shown ">" goes on into the stored branches.
  options.variations = true;
  page.GoToPly(3);
  QTest::mouseClick(next, Qt::LeftButton);
  // Word 4 follows word 3 in storage but not in play: the board goes from 2.Nf3 to the position
  // after 1.e4 c5.
  EXPECT_EQ(page.Cursor(), 4);
  EXPECT_EQ(page.CurrentPosition(), db::PositionAfter(game, 4));
  // A click beyond every word goes to the main line's end.
  page.GoToPly(99);
  EXPECT_EQ(page.Cursor(), 3);
}

TEST_F(GameViewPageTest, ClearingEmptiesEverything) {
  Show(BranchingGame());
  page.GoToPly(2);
  page.ClearGameView();
  EXPECT_FALSE(page.Loaded());
  EXPECT_TRUE(page.MoveList()->toPlainText().isEmpty());
  EXPECT_TRUE(page.Field(2111)->text().isEmpty());
  EXPECT_TRUE(page.Status()->text().isEmpty());
  EXPECT_EQ(page.Board()->Position(), db::SBoardSquares{});
  EXPECT_FALSE(page.RefreshGameViewText());
  page.GoToPly(2);
  // Without a game the request is ignored, so the cursor stays at 0 and doesn't take the 2.
  EXPECT_EQ(page.Cursor(), 0);
}

TEST_F(GameViewPageTest, SendToTrainingWithoutAGameSaysSo) {
  std::vector<QString> shown;
  SetMessageBoxObserver([&shown](MessageBoxDialog& box) { shown.push_back(box.Text()); });
  // The answer is queued before the click, because the click itself raises the box.
  AnswerNextMessageBox(kIdOk);
  QTest::mouseClick(page.Button(kSendToTrainingId), Qt::LeftButton);
  // Reset before the first ASSERT, which may leave the test early, since the observer refers to
  // the local vector.
  SetMessageBoxObserver(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].toStdString(), LoadText(48407));
}

}  // namespace
}  // namespace qv
