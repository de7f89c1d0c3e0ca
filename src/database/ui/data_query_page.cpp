/*
 * Builds the query page's widgets and turns what they hold into one query record that the hooks
 * carry to the database window. The tab index picks the path: Search and ClearShownPage switch on
 * 0, 1 or 2, so the order in which the tabs are added is part of the logic. Basic and Advanced
 * keep their input in their own widgets, while the Improved buttons only mirror the program-wide
 * levels and are redrawn from them after a change. Search clears the game view, rebuilds the
 * record, starts the query and refreshes the buttons, after which a timer polls until the search
 * is over. Hooks may be empty and are tested before each call.
 */
#include "database/ui/data_query_page.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/text_table.h"
#include "database/ui/query_skin_art.h"
#include "platform/gui_thread.h"

namespace qv {

namespace {

// Hands out a reference to one stored function, so what SetOperatorMenuChooser assigns is what
// eventFilter later tests and calls.
std::function<QAction*(QMenu&)>& OperatorMenuChooser() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<QAction*(QMenu&)> chooser;
  return chooser;
}

QString IdName(int id) {
  return QStringLiteral("id%1").arg(id);
}

QString Text(int id) {
  return QString::fromStdString(LoadText(id));
}

std::string FieldText(const QLineEdit* edit) {
  return edit->text().toStdString();
}

// The length limit holds for setText as well as for typing, so texts put in by Load or by the
// operator menu are also cut at 64 characters.
QLineEdit* ValueEdit(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(IdName(id));
  edit->setMaxLength(kQueryValueMaxLength);
  return edit;
}

// Menu labels show "&" as it was typed, not as a mnemonic.
QString MenuLabel(const std::string& label) {
  return QString::fromStdString(label).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The category names of the Improved page, in level order.
constexpr const char* kImprovedNames[db::kImprovedCategories] = {
    "Fastest games",      "Biggest struggles", "Most impressive moves", "Most subtle games",
    "Raising challenges", "Pawn wars",         "Hunted draws"};

}  // namespace

// Callers get the stored levels themselves, all 0 at first. Writing through the reference does not
// repaint the Improved page; its ShowLevels has to run afterwards.
db::ImprovedLevels& ImprovedQueryLevels() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static db::ImprovedLevels levels{};
  return levels;
}

// Passing an empty function brings back the menu shown on screen.
void SetOperatorMenuChooser(std::function<QAction*(QMenu&)> chooser) {
  OperatorMenuChooser() = std::move(chooser);
}

// ---------------------------------------------------------------------------
// Basic

BasicQueryPage::BasicQueryPage(QWidget* parent) : QWidget(parent) {
  setObjectName(IdName(kBasicQueryPageId));
  who = ValueEdit(this, kBasicWhoId);
  when = ValueEdit(this, kBasicWhenId);
  playing = new QComboBox(this);
  playing->setObjectName(IdName(kBasicPlayingId));
  // Input passes on the index, not the text, so the order matters: 0 is either colour, 1 White, 2
  // Black.
  playing->addItems(
      {QStringLiteral("White or Black"), QStringLiteral("White"), QStringLiteral("Black")});
  playing->setCurrentIndex(0);
  where = new QComboBox(this);
  where->setObjectName(IdName(kBasicWhereId));

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Who"), this), 0, 0);
  grid->addWidget(who, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Playing"), this), 1, 0);
  grid->addWidget(playing, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("When"), this), 2, 0);
  grid->addWidget(when, 2, 1);
  grid->addWidget(new QLabel(QStringLiteral("Where"), this), 3, 0);
  grid->addWidget(where, 3, 1);
  grid->setRowStretch(4, 1);
  grid->setColumnStretch(1, 1);
}

db::BasicQueryInput BasicQueryPage::Input() const {
  db::BasicQueryInput input;
  input.who = FieldText(who);
  input.playing = playing->currentIndex();
  input.when = FieldText(when);
  // A combo box without entries has index -1; the site is then an empty string.
  input.where = where->currentIndex() >= 0 ? where->currentText().toStdString() : std::string();
  return input;
}

