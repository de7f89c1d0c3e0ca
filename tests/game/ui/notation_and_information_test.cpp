// Re-notating a game on its worker, and the Game Information dialog writing
// the user's edits to the header and the result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "app/named_thread.h"
#include "app/text_table.h"
#include "chess/notation.h"
#include "file_commands_fixture.h"
#include "game/ui/game_information.h"
#include "game/ui/notation_change.h"

namespace qv::testing {
namespace {

class NotationChangeTest : public FileCommandsFixture {};

// Every move of the tree, variations included, with its cached text.
std::vector<std::string> CachedTexts(GameRecord* game) {
  // Walks the node storage block by block instead of following the line of play, so variations
  // turn up beside the main line. Nodes without a move are skipped. The texts come in storage
  // order, so a test should count them or expect the same of all.
  std::vector<std::string> texts;
  for (MoveTreeBlock* block = game->tree->blocks; block != nullptr; block = block->next) {
    for (int i = 0; i < block->used; ++i) {
      if (block->nodes[i].move != nullptr) texts.emplace_back(block->nodes[i].move->text);
    }
  }
  return texts;
}

TEST_F(NotationChangeTest, EmptiesEveryCachedTextAndWaitsForTheWorker) {
  GameRecord* game = NewGame();
  Add(game, "e4 e5 Nf3");
  // After e4 it is Black's turn, so c5 is legal here and becomes an alternative to e5.
  GoToPly(game, 1);
  MoveRecord alternative;
  ASSERT_TRUE(LegalMoveFromText(alternative, "c5", game->board, game->sideToMove));
  ASSERT_TRUE(AddMoveAsVariation(game, &alternative));
  GoToPly(game, 0);
  const int style = game->notationStyle;
  for (MoveTreeBlock* block = game->tree->blocks; block != nullptr; block = block->next) {
    for (int i = 0; i < block->used; ++i) {
      // The planted text is no move in any notation, so one that survives the change shows that
      // its cache was missed.
      if (block->nodes[i].move != nullptr) std::strcpy(block->nodes[i].move->text, "old");
    }
  }
  // Three main line moves and one variation make four. Without this count the check further down
  // could pass while the variation was never visited.
  ASSERT_EQ(CachedTexts(game).size(), 4u);
  // The target has to differ from the game's present style, whichever that is, or the first round
  // would change nothing.
  const int other = style == kStyleLongAlgebraic ? kStyleAlgebraic : kStyleLongAlgebraic;

  for (int round = 0; round < 3; ++round) {  // the worker's name is free again each time
    // Rounds 0 and 2 go to the other style and round 1 goes back, so the game ends in the other
    // one.
    EXPECT_EQ(ChangeGameNotation(game, round % 2 == 0 ? other : style, true), 0);
    // The name is looked up right after the call returns, so a worker that was merely started and
    // left running would be caught here.
    EXPECT_FALSE(NamedThreadExists("NOTATION_CHANGE"));
  }
  EXPECT_EQ(game->notationStyle, other);
  for (const std::string& text : CachedTexts(game))
    EXPECT_EQ(text, "");
  // Emptying the cache loses no move: the text of ply 3, Nf3, can still be had on request.
  EXPECT_EQ(MoveTextAt(game, 3, other).empty(), false);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ChangeGameNotation(nullptr, style, false), 0);
}

TEST_F(NotationChangeTest, BusyWorkerNameWarnsAndStillChanges) {
  GameRecord* game = NewGame();
  Add(game, "d4");
  std::strcpy(MoveAt(game, 1)->text, "old");
  std::atomic<bool> release{false};
  // Occupies the worker's name for the whole change: the body returns 1 until the flag is set and
  // 0 from then on.
  NamedThreadHandle blocker =
      NamedThreadStart("NOTATION_CHANGE", nullptr,
                       [&release](void*) {
                         std::this_thread::sleep_for(std::chrono::milliseconds(5));
                         return release.load() ? 0 : 1;
                       },
                       {}, {});
  ASSERT_TRUE(blocker);
  ChangeGameNotation(game, kStyleCoordinate, false);
  EXPECT_EQ(boxes_, std::vector<std::string>{LoadText(1404)});
  EXPECT_EQ(game->notationStyle, kStyleCoordinate);
  // The planted text is gone although the name was taken, so the warning does not stand in for the
  // work.
  EXPECT_STREQ(MoveAt(game, 1)->text, "");
  // The flag goes up before the stop so that the body can end by itself. The body holds a
  // reference to this local, so the thread must be over before the test returns.
  release = true;
  NamedThreadStop(blocker, 5000);
}

TEST_F(NotationChangeTest, SlowWorkerShowsTheWaitDialogUntilItEnds) {
  GameRecord* game = NewGame();
  Add(game, "e4 e5");
  std::strcpy(MoveAt(game, 2)->text, "old");
  // The tree's lock held here keeps the worker from finishing; it is let go
  // from inside the wait dialog.
  game->tree->lock.lock();
  QString shown;
  // The timer can fire only while an event loop runs on this thread, which during the call is the
  // wait dialog's. A wait that blocked without one would never release the lock, and the test
  // would hang.
  QTimer::singleShot(1300, [&] {
    // Without a dialog the collected text stays empty and the comparison below fails, but the lock
    // is still released, so the test ends either way.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      for (QLabel* label : modal->findChildren<QLabel*>())
        shown += label->text();
    }
    game->tree->lock.unlock();
  });
  ChangeGameNotation(game, kStyleFigurine, true);
  EXPECT_EQ(shown.toStdString(), LoadText(318));
  EXPECT_EQ(game->notationStyle, kStyleFigurine);
  EXPECT_STREQ(MoveAt(game, 2)->text, "");
  // Both the widget and the modal count must be back to nothing, or later input would stay blocked
  // by a dialog that is no longer there.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(ModalDepth(), 0);
}

