/*
 * Keeps five things in step: the selected tab, its current item, the page in the browser, the
 * topic list and the timeline slider. Tabs, buttons and slider end in PageCommand or Navigate, and
 * the browser reports each navigation back through beforeNavigate before it loads the page. That
 * report selects the tab and item in link mode, which does not navigate, so the circle ends there.
 * The arrays indexed by tab remember where the user was in a section, so an address must be stored
 * before the browser leaves it.
 */
#include "reference/ui/encyclopedia_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/app_state.h"
#include "app/users.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

constexpr int kTabCount = kEncyclopediaSectionCount;
constexpr int kGlossaryTab = 0;
constexpr int kTimelineTab = 1;
constexpr int kCuriositiesTab = 2;
constexpr int kPlayersTab = 3;
constexpr int kWorldTab = 4;
constexpr int kSearchTab = 5;

// Each tab's first item (its current item minus this is the item index).
constexpr int kBaseItem[kTabCount] = {kFirstLetterButton,  0, kFirstCuriosityButton,
                                      kFirstPlayersButton, 0, 0};
// Zero marks a tab without items. The range checks in PageCommand, RememberItemPage and
// CurrentItemFolder rest on these counts, and each must not exceed what SectionItems gives for its
// tab.
constexpr int kItemCount[kTabCount] = {26, kTimelinePeriods, 3, 4, 0, 0};
const char* const kTabLabels[kTabCount] = {"   glossary   ",    "   timeline   ",
                                           "  curiosities  ",   "   players   ",
                                           "   chess world   ", " search results "};
const char* const kCuriosityLabels[] = {"Chess Art", "Miscellaneous", "Records"};
const char* const kPlayersLabels[] = {"Grand Masters", "US Hall of Fame", "World Champions",
                                      "Women in Chess"};
constexpr int kSliderMax = kTimelinePositions - 1;

// The GUI thread's alone (checked in the check build).
QPointer<EncyclopediaWindow>& OpenEncyclopediaWindow() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<EncyclopediaWindow> window;
  return window;
}
// Result pages are numbered for the program's life, across windows.
// The GUI thread's alone (checked in the check build).
int& ResultPages() {
  QV_ASSERT_GUI_THREAD();
  static int resultPages = 0;
  return resultPages;
}

// Cuts toward zero, so scaled sizes lose their fraction: 950 at scale 1.25 is 1187.5 and becomes
// 1187.
int Trunc(double value) {
  return static_cast<int>(std::trunc(value));
}

// A stored address back to something the browser can open: a local path,
// with the query a result link carries, or an address with its scheme.
QUrl AddressUrl(const QString& address) {
  if (address.startsWith("file:") || address.contains("://")) return QUrl(address);
  // The query is split off by hand because fromLocalFile would take the question mark as part of
  // the file name.
  const int query = address.indexOf('?');
  QUrl url = QUrl::fromLocalFile(query < 0 ? address : address.left(query));
  if (query >= 0) url.setQuery(address.mid(query + 1));
  return url;
}

QString FromStd(const std::string& text) {
  return QString::fromStdString(text);
}

// The pages' folder joined with parts, as a local path.
QString PagesPath(const EncyclopediaFolders& folders, const std::string& relative) {
  return FromStd(PagePath(folders.pages, relative));
}

}  // namespace

EncyclopediaFolders EncyclopediaIndexFolders() {
  const std::string user = UserFolder();
  // Without a user folder the fallback stays empty. Joining the name to an empty path would give a
  // relative "Encyclopedia" folder that depends on the working directory.
  const std::string fallback =
      user.empty() ? std::string() : (std::filesystem::path(user) / "Encyclopedia").string();
  return ChooseEncyclopediaFolders(EncyclopediaFolder(), fallback);
}

// --- the browser ---

