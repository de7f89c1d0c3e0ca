// Move entry on the board window with real mouse and key events under the
// offscreen platform: drag and drop, two clicks, refused moves, promotion,
// typed and quick entry, the Pocket Knight's first move, the mini-games'
// pawn rules and the progressive games' promotions.
#include <gtest/gtest.h>
#include <QContextMenuEvent>
#include <QDialog>
#include <QPushButton>
#include <QTest>

#include "app/app_state.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/flat_display_board.h"
#include "board/promotion_chooser.h"
#include "board_fixture.h"
#include "board_squares.h"
#include "chess/variants.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "game/variant_game.h"
#include "gui/dialogs/window_utils.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

std::vector<std::string> g_status;

class MoveEntry : public testing::Test {
 protected:
  void SetUp() override { Open(nullptr); }
  void TearDown() override { Close(); }

  void Open(const Board88* start, int room = kRoomGame) {
    holder_ = std::make_unique<CurrentGameHolder>(start, kWhite);
    view_ = std::make_unique<BoardView>(room);
    SetCurrentBoardView(view_.get());
    view_->Options()->highlightMoves = 1;
    view_->SelectBoardSet("Tiny");
    window_ = view_->Window();
    ASSERT_NE(window_, nullptr);
    window_->resize(400, 400);
    window_->show();
    events_.clear();
    boardEvents_ = SubscribeToGameEvents([this](GameRecord* game, GameEvent event) {
      events_.push_back(event);
      window_->OnGameEvent(event, game);
    });
    SetWindowSlot(4, [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
      if (message == WM_QV_FLIPBOARD) return static_cast<std::intptr_t>(window_->OnFlip(wParam));
      return std::intptr_t{0};
    });
    PublishGameEvent(holder_->game(), kEventGameReplaced);
    events_.clear();
    g_status.clear();
    SetBoardStatusSink([](int, const std::string& text) { g_status.push_back(text); });
    TheMoveEntryState() = MoveEntryState{};
  }
  void Close() {
    boardEvents_.Reset();
    SetWindowSlot(4, {});
    SetBoardStatusSink(nullptr);
    SetPromotionDialogHook({});
    SetCurrentBoardView(nullptr);
    view_.reset();
    holder_.reset();
  }
  QPoint At(int square) const {
    return static_cast<FlatDisplayBoard*>(view_->Display())->SquareCentre(square).toPoint();
  }
  void Drag(int from, int to) {
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(from));
    QTest::mouseMove(window_, (At(from) + At(to)) / 2);
    QTest::mouseMove(window_, At(to));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(to));
  }
  void Click(int square) {
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(square));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(square));
  }
  GameRecord* game() const { return holder_->game(); }
  // The moves a room's event handler is handed (it takes them all).
  std::vector<MoveRecord>& TakeBoardMoves() {
    static std::vector<MoveRecord> taken;
    taken.clear();
    view_->SetEventHandler(
        [](BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t, std::intptr_t) {
          if (event != WM_QV_BOARDMOVE) return 0;
          if (const MoveRecord* move = BoardMoveOf(event).move) taken.push_back(*move);
          return 1;
        },
        0);
    return taken;
  }

  BoardFolder folder_;
  std::unique_ptr<CurrentGameHolder> holder_;
  std::unique_ptr<BoardView> view_;
  BoardWindow* window_ = nullptr;
  std::vector<GameEvent> events_;
  GameEventSubscription boardEvents_;
};

TEST_F(MoveEntry, DragAndDropSubmitsAUserMove) {
  Drag(kE2, kE4);
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->from, kE2);
  EXPECT_EQ(CurrentMove(game())->to, kE4);
  EXPECT_EQ(events_, std::vector<GameEvent>{kEventUserMovePlayed});
  EXPECT_EQ(view_->PieceAt(kE4), kWhite | kPawn);
  EXPECT_EQ(view_->PieceAt(kE2), 255);
  EXPECT_EQ(view_->HighlightAt(kE2), kHighlightFrom);
  EXPECT_EQ(view_->HighlightAt(kE4), kHighlightTo);
  EXPECT_EQ(view_->HeldPiece(), 255);
  EXPECT_FALSE(view_->Display()->IsAnimating());  // a dropped move does not slide
}

TEST_F(MoveEntry, DropOnItsOwnSquareOrOffTheBoardPutsBack) {
  Drag(kE2, kE2);
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  EXPECT_EQ(view_->HighlightAt(kE2), 0u);
  EXPECT_TRUE(events_.empty());
}

