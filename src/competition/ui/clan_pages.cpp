/*
 * Shows the clan list, one clan's members and the create and modify dialogs, all drawn from one
 * shared `TheClanList()`. Replies from the host are merged into that list first, and the open
 * windows are then rebuilt from it, so windows hold ids and row copies rather than records.
 * Actions such as joining or banishing go through `SendClanAction`, which reports the outcome and
 * asks for the list again; nothing is changed locally beforehand. `OwnClanId()` and `InfoClanId()`
 * say which clan is the user's and which one the info window shows.
 */
#include "competition/ui/clan_pages.h"

#include <strings.h>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "shell/main_frame.h"

namespace qv {

namespace {

// Both the League page and the info window ask again at this interval, in milliseconds.
constexpr int kClanListRefreshMs = 60000;
// Longest name and description handed to `ClanTextToSend`. The name edit also stops typing at the
// same length.
constexpr int kClanNameSent = 29;
constexpr int kClanDescriptionSent = 254;

const char* const kClanHeaders[kClanColumns] = {"Name", "Members", "Points", "Value"};
const char* const kMemberHeaders[kClanMemberColumns] = {"Name", "Status", "Points", "Games"};

ClanWebRequests& Web() {
  return TheClanWebRequests();
}

// A function that is not set reads as "not in the area", so the buttons stay usable. The helpers
// below treat unset functions alike: an empty name, no message, nobody online.
bool ClanInArea() {
  return Web().inTournamentArea && Web().inTournamentArea();
}

std::string ClanOwnName() {
  return Web().ownName ? Web().ownName() : std::string();
}

void ClanNotice(const std::string& text) {
  if (Web().showMessage) Web().showMessage(text);
}

// Without an `ask` function the question counts as not confirmed: `yes` is dropped and never run.
void ClanAsk(const std::string& text, std::function<void()> yes) {
  if (Web().ask) Web().ask(text, std::move(yes));
}

bool ClanIsOnline(const std::string& name) {
  return Web().isOnline && Web().isOnline(name);
}

// Replaces every "%s" with the same value, which lets one text name a player several times. The
// search goes on behind the inserted value, so a "%s" inside a name is not expanded again. With
// "Could not invite %s to your clan." and the name "a%sb", the match is at 17 and the next search
// starts at 21; starting at 17 again would never end.
std::string FillName(std::string text, const std::string& value) {
  for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at)) {
    text.replace(at, 2, value);
    at += value.size();
  }
  return text;
}

// The guarded pointer turns null by itself when the window is destroyed, so users test `isNull()`
// before touching it.
QPointer<ClanInfoWindow>& ClanInfoPointer() {
  static QPointer<ClanInfoWindow> window;
  return window;
}

// Pages add themselves in their constructor and are not taken out again. A destroyed page leaves a
// null entry, which `RefillWindows` skips.
std::vector<QPointer<LeaguePage>>& LeaguePages() {
  static std::vector<QPointer<LeaguePage>> pages;
  return pages;
}

// The serial of the latest clan action: only its answer is shown.
int& ClanRequestSerial() {
  static int serial = 0;
  return serial;
}

// Sends an action through send, whose answer is read as the action's.
void SendClanAction(ClanAction action, const std::string& actionName,
                    const std::function<void(ClanReply)>& send) {
  // An empty `send` leaves the serial as it is, so an action still waiting keeps its place as the
  // latest.
  if (!send) return;
  // The callback keeps its own copy of the number. If action 4 is followed by action 5 before its
  // answer arrives, that answer compares 4 with 5 and is read as no longer the latest.
  const int serial = ++ClanRequestSerial();
  send([action, actionName, serial](const std::string& answer) {
    // Looked up when the answer arrives, not when the action is sent, as the list may have been
    // merged in between.
    const ClanRecord* own = OwnClanRecord();
    const ClanActionOutcome out = ReadClanActionReply(action, answer, serial == ClanRequestSerial(),
                                                      actionName, own ? own->name : "");
    // An incomplete answer shows nothing and does not refresh the list.
    if (out.incomplete) return;
    if (!out.text.empty()) ClanNotice(out.text);
    // Reached for older actions as well as the latest: whatever notice is shown, the host may have
    // changed the clans.
    RequestClans();
  });
}