EncyclopediaBrowser::EncyclopediaBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenExternalLinks(true);
  // The pages are dark text on a light blue ground, while the skin's text
  // and link colours are made for its dark windows and are pale on them. The
  // browser does not take the text colour a page's body names, so every page,
  // ours or the search's, gets that colour here and links a darker blue; the
  // palette's text colour is for what the pages do not colour (list bullets).
  document()->setDefaultStyleSheet(
      QStringLiteral("body { color: #3d5378; } a[href] { color: #0b2a78; }"));
  QPalette colours = palette();
  colours.setColor(QPalette::Text, QColor(0x3d, 0x53, 0x78));
  setPalette(colours);
}

// The reverse of AddressUrl: a local page comes back as a plain path with its query after a
// question mark, so an address stored here can be given to Navigate later. A fragment of a local
// address is not kept.
QString EncyclopediaBrowser::address() const {
  const QUrl url = source();
  if (!url.isLocalFile()) return url.toString();
  QString path = url.toLocalFile();
  if (url.hasQuery()) path += "?" + url.query();
  return path;
}

void EncyclopediaBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  ++navigations_;
  // Links in pages are mostly useful to the window only in full form, so a relative name is
  // resolved against the current page: from /e/g/a/index.htm, ../b/index.htm becomes
  // /e/g/b/index.htm. The first navigation has no current page and keeps the name as given. The
  // base class still gets the unresolved name.
  const QUrl resolved = source().isValid() ? source().resolved(name) : name;
  if (beforeNavigate)
    beforeNavigate(resolved.isLocalFile() ? resolved.toLocalFile() : resolved.toString());
  QTextBrowser::doSetSource(name, type);
}

// --- the window ---

EncyclopediaWindow::EncyclopediaWindow(QWidget* owner, EncyclopediaFolders folders)
    : QDialog(owner, Qt::Tool), search_(std::move(folders), TopicCounts{}) {
  setWindowTitle("Encyclopedia");
  setObjectName("encyclopedia");
  counts_ = ReadTopicCounts(search_.folders());
  // The search is built twice. The first one, with empty counts, only holds the folders, whose
  // parameter has been moved from; the counts are then read from those folders, and the second one
  // takes them together with the number of result pages written by earlier windows.
  search_ = EncyclopediaSearch(search_.folders(), counts_, ResultPages());

  // The first choices are the letter A, the last period, the first curiosity kind and the World
  // Champions button, which is index 2 of the players (5356 - 5354). The last two tabs have no
  // items and hold 0.
  currentItem_ = {
      kFirstLetterButton, kTimelinePeriods - 1, kFirstCuriosityButton, kWorldChampionsButton, 0, 0};
  for (int tab = 0; tab < kTabCount; ++tab) {
    const std::string section = SectionFolder(tab);
    // ActivateTabItem opens this path only for a tab without a page of controls. The other tabs
    // open the page remembered for their current item.
    tabPaths_[std::size_t(tab)] = PagesPath(
        search_.folders(), section + (tab == kPlayersTab ? "/tarnovel.htm" : "/index.htm"));
    for (int i = 0; i < kItemCount[tab]; ++i)
      itemPages_[std::size_t(tab)].push_back(PagesPath(
          search_.folders(), section + "/" + SectionItems(tab)[std::size_t(i)] + "/index.htm"));
  }
  // Each thumb starts in the middle of its period's 400 positions: period 0 at 200, period 3 at
  // 1400.
  for (int period = 0; period < kTimelinePeriods; ++period)
    thumbs_[std::size_t(period)] = period * 400 + 200;

  refresh_.setSingleShot(true);
  refresh_.setInterval(1000);
  connect(&refresh_, &QTimer::timeout, this, [this] {
    refresh_.stop();
    browser_->reload();
  });
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive && isVisible()) StartRefreshTimer();
          });

  // The order matters: the pages are children of the tab control that BuildControls makes, and
  // activating an item needs the caption, list, browser and pages. The layout comes last, when
  // there is something to place.
  BuildControls();
  BuildPages();
  pages_[std::size_t(kPlayersTab)]->show();
  currentTab_ = kPlayersTab;
  {
    const QSignalBlocker block(tabBar_);
    tabBar_->setCurrentIndex(kPlayersTab);
  }
  ActivateTabItem(kPlayersTab, kActivateShow);
  LayoutEncyclopedia();
}

