#include "gui/dialogs/message_box.h"

#include "chess/notation.h"
#include "gui/dialogs/window_utils.h"
#include "gui/skin/figurine_font.h"
#include "gui/skin/skin_frame.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include <deque>
#include <list>
#include <mutex>
#include <string_view>

namespace qv {

namespace {

constexpr const char* kCaption = "Quorvane: Tidewater Edition";

// Window messages of the box, as events.
const QEvent::Type kTimeoutEvent = static_cast<QEvent::Type>(QEvent::User + 0x105);
const QEvent::Type kRetypeEvent = static_cast<QEvent::Type>(QEvent::User + 0x106);
const QEvent::Type kDismissEvent = static_cast<QEvent::Type>(QEvent::User + 0x107);
const QEvent::Type kShownEvent = static_cast<QEvent::Type>(QEvent::User + 0x1FF);

class RetypeEvent : public QEvent {
 public:
  RetypeEvent(QString text, unsigned set) : QEvent(kRetypeEvent), text(std::move(text)), set(set) {}
  QString text;
  unsigned set;
};

struct ButtonLabel {
  int id;
  const char* text;
};

struct ButtonRow {
  int count;
  ButtonLabel buttons[3];
};

// Buttons shown for each set, left to right.
const ButtonRow kButtonSets[16] = {
    {1, {{1, "OK"}}},
    {2, {{1, "OK"}, {2, "Cancel"}}},
    {3, {{300, "&Abort"}, {1, "&Retry"}, {2, "&Ignore"}}},
    {3, {{300, "&Yes"}, {1, "&No"}, {2, "Cancel"}}},
    {2, {{300, "&Yes"}, {1, "&No"}}},
    {2, {{1, "&Retry"}, {2, "Cancel"}}},
    {1, {{1, "OK"}}},
    {1, {{1, "OK"}}},
    {1, {{1, "OK"}}},
    {1, {{1, "OK"}}},
    {1, {{1, "OK"}}},
    {2, {{1, "Join game "}, {2, "Resign"}}},
    {1, {{1, "Force win"}}},
    {2, {{1, "Join game "}, {2, "Send Challenge"}}},
    {0, {}},
    {1, {{2, "Cancel"}}},
};

// A box whose one button is OK only tells: Escape and the title bar's close
// button put it away as OK does.
bool TellsOnly(int set) {
  const ButtonRow& row = kButtonSets[set];
  return row.count == 1 && row.buttons[0].id == kMsgBoxButton1 &&
         std::string_view(row.buttons[0].text) == "OK";
}

// Result of a command for a set; 0 means the box stays.
int CommandResult(MessageBoxProc proc, int set, int id) {
  const bool simple = proc == MessageBoxProc::kSimple;
  switch (id) {
    case kMsgBoxButton1:
      if (set == 2 || set == 5) return kIdRetry;
      if (set == 3 || set == 4) return kIdNo;
      if (set == 14) return simple ? kIdOk : 0;
      return kIdOk;
    case kMsgBoxButton2:
      if (set == 1 || set == 3 || set == 5 || set == 11 || set == 13 || set == 15) return kIdCancel;
      if (set == 2) return kIdIgnore;
      if (set == 4) return kIdNo;
      return simple || TellsOnly(set) ? kIdOk : 0;
    case kMsgBoxButton300:
      if (set == 2) return kIdAbort;
      if (set == 3 || set == 4) return kIdYes;
      if (set == 5) return kIdRetry;
      return kIdOk;
    default:
      return 0;
  }
}

QFont DialogFont() {
  QFont font("Arial", 10);
  font.setWeight(QFont::DemiBold);
  return font;
}

QFont ChessFont() {
  return ChessFigureFont(10, QFont::DemiBold);
}

// The figurines of a move text as the Unicode figures.
QString BoxText(const std::string& text) {
  QString result = QString::fromStdString(FigurineTextUtf8(text));
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return result;
}

// The GUI thread's alone (checked in the check build).
bool& UseChessFont() {
  QV_ASSERT_GUI_THREAD();
  static bool chessFont = false;
  return chessFont;
}
// The GUI thread's alone (checked in the check build).
QPointer<MessageBoxDialog>& OpenMainBox() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<MessageBoxDialog> openMainBox;
  return openMainBox;
}
// The GUI thread's alone (checked in the check build).
QPointer<MessageBoxDialog>& CurrentModeless() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<MessageBoxDialog> currentModeless;
  return currentModeless;
}
// The GUI thread's alone (checked in the check build).
std::deque<int>& BoxAnswers() {
  QV_ASSERT_GUI_THREAD();
  static std::deque<int> answers;
  return answers;
}
// The GUI thread's alone (checked in the check build).
std::function<void(MessageBoxDialog&)>& BoxObserver() {
  QV_ASSERT_GUI_THREAD();
  static std::function<void(MessageBoxDialog&)> observer;
  return observer;
}
// The GUI thread's alone (checked in the check build).
int& TickInterval() {
  QV_ASSERT_GUI_THREAD();
  static int tickInterval = 1000;
  return tickInterval;
}

