/*
 * Builds and runs a popup made of up to four menus laid side by side in one frame. BuildPopupMenu
 * turns each definition into a QMenu through AddPopupMenuColumn, which fills it and hands it to
 * setColumn. TrackPopupMenu then sizes, places and shows the frame and runs the event loop until
 * the frame is hidden. A triggered entry, however deep in submenus, calls choose, which stores the
 * command and closes the frame; that ends the loop and gives the answer. Ticking and greying
 * through action or commandActions must come between building and tracking, since tracking blocks.
 */
#include "shell/popup_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <algorithm>

#include "app/text_table.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
std::function<void(PopupMenu*)>& PopupMenuHook() {
  QV_ASSERT_GUI_THREAD();
  static std::function<void(PopupMenu*)> hook;
  return hook;
}

// An empty table text counts as missing, and a null fallback becomes an empty string, so an entry
// can have no wording at all.
QString TextOf(int id, const char* fallback) {
  const std::string text = LoadText(id);
  if (!text.empty()) return QString::fromStdString(text);
  return QString::fromUtf8(fallback != nullptr ? fallback : "");
}

// Searches depth first and returns the first match. Entries without data, such as titles, are
// passed over: their invalid QVariant would convert to 0 and match command 0.
QAction* FindCommand(const QMenu* menu, int command) {
  if (menu == nullptr) return nullptr;
  for (QAction* action : menu->actions()) {
    // A plain command has no menu, so this call returns null at once and the entry itself is
    // tested next.
    if (QAction* inner = FindCommand(action->menu(), command)) return inner;
    if (action->menu() == nullptr && action->data().isValid() && action->data().toInt() == command)
      return action;
  }
  return nullptr;
}

// An entry that opens a submenu is not collected itself, only the commands inside it. Titles carry
// no data and drop out.
void CollectCommands(const QMenu* menu, std::vector<QAction*>& out) {
  if (menu == nullptr) return;
  for (QAction* action : menu->actions()) {
    if (action->menu() != nullptr)
      CollectCommands(action->menu(), out);
    else if (action->data().isValid())
      out.push_back(action);
  }
}

// The entries of a definition, in order; a submenu is filled the same way.
void AddEntries(PopupMenu* popup, QMenu* target, const PopupMenuDef& definition) {
  // The popup is passed down unchanged while the target menu changes, so a choice in a submenu
  // closes the whole frame. A definition must not contain itself, as the recursion has no other
  // end.
  for (int i = 0; i < definition.count; ++i) {
    const PopupMenuItem& item = definition.items[i];
    const QString text = TextOf(item.stringId, item.text);
    if (item.submenu != nullptr) {
      AddEntries(popup, target->addMenu(text), *item.submenu);
      continue;
    }
    QAction* action = target->addAction(text);
    // FindCommand and CollectCommands know a command by this data.
    action->setData(item.command);
    const int command = item.command;
    // The popup is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards.
    QObject::connect(action, &QAction::triggered, popup,
                     [popup, command] { popup->choose(command); });
  }
}

// The title entry: it names the column and cannot be chosen.
void AddTitle(QMenu* target, const PopupMenuDef& definition) {
  QAction* title = target->addAction(TextOf(definition.titleId, definition.title));
  QFont font = title->font();
  font.setBold(true);
  title->setFont(font);
  title->setEnabled(false);
}

// Where a popup of a size opens at a point: below and right of it, else
// left of it and moved up as far as the screen's free area needs.
QPoint PopupPlace(QSize size, QPoint at) {
  // With a free area 1920 wide starting at 0, a popup 200 wide at x = 1900 would end at 2100, so
  // it opens at 1700. With a free height of 1080, one 300 high at y = 1070 moves up to 780.
  // QRect's right and bottom name the last pixel, hence the + 1. The final max keeps the top-left
  // corner on the screen when the popup is larger than the space.
  const QScreen* screen = QGuiApplication::screenAt(at);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return at;
  const QRect free = screen->availableGeometry();
  int x = at.x();
  int y = at.y();
  if (x + size.width() > free.right() + 1) x = at.x() - size.width();
  if (y + size.height() > free.bottom() + 1) y = free.bottom() + 1 - size.height();
  return QPoint(std::max(x, free.left()), std::max(y, free.top()));
}

}  // namespace

PopupMenu::PopupMenu(int columns, QWidget* parent) : QFrame(parent, Qt::Popup) {
  // The count is what the caller announces; setColumn does not change it.
  count_ = std::clamp(columns, 0, 4);
  setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(0);
}

