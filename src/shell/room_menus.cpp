/*
 * Turns the menu text into plain entry trees and accelerator tables, builds Qt menus from them,
 * and keeps the checks and greying of those menus in step with the program. The parsed entries sit
 * in one store that is filled on first use and replaced whole, while built menus hold their own
 * copies of text and command id. Each built action carries its command id as its data, which is
 * how the lookups find it again. Checks are set first and commands that cannot work are greyed
 * afterwards, with a mark on the action telling that greying apart from another rule's. Pop-ups
 * copy their state from the room's menu just before they are shown.
 */
#include "shell/room_menus.h"

#include <QAction>
#include <QCursor>
#include <QKeySequence>
#include <QMenu>
#include <map>
#include <memory>
#include <vector>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/navigation_bar.h"
#include "shell/popup_menu.h"
#include "shell/room_commands.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// One entry of a menu: a command, a separator or a popup with its entries.
struct MenuEntry {
  // The kind decides which fields count: a command uses command and text, a popup text and
  // entries, a separator none of them.
  enum Kind { kCommand, kSeparator, kPopup } kind = kCommand;
  int command = 0;
  std::string text;
  // A vector of the type still being defined is allowed since C++17; it lets a popup hold its
  // entries by value, so a whole menu is copied and freed as one.
  std::vector<MenuEntry> entries;
};

// Popups inside popups; no usable menu goes deeper, and the menus are built
// (and freed) by recursion, so a damaged file must not nest without end.
constexpr std::size_t kMaxPopupDepth = 16;

struct MenuResources {
  // Tells a text that was read but defines no menus from one not read yet; only the latter makes
  // the loaders go to the file.
  bool loaded = false;
  std::map<int, std::vector<MenuEntry>> menus;
  std::map<int, AcceleratorTable> accelerators;
};

MenuResources& Resources() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static MenuResources resources;
  return resources;
}

