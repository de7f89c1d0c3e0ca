/*
 * Builds the correspondence game windows: two paged lists fetched from the host, the form that
 * posts a challenge, a profile dialog and the end-of-game box. The windows reach the program
 * through the hooks in TheCCWebRequests, and an unset hook is passed over or reported. A list
 * page's Request sends its page and sort order, and the answer comes back later as text for Fill,
 * which rebuilds the tree and rows_ together. A tree row's index is also its index in rows_, so
 * the two must be cleared and filled in the same order. The pages ask for nothing while no user is
 * logged in.
 */
#include "competition/ui/cc_pages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "competition/cc_outbox.h"
#include "competition/ui/list_page_parts.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

// The position here is the column number that Fill writes to and that ClickColumn's key table is
// indexed by, so a moved or added header needs both changed, along with the count of 8 passed to
// MakeCCList.
const char* const kGamesHeaders[] = {"Game ID",
                                     "Opponent",
                                     "Rating",
                                     "Game status",
                                     "Game type",
                                     "Time left",
                                     "Player's time bank",
                                     "Opponent\u2019s time bank"};
// Color comes before Rating here, so the rating sort key sits at column 3 in this page's key table
// and not at column 2 as in the games list.
const char* const kChallengeHeaders[] = {"Game ID",   "Host",          "Color",    "Rating",
                                         "Game type", "Time per move", "Time bank"};

QString QText(const std::string& text) {
  return QString::fromStdString(text);
}

// Sizes are compared first so that std::equal cannot run past the end of b. The casts are needed
// because std::tolower is undefined for a negative char, which bytes above 127 can be.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Empty when the hook is unset, in which case SameName matches no host that has a name.
std::string OwnName() {
  const auto& own = TheCCWebRequests().ownName;
  return own ? own() : std::string();
}

// An unset hook counts as logged out.
bool LoggedIn() {
  const auto& in = TheCCWebRequests().loggedIn;
  return in && in();
}

void ShowNotice(const std::string& text) {
  if (TheCCWebRequests().showMessage) TheCCWebRequests().showMessage(text);
}

// The first field of an answer as a number (0 for none).
int LeadingNumber(const std::string& answer) {
  // atoi stops at the first character that is not part of the number, so "12 abc" gives 12, and
  // text that starts with no number gives 0. Callers here take a negative number as a refusal
  // code.
  return std::atoi(answer.c_str());
}

QTreeWidget* MakeCCList(QWidget* parent, int control, const char* const* headers, int count) {
  QTreeWidget* list = MakeCompetitionList(parent, control, headers, count);
  list->header()->setSortIndicator(0, Qt::AscendingOrder);
  return list;
}

// The four paging buttons and the page label under a list.
QHBoxLayout* MakePaging(QWidget* page, std::vector<QPushButton*>& pagers, QLabel*& label,
                        const std::function<void(CCPaging::Button)>& step) {
  // The label and the buttons go back through the reference parameters, because ShowPageCount
  // needs them later to change the text and the enabled state.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  label = new QLabel("No page to display", page);
  label->setObjectName(QStringLiteral("control%1").arg(kCCPageLabel));
  row->addWidget(label);
  const std::pair<const char*, CCPaging::Button> buttons[] = {{"<<", CCPaging::kFirst},
                                                              {"<", CCPaging::kPrevious},
                                                              {">", CCPaging::kNext},
                                                              {">>", CCPaging::kLast}};
  for (const auto& [caption, button] : buttons) {
    auto* b = new QPushButton(caption, page);
    // Disabled until a page count has arrived and ShowPageCount turns the buttons on.
    b->setEnabled(false);
    b->setFixedWidth(28);
    // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
    const CCPaging::Button which = button;
    // step is captured by value because the parameter is gone by the time of a click. With page as
    // the context object the connection ends when the page is destroyed.
    QObject::connect(b, &QPushButton::clicked, page, [step, which] { step(which); });
    pagers.push_back(b);
    row->addWidget(b);
  }
  return row;
}

