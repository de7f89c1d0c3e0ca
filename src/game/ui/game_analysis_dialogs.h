// The Game Analysis command: the "Analysis Time" dialog asks for the seconds
// per move, then "Game Analysis In Progress" runs the mentor's analysis of the
// current game and shows how far it got.
#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>

#include "board/board_view.h"
#include "platform/guid.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace qv {

struct GameRecord;

// Dialog 136 "Analysis Time": seconds per move in spin edit 5250 (1 to 999,
// default 10); OK 1, Cancel 2.
class AnalysisTimeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AnalysisTimeDialog(QWidget* owner);
  QSpinBox* Spin() const { return spin_; }
  // The seconds after OK, 0 after Cancel.
  int Seconds() const { return result() == QDialog::Accepted ? seconds_ : 0; }

 private:
  QSpinBox* spin_ = nullptr;
  int seconds_ = 0;
};

// Dialog 137 "Game Analysis In Progress": the text 5251 with the percentage,
// a progress bar and Cancel (2). It starts the analysis of the game when it
// is made; Started() says whether it did (the dialog is then done already).
// While it runs, the board takes no input and follows only the analysis's
// steps through the game.
class GameAnalysisProgressDialog : public QDialog {
  Q_OBJECT

 public:
  GameAnalysisProgressDialog(GameRecord* game, int seconds, QWidget* owner);
  ~GameAnalysisProgressDialog() override;

  bool Started() const { return started_; }
  // 5 finished, 6 cancelled, 0 failed; -1 while running.
  int Outcome() const { return outcome_; }
  QLabel* Text() const { return text_; }
  QProgressBar* Bar() const { return bar_; }
  QPushButton* CancelButton() const { return cancel_; }
  bool BuildingText() const { return buildingText_; }

  void reject() override;

 protected:
  bool event(QEvent* event) override;

 private:
  void Progress(int code, int percent);
  void End(int outcome);

  GameGuid guid_{};
  QLabel* text_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* cancel_ = nullptr;
  BoardView* view_ = nullptr;
  BoardEventHandler savedHandler_ = nullptr;
  std::intptr_t savedHandlerData_ = 0;
  bool started_ = false;
  bool buildingText_ = false;
  int outcome_ = -1;
};

// The command: 1 when the analysis dialogs ran, 0 when refused or cancelled.
int RunGameAnalysis();
// The window that waits for the analysis's end (the post-game analysis): it
// is posted the analysis-progress message with 5 or 6 once, then forgotten.
void SetAnalysisWaitingWindow(QObject* window);

// Fills the analysis's hooks and the Game Analysis commands.
void InstallGameAnalysisUi();

}  // namespace qv
