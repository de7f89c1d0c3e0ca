// The Game Status window as painted: portraits in the panels, the skin's
// colours and the kings of the compact form.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>

#include <filesystem>
#include <fstream>
#include <memory>

#include "../../game/game_fixture.h"
#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "board/panels/game_status_window.h"
#include "board/panels/panel_hooks.h"
#include "game/personality.h"
#include "gui/skin/gui_skin.h"
#include "platform/qt/app_event.h"
#include "test_pictures.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// 0x00BBGGRR colour words.
constexpr SkinColor kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kYellow = 0x00FFFF,
                    kMagenta = 0xFF00FF, kCyan = 0xFFFF00;

// Pixels of the rectangle within a small distance of the colour.
int CountNear(const QImage& image, const QRect& rect, QColor colour) {
  int n = 0;
  const QRect r = rect.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
              std::abs(c.blue() - colour.blue()) <
          60)
        ++n;
    }
  return n;
}

QRect RectOf(const PanelBox& b) {
  return QRect(b.x, b.y, b.width, b.height);
}

class GameStatusPaintingTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    char pattern[] = "/tmp/qv-panels-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ + "/Data");
    ASSERT_EQ(CreateAppState(root_), 1);
    fs::create_directories(PersonalitiesFolder());
    baseStyle_ = QApplication::style()->name();
  }
  void TearDown() override {
    window_.reset();
    InstallSkin(nullptr);
    QApplication::setStyle(QStyleFactory::create(baseStyle_));
    GamePanelHooks() = PanelHooks{};
    GameFixture::TearDown();
    FreeAppState();
    fs::remove_all(root_);
  }

  void WriteLoose(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ + "/" + name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // A skin of plain colours: the clock colours and name colours of each side
  // given, kings of one colour each (pawn-sized 12 x 12).
  static std::shared_ptr<SkinSet> MakeSkin(SkinColor name, SkinColor clockOnBack,
                                           SkinColor clockOff, SkinColor border) {
    auto skin = std::make_shared<SkinSet>();
    for (PanelColors::Side* side : {&skin->windows.panel.white, &skin->windows.panel.black}) {
      side->name = side->rating = side->timeControl = name;
      side->clockOn = 0x808080;
      side->clockOnBack = clockOnBack;
      side->clockOff = clockOff;
    }
    skin->controls.borderColor1 = border;
    CapturedPiecesSkin& pieces = skin->windows.capturedPieces;
    pieces.pieces[0][0] = Solid(20, Qt::red);
    pieces.pieces[1][0] = Solid(20, Qt::blue);
    pieces.pawnWidth = pieces.pawnHeight = 12;
    return skin;
  }

  GameRecord* StartGame() {
    GameRecord* game = NewGame(kPlainGame, "", {kTimeMinutesPerGameB, 300000, 0, 0});
    game->notationStyle = kStyleAlgebraic;
    window_ = std::make_unique<GameStatusWindow>();
    window_->resize(300, 460);
    window_->Refresh();
    return game;
  }

  QImage Render() { return window_->grab().toImage(); }

  std::string root_;
  QString baseStyle_;
  std::unique_ptr<GameStatusWindow> window_;
};

TEST_F(GameStatusPaintingTest, PanelsShowTheChosenPortraits) {
  WriteLoose("User.BMP", BitmapBytes(76, 97, Qt::gray));
  WriteLoose("Orlin.BMP", BitmapBytes(76, 97, Qt::darkGreen));
  WriteLoose("Hidden.bmp", BitmapBytes(76, 97, Qt::darkMagenta));
  GameRecord* game = StartGame();
  // Black becomes an engine with a personality picture.
  auto personality = std::make_unique<Personality>();
  SetFieldText(personality->pictureName, "Orlin.BMP");
  game->black.kind = kEnginePlayer;
  game->black.personality = personality.release();
  window_->resize(300, 520);
  window_->OnGameEvent(kEventPlayersChanged, game);

  ASSERT_TRUE(window_->Layout().white.portrait.shown);
  const QImage shot = Render();
  const QRect white = RectOf(window_->Layout().white.portrait);
  const QRect black = RectOf(window_->Layout().black.portrait);
  EXPECT_EQ(white.size(), QSize(76, 97));
  EXPECT_EQ(shot.pixelColor(white.center()), QColor(Qt::gray));
  EXPECT_EQ(shot.pixelColor(black.center()), QColor(Qt::darkGreen));

  // A hidden engine in a running game shows the hidden picture.
  game->black.hiddenName = 1;
  window_->OnGameEvent(kEventPlayersChanged, game);
  EXPECT_EQ(window_->PortraitChoiceOf(kBlack).file, "Hidden.bmp");
  EXPECT_EQ(Render().pixelColor(RectOf(window_->Layout().black.portrait).center()),
            QColor(Qt::darkMagenta));

  // A missing picture leaves the item empty and takes no room.
  fs::remove(root_ + "/User.BMP");
  window_->OnGameEvent(kEventPlayersChanged, game);
  EXPECT_TRUE(window_->PortraitOf(kWhite).isNull());
  EXPECT_EQ(window_->Layout().white.portrait.width, 0);
  delete game->black.personality;
  game->black.personality = nullptr;
}