// Redraws from the shared list without asking the host, so it must run after the merge and after
// `OwnClanId()` is set.
void RefillWindows() {
  for (const QPointer<LeaguePage>& page : LeaguePages())
    if (!page.isNull()) page->Rebuild();
  if (!ClanInfoPointer().isNull()) ClanInfoPointer()->Fill();
}

}  // namespace

// Created on first use, so it can be filled and read in any order at start-up. The functions may
// be empty, which is why callers test them before calling.
ClanWebRequests& TheClanWebRequests() {
  static ClanWebRequests requests;
  return requests;
}

CClanList& TheClanList() {
  static CClanList list;
  return list;
}

// -1 means the user has no clan. `TakeClansReply` works it out again from the merged list after
// each list reply.
std::int32_t& OwnClanId() {
  static std::int32_t id = -1;
  return id;
}

// The clan the info window was last opened for. It is kept after the window closes, so this id
// alone does not prove that a window is open.
std::int32_t& InfoClanId() {
  static std::int32_t id = -1;
  return id;
}

// Null without a clan, or when the list has no record with that id. The pointer leads into the
// shared list: work that runs later takes the id or name from it and not the pointer.
const ClanRecord* OwnClanRecord() {
  return OwnClanId() < 0 ? nullptr : TheClanList().FindById(OwnClanId());
}

ClanInfoWindow* OpenClanInfoWindow() {
  return ClanInfoPointer().data();
}

// Does nothing unless the user is known to be logged in; an unset `loggedIn` counts as logged out.
// The answer updates shared state rather than a particular page, so it may arrive after the page
// that asked is gone.
void RequestClans() {
  if (!Web().list || !(Web().loggedIn && Web().loggedIn())) return;
  Web().list([](const std::string& answer) { TakeClansReply(answer); });
}

// An unreadable reply leaves the list and the windows as they were. Otherwise the order matters:
// merge, find the own clan in the merged list, then redraw.
void TakeClansReply(const std::string& reply) {
  std::optional<ClansReply> read = ReadClansReply(reply);
  if (!read) return;
  TheClanList().Merge(std::move(read->clans));
  OwnClanId() = OwnClanIdOf(TheClanList());
  // The own clan's members come by a separate info reply, so they are asked for after each list
  // reply. The clan chat is told of them in `TakeClanInfoReply`.
  if (OwnClanId() >= 0 && Web().info) {
    const std::int32_t own = OwnClanId();
    Web().info(own, [](const std::string& answer) { TakeClanInfoReply(answer); });
  }
  RefillWindows();
  // Without a clan the clan chat loses its members.
  if (OwnClanId() < 0 && Web().clanChat) Web().clanChat(true);
}

// Serves both the own clan and the clan on show, since the reply names its clan. The members are
// stored first. If the window has moved from clan 7 to clan 9, a late reply for 7 still updates
// the list but does not redraw the window.
void TakeClanInfoReply(const std::string& reply) {
  const std::optional<ClanInfoReply> read = ReadClanInfoReply(reply);
  if (!read || !TakeClanMembers(TheClanList(), *read)) return;
  if (read->clanId == InfoClanId() && !ClanInfoPointer().isNull()) ClanInfoPointer()->Fill();
  if (read->clanId == OwnClanId() && Web().clanChat) Web().clanChat(true);
}

