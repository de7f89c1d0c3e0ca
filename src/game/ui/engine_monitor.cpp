#include "game/ui/engine_monitor.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/timers.h"
#include "board/panels/panel_hooks.h"
#include "game/engine/engine_player.h"
#include "game/engine_connection.h"
#include "game/game_cursor.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {

// What a monitor shares between the threads that append to it and the main
// thread that shows it. Every field is guarded by the lock.
struct MonitorRecord {
  std::mutex lock;
  QObject* window = nullptr;  // null once the window is going away
  int slot = 0;
  bool shown = false;
  bool paused = false;
  bool refreshQueued = false;
  std::string text;  // CR LF line ends, at most kMonitorTextLimit characters
  // What left the front of the text since the last refresh: characters as
  // the edit control counts them (no CR), and lines.
  int droppedChars = 0;
  int droppedLines = 0;
  std::string logPath;
  std::FILE* log = nullptr;
  EngineConnection* connection = nullptr;
};

namespace {

constexpr int kFirstMonitorSlot = kBlackMonitorSlot;
constexpr int kMonitorSlots = 3;
constexpr std::size_t kSendLineLimit = 4096;

// The records the reader threads reach by slot.
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}
std::array<std::shared_ptr<MonitorRecord>, kMonitorSlots>& Registry() {
  static std::array<std::shared_ptr<MonitorRecord>, kMonitorSlots> records;
  return records;
}
// The windows made by CreateEngineMonitors. Main thread.
std::array<QPointer<EngineMonitorWindow>, kMonitorSlots>& Windows() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::array<QPointer<EngineMonitorWindow>, kMonitorSlots> windows;
  return windows;
}
bool IsMonitorSlot(int slot) {
  return slot >= kFirstMonitorSlot && slot < kFirstMonitorSlot + kMonitorSlots;
}
std::size_t IndexOf(int slot) {
  return static_cast<std::size_t>(slot - kFirstMonitorSlot);
}

std::shared_ptr<MonitorRecord> RecordOfSlot(int slot) {
  if (!IsMonitorSlot(slot)) return nullptr;
  std::lock_guard guard(RegistryLock());
  return Registry()[IndexOf(slot)];
}

std::string Text(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? std::string(fallback) : text;
}
QString QText(int id, const char* fallback) {
  return QString::fromStdString(Text(id, fallback));
}

std::string LogFileKey(int slot) {
  return "dbgwnd_logfile_" + std::to_string(slot);
}

bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The characters the edit control counts for the first bytes of the text:
// no CR, one per UTF-8 character, two for one outside the basic plane.
int DisplayChars(std::string_view bytes) {
  int count = 0;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\r' || IsContinuationByte(c)) continue;
    count += b >= 0xF0 ? 2 : 1;
  }
  return count;
}

// Takes the first `count` bytes (moved on to a whole character) off the text.
void DropFront(MonitorRecord& r, std::size_t count) {
  count = std::min(count, r.text.size());
  while (count < r.text.size() && IsContinuationByte(r.text[count]))
    ++count;
  const std::string_view front(r.text.data(), count);
  r.droppedChars += DisplayChars(front);
  r.droppedLines += static_cast<int>(std::count(front.begin(), front.end(), '\n'));
  r.text.erase(0, count);
}

// Makes room for `incoming` characters: whole lines go from the front until
// the text fits; a front without a line feed loses the excess characters.
void MakeRoom(MonitorRecord& r, std::size_t incoming) {
  const std::size_t limit = kMonitorTextLimit;
  if (r.text.size() + incoming <= limit) return;
  const std::size_t excess = r.text.size() + incoming - limit;
  std::size_t cut = 0;
  while (cut < excess) {
    const std::size_t feed = r.text.find('\n', cut);
    if (feed == std::string::npos) {
      cut = excess;
      break;
    }
    cut = feed + 1;
  }
  DropFront(r, cut);
}

void Store(MonitorRecord& r, std::string text) {
  if (text.size() > static_cast<std::size_t>(kMonitorTextLimit)) {
    // One text longer than the whole window: the window holds its end.
    DropFront(r, r.text.size());
    std::size_t from = text.size() - kMonitorTextLimit;
    while (from < text.size() && IsContinuationByte(text[from]))
      ++from;
    // What the text lost is part of no line the view has shown.
    text.erase(0, from);
  }
  MakeRoom(r, text.size());
  r.text += text;
}

