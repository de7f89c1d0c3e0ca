/*
 * Runs the tool window that lists the lobby's players, the friends and the ignored. A refresh
 * takes the online players from the community front, derives the two listed pages from them and
 * replaces the rows of three models; a proxy per page sorts those rows for its view. A row number
 * from a view counts in the proxy's order and is mapped back before a player is read. Commands act
 * through the front's hooks, which may be unset and are tested before use. Closing hides the
 * window, and creating another destroys the one before.
 */
#include "community/ui/player_list.h"

#include <QCloseEvent>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "app/command_ids.h"
#include "board/panels/panel_hooks.h"
#include "community/online_list_cache.h"
#include "community/reward_levels.h"
#include "community/ui/all_players_page.h"
#include "community/ui/player_icons.h"
#include "community/ui/private_chat_windows.h"
#include "community/ui/stats_windows.h"
#include "platform/gui_thread.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The order is that of the column cases in data(), so a new column needs a title here, a case
// there and a higher kPlayerColumns.
constexpr const char* kColumnTitles[kPlayerColumns] = {" ", "Player", "Rating", "Status"};
// Indexed by the lobby state, from 0 for "Idle" to 6 for "Offline". ActivateRow and PlayerMenu
// test states by number, so reordering these texts would part them from those tests.
constexpr const char* kStateTexts[] = {"Idle",     "Playing",     "Teaching", "Viewing",
                                       "Learning", "Challenging", "Offline"};

// A QPointer, because the window has a Qt parent: if the owner deletes it first, the pointer turns
// null by itself and ThePlayerList reports no window.
QPointer<PlayerListWindow>& OpenPlayerList() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<PlayerListWindow> window;
  return window;
}

// "%d:%d:%d:%d:%d" of the five ratings; " " for a player without any.
QString RatingsText(const PlayerRowKey& key) {
  if (!key.hasRatings) return QStringLiteral(" ");
  // Each arg() fills the lowest numbered place still open, so the calls must stay in rating order:
  // 1500, 1400, 0, 0, 0 gives "1500:1400:0:0:0".
  return QStringLiteral("%1:%2:%3:%4:%5")
      .arg(key.ratings[0])
      .arg(key.ratings[1])
      .arg(key.ratings[2])
      .arg(key.ratings[3])
      .arg(key.ratings[4]);
}

// The Online Players page greys the players the user ignores; the Friends and
// Ignored pages those who are offline.
bool Greyed(PlayerPage page, const PlayerRowKey& key) {
  if (page == PlayerPage::kOnline) return (key.flags & kPlayerRowIgnored) != 0;
  return key.state == kLobbyStateOffline;
}

// The rows of the Friends or Ignored page: the online row of each listed
// player, or an offline row for one who is not there. Without the lists,
// the online rows that carry the mark.
std::vector<LobbyPlayer> ListRows(const std::vector<LobbyPlayer>& online,
                                  const std::function<PlayerNames()>& listed, std::int32_t mark) {
  std::vector<LobbyPlayer> rows;
  if (!listed) {
    std::copy_if(online.begin(), online.end(), std::back_inserter(rows),
                 [mark](const LobbyPlayer& p) { return (p.key.flags & mark) != 0; });
    return rows;
  }
  // The result keeps the list's own order, one row for each entry; the sorting is left to the
  // page's proxy.
  for (const auto& [name, address] : listed()) {
    auto found = std::find_if(online.begin(), online.end(), [&](const LobbyPlayer& p) {
      // The service's lists name a player without an address.
      return CompareNoCase(p.key.name, name) == 0 && (address.empty() || p.address == address);
    });
    if (found != online.end()) {
      // The online row is copied whole, with its live id, state and ratings, and with the flags it
      // has.
      rows.push_back(*found);
      continue;
    }
    // This row holds just what the list knows. The mark is set so that PlayerMenu offers
    // "Unignore" or "Remove" for a player who is away too.
    LobbyPlayer offline;
    offline.address = address;
    offline.key.name = name;
    offline.key.state = kLobbyStateOffline;
    offline.key.flags = mark;
    rows.push_back(std::move(offline));
  }
  return rows;
}

QString WithName(const char* format, const std::string& name) {
  // The name goes in as the last step, so a "%1" inside a player's name is not expanded again.
  return QString::fromLatin1(format).arg(QString::fromStdString(name));
}

}  // namespace

