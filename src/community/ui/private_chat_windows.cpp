/*
 * Keeps the private chat windows and carries lines between them and the community front. One
 * shared object holds the peer table and the windows, and a table slot and its window have the
 * same index. An incoming tell is classified, finds or opens its window and is added there; a
 * typed line is shown and sent to the peer the table names at that moment. ResetPrivateChats sets
 * the owner and the mode, so it has to run before windows are opened. Closing a window hides it;
 * CloseAllChatWindows destroys it.
 */
#include "community/ui/private_chat_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QVBoxLayout>
#include <array>

#include "community/private_chat_table.h"
#include "community/ui/community_front.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// Windows are QPointers because the owner, their Qt parent, may delete them first; a bound slot
// can therefore have a null window, which OpenPrivateChat fills again.
struct PrivateChats {
  PrivateChatTable table;
  std::array<QPointer<PrivateChatWindow>, kPrivateChatSlots> windows;
  QPointer<QWidget> owner;
};

// The GUI thread's alone (checked in the check build).
PrivateChats& Chats() {
  QV_ASSERT_GUI_THREAD();
  static PrivateChats chats;
  return chats;
}

// The hook is looked up at each call, so a hook set later is still found. Without one, everybody
// counts as not connected.
PrivateChatTable::IsConnected Connected() {
  return [](std::uint16_t id) {
    const auto& connected = TheCommunityFront().isPlayerConnected;
    return connected && connected(id);
  };
}

PrivateChatTable::FindPlayer Finder() {
  return [](const std::string& name, const std::string& second) {
    const auto& find = TheCommunityFront().findPlayerId;
    return find ? find(name, second) : kNoChatPeer;
  };
}

// Kind 1 carries a typed line, kind 2 the typing marker and the ignored answer. Without the hook
// the text is dropped.
void SendPrivate(std::uint16_t id, int kind, const std::string& text) {
  if (const auto& send = TheCommunityFront().sendPrivateChat) send(id, kind, text);
}

// Shows a window without taking the focus from where the user types.
void ShowQuietly(QWidget* window) {
  // The attribute is set for this one show() and taken back, so that a later opening by the user
  // can activate the window.
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  window->show();
  window->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

// Replaces what stands in the input and sends it from there; an empty text leaves a half-typed
// line alone.
void PutInitialText(PrivateChatWindow* window, const std::string& text) {
  if (text.empty()) return;
  window->Input()->setText(QString::fromStdString(text));
  window->SendInput();
}

}  // namespace

PrivateChatWindow::PrivateChatWindow(QWidget* parent, int tableSlot)
    : ChatWindowBase(parent, -1, 0), tableSlot_(tableSlot) {
  typing_ = new QLabel(this);
  typing_->setObjectName("control4053");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(chatList_, 1);
  layout->addWidget(input_);
  layout->addWidget(typing_);
  setMinimumHeight(200);
  move(0, 200);
  // The timer runs for the window's whole life, also while it is hidden.
  connect(&typingTimer_, &QTimer::timeout, this, [this] { TypingStep(); });
  typingTimer_.start(kTypingTickMs);
}

// Asked anew at each tick and each send, not stored, because the table may find the peer under
// another id or not at all.
std::uint16_t PrivateChatWindow::PeerId() const {
  return Chats().table.PeerOf(tableSlot_, Connected(), Finder());
}

// A window can be reused for another peer, so the former peer's lines, label and typing state must
// all go.
void PrivateChatWindow::Rebind(const std::string& name) {
  setWindowTitle(QString::fromStdString(name));
  ClearLines();
  typing_->clear();
  indicator_ = TypingIndicator{};
}

void PrivateChatWindow::OnPeerLine(std::string_view text, std::string_view name, bool info) {
  const std::int64_t now = ChatClockMs();
  // The marker travels as ordinary text and must be caught before AddLine, or it would appear as a
  // line of chat.
  if (text == kTypingMarkerText) {
    // Only while the peer is connected: a late marker of one who left
    // names nobody.
    const PrivateChatSlot& slot = Chats().table.Slot(tableSlot_);
    if (!Connected()(slot.playerId)) return;
    indicator_.MarkerSeen(now);
    typing_->setText(QString::fromStdString(slot.name) + " is typing");
    return;
  }
  AddLine(text, name, info);
  indicator_.LineSeen(now);
}

void PrivateChatWindow::TypingStep() {
  const std::uint16_t peer = PeerId();
  if (peer == kNoChatPeer) return;
  const TypingIndicator::StepResult step =
      indicator_.Step(ChatClockMs(), input_->text().toStdString());
  // The typing label is cleared from here, when Step says so; the same step decides whether our
  // own marker is due.
  if (step.clearLabel) typing_->clear();
  if (step.sendMarker) SendPrivate(peer, 2, kTypingMarkerText);
}

// False without the hook as well as in connection state 0.
bool PrivateChatWindow::CanSend() const {
  const CommunityFront& front = TheCommunityFront();
  return front.connectionState && front.connectionState() != 0;
}

void PrivateChatWindow::Send(const std::string& text) {
  // A peer who is not there gets nothing; the line is not shown either.
  const std::uint16_t peer = PeerId();
  if (peer == kNoChatPeer) return;
  const CommunityFront& front = TheCommunityFront();
  AddLine(text, front.ownUserName ? front.ownUserName() : std::string(), false);
  SendPrivate(peer, 1, text);
}

