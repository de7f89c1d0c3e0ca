/*
 * Runs the user's side of online tournaments: a list page, an info window with players and
 * schedule, and a wizard that creates a new tournament. Requests go out through the function slots
 * of one shared TournamentWebRequests object. Answers are merged into one shared tournament list,
 * from which the widgets are then refilled. The info window and the join path find their
 * tournament through a shared selected id, so that id must be set before either is started. The
 * wizard keeps its choices in arrays, loads them into a page on arrival and stores them on
 * leaving, and its last page sends the request.
 */
#include "competition/ui/tournament_pages.h"

#include <strings.h>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "app/timers.h"
#include "competition/competition_wizards.h"
#include "competition/ui/list_page_parts.h"
#include "online/online_account.h"
#include "shell/main_frame.h"

namespace qv {

namespace {

// In milliseconds: how often the page redraws its ageing times, how often it asks for the list
// while shown, and how often the info window asks for the players.
constexpr int kTimesRefreshMs = 60000;
constexpr int kListRefreshMs = 15000;
constexpr int kPlayersRefreshMs = 5000;
// One limit for both ends: a password typed to join is cut to it, and the wizard's two password
// fields accept no more.
constexpr int kPasswordMax = 16;

// The position of a header is the column number that the sort and the row texts use, so the three
// must keep the same order.
const char* const kTournamentHeaders[kTournamentColumns] = {
    "Host name (rating)", "Type ", "Players/Total", "Registration ends in..."};
const char* const kPlayerHeaders[kTournamentPlayerColumns] = {"Ranking", "Name", "Rating",
                                                              "Wins/Draw/Loses", "Points"};
const char* const kScheduleHeaders[kTournamentScheduleColumns] = {"White",  "Rating", "Black",
                                                                  "Rating", "Result", "Match date"};

// A slot of this object may be unset, and calling an empty std::function throws, so callers test a
// slot before they use it.
TournamentWebRequests& R() {
  return TheTournamentWebRequests();
}

// Without a clock slot the time is 0, and row texts and sorting are then worked out against that.
std::int64_t Now() {
  return R().now ? R().now() : 0;
}

// With no message slot set the text is dropped and the caller goes on.
void ShowNotice(const std::string& text) {
  if (R().showMessage) R().showMessage(text);
}

// atoi stops at the first character that is not part of the number: "-3 text" gives -3. Text
// without a leading number gives 0, so such an answer does not count as negative.
int LeadingNumber(const std::string& answer) {
  return std::atoi(answer.c_str());
}

// A QPointer turns null when its window is destroyed. That lets the window delete itself on
// closing while late answers can still test here whether it exists.
QPointer<TournamentInfoWindow>& InfoWindow() {
  static QPointer<TournamentInfoWindow> window;
  return window;
}

QPointer<TournamentsPage>& ShownPage() {
  static QPointer<TournamentsPage> page;
  return page;
}

void RequestTournaments() {
  // The page sends the list request itself when it exists. Without one the request goes out
  // directly, under the same log-in condition, so the shared list is refreshed even when there is
  // no page to show it.
  if (!ShownPage().isNull()) {
    ShownPage()->Request();
  } else if (R().list && R().loggedIn && R().loggedIn()) {
    R().list([](const std::string& answer) { TakeTournamentsReply(answer); });
  }
  if (!InfoWindow().isNull()) InfoWindow()->Request();
}

// Sends the join and handles its answer later. The callback captures just the id, by value,
// because the windows that started the join may be gone when the answer comes.
void SendJoin(std::int32_t id, const std::string& password) {
  if (!R().join) return;
  ShowNotice("Joining tournament, please wait!");
  R().join(id, password, [id](const std::string& answer) {
    const int code = LeadingNumber(answer);
    // Done before the code is looked at, so a refusal refreshes the list and the next game as well
    // as a success does.
    RequestTournaments();
    if (R().requestNextGame) R().requestNextGame();
    if (code == kWrongTournamentPassword) {
      // Asked again on a yes; the password box opens anew.
      if (R().ask && R().ask(TournamentJoinAnswerText(code)) && SelectedTournamentId() == id)
        JoinSelectedTournament();
      return;
    }
    ShowNotice(TournamentJoinAnswerText(code));
  });
}

}  // namespace

TournamentWebRequests& TheTournamentWebRequests() {
  static TournamentWebRequests requests;
  return requests;
}

// The records behind every row and text here. The widgets keep ids and look the record up again in
// each call rather than holding a pointer across a Merge.
CTournamentList& TheTournamentList() {
  static CTournamentList list;
  return list;
}

// Shared by the page, the info window and the join. It starts at -1, which stands for no
// tournament; the info window sends no request while it is negative.
std::int32_t& SelectedTournamentId() {
  static std::int32_t id = -1;
  return id;
}

ScheduledMatchState& TheScheduledMatch() {
  static ScheduledMatchState match;
  return match;
}

// The one test used for the buttons, the menu entry, the row icon and the join itself, so they
// agree. Without a ratings slot it judges by a default OwnRatings.
bool CanJoinListedTournament(const TournamentRecord& t) {
  return CanJoinTournament(&t, R().ownRatings ? R().ownRatings() : OwnRatings{});
}

void TakeTournamentsReply(const std::string& reply) {
  // A refusal leaves the list as it was.
  if (LeadingNumber(reply) < 0) return;
  // A reply that cannot be read is dropped here, before the Merge, so the list and the widgets
  // stay as they were.
  std::optional<TournamentsReply> read = ReadTournamentsReply(reply);
  if (!read) return;
  TheTournamentList().Merge(std::move(read->tournaments));
  // Both widgets read the shared list, so they are refreshed after the Merge and not before it.
  if (!ShownPage().isNull()) ShownPage()->Rebuild();
  if (!InfoWindow().isNull()) InfoWindow()->RefreshTexts();
}

// Works from the shared selected id alone, which is why the page, the info window and the
// wrong-password retry can all call it after setting or checking that id.
void JoinSelectedTournament() {
  const std::int32_t id = SelectedTournamentId();
  const TournamentRecord* t = TheTournamentList().FindById(id);
  if (t == nullptr) return;
  if (!t->isPrivate) {
    // An open tournament is joined without any password.
    SendJoin(id, std::string());
    return;
  }
  std::string password;
  // A missing or declined password prompt ends the join with nothing sent.
  if (!R().askPassword || !R().askPassword(password)) return;
  SendJoin(id, password.substr(0, kPasswordMax));
}

TournamentInfoWindow* OpenTournamentInfoWindow() {
  return InfoWindow().data();
}

// The window's deletion on closing is deferred, so InfoWindow() can stay non-null for a moment
// after this call. Code that needs to know whether it is really showing must also ask isVisible().
void CloseTournamentInfoWindow() {
  if (!InfoWindow().isNull()) InfoWindow()->close();
}

// --- the Tournaments page ---

TournamentsPage::TournamentsPage(QWidget* parent) : QWidget(parent) {
  setObjectName("tournamentsPage");
  // Registers the page as the one that list answers rebuild. If a second page is built, that one
  // takes over.
  ShownPage() = this;
  auto* layout = new QVBoxLayout(this);
  list_ =
      MakeCompetitionList(this, kTournamentsListControl, kTournamentHeaders, kTournamentColumns);
  ShowSortState(list_, {sortColumn_, ascending_ ? 1 : 0});
  layout->addWidget(list_, 1);
  join_ = MakeCompetitionButton(this, "Join this tournament", kTournamentJoinButton);
  info_ = MakeCompetitionButton(this, "View tournament info", kTournamentInfoButton);
  layout->addLayout(CentredButtons({join_, info_}));
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ClickColumn(c); });
  // Covers selection changes made by the user. Rebuild blocks this signal and calls UpdateButtons
  // itself.
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  connect(list_, &QTreeWidget::itemActivated, this, [this] { OpenInfo(); });
  connect(join_, &QPushButton::clicked, this, [this] { JoinSelected(); });
  connect(info_, &QPushButton::clicked, this, [this] { OpenInfo(); });
  ConnectRowMenu(
      list_, this, [this](int row) { return RowMenu(row); },
      [this](int command) { MenuCommand(command); });
  // The time column ages; a pending game in progress is asked about again.
  auto* times = new QTimer(this);
  times->setInterval(kTimesRefreshMs);
  connect(times, &QTimer::timeout, this, [this] {
    Rebuild();
    if (TheScheduledMatch().refreshFlag && R().requestNextGame) R().requestNextGame();
  });
  // This timer is not tied to show and hide, so the question about the next game goes on while the
  // page is hidden.
  times->start();
  // The list is asked again while it shows (the timer runs only then, so
  // an idle room is not woken).
  refresh_ = new QTimer(this);
  refresh_->setInterval(kListRefreshMs);
  connect(refresh_, &QTimer::timeout, this, [this] { Request(); });
  // Comes after the buttons are made, because Rebuild ends in UpdateButtons, which uses both of
  // them.
  Rebuild();
}

void TournamentsPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Starting the timer begins a full interval, so its first request comes 15 seconds after the
  // page is shown.
  refresh_->start();
}

void TournamentsPage::hideEvent(QHideEvent* e) {
  refresh_->stop();
  QWidget::hideEvent(e);
}

void TournamentsPage::Request() {
  if (!R().list || !(R().loggedIn && R().loggedIn())) return;
  // The callback does not capture the page. An answer that arrives after the page is destroyed
  // still updates the shared list, and TakeTournamentsReply checks for the page itself.
  R().list([](const std::string& answer) { TakeTournamentsReply(answer); });
}

// rows_ holds the tournament id of each list row in the same order. The result is -1 when no row
// is current or the row lies outside rows_.
std::int32_t TournamentsPage::SelectedRowTournament() const {
  const int row = CurrentListRow(list_);
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)]
                                                          : -1;
}

void TournamentsPage::Rebuild() {
  // Read before the clearing below, which empties both the list and rows_ and with them the only
  // record of what was selected.
  const std::int32_t selected = SelectedRowTournament();
  const bool hadSelection = list_->currentItem() != nullptr;
  // The time is taken once, so the sort and the row texts judge all tournaments by the same
  // moment.
  const std::int64_t now = Now();
  CTournamentList& tournaments = TheTournamentList();
  std::vector<const TournamentRecord*> order;
  for (std::size_t i = 0; i < tournaments.Count(); ++i)
    order.push_back(tournaments.GetAt(i));
  // Pointers are sorted, not the shared list. Being stable, the sort leaves rows that compare
  // equal in the list's own order, so they do not jump about between refreshes.
  std::stable_sort(order.begin(), order.end(),
                   [&](const TournamentRecord* a, const TournamentRecord* b) {
                     return CompareTournamentRows(*a, *b, sortColumn_, ascending_, now) < 0;
                   });
  // clear() and setCurrentItem() would otherwise report selection changes while rows_ does not yet
  // match the list.
  const QSignalBlocker quiet(list_);
  list_->clear();
  rows_.clear();
  const QColor closed = palette().color(QPalette::Disabled, QPalette::Text);
  const std::int32_t current = TheScheduledMatch().tournamentId;
  for (const TournamentRecord* t : order) {
    const auto texts = TournamentRowTexts(*t, now);
    auto* item = new QTreeWidgetItem(list_);
    for (int c = 0; c < kTournamentColumns; ++c)
      item->setText(c, QString::fromStdString(texts[static_cast<std::size_t>(c)]));
    item->setData(0, Qt::UserRole, TournamentIconIndex(*t, CanJoinListedTournament(*t), current));
    if (TournamentClosed(*t))
      for (int c = 0; c < kTournamentColumns; ++c)
        item->setForeground(c, closed);
    // Must be added in step with the list items, since a row number is turned back into an id
    // through this vector.
    rows_.push_back(t->id);
  }
  // The selection follows the tournament; one that went leaves none.
  int row = !hadSelection && !rows_.empty() ? 0 : -1;
  // If the selected id 42 moves from row 3 to row 1, row 1 becomes current. With nothing selected
  // before, as on the first fill, row 0 is taken.
  for (std::size_t i = 0; i < rows_.size() && hadSelection; ++i)
    if (rows_[i] == selected) row = static_cast<int>(i);
  if (row >= 0) list_->setCurrentItem(list_->topLevelItem(row));
  UpdateButtons();
}

