#include "board/panels/game_status_window.h"

#include <QFontDatabase>
#include <QListWidget>
#include <QToolButton>

#include "../../game/game_fixture.h"
#include "../../gui/qt_test_app.h"
#include "board/panels/panel_hooks.h"
#include "gui/skin/figurine_font.h"
#include "platform/qt/app_event.h"
#include "platform/qt/message_payloads.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

class GameStatusWindowTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    window_ = std::make_unique<GameStatusWindow>();
    window_->resize(300, 420);
    Services().ShowStatusText = [this](int line, const std::string& text) {
      if (line == 0) status_ = text;
    };
    // The window follows the game events.
    windowEvents_ = SubscribeToGameEvents(
        [this](GameRecord* game, GameEvent event) { window_->OnGameEvent(event, game); });
  }
  void TearDown() override {
    windowEvents_.Reset();
    window_.reset();
    GameFixture::TearDown();
  }

  std::vector<std::string> RowTexts() const {
    std::vector<std::string> out;
    const MoveListModel& list = window_->List();
    for (size_t r = 0; r < list.Rows().size(); ++r)
      out.push_back(list.RowLabel(static_cast<int>(r)) + " " + list.Rows()[r].whiteText + "|" +
                    list.Rows()[r].blackText);
    return out;
  }

  // A game shown in plain algebraic notation.
  GameRecord* NewPlainGame(std::uint32_t flags = kPlainGame, const std::string& fen = "",
                           TimeControl control = {kTimeInfiniteAnalysis, 0, 0, 0}) {
    GameRecord* game = NewGame(flags, fen, control);
    game->notationStyle = kStyleAlgebraic;
    return game;
  }

  std::unique_ptr<GameStatusWindow> window_;
  GameEventSubscription windowEvents_;
};

TEST_F(GameStatusWindowTest, ListGrowsWithTheGame) {
  GameRecord* game = NewPlainGame();
  window_->Refresh();
  Play(game, "e4 e5 Nf3");
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"1. e4|e5", "2. Nf3|"}));
  EXPECT_EQ(window_->List().Position(), 3);
  EXPECT_EQ(window_->ListWidget()->count(), 2);
  // Playing a different move after going back rebuilds the list from the game.
  GoToMove(game, 1, true);
  EXPECT_EQ(window_->List().Position(), 1);
  Play(game, "c5");
  EXPECT_EQ(window_->List().PlyCount(), CurrentPly(game));
  EXPECT_EQ(window_->List().Rows()[0].blackText, "c5");
}

TEST_F(GameStatusWindowTest, BlackToMoveAndSetUpPositions) {
  GameRecord* game = NewPlainGame(kPlainGame, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 23");
  window_->Refresh();
  Play(game, "Kd7 e4 Kc6");
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"23. |Kd7", "24. e4|Kc6"}));
  EXPECT_EQ(window_->List().Position(), 3);
}

TEST_F(GameStatusWindowTest, RebuildNeverWritesTheSideToMove) {
  GameRecord* game = NewPlainGame();
  Play(game, "d4");
  // A multi-move variant keeps the same side to move over several plies.
  game->sideToMove = kWhite;
  ASSERT_EQ(window_->Refresh(), 0);
  window_->OnGameEvent(kEventNotationChanged, game);
  EXPECT_EQ(game->sideToMove, kWhite);
  EXPECT_EQ(game->startSide, kWhite);
}

TEST_F(GameStatusWindowTest, NavigationButtonsAndClicks) {
  GameRecord* game = NewPlainGame();
  Play(game, "e4 e5 Nf3 Nc6");
  window_->Button(kFirstMove)->click();
  EXPECT_EQ(CurrentPly(game), 0);
  EXPECT_EQ(window_->List().Position(), 0);
  window_->Button(kAutoBack)->click();
  EXPECT_FALSE(window_->BackReplayRunning());  // nothing to replay backwards
  window_->Button(kBackOne)->click();
  EXPECT_EQ(status_, "No more moves to take back.");
  window_->Button(kForwardOne)->click();
  EXPECT_EQ(window_->List().Position(), 1);
  window_->Button(kAutoForward)->click();
  EXPECT_TRUE(window_->ForwardReplayRunning());
  window_->Button(kAutoBack)->click();  // one timer stops the other
  EXPECT_FALSE(window_->ForwardReplayRunning());
  EXPECT_TRUE(window_->BackReplayRunning());
  window_->Button(kStopReplay)->click();
  EXPECT_FALSE(window_->BackReplayRunning());
  window_->Button(kLastMove)->click();
  EXPECT_EQ(CurrentPly(game), 4);
  window_->Button(kAutoForward)->click();
  EXPECT_FALSE(window_->ForwardReplayRunning());  // already at the end
  window_->Button(kForwardOne)->click();
  EXPECT_EQ(status_, "No more moves to replay.");

  const StatusLayout& l = window_->Layout();
  window_->ClickMoveList(1, l.blackColumnX + 8);
  EXPECT_EQ(CurrentPly(game), 4);
  window_->ClickMoveList(0, 2);  // the number column goes to White's move
  EXPECT_EQ(CurrentPly(game), 1);
  window_->EnableNavigation(false);
  EXPECT_FALSE(window_->Button(kLastMove)->isEnabled());
  window_->ClickMoveList(1, l.whiteColumnX + 8);
  EXPECT_EQ(CurrentPly(game), 1);
}

