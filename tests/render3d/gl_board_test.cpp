// The 3D board drawn by OpenGL under a private Xvfb with Mesa's software
// renderer: the start position against a stored picture (PSNR through
// ImageMagick's compare), and a move dragged with mouse events. The test
// starts its own X server on a free display; without Xvfb it is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QTest>
#include <QWindow>
#ifdef QV_TEST_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../anim3d/test_font.h"
#include "anim3d/font.h"
#include "anim3d/menu3d_scene.h"
#include "anim3d/transition_manager.h"
#include "app/app_state.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board3d_fixture.h"
#include "game/game_cursor.h"
#include "game/game_services.h"
#include "gui/skin/board_set_catalogue.h"
#include "menu_scene.h"
#include "platform/app_messages.h"
#include "render3d/controller.h"
#include "render3d/effects/dyn_cube_map.h"
#include "render3d/tga_image.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"
#include "render3d/ui/gl_board_surface.h"
#include "render3d/ui/menu3d_scene_loader.h"
#include "support/leak_check.h"

// The X platform's session bus connection lives as long as the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

namespace qv {
namespace {

constexpr int kE2 = 100, kE4 = 68, kD7 = 19, kD5 = 51, kE1 = 116, kE8 = 4;
const char* const kReference = QV_TEST_DATA_DIR "/start_position.png";
const char* const kChangeReference = QV_TEST_DATA_DIR "/set_change_mid_swing.png";
const char* const kAnimatedReference = QV_TEST_DATA_DIR "/animated_set_four_moments.png";
const char* const kSceneMenuReference = QV_TEST_DATA_DIR "/scene_menu_floor.png";
const char* const kMetalChangeReference = QV_TEST_DATA_DIR "/metal_set_change_mid_turn.png";

// A private X server and the one QApplication on it.
class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) return;
    // QV_TEST_DISPLAY_FIRST picks where the search for a free display starts.
    const char* first = std::getenv("QV_TEST_DISPLAY_FIRST");
    const int start = first != nullptr ? std::atoi(first) : 40 + ::getpid() % 200;
    for (int display = start; display < 1000; ++display) {
      const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
      if (std::filesystem::exists(lock)) continue;
      const std::string name = ":" + std::to_string(display);
      pid_ = ::fork();
      if (pid_ == 0) {
        ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 static_cast<char*>(nullptr));
        ::_exit(127);
      }
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
      for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!std::filesystem::exists(socket)) {
        TearDown();
        continue;
      }
      ::setenv("DISPLAY", name.c_str(), 1);
      ::setenv("QT_QPA_PLATFORM", "xcb", 1);
      ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
      ::setenv("GALLIUM_DRIVER", "llvmpipe", 1);
      ::setenv("LP_NUM_THREADS", "0", 1);
      // The X connection and Mesa's driver keep start-up blocks for the
      // process's life; they are not the board's.
      test::PauseLeakCheck();
      app_ = std::make_unique<QApplication>(argc_, argv_);
      std::string reason;
      glUsable_ = ProbeOpenGL(&reason);
      test::ResumeLeakCheck();
      return;
    }
  }
  void TearDown() override {
    app_.reset();
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  static bool Running() { return QApplication::instance() != nullptr; }
  static bool GlUsable() { return glUsable_; }

 private:
  pid_t pid_ = -1;
  int argc_ = 1;
  char name_[9] = "qv_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
  static inline bool glUsable_ = false;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

class GlBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbEnvironment::Running()) GTEST_SKIP() << "no Xvfb";
    if (!XvfbEnvironment::GlUsable()) GTEST_SKIP() << "no OpenGL 3.3";
    // Mesa keeps two small blocks per context it made; the board's own
    // leaks are checked by the tests on the recording device.
    test::PauseLeakCheck();
    lsanDisabled_ = true;
    TheDisplayBoardServices().create3D = Create3DDisplay;
    folder_ = std::make_unique<Board3DFolder>();
    holder_ = std::make_unique<CurrentGameHolder>(nullptr, kWhite);
    view_ = std::make_unique<BoardView>(1);
    SetCurrentBoardView(view_.get());
    view_->SelectBoardSet("Test");
    window_ = view_->Window();
    ASSERT_NE(window_, nullptr);
    window_->resize(320, 240);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    boardEvents_ = SubscribeToGameEvents(
        [this](GameRecord* game, GameEvent event) { window_->OnGameEvent(event, game); });
    PublishGameEvent(holder_->game(), kEventGameReplaced);
    board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
    ASSERT_NE(board_, nullptr);
    ASSERT_NE(board_->Surface(), nullptr);
    board_->SetBoardSize(1100);
    board_->SetTilt(700);
    board_->SetRotation(0);
    board_->UpdateCamera(0xFFFFFF);
  }
  void TearDown() override {
    SetStereoOn(0);
    boardEvents_.Reset();
    SetCurrentBoardView(nullptr);
    view_.reset();
    holder_.reset();
    folder_.reset();
    TheDisplayBoardServices() = {};
    if (lsanDisabled_) test::ResumeLeakCheck();
  }
  QImage Picture() {
    board_->Refresh(true);
    return board_->Surface()->grabFramebuffer();
  }
  // Shadow volumes on (against off) darken the board inside the kings'
  // shadows and nothing else.
  void ExpectShadowVolumesDarkenInsideOnly(bool mirror);
  QPoint At(int square) const {
    r3d::Vec3 centre;
    EXPECT_TRUE(board_->SquareCentre(square, 0, centre));
    const auto p = board_->Camera().Project(centre);
    return p ? QPoint(static_cast<int>(p->x), static_cast<int>(p->y)) : QPoint();
  }

  std::unique_ptr<Board3DFolder> folder_;
  std::unique_ptr<CurrentGameHolder> holder_;
  std::unique_ptr<BoardView> view_;
  BoardWindow* window_ = nullptr;
  DisplayBoard3D* board_ = nullptr;
  bool lsanDisabled_ = false;
  GameEventSubscription boardEvents_;
};

// The PSNR in decibels that compare reports (inf for equal pictures).
double Psnr(const std::string& a, const std::string& b) {
  const std::string command = "compare -metric PSNR '" + a + "' '" + b + "' null: 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[128] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  ::pclose(pipe);
  const std::string text(buffer, n);
  if (text.starts_with("inf")) return 1000;
  return std::atof(text.c_str());
}

TEST_F(GlBoardTest, TheStartPositionLooksAsStored) {
  const QImage picture = Picture();
  ASSERT_FALSE(picture.isNull());
  EXPECT_FALSE(board_->Surface()->Renderer().empty());
  EXPECT_FALSE(board_->RedrawPending());
  const std::string shot = (std::filesystem::temp_directory_path() /
                            ("qv_board3d_" + std::to_string(::getpid()) + ".png"))
                               .string();
  ASSERT_TRUE(picture.save(QString::fromStdString(shot)));
  if (std::getenv("QV_UPDATE_REFERENCE") != nullptr) picture.save(kReference);
  const double psnr = Psnr(shot, kReference);
  EXPECT_GE(psnr, 30.0) << shot;
  if (psnr >= 30.0) std::filesystem::remove(shot);
  // Nothing changed: once the window system has settled no frame is drawn.
  QTest::qWait(200);
  const int frames = board_->Surface()->FramesDrawn();
  QTest::qWait(300);
  EXPECT_FALSE(board_->RedrawPending());
  EXPECT_EQ(board_->Surface()->FramesDrawn(), frames);
}

