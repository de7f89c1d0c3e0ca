/*
 * Shows one opening book as a tree of moves with edit fields for the selected node, and gives the
 * rest of the program free functions that open, save, reload, query and close that window. The
 * dialog owns the core and is also its view: clicks, keys and game events call the core, which
 * answers with tree items to insert, details to show and nodes to select again. Tree items carry
 * their node number and the core keeps each item's address, so an item and its node must go
 * together. Typed texts stay in the fields until CommitTexts passes them to the core, which must
 * happen before the current node changes or the book is saved. One guarded pointer holds the open
 * window, and the free functions do nothing useful while it is null.
 */
#include "reference/ui/book_editor_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/command_ids.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "chess/move_tree.h"
#include "chess/notation.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "gui/data/resource_manager.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/gui_skin.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "reference/opening_book.h"
#include "reference/opening_book_editor.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

// Texts of the window.
constexpr int kTextCaption = 1027;  // "Opening Book Editor - %s"
constexpr int kTextRoot = 1028;     // "Root"
// The weight classes' names, class 0 first.
constexpr int kWeightTexts[4] = {1026, 1025, 1024, 1023};
// The annotation window hears the game's comment.

// The record of an item to insert (kBookEditorInsertItem) and the details to
// show (kBookEditorShowDetails) that WM_QV_BOOKEDITOR carries.
BookTreeItemRecord* BookItemRequestOf(AppMessageEvent& message) {
  // InsertItem reads record.item once the send returns, so the handler has to write the new handle
  // into the sender's own record.
  return MessagePayload<BookTreeItemRecord>(message, WM_QV_BOOKEDITOR);
}
const BookNodeDetails* BookDetailsOf(AppMessageEvent& message) {
  return MessagePayload<const BookNodeDetails>(message, WM_QV_BOOKEDITOR);
}

// Takes the program's text for the id, or the fallback when that text is empty. The fallback must
// not be null, because a std::string is built from it.
std::string Text(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? fallback : text;
}

// Accepts both kinds of separator: "books\main/a.obk" gives "a.obk", and a plain "New.obk" comes
// back whole.
std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutBraces(const std::string& text) {
  std::string out;
  CopyWithoutBraceCommands(text, out);
  return out;
}

// The icon of a weight class when the skin has none: a bar filled to the
// class's share, in green, on a darker ground when selected.
QImage DrawnWeightImage(int weightClass, bool selected) {
  QImage image(16, 15, QImage::Format_RGB32);
  image.fill(selected ? QColor(48, 72, 120) : QColor(236, 232, 220));
  QPainter p(&image);
  p.setPen(selected ? QColor(220, 220, 220) : QColor(90, 90, 90));
  p.setBrush(Qt::NoBrush);
  p.drawRect(2, 3, 11, 8);
  // The outline leaves an interior 10 pixels wide and 7 high, starting at (3, 4). Class 3 fills
  // all 10, class 2 half of them, class 1 a quarter rounded up to 3, and class 0 none.
  const int fill = weightClass == 0 ? 0 : weightClass == 1 ? 3 : weightClass == 2 ? 5 : 10;
  if (fill > 0) p.fillRect(3, 4, fill, 7, QColor(70, 160, 70));
  return image;
}

class BookEditorDialog;
// The GUI thread's alone (checked in the check build).
QPointer<BookEditorDialog>& OpenBookEditorWindow() {
  QV_ASSERT_GUI_THREAD();
  // A QPointer turns null by itself when the dialog is destroyed, even when its owner deletes it,
  // so the null tests in the functions below also hold then.
  static QPointer<BookEditorDialog> window;
  return window;
}
// The GUI thread's alone (checked in the check build).
int& LastHeldSquare() {
  QV_ASSERT_GUI_THREAD();
  // The origin square of the last HighlightBookMoveSquares call, used again when a later call
  // passes square 0.
  static int lastHeldSquare = 0;
  return lastHeldSquare;
}

// The window outlives its core when a book is reloaded: Reload replaces core_ while the widgets
// stay. A core pointer or node number kept across a reload is therefore stale.
class BookEditorDialog : public QDialog, public BookEditorView {
 public:
  BookEditorDialog(std::unique_ptr<OpeningBookEditor> core, QWidget* owner);
  ~BookEditorDialog() override;

  OpeningBookEditor* Core() const { return core_.get(); }
  void Start(GameRecord* game);
  void Reload(const std::string& path);
  void CommitTexts();
  void ResetNavigation();
  bool SelectChildForMove(const MoveRecord& move);
  void LoadWeightImages();
  // Null when the node is not valid or has no item yet. The core stores the address as a plain
  // integer, so it is usable only while the item is still in the tree.
  QTreeWidgetItem* ItemOf(int node) const {
    return reinterpret_cast<QTreeWidgetItem*>(core_ != nullptr ? core_->TreeItem(node) : 0);
  }
  // The root item holds 0 and a null item gives -1, so a result above 0 means a real move.
  int NodeOf(const QTreeWidgetItem* item) const {
    return item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1;
  }
  int DeleteBranchOfMove(const MoveRecord& move);

