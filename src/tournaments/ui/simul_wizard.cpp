// The Create Simultaneous Game wizard: options, choosing the opponents (when
// they are not drawn at random) and the list of opponents to start with.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/ui/game_commands.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "mentor/postgame/postgame_history.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"
#include "shell/room_system.h"
#include "tournaments/ui/simul_games.h"

namespace qv {

namespace {

constexpr int kTextWhite = 10105;
constexpr int kTextBlack = 10106;
constexpr int kTextName = 228;
constexpr int kTextRating = 1300;
// This text and the next are used as printf formats: this one is given a single int, the next a
// string and then an int. A changed text must keep the same conversions in the same order.
constexpr int kTextChoosePlayers = 59596;
constexpr int kTextPlayAsAgainst = 59567;
// Holds the rating as an int beside its text, so that the rows can be sorted by value: as text,
// 900 would come after 1500.
constexpr int kRowOpponentRole = Qt::UserRole;

QString Text(int id) {
  return QString::fromStdString(LoadText(id));
}

// Zero when there is no current user record, so the wizard can still run without one.
int UserRating() {
  const UserRecord* user = CurrentUserRecord();
  return user != nullptr ? user->overallRating : 0;
}

// An injected hook answers in place of the message box. With the box, any answer but Yes counts as
// No.
bool Ask(QWidget* owner, const std::string& text) {
  if (const auto& ask = TheSimulUiHooks().ask) return ask(owner, text);
  return ShowMessageBoxFor(text, kMbYesNo, owner) == kIdYes;
}

void Inform(QWidget* owner, const std::string& text) {
  if (const auto& inform = TheSimulUiHooks().inform)
    inform(owner, text);
  else
    ShowMessageBoxFor(text, kMbOk, owner);
}

// A page ends by calling done() with one of the kSimulPage values. kSimulPageCancel is 0, the same
// as QDialog::Rejected, so Escape ends a page like its Cancel button.
int RunPage(QDialog* page) {
  if (const auto& run = TheSimulUiHooks().runPage) return run(page);
  return RunModalDialog(page, true);
}

QPushButton* Button(const char* text, QWidget* parent) {
  return new QPushButton(QString::fromUtf8(text), parent);
}

// Cancel, Back and Next/Start along the bottom of a page.
void AddPageButtons(QDialog* page, QBoxLayout* layout, const char* forward, bool back,
                    const std::function<void()>& onForward) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  if (back) {
    QPushButton* b = Button("&Back", page);
    b->setObjectName("back");
    QObject::connect(b, &QPushButton::clicked, page, [page] { page->done(kSimulPageBack); });
    row->addWidget(b);
  }
  QPushButton* next = Button(forward, page);
  next->setObjectName("next");
  next->setDefault(true);
  // The button only calls onForward and never closes the page itself; onForward must call done(),
  // which lets a page stay open when its input is refused. With the page as context object, the
  // connection ends with it.
  QObject::connect(next, &QPushButton::clicked, page, onForward);
  row->addWidget(next);
  QPushButton* cancel = Button("Cancel", page);
  QObject::connect(cancel, &QPushButton::clicked, page, [page] { page->done(kSimulPageCancel); });
  row->addWidget(cancel);
  layout->addLayout(row);
}

// The id must name a format taking a string and then an int. The result is cut to 255 bytes, so a
// long text loses its end but cannot overrun the buffer.
QString Formatted(int id, const char* a, int b) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, LoadText(id).c_str(), a, b);
  return QString::fromUtf8(buffer);
}

QString Formatted(int id, int a) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, LoadText(id).c_str(), a);
  return QString::fromUtf8(buffer);
}

}  // namespace

SimulUiHooks& TheSimulUiHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  // One set of hooks shared by the whole program and handed out by reference, so callers set the
  // functions in place. A function left empty selects the default behaviour in Ask, Inform and
  // RunPage.
  static SimulUiHooks hooks;
  return hooks;
}

// --- page 1 ---