// The result is a view into the caller's text, so it is valid only as long as that text. Dropping
// '\r' here lets files with Windows line ends parse the same.
std::string_view TrimmedLine(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
    line.remove_prefix(1);
  while (!line.empty() &&
         (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' || line.back() == '\n'))
    line.remove_suffix(1);
  return line;
}

// Splits off the first word; the rest keeps its inner blanks.
std::string_view FirstWord(std::string_view& line) {
  // Expects a line without leading blanks; one that began with a blank would give an empty word.
  // For "item 12 New Game" the word is "item" and the line becomes "12 New Game"; a second call
  // gives "12" and leaves "New Game". Without a blank the whole line is the word and the rest is
  // empty.
  const auto end = line.find_first_of(" \t");
  std::string_view word = line.substr(0, end);
  line = end == std::string_view::npos ? std::string_view() : TrimmedLine(line.substr(end));
  return word;
}

bool ParseNumber(std::string_view word, int& out) {
  // Nine digits at most keep the sum within a 32-bit int: 999999999 fits, while ten digits could
  // overflow. Signs and blanks are refused by the digit test, and out is written only on success.
  if (word.empty() || word.size() > 9) return false;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  out = value;
  return true;
}

// A command of an item or a key: its name (kCommandNewGame) or its number.
bool ParseCommand(std::string_view word, int& out) {
  // Names are tried first, so a misspelt name falls through to ParseNumber and fails at its first
  // letter. A number is taken as it stands, without a check that some command has it.
  if (const std::optional<int> named = CommandByName(word)) {
    out = *named;
    return true;
  }
  return ParseNumber(word, out);
}

// Recurses once per popup level, which the parser's depth limit bounds. Qt makes each popup a
// child of the menu it is added to, so deleting the top menu frees them all.
void AddEntries(QMenu* menu, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& entry : entries) {
    switch (entry.kind) {
      case MenuEntry::kSeparator:
        menu->addSeparator();
        break;
      case MenuEntry::kPopup: {
        QMenu* popup = menu->addMenu(QString::fromStdString(entry.text));
        AddEntries(popup, entry.entries);
        break;
      }
      case MenuEntry::kCommand: {
        QAction* action = menu->addAction(QString::fromStdString(entry.text));
        // The id stored here is what FindMenuCommand and the greying look for; popups and
        // separators get none.
        action->setData(entry.command);
        // Copied because entry refers into the shared store, which may be freed or replaced while
        // the menu is still in use.
        const int command = entry.command;
        QObject::connect(action, &QAction::triggered, action, [action, command] {
          // A checkable action flips itself before it reports; the command's
          // handler decides the check mark.
          if (action->isCheckable()) action->setChecked(!action->isChecked());
          if (MainFrame* frame = TheMainFrame()) SendCommand(frame, command);
        });
        break;
      }
    }
  }
}

void SetState(QMenu* menu, int command, bool checked) {
  if (QAction* action = FindMenuCommand(menu, command)) {
    // Must come before setChecked, as a check shows only on a checkable action. The action stays
    // checkable after it is unchecked, which is why the click handler has to undo Qt's own flip.
    // Neither call emits triggered, so setting a state here sends no command.
    if (checked) action->setCheckable(true);
    action->setChecked(checked);
  }
}

void SetChecked(int command, bool checked) {
  // Without a main frame or a room menu the lookup yields null and nothing happens.
  SetState(MenuOfWindow(TheMainFrame()), command, checked);
}

// Marks a command greyed only because it could not do anything yet.
constexpr const char* kGreyedUntilReady = "qvGreyedUntilReady";

// Greys every command that cannot do anything yet, and gives back the ones
// greyed so whose need is met now (a tool window made later). A command that
// another rule greyed (a room without a game to copy, the 2D-only setting)
// is left to that rule.
void GreyCommandsNotReady(QMenu* menu) {
  for (QAction* action : menu->actions()) {
    if (QMenu* popup = action->menu()) {
      GreyCommandsNotReady(popup);
      continue;
    }
    if (action->isSeparator() || !action->data().isValid()) continue;
    const bool ready = RoomCommandReady(action->data().toInt());
    // Only a command that is enabled now gets greyed and marked. One already disabled by another
    // rule stays unmarked, so the branch below does not enable it when its need is met.
    if (!ready && action->isEnabled()) {
      action->setEnabled(false);
      action->setChecked(false);
      action->setProperty(kGreyedUntilReady, true);
    } else if (ready && action->property(kGreyedUntilReady).toBool()) {
      action->setEnabled(true);
      action->setProperty(kGreyedUntilReady, false);
    }
  }
}

}  // namespace

