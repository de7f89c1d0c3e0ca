/*
 * Runs the modal dialog that sets a game's players, time controls, board direction and odds. Edits
 * go into the game's slots and start board as they are made; the copies taken at opening serve the
 * change flags that Ok returns. The player rows mean top and bottom, not White and Black, and
 * RowSlot maps them through blackAtBottom_. Time values pass from the slots into a memory that
 * outlives the dialog, from there to the slots and spin edits, and back from the spin edits when
 * the user changes them.
 */
#include "game/ui/new_game_details.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/app_state.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "app/users.h"
#include "board/board_view.h"
#include "chess/clock_image.h"
#include "game/game_record.h"
#include "game/ui/personality_picker.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr const char* kTimeTypeTexts[] = {"Moves/minutes", "Seconds per move", "Minutes per game",
                                          "Fischer Style", "Hourglass",        "Infinite time"};
// Parallel to kTimeTypeTexts: the combo index picks the type here, and ComboIndexOfType is the way
// back. A new entry has to go into all three at the same position.
constexpr int kTimeTypeNumbers[] = {kTimeMovesInMinutesB, kTimeSecondsPerMove,
                                    kTimeMinutesPerGameB, kTimeFischer,
                                    kTimeHourglass,       kTimeInfiniteAnalysis};
constexpr const char* kMovesInText = "Moves in";
constexpr const char* kMinutesText = "Minutes";
constexpr const char* kSecondsPerMoveText = "Seconds per move";
constexpr const char* kBonusSecondsText = "Bonus seconds";
constexpr const char* kHourglassSecondsText = "Hourglass seconds";
constexpr const char* kPlaysFromBottomText = "%1 plays from Bottom";
constexpr const char* kBackText = "Back";
constexpr int kTextWhite = 10105;
constexpr int kTextBlack = 10106;

// The odds board's place on the Rules page and its square size.
constexpr int kOddsLeft = 9;
constexpr int kOddsTop = 33;
constexpr int kOddsSquare = 19;

// Holds the callback that takes the place of the modal run in ShowNewGameDetails; it is empty
// until SetNewGameDetailsDriver fills it.
NewGameDetailsDriver& Driver() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static NewGameDetailsDriver driver;
  return driver;
}

// Types 0 and 3 share the values of 1 and 4; 7 and above have none.
int MemoryIndex(int type) {
  if (type == kTimeMovesInMinutes) return kTimeMovesInMinutesB;
  if (type == kTimeMinutesPerGame) return kTimeMinutesPerGameB;
  return type;
}
// The check to make before MemoryIndex is used as an index into the memory's arrays; it turns away
// negative types as well as those past the hourglass.
bool HasMemory(int type) {
  return type >= 0 && type <= kTimeHourglass;
}
bool IsMovesInMinutes(int type) {
  return type == kTimeMovesInMinutes || type == kTimeMovesInMinutesB;
}
// Folds the paired types first, so both forms of moves in minutes give 0. A type without a case of
// its own shows as the last entry, "Infinite time".
int ComboIndexOfType(int type) {
  switch (MemoryIndex(type)) {
    case kTimeMovesInMinutesB:
      return 0;
    case kTimeSecondsPerMove:
      return 1;
    case kTimeMinutesPerGameB:
      return 2;
    case kTimeFischer:
      return 3;
    case kTimeHourglass:
      return 4;
    default:
      return 5;
  }
}

// Without a board view White counts as being at the bottom, so the dialog can open before a board
// is there.
bool IsWhiteOnBottom() {
  BoardView* view = CurrentBoardView();
  return view == nullptr || view->Options()->blackOnBottom == 0;
}

// Before a room is entered the dialog works with the game room's engine names.
int DialogRoom() {
  const int room = CurrentRoomId();
  return room == kNoRoomYet ? kRoomGame : room;
}

// The first (or second) spin edit's value of a slot for its type.
int FirstSpinValue(const TimeControl& tc) {
  // Clock times are kept in milliseconds and the spin edits show whole seconds or minutes, so the
  // division drops the rest: a base of 90000 shows as 1 minute. The slot keeps its 90000 until
  // ApplyTimeControlPage writes the spin values back.
  switch (MemoryIndex(tc.type)) {
    case kTimeMovesInMinutesB:
      return tc.movesOrIncrement;
    case kTimeSecondsPerMove:
    case kTimeHourglass:
      return tc.base / 1000;
    default:
      return tc.base / 60000;
  }
}
// Gives 0 for the types that have no second value; their second spin edit is hidden by
// UpdateTimeControlPage.
int SecondSpinValue(const TimeControl& tc) {
  switch (MemoryIndex(tc.type)) {
    case kTimeMovesInMinutesB:
      return tc.base / 60000;
    case kTimeFischer:
      return tc.movesOrIncrement / 1000;
    default:
      return 0;
  }
}
// The reverse of the two functions above. For moves in minutes the first spin edit is the move
// count, which is stored second: 40 and 120 become {7200000, 40}. For Fischer 5 and 3 become
// {300000, 3000}.
TimeControlValues ValuesFromSpins(int type, int first, int second) {
  switch (MemoryIndex(type)) {
    case kTimeMovesInMinutesB:
      return {second * 60000, first};
    case kTimeSecondsPerMove:
    case kTimeHourglass:
      return {first * 1000, 0};
    case kTimeFischer:
      return {first * 60000, second * 1000};
    default:
      return {first * 60000, 0};
  }
}

