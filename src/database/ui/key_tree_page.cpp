/*
 * Shows a database's opening keys as a tree whose rows are read on demand, with the selected key's
 * counters, texts and position beside it. The page hands a KeySource to the model, which reads
 * children as branches open or as FindKey walks down to a key. A change of the current row runs
 * through SelectionChanged to ShowKeyInfo and, in key mode, on to a search of the game list.
 * Selections made by the code itself set programmatic_ around the call, so they fill the page but
 * start no search.
 */
#include "database/ui/key_tree_page.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/text_table.h"
#include "database/engine/database.h"
#include "database/engine/moves.h"
#include "database/engine/opening_key.h"
#include "database/ui/game_view_text.h"
#include "database/ui/sboard.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"

namespace qv {

namespace {

QString IdName(int id) {
  return QStringLiteral("id%1").arg(id);
}

// The key files of one database, opened read-only for the page's reads.
class DatabaseKeySource : public KeySource {
 public:
  // Has to succeed before the reads below are used; KeySourceOf hands out only sources that did
  // open.
  bool Open(const std::string& path) { return db_.Open(path, true); }
  bool Node(std::uint32_t key, db::KeyNode& out) override {
    return db::DbReadKeyNode(db_, key, out);
  }
  bool Move(std::uint32_t key, db::KeyMove& out) override {
    return db::DbReadKeyMove(db_, key, out);
  }
  bool Position(std::uint32_t key, db::PositionRecord& out) override {
    return db::DbReadKeyPosition(db_, key, out);
  }
  std::vector<std::uint32_t> Children(std::uint32_t key, std::size_t max) override {
    std::vector<std::uint32_t> children;
    db::DbKeyChildren(db_, key, children, max);
    return children;
  }
  std::uint32_t Parent(std::uint32_t key) override { return db::DbKeyParent(db_, key); }