// Reads line by line, with open as the stack of entry lists being filled. For "menu 5", "popup
// File", "item 12 Open", "end", "end" the stack holds 1, 2, 2, 1 and 0 lists after each line. A
// menu and a table are never open together, so one "end" word serves both.
bool ParseMenuResources(std::string_view text, std::string* error) {
  MenuResources parsed;
  // The open menu or table, and the popups inside it.
  std::vector<std::vector<MenuEntry>*> open;
  AcceleratorTable* table = nullptr;
  int lineNumber = 0;
  auto fail = [&](const char* what) {
    if (error != nullptr) *error = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = TrimmedLine(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    // Only a '#' that starts the line makes a comment; one inside an item's text is kept.
    if (line.empty() || line.front() == '#') continue;
    const std::string_view word = FirstWord(line);
    int number = 0;
    if (word == "menu") {
      if (!open.empty() || table != nullptr) return fail("menu inside another entry");
      if (!ParseNumber(line, number)) return fail("menu without an id");
      auto& menu = parsed.menus[number];
      // A second menu with the same id replaces the first instead of adding to it.
      menu.clear();
      open.push_back(&menu);
    } else if (word == "accelerators") {
      if (!open.empty() || table != nullptr) return fail("table inside another entry");
      if (!ParseNumber(line, number)) return fail("table without an id");
      table = &parsed.accelerators[number];
      table->clear();
    } else if (word == "popup" || word == "item" || word == "separator") {
      if (open.empty()) return fail("menu entry outside a menu");
      MenuEntry entry;
      if (word == "popup") {
        if (line.empty()) return fail("popup without a text");
        entry.kind = MenuEntry::kPopup;
        entry.text = std::string(line);
      } else if (word == "item") {
        // FirstWord shortens line before line.empty() is tested, so the test sees what follows the
        // command: "item 12" fails, "item 12 Open" passes.
        if (!ParseCommand(FirstWord(line), entry.command) || line.empty())
          return fail("item needs a command id and a text");
        entry.text = std::string(line);
      } else {
        entry.kind = MenuEntry::kSeparator;
      }
      // The menu itself is one of the open lists, so 16 popups may nest: with 16 lists open one
      // more popup is accepted, with 17 it is refused.
      if (entry.kind == MenuEntry::kPopup && open.size() > kMaxPopupDepth)
        return fail("popups nested too deep");
      open.back()->push_back(std::move(entry));
      // Takes the address of the stored entry's list, not of the local entry, which has been moved
      // from and goes out of scope.
      if (open.back()->back().kind == MenuEntry::kPopup)
        open.push_back(&open.back()->back().entries);
    } else if (word == "key") {
      if (table == nullptr) return fail("key outside a table");
      // The keys end at the first blank, so they must be written without one, as in "Ctrl+N".
      const std::string_view keys = FirstWord(line);
      const QKeySequence sequence = QKeySequence::fromString(
          QString::fromUtf8(keys.data(), static_cast<qsizetype>(keys.size())),
          QKeySequence::PortableText);
      // Exactly one key combination is accepted; a chord such as "Ctrl+K,Ctrl+C" counts two and
      // fails.
      if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) return fail("unknown key");
      if (!ParseCommand(line, number)) return fail("key without a command id");
      table->push_back(Accelerator{sequence[0], number});
    } else if (word == "end") {
      if (table != nullptr)
        table = nullptr;
      else if (!open.empty())
        open.pop_back();
      else
        return fail("end without an entry");
    } else {
      return fail("unknown word");
    }
  }
  lineNumber = 0;
  if (!open.empty() || table != nullptr) return fail("entry not closed at the end");
  parsed.loaded = true;
  // Reached only when the whole text parsed, so a failed parse leaves the resources read earlier
  // untouched.
  Resources() = std::move(parsed);
  return true;
}

bool LoadMenuResources(const std::string& path) {
  std::string text;
  if (path.empty() || !ReadWholeFile(ResolvePathCase(path), text)) return false;
  return ParseMenuResources(text);
}

std::string MenuResourceFile() {
  const std::string data = DataFolder();
  return data.empty() ? std::string() : ResolveDataPath(data, "Menus/menus.txt");
}

void FreeMenuResources() {
  // Also clears loaded, so the next menu or table request reads the file again. Menus already
  // built keep working.
  Resources() = MenuResources{};
}

QMenu* LoadRoomMenu(int id) {
  // The result is not tested: after a failed read loaded stays false, the id is not found, and the
  // next call tries the file again. That covers a call made before the data folder is known.
  if (!Resources().loaded) LoadMenuResources(MenuResourceFile());
  const auto found = Resources().menus.find(id);
  if (found == Resources().menus.end()) return nullptr;
  // Made without a parent, so the caller owns it.
  auto* menu = new QMenu;
  AddEntries(menu, found->second);
  return menu;
}

AcceleratorTable LoadRoomAccelerators(int id) {
  if (!Resources().loaded) LoadMenuResources(MenuResourceFile());
  const auto found = Resources().accelerators.find(id);
  return found != Resources().accelerators.end() ? found->second : AcceleratorTable{};
}

QMenu* MenuOfWindow(QWidget* window) {
  // The cast gives null for a null window and for one that is not the main frame; the helpers that
  // take a window then find no command.
  auto* frame = qobject_cast<MainFrame*>(window);
  return frame != nullptr ? frame->roomMenu() : nullptr;
}