// Sends the join without asking for anyone's approval; `JoinOrLeaveClan` comes here only for a
// clan with no members.
void JoinClan(std::int32_t clanId) {
  const ClanRecord* own = OwnClanRecord();
  // A manager of two or more must hand over his rights first. With `memberCount` 1 he is alone,
  // leaves nobody without a manager, and may go on.
  if (own != nullptr && ClanMemberIsManager(*own, ClanOwnName()) && own->memberCount >= 2) {
    ClanNotice(
        "Joining another clan implies leaving your previous clan. As a clan manager, you can't "
        "leave until you entrust your management rights to another clan member.");
    return;
  }
  ClanNotice("Joining clan, please wait!");
  if (!ClanInfoPointer().isNull()) ClanInfoPointer()->close();
  SendClanAction(ClanAction::kJoin, "", [clanId](ClanReply done) {
    if (Web().join) Web().join(clanId, std::move(done));
  });
}

// Chooses by the clan's state: a member is asked whether to leave, an empty clan is joined at
// once, and any other clan sends the user to its manager. Unknown ids, such as the -1 of an empty
// selection, and the tournament area end it silently.
void JoinOrLeaveClan(std::int32_t clanId) {
  const ClanRecord* clan = TheClanList().FindById(clanId);
  if (clan == nullptr || ClanInArea()) return;
  const std::string own = ClanOwnName();
  if (clan->isMember) {
    if (ClanMemberIsManager(*clan, own) && clan->memberCount >= 2) {
      ClanNotice(
          "As a clan manager, you can't leave until you entrust your management rights to "
          "another clan member.");
      return;
    }
    // The id is captured instead of the record, because the list can be merged while the question
    // or the request is waiting.
    ClanAsk(FillName("Are you sure you want to leave the %s clan?", clan->name), [clanId] {
      ClanNotice("Leaving clan, please wait!");
      SendClanAction(ClanAction::kLeave, "", [clanId](ClanReply done) {
        if (Web().leave) Web().leave(clanId, std::move(done));
      });
    });
    return;
  }
  if (clan->memberCount == 0) {
    JoinClan(clanId);
    return;
  }
  const std::string manager = clan->manager;
  // No join request goes to the host on this path. The user can only be put in touch with the
  // manager, who then invites him.
  if (ClanIsOnline(manager)) {
    ClanAsk(
        FillName("To join this clan, you need to contact %s to approve or reject your request.\n%s "
                 "is currently online. Do you want to send him/her a private message?\n",
                 manager),
        [manager] {
          if (Web().privateMessage) Web().privateMessage(manager);
        });
  } else {
    ClanNotice(
        FillName("To join this clan, you need to contact %s to approve or reject your "
                 "request.\n\n%s is currently offline. Try to contact another clan member "
                 "and find out when could %s be available.\n",
                 manager));
  }
}

// True only for the manager of the own clan, outside the tournament area, and for a player who is
// not yet a member.
bool CanInviteToOwnClan(const std::string& name) {
  const ClanRecord* own = OwnClanRecord();
  return own != nullptr && !ClanInArea() && ClanMemberIsManager(*own, ClanOwnName()) &&
         ClanHasMember(*own, name) == nullptr;
}

// Asks the host first and calls `sendInvitation` with the clan id only if it agrees. This does not
// go through `SendClanAction`, so the invitation neither takes a serial nor refreshes the list.
void InviteToOwnClan(const std::string& name,
                     std::function<void(std::int32_t clanId)> sendInvitation) {
  const ClanRecord* own = OwnClanRecord();
  if (own == nullptr || !Web().invite) return;
  const std::int32_t clanId = own->id;
  Web().invite(clanId, name,
               [clanId, name, send = std::move(sendInvitation)](const std::string& answer) {
                 // A positive number is success. `atoi` gives 0 for an empty or non-numeric
                 // answer, which therefore counts as a refusal and shows the general text.
                 const int code = std::atoi(answer.c_str());
                 if (code > 0) {
                   if (send) send(clanId);
                   return;
                 }
                 ClanNotice(code == -13 ? "You are not the manager of this clan."
                                        : FillName("Could not invite %s to your clan.", name));
               });
}

