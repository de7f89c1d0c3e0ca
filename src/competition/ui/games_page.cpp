/*
 * Turns the lobby's session events into a sorted list from which the user joins or watches a game.
 * Each event brings only an id; the session is looked up through the front's hooks and then goes
 * either into rows_, which is shown, or into held_, which waits for an invitation, a start or a
 * ladder challenge. A row's index in rows_ is also its index in the tree, so a change to rows_
 * must be followed by Refill before a tree index is used again. Clicks, activations and menu
 * choices all end in StartJoin, while a resumed game and the game search call the front directly.
 */
#include "competition/ui/games_page.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

#include "app/text_table.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_pictures.h"
#include "competition/web_reply_fields.h"
#include "online/time_control.h"

namespace qv {
namespace {

// Text ids of the headings, left to right, one for each column of the list.
constexpr int kColumnTitles[kGameListColumns] = {58437, 58438, 58439, 58440, 49348, 49347};
// Tells Refill to select nothing. It is compared with the lobby's sessionId, not with row.session,
// which may itself be negative.
constexpr std::int32_t kNoSession = -1;
// The colour the skin greys a row with.
const QColor kGreyedText(128, 128, 128);

// The object name of a control: kJoinButton gives "control5463".
QString PageControl(int id) {
  return QStringLiteral("control%1").arg(id);
}

QString TableText(int id) {
  return QString::fromStdString(LoadText(id));
}

// The loaded text is itself the printf format, so it may hold at most two %s and no other
// conversions. A missing second argument becomes an empty string, since a null must not reach %s,
// and the result is cut at 255 bytes.
QString Format(int id, const char* a, const char* b = nullptr) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, LoadText(id).c_str(), a, b != nullptr ? b : "");
  return QString::fromUtf8(buffer);
}

// Held back until someone invites the user: a private session of another
// user, not in progress (a lesson counts as not in progress).
bool HeldAsPrivate(const ListedSession& listed, bool own) {
  const bool lesson = (listed.row.flags & kSessionLesson) != 0;
  // The user's own session passes whatever its flags, so a host sees the private game he made. A
  // private game of others appears once it is in progress, but a private lesson in progress stays
  // held.
  return listed.row.isPrivate && !own && (!listed.inProgress || lesson);
}

// Ladder games wait for the ladder's lists, which this room has not: they
// are held unless in progress.
bool HeldAsLadder(const ListedSession& listed, bool own) {
  const bool lesson = (listed.row.flags & kSessionLesson) != 0;
  return (listed.row.flags & kSessionLadder) != 0 && !own && (!listed.inProgress || lesson);
}

// While a resume is pending no row counts as the user's own, even the active one. A private row
// then needs the stored resume id or an invitation to be shown.
bool OwnActiveSession(const SessionRow& row) {
  const CompetitionFront& front = TheCompetitionFront();
  const bool resuming = front.resumePending && front.resumePending();
  return row.session == FrontActiveSession() && !resuming;
}

}  // namespace

GamesPage::GamesPage(bool serviceMode, QWidget* parent)
    : QWidget(parent), serviceMode_(serviceMode) {
  setObjectName("gamesPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 5, 0, 4);
  list_ = new QTreeWidget(this);
  list_->setObjectName(PageControl(kGamesListControl));
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Qt must not sort the items itself: they would move away from the rows_ entries with the same
  // index, and the buttons would act on another session.
  list_->setSortingEnabled(false);
  list_->setAllColumnsShowFocus(true);
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  list_->setColumnCount(kGameListColumns);
  QStringList titles;
  for (int id : kColumnTitles)
    titles << TableText(id);
  list_->setHeaderLabels(titles);
  // The header reports sectionClicked, which drives ClickColumn, only for clickable sections.
  list_->header()->setSectionsClickable(true);
  list_->header()->setStretchLastSection(true);
  for (int column = 0; column < kGameListColumns; ++column)
    list_->setColumnWidth(column, 100);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  join_ = new QPushButton("Join", this);
  join_->setObjectName(PageControl(kJoinButton));
  watch_ = new QPushButton("Watch", this);
  watch_->setObjectName(PageControl(kWatchButton));
  join_->setEnabled(false);
  watch_->setEnabled(false);
  buttons->addWidget(join_);
  buttons->addSpacing(20);
  buttons->addWidget(watch_);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  connect(join_, &QPushButton::clicked, this, [this] { JoinSelected(false); });
  connect(watch_, &QPushButton::clicked, this, [this] { JoinSelected(true); });
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ClickColumn(c); });
  // Clearing and filling the tree also changes the selection, at moments when tree and rows_ do
  // not match yet. Those signals are dropped, so code that refills calls UpdateButtons itself when
  // the selected row may have changed.
  connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (!refilling_) UpdateButtons();
  });
  connect(list_, &QTreeWidget::itemActivated, this,
          [this](QTreeWidgetItem* item, int) { Activate(list_->indexOfTopLevelItem(item)); });
  connect(list_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ContextMenu(at); });
  DrawSortImages();
  Refill(kNoSession);
}