SimulOptionsPage::SimulOptionsPage(SimulChoices& choices, int userRating, int masterStyleRating,
                                   std::vector<RatedName> candidates, QWidget* parent)
    : QDialog(parent),
      choices_(choices),
      userRating_(userRating),
      masterStyleRating_(masterStyleRating),
      candidates_(std::move(candidates)) {
  setWindowTitle("Create Simultaneous Game");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Play as:", this), 0, 0);
  playAs = new QComboBox(this);
  playAs->addItems({Text(kTextWhite), Text(kTextBlack)});
  // Index 0 is White and 1 is Black. Next() reads the side back from the index, so the order of
  // the items matters.
  playAs->setCurrentIndex(choices.playAsWhite != 0 ? 0 : 1);
  grid->addWidget(playAs, 0, 1);
  grid->addWidget(new QLabel("Number of opponents:", this), 1, 0);
  number = new QComboBox(this);
  for (int n = kMinSimulOpponents; n <= kMaxSimulOpponents; ++n)
    number->addItem(QString::number(n), n);
  // The list starts at kMinSimulOpponents, so an item's index is its number less that minimum;
  // Next() adds it back. The clamp keeps the index valid for a count outside the offered range.
  number->setCurrentIndex(std::clamp(choices.count, kMinSimulOpponents, kMaxSimulOpponents) -
                          kMinSimulOpponents);
  grid->addWidget(number, 1, 1);
  byLevel = new QRadioButton("Level:", this);
  level = new QComboBox(this);
  for (int i = 0; i < kSimulLevelCount; ++i)
    level->addItem(Text(kSimulLevelText + i));
  level->setCurrentIndex(std::clamp(choices.level, 0, kSimulLevelCount - 1));
  grid->addWidget(byLevel, 2, 0);
  grid->addWidget(level, 2, 1);
  byRange = new QRadioButton("Rating range:", this);
  minimum = new QLineEdit(QString::number(choices.minimumRating), this);
  maximum = new QLineEdit(QString::number(choices.maximumRating), this);
  minimum->setValidator(new QIntValidator(0, 9999, minimum));
  maximum->setValidator(new QIntValidator(0, 9999, maximum));
  auto* range = new QHBoxLayout;
  range->addWidget(minimum);
  range->addWidget(new QLabel("-", this));
  range->addWidget(maximum);
  grid->addWidget(byRange, 3, 0);
  grid->addLayout(range, 3, 1);
  (choices.levelMode != 0 ? byLevel : byRange)->setChecked(true);
  layout->addLayout(grid);
  // The two pairs of radio buttons are separate groups.
  auto* who = new QWidget(this);
  auto* whoLayout = new QVBoxLayout(who);
  whoLayout->setContentsMargins(0, 0, 0, 0);
  choose = new QRadioButton("Let me choose my opponents", who);
  random = new QRadioButton("Random opponents", who);
  whoLayout->addWidget(choose);
  whoLayout->addWidget(random);
  (choices.random != 0 ? random : choose)->setChecked(true);
  layout->addWidget(who);
  AddPageButtons(this, layout, "&Next", false, [this] { Next(); });
  CenterWindow(this, parent);
}

// Writes the whole page into the caller's choices before anything is checked, so the answers are
// still there when the wizard builds this page again. Opponents chosen by hand need no check here;
// the next page does that.
void SimulOptionsPage::Next() {
  choices_.playAsWhite = playAs->currentIndex() == 0 ? 1 : 0;
  choices_.count = number->currentIndex() + kMinSimulOpponents;
  choices_.levelMode = byLevel->isChecked() ? 1 : 0;
  choices_.level = level->currentIndex();
  choices_.minimumRating = minimum->text().toInt();
  choices_.maximumRating = maximum->text().toInt();
  choices_.random = random->isChecked() ? 1 : 0;
  if (choices_.random != 0) {
    // The range is worked out from choices_, so this has to come after the fields above are
    // stored.
    const SimulRange range = SimulRatingRange(choices_, userRating_, masterStyleRating_);
    // The draw has to be done before the page ends: for random opponents the start page gets no
    // personality list and shows choices.opponents as it finds them.
    const int found =
        PickRandomOpponents(choices_, range, candidates_, [](int n) { return RandomBelow(n); });
    const SimulListVerdict verdict =
        CheckRandomOpponentCount(found, choices_.count, choices_, range);
    if (verdict.kind == SimulListVerdict::kRefuse) {
      Inform(this, verdict.text);
      // Returning without done() keeps the page open, so the user can change the level, range or
      // number and try again.
      return;
    }
    if (verdict.kind == SimulListVerdict::kAsk) {
      if (!Ask(this, verdict.text)) return;
      // The smaller number becomes the wanted one, because the start page takes its title and rows
      // from count. If 10 were wanted and 7 found, Yes goes on with 7, while No stays on the page
      // with 10.
      choices_.count = found;
    }
  }
  done(kSimulPageNext);
}