EncyclopediaWindow::~EncyclopediaWindow() {
  // Handed back so that the next window goes on with the numbering instead of starting again at
  // this window's first result page.
  ResultPages() = search_.pagesWritten();
}

void EncyclopediaWindow::BuildControls() {
  tabControl_ = new QWidget(this);
  tabControl_->setObjectName("tabControl");
  tabBar_ = new QTabBar(tabControl_);
  tabBar_->setObjectName("tabs");
  tabBar_->setExpanding(false);
  for (const char* label : kTabLabels)
    tabBar_->addTab(label);
  // Connected once the tabs are there: adding the first one selects it.
  connect(tabBar_, &QTabBar::currentChanged, this, [this](int tab) { ChangeTab(tab); });

  browser_ = new EncyclopediaBrowser(this);
  browser_->setObjectName("browser");
  browser_->beforeNavigate = [this](const QString& address) {
    OnEncyclopediaBeforeNavigate(address);
  };

  edit_ = new QLineEdit(this);
  edit_->setObjectName("query");
  edit_->setMaxLength(int(kMaxQueryLength));
  // textEdited is sent for the user's typing only. ListLineChosen sets the text from code, and
  // with textChanged that would run the filter and could move the list's selection.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) { FilterTyped(text); });
  connect(edit_, &QLineEdit::returnPressed, this, [this] { Command(kEncyclopediaSearchAll); });

  auto button = [this](const char* text, const char* name, int id) {
    auto* made = new QPushButton(text, this);
    made->setObjectName(name);
    // Push buttons in a dialog are auto-default, and Return on a focused one would click it.
    // Turned off, it leaves Return to the search.
    made->setAutoDefault(false);
    connect(made, &QPushButton::clicked, this, [this, id] { Command(id); });
    return made;
  };
  searchButton_ = button("search all", "searchAll", kEncyclopediaSearchAll);
  rebuildButton_ = button("rebuild index", "rebuildIndex", kEncyclopediaRebuildIndex);
  backButton_ = button("<<<", "back", kEncyclopediaBack);
  forwardButton_ = button(">>>", "forward", kEncyclopediaForward);

  caption_ = new QLabel(this);
  caption_->setObjectName("caption");
  caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_ = new QListWidget(this);
  list_->setObjectName("topics");
  connect(list_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ListLineChosen(list_->row(item)); });
  connect(list_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { OpenListLine(list_->row(item)); });
}

// Gives the buttons consecutive ids from firstId in the order of the labels, so an id minus
// firstId is the item index. LayoutPages reads the id back from the object name after the four
// letters of "item", so the name's form must not change alone. The page starts hidden, and ShowTab
// shows it.
QWidget* EncyclopediaWindow::BuildButtonPage(int tab, int firstId,
                                             const std::vector<QString>& labels) {
  auto* page = new QWidget(tabControl_);
  page->hide();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    auto* button = new QPushButton(labels[i], page);
    const int id = firstId + int(i);
    button->setObjectName(QStringLiteral("item%1").arg(id));
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this,
            [this, tab, id] { PageCommand(tab, id, kActivateButton); });
  }
  return page;
}

QWidget* EncyclopediaWindow::BuildTimelinePage() {
  auto* page = new QWidget(tabControl_);
  page->hide();
  slider_ = new QSlider(Qt::Horizontal, page);
  slider_->setObjectName("timeline");
  slider_->setRange(0, kSliderMax);
  slider_->setSingleStep(1);
  slider_->setPageStep(10);
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setTickInterval(400);
  // The year stands below the trackbar, lower than the tab control reaches:
  // the label belongs to the window, so that the tab control does not cut it
  // off, and shows with the timeline page.
  yearLabel_ = new QLabel(this);
  yearLabel_->setObjectName("year");
  yearLabel_->setAlignment(Qt::AlignCenter);
  yearLabel_->hide();
  SetThumb(kSliderMax);
  // While the thumb is dragged only the year follows it; the period changes once, on release.
  // Moves made by SetThumb are passed over here, since the code that made them has already settled
  // the period and places the label itself.
  connect(slider_, &QSlider::valueChanged, this, [this](int position) {
    if (movingThumb_) return;
    PlaceYearLabel(position);
    // Keys and clicks beside the thumb end their move at once.
    if (!slider_->isSliderDown()) SliderReleased(position);
  });
  connect(slider_, &QSlider::sliderReleased, this, [this] { SliderReleased(slider_->value()); });
  return page;
}

