// The ladder windows of the online room: the Ladders page of the Competition
// List (tab 4), the Ladder info window (one at a time) and the Create New
// Ladder wizard. The client's ladders are one `CLadderList`, merged from each
// getladders reply (a known ladder takes every changed field, its players
// kept); the ladder of the info window is `SelectedLadderId`. The windows ask
// the web host through `LadderWebRequests` (the program fills it with the web
// client, tests with fakes); every answer of the host is shown with its text.
// Main thread only.
#pragma once

#include <QDialog>
#include <QWidget>
#include <QWizard>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "competition/competition_lists.h"
#include "competition/ladder_rows.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace qv {

inline constexpr int kLaddersListControl = 4014;
inline constexpr int kLadderJoinButton = 5463;
inline constexpr int kLadderInfoButton = 5476;
inline constexpr int kLadderPlayersControl = 4010;
inline constexpr int kLadderChallengeButton = 5477;
inline constexpr int kLadderChallengeAllButton = 5478;
inline constexpr int kLadderViewPlayerButton = 8;
inline constexpr int kLadderInfoJoinButton = 9;

using LadderReply = std::function<void(const std::string& answer)>;

struct LadderWebRequests {
  std::function<void(LadderReply)> list;                        // getladders
  std::function<void(int ladderId, LadderReply)> info;          // getladderinfo
  std::function<void(int ladderId, LadderReply)> join;          // joinladder
  std::function<void(int rp, int length, LadderReply)> create;  // createladder
  std::function<std::string()> ownName;
  std::function<bool()> loggedIn;
  std::function<std::int64_t()> now;  // the server's clock
  std::function<bool()> inTournamentArea;
  // A notice for the user (the online messages).
  std::function<void(const std::string&)> showMessage;
  // A player's lobby state (0 idle ... 6 offline); empty or -1: not online.
  std::function<int(const std::string& name)> lobbyState;
  // The player's online statistics; empty: the button stays greyed.
  std::function<void(const std::string& name)> viewPlayer;
  // A ladder game offered to one player, or to every member; empty: the
  // button stays greyed. True when the window may close.
  std::function<bool(int ladderId, const std::string& opponent)> challenge;
  std::function<bool(int ladderId)> challengeAll;
};
LadderWebRequests& TheLadderWebRequests();

// The session controller's ladders and the one the info window shows.
CLadderList& TheLadderList();
std::int32_t& SelectedLadderId();

class LadderInfoWindow;

class LaddersPage : public QWidget {
 public:
  explicit LaddersPage(QWidget* parent);

  void Request();  // getladders
  void Fill(const std::string& reply);
  void ClickColumn(int column);
  void JoinSelected();
  void OpenInfo();

  QTreeWidget* List() const { return list_; }
  QPushButton* JoinButton() const { return join_; }
  QPushButton* InfoButton() const { return info_; }
  // The ladder ids in the order shown.
  const std::vector<std::int32_t>& Rows() const { return rows_; }

 private:
  void Rebuild();
  void UpdateButtons();
  std::int32_t SelectedRowLadder() const;

  QTreeWidget* list_ = nullptr;
  QPushButton* join_ = nullptr;
  QPushButton* info_ = nullptr;
  std::vector<std::int32_t> rows_;
  int sortColumn_ = 4;
  bool ascending_ = true;
};

// Dialog 10134: the players of the selected ladder by the host's ranking.
class LadderInfoWindow : public QDialog {
 public:
  explicit LadderInfoWindow(QWidget* parent);

  void Request();  // getladderinfo for the selected ladder
  // A getladderinfo reply: fills the ladder's players; the window shows
  // them when the reply is for its ladder.
  void TakeReply(const std::string& reply);
  void Fill();
  void ClickColumn(int column);
  // The right-click menu of the row shown at that index: "View Profile for"
  // the player (greyed while he is offline) and "Challenge" him (as the
  // Challenge player button allows); the user's own row offers only his
  // profile. Null for no row.
  std::unique_ptr<QMenu> RowMenu(int row);
  // A command of that menu: the menu's row becomes the selected one and the
  // button of that command acts on it.
  void MenuCommand(int command);
  // The buttons' actions on the selected row; a challenge that goes ahead
  // closes the window.
  void ViewSelectedPlayer();
  void ChallengeSelectedPlayer();
  void ChallengeAllPlayers();

  QTreeWidget* List() const { return list_; }
  QLabel* NameLabel() const { return name_; }
  QPushButton* Button(int control) const;

 private:
  void UpdateButtons();
  std::string SelectedName() const;
  bool MayChallenge(const LadderPlayerView& player) const;

  QTreeWidget* list_ = nullptr;
  QLabel* name_ = nullptr;
  QPushButton* challenge_ = nullptr;
  QPushButton* challengeAll_ = nullptr;
  QPushButton* view_ = nullptr;
  QPushButton* join_ = nullptr;
  std::vector<LadderPlayerView> rows_;
  int sortColumn_ = 0;
  bool ascending_ = true;
  int menuRow_ = -1;
};
// The open info window, or null.
LadderInfoWindow* OpenLadderInfoWindow();

// Dialog 200: three pages (registration, length, summary); Create sends
// createladder with the codes of the choices.
class CreateLadderWizard : public QWizard {
 public:
  explicit CreateLadderWizard(QWidget* parent);

  std::int64_t RegistrationSeconds() const;  // 0 unlimited
  std::int64_t LengthSeconds() const;
  // The last page's check: sends the request (the wizard then closes).
  bool SendCreate();

  QRadioButton* Defined() const { return defined_; }
  QRadioButton* Unlimited() const { return unlimited_; }
  QComboBox* Period() const { return period_; }
  QRadioButton* Length(int index) const { return lengths_[index]; }
  QLabel* Summary(int line) const { return summary_[line]; }

 protected:
  void initializePage(int id) override;

 private:
  QRadioButton* defined_ = nullptr;
  QRadioButton* unlimited_ = nullptr;
  QComboBox* period_ = nullptr;
  QRadioButton* lengths_[3] = {};
  QLabel* summary_[3] = {};
};

}  // namespace qv
