// The board's small tool windows: Captured Pieces (styles, the promoted-piece
// count, drops in a LAN Crazyhouse game), Visual Thinking (reading and
// stepping the best line), the Pocket of the Pocket Knight games.
#include <QApplication>
#include <QStyleFactory>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "../../game/game_fixture.h"
#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/common_utils.h"
#include "board/board_view.h"
#include "board/panels/captured_pieces_window.h"
#include "board/panels/panel_hooks.h"
#include "board/panels/pocket_window.h"
#include "board/panels/visual_thinking_window.h"
#include "chess/variants.h"
#include "game/engine/mentor_tasks.h"
#include "gui/skin/gui_skin.h"
#include "net/network_state.h"
#include "platform/qt/app_event.h"
#include "test_pictures.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A skin with 20-pixel pieces: every kind of a colour one solid colour, the
// window 220 x 130 as the shipped skins have it.
std::shared_ptr<SkinSet> PiecesSkin() {
  auto skin = std::make_shared<SkinSet>();
  CapturedPiecesSkin& pieces = skin->windows.capturedPieces;
  pieces.loaded = true;
  for (int kind = 0; kind < 6; ++kind) {
    pieces.pieces[0][static_cast<std::size_t>(kind)] = Solid(20, Qt::white);
    pieces.pieces[1][static_cast<std::size_t>(kind)] = Solid(20, Qt::black);
  }
  pieces.pawnWidth = pieces.pawnHeight = 20;
  pieces.distX = 6;
  pieces.distY = 4;
  pieces.fontSpace = 16;
  pieces.width = 220;
  pieces.height = 130;
  skin->windows.knights.loaded = true;
  skin->windows.knights.whiteUp = Solid(40, Qt::white);
  skin->windows.knights.whiteDown = Solid(40, Qt::gray);
  skin->windows.knights.blackUp = skin->windows.knights.blackDown = Solid(40, Qt::black);
  skin->windows.knights.width = skin->windows.knights.height = 40;
  return skin;
}

class ToolWindowTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    char pattern[] = "/tmp/qv-tools-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ + "/Data");
    ASSERT_EQ(CreateAppState(root_), 1);
    baseStyle_ = QApplication::style()->name();
    InstallSkin(PiecesSkin());
    GamePanelHooks().whiteOnBottom = [this] { return !flipped_; };
    GamePanelHooks().slotShown = [](int) { return true; };
    // Every window hears the game events.
    everyWindow_ = SubscribeToGameEvents(
        [this](GameRecord*, GameEvent event) { broadcast_.push_back(event); });
  }
  void TearDown() override {
    everyWindow_.Reset();
    SetCurrentBoardView(nullptr);
    view_.reset();
    TheNetworkStateHooks() = NetworkStateHooks{};
    SetCurrentVariantType(kStandardChess);
    ResetVariantState();
    InstallSkin(nullptr);
    QApplication::setStyle(QStyleFactory::create(baseStyle_));
    GamePanelHooks() = PanelHooks{};
    GameFixture::TearDown();
    FreeAppState();
    fs::remove_all(root_);
  }

  // A LAN game in which this program hosts and plays White.
  void FakeLanGame() {
    TheNetworkStateHooks().hasConnection = [] { return true; };
    TheNetworkStateHooks().isOnlineGame = [] { return false; };
    TheNetworkStateHooks().isSessionHost = [] { return true; };
    view_ = std::make_unique<BoardView>(1, false);
    SetCurrentBoardView(view_.get());
  }

  std::string root_;
  QString baseStyle_;
  bool flipped_ = false;
  std::vector<GameEvent> broadcast_;
  GameEventSubscription everyWindow_;
  std::unique_ptr<BoardView> view_;
};

// ---- Captured Pieces ----------------------------------------------------------

std::vector<CapturedIcon> WithCount(const std::vector<CapturedIcon>& icons) {
  std::vector<CapturedIcon> out;
  for (const CapturedIcon& icon : icons)
    if (icon.count > 0) out.push_back(icon);
  return out;
}