  // BookEditorView: each through WM_QV_BOOKEDITOR.
  std::uintptr_t InsertItem(BookTreeItemRecord& record) override {
    SendAppMessageWith(this, WM_QV_BOOKEDITOR, record, kBookEditorInsertItem);
    return record.item;
  }
  void ShowDetails(const BookNodeDetails* details) override {
    SendAppMessage(this, WM_QV_BOOKEDITOR, kBookEditorShowDetails, 0, details);
  }
  void PostSelectRefresh(int node) override {
    // Posted rather than sent, so that the caller finishes its work on the tree and the game
    // before the node is selected again.
    PostAppMessage(this, WM_QV_BOOKEDITOR, kBookEditorSelectRefresh, node);
  }
  void SelectItemOfMove(const MoveRecord& move) override {
    // The move's tag is its node's slot. The item is selected as the program's choice, so the
    // navigation history is kept.
    if (QTreeWidgetItem* item = ItemOf(move.tag)) SelectItem(item, false);
  }
  void RefreshHighlights() override { HighlightBookMoves(); }
  void GameReplaced(bool full) override;
  void ShowMessage(int textId, const std::string& text) override {
    const std::string loaded = LoadText(textId);
    ShowMessageBoxFor(loaded.empty() ? text : loaded, kMbOk, this);
  }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Build();
  void SetFieldsEditable(bool editable, bool clear);
  void SelectItem(QTreeWidgetItem* item, bool byUser);
  void OnCurrentItemChanged(QTreeWidgetItem* now, QTreeWidgetItem* before);
  void OnDetails(const BookNodeDetails* details);
  void OnGameEvent(GameEvent event);
  void OnWeightChosen(int index);
  void OnFirstLevel();
  void OnUp();
  void OnBack();
  void OnStart();
  void SelectFromUser(int node);
  void EnableNavigation();
  void SetItemImage(QTreeWidgetItem* item, int weightClass);
  std::string OpeningText() const;
  std::string MovesText() const;
  void KeepPlace();

  std::unique_ptr<OpeningBookEditor> core_;
  QPlainTextEdit* opening_ = nullptr;
  QLabel* moves_ = nullptr;
  QLineEdit* variation_ = nullptr;
  QLineEdit* eco_ = nullptr;
  QComboBox* weight_ = nullptr;
  // The read-only twin of the combo box; SetFieldsEditable shows one of the two and hides the
  // other.
  QLineEdit* weightText_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QPushButton* firstLevel_ = nullptr;
  QPushButton* up_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* start_ = nullptr;
  QIcon icons_[4];
  // The way climbed from a deep node towards the root, the starting node first. With node 7 under
  // 3 under the root, "<<" at node 7 leaves {7, 3, 0} here.
  std::vector<int> history_;
  // The index in history_ of the node shown, -1 when the history is empty. Going up raises it and
  // going back lowers it.
  int position_ = -1;
  // True while code sets the tree's selection, so that OnCurrentItemChanged can tell it from a
  // click.
  bool programSelect_ = false;
  // True while OnDetails fills the fields; OnWeightChosen ignores changes during that time.
  bool filling_ = false;
  // Declared last and so destroyed first, while the core that its callback uses still exists.
  GameEventSubscription gameEvents_;
};

BookEditorDialog::BookEditorDialog(std::unique_ptr<OpeningBookEditor> core, QWidget* owner)
    : QDialog(owner), core_(std::move(core)) {
  setObjectName(kBookEditorName);
  setWindowTitle("Opening Book");
  setModal(false);
  // Qt must not delete the dialog on close: the close message does that with deleteLater after
  // clearing the window pointer.
  setAttribute(Qt::WA_DeleteOnClose, false);
  Build();
  core_->SetView(this);
  RegisterWindow(kBookEditorSlot, this);
  gameEvents_ = SubscribeToGameEvents(
      [this](GameRecord*, GameEvent event) {
        // A hidden editor ignores game events, so moves played meanwhile are not added to the
        // book.
        if (IsWindowSlotShown(kBookEditorSlot)) OnGameEvent(event);
      },
      kBookEditorSlot);
}

BookEditorDialog::~BookEditorDialog() {
  WindowLayoutCommand(kLayoutForgetWindow, kBookEditorSlot, 0);
  // The board outlives this window, so the book's marks have to be taken off it here.
  if (BoardView* view = CurrentBoardView()) {
    view->ClearCoachHighlights();
    view->Refresh();
  }
  // Activation made this window the modeless dialog. The entry is given up only if no other dialog
  // has taken it since.
  if (ModelessDialog() == this) TakeModelessDialog();
}

