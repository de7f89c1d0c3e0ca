#include <gtest/gtest.h>
#include <QApplication>
#include <QWidget>
#include <memory>
#include <thread>
#include <vector>

#include "platform/qt/app_event.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// A tool window that records the private messages it gets, in a shared log.
class Panel : public QWidget {
 public:
  Panel(int slot, std::vector<std::pair<int, std::uint32_t>>* log) : slot_(slot), log_(log) {}
  bool event(QEvent* event) override {
    if (event->type() == AppMessageEvent::EventType()) {
      auto* message = static_cast<AppMessageEvent*>(event);
      log_->emplace_back(slot_, message->id());
      lastWParam = message->wParam();
      message->setResult(slot_ == answeringSlot ? 1 : 0);
      return true;
    }
    return QWidget::event(event);
  }
  std::uintptr_t lastWParam = 0;
  int answeringSlot = -1;

 private:
  int slot_;
  std::vector<std::pair<int, std::uint32_t>>* log_;
};

class WindowTableTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetWindowTable();
    InstallWindowTableBackend();
    WindowTableHooks hooks;
    hooks.currentRoom = [] { return CurrentLayoutIndex(); };
    SetWindowTableHooks(hooks);
  }
  void TearDown() override {
    for (int slot = 0; slot < kWindowSlotCount; ++slot) {
      WindowLayoutCommand(kLayoutForgetWindow, slot, 0);
      SetWindowSlot(slot, {});
    }
    SetWindowTableHooks({});
    SetWindowTableBackend({});
  }
  Panel* AddPanel(int slot) {
    panels.push_back(std::make_unique<Panel>(slot, &log));
    RegisterWindow(slot, panels.back().get());
    return panels.back().get();
  }
  void SetRect(int room, int slot, int left, int top, int right, int bottom, int visible) {
    SlotLayout& s = RoomLayoutRecord(room)->slots[static_cast<std::size_t>(slot)];
    s.left = left;
    s.top = top;
    s.right = right;
    s.bottom = bottom;
    s.visible = visible;
  }

  std::vector<std::pair<int, std::uint32_t>> log;
  std::vector<std::unique_ptr<Panel>> panels;
};

TEST_F(WindowTableTest, BroadcastReachesSlotsFourToFiftyOneInOrderAndSkipsEmptyOnes) {
  AddPanel(0);  // the frame and the room window never hear a broadcast
  AddPanel(1);
  AddPanel(51);
  Panel* board = AddPanel(4);
  AddPanel(8)->answeringSlot = 8;
  std::vector<int> receiverCalls;
  SetWindowSlot(20, [&](std::uint32_t, std::uintptr_t, std::intptr_t) {
    receiverCalls.push_back(20);
    return std::intptr_t{0};
  });
  EXPECT_TRUE(BroadcastToPanels(WM_QV_GAMECHANGED, GameEventCode(kEventMovePlayed), 0, false));
  EXPECT_EQ(log, (std::vector<std::pair<int, std::uint32_t>>{
                     {4, WM_QV_GAMECHANGED}, {8, WM_QV_GAMECHANGED}, {51, WM_QV_GAMECHANGED}}));
  EXPECT_EQ(receiverCalls, std::vector<int>{20});
  EXPECT_EQ(board->lastWParam, static_cast<std::uintptr_t>(kEventMovePlayed));
  EXPECT_EQ(WindowBySlot(30), nullptr);
  EXPECT_EQ(SendToWindowSlot(30, WM_QV_GAMECHANGED, 0, 0), 0);

  // A posted broadcast arrives only when the main thread takes its messages.
  log.clear();
  BroadcastToPanels(WM_QV_APPACTIVATE, 1, 0, true);
  EXPECT_TRUE(log.empty());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(WindowTableTest, AWorkerThreadsBroadcastIsCarriedOutOnTheMainThread) {
  AddPanel(10);
  std::thread worker(
      [] { BroadcastToPanels(WM_QV_GAMECHANGED, GameEventCode(kEventJumpEnded), 0, false); });
  worker.join();
  EXPECT_TRUE(log.empty());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(log, (std::vector<std::pair<int, std::uint32_t>>{{10, WM_QV_GAMECHANGED}}));
}

TEST_F(WindowTableTest, ShowKindsFollowTheVisibleAndHiddenWhileModalFlags) {
  Panel* panel = AddPanel(8);
  struct Step {
    int kind;
    int visible;
    int hiddenWhileModal;
    bool shown;
  };
  // Starting hidden: 13 does nothing on a window never hidden while modal.
  const Step steps[] = {
      {kShowAgain, 0, 0, false},          {kShowShow, 1, 0, true},
      {kShowHideWhileModal, 1, 1, false}, {kShowToggle, 1, 0, true},
      {kShowToggle, 0, 0, false},         {kShowHideWhileModal, 0, 0, false},
      {kShowToggle, 1, 0, true},          {kShowHideWhileModal, 1, 1, false},
      {kShowAgain, 1, 0, true},           {kShowHide, 0, 0, false},
  };
  for (const Step& step : steps) {
    ShowWindowSlot(8, step.kind);
    const SlotLayout& s = RoomLayoutRecord(0)->slots[8];
    EXPECT_EQ(s.visible, step.visible) << "kind " << step.kind;
    EXPECT_EQ(s.hiddenWhileModal, step.hiddenWhileModal) << "kind " << step.kind;
    EXPECT_EQ(panel->isVisible(), step.shown) << "kind " << step.kind;
    EXPECT_EQ(IsWindowSlotShown(8), step.shown);
  }
  int value = -1;
  WindowLayoutCommand(kLayoutWriteValue, 8, 7);
  WindowLayoutCommand(kLayoutReadValue, 8, &value);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(WindowLayoutCommand(kLayoutOpCount, 8, 0), 0);
  WindowPlace place{10, 20, 300, 200};
  WindowLayoutCommand(kLayoutStoreRect, 8, &place);
  MessageRect rect;
  WindowLayoutCommand(kLayoutReadRect, 8, &rect);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right, 310);
  EXPECT_EQ(rect.bottom, 220);
  // Data of another type than the operation takes counts as none: a number
  // is never taken for a rectangle or a window, nor a rectangle for a number.
  WindowLayoutCommand(kLayoutReadValue, 8, &rect);
  WindowLayoutCommand(kLayoutReadShown, 8, &place);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(place.x, 10);
  WindowLayoutCommand(kLayoutStoreRect, 8, 12345);
  WindowLayoutCommand(kLayoutReplaceWindow, 8, 1);
  rect = MessageRect{};
  WindowLayoutCommand(kLayoutReadRect, 8, &rect);
  EXPECT_EQ(rect.right, 310);
  EXPECT_EQ(rect.bottom, 220);
  EXPECT_EQ(WindowBySlot(8), panel);
}

