/*
 * Shows the online room's ladders, the players of one ladder, and a wizard that creates a new one.
 * Replies arrive as text: a list reply is merged into one shared ladder list and the page is
 * rebuilt from it, while an info reply replaces one ladder's players there and refills the info
 * window. The shared selected id ties the parts together, so it must be set before the info window
 * is built or a join is sent. Both views keep a row vector in step with their tree items, and the
 * selection is looked up through it. A join or create answer makes both views ask again.
 */
#include "competition/ui/ladder_pages.h"

#include <strings.h>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "app/timers.h"
#include "competition/competition_wizards.h"
#include "competition/ladder_rows.h"
#include "competition/ui/list_page_parts.h"

namespace qv {

namespace {

// Shared by the timers of the ladders page and the info window.
constexpr int kTimesRefreshMs = 60000;

const char* const kLadderHeaders[kLadderColumns] = {
    "Host name (rating)", "No. of players", "Start date", "Remaining", "Registration ends in..."};
const char* const kPlayerHeaders[kLadderPlayerColumns] = {
    "Ranking", "Status", "Name", "Rating", "Games", "Wins/Draw/Loses", "Results"};

// The functions in this table may be empty, so callers test a member before calling it.
LadderWebRequests& R() {
  return TheLadderWebRequests();
}

// Without a clock the time is 0, so a ladder with a positive end time does not count as ended.
std::int64_t Now() {
  return R().now ? R().now() : 0;
}

bool InArea() {
  return R().inTournamentArea && R().inTournamentArea();
}

std::string OwnName() {
  return R().ownName ? R().ownName() : std::string();
}

void ShowNotice(const std::string& text) {
  if (R().showMessage) R().showMessage(text);
}

// Reads the digits at the start and stops at the first other character, so "12 abc" gives 12. Text
// that does not start with a number gives 0, which Fill and TakeReply treat like a refusal.
int LeadingNumber(const std::string& answer) {
  return std::atoi(answer.c_str());
}

// The pointer turns null by itself once the window is deleted. A window that deletes itself on
// close goes only when control is back in the event loop, so right after close() this is still
// set; OpenInfo therefore also asks whether the window is visible.
QPointer<LadderInfoWindow>& InfoWindow() {
  static QPointer<LadderInfoWindow> window;
  return window;
}

// Set by the page's constructor, so a page built later takes the place of an earlier one.
QPointer<LaddersPage>& ShownPage() {
  static QPointer<LaddersPage> page;
  return page;
}

// The ladders and the open ladder's players asked again after a change.
void RequestLadders() {
  if (!ShownPage().isNull()) ShownPage()->Request();
  if (!InfoWindow().isNull()) InfoWindow()->Request();
}

// joinladder for the selected ladder; the host's answer shown, the lists
// asked again whatever it was.
void SendJoinLadder() {
  if (!R().join) return;
  ShowNotice("Joining ladder, please wait!");
  // The callback captures nothing, so it may run after the page or the info window is gone;
  // RequestLadders looks both up again through their guarded pointers.
  R().join(SelectedLadderId(), [](const std::string& answer) {
    ShowNotice(LadderJoinAnswerText(LeadingNumber(answer)));
    RequestLadders();
  });
}

}  // namespace

LadderWebRequests& TheLadderWebRequests() {
  static LadderWebRequests requests;
  return requests;
}

CLadderList& TheLadderList() {
  static CLadderList list;
  return list;
}

// Starts at -1 for no ladder, and LadderInfoWindow::Request sends nothing for a negative id. Join,
// challenge and info requests all read it, so a change here redirects an info window that is still
// open.
std::int32_t& SelectedLadderId() {
  static std::int32_t id = -1;
  return id;
}

LadderInfoWindow* OpenLadderInfoWindow() {
  return InfoWindow().data();
}

LaddersPage::LaddersPage(QWidget* parent) : QWidget(parent) {
  setObjectName("laddersPage");
  ShownPage() = this;
  auto* layout = new QVBoxLayout(this);
  list_ = MakeCompetitionList(this, kLaddersListControl, kLadderHeaders, kLadderColumns);
  // Shows the starting sort order, column 4 ascending, before the first header click; the rows
  // themselves are sorted in Rebuild.
  list_->header()->setSortIndicator(sortColumn_, Qt::AscendingOrder);
  layout->addWidget(list_, 1);
  join_ = MakeCompetitionButton(this, "Join this ladder", kLadderJoinButton);
  info_ = MakeCompetitionButton(this, "View ladder information", kLadderInfoButton);
  layout->addLayout(CentredButtons({join_, info_}));
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ClickColumn(c); });
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  // Activating a row bypasses the info button, so the tournament area test that greys the button
  // is repeated here.
  connect(list_, &QTreeWidget::itemActivated, this, [this] {
    if (!InArea()) OpenInfo();
  });
  connect(join_, &QPushButton::clicked, this, [this] { JoinSelected(); });
  connect(info_, &QPushButton::clicked, this, [this] { OpenInfo(); });
  // The time columns age; the list is asked again while it shows.
  auto* times = new QTimer(this);
  times->setInterval(kTimesRefreshMs);
  // The rebuild runs even while the page is hidden or the host does not answer, because the
  // remaining times are worked out from the clock and not from a new reply.
  connect(times, &QTimer::timeout, this, [this] {
    Rebuild();
    if (isVisible()) Request();
  });
  times->start();
}