TEST_F(GameStatusWindowTest, AlternativesAreListedAndChosen) {
  GameRecord* game = NewPlainGame();
  Add(game, "e4 e5");
  GoToMove(game, 1, false);
  MoveRecord c5;
  ASSERT_TRUE(LegalMoveFromText(c5, "c5", game->board, game->sideToMove));
  ASSERT_TRUE(AddMoveAsVariation(game, &c5));
  GoToMove(game, 0, false);
  GoToMove(game, 2, false);
  window_->Refresh();
  ASSERT_EQ(window_->List().PlyCount(), 2);
  EXPECT_TRUE(window_->List().Rows()[0].blackHasAlternatives);
  EXPECT_FALSE(window_->List().Rows()[0].whiteHasAlternatives);
  const MoveRecord* before = CurrentMove(game);
  const auto texts = window_->AlternativeTexts(2);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(CurrentMove(game), before);  // the menu leaves the shown move
  window_->SelectListedAlternative(1);
  EXPECT_EQ(window_->List().Rows()[0].blackText, texts[0]);
}

TEST_F(GameStatusWindowTest, PanelTextsAndClocks) {
  GameRecord* game =
      NewPlainGame(kPlainGame | kRatedGame, "", {kTimeMinutesPerGameB, 300000, 0, 0});
  game->white.rating = 1720;
  window_->OnGameEvent(kEventGameReplaced, game);
  EXPECT_EQ(window_->NameTextOf(kWhite), "Ann");
  EXPECT_EQ(window_->RatingTextOf(kWhite), "(1720)");
  EXPECT_EQ(window_->RatingTextOf(kBlack), "");
  EXPECT_EQ(window_->TimeControlTextOf(kBlack), "5 Min/Game (R)");
  EXPECT_EQ(window_->ClockTextOf(kWhite), "05:00");
  game->black.hiddenName = 1;
  game->black.kind = kEnginePlayer;
  window_->Refresh();
  EXPECT_EQ(window_->NameTextOf(kBlack), "Unknown");
  game->result = 3;
  window_->Refresh();
  EXPECT_EQ(window_->NameTextOf(kBlack), "Bob");

  int warnings = 0;
  GamePanelHooks().playLowTimeWarning = [&] { ++warnings; };
  Play(game, "e4");
  tick_ += 226000;  // Black thinks until 74 s are left
  UpdateClocks(game, tick_);
  window_->UpdateClocks(false);
  EXPECT_EQ(window_->ClockTextOf(kBlack), "01:14");
  game->flags |= kClocksStopped;
  window_->UpdateClock(kBlack, true);
  EXPECT_EQ(window_->ClockTextOf(kBlack), "01:14");  // clocks off: unchanged
  GamePanelHooks() = PanelHooks{};
  EXPECT_EQ(warnings, 0);  // the time-warning setting is off
}

// A game whose memo copy is kept shows its own players; the copy, while it
// is the current game, shows those of the game it was made from.
TEST_F(GameStatusWindowTest, OnlyAMemoCopyShowsTheGameItCameFrom) {
  GameRecord* game = NewPlainGame(kPlainGame, "", {kTimeMinutesPerGameB, 300000, 0, 0});
  game->white.rating = 1720;
  GameRecord* copy = NewPlainGame();
  copy->white.rating = 0;
  copy->isMemoCopy = 1;
  copy->linkedGame = game;
  game->linkedGame = copy;
  SetCurrentGame(game);
  window_->OnGameEvent(kEventGameReplaced, game);
  EXPECT_EQ(window_->RatingTextOf(kWhite), "(1720)");
  EXPECT_EQ(window_->ClockTextOf(kWhite), "05:00");
  SetCurrentGame(copy);
  window_->OnGameEvent(kEventGameReplaced, copy);
  EXPECT_EQ(window_->RatingTextOf(kWhite), "(1720)");
  SetCurrentGame(game);
  copy->linkedGame = nullptr;
  game->linkedGame = nullptr;
}