// --- page 2 ---

SimulChooseOpponentsPage::SimulChooseOpponentsPage(SimulChoices& choices,
                                                   std::vector<SimulPersonality>& personalities,
                                                   const SimulRange& range, QWidget* parent)
    : QDialog(parent), choices_(choices), personalities_(personalities) {
  setWindowTitle("Create Simultaneous Game");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Formatted(kTextChoosePlayers, choices.count), this));
  auto* lists = new QHBoxLayout;
  chosen = new QListWidget(this);
  // Only the chosen list sorts itself. The available list keeps the order of the personalities,
  // which is why MoveOpponentToAvailable() works out a position for a returning row.
  chosen->setSortingEnabled(true);
  available = new QListWidget(this);
  auto* buttons = new QVBoxLayout;
  toChosen = Button("<<", this);
  toAvailable = Button(">>", this);
  buttons->addStretch();
  buttons->addWidget(toChosen);
  buttons->addWidget(toAvailable);
  buttons->addStretch();
  lists->addWidget(chosen);
  lists->addLayout(buttons);
  lists->addWidget(available);
  layout->addLayout(lists);
  for (const SimulPersonality& p : personalities) {
    if (p.kind == 0) continue;
    const QString label = QString::fromStdString(SimulPersonalityLabel(p));
    // The chosen flag is tested before the range, so someone picked earlier stays chosen even if
    // the user went back and set a range that no longer covers them.
    if (p.chosen)
      chosen->addItem(label);
    else if (OfferedAsAvailable(p, choices, range))
      available->addItem(label);
  }
  connect(toChosen, &QPushButton::clicked, this, [this] { MoveOpponentToChosen(); });
  connect(toAvailable, &QPushButton::clicked, this, [this] { MoveOpponentToAvailable(); });
  connect(available, &QListWidget::itemDoubleClicked, this, [this] { MoveOpponentToChosen(); });
  connect(chosen, &QListWidget::itemDoubleClicked, this, [this] { MoveOpponentToAvailable(); });
  auto* row = new QHBoxLayout;
  row->addStretch();
  QPushButton* back = Button("&Back", this);
  back->setObjectName("back");
  connect(back, &QPushButton::clicked, this, [this] {
    // Going back stores the chosen list without checking its size, so a half-finished choice is
    // there again when the page is next built.
    ApplyChosenOpponents(false);
    done(kSimulPageBack);
  });
  QPushButton* next = Button("&Next", this);
  next->setObjectName("next");
  next->setDefault(true);
  connect(next, &QPushButton::clicked, this, [this] {
    // When the count is refused, or the user answers No, the page stays open with both lists as
    // they were.
    if (ApplyChosenOpponents(true)) done(kSimulPageNext);
  });
  QPushButton* cancel = Button("Cancel", this);
  connect(cancel, &QPushButton::clicked, this, [this] { done(kSimulPageCancel); });
  row->addWidget(back);
  row->addWidget(next);
  row->addWidget(cancel);
  layout->addLayout(row);
  // Must follow the filling of both lists, since the buttons are enabled by the row counts.
  UpdateButtons();
  CenterWindow(this, parent);
}