 private:
  db::Database db_;
};

}  // namespace

std::string KeyMoveLabel(const db::KeyMove& move, bool figurines) {
  // Move word and flags are joined so that fields can be cut out by bit: 0-5 source, 6-11 target,
  // 12 capture, 13-15 piece, 16 ordinary move, 18-19 a detail, 20-22 check state. For word 9542
  // and flags 1, full is 75078: source 6, target 21, piece code 1 (knight), an ordinary move
  // without capture or check.
  const std::uint32_t full = (std::uint32_t(move.flags) << 16) | move.word;
  const int source = static_cast<int>(full & 63);
  const int target = static_cast<int>((full >> 6) & 63);
  // Both squares 0 stand for no move and give an empty label.
  if (source == 0 && target == 0) return std::string();
  // The knight is the start value because the switch has no case for its code 1; unknown codes end
  // up here too.
  int cls = db::kClassKnight;
  switch ((full >> 13) & 7) {
    case 0:
      cls = db::kClassPawn;
      break;
    case 2:
      cls = db::kClassBishop;
      break;
    case 3:
      cls = db::kClassRook;
      break;
    case 4:
      cls = db::kClassQueen;
      break;
    case 5:
      cls = db::kClassKing;
      break;
    default:
      break;
  }
  // These two bits have two meanings: in an ordinary move they go to the flags' top bits, in a
  // special move they select its kind.
  const int d = static_cast<int>((full >> 18) & 3);
  int flags = 0;
  if ((full & (1u << 16)) != 0) {
    // An ordinary move: d says which part of the from-square is shown.
    flags = cls | (d << 6);
  } else {
    // A special move: castling on either side, en passant, promotion.
    constexpr int kSpecial[4] = {0x40, 0x80, 0, 0};
    // d of 0 or 1 adds 0x40 or 0x80 to the piece class for castling, 2 is en passant and 3
    // promotion. The table's last two entries are never read.
    flags = d < 2 ? (cls | kSpecial[d]) : (d == 2 ? db::kClassEnPassant : db::kClassPromotion);
  }
  if ((full & (1u << 12)) != 0) {
    flags |= db::kFlagCapture;
    // Pawn captures are written with their file, as in exd6. In a special move d already names the
    // kind and cannot ask for the file, so it is asked for here.
    if ((flags & db::kFlagClassMask) > db::kClassKing) flags |= db::kFlagFromFile;
  }
  switch ((full >> 20) & 7) {
    // Codes 1 and 2 both end up as a plain check; 0 and those above 4 add nothing.
    case 1:
    case 2:
      flags |= db::kFlagCheck;
      break;
    case 3:
      flags |= db::kFlagMate;
      break;
    case 4:
      flags |= db::kFlagStalemate;
      break;
    default:
      break;
  }
  // A promotion's new piece rides in the move word's top bits.
  int promotion = 0;
  if ((flags & db::kFlagClassMask) == db::kClassPromotion) {
    // The same piece codes as above, turned into the numbers MakeMoveWord takes: rook 3 to 1,
    // bishop 2 to 2, knight 1 to 3. Every other code, the queen's 4 among them, stays 0.
    switch ((full >> 13) & 7) {
      case 3:
        promotion = 1;
        break;
      case 2:
        promotion = 2;
        break;
      case 1:
        promotion = 3;
        break;
      default:
        break;
    }
  }
  return db::ViewMoveText(db::MakeMoveWord(source, target, promotion),
                          static_cast<std::uint8_t>(flags), figurines);
}

std::unique_ptr<KeySource> KeySourceOf(const std::string& path) {
  auto source = std::make_unique<DatabaseKeySource>();
  // A null source is a valid argument for SetSource: it leaves the tree empty.
  if (!source->Open(path)) return nullptr;
  return source;
}

// ---------------------------------------------------------------------------
// The model

struct KeyTreeModel::Item {
  std::uint32_t key = 0;
  // Not owned: each parent owns its children, and the root is owned by the model. Model indexes
  // hold raw Item pointers too, so items may only go away inside a model reset.
  Item* parent = nullptr;
  // Place among the parent's children, set once; it stays right because children are appended in
  // one go and never moved.
  int row = 0;
  // Taken from the node's child count, so the view can offer to expand a row before its children
  // are read.
  bool hasChildren = false;
  // Set at the first read of the children, even if it yields none, so that it is not repeated.
  bool fetched = false;
  std::string text;
  std::vector<std::unique_ptr<Item>> children;
};

KeyTreeModel::KeyTreeModel(QObject* parent) : QAbstractItemModel(parent) {}
// Defined here, where Item is a complete type, as the unique_ptr to the root needs that to delete
// it.
KeyTreeModel::~KeyTreeModel() = default;

void KeyTreeModel::SetSource(std::unique_ptr<KeySource> source, bool figurines) {
  // The old items are destroyed between begin and end of the reset, which tells the views to drop
  // the indexes pointing at them.
  beginResetModel();
  source_ = std::move(source);
  figurines_ = figurines;
  bold_.clear();
  root_.reset();
  if (source_ != nullptr) {
    root_ = std::make_unique<Item>();
    db::KeyNode node;
    // Key 0 is the root. If its node cannot be read, the tree shows just this row, with nothing to
    // expand.
    root_->hasChildren = source_->Node(0, node) && node.childCount > 0;
    root_->text = LoadText(1028);
  }
  endResetModel();
}

KeyTreeModel::Item* KeyTreeModel::ItemOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Item*>(index.internalPointer()) : nullptr;
}

QModelIndex KeyTreeModel::IndexOf(Item* item) const {
  return item != nullptr ? createIndex(item->row, 0, item) : QModelIndex();
}

std::uint32_t KeyTreeModel::KeyOf(const QModelIndex& index) const {
  Item* item = ItemOf(index);
  return item != nullptr ? item->key : 0;
}

QModelIndex KeyTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) {
    // The invalid parent has a single child, the root item; all keys hang below it.
    return row == 0 && root_ != nullptr ? createIndex(0, 0, root_.get()) : QModelIndex();
  }
  Item* item = ItemOf(parent);
  if (item == nullptr || row >= static_cast<int>(item->children.size())) return {};
  return createIndex(row, 0, item->children[static_cast<std::size_t>(row)].get());
}

QModelIndex KeyTreeModel::parent(const QModelIndex& child) const {
  Item* item = ItemOf(child);
  if (item == nullptr || item->parent == nullptr) return {};
  return IndexOf(item->parent);
}

int KeyTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return root_ != nullptr ? 1 : 0;
  Item* item = ItemOf(parent);
  // Counts only the children read so far; hasChildren may already be true while this is still 0.
  return item != nullptr ? static_cast<int>(item->children.size()) : 0;
}

int KeyTreeModel::columnCount(const QModelIndex&) const {
  return 1;
}

bool KeyTreeModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return root_ != nullptr;
  Item* item = ItemOf(parent);
  return item != nullptr && item->hasChildren;
}

bool KeyTreeModel::canFetchMore(const QModelIndex& parent) const {
  Item* item = ItemOf(parent);
  return item != nullptr && item->hasChildren && !item->fetched;
}

// Reads a row's children once, together with the label and child flag of each; the grandchildren
// wait until their own row is fetched.
void KeyTreeModel::fetchMore(const QModelIndex& parent) {
  Item* item = ItemOf(parent);
  if (item == nullptr || item->fetched || source_ == nullptr) return;
  item->fetched = true;
  std::vector<std::uint32_t> keys = source_->Children(item->key, kKeyChildLimit);
  // Holds the limit even if a source returns more than it was asked for.
  if (keys.size() > kKeyChildLimit) keys.resize(kKeyChildLimit);
  // Must return before beginInsertRows, whose last row would be -1 for an empty list.
  if (keys.empty()) return;
  beginInsertRows(parent, 0, static_cast<int>(keys.size()) - 1);
  for (std::uint32_t key : keys) {
    auto child = std::make_unique<Item>();
    child->key = key;
    child->parent = item;
    // The size before the append is the new row: three keys get rows 0, 1 and 2, the range
    // announced above.
    child->row = static_cast<int>(item->children.size());
    db::KeyNode node;
    child->hasChildren = source_->Node(key, node) && node.childCount > 0;
    db::KeyMove move;
    source_->Move(key, move);
    child->text = KeyMoveLabel(move, figurines_);
    item->children.push_back(std::move(child));
  }
  endInsertRows();
}

QVariant KeyTreeModel::data(const QModelIndex& index, int role) const {
  Item* item = ItemOf(index);
  if (item == nullptr) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(item->text);
  // Bold is kept by key and not in the item, so the mark is found whenever a row with that key is
  // painted.
  if (role == Qt::FontRole && bold_.count(item->key) != 0) {
    QFont font;
    font.setBold(true);
    return font;
  }
  return {};
}

// Finds a key's row by reading its ancestors upward from the source and then walking down the
// tree, loading rows on the way. For key 9 under 5 under the root the chain is {9, 5, 0}, and the
// walk down looks for 5, then 9. A key that is missing among the children read, for example beyond
// kKeyChildLimit, gives an invalid index.
QModelIndex KeyTreeModel::FindKey(std::uint32_t key) {
  if (root_ == nullptr) return {};
  if (key == 0) return IndexOf(root_.get());
  // The chain of ancestors up to the root; a broken chain finds nothing.
  std::vector<std::uint32_t> chain{key};
  // Remembers the keys passed, so that parents forming a circle end the search instead of looping
  // for ever.
  std::set<std::uint32_t> seen{key};
  while (chain.back() != 0) {
    std::uint32_t parent = source_->Parent(chain.back());
    if (!seen.insert(parent).second) return {};
    chain.push_back(parent);
  }
  Item* item = root_.get();
  // Starts one past the reversed chain's begin because that entry is the root, where the walk
  // already stands.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    fetchMore(IndexOf(item));
    Item* next = nullptr;
    for (const auto& child : item->children) {
      if (child->key == *it) next = child.get();
    }
    if (next == nullptr) return {};
    item = next;
  }
  return IndexOf(item);
}

void KeyTreeModel::SetBold(std::uint32_t key, bool bold) {
  // The lookup may insert rows, so it comes first; the mark is stored even if no row is found, but
  // only a found row is repainted.
  QModelIndex index = FindKey(key);
  if (bold) {
    bold_.insert(key);
  } else {
    bold_.erase(key);
  }
  if (index.isValid()) Q_EMIT dataChanged(index, index, {Qt::FontRole});
}