GamesPage::~GamesPage() = default;

// Looks among the shown rows only, by the lobby's sessionId; a held session gives -1 just as an
// unknown one does.
int GamesPage::IndexOfSession(std::int32_t sessionId) const {
  for (int i = RowCount() - 1; i >= 0; --i)
    if (rows_[static_cast<std::size_t>(i)].row.sessionId == sessionId) return i;
  return -1;
}

bool GamesPage::Invited(std::int32_t session) const {
  return std::find(invited_.begin(), invited_.end(), session) != invited_.end();
}

int GamesPage::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = list_->selectedItems();
  return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.front());
}

// An index outside the list is ignored, because topLevelItem returns null for it.
void GamesPage::SelectRow(int index) {
  if (QTreeWidgetItem* item = list_->topLevelItem(index)) {
    list_->setCurrentItem(item);
    item->setSelected(true);
  }
}

// Gathers what the join, watch and grey rules need besides the row itself. It is worked out afresh
// at each call, since the front's state can change while the row does not.
JoinContext GamesPage::ContextOf(const ListedSession& listed) const {
  const CompetitionFront& front = TheCompetitionFront();
  JoinContext context;
  context.ownSession = front.readyForOnlinePlay && front.readyForOnlinePlay() &&
                       listed.row.session == FrontActiveSession();
  // Without a record of the user the rating check runs against a default one, so ratingCheck is
  // set either way.
  PlayerInfoRecord own;
  if (front.ownPlayerRecord && front.ownPlayerRecord(own))
    context.ratingCheck = CheckChallengeRating(listed.row, own);
  else
    context.ratingCheck = CheckChallengeRating(listed.row, PlayerInfoRecord{});
  context.scheduledTournamentSession =
      front.isScheduledTournamentSession && front.isScheduledTournamentSession();
  return context;
}

// Goes by the opponent's rating, not by the inProgress flag. OpenGames is the remainder, so of
// five rows with two rated opponents, two count as in progress and three as open.
int GamesPage::GamesInProgress() const {
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const ListedSession& l) {
    return l.row.opponentRating != 0;
  }));
}

int GamesPage::OpenGames() const {
  return RowCount() - GamesInProgress();
}

void GamesPage::AddSession(std::int32_t sessionId) {
  const CompetitionFront& front = TheCompetitionFront();
  if (!front.listedSession) return;
  std::optional<ListedSession> listed = front.listedSession(sessionId);
  if (!listed) return;
  // A session listed twice is updated instead.
  if (IndexOfSession(sessionId) >= 0) {
    UpdateSession(sessionId);
    return;
  }
  // A held copy is dropped first and the session judged anew, so it cannot end up in both lists.
  held_.erase(std::remove_if(held_.begin(), held_.end(),
                             [&](const ListedSession& h) { return h.row.sessionId == sessionId; }),
              held_.end());
  const bool own = OwnActiveSession(listed->row);
  const bool resuming = front.resumePending && front.resumePending();
  // A session's own id may be any value, negative ones too.
  const std::optional<std::int32_t> stored =
      front.storedResumeSession ? front.storedResumeSession() : std::nullopt;
  // Two things let a private session through at once: it is the stored game being resumed, or its
  // invitation came before the session was listed.
  if (HeldAsPrivate(*listed, own)) {
    if ((resuming && stored == listed->row.session) || Invited(listed->row.session))
      Insert(*listed);
    else
      held_.push_back(*listed);
  } else if (HeldAsLadder(*listed, own)) {
    // Held sessions stay within reach of the ladder: ChallengeFromLadder reads them through HeldAt
    // when it looks for a waiting game.
    held_.push_back(*listed);
  } else {
    Insert(*listed);
  }
  // A resumed game waits for its session: once it is listed, it is joined,
  // by the player who did not make it again, and once.
  const bool joining = front.pendingCommand && front.pendingCommand() != 0;
  if (resuming && stored && *stored != FrontActiveSession() && !joining && front.startJoinRoom) {
    // All shown rows are searched, not just the one added, so a stored session that was listed
    // earlier is still found at the next addition.
    for (const ListedSession& shown : rows_)
      if (shown.row.session == *stored) {
        // The session remade for a resume has no password.
        front.startJoinRoom(*stored, false, {});
        break;
      }
  }
}