class GameInformationTest : public FileCommandsFixture {};

TEST_F(GameInformationTest, EditsAreWrittenToTheHeader) {
  GameRecord* game = NewGame();
  // Both fields get a value first, because the empty edits made below must have something they
  // could wrongly erase.
  game->header.SetAnnotatorTag("Old");
  game->header.SetRemarks("Keep me");
  GameInformationDialog dialog(game, true, nullptr);
  EXPECT_EQ(dialog.Edit(1502)->text(), "Ann");
  EXPECT_EQ(dialog.KindLabel(1503)->text(), "(Human)");
  // 1512 is checked at the start, so picking 1511 later is a real change of the result.
  EXPECT_TRUE(dialog.ResultButton(1512)->isChecked());
  EXPECT_EQ(dialog.Edit(1501)->maxLength(), 127);
  EXPECT_EQ(dialog.Edit(2117)->maxLength(), 4);

  const std::pair<int, const char*> edits[] = {
      {1501, "Final: game? one"},
      {1502, "Anna"},
      {1504, "Bobby"},
      {1506, "Oslo"},
      {1507, "Open"},
      {1508, "1-2-2003"},
      {2143, "7"},
      {2145, "B12"},
      {2147, ""},
      {2117, "2100"},
      {2120, "1999"},
      {2113, "GM"},
      {2115, "IM"},
      {2122, "Norway"},
      {2125, "Sweden"},
  };
  for (const auto& [id, text] : edits)
    dialog.Edit(id)->setText(text);
  dialog.RemarksEdit()->setPlainText("");
  dialog.ResultButton(1511)->setChecked(true);
  // Drops what opening and filling the dialog may have reported, so that only the events of
  // accepting are counted.
  events_.clear();
  dialog.Accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  const GameHeader& h = game->header;
  // The colon and the question mark each turn into a dash, while the spaces stay.
  EXPECT_EQ(h.TitleTag(), "Final- game- one");
  // In these calls 1 is White and 0 is Black.
  EXPECT_EQ(PlayerName(game, 1), "Anna");
  EXPECT_EQ(PlayerName(game, 0), "Bobby");
  EXPECT_EQ(h.SiteTag(), "Oslo");
  EXPECT_EQ(h.EventTag(), "Open");
  EXPECT_EQ(h.DateTag(), "1-2-2003");
  EXPECT_EQ(h.RoundTag(), "7");
  EXPECT_EQ(h.EcoTag(), "B12");
  EXPECT_EQ(h.AnnotatorTag(), "Old");  // an empty annotator edit keeps the tag
  EXPECT_EQ(h.EloTag(1), "2100");
  EXPECT_EQ(h.EloTag(0), "1999");
  EXPECT_EQ(h.PlayerTitleTag(1), "GM");
  EXPECT_EQ(h.CountryTag(0), "Sweden");
  EXPECT_EQ(h.Remarks(), "Keep me");  // an emptied remarks edit leaves them
  EXPECT_EQ(game->result, kDrawAgreement);
  // Fifteen edits, the remarks and the result together give one event, not one for each field.
  EXPECT_EQ(EventCodes(), std::vector<GameEvent>{kEventHeaderEdited});
}

TEST_F(GameInformationTest, EveryFieldHasItsLabel) {
  GameRecord* game = NewGame();
  GameInformationDialog dialog(game, true, nullptr);
  // Keyed by the buddy, the widget a label belongs to in Qt. A field without a label yields an
  // empty text from the map, so it fails the comparison.
  std::map<const QWidget*, QString> labelOf;
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (label->buddy() != nullptr) labelOf[label->buddy()] = label->text();
  const std::pair<int, const char*> fields[] = {
      {1501, "Title"}, {1502, "White"},     {1504, "Black"},   {1506, "Site"},    {1507, "Event"},
      {2143, "Round"}, {2147, "Annotator"}, {2145, "ECO"},     {2113, "Title"},   {2115, "Title"},
      {2117, "ELO"},   {2120, "ELO"},       {2122, "Country"}, {2125, "Country"},
  };
  for (const auto& [id, text] : fields)
    EXPECT_EQ(labelOf[dialog.Edit(id)], text) << id;
  EXPECT_EQ(labelOf[dialog.RemarksEdit()], "Remarks");
  // The date's label tells its form: the program's own, or PGN's.
  EXPECT_EQ(labelOf[dialog.Edit(1508)], "Date (month-day-year)");
  dialog.Edit(1508)->setText("2003.01.02");
  // The map holds copies of the texts, so it must be built again to see the new label.
  labelOf.clear();
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (label->buddy() != nullptr) labelOf[label->buddy()] = label->text();
  EXPECT_EQ(labelOf[dialog.Edit(1508)], "Date (year.month.day)");
}