TEST_F(GlBoardTest, AMoveDraggedWithTheMouseIsPlayed) {
  const QPoint from = At(kE2), to = At(kE4);
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(window_, (from + to) / 2);
  QTest::mouseMove(window_, to);
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, to);
  ASSERT_EQ(MoveCount(holder_->game()), 1);
  EXPECT_EQ(CurrentMove(holder_->game())->from, kE2);
  EXPECT_EQ(CurrentMove(holder_->game())->to, kE4);
  EXPECT_EQ(view_->PieceAt(kE4), kWhite | kPawn);
  // The pawn stands on its new square in the next picture.
  r3d::Object* pawn = board_->FigureObject(view_->PieceObjectAt(kE4));
  ASSERT_NE(pawn, nullptr);
  r3d::Vec3 centre;
  ASSERT_TRUE(board_->SquareCentre(kE4, 0, centre));
  EXPECT_NEAR(pawn->World().t.z, centre.z, 1e-3f);
  EXPECT_FALSE(Picture().isNull());
}

#ifdef QV_TEST_HAVE_XCB
// The screen's top-level windows, bottom first (no window manager restacks
// them on the test's server).
std::vector<xcb_window_t> StackingOrder() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return {};
  xcb_connection_t* c = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
  if (reply == nullptr) return {};
  const xcb_window_t* children = xcb_query_tree_children(reply);
  std::vector<xcb_window_t> order(children, children + xcb_query_tree_children_length(reply));
  std::free(reply);
  return order;
}
#endif