// Fills the first four entries only. The chess world and search tabs keep a null page, and this
// null is what ActivateTabItem and ShowTab test to tell a tab that has only a browser page.
void EncyclopediaWindow::BuildPages() {
  std::vector<QString> letters;
  for (char c = 'A'; c <= 'Z'; ++c)
    letters.push_back(QString(QChar(c)));
  pages_[kGlossaryTab] = BuildButtonPage(kGlossaryTab, kFirstLetterButton, letters);
  pages_[kTimelineTab] = BuildTimelinePage();
  pages_[kCuriositiesTab] =
      BuildButtonPage(kCuriositiesTab, kFirstCuriosityButton,
                      {kCuriosityLabels[0], kCuriosityLabels[1], kCuriosityLabels[2]});
  pages_[kPlayersTab] =
      BuildButtonPage(kPlayersTab, kFirstPlayersButton,
                      {kPlayersLabels[0], kPlayersLabels[1], kPlayersLabels[2], kPlayersLabels[3]});
  for (int tab = 0; tab < 4; ++tab)
    pages_[std::size_t(tab)]->setObjectName(QStringLiteral("page%1").arg(tab + 1));
}

double EncyclopediaWindow::Scale() const {
  const int screen = ScreenClass();
  return screen == 3 ? 1.25 : screen == 4 ? 1.5 : 1.0;
}

void EncyclopediaWindow::LayoutEncyclopedia() {
  const double s = Scale();
  resize(Trunc(950 * s), Trunc(560 * s));
  const int screen = ScreenClass();
  // Sets the window near the owner's right edge but never left of 0: with the edge at 1024 x is 74
  // - 10 = 64, and with the edge at 900 the maximum gives 10, so x is 0.
  if (screen == 2 && parentWidget() != nullptr) {
    const QWidget* owner = parentWidget();
    const int right = owner->mapToGlobal(QPoint(owner->width(), 0)).x();
    const int top = owner->mapToGlobal(QPoint(0, 0)).y();
    move(std::max(right - Trunc(950 * s), 10) - 10, top + 30);
  } else if (screen == 3) {
    // Centred on a width of 1280 whatever the owner's place: (1280 - 1187.5) / 2 is 46.25, so x is
    // 46. The next case does the same for 1600 and gives 87.
    move(Trunc((1280 - 950 * s) / 2), 85);
  } else if (screen == 4) {
    move(Trunc((1600 - 950 * s) / 2), 100);
  } else if (parentWidget() != nullptr) {
    const QRect owner(parentWidget()->mapToGlobal(QPoint(0, 0)), parentWidget()->size());
    move(owner.center() - QPoint(width() / 2, height() / 2));
  }
  // Positions and widths follow the scale, but one-line controls keep their height. At scale 1.5
  // the search button has x 10, y 102, width 207 and still height 26.
  auto place = [s](QWidget* widget, int x, int y, int w, int h, bool scaleHeight) {
    widget->setGeometry(Trunc(x * s), Trunc(y * s), Trunc(w * s), scaleHeight ? Trunc(h * s) : h);
  };
  place(tabControl_, 150, 3, 789, 518, true);
  place(browser_, 157, 38, 774, 432, true);
  place(edit_, 7, 38, 138, 26, false);
  place(searchButton_, 7, 68, 138, 26, false);
  place(rebuildButton_, 7, 486, 138, 26, false);
  place(backButton_, 7, 3, 60, 26, false);
  place(forwardButton_, 85, 3, 60, 26, false);
  place(caption_, 7, 126, 138, 20, false);
  place(list_, 7, 150, 138, 320, true);
  tabBar_->setGeometry(0, 0, tabControl_->width(), tabBar_->sizeHint().height());
  // The browser and the tab control are overlapping siblings, so the browser must stand above or
  // the tab control would cover the page.
  browser_->raise();
  LayoutPages(s);
}