// Keeps at most one info window: a visible one for the same clan stays, any other is closed and
// replaced.
void OpenClanInfo(std::int32_t clanId) {
  if (clanId < 0) return;
  if (clanId == InfoClanId() && !ClanInfoPointer().isNull() && ClanInfoPointer()->isVisible())
    return;
  // Must be set before the window is built, because its constructor calls `Fill`, which reads this
  // id.
  InfoClanId() = clanId;
  if (!ClanInfoPointer().isNull()) ClanInfoPointer()->close();
  auto* info = new ClanInfoWindow(TheMainFrame());
  info->setAttribute(Qt::WA_DeleteOnClose);
  // Stored before `Request`, so that the reply finds the new window through the pointer. Until
  // then the window shows what the shared list already holds.
  ClanInfoPointer() = info;
  info->show();
  info->Request();
}

void RunCreateClanDialog(QWidget* parent) {
  // Exactly `kClanExperienceGames` games are enough; the check is skipped when no `ratedGames`
  // function is set.
  if (Web().ratedGames && Web().ratedGames() < kClanExperienceGames) {
    ClanNotice("You're not experienced enough (100 online rated games played) to create a clan!");
    return;
  }
  const ClanRecord* own = OwnClanRecord();
  // Same rule as in `JoinClan`: a manager who is the sole member may create a new clan.
  if (own != nullptr && ClanMemberIsManager(*own, ClanOwnName()) && own->memberCount >= 2) {
    ClanNotice(
        "Creating a new clan implies leaving your previous clan. As a clan manager, you can't "
        "leave until you entrust your management rights to another clan member.");
    return;
  }
  ClanDialog dialog(parent, false);
  dialog.exec();
}

void RunModifyClanDialog(QWidget* parent) {
  if (OwnClanRecord() == nullptr) return;
  ClanDialog dialog(parent, true);
  dialog.exec();
}

// --- the League page ---

LeaguePage::LeaguePage(QWidget* parent) : QWidget(parent) {
  setObjectName("leaguePage");
  // Registered so that replies redraw this page through `RefillWindows`, whoever asked for them.
  LeaguePages().push_back(this);
  auto* layout = new QVBoxLayout(this);
  list_ = MakeCompetitionList(this, kLeagueListControl, kClanHeaders, kClanColumns);
  ShowSortState(list_, sort_);
  layout->addWidget(list_, 1);
  join_ = MakeCompetitionButton(this, "Join this clan", kClanJoinButton);
  info_ = MakeCompetitionButton(this, "View clan information", kClanInfoButton);
  layout->addLayout(CentredButtons({join_, info_}));
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ClickColumn(c); });
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  // Activating a row bypasses the disabled button, so the area check is repeated here.
  connect(list_, &QTreeWidget::itemActivated, this, [this] {
    if (!ClanInArea()) OpenInfo();
  });
  connect(join_, &QPushButton::clicked, this, [this] { JoinOrLeaveSelected(); });
  connect(info_, &QPushButton::clicked, this, [this] { OpenInfo(); });
  ConnectRowMenu(
      list_, this, [this](int row) { return RowMenu(row); },
      [this](int command) { MenuCommand(command); });
  // Points move as league games end: asked again every minute it shows.
  auto* refresh = new QTimer(this);
  refresh->setInterval(kClanListRefreshMs);
  // A hidden page skips its turn but the timer runs on, so requests resume by themselves once it
  // shows again.
  connect(refresh, &QTimer::timeout, this, [this] {
    if (isVisible()) Request();
  });
  refresh->start();
  // Shows the clans already known; the constructor does not ask the host.
  Rebuild();
}

void LeaguePage::Request() {
  RequestClans();
}

