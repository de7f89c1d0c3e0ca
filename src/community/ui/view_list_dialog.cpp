/*
 * Builds the dialog for one list kind: the kind picks a row of kKinds, which sets the caption, the
 * columns and which buttons remain. For three kinds the constructor then reads the ignored or the
 * friend players from TheCommunityFront(), turns them into texts and inserts each at its sorted
 * place. Clicks only record a row number, and Cancel and Close both end the dialog with 0.
 */
#include "community/ui/view_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>

#include "community/player_list_keys.h"
#include "community/player_rows.h"
#include "community/ui/community_front.h"

namespace qv {
namespace {

struct ViewListKindRow {
  const char* caption;
  const char* action;  // null: Close only
  bool gameColumns;
};

// Indexed by ViewListKind, so rows and enum values must keep the same order: kind 3,
// kUnignorePlayer, finds "Unignore Player".
constexpr ViewListKindRow kKinds[] = {
    {"View Game", "View", true},
    {"View Player", "View", false},
    {"Ignore Player", "&Ignore", false},
    {"Unignore Player", "Unignore", false},
    {"Game Viewers", nullptr, false},
    {"Add Buddy", "Add", false},
    {"Remove Buddy", "Remove", false},
    {"Buddies", nullptr, false},
    {"Buddies Currently Connected", nullptr, false},
};

constexpr const char* kGameColumns[] = {"White", "WRating", "Black", "BRating", "Game", "Time"};

// The entry as the user's ini stores it.
std::vector<std::string> EntryTexts(const std::function<PlayerNames()>& listed) {
  std::vector<std::string> texts;
  // An unset callback gives an empty list, not an error.
  if (!listed) return texts;
  for (const auto& [name, address] : listed())
    texts.push_back(address.empty() ? name : PlayerListKey(name, address));
  return texts;
}

}  // namespace

ViewListDialog::ViewListDialog(QWidget* parent, int kind) : QDialog(parent), kind_(kind) {
  setWindowTitle("View List");
  list_ = new QTreeWidget(this);
  list_->setObjectName("control4061");
  list_->setRootIsDecorated(false);
  list_->setHeaderHidden(false);
  list_->setColumnCount(0);
  action_ = new QPushButton("View", this);
  cancel_ = new QPushButton("Cancel", this);
  close_ = new QPushButton("Close", this);
  connect(cancel_, &QPushButton::clicked, this, [this] { done(0); });
  connect(close_, &QPushButton::clicked, this, [this] { done(0); });
  // The action is not there: a click or a double click only remembers the row.
  connect(list_, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { selected_ = list_->indexOfTopLevelItem(item); });
  connect(list_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item) { selected_ = list_->indexOfTopLevelItem(item); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(action_);
  buttons->addWidget(cancel_);
  buttons->addWidget(close_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addLayout(buttons);

  // A kind outside the table keeps the general caption, no columns and all three buttons; the
  // check must come before kKinds is indexed.
  if (kind < 0 || kind >= static_cast<int>(std::size(kKinds))) return;
  const ViewListKindRow& row = kKinds[kind];
  setWindowTitle(row.caption);
  QStringList columns;
  if (row.gameColumns) {
    for (const char* title : kGameColumns)
      columns << title;
  } else {
    columns << "Player";
  }
  list_->setColumnCount(static_cast<int>(columns.size()));
  list_->setHeaderLabels(columns);
  list_->header()->setSectionResizeMode(QHeaderView::Stretch);
  // An action goes with Cancel, a plain list with Close alone, so one of the two ways out is
  // always visible.
  if (row.action != nullptr) {
    action_->setText(row.action);
    close_->hide();
  } else {
    action_->hide();
    cancel_->hide();
  }
  const CommunityFront& front = TheCommunityFront();
  if (kind == kUnignorePlayer)
    for (const std::string& text : EntryTexts(front.ignoredPlayers))
      InsertNameSorted(text);
  if (kind == kRemoveBuddy || kind == kBuddies)
    for (const std::string& text : EntryTexts(front.friendPlayers))
      InsertNameSorted(text);
}

// The limit counts bytes of UTF-8. With 28 plain letters followed by a two-byte character, the cut
// at 29 would keep its first byte; the next byte of the text is a continuation byte, so that half
// is dropped and 28 bytes remain.
void ViewListDialog::InsertNameSorted(const std::string& text) {
  // Cut at a character's start, never inside one.
  std::string kept = text.substr(0, kViewListEntryMax);
  while (kept.size() < text.size() && !kept.empty() &&
         (static_cast<unsigned char>(text[kept.size()]) & 0xC0) == 0x80)
    kept.pop_back();
  // Finding the place this way relies on the list being sorted already, which holds while entries
  // come in only here. Equal names go behind those present, so duplicates are kept in their order
  // of arrival.
  int at = 0;
  while (at < list_->topLevelItemCount() &&
         CompareListNames(list_->topLevelItem(at)->text(0).toStdString(), kept) <= 0)
    ++at;
  // The list takes ownership of the item. Inserting after a click would shift rows under
  // selected_, which is a plain row number.
  list_->insertTopLevelItem(at, new QTreeWidgetItem(QStringList{QString::fromStdString(kept)}));
}

// Blocks until the dialog is closed.
int OpenViewList(QWidget* owner, int kind) {
  ViewListDialog dialog(owner, kind);
  dialog.exec();
  return 0;
}

}  // namespace qv