// ---------------------------------------------------------------------------
// The page

namespace {

struct KeyField {
  int control;
  const char* label;
};

}  // namespace

KeyInfoPage::KeyInfoPage(QWidget* parent) : QWidget(parent) {
  setObjectName(IdName(kKeyInfoPageId));
  setAutoFillBackground(true);
  board_ = new db::SBoard(this, db::kFrameModal);
  board_->setObjectName(IdName(kKeyBoardId));
  model_ = new KeyTreeModel(this);
  tree_ = new QTreeView(this);
  tree_->setObjectName(IdName(kKeyTreeId));
  tree_->setModel(model_);
  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::NoContextMenu);
  tree_->setIndentation(tree_->indentation() + 8);
  status_ = new QLabel(this);
  status_->setObjectName(IdName(2003));

  // The key's fields as one block under the tree.
  block_ = new QWidget(this);
  auto field = [this](int control) {
    auto* edit = new QLineEdit(block_);
    edit->setObjectName(IdName(control));
    edit->setReadOnly(true);
    // ShowKeyInfo writes through this map without a null check, so each control number it sets
    // needs a field made here.
    fields_[control] = edit;
    return edit;
  };
  auto* texts = new QGridLayout;
  int row = 0;
  for (KeyField f : {KeyField{2145, "ECO:"}, KeyField{2114, "Name:"}, KeyField{2135, "Remark:"}}) {
    texts->addWidget(new QLabel(QString::fromLatin1(f.label), block_), row, 0);
    texts->addWidget(field(f.control), row++, 1);
  }
  auto* elo = new QGroupBox(QStringLiteral("Average ELO"), block_);
  auto* eloGrid = new QGridLayout(elo);
  eloGrid->addWidget(new QLabel(QStringLiteral("White:"), elo), 0, 0);
  eloGrid->addWidget(field(2130), 0, 1);
  eloGrid->addWidget(new QLabel(QStringLiteral("Black:"), elo), 1, 0);
  eloGrid->addWidget(field(2133), 1, 1);
  auto* result = new QGroupBox(QStringLiteral("Result"), block_);
  auto* resultGrid = new QGridLayout(result);
  row = 0;
  for (KeyField f : {KeyField{2121, "1-0:"}, KeyField{2124, "draw:"}, KeyField{2127, "0-1:"}}) {
    resultGrid->addWidget(new QLabel(QString::fromLatin1(f.label), result), row, 0);
    resultGrid->addWidget(field(f.control), row++, 1);
  }
  auto* info = new QGroupBox(QStringLiteral("Key Info"), block_);
  auto* infoGrid = new QGridLayout(info);
  infoGrid->addWidget(new QLabel(QStringLiteral("This key"), info), 0, 1);
  infoGrid->addWidget(new QLabel(QStringLiteral("All subkeys"), info), 0, 2);
  infoGrid->addWidget(new QLabel(QStringLiteral("Subkeys:"), info), 1, 0);
  infoGrid->addWidget(field(2189), 1, 1);
  infoGrid->addWidget(field(2116), 1, 2);
  infoGrid->addWidget(new QLabel(QStringLiteral("Subgames:"), info), 2, 0);
  infoGrid->addWidget(field(2185), 2, 1);
  infoGrid->addWidget(field(2119), 2, 2);
  auto* groups = new QHBoxLayout;
  groups->addWidget(elo);
  groups->addWidget(result);
  groups->addWidget(info, 1);
  auto* column = new QVBoxLayout(block_);
  column->setContentsMargins(0, 0, 0, 0);
  column->addLayout(texts);
  column->addLayout(groups);
  column->addStretch(1);

  search_ = new QPushButton(QStringLiteral("Search this position"), this);
  search_->setObjectName(IdName(3089));
  send_ = new QPushButton(QStringLiteral("Send to training"), this);
  send_->setObjectName(IdName(3090));
  send_->hide();
  // Sends the position shown at the time of the click, as position_ changes with each selection.
  connect(search_, &QPushButton::clicked, this, [this] {
    if (hooks_.searchPosition) hooks_.searchPosition(position_);
  });
  connect(send_, &QPushButton::clicked, this, [this] {
    if (hooks_.sendToTraining) hooks_.sendToTraining();
  });

  // Connected after setModel, which gives the tree a new selection model; a connection made
  // earlier would be to the old one.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { SelectionChanged(current); });
  // Needs the board and the fields, so it comes after both are made.
  ClearKeyInfo();
}

void KeyInfoPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  const int h = height();
  const int third = static_cast<int>(0.33 * w);
  const int left = static_cast<int>(0.34 * w);
  // At 1000 by 600 this is min(310, 280) = 280, and 10 + 280 fits into the 340 left of the tree.
  // At a width of 100 the floor gives 40, and 50 is more than 34, so the board is hidden.
  int side = std::max(40, std::min(third - 20, h / 2 - 20));
  board_->setGeometry(10, 10, side, side);
  // The board only while it fits beside the tree.
  board_->setVisible(10 + side <= left);
  // The floors of 20 here and below keep sizes from turning negative in a very small window.
  tree_->setGeometry(left, 10, std::max(20, w - left - 10), std::max(20, h / 2 - 10));
  status_->setGeometry(10, h / 2 + 10, w / 2 - 10, 20);
  const int bw = std::max(search_->sizeHint().width(), 150);
  search_->setGeometry(w - bw - 10, h / 2 + 30, bw, 24);
  send_->setGeometry(w - bw - 10, h / 2 + 70, bw, 24);
  block_->setGeometry(third + 10, h / 2 + 33, std::max(20, w - third - 10 - bw - 30),
                      std::max(20, h - 10 - (h / 2 + 33)));
  // The move list is in no layout, so it has to be placed by hand on each resize.
  LayoutMoveList();
}

void KeyInfoPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The list may have been put on this page since the last resize, so it is placed again on
  // showing.
  LayoutMoveList();
}

void KeyInfoPage::LayoutMoveList() {
  // The game view's move list stands here while this tab shows.
  for (QObject* child : children()) {
    // The list belongs to the game view and the page keeps no pointer to it, so it is recognized
    // by its type among the children.
    auto* list = qobject_cast<QTextBrowser*>(child);
    if (list == nullptr) continue;
    const int h = height();
    list->setGeometry(10, h / 2 + 30, std::max(20, static_cast<int>(0.33 * width()) - 10),
                      std::max(20, h - 10 - (h / 2 + 30)));
  }
}

void KeyInfoPage::SetStatus(const std::string& text) {
  status_->setText(QString::fromStdString(text));
}

QLineEdit* KeyInfoPage::Field(int control) const {
  auto it = fields_.find(control);
  return it != fields_.end() ? it->second : nullptr;
}

void KeyInfoPage::SetSource(std::unique_ptr<KeySource> source, bool figurines) {
  // The model forgets its bold keys in the reset; keeping these would make the next MarkGameKeys
  // look up keys of the old database.
  marked_.clear();
  model_->SetSource(std::move(source), figurines);
  // The model was reset: its selection model is the tree's own still.
  ClearKeyInfo();
  if (model_->Source() == nullptr) return;
  // The reset took the selection with it: the root is selected again, so that
  // a database opened while this page shows has its counters and position on
  // the page at once rather than an empty page until a key is clicked. As the
  // game view's selections, it searches nothing.
  const QModelIndex root = model_->FindKey(0);
  tree_->expand(root);
  // setCurrentIndex reaches SelectionChanged before it returns, so the flag needs to be set just
  // around the call.
  programmatic_ = true;
  tree_->setCurrentIndex(root);
  programmatic_ = false;
}

std::uint32_t KeyInfoPage::SelectedKey() const {
  return model_->KeyOf(tree_->currentIndex());
}