void BookEditorDialog::Build() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(6);
  fields->setVerticalSpacing(4);
  fields->addWidget(new QLabel("Opening", this), 0, 0, Qt::AlignTop);
  opening_ = new QPlainTextEdit(this);
  opening_->setObjectName("opening");
  opening_->setReadOnly(true);
  opening_->setFixedHeight(opening_->fontMetrics().lineSpacing() * 2 + 10);
  fields->addWidget(opening_, 0, 1, 1, 3);
  fields->addWidget(new QLabel("Moves", this), 1, 0, Qt::AlignTop);
  moves_ = new QLabel(this);
  moves_->setObjectName("moves");
  moves_->setWordWrap(true);
  moves_->setTextFormat(Qt::RichText);
  moves_->setFrameShape(QFrame::StyledPanel);
  moves_->setMinimumHeight(moves_->fontMetrics().lineSpacing() * 2 + 6);
  moves_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fields->addWidget(moves_, 1, 1, 1, 3);
  fields->addWidget(new QLabel("Variation", this), 2, 0);
  variation_ = new QLineEdit(this);
  variation_->setObjectName("variation");
  // The same limit that CommitTexts applies when it reads the field.
  variation_->setMaxLength(255);
  fields->addWidget(variation_, 2, 1, 1, 3);
  fields->addWidget(new QLabel("ECO", this), 3, 0);
  eco_ = new QLineEdit(this);
  eco_->setObjectName("eco");
  eco_->setMaxLength(3);
  eco_->setFixedWidth(eco_->fontMetrics().horizontalAdvance("W00") + 16);
  fields->addWidget(eco_, 3, 1);
  auto* weightRow = new QHBoxLayout;
  weightRow->addWidget(new QLabel("Weight", this));
  weight_ = new QComboBox(this);
  weight_->setObjectName("weight");
  // The index in the box is the weight class itself: OnWeightChosen passes it on unchanged, so the
  // order of these entries must not change.
  for (int c = 0; c < 4; ++c)
    weight_->addItem(QString::fromStdString(Text(kWeightTexts[c], c == 0   ? "0"
                                                                  : c == 1 ? "25"
                                                                  : c == 2 ? "50"
                                                                           : "100")));
  weightRow->addWidget(weight_);
  weightText_ = new QLineEdit(this);
  weightText_->setObjectName("weightText");
  weightText_->setReadOnly(true);
  weightText_->setFixedWidth(48);
  weightRow->addWidget(weightText_);
  weightRow->addStretch(1);
  fields->addLayout(weightRow, 3, 2, 1, 2);
  fields->setColumnStretch(3, 1);
  layout->addLayout(fields);

  auto* buttons = new QHBoxLayout;
  auto button = [this, buttons](const char* text, const char* name, const char* tip) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    b->setToolTip(tip);
    // Push buttons in a QDialog are auto-default, and Enter in a text field would otherwise press
    // one of them.
    b->setAutoDefault(false);
    b->setFixedWidth(40);
    buttons->addWidget(b);
    return b;
  };
  firstLevel_ = button("<<", "firstLevel", "Back to the first moves, remembering the way");
  up_ = button("<|", "up", "One move up");
  back_ = button("|>", "back", "One step back down the way remembered");
  start_ = button(">>", "start", "Back to where the way started");
  buttons->addStretch(1);
  layout->addLayout(buttons);

  tree_ = new QTreeWidget(this);
  tree_->setObjectName("bookTree");
  tree_->setColumnCount(1);
  tree_->setHeaderLabels({"Book moves"});
  tree_->header()->setObjectName("KeyTreeHeader");
  tree_->setIndentation(45);
  tree_->setIconSize(QSize(16, 15));
  layout->addWidget(tree_, 1);
  // Needs tree_ to exist, since it also walks the items already in the tree.
  LoadWeightImages();

  connect(tree_, &QTreeWidget::currentItemChanged, this, &BookEditorDialog::OnCurrentItemChanged);
  // Children get their items only when their parent is opened, so a large book does not fill the
  // whole tree at once.
  connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    if (core_ != nullptr) core_->EnsureChildItems(NodeOf(item));
  });
  // textEdited fires for typing but not for setText, so filling the fields from a node does not
  // mark its texts as changed.
  connect(variation_, &QLineEdit::textEdited, this,
          [this] { core_->MarkTextChanged(kBookTextName); });
  connect(eco_, &QLineEdit::textEdited, this, [this] { core_->MarkTextChanged(kBookTextEco); });
  // activated fires only for a choice by the user, not for setCurrentIndex.
  connect(weight_, &QComboBox::activated, this, &BookEditorDialog::OnWeightChosen);
  connect(firstLevel_, &QPushButton::clicked, this, &BookEditorDialog::OnFirstLevel);
  connect(up_, &QPushButton::clicked, this, &BookEditorDialog::OnUp);
  connect(back_, &QPushButton::clicked, this, &BookEditorDialog::OnBack);
  connect(start_, &QPushButton::clicked, this, &BookEditorDialog::OnStart);

  // Beside the board: the top right corner 10 pixels inside the main window's.
  resize(380, 650);
  setMinimumSize(380, 310);
  setMaximumSize(1600, 1200);
  if (QWidget* frame = TheMainFrame()) {
    const QRect client(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    // For a client area 1000 pixels wide at x = 0, right() is 999 and x becomes 999 - 10 - 380 =
    // 609. On a narrow frame the next step keeps the window from passing the screen's left edge.
    int x = client.right() - 10 - width();
    const int y = client.top() + 10;
    if (QScreen* screen = frame->screen()) x = std::max(x, screen->geometry().left());
    move(x, y);
  }
}

void BookEditorDialog::LoadWeightImages() {
  static const char* const kNames[8] = {
      "!OBK_WEIGHT_0",     "!OBK_WEIGHT_25",     "!OBK_WEIGHT_50",     "!OBK_WEIGHT_100",
      "!OBK_WEIGHT_0_SEL", "!OBK_WEIGHT_25_SEL", "!OBK_WEIGHT_50_SEL", "!OBK_WEIGHT_100_SEL"};
  for (int c = 0; c < 4; ++c) {
    // The selected image of class c stands four places after the normal one. Each image the skin
    // lacks is drawn separately, so a skin may supply just some of them.
    QImage normal = getDIBByName(GuiResourceManager(), kNames[c]);
    QImage selected = getDIBByName(GuiResourceManager(), kNames[c + 4]);
    if (normal.isNull()) normal = DrawnWeightImage(c, false);
    if (selected.isNull()) selected = DrawnWeightImage(c, true);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(selected), QIcon::Selected);
    icons_[c] = icon;
  }
  // Items already in the tree take the new images.
  for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
    const int node = NodeOf(*it);
    // The root, node 0, has no move and so no weight icon.
    if (node > 0 && core_ != nullptr && core_->Tree().Valid(node))
      (*it)->setIcon(0, icons_[core_->Tree().WeightClass(node)]);
  }
}

void BookEditorDialog::SetItemImage(QTreeWidgetItem* item, int weightClass) {
  // The mask keeps the index within the four icons whatever number comes in.
  if (item != nullptr) item->setIcon(0, icons_[weightClass & 3]);
}

