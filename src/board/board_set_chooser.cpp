/*
 * Lets the user pick a board and piece set in a modal dialog and puts a room's board over to it.
 * Every tree row carries a number: a set's index in the catalogue, or -1 for a group heading; the
 * selected row's number becomes selection_, from which the lock text, preview and logo are
 * redrawn. Outside the dialog a set goes by its display name, which ChooseBoardSet reads back from
 * the index after OK. ChangeRoomBoardSet hides the view, swaps the set and shows it again if it
 * was visible, with engine answers paused. InstallBoardSetChooser connects this to the service
 * tables.
 */
#include "board/board_set_chooser.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/command_line.h"
#include "app/layout_file.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "app/users.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/room_wallpaper.h"
#include "game/engine_answer.h"
#include "game/players/game_end_processing.h"
#include "gui/data/bitmap_file.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/skin/board_set_catalogue.h"
#include "gui/skin/skin_files.h"
#include "gui/skin/skin_frame.h"
#include "gui/util/desktop_utils.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kTextLocked = 74;
// The first %d takes the victories needed, the second the victories so far. FillNumbers fills them
// from left to right, so a text loaded for kTextLocked has to keep that order.
constexpr const char* kLockedText =
    "To unlock this set, you need %d victories in rated games. So far you have %d victories.";
// Both arrays are indexed by GroupOfKind, so their order and its return values have to change
// together.
constexpr int kTextGroups[3] = {59573, 59574, 59575};
constexpr const char* kGroupNames[3] = {"2D", "Classic 3D", "Animated 3D"};
constexpr int kPreviewFallback = 140;
constexpr int kTreeItemHeight = 15;
constexpr const char* kVendorLogoFile = "LOGO_HOS.bmp";
// The vendor's page; the address is the vendor's to give.
constexpr const char* kVendorPage = "https://www.example.com/chess-sets";

constexpr const char* kVendorSets[] = {
    "HOS_Heritage", "HOS_Regency",  "HOS_Tournament", "HOS_Club",   "HOS_Ebony",
    "HOS_Boxwood",  "HOS_Rosewood", "HOS_Library",    "HOS_Travel", "HOS_Grand",
};

// Tree rows of one fixed height, whatever the font.
class FixedRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kTreeItemHeight);
    return size;
  }
};

std::string TextOr(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? std::string(fallback) : text;
}

// The text with each "%d" in turn replaced by the next number.
std::string FillNumbers(std::string text, std::initializer_list<int> numbers) {
  // Numbers without a place left are dropped, and places without a number stay as "%d". With {15,
  // 12}, "need %d, have %d" becomes "need 15, have 12"; the search resumes behind the digits just
  // written.
  std::size_t at = 0;
  for (int number : numbers) {
    at = text.find("%d", at);
    if (at == std::string::npos) break;
    const std::string digits = std::to_string(number);
    text.replace(at, 2, digits);
    at += digits.size();
  }
  return text;
}

// Group of a set kind: 2D, classic 3D, animated 3D.
int GroupOfKind(int kind) {
  if (kind == kSetFlat2D) return 0;
  return kind == kSetClassic3D ? 1 : 2;
}

std::string PreviewPath(const BoardSetInfo& info) {
  if (!IsPlainPathComponent(info.bitmapName)) return {};
  return ResolveDataPath(DatFolder(), "BMP/" + info.bitmapName);
}

bool Only2DBoardsFor(int room) {
  return GetProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0) != 0 ||
         room == kRoomMiniGames;
}

// Sets whose change-over the 3D board cannot keep.
bool WithoutTransition(const std::string& name) {
  return EqualsNoCase(name, "Expert") || EqualsNoCase(name, "Stained Glass");
}