void TournamentsPage::ClickColumn(int column) {
  // A click on the current sort column turns the direction round; another column keeps the
  // direction. From column 2 ascending, a click on 2 gives descending, and a click on 3 then sorts
  // column 3, still descending.
  if (column == sortColumn_) ascending_ = !ascending_;
  sortColumn_ = column;
  ShowSortState(list_, {column, ascending_ ? 1 : 0});
  Rebuild();
}

// Runs after each selection change and each rebuild, because whether a tournament can be joined
// may change with new list data even when the selection does not.
void TournamentsPage::UpdateButtons() {
  const TournamentRecord* t = TheTournamentList().FindById(SelectedRowTournament());
  join_->setEnabled(t != nullptr && CanJoinListedTournament(*t));
  info_->setEnabled(t != nullptr);
}

void TournamentsPage::JoinSelected() {
  menuTarget_ = -1;
  const std::int32_t id = SelectedRowTournament();
  const TournamentRecord* t = TheTournamentList().FindById(id);
  // Tested again at the click: the record is looked up anew and may be gone or no longer joinable.
  if (t == nullptr || !CanJoinListedTournament(*t)) return;
  // The info window reads the shared selected id on each refresh. It is closed before the id
  // changes, so that it does not switch to another tournament while the password is being asked.
  CloseTournamentInfoWindow();
  SelectedTournamentId() = id;
  JoinSelectedTournament();
}

void TournamentsPage::OpenInfo() {
  menuTarget_ = -1;
  const std::int32_t id = SelectedRowTournament();
  if (id < 0) return;
  // The same tournament already on show is left alone. The isVisible() test matters because a
  // closed window may still exist until its deferred deletion.
  if (id == SelectedTournamentId() && !InfoWindow().isNull() && InfoWindow()->isVisible()) return;
  OpenInfoWindow(id);
}

// Returns null for a row outside the list or a tournament no longer in it; otherwise the caller
// owns the menu. The chosen command comes back through MenuCommand.
std::unique_ptr<QMenu> TournamentsPage::RowMenu(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  const TournamentRecord* t = TheTournamentList().FindById(rows_[static_cast<std::size_t>(row)]);
  if (t == nullptr) return nullptr;
  // The target is kept as an id, not a row, because a refresh while the menu is open can reorder
  // the rows.
  menuTarget_ = t->id;
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("tournamentsMenu");
  AddMenuCommand(*menu, "Join this tournament", kTournamentMenuJoin, CanJoinListedTournament(*t));
  AddMenuCommand(*menu, "View tournament info", kTournamentMenuInfo, true);
  return menu;
}

void TournamentsPage::MenuCommand(int command) {
  const std::int32_t id = menuTarget_;
  // The target is used up by one command, so a later command without a new menu finds no
  // tournament from the old one.
  menuTarget_ = -1;
  const TournamentRecord* t = TheTournamentList().FindById(id);
  if (t == nullptr) return;
  if (command == kTournamentMenuJoin) {
    // The list may have changed while the menu was open.
    if (!CanJoinListedTournament(*t)) return;
    CloseTournamentInfoWindow();
    SelectedTournamentId() = id;
    JoinSelectedTournament();
  } else if (command == kTournamentMenuInfo) {
    // The window already showing that tournament stays as it is.
    if (id == SelectedTournamentId() && !InfoWindow().isNull()) return;
    OpenInfoWindow(id);
  }
}

void TournamentsPage::OpenInfoWindow(std::int32_t id) {
  // Set before the window is built, because its constructor already fills the texts, players and
  // schedule from the shared id.
  SelectedTournamentId() = id;
  CloseTournamentInfoWindow();
  // Owned by the main window, so that it stays above the board and can be
  // reached by its title bar whatever window the page is shown in.
  auto* info = new TournamentInfoWindow(TheMainFrame());
  info->setAttribute(Qt::WA_DeleteOnClose);
  // Replaces the pointer to the window just closed. When that one is finally deleted, this pointer
  // is not affected, since it follows the new object.
  InfoWindow() = info;
  info->show();
  // Asks at once instead of waiting for the first five-second tick; until the answer comes the
  // window shows what the list already holds.
  info->Request();
}

// --- the Tournament info window ---