TEST_F(MoveEntry, IllegalDropIsRefusedWithAStatusText) {
  Drag(kE2, kE5);
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  EXPECT_EQ(view_->PieceAt(kE5), 255);
  ASSERT_FALSE(g_status.empty());
  // A black piece cannot be moved by White.
  Drag(kD7, 35);
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->PieceAt(kD7), kBlack | kPawn);
}

// With the illegal-move voice on, the game is asked to say why (the sound
// layer explains it or plays the IllegalMove sound); with it off, only the
// status line speaks.
TEST_F(MoveEntry, AnIllegalDropIsAnnouncedWhileTheIllegalMoveVoiceIsOn) {
  std::vector<MoveRecord> announced;
  Services().AnnounceMove = [&announced](const MoveRecord& move, const Board88&, int colour, bool) {
    EXPECT_EQ(colour, kWhite);
    announced.push_back(move);
  };
  TheAppSettings()->illegalMoveVoice = 1;
  Drag(kE2, kE5);
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].from, kE2);
  EXPECT_EQ(announced[0].to, kE5);
  EXPECT_EQ(announced[0].flags, kMoveNotFound);
  EXPECT_FALSE(g_status.empty());
  TheAppSettings()->illegalMoveVoice = 0;
  Drag(kE2, kE5);
  EXPECT_EQ(announced.size(), 1u);
  // A legal drop is announced by the move's own submission, not as refused.
  TheAppSettings()->illegalMoveVoice = 1;
  Drag(kE2, kE4);
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_NE(announced[1].flags, kMoveNotFound);
  Services().AnnounceMove = {};
}

TEST_F(MoveEntry, AFinishedGameTakesNoMoveFromTheBoard) {
  // White has resigned: no entry mode plays a move, the clocks stay as they
  // are and the result stands.
  game()->result = kWhiteResigned;
  const ChessClock white = game()->whiteClock;
  const ChessClock black = game()->blackClock;
  Drag(kE2, kE4);
  EXPECT_EQ(g_status, std::vector<std::string>{"Game over"});
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  EXPECT_EQ(view_->PieceAt(kE4), 255);
  view_->Options()->twoClickMoves = 1;
  Click(kE2);
  Click(kE4);
  view_->Options()->twoClickMoves = 0;
  view_->Options()->quickEntry = 1;
  Click(kE4);  // only e2-e4 reaches e4
  window_->setFocus();
  QTest::keyClicks(window_, "e4");
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(game()->result, kWhiteResigned);
  EXPECT_EQ(game()->whiteClock, white);
  EXPECT_EQ(game()->blackClock, black);
  EXPECT_EQ(g_status.back(), "Game over");
}

TEST_F(MoveEntry, TwoClicksAndReselection) {
  view_->Options()->twoClickMoves = 1;
  Click(kE2);
  EXPECT_EQ(view_->HeldPieceSquare(), kE2);
  EXPECT_EQ(view_->HighlightAt(kE2) & kHighlightFrom, kHighlightFrom);
  Click(99);  // d2: an own piece, the selection moves there
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->HeldPieceSquare(), 99);
  Click(67);  // d4
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->from, 99);
  EXPECT_EQ(CurrentMove(game())->to, 67);
  EXPECT_EQ(events_, std::vector<GameEvent>{kEventUserMovePlayed});
}

// Whichever entry the options name, a drag drops where it is released and two
// clicks play from the first square to the second: the release of a drag does
// not wait for a second click.
TEST_F(MoveEntry, DragsAndTwoClicksBothPlayInEitherEntryMode) {
  struct Case {
    int twoClickMoves;
    bool drag;
  };
  for (const Case c : {Case{0, true}, Case{0, false}, Case{1, true}, Case{1, false}}) {
    SCOPED_TRACE(::testing::Message()
                 << "two_click_moves " << c.twoClickMoves << (c.drag ? " drag" : " clicks"));
    Close();
    Open(nullptr);
    view_->Options()->twoClickMoves = c.twoClickMoves;
    if (c.drag) {
      Drag(kE2, kE4);
    } else {
      Click(kE2);
      EXPECT_EQ(view_->HeldPieceSquare(), kE2);
      EXPECT_EQ(MoveCount(game()), 0);
      Click(kE4);
    }
    ASSERT_EQ(MoveCount(game()), 1);
    EXPECT_EQ(CurrentMove(game())->from, kE2);
    EXPECT_EQ(CurrentMove(game())->to, kE4);
    EXPECT_EQ(events_, std::vector<GameEvent>{kEventUserMovePlayed});
    EXPECT_EQ(view_->HeldPiece(), 255);
    EXPECT_EQ(view_->PieceAt(kE4), kWhite | kPawn);
    EXPECT_FALSE(TheMoveEntryState().twoClickPending);
  }
}