// Row n of the list widget is entry n of `rows_`, so the two must be filled in the same order.
// Gives -1 when nothing is selected.
std::int32_t LeaguePage::SelectedRowClan() const {
  const int row = CurrentListRow(list_);
  return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)]
                                                          : -1;
}

// Builds the rows anew in the current order and puts the selection back by clan id, since the row
// number may have changed. If the clan is gone, or none was selected, the first row is taken.
void LeaguePage::Rebuild() {
  const std::int32_t selected = SelectedRowClan();
  CClanList& clans = TheClanList();
  std::vector<const ClanRecord*> order;
  for (std::size_t i = 0; i < clans.Count(); ++i)
    order.push_back(clans.GetAt(i));
  // The stable sort keeps clans that compare equal in list order, so a refresh does not shuffle
  // them.
  std::stable_sort(order.begin(), order.end(), [&](const ClanRecord* a, const ClanRecord* b) {
    return CompareClanRows(*a, *b, sort_.column, sort_.ascending != 0) < 0;
  });
  // Clearing and filling would otherwise fire `currentItemChanged` while `rows_` and the list
  // disagree. As the signal is blocked, `UpdateButtons` has to be called by hand at the end.
  const QSignalBlocker quiet(list_);
  list_->clear();
  rows_.clear();
  const QColor inactive = palette().color(QPalette::Disabled, QPalette::Text);
  for (const ClanRecord* c : order) {
    const auto texts = ClanRowTexts(*c);
    auto* item = new QTreeWidgetItem(list_);
    for (int col = 0; col < kClanColumns; ++col)
      item->setText(col, QString::fromStdString(texts[static_cast<std::size_t>(col)]));
    // The own clan's row carries the member image.
    item->setData(0, Qt::UserRole, c->isMember ? 1 : 0);
    // Inactive clans are greyed in every column but can still be selected.
    if (!c->active) {
      for (int col = 0; col < kClanColumns; ++col)
        item->setForeground(col, inactive);
    }
    rows_.push_back(c->id);
  }
  int row = rows_.empty() ? -1 : 0;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i] == selected) row = static_cast<int>(i);
  if (row >= 0) list_->setCurrentItem(list_->topLevelItem(row));
  UpdateButtons();
}

void LeaguePage::ClickColumn(int column) {
  sort_ = ClickSortColumn(sort_, column);
  ShowSortState(list_, sort_);
  Rebuild();
}

// The join button doubles as the leave button; its text follows the selected clan's `isMember`,
// matching the branch `JoinOrLeaveClan` will take.
void LeaguePage::UpdateButtons() {
  const ClanRecord* c = TheClanList().FindById(SelectedRowClan());
  join_->setText(c != nullptr && c->isMember ? "Leave this clan" : "Join this clan");
  join_->setEnabled(c != nullptr && !ClanInArea());
  info_->setEnabled(c != nullptr && !ClanInArea());
}

void LeaguePage::JoinOrLeaveSelected() {
  // Forgets the clan of an earlier menu; the buttons act on the selected row instead.
  menuTarget_ = -1;
  JoinOrLeaveClan(SelectedRowClan());
  UpdateButtons();
}

void LeaguePage::OpenInfo() {
  menuTarget_ = -1;
  OpenClanInfo(SelectedRowClan());
}

// Remembers the clan's id, not its row: a refresh can re-sort the list while the menu is open, and
// the command must still reach the clan that was clicked. A row outside the list gives no menu.
std::unique_ptr<QMenu> LeaguePage::RowMenu(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  const ClanRecord* c = TheClanList().FindById(rows_[static_cast<std::size_t>(row)]);
  if (c == nullptr) return nullptr;
  menuTarget_ = c->id;
  const bool allowed = !ClanInArea();
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("leagueMenu");
  AddMenuCommand(*menu, c->isMember ? "Leave this clan" : "Join this clan", kClanMenuJoinOrLeave,
                 allowed);
  AddMenuCommand(*menu, "View clan info", kClanMenuInfo, allowed);
  return menu;
}