TournamentInfoWindow::TournamentInfoWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("tournamentInfo");
  setWindowTitle("Tournament info");
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const char* const labels[] = {"Tournament name:", "Tournament type:", "Time control:",
                                "Players:",         "Rating range:",    "Tournament status:"};
  // labels, controls and values_ share one index, and RefreshTexts fills values_ in that same
  // order. A row added or moved here has to be changed there too.
  const int controls[] = {5480, 5481, 5482, 5483, 1041, 5485};
  for (int i = 0; i < 6; ++i) {
    grid->addWidget(new QLabel(labels[i], this), i, 0);
    values_[static_cast<std::size_t>(i)] = new QLabel(this);
    values_[static_cast<std::size_t>(i)]->setObjectName(
        QStringLiteral("control%1").arg(controls[i]));
    grid->addWidget(values_[static_cast<std::size_t>(i)], i, 1);
  }
  layout->addLayout(grid);
  players_ = MakeCompetitionList(this, kTournamentPlayersControl, kPlayerHeaders,
                                 kTournamentPlayerColumns);
  schedule_ = MakeCompetitionList(this, kTournamentScheduleControl, kScheduleHeaders,
                                  kTournamentScheduleColumns);
  ShowSortState(players_, {playerColumn_, playerAscending_ ? 1 : 0});
  ShowSortState(schedule_, {gameColumn_, gameAscending_ ? 1 : 0});
  // The window opens on the players. Both tables sit in the layout, and ChangeView swaps which one
  // is visible.
  schedule_->hide();
  layout->addWidget(players_, 1);
  layout->addWidget(schedule_, 1);
  auto* buttons = new QHBoxLayout;
  changeView_ = MakeCompetitionButton(this, "Change view", kTournamentChangeViewButton);
  join_ = MakeCompetitionButton(this, "Join tournament", kTournamentJoinButton);
  viewPlayer_ = MakeCompetitionButton(this, "View player info", kTournamentViewPlayerButton);
  joinGame_ = MakeCompetitionButton(this, "Join game", kTournamentJoinGameButton);
  for (QPushButton* b : {changeView_, join_, viewPlayer_, joinGame_})
    buttons->addWidget(b);
  layout->addLayout(buttons);
  resize(600, 420);
  connect(players_->header(), &QHeaderView::sectionClicked, this,
          [this](int c) { ClickColumn(false, c); });
  connect(schedule_->header(), &QHeaderView::sectionClicked, this,
          [this](int c) { ClickColumn(true, c); });
  connect(players_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  connect(changeView_, &QPushButton::clicked, this, [this] { ChangeView(); });
  connect(join_, &QPushButton::clicked, this, [this] {
    // Closing schedules the window's deletion, so nothing after it uses the window. The join works
    // from the shared selected id.
    close();
    JoinSelectedTournament();
  });
  connect(viewPlayer_, &QPushButton::clicked, this, [this] {
    const int row = CurrentListRow(players_);
    // playerRows_ is sorted in the same order as the table, so the row number finds the name
    // directly.
    if (R().viewPlayer && row >= 0 && row < static_cast<int>(playerRows_.size()))
      R().viewPlayer(playerRows_[static_cast<std::size_t>(row)].name);
  });
  connect(joinGame_, &QPushButton::clicked, this, [] {
    if (R().joinGame) R().joinGame();
  });
  // The standings move as games end: asked again every five seconds.
  auto* refresh = new QTimer(this);
  refresh->setInterval(kPlayersRefreshMs);
  connect(refresh, &QTimer::timeout, this, [this] { Request(); });
  refresh->start();
  // The fills come last: each of the first two ends in UpdateButtons, which needs the players
  // table and all four buttons to exist.
  RefreshTexts();
  FillPlayers();
  FillSchedule();
}

QPushButton* TournamentInfoWindow::Button(int control) const {
  switch (control) {
    case kTournamentChangeViewButton:
      return changeView_;
    case kTournamentViewPlayerButton:
      return viewPlayer_;
    case kTournamentJoinGameButton:
      return joinGame_;
    // Any number other than the three above gives the join button, so the result is never null.
    default:
      return join_;
  }
}

void TournamentInfoWindow::Request() {
  if (!R().players || SelectedTournamentId() < 0) return;
  // The window may be closed and deleted before the answer comes; the guarded pointer turns null
  // then and the answer is dropped.
  QPointer<TournamentInfoWindow> self(this);
  R().players(SelectedTournamentId(), [self](const std::string& answer) {
    if (!self.isNull()) self->TakePlayersReply(answer);
  });
}

void TournamentInfoWindow::TakePlayersReply(const std::string& reply) {
  std::optional<TournamentPlayersReply> read = ReadTournamentPlayersReply(reply);
  if (!read) return;
  TournamentRecord* t = TheTournamentList().FindById(read->tournamentId);
  if (t == nullptr) return;
  // Stored under the id the reply names, even if another tournament has been selected since the
  // request. Only the redraw below depends on the selection.
  t->players = std::move(read->players);
  if (read->tournamentId != SelectedTournamentId()) return;
  FillPlayers();
  // Past registration the pairings are there to read.
  if (t->status != 0 && R().schedule) {
    QPointer<TournamentInfoWindow> self(this);
    R().schedule(t->id, [self](const std::string& answer) {
      if (!self.isNull()) self->TakeScheduleReply(answer);
    });
  }
}

void TournamentInfoWindow::TakeScheduleReply(const std::string& reply) {
  std::optional<TournamentScheduleReply> read = ReadTournamentScheduleReply(reply);
  if (!read) return;
  TournamentRecord* t = TheTournamentList().FindById(read->tournamentId);
  if (t == nullptr) return;
  t->scheduleCount = read->scheduleCount;
  t->schedule = std::move(read->schedule);
  // A late schedule for another tournament is kept in its record but does not replace the table on
  // show.
  if (read->tournamentId == SelectedTournamentId()) FillSchedule();
}

void TournamentInfoWindow::RefreshTexts() {
  const TournamentRecord* t = TheTournamentList().FindById(SelectedTournamentId());
  // If the tournament has left the list, the last texts stay on show and only the buttons are
  // brought up to date.
  if (t == nullptr) {
    UpdateButtons();
    return;
  }
  const std::string texts[6] = {
      t->hostName,
      TournamentKindText(*t),
      TournamentTimeControlText(t->minutesPerGame),
      std::to_string(t->playerCount) + " from " + std::to_string(t->slotCount),
      std::to_string(t->minRating) + " - " + std::to_string(t->maxRating),
      TournamentStatusText(*t, Now())};
  // Runs over values_, so texts must have at least as many entries. With 5 players and 8 slots the
  // fourth text reads "5 from 8".
  for (std::size_t i = 0; i < values_.size(); ++i)
    values_[i]->setText(QString::fromStdString(texts[i]));
  UpdateButtons();
}