// The set's own wallpaper as the current room's picture, when there is one.
void TakeSetWallpaper(RoomInfo* room, const std::string& name) {
  const std::string file = name + ".bmp";
  if (!IsPlainPathComponent(file)) return;
  const std::string folder = WallpaperFolder();
  const std::string skin = ReadSkinProperty(CurrentSkinFile(), "name");
  std::string path;
  std::error_code error;
  // A picture made for the current skin goes before the shared one. The error_code form of
  // is_regular_file does not throw, so a missing folder just clears the path and leads to the
  // shared file.
  if (!skin.empty() && IsPlainPathComponent(skin)) {
    path = ResolveDataPath(folder, skin + "/" + file);
    if (!std::filesystem::is_regular_file(path, error)) path.clear();
  }
  if (path.empty()) path = ResolveDataPath(folder, file);
  const BitmapFile bitmap = ReadBitmapFile(path);
  // An unreadable file ends the change quietly and the room keeps its wallpaper; any other bad
  // status goes through RefuseWallpaperFile, and the room is left alone too.
  if (bitmap.status == BitmapStatus::kUnreadable) return;
  if (bitmap.status != BitmapStatus::kOk) {
    RefuseWallpaperFile(TheMainFrame());
    return;
  }
  room->wallpaper = bitmap.image;
  room->wallpaperPath = path;
  room->wallpaperKind = 1;
  UpdateRoomBackground(room, false);
}

}  // namespace

std::span<const char* const> VendorSetIds() {
  return kVendorSets;
}

const char* RewardSetForVictories(int victories) {
  // Without the unlock the test is for equality, not for a minimum: 10 gives "Staunton glass", 11
  // gives null, so a set is reported only at the total that reaches it.
  for (const RewardSet& row : kRewardSets)
    if (IsUnlockAll() || victories == row.victories) return row.name;
  return nullptr;
}

QTreeWidgetItem* TreeInsertItem(QTreeWidget* tree, const std::string& text, QTreeWidgetItem* after,
                                QTreeWidgetItem* parent, std::intptr_t data) {
  if (tree == nullptr) return nullptr;
  const std::size_t mark = text.rfind('>');
  const std::string shown = mark == std::string::npos ? text : text.substr(mark + 1);
  auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(shown)));
  item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(data));
  if (parent != nullptr) {
    // A sibling that is not a child of this parent gives index -1, and the item is then appended
    // like one without a sibling.
    const int at = after != nullptr ? parent->indexOfChild(after) : -1;
    if (at >= 0)
      parent->insertChild(at + 1, item);
    else
      parent->addChild(item);
  } else {
    const int at = after != nullptr ? tree->indexOfTopLevelItem(after) : -1;
    if (at >= 0)
      tree->insertTopLevelItem(at + 1, item);
    else
      tree->addTopLevelItem(item);
  }
  return item;
}

// ---- The dialog -----------------------------------------------------------------

