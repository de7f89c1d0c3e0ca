// The private chat windows: one conversation with one player of the lobby
// each, at most 128 at a time (community/private_chat_table.h binds each to
// its peer). A window is opened by a tell from the peer, by the Player
// List's "Private chat" command, or by the program; closing it only hides
// it, and all of them are destroyed together when the room is left. Under
// the input line a label says "<name> is typing" while the peer's typing
// markers keep coming; while the user types, a marker goes to the peer
// about every four seconds (chat_send_rules.h, TypingIndicator). A tell
// from an ignored player opens nothing and is answered with one
// information line "Message ignored". Main thread only.
#pragma once

#include <QTimer>
#include <cstdint>
#include <string>
#include <string_view>

#include "community/chat_send_rules.h"
#include "community/private_chat_table.h"
#include "community/ui/chat_windows.h"

class QLabel;

namespace qv {

inline constexpr const char* kPeerLeftText = "Player disconnected";
inline constexpr const char* kTooManyChatsText =
    "No more private chats can be opened: close the conversation with a player who left.";
inline constexpr int kTypingTickMs = 100;

class PrivateChatWindow final : public ChatWindowBase {
 public:
  PrivateChatWindow(QWidget* parent, int tableSlot);

  int TableSlot() const { return tableSlot_; }
  // The peer's id now, kNoChatPeer when he is not connected.
  std::uint16_t PeerId() const;
  // A line from the peer; the typing marker only shows the label.
  void OnPeerLine(std::string_view text, std::string_view name, bool info);
  // One step of the typing timer (every 100 ms while the window exists).
  void TypingStep();
  // A new peer took the slot: caption and empty conversation.
  void Rebind(const std::string& name);
  QLabel* TypingLabel() const { return typing_; }
  QTimer* TypingTimer() { return &typingTimer_; }

 protected:
  bool CanSend() const override;
  void Send(const std::string& text) override;
  ChatRepeatFilter& Filter() const override;
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  int tableSlot_;
  QLabel* typing_ = nullptr;
  TypingIndicator indicator_;
  QTimer typingTimer_;
};

// The table anew and empty, its windows owned by owner; lanMode: a peer is
// his name and address, else his name alone.
void ResetPrivateChats(QWidget* owner, bool lanMode);
// Opens or shows the window of a player. A newly bound window is emptied.
// Opened by a peer's tell it sounds the tell (once bound) and shows without
// taking the focus from where the user types; opened by the user it comes
// to the front with its input focused. An initial text is sent as if typed.
// Null when all 128 windows belong to connected players: the lobby chat
// window then says so.
PrivateChatWindow* OpenPrivateChat(std::uint16_t playerId, const std::string& name,
                                   const std::string& secondName, bool byPeersTell,
                                   const std::string& initialText = {});
// The window of a player id whose names are still those given; null when none.
PrivateChatWindow* PrivateChatWindowOf(std::uint16_t playerId, const std::string& name,
                                       const std::string& secondName);
// The window bound to a player id, whoever he is now.
PrivateChatWindow* PrivateChatWindowOf(std::uint16_t playerId);
// A private tell as it arrives from the lobby channel.
void DeliverPrivateTell(std::uint16_t senderId, const std::string& name,
                        const std::string& secondName, const std::string& text, bool info);
// The player left: his window, when he has one, says so.
void OnPrivatePeerLeft(std::uint16_t playerId);
void CloseAllChatWindows();
int PrivateChatWindowCount();

}  // namespace qv
