// Keyboard accelerators of the rooms. Each room has a table of key
// combinations and command ids; the table in use is applied by one event
// filter on the application, which turns a matching key press into a menu
// command for the main frame. Edit fields, menus and modal phases take the
// table out of use and give it back (SetAcceleratorsActive).
#pragma once

#include <QKeyCombination>
#include <QObject>
#include <functional>
#include <vector>

class QApplication;
class QWidget;

namespace qv {

struct Accelerator {
  QKeyCombination key;
  int command = 0;
};
using AcceleratorTable = std::vector<Accelerator>;

// The table in use (null: none) and where its commands go.
void SetCurrentAccelerators(const AcceleratorTable* table);
const AcceleratorTable* CurrentAccelerators();
void SetAcceleratorTarget(QObject* target);

// The current room id, as the room system knows it (9999 without one).
void SetAcceleratorRoomSource(std::function<int()> currentRoom);

// Which commands may be sent now. A key whose command is greyed in the menus
// is taken and dropped, as a greyed menu item would drop the click.
void SetAcceleratorCommandGate(std::function<bool(int command)> ready);

// active false: a table in use moves to the reason's slot (menu loop or
// general), the current room is remembered and the room id answered (0 when
// there was no table). active true: only while the current room is still the
// remembered one, the slot's table is put back. Answers 0 then.
int SetAcceleratorsActive(bool active, bool forMenuLoop);

// The command of a key press under the current table, 0 for none.
int AcceleratorCommand(QKeyCombination key);

// Installs the application filter and the edit-focus watch (an edit field
// that takes the focus takes the accelerators out of use, except in the rooms
// 6, 8, 9 and 10).
void InstallAcceleratorFilter(QApplication* app);
// True for the widgets that count as edit fields.
bool IsEditWidget(const QWidget* widget);

// Back to the start state (tests).
void ResetAccelerators();

}  // namespace qv