TEST_F(ToolWindowTest, CapturedPawnInRowStyleAndInMaterialBalance) {
  GameRecord* game = NewGame();
  Play(game, "e4 d5 exd5");
  CapturedPiecesWindow window;
  EXPECT_EQ(window.size(), QSize(220, 130));  // the skin's size
  const CapturedGeometry g = window.Geometry();
  // Style 0: five icons a side, the count 1 under Black's pawn only.
  const std::vector<CapturedIcon> rows = CapturedPiecesLayout(game, 0, g, true);
  ASSERT_EQ(rows.size(), 10u);
  const std::vector<CapturedIcon> counted = WithCount(rows);
  ASSERT_EQ(counted.size(), 1u);
  EXPECT_EQ(counted[0].colour, 1);
  EXPECT_EQ(counted[0].kind, 5);
  EXPECT_EQ(counted[0].count, 1);
  // White's row on top, Black's at the bottom with room for the counts below.
  EXPECT_EQ(rows.front().colour, 0);
  EXPECT_EQ(rows.front().rect.top(), g.area.top() + g.marginY);
  EXPECT_EQ(counted[0].rect.bottom() + 1, g.area.bottom() + 1 - g.marginBottom);
  // Style 3: one black pawn in Black's rows, nothing for White.
  const std::vector<CapturedIcon> balance = CapturedPiecesLayout(game, 3, g, true);
  ASSERT_EQ(balance.size(), 1u);
  EXPECT_EQ(balance[0].colour, 1);
  EXPECT_EQ(balance[0].kind, 5);
  EXPECT_GE(balance[0].rect.top(), g.area.top() + g.area.height() / 2);
  // The board flipped: Black's pieces on top.
  EXPECT_LT(CapturedPiecesLayout(game, 3, g, false)[0].rect.top(),
            g.area.top() + g.area.height() / 2);
  // The window paints the count next to the black icon.
  window.show();
  QImage shot(window.size(), QImage::Format_RGB32);
  window.render(&shot);
  EXPECT_EQ(QColor(shot.pixel(counted[0].rect.center())), QColor(Qt::black));
}