// A press that wanders a few pixels, or a drag brought back to the piece's
// own square, is a click: the piece stays held for the second click.
TEST_F(MoveEntry, AShakyClickOrADragBackHome) {
  const QPoint e2 = At(kE2);
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, e2);
  QTest::mouseMove(window_, e2 + QPoint(2, 1));
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, e2 + QPoint(2, 1));
  EXPECT_EQ(view_->HeldPieceSquare(), kE2);
  Click(kE4);
  ASSERT_EQ(MoveCount(game()), 1);

  Drag(kE7, kE5);
  ASSERT_EQ(MoveCount(game()), 2);
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(kG1));
  QTest::mouseMove(window_, At(kF3));
  QTest::mouseMove(window_, At(kG1));
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(kG1));
  EXPECT_EQ(view_->HeldPieceSquare(), kG1);
  EXPECT_EQ(MoveCount(game()), 2);
  Click(kF3);
  ASSERT_EQ(MoveCount(game()), 3);
  EXPECT_EQ(CurrentMove(game())->to, kF3);
}

TEST_F(MoveEntry, PromotionAsksForThePiece) {
  Close();
  const Board88 start = FromFen("1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  Open(&start);
  int asked = 0;
  SetPromotionDialogHook([&asked](QWidget* dialog) {
    ++asked;
    // The whole title fits in the caption, over the row of pieces in the middle.
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Pawn Promotion");
    EXPECT_GE(dialog->width(), TitleFitWidth(dialog));
    const int left = dialog->findChild<QPushButton*>("N")->geometry().left();
    const int right =
        dialog->width() - 1 - dialog->findChild<QPushButton*>("Q")->geometry().right();
    EXPECT_NEAR(left, right, 1);
    QTest::keyClick(dialog, Qt::Key_Escape);  // refused: the chooser stays
    ASSERT_TRUE(dialog->isVisible());
    dialog->findChild<QPushButton*>("N")->click();
  });
  Drag(kA7, kA8);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->flags & (kMovePromotion | kPromotionKindMask),
            kMovePromotion | kKnight);
  EXPECT_EQ(view_->PieceAt(kA8), kWhite | kKnight);
  EXPECT_EQ(view_->PieceAt(kA7), 255);

  // An illegal pawn drop never opens the chooser.
  Close();
  Open(&start);
  asked = 0;
  SetPromotionDialogHook([&asked](QWidget* dialog) {
    ++asked;
    dialog->findChild<QPushButton*>("Q")->click();
  });
  Drag(kA7, kD8);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(MoveCount(game()), 0);
  // A capture promotion to a queen.
  Drag(kA7, kB8);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(view_->PieceAt(kB8), kWhite | kQueen);
}

TEST_F(MoveEntry, TypedMovesPlayWhenComplete) {
  window_->setFocus();
  QTest::keyClicks(window_, "e4");
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->to, kE4);
  EXPECT_EQ(events_, std::vector<GameEvent>{kEventMovePlayed});
  // Black's typed move; a character that cannot start a move beeps and keeps nothing.
  QTest::keyClicks(window_, "Nf6");
  ASSERT_EQ(MoveCount(game()), 2);
  EXPECT_EQ(CurrentMove(game())->to, 37);
  // More than 16 characters clear the typed text.
  TheMoveEntryState().typedText = std::string(16, 'a');
  window_->OnChar('b');
  EXPECT_TRUE(TheMoveEntryState().typedText.empty());
}