// Fills the window for the core it has now; both opening and reloading end here. The steps depend
// on their order: the root item, then the game, then the selection that uses both.
void BookEditorDialog::Start(GameRecord* game) {
  tree_->clear();
  history_.clear();
  position_ = -1;
  SetFieldsEditable(false, true);
  auto* root = new QTreeWidgetItem(tree_, {QString::fromStdString(Text(kTextRoot, "Root"))});
  root->setData(0, Qt::UserRole, 0);
  // The root has no child items yet, so the expand mark is forced; without it the user could not
  // open the root after closing it.
  root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  // The core must know the root's item before it selects a node: an insert request without a
  // parent item is dropped.
  core_->SetRootItem(reinterpret_cast<std::uintptr_t>(root));
  char caption[600];
  std::snprintf(caption, sizeof caption, Text(kTextCaption, "Opening Book Editor - %s").c_str(),
                FileNamePart(core_->Path()).c_str());
  setWindowTitle(QString::fromUtf8(caption));
  if (game != nullptr) {
    SetUpStartBoard(game->startBoard, 0);
    core_->SetGame(game);
  }
  // Selected as the program's choice, so the handler makes only a quiet selection; the full
  // refresh follows explicitly below.
  programSelect_ = true;
  tree_->setCurrentItem(root);
  programSelect_ = false;
  core_->SelectNodeRefresh(0);
  if (game != nullptr) GoToMove(game, 0, false);
  // Opening the root raises itemExpanded, which asks the core for the items of the first moves.
  root->setExpanded(true);
  ResetNavigation();
}

void BookEditorDialog::Reload(const std::string& path) {
  // The game is known only through the old core, so it is fetched before that core is replaced.
  GameRecord* game = core_->Game();
  // The old core's items go with the tree before the new core exists.
  tree_->clear();
  core_ = std::make_unique<OpeningBookEditor>(&path, false);
  core_->SetView(this);
  Start(game);
  // The imported book is unsaved until the user saves it.
  core_->SetModified();
}

void BookEditorDialog::SetFieldsEditable(bool editable, bool clear) {
  // A read-only book overrides the request, so callers need not check for it.
  if (core_->ReadOnly()) editable = false;
  weight_->setVisible(editable);
  weightText_->setVisible(!editable);
  eco_->setReadOnly(!editable);
  variation_->setReadOnly(!editable);
  if (!clear) return;
  weight_->setCurrentIndex(0);
  weightText_->setText("0");
  eco_->clear();
  variation_->clear();
  opening_->clear();
  moves_->clear();
}

// The signal arrives inside setCurrentItem, so the flag covers exactly the handler's run. If the
// item is already current there is no signal, and the core is not called.
void BookEditorDialog::SelectItem(QTreeWidgetItem* item, bool byUser) {
  if (item == nullptr) return;
  programSelect_ = !byUser;
  tree_->scrollToItem(item);
  tree_->setCurrentItem(item);
  programSelect_ = false;
}

// Writes the edited texts to the core's current node, so it has to run while that is still the
// node the fields belong to. Texts not marked as changed are passed as null, which leaves them as
// they are; an edited but empty one removes the text.
void BookEditorDialog::CommitTexts() {
  if (core_ == nullptr || core_->ReadOnly()) return;
  const int node = core_->CurrentNode();
  if (!core_->Tree().Valid(node) || core_->Tree().IsRoot(node)) return;
  std::string eco, comment, name;
  const bool ecoChanged = core_->IsTextChanged(kBookTextEco);
  const bool nameChanged = core_->IsTextChanged(kBookTextName);
  const bool commentChanged = core_->IsTextChanged(kBookTextComment);
  if (!ecoChanged && !nameChanged && !commentChanged) return;
  if (ecoChanged) eco = eco_->text().left(7).toStdString();
  if (nameChanged) name = variation_->text().left(255).toStdString();
  // This window has no comment field: the comment is read from the game's current move. When the
  // move has none, the empty string removes the comment from the book.
  if (commentChanged) {
    GameRecord* game = core_->Game();
    const MoveRecord* move = game != nullptr ? TreeCurrentMove(game->tree) : nullptr;
    const char* text = move != nullptr ? GameMoveComment(game, move, kCommentPlayer) : nullptr;
    if (text != nullptr) comment = text;
  }
  core_->SetTexts(ecoChanged ? &eco : nullptr, commentChanged ? &comment : nullptr,
                  nameChanged ? &name : nullptr, -1);
}

void BookEditorDialog::OnCurrentItemChanged(QTreeWidgetItem* now, QTreeWidgetItem* before) {
  if (now == nullptr || core_ == nullptr) return;
  // Commits before the core moves to the new node; afterwards the old node's texts would land on
  // the new one. Without a previous item, as after a deletion, there is nothing to commit.
  if (before != nullptr) CommitTexts();
  const int node = NodeOf(now);
  const bool byUser = !programSelect_;
  if (byUser) {
    core_->SelectNode(node);
    // A click starts a new way, so the remembered one is dropped. SelectFromUser puts it back for
    // the history buttons.
    ResetNavigation();
  } else {
    core_->SelectNodeQuiet(node);
  }
  // Only the root has no parent item. Its fields are locked and emptied, while for other nodes the
  // contents stay.
  SetFieldsEditable(now->parent() != nullptr, now->parent() == nullptr);
  EnableNavigation();
}

void BookEditorDialog::GameReplaced(bool full) {
  GameRecord* game = core_->Game();
  if (game == nullptr) return;
  for (int slot : {4, 8, 19, 15})
    PublishGameEventTo(slot, game, kEventGameReplaced);
  if (!full) PublishGameEventTo(kMentorLinesSlot, game, kEventMovePlayed);
  // The status line follows the replayed line.
  UpdateGameStatusText(game, kEventJumpEnded);
}

