// The Blunder Alert: the modeless dialog the blunder check opens when the
// user's move looks bad. It holds the opponent's reply (the blunder check has
// paused the engine answers) and locks the board until the user answers:
// "Why?" has the mentor explain the move (then "Play" / "Stop" speak the
// explanation), "I Take It Back" takes the move back, "I Disagree" lets the
// game go on. One alert at a time; main thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "platform/guid.h"

class QCheckBox;
class QEvent;
class QPlainTextEdit;
class QPushButton;

namespace qv {

class BoardView;
class BoardWindow;
struct GameRecord;

// Control ids (object names).
inline constexpr int kAlertTextId = 722;
inline constexpr int kAlertWhyId = 717;
inline constexpr int kAlertDisagreeId = 718;
inline constexpr int kAlertTakeBackId = 719;
inline constexpr int kAlertSwitchId = 720;

// The mentor's thinking time per position for the explanation.
inline constexpr int kExplanationSeconds = 7;

// What the alert says when the explanation fails: it never stays "Analyzing".
inline constexpr const char* kExplanationNotStartedText =
    "The mentor could not start explaining the move.";
inline constexpr const char* kExplanationFailedText = "The mentor could not explain the move.";
inline constexpr const char* kNoExplanationText = "The mentor has nothing to add about the move.";

class BlunderAlertDialog : public QDialog {
 public:
  BlunderAlertDialog(GameRecord* game, QWidget* owner);
  ~BlunderAlertDialog() override;

  // The explanation's plain text: shown while no explanation script is kept.
  void ShowExplanationText(const std::string& text);
  // The explanation's brace commands: kept once; the buttons come back and
  // "Why?" becomes "Play".
  void SetExplanation(const std::string& script);

  QPlainTextEdit* Text() const { return text_; }
  QPushButton* WhyButton() const { return why_; }
  QPushButton* DisagreeButton() const { return disagree_; }
  QPushButton* TakeBackButton() const { return takeBack_; }
  QCheckBox* AlertSwitch() const { return switch_; }
  bool Analysing() const { return analysing_; }
  const std::string& Script() const { return script_; }
  bool HasScript() const { return hasScript_; }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  GameRecord* Game() const;
  void Why();
  void TakeBack();
  void AnalysisEnded(int code);
  void EnableAnswers(bool enable);
  void OnVoiceEvent(int event);
  // The closing steps, once, however the dialog goes.
  void Finish();

  GameGuid guid_{};
  QPlainTextEdit* text_ = nullptr;
  QPushButton* why_ = nullptr;
  QPushButton* disagree_ = nullptr;
  QPushButton* takeBack_ = nullptr;
  QCheckBox* switch_ = nullptr;
  std::string script_;
  bool hasScript_ = false;
  bool analysing_ = false;
  bool textShown_ = false;
  bool finished_ = false;
  bool modal_ = false;
};

// Opens the alert for the game (an alert already open is closed first).
// The engine answers stay paused until it closes.
BlunderAlertDialog* ShowBlunderAlert(GameRecord* game);
// The open alert, or null.
BlunderAlertDialog* CurrentBlunderAlert();
// The explanation's texts for the alert the explanation was started with;
// any thread (a worker's texts are handed to the main thread). Nothing when
// that alert has closed meanwhile.
void ShowBlunderExplanationText(void* dialog, const std::string& text);
void SetBlunderExplanation(void* dialog, const std::string& script);
// Stops the alert's spoken explanation (before another game is loaded).
void StopAlertVoice();

// The board lock of the alert (view null: the current room's board): on,
// every board event but the pointer's movement is consumed; off, the
// handler that was there comes back. Both put a dragged piece back.
void LockBoardInput(BoardView* view, bool on);
int BlockBoardInput(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                    std::intptr_t lParam, std::intptr_t data);
int BlockRightClick(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                    std::intptr_t lParam, std::intptr_t data);

}  // namespace qv
