/*
 * Shows a collection of classic games as a list that can be filtered, with a small board and a
 * comment for the current game, and passes the chosen game to the famous games room. Fill is the
 * centre: start, search and restore all load the list through it, and it ends with one Preview.
 * List lines carry the game's number, which Preview and Watch read through SelectedGame. One
 * shared window is created hidden and kept in a QPointer until it is destroyed.
 */
#include "reference/ui/famous/classic_games_window.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <utility>

#include "app/text_table.h"
#include "database/ui/sboard.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/dialogs/message_box.h"
#include "platform/gui_thread.h"
#include "reference/classic_games.h"
#include "reference/ui/famous/famous_room.h"
#include "shell/main_frame.h"

namespace qv {
namespace {

constexpr int kTextCaption = 419;
constexpr int kTextNoMatch = 423;
// What "Search" takes of the field.
constexpr int kSearchTakes = 127;

// The GUI thread's alone (checked in the check build).
QPointer<ClassicGamesWindow>& OpenClassicGamesWindow() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<ClassicGamesWindow> window;
  return window;
}

QPushButton* Button(const QString& text, int id, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setProperty("controlId", id);
  return button;
}

}  // namespace

ClassicGamesWindow::ClassicGamesWindow(QWidget* owner, std::string collection)
    : QDialog(owner, Qt::Tool), collection_(std::move(collection)) {
  setWindowTitle(QString::fromStdString(LoadText(kTextCaption)));
  setModal(false);
  auto* grid = new QGridLayout(this);
  list_ = new QListWidget(this);
  list_->setProperty("controlId", kClassicGameListId);
  list_->setMinimumWidth(360);
  search_ = new QLineEdit(this);
  search_->setProperty("controlId", kClassicSearchEditId);
  search_->setMaxLength(kClassicSearchLimit);
  search_->installEventFilter(this);
  QPushButton* find = Button(tr("Search"), kClassicSearchButtonId, this);
  QPushButton* restore = Button(tr("Restore Game List"), kClassicRestoreButtonId, this);
  watch_ = Button(tr("Watch Game"), 1, this);
  comment_ = new QPlainTextEdit(this);
  comment_->setProperty("controlId", kClassicCommentId);
  comment_->setReadOnly(true);
  board_ = new db::SBoard(this);
  board_->setProperty("controlId", kClassicPreviewBoardId);

  grid->addWidget(list_, 0, 0, 4, 3);
  grid->addWidget(board_, 0, 3, 1, 2, Qt::AlignCenter);
  grid->addWidget(comment_, 1, 3, 3, 2);
  grid->addWidget(search_, 4, 0);
  grid->addWidget(find, 4, 1);
  grid->addWidget(restore, 4, 2);
  grid->addWidget(watch_, 4, 4);

  connect(find, &QPushButton::clicked, this, &ClassicGamesWindow::Search);
  connect(restore, &QPushButton::clicked, this, [this] { Fill({}); });
  connect(watch_, &QPushButton::clicked, this, &ClassicGamesWindow::Watch);
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Watch(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { Preview(); });
  // Must follow the building of the list, board and comment, since Fill ends in Preview, which
  // writes to them.
  Fill({});
  if (owner != nullptr) move(owner->geometry().center() - rect().center());
}

// Loads the games that match the filter and returns whether there were any. An empty result leaves
// the list empty and the old preview standing.
bool ClassicGamesWindow::Fill(const std::string& filter) {
  SetCursorKind(TheMainFrame(), kCursorBusy);
  const std::vector<ClassicGameLine> lines = ListClassicGames(collection_, filter);
  // Clearing the list and choosing a row would each run Preview through currentRowChanged. The
  // signals stay blocked to the end of the function, and Preview is called once by hand.
  const QSignalBlocker quiet(list_);
  list_->clear();
  for (const ClassicGameLine& line : lines) {
    auto* item = new QListWidgetItem(QString::fromStdString(line.title), list_);
    // A row is not a game number once the list is filtered: if games 4 and 9 remain, row 1 carries
    // 9.
    item->setData(Qt::UserRole, line.number);
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
  Preview();
  SetCursorKind(TheMainFrame(), kCursorArrow);
  return !lines.empty();
}

// When nothing matches, the message appears over the emptied list, and the whole list is loaded
// again once it is closed.
void ClassicGamesWindow::Search() {
  const std::string text = search_->text().left(kSearchTakes).toStdString();
  if (Fill(text)) return;
  ShowMessageBoxFor(LoadText(kTextNoMatch), kMbOk, this);
  Fill({});
}

// Gives -1 when no line is current, for instance after a search without a match; Watch and Preview
// then do nothing.
int ClassicGamesWindow::SelectedGame() const {
  const QListWidgetItem* item = list_->currentItem();
  return item != nullptr ? item->data(Qt::UserRole).toInt() : -1;
}

void ClassicGamesWindow::Watch() {
  const int number = SelectedGame();
  if (number < 0) return;
  HandleFamousRoomCommand(TheMainFrame(), kCommandWatchClassicGame, number);
}

void ClassicGamesWindow::Preview() {
  const int number = SelectedGame();
  if (number < 0) return;
  ClassicPreview preview;
  // A game that cannot be read leaves the last preview standing.
  if (!PreviewClassicGame(collection_, number, preview)) return;
  comment_->setPlainText(QString::fromStdString(preview.note));
  db::ShowBoardPosition(board_, preview.squares);
}

// Return in the search field starts the search and is consumed here. Passed on, it would reach the
// dialog, where Return can click a default button.
bool ClassicGamesWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == search_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Search();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Esc on the shared window is handed to ShowClassicGamesList, so the window is not closed behind
// its back. A window made apart from it closes as an ordinary dialog.
void ClassicGamesWindow::reject() {
  if (this == TheClassicGamesWindow())
    ShowClassicGamesList(false);
  else
    QDialog::reject();
}

ClassicGamesWindow* TheClassicGamesWindow() {
  return OpenClassicGamesWindow().data();
}

// Returns -1 without an owner and 0 otherwise. If the window already exists it is kept, and the
// collection passed is ignored; an empty collection name stands for ClassicGamesFile.
int CreateClassicGamesWindow(QWidget* owner, const std::string& collection) {
  if (owner == nullptr) return -1;
  if (!OpenClassicGamesWindow().isNull()) return 0;
  OpenClassicGamesWindow() =
      new ClassicGamesWindow(owner, collection.empty() ? ClassicGamesFile() : collection);
  OpenClassicGamesWindow()->hide();
  return 0;
}

void DestroyClassicGamesWindow() {
  // Deleting null does nothing, so this may be called when no window was made.
  delete OpenClassicGamesWindow().data();
  OpenClassicGamesWindow() = nullptr;
}

void EnableClassicGamesWindow(bool enable) {
  if (ClassicGamesWindow* window = TheClassicGamesWindow()) window->setEnabled(enable);
}

}  // namespace qv