// The Rules page: the odds board drawn at (9, 33) and its clicks.
class RulesPage : public QWidget {
 public:
  // Nothing on this page sits in a layout, so its size is set by hand. The board ends at 33 + 158
  // = 191 and the blindfold box starts at 33 + 152 + 14 = 199, which leaves it room within the
  // 230.
  explicit RulesPage(NewGameDetailsDialog* dialog) : dialog_(dialog) { setMinimumSize(200, 230); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Eight squares of 19 and a border of 3 on both sides: 152 + 6 = 158 pixels.
    const int size = 8 * kOddsSquare + 6;
    painter.fillRect(kOddsLeft, kOddsTop, size, size, QColor(0x40, 0x30, 0x20));
    const Board88& board = dialog_->OddsStart();
    QFont font = painter.font();
    font.setPixelSize(14);
    font.setBold(true);
    painter.setFont(font);
    for (int row = 0; row < 8; ++row) {
      for (int file = 0; file < 8; ++file) {
        const QRect square(kOddsLeft + 3 + kOddsSquare * file, kOddsTop + 3 + kOddsSquare * row,
                           kOddsSquare, kOddsSquare);
        painter.fillRect(
            square, (row + file) % 2 == 0 ? QColor(0xEE, 0xDD, 0xBB) : QColor(0x99, 0x77, 0x55));
        const int piece = board[SquareOf(row, file)];
        if (piece == 0) continue;
        static const char kLetters[] = "kqrbnp";
        // The letters stand in the order of the piece kinds, so reordering the kinds would draw
        // wrong letters. The cap at 5 keeps the index inside the string; kinds from 5 up draw as a
        // p.
        const char letter = kLetters[std::min(KindOf(piece), 5)];
        const bool white = ColourOf(piece) == kWhite;
        painter.setPen(white ? Qt::white : Qt::black);
        // White pieces get the capital: 'k' - 'a' + 'A' is 'K'.
        painter.drawText(square, Qt::AlignCenter,
                         QString(QChar(white ? letter - 'a' + 'A' : letter)));
      }
    }
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    dialog_->ClickOddsBoard(event->position().toPoint().x(), event->position().toPoint().y());
    update();
  }

 private:
  NewGameDetailsDialog* dialog_;
};

// Auto-exclusion is off because RefreshPlayerRows sets both buttons of a row from the slot's kind.
// Qt flips a checkable button before clicked arrives, which the click handlers have to allow for.
QToolButton* ToggleButton(QWidget* parent, const char* id, const char* text) {
  auto* button = new QToolButton(parent);
  button->setObjectName(id);
  button->setText(text);
  button->setCheckable(true);
  button->setAutoExclusive(false);
  return button;
}

template <typename T>
T* Named(T* widget, const char* id) {
  widget->setObjectName(id);
  return widget;
}

// The values a type starts with when the user has not set any, in milliseconds: 40 moves in 120
// minutes, 10 seconds a move, 10 minutes a game, 5 minutes with a 3 second bonus, and 30 seconds
// of hourglass.
TimeControlMemory InitialTimeControlMemory() {
  TimeControlMemory m;
  // Top and bottom start equal. The paired types are both filled, though the page reads them
  // through MemoryIndex and so uses the second of each pair.
  const auto set = [&m](int type, TimeControlValues values) {
    m.top[static_cast<std::size_t>(type)] = m.bottom[static_cast<std::size_t>(type)] = values;
  };
  set(kTimeMovesInMinutes, {7200000, 40});
  set(kTimeMovesInMinutesB, {7200000, 40});
  set(kTimeSecondsPerMove, {10000, 0});
  set(kTimeMinutesPerGame, {600000, 0});
  set(kTimeMinutesPerGameB, {600000, 0});
  set(kTimeFischer, {300000, 3000});
  set(kTimeHourglass, {30000, 0});
  // One hour, used once Sudden Death is checked.
  m.suddenDeath = 3600000;
  return m;
}

}  // namespace

// One memory for the whole run of the program, so the values last used for a type come back when
// another dialog switches to that type.
TimeControlMemory& TheTimeControlMemory() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static TimeControlMemory memory = InitialTimeControlMemory();
  return memory;
}

// Drops what earlier dialogs remembered. An open page keeps its shown values until its next
// update, which then takes these defaults.
void ResetTimeControlMemory() {
  TheTimeControlMemory() = InitialTimeControlMemory();
}

// The table other modules fill to lend the dialog their functions. A slot may be empty, so test it
// before the call, as OnEdit does.
NewGameDetailsServices& TheNewGameDetailsServices() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static NewGameDetailsServices services;
  return services;
}

// Passing an empty driver brings back the modal run.
void SetNewGameDetailsDriver(NewGameDetailsDriver driver) {
  Driver() = std::move(driver);
}