const char* PlayerStateText(int state) {
  // Seven texts make 0 to 6 valid; -1 or 7 gives the empty string, never a null pointer, so data()
  // can pass the result straight to QString.
  if (state < 0 || state >= static_cast<int>(std::size(kStateTexts))) return "";
  return kStateTexts[state];
}

// --- rows ---

PlayerRowsModel::PlayerRowsModel(PlayerPage page, QObject* parent)
    : QAbstractTableModel(parent), page_(page) {}

int PlayerRowsModel::rowCount(const QModelIndex& parent) const {
  // The table is flat. Under a valid parent it must report no rows, or the tree view would take
  // each row for a parent with the whole list below it.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PlayerRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kPlayerColumns;
}

QVariant PlayerRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const PlayerRowKey& key = Row(index.row()).key;
  // Asked for each cell, so a greyed player is grey across the whole row; an empty variant leaves
  // the colour to the view.
  if (role == Qt::ForegroundRole)
    return Greyed(page_, key) ? QVariant(QColor(120, 118, 114)) : QVariant();
  // The status icon: reward stars, relation and what the player is doing.
  if (role == Qt::DecorationRole && index.column() == 0) {
    const QIcon icon = page_ == PlayerPage::kOnline
                           ? PlayerIcon(PlayerIconIndex(key.flags, key.state, key.rewardPoints))
                           : FriendIcon(FriendIconIndex(key.state, key.rewardPoints));
    // Without an icon the cell gets no decoration at all, and the text columns are unaffected.
    return icon.isNull() ? QVariant() : QVariant(icon);
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0:
      return QStringLiteral(" ");
    case 1:
      return QString::fromStdString(key.name);
    case 2:
      return RatingsText(key);
    case 3:
      return QString::fromLatin1(PlayerStateText(key.state));
    default:
      return {};
  }
}

QVariant PlayerRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kPlayerColumns)
    return {};
  return QString::fromLatin1(kColumnTitles[section]);
}

void PlayerRowsModel::SetRows(std::vector<LobbyPlayer> rows) {
  // The reset tells the proxy and the view to drop their indexes into the old rows. Replacing the
  // vector outside this pair would leave the proxy mapping to rows that may no longer exist.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

int PlayerRowsModel::FriendCount() const {
  // Counts by the mark alone, whatever the state, so it means friends online just for the Online
  // Players model, where RefreshPlayers uses it.
  return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const LobbyPlayer& p) {
    return (p.key.flags & kPlayerRowFriend) != 0;
  }));
}

// The comparators keep the groups whatever the direction; the proxy turns
// the order round for a descending sort, so the answer is turned round
// for it here.
bool PlayerRowsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto* model = static_cast<const PlayerRowsModel*>(sourceModel());
  const PlayerRowKey& a = model->Row(left.row()).key;
  const PlayerRowKey& b = model->Row(right.row()).key;
  const bool ascending = sortOrder() == Qt::AscendingOrder;
  const ListSortState state{left.column(), ascending ? 1 : 0};
  const int order = model->Page() == PlayerPage::kOnline ? ComparePlayerRows(a, b, state)
                                                         : CompareFriendRows(a, b, state);
  // For a descending sort Qt puts L before R when lessThan(R, L) holds. Say the comparator wants
  // friend F before stranger N in either direction: Qt asks lessThan(N, F), the order is above 0,
  // the answer is true and F stays first. Equal rows give false both ways, as a sort needs.
  return ascending ? order < 0 : order > 0;
}

// --- the window ---

PlayerListWindow::PlayerListWindow(QWidget* parent, bool serviceMode) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Player List");
  setMinimumSize(400, 190);
  tabs_ = new QTabWidget(this);
  // Tab positions are not PlayerPage values: All Players sits at tab 1, while kFriends, which is 1
  // as a page, is tab 2. Don't index the tabs with a page.
  tabs_->addTab(MakePage(PlayerPage::kOnline), serviceMode ? "Online Players" : "Players");
  // The players directory belongs to the online service's web side.
  allPlayers_ = new AllPlayersPage(tabs_, serviceMode);
  tabs_->addTab(allPlayers_, "All Players");
  // Tab 1 is the All Players page just added, so this call has to follow its addTab.
  tabs_->setTabEnabled(1, serviceMode);
  tabs_->addTab(MakePage(PlayerPage::kFriends), "Friends");
  tabs_->addTab(MakePage(PlayerPage::kIgnored), "Ignored");
  playersLabel_ = new QLabel("Players Online: 0", this);
  buddiesLabel_ = new QLabel("Buddies Online: 0", this);
  auto* labels = new QHBoxLayout;
  labels->addWidget(playersLabel_);
  labels->addStretch(1);
  labels->addWidget(buddiesLabel_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 5, 2, 0);
  layout->addWidget(tabs_);
  layout->addLayout(labels);
}