TEST_F(WindowTableTest, ApplyingARoomLayoutPlacesInheritsAndHides) {
  Panel* status = AddPanel(8);
  Panel* captured = AddPanel(9);
  Panel* course = AddPanel(41);
  Panel* news = AddPanel(33);
  // Room 1 has places for its windows; room 5 has none and inherits them.
  SetRect(1, 8, 100, 100, 300, 400, 1);
  SetRect(1, 9, 400, 100, 600, 200, 0);
  SetRect(1, 41, 50, 50, 150, 150, 1);
  SetRect(1, 33, 60, 60, 160, 160, 1);
  RoomLayoutRecord(1)->slots[8].value = 1;
  RoomLayoutRecord(5)->slots[8].visible = 1;
  RoomLayoutRecord(5)->slots[9].visible = 1;

  EXPECT_EQ(ApplyRoomLayout(1), 0);
  EXPECT_TRUE(status->isVisible());
  EXPECT_FALSE(captured->isVisible());
  // The place is the window's with its frame.
  EXPECT_EQ(status->frameGeometry(), QRect(100, 100, 200, 300));
  // WM_QV_LAYOUT 3 to every tool window before placing, 0 after to the slot of value 1.
  EXPECT_EQ(status->lastWParam, 0u);
  EXPECT_EQ(captured->lastWParam, 3u);

  ApplyRoomLayout(5);
  EXPECT_TRUE(status->isVisible());
  EXPECT_TRUE(captured->isVisible());
  EXPECT_EQ(captured->pos(), QPoint(400, 100));

  // All hidden in a room: every tool window goes.
  RoomLayoutRecord(5)->allHidden = 1;
  ApplyRoomLayout(1);
  ApplyRoomLayout(5);
  EXPECT_FALSE(status->isVisible());
  ShowWindowSlot(8, kShowShow);  // showing one clears the flag
  EXPECT_EQ(RoomLayoutHeader(5), 0);

  // The academy shows only its course window and the news window.
  RoomLayoutRecord(4)->slots[8].visible = 1;
  RoomLayoutRecord(4)->slots[41].visible = 1;
  RoomLayoutRecord(4)->slots[33].visible = 1;
  ApplyRoomLayout(1);  // the academy takes its places from the game room
  ApplyRoomLayout(4);
  EXPECT_FALSE(status->isVisible());
  EXPECT_TRUE(course->isVisible());
  EXPECT_TRUE(news->isVisible());
  EXPECT_EQ(ApplyRoomLayout(19), 19);
  EXPECT_EQ(CurrentLayoutIndex(), 4);
}