TEST_F(GameStatusPaintingTest, DoubleClickGivesAKnownNicknameItsPicture) {
  WriteLoose("User.BMP", BitmapBytes(76, 97, Qt::gray));
  WriteLoose("Orlin.BMP", BitmapBytes(76, 97, Qt::darkGreen));
  GameRecord* game = StartGame();
  game->white.name = "Orlin";  // a human with a nickname of the table
  window_->resize(300, 520);
  window_->OnGameEvent(kEventPlayersChanged, game);
  const QRect white = RectOf(window_->Layout().white.portrait);
  const QRect black = RectOf(window_->Layout().black.portrait);
  ASSERT_TRUE(window_->Layout().white.portrait.shown);
  auto doubleClick = [&](QPoint at) {
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(at), QPointF(window_->mapToGlobal(at)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &e);
  };
  doubleClick(black.center());  // "Bob" is not in the table
  EXPECT_EQ(Render().pixelColor(RectOf(window_->Layout().black.portrait).center()),
            QColor(Qt::gray));
  doubleClick(white.center());
  EXPECT_EQ(Render().pixelColor(RectOf(window_->Layout().white.portrait).center()),
            QColor(Qt::darkGreen));
}

TEST_F(GameStatusPaintingTest, ColoursFollowTheSkinAndItsSwitch) {
  InstallSkin(MakeSkin(kRed, kGreen, kYellow, kMagenta));
  GameRecord* game = StartGame();
  window_->Refresh();
  const StatusLayout& l = window_->Layout();
  ASSERT_TRUE(l.white.clock.shown && l.black.clock.shown);
  // White to move: White's clock runs (green ground), Black's is stopped.
  QImage shot = Render();
  const QRect whiteClock = RectOf(l.white.clock), blackClock = RectOf(l.black.clock);
  EXPECT_GT(CountNear(shot, whiteClock, Qt::green), 100);
  EXPECT_GT(CountNear(shot, whiteClock, Qt::magenta), 20);  // the running clock's frame
  EXPECT_EQ(CountNear(shot, blackClock, Qt::green), 0);
  EXPECT_GT(CountNear(shot, blackClock, Qt::yellow), 10);
  EXPECT_GT(CountNear(shot, RectOf(l.white.name), Qt::red), 5);

  Play(game, "e4");
  shot = Render();
  EXPECT_EQ(CountNear(shot, whiteClock, Qt::green), 0);
  EXPECT_GT(CountNear(shot, blackClock, Qt::green), 100);

  // A new skin reaches the window through the new style.
  InstallSkin(MakeSkin(kBlue, kCyan, kGreen, kYellow));
  QApplication::processEvents();
  shot = Render();
  EXPECT_EQ(CountNear(shot, blackClock, Qt::green), 0);
  EXPECT_GT(CountNear(shot, blackClock, Qt::cyan), 100);
  EXPECT_GT(CountNear(shot, RectOf(l.white.name), Qt::blue), 5);
  EXPECT_EQ(CountNear(shot, RectOf(l.white.name), Qt::red), 0);

  // With the clocks off no clock is painted at all.
  game->flags |= kClocksStopped;
  window_->Refresh();
  shot = Render();
  EXPECT_EQ(CountNear(shot, blackClock, Qt::cyan), 0);
  EXPECT_EQ(CountNear(shot, whiteClock, Qt::green), 0);
}

// A variant of several moves a turn keeps the side to move for more than one
// ply: the running clock follows the game's side to move, not the ply count.
TEST_F(GameStatusPaintingTest, RunningClockFollowsTheGamesSideToMove) {
  InstallSkin(MakeSkin(kRed, kGreen, kYellow, kMagenta));
  GameRecord* game = StartGame();
  Play(game, "e4");
  game->sideToMove = kWhite;  // White's second move of the turn
  window_->Refresh();
  const QImage shot = Render();
  EXPECT_GT(CountNear(shot, RectOf(window_->Layout().white.clock), Qt::green), 100);
  EXPECT_EQ(CountNear(shot, RectOf(window_->Layout().black.clock), Qt::green), 0);
  EXPECT_EQ(game->sideToMove, kWhite);
}