// Builds model, proxy and view for one page under the same array index, the page's enum value. It
// needs tabs_ to exist, since that is the view's parent.
QWidget* PlayerListWindow::MakePage(PlayerPage page) {
  const int i = static_cast<int>(page);
  models_[i] = new PlayerRowsModel(page, this);
  proxies_[i] = new PlayerRowsProxy(this);
  proxies_[i]->setSourceModel(models_[i]);
  // Keeps the proxy sorted by the chosen column when SetRows replaces the rows, so a refresh needs
  // no new sort call.
  proxies_[i]->setDynamicSortFilter(true);
  views_[i] = new QTreeView(tabs_);
  static constexpr const char* kViewNames[] = {"onlinePlayersList", "friendsList", "ignoredList"};
  views_[i]->setObjectName(kViewNames[i]);
  views_[i]->setRootIsDecorated(false);
  // The size is set to the full strip of cells; at the style's default icon size the wide icons
  // would be shrunk.
  views_[i]->setIconSize(page == PlayerPage::kOnline ? QSize(45, 15) : QSize(30, 15));
  views_[i]->setModel(proxies_[i]);
  views_[i]->setSelectionMode(QAbstractItemView::SingleSelection);
  views_[i]->setEditTriggers(QAbstractItemView::NoEditTriggers);
  QHeaderView* header = views_[i]->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // The view's own sorting is not switched on; a click goes through ClickColumn, which sets both
  // the indicator and the proxy.
  connect(header, &QHeaderView::sectionClicked, this,
          [this, page](int column) { ClickColumn(page, column); });
  views_[i]->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(views_[i], &QTreeView::customContextMenuRequested, this, [this, page](const QPoint& at) {
    QTreeView* view = View(page);
    const QModelIndex index = view->indexAt(at);
    if (!index.isValid()) return;
    QMenu* menu = PlayerMenu(page, index.row(), this);
    if (menu == nullptr) return;
    // popup() returns at once, so the menu outlives this handler and has to free itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view->viewport()->mapToGlobal(at));
  });
  connect(views_[i], &QAbstractItemView::activated, this,
          [this, page](const QModelIndex& index) { ActivateRow(page, index.row()); });
  // sort_ starts as column 1 ascending, so each page opens sorted by the Player column with the
  // arrow to match.
  header->setSortIndicator(sort_[i].column, Qt::AscendingOrder);
  proxies_[i]->sort(sort_[i].column, Qt::AscendingOrder);
  return views_[i];
}

void PlayerListWindow::ClickColumn(PlayerPage page, int column) {
  const int i = static_cast<int>(page);
  // sort_ is the state that counts. The header arrow and the proxy are both set from it here and
  // must change together, or the arrow would show another order than the rows have.
  sort_[i] = ClickSortColumn(sort_[i], column);
  const Qt::SortOrder order = sort_[i].ascending != 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
  views_[i]->header()->setSortIndicator(sort_[i].column, order);
  proxies_[i]->sort(sort_[i].column, order);
}

void PlayerListWindow::OnListCacheRefresh(int code) {
  // Other refresh codes are ignored, since the cache serves more lists than this page.
  if (code == kRefreshPlayersPage) {
    allPlayers_->FillFromCache();
  } else if (code == kRefreshPlayersPageCount) {
    allPlayers_->SetPageCount(TheOnlineListCache().PageCountOf("players"));
  }
}

