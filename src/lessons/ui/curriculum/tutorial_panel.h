// The tutorial proposal panel (window slot 45): the recommender's proposal as
// a sentence beside a blinking picture, and one button that starts the
// proposed tutorial. It serves the play room's Assisted Mode and the
// academy's guided tutorials; made once at start-up and shown or hidden
// through the room layout.
#pragma once

#include <QWidget>
#include <string>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"
#include "game/game_events.h"

class QLabel;
class QPushButton;

namespace qv {

struct GameRecord;

// The two pictures of the panel's blink, from the skin.
inline constexpr char kTutorialPanelPicture0[] = "TUTORIAL_PANEL_0";
inline constexpr char kTutorialPanelPicture1[] = "TUTORIAL_PANEL_1";

class TutorialPanel : public QWidget {
 public:
  explicit TutorialPanel(QWidget* parent);
  ~TutorialPanel() override;

  // A game event of the current game (the play room's panel follows it).
  void OnGameEvent(GameEvent event, GameRecord* game);
  // A piece picked up on the play room's board (its board byte).
  void OnPieceLifted(GameRecord* game, int piece);
  // Puts a new proposal sentence on show; the same sentence again changes nothing.
  void TakeProposal(const std::string& sentence);
  void SetButtonText(const std::string& text);
  // "Jump to tutorial" pressed.
  void Jump();
  // The close box: asks whether to leave the panel's mode.
  void AskToClose();

  std::string ShownText() const { return shown_; }
  QString Sentence() const;
  QPushButton* Button() const { return button_; }
  int ImageIndex() const { return image_; }
  bool Blinking() const { return blinkTimer_ >= 0; }
  // One blink tick (the timer's).
  void BlinkTick();
  // Moves the panel, frame and caption, inside the main window.
  void KeepInsideMainWindow();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  void ShowNewText();

  QLabel* text_ = nullptr;
  QPushButton* button_ = nullptr;
  std::string shown_;
  std::string new_;
  int image_ = 0;
  int blinkCount_ = 0;
  int blinkTimer_ = -1;
  GameEventSubscription gameEvents_;
};

// Start-up and shutdown: 0, or -1 without a main window.
int CreateTutorialPanel();
void DestroyTutorialPanel();
TutorialPanel* TheTutorialPanel();

// The recommender's hooks filled with the windows and rooms, the hooks of the
// shell, the game layer and the board window filled with the recommender.
void InstallTutorialRecommender();

}  // namespace qv