std::string BookEditorDialog::MovesText() const {
  GameRecord* game = core_->Game();
  if (game == nullptr) return {};
  // The book's own notation, whatever the game's: a scratch board replays the line.
  std::string html;
  Board88 board = game->startBoard;
  int side = game->startSide;
  const int plies = TreeCursorPly(game->tree);
  for (int ply = 1; ply <= plies; ++ply) {
    const MoveRecord* move = TreeMainLineMove(game->tree, ply);
    if (move == nullptr) break;
    // The number stands before each odd ply: ply 3 gives (3 + 1) / 2 = 2, so "2." precedes it, and
    // ply 4 gets none.
    if (ply % 2 == 1)
      html += "<span style=\"color:#805020\">" + std::to_string((ply + 1) / 2) + ".</span>";
    // A copy is used so that writing and making the move leave the game's own record alone. The
    // text is made before the move, because notation depends on the position the move is played
    // from.
    MoveRecord copy = *move;
    html += "<b>" + MoveToText(board, copy, side, 0) + "</b> ";
    MakeMove(copy, board);
    side = OtherSide(side);
  }
  return html;
}

// The names of the line's nodes from the last move back to the first, joined
// with "\"; a name that ends in "." counts only while nothing is gathered.
std::string BookEditorDialog::OpeningText() const {
  GameRecord* game = core_->Game();
  if (game == nullptr) return {};
  std::string gathered;
  for (int ply = TreeCursorPly(game->tree); ply >= 1; --ply) {
    const MoveRecord* move = TreeMainLineMove(game->tree, ply);
    // Moves that are not in the book have no valid node in their tag and add no name.
    if (move == nullptr || !core_->Tree().Valid(move->tag)) continue;
    std::string name = WithoutBraces(core_->NodeText(move->tag, kBookTextName));
    if (name.empty()) continue;
    // For the names "Sicilian.", "Najdorf", "Main." in playing order, the walk back takes "Main",
    // then "Najdorf\Main", and skips "Sicilian." because something is already gathered.
    if (name.back() == '.') {
      if (!gathered.empty()) continue;
      name.pop_back();
    }
    gathered = gathered.empty() ? name : name + "\\" + gathered;
    // Cuts at the end, so the names nearest the start of the line survive and the later ones are
    // shortened.
    if (gathered.size() > 1023) gathered.resize(1023);
  }
  CapitalizeOutsideBraces(gathered);
  return gathered;
}

void BookEditorDialog::OnDetails(const BookNodeDetails* details) {
  // Null details mean that no node is shown; the selection then falls back to the root.
  if (details == nullptr) {
    SelectItem(tree_->topLevelItem(0), false);
    return;
  }
  filling_ = true;
  // Selecting comes before filling: the change may commit what the fields still hold, and for the
  // root it empties them, which would wipe values set earlier.
  if (auto* item = reinterpret_cast<QTreeWidgetItem*>(details->item)) SelectItem(item, false);
  moves_->setText(QString::fromStdString(MovesText()));
  std::string eco = details->eco;
  // Strips trailing blanks and line ends, so "B9 \r\n" is shown as "B9".
  while (!eco.empty() && (eco.back() == ' ' || eco.back() == '\r' || eco.back() == '\n'))
    eco.pop_back();
  eco_->setText(QString::fromStdString(eco));
  variation_->setText(QString::fromStdString(WithoutBraces(details->name)));
  opening_->setPlainText(QString::fromStdString(OpeningText()));
  weight_->setCurrentIndex(details->weightClass & 3);
  weightText_->setText(weight_->currentText());
  // The book's comment is put on the game's current move, where CommitTexts later reads it. An
  // empty one leaves the move's comment untouched.
  if (!details->comment.empty()) {
    GameRecord* game = core_->Game();
    MoveRecord* move = game != nullptr ? TreeCurrentMove(game->tree) : nullptr;
    if (move != nullptr) {
      SetGameMoveComment(game, move, WithoutBraces(details->comment).c_str(), kCommentPlayer,
                         false);
      // Sent to the annotation slot alone: when this window receives the same event, it marks the
      // comment as edited and commits it.
      PublishGameEventTo(kAnnotationSlot, game, kEventAnnotationsChanged);
    }
  }
  filling_ = false;
}

void BookEditorDialog::OnWeightChosen(int index) {
  const int node = core_->CurrentNode();
  if (filling_ || !core_->Tree().Valid(node) || core_->Tree().IsRoot(node)) return;
  SetItemImage(ItemOf(node), index);
  // Only the class is passed. The null texts stay as they are, so typing not yet committed is
  // neither written nor lost here.
  core_->SetTexts(nullptr, nullptr, nullptr, index);
  weightText_->setText(weight_->currentText());
  HighlightBookMoves();
}