TEST_F(GameStatusWindowTest, LayoutFollowsTheWindowSize) {
  NewPlainGame(kPlainGame, "", {kTimeMinutesPerGameB, 300000, 0, 0});
  window_->Refresh();
  window_->resize(300, 420);
  window_->Refresh();
  EXPECT_EQ(window_->Layout().kind, StatusLayoutKind::kFull);
  EXPECT_TRUE(window_->Layout().listShown);
  window_->resize(400, window_->Layout().oneLineHeight - 1);
  window_->Refresh();
  EXPECT_EQ(window_->Layout().kind, StatusLayoutKind::kOneLine);
  EXPECT_FALSE(window_->Layout().listShown);
  window_->resize(400, window_->Layout().oneLineHeight + 4);
  window_->Refresh();
  EXPECT_EQ(window_->Layout().kind, StatusLayoutKind::kTwoLines);

  // The compact form announced by the layout message; its height request.
  EXPECT_EQ(SendAppMessage(window_.get(), WM_QV_LAYOUT, 1, 0), 0);
  EXPECT_TRUE(window_->Compact());
  EXPECT_EQ(window_->Layout().kind, StatusLayoutKind::kCompact);
  LayoutSizeRequest size = {0, 0};
  EXPECT_EQ(SendAppMessageWith(window_.get(), WM_QV_LAYOUT, size, 0, 1), 1);
  EXPECT_EQ(size[1],
            window_->Layout().white.name.height + window_->Layout().black.name.height + 22);
  SendAppMessage(window_.get(), WM_QV_LAYOUT, 0, 0);
  EXPECT_FALSE(window_->Compact());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The analysis sandbox drops its moves through the window of slot 8: the list
// and the game's main line end at the same ply, the board with them.
TEST_F(GameStatusWindowTest, TruncatingCutsListAndMainLine) {
  GameRecord* game = NewPlainGame();
  Play(game, "e4 e5 Nf3 Nc6");
  window_->Refresh();
  WindowLayoutCommand(kLayoutRegisterWindow, kGameStatusSlot, window_.get());
  EXPECT_EQ(TruncateMoveList(5), -1);  // beyond the list
  EXPECT_EQ(TruncateMoveList(-1), -1);
  ASSERT_EQ(TruncateMoveList(3), 1);
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"1. e4|e5", "2. Nf3|"}));
  EXPECT_EQ(window_->List().Position(), 3);
  EXPECT_EQ(MoveCount(game), 3);
  EXPECT_EQ(CurrentPly(game), 3);
  EXPECT_EQ(game->sideToMove, kBlack);
  MoveRecord move;
  EXPECT_TRUE(LegalMoveFromText(move, "Nc6", game->board, game->sideToMove));

  EXPECT_EQ(SelectMoveListPly(window_.get(), 1), 0);
  EXPECT_EQ(window_->List().Position(), 1);
  EXPECT_EQ(SelectMoveListPly(window_.get(), 4), -1);
  EXPECT_EQ(SelectMoveListPly(nullptr, 1), -1);
  WindowLayoutCommand(kLayoutForgetWindow, kGameStatusSlot, 0);
  EXPECT_EQ(TruncateMoveList(1), -1);  // no window in slot 8
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Names of any length reach the panel whole, and the panel's minimum width
// grows with them.
TEST_F(GameStatusWindowTest, LongNamesAreKeptWhole) {
  GameRecord* game = NewPlainGame();
  const std::string name(200, 'W');
  game->white.name = name;
  window_->OnGameEvent(kEventPlayersChanged, game);
  EXPECT_EQ(window_->NameTextOf(kWhite), name);
  EXPECT_GT(window_->Layout().white.name.width, 63 * 4);
  EXPECT_GE(window_->minimumWidth(), window_->Layout().white.name.width + 28);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The move numbers are drawn in the chess font the program ships, which is
// wider than the names' font: move 109 was shown as ".09.".
TEST_F(GameStatusWindowTest, AThreeDigitMoveNumberFitsItsColumnInTheShippedFont) {
  const QString shipped =
      QString::fromStdString(FigurineFontFile(std::string(QV_PROGRAM_DIR) + "/Data"));
  const QStringList families =
      QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(shipped));
  ASSERT_FALSE(families.isEmpty()) << "made by the figurine_font target: " << shipped.toStdString();
  QFont::insertSubstitution(QString::fromLatin1(kChessFontName), families.first());

  GameStatusWindow window;
  const QFontMetrics moves(ChessFigureFont(10, QFont::DemiBold));
  EXPECT_LE(moves.horizontalAdvance("109."), window.Layout().numberColumnWidth - 4);
}

}  // namespace
}  // namespace qv
