/*
 * Runs the four tabs and moves two shared controls, the game list and the move list, onto the page
 * being shown. A tab change, whether by the user or through SelectDbTab, ends in TabChanged, which
 * reparents the controls, lays out the list, sets the focus and emits tabShown. current_ is the
 * tab last handled there, -1 before the first; changing_ mutes the widget's own signal while code
 * moves the index. Resizes of the current page, seen through the event filter, place the list
 * again.
 */
#include "database/ui/database_tab_pane.h"

#include <QLayout>
#include <QResizeEvent>
#include <QTabBar>
#include <algorithm>

#include "app/text_table.h"

namespace qv {
namespace {

QString TabText(int id, const char* fallback) {
  const std::string text = LoadText(id);
  return QString::fromStdString(text.empty() ? std::string(fallback) : text);
}

QWidget* EmptyPage(int index) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("databasePage%1").arg(index));
  return page;
}

}  // namespace

DatabaseTabPane::DatabaseTabPane(QWidget* parent) : QTabWidget(parent) {
  setObjectName("databaseTabPane");
  const int ids[kDatabaseTabCount] = {2208, 1357, 1358, 1359};
  const char* const fallbacks[kDatabaseTabCount] = {"Moves", "Key Info", "Data Query",
                                                    "Position Search"};
  changing_ = true;
  for (int i = 0; i < kDatabaseTabCount; ++i) {
    pages_[static_cast<std::size_t>(i)] = EmptyPage(i);
    pages_[static_cast<std::size_t>(i)]->installEventFilter(this);
    addTab(pages_[static_cast<std::size_t>(i)], TabText(ids[i], fallbacks[i]));
  }
  changing_ = false;
  connect(this, &QTabWidget::currentChanged, this, [this](int tab) {
    if (!changing_) TabChanged(tab, true);
  });
}

bool DatabaseTabPane::SetDatabasePage(int index, QWidget* page) {
  if (index < 0 || index >= kDatabaseTabCount || page == nullptr) return false;
  const auto slot = static_cast<std::size_t>(index);
  QWidget* old = pages_[slot];
  if (old == page) return true;
  const QString text = tabText(index);
  const bool wasCurrent = currentIndex() == index;
  // The shared controls stay ours: take them off the page that goes.
  if (old != nullptr) {
    if (gameList_ != nullptr && gameList_->parentWidget() == old) gameList_->setParent(this);
    if (moveList_ != nullptr && moveList_->parentWidget() == old) moveList_->setParent(this);
  }
  changing_ = true;
  removeTab(index);
  insertTab(index, page, text);
  pages_[slot] = page;
  page->installEventFilter(this);
  if (wasCurrent) setCurrentIndex(index);
  changing_ = false;
  // removeTab leaves the page alive, so it is deleted here, after pages_ points at its successor
  // and the shared controls have left it; otherwise they would go with it.
  delete old;
  // TabChanged ignores the tab that is already current; -1 makes it run again and bring the
  // controls onto the new page.
  if (current_ == index) {
    current_ = -1;
    TabChanged(index, false);
  }
  return true;
}

QWidget* DatabaseTabPane::DatabasePage(int index) const {
  if (index < 0 || index >= kDatabaseTabCount) return nullptr;
  return pages_[static_cast<std::size_t>(index)];
}

void DatabaseTabPane::SetGameList(QWidget* list) {
  gameList_ = list;
  if (current_ >= 0) LayoutDbPages();
}

void DatabaseTabPane::SetMoveList(QWidget* moves) {
  // Nothing moves yet: the move list reaches a page at the next TabChanged for the game view or
  // the key page.
  moveList_ = moves;
}

bool DatabaseTabPane::SelectDbTab(int tab, bool force, bool focus) {
  if (tab < 0 || tab >= kDatabaseTabCount) return false;
  if (!force && tab == current_) return false;
  // Cleared so that TabChanged does its work even for the tab already shown, which is what force
  // asks for.
  current_ = -1;
  changing_ = true;
  setCurrentIndex(tab);
  changing_ = false;
  TabChanged(tab, focus);
  return true;
}

void DatabaseTabPane::TabChanged(int tab, bool focus) {
  if (tab < 0 || tab >= kDatabaseTabCount || tab == current_) return;
  QWidget* page = pages_[static_cast<std::size_t>(tab)];
  if (page == nullptr) return;
  current_ = tab;
  // The move list goes with the game view and the key page.
  if (moveList_ != nullptr && (tab == kGameViewTab || tab == kKeyInfoTab)) {
    moveList_->setParent(page);
    // setParent hides a widget, so it has to be shown again.
    moveList_->show();
  }
  if (gameList_ != nullptr && tab != kKeyInfoTab) {
    gameList_->setParent(page);
    gameList_->show();
  }
  LayoutDbPages();
  // A user stepping through the tab bar with the keyboard keeps the focus there.
  if (focus && gameList_ != nullptr && tab != kKeyInfoTab && !tabBar()->hasFocus()) {
    if (tab == kGameViewTab && moveList_ != nullptr)
      moveList_->setFocus();
    else
      gameList_->setFocus();
  }
  Q_EMIT tabShown(tab);
}

void DatabaseTabPane::LayoutDbPages() {
  if (current_ < 0 || gameList_ == nullptr) return;
  QWidget* page = pages_[static_cast<std::size_t>(current_)];
  // While the pane is hidden the window itself holds the list and sizes it, so the list is left
  // alone here.
  if (page == nullptr || gameList_->parentWidget() != page) return;
  // The pages share the tab widget's area, so the query page's size is the
  // size of every page.
  const int w = page->width();
  const int h = page->height();
  int left = static_cast<int>(0.34 * w);
  // The position search's board and buttons keep their width: a narrow
  // window must not lay the list over the buttons' texts.
  if (current_ == kPositionSearchTab && page->layout() != nullptr)
    left = std::max(left, page->layout()->minimumSize().width());
  // A page 1000 wide and 600 high puts the list at left 340, 650 wide, and 290 high on the game
  // view or 570 on the query page.
  const int height = current_ == kGameViewTab ? h / 2 - 10 : h - 30;
  gameList_->setGeometry(left, 10, std::max(0, w - left - 10), std::max(0, height));
  gameList_->raise();
}

bool DatabaseTabPane::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && current_ >= 0 &&
      watched == pages_[static_cast<std::size_t>(current_)])
    LayoutDbPages();
  return QTabWidget::eventFilter(watched, event);
}

void DatabaseTabPane::resizeEvent(QResizeEvent* event) {
  QTabWidget::resizeEvent(event);
  LayoutDbPages();
}

}  // namespace qv