// Searches depth first in menu order and returns the first match, so of a command listed twice
// only the first entry is checked, greyed or renamed.
QAction* FindMenuCommand(QMenu* menu, int command) {
  if (menu == nullptr) return nullptr;
  for (QAction* action : menu->actions()) {
    if (QMenu* popup = action->menu()) {
      if (QAction* found = FindMenuCommand(popup, command)) return found;
    } else if (!action->isSeparator() && action->data().isValid() &&
               action->data().toInt() == command) {
      return action;
    }
  }
  return nullptr;
}

unsigned MenuCommandState(QMenu* menu, int command) {
  QAction* action = FindMenuCommand(menu, command);
  // 0 is also the state of an enabled, unchecked command; use FindMenuCommand to tell the two
  // apart. A command both checked and greyed gives 8 | 3 = 11.
  if (action == nullptr) return 0;
  return (action->isChecked() ? kMenuChecked : 0u) | (action->isEnabled() ? 0u : kMenuGreyed);
}

void CheckMenuCommandOfMenu(QMenu* menu, int command) {
  SetState(menu, command, true);
}

void UncheckMenuCommandOfMenu(QMenu* menu, int command) {
  SetState(menu, command, false);
}

void CheckMenuCommand(QWidget* window, int command) {
  CheckMenuCommandOfMenu(MenuOfWindow(window), command);
}

void UncheckMenuCommand(QWidget* window, int command) {
  UncheckMenuCommandOfMenu(MenuOfWindow(window), command);
}

int ToggleMenuCommandCheck(QWidget* window, int command) {
  QMenu* menu = MenuOfWindow(window);
  const bool checked = (MenuCommandState(menu, command) & kMenuChecked) != 0;
  SetState(menu, command, !checked);
  return checked ? 0 : 1;
}

void SetMenuCommandEnabledOfMenu(QMenu* menu, int command, bool enable) {
  QAction* action = FindMenuCommand(menu, command);
  if (action == nullptr) return;
  action->setEnabled(enable);
  // Cleared when enabling too, so a caller that wants the check must set it afterwards.
  action->setChecked(false);
  // A rule decides now; UpdateRoomMenus greys it again if it cannot work.
  action->setProperty(kGreyedUntilReady, false);
}

void SetMenuCommandEnabled(QWidget* window, int command, bool enable) {
  SetMenuCommandEnabledOfMenu(MenuOfWindow(window), command, enable);
}

int IsMenuCommandEnabled(QWidget* window, int command) {
  QAction* action = FindMenuCommand(MenuOfWindow(window), command);
  // A missing command gives 0 just like a greyed one, so UpdateRoomMenus also asks FindMenuCommand
  // before it hides the games list.
  return action != nullptr && action->isEnabled() ? 1 : 0;
}

void SetMenuCommandText(QWidget* window, int command, const QString& text) {
  if (QAction* action = FindMenuCommand(MenuOfWindow(window), command)) action->setText(text);
}