TEST_F(WindowTableTest, HideAllTogglesTheRoomsFlagAndBringsTheWindowsBack) {
  Panel* status = AddPanel(8);
  Panel* pocket = AddPanel(43);
  SetRect(0, 8, 0, 0, 100, 100, 1);
  SetRect(0, 43, 0, 0, 100, 100, 1);
  ApplyRoomLayout(0);
  EXPECT_TRUE(status->isVisible());
  EXPECT_FALSE(pocket->isVisible());  // its command is greyed: no Pocket window
  EXPECT_EQ(ToggleToolWindows(), 1);
  EXPECT_FALSE(status->isVisible());
  EXPECT_EQ(RoomLayoutRecord(0)->slots[8].hiddenWhileModal, 1);
  EXPECT_EQ(ToggleToolWindows(), 0);
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(RoomLayoutRecord(0)->slots[43].visible, 0);
}

// The layout gives a tool window's place with its frame. The window system
// frames a window only once it is shown, and then the frame, not the client
// area, fills the place: nothing reaches past the main window's edge.
TEST_F(WindowTableTest, AToolWindowsFrameFillsThePlaceTheLayoutGivesIt) {
  Panel* panel = AddPanel(8);
  SetRect(1, 8, 700, 60, 1000, 400, 1);
  ApplyRoomLayout(1);
  QCoreApplication::processEvents();
  ASSERT_TRUE(panel->isVisible());
  ASSERT_NE(panel->frameGeometry().size(), panel->size()) << "the platform draws no frame";
  EXPECT_EQ(panel->frameGeometry(), QRect(700, 60, 300, 340));
  // Placed again once framed, it goes straight to its place.
  SetRect(2, 8, 100, 80, 350, 300, 1);
  ApplyRoomLayout(2);
  EXPECT_EQ(panel->frameGeometry(), QRect(100, 80, 250, 220));
  panel->hide();
}

TEST_F(WindowTableTest, MovingTheFrameTakesAlongTheToolWindowsInsideIt) {
  QWidget frame;
  RegisterWindow(kMainFrameSlot, &frame);
  Panel* inside = AddPanel(8);
  Panel* outside = AddPanel(9);
  SetRect(0, kMainFrameSlot, 100, 100, 600, 600, 1);
  SetRect(0, 8, 150, 150, 250, 250, 1);
  SetRect(0, 9, 700, 100, 800, 200, 1);
  inside->move(150, 150);
  outside->move(700, 100);
  OnMainWindowMoved(QRect(130, 90, 500, 500), false);
  EXPECT_EQ(inside->pos(), QPoint(180, 140));
  EXPECT_EQ(outside->pos(), QPoint(700, 100));
  MessageRect main;
  WindowLayoutCommand(kLayoutReadFrameRect, kMainFrameSlot, &main);
  EXPECT_EQ(main.left, 130);
  EXPECT_EQ(main.right, 630);
  // The frame's own windows keep their places with it, wherever they stand.
  SetRect(0, kBoardSlot, 100, 140, 500, 540, 1);
  SetRect(0, 5, 0, 0, 0, 0, 0);
  OnMainWindowMoved(QRect(140, 100, 500, 500), false);
  MessageRect board;
  WindowLayoutCommand(kLayoutReadFrameRect, kBoardSlot, &board);
  EXPECT_EQ(board.left, 110);
  EXPECT_EQ(board.top, 150);
  EXPECT_EQ(board.right, 510);
  EXPECT_EQ(board.bottom, 550);
  EXPECT_EQ(RoomLayoutRecord(0)->slots[5].right, 0);  // an empty place stays empty
  EXPECT_EQ(inside->pos(), QPoint(190, 150));
  // A size change goes to the room window instead.
  MessageRect roomRect{-1, -1, -1, -1};
  WindowTableHooks hooks;
  hooks.setRoomRect = [&](const MessageRect& rect) { roomRect = rect; };
  SetWindowTableHooks(hooks);
  frame.resize(400, 300);
  OnMainWindowMoved(QRect(140, 100, 400, 300), true);
  EXPECT_EQ(roomRect.right, 400);
  EXPECT_EQ(roomRect.bottom, 300);
  EXPECT_EQ(inside->pos(), QPoint(190, 150));
  // Dragging the left edge moves the frame and sizes it at once: the window
  // system tells of the move first, but it is a resize, and the tool windows
  // stay where they are.
  roomRect = MessageRect{-1, -1, -1, -1};
  frame.resize(350, 300);
  OnMainWindowMoved(QRect(190, 100, 350, 300), false);
  EXPECT_EQ(inside->pos(), QPoint(190, 150));
  EXPECT_EQ(roomRect.right, 350);
  WindowLayoutCommand(kLayoutReadFrameRect, kMainFrameSlot, &main);
  EXPECT_EQ(main.left, 190);
  EXPECT_EQ(main.right, 540);
}