// Lists the users found on disk: each is a folder holding a user file of the same name, so folder
// "Anna" needs "Anna.usr" in it. The combo is cleared first, so a missing users folder leaves it
// empty rather than stale.
void FillUserCombo(QComboBox* combo) {
  if (combo == nullptr) return;
  combo->clear();
  const std::string folder = UsersFolder();
  if (folder.empty()) return;
  namespace fs = std::filesystem;
  // With the error code a folder that cannot be opened gives an empty range instead of an
  // exception.
  std::error_code error;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.front() == '.' || !entry.is_directory(error)) continue;
    std::string lower = name;
    // The cast to unsigned char is needed since tolower is undefined for negative values, which
    // plain char can hold for letters outside ASCII. The lower-case copy serves the comparison
    // alone; the list shows the name as written on disk.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == kNoUserName) continue;
    if (IsUserFile((entry.path() / (name + ".usr")).string()) == 0) continue;
    names.push_back(name);
  }
  // A directory is read in no fixed order. The sort goes by bytes, so capitals come first: "Zoe"
  // stands before "adam".
  std::sort(names.begin(), names.end());
  for (const std::string& name : names)
    combo->addItem(QString::fromStdString(name));
}

// Returns the change flags from Ok or kNewGameCancelled. A result of 0 means OK with nothing
// changed, so callers must not take it for a cancel.
int ShowNewGameDetails(GameRecord* game, int timeOnly) {
  if (game == nullptr) return kNewGameCancelled;
  NewGameDetailsDialog dialog(game, timeOnly != 0, WindowBySlot(kMainFrameSlot));
  if (Driver()) {
    // A new dialog's result is 0, which would read as OK without changes. Presetting it makes a
    // driver that never closes the dialog count as a cancel.
    dialog.setResult(kNewGameCancelled);
    Driver()(dialog);
    return dialog.result();
  }
  return RunModalDialog(&dialog, true);
}

// --- the dialog ---

NewGameDetailsDialog::NewGameDetailsDialog(GameRecord* game, bool timeOnly, QWidget* parent)
    : QDialog(parent), game_(game), timeOnly_(timeOnly) {
  setWindowTitle("New Game Details");
  setObjectName("100");
  room_ = DialogRoom();
  // Copies for the change test: the names, kinds and time controls only.
  whiteCopy_.name = game->white.name;
  // The copies have to be taken before RefreshPlayerRows and BuildTimePage run, since both can
  // write to the slots: the first replaces an unknown human name, the second evens out the time
  // controls. Taken later, they would hide those changes from Ok.
  whiteCopy_.kind = game->white.kind;
  whiteCopy_.blindfold = game->white.blindfold;
  whiteCopy_.timeControl = game->white.timeControl;
  blackCopy_.name = game->black.name;
  blackCopy_.kind = game->black.kind;
  blackCopy_.blindfold = game->black.blindfold;
  blackCopy_.timeControl = game->black.timeControl;
  // RowSlot depends on this, so it is set before anything reads or fills a row.
  blackAtBottom_ = !IsWhiteOnBottom();
  // The reference for the odds: ClickOddsBoard takes pieces and castling rights back from it, and
  // Ok compares the game's start board with it.
  SetUpStartBoard(standardStart_, 0);

  auto* layout = new QVBoxLayout(this);
  BuildPlayerRows();
  auto* grid = new QGridLayout;
  for (int row = 0; row < 2; ++row) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    grid->addWidget(r.colour, row, 0);
    grid->addWidget(r.human, row, 1);
    grid->addWidget(r.computer, row, 2);
    // The engine's name and the user list share one grid cell; RefreshPlayerRows shows one of them
    // at a time.
    grid->addWidget(r.computerName, row, 3);
    grid->addWidget(r.users, row, 3);
    grid->addWidget(r.select, row, 4);
    grid->addWidget(r.edit, row, 5);
  }
  layout->addLayout(grid);

  // With a current user both remembered human names are the user's.
  const std::string user = CurrentUserName();
  if (!user.empty()) rows_[0].humanName = rows_[1].humanName = user;
  // Row 0 is the top row, so it plays White when Black is at the bottom. The room's engine names
  // are kept by side and have to be fetched for the side each row plays.
  const int topSide = blackAtBottom_ ? kWhite : kBlack;
  rows_[0].computerNameMemory = RoomEngineName(room_, topSide);
  rows_[1].computerNameMemory = RoomEngineName(room_, OtherSide(topSide));
  // A row that already has a player replaces the matching remembered name with the slot's, so this
  // has to come after the defaults above.
  RefreshPlayerRows();

  tabs_ = Named(new QTabWidget(this), "1605");
  BuildColorsPage();
  BuildTimePage();
  BuildRulesPage();
  tabs_->addTab(pages_[0], "Colors");
  tabs_->addTab(pages_[1], "Time Controls");
  tabs_->addTab(pages_[2], "Rules");
  layout->addWidget(tabs_);
  // In the kids' room neither the rules nor the personalities can be edited.
  if (room_ == kRoomKids) {
    tabs_->setTabEnabled(2, false);
    rows_[0].edit->setEnabled(false);
    rows_[1].edit->setEnabled(false);
  }
  if (timeOnly_) {
    tabs_->setCurrentIndex(1);
    tabs_->setTabEnabled(2, false);
    tabs_->setTabEnabled(0, false);
  } else {
    tabs_->setCurrentIndex(0);
  }

  auto* buttons = new QHBoxLayout;
  auto* ok = Named(new QPushButton("&OK", this), "1");
  // Both captions do the same thing: the button ends in reject and returns kNewGameCancelled.
  auto* cancel = Named(new QPushButton(timeOnly_ ? kBackText : "&Cancel", this), "2");
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