// Expects a session that is not in rows_ yet, as it does not look for duplicates. The selection is
// remembered by id, because sorting in the new row can shift the index of the selected one.
void GamesPage::Insert(const ListedSession& listed) {
  const std::int32_t keep = SelectedRow() >= 0
                                ? rows_[static_cast<std::size_t>(SelectedRow())].row.sessionId
                                : kNoSession;
  rows_.push_back(listed);
  Refill(keep);
  // With nothing selected, the first row in sort order is taken, which need not be the one just
  // added.
  if (SelectedRow() < 0 && RowCount() > 0) {
    SelectRow(0);
    UpdateButtons();
  }
  if (rowShown) rowShown(listed);
  if (rowsChanged) rowsChanged();
}

void GamesPage::RemoveSession(std::int32_t sessionId) {
  const auto heldBefore = held_.size();
  held_.erase(std::remove_if(held_.begin(), held_.end(),
                             [&](const ListedSession& h) { return h.row.sessionId == sessionId; }),
              held_.end());
  // A session is in one list at most, so if held_ shrank there is no row to take out.
  if (held_.size() == heldBefore) {
    const int index = IndexOfSession(sessionId);
    if (index >= 0) {
      const int selected = SelectedRow();
      // The id is read before the erase, while the indexes still hold. With row 4 selected and row
      // 2 removed, the selected session moves to index 3 and Refill finds it again by id.
      const std::int32_t keep = selected >= 0 && selected != index
                                    ? rows_[static_cast<std::size_t>(selected)].row.sessionId
                                    : kNoSession;
      rows_.erase(rows_.begin() + index);
      Refill(keep);
      // The selected row went: the first row takes its place, as when the
      // first row comes into an empty list, so a game listed meanwhile can
      // be joined without a click on it first.
      if (SelectedRow() < 0 && RowCount() > 0) SelectRow(0);
    }
  }
  // Refill's own selection signals were dropped, so the buttons are set here; on an emptied list
  // both go off.
  UpdateButtons();
  if (rowsChanged) rowsChanged();
}

void GamesPage::UpdateSession(std::int32_t sessionId) {
  const CompetitionFront& front = TheCompetitionFront();
  if (!front.listedSession) return;
  std::optional<ListedSession> listed = front.listedSession(sessionId);
  if (!listed) return;
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->row.sessionId != sessionId) continue;
    // The held row takes the new values but keeps what it was listed with.
    SessionRow& row = it->row;
    const SessionRow kept = row;
    row = listed->row;
    row.isPrivate = kept.isPrivate;
    row.competitionId = kept.competitionId;
    row.session = kept.session;
    row.invitationShown = kept.invitationShown;
    row.invited = kept.invited;
    it->inProgress = listed->inProgress;
    it->isOpen = listed->isOpen;
    const bool lesson = (row.flags & kSessionLesson) != 0;
    // Once a held game is in progress neither holding rule applies, so it moves to the shown rows.
    // A lesson stays held, as both rules treat it as not started.
    if (it->inProgress && !lesson) {
      // A copy is needed because the erase destroys the element the iterator points to.
      const ListedSession shown = *it;
      held_.erase(it);
      Insert(shown);
    }
    return;
  }
  const int index = IndexOfSession(sessionId);
  // A session the lobby announced before it knew all of it was passed
  // over then: it is listed now.
  if (index < 0) {
    AddSession(sessionId);
    return;
  }
  {
    // A shown row takes everything from the lobby, its private flag included, except the two
    // invitation marks, which are carried over from the old row. It is not tested for holding
    // again, so a row once shown stays until it is removed. The reference must end before Refill,
    // whose sort moves the elements.
    ListedSession& shown = rows_[static_cast<std::size_t>(index)];
    const SessionRow kept = shown.row;
    shown = *listed;
    shown.row.invitationShown = kept.invitationShown;
    shown.row.invited = kept.invited;
  }
  const int selected = SelectedRow();
  Refill(selected >= 0 ? rows_[static_cast<std::size_t>(selected)].row.sessionId : kNoSession);
  UpdateButtons();
  if (rowsChanged) rowsChanged();
}