// A tool window of the main window (Game Status, Thinking Lines) stays owned
// by it and over it when the board turns 3D, which gives the main window a
// new native window, and when it turns flat again.
TEST(GlBoardWindows, ToolWindowsStayOverTheBoardBothWays) {
  if (!XvfbEnvironment::Running()) GTEST_SKIP() << "no Xvfb";
  if (!XvfbEnvironment::GlUsable()) GTEST_SKIP() << "no OpenGL 3.3";
  test::PauseLeakCheck();
  TheDisplayBoardServices().create3D = Create3DDisplay;
  {
    Board3DFolder folder;
    QWidget frame;
    frame.resize(480, 360);
    BoardView view(1);
    ASSERT_NE(view.Window(), nullptr);
    view.Window()->setParent(&frame);
    view.Window()->setGeometry(0, 0, 480, 360);
    view.SelectBoardSet("Flat");
    view.Window()->show();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QWidget tool(&frame, Qt::Tool);
    tool.setGeometry(300, 20, 120, 200);
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    // A room's dialog that stays open beside the board.
    QDialog dialog(&frame);
    dialog.setModal(false);
    dialog.setGeometry(40, 40, 160, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const auto check = [&](const char* step) {
      SCOPED_TRACE(step);
      QTest::qWait(300);
      for (QWidget* over : {&tool, static_cast<QWidget*>(&dialog)}) {
        EXPECT_TRUE(over->isVisible());
        ASSERT_NE(over->windowHandle(), nullptr);
        EXPECT_EQ(over->windowHandle()->transientParent(), frame.windowHandle());
#ifdef QV_TEST_HAVE_XCB
        const std::vector<xcb_window_t> order = StackingOrder();
        const auto at = [&order](WId id) {
          return std::find(order.begin(), order.end(), static_cast<xcb_window_t>(id)) -
                 order.begin();
        };
        ASSERT_LT(at(frame.winId()), static_cast<std::ptrdiff_t>(order.size()));
        EXPECT_GT(at(over->winId()), at(frame.winId()));
#endif
      }
    };
    check("flat");
    // The 3D board comes, and a dialog opens before it has drawn.
    dialog.hide();
    view.SelectBoardSet("Test");
    ASSERT_NE(dynamic_cast<DisplayBoard3D*>(view.Display()), nullptr);
    dialog.show();
    check("3D");
    view.SelectBoardSet("Flat");
    ASSERT_TRUE(view.Display()->IsFlatSet());
    check("flat again");
  }
  TheDisplayBoardServices() = {};
  test::ResumeLeakCheck();
}

// A room's board made before its window is put into the main window: the
// main window's dialog, opened meanwhile, goes over the board once it draws.
TEST(GlBoardWindows, ABoardPutIntoItsWindowLaterKeepsTheDialogsOver) {
  if (!XvfbEnvironment::Running()) GTEST_SKIP() << "no Xvfb";
  if (!XvfbEnvironment::GlUsable()) GTEST_SKIP() << "no OpenGL 3.3";
  test::PauseLeakCheck();
  TheDisplayBoardServices().create3D = Create3DDisplay;
  {
    Board3DFolder folder;
    QWidget frame;
    frame.resize(480, 360);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    QDialog dialog(&frame);
    dialog.setModal(false);
    dialog.setGeometry(40, 40, 160, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    BoardView view(1);
    ASSERT_NE(view.Window(), nullptr);
    view.SelectBoardSet("Test");
    ASSERT_NE(dynamic_cast<DisplayBoard3D*>(view.Display()), nullptr);
    view.Window()->setParent(&frame);
    view.Window()->setGeometry(0, 0, 480, 360);
    view.Window()->show();
    QTest::qWait(500);
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_EQ(dialog.windowHandle()->transientParent(), frame.windowHandle());
#ifdef QV_TEST_HAVE_XCB
    const std::vector<xcb_window_t> order = StackingOrder();
    const auto at = [&order](WId id) {
      return std::find(order.begin(), order.end(), static_cast<xcb_window_t>(id)) - order.begin();
    };
    ASSERT_LT(at(frame.winId()), static_cast<std::ptrdiff_t>(order.size()));
    EXPECT_GT(at(dialog.winId()), at(frame.winId()));
#endif
  }
  TheDisplayBoardServices() = {};
  test::ResumeLeakCheck();
}

// The change to the flat set, a frame near its end: the flat board, three
// quarters turned over, seen from straight above after the camera's swing.
TEST_F(GlBoardTest, AChangeToTheFlatSetLooksAsStoredMidWay) {
  TransitionSettings settings;
  settings.enabled = {false, true, false, false, false, false};
  TheTransitionManager().ApplySettings(settings);
  view_->Options()->transitions = 1;
  std::vector<QImage> frames;
  board_->SetAnimationLoop({{},
                            [] { return 0.0625f; },
                            {},
                            [this, &frames] {
                              frames.push_back(board_->Surface()->grabFramebuffer().convertToFormat(
                                  QImage::Format_RGB32));
                            }});
  const QImage before = Picture().convertToFormat(QImage::Format_RGB32);
  view_->SetTransitionFlag(true);
  view_->SelectBoardSet("Flat");
  board_ = nullptr;
  TheTransitionManager().ApplySettings({});
  // The swing up (tilt 0.7 and no turn: 0.4 s and 0.089 s) then the turn:
  // the first frame and eight more.
  ASSERT_EQ(frames.size(), 9u);
  const QImage& mid = frames[6];
  const std::string shot = (std::filesystem::temp_directory_path() /
                            ("qv_set_change_" + std::to_string(::getpid()) + ".png"))
                               .string();
  ASSERT_TRUE(mid.save(QString::fromStdString(shot)));
  if (std::getenv("QV_UPDATE_REFERENCE") != nullptr) mid.save(kChangeReference);
  const double psnr = Psnr(shot, kChangeReference);
  EXPECT_GE(psnr, 30.0) << shot;
  if (psnr >= 30.0) std::filesystem::remove(shot);
  // The frames move: the first shows the 3D board as it stood, the middle
  // one something else.
  EXPECT_EQ(frames.front().size(), before.size());
  EXPECT_NE(frames[6], frames.front());
  EXPECT_NE(frames[6], frames[7]);
}

// The shipped kind 2 set at four moments, side by side: a pawn mid-move, a
// pawn mid-capture (the victim dying), the figures in their END animations
// after the result, and the hand at the pointer. The animations' clock and
// the random source are fixed, so each moment is the same every run.
TEST_F(GlBoardTest, AnAnimatedSetLooksAsStoredAtFourMoments) {
  const std::filesystem::path shipped = QV_SHIPPED_DAT_DIR;
  const std::filesystem::path dat = std::filesystem::path(DataFolder()) / "DAT";
  for (const char* file : {"C0_Puppets.dat", "SCP/Puppets.scp", "SCP/Mouse/Puppets.scp"}) {
    std::filesystem::create_directories((dat / file).parent_path());
    std::filesystem::copy_file(shipped / file, dat / file,
                               std::filesystem::copy_options::overwrite_existing);
  }
  ScanDatCatalogue();
  r3d::RandomSeed(21);
  view_->SelectBoardSet("Puppets");
  board_ = dynamic_cast<DisplayBoard3D*>(view_->Display());
  ASSERT_NE(board_, nullptr);
  ASSERT_TRUE(board_->HasAnimatedFigures());
  board_->SetBoardSize(1100);
  board_->SetTilt(700);
  board_->SetRotation(0);
  board_->UpdateCamera(0xFFFFFF);
  view_->Options()->slidingPieces = 1;
  int frame = 0, wanted = -1;
  QImage caught;
  board_->SetAnimationLoop({{},
                            [] { return 1.0f / 30; },
                            {},
                            [&] {
                              if (++frame == wanted) caught = board_->Surface()->grabFramebuffer();
                            }});
  const auto move = [this, &frame, &wanted](int from, int to, int shotAt) {
    frame = 0;
    wanted = shotAt;
    view_->MovePiece(view_->PieceAt(from), from, to, false, false, true, 100, true, 0);
  };
  std::vector<QImage> moments;
  move(kE2, kE4, 12);
  moments.push_back(caught);
  move(kD7, kD5, -1);
  move(kE4, kD5, 20);
  moments.push_back(caught);
  board_->SetAnimationLoop({});
  // White wins: the black king speaks, then every figure ends.
  board_->SetGameResult(1, 0, 0);
  for (int i = 0; i < 300 && !board_->GameOverShown(); ++i)
    board_->ControlFrame(1.0f / 30);
  ASSERT_TRUE(board_->GameOverShown());
  // A second into the END animations.
  for (int i = 0; i < 30; ++i)
    board_->ControlFrame(1.0f / 30);
  moments.push_back(Picture());
  board_->ClearGameOver();
  view_->SetPointerInside(true);
  view_->ShowMouseHand(true);
  board_->OnMouseMove(200, 150);
  for (int i = 0; i < 5; ++i)
    board_->ControlFrame(1.0f / 30);
  moments.push_back(Picture());

  QImage mosaic(640, 480, QImage::Format_RGB32);
  mosaic.fill(Qt::black);
  {
    QPainter painter(&mosaic);
    for (std::size_t i = 0; i < moments.size(); ++i) {
      ASSERT_FALSE(moments[i].isNull()) << i;
      painter.drawImage(QPoint(static_cast<int>(i % 2) * 320, static_cast<int>(i / 2) * 240),
                        moments[i].scaled(320, 240));
    }
  }
  // Each moment differs from the next: things moved between them.
  for (std::size_t i = 0; i + 1 < moments.size(); ++i)
    EXPECT_NE(moments[i].convertToFormat(QImage::Format_RGB32),
              moments[i + 1].convertToFormat(QImage::Format_RGB32))
        << i;
  const std::string shot = (std::filesystem::temp_directory_path() /
                            ("qv_animated_" + std::to_string(::getpid()) + ".png"))
                               .string();
  ASSERT_TRUE(mosaic.save(QString::fromStdString(shot)));
  if (std::getenv("QV_UPDATE_REFERENCE") != nullptr) mosaic.save(kAnimatedReference);
  const double psnr = Psnr(shot, kAnimatedReference);
  EXPECT_GE(psnr, 30.0) << shot;
  if (psnr >= 30.0) std::filesystem::remove(shot);
}

TEST_F(GlBoardTest, GlareBrightensTheHighlightsOnly) {
  const QImage plain = Picture().convertToFormat(QImage::Format_RGB32);
  SetGlareOn(1);
  board_->ControlFrame(0.016f);
  ASSERT_TRUE(board_->GlareOn());
  board_->Invalidate();
  const QImage glare = Picture().convertToFormat(QImage::Format_RGB32);
  SetGlareOn(0);
  ASSERT_EQ(glare.size(), plain.size());
  if (std::getenv("QV_KEEP_PICTURES") != nullptr) {
    plain.save("/tmp/qv_glare_off.png");
    glare.save("/tmp/qv_glare_on.png");
  }
  // Glare adds light where the highlights are, takes none away, and only a
  // little of the picture turns white.
  int darker = 0, brighter = 0, whitened = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      const QRgb a = plain.pixel(x, y), b = glare.pixel(x, y);
      if (qRed(b) + 2 < qRed(a) || qGreen(b) + 2 < qGreen(a) || qBlue(b) + 2 < qBlue(a)) ++darker;
      if (qGray(b) > qGray(a) + 2) ++brighter;
      if (qGray(b) > 250 && qGray(a) <= 250) ++whitened;
    }
  EXPECT_EQ(darker, 0);
  EXPECT_GT(brighter, 0);
  EXPECT_LT(whitened, plain.width() * plain.height() / 20);
}

TEST_F(GlBoardTest, GeometryGoesToTheCardOnceAndLeavesWithItsSet) {
  ASSERT_FALSE(Picture().isNull());
  const GlRenderDevice& device = board_->Surface()->Device();
  const int uploads = device.MeshUploads();
  const std::size_t meshes = device.MeshesOnCard();
  ASSERT_GT(meshes, 0u);
  EXPECT_EQ(static_cast<std::size_t>(uploads), meshes);
  // Frames with a turned camera and a moved figure send nothing again.
  board_->SetRotation(900);
  board_->UpdateCamera(0x8000);
  board_->PlaceFigureOnSquare(view_->PieceObjectAt(kE2), kE4);
  ASSERT_FALSE(Picture().isNull());
  ASSERT_FALSE(Picture().isNull());
  EXPECT_EQ(device.MeshUploads(), uploads);
  EXPECT_EQ(device.MeshesOnCard(), meshes);
  // A new set's geometry goes up once; the old set's leaves the card.
  ASSERT_TRUE(board_->LoadScene(TestScene3D()));
  ASSERT_FALSE(Picture().isNull());
  EXPECT_EQ(device.MeshUploads(), 2 * uploads);
  EXPECT_EQ(device.MeshesOnCard(), meshes);
}

TEST_F(GlBoardTest, TheMirrorShowsTheFiguresInTheBoardAndNowhereElse) {
  // The test set with a mirror under its squares, its board and frame marked
  // to mirror: once with the tiles the board makes, once with square objects
  // of the set's own, standing a little above the field (drawn with the
  // board: they must not cover the reflection).
  for (const bool ownSquares : {false, true}) {
    SCOPED_TRACE(ownSquares ? "the set's squares" : "tiles");
    SceneFile scene = TestScene3D();
    scene.objects.push_back(TestObject("Mirror", {-kTestBoardHalf, -0.01f, -kTestBoardHalf},
                                       {kTestBoardHalf, 0, kTestBoardHalf}, 1, 0x808080FFu));
    for (SceneObject& o : scene.objects)
      if (o.name == "Field" || o.name == "Frame") o.materials[0].flags |= kSceneMaterialMirror;
    for (int i = 0; ownSquares && i < kSceneSquareCount; ++i) {
      const float side = 2 * kTestBoardHalf / 8;
      const float x = -kTestBoardHalf + side * static_cast<float>(i % 8);
      const float z = -kTestBoardHalf + side * static_cast<float>(i / 8);
      scene.objects.push_back(TestObject(SquareFieldName(i), {x, -0.2f, z},
                                         {x + side, 0.02f, z + side}, 1,
                                         (i % 8 + i / 8) % 2 == 0 ? 0x705030FFu : 0xD8C8A0FFu));
    }
    ASSERT_TRUE(board_->LoadScene(scene));
    ASSERT_TRUE(board_->CanReflect());
    view_->Options()->piecesCanReflect = 0;
    board_->ControlFrame(0.016f);
    const QImage plain = Picture().convertToFormat(QImage::Format_RGB32);
    view_->Options()->piecesCanReflect = 1;
    board_->ControlFrame(0.016f);
    ASSERT_TRUE(board_->MirrorOn());
    const QImage mirrored = Picture().convertToFormat(QImage::Format_RGB32);
    view_->Options()->piecesCanReflect = 0;
    ASSERT_EQ(mirrored.size(), plain.size());
    if (std::getenv("QV_KEEP_PICTURES") != nullptr) {
      plain.save("/tmp/qv_mirror_off.png");
      mirrored.save("/tmp/qv_mirror_on.png");
    }
    // The board's squares on the screen, a pixel wider all round.
    QRect squares;
    for (const float x : {-kTestBoardHalf, kTestBoardHalf})
      for (const float z : {-kTestBoardHalf, kTestBoardHalf}) {
        const auto p = board_->Camera().Project({x, 0, z});
        ASSERT_TRUE(p.has_value());
        squares |= QRect(static_cast<int>(p->x) - 1, static_cast<int>(p->y) - 1, 3, 3);
      }
    int inside = 0, outside = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) {
        const QRgb a = plain.pixel(x, y), b = mirrored.pixel(x, y);
        const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                      std::abs(qBlue(a) - qBlue(b));
        if (d <= 6) continue;
        ++(squares.contains(x, y) ? inside : outside);
      }
    EXPECT_GT(inside, plain.width() * plain.height() / 100);
    EXPECT_EQ(outside, 0);
  }
}