NewGameDetailsDialog::~NewGameDetailsDialog() = default;

// Row 0 is the top. With White at the bottom blackAtBottom_ is false, so row 0 gives the black
// slot and row 1 the white one. A flip changes the answer, so a reference taken before it then
// belongs to the other row.
EngineSlot& NewGameDetailsDialog::RowSlot(int row) {
  const bool whiteOnTop = blackAtBottom_;
  return (row == 0) == whiteOnTop ? game_->white : game_->black;
}

// With nothing selected, as when the user list is empty, the current user stands in.
std::string NewGameDetailsDialog::ComboPlayerName(int row) const {
  const QComboBox* combo = rows_[static_cast<std::size_t>(row)].users;
  if (combo->currentIndex() < 0) return CurrentUserName();
  return combo->currentText().toStdString();
}

const Board88& NewGameDetailsDialog::OddsStart() const {
  return game_->startBoard;
}

// Escape and the window's close button come through here too. Qt's own version would return 0,
// which Ok uses for "nothing changed". The edits made so far stay in the game record.
void NewGameDetailsDialog::reject() {
  done(kNewGameCancelled);
}

// Creates the widgets and connects them; the constructor places them in the grid and
// RefreshPlayerRows gives them their content.
void NewGameDetailsDialog::BuildPlayerRows() {
  static const char* const kIds[2][6] = {{"1622", "1623", "1621", "5611", "1624", "1640"},
                                         {"1627", "1628", "1626", "5612", "1629", "1641"}};
  for (int row = 0; row < 2; ++row) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    const char* const* ids = kIds[row];
    r.colour = Named(new QLabel(this), row == 0 ? "topColour" : "bottomColour");
    QFont bold = r.colour->font();
    bold.setBold(true);
    r.colour->setFont(bold);
    r.human = ToggleButton(this, ids[0], "GUY");
    r.computer = ToggleButton(this, ids[1], "COMP");
    r.computerName = Named(new QLineEdit(this), ids[2]);
    r.computerName->setReadOnly(true);
    r.computerName->setMinimumWidth(140);  // room for the longest personality names
    r.users = Named(new QComboBox(this), ids[3]);
    r.users->setMinimumWidth(140);
    r.select = Named(new QPushButton("Select...", this), ids[4]);
    r.edit = Named(new QPushButton("Edit...", this), ids[5]);
    connect(r.human, &QToolButton::clicked, this, [this, row] { OnHuman(row); });
    connect(r.computer, &QToolButton::clicked, this, [this, row] { OnComputer(row); });
    // The activated signal comes from the user's choice alone, so refilling the list in
    // RefreshPlayerRows does not run OnUserChosen.
    connect(r.users, &QComboBox::activated, this, [this, row] { OnUserChosen(row); });
    connect(r.select, &QPushButton::clicked, this, [this, row] { OnSelect(row); });
    connect(r.edit, &QPushButton::clicked, this, [this, row] { OnEdit(row); });
  }
}

// Brings the rows in line with the slots and has to follow every change of kind, of an engine's
// name or of direction. It also writes: the remembered names take the slots' names, and a human
// name that is not in the user list is replaced.
void NewGameDetailsDialog::RefreshPlayerRows() {
  for (int row = 0; row < 2; ++row) {
    Row& r = rows_[static_cast<std::size_t>(row)];
    EngineSlot& slot = RowSlot(row);
    const bool computer = slot.kind != kHumanPlayer;
    r.colour->setText(
        QString::fromStdString(LoadText(&slot == &game_->white ? kTextWhite : kTextBlack)));
    r.computerName->setVisible(computer);
    r.users->setVisible(!computer);
    r.select->setVisible(computer);
    r.edit->setVisible(computer);
    r.human->setChecked(!computer);
    r.computer->setChecked(computer);
    if (computer) {
      r.computerName->setText(QString::fromStdString(slot.name));
      r.computerName->setModified(false);
      // Remembered so that switching the row to a human and back returns the same engine.
      r.computerNameMemory = slot.name;
    } else {
      FillUserCombo(r.users);
      // Qt compares without regard to case here, so a slot named "anna" finds the user "Anna".
      int index = r.users->findText(QString::fromStdString(slot.name), Qt::MatchFixedString);
      // A human player must be a known user, so the current user takes the place of an unknown
      // name. If that name is not listed either, the index stays -1 and the combo shows no
      // selection.
      if (index < 0) {
        slot.name = CurrentUserName();
        index = r.users->findText(QString::fromStdString(slot.name), Qt::MatchFixedString);
      }
      r.users->setCurrentIndex(index);
      r.humanName = slot.name;
    }
  }
  RefreshBottomLabel();
}

void NewGameDetailsDialog::RefreshBottomLabel() {
  // The constructor refreshes the rows before the Colors page exists; the page then sets the label
  // itself once the check box is made.
  if (humanFromBottom_ == nullptr) return;
  humanFromBottom_->setText(
      QString(kPlaysFromBottomText).arg(QString::fromStdString(RowSlot(1).name)));
}

