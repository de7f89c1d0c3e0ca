// The clan windows of the online room: the League page of the Competition
// List (tab 5), the Clan info window (one at a time) and the Create My Clan
// and Modify Clan Information dialogs. The client's clans are one
// `CClanList`, merged from each getclans reply (a known clan takes every
// changed field, its members kept); the user's own clan is the one the reply
// flags, and its members are asked at once for the clan chat. The windows
// ask the web host through `ClanWebRequests` (the program fills it with the
// web client, tests with fakes). Every clan action's answer is shown with
// its text when it answers the latest action, and the clans are asked again
// whatever it was. Main thread only.
#pragma once

#include <QDialog>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "competition/clan_rows.h"
#include "competition/competition_lists.h"
#include "competition/ui/list_page_parts.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace qv {

inline constexpr int kLeagueListControl = 5557;
inline constexpr int kClanJoinButton = 5463;
inline constexpr int kClanInfoButton = 5476;
inline constexpr int kClanMembersControl = 4010;
inline constexpr int kClanFoundationLabel = 5562;
inline constexpr int kClanLeagueLabel = 5563;
inline constexpr int kClanChatButton = 5565;
inline constexpr int kClanEditButton = 5566;
inline constexpr int kClanBanishButton = 5567;
inline constexpr int kClanManagerButton = 5568;
inline constexpr int kClanViewPlayerButton = 8;
inline constexpr int kClanNameEdit = 5559;
inline constexpr int kClanDescriptionEdit = 5560;
inline constexpr int kClanSendButton = 5447;
// The League page's right-click menu.
inline constexpr int kClanMenuJoinOrLeave = 5484;
inline constexpr int kClanMenuInfo = 5483;
// Rated online games a user needs to found a clan.
inline constexpr int kClanExperienceGames = 100;

using ClanReply = std::function<void(const std::string& answer)>;

struct ClanWebRequests {
  std::function<void(ClanReply)> list;               // getclans
  std::function<void(int clanId, ClanReply)> info;   // getclaninfo
  std::function<void(int clanId, ClanReply)> join;   // joinclan
  std::function<void(int clanId, ClanReply)> leave;  // leaveclan
  std::function<void(const std::string& name, const std::string& description, ClanReply)> create;
  std::function<void(int clanId, const std::string& description, ClanReply)> modify;
  std::function<void(int clanId, const std::string& newManager, ClanReply)> changeManager;
  std::function<void(int clanId, const std::string& banished, ClanReply)> banish;
  // The manager's invitation, kept by the host as his approval of the
  // player's join.
  std::function<void(int clanId, const std::string& invited, ClanReply)> invite;
  std::function<std::string()> ownName;
  std::function<bool()> loggedIn;
  std::function<bool()> inTournamentArea;
  // Rated online games of the user (the create check); empty: enough.
  std::function<int()> ratedGames;
  // The date text of a server time.
  std::function<std::string(std::int64_t)> dateText;
  // A notice for the user (the online messages).
  std::function<void(const std::string&)> showMessage;
  // A Yes/No question; yes runs only on the user's Yes.
  std::function<void(const std::string& text, std::function<void()> yes)> ask;
  // Whether the player is connected to the lobby.
  std::function<bool(const std::string& name)> isOnline;
  // The player's online statistics; empty: the button stays greyed.
  std::function<void(const std::string& name)> viewPlayer;
  // A private chat with the player (to ask a clan's manager to join).
  std::function<void(const std::string& name)> privateMessage;
  // The clan chat window: opened, or told the own clan or its members
  // changed (keepHidden true only refreshes an open window).
  std::function<void(bool keepHidden)> clanChat;
};
ClanWebRequests& TheClanWebRequests();

// The session controller's clans, the user's own (-1 none) and the one the
// info window shows.
CClanList& TheClanList();
std::int32_t& OwnClanId();
std::int32_t& InfoClanId();
const ClanRecord* OwnClanRecord();

