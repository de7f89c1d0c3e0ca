#include "competition/ui/list_page_parts.h"

#include <QHBoxLayout>
#include <QHeaderView>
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

void ShowSortState(QTreeWidget* list, ListSortState state) {
  list->header()->setSortIndicator(state.column,
                                   state.ascending != 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

}  // namespace qv