void EncyclopediaWindow::LayoutPages(double s) {
  // The pages fill the tab control below its tabs; the browser lies over
  // their top, their buttons below it.
  const int x = Trunc(157 * s) - Trunc(150 * s);
  const int y = Trunc(38 * s) - Trunc(3 * s);
  const QRect area(x, y, tabControl_->width() - x, tabControl_->height() - y);
  for (QWidget* page : pages_)
    if (page != nullptr) page->setGeometry(area);
  const int width = Trunc(s * 774);
  const int glossaryY = Trunc(s * 456) + Trunc((s - 1) * 30);
  const int rowY = Trunc(s * 456 + (s - 1) * 30);
  const auto buttons = [](QWidget* page) { return page->findChildren<QPushButton*>(); };
  for (QPushButton* button : buttons(pages_[kGlossaryTab])) {
    const int k = button->objectName().mid(4).toInt() - kFirstLetterButton;
    // The 26 letters take 26 * 23 = 598 pixels, and the rest is shared among the 25 gaps. At width
    // 774 a gap is 7 and the step 30, so Z starts at 750 and ends at 773. The whole division keeps
    // the row from passing the width.
    button->setGeometry(k * ((width - 598) / 25 + 23), glossaryY, 23, 23);
  }
  const int curiosity = Trunc(s * 180);
  for (QPushButton* button : buttons(pages_[kCuriositiesTab])) {
    const int k = button->objectName().mid(4).toInt() - kFirstCuriosityButton;
    // Three buttons and two gaps: at width 774 the gap is (774 - 540) / 2 = 117, the step 297, and
    // the last button ends at 774.
    button->setGeometry(k * (curiosity + (width - 3 * curiosity) / 2), rowY, curiosity, 23);
  }
  const int players = Trunc(s * 160);
  for (QPushButton* button : buttons(pages_[kPlayersTab])) {
    const int k = button->objectName().mid(4).toInt() - kFirstPlayersButton;
    // Four buttons and three gaps: at width 774 the gap is (774 - 640) / 3 = 44, the step 204, and
    // the last button ends at 772.
    button->setGeometry(k * (players + (width - 4 * players) / 3), rowY, players, 23);
  }
  slider_->setGeometry(0, Trunc(s * 456 + (s - 1) * 30 - 10), width, 28);
  PlaceYearLabel(slider_->value());
}

QString EncyclopediaWindow::caption() const {
  return caption_->text();
}

void EncyclopediaWindow::reject() {
  // Esc is taken; the window stays.
}

void EncyclopediaWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Command(kEncyclopediaSearchAll);
    return;
  }
  QDialog::keyPressEvent(event);
}

void EncyclopediaWindow::StartRefreshTimer() {
  // Starting a running timer begins its second anew, so several activations close together lead to
  // one reload.
  refresh_.start(1000);
}

// Calls back into the window before it returns: the browser's hook may change the tab, item,
// caption and list. Callers must store what they need kept before this call.
void EncyclopediaWindow::Navigate(const QString& address) {
  browser_->setSource(AddressUrl(address));
}

// Stores the address under the tab's current item, so it must run before currentItem_ changes. In
// the glossary, item 5330 is index 5330 - 5327 = 3, the letter D. Tabs without items are left
// alone.
void EncyclopediaWindow::RememberItemPage(int tab, const QString& address) {
  if (tab < 0 || tab >= kWorldTab) return;
  const int index = currentItem_[std::size_t(tab)] - kBaseItem[tab];
  if (index >= 0 && index < kItemCount[tab])
    itemPages_[std::size_t(tab)][std::size_t(index)] = address;
}

