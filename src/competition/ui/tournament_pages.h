// The tournament windows of the online room: the Tournaments page of the
// Competition List (tab 3), the Tournament info window (one at a time), the
// Insert password box of a private tournament and the Create New Tournament
// wizard. The client's tournaments are one `CTournamentList`, merged from
// each gettournaments reply; the tournament of the info window is
// `SelectedTournamentId`, the one of the user's next game the watched
// match's. The windows ask the web host through `TournamentWebRequests`
// (the program fills it with the web client, tests with fakes); every
// answer of the host is shown with its text, and a password travels only
// for a private tournament. Main thread only.
#pragma once

#include <QDialog>
#include <QWidget>
#include <QWizard>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "competition/competition_lists.h"
#include "competition/match_watch.h"
#include "competition/tournament_rows.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QTreeWidget;

namespace qv {

inline constexpr int kTournamentsListControl = 5505;
inline constexpr int kTournamentJoinButton = 5463;
inline constexpr int kTournamentInfoButton = 5476;
inline constexpr int kTournamentPlayersControl = 4010;
inline constexpr int kTournamentScheduleControl = 4012;
inline constexpr int kTournamentChangeViewButton = 5512;
inline constexpr int kTournamentViewPlayerButton = 8;
inline constexpr int kTournamentJoinGameButton = 5513;
// The Tournaments page's right-click menu.
inline constexpr int kTournamentMenuJoin = 5484;
inline constexpr int kTournamentMenuInfo = 5483;

using TournamentReply = std::function<void(const std::string& answer)>;

// What createtournament sends; startDelay in seconds from now.
struct TournamentCreateRequest {
  int type = 1;
  int timeType = 0;
  int minutesPerGame = 1;
  std::int64_t startDelay = 600;
  int minRating = 0;
  int maxRating = 0;
  int slots = 8;
  std::string password;  // empty unless the tournament is private
  // In the tournament area, the current folder's index among the area's
  // folders (the host opens the tournament's games there); -1 elsewhere.
  int requestedLobby = -1;
};

struct TournamentWebRequests {
  std::function<void(TournamentReply)> list;              // gettournaments
  std::function<void(int id, TournamentReply)> players;   // gettournamentplayers
  std::function<void(int id, TournamentReply)> schedule;  // gettournamentschedule
  std::function<void(int id, const std::string& password, TournamentReply)> join;
  std::function<void(const TournamentCreateRequest&, TournamentReply)> create;
  std::function<void()> requestNextGame;  // getnextgame for any tournament
  std::function<void()> joinGame;         // "Join game": to the scheduled game
  std::function<std::string()> ownName;
  std::function<bool()> loggedIn;
  std::function<std::int64_t()> now;  // the host's clock
  std::function<OwnRatings()> ownRatings;
  std::function<bool()> unlockAll;
  std::function<bool()> inTournamentArea;
  // The current folder's index among the folders of its kind (empty: 0).
  std::function<int()> currentLobbyIndex;
  // A notice for the user (the online messages).
  std::function<void(const std::string&)> showMessage;
  // A Yes/No question (a wrong password: try again?); empty: no.
  std::function<bool(const std::string&)> ask;
  // The password a private tournament asks for; false when cancelled.
  std::function<bool(std::string& password)> askPassword;
  // A player's online statistics; empty: the button stays greyed.
  std::function<void(const std::string& name)> viewPlayer;
  std::function<bool(const std::string& name)> isOnline;
};
TournamentWebRequests& TheTournamentWebRequests();

CTournamentList& TheTournamentList();
std::int32_t& SelectedTournamentId();
// The user's next game as the host scheduled it, watched on every tick.
ScheduledMatchState& TheScheduledMatch();

// gettournaments' reply merged into the list (a refusal changes nothing);
// the open page and info window show it.
void TakeTournamentsReply(const std::string& reply);
// jointournament for the selected tournament, asking a private one's
// password first.
void JoinSelectedTournament();
bool CanJoinListedTournament(const TournamentRecord& t);

class TournamentsPage : public QWidget {
 public:
  explicit TournamentsPage(QWidget* parent);

  void Request();  // gettournaments
  void Rebuild();
  void ClickColumn(int column);
  void JoinSelected();
  void OpenInfo();
  // The right-click menu of the row shown at that index, whose tournament
  // becomes the menu's target: "Join this tournament" (greyed unless it may
  // be joined) and "View tournament info". Null for no row.
  std::unique_ptr<QMenu> RowMenu(int row);
  // A command of that menu, on its target (the buttons act on the selected
  // row and forget the target).
  void MenuCommand(int command);