void SimulChooseOpponentsPage::UpdateButtons() {
  toAvailable->setEnabled(chosen->count() > 0);
  toChosen->setEnabled(available->count() > 0);
}

void SimulChooseOpponentsPage::MoveOpponentToChosen() {
  const int at = available->currentRow();
  // A list can have a current row that is not selected, so both are tested; nothing is moved
  // unless the user can see it highlighted.
  if (at < 0 || available->currentItem() == nullptr || !available->currentItem()->isSelected()) {
    QApplication::beep();
    return;
  }
  // takeItem() hands the item over to the caller without deleting it, and addItem() gives it to
  // the other list, so the same object moves across and must not be deleted here.
  QListWidgetItem* item = available->takeItem(at);
  chosen->addItem(item);
  // Selected by item and not by row, because the sorted list may have put it anywhere.
  chosen->setCurrentItem(item);
  // The row that moved up into the gap is selected, so repeated clicks move one opponent after
  // another. Taking the last of five rows, at 4, leaves four, and min(4, 3) selects the new last
  // row.
  if (available->count() > 0) available->setCurrentRow(std::min(at, available->count() - 1));
  UpdateButtons();
}

void SimulChooseOpponentsPage::MoveOpponentToAvailable() {
  const int at = chosen->currentRow();
  if (at < 0 || chosen->count() == 0 || chosen->currentItem() == nullptr ||
      !chosen->currentItem()->isSelected()) {
    QApplication::beep();
    return;
  }
  QListWidgetItem* item = chosen->takeItem(at);
  if (chosen->count() > 0) chosen->setCurrentRow(std::min(at, chosen->count() - 1));
  // Back in its place of the personality list among the available ones.
  const std::string name = SimulLabelName(item->text().toStdString());
  int position = 0;
  for (const SimulPersonality& p : personalities_) {
    if (p.name == name && p.kind != 0) break;
    const QString label = QString::fromStdString(SimulPersonalityLabel(p));
    if (p.kind == 0 || !available->findItems(label, Qt::MatchExactly).isEmpty()) ++position;
  }
  // The cap keeps the position inside the list; a position equal to count() appends the row.
  available->insertItem(std::min(position, available->count()), item);
  available->setCurrentItem(item);
  UpdateButtons();
}

// The flags in the shared personalities are updated in every case, even when the count is then
// refused, because they are what the start page collects from. The verdict only decides whether
// the page may end.
bool SimulChooseOpponentsPage::ApplyChosenOpponents(bool checkCount) {
  std::vector<std::string> labels;
  for (int i = 0; i < chosen->count(); ++i)
    labels.push_back(chosen->item(i)->text().toStdString());
  ApplyChosenLabels(personalities_, labels);
  if (!checkCount) return true;
  const SimulListVerdict verdict =
      CheckChosenOpponentCount(static_cast<int>(labels.size()), choices_.count);
  switch (verdict.kind) {
    case SimulListVerdict::kRefuse:
      Inform(this, verdict.text);
      return false;
    case SimulListVerdict::kAsk:
      // Yes lets the page end with a different number than was asked for. Unlike the options page,
      // this one leaves choices_.count alone.
      return Ask(this, verdict.text);
    default:
      return true;
  }
}

// --- page 3 ---

namespace {

// Sorts by name, or by rating (lower first) on the second column.
class OpponentRow : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // The tree calls this while sorting, so the column comes from the tree and not from the row; a
  // row outside any tree compares by name.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() != nullptr ? treeWidget()->sortColumn() : 0;
    if (column == 1)
      return data(1, kRowOpponentRole).toInt() < other.data(1, kRowOpponentRole).toInt();
    // Compares the UTF-8 bytes, so capitals sort before small letters: "Zoe" comes before "adam".
    return std::strcmp(text(0).toUtf8().constData(), other.text(0).toUtf8().constData()) < 0;
  }
};

}  // namespace