bool KeyInfoPage::ShowKeyInfo(std::uint32_t key) {
  KeySource* source = model_->Source();
  db::KeyNode node;
  if (source == nullptr || !source->Node(key, node)) {
    ClearKeyInfo();
    return true;
  }
  auto set = [this](int control, const std::string& text) {
    fields_[control]->setText(QString::fromStdString(text));
    // Brings the start of a long text into view, as setText leaves the cursor at its end.
    fields_[control]->setCursorPosition(0);
  };
  set(2121, std::to_string(node.whiteWins));
  set(2124, std::to_string(node.draws));
  set(2127, std::to_string(node.blackWins));
  set(2130, std::to_string(node.whiteAverage));
  set(2133, std::to_string(node.blackAverage));
  set(2145, node.eco);
  set(2114, node.name);
  set(2135, node.remark);
  set(2189, std::to_string(node.childCount));
  set(2116, std::to_string(node.allSubkeys));
  set(2185, std::to_string(node.gamesEnding));
  set(2119, std::to_string(node.gamesThrough));
  // A key whose position cannot be read shows the initial position, and the search button then
  // sends that one.
  if (!source->Position(key, position_)) position_ = db::InitialPositionRecord();
  db::ShowBoardPosition(board_, position_.squares);
  return true;
}

void KeyInfoPage::ClearKeyInfo() {
  position_ = db::PositionRecord{};
  // Clears the squares explicitly, so the empty board does not depend on what a new record holds.
  position_.squares.fill(0);
  for (auto& [control, edit] : fields_)
    edit->clear();
  db::ShowBoardPosition(board_, position_.squares);
}

bool KeyInfoPage::KeyModeOn() const {
  // The hook, if set, decides alone; otherwise the state of the main menu's command does, and a
  // missing frame or menu counts as off.
  if (hooks_.keyMode) return hooks_.keyMode();
  MainFrame* frame = TheMainFrame();
  QMenu* menu = frame != nullptr ? MenuOfWindow(frame) : nullptr;
  return menu != nullptr && (MenuCommandState(menu, kCommandKeyMode) & 8) != 0;
}

void KeyInfoPage::KeySearch(std::uint32_t key) {
  if (!KeyModeOn() || !hooks_.runQuery) return;
  db::QueryRecord query;
  query.type = db::kQueryKey;
  query.keyNode = key;
  query.includeDeleted = hooks_.includeDeleted && hooks_.includeDeleted() ? 1 : 0;
  hooks_.runQuery(query);
}

void KeyInfoPage::SelectionChanged(const QModelIndex& current) {
  // An invalid row, as when the selection is lost, changes nothing here; SetSource clears the
  // fields itself.
  if (!current.isValid()) return;
  tree_->scrollTo(current);
  std::uint32_t key = model_->KeyOf(current);
  ShowKeyInfo(key);
  if (!programmatic_) KeySearch(key);
}

void KeyInfoPage::NotifyKeyPosition(std::uint32_t key) {
  // In key mode the tree drives the game list, so the game view's cursor must not move the
  // selection.
  if (KeyModeOn()) return;
  QModelIndex index = model_->FindKey(key);
  if (!index.isValid()) return;
  // Opens each ancestor, since a row inside a closed branch would not be seen.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
    tree_->expand(up);
  programmatic_ = true;
  tree_->setCurrentIndex(index);
  programmatic_ = false;
  tree_->scrollTo(index);
}

void KeyInfoPage::KeyModeChanged(bool on) {
  if (on) {
    std::uint32_t key = SelectedKey();
    ShowKeyInfo(key);
    // KeySearch asks KeyModeOn again, so the mode has to be switched on already when this is
    // called, or no search runs.
    KeySearch(key);
  } else if (hooks_.runQuery) {
    db::QueryRecord all;
    // Type 0 asks for no key; RunKeyQuery passes it on as a null record.
    all.type = 0;
    hooks_.runQuery(all);
  }
}

void KeyInfoPage::MarkGameKeys(const std::vector<std::uint32_t>& keys) {
  // The old marks go first, so a key shared by both games is unmarked and then marked again.
  for (std::uint32_t key : marked_)
    model_->SetBold(key, false);
  marked_.clear();
  for (std::uint32_t key : keys) {
    // 0 stands for a ply without a key position and is also the root's key, which would otherwise
    // turn bold: {0, 5, 0, 9} marks 5 and 9.
    if (key == 0) continue;
    model_->SetBold(key, true);
    marked_.push_back(key);
  }
}

}  // namespace qv
