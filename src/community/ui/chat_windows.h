// The chat windows of the online and LAN rooms. The in-game chat window
// (WindowTable slot 20, command 40054) carries the conversation of a game
// session and lists the members who watch it; the lobby chat window (slot
// 21, command 40195) carries the lobby's conversation and, with the online
// service, a pane of announcements above it behind a divider that keeps
// each side at least 30 pixels and whose ratio is kept in the user's
// settings. Both are tool windows made when a room is entered and destroyed
// when it is left; closing one only hides it. A line typed into the input
// line goes out under the send rules (community/chat_send_rules.h) through
// the community front; received lines come in with AddLine. Main thread
// only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "community/chat_send_rules.h"

class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QSplitter;
class QToolButton;

namespace qv {

class ChatLinesModel;

inline constexpr int kGameChatSlot = 20;
inline constexpr int kLobbyChatSlot = 21;
inline constexpr int kChatMinWidth = 400;
inline constexpr int kAnnouncementPaneMin = 30;
inline constexpr double kDefaultLobbyChatRatio = 4.0;

// What the two windows share: the chat list, the input line and sending.
class ChatWindowBase : public QWidget {
 public:
  // Composes, wraps to the chat list's width and adds one message; the list
  // follows the new line while it shows the end.
  void AddLine(std::string_view text, std::string_view name, bool info);
  // Sends what the input line holds (the Send button, Enter).
  void SendInput();
  void ClearLines();

  QLineEdit* Input() const { return input_; }
  QListView* ChatList() const { return chatList_; }
  ChatLinesModel* Lines() const { return lines_; }

 protected:
  ChatWindowBase(QWidget* parent, int slot, int command);
  // Whether a line may go now (the session or the connection is there).
  virtual bool CanSend() const = 0;
  virtual void Send(const std::string& text) = 0;
  // The repeat filter of the window's family.
  virtual ChatRepeatFilter& Filter() const = 0;
  void AddToList(ChatLinesModel* model, QListView* list, std::string_view text,
                 std::string_view name, bool info);
  QListView* MakeList(ChatLinesModel* model);

  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

  int slot_;
  int command_;
  ChatLinesModel* lines_ = nullptr;
  QListView* chatList_ = nullptr;
  QLineEdit* input_ = nullptr;
};

class GameChatWindow final : public ChatWindowBase {
 public:
  explicit GameChatWindow(QWidget* parent);

  // "Spectators:", or "Students:" during a lesson.
  void SetSpectatorLabel(bool lesson);
  // The members who watch: name and whether he is ignored; sorted by name.
  void SetMembers(const std::vector<std::pair<std::string, bool>>& members);
  // A new game session: both lists empty.
  void ClearLists();
  QListWidget* Members() const { return members_; }
  QLabel* MembersLabel() const { return membersLabel_; }
  // The voice switch: on or off, and the members are told which.
  void ToggleVoice();
  QToolButton* VoiceButton() const { return voice_; }

 protected:
  bool CanSend() const override;
  void Send(const std::string& text) override;
  ChatRepeatFilter& Filter() const override;
  // Hiding the window ends the voice chat.
  void hideEvent(QHideEvent* e) override;

 private:
  QToolButton* voice_ = nullptr;
  QLabel* membersLabel_ = nullptr;
  QListWidget* members_ = nullptr;
};

class LobbyChatWindow final : public ChatWindowBase {
 public:
  LobbyChatWindow(QWidget* parent, bool serviceMode);
  ~LobbyChatWindow() override;

  // An announcement line (shown only with the online service).
  void AddAnnouncement(std::string_view text);
  // A line from the lobby; one from an ignored player is dropped.
  void OnLobbyLine(const std::string& name, const std::string& secondName, std::string_view text,
                   bool info);
  // The divider: the chat list's height over the pane's.
  double Ratio() const { return ratio_; }
  QSplitter* Divider() const { return divider_; }
  QListView* Announcements() const { return announcements_; }
  // The ratio in the user's settings ("px_lobby_chat_ratio").
  void SaveRatio() const;

 protected:
  bool CanSend() const override;
  void Send(const std::string& text) override;
  ChatRepeatFilter& Filter() const override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void ApplyRatio();
  void DividerMoved();

  bool serviceMode_;
  double ratio_ = kDefaultLobbyChatRatio;
  bool applying_ = false;
  QSplitter* divider_ = nullptr;
  ChatLinesModel* announcementLines_ = nullptr;
  QListView* announcements_ = nullptr;
};

// The repeat filter the in-game and the clan chat windows share.
ChatRepeatFilter& GameFamilyFilter();
// The repeat filter the lobby and the private windows share.
ChatRepeatFilter& LobbyFamilyFilter();
// The community front's clock, else the program's steady clock (ms).
std::int64_t ChatClockMs();

// The windows of the room entered last; null when there is none.
GameChatWindow* TheGameChatWindow();
LobbyChatWindow* TheLobbyChatWindow();
void CreateChatWindows(QWidget* owner, bool serviceMode);
void DestroyChatWindows();
// The divider ratio as the settings hold it: a number, 0 for other text.
double ReadLobbyChatRatio();

}  // namespace qv
