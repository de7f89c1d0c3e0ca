/*
 * Lets the user pick a mini game and starts it. The choices are read from the user's ini when the
 * dialog is built, changed by the combo, the head buttons and square picking, and read back by
 * create() and SaveMiniGameChoices(). Picking swaps the board view's event handler for a free
 * function that finds the dialog through one shared pointer, and endPicking() puts the earlier
 * handler back. Create starts nothing until SetStartMiniGameCall() has supplied the call to make.
 */
#include "minigames/ui/create_mini_game_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <sstream>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/users.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "game/game_services.h"
#include "gui/dialogs/window_utils.h"
#include "minigames/mini_game.h"
#include "minigames/ui/mini_game_windows.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "platform/qt/accelerators.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
QPointer<CreateMiniGameDialog>& OpenCreateDialog() {
  QV_ASSERT_GUI_THREAD();
  // The pointer turns null by itself when the dialog is deleted, so no caller has to reset it.
  static QPointer<CreateMiniGameDialog> dialog;
  return dialog;
}
// The GUI thread's alone (checked in the check build).
StartMiniGameCall& StartCall() {
  QV_ASSERT_GUI_THREAD();
  static StartMiniGameCall start;
  return start;
}

constexpr const char* kSection = "minigamesroom";
constexpr const char* kChoicesKey = "default_game_settings";
// 255 has both 0x88 bits set, so it can never be mistaken for a square on the board.
constexpr int kNoChoice = 255;

// The games in the combo's order: type, description text, page resource.
struct GameRow {
  int type;
  int description;
};
// A row's place is at once the combo index, the page index and the saved game number. The combo is
// filled by counting the types upward, so the rows must keep the order of those constants, and a
// new order would change the meaning of saved choices.
constexpr GameRow kGames[] = {
    {kMiniGameVezuDeZavor, 319},
    {kMiniGameMinefieldChess, 353},
    {kMiniGamePathFinder, 354},
    {kMiniGameChainReactions, 60158},
};
// The place of the kMiniGamePathFinder row above; it has to move with that row.
constexpr int kRavezudiraPage = 2;

// The head buttons: id, piece, name text.
struct HeadRow {
  int id;
  int piece;
  int name;
  const char* figure;
};
// The id doubles as the button's id in its group, and the piece is the number that is saved.
constexpr HeadRow kHeads[] = {{kHeadQueenButton, 1, 163, "\u2655"},
                              {kHeadRookButton, 2, 164, "\u2656"},
                              {kHeadBishopButton, 3, 165, "\u2657"}};

QString ControlName(int id) {
  return QStringLiteral("control%1").arg(id);
}

QString Text(int id) {
  return QString::fromStdString(LoadText(id));
}

// Row 0 is rank 8, so square 116 (0x74) has file 4 and row 7 and gives "E1". An off-board number
// gives an empty text, which also clears the label when the square is 255.
QString SquareText(int square) {
  if (square < 0 || square > 127 || (square & 0x88) != 0) return {};
  return QStringLiteral("%1%2").arg(QChar('A' + (square & 7))).arg(8 - (square >> 4));
}

int ShowMessage(const std::string& text) {
  // Without an installed message box the text is dropped and the answer is 0.
  const auto& show = Services().ShowMessageBox;
  return show ? show(text, 0) : 0;
}

void ShowStatus(const std::string& text) {
  if (const auto& status = Services().ShowStatusText) status(0, text);
}

// "Start with the tutorial" starts the game's levels from the first.
void ResetStoredLevel(int type) {
  UserRecord* user = CurrentUserRecord();
  if (user == nullptr) return;
  switch (type) {
    case kMiniGameVezuDeZavor:
      user->VezuDeZavorLevel = 1;
      break;
    case kMiniGameMinefieldChess:
      user->MinefieldChessLevel = 1;
      break;
    case kMiniGamePathFinder:
      user->PathFinderLevel = 1;
      break;
    case kMiniGameChainReactions:
      user->ChainReactionsLevel = 1;
      break;
    default:
      break;
  }
}