void BasicQueryPage::Clear() {
  who->clear();
  when->clear();
  // Goes back to the first site but keeps the list, which is costly to lose here because only
  // FillWhereList fills it.
  if (where->count() > 0) where->setCurrentIndex(0);
  playing->setCurrentIndex(0);
}

// ---------------------------------------------------------------------------
// Advanced

AdvancedQueryPage::AdvancedQueryPage(QWidget* parent) : QWidget(parent) {
  setObjectName(IdName(kAdvancedQueryPageId));
  // Rows of the record stand side by side, three to a band, each a field
  // selector with its three values under it.
  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  for (int row = 0; row < db::kQueryRows; ++row) {
    auto* selector = new QComboBox(this);
    selector->setObjectName(IdName(kAdvancedFirstSelectorId + row));
    // Entry 0 is the empty field and the loop adds the codes from 1 upwards without gaps, so a
    // selector's index equals its field code. RowField, Load and ResetFields all depend on this.
    selector->addItem(Text(db::kEmptyFieldText));
    for (int field = 1; field <= db::kLastSelectableField; ++field) {
      selector->addItem(Text(db::kFieldTextBase + field));
    }
    selector->setMinimumContentsLength(8);
    // Sizes the box by the minimum length set above instead of by its longest entry, so long field
    // names do not widen the three columns.
    selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    selectors_[row] = selector;
    // Row 4, for example, gives band 1 and column 1: its selector goes to grid row 5 and its
    // values to grid rows 6, 7 and 8.
    int band = row / 3;
    int column = row % 3;
    grid->addWidget(selector, band * 5, column);
    for (int cell = 0; cell < db::kQueryColumns; ++cell) {
      // Ids run along the rows first and then go on to the next cell: row 4, cell 2 gets 2165 + 12
      // + 4 = 2181.
      QLineEdit* edit = ValueEdit(this, kAdvancedFirstValueId + 6 * cell + row);
      // Lets eventFilter see the right click before the line edit opens its own menu.
      edit->installEventFilter(this);
      values_[row][cell] = edit;
      grid->addWidget(edit, band * 5 + 1 + cell, column);
    }
  }
  // Grid row 4 lies between the bands, which take rows 0 to 3 and 5 to 8, and serves as the gap.
  grid->setRowMinimumHeight(4, 8);
  // The empty row below both bands takes up the spare height, so the fields stay together at the
  // top.
  grid->setRowStretch(10, 1);
  ResetFields();
}

int AdvancedQueryPage::RowField(int row, bool allRows) const {
  // A widget counts as visible only when its parents are too, so with another tab in front all six
  // rows answer kFieldNone unless allRows is set.
  if (!allRows && !selectors_[row]->isVisible()) return db::kFieldNone;
  int index = selectors_[row]->currentIndex();
  // Covers both entry 0 and the index -1 of a selector with nothing chosen.
  return index > 0 ? index : db::kFieldNone;
}

db::AdvancedQueryInput AdvancedQueryPage::Input(bool allRows) const {
  db::AdvancedQueryInput input;
  for (int row = 0; row < db::kQueryRows; ++row) {
    // Only the field depends on visibility. The three texts are read in any case, so a row can
    // carry values with kFieldNone.
    input.fields[row] = RowField(row, allRows);
    for (int cell = 0; cell < db::kQueryColumns; ++cell) {
      input.values[row][cell] = FieldText(values_[row][cell]);
    }
  }
  return input;
}

void AdvancedQueryPage::Load(const db::QueryRecord& record) {
  db::AdvancedQueryInput input = db::AdvancedInputFromRecord(record);
  for (int row = 0; row < db::kQueryRows; ++row) {
    // The field code can serve as the index because the constructor added the entries in code
    // order.
    selectors_[row]->setCurrentIndex(input.fields[row]);
    for (int cell = 0; cell < db::kQueryColumns; ++cell) {
      values_[row][cell]->setText(QString::fromStdString(input.values[row][cell]));
    }
  }
}

void AdvancedQueryPage::Clear() {
  for (auto& row : values_) {
    for (QLineEdit* edit : row)
      edit->clear();
  }
}

