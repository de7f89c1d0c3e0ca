/*
 * Lists a PGN file's games by title and hands the chosen one to the current room.
 * OpenPgnListDialog makes the dialog and calls Start, which opens the index and then either fills
 * the list or finishes at once with a direct load or an error; in the latter case the dialog is
 * deleted without having been shown. The constructor takes hold of state outside the dialog (the
 * modal state, the game's pause, the board's slot) and the destructor gives it back, so every way
 * out has to pass through the destructor.
 */
#include "game/ui/pgn_list_dialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/command_ids.h"
#include "app/text_table.h"
#include "app/window_slot_ids.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/pgn_reader.h"
#include "game/ui/game_commands.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"

namespace qv {

namespace {

constexpr int kTextHelp = 2100;
constexpr int kTextNoGames = 311;

// The GUI thread's alone (checked in the check build).
PgnListDialog*& CurrentPgnList() {
  // Answers a reference, so that the constructor can set the pointer and the destructor can clear
  // it.
  QV_ASSERT_GUI_THREAD();
  static PgnListDialog* current = nullptr;
  return current;
}

void ShowError(const std::string& text) {
  if (Services().ShowMessageBox)
    Services().ShowMessageBox(text, kMbOk);
  else
    ShowMessageBox(text, kMbOk);
}

GameRecord* NewScratchGame() {
  return CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
}

}  // namespace

void LoadGameIntoCurrentRoom(GameRecord* game) {
  if (game == nullptr) return;
  const int room = CurrentRoomId();
  // Without a startKidsGame handler the kids room falls through to the plain load below.
  if (room == kRoomKids && FileCommands().startKidsGame) {
    FileCommands().startKidsGame(game);
  } else if (room == kRoomGame || room == kRoomSetupBoard || room == kRoomKids) {
    LoadGameIntoRoom(game);
  } else {
    DestroyGame(game);
  }
}

PgnListDialog::PgnListDialog(QWidget* owner, const std::string& path)
    : QDialog(owner), path_(path) {
  setObjectName("PGNLISTDLG");
  setWindowTitle("PGN File Open");
  // Closing the window also deletes it, and the destructor then undoes what is set up below.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  pathLabel_ = new QLabel(QString::fromStdString(path), this);
  list_ = new QListWidget(this);
  load_ = new QPushButton("Load", this);
  close_ = new QPushButton(QString::fromStdString(LoadText(63)), this);
  layout->addWidget(pathLabel_);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(load_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  connect(load_, &QPushButton::clicked, this, [this] { LoadSelected(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { LoadSelected(); });
  connect(close_, &QPushButton::clicked, this, [this] { close(); });

  CurrentPgnList() = this;
  scratch_ = NewScratchGame();
  SetModalState(0);
  // The list holds the program as a modal dialog does, the game's clock too.
  resumeGame_ = PauseGameForModalWindow(ModalPauseRule::kDialog);
  // The board answers no message while the list is up (its game events do
  // not come through the table: it goes on hearing them).
  savedBoardReceiver_ = WindowSlotReceiver(kBoardSlot);
  // An empty slot is left alone. The destructor makes the same test, so it puts back only a
  // receiver that was replaced here.
  if (savedBoardReceiver_)
    SetWindowSlot(kBoardSlot,
                  [](std::uint32_t, std::uintptr_t, std::intptr_t) { return std::intptr_t{1}; });
}

PgnListDialog::~PgnListDialog() {
  if (savedBoardReceiver_) SetWindowSlot(kBoardSlot, savedBoardReceiver_);
  if (indexOpen_) ClosePgnIndex();
  if (scratch_ != nullptr) DestroyGame(scratch_);
  SetModalState(1);
  if (resumeGame_) resumeGame_();
  if (CurrentPgnList() == this) CurrentPgnList() = nullptr;
}

bool PgnListDialog::Start() {
  int count = 0;
  const int code = OpenPgnIndex(path_, count);
  if (code != kPgnReadOk) {
    ShowError(PgnErrorText(code));
    return false;
  }
  // From here on the destructor closes the index, also after the early returns below.
  indexOpen_ = true;
  if (count <= 0) {
    // Nothing in the file starts a game (random text, or not PGN at all): an
    // empty list would only offer a Load button that cannot load anything.
    ShowError(LoadText(kTextNoGames) + " " + path_ + ".");
    return false;
  }
  // The answer is false whether or not the load worked, as there is nothing to choose from;
  // LoadGame has already shown any parse error.
  if (count == 1) {
    LoadGame(0);
    return false;
  }
  // One record of its own serves for reading all the titles, so scratch_ is not touched. If it
  // cannot be made, the rows are still added with empty titles, because LoadSelected passes the
  // row number on as the game's index: the third row is game 2.
  GameRecord* titles = NewScratchGame();
  for (int i = 0; i < count; ++i) {
    std::string title;
    if (titles != nullptr) ReadPgnGameTitle(titles, title, i);
    list_->addItem(QString::fromStdString(title));
  }
  if (titles != nullptr) DestroyGame(titles);
  if (list_->count() > 0) list_->setCurrentRow(0);
  return true;
}

bool PgnListDialog::LoadGame(int n) {
  // Each read starts with a new record: after a successful load scratch_ is null, and after a
  // parse error it may hold part of a game.
  if (scratch_ != nullptr) DestroyGame(scratch_);
  scratch_ = NewScratchGame();
  if (scratch_ == nullptr) return false;
  PgnErrorPlace place;
  const int code = ReadPgnGameAt(scratch_, n, &place);
  if (code != kPgnReadOk) {
    ShowError(PgnParseErrorMessage(code, place));
    return false;
  }
  // scratch_ is cleared before the game is handed over. If it kept the pointer, the next load or
  // the destructor would destroy a game that belongs to the room.
  GameRecord* game = scratch_;
  scratch_ = nullptr;
  LoadGameIntoCurrentRoom(game);
  return true;
}

void PgnListDialog::LoadSelected() {
  const int row = list_->currentRow();
  if (row < 0) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  LoadGame(row);
  QApplication::restoreOverrideCursor();
}

void PgnListDialog::HelpCommand() {
  DispatchMenuCommand(MainWindow(), kCommandHelpContents, 0);
}

void PgnListDialog::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* help = menu.addAction(QString::fromStdString(LoadText(kTextHelp)));
  // A dismissed menu answers null, which does not equal help, so no command is sent.
  if (menu.exec(event->globalPos()) == help) HelpCommand();
}

PgnListDialog* OpenPgnListDialog(const std::string& path) {
  // Tested before the constructor runs, since that would overwrite the pointer to the open dialog.
  if (CurrentPgnList() != nullptr) return nullptr;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  auto* dialog = new PgnListDialog(MainWindow(), path);
  const bool stays = dialog->Start();
  QApplication::restoreOverrideCursor();
  if (!stays) {
    // WA_DeleteOnClose acts on a close, which does not happen here, so the dialog is deleted by
    // hand.
    delete dialog;
    return nullptr;
  }
  CenterWindow(dialog, MainWindow());
  dialog->show();
  return dialog;
}

PgnListDialog* CurrentPgnListDialog() {
  return CurrentPgnList();
}

}  // namespace qv
