// The rooms' board popup menus: up to four columns side by side, each a title
// and a list of commands and submenus, built from static definitions. A
// room's popup callback (CallRoomPopupHandler, on a right click on the board
// or a tool window) builds its menu with BuildPopupMenu, ticks and greys what
// it must, and shows it at the pointer with TrackPopupMenu, which answers the
// chosen command. Main thread only.
#pragma once

#include <QFrame>
#include <QPoint>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace qv {

struct PopupMenuDef;

// One entry of a column: a submenu when submenu is set, else a command.
struct PopupMenuItem {
  const PopupMenuDef* submenu = nullptr;
  int command = 0;
  int stringId = 0;            // the text table's id of the entry's text
  const char* text = nullptr;  // shown where the table has no text for the id
};

// A column (or a submenu): its entries and its title.
struct PopupMenuDef {
  int count = 0;
  const PopupMenuItem* items = nullptr;
  int titleId = 0;
  const char* title = nullptr;  // shown where the table has no text for the id
};

template <std::size_t N>
constexpr PopupMenuDef MakePopupMenuDef(const PopupMenuItem (&items)[N], int titleId,
                                        const char* title) {
  return PopupMenuDef{static_cast<int>(N), items, titleId, title};
}

// The popup: its columns are menus laid side by side in one popup frame.
class PopupMenu : public QFrame {
  Q_OBJECT
 public:
  explicit PopupMenu(int columns, QWidget* parent = nullptr);

  int columnCount() const { return count_; }
  // The column at a place (0 to 3), null where none was attached.
  QMenu* column(int place) const;
  std::array<int, 4> placement(int place) const;
  void setColumn(int place, QMenu* menu, const std::array<int, 4>& placement);
  // The action of a command anywhere in the popup, submenus included.
  QAction* action(int command) const;
  // Every command's action, column by column, submenus included.
  std::vector<QAction*> commandActions() const;
  // The command chosen (0 while none).
  int chosen() const { return chosen_; }
  void choose(int command);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Column {
    QMenu* menu = nullptr;
    std::array<int, 4> placement{};
  };
  std::array<Column, 4> columns_{};
  int count_ = 0;
  int chosen_ = 0;
};

// A popup with one column per non-null definition: column 0 is placed with
// (-1, 4, 4, 1), the others with (0, column, 4, 1). The caller owns it.
PopupMenu* BuildPopupMenu(const PopupMenuDef* column0, const PopupMenuDef* column1,
                          const PopupMenuDef* column2, const PopupMenuDef* column3,
                          QWidget* parent = nullptr);
// Fills a column from a definition (nothing for null). In columns 0 and 1 the
// title comes first, in columns 2 and 3 after the entries.
void AddPopupMenuColumn(PopupMenu* menu, const PopupMenuDef* definition, int a, int b, int c, int d,
                        int column);

// Shows the popup at a screen point until a command is chosen or it is
// closed; answers the command, 0 for none.
int TrackPopupMenu(PopupMenu* menu, QPoint globalPos);
// Tests: called with the shown popup instead of waiting for the user.
void SetPopupMenuHook(std::function<void(PopupMenu* menu)> hook);

}  // namespace qv