// The room's dialog picks the square while this handler is installed.
int PickingHandler(BoardWindow* window, std::uint32_t event, std::uintptr_t, std::intptr_t lParam,
                   std::intptr_t) {
  // The handler is installed with 0 as its data, so the dialog has to be looked up here. The
  // answer is 0, as for an event the dialog does not handle, when there is no dialog or no
  // picking.
  CreateMiniGameDialog* dialog = OpenCreateDialog().data();
  if (dialog == nullptr || !dialog->picking()) return 0;
  return dialog->pickingEvent(window, event, lParam);
}

}  // namespace

// The output is written only after all three numbers pass, so a refused text leaves it as it was.
// "2 1 116" is accepted; "2 1 8" is refused because 8 & 0x88 is not zero. Text after the third
// number is not looked at.
bool ParseMiniGameChoices(const std::string& text, MiniGameChoices& out) {
  std::istringstream in(text);
  long game = -1, piece = -1, square = -1;
  if (!(in >> game >> piece >> square)) return false;
  const bool pieceOk = piece == kNoChoice || (piece >= 1 && piece <= 3);
  const bool squareOk =
      square == kNoChoice || (square >= 0 && square < 128 && (square & 0x88) == 0);
  if (game < 0 || game > 3 || !pieceOk || !squareOk) return false;
  out = MiniGameChoices{static_cast<int>(game), static_cast<int>(piece), static_cast<int>(square)};
  return true;
}

// Writes the form that ParseMiniGameChoices reads; the defaults give "0 255 255".
std::string MiniGameChoicesText(const MiniGameChoices& choices) {
  return std::to_string(choices.game) + " " + std::to_string(choices.piece) + " " +
         std::to_string(choices.square);
}

MiniGameChoices ReadMiniGameChoices() {
  MiniGameChoices choices;
  const std::string text = GetProfileString(UserIniPath(), kSection, kChoicesKey, "");
  // A value that cannot be parsed is replaced in the ini at once, so the next read finds a valid
  // one.
  if (!ParseMiniGameChoices(text, choices)) {
    choices = MiniGameChoices{};
    WriteMiniGameChoices(choices);
  }
  return choices;
}

void WriteMiniGameChoices(const MiniGameChoices& choices) {
  WriteProfileString(UserIniPath(), kSection, kChoicesKey, MiniGameChoicesText(choices));
}

CreateMiniGameDialog::CreateMiniGameDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("createMiniGame");
  setWindowTitle("Create Mini Game");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Mini Game:", this));
  combo_ = new QComboBox(this);
  combo_->setObjectName(ControlName(kGameCombo));
  for (int type = kMiniGameVezuDeZavor; type <= kMiniGameChainReactions; ++type)
    combo_->addItem(QString::fromStdString(MiniGameName(type)));
  top->addWidget(combo_, 1);
  layout->addLayout(top);
  auto* frame = new QFrame(this);
  frame->setObjectName(ControlName(kPageFrame));
  frame->setFrameShape(QFrame::StyledPanel);
  auto* frameLayout = new QVBoxLayout(frame);
  stack_ = new QStackedWidget(frame);
  frameLayout->addWidget(stack_);
  // The pages are added in index order, so the stack's index and the pages_ index agree.
  for (int i = 0; i < 4; ++i) {
    pages_[static_cast<std::size_t>(i)] = BuildPage(i);
    stack_->addWidget(pages_[static_cast<std::size_t>(i)]);
  }
  layout->addWidget(frame, 1);
  tutorial_ = new QCheckBox("Start with the tutorial", this);
  tutorial_->setObjectName(ControlName(kTutorialCheck));
  layout->addWidget(tutorial_);
  auto* buttons = new QHBoxLayout;
  auto* createButton = new QPushButton("Create", this);
  createButton->setObjectName(ControlName(kCreateButton));
  createButton->setDefault(true);
  auto* closeButton = new QPushButton("Close", this);
  closeButton->setObjectName(ControlName(kCloseButton));
  buttons->addWidget(createButton);
  buttons->addStretch(1);
  buttons->addWidget(closeButton);
  layout->addLayout(buttons);
  connect(createButton, &QPushButton::clicked, this, [this] { create(); });
  connect(closeButton, &QPushButton::clicked, this, [this] { close(); });
  // Connected only now because adding the first combo item already moves the index from -1 to 0,
  // and showPage() needs the stack, which did not exist at that point.
  connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) { showPage(index); });

  // A piece held on the board goes back before the dialog takes over.
  if (BoardView* view = CurrentBoardView()) view->CancelPieceDrag();
  // Read after the controls are built, since ShowChoices() writes into the combo, the stack, the
  // head buttons and the labels.
  choices_ = ReadMiniGameChoices();
  ShowChoices();
  if (QWidget* frameWindow = TheMainFrame()) CenterWindow(this, frameWindow);
}