void TournamentInfoWindow::FillPlayers() {
  // The selection is remembered by name, because new standings or another sort order can move the
  // player to a different row.
  std::string remembered;
  const int old = CurrentListRow(players_);
  if (old >= 0 && old < static_cast<int>(playerRows_.size()))
    remembered = playerRows_[static_cast<std::size_t>(old)].name;
  const QSignalBlocker quiet(players_);
  players_->clear();
  playerRows_.clear();
  if (const TournamentRecord* t = TheTournamentList().FindById(SelectedTournamentId()))
    playerRows_ = t->players;
  std::stable_sort(playerRows_.begin(), playerRows_.end(), [this](const auto& a, const auto& b) {
    return CompareTournamentPlayers(a, b, playerColumn_, playerAscending_) < 0;
  });
  // The first row is the fallback when no player was selected or the remembered one has gone; an
  // empty table gets no current row.
  int row = playerRows_.empty() ? -1 : 0;
  for (std::size_t i = 0; i < playerRows_.size(); ++i) {
    const auto texts = TournamentPlayerTexts(playerRows_[i]);
    auto* item = new QTreeWidgetItem(players_);
    for (int c = 0; c < kTournamentPlayerColumns; ++c)
      item->setText(c, QString::fromStdString(texts[static_cast<std::size_t>(c)]));
    // Names are compared without regard to case, so a different spelling in a newer reply does not
    // lose the selection.
    if (!remembered.empty() && strcasecmp(playerRows_[i].name.c_str(), remembered.c_str()) == 0)
      row = static_cast<int>(i);
  }
  if (row >= 0) players_->setCurrentItem(players_->topLevelItem(row));
  UpdateButtons();
}

void TournamentInfoWindow::FillSchedule() {
  // Here the selection is kept by row number, not by game: row 4 of 6 stays row 4, but if only 3
  // rows are left, row 0 is taken. The buttons do not depend on this table, so they are not
  // updated.
  const int old = CurrentListRow(schedule_);
  const QSignalBlocker quiet(schedule_);
  schedule_->clear();
  gameRows_.clear();
  if (const TournamentRecord* t = TheTournamentList().FindById(SelectedTournamentId()))
    gameRows_ = TournamentScheduleViews(*t);
  std::stable_sort(gameRows_.begin(), gameRows_.end(), [this](const auto& a, const auto& b) {
    return CompareTournamentGames(a, b, gameColumn_, gameAscending_) < 0;
  });
  for (const TournamentScheduleView& g : gameRows_) {
    auto texts = TournamentScheduleTexts(g);
    // The sixth column's text is replaced by the formatted round time; the sort above works on the
    // view's own values and not on these texts.
    texts[5] = FormatTimestamp(g.roundTime);
    auto* item = new QTreeWidgetItem(schedule_);
    for (int c = 0; c < kTournamentScheduleColumns; ++c)
      item->setText(c, QString::fromStdString(texts[static_cast<std::size_t>(c)]).trimmed());
  }
  const int row = old >= 0 && old < static_cast<int>(gameRows_.size()) ? old : 0;
  if (!gameRows_.empty()) schedule_->setCurrentItem(schedule_->topLevelItem(row));
}

void TournamentInfoWindow::ChangeView() {
  showingSchedule_ = !showingSchedule_;
  players_->setVisible(!showingSchedule_);
  schedule_->setVisible(showingSchedule_);
  // Needed after the swap, because "View player info" is enabled only while the players are
  // showing.
  UpdateButtons();
}

void TournamentInfoWindow::ClickColumn(bool schedule, int column) {
  // References to the clicked table's own sort state, so the change below is written to the
  // members and each table keeps its own column and direction.
  int& sortColumn = schedule ? gameColumn_ : playerColumn_;
  bool& ascending = schedule ? gameAscending_ : playerAscending_;
  if (column == sortColumn) ascending = !ascending;
  sortColumn = column;
  ShowSortState(schedule ? schedule_ : players_, {column, ascending ? 1 : 0});
  if (schedule)
    FillSchedule();
  else
    FillPlayers();
}

void TournamentInfoWindow::UpdateButtons() {
  const TournamentRecord* t = TheTournamentList().FindById(SelectedTournamentId());
  // The schedule view is offered only for status 2 and 3. This is narrower than the test in
  // TakePlayersReply, which asks for the schedule at any status but 0.
  changeView_->setEnabled(t != nullptr && (t->status == 2 || t->status == 3));
  join_->setEnabled(t != nullptr && CanJoinListedTournament(*t));
  const ScheduledMatchState& match = TheScheduledMatch();
  // The scheduled match must belong to the tournament on show and have a non-zero host session
  // key; a match of another tournament leaves the button off.
  joinGame_->setEnabled(t != nullptr && static_cast<bool>(R().joinGame) &&
                        match.tournamentId == t->id && match.hostSessionKey != 0);
  const int row = CurrentListRow(players_);
  bool online = false;
  // Asked at each update, so the state follows the player's presence with every players' answer as
  // well as with a change of selection.
  if (row >= 0 && row < static_cast<int>(playerRows_.size()) && R().isOnline)
    online = R().isOnline(playerRows_[static_cast<std::size_t>(row)].name);
  viewPlayer_->setEnabled(!showingSchedule_ && static_cast<bool>(R().viewPlayer) && online);
}

// --- the Create New Tournament wizard ---

namespace {

// These are the QWizard page ids. By default the wizard starts at the lowest id and moves to the
// next higher one, so the order here is the order of the pages.
enum TournamentWizardPage { kKindPage, kPacePage, kControlPage, kStartPage, kSlotsPage, kInfoPage };

// A page whose leaving by Next is checked by the wizard.
class CheckedPage : public QWizardPage {
 public:
  CheckedPage(QWizard* wizard, std::function<bool()> check)
      : QWizardPage(wizard), check_(std::move(check)) {}
  // QWizard calls this for Finish as well as for Next, and false keeps the page open. A page
  // without a check lets the user pass.
  bool validatePage() override { return !check_ || check_(); }