// The countdown list of the modeless boxes. Its lock is recursive so that a
// walk may post and remove entries of its own thread.
struct ModelessEntry {
  QPointer<MessageBoxDialog> box;
  MessageBoxDialog* key;
  int countdown;
};

class ModelessBoxList {
 public:
  void Add(MessageBoxDialog* box, int countdown) {
    std::lock_guard lock(mutex_);
    entries_.push_front({box, box, countdown == kMsgBoxNoCountdown ? countdown : countdown + 1});
    EnsureTimer();
  }
  void Remove(MessageBoxDialog* box) {
    std::lock_guard lock(mutex_);
    entries_.remove_if([box](const ModelessEntry& e) { return e.key == box; });
    // No box left to count down: the tick would wake the program for nothing.
    if (entries_.empty() && timer_ != nullptr) timer_->stop();
  }
  int Count() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(entries_.size());
  }
  void SetInterval(int ms) {
    std::lock_guard lock(mutex_);
    if (timer_ != nullptr) timer_->setInterval(ms);
  }
  bool Ticking() {
    std::lock_guard lock(mutex_);
    return timer_ != nullptr && timer_->isActive();
  }

 private:
  void EnsureTimer() {
    if (timer_ == nullptr) {
      timer_ = new QTimer(QCoreApplication::instance());
      timer_->setInterval(TickInterval());
      QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
    }
    if (!timer_->isActive()) timer_->start();
  }
  void Tick() {
    std::lock_guard lock(mutex_);
    for (ModelessEntry& entry : entries_) {
      if (entry.countdown == kMsgBoxNoCountdown) continue;
      --entry.countdown;
      if (entry.countdown <= 0 && entry.box) PostMessageBoxTimeout(entry.box.data());
    }
  }

  std::recursive_mutex mutex_;
  std::list<ModelessEntry> entries_;
  QPointer<QTimer> timer_;
};

ModelessBoxList& ModelessList() {
  static ModelessBoxList list;
  return list;
}

// Step 2 of every box: the main window comes back from the task bar.
void RestoreMainWindow() {
  QWidget* main = MainWindow();
  if (main == nullptr) return;
  if (main->isMinimized()) {
    main->showNormal();
  } else {
    main->show();
  }
}

}  // namespace

// ---------------------------------------------------------------------------

MessageTextControl::MessageTextControl(QWidget* parent) : QWidget(parent) {}

void MessageTextControl::SetText(const QString& text) {
  text_ = text;
  update();
}

int MessageTextControl::TextHeight() const {
  const QFontMetrics metrics(font());
  const QRect bounds = metrics.boundingRect(QRect(0, 0, width(), 1 << 20),
                                            Qt::AlignHCenter | Qt::TextWordWrap, text_);
  return bounds.height();
}

void MessageTextControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(rect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text_);
}

// ---------------------------------------------------------------------------