void AdvancedQueryPage::ResetFields() {
  // One default per record row, in row order; the array index is the row.
  constexpr int kDefaults[db::kQueryRows] = {db::kFieldWhitePlayer, db::kFieldBlackPlayer,
                                             db::kFieldEvent,       db::kFieldDate,
                                             db::kFieldSite,        db::kFieldCountry};
  for (int row = 0; row < db::kQueryRows; ++row)
    selectors_[row]->setCurrentIndex(kDefaults[row]);
}

std::unique_ptr<QMenu> AdvancedQueryPage::OperatorMenu(QLineEdit* value) {
  int field = db::kFieldNone;
  for (int row = 0; row < db::kQueryRows; ++row) {
    for (int cell = 0; cell < db::kQueryColumns; ++cell) {
      // The edit does not know its own row, so it is looked up by pointer. An edit that is not one
      // of the page's values leaves the field at kFieldNone.
      if (values_[row][cell] == value) field = RowField(row);
    }
  }
  // Taken once while the menu is built; the actions below work on this copy and not on what the
  // field holds when one is triggered.
  std::string bare = db::OperatorMenuBareValue(FieldText(value), field);
  db::OperatorTable table = db::OperatorTableForField(field);
  auto menu = std::make_unique<QMenu>(value);
  std::vector<db::OperatorMenuItem> items = db::OperatorMenuItems(table, bare);
  for (std::size_t i = 0; i < items.size(); ++i) {
    QAction* action = menu->addAction(MenuLabel(items[i].label));
    // Ids follow the item order: the third item gets kOperatorMenuFirstId + 2. OperatorMenuInsert
    // is given this id to tell which item was chosen.
    int id = db::kOperatorMenuFirstId + static_cast<int>(i);
    action->setData(id);
    // The edit is the connection's context object, so the connection ends with it. The other
    // captures are copies because the locals are gone by the time the action fires.
    QObject::connect(action, &QAction::triggered, value, [value, table, id, bare] {
      value->setText(QString::fromStdString(db::OperatorMenuInsert(table, id, bare)));
    });
  }
  return menu;
}