// Takes in a new page count and brings the page number back into range: page 5 with a count of 3
// becomes page 3. Logged out or with a count of 0, the paging goes back to page 1 of none. The
// four buttons are switched together, even on the first or last page, and CCPaging::Step decides
// whether a click leads to a request.
void ShowPageCount(CCPaging& paging, int count, QLabel* label,
                   const std::vector<QPushButton*>& pagers) {
  paging.count = count;
  const bool shown = LoggedIn() && count > 0;
  if (shown) {
    paging.page = std::clamp(paging.page, 1, count);
    label->setText(QStringLiteral("Page %1 of %2").arg(paging.page).arg(count));
  } else {
    label->setText("No page to display");
    paging.count = 0;
    paging.page = 1;
  }
  for (QPushButton* b : pagers)
    b->setEnabled(shown);
}

// The header click: the same column flips the order, another keeps it;
// only the server's sort columns ask again.
bool ClickHeader(QTreeWidget* list, int column, int& sortColumn, bool& descending, int& sortKey,
                 const std::vector<int>& keyOfColumn) {
  if (column == sortColumn) descending = !descending;
  sortColumn = column;
  // A column past the end of the table counts as -1, like one the host cannot sort by. The sort
  // key then stays as it was and the caller sends no request.
  const int key = column < static_cast<int>(keyOfColumn.size()) ? keyOfColumn[column] : -1;
  if (key < 0) return false;
  // The arrow is set from the flag that goes out with the request, so it shows the order asked
  // for. Clicking column 1 when column 0 was sorted ascending gives column 1 ascending, and a
  // second click gives descending.
  list->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  sortKey = key;
  return true;
}

}  // namespace

// The one set of hooks all the windows share, made on the first call. A hook may be unset, so test
// it before calling it.
CCWebRequests& TheCCWebRequests() {
  static CCWebRequests requests;
  return requests;
}

// Turns a sort key from the ClickColumn tables into the column name sent to the host. Key 0 and
// any key not listed fall back to the game id. The spelling is part of the request, so it must not
// be tidied here alone.
std::string CCSortColumn(int key) {
  switch (key) {
    case 1:
      return "players.Name";
    case 2:
      return "players.CCRating";
    case 4:
      return "correspondancegames.gamemode";
    default:
      return "correspondancegames.id";
  }
}

CCGamesPage::CCGamesPage(QWidget* parent) : QWidget(parent) {
  setObjectName("ccGamesPage");
  auto* layout = new QVBoxLayout(this);
  list_ = MakeCCList(this, kCCGamesListControl, kGamesHeaders, 8);
  layout->addWidget(list_, 1);
  auto* bottom = new QHBoxLayout;
  submit_ = new QPushButton("Submit Move", this);
  submit_->setObjectName(QStringLiteral("control%1").arg(kCCSubmitButton));
  submit_->setEnabled(false);
  bottom->addWidget(submit_);
  bottom->addLayout(MakePaging(this, pagers_, label_, [this](CCPaging::Button b) { Page(b); }));
  layout->addLayout(bottom);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ClickColumn(c); });
  connect(list_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    const int row = list_->indexOfTopLevelItem(item);
    // The row is checked against rows_ because indexOfTopLevelItem gives -1 for an item that is
    // not at the top level.
    if (row >= 0 && row < static_cast<int>(rows_.size()) && TheCCWebRequests().openGame)
      TheCCWebRequests().openGame(rows_[static_cast<std::size_t>(row)], false);
  });
  connect(submit_, &QPushButton::clicked, this, [] {
    if (TheCCWebRequests().submitMove) TheCCWebRequests().submitMove();
  });
}

// Sends two separate requests, one for the rows and one for the page count, and each answer is
// handled by itself. Logged out, only the paging is reset and the rows already shown stay.
void CCGamesPage::Request() {
  const auto& r = TheCCWebRequests();
  if (!LoggedIn()) {
    SetPageCount(0);
    return;
  }
  if (r.games)
    r.games(paging_.page, CCSortColumn(sortKey_), descending_,
            [this](const std::string& answer) { Fill(answer); });
  if (r.pageCount)
    r.pageCount("ccgames", [this](const std::string& answer) {
      // A refusal such as -2 becomes 0 here, which shows as no page to display and raises no
      // second message beside the one from Fill.
      SetPageCount(std::max(0, LeadingNumber(answer)));
    });
}