// Takes the session's own id, row.session, unlike the add, remove and update events, which use the
// lobby's sessionId.
void GamesPage::ShowInvitedSession(std::int32_t session) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->row.session != session) continue;
    it->row.invited = 1;
    if ((it->row.flags & kSessionLadder) != 0) return;  // the ladder's rule still holds it
    const ListedSession shown = *it;
    held_.erase(it);
    Insert(shown);
    return;
  }
  // The session is not held: it may be unlisted so far or already shown. The id is noted once and
  // stays noted, so AddSession lets the session through whenever it is listed later.
  if (!Invited(session)) invited_.push_back(session);
}

// The same session stays selected under its new index, so the buttons need no update.
void GamesPage::ClickColumn(int column) {
  sort_ = ClickSortColumn(sort_, column);
  DrawSortImages();
  const int selected = SelectedRow();
  Refill(selected >= 0 ? rows_[static_cast<std::size_t>(selected)].row.sessionId : kNoSession);
}

// The sort column's header shows its direction; the others no picture.
void GamesPage::DrawSortImages() {
  const QImage up = CompetitionPicture(kPictureSortUp);
  const QImage down = CompetitionPicture(kPictureSortDown);
  QTreeWidgetItem* header = list_->headerItem();
  for (int c = 0; c < kGameListColumns; ++c) {
    const int image = SortImageOfColumn(sort_, c);
    // The empty icon matters: it wipes the arrow from the column that was sorted before.
    header->setIcon(c, image == 1   ? QIcon(QPixmap::fromImage(up))
                       : image == 2 ? QIcon(QPixmap::fromImage(down))
                                    : QIcon());
  }
}

// Sorts the rows and shows them again, keeping the selected session.
void GamesPage::Refill(std::int32_t keepSelected) {
  // The stable sort keeps rows that compare equal in their previous order, so a refill does not
  // shuffle them and a new row, appended last, lands after its equals. Sorting rows_ itself is
  // what keeps its indexes equal to the tree's.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [this](const ListedSession& a, const ListedSession& b) {
                     return CompareSessionRows(a.row, b.row, sort_) < 0;
                   });
  // Stays set until the selection is restored, so the list's signals do not reach UpdateButtons
  // halfway through.
  refilling_ = true;
  list_->clear();
  for (const ListedSession& listed : rows_) {
    const auto texts = GameListTexts(listed.row, std::string());
    QStringList columns;
    for (const std::string& text : texts)
      columns << QString::fromStdString(text);
    auto* item = new QTreeWidgetItem(columns);
    item->setData(0, Qt::UserRole, listed.row.sessionId);
    if (SessionRowGreyed(listed, ContextOf(listed)))
      for (int c = 0; c < kGameListColumns; ++c)
        item->setForeground(c, kGreyedText);
    list_->addTopLevelItem(item);
  }
  // The sort may have moved the session, so its index is looked up again; a session that is gone
  // leaves nothing selected.
  const int index = keepSelected != kNoSession ? IndexOfSession(keepSelected) : -1;
  if (index >= 0) SelectRow(index);
  refilling_ = false;
}

// Both buttons go off first, so they stay off when no row is selected.
void GamesPage::UpdateButtons() {
  join_->setEnabled(false);
  watch_->setEnabled(false);
  const int index = SelectedRow();
  if (index < 0) return;
  const ListedSession& listed = rows_[static_cast<std::size_t>(index)];
  const JoinContext context = ContextOf(listed);
  join_->setEnabled(CanJoinSession(listed, context));
  watch_->setEnabled(CanWatchSession(listed, context));
}

void GamesPage::JoinSelected(bool spectator) {
  const int index = SelectedRow();
  if (index < 0) return;
  // Watching is not stopped here, and only the value 1 stops joining.
  if (!spectator && FrontInTournamentArea() == 1) return;  // tournament games join elsewhere
  StartJoin(rows_[static_cast<std::size_t>(index)].row, spectator);
}