// Every tool window stands inside the main window's client area (the room
// window): shown from the layout, shown without a place, or placed by a room's
// layout made for a larger desktop; and it follows the area when the frame is
// sized, the panels right of the board keeping to the right edge.
TEST_F(WindowTableTest, ToolWindowsStayInsideTheClientAreaAndFollowItsSize) {
  QWidget frame;
  frame.setGeometry(100, 100, 600, 500);
  auto* room = new QWidget(&frame);
  room->setGeometry(0, 40, 600, 460);
  frame.show();
  RegisterWindow(kMainFrameSlot, &frame);
  RegisterWindow(kRoomSlot, room);
  const QRect client(room->mapToGlobal(QPoint(0, 0)), room->size());
  ApplyRoomLayout(1);

  Panel* status = AddPanel(8);       // a place reaching past the right edge
  Panel* annotation = AddPanel(20);  // no place at all, somewhere off the screen
  Panel* course = AddPanel(41);      // a place below the frame
  SetRect(1, 8, client.right() - 200, client.top(), client.right() + 160, client.top() + 200, 0);
  annotation->move(-500, -500);
  ShowWindowSlot(8, kShowShow);
  ShowWindowSlot(20, kShowToggle);
  QCoreApplication::processEvents();
  for (Panel* panel : {status, annotation}) {
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(client.contains(panel->frameGeometry())) << panel->frameGeometry().x();
  }
  EXPECT_EQ(status->frameGeometry().right(), client.right());
  MessageRect stored;
  WindowLayoutCommand(kLayoutReadFrameRect, 8, &stored);
  EXPECT_EQ(stored.right, client.right() + 1) << "the layout keeps the fitted place";

  SetRect(2, 41, client.left() + 10, client.bottom() - 50, client.left() + 210,
          client.bottom() + 250, 1);
  SetRect(2, 8, client.right() - 200, client.top(), client.right() + 1, client.top() + 200, 1);
  ApplyRoomLayout(2);
  QCoreApplication::processEvents();
  EXPECT_TRUE(client.contains(course->frameGeometry()));
  EXPECT_EQ(course->frameGeometry().bottom(), client.bottom());
  // A window that places itself at its layout's place (the academy's
  // tutorial windows) is kept inside too.
  Panel* tutorial = AddPanel(30);
  SetRect(2, 30, client.left() + 40, client.bottom() - 100, client.left() + 300,
          client.bottom() + 300, 0);
  ASSERT_TRUE(PlaceWindowFromLayout(tutorial, 30));
  tutorial->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(client.contains(tutorial->frameGeometry()));
  tutorial->hide();
  // A window that will not shrink to its place is moved in by its real
  // height: its bottom at the client's bottom, not below it.
  Panel* curriculum = AddPanel(31);
  curriculum->setMinimumSize(200, 300);
  SetRect(2, 31, client.left() + 40, client.top() + 200, client.left() + 300, client.top() + 300,
          0);
  ShowWindowSlot(31, kShowShow);
  QCoreApplication::processEvents();
  EXPECT_TRUE(client.contains(curriculum->frameGeometry()));
  EXPECT_GE(curriculum->height(), 300);
  curriculum->hide();

  // Maximised, or any larger: the right-hand panel keeps to the right edge.
  frame.resize(900, 700);
  room->resize(900, 660);
  OnMainWindowMoved(frame.frameGeometry(), true);
  QCoreApplication::processEvents();
  const QRect larger(room->mapToGlobal(QPoint(0, 0)), room->size());
  EXPECT_EQ(status->frameGeometry().right(), larger.right());
  EXPECT_EQ(status->frameGeometry().width(), 201);
  EXPECT_TRUE(larger.contains(course->frameGeometry()));
  for (Panel* panel : {status, annotation, course})
    panel->hide();
}

}  // namespace
}  // namespace qv