void UpdateRoomMenus() {
  // Which command shows the state of which window slot. A slot may serve several commands, as the
  // coach's does, and a command the current menu lacks is skipped, so one table fits different
  // rooms.
  static constexpr struct {
    int slot;
    int command;
  } kSlotCommands[] = {{kCoachSlot, kCommandChessCoach},
                       {kCoachSlot, kCommandCoachOnline},
                       {kCoachReportSlot, kCommandSituationReport},
                       {kGameStatusSlot, kCommandGameStatus},
                       {kCapturedPiecesSlot, kCommandCapturedPieces},
                       {kPocketSlot, kCommandPocket},
                       {kMemoBoardSlot, kCommandMemoBoard},
                       {kNavigationSlot, kCommandNavigationBar},
                       {kShortcutsSlot, kCommandShortcutsBar},
                       {kThinkingLinesSlot, kCommandThinkingLines},
                       {kMentorLinesSlot, kCommandMentorLines},
                       {kVisualThinkingSlot, kCommandVisualThinking},
                       {kAnnotationSlot, kCommandAnnotation},
                       {kReservedSlot20, kCommandToolWindow20},
                       {kReservedSlot21, kCommandToolWindow21},
                       {kReservedSlot22, kCommandToolWindow22},
                       {kReservedSlot23, kCommandToolWindow23},
                       {kWebBrowserSlot, kCommandWebBrowser},
                       {kSimulGamesSlot, kCommandSimulGamesList},
                       {kReservedSlot29, kCommandToolWindow29},
                       {kWhiteMonitorSlot, kCommandWhiteMonitor},
                       {kBlackMonitorSlot, kCommandBlackMonitor},
                       {kMentorMonitorSlot, kCommandMentorMonitor},
                       {kKidsCoachSlot, kCommandKidsCoach},
                       {kKidsGameStatusSlot, kCommandKidsGameStatus},
                       {kPuzzleInfoSlot, kCommandPuzzleInfo},
                       {kTutorialPanelSlot, kCommandAssistedMode},
                       {kMiniGameInfoSlot, kCommandMiniGameInfo},
                       {kMiniGameTutorialSlot, kCommandMiniGameTutorial},
                       {kMiniGameDescriptionSlot, kCommandMiniGameDescription},
                       {kReservedSlot50, kCommandMiniGameWindow50}};
  MainFrame* frame = TheMainFrame();
  QMenu* menu = MenuOfWindow(frame);
  if (menu == nullptr) return;
  // A greyed Simultaneous Games command leaves no list window behind.
  if (IsMenuCommandEnabled(frame, kCommandSimulGamesList) == 0 &&
      FindMenuCommand(menu, kCommandSimulGamesList) != nullptr)
    ShowWindowSlot(kSimulGamesSlot, kShowHide);
  // Runs after the games list may have been hidden, so its check reflects that.
  for (const auto& entry : kSlotCommands)
    SetChecked(entry.command, IsWindowSlotShown(entry.slot));
  const RoomCommandServices& services = TheRoomCommandServices();
  // Overrides the check the slot table has just given this command; with an empty service entry
  // the bar counts as not shown.
  SetChecked(kCommandNavigationBar, services.navigationBarShown && services.navigationBarShown());
  // The six notation ids must be consecutive and in the order of the style numbers: style 2 checks
  // kCommandNotationAlgebraic + 2 and unchecks the other five. A style outside 0 to 5 leaves all
  // six unchecked.
  const int notation = NotationStyle();
  for (int style = 0; style <= 5; ++style)
    SetChecked(kCommandNotationAlgebraic + style, style == notation);
  // The same scheme with four consecutive ids from kCommandCapturedFixed, for styles 0 to 3.
  const int captured = CapturedPiecesStyle();
  for (int style = 0; style <= 3; ++style)
    SetChecked(kCommandCapturedFixed + style, style == captured);
  SetChecked(kCommandBlunderAlert, BlunderAlertOn() != 0);
  // Comes last because greying clears a command's check, which the steps above could set again.
  GreyCommandsNotReady(menu);
}

void TrackRoomPopup(PopupMenu* popup, QMenu* roomMenu) {
  // Owns the popup from the first line on, so it is freed on each way out of the function.
  std::unique_ptr<PopupMenu> owned(popup);
  for (QAction* action : owned->commandActions()) {
    const int command = action->data().toInt();
    const QAction* inMenu = FindMenuCommand(roomMenu, command);
    // With a null roomMenu each command lands here, and RoomCommandReady alone decides what is
    // greyed.
    if (inMenu == nullptr) {
      if (!RoomCommandReady(command)) action->setEnabled(false);
      continue;
    }
    // State is only taken away or checked here, never given back: an entry that came disabled
    // stays so even if the menu has it enabled.
    if (!inMenu->isEnabled()) action->setEnabled(false);
    if (inMenu->isCheckable() && inMenu->isChecked()) {
      action->setCheckable(true);
      action->setChecked(true);
    }
  }
  if (QAction* bar = owned->action(kCommandNavigationBar); bar != nullptr && NavigationBarShown()) {
    bar->setCheckable(true);
    bar->setChecked(true);
  }
  const int command = TrackPopupMenu(owned.get(), QCursor::pos());
  // 0 means that no command was chosen, so nothing is posted.
  if (command != 0) PostCommand(TheMainFrame(), command);
}

}  // namespace qv
