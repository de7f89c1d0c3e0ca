/*
 * Shows one lobby player in two tool windows: his title, ratings and results, and behind the
 * Details button his result in each variant. ShowRow is the centre of both: construction, updates
 * of the player and the buddy and ignore buttons end there, and the stats window hands its row on
 * to an open variants window. Windows() holds the shared pointers by which the functions find the
 * two, which keeps each to a single instance. What the windows need from the program comes through
 * the callbacks of TheCommunityFront(), which may be unset and are tested before they are called.
 */
#include "community/ui/stats_windows.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <array>

#include "community/reward_levels.h"
#include "community/ui/player_icons.h"
#include "community/ui/player_list.h"
#include "community/ui/private_chat_windows.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// Indexed by rating category, so the order must be that of key.ratings and stats.categories in a
// player's row: index 2 names the third rating and the third result "Standard".
constexpr const char* kCategoryNames[kRatingCategories] = {"Bullet", "Blitz", "Standard",
                                                           "Variants", "Correspondence"};
// The key.state value that ShowRow treats as absent: Chat and Details are off for it, while the
// buddy and ignore buttons do not depend on it.
constexpr int kOfflineState = 6;

// QPointers, because a parent widget may destroy a window without passing through the functions
// here; the pointer then turns null by itself and the tests for an open window still hold.
struct StatsWindows {
  QPointer<OnlineStatsWindow> stats;
  QPointer<VariantsDetailsWindow> variants;
};

// The GUI thread's alone (checked in the check build).
StatsWindows& Windows() {
  QV_ASSERT_GUI_THREAD();
  static StatsWindows windows;
  return windows;
}

// An unset callback counts as no service, so the title then reads "N/A" and stars and points stay
// away.
bool ServiceMode() {
  const auto& service = TheCommunityFront().serviceMode;
  return service && service();
}

// The object name is what Field() searches by.
QLabel* NamedLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

// The other list's mark goes when a player joins one of the two lists: a
// friend is never ignored and the reverse.
void ToggleMark(LobbyPlayer& row, std::int32_t mark, std::int32_t other) {
  // The xor both sets and clears. Only when it has set the mark is the other one cleared; when it
  // takes the mark away the other stays as it was, so un-ignoring a player does not make him a
  // friend.
  row.key.flags ^= mark;
  if ((row.key.flags & mark) != 0) row.key.flags &= ~other;
}

}  // namespace

// --- variant rows ---

int VariantRowsModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent asks for the children of a cell, and a cell has none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int VariantRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant VariantRowsModel::data(const QModelIndex& index, int role) const {
  // Row() uses at(), which throws past the end, so the row number is checked here first.
  if (!index.isValid() || role != Qt::DisplayRole || index.row() >= rowCount()) return {};
  const VariantRowKey& row = Row(index.row());
  if (index.column() == 0) return QString::fromStdString(row.name);
  return QString::fromStdString(ResultText({row.wins, row.draws, row.losses}));
}

QVariant VariantRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral("Variant") : QStringLiteral("W:D:L");
}

void VariantRowsModel::SetRows(std::vector<VariantRowKey> rows) {
  // The reset pair must enclose the assignment: it makes the proxy and the view drop their indexes
  // into the old rows, which may be more than the new ones.
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// Both indexes belong to the source model, so their rows go to Row() without mapping.
bool VariantRowsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const auto* model = static_cast<const VariantRowsModel*>(sourceModel());
  const bool ascending = sortOrder() == Qt::AscendingOrder;
  const int order = CompareVariantRows(model->Row(left.row()), model->Row(right.row()),
                                       ListSortState{left.column(), ascending ? 1 : 0});
  // CompareVariantRows is given the direction, but for a descending sort Qt's proxy also swaps the
  // arguments: to learn whether A goes before B it asks lessThan(B, A). If A belongs first,
  // comparing B with A gives a positive order, and the test for > 0 answers true. With < 0 in both
  // cases a descending list would come out reversed.
  return ascending ? order < 0 : order > 0;
}

// --- Variants Details ---