  QTreeWidget* List() const { return list_; }
  QPushButton* JoinButton() const { return join_; }
  QPushButton* InfoButton() const { return info_; }
  // The tournament ids in the order shown, and each row's icon.
  const std::vector<std::int32_t>& Rows() const { return rows_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void UpdateButtons();
  std::int32_t SelectedRowTournament() const;
  void OpenInfoWindow(std::int32_t id);

  QTimer* refresh_ = nullptr;
  std::int32_t menuTarget_ = -1;
  QTreeWidget* list_ = nullptr;
  QPushButton* join_ = nullptr;
  QPushButton* info_ = nullptr;
  std::vector<std::int32_t> rows_;
  int sortColumn_ = 3;
  bool ascending_ = true;
};

// Dialog 10137: one tournament's settings, standings and schedule.
class TournamentInfoWindow : public QDialog {
 public:
  explicit TournamentInfoWindow(QWidget* parent);

  void Request();  // gettournamentplayers for the selected tournament
  void TakePlayersReply(const std::string& reply);
  void TakeScheduleReply(const std::string& reply);
  void RefreshTexts();
  void FillPlayers();
  void FillSchedule();
  void ChangeView();
  void ClickColumn(bool schedule, int column);

  QTreeWidget* Players() const { return players_; }
  QTreeWidget* Schedule() const { return schedule_; }
  QLabel* Value(int index) const { return values_[static_cast<std::size_t>(index)]; }
  QPushButton* Button(int control) const;
  bool ShowingSchedule() const { return showingSchedule_; }

 private:
  void UpdateButtons();

  std::array<QLabel*, 6> values_{};
  QTreeWidget* players_ = nullptr;
  QTreeWidget* schedule_ = nullptr;
  QPushButton* changeView_ = nullptr;
  QPushButton* join_ = nullptr;
  QPushButton* viewPlayer_ = nullptr;
  QPushButton* joinGame_ = nullptr;
  std::vector<TournamentPlayerEntry> playerRows_;
  std::vector<TournamentScheduleView> gameRows_;
  bool showingSchedule_ = false;
  int playerColumn_ = 0;
  bool playerAscending_ = true;
  int gameColumn_ = 5;
  bool gameAscending_ = true;
};
TournamentInfoWindow* OpenTournamentInfoWindow();
void CloseTournamentInfoWindow();

// Dialog 10135: six pages (kind, pace, time control, start, slots and
// ratings, summary with Private and the password). Each page's choices
// are kept per tournament kind, pace or rating category while the wizard
// is open; the last page's check sends createtournament.
class CreateTournamentWizard : public QWizard {
 public:
  explicit CreateTournamentWizard(QWidget* parent);

  // The choices as they would be sent.
  TournamentCreateRequest Request() const;
  // The checks of the page being left (the wizard's validatePage).
  bool CheckStart();
  bool CheckRatings();
  bool CheckPassword();
  bool SendCreate();

  QRadioButton* Type(int index) const { return types_[static_cast<std::size_t>(index)]; }
  QRadioButton* Pace(int index) const { return paces_[static_cast<std::size_t>(index)]; }
  QRadioButton* TimeControl(int index) const { return controls_[static_cast<std::size_t>(index)]; }
  QSpinBox* Days() const { return days_; }
  QSpinBox* Hours() const { return hours_; }
  QSpinBox* Minutes() const { return minutes_; }
  QSpinBox* Slots() const { return slots_; }
  QSpinBox* MinRating() const { return minRating_; }
  QSpinBox* MaxRating() const { return maxRating_; }
  QCheckBox* Private() const { return private_; }
  QLineEdit* Password() const { return password_; }
  QLineEdit* Confirmation() const { return confirmation_; }
  QLabel* Summary(int line) const { return summary_[static_cast<std::size_t>(line)]; }

 protected:
  void initializePage(int id) override;
  void cleanupPage(int id) override;
  bool validateCurrentPage() override;

 private:
  int TypeChoice() const;
  int PaceChoice() const;
  int Category() const;
  void StorePage(int id);

  // The choices kept while the wizard is open.
  std::array<int, 2> controlIndex_{};
  std::array<std::array<int, 3>, 2> delay_{};  // minutes, hours, days per pace
  std::array<int, 2> slotChoice_{};
  std::array<std::array<int, 2>, 3> ratingRange_{};
  OwnRatings own_;

  std::array<QRadioButton*, 2> types_{};
  std::array<QRadioButton*, 2> paces_{};
  std::array<QRadioButton*, 6> controls_{};
  QSpinBox* days_ = nullptr;
  QLabel* daysLabel_ = nullptr;  // shown with the days, for daily rounds only
  QSpinBox* hours_ = nullptr;
  QSpinBox* minutes_ = nullptr;
  QLabel* startsAt_ = nullptr;
  QSpinBox* slots_ = nullptr;
  QSpinBox* minRating_ = nullptr;
  QSpinBox* maxRating_ = nullptr;
  QLabel* limits_ = nullptr;
  QCheckBox* private_ = nullptr;
  QLineEdit* password_ = nullptr;
  QLineEdit* confirmation_ = nullptr;
  std::array<QLabel*, 5> summary_{};
};

}  // namespace qv