// Sends nothing unless the user is known to be logged in; a missing loggedIn function counts as
// logged out. The answer may come after the page is deleted, so the callback holds a guarded
// pointer instead of this.
void LaddersPage::Request() {
  if (!R().list || !(R().loggedIn && R().loggedIn())) return;
  QPointer<LaddersPage> self(this);
  R().list([self](const std::string& answer) {
    if (!self.isNull()) self->Fill(answer);
  });
}

void LaddersPage::Fill(const std::string& reply) {
  // A refusal or the empty-list code leaves the list as it was.
  if (LeadingNumber(reply) <= 0) return;
  // A reply that cannot be read, or one without a positive server time, is dropped before the
  // shared list is touched, so the rows shown stay as they are.
  std::optional<LaddersReply> read = ReadLaddersReply(reply);
  if (!read || read->head.serverTime <= 0) return;
  // Only the page is rebuilt after the merge. An open info window gets its own data through its
  // own request.
  TheLadderList().Merge(std::move(read->ladders));
  Rebuild();
}

// Maps the current tree row to a ladder id through rows_, which works only while both have the
// same order. No current row, or one beyond rows_, gives -1.
std::int32_t LaddersPage::SelectedRowLadder() const {
  const int row = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)]
                                                          : -1;
}

// Sorts pointers to the shared records, makes the tree items and rows_ anew in that order, then
// restores the selection by ladder id, since a row index means nothing after a new sort.
void LaddersPage::Rebuild() {
  // Must be read before the list and rows_ are cleared, as it depends on both.
  const std::int32_t selected = SelectedRowLadder();
  // One time for the whole pass, so that the comparison, the texts and the greying agree with each
  // other and the sort order cannot shift midway.
  const std::int64_t now = Now();
  CLadderList& ladders = TheLadderList();
  std::vector<const LadderRecord*> order;
  for (std::size_t i = 0; i < ladders.Count(); ++i)
    order.push_back(ladders.GetAt(i));
  // Ladders that compare equal keep their order from the shared list, so they do not jump about at
  // each refresh.
  std::stable_sort(order.begin(), order.end(), [&](const LadderRecord* a, const LadderRecord* b) {
    return CompareLadderRows(*a, *b, sortColumn_, ascending_, now) < 0;
  });
  // Clearing the list and setting the current item would emit currentItemChanged while items and
  // rows_ are out of step. The signals stay blocked to the end of the method, which is why
  // UpdateButtons is called by hand there.
  const QSignalBlocker quiet(list_);
  list_->clear();
  rows_.clear();
  const QColor ended = palette().color(QPalette::Disabled, QPalette::Text);
  for (const LadderRecord* l : order) {
    const auto texts = LadderRowTexts(*l, now);
    auto* item = new QTreeWidgetItem(list_);
    for (int c = 0; c < kLadderColumns; ++c)
      item->setText(c, QString::fromStdString(texts[static_cast<std::size_t>(c)]));
    // Replaces the start date text set by the loop above with the formatted and trimmed timestamp.
    item->setText(2, QString::fromStdString(FormatTimestamp(l->startTime)).trimmed());
    // The icon is stored only as an index in the item's user data; no picture is set here.
    item->setData(0, Qt::UserRole, LadderIconIndex(*l, now, InArea()));
    // A ladder counts as ended only after its end time: with an end of 1000 it keeps the normal
    // colour at 1000 and turns grey at 1001.
    if (static_cast<std::int64_t>(l->endTime) < now) {
      for (int c = 0; c < kLadderColumns; ++c)
        item->setForeground(c, ended);
    }
    // Added in the same pass as the tree item, so index i means the same ladder in both.
    rows_.push_back(l->id);
  }
  // The ladder selected before stays selected; one that went leaves none.
  int row = selected < 0 && !rows_.empty() ? 0 : -1;
  // With rows 3, 7, 9 a remembered 7 gives row 1. With no earlier selection the loop does not run
  // and row 0 stands; if 7 has gone, row stays -1 and no item is made current.
  for (std::size_t i = 0; i < rows_.size() && selected >= 0; ++i)
    if (rows_[i] == selected) row = static_cast<int>(i);
  if (row >= 0) list_->setCurrentItem(list_->topLevelItem(row));
  UpdateButtons();
}