 private:
  std::function<bool()> check_;
};

QRadioButton* Radio(QWidget* page, QLayout* layout, const char* text, int control) {
  // Radio buttons with the same parent exclude each other in Qt, so the page itself forms the
  // group and no button group is needed.
  auto* radio = new QRadioButton(text, page);
  radio->setObjectName(QStringLiteral("control%1").arg(control));
  // Only the circle and the text take a click: the button is kept as wide
  // as they are, so no stretch of dead space to their right looks like it.
  layout->addWidget(radio);
  layout->setAlignment(radio, Qt::AlignLeft);
  return radio;
}

QSpinBox* Spin(QWidget* page, int control, int low, int high, int step) {
  auto* spin = new QSpinBox(page);
  spin->setObjectName(QStringLiteral("control%1").arg(control));
  // The range also limits values set by code: a value outside it is pulled to the nearest end.
  spin->setRange(low, high);
  spin->setSingleStep(step);
  return spin;
}

const char* TypeText(int type) {
  return type == 0 ? "round robin" : "double round robin";
}

}  // namespace

CreateTournamentWizard::CreateTournamentWizard(QWidget* parent) : QWizard(parent) {
  setObjectName("createTournament");
  setWindowTitle("Create New Tournament");
  setWizardStyle(QWizard::ClassicStyle);
  setOption(QWizard::NoCancelButton);
  setButtonText(QWizard::NextButton, "Next >");
  setButtonText(QWizard::BackButton, "< Previous ");
  setButtonText(QWizard::FinishButton, "Finish");

  // The choices start from the defaults at every opening.
  own_ = R().ownRatings ? R().ownRatings() : OwnRatings{};
  // Each delay is kept as minutes, hours, days, one set per pace, so {10, 0, 0} is ten minutes.
  // Calls that want days first pass the entries in reverse.
  for (auto& d : delay_)
    d = {10, 0, 0};
  slotChoice_ = {8, 8};
  // One range per rating category, centred on the user's own rating: 1500 gives 1300 to 1700,
  // which is just the permitted span of 400.
  for (int c = 0; c < 3; ++c)
    ratingRange_[static_cast<std::size_t>(c)] = {own_.rating[c] - 200, own_.rating[c] + 200};

  auto* kind = new QWizardPage(this);
  kind->setTitle("1. What kind of tournament do you want to create?");
  auto* kindLayout = new QVBoxLayout(kind);
  types_[0] = Radio(kind, kindLayout, "Round Robin", 5485);
  kindLayout->addWidget(new QLabel("Every player gets to play every other", kind));
  types_[1] = Radio(kind, kindLayout, "Double Round Robin", 5486);
  kindLayout->addWidget(new QLabel(
      "Every player gets to play every other player twice (as white and as black)", kind));
  types_[1]->setChecked(true);
  setPage(kKindPage, kind);

  // The title names the chosen tournament type, so it is set in initializePage and not here.
  auto* pace = new QWizardPage(this);
  auto* paceLayout = new QVBoxLayout(pace);
  paces_[0] = Radio(pace, paceLayout, "Fast", 5491);
  paceLayout->addWidget(
      new QLabel("A complete tournament lasts between   4 minutes and 4 hours, "
                 "according to the time controls and player number.",
                 pace));
  paces_[1] = Radio(pace, paceLayout, "Daily rounds", 5492);
  paceLayout->addWidget(
      new QLabel("The tournament's rounds take place in consecutive days, at the same hour", pace));
  paces_[0]->setChecked(true);
  setPage(kPacePage, pace);

  auto* control = new QWizardPage(this);
  control->setTitle("3. Set up the time controls:");
  auto* controlLayout = new QVBoxLayout(control);
  for (int i = 0; i < kTournamentTimeControls; ++i)
    controls_[static_cast<std::size_t>(i)] = Radio(control, controlLayout, "", 5495 + i);
  setPage(kControlPage, control);

  auto* start = new CheckedPage(this, [this] { return CheckStart(); });
  auto* startLayout = new QGridLayout(start);
  startLayout->addWidget(new QLabel("Tournament starts after:", start), 0, 0, 1, 2);
  minutes_ = Spin(start, 5504, 0, 59, 1);
  hours_ = Spin(start, 5507, 0, 23, 1);
  days_ = Spin(start, 5508, 0, 31, 1);
  startLayout->addWidget(minutes_, 1, 0);
  startLayout->addWidget(new QLabel("minutes", start), 1, 1);
  startLayout->addWidget(hours_, 2, 0);
  startLayout->addWidget(new QLabel("hours", start), 2, 1);
  startLayout->addWidget(days_, 3, 0);
  daysLabel_ = new QLabel("days", start);
  startLayout->addWidget(daysLabel_, 3, 1);
  startLayout->addWidget(new QLabel("Tournament starts at:", start), 4, 0);
  startsAt_ = new QLabel(start);
  startsAt_->setObjectName("control5509");
  startLayout->addWidget(startsAt_, 4, 1);
  // Counts from this computer's clock and only feeds the label. The request carries the delay
  // itself, not this moment.
  const auto showStart = [this] {
    const std::int64_t at =
        static_cast<std::int64_t>(std::time(nullptr)) +
        TournamentStartDelaySeconds(days_->value(), hours_->value(), minutes_->value());
    startsAt_->setText(QString::fromStdString(FormatTimestamp(at)).trimmed());
  };
  for (QSpinBox* spin : {minutes_, hours_, days_})
    connect(spin, &QSpinBox::valueChanged, this, showStart);
  // The start shown moves with the clock.
  auto* clock = new QTimer(this);
  clock->setInterval(1000);
  connect(clock, &QTimer::timeout, this, showStart);
  clock->start();
  setPage(kStartPage, start);

  auto* slots = new CheckedPage(this, [this] { return CheckRatings(); });
  slots->setTitle("5. Choose the number of player slots for this tournament:");
  auto* slotsLayout = new QGridLayout(slots);
  limits_ = new QLabel(slots);
  limits_->setObjectName("control5510");
  slotsLayout->addWidget(limits_, 0, 0, 1, 2);
  slotsLayout->addWidget(new QLabel("Player slots:", slots), 1, 0);
  // The bounds 2 and 32 are also written out in the limits text in initializePage; the two places
  // must agree.
  slots_ = Spin(slots, 5512, 2, 32, 1);
  slotsLayout->addWidget(slots_, 1, 1);
  auto* note = new QLabel(
      "The maximum rating difference between any two participants is 400 points. You must keep "
      "this in mind when setting up the rating range for your tournament.",
      slots);
  note->setWordWrap(true);
  slotsLayout->addWidget(note, 2, 0, 1, 2);
  slotsLayout->addWidget(new QLabel("Accept:", slots), 3, 0);
  slotsLayout->addWidget(new QLabel("min rating:", slots), 4, 0);
  minRating_ = Spin(slots, 5517, 0, 3000, 5);
  slotsLayout->addWidget(minRating_, 4, 1);
  slotsLayout->addWidget(new QLabel("max rating:", slots), 5, 0);
  maxRating_ = Spin(slots, 5518, 0, 3000, 5);
  slotsLayout->addWidget(maxRating_, 5, 1);
  setPage(kSlotsPage, slots);

  // The order matters: the request is sent only once the password has passed. If either step
  // returns false, Finish leaves the wizard open with its entries intact.
  auto* info = new CheckedPage(this, [this] { return CheckPassword() && SendCreate(); });
  info->setTitle("6. Tournament Info");
  auto* infoLayout = new QGridLayout(info);
  for (int i = 0; i < 5; ++i) {
    summary_[static_cast<std::size_t>(i)] = new QLabel(info);
    summary_[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("control%1").arg(5519 + i));
    infoLayout->addWidget(summary_[static_cast<std::size_t>(i)], i, 0, 1, 2);
  }
  private_ = new QCheckBox("Private", info);
  private_->setObjectName("control5923");
  infoLayout->addWidget(private_, 5, 0, 1, 2);
  infoLayout->addWidget(new QLabel("Password:", info), 6, 0);
  password_ = new QLineEdit(info);
  password_->setObjectName("control5449");
  infoLayout->addWidget(password_, 6, 1);
  infoLayout->addWidget(new QLabel("Confirmation:", info), 7, 0);
  confirmation_ = new QLineEdit(info);
  confirmation_->setObjectName("control5450");
  infoLayout->addWidget(confirmation_, 7, 1);
  for (QLineEdit* edit : {password_, confirmation_}) {
    edit->setMaxLength(kPasswordMax);
    edit->setEchoMode(QLineEdit::Password);
    edit->setEnabled(false);
  }
  // Turning Private off disables the fields but does not empty them, so the password check and the
  // request are both given the checkbox state along with the text.
  connect(private_, &QCheckBox::toggled, this, [this](bool on) {
    password_->setEnabled(on);
    confirmation_->setEnabled(on);
  });
  setPage(kInfoPage, info);
}