// getclans, merged into the list; then the own clan's members, and every
// open clan window refilled.
void RequestClans();
// A getclans reply as the list takes it (a refusal changes nothing).
void TakeClansReply(const std::string& reply);
// A getclaninfo reply: the clan's members; the info window and the clan
// chat follow.
void TakeClanInfoReply(const std::string& reply);
// The League page's action on a clan: leave it (asking first; a manager of
// other members is told he may not), join an empty one at once, or send
// the user to its manager.
void JoinOrLeaveClan(std::int32_t clanId);
// Joins the clan (the League page's empty clan, an accepted invitation);
// refused for a manager of other members.
void JoinClan(std::int32_t clanId);
// The Player List's clan invitation: offered to the manager of the own
// clan for a player who is not a member, outside the tournament area.
bool CanInviteToOwnClan(const std::string& name);
// The host's invitation first; once it is kept, sendInvitation carries the
// clan's id to the player through the lobby. A refusal is shown.
void InviteToOwnClan(const std::string& name,
                     std::function<void(std::int32_t clanId)> sendInvitation);
// Opens the Clan info window on the clan (the open one closes first).
void OpenClanInfo(std::int32_t clanId);
// The room's Create My Clan command: refused without the experience or for
// a manager of other members, else the dialog, modal.
void RunCreateClanDialog(QWidget* parent);
// Modify Clan Information for the own clan, modal.
void RunModifyClanDialog(QWidget* parent);

class LeaguePage : public QWidget {
 public:
  explicit LeaguePage(QWidget* parent);

  void Request();  // getclans
  void Rebuild();
  void ClickColumn(int column);
  void JoinOrLeaveSelected();
  void OpenInfo();
  // The right-click menu of the row shown at that index, whose clan becomes
  // the menu's target: "Leave this clan" for a member, else "Join this
  // clan", and "View clan info"; both greyed in the tournament area. Null
  // for no row.
  std::unique_ptr<QMenu> RowMenu(int row);
  // A command of that menu, on its target (the buttons act on the selected
  // row and forget the target).
  void MenuCommand(int command);

  QTreeWidget* List() const { return list_; }
  QPushButton* JoinButton() const { return join_; }
  QPushButton* InfoButton() const { return info_; }
  // The clan ids in the order shown.
  const std::vector<std::int32_t>& Rows() const { return rows_; }

 private:
  void UpdateButtons();
  std::int32_t SelectedRowClan() const;

  std::int32_t menuTarget_ = -1;

  QTreeWidget* list_ = nullptr;
  QPushButton* join_ = nullptr;
  QPushButton* info_ = nullptr;
  std::vector<std::int32_t> rows_;
  ListSortState sort_{2, 0};
};

// Dialog 10146: one clan's foundation, league record and members.
class ClanInfoWindow : public QDialog {
 public:
  explicit ClanInfoWindow(QWidget* parent);

  void Request();  // getclaninfo for the shown clan
  void Fill();
  void ClickColumn(int column);

  QTreeWidget* List() const { return list_; }
  QLabel* FoundationLabel() const { return foundation_; }
  QLabel* LeagueLabel() const { return league_; }
  QPushButton* Button(int control) const;

 private:
  void UpdateButtons();
  std::string SelectedMember() const;
  // Banish or entrust: asked first, then the window closes.
  void AskAboutMember(bool banish);

  QTreeWidget* list_ = nullptr;
  QLabel* foundation_ = nullptr;
  QLabel* league_ = nullptr;
  QPushButton* chat_ = nullptr;
  QPushButton* edit_ = nullptr;
  QPushButton* banish_ = nullptr;
  QPushButton* manager_ = nullptr;
  QPushButton* view_ = nullptr;
  std::vector<ClanMemberView> rows_;
  ListSortState sort_{2, 1};
};
// The open info window, or null.
ClanInfoWindow* OpenClanInfoWindow();

// Dialog 10145 (create) and 10147 (modify, the own clan's name shown and
// its description to edit).
class ClanDialog : public QDialog {
 public:
  ClanDialog(QWidget* parent, bool modify);

  // The default button: refuses an empty name, else sends and closes.
  bool Send();

  QLineEdit* NameEdit() const { return name_; }
  QPlainTextEdit* DescriptionEdit() const { return description_; }
  QPushButton* SendButton() const { return send_; }

 private:
  bool modify_;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* description_ = nullptr;
  QPushButton* send_ = nullptr;
};

}  // namespace qv