CreateMiniGameDialog::~CreateMiniGameDialog() {
  // Ending an unfinished pick gives the board view its own handler back and enables the menus
  // again; otherwise both would stay taken after the dialog is gone.
  if (picking()) endPicking(kNoChoice);
  // The slot is cleared only while it still holds this dialog, so a window registered there later
  // is left alone.
  if (WindowBySlot(kCreateMiniGameSlot) == this)
    WindowLayoutCommand(kLayoutForgetWindow, kCreateMiniGameSlot, 0);
}

// Null when no child has the id. The four pages each have a text box named for kPageText, so that
// id finds just one of them; go through page() for a particular one.
QWidget* CreateMiniGameDialog::control(int id) const {
  return findChild<QWidget*>(ControlName(id));
}

QWidget* CreateMiniGameDialog::BuildPage(int index) {
  // Made without a parent; the stacked widget takes ownership when the constructor adds it.
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* text = new QPlainTextEdit(page);
  text->setObjectName(ControlName(kPageText));
  text->setReadOnly(true);
  text->setPlainText(Text(kGames[index].description));
  layout->addWidget(text, 1);
  if (index != kRavezudiraPage) return page;
  // Ravezudira: the head of the snake and its start square.
  auto* heads = new QHBoxLayout;
  heads_ = new QButtonGroup(page);
  heads_->setExclusive(true);
  for (const HeadRow& head : kHeads) {
    auto* button = new QToolButton(page);
    button->setObjectName(ControlName(head.id));
    button->setCheckable(true);
    button->setText(QString::fromUtf8(head.figure));
    button->setToolTip(Text(head.name));
    button->setMinimumSize(36, 36);
    heads_->addButton(button, head.id);
    heads->addWidget(button);
  }
  auto* headText = new QLabel(page);
  headText->setObjectName(ControlName(kHeadText));
  heads->addWidget(headText, 1);
  layout->addLayout(heads);
  // idClicked comes from clicks alone, so the setChecked() in chooseHead() does not lead back
  // here.
  connect(heads_, &QButtonGroup::idClicked, this, [this](int id) {
    for (const HeadRow& head : kHeads)
      if (head.id == id) chooseHead(head.piece);
  });
  auto* squareRow = new QHBoxLayout;
  auto* pick = new QPushButton("Pick Square", page);
  pick->setObjectName(ControlName(kPickSquareButton));
  squareRow->addWidget(pick);
  auto* square = new QLabel(page);
  square->setObjectName(ControlName(kStartSquareText));
  squareRow->addWidget(square, 1);
  layout->addLayout(squareRow);
  // The board view is looked up at each click, because the current one may have changed since the
  // page was built.
  connect(pick, &QPushButton::clicked, this, [this] { beginPicking(CurrentBoardView()); });
  return page;
}