// The board shows the current game: a move played on another game (an
// exhibition's board that is not shown) leaves the shown position, and the
// current game's next move still plays there.
TEST_F(MoveEntry, AMoveOfAGameNotShownLeavesTheBoard) {
  GameRecord* other =
      CreateGame(0x100, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(other, nullptr);
  MoveRecord move;
  move.from = kE2;
  move.to = kE4;
  CompleteMoveFlags(other->board, other->sideToMove, &move, 1);
  ASSERT_NE(move.flags, kMoveNotFound);
  SubmitMove(other, &move, false, false);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  EXPECT_NE(view_->PieceAt(kE4), kWhite | kPawn);
  DestroyGame(other);
  Drag(kD2, kD4);
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(view_->PieceAt(kD4), kWhite | kPawn);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
}

TEST_F(MoveEntry, QuickEntryPlaysTheOnlyMove) {
  view_->Options()->quickEntry = 1;
  view_->Options()->slidingPieces = 1;
  Click(kE4);  // only e2-e4 reaches e4
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->from, kE2);
  EXPECT_EQ(events_, std::vector<GameEvent>{kEventMovePlayed});
  EXPECT_TRUE(view_->Display()->IsAnimating());  // slides like an engine move
  // f6 is reached by two moves; the click lifts nothing and plays nothing.
  Click(37);
  EXPECT_EQ(MoveCount(game()), 1);
}

TEST_F(MoveEntry, GameEventsKeepTheBoardInStep) {
  Drag(kE2, kE4);
  TakeBackMove(game());
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  EXPECT_EQ(view_->PieceAt(kE4), 255);
  ForwardMove(game(), 0, false);
  EXPECT_EQ(view_->PieceAt(kE4), kWhite | kPawn);
  GoToMove(game(), 0, true);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  EXPECT_TRUE(view_->IsActive());
  // A flip request turns the board.
  BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  EXPECT_EQ(view_->Options()->blackOnBottom, 1);
}

TEST_F(MoveEntry, EventHandlerTakesTheMove) {
  // The handler reads the dropped move and its game for the length of the call.
  static int seen = 0;
  static MoveRecord move;
  static GameRecord* moveGame = nullptr;
  seen = 0;
  moveGame = nullptr;
  view_->SetEventHandler(
      [](BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t, std::intptr_t data) {
        if (event == WM_QV_BOARDMOVE) {
          seen = static_cast<int>(data);
          const BoardEventPayload payload = BoardMoveOf(event);
          if (payload.move != nullptr) move = *payload.move;
          moveGame = payload.game;
          return 1;
        }
        return 0;
      },
      7);
  Drag(kE2, kE4);
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(move.from, kE2);
  EXPECT_EQ(move.to, kE4);
  EXPECT_EQ(moveGame, game());
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  // Outside the call there is nothing to read.
  EXPECT_EQ(BoardMoveOf(WM_QV_BOARDMOVE).move, nullptr);
}

TEST_F(MoveEntry, QuickEntryWaitsForPlainChessAndAFreeBoard) {
  view_->Options()->quickEntry = 1;
  bool academyBusy = false, kidsBusy = false, connected = false;
  std::uint32_t sessionFlags = 0;
  TheBoardWindowHooks().academyRoomBusy = [&] { return academyBusy; };
  TheBoardWindowHooks().kidsRoomBusy = [&] { return kidsBusy; };
  TheRoomCommandServices().onlineConnected = [&] { return connected; };
  TheRoomCommandServices().onlineSessionFlags = [&] { return sessionFlags; };
  const struct {
    const char* what;
    int variant;
    bool academy, kids, online;
    std::uint32_t flags;
    bool plays;
  } kCases[] = {
      {"a variant", 3, false, false, false, 0, false},
      {"the academy's lesson", 0, true, false, false, 0, false},
      {"the kids room's activity", 0, false, true, false, 0, false},
      {"a session without quick entry", 0, false, false, true, 0x2000, false},
      {"the flag without a connection", 0, false, false, false, 0x2000, true},
      {"an online session that allows it", 0, false, false, true, 0x100, true},
  };
  for (const auto& c : kCases) {
    Close();
    Open(nullptr);
    view_->Options()->quickEntry = 1;
    SetCurrentVariantType(c.variant);
    academyBusy = c.academy;
    kidsBusy = c.kids;
    connected = c.online;
    sessionFlags = c.flags;
    Click(kE4);  // only e2-e4 reaches e4
    EXPECT_EQ(MoveCount(game()), c.plays ? 1 : 0) << c.what;
  }
  SetCurrentVariantType(0);
  TheBoardWindowHooks() = {};
  TheRoomCommandServices().onlineConnected = {};
  TheRoomCommandServices().onlineSessionFlags = {};
}