// A click on the sorted column turns the direction round, while another column keeps the direction
// in force. From column 4 ascending, a click on 4 gives 4 descending, and a click on 1 then gives
// 1 descending.
void LaddersPage::ClickColumn(int column) {
  if (column == sortColumn_) ascending_ = !ascending_;
  sortColumn_ = column;
  list_->header()->setSortIndicator(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  Rebuild();
}

// Runs on each selection change and at the end of Rebuild, so the buttons also follow the clock as
// registration runs out.
void LaddersPage::UpdateButtons() {
  const LadderRecord* l = TheLadderList().FindById(SelectedRowLadder());
  join_->setEnabled(l != nullptr && CanJoinLadder(*l, Now(), InArea()));
  info_->setEnabled(l != nullptr && !InArea());
}

void LaddersPage::JoinSelected() {
  const std::int32_t id = SelectedRowLadder();
  const LadderRecord* l = TheLadderList().FindById(id);
  // Tested again although the button was enabled by the same rule, because time has passed since
  // the last UpdateButtons and the method can be called directly.
  if (l == nullptr || !CanJoinLadder(*l, Now(), InArea())) return;
  if (!InfoWindow().isNull()) InfoWindow()->close();
  // Must come before SendJoinLadder, which takes the ladder from here. The info window is closed
  // first because its contents follow this id too.
  SelectedLadderId() = id;
  SendJoinLadder();
}

void LaddersPage::OpenInfo() {
  const std::int32_t id = SelectedRowLadder();
  if (id < 0) return;
  // A window already showing this ladder is left alone, so a repeated double click neither
  // rebuilds it nor asks the host again.
  if (id == SelectedLadderId() && !InfoWindow().isNull() && InfoWindow()->isVisible()) return;
  // Set before the new window is made, since its constructor calls Fill, which looks the ladder up
  // by this id.
  SelectedLadderId() = id;
  if (!InfoWindow().isNull()) InfoWindow()->close();
  auto* info = new LadderInfoWindow(window());
  info->setAttribute(Qt::WA_DeleteOnClose);
  // The old window may still await deletion; as the pointer now follows the new one, that deletion
  // no longer clears it.
  InfoWindow() = info;
  info->show();
  // The window already shows the players known from an earlier reply; this fetches the current
  // ones.
  info->Request();
}

// Builds the dialog and ends with Fill, so SelectedLadderId must already name the ladder to show.
// The buttons start greyed and are enabled by Fill and UpdateButtons.
LadderInfoWindow::LadderInfoWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("ladderInfo");
  setWindowTitle("Ladder info");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QHBoxLayout;
  title->addWidget(new QLabel("Ladder name:", this));
  name_ = new QLabel(this);
  name_->setObjectName("control5480");
  title->addWidget(name_, 1);
  layout->addLayout(title);
  list_ = MakeCompetitionList(this, kLadderPlayersControl, kPlayerHeaders, kLadderPlayerColumns);
  list_->header()->setSortIndicator(0, Qt::AscendingOrder);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  challenge_ = MakeCompetitionButton(this, "Challenge player", kLadderChallengeButton);
  challengeAll_ = MakeCompetitionButton(this, "Challenge all players", kLadderChallengeAllButton);
  view_ = MakeCompetitionButton(this, "View player info", kLadderViewPlayerButton);
  join_ = MakeCompetitionButton(this, "Join this ladder", kLadderInfoJoinButton);
  for (QPushButton* b : {challenge_, challengeAll_, view_, join_})
    buttons->addWidget(b);
  layout->addLayout(buttons);
  resize(560, 320);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ClickColumn(c); });
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  connect(view_, &QPushButton::clicked, this, [this] { ViewSelectedPlayer(); });
  connect(challenge_, &QPushButton::clicked, this, [this] { ChallengeSelectedPlayer(); });
  ConnectRowMenu(
      list_, this, [this](int row) { return RowMenu(row); },
      [this](int command) { MenuCommand(command); });
  connect(challengeAll_, &QPushButton::clicked, this, [this] { ChallengeAllPlayers(); });
  // Closing leaves SelectedLadderId as it is, so the join still goes to the ladder this window
  // showed. Nothing of the window is used after close().
  connect(join_, &QPushButton::clicked, this, [this] {
    close();
    SendJoinLadder();
  });
  // The ranking moves as games end: asked again every minute.
  auto* refresh = new QTimer(this);
  refresh->setInterval(kTimesRefreshMs);
  connect(refresh, &QTimer::timeout, this, [this] { Request(); });
  refresh->start();
  Fill();
}