void BookEditorDialog::OnGameEvent(GameEvent event) {
  GameRecord* game = core_->Game();
  if (game == nullptr) return;
  switch (event) {
    case kEventMovePlayed:
    case kEventUserMovePlayed: {
      MoveRecord* move = TreeCurrentMove(game->tree);
      if (move == nullptr) break;
      // A refused move must not stay on the board, so the game goes back to the current node's
      // depth. If even that fails, the node is selected again later, with its line replayed in
      // full.
      if (core_->AddGameMove(*move) < 0 && GoToMove(game, core_->CurrentDepth(), false) < 0)
        PostSelectRefresh(core_->CurrentNode());
      ResetNavigation();
      break;
    }
    case kEventMoveTakenBack:
      core_->OnMoveTakenBack();
      // The core has already moved to another node, so the tree only follows it, without a replay.
      if (QTreeWidgetItem* item = ItemOf(core_->CurrentNode())) SelectItem(item, false);
      break;
    case kEventMoveForward:
      core_->OnMoveForward();
      break;
    case kEventJumpBegins:
      core_->OnJumpBegins();
      break;
    case kEventJumpEnded:
      core_->OnJumpEnded();
      break;
    case kEventNotationChanged:
      PostAppMessage(this, WM_QV_BOOKEDITOR, kBookEditorNothing, 0);
      break;
    case kEventAnnotationsChanged:
      // CommitTexts skips texts that are not marked, so the mark has to come first.
      core_->MarkTextChanged(kBookTextComment);
      CommitTexts();
      break;
    default:
      break;
  }
  // The current node or its children may have changed, so the board's marks are drawn anew after
  // the event.
  HighlightBookMoves();
}

// --- the navigation history ---

void BookEditorDialog::SelectFromUser(int node) {
  // The node comes by value because the selection clears history_, from which callers take it. A
  // node without an item is ignored.
  if (QTreeWidgetItem* item = ItemOf(node)) {
    // A selection the history makes keeps the history.
    const std::vector<int> history = history_;
    const int position = position_;
    SelectItem(item, true);
    history_ = history;
    position_ = position;
  }
}

void BookEditorDialog::ResetNavigation() {
  history_.clear();
  position_ = -1;
  EnableNavigation();
}

void BookEditorDialog::EnableNavigation() {
  const int node = core_->CurrentNode();
  const bool deep = core_->Tree().Valid(node) && !core_->Tree().IsRoot(node);
  firstLevel_->setEnabled(deep);
  up_->setEnabled(deep);
  // Position 0 is where the way began, so both buttons that lead back need a position above it.
  back_->setEnabled(position_ > 0);
  start_->setEnabled(position_ > 0);
}

// Climbs to the root in one go but records each node passed, so that "|>" can descend the same way
// step by step.
void BookEditorDialog::OnFirstLevel() {
  int node = core_->CurrentNode();
  if (!core_->Tree().Valid(node)) return;
  if (history_.empty()) {
    history_.push_back(node);
    position_ = 0;
  }
  for (int at = core_->Tree().Parent(node); at >= 0; at = core_->Tree().Parent(at)) {
    // At the end of the history a new entry is added; before the end the climb retraces entries
    // already there. With {7, 3, 0} and position 0 it just moves to position 2.
    if (position_ == static_cast<int>(history_.size()) - 1) {
      history_.push_back(at);
      position_ = static_cast<int>(history_.size()) - 1;
    } else {
      ++position_;
    }
  }
  SelectFromUser(0);
  EnableNavigation();
}

void BookEditorDialog::OnUp() {
  const int node = core_->CurrentNode();
  if (!core_->Tree().Valid(node) || core_->Tree().IsRoot(node)) return;
  // The cast to int makes this work for an empty history: 0 - 1 is -1, equal to position_, whereas
  // the unsigned size would wrap. At node 7 under 3 the result is {7, 3} with position 1.
  if (position_ == static_cast<int>(history_.size()) - 1) {
    if (history_.empty()) history_.push_back(node);
    history_.push_back(core_->Tree().Parent(node));
    position_ = static_cast<int>(history_.size()) - 1;
    SelectFromUser(core_->Tree().Parent(node));
  } else {
    ++position_;
    SelectFromUser(history_[static_cast<std::size_t>(position_)]);
  }
  EnableNavigation();
}

void BookEditorDialog::OnBack() {
  if (position_ <= 0) return;
  --position_;
  SelectFromUser(history_[static_cast<std::size_t>(position_)]);
  EnableNavigation();
}

void BookEditorDialog::OnStart() {
  if (position_ <= 0) return;
  // The entries are kept, so going up again from here retraces the same way.
  position_ = 0;
  SelectFromUser(history_[0]);
  EnableNavigation();
}

// Follows a move from the selected item down to the child that has it, or returns false and leaves
// the selection alone.
bool BookEditorDialog::SelectChildForMove(const MoveRecord& move) {
  QTreeWidgetItem* parent = tree_->currentItem();
  if (parent == nullptr) parent = tree_->topLevelItem(0);
  if (parent == nullptr) return false;
  // The loop looks at tree items, and those of a branch never opened do not exist until this call.
  core_->EnsureChildItems(NodeOf(parent));
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem* child = parent->child(i);
    MoveRecord bookMove;
    if (!core_->BookMoveOfNode(NodeOf(child), bookMove)) continue;
    // Only the two squares are compared, so the first child that has them is taken.
    if (bookMove.from != move.from || bookMove.to != move.to) continue;
    SelectItem(child, true);
    child->setExpanded(true);
    ResetNavigation();
    return true;
  }
  return false;
}

int BookEditorDialog::DeleteBranchOfMove(const MoveRecord& move) {
  QTreeWidgetItem* item = ItemOf(move.tag);
  // The root has no parent item and cannot be deleted. The result is 0 when nothing was removed
  // and 1 otherwise.
  if (item == nullptr || item->parent() == nullptr) return 0;
  QTreeWidgetItem* parent = item->parent();
  const int index = parent->indexOfChild(item);
  // Prefers the sibling before, then the one after, then the parent: of A, B, C, deleting B leads
  // to A, deleting A leads to B, and an only child leads to its parent.
  QTreeWidgetItem* next = index > 0                          ? parent->child(index - 1)
                          : index + 1 < parent->childCount() ? parent->child(index + 1)
                                                             : parent;
  const int nextNode = NodeOf(next);
  programSelect_ = true;
  // With no current item, Qt does not pick a neighbour while the item is being deleted, and the
  // handler returns at once for a null item. Otherwise it could commit texts or select nodes
  // halfway through the removal.
  tree_->setCurrentItem(nullptr);
  programSelect_ = false;
  // Deleting the item takes its child items with it; the core then removes the matching nodes,
  // whose stored addresses are no longer usable.
  delete item;
  core_->DeleteBranch(move.tag);
  if (parent == tree_->topLevelItem(0))
    parent->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  PostSelectRefresh(nextNode);
  return 1;
}