void WriteLog(std::FILE* log, std::string_view text) {
  if (log == nullptr || text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), log);
  // A log is read while the program runs, and must survive a crash.
  std::fflush(log);
}

std::string LogHeader(int textId, const char* fallback) {
  return "---------------------------\n--- " + Text(textId, fallback) + ": " +
         CurrentDateTimeText() + "\n---------------------------\n";
}

void AppendToRecord(MonitorRecord& r, std::string_view text) {
  const std::string stored = MonitorStoredText(text);
  if (stored.empty()) return;
  std::lock_guard guard(r.lock);
  // The log takes everything, also what the window does not show.
  WriteLog(r.log, stored);
  if (r.window == nullptr || !r.shown || r.paused) return;
  Store(r, stored);
  // One refresh at a time: the refresh takes whatever came until it runs.
  if (!r.refreshQueued) {
    r.refreshQueued = true;
    PostAppMessage(r.window, kMonitorRefreshMessage);
  }
}

QWidget* MainWindow() {
  return WindowBySlot(kMainFrameSlot);
}

// The owner of a monitor's dialogs: the main window, since a modal dialog
// disables the tool windows and with them every dialog they own.
QWidget* DialogOwner(QWidget* monitor) {
  QWidget* main = MainWindow();
  return main != nullptr ? main : monitor;
}

}  // namespace

int MonitorSlotOfRole(int role) {
  switch (role) {
    case kRoleWhite:
      return kWhiteMonitorSlot;
    case kRoleBlack:
      return kBlackMonitorSlot;
    case kRoleMentor:
      return kMentorMonitorSlot;
    default:
      return -1;
  }
}

int MonitorCommandOfSlot(int slot) {
  switch (slot) {
    case kWhiteMonitorSlot:
      return kCommandWhiteMonitor;
    case kBlackMonitorSlot:
      return kCommandBlackMonitor;
    case kMentorMonitorSlot:
      return kCommandMentorMonitor;
    default:
      return 0;
  }
}

std::string MonitorStoredText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') {
      out += "\r\n";
    } else if (c == '\t') {
      out += "   ";
    } else if (static_cast<unsigned char>(c) >= 32) {
      out += c;
    }
  }
  return out;
}

// --- the window ---

EngineMonitorWindow::EngineMonitorWindow(QWidget* owner, int slot, const QString& caption)
    : QWidget(owner, Qt::Tool),
      slot_(slot < 1 ? 0 : slot),
      record_(std::make_shared<MonitorRecord>()) {
  setWindowTitle(caption);
  record_->window = this;
  record_->slot = slot_;
  edit_ = new QPlainTextEdit(this);
  edit_->setObjectName(QStringLiteral("1851"));
  edit_->setReadOnly(true);
  edit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // One text line is one line of the view, so the view's first line is a
  // line number the refresh can move back by the lines dropped in front.
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  edit_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edit_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { ShowContextMenu(position); });
  // A view at the bottom stays there when the text grows, also when the view
  // changes its range later (a horizontal scroll bar coming or going).
  QScrollBar* bar = edit_->verticalScrollBar();
  connect(bar, &QScrollBar::valueChanged, this,
          [this, bar](int value) { atBottom_ = value >= bar->maximum(); });
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
    if (atBottom_) bar->setValue(maximum);
  });
  setMinimumSize(330, 100);
  setMaximumSize(1600, 1280);
  resize(480, 300);

  // The font settings are read once, by the first monitor of the run.
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static bool fontRead = false;
  static QString fontName;
  static int fontSize = 0;
  if (!fontRead) {
    fontRead = true;
    const std::string ini = GlobalIniPath();
    fontSize = GetProfileInt(ini, "debug", "dbgwnd_fontsize", 0);
    fontName = QString::fromStdString(GetProfileString(ini, "debug", "dbgwnd_fontname", ""));
  }
  if (!fontName.isEmpty()) {
    QFont font(fontName);
    if (fontSize != 0) font.setPixelSize(std::abs(fontSize));
    edit_->setFont(font);
  }

  if (slot_ > 0) {
    if (IsMonitorSlot(slot_)) {
      std::lock_guard guard(RegistryLock());
      Registry()[IndexOf(slot_)] = record_;
    }
    const std::string log = GetProfileString(GlobalIniPath(), "debug", LogFileKey(slot_), "");
    if (!log.empty()) StartLog(log);
    RegisterWindow(slot_, this);
  }
}