// The chess world tab has a fixed folder. The search tab gives an empty name, and OpenListLine
// then opens nothing.
QString EncyclopediaWindow::CurrentItemFolder(int tab) const {
  if (tab == kWorldTab) return "us";
  if (tab < 0 || tab >= kWorldTab) return {};
  const int index = currentItem_[std::size_t(tab)] - kBaseItem[tab];
  if (index < 0 || index >= kItemCount[tab]) return {};
  return FromStd(SectionItems(tab)[std::size_t(index)]);
}

void EncyclopediaWindow::FillTopicList(const std::string& listName) {
  list_->clear();
  // List names start with their section's folder, and a leading t is taken as the timeline. Its
  // lines keep the order of the file, while the others are sorted by title without regard to case;
  // the sort is stable, so equal titles keep their file order.
  listIsTimeline_ = !listName.empty() && listName[0] == 't';
  std::vector<TopicListLine> lines = ReadTopicList(search_.folders().pages, listName);
  if (!listIsTimeline_) {
    std::stable_sort(
        lines.begin(), lines.end(), [](const TopicListLine& a, const TopicListLine& b) {
          return QString::compare(FromStd(a.text), FromStd(b.text), Qt::CaseInsensitive) < 0;
        });
  }
  for (const TopicListLine& line : lines) {
    auto* item = new QListWidgetItem(FromStd(line.text), list_);
    item->setData(Qt::UserRole, FromStd(line.file));
  }
}

void EncyclopediaWindow::ActivateTabItem(int tab, int mode) {
  if (tab < 0 || tab >= kTabCount) return;
  // Zero means no item for the last two tabs, but it is also the timeline's first period. That
  // does no harm to the timeline, because PageCommand below sets the caption and list again.
  if (currentItem_[std::size_t(tab)] == 0) {
    caption_->clear();
    FillTopicList(tab == kWorldTab ? "w\\us\\us" : "none");
  }
  if (pages_[std::size_t(tab)] != nullptr)
    PageCommand(tab, currentItem_[std::size_t(tab)], mode);
  else if (mode == kActivateShow)
    Navigate(tabPaths_[std::size_t(tab)]);
}

// Makes an item current: caption, topic list, page and, on the timeline, the thumb. An item
// outside the tab's range changes nothing. The mode decides what is remembered first and whether
// the browser or the thumb moves.
void EncyclopediaWindow::PageCommand(int tab, int item, int mode) {
  if (tab < 0 || tab >= kWorldTab) return;
  const int index = item - kBaseItem[tab];
  if (index < 0 || index >= kItemCount[tab]) return;
  const bool click = mode != kActivateShow && mode != kActivateForLink;
  // Stores the page being left under the old item, which is still current here. If D is clicked
  // while A is current, the open page is kept for A and D's last page is opened below.
  if (click && mode != kActivateFromSlider) RememberItemPage(tab, browser_->address());
  // Stored before navigating, because the browser's hook can come back in link mode and set the
  // thumb to the stored position. With the old value there the thumb would jump away from where
  // the user left it.
  if (tab == kTimelineTab && click) thumbs_[std::size_t(index)] = slider_->value();

  const std::string folder = SectionItems(tab)[std::size_t(index)];
  QString text;
  switch (tab) {
    case kGlossaryTab:
      text = QString(QChar('A' + index));
      break;
    case kTimelineTab:
      text = FromStd(TimelineLabel(index));
      break;
    case kCuriositiesTab:
      text = kCuriosityLabels[index];
      break;
    default:
      text = kPlayersLabels[index];
      break;
  }
  caption_->setText(text);
  // The list files lie in the item folders, named as them.
  FillTopicList(std::string(SectionFolder(tab)) + "\\" + folder + "\\" + folder);
  // Stored before Navigate, whose hook may select the item that the address belongs to; a later
  // store would overwrite that choice. Link mode skips the navigation, as the browser is already
  // on its way to the page.
  currentItem_[std::size_t(tab)] = item;
  if (mode != kActivateForLink) Navigate(itemPages_[std::size_t(tab)][std::size_t(index)]);
  // Runs after the list is filled, because placing the year also selects the year's line in the
  // list. After a slider release the thumb is already in place.
  if (tab == kTimelineTab && mode != kActivateFromSlider) SetThumb(thumbs_[std::size_t(index)]);
}

