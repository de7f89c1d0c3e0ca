// The list views and buttons the competition pages and info windows share:
// a flat list with clickable headers and a sort arrow, and a button greyed
// until its page enables it, each named after its control id so that tests
// and the journey find it. Main thread only.
#pragma once

class QPushButton;
class QTreeWidget;
class QWidget;

namespace qv {

QTreeWidget* MakeCompetitionList(QWidget* parent, int control, const char* const* headers,
                                 int count);
QPushButton* MakeCompetitionButton(QWidget* parent, const char* caption, int control);
// The index of the list's current row, -1 without one.
int CurrentRow(const QTreeWidget* list);

}  // namespace qv
