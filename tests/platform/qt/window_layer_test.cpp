#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "platform/qt/loop_control.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

// Answers every private message with id + wParam and records the order.
class Receiver : public QWidget {
 public:
  std::vector<std::uint32_t> seen;
  std::vector<int> commands;
  bool event(QEvent* event) override {
    if (event->type() == AppMessageEvent::EventType()) {
      auto* message = static_cast<AppMessageEvent*>(event);
      seen.push_back(message->id());
      message->setResult(static_cast<std::intptr_t>(message->id() + message->wParam()));
      return true;
    }
    if (event->type() == CommandEvent::EventType()) {
      commands.push_back(static_cast<CommandEvent*>(event)->command());
      static_cast<CommandEvent*>(event)->setHandled(true);
      return true;
    }
    return QWidget::event(event);
  }
};

TEST(AppMessages, SendAnswersAtOncePostArrivesInOrderAndWorkersPost) {
  Receiver receiver;
  EXPECT_EQ(SendAppMessage(&receiver, WM_QV_GAMECHANGED, 9, 0), WM_QV_GAMECHANGED + 9);
  EXPECT_EQ(SendAppMessage(nullptr, WM_QV_GAMECHANGED, 9, 0), 0);
  EXPECT_FALSE(PostAppMessage(nullptr, WM_QV_LAYOUT));
  receiver.seen.clear();
  PostAppMessage(&receiver, WM_QV_LAYOUT, 3);
  PostAppMessage(&receiver, WM_QV_LAYOUT, 0);
  std::intptr_t fromWorker = -1;
  std::thread worker([&] { fromWorker = SendAppMessage(&receiver, WM_QV_APPACTIVATE, 1, 0); });
  worker.join();
  // Nothing reached the window before the main thread took its messages.
  EXPECT_TRUE(receiver.seen.empty());
  EXPECT_EQ(fromWorker, 0);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(receiver.seen,
            (std::vector<std::uint32_t>{WM_QV_LAYOUT, WM_QV_LAYOUT, WM_QV_APPACTIVATE}));
  EXPECT_TRUE(SendCommand(&receiver, 40011));
  EXPECT_EQ(receiver.commands, std::vector<int>{40011});
}

// Fills in the rectangle of WM_QV_GETROOMRECT and records what each message
// carried, as a window that answers a request would.
class RectAnswerer : public QObject {
 public:
  int carried = 0;     // messages that carried a rectangle
  int refused = 0;     // messages whose payload was missing or of another type
  MessageRect posted;  // the last rectangle a posted message brought
  bool event(QEvent* event) override {
    if (event->type() != AppMessageEvent::EventType()) return QObject::event(event);
    auto* message = static_cast<AppMessageEvent*>(event);
    MessageRect* rect = MessagePayload<MessageRect>(*message, WM_QV_GETROOMRECT);
    if (rect == nullptr) {
      ++refused;
      return true;
    }
    ++carried;
    posted = *rect;
    *rect = {1, 2, 30, 40};
    message->setResult(1);
    return true;
  }
};

TEST(AppMessages, APayloadIsReadOnlyAsItsOwnTypeAndForItsOwnMessage) {
  RectAnswerer receiver;
  MessageRect rect;
  EXPECT_EQ(SendAppMessageWith(&receiver, WM_QV_GETROOMRECT, rect), 1);
  EXPECT_EQ(rect.right, 30);  // filled in place before the send returned
  EXPECT_EQ(rect.bottom, 40);

  // A payload of another type, an integer that once would have held an
  // address, or the right payload on another message: none reads as a rect.
  int notARect = 7;
  EXPECT_EQ(SendAppMessageWith(&receiver, WM_QV_GETROOMRECT, notARect), 0);
  EXPECT_EQ(SendAppMessage(&receiver, WM_QV_GETROOMRECT, 0, reinterpret_cast<std::intptr_t>(&rect)),
            0);
  EXPECT_EQ(SendAppMessageWith(&receiver, WM_QV_SETROOMRECT, rect), 0);
  EXPECT_EQ(notARect, 7);
  EXPECT_EQ(receiver.refused, 3);
  EXPECT_EQ(receiver.carried, 1);

  // A worker's record is posted as a copy the event owns: the worker's own
  // record may be gone by the time the main thread takes the message.
  std::intptr_t fromWorker = -1;
  std::thread worker([&] {
    MessageRect local{5, 6, 7, 8};
    fromWorker = SendAppMessageWith(&receiver, WM_QV_GETROOMRECT, local);
  });
  worker.join();
  EXPECT_EQ(fromWorker, 0);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(receiver.carried, 2);
  EXPECT_EQ(receiver.posted.left, 5);
  EXPECT_EQ(receiver.posted.bottom, 8);
}