EngineMonitorWindow::~EngineMonitorWindow() {
  if (IsMonitorSlot(slot_)) {
    std::lock_guard guard(RegistryLock());
    if (Registry()[IndexOf(slot_)] == record_) Registry()[IndexOf(slot_)].reset();
  }
  if (slot_ > 0 && WindowBySlot(slot_) == this) WindowLayoutCommand(kLayoutForgetWindow, slot_, 0);
  std::lock_guard guard(record_->lock);
  record_->window = nullptr;
  record_->text.clear();
  record_->connection = nullptr;
  // The log stays named in the settings: the next run goes on with it.
  if (record_->log != nullptr) std::fclose(record_->log);
  record_->log = nullptr;
}

void EngineMonitorWindow::Append(std::string_view text) {
  AppendToRecord(*record_, text);
}

std::string EngineMonitorWindow::StoredText() const {
  std::lock_guard guard(record_->lock);
  return record_->text;
}

void EngineMonitorWindow::Refresh() {
  std::string text;
  int droppedChars = 0;
  int droppedLines = 0;
  {
    std::lock_guard guard(record_->lock);
    text = record_->text;
    droppedChars = record_->droppedChars;
    droppedLines = record_->droppedLines;
    record_->droppedChars = 0;
    record_->droppedLines = 0;
    record_->refreshQueued = false;
  }
  QScrollBar* bar = edit_->verticalScrollBar();
  const bool atBottom = bar->value() >= bar->maximum();
  const int firstLine = bar->value();
  const QTextCursor old = edit_->textCursor();
  const int anchor = old.anchor() - droppedChars;
  const int position = old.position() - droppedChars;

  edit_->setUpdatesEnabled(false);
  std::erase(text, '\r');
  edit_->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  const int end = std::max(0, edit_->document()->characterCount() - 1);
  QTextCursor cursor(edit_->document());
  cursor.setPosition(std::clamp(anchor, 0, end));
  cursor.setPosition(std::clamp(position, 0, end), QTextCursor::KeepAnchor);
  edit_->setTextCursor(cursor);
  bar->setValue(atBottom ? bar->maximum() : std::max(0, firstLine - droppedLines));
  edit_->setUpdatesEnabled(true);
}

void EngineMonitorWindow::Clear() {
  {
    std::lock_guard guard(record_->lock);
    record_->text.clear();
    record_->droppedChars = 0;
    record_->droppedLines = 0;
  }
  edit_->clear();
  edit_->moveCursor(QTextCursor::End);
}

void EngineMonitorWindow::Pause() {
  std::lock_guard guard(record_->lock);
  record_->paused = true;
}

void EngineMonitorWindow::Resume() {
  std::lock_guard guard(record_->lock);
  record_->paused = false;
}

bool EngineMonitorWindow::Paused() const {
  std::lock_guard guard(record_->lock);
  return record_->paused;
}

bool EngineMonitorWindow::StartLog(const std::string& path) {
  std::string file = path;
  if (file.empty()) {
    // A second start while the dialog is up is ignored.
    if (choosingLog_) return false;
    choosingLog_ = true;
    QFileDialog dialog(DialogOwner(this), windowTitle(), QDir::homePath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The log is continued at its end, never replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("*.* (*)"));
    dialog.selectFile(windowTitle() + QStringLiteral(".txt"));
    const int result = RunModalDialog(&dialog, false);
    choosingLog_ = false;
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    file = dialog.selectedFiles().front().toStdString();
    if (file.empty()) return false;
  }
  if (Logging()) StopLog();
  std::FILE* log = std::fopen(file.c_str(), "ab");
  if (log == nullptr) return false;
  if (slot_ > 0) WriteProfileString(GlobalIniPath(), "debug", LogFileKey(slot_), file);
  std::lock_guard guard(record_->lock);
  record_->log = log;
  record_->logPath = file;
  WriteLog(log, LogHeader(10157, "Log started"));
  return true;
}

void EngineMonitorWindow::StopLog() {
  {
    std::lock_guard guard(record_->lock);
    if (record_->log == nullptr) return;
    WriteLog(record_->log, LogHeader(10158, "Log stopped"));
    std::fclose(record_->log);
    record_->log = nullptr;
    record_->logPath.clear();
  }
  if (slot_ > 0) WriteProfileString(GlobalIniPath(), "debug", LogFileKey(slot_), "");
}