void LeaguePage::MenuCommand(int command) {
  // Taken and cleared at once, so one menu serves one command. The clan is then looked up again,
  // as it may have left the list meanwhile.
  const std::int32_t id = menuTarget_;
  menuTarget_ = -1;
  if (TheClanList().FindById(id) == nullptr) return;
  if (command == kClanMenuJoinOrLeave) {
    JoinOrLeaveClan(id);
    UpdateButtons();
  } else if (command == kClanMenuInfo) {
    // The window already showing that clan stays as it is.
    if (id == InfoClanId() && !ClanInfoPointer().isNull()) return;
    OpenClanInfo(id);
  }
}

// --- the Clan info window ---

ClanInfoWindow::ClanInfoWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("clanInfo");
  setWindowTitle("Clan info");
  auto* layout = new QVBoxLayout(this);
  foundation_ = new QLabel(this);
  foundation_->setObjectName(QStringLiteral("control%1").arg(kClanFoundationLabel));
  league_ = new QLabel(this);
  league_->setObjectName(QStringLiteral("control%1").arg(kClanLeagueLabel));
  league_->setWordWrap(true);
  layout->addWidget(foundation_);
  layout->addWidget(league_);
  list_ = MakeCompetitionList(this, kClanMembersControl, kMemberHeaders, kClanMemberColumns);
  ShowSortState(list_, sort_);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  chat_ = MakeCompetitionButton(this, "Clan chat", kClanChatButton);
  edit_ = MakeCompetitionButton(this, "Edit Clan Information", kClanEditButton);
  banish_ = MakeCompetitionButton(this, "Banish player", kClanBanishButton);
  manager_ = MakeCompetitionButton(this, "Make manager", kClanManagerButton);
  view_ = MakeCompetitionButton(this, "View player info", kClanViewPlayerButton);
  for (QPushButton* b : {chat_, edit_, banish_, manager_, view_})
    buttons->addWidget(b);
  layout->addLayout(buttons);
  resize(560, 420);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ClickColumn(c); });
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
  connect(chat_, &QPushButton::clicked, this, [] {
    if (Web().clanChat) Web().clanChat(false);
  });
  connect(edit_, &QPushButton::clicked, this, [this] {
    // The parent is fetched before closing and owns the dialog, because a window opened by
    // `OpenClanInfo` is deleted once closed.
    QWidget* owner = parentWidget();
    close();
    RunModifyClanDialog(owner);
  });
  connect(banish_, &QPushButton::clicked, this, [this] { AskAboutMember(true); });
  connect(manager_, &QPushButton::clicked, this, [this] { AskAboutMember(false); });
  connect(view_, &QPushButton::clicked, this, [this] {
    const std::string name = SelectedMember();
    if (Web().viewPlayer && !name.empty()) Web().viewPlayer(name);
  });
  auto* refresh = new QTimer(this);
  refresh->setInterval(kClanListRefreshMs);
  // Stops with the window, which owns the timer.
  connect(refresh, &QTimer::timeout, this, [this] { Request(); });
  refresh->start();
  Fill();
}

// Any number other than the four listed gives the view button.
QPushButton* ClanInfoWindow::Button(int control) const {
  switch (control) {
    case kClanChatButton:
      return chat_;
    case kClanEditButton:
      return edit_;
    case kClanBanishButton:
      return banish_;
    case kClanManagerButton:
      return manager_;
    default:
      return view_;
  }
}

void ClanInfoWindow::Request() {
  if (!Web().info || InfoClanId() < 0) return;
  // The callback captures no window; `TakeClanInfoReply` finds the current one, so closing this
  // window while waiting does no harm.
  Web().info(InfoClanId(), [](const std::string& answer) { TakeClanInfoReply(answer); });
}