SimulStartPage::SimulStartPage(SimulChoices& choices,
                               const std::vector<SimulPersonality>* chosenFrom, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Create Simultaneous Game");
  // Comes first because the title and the rows below are built from choices. A null chosenFrom
  // means the opponents were drawn at random and are already there.
  if (chosenFrom != nullptr) CollectChosenOpponents(*chosenFrom, choices);
  auto* layout = new QVBoxLayout(this);
  const std::string side = LoadText(choices.playAsWhite != 0 ? kTextWhite : kTextBlack);
  title = new QLabel(Formatted(kTextPlayAsAgainst, side.c_str(), choices.count), this);
  layout->addWidget(title);
  opponents = new QTreeWidget(this);
  opponents->setColumnCount(2);
  opponents->setHeaderLabels({Text(kTextName), Text(kTextRating)});
  opponents->setRootIsDecorated(false);
  opponents->setColumnWidth(0, 200);
  opponents->setColumnWidth(1, 140);
  for (int i = 0; i < std::clamp(choices.count, 0, kMaxSimulOpponents); ++i) {
    const SimulOpponent& o = choices.opponents[static_cast<std::size_t>(i)];
    // Giving the tree as parent both adds the row and makes the tree its owner.
    auto* row = new OpponentRow(opponents);
    row->setText(0, QString::fromStdString(o.name));
    row->setText(1, QString::number(o.rating));
    row->setData(1, kRowOpponentRole, o.rating);
  }
  // Turned on only once the rows are filled, so that none is sorted while its texts are still
  // empty. Sorting changes only the view; choices.opponents keeps its order.
  opponents->setSortingEnabled(true);
  opponents->sortByColumn(0, Qt::AscendingOrder);
  layout->addWidget(opponents);
  AddPageButtons(this, layout, "&Start", true, [this] { done(kSimulPageNext); });
  CenterWindow(this, parent);
}

// --- the wizard ---

bool RunSimulWizard(QWidget* owner) {
  const int userRating = UserRating();
  // The choices and the personalities live outside the loop, while each page is built anew on
  // every visit. That is how answers and chosen flags survive going back and forth.
  SimulChoices choices = InitSimulChoices(userRating);
  std::vector<SimulPersonality> personalities = ScanSimulPersonalities(
      PersonalitiesFolder(), CurrentRoomId() == kRoomKids, CpuBenchmarkScore());
  const int masterStyle = MasterStyleRating(personalities);
  enum { kOptions, kChoose, kStart } page = kOptions;
  for (;;) {
    if (page == kOptions) {
      SimulOptionsPage options(choices, userRating, masterStyle, LoadOpponentList(CurrentRoomId()),
                               owner);
      // The first page has no Back button, so any result but Next ends the wizard.
      if (RunPage(&options) != kSimulPageNext) return false;
      page = choices.random != 0 ? kStart : kChoose;
    } else if (page == kChoose) {
      // Worked out again on each visit, since the user may have gone back and changed the level or
      // the range.
      const SimulRange range = SimulRatingRange(choices, userRating, masterStyle);
      SimulChooseOpponentsPage choose(choices, personalities, range, owner);
      const int result = RunPage(&choose);
      if (result == kSimulPageCancel) return false;
      page = result == kSimulPageBack ? kOptions : kStart;
    } else {
      SimulStartPage start(choices, choices.random != 0 ? nullptr : &personalities, owner);
      const int result = RunPage(&start);
      if (result == kSimulPageCancel) return false;
      if (result == kSimulPageBack) {
        // Back returns to the page the user came from: random opponents skip the choosing page in
        // both directions.
        page = choices.random != 0 ? kOptions : kChoose;
        continue;
      }
      // Leaves the endless loop, the only way on to starting the simul; each cancel returns false
      // from inside it.
      break;
    }
  }
  personalities.clear();
  // The room's game goes: its unsaved moves are offered for saving first.
  if (!MayCloseGame(GameOfRoom(kRoomGame))) return false;
  // The boards are created only after the last page and the question about the room's game, so
  // giving up earlier leaves nothing to undo.
  return StartSimul(CreateSimulBoards(choices));
}

}  // namespace qv
