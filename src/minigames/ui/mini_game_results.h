// The result windows of the mini-games: a level won ("<game> - Victory") or
// lost ("<game> - Defeated"), each with its message, the level's figures and
// its buttons: Next Level (Finish after the last level) or Retry, and Quit.
// Modeless, owned by the main frame; at most one per game and outcome is open.
// The buttons' work is the rules' (MiniGameNextLevel, MiniGameRetry,
// MiniGameQuit); tests give their own answers through SetResultActions.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;

namespace qv {

inline constexpr int kResultDefeat = 0;
inline constexpr int kResultVictory = 2;

struct ResultActions {
  std::function<bool(int type)> nextLevel;
  std::function<bool(int type)> retry;
  std::function<void()> quit;
  std::function<bool(int type)> allLevelsWon;
  // The level's figures shown under the message: (label, value) rows.
  std::function<std::vector<std::pair<std::string, std::string>>(int type, int outcome)> figures;
  // A random number for the choice of the victory message.
  std::function<int()> random;
};
void SetResultActions(ResultActions actions);
ResultActions& TheResultActions();

class MiniGameResultDialog : public QDialog {
  Q_OBJECT
 public:
  MiniGameResultDialog(int type, int outcome, QWidget* parent);
  int type() const { return type_; }
  int outcome() const { return outcome_; }
  QLabel* message() const { return message_; }
  QPushButton* mainButton() const { return main_; }
  QPushButton* quitButton() const { return quit_; }
  // The buttons' work (also what a click does).
  void onMain();
  void onQuit();

 protected:
  void reject() override;  // Escape and the close box: as Quit

 private:
  int type_;
  int outcome_;
  QLabel* message_ = nullptr;
  QPushButton* main_ = nullptr;
  QPushButton* quit_ = nullptr;
};

// Opens the result window of a game type (7..10) for an outcome; an open one
// of the same game and outcome is closed first.
MiniGameResultDialog* OpenMiniGameResult(int type, int outcome);
// Closes every open result window.
void CloseResultDialogs();
// The open result windows (tests).
std::vector<MiniGameResultDialog*> OpenResultDialogs();

}  // namespace qv