BoardSetChooserDialog::BoardSetChooserDialog(QWidget* owner, int room, int selection)
    : QDialog(owner), room_(room), selection_(selection) {
  setWindowTitle("Select Chess Pieces & Board");
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  // The groups stay open: this stops the user from folding them, and the itemCollapsed handler
  // below opens any that gets folded another way.
  tree_->setItemsExpandable(false);
  tree_->setRootIsDecorated(false);
  tree_->setFrameShape(QFrame::StyledPanel);
  tree_->setMinimumWidth(170);
  tree_->setUniformRowHeights(true);
  // setItemDelegate does not take ownership, so the tree is made the delegate's parent to have it
  // deleted.
  tree_->setItemDelegate(new FixedRowDelegate(tree_));
  tree_->installEventFilter(this);
  preview_ = new QLabel(this);
  preview_->setFrameShape(QFrame::Box);
  wallpaper_ = new QCheckBox("Use board's wallpaper", this);
  wallpaper_->setChecked(UseBoardWallpaper() != 0);
  lockText_ = new QLabel(this);
  lockText_->setWordWrap(true);
  // Room for three lines is kept even while the text is empty, so a lock text of that length does
  // not push the controls below it down.
  lockText_->setMinimumHeight(lockText_->fontMetrics().lineSpacing() * 3);
  // The vendor's logo under a blank cover, which a vendor set takes away.
  auto* logoArea = new QWidget(this);
  logo_ = new QLabel(logoArea);
  logo_->setFrameShape(QFrame::Box);
  logo_->hide();
  logo_->installEventFilter(this);
  cover_ = new QWidget(logoArea);
  cover_->setAutoFillBackground(true);
  true3D_ = new QRadioButton("True 3D", this);
  fixedView_ = new QRadioButton("Fixed View", this);
  flat2D_ = new QRadioButton("2D", this);
  true3D_->setChecked(true);
  matchBoards_ = new QCheckBox("Match Boards and Pieces", this);
  matchBoards_->setChecked(TheAppSettings() != nullptr && TheAppSettings()->matchBoardsPieces != 0);
  // These four are in no layout. Unless hidden they would appear in the dialog's top left corner,
  // over the other controls.
  for (QWidget* hidden :
       std::initializer_list<QWidget*>{true3D_, fixedView_, flat2D_, matchBoards_})
    hidden->hide();
  ok_ = new QPushButton("&OK", this);
  ok_->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setAutoDefault(false);

  // The preview takes the size of the first set's picture.
  BoardSetInfo first;
  QSize size(kPreviewFallback, kPreviewFallback);
  if (DatCatalogueEntry(first, 0)) {
    const QImage image(QString::fromStdString(PreviewPath(first)));
    if (!image.isNull()) size = image.size() + QSize(2, 2);
  }
  preview_->setFixedSize(size);

  // The column keeps its width whatever the lock text says.
  auto* column = new QWidget(this);
  column->setFixedWidth(std::max(220, size.width() + 20));
  auto* right = new QVBoxLayout(column);
  right->setContentsMargins(0, 0, 0, 0);
  right->addWidget(preview_, 0, Qt::AlignHCenter);
  right->addWidget(wallpaper_);
  right->addWidget(lockText_);
  right->addWidget(logoArea, 0, Qt::AlignHCenter);
  right->addStretch(1);
  right->addWidget(ok_);
  right->addWidget(cancel);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(tree_, 1);
  layout->addWidget(column);
  resize(420, 450);
  // The logo area keeps the logo picture's size, or a preview's without it.
  const QImage logo(
      QString::fromStdString(ResolveDataPath(DatFolder(), std::string("BMP/") + kVendorLogoFile)));
  const QSize logoSize = logo.isNull() ? QSize(120, 100) + QSize(2, 2) : logo.size() + QSize(2, 2);
  logoArea->setFixedSize(logoSize);
  logo_->setGeometry(QRect(QPoint(0, 0), logoSize));
  cover_->setGeometry(QRect(QPoint(0, 0), logoSize));
  cover_->raise();

  guard_ = true;
  FillTree();
  guard_ = false;
  // The selection signal is connected only further down, so the first selection has to be drawn by
  // hand here.
  UpdateRewardLockText();
  DrawPreview();
  DrawVendorLogo(IsVendorSet());

  // F1 asks the main window for the manual.
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, [] {
    if (QWidget* main = WindowBySlot(kMainFrameSlot)) PostCommand(main, kCommandHelpContents);
  });

  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  connect(tree_, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* item) { tree_->expandItem(item); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr && item->data(0, Qt::UserRole).toLongLong() >= 0) Ok();
  });
  connect(ok_, &QPushButton::clicked, this, &BoardSetChooserDialog::Ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySkinFrame(this, FrameKind::kDialog);
}

