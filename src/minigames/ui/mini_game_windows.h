// The mini-games room's three tool windows, made with the other tool windows
// at start-up and placed by the room's layout: the "Mini Game Info Panel"
// (slot 47: the game's name, its level and four rows of label and value that
// the running game fills), the "Mini Games Tutorial" window (slot 48: the
// stage's text and its "Next" button, which blinks while a stage waits for
// it) and the "Mini Games Description" window (slot 49: the chosen game's
// rules). Each close box hides its window and takes the check off its Windows
// command. Main thread only.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qv {

// Controls, named "control<id>".
inline constexpr int kInfoNameControl = 5897;
inline constexpr int kInfoLevelControl = 5906;
inline constexpr int kInfoFirstValueControl = 5898;  // rows 1..4: 5898..5901
inline constexpr int kInfoFirstLabelControl = 5902;  // rows 1..4: 5902..5905
inline constexpr int kTutorialTextControl = 1007;
inline constexpr int kTutorialNextButton = 5416;
inline constexpr int kDescriptionTextControl = 5919;
// The two commands the tutorial window takes for Vezu De Zavor: back one
// stage, and the current stage again.
inline constexpr int kTutorialStepBack = 5467;
inline constexpr int kTutorialStageAgain = 5918;

class MiniGameInfoPanel : public QWidget {
  Q_OBJECT
 public:
  explicit MiniGameInfoPanel(QWidget* parent);
  ~MiniGameInfoPanel() override;
  QLabel* control(int id) const;

 protected:
  bool event(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
};

class MiniGameTutorialWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MiniGameTutorialWindow(QWidget* parent);
  ~MiniGameTutorialWindow() override;
  QPlainTextEdit* text() const { return text_; }
  QPushButton* next() const { return next_; }
  // Blinking: every 300 ms the button's text alternates between " " and
  // "Next"; stopping puts "Next" back.
  void setBlinking(bool on);
  bool blinking() const { return blink_.isActive(); }
  // One blink step (the timer's; tests call it).
  void blinkStep();

 protected:
  bool event(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QPlainTextEdit* text_ = nullptr;
  QPushButton* next_ = nullptr;
  QTimer blink_;
};

class MiniGameDescriptionWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MiniGameDescriptionWindow(QWidget* parent);
  ~MiniGameDescriptionWindow() override;
  QPlainTextEdit* text() const { return text_; }

 protected:
  bool event(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QPlainTextEdit* text_ = nullptr;
};

// Made once with the tool windows (registered in their slots, hidden until
// the layout shows them) and destroyed with them.
void CreateMiniGameWindows(QWidget* parent);
void DestroyMiniGameWindows();
MiniGameInfoPanel* TheMiniGameInfoPanel();
MiniGameTutorialWindow* TheMiniGameTutorialWindow();
MiniGameDescriptionWindow* TheMiniGameDescriptionWindow();

// The info panel: the name of the current game type (" " for none), the
// level, a row 1..4 (other rows do nothing), everything hidden.
void ShowMiniGameName();
void ShowMiniGameLevel(int level);
void SetMiniGameInfoRow(int row, const std::string& label, const std::string& value);
void HideMiniGameInfo();
// The tutorial window's text and blinking; the description window's text.
void SetMiniGameTutorialText(const std::string& text);
void SetMiniGameNextBlinking(bool blink);
void SetMiniGameDescription(const std::string& text);

// What "Next" and the two stepping commands do; the room fills it.
using TutorialCommand = std::function<void(int command)>;
void SetTutorialCommandHandler(TutorialCommand handler);
// "Next" (5416) or one of the two stepping commands given to the window.
void TutorialWindowCommand(int command);

// The name of a game type 7..10; "" for others.
std::string MiniGameName(int type);

}  // namespace qv