MessageBoxDialog::MessageBoxDialog(const QString& text, unsigned flags, MessageBoxCallback callback,
                                   std::uint32_t userData, MessageBoxProc proc, bool modal,
                                   QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      callback_(std::move(callback)),
      userData_(userData),
      flags_(flags),
      proc_(proc),
      modalBox_(modal) {
  setWindowTitle(QString::fromUtf8(kCaption));
  setFont(DialogFont());
  setModal(modal);
  if (!modal) setAttribute(Qt::WA_DeleteOnClose);

  // The template, in dialog units of the box's font, wide enough for the
  // whole caption.
  setFixedSize(std::max(DialogUnitsX(220), TitleFitWidth(this)), DialogUnitsY(107));
  text_ = new MessageTextControl(this);
  text_->setObjectName("301");
  text_->setGeometry(DialogUnitsX(10), DialogUnitsY(10), DialogUnitsX(200), DialogUnitsY(60));
  auto makeButton = [this](int id, const char* label, int x) {
    auto* button = new QPushButton(QString::fromUtf8(label), this);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    button->setGeometry(DialogUnitsX(x), DialogUnitsY(80), DialogUnitsX(71), DialogUnitsY(12));
    connect(button, &QPushButton::clicked, this, [this, id] { Command(id); });
    return button;
  };
  button1_ = makeButton(kMsgBoxButton1, "OK", 75);
  button2_ = makeButton(kMsgBoxButton2, "Cancel", 148);
  button300_ = makeButton(kMsgBoxButton300, "Retry", 2);

  // Initialisation.
  if (proc_ == MessageBoxProc::kMain) OpenMainBox() = this;
  text_->setFont(proc_ == MessageBoxProc::kMain && UseChessFont() ? ChessFont() : DialogFont());
  text_->SetText(text);
  FitToText();
  LayoutButtons();
  initialised_ = true;
  // A caption whose close button is there only where a close request ends
  // the box (LayoutButtons); the request is answered as the sets say.
  ApplySkinFrame(this, FrameKind::kDialog, CloseResult() != 0 ? unsigned{kFrameClose} : 0u);
  CenterWindow(this, MainWindow() != nullptr ? MainWindow() : owner);
}

MessageBoxDialog::~MessageBoxDialog() {
  if (OpenMainBox() == this) OpenMainBox() = nullptr;
  if (!modalBox_) ModelessList().Remove(this);
}

int MessageBoxDialog::DialogUnitsX(int units) const {
  return qv::DialogUnitsX(font(), units);
}

int MessageBoxDialog::DialogUnitsY(int units) const {
  return qv::DialogUnitsY(font(), units);
}

QPushButton* MessageBoxDialog::DefaultButton() const {
  for (QPushButton* button : {button1_, button2_, button300_})
    if (button->isDefault() && !button->isHidden()) return button;
  return nullptr;
}

QPushButton* MessageBoxDialog::Button(int id) const {
  switch (id) {
    case kMsgBoxButton1:
      return button1_;
    case kMsgBoxButton2:
      return button2_;
    case kMsgBoxButton300:
      return button300_;
    default:
      return nullptr;
  }
}

void MessageBoxDialog::FitToText() {
  const int newHeight = text_->TextHeight();
  const int delta = newHeight - text_->height();
  if (delta == 0) return;
  text_->resize(text_->width(), newHeight);
  setFixedSize(width(), height() + delta);
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child != text_) child->move(child->x(), child->y() + delta);
  }
}

void MessageBoxDialog::LayoutButtons() {
  const ButtonRow& set = kButtonSets[ButtonSet()];
  QPushButton* shown[3] = {};
  for (QPushButton* button : {button1_, button2_, button300_})
    button->hide();
  for (int i = 0; i < set.count; ++i) {
    shown[i] = Button(set.buttons[i].id);
    shown[i]->setText(QString::fromUtf8(set.buttons[i].text));
    shown[i]->show();
  }
  // The first button of the row is the default one: it has the focus and
  // answers Return, as the Yes of a question does.
  for (QPushButton* button : {button1_, button2_, button300_})
    button->setDefault(button == shown[0]);
  if (shown[0] != nullptr) shown[0]->setFocus();
  const bool closable = CloseResult() != 0;
  if (closable != windowFlags().testFlag(Qt::WindowCloseButtonHint)) {
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, closable);
    if (visible) show();  // changing the flags takes a shown window down
  }
  if (set.count == 3) {
    SpreadThreeControls(this, shown[0], shown[1], shown[2]);
  } else if (set.count == 2) {
    SpreadTwoControls(this, shown[0], shown[1]);
  } else if (set.count == 1) {
    CenterOneControl(this, shown[0]);
  }
}

void MessageBoxDialog::Command(int id) {
  const int result = CommandResult(proc_, ButtonSet(), id);
  if (result != 0) End(result);
}

int MessageBoxDialog::CloseResult() const {
  const int set = ButtonSet();
  if (set == 1 || set == 3 || set == 5) return kIdCancel;
  if (proc_ == MessageBoxProc::kSimple) {
    if (set == 11 || set == 13 || set == 14) return kIdCancel;
    // The dialog's own handling: the cancel command.
    return CommandResult(proc_, set, kMsgBoxButton2);
  }
  return TellsOnly(set) ? kIdOk : 0;
}