bool EngineMonitorWindow::Logging() const {
  std::lock_guard guard(record_->lock);
  return record_->log != nullptr;
}

std::string EngineMonitorWindow::LogPath() const {
  std::lock_guard guard(record_->lock);
  return record_->logPath;
}

void EngineMonitorWindow::ChooseFont() {
  QFontDialog dialog(edit_->font(), DialogOwner(this));
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  if (RunModalDialog(&dialog, false) != QDialog::Accepted) return;
  const QFont font = dialog.selectedFont();
  edit_->setFont(font);
  const std::string ini = GlobalIniPath();
  WriteProfileString(ini, "debug", "dbgwnd_fontname", font.family().toStdString());
  // Stored as a character height, the way the setting is read.
  WriteProfileInt(ini, "debug", "dbgwnd_fontsize", -QFontInfo(font).pixelSize());
}

void EngineMonitorWindow::AttachEngine(EngineConnection* connection) {
  std::lock_guard guard(record_->lock);
  record_->connection = connection;
}

void EngineMonitorWindow::DetachEngine(EngineConnection* connection) {
  std::lock_guard guard(record_->lock);
  if (record_->connection == connection) record_->connection = nullptr;
}

EngineConnection* EngineMonitorWindow::AttachedEngine() const {
  std::lock_guard guard(record_->lock);
  return record_->connection;
}

void EngineMonitorWindow::SendEngineCommand() {
  if (AttachedEngine() == nullptr) return;
  SendEngineMessageDialog dialog(DialogOwner(this));
  if (QWidget* main = MainWindow()) {
    dialog.adjustSize();
    dialog.move(main->geometry().center() - dialog.rect().center());
  }
  if (RunModalDialog(&dialog, false) != QDialog::Accepted) return;
  const std::string line = dialog.Text();
  // The engine may have stopped while the dialog was up.
  EngineConnection* connection = AttachedEngine();
  if (!line.empty() && connection != nullptr) SendEngineLine(connection, line);
}

void EngineMonitorWindow::FillContextMenu(QMenu* menu) {
  auto add = [menu](int id, const char* fallback, int command) {
    QAction* action = menu->addAction(QText(id, fallback));
    action->setData(command);
  };
  add(10151, "Clear window", kMonitorClear);
  if (AttachedEngine() != nullptr) add(10150, "Send Engine Command...", kMonitorSendCommand);
  if (Paused())
    add(10153, "Resume Display", kMonitorResume);
  else
    add(10152, "Pause Display", kMonitorPause);
  if (Logging())
    add(10155, "Stop Logging Output", kMonitorStopLog);
  else
    add(10154, "Log to Output File...", kMonitorStartLog);
}

int EngineMonitorWindow::RunCommand(int command) {
  switch (command) {
    case kMonitorSendCommand:
      SendEngineCommand();
      return 1;
    case kMonitorClear:
      Clear();
      return 1;
    case kMonitorPause:
      Pause();
      return 1;
    case kMonitorResume:
      Resume();
      return 1;
    case kMonitorStartLog:
      StartLog("");
      return 1;
    case kMonitorStopLog:
      StopLog();
      return 1;
    case kMonitorChangeFont:
      ChooseFont();
      return 1;
    default:
      return 0;
  }
}

void EngineMonitorWindow::ShowContextMenu(const QPoint& position) {
  QMenu menu(this);
  FillContextMenu(&menu);
  if (QAction* chosen = menu.exec(edit_->mapToGlobal(position))) RunCommand(chosen->data().toInt());
}

bool EngineMonitorWindow::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* message = static_cast<AppMessageEvent*>(e);
    if (message->id() == kMonitorRefreshMessage) {
      Refresh();
      message->setResult(0);
      return true;
    }
  }
  if (e->type() == QEvent::Show) {
    {
      std::lock_guard guard(record_->lock);
      record_->shown = true;
    }
    Refresh();
  } else if (e->type() == QEvent::Hide) {
    std::lock_guard guard(record_->lock);
    record_->shown = false;
  }
  return QWidget::event(e);
}

void EngineMonitorWindow::resizeEvent(QResizeEvent*) {
  edit_->setGeometry(rect());
  StorePlace(true);
}

void EngineMonitorWindow::moveEvent(QMoveEvent*) {
  StorePlace(false);
}

