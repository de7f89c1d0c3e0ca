// The clan chat window: the chat room of the members of the user's clan. It
// is made on demand (the Clan info window's Clan chat button, or the first
// line of the clan that arrives while it is closed), carries the clan's name
// as caption, and lists the members who are connected. Its lines travel as
// lobby lines marked with the clan's id (online/lobby_messages.h) and show at
// once to their sender; a line comes only to the members of that clan, and
// the lobby chat window shows none of them. Closing it only hides it. What
// it knows of the clan comes from `ClanChatSource`, which the clan windows
// fill. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "community/ui/chat_windows.h"

class QLabel;
class QListWidget;

namespace qv {

inline constexpr int kClanChatLimit = 234;

struct ClanChatSource {
  std::function<std::int32_t()> ownClanId;  // -1: no clan
  std::function<std::string()> ownClanName;
  std::function<std::vector<std::string>()> ownClanMembers;
};
ClanChatSource& TheClanChatSource();

class ClanChatWindow final : public ChatWindowBase {
 public:
  explicit ClanChatWindow(QWidget* parent);

  // The connected members of the own clan, by name.
  void RefillMembers();
  QListWidget* Members() const { return members_; }
  std::int32_t ClanId() const { return clanId_; }
  void SetClan(std::int32_t clanId, const std::string& name);

 protected:
  bool CanSend() const override;
  void Send(const std::string& text) override;
  ChatRepeatFilter& Filter() const override;
  // Hidden by its close box; it keeps no place of its own in the room's
  // layout, so that of the in-game chat stays as it was.
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::int32_t clanId_ = -1;
  QListWidget* members_ = nullptr;
};

ClanChatWindow* TheClanChatWindow();
// Without a clan nothing happens. The window of the own clan is shown
// (unless keepHidden) with its members refilled; made first when there is
// none, or turned to the own clan when it showed another. keepHidden only
// refreshes a window that exists; without a clan an open window's member
// list is emptied.
void OpenClanChatWindow(QWidget* owner, bool keepHidden);
void CloseClanChatWindow();
// A lobby line: true when it is a clan chat line at all (the lobby shows
// none); a line for the own clan is shown in the clan chat window, opened
// first when it is closed.
bool DeliverClanChatLine(QWidget* owner, const std::string& name, const std::string& text,
                         bool info);

}  // namespace qv
