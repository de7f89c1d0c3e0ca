/*
 * Builds the list views, buttons and row menus that the competition pages have in common. Each
 * widget is named after its control id so that it can be found by that name, and buttons start
 * disabled until their page enables them. For menus, the page supplies one function that builds
 * the menu for a row and one that runs the chosen command id.
 */
#include "competition/ui/list_page_parts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>

namespace qv {

QTreeWidget* MakeCompetitionList(QWidget* parent, int control, const char* const* headers,
                                 int count) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QStringLiteral("control%1").arg(control));
  list->setRootIsDecorated(false);
  list->setColumnCount(count);
  QStringList labels;
  for (int i = 0; i < count; ++i)
    labels << QString::fromUtf8(headers[i]);
  list->setHeaderLabels(labels);
  list->header()->setSectionsClickable(true);
  list->header()->setSortIndicatorShown(true);
  return list;
}

QPushButton* MakeCompetitionButton(QWidget* parent, const char* caption, int control) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QStringLiteral("control%1").arg(control));
  b->setEnabled(false);
  return b;
}

QHBoxLayout* CentredButtons(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* button : buttons)
    row->addWidget(button);
  row->addStretch(1);
  return row;
}

int CurrentListRow(const QTreeWidget* list) {
  return list->currentItem() != nullptr ? list->indexOfTopLevelItem(list->currentItem()) : -1;
}

// Only the header arrow changes here; the rows are not sorted.
void ShowSortState(QTreeWidget* list, ListSortState state) {
  list->header()->setSortIndicator(state.column,
                                   state.ascending != 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void AddMenuCommand(QMenu& menu, const QString& text, int command, bool enabled) {
  QAction* action = menu.addAction(text);
  action->setData(command);
  action->setEnabled(enabled);
}

void ConnectRowMenu(QTreeWidget* list, QWidget* owner,
                    std::function<std::unique_ptr<QMenu>(int row)> build,
                    std::function<void(int command)> run) {
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  // The owner is the connection's context, so the handler is dropped when the owner is destroyed
  // and its callbacks cannot outlive it.
  QObject::connect(list, &QWidget::customContextMenuRequested, owner,
                   [list, build = std::move(build), run = std::move(run)](const QPoint& at) {
                     QTreeWidgetItem* item = list->itemAt(at);
                     if (item == nullptr) return;
                     std::unique_ptr<QMenu> menu = build(list->indexOfTopLevelItem(item));
                     if (!menu) return;
                     // Blocks until the menu closes and gives null when it is dismissed. The
                     // position is relative to the viewport, not to the whole widget with its
                     // header. The menu owns the chosen action and lives until run has returned.
                     QAction* chosen = menu->exec(list->viewport()->mapToGlobal(at));
                     if (chosen != nullptr) run(chosen->data().toInt());
                   });
}

}  // namespace qv
