// The correspondence windows of the online room: the CC Games and CC
// Challenges pages of the Competition List (tabs 1 and 2), the Create CC
// game window (slot 44) and the CC end-of-game window. The pages ask the
// web host for their rows through `CCWebRequests` (the program fills it
// with the web client, tests with fakes) and build them from the replies;
// every refusal the host sends is shown with its text. Main thread only.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "community/list_cache_replies.h"
#include "competition/cc_play.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace qv {

inline constexpr int kCCGamesListControl = 5642;
inline constexpr int kCCChallengesListControl = 5647;
inline constexpr int kCCSubmitButton = 5875;
inline constexpr int kCCJoinButton = 5463;
inline constexpr int kCCPageLabel = 5650;
inline constexpr int kCCProfileButton = 5464;
inline constexpr int kCreateCCGameSlot = 44;
inline constexpr int kCreateCCGameButton = 5651;
inline constexpr int kCCGamesPerPage = 10;

using CCReply = std::function<void(const std::string& answer)>;

struct CCWebRequests {
  std::function<void(int page, const std::string& sortColumn, bool descending, CCReply)> games;
  std::function<void(int page, const std::string& sortColumn, bool descending, CCReply)> challenges;
  std::function<void(const std::string& table, CCReply)> pageCount;
  std::function<void(int challengeId, CCReply)> join;
  // The challenge of the Create CC game window; opponent empty for an open one.
  std::function<void(const std::string& opponent, int rated, int colour, int tpm, int tb, int min,
                     int max, CCReply)>
      create;
  std::function<std::string()> ownName;
  std::function<bool()> loggedIn;
  // A refusal or a notice for the user (the program's message box).
  std::function<void(const std::string&)> showMessage;
  // A row activated on the CC Games page (reload false), or the game on the
  // board whose status the host changed (reload true); and Submit Move.
  std::function<void(const CCGameRecord&, bool reload)> openGame;
  // The user's own statistics at the head of every games list.
  std::function<void(const CCStatistics&)> ownStatistics;
  std::function<void()> submitMove;
};
CCWebRequests& TheCCWebRequests();

// The server's sort column for a key index (0 id, 1 name, 2 rating, 4 rated).
std::string CCSortColumn(int key);

class CCGamesPage : public QWidget {
 public:
  explicit CCGamesPage(QWidget* parent);

  void Request();  // the current page with the current order, and the page count
  void Fill(const std::string& reply);
  void SetPageCount(int count);
  void ClickColumn(int column);
  void Page(CCPaging::Button button);
  void EnableSubmit(bool enable);

  const std::vector<CCGameRecord>& Rows() const { return rows_; }  // in the order shown
  const CCPaging& Paging() const { return paging_; }
  int SortKey() const { return sortKey_; }
  bool Descending() const { return descending_; }
  QTreeWidget* List() const { return list_; }
  QPushButton* SubmitButton() const { return submit_; }
  QLabel* PageLabel() const { return label_; }

 private:
  QTreeWidget* list_ = nullptr;
  QPushButton* submit_ = nullptr;
  QLabel* label_ = nullptr;
  std::vector<QPushButton*> pagers_;
  std::vector<CCGameRecord> rows_;
  CCPaging paging_;
  int sortColumn_ = 0;
  int sortKey_ = 0;
  bool descending_ = false;
};

class CCChallengesPage : public QWidget {
 public:
  explicit CCChallengesPage(QWidget* parent);

  void Request();
  void Fill(const std::string& reply);
  void SetPageCount(int count);
  void ClickColumn(int column);
  void Page(CCPaging::Button button);
  // Accepts the selected challenge (never one of the user's own).
  void JoinSelected();
  // Called after a join's answer, or any change the lists should show.
  std::function<void()> changed;

  const std::vector<CCChallengeRecord>& Rows() const { return rows_; }
  const CCPaging& Paging() const { return paging_; }
  QTreeWidget* List() const { return list_; }
  QPushButton* JoinButton() const { return join_; }

 private:
  void UpdateJoin();
  QTreeWidget* list_ = nullptr;
  QPushButton* join_ = nullptr;
  QLabel* label_ = nullptr;
  std::vector<QPushButton*> pagers_;
  std::vector<CCChallengeRecord> rows_;
  CCPaging paging_;
  int sortColumn_ = 0;
  int sortKey_ = 0;
  bool descending_ = false;
};

// The last choices of the Create CC game window, kept in the user ini as
// [onlineroom] default_ccchallenge "rated colour tpm tb min max".
struct CCChallengeChoices {
  int rated = 1;
  int colour = 0;  // 0 the user plays White
  int timePerMove = 3;
  int timeBank = 7;
  int minRating = 0;
  int maxRating = 3000;
};
CCChallengeChoices ReadCCChallengeChoices(const std::string& text);
std::string WriteCCChallengeChoices(const CCChallengeChoices& choices);

class CreateCCGameWindow : public QWidget {
 public:
  CreateCCGameWindow(QWidget* parent, std::string iniPath);
  ~CreateCCGameWindow() override;

  // The next challenge goes to this player only (a rematch, a player picked
  // from the players list); empty: an open challenge.
  void SetOpponent(const std::string& name);
  const std::string& Opponent() const { return opponent_; }
  CCChallengeChoices Choices() const;
  void Send();
  void SaveChoices();
  QPushButton* SendButton() const { return send_; }

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  std::string iniPath_;
  std::string opponent_;
  QComboBox* rated_ = nullptr;
  QComboBox* colour_ = nullptr;
  QSpinBox* min_ = nullptr;
  QSpinBox* max_ = nullptr;
  QSpinBox* tpm_ = nullptr;
  QSpinBox* tb_ = nullptr;
  QPushButton* send_ = nullptr;
};

// The CC Challenge Profile window: the choices of a challenge profile, opened
// by the challenges page's hidden button. It keeps nothing: its Save button
// does nothing.
class CCChallengeProfileWindow : public QDialog {
 public:
  explicit CCChallengeProfileWindow(QWidget* parent);
};

// The CC end-of-game window: the result, Rematch, OK, Leave board and Save
// game. At most one is open.
class CCGameOverWindow : public QDialog {
 public:
  CCGameOverWindow(QWidget* parent, const QString& result);
  std::function<void()> rematch;
  std::function<void()> leaveBoard;
  std::function<void()> saveGame;
};

}  // namespace qv