int CreateTournamentWizard::TypeChoice() const {
  return types_[0]->isChecked() ? 0 : 1;
}

int CreateTournamentWizard::PaceChoice() const {
  return paces_[0]->isChecked() ? 0 : 1;
}

// The category follows from the pace and the stored time control, and it indexes both ratingRange_
// and own_.rating. It is right only after the time control page has been stored.
int CreateTournamentWizard::Category() const {
  return TournamentWizardCategory(PaceChoice(),
                                  controlIndex_[static_cast<std::size_t>(PaceChoice())]);
}

void CreateTournamentWizard::initializePage(int id) {
  // QWizard calls this when a page is entered by Next, so a page reached again is filled from the
  // stored choices that fit the present type and pace.
  QWizard::initializePage(id);
  const int type = TypeChoice();
  const int pace = PaceChoice();
  const auto p = static_cast<std::size_t>(pace);
  switch (id) {
    case kPacePage:
      page(id)->setTitle(
          QStringLiteral("2. Do you want your %1 tournament to be:").arg(TypeText(type)));
      break;
    case kControlPage:
      for (int i = 0; i < kTournamentTimeControls; ++i) {
        const int minutes = TournamentMinutesPerGame(pace, i);
        controls_[static_cast<std::size_t>(i)]->setText(
            QString::fromStdString(TournamentTimeControlText(minutes)));
      }
      // Each pace remembers its own time control, so switching pace and coming back brings the
      // earlier choice up again.
      controls_[static_cast<std::size_t>(controlIndex_[p])]->setChecked(true);
      break;
    case kStartPage:
      page(id)->setTitle(QStringLiteral("4. Set up the tournament's starting %1:")
                             .arg(pace == 0 ? "hour" : "date and hour"));
      minutes_->setValue(delay_[p][0]);
      hours_->setValue(delay_[p][1]);
      // Days count only for daily rounds. For the fast pace the field is hidden and held at 0, so
      // no unseen days are added to the delay.
      days_->setValue(pace == 1 ? delay_[p][2] : 0);
      days_->setEnabled(pace == 1);
      days_->setVisible(pace == 1);
      daysLabel_->setVisible(pace == 1);
      break;
    case kSlotsPage: {
      limits_->setText(QStringLiteral("The limitations of the %1 tournament are: min. %2, max. %3 "
                                      "players.")
                           .arg(TypeText(type))
                           .arg(2)
                           .arg(32));
      slots_->setValue(slotChoice_[static_cast<std::size_t>(type)]);
      const auto& range = ratingRange_[static_cast<std::size_t>(Category())];
      // The spin box holds 0 to 3000. An own rating of 100 gives a stored minimum of -100, which
      // shows as 0, and 0 is what gets stored on leaving the page.
      minRating_->setValue(range[0]);
      maxRating_->setValue(range[1]);
      break;
    }
    case kInfoPage: {
      const TournamentCreateRequest r = Request();
      summary_[0]->setText(QStringLiteral("Tournament type:\n%1, %2")
                               .arg(TypeText(type))
                               .arg(pace == 0 ? "fast" : "daily rounds"));
      summary_[1]->setText(
          QStringLiteral("Time controls:\n%1")
              .arg(QString::fromStdString(TournamentTimeControlText(r.minutesPerGame))));
      // Copied once on arrival. The label on the start page goes on moving with the clock, but
      // this summary does not.
      summary_[2]->setText(QStringLiteral("Starting date/hour:\n%1").arg(startsAt_->text()));
      summary_[3]->setText(QStringLiteral("Player slots: %1").arg(r.slots));
      summary_[4]->setText(
          QStringLiteral("Rating range: \n%1 - %2").arg(r.minRating).arg(r.maxRating));
      break;
    }
    default:
      break;
  }
}