// The RGB PSNR of two pictures of one size, in decibels (1000 when equal).
double RgbPsnr(const QImage& a, const QImage& b) {
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
        sum += d * d;
    }
  const double mse = sum / (3.0 * a.width() * a.height());
  return mse == 0 ? 1000 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Text drawn by the GL device against its glyph cells laid by QPainter at
// the pens the advances give: the same picture.
TEST(GlFontTest, DrawnTextIsItsGlyphCellsAtTheirPens) {
  if (!XvfbEnvironment::Running()) GTEST_SKIP() << "no Xvfb";
  if (!XvfbEnvironment::GlUsable()) GTEST_SKIP() << "no OpenGL 3.3";
  test::PauseLeakCheck();
  const test::TestFont made = test::MakeTestFont(
      {{'A', 7, 12}, {'B', 9, 12}, {'C', 5, 12}, {'[', 4, 12}, {127, 4, 12}}, 1, 3, 64, 32);
  CFontTGA font{""};
  ASSERT_TRUE(font.LoadBytes("gl font", made.Picture(), made.Table()));
  constexpr int kWidth = 96, kHeight = 64;
  constexpr std::uint32_t kColour = 0xFFC040E0;
  const std::string text = "AB[C A\nCAB";

  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  QOpenGLContext context;
  context.setFormat(format);
  ASSERT_TRUE(context.create());
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  ASSERT_TRUE(context.makeCurrent(&surface));
  QImage drawn;
  {
    QOpenGLFramebufferObject target(kWidth, kHeight,
                                    QOpenGLFramebufferObject::CombinedDepthStencil);
    ASSERT_TRUE(target.bind());
    context.functions()->glViewport(0, 0, kWidth, kHeight);
    GlRenderDevice device;
    std::string error;
    ASSERT_TRUE(device.Initialise(&error)) << error;
    r3d::Camera camera;
    camera.viewWidth = kWidth;
    camera.viewHeight = kHeight;
    device.BeginFrame(camera, {0.1f, 0.2f, 0.3f, 1});
    int lines = 0;
    font.DrawText(device, camera, 3, kHeight - 2, 40, 60, text, kTextWordWrap, kColour, 1, 1, false,
                  &lines, nullptr, 0);
    EXPECT_EQ(lines, 3);
    device.EndFrame();
    // The colours as drawn; blending leaves the alpha below 1, which a
    // premultiplied reading would divide out.
    QImage rgbx(kWidth, kHeight, QImage::Format_RGBX8888);
    context.functions()->glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                                      rgbx.bits());
    drawn = rgbx.mirrored().convertToFormat(QImage::Format_RGB32);
    device.Release();
  }
  context.doneCurrent();

  // The glyphs' cells over the clear colour, each tinted and blended.
  QImage expected(kWidth, kHeight, QImage::Format_RGB32);
  expected.fill(QColor::fromRgbF(0.1f, 0.2f, 0.3f));
  QPainter painter(&expected);
  const auto place = [&](std::string_view line, int top) {
    int pen = 3;
    for (const char c : line) {
      const CLetter* g = font.Glyph(static_cast<unsigned char>(c));
      QImage cell(g->width, g->height, QImage::Format_ARGB32);
      for (int y = 0; y < g->height; ++y)
        for (int x = 0; x < g->width; ++x) {
          const std::uint32_t texel = made.image.Pixel(g->texX + x, g->texY + y);
          const int alpha = static_cast<int>((texel & 0xFF) * (kColour & 0xFF) / 255);
          cell.setPixel(x, y,
                        c == '[' ? qRgba(255, 255, 255, alpha)
                                 : qRgba(kColour >> 24, (kColour >> 16) & 0xFF,
                                         (kColour >> 8) & 0xFF, alpha));
        }
      painter.drawImage(pen, top, cell);
      pen += g->width + font.Spacing();
    }
  };
  // Lines 15 apart (12 high, gap 3) from the box's top, 2 below the view's.
  place("AB[C ", 2);
  place("A", 17);
  place("CAB", 32);
  painter.end();
  const double psnr = RgbPsnr(drawn, expected);
  RecordProperty("psnr_db", std::to_string(psnr));
  EXPECT_GE(psnr, 40.0);
  if (psnr < 40.0) {
    drawn.save(QString::fromStdString(
        (std::filesystem::temp_directory_path() / "qv_font_gl.png").string()));
    expected.save(QString::fromStdString(
        (std::filesystem::temp_directory_path() / "qv_font_ref.png").string()));
  }
  test::ResumeLeakCheck();
}

// A set of the test scene whose figures carry a white picture, as "A<effect>_
// <name>.dat" in the program folder; with a ramp, its "shd.tga".
void WriteFigureSet(const std::filesystem::path& dat, int effect, const std::string& name,
                    const TgaImage* ramp) {
  SceneFile scene = TestScene3D();
  for (int i = 0; i < 12; ++i)
    scene.objects[static_cast<std::size_t>(i)].materials[0].image = TinyPng(Qt::white);
  WriteBytes(dat / ("A" + std::to_string(effect) + "_" + name + ".dat"), WriteSceneFile(scene));
  if (ramp == nullptr) return;
  std::filesystem::create_directories(dat / "ENV" / name);
  WriteBytes(dat / "ENV" / name / "shd.tga", WriteTga(*ramp));
}