TEST(GameInformationDate, TheLabelNamesTheFormOfTheDate) {
  // Dots select the PGN form even when the digits are unknown. Empty and free text fall back to
  // the month-first form.
  const std::pair<const char*, const char*> cases[] = {
      {"3-7-2009", "Date (month-day-year)"},   {"", "Date (month-day-year)"},
      {"2009.03.07", "Date (year.month.day)"}, {"????.??.??", "Date (year.month.day)"},
      {"March 2009", "Date (month-day-year)"},
  };
  for (const auto& [date, label] : cases)
    EXPECT_EQ(DateLabelText(date), label) << date;
}

TEST_F(GameInformationTest, ResultsFollowTheMainLineEnd) {
  struct Case {
    const char* moves;
    int radio;
    int stored;
  };
  // On an unfinished game 1509 is stored as Black's resignation and 1510 as White's. 1512 stores 0
  // even when the line ends in mate.
  const Case cases[] = {
      {"f3 e5 g4 Qh4", 1509, kWhiteCheckmated},  // declared "White Won", but White is mated
      {"e4 e5", 1511, kDrawAgreement},          {"e4 e5", 1509, kBlackResigned},
      {"e4 e5", 1510, kWhiteResigned},          {"f3 e5 g4 Qh4", 1512, 0},
  };
  for (const Case& c : cases) {
    GameRecord* game = NewGame();
    Add(game, c.moves);
    // Stepping back to ply 1 separates the current position from the end of the line. The mate has
    // to be found at the end, and the dialog must leave the game at ply 1.
    GoToPly(game, 1);
    GameInformationDialog dialog(game, true, nullptr);
    dialog.ResultButton(c.radio)->setChecked(true);
    dialog.Accept();
    EXPECT_EQ(game->result, c.stored) << c.moves << " " << c.radio;
    EXPECT_EQ(CurrentPly(game), 1);
  }
  // The radio shown for stored results.
  const std::pair<int, int> shown[] = {{1, 1510}, {12, 1510}, {2, 1509},  {13, 1509}, {5, 1512},
                                       {7, 1512}, {-1, 1512}, {15, 1512}, {3, 1511},  {9, 1511}};
  // Different codes can share a radio, as 1 and 12 share 1510, and values such as -1 and 15 show
  // 1512.
  for (const auto& [code, radio] : shown) {
    GameRecord* game = NewGame();
    game->result = code;
    GameInformationDialog dialog(game, true, nullptr);
    EXPECT_TRUE(dialog.ResultButton(radio)->isChecked()) << code;
  }
}

TEST_F(GameInformationTest, ComputerNamesAndReadOnlyAreRefused) {
  GameRecord* game = NewGame();
  game->black.kind = kEnginePlayer;
  game->header.SetSiteTag("Here");
  {
    GameInformationDialog dialog(game, true, nullptr);
    EXPECT_EQ(dialog.KindLabel(1505)->text(), "(Computer)");
    EXPECT_TRUE(dialog.Edit(1504)->isReadOnly());
    // Read-only stops typing but not setText, so the false name reaches the check made on
    // accepting.
    dialog.Edit(1504)->setText("Impostor");
    dialog.Edit(1506)->setText("There");
    dialog.Accept();
    EXPECT_EQ(boxes_, std::vector<std::string>{LoadText(1550)});
    EXPECT_EQ(dialog.Edit(1504)->text(), "Bob");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(game->header.SiteTag(), "Here");  // nothing is stored
    EXPECT_EQ(PlayerName(game, 0), "Bob");
    dialog.Accept();  // the name is back: now it goes through
    // The site typed before the refusal was kept in its edit, so it is stored without being
    // entered again.
    EXPECT_EQ(game->header.SiteTag(), "There");
  }
  {
    GameInformationDialog dialog(game, false, nullptr);
    EXPECT_EQ(dialog.CancelButton()->text(), "Close");
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    EXPECT_TRUE(dialog.Edit(1506)->isReadOnly());
    dialog.Edit(1506)->setText("Elsewhere");
    // Called directly, past the disabled button, to show that accepting itself writes nothing in
    // this mode.
    dialog.Accept();
    EXPECT_EQ(game->header.SiteTag(), "There");
  }
}

}  // namespace
}  // namespace qv::testing
