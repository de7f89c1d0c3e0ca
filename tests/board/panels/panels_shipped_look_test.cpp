// Both game panels on a game in progress, with the program's own skins,
// portraits and personalities: what the user sees right after start-up and
// after a skin switch. With QV_PANEL_SHOTS naming a folder the renders are
// also written there as PNG files for a look by eye.
#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "../../game/game_fixture.h"
#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/settings.h"
#include "board/panels/game_status_window.h"
#include "board/panels/panel_hooks.h"
#include "board/panels/thinking_lines_window.h"
#include "game/personality.h"
#include "gui/data/data_slots.h"
#include "gui/skin/gui_skin.h"
#include "platform/qt/app_event.h"
#include "shipped_look_folder.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Keeps the game, both windows and the earlier application style as members, so that TearDown can
// undo them in order even when a test stopped early.
class PanelsShippedLookTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    root_ = testing::MakeShippedLookFolder("/tmp/qv-panels-look-XXXXXX");
    ASSERT_FALSE(root_.empty());
    ASSERT_EQ(CreateAppState(root_), 1);
    // Read before OpenShippedLook starts the skin, so that TearDown can put the same style back.
    baseStyle_ = QApplication::style()->name();
    ASSERT_TRUE(testing::OpenShippedLook());
    GamePanelHooks().slotShown = [](int) { return true; };
  }
  void TearDown() override {
    // The windows go first, while the game, the skin and the hooks still exist.
    thinking_.reset();
    status_.reset();
    if (game_ != nullptr) {
      // SeatOrlinAsBlack released this object into a plain pointer, so it is deleted here; game_
      // is null if StartGame never ran.
      delete game_->black.personality;
      game_->black.personality = nullptr;
    }
    testing::CloseShippedLook();
    QApplication::setStyle(QStyleFactory::create(baseStyle_));
    GameFixture::TearDown();
    FreeAppState();
    fs::remove_all(root_);
  }

  // Ann (a user without an avatar) against the engine personality Orlin,
  // five minutes each, ten half-moves played and one alternative stored.
  void StartGame() {
    game_ = NewGame(kPlainGame, "", {kTimeMinutesPerGameB, 300000, 0, 0});
    game_->notationStyle = kStyleAlgebraic;
    ASSERT_TRUE(testing::SeatOrlinAsBlack(game_));
    Add(game_, "e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O");
    // After two half-moves White is to move, which makes Nc3 legal and an alternative to Nf3. The
    // text is read against the current board, so this step has to come first.
    GoToMove(game_, 2, false);
    MoveRecord nc3;  // an alternative to White's second move
    ASSERT_TRUE(LegalMoveFromText(nc3, "Nc3", game_->board, game_->sideToMove));
    ASSERT_TRUE(AddMoveAsVariation(game_, &nc3));
    GoToMove(game_, 0, false);
    // Half-move 9 is O-O, the last one of the line, so Black is to move and its clock is the one
    // looked at later.
    GoToMove(game_, 9, false);
    tick_ += 41000;
    UpdateClocks(game_, tick_);

    status_ = std::make_unique<GameStatusWindow>();
    status_->resize(300, 560);
    status_->show();
    status_->OnGameEvent(kEventGameReplaced, game_);

    thinking_ = std::make_unique<ThinkingLinesWindow>();
    thinking_->resize(520, 300);
    thinking_->show();
    thinking_->OnGameEvent(kEventGameReplaced, game_);
    const char* lines[] = {"Be7", "b5 Bb3", "b5 Bb3 Be7 Re1", "b5 Bb3 Be7 Re1 O-O"};
    for (int i = 0; i < 4; ++i) {
      // Each pass overwrites lastLine before announcing it, since the call below passes only the
      // game's guid and the role. For i = 3 the numbers are 7, -41, 600 and 72000.
      game_->black.lastLine =
          ThinkingLine{"", 4 + i, -20 - 7 * i, 150 * (i + 1), 9000u << i, lines[i]};
      thinking_->NotifyThinkingLine(game_->guid, game_->black.role);
    }
  }

  // Draws the window even when no folder is set, because the test counts pixels in the returned
  // image.
  QImage Shot(QWidget* w, const char* name) {
    const QImage image = w->grab().toImage();
    if (const QByteArray folder = qgetenv("QV_PANEL_SHOTS"); !folder.isEmpty()) {
      fs::create_directories(folder.toStdString());
      image.save(QString::fromUtf8(folder) + "/" + name + ".png");
    }
    return image;
  }

  std::string root_;
  QString baseStyle_;
  GameRecord* game_ = nullptr;
  std::unique_ptr<GameStatusWindow> status_;
  std::unique_ptr<ThinkingLinesWindow> thinking_;
};