// An id that is not listed gives the join button and not null.
QPushButton* LadderInfoWindow::Button(int control) const {
  switch (control) {
    case kLadderChallengeButton:
      return challenge_;
    case kLadderChallengeAllButton:
      return challengeAll_;
    case kLadderViewPlayerButton:
      return view_;
    default:
      return join_;
  }
}

void LadderInfoWindow::Request() {
  if (!R().info || SelectedLadderId() < 0) return;
  // The window can be closed and deleted before the answer comes, so the callback checks a guarded
  // pointer first.
  QPointer<LadderInfoWindow> self(this);
  R().info(SelectedLadderId(), [self](const std::string& answer) {
    if (!self.isNull()) self->TakeReply(answer);
  });
}

void LadderInfoWindow::TakeReply(const std::string& reply) {
  if (LeadingNumber(reply) <= 0) return;
  std::optional<LadderInfoReply> read = ReadLadderInfoReply(reply);
  if (!read) return;
  // Matched by the id in the reply and not by the selected one, because the selection may have
  // moved on while the request was under way. Players for a ladder that is not in the shared list
  // are dropped.
  LadderRecord* ladder = TheLadderList().FindById(read->ladderId);
  if (ladder == nullptr) return;
  ladder->players = std::move(read->players);
  if (read->ladderId == SelectedLadderId()) Fill();
}