TEST_F(GlBoardTest, CelShadingBandsTheFiguresAndLeavesTheBoard) {
  // A ramp of two bands, red and blue, whatever the view angle: the cel
  // figures may only show those two colours times their picture (white).
  TgaImage ramp = MakeTgaImage(8, 4, 0xFF0000FFu);
  for (int y = 0; y < 4; ++y)
    for (int x = 4; x < 8; ++x)
      ramp.SetPixel(x, y, 0x0000FFFFu);
  WriteFigureSet(folder_->dat(), 0, "Plain", nullptr);
  WriteFigureSet(folder_->dat(), 4, "Cel", &ramp);
  ScanDatCatalogue();
  const auto picture = [this](const char* set, bool blind) {
    view_->SelectBoardSet(set);
    view_->SetBlindfold(blind);
    board_->Invalidate();
    board_->ControlFrame(0.016f);
    QImage shot = Picture().convertToFormat(QImage::Format_RGB32);
    view_->SetBlindfold(false);
    return shot;
  };
  const QImage bare = picture("Plain", true);
  const QImage plain = picture("Plain", false);
  ASSERT_EQ(board_->Effects().Effect(), 0);
  const QImage cel = picture("Cel", false);
  ASSERT_EQ(board_->Effects().Effect(), 4);
  ASSERT_TRUE(board_->Effects().EffectRuns());
  ASSERT_EQ(cel.size(), plain.size());
  if (std::getenv("QV_KEEP_PICTURES") != nullptr) {
    plain.save("/tmp/qv_cel_off.png");
    cel.save("/tmp/qv_cel_on.png");
  }
  // Figure pixels: where the plain figures changed the bare board.
  int figure = 0, changed = 0, boardChanged = 0, offRamp = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      const QRgb b = bare.pixel(x, y), p = plain.pixel(x, y), c = cel.pixel(x, y);
      const bool onFigure = b != p;
      const bool differs = p != c;
      if (!onFigure) {
        boardChanged += differs && c != b ? 1 : 0;
        continue;
      }
      ++figure;
      changed += differs ? 1 : 0;
      // Red and blue mixed, never green: the ramp's colours only (the
      // figures' edges blend with the board, so some slack).
      if (qGreen(c) > 40 && std::abs(qGreen(c) - qGreen(b)) > 8) ++offRamp;
    }
  ASSERT_GT(figure, 0);
  EXPECT_GT(changed, figure / 2);
  EXPECT_EQ(boardChanged, 0);
  EXPECT_LT(offRamp, figure / 10);
}

TEST_F(GlBoardTest, MetalFiguresReflectTheBoardAndLeaveItAlone) {
  WriteFigureSet(folder_->dat(), 0, "Plain", nullptr);
  WriteFigureSet(folder_->dat(), 2, "Metal", nullptr);
  ScanDatCatalogue();
  const auto picture = [this](const char* set, bool blind) {
    view_->SelectBoardSet(set);
    view_->SetBlindfold(blind);
    board_->Invalidate();
    board_->ControlFrame(0.016f);
    QImage shot = Picture().convertToFormat(QImage::Format_RGB32);
    view_->SetBlindfold(false);
    return shot;
  };
  const QImage bare = picture("Plain", true);
  const QImage plain = picture("Plain", false);
  const int before = board_->Effects().FacesDrawn();
  const QImage metal = picture("Metal", false);
  ASSERT_EQ(board_->Effects().Effect(), 2);
  ASSERT_TRUE(board_->Effects().EffectRuns());
  // Every figure drew its six faces for the first frame.
  EXPECT_GE(board_->Effects().FacesDrawn() - before, 32 * 6);
  if (std::getenv("QV_KEEP_PICTURES") != nullptr) metal.save("/tmp/qv_metal_on.png");
  int figure = 0, changed = 0, boardChanged = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      const QRgb b = bare.pixel(x, y), p = plain.pixel(x, y), m = metal.pixel(x, y);
      if (b == p) {
        boardChanged += m != b ? 1 : 0;
        continue;
      }
      ++figure;
      changed += p != m ? 1 : 0;
    }
  ASSERT_GT(figure, 0);
  EXPECT_GT(changed, figure / 2);
  EXPECT_EQ(boardChanged, 0);
  // Once every face was drawn again after the placing, an idle board draws
  // none.
  for (int i = 0; i < 2; ++i) {
    board_->ControlFrame(0.016f);
    Picture();
  }
  const int settled = board_->Effects().FacesDrawn();
  board_->ControlFrame(0.016f);
  Picture();
  EXPECT_EQ(board_->Effects().FacesDrawn(), settled);
}

// A change to the metal set with the squares turning over: half way the new
// figures already reflect their board (against a stored picture), and the
// change's last frame shows them as the settled board does, not with cubes
// left unpainted.
TEST_F(GlBoardTest, MetalFiguresReflectWhileTheSetChanges) {
  WriteFigureSet(folder_->dat(), 0, "Plain", nullptr);
  WriteFigureSet(folder_->dat(), 2, "Metal", nullptr);
  ScanDatCatalogue();
  view_->SelectBoardSet("Plain");
  TransitionSettings settings;
  settings.enabled = {false, false, false, true, false, false};
  settings.turnDuration = 0.5f;
  settings.turnTime = 0.1f;
  TheTransitionManager().ApplySettings(settings);
  r3d::RandomSeed(5);
  view_->Options()->transitions = 1;
  std::vector<QImage> frames;
  board_->SetAnimationLoop({{},
                            [] { return 0.0625f; },
                            {},
                            [this, &frames] {
                              frames.push_back(board_->Surface()->grabFramebuffer().convertToFormat(
                                  QImage::Format_RGB32));
                            }});
  Picture();
  view_->SetTransitionFlag(true);
  view_->SelectBoardSet("Metal");
  TheTransitionManager().ApplySettings({});
  ASSERT_EQ(board_->Effects().Effect(), 2);
  ASSERT_TRUE(board_->Effects().EffectRuns());
  ASSERT_EQ(frames.size(), 9u);
  const QImage& mid = frames[5];
  const std::string shot = (std::filesystem::temp_directory_path() /
                            ("qv_metal_change_" + std::to_string(::getpid()) + ".png"))
                               .string();
  ASSERT_TRUE(mid.save(QString::fromStdString(shot)));
  if (std::getenv("QV_UPDATE_REFERENCE") != nullptr) mid.save(kMetalChangeReference);
  const double psnr = Psnr(shot, kMetalChangeReference);
  EXPECT_GE(psnr, 30.0) << shot;
  if (psnr >= 30.0) std::filesystem::remove(shot);
  // The last frame of the change against the settled metal board, on the
  // figures' pixels (where the blindfold leaves the bare board). The faces
  // a figure drew while the squares turned may still show them turning, but
  // the reflection is there: unpainted cubes change most of every figure.
  board_->ControlFrame(0.016f);
  const QImage settled = Picture().convertToFormat(QImage::Format_RGB32);
  view_->SetBlindfold(true);
  const QImage bare = Picture().convertToFormat(QImage::Format_RGB32);
  view_->SetBlindfold(false);
  const QImage& last = frames.back();
  ASSERT_EQ(last.size(), settled.size());
  int figure = 0, differing = 0;
  for (int y = 0; y < last.height(); ++y)
    for (int x = 0; x < last.width(); ++x) {
      const QRgb a = last.pixel(x, y), b = settled.pixel(x, y);
      if (b == bare.pixel(x, y)) continue;
      ++figure;
      const int distance = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                           std::abs(qBlue(a) - qBlue(b));
      differing += distance > 24 ? 1 : 0;
    }
  if (std::getenv("QV_KEEP_PICTURES") != nullptr) {
    last.save("/tmp/qv_metal_change_last.png");
    settled.save("/tmp/qv_metal_change_settled.png");
  }
  ASSERT_GT(figure, 0);
  EXPECT_LT(differing, figure / 4) << figure;
}