// --- events ---

bool BookEditorDialog::event(QEvent* event) {
  if (event->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(event);
    if (m->id() != WM_QV_BOOKEDITOR) return QDialog::event(event);
    switch (static_cast<int>(m->wParam())) {
      case kBookEditorClose:
        hide();
        if (OpenBookEditorWindow() == this) OpenBookEditorWindow() = nullptr;
        // The dialog is still inside its own event handler, so it must not be destroyed before
        // control is back in the event loop.
        deleteLater();
        break;
      case kBookEditorInsertItem: {
        BookTreeItemRecord* record = BookItemRequestOf(*m);
        if (record == nullptr) break;
        auto* parent = reinterpret_cast<QTreeWidgetItem*>(record->parentItem);
        // Without a parent no item is made, and the record's item keeps the value it came with, 0
        // by default.
        if (parent == nullptr) break;
        const QString text = record->move.text[0] != 0 ? QString::fromUtf8(record->move.text)
                                                       : QStringLiteral("move");
        auto* item = new QTreeWidgetItem(parent, {text});
        item->setData(0, Qt::UserRole, record->move.tag);
        SetItemImage(item, record->weightClass);
        // The mark promises children that have no items yet; they are made when the user opens
        // this item.
        item->setChildIndicatorPolicy(record->hasChildren
                                          ? QTreeWidgetItem::ShowIndicator
                                          : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        record->item = reinterpret_cast<std::uintptr_t>(item);
        break;
      }
      case kBookEditorShowDetails:
        OnDetails(BookDetailsOf(*m));
        break;
      case kBookEditorSelectRefresh:
        // A posted number can be out of date on arrival, for example after a deletion or a reload,
        // so it is checked here.
        if (core_->Tree().Valid(static_cast<int>(m->lParam()))) {
          core_->SelectNodeRefresh(static_cast<int>(m->lParam()));
          if (QTreeWidgetItem* item = ItemOf(static_cast<int>(m->lParam())))
            SelectItem(item, false);
        }
        break;
      default:
        break;
    }
    m->setResult(0);
    return true;
  }
  if (event->type() == QEvent::WindowActivate) SetModelessDialog(this);
  return QDialog::event(event);
}

void BookEditorDialog::closeEvent(QCloseEvent* event) {
  // The library room decides whether the book may close (and asks to save).
  event->ignore();
  // The dialog stays open until the command is carried out. Without a main frame there is nobody
  // to ask, and the window closes without saving.
  if (MainFrame* frame = TheMainFrame())
    PostCommand(frame, kCommandCloseBook);
  else
    CloseBookEditor();
}

void BookEditorDialog::keyPressEvent(QKeyEvent* event) {
  // QDialog would treat Escape as a rejection and hide the window, going around the question
  // whether to save.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  if (tree_->hasFocus()) {
    ShowStatusText(0, " ");
    // The branch deleted is that of the game's current move, found through its tag, and not simply
    // the tree's current item.
    if (event->key() == Qt::Key_Delete && !core_->ReadOnly()) {
      GameRecord* game = core_->Game();
      if (const MoveRecord* move = game != nullptr ? TreeCurrentMove(game->tree) : nullptr)
        DeleteBranchOfMove(*move);
      event->accept();
      return;
    }
  }
  QDialog::keyPressEvent(event);
}

void BookEditorDialog::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
}

void BookEditorDialog::KeepPlace() {
  // Moves and sizes set while the window is still hidden, such as the default place from Build,
  // must not overwrite the stored place before OpenBookEditor reads it.
  if (isVisible()) WindowLayoutCommand(kLayoutStorePlace, kBookEditorSlot, 0);
}

void BookEditorDialog::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  KeepPlace();
}

void BookEditorDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  KeepPlace();
}

}  // namespace

// --- the program's functions ---

int OpenBookEditor(GameRecord* game, const std::string* path, bool readOnly) {
  // Only one book is open at a time. The old one is closed without saving or asking, so callers
  // settle that first.
  if (OpenBookEditorWindow() != nullptr) CloseBookEditor();
  auto core = std::make_unique<OpeningBookEditor>(path, readOnly);
  auto* window = new BookEditorDialog(std::move(core), TheMainFrame());
  // Set before Start, because functions such as HighlightBookMoves find the window through this
  // pointer and would do nothing.
  OpenBookEditorWindow() = window;
  window->Start(game);
  MessageRect place;
  // An empty stored rectangle is ignored, and the place beside the board that Build chose remains.
  if (WindowLayoutCommand(kLayoutReadFrameRect, kBookEditorSlot, &place) != 0 &&
      place.right > place.left && place.bottom > place.top)
    window->setGeometry(place.left, place.top, place.right - place.left, place.bottom - place.top);
  ShowBookEditor(true);
  window->ResetNavigation();
  return 0;
}