// Rebuilds the rows from the players stored in the shared list, without a request. The selection
// is carried over by player name, since ranking and sort order can move a player to another row.
void LadderInfoWindow::Fill() {
  std::string remembered;
  if (list_->currentItem() != nullptr) {
    const int row = list_->indexOfTopLevelItem(list_->currentItem());
    if (row >= 0 && row < static_cast<int>(rows_.size()))
      remembered = rows_[static_cast<std::size_t>(row)].entry.name;
  }
  // Keeps currentItemChanged from reaching UpdateButtons while items and rows_ differ;
  // UpdateButtons is called once at the end instead.
  const QSignalBlocker quiet(list_);
  list_->clear();
  rows_.clear();
  const LadderRecord* ladder = TheLadderList().FindById(SelectedLadderId());
  const std::int64_t now = Now();
  if (ladder != nullptr) {
    name_->setText(QString::fromStdString(ladder->hostName));
    const std::string own = OwnName();
    for (const LadderPlayerEntry& p : ladder->players) {
      LadderPlayerView view;
      // The entry is copied, so the rows shown do not depend on ladder->players, which TakeReply
      // replaces as a whole.
      view.entry = p;
      // Names are compared without regard to case, here and when the selection is restored.
      view.own = strcasecmp(p.name.c_str(), own.c_str()) == 0;
      view.online = R().lobbyState && R().lobbyState(p.name) >= 0;
      rows_.push_back(std::move(view));
    }
    const bool member = ladder->isMember;
    // Equal players keep the order they have in the ladder's own list.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) {
      return CompareLadderPlayers(a, b, sortColumn_, ascending_, member) < 0;
    });
    for (const LadderPlayerView& view : rows_) {
      const auto texts = LadderPlayerTexts(view, member);
      auto* item = new QTreeWidgetItem(list_);
      for (int c = 0; c < kLadderPlayerColumns; ++c)
        item->setText(c, QString::fromStdString(texts[static_cast<std::size_t>(c)]));
    }
    // Joining is open up to and including the registration end, while challenging all stops as the
    // ladder ends. At time 500 a registration end of 500 still allows joining, but an end time of
    // 500 no longer allows the challenge.
    join_->setEnabled(!member && now <= static_cast<std::int64_t>(ladder->registrationEnd));
    challengeAll_->setEnabled(static_cast<bool>(R().challengeAll) && member &&
                              now < static_cast<std::int64_t>(ladder->endTime));
  }
  // The first fill selects the top row. A remembered player who is no longer listed leaves no
  // selection, rather than moving it to someone else.
  int row = remembered.empty() && !rows_.empty() ? 0 : -1;
  for (std::size_t i = 0; i < rows_.size() && !remembered.empty(); ++i)
    if (strcasecmp(rows_[i].entry.name.c_str(), remembered.c_str()) == 0) row = static_cast<int>(i);
  if (row >= 0) list_->setCurrentItem(list_->topLevelItem(row));
  UpdateButtons();
}

