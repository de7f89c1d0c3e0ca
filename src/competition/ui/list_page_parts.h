// The parts the competition pages and info windows share: their list views
// with clickable headers, their buttons (greyed until a row allows them),
// the sort state's header image, the selected row and the rows' right-click
// menus. Main thread only.
#pragma once

#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>

#include "competition/session_row.h"

class QHBoxLayout;
class QMenu;
class QPoint;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace qv {

// A list named "control<id>", without a root, with the headers given.
QTreeWidget* MakeCompetitionList(QWidget* parent, int control, const char* const* headers,
                                 int count);
// A button named "control<id>", greyed.
QPushButton* MakeCompetitionButton(QWidget* parent, const char* caption, int control);
// A row holding the buttons side by side in its middle.
QHBoxLayout* CentredButtons(std::initializer_list<QPushButton*> buttons);
// The index of the current row, -1 when none.
int CurrentListRow(const QTreeWidget* list);

// The sort column's header image for the state (session_row.h), whose
// header clicks ClickSortColumn follows.
void ShowSortState(QTreeWidget* list, ListSortState state);

// A menu item that carries its command id.
void AddMenuCommand(QMenu& menu, const QString& text, int command, bool enabled);
// The list's right click: for a click on a row, the row's menu (made by
// `build` with the row's index; null for none) pops up at the click, and
// the chosen item's command goes to `run`.
void ConnectRowMenu(QTreeWidget* list, QWidget* owner,
                    std::function<std::unique_ptr<QMenu>(int row)> build,
                    std::function<void(int command)> run);

}  // namespace qv
