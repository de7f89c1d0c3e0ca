// The Natural Language Advice window (window slot 7): the player asks the
// mentor about the current position of the current game, reads the answer,
// hears it and prints it. The window keeps no advice of its own: the answer
// is the remark of the current move (comment 4, or the start position's at
// ply 0), written by the opening book at once or by the mentor's advice task,
// which tells every panel with WM_QV_ADVICESTATE when it is done. Closing
// and opening the window again shows the stored remark.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"
#include "game/game_events.h"
#include "shell/sound/voice_requests.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace qv {

struct GameRecord;

// What the window asks of the mentor and the voice; tests put fakes here.
struct AdviceWindowHooks {
  // Starts the mentor's advice task; 0 when it cannot start.
  std::function<int(GameRecord* game, int seconds)> requestAdvice;
  // Ends a running advice task (its answer is no longer wanted).
  std::function<void(GameRecord* game)> dropAdvice;
  // Speaks a script in the mentor's voice; callback may be empty. Null when
  // nothing is spoken.
  std::function<VoiceRequest*(const std::string& script, VoiceCallback callback)> speak;
  std::function<void(VoiceRequest* request)> pauseVoice;
  std::function<void(VoiceRequest* request)> resumeVoice;
  std::function<void(VoiceRequest* request)> stopVoice;
};
// Filled with the program's own calls until a test replaces them.
AdviceWindowHooks& TheAdviceWindowHooks();

// The advice text as it is printed: lines break before a blank once more than
// 66 characters are collected, before a newline (which begins the next line),
// and at the printer's width in a run without blanks.
std::vector<std::string> AdvicePrintLines(const std::string& text);
// Prints a remark (its brace groups left out) as one job through PrintLine,
// between ruled headings; an empty remark prints nothing.
void PrintAdviceText(const std::string& remark);

class AdviceWindow : public QWidget {
  Q_OBJECT

 public:
  explicit AdviceWindow(QWidget* parent = nullptr);
  ~AdviceWindow() override;

  // The window's commands.
  void Think();
  void Play();
  void Pause();
  void Stop();
  void Print();
  void Refresh();
  void OnAdviceState(int state);
  void OnGameEvent(GameEvent code);
  // Ends the speech without touching the buttons.
  void StopSpeaking();

  std::string Text() const;
  int Seconds() const;
  void SetSeconds(int seconds);
  QPushButton* ThinkButton() const { return think_; }
  QPushButton* PlayButton() const { return play_; }
  QPushButton* PauseButton() const { return pause_; }
  QPushButton* StopButton() const { return stop_; }
  QPushButton* PrintButton() const { return print_; }
  bool Speaking() const { return voice_ != nullptr; }

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void SetButtons(bool think, bool play, bool pause, bool stop, bool print);
  bool ThinkAllowed(GameRecord* game) const;
  void OnVoiceEvent(int event);
  void LayOut();

  QPlainTextEdit* edit_ = nullptr;
  QLabel* secondsLabel_ = nullptr;
  QSpinBox* seconds_ = nullptr;
  QPushButton* think_ = nullptr;
  QPushButton* play_ = nullptr;
  QPushButton* pause_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* print_ = nullptr;
  VoiceRequest* voice_ = nullptr;
  bool jumping_ = false;
  GameEventSubscription gameEvents_;
};

// Opens the window over the main frame, or closes it when it is open.
void ToggleAdviceWindow();
// Stops the advice being spoken (before another game or opponent comes).
void StopAdviceVoice();
AdviceWindow* TheAdviceWindow();

// Fills the commands that open the window.
void InstallAdviceWindow();

}  // namespace qv