void PlayerListWindow::RefreshPlayers() {
  const CommunityFront& front = TheCommunityFront();
  std::vector<LobbyPlayer> online =
      front.lobbyPlayers ? front.lobbyPlayers() : std::vector<LobbyPlayer>{};
  // Both listed pages are built while the online rows are still here; the move into the first
  // model below empties that vector.
  std::vector<LobbyPlayer> friends = ListRows(online, front.friendPlayers, kPlayerRowFriend);
  std::vector<LobbyPlayer> ignored = ListRows(online, front.ignoredPlayers, kPlayerRowIgnored);
  Model(PlayerPage::kOnline)->SetRows(std::move(online));
  Model(PlayerPage::kFriends)->SetRows(std::move(friends));
  Model(PlayerPage::kIgnored)->SetRows(std::move(ignored));
  // The labels are read back from the model, so they count the rows just set.
  PlayerRowsModel* rows = Model(PlayerPage::kOnline);
  playersLabel_->setText(QStringLiteral("Players Online: %1").arg(rows->rowCount()));
  buddiesLabel_->setText(QStringLiteral("Buddies Online: %1").arg(rows->FriendCount()));
}

// Looks the id up in the rows of the last refresh, so a newcomer must be in them before this is
// called; an unknown id does nothing.
void PlayerListWindow::OnPlayerArrived(std::uint16_t id) {
  const PlayerRowsModel* rows = Model(PlayerPage::kOnline);
  for (int i = 0; i < rows->rowCount(); ++i) {
    const LobbyPlayer& player = rows->Row(i);
    if (player.id != id) continue;
    if ((player.key.flags & kPlayerRowFriend) == 0) return;
    // insert() reports false for an id already in the set, which makes a repeated arrival silent
    // until OnPlayerLeft erases the id.
    if (!announced_.insert(id).second) return;
    const CommunityFront& front = TheCommunityFront();
    if (front.showToast) front.showToast(player.key.name + " is here", kFriendToastMs);
    if (front.playSound) front.playSound(CommunitySound::kFriendArrived);
    return;
  }
}

void PlayerListWindow::ActivateRow(PlayerPage page, int row) {
  // The row is the one on screen. A row out of range maps to an invalid index and ends the call.
  const QModelIndex source = Proxy(page)->mapToSource(Proxy(page)->index(row, 0));
  if (!source.isValid()) return;
  // A copy, since a reference into the model would dangle once a refresh replaces the rows.
  const LobbyPlayer player = Model(page)->Row(source.row());
  const CommunityFront& front = TheCommunityFront();
  // The own row is tested before the state, so the user's profile opens even while he is playing.
  if (front.ownUserName && CompareNoCase(front.ownUserName(), player.key.name) == 0) {
    ShowStatsWindow(parentWidget(), player);
    return;
  }
  const int state = player.key.state;
  // States 0, 3, 4 and 5 go on to the challenge; 1, 2 and 6 stop here.
  if (state != 0 && (state < 3 || state > 5)) return;
  if (front.inTournamentArea && front.inTournamentArea()) {
    if (front.showOnlineMessage) front.showOnlineMessage(kTournamentAreaChallengeText);
    return;
  }
  // 0xFFFF is the id of a player who is not connected, and no challenge goes out for it.
  if (player.id != 0xFFFF && front.challengePlayer) front.challengePlayer(player.id);
}