QMenu* PopupMenu::column(int place) const {
  return place >= 0 && place < 4 ? columns_[static_cast<std::size_t>(place)].menu : nullptr;
}

std::array<int, 4> PopupMenu::placement(int place) const {
  return place >= 0 && place < 4 ? columns_[static_cast<std::size_t>(place)].placement
                                 : std::array<int, 4>{};
}

void PopupMenu::setColumn(int place, QMenu* menu, const std::array<int, 4>& placement) {
  if (place < 0 || place >= 4 || menu == nullptr) return;
  Column& slot = columns_[static_cast<std::size_t>(place)];
  // The popup owns its columns. Deleting the old menu also takes it out of the layout, so the
  // index worked out below stays right.
  delete slot.menu;
  slot.menu = menu;
  slot.placement = placement;
  // A menu shown inside the frame instead of as a popup of its own.
  menu->setParent(this);
  menu->setWindowFlags(Qt::Widget);
  menu->installEventFilter(this);
  // Columns stand in the order of their places.
  auto* row = static_cast<QHBoxLayout*>(layout());
  // Columns may be attached in any order: with places 0 and 2 filled, a menu for place 1 gets
  // index 1 and lands between them.
  int index = 0;
  for (int p = 0; p < place; ++p)
    if (columns_[static_cast<std::size_t>(p)].menu != nullptr) ++index;
  row->insertWidget(index, menu);
}

QAction* PopupMenu::action(int command) const {
  for (const Column& slot : columns_)
    if (QAction* found = FindCommand(slot.menu, command)) return found;
  return nullptr;
}

std::vector<QAction*> PopupMenu::commandActions() const {
  std::vector<QAction*> out;
  for (const Column& slot : columns_)
    CollectCommands(slot.menu, out);
  return out;
}

void PopupMenu::choose(int command) {
  // The command is stored before the close, because the hidden frame is what makes TrackPopupMenu
  // read it.
  chosen_ = command;
  close();
}

void PopupMenu::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QFrame::keyPressEvent(event);
}

bool PopupMenu::eventFilter(QObject* watched, QEvent* event) {
  // A column would only hide itself on Escape: the whole popup closes.
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    close();
    // Answering true keeps the key from the column's own handling.
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

void AddPopupMenuColumn(PopupMenu* menu, const PopupMenuDef* definition, int a, int b, int c, int d,
                        int column) {
  if (menu == nullptr || definition == nullptr) return;
  // Created without a parent; setColumn makes it a child of the popup.
  auto* target = new QMenu;
  const bool titleFirst = column == 0 || column == 1;
  if (titleFirst) AddTitle(target, *definition);
  AddEntries(menu, target, *definition);
  if (!titleFirst) AddTitle(target, *definition);
  menu->setColumn(column, target, {a, b, c, d});
}

PopupMenu* BuildPopupMenu(const PopupMenuDef* column0, const PopupMenuDef* column1,
                          const PopupMenuDef* column2, const PopupMenuDef* column3,
                          QWidget* parent) {
  const PopupMenuDef* columns[4] = {column0, column1, column2, column3};
  int count = 0;
  for (const PopupMenuDef* column : columns)
    if (column != nullptr) ++count;
  auto* menu = new PopupMenu(count, parent);
  AddPopupMenuColumn(menu, column0, -1, 4, 4, 1, 0);
  for (int i = 1; i < 4; ++i)
    AddPopupMenuColumn(menu, columns[i], 0, i, 4, 1, i);
  return menu;
}

int TrackPopupMenu(PopupMenu* menu, QPoint globalPos) {
  if (menu == nullptr) return 0;
  // The size must be final before PopupPlace compares it with the screen.
  menu->adjustSize();
  menu->move(PopupPlace(menu->size(), globalPos));
  // The hook gets the popup sized and placed, and must leave it alive because chosen is read
  // afterwards.
  if (PopupMenuHook()) {
    PopupMenuHook()(menu);
    return menu->chosen();
  }
  // Events handled in the loop may destroy the popup. The guard then turns null, which ends the
  // loop and gives the answer 0.
  QPointer<PopupMenu> guard(menu);
  menu->show();
  // The popup closes on a choice, a click outside it or Escape.
  while (guard && guard->isVisible())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return guard ? guard->chosen() : 0;
}

void SetPopupMenuHook(std::function<void(PopupMenu* menu)> hook) {
  PopupMenuHook() = std::move(hook);
}

}  // namespace qv