// Writes a page's widgets into the arrays under the current pace, type or category. The first two
// pages have no case, because their radio buttons are read directly, and the last page's fields
// are read when the request is built.
void CreateTournamentWizard::StorePage(int id) {
  const auto p = static_cast<std::size_t>(PaceChoice());
  switch (id) {
    case kControlPage:
      for (int i = 0; i < kTournamentTimeControls; ++i)
        if (controls_[static_cast<std::size_t>(i)]->isChecked()) controlIndex_[p] = i;
      break;
    case kStartPage:
      // Same order as the defaults: minutes, hours, days, with days forced to 0 for the fast pace.
      delay_[p] = {minutes_->value(), hours_->value(), PaceChoice() == 1 ? days_->value() : 0};
      break;
    case kSlotsPage:
      slotChoice_[static_cast<std::size_t>(TypeChoice())] = slots_->value();
      ratingRange_[static_cast<std::size_t>(Category())] = {minRating_->value(),
                                                            maxRating_->value()};
      break;
    default:
      break;
  }
}

void CreateTournamentWizard::cleanupPage(int id) {
  // Previous keeps what the page showed, as Next does.
  StorePage(id);
  // The base call comes after the storing, since it is QWizard's own reset of the page.
  QWizard::cleanupPage(id);
}

bool CreateTournamentWizard::validateCurrentPage() {
  // Stored before the base call, because that runs the page's check, and the checks and later
  // pages read the arrays rather than the widgets.
  StorePage(currentId());
  return QWizard::validateCurrentPage();
}

bool CreateTournamentWizard::CheckStart() {
  StorePage(kStartPage);
  const auto& d = delay_[static_cast<std::size_t>(PaceChoice())];
  const bool unlock = R().unlockAll && R().unlockAll();
  // The stored order is minutes, hours, days and the call takes days first, hence the reversed
  // indices. Without an unlockAll slot the flag is false.
  if (TournamentStartDelayValid(d[2], d[1], d[0], unlock)) return true;
  ShowNotice("Start time must exceed 4 minutes.");
  return false;
}

bool CreateTournamentWizard::CheckRatings() {
  StorePage(kSlotsPage);
  const int category = Category();
  const auto& range = ratingRange_[static_cast<std::size_t>(category)];
  // The rule is the one the notice gives: with an own rating of 1500, 1300 to 1700 spans 400 and
  // fits, while 1300 to 1750 spans 450. The own rating is the one read when the wizard was opened,
  // for the category chosen.
  if (TournamentRatingRangeValid(range[0], range[1], own_.rating[category])) return true;
  ShowNotice(
      "Rating range is invalid. The difference between the two ratings must not exceed 400 "
      "points and must include your rating.");
  return false;
}

bool CreateTournamentWizard::CheckPassword() {
  // The user's own name goes into the check along with the two entries; without a slot for it the
  // name is empty.
  const std::string name = R().ownName ? R().ownName() : std::string();
  switch (CheckTournamentPassword(private_->isChecked(), password_->text().toStdString(),
                                  confirmation_->text().toStdString(), name)) {
    case PasswordCheck::kOk:
      return true;
    case PasswordCheck::kMismatch:
      ShowNotice("Password and confirmation mismatch!");
      return false;
    // Every result other than a match or a mismatch is shown with the account form's message for a
    // bad password.
    default:
      ShowNotice(AccountFormMessage(AccountFormCheck::kBadPassword));
      return false;
  }
}

// Builds the request from the stored choices and the last page's fields without changing anything.
// It is used twice: for the summary on arrival, and again at Finish, when the password has been
// entered.
TournamentCreateRequest CreateTournamentWizard::Request() const {
  TournamentCreateRequest r;
  const int pace = PaceChoice();
  const auto p = static_cast<std::size_t>(pace);
  r.type = TypeChoice();
  r.timeType = pace;
  r.minutesPerGame = TournamentMinutesPerGame(pace, controlIndex_[p]);
  r.startDelay = TournamentStartDelaySeconds(delay_[p][2], delay_[p][1], delay_[p][0]);
  const auto& range = ratingRange_[static_cast<std::size_t>(Category())];
  r.minRating = range[0];
  r.maxRating = range[1];
  r.slots = slotChoice_[static_cast<std::size_t>(r.type)];
  r.password =
      std::string(TournamentPasswordToSend(private_->isChecked(), password_->text().toStdString()));
  // Outside the tournament area requestedLobby keeps the default of the request structure.
  if (R().inTournamentArea && R().inTournamentArea())
    r.requestedLobby = R().currentLobbyIndex ? R().currentLobbyIndex() : 0;
  return r;
}

bool CreateTournamentWizard::SendCreate() {
  // Without a create slot nothing is sent, and the false result keeps the wizard on its last page.
  if (!R().create) return false;
  ShowNotice("Creating tournament, please wait!");
  // The request is built here, while the widgets still exist. The callback captures nothing,
  // because the wizard may be closed and gone when the answer arrives.
  R().create(Request(), [](const std::string& answer) {
    ShowNotice(TournamentCreateAnswerText(LeadingNumber(answer)));
    RequestTournaments();
    if (R().requestNextGame) R().requestNextGame();
  });
  // True means that the request went out, not that the host accepted it; the host's verdict comes
  // later as a notice.
  return true;
}

}  // namespace qv