void MessageBoxDialog::CloseRequest() {
  if (const int result = CloseResult(); result != 0) End(result);
}

void MessageBoxDialog::Timeout() {
  End(kIdMsgBoxTimeout);
}

void MessageBoxDialog::Dismiss() {
  if (proc_ == MessageBoxProc::kMain) End(kIdCancel);
}

void MessageBoxDialog::Retype(const QString& text, unsigned buttonSet) {
  if (proc_ != MessageBoxProc::kMain || ended_) return;
  text_->setFont(DialogFont());
  text_->SetText(text);
  FitToText();
  flags_ = (flags_ & ~kMbButtonSetMask) | (buttonSet & kMbButtonSetMask);
  LayoutButtons();
  update();
}

void MessageBoxDialog::End(int result) {
  if (ended_) return;
  ended_ = true;
  if (callback_) callback_(result, userData_);
  if (modalBox_) {
    done(result);
  } else {
    if (CurrentModeless() == this) CurrentModeless() = nullptr;
    hide();
    deleteLater();
  }
}

void MessageBoxDialog::Discard() {
  ended_ = true;
  if (CurrentModeless() == this) CurrentModeless() = nullptr;
  hide();
  deleteLater();
}

void MessageBoxDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // A focused button answers Enter itself; otherwise the default one does.
      auto* focused = qobject_cast<QPushButton*>(focusWidget());
      if (focused == nullptr || !focused->isVisible()) focused = DefaultButton();
      if (focused != nullptr) {
        focused->click();
      } else {
        Command(kMsgBoxButton1);
      }
      return;
    }
    case Qt::Key_Escape:
      Command(kMsgBoxButton2);
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

void MessageBoxDialog::reject() {
  Command(kMsgBoxButton2);
}

void MessageBoxDialog::closeEvent(QCloseEvent* event) {
  if (ended_) {
    event->accept();
    return;
  }
  event->ignore();
  CloseRequest();
}

void MessageBoxDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  activateWindow();
  if (!shownOnce_) {
    shownOnce_ = true;
    QCoreApplication::postEvent(this, new QEvent(kShownEvent));
  }
}

bool MessageBoxDialog::event(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == kTimeoutEvent) {
    Timeout();
    return true;
  }
  if (type == kDismissEvent) {
    Dismiss();
    return true;
  }
  if (type == kRetypeEvent) {
    auto* retype = static_cast<RetypeEvent*>(event);
    Retype(retype->text, retype->set);
    return true;
  }
  if (type == kShownEvent) {
    QPointer<MessageBoxDialog> self(this);
    if (BoxObserver()) BoxObserver()(*this);
    if (self && !ended_ && !BoxAnswers().empty()) {
      const int answer = BoxAnswers().front();
      BoxAnswers().pop_front();
      End(answer);
    }
    return true;
  }
  return QDialog::event(event);
}

// ---------------------------------------------------------------------------

int ShowMessageBox(const std::string& text, unsigned flags) {
  return ShowMessageBoxEx(text, flags, nullptr, 0, MessageBoxProc::kMain, MainWindow());
}

int ShowMessageBoxWithCallback(const std::string& text, unsigned flags, MessageBoxCallback callback,
                               std::uint32_t userData) {
  return ShowMessageBoxEx(text, flags, std::move(callback), userData, MessageBoxProc::kMain,
                          MainWindow());
}

int ShowMessageBoxFor(const std::string& text, unsigned flags, QWidget* owner) {
  return ShowMessageBoxEx(text, flags, nullptr, 0, MessageBoxProc::kSimple, owner);
}

int ShowMessageBoxEx(const std::string& text, unsigned flags, MessageBoxCallback callback,
                     std::uint32_t userData, MessageBoxProc proc, QWidget* owner) {
  const QString boxText = BoxText(text);
  RestoreMainWindow();
  QPointer<MessageBoxDialog> box =
      new MessageBoxDialog(boxText, flags, std::move(callback), userData, proc, true, owner);
  const int result = RunModalDialog(box, true, ModalPauseRule::kMessageBox);
  delete box.data();  // null when the owner took it down meanwhile
  return result;
}