// Replaces the list with the host's answer. An answer that cannot be read changes nothing, and a
// message appears only if it starts with a negative number.
void CCGamesPage::Fill(const std::string& reply) {
  const std::optional<CCGamesReply> read = ReadCCGamesReply(reply);
  if (!read) {
    // A refused list stays as it was; the refusal is shown once.
    if (LeadingNumber(reply) < 0) ShowNotice(CCRefusalText(LeadingNumber(reply)));
    return;
  }
  if (TheCCWebRequests().ownStatistics) TheCCWebRequests().ownStatistics(read->statistics);
  // Must be read before clear(), which drops the current item. The selection is kept by row
  // position, not by game.
  const int selected = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
  list_->clear();
  rows_.clear();
  // Newest first: the host's order, last row at the top.
  for (auto it = read->games.rbegin(); it != read->games.rend(); ++it) {
    const CCGameRecord& g = *it;
    // Pushed in the same step as the tree item is made, so that activating row n opens rows_[n].
    // Host rows A, B, C end up as C, B, A in both.
    rows_.push_back(g);
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, QString::number(g.gameId));
    item->setText(1, QText(g.opponentName));
    item->setText(2, QString::number(g.opponentRating));
    item->setText(3, QText(CCGameStatusText(g.status, g.opponentColour)));
    item->setText(4, g.rated != 0 ? "Rated" : "Unrated");
    item->setText(5, QText(CCClockText(g.timeLeft)));
    item->setText(6, QText(CCClockText(g.ownTimeBank)));
    item->setText(7, QText(CCClockText(g.opponentTimeBank)));
    // Games that do not wait for the user's move are greyed, column by column since the colour
    // belongs to a cell. They can still be opened.
    if (!CCGameAwaitsUser(g.status, g.opponentColour)) {
      for (int c = 0; c < 8; ++c)
        item->setForeground(c, palette().color(QPalette::Disabled, QPalette::Text));
    }
    // The game on the board takes the host's news.
    CCPlay& play = TheCCPlay();
    // Only a changed status reloads the board, so a refresh without news leaves it alone. The call
    // comes in the middle of the loop, while rows_ is part filled, and passes the record from the
    // parsed answer.
    if (play.current && play.current->gameId == g.gameId && play.current->status != g.status &&
        TheCCWebRequests().openGame)
      TheCCWebRequests().openGame(g, true);
  }
  // A position that no longer exists falls back to the top: row 5 selected before and 3 rows now
  // selects row 0.
  const int row = selected >= 0 && selected < list_->topLevelItemCount() ? selected : 0;
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(row));
}

void CCGamesPage::SetPageCount(int count) {
  ShowPageCount(paging_, count, label_, pagers_);
}

// The braces give the sort key for each column. Columns 3, 5, 6 and 7 have -1, so clicking them
// asks for nothing.
void CCGamesPage::ClickColumn(int column) {
  if (ClickHeader(list_, column, sortColumn_, descending_, sortKey_, {0, 1, 2, -1, 4, -1, -1, -1}))
    Request();
}

void CCGamesPage::Page(CCPaging::Button button) {
  if (paging_.Step(button)) Request();
}

void CCGamesPage::EnableSubmit(bool enable) {
  submit_->setEnabled(enable);
}