void CreateMiniGameDialog::ShowChoices() {
  // Signals are held back so that showing the stored game does not run showPage() as if the user
  // had changed it. The index is already known to be 0 to 3.
  combo_->blockSignals(true);
  combo_->setCurrentIndex(choices_.game);
  combo_->blockSignals(false);
  stack_->setCurrentIndex(choices_.game);
  // With no piece saved, all the head buttons stay unchecked.
  if (choices_.piece != kNoChoice) chooseHead(choices_.piece);
  if (auto* square = qobject_cast<QLabel*>(control(kStartSquareText)))
    square->setText(SquareText(choices_.square));
}

void CreateMiniGameDialog::showPage(int index) {
  // A combo without a selection reports -1, which leaves the page and the choices as they are.
  if (index < 0 || index > 3) return;
  choices_.game = index;
  // Changing the combo calls this method again through its signal; the inner call finds the index
  // equal and goes no further. The test matters when a caller passes an index the combo does not
  // show yet.
  if (combo_->currentIndex() != index) combo_->setCurrentIndex(index);
  stack_->setCurrentIndex(index);
  setEnabled(true);
}

// A piece that matches no row changes nothing. chooseHead(2) stores 2, checks the rook button and
// writes text 10105 followed by text 164 beside the buttons.
void CreateMiniGameDialog::chooseHead(int piece) {
  for (const HeadRow& head : kHeads) {
    if (head.piece != piece) continue;
    choices_.piece = piece;
    if (QAbstractButton* button = heads_->button(head.id)) button->setChecked(true);
    // Both texts go into a single arg() call, so a percent sign in the first is not taken as a
    // place for the second.
    if (auto* text = qobject_cast<QLabel*>(control(kHeadText)))
      text->setText(QStringLiteral("%1 %2").arg(Text(10105), Text(head.name)));
  }
}

bool CreateMiniGameDialog::create() {
  const int index = combo_->currentIndex();
  const bool withTutorial = tutorial_->isChecked();
  if (index < 0 || index > 3) {
    // With no game selected the start call still runs, with kNoMiniGame, but its answer is ignored
    // and the result is false.
    if (StartCall()) StartCall()(kNoMiniGame, withTutorial);
    hide();
    ShowMiniGameName();
    return false;
  }
  const GameRow& game = kGames[index];
  // Tested before anything is changed, so a refused Create leaves the stored level and the
  // description alone and the dialog open.
  if (game.type == kMiniGamePathFinder &&
      (choices_.piece == kNoChoice || choices_.square == kNoChoice)) {
    ShowMessage(LoadText(kTextRavezudiraNotReady));
    return false;
  }
  // Comes before the start call, so that a start which reads the stored level finds 1.
  if (withTutorial) ResetStoredLevel(game.type);
  SetMiniGameDescription(LoadText(game.description));
  const int started = StartCall() ? StartCall()(game.type, withTutorial) : 0;
  // The dialog hides even if the start call answers 0; only the return value tells the two cases
  // apart.
  hide();
  ShowMiniGameName();
  return started != 0;
}

bool CreateMiniGameDialog::beginPicking(BoardView* view) {
  // A second begin must be refused: it would save PickingHandler as the handler to restore, and
  // the board view's own would be lost.
  if (view == nullptr || picking()) return false;
  pickView_ = view;
  savedHandler_ = view->EventHandler();
  savedData_ = view->EventHandlerData();
  view->SetEventHandler(PickingHandler, 0);
  // Nothing else may be chosen while the square is picked.
  SetAcceleratorsActive(false, false);
  if (MainFrame* frame = TheMainFrame()) frame->menuBar()->setEnabled(false);
  menusTaken_ = true;
  pickDown_ = false;
  hide();
  ShowStatus(LoadText(kTextSelectStartSquare));
  return true;
}

void CreateMiniGameDialog::GiveMenusBack() {
  // Runs at the press of the button and again from endPicking(); the flag makes the second call do
  // nothing.
  if (!menusTaken_) return;
  menusTaken_ = false;
  SetAcceleratorsActive(true, false);
  if (MainFrame* frame = TheMainFrame()) frame->menuBar()->setEnabled(true);
}