// Returns a new menu owned by the given parent, or null when the row is not there. Its commands
// hold copies of the player's data, not the row number, which a refresh may give to another player
// while the menu is open.
QMenu* PlayerListWindow::PlayerMenu(PlayerPage page, int row, QWidget* parent) {
  const QModelIndex source = Proxy(page)->mapToSource(Proxy(page)->index(row, 0));
  if (!source.isValid()) return nullptr;
  const LobbyPlayer player = Model(page)->Row(source.row());
  const CommunityFront& front = TheCommunityFront();
  auto* menu = new QMenu(parent);
  const std::string& name = player.key.name;
  QAction* profile = menu->addAction(WithName("View Profile for %1", name));
  connect(profile, &QAction::triggered, this,
          [this, player] { ShowStatsWindow(parentWidget(), player); });
  if (front.ownUserName && CompareNoCase(front.ownUserName(), name) == 0) return menu;
  QAction* challenge = menu->addAction(WithName("Challenge %1", name));
  // The hook is tested here and not when the command fires: a disabled action cannot be triggered.
  challenge->setEnabled(player.id != 0xFFFF && front.canChallenge && front.challengePlayer &&
                        front.canChallenge(player.id));
  connect(challenge, &QAction::triggered, this,
          [id = player.id] { TheCommunityFront().challengePlayer(id); });
  const bool isFriend = (player.key.flags & kPlayerRowFriend) != 0;
  // The front changes its lists first, then the refresh rebuilds the pages, so the row moves at
  // once.
  const auto refresh = [this] { RefreshPlayers(); };
  QAction* ignore = menu->addAction(
      WithName((player.key.flags & kPlayerRowIgnored) != 0 ? "Unignore %1" : "Ignore %1", name));
  ignore->setEnabled(static_cast<bool>(front.toggleIgnore));
  connect(ignore, &QAction::triggered, this, [player, refresh] {
    TheCommunityFront().toggleIgnore(player.key.name, player.address);
    refresh();
  });
  QAction* buddy = menu->addAction(
      WithName(isFriend ? "Remove %1 from Buddy List" : "Add %1 to Buddy List", name));
  buddy->setEnabled(static_cast<bool>(front.toggleFriend));
  connect(buddy, &QAction::triggered, this, [this, player, isFriend, refresh] {
    // A new friend who is here already is not announced as arriving.
    if (!isFriend && player.id != 0xFFFF) announced_.insert(player.id);
    TheCommunityFront().toggleFriend(player.key.name, player.address);
    refresh();
  });
  QAction* chat = menu->addAction("Private chat");
  chat->setEnabled(page != PlayerPage::kIgnored && player.id != 0xFFFF &&
                   static_cast<bool>(front.sendPrivateChat));
  connect(chat, &QAction::triggered, this,
          [player] { OpenPrivateChat(player.id, player.key.name, player.address, false); });
  // The player's listed game: watched (a lesson is not), or joined.
  const PlayerListedGame game = front.gameOfPlayer ? front.gameOfPlayer(name) : PlayerListedGame{};
  // Without a listed game neither command is added, unlike those above, which are shown greyed.
  if (game.found && front.joinGameOfPlayer) {
    if (!game.lesson) {
      QAction* watch = menu->addAction("Watch the game");
      watch->setEnabled(game.canWatch);
      connect(watch, &QAction::triggered, this,
              [name] { TheCommunityFront().joinGameOfPlayer(name, true); });
    }
    QAction* join =
        menu->addAction(game.lesson ? WithName("Join %1's lesson!", name) : "Accept challenge");
    join->setEnabled(game.canJoin);
    connect(join, &QAction::triggered, this,
            [name] { TheCommunityFront().joinGameOfPlayer(name, false); });
  }
  if (front.serviceMode && front.serviceMode() && front.inviteToClan) {
    // Not for a player who is busy starting or playing a game.
    QAction* invite = menu->addAction(WithName("Invite %1 to join your clan", name));
    // States 1 and 2 are the busy ones; the two hook tests come last, so canInviteToClan is not
    // called for a player already ruled out.
    invite->setEnabled(player.id != 0xFFFF && player.key.state != 1 && player.key.state != 2 &&
                       front.canInviteToClan && front.canInviteToClan(name));
    connect(invite, &QAction::triggered, this,
            [player] { TheCommunityFront().inviteToClan(player.id, player.key.name); });
  }
  return menu;
}

void PlayerListWindow::closeEvent(QCloseEvent* e) {
  // The event is refused so that Qt leaves the closing to the call below, and the rows and the
  // announced ids stay for the next showing.
  e->ignore();
  HideClosedToolWindow(this, kPlayerListSlot, kCommandToolWindow23);
}

void PlayerListWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kPlayerListSlot, this, false);
}

void PlayerListWindow::resizeEvent(QResizeEvent*) {
  StoreToolWindowPlace(kPlayerListSlot, this, true);
}

PlayerListWindow* ThePlayerList() {
  return OpenPlayerList().data();
}

void CreatePlayerList(QWidget* owner, bool serviceMode) {
  // The old window goes first, so the slot and the shared pointer never stand for two windows.
  DestroyPlayerList();
  auto* window = new PlayerListWindow(owner, serviceMode);
  OpenPlayerList() = window;
  RegisterWindow(kPlayerListSlot, window);
  // The fixed place is used when the layout holds none for this slot.
  if (!PlaceWindowFromLayout(window, kPlayerListSlot)) window->setGeometry(10, 10, 300, 400);
  window->RefreshPlayers();
}

void DestroyPlayerList() {
  // The profile windows are given this window's parent, not the window itself, so deleting it
  // would not close them.
  CloseStatsWindows();
  delete OpenPlayerList().data();
  OpenPlayerList() = nullptr;
}

}  // namespace qv