TEST_F(GameStatusPaintingTest, CompactFormShowsEachSidesKingAndFramesTheSideToMove) {
  InstallSkin(MakeSkin(kRed, kGreen, kYellow, kMagenta));
  StartGame();
  SendAppMessage(window_.get(), WM_QV_LAYOUT, 1, 0);
  window_->resize(300, 60);
  struct Case {
    bool whiteOnBottom;
    bool whiteUpper;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    GamePanelHooks().whiteOnBottom = [&] { return c.whiteOnBottom; };
    window_->Refresh();
    const QImage shot = Render();
    const CompactBoxes& b = window_->Compacts();
    EXPECT_EQ(b.whiteKing.size(), QSize(12, 12));  // the pawn's size
    EXPECT_EQ(shot.pixelColor(b.whiteKing.center()), QColor(Qt::red)) << c.whiteOnBottom;
    EXPECT_EQ(shot.pixelColor(b.blackKing.center()), QColor(Qt::blue)) << c.whiteOnBottom;
    EXPECT_EQ(b.whiteName.y() < b.blackName.y(), c.whiteUpper) << c.whiteOnBottom;
    // White to move: its line is framed in the border colour, Black's is not.
    const QRect whiteLine(0, b.whiteName.y() - 3, window_->width(), b.whiteName.height() + 6);
    const QRect blackLine(0, b.blackName.y() - 2, window_->width(), b.blackName.height() + 4);
    EXPECT_GT(CountNear(shot, whiteLine, Qt::magenta), 100) << c.whiteOnBottom;
    EXPECT_EQ(CountNear(shot, blackLine, Qt::magenta), 0) << c.whiteOnBottom;
  }
}

TEST_F(GameStatusPaintingTest, NothingIsPaintedDuringAJump) {
  InstallSkin(MakeSkin(kRed, kGreen, kYellow, kMagenta));
  GameRecord* game = StartGame();
  window_->OnGameEvent(kEventJumpBegins, game);
  EXPECT_EQ(CountNear(Render(), window_->rect(), Qt::green), 0);
  window_->OnGameEvent(kEventJumpEnded, game);
  EXPECT_GT(CountNear(Render(), window_->rect(), Qt::green), 100);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The correspondence indicator of the current state stands beside the local
// player's marker (full form) or on the local player's line (compact form).
TEST_F(GameStatusPaintingTest, CorrespondenceIndicatorFollowsStateAndLocalPlayer) {
  InstallSkin(MakeSkin(kRed, kGreen, kYellow, kMagenta));
  int state = 25;
  GamePanelHooks().correspondenceState = [&] { return state; };
  GamePanelHooks().localAccountName = [] { return std::string("bob"); };  // plays Black
  GameRecord* game = StartGame();
  window_->show();
  EXPECT_FALSE(window_->Indicator(0)->isVisible());  // not a correspondence game
  EXPECT_FALSE(window_->Indicator(1)->isVisible());

  game->flags |= kCorrespondenceGame;
  window_->Refresh();
  const PanelBox& blackMarker = window_->Layout().black.marker;
  ASSERT_TRUE(window_->Indicator(0)->isVisible());
  EXPECT_FALSE(window_->Indicator(1)->isVisible());
  EXPECT_EQ(window_->Indicator(0)->pos(), QPoint(blackMarker.Right() + 4, blackMarker.y));
  // The names make room for it.
  EXPECT_EQ(window_->Layout().black.name.x, blackMarker.Right() + 24);

  state = 3;
  window_->Refresh();
  EXPECT_FALSE(window_->Indicator(0)->isVisible());
  EXPECT_TRUE(window_->Indicator(1)->isVisible());

  SendAppMessage(window_.get(), WM_QV_LAYOUT, 1, 0);
  window_->resize(300, 60);
  window_->Refresh();
  const CompactBoxes& b = window_->Compacts();
  EXPECT_EQ(window_->Indicator(1)->pos(), QPoint(12 + 14, b.blackName.y()));
  EXPECT_EQ(b.blackName.x(), 12 + 8 + 28);
  window_->hide();
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The masters' room shows both players with the masters' picture; the window
// notices the room when a room switch shows it again.
TEST_F(GameStatusPaintingTest, ShowingTheWindowInAnotherRoomChoosesThePortraitsAgain) {
  int room = 1;
  GamePanelHooks().currentRoom = [&] { return room; };
  StartGame();
  window_->show();
  EXPECT_EQ(window_->PortraitChoiceOf(kWhite).file, "User.BMP");
  window_->hide();
  room = kRoomFamous;
  window_->show();
  EXPECT_EQ(window_->PortraitChoiceOf(kWhite).file, "master.bmp");
  EXPECT_EQ(window_->PortraitChoiceOf(kBlack).file, "master.bmp");
  window_->hide();
}

}  // namespace
}  // namespace qv