// Works on the remembered copy of a row, not on the tree's selection. Activate, ContextMenu or
// OfferGameHostedBy must have set it first; being a copy, it survives a refill in between.
void GamesPage::JoinSelectedSessionRow(bool spectator) {
  StartJoin(selectedSessionRow_, spectator);
}

// Searches the shown rows in their order and takes the first match; held sessions are not offered.
// The pointer returned leads into rows_ and is good only until the rows next change.
const ListedSession* GamesPage::OfferGameHostedBy(
    std::uint16_t playerId, const std::function<std::uint16_t(const SessionRow&)>& hostOf) {
  const auto hosted = std::find_if(rows_.begin(), rows_.end(), [&](const ListedSession& listed) {
    return hostOf(listed.row) == playerId;
  });
  if (hosted == rows_.end()) return nullptr;
  // The rating check refuses only a simultaneous exhibition here; an ordinary game is offered
  // whatever the check says.
  if ((hosted->row.flags & kSessionSimul) != 0 && ContextOf(*hosted).ratingCheck != 0)
    return nullptr;
  selectedSessionRow_ = hosted->row;
  return &*hosted;
}

void GamesPage::StartJoin(const SessionRow& row, bool spectator) {
  if (!TheCompetitionFront().startJoinRoom) return;
  if (!row.isPrivate) {
    TheCompetitionFront().startJoinRoom(row.session, spectator, {});
    return;
  }
  // A private session admits with the secret its host was given and tells
  // the players it invites; the user types it (the box never blocks).
  auto* ask = new QInputDialog(this);
  ask->setObjectName(QStringLiteral("joinPassword"));
  ask->setAttribute(Qt::WA_DeleteOnClose);
  ask->setWindowTitle(QStringLiteral("Insert password"));
  ask->setLabelText(QStringLiteral("Password:"));
  ask->setTextEchoMode(QLineEdit::Password);
  // The limit is applied again to the answer, so a text of 20 characters would be passed on as its
  // first 16 even if no edit field was found here.
  if (auto* edit = ask->findChild<QLineEdit*>()) edit->setMaxLength(kJoinPasswordLength);
  // The dialog is answered after this method has returned, when the row behind the reference may
  // be gone, so the id is copied for the handler.
  const std::int32_t session = row.session;
  // Fires only when the dialog is accepted; cancelling starts nothing. The front's hook is tested
  // again because it is called at a later time.
  connect(ask, &QInputDialog::textValueSelected, this, [session, spectator](const QString& text) {
    CompetitionFront& front = TheCompetitionFront();
    if (front.startJoinRoom)
      front.startJoinRoom(session, spectator, text.left(kJoinPasswordLength).toStdString());
  });
  ask->open();
}

// Joining comes before watching when both are possible. If neither is, the row is still remembered
// as the selected session row. An item that is not in the list arrives as -1 and is ignored.
void GamesPage::Activate(int index) {
  if (index < 0 || index >= RowCount()) return;
  const ListedSession& listed = rows_[static_cast<std::size_t>(index)];
  selectedSessionRow_ = listed.row;
  const JoinContext context = ContextOf(listed);
  if (CanJoinSession(listed, context))
    JoinSelectedSessionRow(false);
  else if (CanWatchSession(listed, context))
    JoinSelectedSessionRow(true);
}