CCChallengesPage::CCChallengesPage(QWidget* parent) : QWidget(parent) {
  setObjectName("ccChallengesPage");
  auto* layout = new QVBoxLayout(this);
  list_ = MakeCCList(this, kCCChallengesListControl, kChallengeHeaders, 7);
  layout->addWidget(list_, 1);
  auto* bottom = new QHBoxLayout;
  join_ = new QPushButton("Join", this);
  join_->setObjectName(QStringLiteral("control%1").arg(kCCJoinButton));
  join_->setEnabled(false);
  bottom->addWidget(join_);
  bottom->addLayout(MakePaging(this, pagers_, label_, [this](CCPaging::Button b) { Page(b); }));
  layout->addLayout(bottom);
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ClickColumn(c); });
  connect(list_, &QTreeWidget::currentItemChanged, this, [this] { UpdateJoin(); });
  connect(list_, &QTreeWidget::itemActivated, this, [this] { JoinSelected(); });
  connect(join_, &QPushButton::clicked, this, [this] { JoinSelected(); });
  // The challenge profile's button is kept out of sight.
  auto* profile = new QPushButton("Edit CC Profile", this);
  profile->setObjectName(QStringLiteral("control%1").arg(kCCProfileButton));
  profile->hide();
  connect(profile, &QPushButton::clicked, this, [this] {
    // Parented to the top-level window and not to this page. No pointer to it is kept, so
    // WA_DeleteOnClose is what frees it when it closes.
    auto* shown = new CCChallengeProfileWindow(window());
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->show();
  });
}

void CCChallengesPage::Request() {
  const auto& r = TheCCWebRequests();
  if (!LoggedIn()) {
    SetPageCount(0);
    return;
  }
  if (r.challenges)
    r.challenges(paging_.page, CCSortColumn(sortKey_), descending_,
                 [this](const std::string& answer) { Fill(answer); });
  if (r.pageCount)
    r.pageCount("ccchallanges", [this](const std::string& answer) {
      SetPageCount(std::max(0, LeadingNumber(answer)));
    });
}

// Rebuilds the list from whatever the answer yields, so unlike the games list an answer without
// challenges empties it. The selection follows the challenge and not the row: one that moved from
// row 3 to row 1 stays selected, and one that is gone gives way to row 0.
void CCChallengesPage::Fill(const std::string& reply) {
  const CCChallengesReply read = ReadCCChallengesReply(reply);
  QTreeWidgetItem* current = list_->currentItem();
  // Looks up the old rows_, so it has to run before both containers are cleared.
  const int selectedId =
      current != nullptr
          ? rows_[static_cast<std::size_t>(list_->indexOfTopLevelItem(current))].challengeId
          : -1;
  list_->clear();
  rows_.clear();
  const std::string own = OwnName();
  int select = 0;
  for (const CCChallengeRecord& c : read.challenges) {
    if (c.challengeId == selectedId) select = static_cast<int>(rows_.size());
    rows_.push_back(c);
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, QString::number(c.challengeId));
    item->setText(1, QText(c.hostName));
    item->setText(2, c.colour == 0 ? "White" : "Black");
    item->setText(3, QString::number(c.hostRating));
    item->setText(4, c.rated != 0 ? "Rated" : "Unrated");
    item->setText(5, QText(CCClockText(c.timePerMove)));
    item->setText(6, QText(CCClockText(c.timeBank)));
    if (!SameName(c.hostName, own)) {
      for (int col = 0; col < 7; ++col)
        item->setForeground(col, palette().color(QPalette::Disabled, QPalette::Text));
    }
  }
  if (!rows_.empty()) list_->setCurrentItem(list_->topLevelItem(select));
  // Called directly as well, because with an empty list no item is made current and the button
  // would not be brought up to date by that signal.
  UpdateJoin();
}

void CCChallengesPage::SetPageCount(int count) {
  ShowPageCount(paging_, count, label_, pagers_);
}

void CCChallengesPage::ClickColumn(int column) {
  if (ClickHeader(list_, column, sortColumn_, descending_, sortKey_, {0, 1, -1, 2, 4, -1, -1}))
    Request();
}

void CCChallengesPage::Page(CCPaging::Button button) {
  if (paging_.Step(button)) Request();
}

// Join is off without a selection and on the user's own challenge.
void CCChallengesPage::UpdateJoin() {
  QTreeWidgetItem* item = list_->currentItem();
  const int row = item != nullptr ? list_->indexOfTopLevelItem(item) : -1;
  join_->setEnabled(row >= 0 && row < static_cast<int>(rows_.size()) &&
                    !SameName(rows_[static_cast<std::size_t>(row)].hostName, OwnName()));
}

