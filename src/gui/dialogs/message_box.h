// The program's own message box: every notice and question goes through it.
// Modal boxes pause the game while they are up; modeless boxes (one current box
// at a time) report through a callback and may end themselves after a
// countdown. The online controller can retype or dismiss an open modal box.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <cstdint>
#include <functional>
#include <string>

#include "app/message_box_ids.h"

namespace qv {

// Results and button sets. kIdOk, kIdYes, kIdNo, kMbOk, kMbYesNo and
// kMbIconQuestion come from app/message_box_ids.h, for the layers below that
// show their notices through this box.
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdMsgBoxTimeout = 57;  // a countdown ended the box

// Button sets: bits 0-3 of the flags. The other bits (icons, modality) are
// accepted and change nothing.
inline constexpr unsigned kMbOkCancel = 1;
inline constexpr unsigned kMbAbortRetryIgnore = 2;
inline constexpr unsigned kMbYesNoCancel = 3;
inline constexpr unsigned kMbRetryCancel = 5;
inline constexpr unsigned kMbQvResignJoin = 11;
inline constexpr unsigned kMbQvForceWin = 12;
inline constexpr unsigned kMbQvChallengeJoin = 13;
inline constexpr unsigned kMbQvNoButtons = 14;
inline constexpr unsigned kMbQvCancelOnly = 15;
inline constexpr unsigned kMbButtonSetMask = 0x0F;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbSystemModal = 0x1000;

// Control ids of the box.
inline constexpr int kMsgBoxButton1 = 1;
inline constexpr int kMsgBoxButton2 = 2;
inline constexpr int kMsgBoxButton300 = 300;

// Countdown that never ends a modeless box.
inline constexpr int kMsgBoxNoCountdown = -60;

// Called once with the result just before the box ends, with the caller's word.
using MessageBoxCallback = std::function<void(int result, std::uint32_t userData)>;

// The two reactions to commands and keys: boxes of the main window
// (ShowMessageBox and friends, retype and dismiss understood) and simple boxes
// (ShowMessageBoxFor and the modeless boxes).
enum class MessageBoxProc { kMain, kSimple };

// The text area: the message drawn centred and word-wrapped, in its own font.
class MessageTextControl : public QWidget {
 public:
  explicit MessageTextControl(QWidget* parent);
  void SetText(const QString& text);
  const QString& Text() const { return text_; }
  // Height of the text laid out in the control's width.
  int TextHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

class MessageBoxDialog : public QDialog {
  Q_OBJECT

 public:
  MessageBoxDialog(const QString& text, unsigned flags, MessageBoxCallback callback,
                   std::uint32_t userData, MessageBoxProc proc, bool modal, QWidget* owner);
  ~MessageBoxDialog() override;

  unsigned Flags() const { return flags_; }
  int ButtonSet() const { return static_cast<int>(flags_ & kMbButtonSetMask); }
  bool IsModalBox() const { return modalBox_; }
  bool Initialised() const { return initialised_; }
  MessageBoxProc Proc() const { return proc_; }
  QString Text() const { return text_->Text(); }
  MessageTextControl* TextControl() const { return text_; }
  // The button of id 1, 2 or 300.
  QPushButton* Button(int id) const;
  // The button that answers Return: the first of the row; null without buttons.
  QPushButton* DefaultButton() const;
  // What a close request ends the box with; 0: the box stays.
  int CloseResult() const;

  // A button, key or window message reaching the box.
  void Command(int id);
  void CloseRequest();
  void Timeout();
  void Dismiss();
  void Retype(const QString& text, unsigned buttonSet);

  // Ends the box: the callback, then the end of the modal run or the
  // destruction of a modeless box. Later requests to end it are ignored.
  void End(int result);
  // Takes a modeless box down from outside: no callback, gone at the next
  // pass of the event loop and never ended by a tick meanwhile.
  void Discard();

  // Pixels of a horizontal and a vertical dialog unit of the box's font.
  int DialogUnitsX(int units) const;
  int DialogUnitsY(int units) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  void reject() override;

 private:
  void FitToText();
  void LayoutButtons();

  MessageTextControl* text_;
  QPushButton* button1_;
  QPushButton* button2_;
  QPushButton* button300_;
  MessageBoxCallback callback_;
  std::uint32_t userData_;
  unsigned flags_;
  MessageBoxProc proc_;
  bool modalBox_;
  bool initialised_ = false;
  bool ended_ = false;
  bool shownOnce_ = false;
};

// Modal boxes; the result is the button id of the table or 57.
int ShowMessageBox(const std::string& text, unsigned flags);
int ShowMessageBoxWithCallback(const std::string& text, unsigned flags, MessageBoxCallback callback,
                               std::uint32_t userData);
int ShowMessageBoxFor(const std::string& text, unsigned flags, QWidget* owner);
int ShowMessageBoxEx(const std::string& text, unsigned flags, MessageBoxCallback callback,
                     std::uint32_t userData, MessageBoxProc proc, QWidget* owner);

// Modeless boxes; null when none could be made.
MessageBoxDialog* ShowModelessMessageBoxTimed(const std::string& text, unsigned flags,
                                              MessageBoxCallback callback, std::uint32_t userData,
                                              int countdownSeconds);
MessageBoxDialog* ShowModelessMessageBox(const std::string& text, unsigned flags,
                                         MessageBoxCallback callback, std::uint32_t userData);
MessageBoxDialog* ShowModelessCancelBox(const std::string& text, MessageBoxCallback callback,
                                        std::uint32_t userData);
MessageBoxDialog* CreateMessageBoxWindow(const std::string& text, unsigned flags,
                                         MessageBoxCallback callback, std::uint32_t userData,
                                         int countdownSeconds, MessageBoxProc proc);
// Destroys the current modeless box when it exists and is visible (no callback).
void CloseModelessMessageBox();
MessageBoxDialog* CurrentModelessMessageBox();
// Number of modeless boxes in the countdown list.
int ModelessMessageBoxCount();
// Whether the countdown's tick runs: only while the list holds a box.
bool ModelessMessageBoxTicking();

// While on, main-window boxes show their text in the chess figurine font.
void SetMessageBoxChessFont(bool on);

// The system's own box: only for when the program's box cannot be made.
int ShowSystemMessageBox(const std::string& text, unsigned flags);

void EndMessageBox(MessageBoxDialog* box, int result);

// The open main-window box that the online controller retypes or dismisses
// (null when none is open).
MessageBoxDialog* OpenMainMessageBox();

// Window messages to a box, delivered later through the event loop; the text
// is copied, so the sender's buffers need not outlive the call.
void PostMessageBoxTimeout(MessageBoxDialog* box);
void PostMessageBoxRetype(MessageBoxDialog* box, const std::string& text, unsigned buttonSet);
void PostMessageBoxDismiss(MessageBoxDialog* box);

// Period of the countdown tick of the modeless boxes (1000 ms; tests shorten it).
void SetMessageBoxTickInterval(int milliseconds);

// Test hooks: the next box shown ends with the queued answer once it is up
// (its callback is called as for a button); the observer sees every box once
// it is up, before a queued answer ends it.
void AnswerNextMessageBox(int result);
void ClearMessageBoxAnswers();
void SetMessageBoxObserver(std::function<void(MessageBoxDialog&)> observer);

}  // namespace qv