TEST_F(ToolWindowTest, TheStyleButtonCyclesTheFourStylesAndTellsEveryWindow) {
  NewGame();
  // The style setting announces itself as the shell has it do.
  AppStateHooks hooks = TheAppStateHooks();
  hooks.broadcastWithoutGame = [](int event) {
    PublishGameEvent(nullptr, static_cast<GameEvent>(event));
  };
  SetAppStateHooks(hooks);
  CapturedPiecesWindow window;
  ASSERT_EQ(CapturedPiecesStyle(), 0);
  std::vector<int> styles;
  for (int i = 0; i < 4; ++i) {
    window.PressStyleButton();
    window.ReleaseStyleButton(true);
    styles.push_back(CapturedPiecesStyle());
  }
  EXPECT_EQ(styles, (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(std::count(broadcast_.begin(), broadcast_.end(), kEventCapturedStyleChanged), 4);
  // Released away from the button: no change.
  window.PressStyleButton();
  window.ReleaseStyleButton(false);
  EXPECT_EQ(CapturedPiecesStyle(), 0);
  EXPECT_TRUE(window.StyleButtonRect().right() < window.width());
  SetAppStateHooks(AppStateHooks{});
}

TEST_F(ToolWindowTest, MissingMaterialCountsAPromotedQueenAsItsPawn) {
  struct Case {
    const char* fen;
    int white[6];
    int black[6];
  };
  const Case cases[] = {
      // White promoted a pawn to a second queen and lost nothing else.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPP1/RNBQKBQR w KQkq - 0 1",
       {0, 0, 0, 0, 1, 0},
       {0, 0, 0, 0, 0, 0}},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", {0, 1, 2, 2, 2, 8}, {0, 1, 2, 2, 2, 8}},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
       {0, 0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Board88 board;
    int side = kWhite, number = 1;
    ASSERT_EQ(ParseFen(c.fen, board, side, number), kFenOk);
    int out[2][6];
    CapturedFromPosition(out, board);
    for (int kind = 0; kind < 6; ++kind) {
      EXPECT_EQ(out[0][kind], c.white[kind]) << c.fen << " white kind " << kind;
      EXPECT_EQ(out[1][kind], c.black[kind]) << c.fen << " black kind " << kind;
    }
  }
  Board88 empty;
  ClearBoard(empty);
  int out[2][6];
  CapturedFromPosition(out, empty);
  EXPECT_EQ(out[0][5], 0);
}

// White, in check, holds a pawn: it shows in Black's row (Black's pieces
// that White took) and is armed by a click on it.
void GivePawnToWhite() {
  CurrentVariantState().hand[0].push_back({0, static_cast<std::uint8_t>(kPawn)});
  ++CurrentVariantState().handCount[kWhite | kPawn];
}

bool ArmPawn(CapturedPiecesWindow& window) {
  for (const CapturedIcon& icon : window.Icons())
    if (icon.colour == 1 && icon.kind == kPawn && icon.count > 0)
      return window.ClickAt(icon.rect.center());
  return false;
}

TEST_F(ToolWindowTest, ACrazyhouseDropInCheckMustAnswerItAndARightClickCancels) {
  SetCurrentVariantType(kCrazyhouse);
  ResetVariantState();
  FakeLanGame();
  // A knight checks White's king: no drop can answer it.
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/8/5n2/8/4K3 w - - 0 1");
  GivePawnToWhite();
  CapturedPiecesWindow window;
  window.OnGameEvent(kEventGameReplaced, game);
  ASSERT_EQ(window.LocalSide(), kWhite);
  ASSERT_TRUE(ArmPawn(window));
  EXPECT_EQ(window.ArmedPiece(), kWhite | kPawn);
  EXPECT_FALSE(MainInputEnabled());
  EXPECT_EQ(view_->EventHandler(), &CapturedPiecesWindow::DropHandler);
  for (const char* square : {"e2", "f2", "d5"})
    EXPECT_FALSE(window.DropOnSquare(SquareFromText(square))) << square;
  EXPECT_TRUE(window.DropArmed());
  EXPECT_EQ(PiecesInHand(kWhite, kPawn), 1);
  // A right click on the board cancels the drop: handler and menus are back.
  EXPECT_EQ(CapturedPiecesWindow::DropHandler(nullptr, kBoardRButtonDown, 0, 0, 0), 1);
  EXPECT_FALSE(window.DropArmed());
  EXPECT_TRUE(MainInputEnabled());
  EXPECT_EQ(view_->EventHandler(), nullptr);
}

TEST_F(ToolWindowTest, ACrazyhouseDropThatBlocksTheCheckIsPlayed) {
  SetCurrentVariantType(kCrazyhouse);
  ResetVariantState();
  FakeLanGame();
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/4r3/8/8/4K3 w - - 0 1");
  GivePawnToWhite();
  CapturedPiecesWindow window;
  window.OnGameEvent(kEventGameReplaced, game);
  ASSERT_TRUE(ArmPawn(window));
  EXPECT_FALSE(window.DropOnSquare(SquareFromText("d3")));  // beside the line: refused
  EXPECT_TRUE(window.DropArmed());
  EXPECT_TRUE(window.DropOnSquare(SquareFromText("e3")));
  EXPECT_FALSE(window.DropArmed());
  EXPECT_TRUE(MainInputEnabled());
  EXPECT_EQ(game->board[SquareFromText("e3")], kWhite | kPawn);
  EXPECT_EQ(game->sideToMove, kBlack);
  EXPECT_EQ(PiecesInHand(kWhite, kPawn), 0);
}

TEST_F(ToolWindowTest, AnArmedDropEndsWhenTheGameIsReplacedOrTheRoomChanges) {
  SetCurrentVariantType(kCrazyhouse);
  ResetVariantState();
  FakeLanGame();
  GameRecord* game = NewGame();
  GivePawnToWhite();
  CapturedPiecesWindow window;
  window.OnGameEvent(kEventGameReplaced, game);
  ASSERT_TRUE(ArmPawn(window));
  ASSERT_FALSE(MainInputEnabled());
  // A room switch announces its game as replaced; so does a new game.
  window.OnGameEvent(kEventGameReplaced, nullptr);
  EXPECT_FALSE(window.DropArmed());
  EXPECT_TRUE(MainInputEnabled());
  EXPECT_EQ(view_->EventHandler(), nullptr);
}

TEST_F(ToolWindowTest, NoDropWithoutALanGame) {
  SetCurrentVariantType(kCrazyhouse);
  ResetVariantState();
  view_ = std::make_unique<BoardView>(1, false);
  SetCurrentBoardView(view_.get());
  GameRecord* game = NewGame();
  GivePawnToWhite();
  CapturedPiecesWindow window;
  window.OnGameEvent(kEventGameReplaced, game);  // not connected: no drop state
  for (const CapturedIcon& icon : window.Icons())
    if (icon.count > 0) {
      EXPECT_FALSE(window.ClickAt(icon.rect.center()));
    }
  EXPECT_FALSE(window.DropArmed());
  EXPECT_TRUE(MainInputEnabled());
}

// ---- Visual Thinking ---------------------------------------------------------

class VisualThinkingTest : public ToolWindowTest {
 protected:
  void SetUp() override {
    ToolWindowTest::SetUp();
    view_ = std::make_unique<BoardView>(1, false);
    SetCurrentBoardView(view_.get());
    game_ = NewGame();
    window_ = std::make_unique<VisualThinkingWindow>();
  }
  void TearDown() override {
    window_.reset();
    ToolWindowTest::TearDown();
  }
  void Line(EngineSlot& slot, int depth, int score, const std::string& pv) {
    slot.lastLine = ThinkingLine{"", depth, score, 100, 1000, pv};
  }
  GameRecord* game_ = nullptr;
  std::unique_ptr<VisualThinkingWindow> window_;
};

TEST_F(VisualThinkingTest, AMentorLineOfTheSameDepthMustBeBetterForTheSideToMove) {
  game_->mentor.kind = kEnginePlayer;
  game_->mentorTasks |= kTaskMentorLines;
  std::vector<MoveRecord> moves;
  bool whiteToMove = false;
  Line(game_->mentor, 8, 30, "e2e4 e7e5");
  ASSERT_TRUE(window_->ReadBestLine(game_, kSourceMentor, moves, whiteToMove));
  EXPECT_EQ(moves.size(), 2u);
  EXPECT_TRUE(whiteToMove);
  Line(game_->mentor, 8, 20, "d2d4");  // worse for White: ignored
  EXPECT_FALSE(window_->ReadBestLine(game_, kSourceMentor, moves, whiteToMove));
  Line(game_->mentor, 8, 40, "d2d4");  // better: taken
  EXPECT_TRUE(window_->ReadBestLine(game_, kSourceMentor, moves, whiteToMove));
  Line(game_->mentor, 9, 10, "c2c4");  // deeper: taken whatever its score
  EXPECT_TRUE(window_->ReadBestLine(game_, kSourceMentor, moves, whiteToMove));
  // Without the mentor's line analysis running there is no line.
  game_->mentorTasks &= ~kTaskMentorLines;
  Line(game_->mentor, 10, 90, "g1f3");
  EXPECT_FALSE(window_->ReadBestLine(game_, kSourceMentor, moves, whiteToMove));
}

TEST_F(VisualThinkingTest, AnEngineWaitingForItsOpponentLinesUpAfterItsHint) {
  game_->black.kind = kEnginePlayer;
  Line(game_->black, 5, 0, "e7e5 g1f3");
  std::strcpy(game_->black.hintMove.text, "e2e4");
  std::vector<MoveRecord> moves;
  bool whiteToMove = false;
  ASSERT_TRUE(window_->ReadBestLine(game_, kSourceBlack, moves, whiteToMove));
  ASSERT_EQ(moves.size(), 3u);
  EXPECT_EQ(moves[0].from, SquareFromText("e2"));
  // A human side has no line.
  Line(game_->white, 5, 0, "e2e4");
  EXPECT_FALSE(window_->ReadBestLine(game_, kSourceWhite, moves, whiteToMove));
}

TEST_F(VisualThinkingTest, HeldLinesStepBackToTheGamePositionAndNoFurther) {
  game_->mentor.kind = kEnginePlayer;
  game_->mentorTasks |= kTaskMentorLines;
  Line(game_->mentor, 6, 10, "e2e4 e7e5 g1f3 b8c6 f1b5");
  window_->LoadBestLine();
  ASSERT_EQ(window_->LineLength(), 5);
  EXPECT_EQ(window_->StepIndex(), 5);
  EXPECT_FALSE(window_->WhiteToMove());
  window_->Hold();
  // While held, a new line changes nothing.
  Line(game_->mentor, 7, 50, "d2d4");
  SendAppMessage(window_.get(), kToolWindowCommand, kNewThinkingLineCommand, 0);
  EXPECT_EQ(window_->LineLength(), 5);
  std::vector<bool> lights;
  for (int i = 0; i < 6; ++i) {
    window_->StepBestLine(kStepBack);
    lights.push_back(window_->WhiteToMove());
  }
  EXPECT_EQ(window_->StepIndex(), 0);
  EXPECT_EQ(lights, (std::vector<bool>{true, false, true, false, true, true}));
  EXPECT_TRUE(window_->ShownBoard() == game_->board);
  // Resume shows the newest line at once (the command is posted).
  window_->Resume();
  QCoreApplication::processEvents();
  EXPECT_EQ(window_->LineLength(), 1);
}

TEST_F(VisualThinkingTest, AFlippedRoomBoardFlipsTheSmallBoard) {
  const QRect board(0, 0, window_->BoardRect().width(), window_->BoardRect().height());
  // The square at the top left shows a8 (a black rook), flipped h1 (a white rook).
  auto topLeft = [&] {
    const QImage image = window_->ComposedImage();
    return image.pixel(2 + 9, 2 + 9);
  };
  window_->LoadImages();
  const QRgb normal = topLeft();
  flipped_ = true;
  SendAppMessage(window_.get(), WM_QV_FLIPBOARD, 1, 0);
  const QRgb flippedPixel = topLeft();
  EXPECT_NE(normal, flippedPixel);
  EXPECT_LT(qGray(normal), qGray(flippedPixel));
  EXPECT_TRUE(board.isValid());
}

TEST_F(VisualThinkingTest, TheWindowOpensAtTheSizeOfItsBoardAndControls) {
  window_->show();
  QCoreApplication::processEvents();
  // No empty band under the Hold and Resume buttons.
  EXPECT_EQ(window_->size(), window_->minimumSize());
  int controlsBottom = 0;
  for (const QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    controlsBottom = std::max(controlsBottom, child->geometry().bottom());
  ASSERT_GT(controlsBottom, window_->BoardRect().bottom());
  EXPECT_LE(window_->height() - controlsBottom, 16);
}

// Visual Thinking's small pieces are 16 pixels: a person tells White from
// Black by the fill alone, so each shipped picture must be mostly the colour
// of its side.
TEST(VisualThinkingPieces, EveryShippedSmallPieceReadsAsItsSide) {
  for (const char* skin : {"Default", "Slate"})
    for (const char* name :
         {"wk", "wq", "wr", "wb", "wn", "wp", "bk", "bq", "br", "bb", "bn", "bp"}) {
      SCOPED_TRACE(std::string(skin) + "/" + name);
      const QImage image(QString("%1/data/Skin/%2/%3.bmp").arg(QV_SOURCE_DIR, skin, name));
      ASSERT_FALSE(image.isNull());
      int pixels = 0, light = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QRgb px = image.pixel(x, y);
          if (px == qRgb(255, 0, 255)) continue;  // the transparent key
          ++pixels;
          if (qGray(px) >= 128) ++light;
        }
      ASSERT_GT(pixels, 40);
      const bool white = name[0] == 'w';
      // Two thirds of the piece in its side's tone.
      EXPECT_GE(3 * (white ? light : pixels - light), 2 * pixels);
    }
}

// ---- Pocket ----------------------------------------------------------------------

TEST_F(ToolWindowTest, ThePocketStartsFullInTheThreeKnightGameAndADropMustBlockTheCheck) {
  SetCurrentVariantType(kPocketKnight3);
  ResetVariantState();
  FakeLanGame();
  // A rook checks White's king along the e-file.
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/4r3/8/8/4K3 w - - 0 1");
  PocketWindow pocket;
  EXPECT_EQ(pocket.size(), kPocketWindowSize);
  pocket.OnGameEvent(kEventGameReplaced, game);
  EXPECT_EQ(CurrentVariantState().pocketKnight, 1);
  EXPECT_EQ(pocket.PocketSide(), kWhite);
  EXPECT_FALSE(pocket.ClickAt(QPoint(1, 1)));  // beside the knight
  ASSERT_TRUE(pocket.ClickAt(pocket.KnightArea().center()));
  EXPECT_TRUE(pocket.DropUnderWay());
  EXPECT_FALSE(MainInputEnabled());
  // A knight beside the line does not end the check: refused, still under way.
  EXPECT_FALSE(pocket.DropOnSquare(SquareFromText("f3")));
  EXPECT_TRUE(pocket.DropUnderWay());
  EXPECT_EQ(game->board[SquareFromText("f3")], 0);
  EXPECT_TRUE(pocket.DropOnSquare(SquareFromText("e2")));
  EXPECT_FALSE(pocket.DropUnderWay());
  EXPECT_TRUE(MainInputEnabled());
  EXPECT_EQ(CurrentVariantState().pocketKnight, 0);
  EXPECT_EQ(game->board[SquareFromText("e2")], kWhite | kKnight);
}

TEST_F(ToolWindowTest, TheTwoKnightPocketStartsEmptyAndARightClickCancelsADrop) {
  SetCurrentVariantType(kPocketKnight2);
  ResetVariantState();
  FakeLanGame();
  GameRecord* game = NewGame();
  PocketWindow pocket;
  pocket.OnGameEvent(kEventGameReplaced, game);
  EXPECT_EQ(CurrentVariantState().pocketKnight, 0);
  EXPECT_FALSE(pocket.ClickAt(pocket.KnightArea().center()));
  CurrentVariantState().pocketKnight = 1;
  ASSERT_TRUE(pocket.ClickAt(pocket.KnightArea().center()));
  EXPECT_EQ(PocketWindow::BoardHandler(nullptr, kBoardRButtonDown, 0, 0, 0), 1);
  EXPECT_FALSE(pocket.DropUnderWay());
  EXPECT_TRUE(MainInputEnabled());
  EXPECT_EQ(view_->EventHandler(), nullptr);
}

}  // namespace
}  // namespace qv
