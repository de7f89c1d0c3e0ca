// The Competition List: the tool window of the online and LAN rooms in which
// the user finds games (WindowTable slot 22, command 40055 shows and hides
// it). A tab frame: in the LAN room one tab, "Games"; in the online room the
// Online Games page and the five web lists, whose pages come with the online
// service and stay greyed until then. Under the tabs two labels count the
// games in progress and the open ones. While the window is minimised, a
// friend's new game makes its caption icon blink. The rest of the program
// tells it what changed with WM_QV_REFRESHLISTS (a code and a session id)
// and WM_QV_ONLINEEVENT (a code; 9 with the Get game choice). Main thread
// only.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "competition/session_row.h"

class QLabel;
class QTabWidget;
class QTimer;

namespace qv {

class CCChallengesPage;
class CCGamesPage;
class GamesPage;
class LaddersPage;
class LeaguePage;
class TournamentsPage;

inline constexpr int kCompetitionListSlot = 22;
inline constexpr int kTabControl = 5475;
inline constexpr int kInProgressLabel = 4013;
inline constexpr int kOpenGamesLabel = 4015;
inline constexpr int kCompetitionTabs = 6;
inline constexpr int kAnnouncedSlots = 20;

// WM_QV_REFRESHLISTS codes the Games page acts on.
inline constexpr int kRefreshSessionAdded = 4;
inline constexpr int kRefreshSessionRemoved = 5;
inline constexpr int kRefreshSessionChanged = 6;
inline constexpr int kRefreshInvitation = 11;
// WM_QV_ONLINEEVENT codes.
inline constexpr int kEventJoinSelected = 8;
inline constexpr int kEventFindGame = 9;
inline constexpr int kEventTaskDone = 10;
inline constexpr int kEventLoggedOut = 128;
inline constexpr int kEventLobbySwitch = 144;

class CompetitionListWindow : public QWidget {
 public:
  CompetitionListWindow(bool serviceMode, QWidget* parent);
  ~CompetitionListWindow() override;

  GamesPage* Games() const { return games_; }
  // The correspondence pages (online room only, else null).
  CCGamesPage* CCGames() const { return ccGames_; }
  CCChallengesPage* CCChallenges() const { return ccChallenges_; }
  LaddersPage* Ladders() const { return ladders_; }
  LeaguePage* League() const { return league_; }
  TournamentsPage* Tournaments() const { return tournaments_; }
  QTabWidget* Tabs() const { return tabs_; }
  int CurrentTab() const { return currentTab_; }
  bool ServiceMode() const { return serviceMode_; }
  // Shows a tab's page; refused while a network command runs, for a tab out
  // of range (only 0 on a LAN) and for the current one.
  bool SelectTab(int tab);
  void UpdateCounts();
  // The user moved to another lobby folder: the web lists that follow the
  // folder (the correspondence games and challenges with their page counts,
  // the ladders, the clans) are asked again, shown or not.
  void AskFolderListsAgain();
  // The refresh timer's step at a tick count in milliseconds: the current
  // tab's list is asked again at most once every 15 seconds (at once on the
  // first step), so that a correspondence game's row follows the moves
  // made and received while the page stays open; in the tournament area
  // the scheduled game is asked for too.
  void RefreshTick(std::uint32_t nowMs);
  // The two messages, as their handlers.
  void RefreshLists(int code, std::int32_t id);
  void OnlineEvent(int code, const GetGameChoice* choice);

  int BlinkState() const { return blinkState_; }
  const std::array<std::int32_t, kAnnouncedSlots>& Announced() const { return announced_; }

 protected:
  bool event(QEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool RolledUp() const;
  void Announce(const SessionRow& row, bool inProgress);
  void Forget(std::int32_t sessionId);
  void Blink();
  void ShowBlink();
  // The requests that fill a tab's page.
  void RequestTab(int tab);

  bool serviceMode_;
  int currentTab_ = 0;
  QTabWidget* tabs_ = nullptr;
  GamesPage* games_ = nullptr;
  CCGamesPage* ccGames_ = nullptr;
  CCChallengesPage* ccChallenges_ = nullptr;
  LaddersPage* ladders_ = nullptr;
  LeaguePage* league_ = nullptr;
  TournamentsPage* tournaments_ = nullptr;
  QLabel* inProgress_ = nullptr;
  QLabel* openGames_ = nullptr;
  QTimer* blinkTimer_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
  std::uint32_t lastRefreshMs_ = 0;  // 0: the next step refreshes
  std::array<std::int32_t, kAnnouncedSlots> announced_{};
  int blinkState_ = 0;
};

// The window in slot 22 and the page of its first tab (null when none).
CompetitionListWindow* TheCompetitionList();
GamesPage* TheGamesPage();
// Made hidden and registered in its slot (the room places and shows it);
// destroyed when the room is left, which saves the column widths.
CompetitionListWindow* CreateCompetitionList(QWidget* owner, bool serviceMode);
void DestroyCompetitionList();

// The saved column widths, in the user's ini, section "onlineroom" in both
// modes.
void SaveCompetitionListColumns();
void RestoreCompetitionListColumns();

}  // namespace qv