void NewGameDetailsDialog::OnHuman(int row) {
  Row& r = rows_[static_cast<std::size_t>(row)];
  EngineSlot& slot = RowSlot(row);
  if (slot.kind == kHumanPlayer) {
    // The click has already unchecked the button, so a row that is human anyway has to be checked
    // again.
    r.human->setChecked(true);
    return;
  }
  slot.kind = kHumanPlayer;
  // The remembered name may no longer be in the user list; the refresh below then puts the current
  // user in.
  slot.name = r.humanName;
  RefreshPlayerRows();
}

// The mirror of OnHuman: the row gets back the engine it had last, or the room's engine for that
// side if it had none in this dialog.
void NewGameDetailsDialog::OnComputer(int row) {
  Row& r = rows_[static_cast<std::size_t>(row)];
  EngineSlot& slot = RowSlot(row);
  if (slot.kind != kHumanPlayer) {
    r.computer->setChecked(true);
    return;
  }
  slot.kind = kEnginePlayer;
  slot.name = r.computerNameMemory;
  RefreshPlayerRows();
}

void NewGameDetailsDialog::OnUserChosen(int row) {
  const std::string name = ComboPlayerName(row);
  rows_[static_cast<std::size_t>(row)].humanName = name;
  RowSlot(row).name = name;
  // The label is enough here; RefreshPlayerRows would refill the very list the user has just
  // chosen from.
  RefreshBottomLabel();
}

void NewGameDetailsDialog::OnSelect(int row) {
  EngineSlot& slot = RowSlot(row);
  // The picker works on a copy, so a cancelled, empty or unchanged choice leaves the slot alone.
  std::string name = slot.name;
  if (SelectPersonality(this, name, room_ == kRoomKids, 9999) == 0) return;
  if (name == slot.name || name.empty()) return;
  slot.name = FitPlayerName(name);
  RefreshPlayerRows();
}

void NewGameDetailsDialog::OnEdit(int row) {
  const auto& edit = TheNewGameDetailsServices().editPersonality;
  std::string name = RowSlot(row).name;
  if (!edit || !edit(this, name)) return;
  if (!name.empty()) RowSlot(row).name = FitPlayerName(name);
  // Set even when the name stays the same, because the personality behind it may have changed.
  // Comparing names in Ok would miss that, so this flag makes it report both players as changed.
  personalityEdited_ = true;
  RefreshPlayerRows();
}

// --- Colors page ---

void NewGameDetailsDialog::BuildColorsPage() {
  auto* page = Named(new QWidget, "102");
  pages_[0] = page;
  auto* layout = new QVBoxLayout(page);
  boardPicture_ = ToggleButton(page, "20175", "White at the bottom");
  // Shows the direction and takes no clicks; the Flip button does the turning.
  boardPicture_->setEnabled(false);
  boardPicture_->setChecked(!blackAtBottom_);
  auto* flip = Named(new QPushButton("Flip", page), "20183");
  humanFromBottom_ = Named(new QCheckBox("Human plays from bottom", page), "1631");
  humanFromBottom_->setChecked(false);
  layout->addWidget(boardPicture_);
  layout->addWidget(flip);
  layout->addWidget(humanFromBottom_);
  layout->addStretch();
  RefreshBottomLabel();
  connect(flip, &QPushButton::clicked, this, [this] { OnFlip(); });
}

// Turning blackAtBottom_ makes RowSlot answer with the other slot for both rows. What follows
// decides whether the players move between the rows or between the colours.
void NewGameDetailsDialog::OnFlip() {
  blackAtBottom_ = !blackAtBottom_;
  boardPicture_->setChecked(!blackAtBottom_);
  if (humanFromBottom_->isChecked()) {
    // The player at the bottom keeps the bottom and plays the other colour.
    std::swap(game_->white, game_->black);
    // The swap exchanged the whole slots, time controls included, so the roles went along and have
    // to be set back to match the slots. The rows keep their players, and so their remembered
    // names stay where they are.
    game_->white.role = kRoleWhite;
    game_->black.role = kRoleBlack;
  } else {
    // Here the slots stay and the rows change places, so the names remembered for the rows have to
    // move with their players.
    std::swap(rows_[0].humanName, rows_[1].humanName);
    std::swap(rows_[0].computerNameMemory, rows_[1].computerNameMemory);
    RefreshBottomLabel();
  }
  RefreshPlayerRows();
  // Top and bottom now read different slots or swapped ones, so the time page has to load them
  // anew.
  InitTimeControlPage();
}

// --- Time Controls page ---