// Runs each command inside its payload's scope, as the main frame does, and
// records the text each command read; a command the receiver runs from
// within another shows that the outer one keeps its payload.
class CommandTextReader : public QObject {
 public:
  static constexpr int kOuter = 40241;
  static constexpr int kInner = 40325;
  std::vector<std::string> read;
  bool event(QEvent* event) override {
    if (event->type() != CommandEvent::EventType()) return QObject::event(event);
    auto* command = static_cast<CommandEvent*>(event);
    const CommandPayloadScope scope(command->command(), command->payload());
    if (command->command() == kOuter) SendCommand(this, kInner);
    const std::string* text = CommandPayloadOf<std::string>(command->command());
    read.push_back(text != nullptr ? *text : "-");
    command->setHandled(true);
    return true;
  }
};

TEST(AppMessages, ACommandPayloadIsReadOnlyWhileItsCommandRunsAndAsItsOwnType) {
  CommandTextReader receiver;
  EXPECT_TRUE(SendCommandWith(&receiver, CommandTextReader::kOuter, std::string("1. e4 *")));
  // The inner command carried nothing; the outer one read its text after it.
  EXPECT_EQ(receiver.read, (std::vector<std::string>{"-", "1. e4 *"}));
  EXPECT_EQ(CommandPayloadOf<std::string>(CommandTextReader::kOuter), nullptr);

  // A payload of another type, or one read under another command, is none.
  receiver.read.clear();
  SendCommandWith(&receiver, CommandTextReader::kInner, 7);
  const std::any text = std::string("x");
  {
    const CommandPayloadScope scope(CommandTextReader::kInner, text);
    EXPECT_EQ(CommandPayloadOf<std::string>(CommandTextReader::kOuter), nullptr);
    EXPECT_EQ(CommandPayloadOf<int>(CommandTextReader::kInner), nullptr);
    ASSERT_NE(CommandPayloadOf<std::string>(CommandTextReader::kInner), nullptr);
  }
  EXPECT_EQ(CommandPayloadOf<std::string>(CommandTextReader::kInner), nullptr);
  EXPECT_EQ(receiver.read, std::vector<std::string>{"-"});

  // A worker's post carries its own copy, read when the main thread runs it.
  std::thread worker([&] {
    std::string local = "1. d4 *";
    PostCommandWith(&receiver, CommandTextReader::kInner, local);
  });
  worker.join();
  EXPECT_FALSE(PostCommandWith(nullptr, CommandTextReader::kInner, text));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(receiver.read, (std::vector<std::string>{"-", "1. d4 *"}));
}

TEST(LoopControl, QuitPostedFromAWorkerEndsTheLoopWhenTaken) {
  SetMainLoopRunning(true);
  std::thread worker([] { PostQuitMessage(3); });
  worker.join();
  EXPECT_TRUE(MainLoopRunning());
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(MainLoopRunning());
  EXPECT_EQ(QuitCode(), 3);
  SetMainLoopRunning(true);
}

class AcceleratorTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetAccelerators();
    SetAcceleratorRoomSource([this] { return room; });
    SetAcceleratorTarget(&target);
    table = {{QKeyCombination(Qt::ControlModifier, Qt::Key_N), 40001},
             {QKeyCombination(Qt::Key_F5), 40200}};
  }
  void TearDown() override { ResetAccelerators(); }
  int room = 1;
  Receiver target;
  AcceleratorTable table;
};

TEST_F(AcceleratorTest, OutOfUseAndBackOnlyInTheSameRoom) {
  SetCurrentAccelerators(&table);
  EXPECT_EQ(AcceleratorCommand(QKeyCombination(Qt::ControlModifier, Qt::Key_N)), 40001);
  EXPECT_EQ(AcceleratorCommand(QKeyCombination(Qt::Key_N)), 0);
  // General and menu-loop reasons keep their own slots.
  EXPECT_EQ(SetAcceleratorsActive(false, true), 1);
  EXPECT_EQ(CurrentAccelerators(), nullptr);
  EXPECT_EQ(SetAcceleratorsActive(false, false), 0);  // nothing in use any more
  SetAcceleratorsActive(true, false);
  EXPECT_EQ(CurrentAccelerators(), nullptr);
  SetAcceleratorsActive(true, true);
  EXPECT_EQ(CurrentAccelerators(), &table);
  // The room changed while the table was out: it stays out.
  SetAcceleratorsActive(false, false);
  room = 4;
  SetAcceleratorsActive(true, false);
  EXPECT_EQ(CurrentAccelerators(), nullptr);
}