int CloseBookEditor() {
  if (OpenBookEditorWindow() == nullptr) return 1;
  // A plain pointer is kept because the handler clears the guarded one during the send; the object
  // itself lives on until deleteLater takes effect.
  BookEditorDialog* window = OpenBookEditorWindow();
  SendAppMessage(window, WM_QV_BOOKEDITOR, kBookEditorClose, 0);
  OpenBookEditorWindow() = nullptr;
  return 0;
}

int SaveBookEditor(const std::string* path, BookSaveError* error) {
  // The results are 0 without a window, 1 when the core reports success (its own 0), and -1 when
  // saving failed.
  if (OpenBookEditorWindow() == nullptr) return 0;
  // Text still in the fields is unknown to the core, and without this step the last edit would be
  // missing from the file.
  OpenBookEditorWindow()->CommitTexts();
  return OpenBookEditorWindow()->Core()->Save(path, error) == 0 ? 1 : -1;
}

int ShowBookEditor(bool show) {
  if (OpenBookEditorWindow() == nullptr) return 0;
  ShowWindowSlot(kBookEditorSlot, show ? kShowShow : kShowHide);
  OpenBookEditorWindow()->setVisible(show);
  return 0;
}

int ReloadBookEditor(const std::string& path) {
  if (OpenBookEditorWindow() == nullptr) return 0;
  OpenBookEditorWindow()->Reload(path);
  return 1;
}

bool IsBookEditorModified() {
  return OpenBookEditorWindow() != nullptr && OpenBookEditorWindow()->Core()->Modified();
}

bool BookEditorPath(std::string& out) {
  if (OpenBookEditorWindow() == nullptr) return false;
  // Written only when a book is open; otherwise the caller's string keeps its old value.
  out = OpenBookEditorWindow()->Core()->Path();
  return true;
}

QWidget* BookEditorWindow() {
  return OpenBookEditorWindow().data();
}

OpeningBookEditor* BookEditorCore() {
  // The pointer is borrowed: reloading or closing the book destroys the core, so it should be
  // fetched anew for each use.
  return OpenBookEditorWindow() != nullptr ? OpenBookEditorWindow()->Core() : nullptr;
}

bool SelectBookChildForMove(const MoveRecord& move) {
  return OpenBookEditorWindow() != nullptr && OpenBookEditorWindow()->SelectChildForMove(move);
}

void HighlightBookMoves() {
  BoardView* view = CurrentBoardView();
  if (OpenBookEditorWindow() == nullptr || view == nullptr) return;
  OpeningBookEditor* core = OpenBookEditorWindow()->Core();
  // The previous node's marks go first, since the loop below never lowers the class a square
  // already has.
  view->ClearSquareLabels();
  view->ClearCoachHighlights();
  int node = core->CurrentNode();
  // Without a valid current node the first moves of the book are marked.
  if (!core->Tree().Valid(node)) node = 0;
  for (int child = core->Tree().FirstChild(node); child >= 0;
       child = core->Tree().NextSibling(child)) {
    MoveRecord move;
    if (!core->BookMoveOfNode(child, move)) continue;
    // Classes 0 to 3 become 0x40, 0x80, 0x100 and 0x200, so comparing the bits as numbers compares
    // the classes.
    const std::uint32_t mark = 0x40u << core->Tree().WeightClass(child);
    const std::uint32_t bits = view->HighlightAt(move.from);
    // Several moves can start on one square, and the highest class wins: after 0x200 a move of
    // class 1 (0x80) changes nothing. Highlight bits of other kinds are kept.
    if ((bits & kHighlightBookClasses) <= mark)
      view->SetHighlight(move.from, (bits & ~kHighlightBookClasses) | mark);
  }
  view->Refresh();
}

void HighlightBookMoveSquares(int square, bool on) {
  // The board window calls this only for the library room's board.
  BoardView* view = CurrentBoardView();
  if (OpenBookEditorWindow() == nullptr || view == nullptr) return;
  // Square 0 means the origin of the call before, so the marks can be taken off without naming
  // that square again.
  const int origin = square != 0 ? square : LastHeldSquare();
  OpeningBookEditor* core = OpenBookEditorWindow()->Core();
  int node = core->CurrentNode();
  if (!core->Tree().Valid(node)) node = 0;
  for (int child = core->Tree().FirstChild(node); child >= 0;
       child = core->Tree().NextSibling(child)) {
    MoveRecord move;
    if (!core->BookMoveOfNode(child, move) || move.from != origin) continue;
    const std::uint32_t mark = 0x40u << core->Tree().WeightClass(child);
    const std::uint32_t bits = view->HighlightAt(move.to);
    // Switching off removes the book bits from each target whatever its class; switching on only
    // raises them, so the strongest move to a square decides.
    if (!on)
      view->SetHighlight(move.to, bits & ~kHighlightBookClasses);
    else if ((bits & kHighlightBookClasses) < mark)
      view->SetHighlight(move.to, (bits & ~kHighlightBookClasses) | mark);
  }
  LastHeldSquare() = origin;
  view->Refresh();
}

void ReloadWeightImages() {
  if (OpenBookEditorWindow() != nullptr) OpenBookEditorWindow()->LoadWeightImages();
}

int SelectTreeItemOfMove(const MoveRecord& move) {
  if (OpenBookEditorWindow() == nullptr) return 0;
  // Tested here because SelectItemOfMove is silent when the node has no item, and the caller needs
  // to know.
  if (OpenBookEditorWindow()->ItemOf(move.tag) == nullptr) return 0;
  OpenBookEditorWindow()->SelectItemOfMove(move);
  return 1;
}

int DeleteBookMoveOfGameMove(const MoveRecord& move) {
  return OpenBookEditorWindow() != nullptr ? OpenBookEditorWindow()->DeleteBranchOfMove(move) : 0;
}

}  // namespace qv