TEST(GlCubeFaces, EachFaceShowsWhatItsCameraSees) {
  if (!XvfbEnvironment::Running()) GTEST_SKIP() << "no Xvfb";
  if (!XvfbEnvironment::GlUsable()) GTEST_SKIP() << "no OpenGL 3.3";
  test::PauseLeakCheck();
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  QOpenGLContext context;
  context.setFormat(format);
  ASSERT_TRUE(context.create());
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  ASSERT_TRUE(context.makeCurrent(&surface));
  {
    GlRenderDevice device;
    std::string error;
    ASSERT_TRUE(device.Initialise(&error)) << error;
    auto cube = std::make_shared<r3d::Texture>();
    cube->name = "cube";
    cube->cube = true;
    cube->width = cube->height = r3d::kCubeFaceSide;
    // A green box straight ahead of face 4 (+z), a little off the centre.
    auto box = std::make_shared<r3d::Object>("box");
    box->geometry = r3d::Geometry::Box({-1, -1, 3}, {1, 1, 4});
    auto material = std::make_shared<r3d::Material>();
    material->colour[0] = material->colour[2] = 0;
    box->geometry->materials = {material};
    box->UpdateMatrix();
    r3d::Camera view;
    view.viewWidth = view.viewHeight = 64;
    device.BeginFrame(view, {0, 0, 0, 1});
    for (int face : {4, 5}) {
      device.SetCubeRenderTarget(cube, face);
      device.SetActive(r3d::CubeFaceCamera(face, {0, 0, 0}, 10));
      device.DrawObject(*box);
      device.RenderTransparentFaces();
      std::vector<std::uint8_t> pixels(64 * 64 * 4);
      context.functions()->glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
      int green = 0;
      for (std::size_t i = 0; i < pixels.size(); i += 4)
        green += pixels[i + 1] > 40 && pixels[i] < 20 ? 1 : 0;
      // The box covers the middle third of face 4 and nothing of face 5.
      if (face == 4) {
        EXPECT_GT(green, 64 * 64 / 16) << face;
      } else {
        EXPECT_EQ(green, 0) << face;
      }
    }
    device.SetRenderTarget(nullptr);
    device.EndFrame();
    device.Release();
  }
  context.doneCurrent();
  test::ResumeLeakCheck();
}

TEST(GlCubeFaces, AReflectingBoxShowsTheFacesItsSurfacesMirror) {
  if (!XvfbEnvironment::Running()) GTEST_SKIP() << "no Xvfb";
  if (!XvfbEnvironment::GlUsable()) GTEST_SKIP() << "no OpenGL 3.3";
  test::PauseLeakCheck();
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  QOpenGLContext context;
  context.setFormat(format);
  ASSERT_TRUE(context.create());
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  ASSERT_TRUE(context.makeCurrent(&surface));
  constexpr int kSide = 64;
  QImage drawn;
  {
    QOpenGLFramebufferObject target(kSide, kSide, QOpenGLFramebufferObject::CombinedDepthStencil);
    ASSERT_TRUE(target.bind());
    context.functions()->glViewport(0, 0, kSide, kSide);
    GlRenderDevice device;
    std::string error;
    ASSERT_TRUE(device.Initialise(&error)) << error;
    // Each cube face one colour: +x red, -x green, +y blue, -y yellow, +z
    // magenta, -z cyan.
    auto cube = std::make_shared<r3d::Texture>();
    cube->cube = true;
    cube->width = cube->height = 4;
    const std::uint8_t colours[6][3] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                        {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
    for (const auto& c : colours)
      for (int i = 0; i < 16; ++i)
        cube->rgba.insert(cube->rgba.end(), {c[0], c[1], c[2], 255});
    auto box = std::make_shared<r3d::Object>("box");
    box->geometry = r3d::Geometry::Box({-1, -1, -1}, {1, 1, 1});
    box->geometry->materials = {std::make_shared<r3d::Material>()};
    box->UpdateMatrix();
    r3d::Camera camera;
    camera.viewWidth = camera.viewHeight = kSide;
    camera.transform = r3d::LookAlong({0, 5, -10}, {0, -5, 10}, {0, 1, 0});
    r3d::EffectShading metal;
    metal.mode = r3d::EffectShading::kReflect;
    metal.texture = cube;
    metal.strength = 1;
    device.BeginFrame(camera, {0, 0, 0, 1});
    device.SetEffectShading(&metal);
    device.DrawObject(*box);
    device.SetEffectShading(nullptr);
    device.EndFrame();
    drawn = target.toImage().convertToFormat(QImage::Format_RGB32);
    device.Release();
  }
  context.doneCurrent();
  test::ResumeLeakCheck();
  // The front (facing -z) mirrors what lies below and behind the eye: -z,
  // cyan. The top mirrors what lies above and ahead: +z, magenta.
  r3d::Camera camera;
  camera.viewWidth = camera.viewHeight = kSide;
  camera.transform = r3d::LookAlong({0, 5, -10}, {0, -5, 10}, {0, 1, 0});
  const auto front = camera.Project({0, -0.5f, -1});
  const auto top = camera.Project({0, 1, 0.3f});
  ASSERT_TRUE(front && top);
  const QColor f(drawn.pixel(static_cast<int>(front->x), static_cast<int>(front->y)));
  const QColor t(drawn.pixel(static_cast<int>(top->x), static_cast<int>(top->y)));
  EXPECT_TRUE(f.red() < 60 && f.green() > 120 && f.blue() > 120) << f.name().toStdString();
  EXPECT_TRUE(t.red() > 120 && t.green() < 60 && t.blue() > 120) << t.name().toStdString();
}

// Pixels that differ between two pictures, as a mask.
std::vector<bool> Changed(const QImage& a, const QImage& b) {
  std::vector<bool> changed(static_cast<std::size_t>(a.width() * a.height()));
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      changed[static_cast<std::size_t>(y * a.width() + x)] = a.pixel(x, y) != b.pixel(x, y);
  return changed;
}

// The same figures plain and as glass at strength 0 and seen through at 255
// (no ramps: the glass is untinted), before and after a pawn moves, each
// after the cubes caught up.
class GlGlassTest : public GlBoardTest {
 protected:
  void WriteSets() {
    WriteFigureSet(folder_->dat(), 0, "Plain", nullptr);
    WriteFigureSet(folder_->dat(), 3, "Clear", nullptr);
    WriteFigureSet(folder_->dat(), 3, "Dull", nullptr);
    std::filesystem::create_directories(folder_->dat() / "EFF");
    WriteBytes(folder_->dat() / "EFF" / "Eff.ini",
               "[Dull]\r\nDYN_GLASS_REFR_B=0\r\nDYN_GLASS_REFR_W=0\r\nDYN_GLASS_FRES_B=0\r\n"
               "DYN_GLASS_FRES_W=0\r\n[Clear]\r\nDYN_GLASS_REFR_B=255\r\n"
               "DYN_GLASS_REFR_W=255\r\nDYN_GLASS_FRES_B=0\r\nDYN_GLASS_FRES_W=0\r\n");
    ScanDatCatalogue();
  }
  std::pair<QImage, QImage> PawnMoves(const char* set) {
    constexpr int kE2 = 100, kE4 = 68;
    view_->SelectBoardSet(set);
    const auto settled = [this] {
      QImage shot;
      for (int i = 0; i < 3; ++i) {
        board_->Invalidate();
        board_->ControlFrame(0.016f);
        shot = Picture().convertToFormat(QImage::Format_RGB32);
      }
      return shot;
    };
    const QImage before = settled();
    board_->PlaceFigureOnSquare(view_->PieceObjectAt(kE2), kE4);
    const QImage after = settled();
    if (std::getenv("QV_KEEP_PICTURES") != nullptr)
      after.save(QString("/tmp/qv_glass_%1.png").arg(set));
    board_->PlaceFigureOnSquare(view_->PieceObjectAt(kE4), kE2);
    return {before, after};
  }
};

TEST_F(GlGlassTest, ANeighbourMovingPastShowsInGlassOnlyWithItsStrength) {
  WriteSets();
  const auto plain = PawnMoves("Plain");
  const auto dull = PawnMoves("Dull");
  ASSERT_EQ(board_->Effects().Effect(), 3);
  ASSERT_TRUE(board_->Effects().EffectRuns());
  const auto clear = PawnMoves("Clear");
  // The plain board tells where the pawn itself was and is: outside that,
  // nothing of the dull glass changes, and it looks as the plain figures.
  const std::vector<bool> pawn = Changed(plain.first, plain.second);
  const std::vector<bool> dullChanged = Changed(dull.first, dull.second);
  ASSERT_GT(std::count(pawn.begin(), pawn.end(), true), 0);
  EXPECT_EQ(dullChanged, pawn);
  EXPECT_EQ(dull.first, plain.first);
  // Seen through at full strength, the other figures show the pawn passing
  // behind them.
  const std::vector<bool> clearChanged = Changed(clear.first, clear.second);
  int elsewhere = 0;
  for (std::size_t i = 0; i < pawn.size(); ++i)
    elsewhere += !pawn[i] && clearChanged[i] ? 1 : 0;
  EXPECT_GT(elsewhere, 20);
}

// Draws each frame as the board asks, but for one eye only: that eye in
// every channel, the other nowhere.
class OneEyeDevice : public GlRenderDevice {
 public:
  explicit OneEyeDevice(int eyeMask) : eye_(eyeMask) {}
  void SetColorMask(int mask) override {
    GlRenderDevice::SetColorMask(mask == 15 ? 15 : mask == eye_ ? 15 : 0);
  }

 private:
  int eye_;
};

TEST_F(GlBoardTest, StereoShowsTheLeftEyeInRedAndTheRightInGreenAndBlue) {
  SetStereoOn(1);
  board_->ControlFrame(0.016f);
  const int w = board_->Camera().viewWidth, h = board_->Camera().viewHeight;
  ASSERT_GT(w, 16);
  const auto draw = [&](GlRenderDevice& device) {
    QOpenGLFramebufferObject target(w, h, QOpenGLFramebufferObject::CombinedDepthStencil);
    EXPECT_TRUE(target.bind());
    QOpenGLContext::currentContext()->functions()->glViewport(0, 0, w, h);
    std::string error;
    EXPECT_TRUE(device.Initialise(&error)) << error;
    board_->Invalidate();
    board_->RenderFrame(device);
    QImage shot = target.toImage().convertToFormat(QImage::Format_RGB32);
    device.Release();
    target.release();
    return shot;
  };
  board_->Surface()->makeCurrent();
  GlRenderDevice both;
  OneEyeDevice left(kLeftEyeChannels), right(kRightEyeChannels);
  const QImage stereo = draw(both), leftAlone = draw(left), rightAlone = draw(right);
  SetStereoOn(0);
  board_->Invalidate();
  GlRenderDevice mono;
  const QImage plain = draw(mono);
  board_->Surface()->doneCurrent();
  if (std::getenv("QV_KEEP_PICTURES") != nullptr) stereo.save("/tmp/qv_stereo.png");
  int redOff = 0, greenBlueOff = 0, eyesDiffer = 0, monoDiffers = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb s = stereo.pixel(x, y), l = leftAlone.pixel(x, y), r = rightAlone.pixel(x, y);
      redOff += qRed(s) != qRed(l) ? 1 : 0;
      greenBlueOff += qGreen(s) != qGreen(r) || qBlue(s) != qBlue(r) ? 1 : 0;
      eyesDiffer += l != r ? 1 : 0;
      monoDiffers += plain.pixel(x, y) != s ? 1 : 0;
    }
  EXPECT_EQ(redOff, 0);
  EXPECT_EQ(greenBlueOff, 0);
  // The eyes see the board from two places.
  EXPECT_GT(eyesDiffer, w * h / 100);
  EXPECT_GT(monoDiffers, 0);
}