void CCChallengesPage::JoinSelected() {
  QTreeWidgetItem* item = list_->currentItem();
  const int row = item != nullptr ? list_->indexOfTopLevelItem(item) : -1;
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  // A copy, since the answer to the join refills rows_ and a reference into it would not outlive
  // that.
  const CCChallengeRecord challenge = rows_[static_cast<std::size_t>(row)];
  // Checked again because activating a row comes here without passing the button's enabled state.
  if (SameName(challenge.hostName, OwnName()) || !TheCCWebRequests().join) return;
  // The page empties with the join: the one before it is asked for.
  if (rows_.size() == 1 && paging_.page > 1) --paging_.page;
  TheCCWebRequests().join(challenge.challengeId, [this](const std::string& answer) {
    const int code = LeadingNumber(answer);
    if (code <= 0) ShowNotice(CCRefusalText(code));
    // The list is asked for again after a refusal too, and changed is called in both cases.
    Request();
    if (changed) changed();
  });
}

// Reads six numbers in the order rated, colour, time per move, time bank, minimum and maximum
// rating. With fewer than six the defaults are returned whole. For example "1 0 40 7 2000 1500"
// gives a time per move of 31 and, as the maximum is below the minimum, a minimum rating of 0.
CCChallengeChoices ReadCCChallengeChoices(const std::string& text) {
  CCChallengeChoices c;
  unsigned v[6];
  if (std::sscanf(text.c_str(), "%u %u %u %u %u %u", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
    return c;
  c.rated = v[0] & 0xFF ? 1 : 0;
  c.colour = v[1] & 0xFF ? 1 : 0;
  // Only the low 16 bits count, so the value is never negative as an int before it is clamped:
  // 65539 is read as 3.
  c.timePerMove = std::clamp<int>(static_cast<int>(v[2] & 0xFFFF), 1, 31);
  c.timeBank = std::clamp<int>(static_cast<int>(v[3] & 0xFFFF), 0, 31);
  c.minRating = std::clamp<int>(static_cast<int>(v[4] & 0xFFFF), 0, 3000);
  c.maxRating = std::clamp<int>(static_cast<int>(v[5] & 0xFFFF), 0, 3000);
  if (c.maxRating < c.minRating) c.minRating = 0;
  return c;
}

// The order must match ReadCCChallengeChoices. Six unsigned values of up to 10 digits with five
// spaces and the end mark need 66 characters, so 96 is enough.
std::string WriteCCChallengeChoices(const CCChallengeChoices& c) {
  char text[96];
  std::snprintf(text, sizeof text, "%u %u %u %u %u %u", static_cast<unsigned>(c.rated),
                static_cast<unsigned>(c.colour), static_cast<unsigned>(c.timePerMove),
                static_cast<unsigned>(c.timeBank), static_cast<unsigned>(c.minRating),
                static_cast<unsigned>(c.maxRating));
  return text;
}

CCChallengeProfileWindow::CCChallengeProfileWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("ccChallengeProfile");
  setWindowTitle("CC Challenge Profile");
  auto* grid = new QGridLayout(this);
  // The controls are not kept in members; each can be found by its object name, such as
  // control3069.
  const auto combo = [this](int id, QStringList items) {
    auto* c = new QComboBox(this);
    c->setObjectName(QStringLiteral("control%1").arg(id));
    c->addItems(items);
    return c;
  };
  const auto spin = [this](int id, int low, int high, int value) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QStringLiteral("control%1").arg(id));
    // The range goes first because setValue is held to the range in force, and a new spin box
    // stops at 99, which would cut 3000 down.
    s->setRange(low, high);
    s->setValue(value);
    return s;
  };
  grid->addWidget(new QLabel("Game mode:", this), 0, 0);
  grid->addWidget(combo(3069, {"Rated", "Unrated"}), 0, 1, 1, 2);
  grid->addWidget(new QLabel("Color:", this), 1, 0);
  grid->addWidget(combo(3067, {"You Play White", "You Play Black"}), 1, 1, 1, 2);
  grid->addWidget(new QLabel("Rating:", this), 2, 0);
  grid->addWidget(spin(5579, 0, 3000, 0), 2, 1);
  grid->addWidget(spin(5580, 0, 3000, 3000), 2, 2);
  grid->addWidget(new QLabel("Time/Move:", this), 3, 0);
  grid->addWidget(spin(5653, 1, 31, 3), 3, 1);
  grid->addWidget(spin(5583, 1, 31, 3), 3, 2);
  grid->addWidget(new QLabel("Time bank:", this), 4, 0);
  grid->addWidget(spin(5655, 0, 31, 7), 4, 1);
  grid->addWidget(spin(5584, 0, 31, 7), 4, 2);
  auto* save = new QPushButton("Save profile", this);
  save->setObjectName("control504");
  grid->addWidget(save, 5, 0, 1, 3);
}