void BoardSetChooserDialog::FillTree() {
  tree_->setUpdatesEnabled(false);
  ScanDatCatalogue();
  tree_->clear();
  const bool only2D = Only2DBoardsFor(room_);
  QTreeWidgetItem* groups[3] = {};
  for (int g = 0; g < (only2D ? 1 : 3); ++g) {
    groups[g] = TreeInsertItem(tree_, TextOr(kTextGroups[g], kGroupNames[g]), nullptr, nullptr, -1);
    tree_->expandItem(groups[g]);
  }
  QTreeWidgetItem* select = nullptr;
  BoardSetInfo info;
  for (int i = 0; DatCatalogueEntry(info, i); ++i) {
    // With only the 2D group made, groups[1] and groups[2] are null, and a 3D set that got past
    // this test would land at the top level.
    if (only2D && info.kind != kSetFlat2D) continue;
    QTreeWidgetItem* item =
        TreeInsertItem(tree_, info.displayName, nullptr, groups[GroupOfKind(info.kind)], i);
    // The first set listed is the default until the wanted index turns up. With selection_ 4 the
    // choice starts at index 0 and moves to 4; if 4 is a 3D set in a 2D-only room, it stays on the
    // first 2D set.
    if (select == nullptr || i == selection_) select = item;
  }
  tree_->scrollToItem(tree_->topLevelItem(0));
  if (select != nullptr) {
    tree_->setCurrentItem(select);
    tree_->scrollToItem(select);
  }
  const QTreeWidgetItem* current = tree_->currentItem();
  // Read back from the tree, as the set shown may not be the one asked for; -1 when the catalogue
  // offered none.
  selection_ =
      current != nullptr ? static_cast<int>(current->data(0, Qt::UserRole).toLongLong()) : -1;
  previousSelection_ = selection_;
  tree_->setUpdatesEnabled(true);
  tree_->update();
}