TEST_F(MoveEntry, KeysMoveTheCameraOnlyWhileTheBoardIsFree) {
  window_->setFocus();
  const int size = view_->BoardSize();
  QTest::keyClick(window_, Qt::Key_PageUp);
  EXPECT_LT(view_->BoardSize(), size);  // nearer
  QTest::keyClick(window_, Qt::Key_PageDown);
  QTest::keyClick(window_, Qt::Key_PageDown);
  EXPECT_GT(view_->BoardSize(), size);
  int x = 0, y = 0;
  int x0 = 0, y0 = 0;
  view_->GetBoardOffset(x0, y0);
  QTest::keyClick(window_, Qt::Key_Right);
  QTest::keyClick(window_, Qt::Key_Up);
  view_->GetBoardOffset(x, y);
  EXPECT_GT(x, x0);
  EXPECT_LT(y, y0);
  EXPECT_EQ(window_->OnKeyDown(39), 0);

  // Not while a piece is held, nor while the view is inactive.
  int heldX = 0, heldY = 0;
  view_->GetBoardOffset(x, y);
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  ASSERT_EQ(view_->HeldPieceSquare(), kE2);
  QTest::keyClick(window_, Qt::Key_Right);
  view_->GetBoardOffset(heldX, heldY);
  EXPECT_EQ(heldX, x);
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  view_->Deactivate();
  QTest::keyClick(window_, Qt::Key_Right);
  view_->GetBoardOffset(heldX, heldY);
  EXPECT_EQ(heldX, x);
  view_->Activate();
  // Typed moves still arrive with the camera keys in place.
  QTest::keyClicks(window_, "e4");
  EXPECT_EQ(MoveCount(game()), 1);
}

TEST_F(MoveEntry, ARightClickPutsThePieceBackAndOpensTheRoomsPopup) {
  // A parent that got Qt's context menu event would open the popup once more.
  class Parent : public QWidget {
   public:
    int contextMenus = 0;

   protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
      ++contextMenus;
      event->accept();
    }
  } parent;
  parent.resize(420, 420);
  window_->setParent(&parent);
  window_->setGeometry(0, 0, 400, 400);
  parent.show();
  QWidget frame;
  frame.setFocusPolicy(Qt::StrongFocus);
  frame.show();
  ResetWindowTable();
  RegisterWindow(kMainFrameSlot, &frame);
  ASSERT_TRUE(CreateRooms());
  struct Popup {
    int calls = 0;
    int flags = 0;
    std::intptr_t argument = 0;
    bool pieceBack = false;
  } popup;
  CurrentRoom()->popup = [&](QWidget* window, int flags, std::intptr_t argument) {
    EXPECT_EQ(window, window_);
    ++popup.calls;
    popup.flags = flags;
    popup.argument = argument;
    popup.pieceBack = view_->HeldPiece() == 255 && view_->PieceAt(kE2) == (kWhite | kPawn);
  };

  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  ASSERT_EQ(view_->HeldPieceSquare(), kE2);
  const QPoint at = At(kE4);
  QTest::mousePress(window_, Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(window_, Qt::RightButton, Qt::NoModifier, at);
  EXPECT_EQ(popup.calls, 1);
  EXPECT_TRUE(popup.pieceBack);
  EXPECT_EQ(popup.argument, (static_cast<std::intptr_t>(at.y()) << 16) | at.x());
  EXPECT_EQ(frame.focusWidget(), &frame);  // the popup's commands go to the main window
  EXPECT_EQ(MoveCount(game()), 0);
  // Qt's own context menu event for the click stays in the board window.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, window_->mapToGlobal(at));
  QApplication::sendEvent(window_, &menu);
  EXPECT_EQ(parent.contextMenus, 0);

  // An event handler that takes the click (1) keeps the popup closed.
  view_->SetEventHandler([](BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t,
                            std::intptr_t) { return event == kBoardRButtonDown ? 1 : 0; },
                         0);
  QTest::mousePress(window_, Qt::RightButton, Qt::NoModifier, at);
  QTest::mouseRelease(window_, Qt::RightButton, Qt::NoModifier, at);
  EXPECT_EQ(popup.calls, 1);
  view_->SetEventHandler(nullptr, 0);
  window_->setParent(nullptr);
  FreeRooms();
  RegisterWindow(kMainFrameSlot, nullptr);
}