void GamesPage::ContextMenu(const QPoint& at) {
  QTreeWidgetItem* item = list_->itemAt(at);
  if (item == nullptr) return;
  const int index = list_->indexOfTopLevelItem(item);
  const ListedSession& listed = rows_[static_cast<std::size_t>(index)];
  const SessionRow& row = listed.row;
  // Copied before the menu opens, so the choice applies to the session that was clicked even if
  // the list changes meanwhile.
  selectedSessionRow_ = row;
  const JoinContext context = ContextOf(listed);
  const bool lesson = (row.flags & kSessionLesson) != 0;
  const bool simul = (row.flags & kSessionSimul) != 0;
  // Host and opponent are turned into White and Black. A side with rating 0 shows as "?": with the
  // host White at 1500 and no opponent rating, the item names the host and then "?".
  const char* white = row.hostPlaysWhite ? row.hostName : row.opponentName;
  const char* black = row.hostPlaysWhite ? row.opponentName : row.hostName;
  const int whiteRating = row.hostPlaysWhite ? row.hostRating : row.opponentRating;
  const int blackRating = row.hostPlaysWhite ? row.opponentRating : row.hostRating;
  QMenu menu(this);
  menu.setObjectName("gamesMenu");
  if (!lesson) {
    QAction* view = menu.addAction(
        Format(1207, whiteRating != 0 ? white : "?", blackRating != 0 ? black : "?"));
    view->setData(kCommandWatchSelectedSession);
    view->setEnabled(CanWatchSession(listed, context));
  }
  // A lesson's wording wins over a simultaneous exhibition's when both flags are set.
  QAction* join = menu.addAction(Format(lesson ? 59578 : simul ? 59572 : 1220, row.hostName));
  join->setData(kCommandJoinSelectedSession);
  join->setEnabled(CanJoinSession(listed, context));
  // The menu runs its own event loop, in which lobby events can change rows_. The references taken
  // above must not be used after it; only the chosen action and the copied row are.
  QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at));
  if (chosen == nullptr) return;
  JoinSelectedSessionRow(chosen->data().toInt() == kCommandWatchSelectedSession);
}

// Lets the search decide over the shown rows and then carries the decision out. True means a game
// is being joined or created; false means the user goes on waiting for one.
bool GamesPage::FindGameForChoice(const GetGameChoice& choice, bool quiet) {
  CompetitionFront& front = TheCompetitionFront();
  // Held sessions are left out, so the search cannot pick a private game the user was not invited
  // to.
  std::vector<SessionRow> rows;
  rows.reserve(rows_.size());
  for (const ListedSession& listed : rows_)
    rows.push_back(listed.row);
  const std::vector<SearchingPlayer> players =
      front.searchingPlayers ? front.searchingPlayers() : std::vector<SearchingPlayer>{};
  GameSearchContext context;
  context.lanMode = !serviceMode_;
  context.activeSession = FrontActiveSession();
  context.hasOwnPlayer = front.ownPlayer && front.ownPlayer(context.ownName, context.ownAddress);
  context.maxPlayerNumber = 16;
  // The qualifier is needed: inside the class the plain name finds this method and hides the free
  // function.
  const GameSearchResult found = qv::FindGameForChoice(rows, players, choice, context);
  switch (found.action) {
    case GameSearchResult::Action::kJoinRow:
      if (front.startJoinRoom) front.startJoinRoom(found.session, false, {});
      if (front.setPlayerStats) front.setPlayerStats(0, 0, 2, 0);
      return true;
    case GameSearchResult::Action::kCreate:
      if (front.setJoinGameFlag) front.setJoinGameFlag(false);
      if (front.setSpectating) front.setSpectating(false);
      CreateSessionThroughFront(found.create, serviceMode_);
      return true;
    // No game was found or made. The join flag is cleared in either case, but a quiet search
    // leaves the status, the refresh and the player's published choice alone.
    case GameSearchResult::Action::kPublishSearch:
      if (front.setJoinGameFlag) front.setJoinGameFlag(false);
      if (!quiet) {
        if (front.setStatus) front.setStatus(8, 1);
        if (front.requestRefresh) front.requestRefresh(true);
        if (front.setPlayerStats)
          front.setPlayerStats(choice.gameType, choice.mode, choice.wantsWhite, choice.variantType);
      }
      return false;
  }
  return false;
}

// The count comes first so that RestoreColumnWidths can refuse a text written for another number
// of columns.
std::string GamesPage::ColumnWidths() const {
  std::string text = std::to_string(kGameListColumns);
  for (int c = 0; c < kGameListColumns; ++c)
    text += " " + std::to_string(list_->columnWidth(c));
  return text;
}

void GamesPage::RestoreColumnWidths(const std::string& text) {
  std::istringstream in(text);
  int count = 0;
  if (!(in >> count) || count != kGameListColumns) return;
  // The widths are read and checked in full before the first is applied, so one that is missing,
  // negative or above 4000 leaves all columns as they were. Text after the last width is ignored.
  int widths[kGameListColumns];
  for (int& width : widths)
    if (!(in >> width) || width < 0 || width > 4000) return;
  for (int c = 0; c < kGameListColumns; ++c)
    list_->setColumnWidth(c, widths[c]);
}

}  // namespace qv