// The filter sees a key before the tree does, so upArrow_ is already right when the key moves the
// selection and SelectionChanged runs. Any other key clears it, and the event still goes on to the
// tree.
bool BoardSetChooserDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree_ && event->type() == QEvent::KeyPress)
    upArrow_ = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up;
  // A click on the uncovered logo opens the vendor's page.
  if (watched == logo_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && cover_->isHidden()) {
    OpenUrl(kVendorPage);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void BoardSetChooserDialog::SelectionChanged() {
  // SelectSetFromGroup sets the current item and so raises this signal again; guard_ turns that
  // nested call away.
  if (guard_) return;
  guard_ = true;
  auto selected = [this] {
    const QTreeWidgetItem* item = tree_->currentItem();
    return item != nullptr ? static_cast<int>(item->data(0, Qt::UserRole).toLongLong()) : -1;
  };
  selection_ = selected();
  if (selection_ == -1) {
    SelectSetFromGroup(upArrow_);
    selection_ = selected();
  }
  // Only now may the old value go, because SelectSetFromGroup falls back on it.
  previousSelection_ = selection_;
  UpdateRewardLockText();
  DrawPreview();
  DrawVendorLogo(IsVendorSet());
  guard_ = false;
  // Cleared so that a later mouse click on a heading is not taken for a move up.
  upArrow_ = false;
}

void BoardSetChooserDialog::SelectSetFromGroup(bool up) {
  QTreeWidgetItem* group = tree_->currentItem();
  if (group == nullptr) return;
  // Provided no group is empty, Up onto heading 1 takes the last set of group 0, anything else the
  // first set of group 1. Up onto heading 0 finds nothing above, so the downward search runs from
  // 0 and picks that group's first set.
  const int index = tree_->indexOfTopLevelItem(group);
  QTreeWidgetItem* target = nullptr;
  // Moving up lands on the last set above; anything else on the group's first
  // set. Empty groups are passed over; with no set in that direction the
  // selection goes back to the set it came from.
  if (up)
    for (int g = index - 1; g >= 0 && target == nullptr; --g) {
      QTreeWidgetItem* above = tree_->topLevelItem(g);
      if (above->childCount() > 0) target = above->child(above->childCount() - 1);
    }
  for (int g = index; g >= 0 && g < tree_->topLevelItemCount() && target == nullptr; ++g) {
    QTreeWidgetItem* below = tree_->topLevelItem(g);
    if (below->childCount() > 0) target = below->child(0);
  }
  if (target == nullptr) {
    // Headings hold -1 as well, so without the test for previousSelection_ >= 0 a previous value
    // of -1 would match the first heading.
    for (QTreeWidgetItemIterator it(tree_); *it != nullptr && target == nullptr; ++it)
      if ((*it)->data(0, Qt::UserRole).toLongLong() == previousSelection_ &&
          previousSelection_ >= 0)
        target = *it;
  }
  if (target != nullptr) {
    tree_->setCurrentItem(target);
    tree_->scrollToItem(target);
  }
}

// Locks the dialog when the selected set's display name is in kRewardSets and the user has not
// reached its threshold: with 12 victories "Neon" asks for 15 and OK is disabled. Without a user
// record nothing is locked.
void BoardSetChooserDialog::UpdateRewardLockText() {
  locked_ = false;
  const UserRecord* user = CurrentUserRecord();
  BoardSetInfo info;
  if (user != nullptr && DatCatalogueEntry(info, selection_)) {
    for (const RewardSet& row : kRewardSets) {
      if (info.displayName != row.name) continue;
      if (RewardThresholdReached(user, row.victories) == 0) {
        lockText_->setText(QString::fromStdString(FillNumbers(
            TextOr(kTextLocked, kLockedText), {row.victories, UserProgressTotal(user)})));
        locked_ = true;
      }
      break;
    }
  }
  // This follows the loop so that the unlock overrides it; the next line then also clears the lock
  // text the loop has set.
  if (IsUnlockAll()) locked_ = false;
  if (!locked_) lockText_->setText(QString());
  // A locked set can be looked at, not chosen.
  ok_->setEnabled(!locked_);
}

void BoardSetChooserDialog::DrawPreview() {
  BoardSetInfo info;
  if (!DatCatalogueEntry(info, selection_)) return;
  const QImage image(QString::fromStdString(PreviewPath(info)));
  if (image.isNull()) {
    QPixmap black(preview_->size());
    black.fill(Qt::black);
    preview_->setPixmap(black);
    return;
  }
  preview_->setFixedSize(image.size() + QSize(2, 2));
  preview_->setPixmap(QPixmap::fromImage(image));
}

bool BoardSetChooserDialog::IsVendorSet() const {
  BoardSetInfo info;
  if (!DatCatalogueEntry(info, selection_)) return false;
  return std::any_of(kVendorSets, std::end(kVendorSets),
                     [&info](const char* id) { return EqualsNoCase(info.displayName, id); });
}

// A vendor set uncovers the logo (black when its picture cannot be read);
// any other set covers it again.
void BoardSetChooserDialog::DrawVendorLogo(bool vendorSet) {
  if (!vendorSet) {
    cover_->show();
    logo_->setCursor(Qt::ArrowCursor);
    return;
  }
  // Besides uncovering the logo this arms the click: eventFilter opens the page only while cover_
  // is hidden.
  cover_->hide();
  logo_->setCursor(Qt::PointingHandCursor);
  const QImage image(
      QString::fromStdString(ResolveDataPath(DatFolder(), std::string("BMP/") + kVendorLogoFile)));
  if (image.isNull()) {
    QPixmap black(logo_->size());
    black.fill(Qt::black);
    logo_->setPixmap(black);
    return;
  }
  logo_->resize(image.size() + QSize(2, 2));
  logo_->setPixmap(QPixmap::fromImage(image));
  logo_->show();
}

void BoardSetChooserDialog::Ok() {
  // A double click in the tree gets here without the OK button, so the lock is tested again.
  if (locked_) return;
  // Stored before the dialog closes, because ChangeRoomBoardSet reads the option right after it.
  // Cancel leaves the option as it was.
  SetUseBoardWallpaper(wallpaper_->isChecked() ? 1 : 0);
  accept();
}

int ChooseBoardSet(int room, std::string& name) {
  BoardSetChooserDialog dialog(TheMainFrame(), room, BoardSetIndex(name));
  if (RunModalDialog(&dialog, false) != QDialog::Accepted) return 0;
  BoardSetInfo info;
  name = DatCatalogueEntry(info, dialog.Selection()) ? info.displayName : std::string();
  return 1;
}

bool SetChangeTransition(const std::string& old, const std::string& name, bool asked) {
  // The transition is dropped only when both sets are of that pair: "Expert" to "Stained Glass"
  // has none, "Expert" to "Neon" plays one if asked.
  return asked && !(WithoutTransition(old) && WithoutTransition(name));
}

int ChangeRoomBoardSet(RoomInfo* room, const std::string& name, bool transition) {
  if (room == nullptr || name.empty() || room->boardView == nullptr) return 0;
  if (BoardSetIndex(name) < 0) return 0;
  // This comes before the test for the same set, so picking the current set again with the
  // wallpaper box newly ticked still changes the wallpaper, though the result is 0.
  if (UseBoardWallpaper() != 0 && room == CurrentRoom()) TakeSetWallpaper(room, name);
  BoardView* view = room->boardView;
  const std::string old = view->BoardSet().displayName;
  if (name == old) return 0;

  BoardWindow* window = view->Window();
  const bool shown = window != nullptr && window->isVisible();
  if (window != nullptr) SetCursorKind(window, kCursorBusy);
  const bool paused = SetEngineAnswerPause(true);
  view->Hide();
  view->SetTransitionFlag(SetChangeTransition(old, name, transition));
  view->SelectBoardSet(name);
  view->Refresh();
  if (window != nullptr) SetCursorKind(window, kCursorArrow);
  if (shown) view->Show();
  SetEngineAnswerPause(paused);
  return 1;
}

int ApplyRoomLayoutBoardSet(RoomInfo* room, const std::string& file, bool transition) {
  if (room == nullptr || file.empty()) return 0;
  const int id = static_cast<int>(room->id);
  // The result is not used: when the set is unknown or already shown, the placement from the file
  // is still applied.
  ChangeRoomBoardSet(room, ReadBoardSetNames(file, id, true).set, transition);
  BoardView* view = room->boardView;
  if (view == nullptr) return 1;
  int size = 0, angle = 0, rotation = 0;
  ReadRoomBoardPlacement(file, id, size, angle, rotation);
  view->SetBoardSize(size);
  view->SetTilt(angle);
  view->SetRotation(rotation);
  int x = 0, y = 0;
  ReadRoomBoardOffset(file, id, x, y);
  view->SetBoardOffset(x, y);
  view->UpdateCamera(0xFFFFFF);
  return 1;
}

void InstallBoardSetChooser() {
  RoomCommandServices& commands = TheRoomCommandServices();
  commands.chooseBoardSet = [](RoomInfo* room) {
    if (room == nullptr) return;
    std::string name = room->boardView != nullptr ? room->boardView->BoardSet().displayName : "";
    // OK with no set selected returns an empty name, which is treated like Cancel.
    if (ChooseBoardSet(static_cast<int>(room->id), name) == 0 || name.empty()) return;
    ChangeRoomBoardSet(room, name, true);
    BoardSetInfo info;
    const bool notFlat = FindBoardSet(info, name) && info.kind != kSetFlat2D;
    // Written even when ChangeRoomBoardSet returned 0, so the layout keeps the name the user
    // confirmed.
    WriteBoardSetName("", static_cast<int>(room->id), name, notFlat);
    if (IsWindowSlotShown(kCapturedPiecesSlot))
      if (QWidget* captured = WindowBySlot(kCapturedPiecesSlot)) captured->update();
  };
  commands.selectBoardSet = [](RoomInfo* room, const std::string& set) {
    ChangeRoomBoardSet(room, set, true);
  };
  ThePlayRoomServices().applyLayoutBoardSettings = [](RoomInfo* room, const std::string& file) {
    ApplyRoomLayoutBoardSet(room, file, true);
  };
  GameEndHooks().UnlockedSetAtTotal = [](int total) {
    const char* set = RewardSetForVictories(total);
    // A std::string must not be built from a null pointer, so no set becomes an empty string.
    return std::string(set != nullptr ? set : "");
  };
}

}  // namespace qv