std::string ClanInfoWindow::SelectedMember() const {
  const int row = CurrentListRow(list_);
  return row >= 0 && row < static_cast<int>(rows_.size())
             ? rows_[static_cast<std::size_t>(row)].entry.name
             : std::string();
}

// Rebuilds the texts and member rows from the shared list and asks for nothing. The selected name
// has to be read before the rows are cleared.
void ClanInfoWindow::Fill() {
  const std::string remembered = SelectedMember();
  const QSignalBlocker quiet(list_);
  list_->clear();
  rows_.clear();
  const ClanRecord* clan = TheClanList().FindById(InfoClanId());
  if (clan != nullptr) {
    const std::string date = Web().dateText ? Web().dateText(clan->foundedTime) : std::string();
    foundation_->setText(QString::fromStdString(ClanFoundationText(*clan, date)));
    league_->setText(QString::fromStdString(ClanLeagueText(*clan, date)));
    // Each row takes a copy of the member with his flags and online state as of now; a change of
    // presence shows at the next fill.
    for (const ClanMemberEntry& m : clan->members)
      rows_.push_back({m, ClanMemberFlags(*clan, m.name), ClanIsOnline(m.name)});
    std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) {
      return CompareClanMembers(a, b, sort_.column, sort_.ascending != 0) < 0;
    });
    for (const ClanMemberView& view : rows_) {
      const auto texts = ClanMemberTexts(view);
      auto* item = new QTreeWidgetItem(list_);
      for (int c = 0; c < kClanMemberColumns; ++c)
        item->setText(c, QString::fromStdString(texts[static_cast<std::size_t>(c)]));
    }
    chat_->setEnabled(clan->isMember);
    edit_->setEnabled(clan->manager == ClanOwnName());
  }
  int row = rows_.empty() ? -1 : 0;
  // The selection follows the member's name without regard to case. With nothing remembered the
  // loop does not run and the first row is selected.
  for (std::size_t i = 0; i < rows_.size() && !remembered.empty(); ++i)
    if (strcasecmp(rows_[i].entry.name.c_str(), remembered.c_str()) == 0) row = static_cast<int>(i);
  if (row >= 0) list_->setCurrentItem(list_->topLevelItem(row));
  UpdateButtons();
}

void ClanInfoWindow::ClickColumn(int column) {
  sort_ = ClickSortColumn(sort_, column);
  ShowSortState(list_, sort_);
  Fill();
}

void ClanInfoWindow::UpdateButtons() {
  // Switched off first, so that the early return for a missing clan or row leaves all three
  // disabled.
  banish_->setEnabled(false);
  manager_->setEnabled(false);
  view_->setEnabled(false);
  const ClanRecord* clan = TheClanList().FindById(InfoClanId());
  const int row = CurrentListRow(list_);
  if (clan == nullptr || row < 0 || row >= static_cast<int>(rows_.size())) return;
  const ClanMemberView& member = rows_[static_cast<std::size_t>(row)];
  const std::string own = ClanOwnName();
  // Viewing needs the member online as well as a `viewPlayer` function; it does not depend on who
  // manages the clan.
  view_->setEnabled(static_cast<bool>(Web().viewPlayer) && member.online);
  // The manager acts on the others, never on himself.
  const bool manages = ClanMemberIsManager(*clan, own);
  const bool self = strcasecmp(member.entry.name.c_str(), own.c_str()) == 0;
  banish_->setEnabled(manages && !self);
  manager_->setEnabled(manages && !self);
}