MessageBoxDialog* ShowModelessMessageBoxTimed(const std::string& text, unsigned flags,
                                              MessageBoxCallback callback, std::uint32_t userData,
                                              int countdownSeconds) {
  return CreateMessageBoxWindow(text, flags, std::move(callback), userData, countdownSeconds,
                                MessageBoxProc::kSimple);
}

MessageBoxDialog* ShowModelessMessageBox(const std::string& text, unsigned flags,
                                         MessageBoxCallback callback, std::uint32_t userData) {
  return ShowModelessMessageBoxTimed(text, flags, std::move(callback), userData,
                                     kMsgBoxNoCountdown);
}

MessageBoxDialog* ShowModelessCancelBox(const std::string& text, MessageBoxCallback callback,
                                        std::uint32_t userData) {
  return ShowModelessMessageBox(text, kMbQvCancelOnly, std::move(callback), userData);
}

MessageBoxDialog* CreateMessageBoxWindow(const std::string& text, unsigned flags,
                                         MessageBoxCallback callback, std::uint32_t userData,
                                         int countdownSeconds, MessageBoxProc proc) {
  const QString boxText = BoxText(text);
  RestoreMainWindow();
  if (CurrentModeless() && CurrentModeless()->isVisible()) {
    CurrentModeless()->Discard();  // replaced without its callback
  }
  auto* box = new MessageBoxDialog(boxText, flags, std::move(callback), userData, proc, false,
                                   MainWindow());
  CurrentModeless() = box;
  ModelessList().Add(box, countdownSeconds);
  box->show();
  return box;
}

void CloseModelessMessageBox() {
  if (CurrentModeless() && CurrentModeless()->isVisible()) CurrentModeless()->Discard();
}

MessageBoxDialog* CurrentModelessMessageBox() {
  return CurrentModeless().data();
}

int ModelessMessageBoxCount() {
  return ModelessList().Count();
}

bool ModelessMessageBoxTicking() {
  return ModelessList().Ticking();
}

void SetMessageBoxChessFont(bool on) {
  UseChessFont() = on;
}

int ShowSystemMessageBox(const std::string& text, unsigned flags) {
  const int set = static_cast<int>(flags & kMbButtonSetMask);
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (set == 1) buttons = QMessageBox::Ok | QMessageBox::Cancel;
  if (set == 2) buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  if (set == 3) buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  if (set == 4) buttons = QMessageBox::Yes | QMessageBox::No;
  if (set == 5) buttons = QMessageBox::Retry | QMessageBox::Cancel;
  switch (
      QMessageBox::information(MainWindow(), QStringLiteral("Quorvane"), BoxText(text), buttons)) {
    case QMessageBox::Cancel:
      return kIdCancel;
    case QMessageBox::Abort:
      return kIdAbort;
    case QMessageBox::Retry:
      return kIdRetry;
    case QMessageBox::Ignore:
      return kIdIgnore;
    case QMessageBox::Yes:
      return kIdYes;
    case QMessageBox::No:
      return kIdNo;
    default:
      return kIdOk;
  }
}

void EndMessageBox(MessageBoxDialog* box, int result) {
  if (box != nullptr) box->End(result);
}

MessageBoxDialog* OpenMainMessageBox() {
  return OpenMainBox().data();
}

void PostMessageBoxTimeout(MessageBoxDialog* box) {
  if (box != nullptr) QCoreApplication::postEvent(box, new QEvent(kTimeoutEvent));
}

void PostMessageBoxRetype(MessageBoxDialog* box, const std::string& text, unsigned buttonSet) {
  if (box != nullptr) QCoreApplication::postEvent(box, new RetypeEvent(BoxText(text), buttonSet));
}

void PostMessageBoxDismiss(MessageBoxDialog* box) {
  if (box != nullptr) QCoreApplication::postEvent(box, new QEvent(kDismissEvent));
}

void SetMessageBoxTickInterval(int milliseconds) {
  TickInterval() = milliseconds;
  ModelessList().SetInterval(milliseconds);
}

void AnswerNextMessageBox(int result) {
  BoxAnswers().push_back(result);
}
void ClearMessageBoxAnswers() {
  BoxAnswers().clear();
}
void SetMessageBoxObserver(std::function<void(MessageBoxDialog&)> observer) {
  BoxObserver() = std::move(observer);
}

}  // namespace qv