TEST_F(MoveEntry, TheBoardWindowsPlaceIsKeptInTheRoomLayout) {
  QWidget room;
  room.setGeometry(50, 60, 600, 500);
  window_->setParent(&room);
  room.show();
  ResetWindowTable();
  RegisterWindow(kBoardSlot, window_);
  window_->setGeometry(20, 30, 300, 200);
  MessageRect kept;
  WindowLayoutCommand(kLayoutReadFrameRect, kBoardSlot, &kept);
  const QRect screen = WindowScreenRect(window_);
  EXPECT_EQ(kept.left, screen.left());
  EXPECT_EQ(kept.top, screen.top());
  EXPECT_EQ(kept.right, screen.left() + 300);
  EXPECT_EQ(kept.bottom, screen.top() + 200);
  // The room placing its board from the layout does not write the place back.
  window_->SetPlacing(true);
  window_->setGeometry(0, 0, 100, 100);
  window_->SetPlacing(false);
  WindowLayoutCommand(kLayoutReadFrameRect, kBoardSlot, &kept);
  EXPECT_EQ(kept.right, screen.left() + 300);
  RegisterWindow(kBoardSlot, nullptr);
  window_->setParent(nullptr);
}

TEST_F(MoveEntry, TheRoomsBackgroundShowsAroundTheBoardLinedUpWithTheRoom) {
  QWidget room;
  room.resize(420, 420);
  window_->setParent(&room);
  window_->setGeometry(10, 10, 400, 400);
  room.show();
  QImage background(420, 420, QImage::Format_RGB32);
  background.fill(Qt::blue);
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x)
      background.setPixelColor(x, y, Qt::green);
  const std::uint32_t gradient[2] = {0xFFFFFF, 0};
  view_->SetRoomArea(QRect(0, 0, 420, 420));
  view_->SetBackground(&background, 1, "Pawns.bmp", gradient);
  view_->SetBoardOffset(8, 8);  // the board's corner 8 pixels in: room above it
  const QImage shown = window_->grab().toImage();
  EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::green));
  EXPECT_EQ(shown.pixelColor(15, 2), QColor(Qt::blue));
  EXPECT_EQ(view_->BackgroundKind(), 1);
  EXPECT_EQ(view_->BackgroundPath(), "Pawns.bmp");
  // None (the lobby): the board's own colour again.
  view_->SetBackground(nullptr, 0, "", gradient);
  EXPECT_NE(window_->grab().toImage().pixelColor(2, 2), QColor(Qt::green));
  window_->setParent(nullptr);
}

TEST_F(MoveEntry, ADisplayChangeCutsTheRoomAreaToTheDesktop) {
  ResetWindowTable();
  ASSERT_GT(ScreenWidth(), 0);
  const WindowPlace wide{0, 0, ScreenWidth() + 300, ScreenHeight() + 200};
  WindowLayoutCommand(kLayoutStoreRect, kRoomSlot, &wide);
  EXPECT_EQ(SendAppMessage(window_, WM_QV_DISPLAYCHANGED, 1, 0), 1);
  MessageRect room;
  WindowLayoutCommand(kLayoutReadFrameRect, kRoomSlot, &room);
  EXPECT_EQ(room.right - room.left, ScreenWidth());
  EXPECT_EQ(room.bottom - room.top, ScreenHeight());
  // The board set came back from its pack and still draws the position.
  EXPECT_TRUE(view_->Display()->IsActive());
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  // An area that fits stays as it is.
  const WindowPlace fits{5, 5, 200, 100};
  WindowLayoutCommand(kLayoutStoreRect, kRoomSlot, &fits);
  SendAppMessage(window_, WM_QV_DISPLAYCHANGED, 0, 0);
  WindowLayoutCommand(kLayoutReadFrameRect, kRoomSlot, &room);
  EXPECT_EQ(room.right, 205);
  EXPECT_EQ(room.bottom, 105);
}

// ---- Pocket Knight ----------------------------------------------------------

// A two-knight Pocket Knight game with the Pocket window (a stand-in) shown
// beside the board, White's pocket.
class PocketKnightEntry : public MoveEntry {
 protected:
  void SetUp() override {
    SetCurrentVariantType(kPocketKnight2);
    ResetVariantState();
    MoveEntry::SetUp();
    InstallWindowTableBackend();
    pocket_ = std::make_unique<QWidget>(nullptr, Qt::Tool);
    pocket_->resize(102, 100);
    RegisterWindow(kPocketSlot, pocket_.get());
    ShowWindowSlot(kPocketSlot, kShowShow);
    pocket_->move(window_->mapToGlobal(QPoint(window_->width() + 40, 0)));
    TheBoardWindowHooks().pocketSide = [this] { return pocketSide_; };
  }
  void TearDown() override {
    TheBoardWindowHooks().pocketSide = {};
    ResetWindowTable();
    pocket_.reset();
    MoveEntry::TearDown();
    SetCurrentVariantType(kStandardChess);
    ResetVariantState();
  }
  // The point of the Pocket window's centre, in the board window.
  QPoint Pocket() const { return window_->mapFromGlobal(WindowScreenRect(pocket_.get()).center()); }
  // Carries the piece of the square onto the Pocket window.
  void DragToPocket(int from) {
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(from));
    QTest::mouseMove(window_, Pocket());
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, Pocket());
  }

  std::unique_ptr<QWidget> pocket_;
  int pocketSide_ = kWhite;
};