VariantsDetailsWindow::VariantsDetailsWindow(QWidget* parent, const LobbyPlayer& row)
    : QWidget(parent, Qt::Tool) {
  setWindowTitle("Variants Details");
  setMinimumSize(410, 160);
  model_ = new VariantRowsModel(this);
  proxy_ = new VariantRowsProxy(this);
  proxy_->setSourceModel(model_);
  list_ = new QTreeView(this);
  list_->setObjectName("control5632");
  list_->setRootIsDecorated(false);
  list_->setModel(proxy_);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The widths need the model set above: without one the header has no sections to size.
  list_->setColumnWidth(0, 220);
  list_->setColumnWidth(1, 110);
  QHeaderView* header = list_->header();
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  // The view's own sorting is not enabled, so ClickColumn is what sorts the list after a click.
  connect(header, &QHeaderView::sectionClicked, this, [this](int column) { ClickColumn(column); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 5, 0, 0);
  layout->addWidget(list_);
  ShowRow(row);
}

// The rows are replaced first and then sorted by sort_, so the column and direction chosen by the
// user survive a change of player. The selection returns to the top row as sorted.
void VariantsDetailsWindow::ShowRow(const LobbyPlayer& row) {
  model_->SetRows(VariantResultRows(row.stats));
  const Qt::SortOrder order = sort_.ascending != 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
  list_->header()->setSortIndicator(sort_.column, order);
  proxy_->sort(sort_.column, order);
  list_->setCurrentIndex(proxy_->index(0, 0));
}

void VariantsDetailsWindow::ClickColumn(int column) {
  // The new state follows from the old one and the clicked column. Arrow and proxy are both set
  // from it, or the header would show an order the list does not have.
  sort_ = ClickSortColumn(sort_, column);
  const Qt::SortOrder order = sort_.ascending != 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
  list_->header()->setSortIndicator(sort_.column, order);
  proxy_->sort(sort_.column, order);
}

void VariantsDetailsWindow::closeEvent(QCloseEvent* e) {
  // Not deleted under its own close event: later, once it is hidden.
  e->accept();
  // Cleared now and not when the deferred delete runs: until then the pointer would still name the
  // closing window, and OpenDetails would open nothing.
  Windows().variants = nullptr;
  deleteLater();
}

// --- Online Stats ---

OnlineStatsWindow::OnlineStatsWindow(QWidget* parent, const LobbyPlayer& row)
    : QWidget(parent, Qt::Tool) {
  setWindowTitle("Online Stats");
  auto* info = new QGroupBox("Player Info", this);
  auto* infoGrid = new QGridLayout(info);
  name_ = NamedLabel(info, "control5426");
  title_ = NamedLabel(info, "control5431");
  status_ = NamedLabel(info, "control5430");
  pointsLabel_ = new QLabel("Reward points:", info);
  points_ = NamedLabel(info, "control5432");
  infoGrid->addWidget(new QLabel("Player Name:", info), 0, 0);
  infoGrid->addWidget(name_, 0, 1);
  infoGrid->addWidget(new QLabel("Player Title:", info), 1, 0);
  infoGrid->addWidget(title_, 1, 1);
  star_ = NamedLabel(info, "control5594");
  infoGrid->addWidget(star_, 1, 2);
  infoGrid->addWidget(new QLabel("Status:", info), 2, 0);
  infoGrid->addWidget(status_, 2, 1);
  infoGrid->addWidget(pointsLabel_, 3, 0);
  infoGrid->addWidget(points_, 3, 1);

  auto* ratings = new QGroupBox("Ratings / Matches Info", this);
  auto* grid = new QGridLayout(ratings);
  grid->addWidget(new QLabel("Ratings:", ratings), 0, 1);
  grid->addWidget(new QLabel("W:D:L", ratings), 0, 2);
  static constexpr std::array<const char*, kRatingCategories> kRatingIds = {
      "control5427", "control5428", "control5429", "control5436", "control5441"};
  // These names do not ascend with the category: the Standard result, index 2, is control5437,
  // while Bullet at index 0 is control5438. Sorting the list would give labels the wrong names.
  static constexpr std::array<const char*, kRatingCategories> kResultIds = {
      "control5438", "control5439", "control5437", "control5440", "control5443"};
  // Grid row 0 holds the headings, so category i goes to row i + 1: Bullet to row 1,
  // Correspondence to row 5, and the Details button to row 6.
  for (int i = 0; i < kRatingCategories; ++i) {
    grid->addWidget(new QLabel(kCategoryNames[i], ratings), i + 1, 0);
    ratings_[i] = NamedLabel(ratings, kRatingIds[static_cast<std::size_t>(i)]);
    results_[i] = NamedLabel(ratings, kResultIds[static_cast<std::size_t>(i)]);
    grid->addWidget(ratings_[i], i + 1, 1);
    grid->addWidget(results_[i], i + 1, 2);
  }
  details_ = new QPushButton("Details", ratings);
  grid->addWidget(details_, kRatingCategories + 1, 2);

  chat_ = new QPushButton("Chat", this);
  buddy_ = new QPushButton(this);
  ignore_ = new QPushButton(this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(chat_);
  buttons->addWidget(buddy_);
  buttons->addWidget(ignore_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(info);
  layout->addWidget(ratings);
  layout->addLayout(buttons);

  // The handlers read row_ at the time of the click, so they act on the player shown then, not on
  // the one the window was made for.
  connect(details_, &QPushButton::clicked, this, [this] { OpenDetails(); });
  connect(chat_, &QPushButton::clicked, this,
          [this] { OpenPrivateChat(row_.id, row_.key.name, row_.address, false); });
  connect(buddy_, &QPushButton::clicked, this, [this] {
    const auto& toggle = TheCommunityFront().toggleFriend;
    if (!toggle) return;
    toggle(row_.key.name, row_.address);
    // The marks are changed on a copy taken before the list refresh and shown after it, so the
    // window ends with the new marks whatever the refresh did to row_ meanwhile.
    LobbyPlayer row = row_;
    ToggleMark(row, kPlayerRowFriend, kPlayerRowIgnored);
    if (PlayerListWindow* list = ThePlayerList()) list->RefreshPlayers();
    ShowRow(row);
  });
  connect(ignore_, &QPushButton::clicked, this, [this] {
    const auto& toggle = TheCommunityFront().toggleIgnore;
    if (!toggle) return;
    toggle(row_.key.name, row_.address);
    LobbyPlayer row = row_;
    ToggleMark(row, kPlayerRowIgnored, kPlayerRowFriend);
    if (PlayerListWindow* list = ThePlayerList()) list->RefreshPlayers();
    ShowRow(row);
  });
  // Comes last because it writes to the labels and buttons made above.
  ShowRow(row);
}

bool OnlineStatsWindow::IsOwnRow() const {
  const auto& own = TheCommunityFront().ownPlayerId;
  // The id 0xFFFF is never the user's own, even if the callback should return that same value.
  return row_.id != 0xFFFF && own && own() == row_.id;
}

void OnlineStatsWindow::ShowRow(const LobbyPlayer& row) {
  // Stored first, since IsOwnRow() below reads row_ and not the argument.
  row_ = row;
  name_->setText(QString::fromStdString(row.key.name));
  for (int i = 0; i < kRatingCategories; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // A player whose ratings are not known yet shows none, as in the
    // Player List, rather than a rating of 0.
    ratings_[i]->setText(row.key.hasRatings ? QString::number(row.key.ratings[at]) : QString());
    results_[i]->setText(QString::fromStdString(ResultText(row.stats.categories[at])));
  }
  status_->setText(QString::fromLatin1(PlayerStateText(row.key.state)));
  const bool isFriend = (row.key.flags & kPlayerRowFriend) != 0;
  const bool ignored = (row.key.flags & kPlayerRowIgnored) != 0;
  buddy_->setText(isFriend ? "Remove from buddies" : "Add to buddies");
  ignore_->setText(ignored ? "Unignore" : "Ignore");
  // An open variants window follows the player, so the two never show different people after a
  // change of row.
  if (VariantsDetailsWindow* variants = TheVariantsWindow()) variants->ShowRow(row);
  const bool service = ServiceMode();
  const bool own = IsOwnRow();
  // The points appear for the user's own row only; title and stars below are shown for other
  // players too.
  pointsLabel_->setVisible(service && own);
  points_->setVisible(service && own);
  points_->setText(QString::number(row.key.rewardPoints));
  title_->setText(
      service ? QString::fromLatin1(PlayerTitleName(PlayerTitleLevel(row.key.rewardPoints)).data())
              : QStringLiteral("N/A"));
  // The stars of the reward points; none before the first, none on a LAN.
  const std::string star = service ? RewardStarBitmapName(row.key.rewardPoints) : std::string();
  // An empty name gives a null image and so an empty pixmap, which also removes the stars of the
  // player shown before.
  const QImage stars = star.empty() ? QImage() : TransparentGlyph(star);
  star_->setPixmap(stars.isNull() ? QPixmap() : QPixmap::fromImage(stars));
  const bool present = row.key.state != kOfflineState;
  buddy_->setEnabled(!own);
  ignore_->setEnabled(!own);
  chat_->setEnabled(!own && present && row.id != 0xFFFF);
  details_->setEnabled(present);
}

void OnlineStatsWindow::UpdateRow(const LobbyPlayer& row) {
  // The id is not compared: a row with the same name in another letter case counts as the same
  // player, even under a new id.
  if (CompareNoCase(row.key.name, row_.key.name) != 0) return;
  // Without a connection a LAN player is his name and address.
  const auto& state = TheCommunityFront().connectionState;
  const bool connected = state && state() != 0;
  if (!connected && CompareNoCase(row.address, row_.address) != 0) return;
  ShowRow(row);
}

// Only the widgets change. row_ keeps the last known state, and the next ShowRow sets status and
// buttons from its row again. Details stays as it was.
void OnlineStatsWindow::PlayerGone(std::uint16_t id) {
  if (id != row_.id) return;
  status_->setText(kOfflineStatusText);
  chat_->setEnabled(false);
  buddy_->setEnabled(false);
  ignore_->setEnabled(false);
}

QLabel* OnlineStatsWindow::Field(const char* name) const {
  return findChild<QLabel*>(name);
}

void OnlineStatsWindow::OpenDetails() {
  StatsWindows& windows = Windows();
  if (windows.variants) return;
  // Its parent is the stats window's parent, not the stats window itself, so closing the latter
  // must delete it explicitly. While one is open a further click does nothing, as ShowRow keeps it
  // current.
  windows.variants = new VariantsDetailsWindow(parentWidget(), row_);
  windows.variants->show();
}

void OnlineStatsWindow::closeEvent(QCloseEvent* e) {
  e->accept();
  StatsWindows& windows = Windows();
  // The variants window can be deleted at once, as this is not its own close event; deleting null
  // is harmless.
  delete windows.variants.data();
  windows.variants = nullptr;
  windows.stats = nullptr;
  deleteLater();
}

OnlineStatsWindow* TheStatsWindow() {
  return Windows().stats.data();
}

VariantsDetailsWindow* TheVariantsWindow() {
  return Windows().variants.data();
}

// The owner matters only when the window is made; an existing one keeps its parent and just gets
// the new row.
OnlineStatsWindow* ShowStatsWindow(QWidget* owner, const LobbyPlayer& row) {
  StatsWindows& windows = Windows();
  if (windows.stats) {
    windows.stats->ShowRow(row);
  } else {
    windows.stats = new OnlineStatsWindow(owner, row);
  }
  windows.stats->show();
  windows.stats->raise();
  return windows.stats;
}

// Deletes directly, so no closeEvent runs. For that reason it must not be called from a handler of
// either window.
void CloseStatsWindows() {
  StatsWindows& windows = Windows();
  delete windows.variants.data();
  delete windows.stats.data();
  windows.variants = nullptr;
  windows.stats = nullptr;
}

void EnableStatsWindows(bool enable) {
  StatsWindows& windows = Windows();
  // Without a stats window there is no variants window to switch either.
  if (!windows.stats) return;
  windows.stats->setEnabled(enable);
  if (windows.variants) windows.variants->setEnabled(enable);
}

}  // namespace qv
