// The parts the competition pages and info windows share: their list views
// with clickable headers, their buttons (greyed until a row allows them),
// the sort state's header image, and the selected row. Main thread
// only.
#pragma once

#include <QString>
#include <initializer_list>

#include "competition/session_row.h"

class QHBoxLayout;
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

}  // namespace qv
