// The engine monitor windows ("Debug Output"): one tool window per engine
// role that shows every line exchanged with its engine ("<- " sent, "-> "
// received) and the attach and detach notes, keeps the last 30000
// characters, can pause its display, logs everything to a text file and
// sends a command the user types to the attached engine. White's monitor is
// window slot 38, Black's 37, the mentor's 39; all three are made hidden with
// the other tool windows.
//
// The engines' reader threads append text; the window itself is touched on
// the main thread only, through one queued refresh per burst of text.
#pragma once

#include <QDialog>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"

class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace qv {

struct EngineConnection;

// The Windows menu commands of the three monitors.

// The most text a monitor keeps, line ends counted as two characters.
inline constexpr int kMonitorTextLimit = 30000;

// The private message that refreshes a monitor from its stored text.
inline constexpr unsigned kMonitorRefreshMessage = 1025;

// Commands of the monitor's context menu.
enum MonitorCommand : int {
  kMonitorSendCommand = 1025,
  kMonitorClear = 1026,
  kMonitorPause = 1027,
  kMonitorResume = 1028,
  kMonitorStartLog = 1029,
  kMonitorStopLog = 1030,
  kMonitorChangeFont = 1031,
};

// The window slot of a side code is MonitorWindowId (game_cursor.h).
// The window slot of a role (1 White, 0 Black, 2 mentor), else -1.
int MonitorSlotOfRole(int role);
// The Windows menu command of a monitor slot, else 0.
int MonitorCommandOfSlot(int slot);

// The monitor's text as stored: a line feed becomes CR LF, a tab three
// blanks, every other character below 32 is dropped.
std::string MonitorStoredText(std::string_view text);

struct MonitorRecord;

class EngineMonitorWindow : public QWidget {
  Q_OBJECT

 public:
  // slot: the window-table slot (37, 38, 39), or 0 for a monitor outside the table.
  EngineMonitorWindow(QWidget* owner, int slot, const QString& caption);
  ~EngineMonitorWindow() override;

  int Slot() const { return slot_; }
  QPlainTextEdit* Edit() const { return edit_; }

  // Appends the text as it stands (it is never a format). Any thread. The
  // text is logged while logging, also while the window is hidden or paused;
  // the display keeps it only while the window is shown and not paused.
  void Append(std::string_view text);
  // The stored text (CR LF line ends).
  std::string StoredText() const;
  // Puts the stored text into the edit control, keeping a view at the bottom
  // at the bottom and a view scrolled up on the same lines. Main thread.
  void Refresh();

  void Clear();
  void Pause();
  void Resume();
  bool Paused() const;
  // With an empty path the user chooses the file, starting in the home
  // folder; true when the log runs. The path is remembered in the global
  // ini so that logging resumes when the monitor is made again.
  bool StartLog(const std::string& path);
  void StopLog();
  bool Logging() const;
  std::string LogPath() const;
  void ChooseFont();

  void AttachEngine(EngineConnection* connection);
  // Lets go of the connection when it is the attached one.
  void DetachEngine(EngineConnection* connection);
  EngineConnection* AttachedEngine() const;
  // "Send Engine Command...": dialog 158, then the line to the attached engine.
  void SendEngineCommand();

  // The context menu as it stands now (built on each right click).
  void FillContextMenu(QMenu* menu);
  // 1 when the command was one of the monitor's.
  int RunCommand(int command);

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void StorePlace(bool resized);
  void ShowContextMenu(const QPoint& position);

  int slot_ = 0;
  QPlainTextEdit* edit_ = nullptr;
  std::shared_ptr<MonitorRecord> record_;
  bool choosingLog_ = false;
  bool atBottom_ = true;  // the view shows the last line
};

// Dialog 158 "Send Engine Message": the line (edit 711, at most 4096
// characters), "&Send" (712) and "&Cancel" (2).
class SendEngineMessageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SendEngineMessageDialog(QWidget* owner);
  QLineEdit* Line() const { return line_; }
  QPushButton* SendButton() const { return send_; }
  std::string Text() const;

 private:
  QLineEdit* line_ = nullptr;
  QPushButton* send_ = nullptr;
};

// Makes the White, Black and mentor monitors (hidden, registered in the
// window table) once; destroys them again.
void CreateEngineMonitors(QWidget* owner);
void DestroyEngineMonitors();
EngineMonitorWindow* MonitorBySlot(int slot);

// Shows or hides a monitor slot through the window table and sets or clears
// the check mark of its menu command.
void ShowMonitorWindow(int slot);
void HideMonitorWindow(int slot);
void ShowEngineMonitor(int role);
void ToggleEngineMonitor(int role);

// The text for the monitor of a side code; any thread.
void AppendMonitorText(int side, std::string_view text);
// Attaches (or lets go of) the connection of the monitor of a side code.
void AttachMonitorEngine(int side, EngineConnection* connection, bool attached);

// Fills the engine layer's monitor hooks, the room command and the tool
// window creation.
void InstallEngineMonitors();

}  // namespace qv