// The start page's generated scene on the board: its floor shows the board
// faintly mirrored, only inside the floor, and the whole looks as stored.
TEST_F(GlBoardTest, TheSceneMenuMirrorsTheBoardInItsFloorAsStored) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("qv_scene_menu_gl_" + std::to_string(::getpid()));
  const sets3d::MenuScene built = sets3d::BuildMenuScene();
  const auto write = [](const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  };
  write(folder / "skin/MENU3D/menu.dat", WriteSceneFile(built.scene));
  for (const auto& [name, picture] : built.textures)
    write(folder / "skin/MENU3D/Tex" / name, picture);
  Menu3DHost host;
  host.fileExists = [](const std::string& p) { return fs::exists(p); };
  host.loadScene = LoadMenuScene;
  host.loadTexture = LoadMenuSceneTexture;
  sMenuItem page(nullptr, "page", 0x10000000);
  auto* menu = new Menu3D(&page, (folder / "skin").string() + "/", "menu.dat", nullptr, "startroom",
                          "menu3D", 0x28000000, host);
  board_->AttachSceneMenu(menu);
  // The entry played to its end.
  for (int i = 0; i < 100 && (i == 0 || !menu->Idle()); ++i)
    menu->Update(0.05f, board_->MainCamera(), -1, -1);
  ASSERT_NE(menu->mirror, nullptr);
  const QImage mirrored = Picture().convertToFormat(QImage::Format_RGB32);
  menu->SetReflection(false);
  const QImage floorOnly = Picture().convertToFormat(QImage::Format_RGB32);
  menu->SetReflection(true);
  ASSERT_EQ(mirrored.size(), floorOnly.size());

  // The floor's box on the screen, a pixel wider all round.
  QRect floor;
  const r3d::Geometry& g = *menu->mirror->geometry;
  for (const float x : {g.boundsMin.x, g.boundsMax.x})
    for (const float z : {g.boundsMin.z, g.boundsMax.z}) {
      r3d::Vec3 world;
      r3d::TransformPoint(world, menu->mirror->World(), {x, g.boundsMax.y, z});
      const auto p = board_->Camera().Project(world);
      ASSERT_TRUE(p.has_value());
      floor |= QRect(static_cast<int>(p->x) - 1, static_cast<int>(p->y) - 1, 3, 3);
    }
  int inside = 0, outside = 0;
  for (int y = 0; y < mirrored.height(); ++y)
    for (int x = 0; x < mirrored.width(); ++x) {
      const QRgb a = mirrored.pixel(x, y), b = floorOnly.pixel(x, y);
      const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                    std::abs(qBlue(a) - qBlue(b));
      if (d <= 6) continue;
      ++(floor.contains(x, y) ? inside : outside);
    }
  EXPECT_GT(inside, mirrored.width() * mirrored.height() / 200);
  EXPECT_EQ(outside, 0);

  const std::string shot =
      (fs::temp_directory_path() / ("qv_scene_menu_" + std::to_string(::getpid()) + ".png"))
          .string();
  ASSERT_TRUE(mirrored.save(QString::fromStdString(shot)));
  if (std::getenv("QV_UPDATE_REFERENCE") != nullptr) mirrored.save(kSceneMenuReference);
  const double psnr = Psnr(shot, kSceneMenuReference);
  EXPECT_GE(psnr, 30.0) << shot;
  if (psnr >= 30.0) fs::remove(shot);
  board_->AttachSceneMenu(nullptr);
  ForgetMenuSceneAnimations();
  fs::remove_all(folder);
}