void EngineMonitorWindow::StorePlace(bool resized) {
  if (slot_ > 0) StoreToolWindowPlace(slot_, this, resized);
}

void EngineMonitorWindow::closeEvent(QCloseEvent* e) {
  // The close box only hides the monitor and takes the check off its command.
  e->ignore();
  if (slot_ > 0)
    HideMonitorWindow(slot_);
  else
    hide();
}

// --- dialog 158 ---

SendEngineMessageDialog::SendEngineMessageDialog(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QStringLiteral("Send Engine Message"));
  line_ = new QLineEdit(this);
  line_->setObjectName(QStringLiteral("711"));
  line_->setMaxLength(static_cast<int>(kSendLineLimit));
  line_->setMinimumWidth(320);
  send_ = new QPushButton(QStringLiteral("&Send"), this);
  send_->setObjectName(QStringLiteral("712"));
  send_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setObjectName(QStringLiteral("2"));
  connect(send_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(send_);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(line_);
  layout->addLayout(buttons);
}

std::string SendEngineMessageDialog::Text() const {
  return line_->text().toStdString();
}

// --- the monitors of the program ---

void CreateEngineMonitors(QWidget* owner) {
  static constexpr struct {
    int slot;
    int caption;
    const char* fallback;
  } kMonitors[] = {{kWhiteMonitorSlot, 10138, "White Engine Monitor"},
                   {kBlackMonitorSlot, 10139, "Black Engine Monitor"},
                   {kMentorMonitorSlot, 10140, "Mentor Engine Monitor"}};
  for (const auto& m : kMonitors) {
    QPointer<EngineMonitorWindow>& window = Windows()[IndexOf(m.slot)];
    if (window) continue;
    window = new EngineMonitorWindow(owner, m.slot, QText(m.caption, m.fallback));
  }
}

void DestroyEngineMonitors() {
  for (QPointer<EngineMonitorWindow>& window : Windows()) {
    delete window.data();
    window = nullptr;
  }
}

EngineMonitorWindow* MonitorBySlot(int slot) {
  return IsMonitorSlot(slot) ? Windows()[IndexOf(slot)].data() : nullptr;
}

void ShowMonitorWindow(int slot) {
  if (MonitorBySlot(slot) == nullptr) return;
  ShowWindowSlot(slot, kShowShow);
  CheckMenuCommand(MainWindow(), MonitorCommandOfSlot(slot));
}

void HideMonitorWindow(int slot) {
  if (MonitorBySlot(slot) == nullptr) return;
  ShowWindowSlot(slot, kShowHide);
  UncheckMenuCommand(MainWindow(), MonitorCommandOfSlot(slot));
}

void ShowEngineMonitor(int role) {
  ShowMonitorWindow(MonitorSlotOfRole(role));
}

void ToggleEngineMonitor(int role) {
  const int slot = MonitorSlotOfRole(role);
  if (IsWindowSlotShown(slot))
    HideMonitorWindow(slot);
  else
    ShowMonitorWindow(slot);
}

void AppendMonitorText(int side, std::string_view text) {
  if (std::shared_ptr<MonitorRecord> record = RecordOfSlot(MonitorWindowId(side)))
    AppendToRecord(*record, text);
}

void AttachMonitorEngine(int side, EngineConnection* connection, bool attached) {
  EngineMonitorWindow* window = MonitorBySlot(MonitorWindowId(side));
  if (window == nullptr) return;
  if (attached)
    window->AttachEngine(connection);
  else
    window->DetachEngine(connection);
}

void InstallEngineMonitors() {
  EngineServices& engine = TheEngineServices();
  engine.appendMonitorText = [](int side, const std::string& text) {
    AppendMonitorText(side, text);
  };
  engine.showEngineMonitor = [](int side) { ShowMonitorWindow(MonitorWindowId(side)); };
  engine.attachMonitorEngine = AttachMonitorEngine;
  TheRoomCommandServices().toggleEngineMonitor = ToggleEngineMonitor;
  // The monitors are made and destroyed with the other tool windows.
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [create = startup.createToolWindows] {
    if (create) create();
    CreateEngineMonitors(MainWindow());
  };
  startup.destroyToolWindows = [destroy = startup.destroyToolWindows] {
    DestroyEngineMonitors();
    if (destroy) destroy();
  };
}

}  // namespace qv