bool AdvancedQueryPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit != nullptr) {
      std::unique_ptr<QMenu> menu = OperatorMenu(edit);
      if (OperatorMenuChooser()) {
        // A null answer triggers nothing and leaves the field as it was.
        if (QAction* chosen = OperatorMenuChooser()(*menu)) chosen->trigger();
      } else {
        // exec returns only after the menu has closed, so the menu owned by this scope lives long
        // enough. The cast relies on the type test above.
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
      }
      // Reports the event as handled, which keeps the line edit's standard context menu from
      // opening as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Improved

ImprovedQueryPage::ImprovedQueryPage(QWidget* parent) : QWidget(parent) {
  setObjectName(IdName(kImprovedQueryPageId));
  QIcon switchIcon = QueryLevelSwitchIcon();
  QIcon starIcon = QueryLevelStarIcon();
  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(2);
  for (int category = 0; category < db::kImprovedCategories; ++category) {
    auto* label = new QLabel(QString::fromLatin1(kImprovedNames[category]), this);
    grid->addWidget(label, category, 0);
    for (int position = 0; position < db::kImprovedPositions; ++position) {
      auto* button = new QToolButton(this);
      int id = db::ImprovedButtonId(category, position);
      button->setObjectName(IdName(id));
      button->setCheckable(true);
      button->setAutoRaise(true);
      // Position 0 is the switch; the positions after it are the stars.
      button->setIcon(position == 0 ? switchIcon : starIcon);
      button->setIconSize(QSize(18, 18));
      // The button shows the level, never its own toggle: SetImprovedLevel
      // decides every check mark.
      QObject::connect(button, &QToolButton::clicked, this, [this, id] { SetImprovedLevel(id); });
      buttons_[category][position] = button;
      grid->addWidget(button, category, 1 + position);
    }
  }
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(db::kImprovedCategories, 1);
  // The levels may have been set before this page existed, so the buttons take their state from
  // them at once.
  ShowLevels();
}

void ImprovedQueryPage::SetImprovedLevel(int id) {
  // The levels must change before the redraw, which covers all buttons because one press can
  // affect more than its own.
  db::ApplyImprovedButton(ImprovedQueryLevels(), id);
  ShowLevels();
}

void ImprovedQueryPage::Clear() {
  // This empties the levels of the whole program, not just what this page shows.
  ImprovedQueryLevels().fill(0);
  ShowLevels();
}

void ImprovedQueryPage::ShowLevels() {
  const db::ImprovedLevels& levels = ImprovedQueryLevels();
  for (int category = 0; category < db::kImprovedCategories; ++category) {
    for (int position = 0; position < db::kImprovedPositions; ++position) {
      // setChecked does not emit clicked, so redrawing cannot call SetImprovedLevel again.
      buttons_[category][position]->setChecked(
          db::ImprovedButtonChecked(levels, category, position));
    }
  }
}

// ---------------------------------------------------------------------------
// The page

DataQueryPage::DataQueryPage(QWidget* parent) : QWidget(parent) {
  setObjectName(IdName(kDataQueryPageId));
  setAutoFillBackground(true);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(IdName(kQueryTabsId));
  // The tabs are the parent only for now: QScrollArea takes ownership of its widget in setWidget
  // below.
  basic_ = new BasicQueryPage(tabs_);
  advanced_ = new AdvancedQueryPage(tabs_);
  improved_ = new ImprovedQueryPage(tabs_);
  // The column left of the game list is narrower than the Advanced page in a
  // small room: each sub-page scrolls inside the frame instead of pushing the
  // frame under the list and past the bottom.
  auto scrolled = [this](QWidget* sub) {
    auto* area = new QScrollArea(tabs_);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(sub);
    return area;
  };
  // The three calls fix the indexes 0, 1 and 2 that ShowQuerySubPage, Search and ClearShownPage
  // use.
  tabs_->addTab(scrolled(basic_), QStringLiteral("Basic"));
  tabs_->addTab(scrolled(advanced_), QStringLiteral("Advanced"));
  tabs_->addTab(scrolled(improved_), Text(60126));

  search_ = new QPushButton(QStringLiteral("Search"), this);
  search_->setObjectName(IdName(kQuerySearchId));
  search_->setDefault(true);
  stop_ = new QPushButton(QStringLiteral("Stop"), this);
  stop_->setObjectName(IdName(kQueryStopId));
  clear_ = new QPushButton(QStringLiteral("Clear"), this);
  clear_->setObjectName(IdName(kQueryClearId));

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {search_, stop_, clear_}) {
    // In a small room the buttons give up width rather than push the row
    // under the game list.
    button->setMinimumWidth(button->fontMetrics().averageCharWidth() * 4);
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  // Kept as a member because resizeEvent adjusts its right margin.
  column_ = new QVBoxLayout(this);
  auto* column = column_;
  column->setContentsMargins(6, 6, 6, 6);
  column->addWidget(tabs_, 1);
  column->addLayout(buttons);

  watch_ = new QTimer(this);
  // Only the interval is set here; RefreshSearchButtons starts and stops the timer.
  watch_->setInterval(250);
  connect(watch_, &QTimer::timeout, this, [this] { RefreshSearchButtons(); });
  connect(search_, &QPushButton::clicked, this, [this] { Search(); });
  connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
  connect(clear_, &QPushButton::clicked, this, [this] { ClearShownPage(); });
  // Connected after the tabs are added, because adding the first one already emits currentChanged.
  connect(tabs_, &QTabWidget::currentChanged, this, [this] { FillWhereList(); });
  // Enter in a value field searches, as the default button would in a dialog.
  auto searchOnEnter = [this](QLineEdit* edit) {
    connect(edit, &QLineEdit::returnPressed, this, [this] {
      // Search does not check whether it is allowed, so the button's state decides here; Enter
      // during a running search does nothing.
      if (search_->isEnabled()) Search();
    });
  };
  searchOnEnter(basic_->who);
  searchOnEnter(basic_->when);
  for (int row = 0; row < db::kQueryRows; ++row) {
    for (int cell = 0; cell < db::kQueryColumns; ++cell)
      searchOnEnter(advanced_->Value(row, cell));
  }
  ShowQuerySubPage(0);
}

void DataQueryPage::ShowQuerySubPage(int index) {
  // An index outside 0 to 2 leaves the shown sub-page as it is.
  if (index < 0 || index > 2) return;
  tabs_->setCurrentIndex(index);
}

int DataQueryPage::ShownSubPage() const {
  return tabs_->currentIndex();
}

// Builds into the same record each time. The view is cleared before anything else, so the old game
// is gone before the new query starts.
void DataQueryPage::Search() {
  if (hooks_.clearGameView) hooks_.clearGameView();
  switch (ShownSubPage()) {
    case 2:
      db::BuildImprovedQuery(record_);
      break;
    case 1:
      // Input is called without allRows, so the Advanced page has to be on screen for its fields
      // to count.
      db::BuildAdvancedQuery(record_, advanced_->Input(), true);
      break;
    default:
      db::BuildBasicQuery(record_, basic_->Input(), true);
      break;
  }
  // Set after the builders, so the type is the same whichever sub-page filled the record.
  record_.type = db::kQueryNames;
  if (hooks_.runQuery) hooks_.runQuery(record_, ImprovedQueryLevels());
  // Updates the buttons at once instead of leaving that to the next timer tick.
  RefreshSearchButtons();
}

void DataQueryPage::Stop() {
  if (hooks_.cancelQuery) hooks_.cancelQuery();
  RefreshSearchButtons();
}

void DataQueryPage::RefreshSearchButtons() {
  // Without this hook nothing is known about the database, so the buttons and the timer stay as
  // they are.
  if (!hooks_.canSearch) return;
  const bool running = hooks_.searchRunning && hooks_.searchRunning();
  // The two are never enabled together: a running search gives Stop alone, and an idle page gives
  // Search if canSearch agrees. A missing searchRunning hook counts as idle.
  EnableSearchButtons(!running && hooks_.canSearch(), running);
  // Starting an active timer would begin its 250 ms anew, so repeated calls could keep putting off
  // the next look.
  if (running && !watch_->isActive()) watch_->start();
  if (!running) watch_->stop();
}

void DataQueryPage::ClearShownPage() {
  switch (ShownSubPage()) {
    case 2:
      // On this sub-page the shared Improved levels go back to 0, and not just the buttons.
      improved_->Clear();
      break;
    case 1:
      advanced_->Clear();
      break;
    default:
      basic_->Clear();
      break;
  }
}

// Leaves the shown tab, the other two sub-pages and the stored record alone.
void DataQueryPage::NewQuery() {
  advanced_->Clear();
  advanced_->ResetFields();
}

bool DataQueryPage::ShowDeletedInQuery(bool set, bool value) {
  // Without set, value is ignored and the call is a plain query of the flag.
  if (set) record_.includeDeleted = value ? 1 : 0;
  return record_.includeDeleted != 0;
}

void DataQueryPage::EnableSearchButtons(bool search, bool stop) {
  auto enable = [this](QPushButton* button, bool on) {
    // The focus has to move before the button is disabled, since Qt would otherwise pass it to the
    // next widget in tab order. Testing isEnabled limits this to the actual change, so repeated
    // refreshes do not pull the focus back to Clear.
    if (!on && button->isEnabled() && (button->isDefault() || button->hasFocus())) {
      clear_->setFocus();
    }
    button->setEnabled(on);
  };
  enable(search_, search);
  enable(stop_, stop);
}

void DataQueryPage::FillWhereList() {
  QComboBox* where = basic_->where;
  // An empty list is asked for again on each call, even when it is not marked stale.
  if (where->count() > 0 && !whereStale_) return;
  std::vector<std::string> sites;
  if (hooks_.siteList) sites = hooks_.siteList();
  where->clear();
  for (const std::string& site : sites)
    where->addItem(QString::fromStdString(site));
  // A refill drops the earlier choice and selects the first site.
  if (where->count() > 0) where->setCurrentIndex(0);
  whereStale_ = false;
}

void DataQueryPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The game list stands at the right from 34 % of the width on.
  const int listLeft = static_cast<int>(0.34 * width());
  column_->setContentsMargins(6, 6, std::max(6, width() - listLeft + 6), 6);
}

bool DataQueryPage::event(QEvent* event) {
  if (event->type() == QEvent::Show) {
    // Done at each showing, because a database may have been opened or a search started while the
    // page was hidden.
    FillWhereList();
    RefreshSearchButtons();
  }
  return QWidget::event(event);
}

}  // namespace qv