void NewGameDetailsDialog::BuildTimePage() {
  auto* page = Named(new QWidget, "103");
  pages_[1] = page;
  auto* layout = new QGridLayout(page);
  timeType_ = Named(new QComboBox(page), "1616");
  for (const char* text : kTimeTypeTexts)
    timeType_->addItem(text);
  layout->addWidget(timeType_, 0, 0, 1, 4);
  static const char* const kSpinIds[5] = {"1608", "1609", "1612", "1613", "1630"};
  static const char* const kLabelIds[5] = {"1606", "1607", "1610", "1611", "1632"};
  for (std::size_t i = 0; i < 5; ++i) {
    spins_[i] = Named(new QSpinBox(page), kSpinIds[i]);
    // Spin edits 0 and 1 belong to the top, 2 and 3 to the bottom, and 4 holds the sudden death
    // minutes. The second value of a pair may be 0, such as a bonus of no seconds; the others
    // start at 1.
    spins_[i]->setRange(i == 1 || i == 3 ? 0 : 1, 999);
    spinLabels_[i] = Named(new QLabel(page), kLabelIds[i]);
    // Setting a spin edit from code sends this signal too. Without the updating_ check a
    // half-filled page would be written back over the slots and the memory.
    connect(spins_[i], &QSpinBox::valueChanged, this, [this] {
      if (!updating_) ApplyTimeControlPage();
    });
  }
  for (int line = 0; line < 2; ++line) {
    layout->addWidget(spins_[static_cast<std::size_t>(line * 2)], 1 + line, 0);
    layout->addWidget(spinLabels_[static_cast<std::size_t>(line * 2)], 1 + line, 1);
    layout->addWidget(spins_[static_cast<std::size_t>(line * 2 + 1)], 1 + line, 2);
    layout->addWidget(spinLabels_[static_cast<std::size_t>(line * 2 + 1)], 1 + line, 3);
  }
  same_ = Named(new QRadioButton("Same time controls", page), "1614");
  separate_ = Named(new QRadioButton("Separate time controls", page), "1615");
  suddenDeath_ = Named(new QCheckBox("Sudden Death", page), "1620");
  spinLabels_[4]->setText(kMinutesText);
  layout->addWidget(same_, 3, 0, 1, 2);
  layout->addWidget(separate_, 3, 2, 1, 2);
  layout->addWidget(suddenDeath_, 4, 0, 1, 2);
  layout->addWidget(spins_[4], 4, 2);
  layout->addWidget(spinLabels_[4], 4, 3);
  connect(timeType_, &QComboBox::activated, this, [this](int index) { OnTimeTypeChosen(index); });
  // Choosing Same does not touch the bottom's remembered values, so going straight back to
  // Separate restores them. A value edited in between overwrites them with the top's.
  connect(same_, &QRadioButton::clicked, this, [this] { UpdateTimeControlPage(); });
  connect(separate_, &QRadioButton::clicked, this, [this] { UpdateTimeControlPage(); });
  // The update comes first because it loads the remembered minutes into the spin edit that the
  // second call reads.
  connect(suddenDeath_, &QCheckBox::clicked, this, [this] {
    UpdateTimeControlPage();
    ApplyTimeControlPage();
  });
  InitTimeControlPage();
}

// Loads the page from the slots. The values go into the memory first, since UpdateTimeControlPage
// fills the slots from there and would otherwise replace the game's own times with those
// remembered from before.
void NewGameDetailsDialog::InitTimeControlPage() {
  TimeControlMemory& memory = TheTimeControlMemory();
  const TimeControl& top = RowSlot(0).timeControl;
  const TimeControl& bottom = RowSlot(1).timeControl;
  updating_ = true;
  timeType_->setCurrentIndex(ComboIndexOfType(top.type));
  updating_ = false;
  if (HasMemory(top.type)) {
    const auto index = static_cast<std::size_t>(MemoryIndex(top.type));
    memory.top[index] = {top.base, top.movesOrIncrement};
    // A bottom slot of another type is not remembered here, as its numbers mean something else.
    // UpdateTimeControlPage then gives it the top's type with values from the memory.
    if (MemoryIndex(bottom.type) == MemoryIndex(top.type))
      memory.bottom[index] = {bottom.base, bottom.movesOrIncrement};
    if (IsMovesInMinutes(top.type)) {
      // A zero means no sudden death, so the minutes remembered earlier are kept for the next time
      // the box is checked.
      if (top.secondPeriod != 0) memory.suddenDeath = top.secondPeriod;
      suddenDeath_->setChecked(top.secondPeriod != 0);
    }
  }
  const bool same = top.base == bottom.base && top.movesOrIncrement == bottom.movesOrIncrement;
  same_->setChecked(same);
  separate_->setChecked(!same);
  UpdateTimeControlPage();
}