// Where a box figure's shadow falls on the ground (y = 0) in the view: the
// hull of its corners pushed down the sun's light, projected.
QPolygonF ShadowOnScreen(const DisplayBoard3D& board, const r3d::Object& figure) {
  r3d::Vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
  r3d::WalkScene(const_cast<r3d::Object&>(figure), [&](r3d::Object& node) {
    if (node.geometry == nullptr || node.geometry->positions.empty()) return true;
    for (const r3d::Vec3& p : node.geometry->positions) {
      r3d::Vec3 w;
      r3d::TransformPoint(w, node.World(), p);
      low = {std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z)};
      high = {std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z)};
    }
    return true;
  });
  const r3d::Vec3 sun = r3d::kSunShines;  // shining down: sun.y < 0
  std::vector<QPointF> points;
  for (int corner = 0; corner < 8; ++corner) {
    const r3d::Vec3 p{(corner & 1) != 0 ? high.x : low.x, (corner & 2) != 0 ? high.y : low.y,
                      (corner & 4) != 0 ? high.z : low.z};
    const float t = -p.y / sun.y;
    const auto s = board.Camera().Project({p.x + t * sun.x, 0, p.z + t * sun.z});
    if (s) points.emplace_back(s->x, s->y);
  }
  // The convex hull, by gift wrapping (a handful of points).
  std::sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) {
    return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
  });
  const auto cross = [](const QPointF& o, const QPointF& a, const QPointF& b) {
    return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
  };
  std::vector<QPointF> hull(2 * points.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
      --k;
    hull[k++] = points[i];
  }
  for (std::size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
      --k;
    hull[k++] = points[i - 1];
  }
  hull.resize(k > 0 ? k - 1 : 0);
  return QPolygonF(QList<QPointF>(hull.begin(), hull.end()));
}

// The polygon grown by a pixel or two: the rasteriser's edges.
bool NearPolygon(const QPolygonF& polygon, const QPointF& p) {
  for (const QPointF d :
       {QPointF(0, 0), QPointF(2, 0), QPointF(-2, 0), QPointF(0, 2), QPointF(0, -2)})
    if (polygon.containsPoint(p + d, Qt::OddEvenFill)) return true;
  return false;
}

// Once on the test set, once on it with a mirror under its squares and the
// figures mirrored there: the board in its mirror state takes the shadows
// too.
TEST_F(GlBoardTest, ShadowVolumesDarkenWhatLiesInsideThemOnly) {
  for (const bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "mirror" : "plain board");
    if (mirror) {
      SceneFile scene = TestScene3D();
      scene.objects.push_back(TestObject("Mirror", {-kTestBoardHalf, -0.01f, -kTestBoardHalf},
                                         {kTestBoardHalf, 0, kTestBoardHalf}, 1, 0x808080FFu));
      for (SceneObject& o : scene.objects)
        if (o.name == "Field" || o.name == "Frame") o.materials[0].flags |= kSceneMaterialMirror;
      ASSERT_TRUE(board_->LoadScene(scene));
      view_->Options()->piecesCanReflect = 1;
    }
    ExpectShadowVolumesDarkenInsideOnly(mirror);
    view_->Options()->piecesCanReflect = 0;
  }
}

void GlBoardTest::ExpectShadowVolumesDarkenInsideOnly(bool mirror) {
  // Two kings far apart, so their shadows stay apart.
  Board88 start, kings;
  SetInitialPosition(start);
  ClearBoard(kings);
  kings[kE1] = start[kE1];
  kings[kE8] = start[kE8];
  view_->SetPosition(&kings);
  // From the side, where the shadows reach out beside the kings.
  board_->SetTilt(1000);
  board_->SetRotation(2400);
  board_->UpdateCamera(0xFFFFFF);
  view_->Options()->shadowType = 0;
  board_->ControlFrame(0.016f);
  ASSERT_EQ(board_->MirrorOn(), mirror);
  const QImage plain = Picture().convertToFormat(QImage::Format_RGB32);
  view_->Options()->shadowType = 3;
  board_->ControlFrame(0.016f);
  ASSERT_EQ(board_->ShadowType(), 3);
  const QImage shadowed = Picture().convertToFormat(QImage::Format_RGB32);
  view_->Options()->shadowType = 0;
  if (std::getenv("QV_KEEP_PICTURES") != nullptr) {
    const std::string kind = mirror ? "_mirror" : "";
    plain.save(QString::fromStdString("/tmp/qv_shadow_off" + kind + ".png"));
    shadowed.save(QString::fromStdString("/tmp/qv_shadow_volumes" + kind + ".png"));
  }
  ASSERT_EQ(shadowed.size(), plain.size());
  std::vector<QPolygonF> shadows;
  for (int square : {kE1, kE8}) {
    const r3d::Object* king = board_->FigureObject(view_->PieceObjectAt(square));
    ASSERT_NE(king, nullptr);
    shadows.push_back(ShadowOnScreen(*board_, *king));
  }
  int darkenedInside = 0, darkenedOutside = 0, brightened = 0, insideArea = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      const QPointF p(x + 0.5, y + 0.5);
      bool inside = false;
      for (const QPolygonF& s : shadows)
        inside = inside || NearPolygon(s, p);
      const int before = qGray(plain.pixel(x, y)), after = qGray(shadowed.pixel(x, y));
      if (after > before + 2) ++brightened;
      if (after + 6 < before) ++(inside ? darkenedInside : darkenedOutside);
      for (const QPolygonF& s : shadows)
        if (s.containsPoint(p, Qt::OddEvenFill)) ++insideArea;
    }
  // Most of the shadows' ground darkens (the kings hide a part of it), and
  // nothing else changes.
  EXPECT_GT(darkenedInside, insideArea / 4);
  EXPECT_EQ(darkenedOutside, 0);
  EXPECT_EQ(brightened, 0);
}

TEST_F(GlBoardTest, ShadowPicturesDarkenTheGroundUnderTheirQuadsOnly) {
  Board88 start, kings;
  SetInitialPosition(start);
  ClearBoard(kings);
  kings[kE1] = start[kE1];
  kings[kE8] = start[kE8];
  view_->SetPosition(&kings);
  board_->SetTilt(1000);
  board_->SetRotation(2400);
  board_->UpdateCamera(0xFFFFFF);
  view_->Options()->shadowType = 0;
  board_->ControlFrame(0.016f);
  const QImage plain = Picture().convertToFormat(QImage::Format_RGB32);
  view_->Options()->shadowType = 2;
  board_->ControlFrame(0.016f);
  const QImage shadowed = Picture().convertToFormat(QImage::Format_RGB32);
  view_->Options()->shadowType = 0;
  if (std::getenv("QV_KEEP_PICTURES") != nullptr) shadowed.save("/tmp/qv_shadow_pictures.png");
  std::vector<QPolygonF> quads;
  for (int square : {kE1, kE8}) {
    const r3d::DynShadow* shadow = board_->FigureShadow(view_->PieceObjectAt(square));
    ASSERT_NE(shadow, nullptr);
    QPolygonF quad;
    for (const r3d::Vec3& corner : shadow->GroundCorners()) {
      const auto p = board_->Camera().Project(corner);
      ASSERT_TRUE(p.has_value());
      quad << QPointF(p->x, p->y);
    }
    quads.push_back(quad);
  }
  int inside = 0, outside = 0;
  for (int y = 0; y < plain.height(); ++y)
    for (int x = 0; x < plain.width(); ++x) {
      if (qGray(shadowed.pixel(x, y)) + 6 >= qGray(plain.pixel(x, y))) continue;
      bool in = false;
      for (const QPolygonF& q : quads)
        in = in || NearPolygon(q, QPointF(x + 0.5, y + 0.5));
      ++(in ? inside : outside);
    }
  EXPECT_GT(inside, 20);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace qv