ChatRepeatFilter& PrivateChatWindow::Filter() const {
  return LobbyFamilyFilter();
}

// Hiding keeps the lines and the slot, so a later tell or opening shows the same conversation.
void PrivateChatWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  hide();
}

// A private window keeps no place in the room's layout.
void PrivateChatWindow::moveEvent(QMoveEvent*) {}
void PrivateChatWindow::resizeEvent(QResizeEvent*) {}

void ResetPrivateChats(QWidget* owner, bool lanMode) {
  // Old windows go before the new owner is set, since they belong to the former one.
  CloseAllChatWindows();
  PrivateChats& chats = Chats();
  chats.owner = owner;
  chats.table.SetLanMode(lanMode);
}

PrivateChatWindow* OpenPrivateChat(std::uint16_t playerId, const std::string& name,
                                   const std::string& secondName, bool byPeersTell,
                                   const std::string& initialText) {
  PrivateChats& chats = Chats();
  // Taken before a window is made or shown, as that can move the focus; a QPointer, in case the
  // widget is gone by the time it gets the focus back.
  QPointer<QWidget> focused = QApplication::focusWidget();
  const PrivateChatTable::Binding binding =
      chats.table.Bind(playerId, name, secondName, Connected());
  if (binding.slot < 0) {
    // No slot was given. The note goes to the lobby chat when the player had an id; callers must
    // expect null.
    if (playerId != kNoChatPeer)
      if (LobbyChatWindow* lobby = TheLobbyChatWindow())
        lobby->AddLine(kTooManyChatsText, {}, true);
    return nullptr;
  }
  QPointer<PrivateChatWindow>& window = chats.windows[static_cast<std::size_t>(binding.slot)];
  // Two cases meet here: a fresh binding may reuse an existing window, and an older binding may
  // have lost its window. Both need Rebind, but the sound below is for a fresh binding alone.
  if (binding.fresh || window.isNull()) {
    if (window.isNull()) window = new PrivateChatWindow(chats.owner.data(), binding.slot);
    window->Rebind(chats.table.Slot(binding.slot).name);
    if (byPeersTell && binding.fresh)
      if (const auto& play = TheCommunityFront().playSound) play(CommunitySound::kChatTell);
  }
  if (byPeersTell) {
    ShowQuietly(window);
    PutInitialText(window, initialText);
    if (focused) focused->setFocus();
    return window;
  }
  // The user asked for this window to talk in it: an open one hidden behind
  // other windows comes forward, and typing goes to its input.
  window->show();
  window->raise();
  window->activateWindow();
  PutInitialText(window, initialText);
  window->Input()->setFocus();
  return window;
}

PrivateChatWindow* PrivateChatWindowOf(std::uint16_t playerId, const std::string& name,
                                       const std::string& secondName) {
  const int slot = Chats().table.SlotOfPeer(playerId, name, secondName);
  // Null means no slot for this peer, or a slot whose window is gone.
  return slot >= 0 ? Chats().windows[static_cast<std::size_t>(slot)].data() : nullptr;
}

PrivateChatWindow* PrivateChatWindowOf(std::uint16_t playerId) {
  const int slot = Chats().table.SlotOfPlayer(playerId);
  return slot >= 0 ? Chats().windows[static_cast<std::size_t>(slot)].data() : nullptr;
}

void DeliverPrivateTell(std::uint16_t senderId, const std::string& name,
                        const std::string& secondName, const std::string& text, bool info) {
  const CommunityFront& front = TheCommunityFront();
  const bool ignored = front.isIgnored && front.isIgnored(name, secondName);
  PrivateChatWindow* window = PrivateChatWindowOf(senderId, name, secondName);
  switch (ClassifyPrivateTell(text, info, ignored, window != nullptr)) {
    case PrivateTellAction::kAnswerIgnored:
      SendPrivate(senderId, 2, kMessageIgnoredText);
      return;
    case PrivateTellAction::kDrop:
      return;
    case PrivateTellAction::kTypingMarker:
      // The window is used unchecked, so ClassifyPrivateTell must give this action only when it
      // was told that a window exists.
      window->OnPeerLine(text, name, info);
      return;
    case PrivateTellAction::kLine:
      break;
  }
  if (window == nullptr) {
    window = OpenPrivateChat(senderId, name, secondName, true);
    // With no slot free the line is dropped; the lobby chat has the note.
    if (window == nullptr) return;
  }
  window->OnPeerLine(text, name, info);
  // A window the user had closed comes back with the new line in it, without taking the focus.
  if (!window->isVisible()) ShowQuietly(window);
}

void OnPrivatePeerLeft(std::uint16_t playerId) {
  if (PrivateChatWindow* window = PrivateChatWindowOf(playerId))
    window->AddLine(kPeerLeftText, {}, true);
}

void CloseAllChatWindows() {
  PrivateChats& chats = Chats();
  // The windows go before the table is reset, because they look up their peer in it by slot.
  for (QPointer<PrivateChatWindow>& window : chats.windows) {
    delete window.data();
    window = nullptr;
  }
  chats.table.Reset();
}

// Hidden windows count too.
int PrivateChatWindowCount() {
  int count = 0;
  for (const QPointer<PrivateChatWindow>& window : Chats().windows)
    if (!window.isNull()) ++count;
  return count;
}

}  // namespace qv