// Copies the remembered values of the top slot's type into both slots, then shows them. It does
// not read the spin edits, so a value just typed has to go through ApplyTimeControlPage first.
void NewGameDetailsDialog::UpdateTimeControlPage() {
  TimeControlMemory& memory = TheTimeControlMemory();
  TimeControl& top = RowSlot(0).timeControl;
  TimeControl& bottom = RowSlot(1).timeControl;
  const int type = top.type;
  const int shown = MemoryIndex(type);
  // Seconds per move has no choice between Same and Separate, so the state of the hidden buttons
  // must not count.
  const bool alwaysSame = shown == kTimeSecondsPerMove;
  const bool same = alwaysSame || same_->isChecked();
  if (HasMemory(type)) {
    const auto index = static_cast<std::size_t>(shown);
    const TimeControlValues topValues = memory.top[index];
    const TimeControlValues bottomValues = same ? topValues : memory.bottom[index];
    top.base = topValues.base;
    top.movesOrIncrement = topValues.second;
    bottom.base = bottomValues.base;
    bottom.movesOrIncrement = bottomValues.second;
    bottom.type = type;
    if (IsMovesInMinutes(type)) {
      top.secondPeriod = bottom.secondPeriod = suddenDeath_->isChecked() ? memory.suddenDeath : 0;
    } else {
      top.secondPeriod = bottom.secondPeriod = 0;
    }
  } else {
    // Types without remembered values, such as infinite time, carry no numbers, so what an earlier
    // type left in the slots is cleared.
    top.base = top.movesOrIncrement = bottom.base = bottom.movesOrIncrement = 0;
    top.secondPeriod = bottom.secondPeriod = 0;
  }

  updating_ = true;
  // The range has to be set before the value. Coming from the hourglass with its minimum of 30, a
  // Fischer time of 5 minutes would otherwise be raised to 30.
  spins_[0]->setRange(shown == kTimeHourglass ? 30 : 1, 999);
  spins_[2]->setRange(shown == kTimeHourglass ? 30 : 1, 999);
  spins_[0]->setValue(FirstSpinValue(top));
  spins_[1]->setValue(SecondSpinValue(top));
  spins_[2]->setValue(FirstSpinValue(bottom));
  spins_[3]->setValue(SecondSpinValue(bottom));
  spins_[4]->setValue(memory.suddenDeath / 60000);
  updating_ = false;

  const char* firstLabel = nullptr;
  const char* secondLabel = nullptr;
  bool choice = true;  // the Same/Separate buttons
  switch (shown) {
    case kTimeMovesInMinutesB:
      firstLabel = kMovesInText;
      secondLabel = kMinutesText;
      break;
    case kTimeSecondsPerMove:
      firstLabel = kSecondsPerMoveText;
      choice = false;
      break;
    case kTimeMinutesPerGameB:
      firstLabel = kMinutesText;
      break;
    case kTimeFischer:
      firstLabel = kMinutesText;
      secondLabel = kBonusSecondsText;
      break;
    case kTimeHourglass:
      firstLabel = kHourglassSecondsText;
      break;
    default:
      choice = false;
      break;
  }
  // The bottom's line appears just for separate values. Fischer with Separate shows spin edits 0
  // to 3; seconds per move shows only 0.
  const bool secondLine = choice && separate_->isChecked();
  for (int line = 0; line < 2; ++line) {
    const bool visible = line == 0 || secondLine;
    const auto first = static_cast<std::size_t>(line * 2);
    spins_[first]->setVisible(visible && firstLabel != nullptr);
    spinLabels_[first]->setVisible(visible && firstLabel != nullptr);
    spinLabels_[first]->setText(firstLabel != nullptr ? firstLabel : "");
    spins_[first + 1]->setVisible(visible && secondLabel != nullptr);
    spinLabels_[first + 1]->setVisible(visible && secondLabel != nullptr);
    spinLabels_[first + 1]->setText(secondLabel != nullptr ? secondLabel : "");
  }
  same_->setVisible(choice);
  separate_->setVisible(choice);
  const bool moves = shown == kTimeMovesInMinutesB;
  suddenDeath_->setVisible(moves);
  spins_[4]->setVisible(moves && suddenDeath_->isChecked());
  spinLabels_[4]->setVisible(moves && suddenDeath_->isChecked());
}

// Runs when the user changes a spin edit or the Sudden Death box: reads the page and stores it in
// both the memory and the slots, so that the next update shows the same values.
void NewGameDetailsDialog::ApplyTimeControlPage() {
  TimeControlMemory& memory = TheTimeControlMemory();
  const int type = game_->white.timeControl.type;
  TimeControl& top = RowSlot(0).timeControl;
  TimeControl& bottom = RowSlot(1).timeControl;
  if (type > 9) return;
  if (!HasMemory(type)) {
    top.base = top.movesOrIncrement = top.secondPeriod = 0;
    bottom.base = bottom.movesOrIncrement = bottom.secondPeriod = 0;
    return;
  }
  const auto index = static_cast<std::size_t>(MemoryIndex(type));
  const bool same = MemoryIndex(type) == kTimeSecondsPerMove || same_->isChecked();
  const TimeControlValues topValues = ValuesFromSpins(type, spins_[0]->value(), spins_[1]->value());
  const TimeControlValues bottomValues =
      same ? topValues : ValuesFromSpins(type, spins_[2]->value(), spins_[3]->value());
  // With Same chosen the bottom's memory takes the top's values too, so a later switch to Separate
  // starts from equal times.
  memory.top[index] = topValues;
  memory.bottom[index] = bottomValues;
  top.base = topValues.base;
  top.movesOrIncrement = topValues.second;
  bottom.base = bottomValues.base;
  bottom.movesOrIncrement = bottomValues.second;
  top.secondPeriod = bottom.secondPeriod = 0;
  // The minutes are read while the box is checked; unchecking it clears the slots' second period
  // but leaves the remembered minutes.
  if (IsMovesInMinutes(type) && suddenDeath_->isChecked()) {
    memory.suddenDeath = spins_[4]->value() * 60000;
    top.secondPeriod = bottom.secondPeriod = memory.suddenDeath;
  }
}

void NewGameDetailsDialog::OnTimeTypeChosen(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kTimeTypeNumbers))) return;
  const int type = kTimeTypeNumbers[index];
  // Both sides always play the same type, so it is set in both slots before the update, which then
  // brings in the values remembered for it.
  game_->white.timeControl.type = game_->black.timeControl.type = type;
  UpdateTimeControlPage();
}