// Changes only what is visible and currentTab_; item and page are the business of ActivateTabItem.
// The tab indexes the arrays without a check, so callers must pass a valid one.
void EncyclopediaWindow::ShowTab(int tab) {
  if (QWidget* old = pages_[std::size_t(currentTab_)]) old->hide();
  if (QWidget* page = pages_[std::size_t(tab)]) {
    page->show();
    page->raise();
  }
  yearLabel_->setVisible(tab == kTimelineTab);
  yearLabel_->raise();
  currentTab_ = tab;
  // The bar's signal stands for the user's choice, so changes made by the code are kept from
  // reaching ChangeTab.
  const QSignalBlocker block(tabBar_);
  tabBar_->setCurrentIndex(tab);
}

// Turns the index from the link into the tab's item id, so index 1 on the curiosities tab is 5359.
// ActivateTabItem works from currentItem_, which is why that is set first.
void EncyclopediaWindow::SelectTabFromLink(int tab, int index) {
  currentItem_[std::size_t(tab)] = kBaseItem[tab] + index;
  ActivateTabItem(tab, kActivateForLink);
  ShowTab(tab);
}

// An address that the parser does not take leaves the tab and item as they are.
void EncyclopediaWindow::OnEncyclopediaBeforeNavigate(const QString& address) {
  EncyclopediaLink link;
  if (ParseEncyclopediaLink(address.toStdString(), link)) SelectTabFromLink(link.tab, link.item);
}

void EncyclopediaWindow::ChangeTab(int tab) {
  if (tab < 0 || tab >= kTabCount || tab == currentTab_) return;
  const QString address = browser_->address();
  // The address is read and stored before ActivateTabItem loads another page. ShowTab comes last
  // so that the tab the user picked wins over one the browser's hook may have chosen for the
  // remembered address.
  tabPaths_[std::size_t(currentTab_)] = address;
  RememberItemPage(currentTab_, address);
  ActivateTabItem(tab, kActivateShow);
  ShowTab(tab);
}

void EncyclopediaWindow::Command(int id) {
  switch (id) {
    case kEncyclopediaSearchAll: {
      const std::string path =
          search_.Search(edit_->text().left(int(kMaxQueryLength)).toStdString());
      if (path.empty()) return;
      const QString address = browser_->address();
      // Result pages are not remembered as a section's page. Without this test a second search
      // would replace the place to which the section should return.
      if (currentTab_ != kSearchTab && !address.contains("/s/sres")) {
        tabPaths_[std::size_t(currentTab_)] = address;
        RememberItemPage(currentTab_, address);
      }
      tabPaths_[kSearchTab] = FromStd(path);
      ActivateTabItem(kSearchTab, kActivateShow);
      ShowTab(kSearchTab);
      return;
    }
    case kEncyclopediaRebuildIndex:
      RebuildEncyclopediaIndex(search_.folders());
      return;
    case kEncyclopediaBack:
    case kEncyclopediaForward: {
      // The history may be restored without a new navigation: the page's
      // tab is then picked here.
      const int before = browser_->navigations();
      if (id == kEncyclopediaBack)
        browser_->backward();
      else
        browser_->forward();
      // The count also stands still when there is no history to go to; the tab and item of the
      // present page are then selected again.
      if (browser_->navigations() == before) OnEncyclopediaBeforeNavigate(browser_->address());
      return;
    }
    default:
      return;
  }
}

// Moves the selection to the first line that starts with the text, without regard to case.
// Timeline lines may begin with a space, so there "950" is tried again as " 950". Empty text
// matches the first line, and text that matches nothing leaves the selection alone.
void EncyclopediaWindow::FilterTyped(const QString& text) {
  auto find = [this](const QString& start) {
    for (int row = 0; row < list_->count(); ++row)
      if (list_->item(row)->text().startsWith(start, Qt::CaseInsensitive)) return row;
    return -1;
  };
  int row = find(text);
  if (row < 0 && listIsTimeline_) row = find(" " + text);
  if (row < 0) return;
  const QSignalBlocker block(list_);
  list_->setCurrentRow(row);
}