TEST_F(PocketKnightEntry, TheFirstMovePutsAKnightIntoThePocket) {
  // Any move on the board is refused until a knight went into the pocket.
  Drag(kE2, kE4);
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->PieceAt(kE2), kWhite | kPawn);
  ASSERT_FALSE(g_status.empty());
  EXPECT_EQ(g_status.back(), "You can move only a knight to pocket");

  DragToPocket(kG1);
  ASSERT_EQ(MoveCount(game()), 1);
  EXPECT_EQ(CurrentMove(game())->from, kG1);
  EXPECT_EQ(CurrentMove(game())->to, kPocketSquare);
  EXPECT_EQ(game()->board[kG1], 0);
  EXPECT_EQ(view_->PieceAt(kG1), 255);
  EXPECT_EQ(CurrentVariantState().pocketKnight, 1);
  EXPECT_TRUE(CurrentVariantState().pocketUsed);
  EXPECT_EQ(game()->sideToMove, kBlack);

  // From then on the board plays as usual.
  Drag(kE7, kE5);
  ASSERT_EQ(MoveCount(game()), 2);
  Drag(kE2, kE4);
  EXPECT_EQ(MoveCount(game()), 3);
}

// A knight carried onto the pocket stays on the board unless the pocket is the
// mover's, shown, and the mover's king is not in check; only knights go in.
TEST_F(PocketKnightEntry, ThePocketRefusesWhatItMayNotTake) {
  const struct {
    const char* name;
    int pocketSide;
    bool shown;
    int from;
  } kCases[] = {
      {"Black's pocket", kBlack, true, kG1},
      {"pocket hidden", kWhite, false, kG1},
      {"not a knight", kWhite, true, kE2},
  };
  for (const auto& c : kCases) {
    pocketSide_ = c.pocketSide;
    ShowWindowSlot(kPocketSlot, c.shown ? kShowShow : kShowHide);
    const int piece = view_->PieceAt(c.from);
    DragToPocket(c.from);
    EXPECT_EQ(MoveCount(game()), 0) << c.name;
    EXPECT_EQ(view_->PieceAt(c.from), piece) << c.name;
    EXPECT_EQ(view_->HeldPiece(), 255) << c.name;
    EXPECT_FALSE(CurrentVariantState().pocketUsed) << c.name;
  }

  // In check the knight stays where it is.
  Close();
  const Board88 checked = FromFen("4r1k1/8/8/8/8/8/8/4K1N1 w - - 0 1");
  Open(&checked);
  pocketSide_ = kWhite;
  ShowWindowSlot(kPocketSlot, kShowShow);
  DragToPocket(kG1);
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_EQ(view_->PieceAt(kG1), kWhite | kKnight);
}

// The knight that came out of the pocket is marked while another piece is
// carried and after a refused drop.
TEST_F(PocketKnightEntry, TheKnightFromThePocketStaysMarked) {
  CurrentVariantState().pocketUsed = true;
  CurrentVariantState().markedSquare = static_cast<std::uint8_t>(kD4);
  view_->SetHighlight(kD4, 0);
  QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, At(kE2));
  QTest::mouseMove(window_, At(kE3));
  EXPECT_NE(view_->HighlightAt(kD4) & kHighlightEmphasis, 0u);
  view_->SetHighlight(kD4, 0);
  QTest::mouseMove(window_, At(kE5));
  QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, At(kE5));
  EXPECT_EQ(MoveCount(game()), 0);
  EXPECT_NE(view_->HighlightAt(kD4) & kHighlightEmphasis, 0u);
}

// ---- The mini-games room, the progressive games, correspondence --------------