CreateCCGameWindow::CreateCCGameWindow(QWidget* parent, std::string iniPath)
    : QWidget(parent, Qt::Tool), iniPath_(std::move(iniPath)) {
  setObjectName("createCCGame");
  setWindowTitle("Create CC game");
  auto* grid = new QGridLayout(this);
  rated_ = new QComboBox(this);
  rated_->addItems({"Rated", "Unrated"});
  colour_ = new QComboBox(this);
  colour_->addItems({"You Play White", "You Play Black"});
  const auto spin = [this](int low, int high) {
    auto* s = new QSpinBox(this);
    s->setRange(low, high);
    return s;
  };
  min_ = spin(0, 3000);
  max_ = spin(0, 3000);
  tpm_ = spin(1, 31);
  tb_ = spin(0, 31);
  grid->addWidget(new QLabel("Game mode:", this), 0, 0);
  grid->addWidget(rated_, 0, 1);
  grid->addWidget(new QLabel("Color:", this), 1, 0);
  grid->addWidget(colour_, 1, 1);
  grid->addWidget(new QLabel("Minimum rating:", this), 2, 0);
  grid->addWidget(min_, 2, 1);
  grid->addWidget(new QLabel("Maximum rating:", this), 3, 0);
  grid->addWidget(max_, 3, 1);
  grid->addWidget(new QLabel("Time/Move:", this), 4, 0);
  grid->addWidget(tpm_, 4, 1);
  grid->addWidget(new QLabel("days", this), 4, 2);
  grid->addWidget(new QLabel("Time bank:", this), 5, 0);
  grid->addWidget(tb_, 5, 1);
  grid->addWidget(new QLabel("days", this), 5, 2);
  send_ = new QPushButton("Create CC Game", this);
  send_->setObjectName(QStringLiteral("control%1").arg(kCreateCCGameButton));
  grid->addWidget(send_, 6, 0, 1, 3);

  const std::string saved = GetProfileString(iniPath_, "onlineroom", "default_ccchallenge", "");
  // On first use the defaults are written to the profile. The read below gets the empty text and
  // returns the same defaults.
  if (saved.empty() && !iniPath_.empty())
    WriteProfileString(iniPath_, "onlineroom", "default_ccchallenge",
                       WriteCCChallengeChoices(CCChallengeChoices()));
  const CCChallengeChoices c = ReadCCChallengeChoices(saved);
  // Rated is entry 0 but stored as 1, so this index is crossed over, while the colour is used as
  // the index directly. Choices() undoes both.
  rated_->setCurrentIndex(c.rated != 0 ? 0 : 1);
  colour_->setCurrentIndex(c.colour);
  // The values are set before the two rating boxes are linked. Linked first, the minimum would be
  // capped by a maximum still at 0 and a saved 1500 would be lost.
  min_->setValue(c.minRating);
  max_->setValue(c.maxRating);
  tpm_->setValue(c.timePerMove);
  tb_->setValue(c.timeBank);
  // Each bound limits the other.
  const auto ranges = [this] {
    min_->setMaximum(max_->value());
    max_->setMinimum(min_->value());
  };
  connect(min_, &QSpinBox::valueChanged, this, ranges);
  connect(max_, &QSpinBox::valueChanged, this, ranges);
  // Run once by hand, as the saved values were set before the signals were connected. With 1200
  // and 1800 the minimum can then rise to 1800 and the maximum fall to 1200.
  ranges();
  connect(send_, &QPushButton::clicked, this, [this] { Send(); });
}