// True asks to banish, false to hand over the management. The callbacks hold copies of the name
// and clan id and not the window, so they do not depend on it staying open.
void ClanInfoWindow::AskAboutMember(bool banish) {
  const std::string name = SelectedMember();
  const std::int32_t clanId = OwnClanId();
  if (!name.empty()) {
    if (banish) {
      ClanAsk(FillName("Are you sure you want to banish %s from your clan?", name), [name, clanId] {
        ClanNotice("Banishing player, please wait!");
        SendClanAction(ClanAction::kBanish, name, [name, clanId](ClanReply done) {
          if (Web().banish) Web().banish(clanId, name, std::move(done));
        });
      });
    } else {
      ClanAsk(FillName("Are you sure you want to entrust your management rights to %s?", name),
              [name, clanId] {
                ClanNotice("Entrusting manager rights, please wait!");
                SendClanAction(ClanAction::kChangeManager, name, [name, clanId](ClanReply done) {
                  if (Web().changeManager) Web().changeManager(clanId, name, std::move(done));
                });
              });
    }
  }
  // Closes whatever the user answers, and also when no member was selected.
  close();
}

// --- Create My Clan and Modify Clan Information ---

ClanDialog::ClanDialog(QWidget* parent, bool modify) : QDialog(parent), modify_(modify) {
  setObjectName(modify ? "modifyClan" : "createClan");
  setWindowTitle(modify ? "Modify Clan Information" : "Create My Clan");
  auto* layout = new QVBoxLayout(this);
  const ClanRecord* own = OwnClanRecord();
  // When modifying, the name is a fixed label and `name_` stays null, so later code must check the
  // mode before using it.
  if (modify) {
    auto* name = new QLabel(QString::fromStdString(own ? own->name : std::string()), this);
    name->setObjectName("control5480");
    layout->addWidget(name);
  } else {
    layout->addWidget(new QLabel("Type your clan's name:", this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("control%1").arg(kClanNameEdit));
    name_->setMaxLength(kClanNameSent);
    layout->addWidget(name_);
  }
  layout->addWidget(new QLabel("Type your clan's description:", this));
  description_ = new QPlainTextEdit(this);
  description_->setObjectName(QStringLiteral("control%1").arg(kClanDescriptionEdit));
  if (modify && own != nullptr)
    description_->setPlainText(QString::fromStdString(own->description));
  layout->addWidget(description_, 1);
  auto* buttons = new QHBoxLayout;
  send_ = new QPushButton(modify ? "Modify Clan Info" : "Create My Clan", this);
  send_->setObjectName(QStringLiteral("control%1").arg(kClanSendButton));
  send_->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("control7");
  buttons->addStretch(1);
  buttons->addWidget(send_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(send_, &QPushButton::clicked, this, [this] { Send(); });
  // Closes with -1, distinct from the result of `accept()`, and sends nothing.
  connect(cancel, &QPushButton::clicked, this, [this] { done(-1); });
  if (name_ != nullptr) name_->setFocus();
  resize(360, 240);
}

// True means that the action was handed on and the dialog closed, not that the host agreed: the
// outcome comes later through `SendClanAction`. False leaves the dialog open with the text still
// in it.
bool ClanDialog::Send() {
  const std::string description =
      ClanTextToSend(description_->toPlainText().toStdString(), kClanDescriptionSent);
  if (modify_) {
    const ClanRecord* own = OwnClanRecord();
    if (own == nullptr) return false;
    const std::int32_t clanId = own->id;
    ClanNotice("Modifying clan info, please wait!");
    SendClanAction(ClanAction::kModify, "", [clanId, description](ClanReply done) {
      if (Web().modify) Web().modify(clanId, description, std::move(done));
    });
    accept();
    return true;
  }
  const std::string name = ClanTextToSend(name_->text().toStdString(), kClanNameSent);
  // Catches an empty name as well as one of spaces only, such as "   ", after the text has been
  // prepared for sending.
  if (name.find_first_not_of(' ') == std::string::npos) {
    ClanNotice("Your clan must have a name!");
    return false;
  }
  ClanNotice("Creating clan, please wait!");
  // Name and description are captured by value, since the dialog is on its way out when the answer
  // comes.
  SendClanAction(ClanAction::kCreate, "", [name, description](ClanReply done) {
    if (Web().create) Web().create(name, description, std::move(done));
  });
  accept();
  return true;
}

}  // namespace qv