// In the mini-games room the board passes every move to the mini-game but the
// pawn moves no mini-game has.
TEST_F(MoveEntry, TheMiniGamesRoomRefusesOnlyImpossiblePawnMoves) {
  Close();
  const Board88 start = FromFen("r3k3/1P6/8/8/8/8/4P3/K5N1 w - - 0 1");
  Open(&start, kRoomMiniGames);
  SetPromotionDialogHook([](QWidget* dialog) { dialog->findChild<QPushButton*>("R")->click(); });
  std::vector<MoveRecord>& taken = TakeBoardMoves();
  const struct {
    int from, to;
    bool passed;
  } kCases[] = {
      {kE2, kE1, false},  // onto the last row
      {kB7, kA8, false},  // onto the first row but not straight
      {kG1, kG5, true},   // not a knight's move, the mini-game's to judge
      {kE2, kE6, true},   // a pawn elsewhere, the mini-game's too
      {kB7, kB8, true},   // straight on: a promotion
  };
  for (const auto& c : kCases) {
    taken.clear();
    Drag(c.from, c.to);
    EXPECT_EQ(taken.size(), c.passed ? 1u : 0u) << c.from << "-" << c.to;
  }
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].flags, kMovePromotion | kRook);
}

// Before a series' last move a promotion may not give check, not even along
// the file its pawn leaves.
TEST_F(MoveEntry, AProgressivePromotionMayCheckOnlyOnTheSeriesLastMove) {
  SetCurrentVariantType(kProgressiveItalian);
  ResetVariantState();
  Close();
  const Board88 start = FromFen("8/4P3/8/8/8/8/K7/4k3 w - - 0 1");
  Open(&start);
  SetPromotionDialogHook([](QWidget* dialog) { dialog->findChild<QPushButton*>("Q")->click(); });
  std::vector<MoveRecord>& taken = TakeBoardMoves();
  CurrentVariantState().sequenceLength = 3;
  CurrentVariantState().movesMade = 1;
  Drag(kE7, kE8);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(view_->PieceAt(kE7), kWhite | kPawn);
  CurrentVariantState().movesMade = 2;  // the last of three
  Drag(kE7, kE8);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].flags & (kMovePromotion | kPromotionKindMask), kMovePromotion | kQueen);
  // A knight gives no check: allowed at any point of the series.
  taken.clear();
  CurrentVariantState().movesMade = 0;
  SetPromotionDialogHook([](QWidget* dialog) { dialog->findChild<QPushButton*>("N")->click(); });
  Drag(kE7, kE8);
  EXPECT_EQ(taken.size(), 1u);
  SetCurrentVariantType(kStandardChess);
  ResetVariantState();
}

// With the illegal-move voice on, a refused drop in a correspondence game whose
// moves are all submitted asks for a take-back instead of being spoken.
TEST_F(MoveEntry, ACorrespondenceGameAsksForATakeBack) {
  int announced = 0;
  Services().AnnounceMove = [&announced](const MoveRecord&, const Board88&, int, bool) {
    ++announced;
  };
  int submitted = 0;
  TheBoardWindowHooks().correspondenceMoveCount = [&submitted] { return submitted; };
  TheAppSettings()->illegalMoveVoice = 1;
  game()->flags |= kCorrespondenceGame;
  Drag(kE2, kE5);
  ASSERT_FALSE(g_status.empty());
  EXPECT_EQ(g_status.back(), "Takeback your last move or Reset Board before proceeding.");
  submitted = 3;  // the game holds fewer moves than were sent
  Drag(kE2, kE5);
  EXPECT_NE(g_status.back(), "Takeback your last move or Reset Board before proceeding.");
  EXPECT_EQ(announced, 0);
  TheAppSettings()->illegalMoveVoice = 0;
  TheBoardWindowHooks().correspondenceMoveCount = {};
  Services().AnnounceMove = {};
}

// The grave accent turns the 3D statistics on and off once the user has
// unlocked everything; before that it is a typed character like any other.
TEST_F(MoveEntry, TheGraveAccentTogglesTheStatisticsWhenUnlocked) {
  const bool before = FrameStatisticsShown();
  window_->OnChar('`');
  EXPECT_EQ(FrameStatisticsShown(), before);
  WriteProfileString(UserIniPath(), "settings", "UnlockStuff", "1");
  window_->OnChar('`');
  EXPECT_NE(FrameStatisticsShown(), before);
  EXPECT_TRUE(TheMoveEntryState().typedText.empty());
  window_->OnChar('`');
  EXPECT_EQ(FrameStatisticsShown(), before);
  WriteProfileString(UserIniPath(), "settings", "UnlockStuff", "0");
}

}  // namespace
}  // namespace qv