void EncyclopediaWindow::ListLineChosen(int row) {
  QListWidgetItem* item = list_->item(row);
  if (item == nullptr) return;
  QString text = item->text();
  // The leading space is dropped so that the edit holds the text as a user would type it.
  if (listIsTimeline_ && text.startsWith(' ')) text.remove(0, 1);
  edit_->setText(text);
}

void EncyclopediaWindow::OpenListLine(int row) {
  QListWidgetItem* item = list_->item(row);
  if (item == nullptr) return;
  const QString folder = CurrentItemFolder(currentTab_);
  if (folder.isEmpty()) return;
  const QString file = item->data(Qt::UserRole).toString();
  // A line without a file of its own is opened by its title with .htm added, in the current item's
  // folder.
  const std::string name = (file.isEmpty() ? item->text() + ".htm" : file).toStdString();
  Navigate(PagesPath(search_.folders(), std::string(SectionFolder(currentTab_)) + "/" +
                                            folder.toStdString() + "/" + name));
}

void EncyclopediaWindow::SliderReleased(int position) {
  // Timeline items count from 0, so a period is also its item number. Within the current period
  // only the thumb's place is remembered and the page stays; another period goes through
  // PageCommand.
  const int period = TimelinePeriod(position);
  if (period == currentItem_[kTimelineTab])
    thumbs_[std::size_t(period)] = position;
  else
    PageCommand(kTimelineTab, period, kActivateFromSlider);
}

void EncyclopediaWindow::SetThumb(int position) {
  // The flag keeps the valueChanged handler from taking this for a user's move. The year is placed
  // explicitly because the handler returns early, and because setValue sends nothing when the
  // value is unchanged.
  movingThumb_ = true;
  slider_->setValue(position);
  movingThumb_ = false;
  PlaceYearLabel(position);
}

void EncyclopediaWindow::PlaceYearLabel(int position) {
  if (yearLabel_ == nullptr) return;
  const double s = Scale();
  const QString year = QString::number(TimelineYear(position));
  yearLabel_->setText(year);
  const int width = Trunc(s * 774);
  // The label follows the thumb but is held inside the page: at width 774 it starts no further
  // left than 10 and no further right than 734, where its 35 pixels end at 769.
  int x = Trunc(s * 774 / kSliderMax * position);
  if (x + 40 > width)
    x = Trunc(s * 774 - 40);
  else if (x < 10)
    x = 10;
  const int y = Trunc(s * 456) + Trunc((s - 1) * 30 + 20);
  // x and y are on the timeline page.
  yearLabel_->setGeometry(QRect(slider_->parentWidget()->mapTo(this, QPoint(x, y)), QSize(35, 23)));
  if (list_ == nullptr) return;
  // Selects the first line that starts with the year, in whatever list is shown; if there is none,
  // the selection stays.
  for (int row = 0; row < list_->count(); ++row)
    if (list_->item(row)->text().startsWith(year)) {
      const QSignalBlocker block(list_);
      list_->setCurrentRow(row);
      return;
    }
}

// A later call returns the window that exists and ignores its owner argument. The QPointer becomes
// null if the old owner deletes the window, and the next call then makes a new one.
EncyclopediaWindow* CreateEncyclopediaWindow(QWidget* owner) {
  if (OpenEncyclopediaWindow().isNull())
    OpenEncyclopediaWindow() = new EncyclopediaWindow(owner, EncyclopediaIndexFolders());
  return OpenEncyclopediaWindow().data();
}

void DestroyEncyclopediaWindow() {
  delete OpenEncyclopediaWindow().data();
  OpenEncyclopediaWindow() = nullptr;
}

EncyclopediaWindow* TheEncyclopediaWindow() {
  return OpenEncyclopediaWindow().data();
}

}  // namespace qv