// Follows the same direction rule as the ladders page and sorts the stored players again.
void LadderInfoWindow::ClickColumn(int column) {
  if (column == sortColumn_) ascending_ = !ascending_;
  sortColumn_ = column;
  list_->header()->setSortIndicator(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
  Fill();
}

// The one rule behind both the challenge button and the menu's challenge item, so the two agree.
// The lobby state is asked afresh here, not taken from the last Fill, and is -1 when there is no
// function to ask.
bool LadderInfoWindow::MayChallenge(const LadderPlayerView& p) const {
  const LadderRecord* ladder = TheLadderList().FindById(SelectedLadderId());
  if (ladder == nullptr || !R().challenge) return false;
  const int state = R().lobbyState ? R().lobbyState(p.entry.name) : -1;
  return CanChallengeLadderPlayer(p, state, ladder->isMember, Now(),
                                  static_cast<std::int64_t>(ladder->endTime));
}

// Sets only the two buttons that depend on the selected row. Join and challenge all depend on the
// ladder as a whole and are set in Fill.
void LadderInfoWindow::UpdateButtons() {
  const LadderRecord* ladder = TheLadderList().FindById(SelectedLadderId());
  const int row = CurrentListRow(list_);
  if (ladder == nullptr || row < 0 || row >= static_cast<int>(rows_.size())) {
    challenge_->setEnabled(false);
    view_->setEnabled(false);
    return;
  }
  const LadderPlayerView& p = rows_[static_cast<std::size_t>(row)];
  challenge_->setEnabled(MayChallenge(p));
  view_->setEnabled(static_cast<bool>(R().viewPlayer) && p.online);
}

// An empty name stands for no selected row, and the callers then do nothing.
std::string LadderInfoWindow::SelectedName() const {
  const int row = CurrentListRow(list_);
  return row >= 0 && row < static_cast<int>(rows_.size())
             ? rows_[static_cast<std::size_t>(row)].entry.name
             : std::string();
}

void LadderInfoWindow::ViewSelectedPlayer() {
  const std::string name = SelectedName();
  if (R().viewPlayer && !name.empty()) R().viewPlayer(name);
}

void LadderInfoWindow::ChallengeSelectedPlayer() {
  const std::string name = SelectedName();
  // The window stays open when the challenge function returns false, so the user can pick another
  // player.
  if (R().challenge && !name.empty() && R().challenge(SelectedLadderId(), name)) close();
}

void LadderInfoWindow::ChallengeAllPlayers() {
  if (R().challengeAll && R().challengeAll(SelectedLadderId())) close();
}

std::unique_ptr<QMenu> LadderInfoWindow::RowMenu(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  // Kept for MenuCommand, which gets only the command id and not the row.
  menuRow_ = row;
  const LadderPlayerView& p = rows_[static_cast<std::size_t>(row)];
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("ladderPlayersMenu");
  const bool canView = static_cast<bool>(R().viewPlayer);
  // The user's own row gets no challenge item, and its profile item does not depend on being
  // online.
  if (p.own) {
    AddMenuCommand(*menu, QString::fromStdString("View Profile for " + OwnName()),
                   kLadderViewPlayerButton, canView);
    return menu;
  }
  AddMenuCommand(*menu, QString::fromStdString("View Profile for " + p.entry.name),
                 kLadderViewPlayerButton, canView && p.online);
  AddMenuCommand(*menu, QString::fromStdString("Challenge " + p.entry.name), kLadderChallengeButton,
                 MayChallenge(p));
  return menu;
}

void LadderInfoWindow::MenuCommand(int command) {
  const int row = menuRow_;
  // Cleared at once so that a command works only once for each menu built; a second call without a
  // new RowMenu does nothing.
  menuRow_ = -1;
  // Tested again because replies can refill the list, with fewer rows, while the menu is open.
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  // Comes before the action, since both actions read their player from the current row.
  list_->setCurrentItem(list_->topLevelItem(row));
  if (command == kLadderViewPlayerButton)
    ViewSelectedPlayer();
  else if (command == kLadderChallengeButton)
    ChallengeSelectedPlayer();
}

namespace {

// The ids also give the order: QWizard starts at the lowest id and Next goes to the next higher
// one.
enum LadderWizardPage { kKindPage, kLengthPage, kInfoPage };

// The summary page: leaving it by Create sends the request.
class LadderSummaryPage : public QWizardPage {
 public:
  explicit LadderSummaryPage(CreateLadderWizard* wizard) : QWizardPage(wizard), wizard_(wizard) {}
  // QWizard stays on the page when this returns false, which happens only if there is no create
  // function.
  bool validatePage() override { return wizard_->SendCreate(); }

 private:
  CreateLadderWizard* wizard_;
};

// Anything but the two values tested reads as "1 week", so a new period in RegistrationSeconds
// needs its own text here. Unlimited registration, 0, must be handled before the call.
const char* PeriodText(std::int64_t seconds) {
  return seconds == 86400 ? "1 day" : seconds == 172800 ? "2 days" : "1 week";
}

// The month is 28 days: 28 * 86400 = 2419200.
const char* LengthText(std::int64_t seconds) {
  return seconds == 1209600 ? "2 weeks" : seconds == 2419200 ? "1 month" : "1 week";
}

}  // namespace

CreateLadderWizard::CreateLadderWizard(QWidget* parent) : QWizard(parent) {
  setObjectName("createLadder");
  setWindowTitle("Create New Ladder");
  setWizardStyle(QWizard::ClassicStyle);
  setButtonText(QWizard::NextButton, "Next >");
  setButtonText(QWizard::BackButton, "< Previous ");
  setButtonText(QWizard::FinishButton, "Create Ladder");

  auto* kind = new QWizardPage(this);
  kind->setTitle("1. What kind of ladder\ndo you want to create?");
  auto* kindLayout = new QGridLayout(kind);
  defined_ = new QRadioButton("Defined registration", kind);
  defined_->setObjectName("control5422");
  unlimited_ = new QRadioButton("Unlimited registration", kind);
  unlimited_->setObjectName("control5423");
  unlimited_->setChecked(true);
  period_ = new QComboBox(kind);
  period_->setObjectName("control5465");
  period_->addItems({"1 day", "2 days", "1 week"});
  // Set by hand because the unlimited choice was checked before the toggled signal is connected
  // below.
  period_->setEnabled(false);
  kindLayout->addWidget(defined_, 0, 0);
  kindLayout->addWidget(period_, 0, 1);
  kindLayout->addWidget(unlimited_, 1, 0, 1, 2);
  connect(unlimited_, &QRadioButton::toggled, this, [this](bool on) { period_->setEnabled(!on); });
  setPage(kKindPage, kind);

  auto* length = new QWizardPage(this);
  length->setTitle("2. Set the ladder's duration");
  auto* lengthLayout = new QVBoxLayout(length);
  lengthLayout->addWidget(new QLabel("This ladder lasts: ", length));
  // The order fixes the indexes LengthSeconds tests: 0 one week, 1 two weeks, 2 one month. The
  // control ids do not run in that order, so do not sort by them.
  const std::pair<const char*, int> choices[] = {
      {"One week", 5424}, {"Two weeks", 5426}, {"One month", 5425}};
  for (int i = 0; i < 3; ++i) {
    lengths_[i] = new QRadioButton(choices[i].first, length);
    lengths_[i]->setObjectName(QStringLiteral("control%1").arg(choices[i].second));
    lengthLayout->addWidget(lengths_[i]);
  }
  lengths_[0]->setChecked(true);
  setPage(kLengthPage, length);

  auto* info = new LadderSummaryPage(this);
  info->setTitle("3. Ladder Info");
  auto* infoLayout = new QVBoxLayout(info);
  for (int i = 0; i < 3; ++i) {
    summary_[i] = new QLabel(info);
    summary_[i]->setObjectName(QStringLiteral("control%1").arg(5470 + i));
    infoLayout->addWidget(summary_[i]);
  }
  setPage(kInfoPage, info);
}

std::int64_t CreateLadderWizard::RegistrationSeconds() const {
  if (!defined_->isChecked()) return 0;
  // The cases follow the order of the items added to the combo box. The second entry, "2 days",
  // has index 1 and gives 2 * 86400 = 172800.
  switch (period_->currentIndex()) {
    case 1:
      return 172800;
    case 2:
      return 604800;
    default:
      return 86400;
  }
}

std::int64_t CreateLadderWizard::LengthSeconds() const {
  if (lengths_[1]->isChecked()) return 1209600;
  if (lengths_[2]->isChecked()) return 2419200;
  return 604800;
}

// Runs each time Next leads to a page, so the summary is written again after the user has gone
// back and changed a choice.
void CreateLadderWizard::initializePage(int id) {
  QWizard::initializePage(id);
  if (id != kInfoPage) return;
  summary_[0]->setText(QStringLiteral("Ladder Host: %1").arg(QString::fromStdString(OwnName())));
  const std::int64_t period = RegistrationSeconds();
  summary_[1]->setText(
      period != 0
          ? QStringLiteral(
                "Registration type: defined\n(players can join within %1 from the start)")
                .arg(PeriodText(period))
          : QStringLiteral("Registration type: unlimited\n(players can join anytime during the "
                           "ladder's lifetime)"));
  summary_[2]->setText(
      QStringLiteral("This ladder starts now and ends in %1.").arg(LengthText(LengthSeconds())));
}

// Turns the chosen seconds into the host's codes and sends them. It returns true as soon as the
// request is out, so the wizard closes without waiting; the callback captures nothing and can run
// after that.
bool CreateLadderWizard::SendCreate() {
  if (!R().create) return false;
  ShowNotice("Creating ladder, please wait!");
  R().create(LadderRegistrationCode(RegistrationSeconds()), LadderLengthCode(LengthSeconds()),
             [](const std::string& answer) {
               ShowNotice(LadderCreateAnswerText(LeadingNumber(answer)));
               RequestLadders();
             });
  return true;
}

}  // namespace qv