void CreateMiniGameDialog::endPicking(int square) {
  if (pickView_ == nullptr) return;
  BoardView* view = pickView_;
  // Cleared before the calls below, so picking() is already false while they run and a nested
  // endPicking() returns at once.
  pickView_ = nullptr;
  view->SetEventHandler(savedHandler_, savedData_);
  pickDown_ = false;
  GiveMenusBack();
  view->Refresh();
  // A cancelled pick keeps the square chosen earlier.
  if (square != kNoChoice) {
    choices_.square = square;
    if (auto* text = qobject_cast<QLabel*>(control(kStartSquareText)))
      text->setText(SquareText(square));
  }
  ShowStatus(" ");
  show();
  raise();
}

int CreateMiniGameDialog::pickingEvent(BoardWindow* window, std::uint32_t event,
                                       std::intptr_t lParam) {
  if (pickView_ == nullptr) return 0;
  // The low 16 bits are x and the next 16 are y, both signed: 0x0014FFFB gives x = -5 and y = 20.
  // Without the cast to int16_t a point left of or above the view would become a large positive
  // number.
  const int x = static_cast<std::int16_t>(lParam & 0xFFFF);
  const int y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
  int square = kNoChoice;
  const bool onBoard = [&] {
    square = pickView_->SquareAtPoint(x, y, true);
    return square != kNoChoice && square >= 0 && square < 128 && (square & 0x88) == 0;
  }();
  switch (event) {
    case kBoardMouseMove:
      // While the button is held over the board the cursor keeps its shape; off the board it is
      // the arrow in either case.
      if (window != nullptr) {
        if (!onBoard)
          window->SetCursorKind(kCursorArrow);
        else if (!pickDown_)
          window->SetCursorKind(kCursorLargeHand);
      }
      pickView_->Refresh();
      return 1;
    case kBoardLButtonDown:
      // A press off the board does not count, so its release is ignored and picking goes on.
      if (onBoard) {
        pickDown_ = true;
        GiveMenusBack();
      }
      return 1;
    case kBoardLButtonUp:
      // The square under the release is the one chosen, not the one pressed. Releasing off the
      // board cancels.
      if (pickDown_) endPicking(onBoard ? square : kNoChoice);
      return 1;
    case kBoardRButtonDown:
      endPicking(kNoChoice);
      return 1;
    default:
      return 0;
  }
}

void CreateMiniGameDialog::closeEvent(QCloseEvent* e) {
  // The event is refused so that closing only hides the dialog, which keeps its choices for the
  // next time it is shown. The Close button comes this way too, through close().
  e->ignore();
  hide();
  UncheckMenuCommand(TheMainFrame(), kCommandCreateMiniGame);
}

void CreateMiniGameDialog::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
}

CreateMiniGameDialog* TheCreateMiniGameDialog() {
  return OpenCreateDialog().data();
}

CreateMiniGameDialog* CreateCreateMiniGameDialog(QWidget* parent) {
  // There is one dialog at a time; an existing one is returned and the parent argument is then
  // unused.
  if (!OpenCreateDialog().isNull()) return OpenCreateDialog().data();
  OpenCreateDialog() = new CreateMiniGameDialog(parent);
  RegisterWindow(kCreateMiniGameSlot, OpenCreateDialog().data());
  return OpenCreateDialog().data();
}

void DestroyCreateMiniGameDialog() {
  // Deleting null is harmless, and the destructor ends any picking and frees the window slot.
  delete OpenCreateDialog().data();
}

void ShowCreateMiniGameDialog() {
  if (OpenCreateDialog().isNull()) return;
  // Passing the combo's own index brings the page and the stored game into line with it and
  // enables the dialog again.
  OpenCreateDialog()->showPage(OpenCreateDialog()->combo()->currentIndex());
  OpenCreateDialog()->show();
  OpenCreateDialog()->raise();
}

void SaveMiniGameChoices() {
  if (!OpenCreateDialog().isNull()) WriteMiniGameChoices(OpenCreateDialog()->choices());
}

void SetStartMiniGameCall(StartMiniGameCall call) {
  StartCall() = std::move(call);
}

}  // namespace qv