TEST_F(PanelsShippedLookTest, GameInProgressWithBothSkins) {
  StartGame();
  const GameStatusSkin& skin = status_->Skin();
  EXPECT_FALSE(skin.white.king.isNull());
  EXPECT_FALSE(skin.black.king.isNull());
  EXPECT_FALSE(skin.markerUp.isNull());
  EXPECT_EQ(status_->MarkerWidth(), skin.markerUp.width());
  EXPECT_EQ(status_->PortraitChoiceOf(kWhite).file, "User.BMP");
  EXPECT_EQ(status_->PortraitChoiceOf(kBlack).file, "Orlin.BMP");
  EXPECT_EQ(status_->PortraitOf(kWhite).size(), QSize(76, 97));
  EXPECT_EQ(status_->PortraitOf(kBlack).size(), QSize(76, 97));
  // Row 1 holds half-moves 3 and 4, and Nc3 was stored beside half-move 3.
  EXPECT_TRUE(status_->List().Rows()[1].whiteHasAlternatives);
  EXPECT_EQ(thinking_->LinesList(1)->topLevelItemCount(), 5);  // separator and four lines

  // Copied as a colour now, because CurrentSkin gives the Slate values after the switch.
  const QColor defaultBack = ToQColor(CurrentSkin()->windows.panel.black.clockOnBack);
  QImage full = Shot(status_.get(), "game-status-default");
  Shot(thinking_.get(), "thinking-lines-default");
  SendAppMessage(status_.get(), WM_QV_LAYOUT, 1, 0);
  status_->resize(300, 60);
  Shot(status_.get(), "game-status-compact-default");
  SendAppMessage(status_.get(), WM_QV_LAYOUT, 0, 0);
  // Back to the size of the first picture, so that one clock rectangle fits both renders.
  status_->resize(300, 560);

  ASSERT_EQ(ApplySkin("Slate_skin.ini", 0), SkinChange::kApplied);
  QApplication::processEvents();
  const QColor slateBack = ToQColor(CurrentSkin()->windows.panel.black.clockOnBack);
  // With equal colours the pixel counts below could not tell the skins apart.
  ASSERT_NE(defaultBack, slateBack);
  const StatusLayout& l = status_->Layout();
  // Black (to move) runs its clock on the new skin's ground.
  const QRect clock(l.black.clock.x, l.black.clock.y, l.black.clock.width, l.black.clock.height);
  auto count = [&](const QImage& image, const QColor& c) {
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = clock.top(); y <= clock.bottom(); ++y)
      for (int x = clock.left(); x <= clock.right(); ++x)
        n += image.pixelColor(x, y) == c ? 1 : 0;
    return n;
  };
  // The image is still the render from before the switch; this shows that the rectangle really
  // covers the clock's ground.
  EXPECT_GT(count(full, defaultBack), 200);
  full = Shot(status_.get(), "game-status-slate");
  EXPECT_GT(count(full, slateBack), 200);
  // A single pixel of the old colour would mean that part of the clock kept the former skin.
  EXPECT_EQ(count(full, defaultBack), 0);
  Shot(thinking_.get(), "thinking-lines-slate");
  SendAppMessage(status_.get(), WM_QV_LAYOUT, 1, 0);
  status_->resize(300, 60);
  Shot(status_.get(), "game-status-compact-slate");
}

}  // namespace
}  // namespace qv