// --- Rules page ---

void NewGameDetailsDialog::BuildRulesPage() {
  auto* page = new RulesPage(this);
  page->setObjectName("104");
  pages_[2] = page;
  auto* frame = new QLabel("Odds", page);
  frame->move(kOddsLeft, kOddsTop - 20);
  blindfold_ = Named(new QCheckBox("Blindfold Play", page), "1618");
  blindfold_->move(kOddsLeft, kOddsTop + 8 * kOddsSquare + 14);
  // Set before the signal is connected, so opening the page changes nothing: if one side alone
  // plays blindfold, that stays until the user toggles the box, which then sets both sides.
  blindfold_->setChecked(game_->white.blindfold != 0 || game_->black.blindfold != 0);
  connect(blindfold_, &QCheckBox::toggled, this,
          [this](bool on) { game_->white.blindfold = game_->black.blindfold = on ? 1 : 0; });
}

// Takes a piece off the odds board or puts the standard one back. The middle rows, 2 to 5, are
// empty in the standard start and are ignored, and a king cannot be removed.
void NewGameDetailsDialog::ClickOddsBoard(int x, int y) {
  // Checked before dividing, because integer division rounds toward zero: an x of 5 would give (5
  // - 9) / 19 = 0 and count as the first file.
  if (x < kOddsLeft || y < kOddsTop) return;
  const int file = (x - kOddsLeft) / kOddsSquare;
  const int row = (y - kOddsTop) / kOddsSquare;
  if (file > 7 || row > 7 || (row >= 2 && row <= 5)) return;
  Board88& start = game_->startBoard;
  if (start[kSquareE8] == 0) return;
  const int square = SquareOf(row, file);
  const int piece = start[square];
  if (piece != 0) {
    if (KindOf(piece) == kKing) return;
    start[square] = 0;
  } else {
    start[square] = standardStart_[square];
  }
  // A corner rook taken away takes its castling right with it, so that
  // another rook reaching the corner later cannot castle.
  static constexpr struct {
    int square;
    std::uint8_t right;
  } kCorners[] = {{kSquareA1, kWhiteQueenSide},
                  {kSquareH1, kWhiteKingSide},
                  {kSquareA8, kBlackQueenSide},
                  {kSquareH8, kBlackKingSide}};
  // Putting the rook back restores the right that the standard start has for that corner. Clicks
  // on other squares leave the castling rights as they are.
  for (const auto& corner : kCorners) {
    if (corner.square != square) continue;
    if (start[square] == 0)
      start[kCastlingIndex] &= static_cast<std::uint8_t>(~corner.right);
    else
      start[kCastlingIndex] |= standardStart_[kCastlingIndex] & corner.right;
  }
  // The position to play from has to follow the start board, or the game would begin without the
  // odds.
  game_->board = start;
  if (pages_[2] != nullptr) pages_[2]->update();
}

// --- OK ---

void NewGameDetailsDialog::Ok() {
  // The combos have the last word on the human names, so these are read before the comparison with
  // the copies below.
  for (int row = 0; row < 2; ++row)
    if (RowSlot(row).kind == kHumanPlayer) RowSlot(row).name = ComboPlayerName(row);

  int flags = 0;
  if (personalityEdited_) flags |= kWhitePlayerChanged | kBlackPlayerChanged;
  const auto playerChanged = [](const EngineSlot& now, const EngineSlot& before) {
    return now.kind != before.kind || now.name != before.name || now.blindfold != before.blindfold;
  };
  if (playerChanged(game_->white, whiteCopy_)) flags |= kWhitePlayerChanged;
  if (playerChanged(game_->black, blackCopy_)) flags |= kBlackPlayerChanged;
  if (game_->white.timeControl != whiteCopy_.timeControl) flags |= kWhiteTimeChanged;
  if (game_->black.timeControl != blackCopy_.timeControl) flags |= kBlackTimeChanged;
  // True when the direction chosen here differs from the board's: with White at the bottom of the
  // board and blackAtBottom_ set, both sides are true. The board is not turned here; the caller
  // learns of it from the flag.
  if (blackAtBottom_ == IsWhiteOnBottom()) flags |= kBoardTurned;
  // Compares with the standard start, not with the position at opening, so a game that already had
  // odds reports them again.
  if (!(game_->startBoard == standardStart_)) flags |= kOddsStart;

  // The room remembers a newly chosen engine for the side it plays. Human names and unchanged
  // engine names are not stored.
  if (game_->white.kind != kHumanPlayer && game_->white.name != whiteCopy_.name)
    SetRoomEngineName(game_->white.name, room_, kWhite);
  if (game_->black.kind != kHumanPlayer && game_->black.name != blackCopy_.name)
    SetRoomEngineName(game_->black.name, room_, kBlack);
  // A change of any kind lifts the stopped clocks; OK without changes leaves them stopped.
  if (flags != 0) game_->flags &= ~static_cast<std::uint32_t>(kClocksStopped);
  done(flags);
}

// Passes the table's slot to the visitor by name; a slot added to the table needs its own line
// here to be visited.
void VisitSlots(const NewGameDetailsServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, editPersonality);
}

}  // namespace qv