TEST_F(AcceleratorTest, FilterTurnsKeysIntoCommandsAndEditFocusTakesThemAway) {
  static bool installed = false;
  if (!installed) InstallAcceleratorFilter(qApp);
  installed = true;
  SetCurrentAccelerators(&table);
  QWidget window;
  auto* edit = new QLineEdit(&window);
  auto* plain = new QWidget(&window);
  plain->setFocusPolicy(Qt::StrongFocus);
  window.show();
  window.activateWindow();
  plain->setFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QCoreApplication::sendEvent(plain, &press);
  EXPECT_EQ(target.commands, std::vector<int>{40200});

  // A command that is greyed: the key is taken and nothing is sent.
  SetAcceleratorCommandGate([](int command) { return command != 40200; });
  QKeyEvent again(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  EXPECT_TRUE(QCoreApplication::sendEvent(plain, &again));
  EXPECT_EQ(target.commands, std::vector<int>{40200});
  SetAcceleratorCommandGate(nullptr);

  // An edit field with the focus in the game room: no accelerators.
  edit->setFocus();
  QCoreApplication::processEvents();
  if (QApplication::focusWidget() == edit) {
    EXPECT_EQ(CurrentAccelerators(), nullptr);
    plain->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentAccelerators(), &table);
    // In the database room the edit focus leaves them alone.
    room = 8;
    edit->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentAccelerators(), &table);
  }
}

class ModalityTest : public testing::Test {
 protected:
  void SetUp() override {
    while (ModalDepth() > 0)
      SetModalState(1);
    SetOutermostModalHook([this](bool enable) { outermost.push_back(enable); });
  }
  void TearDown() override {
    ResetModalState();
    SetOutermostModalHook({});
    SetModalPauseHook({});
  }
  std::vector<bool> outermost;
};

TEST_F(ModalityTest, PhasesNestBeyondElevenLevelsAndOnlyTheOutermostTogglesTheProgram) {
  constexpr int kDepth = 25;
  for (int i = 0; i < kDepth; ++i)
    SetModalState(0);
  EXPECT_EQ(ModalDepth(), kDepth);
  EXPECT_EQ(outermost, std::vector<bool>{false});
  for (int i = 0; i < kDepth; ++i)
    SetModalState(1);
  EXPECT_EQ(ModalDepth(), 0);
  EXPECT_EQ(outermost, (std::vector<bool>{false, true}));
  SetModalState(1);  // unpaired leave: nothing happens
  EXPECT_EQ(ModalDepth(), 0);
  EXPECT_EQ(outermost.size(), 2u);
  EXPECT_EQ(ActiveModalWindow(), nullptr);
}

TEST_F(ModalityTest, ResetRepairsAnUnpairedEnter) {
  SetModalState(0);
  SetModalState(0);
  ResetModalState();
  EXPECT_EQ(ModalDepth(), 0);
  EXPECT_EQ(outermost, (std::vector<bool>{false, true}));
}

TEST_F(ModalityTest, NestedDialogsRestoreThePauseEveryTime) {
  // The pause flag as the engine answer queue keeps it.
  bool paused = false;
  int pauses = 0;
  SetModalPauseHook([&](ModalPauseRule) -> std::function<void()> {
    ++pauses;
    const bool previous = paused;
    paused = true;
    return [&paused, previous] { paused = previous; };
  });
  QDialog outer;
  QDialog inner(&outer);
  int innerDepth = 0;
  bool pausedInside = false;
  QTimer::singleShot(0, &outer, [&] {
    QTimer::singleShot(0, &inner, [&] {
      innerDepth = ModalDepth();
      pausedInside = paused;
      inner.accept();
    });
    RunModalDialog(&inner, true);
    outer.reject();
  });
  EXPECT_EQ(RunModalDialog(&outer, true), QDialog::Rejected);
  EXPECT_EQ(innerDepth, 2);
  EXPECT_TRUE(pausedInside);
  EXPECT_EQ(pauses, 2);
  EXPECT_FALSE(paused);
  EXPECT_EQ(ModalDepth(), 0);
  EXPECT_EQ(outermost, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace qv