// Keeps choices that were changed but not sent. The child controls still exist here, because
// QWidget's own destructor deletes them afterwards.
CreateCCGameWindow::~CreateCCGameWindow() {
  SaveChoices();
}

// An empty name turns the window back to an open challenge; the button's caption shows which kind
// will go out.
void CreateCCGameWindow::SetOpponent(const std::string& name) {
  opponent_ = name;
  send_->setText(name.empty() ? "Create CC Game" : "Send CC Challenge");
}

CCChallengeChoices CreateCCGameWindow::Choices() const {
  CCChallengeChoices c;
  c.rated = rated_->currentIndex() == 0 ? 1 : 0;
  c.colour = colour_->currentIndex() == 1 ? 1 : 0;
  c.minRating = min_->value();
  c.maxRating = max_->value();
  c.timePerMove = tpm_->value();
  c.timeBank = tb_->value();
  return c;
}

void CreateCCGameWindow::SaveChoices() {
  if (iniPath_.empty()) return;
  CCChallengeChoices c = Choices();
  // The same rule as in ReadCCChallengeChoices, so that what is saved reads back unchanged.
  if (c.maxRating < c.minRating) c.minRating = 0;
  WriteProfileString(iniPath_, "onlineroom", "default_ccchallenge", WriteCCChallengeChoices(c));
}

void CreateCCGameWindow::Send() {
  const auto& create = TheCCWebRequests().create;
  if (!create || !LoggedIn()) {
    ShowNotice("You must be logged in to the online service to create a correspondence game.");
    return;
  }
  const CCChallengeChoices c = Choices();
  // Blocks a second send while the first is unanswered. It comes before the call so that an answer
  // given at once still leaves the window enabled.
  setEnabled(false);
  // Kept apart from opponent_, which hideEvent clears if the window is closed before the answer
  // arrives; the message then still names the right player.
  const std::string opponent = opponent_;
  create(opponent, c.rated, c.colour, c.timePerMove, c.timeBank, c.minRating, c.maxRating,
         [this, opponent](const std::string& answer) {
           setEnabled(true);
           const int code = LeadingNumber(answer);
           if (code <= 0) {
             ShowNotice(CCRefusalText(code));
             // After a refusal the opponent stays set, so the same challenge can be sent again.
             return;
           }
           ShowNotice(opponent.empty()
                          ? "Your correspondence challenge was posted."
                          : "Your correspondence challenge was sent to " + opponent + ".");
           SetOpponent({});
         });
  // Saved without waiting for the answer, so the choices are kept even if the host refuses.
  SaveChoices();
}

// The opponent lasts for one showing only. A rematch challenge closed unsent must not turn the
// next challenge into one for that player, so a caller has to set the name again.
void CreateCCGameWindow::hideEvent(QHideEvent* e) {
  SetOpponent({});
  QWidget::hideEvent(e);
}

CCGameOverWindow::CCGameOverWindow(QWidget* parent, const QString& result) : QDialog(parent) {
  setObjectName("ccGameOver");
  setWindowTitle("Quorvane: Tidewater Edition");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(result, this);
  text->setObjectName("control5549");
  layout->addWidget(text);
  auto* row = new QHBoxLayout;
  // The number names the control and also picks the action in the click handler below.
  const std::pair<const char*, int> buttons[] = {
      {"Rematch", 5550}, {"OK", 6011}, {"Leave board", 6012}, {"Save game", 1013}};
  for (const auto& [caption, id] : buttons) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QStringLiteral("control%1").arg(id));
    row->addWidget(b);
    const int which = id;
    connect(b, &QPushButton::clicked, this, [this, which] {
      if (which == 1013) {
        if (saveGame) saveGame();
        return;  // the window stays
      }
      if (which == 5550 && rematch) rematch();
      if (which == 6012 && leaveBoard) leaveBoard();
      // Reached by every button except Save game. OK has no action of its own, and an unset hook
      // still lets the window close.
      accept();
    });
  }
  layout->addLayout(row);
}

}  // namespace qv
