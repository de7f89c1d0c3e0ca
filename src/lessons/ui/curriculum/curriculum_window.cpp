/*
 * Runs the tool window in which the player picks a lesson: six pages, each a column of list
 * buttons beside a tree, the first three in tabs and the others in a stack. Checking a list button
 * rebuilds that page's CurriculumTree, which is then copied into the tree widget; each widget item
 * carries its node's index, and selection, marks and launching go back to the data through it. The
 * trees, the open window and the damaged flag are shared by the whole file and belong to the GUI
 * thread. CreateCurriculumWindow makes the window hidden; ShowCurriculumWindow reports a waiting
 * build fault, then fits the controls to the room and course. launch() turns the selected item
 * into a call of a lesson room hook, a message or a treatise.
 */
#include "lessons/ui/curriculum/curriculum_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/users.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/gui_skin.h"
#include "lessons/curriculum/curriculum.h"
#include "lessons/curriculum/curriculum_pages.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The page number is added to it for the three tabs: 60008, 60009 and 60010.
constexpr int kFirstTabText = 60008;
// The tutor's academy's Craft of Study button and its two blinking pictures.
constexpr int kCraftOfStudyButton = 22040;
// The picture changes at each tick, so one full blink, plain and new, takes 500 ms.
constexpr int kCraftBlinkMs = 250;
constexpr const char* kCraftPicture = "CUR_VAREK_CRAFTOFSTUDY_UP";
constexpr const char* kCraftPictureNew = "CUR_VAREK_CRAFTOFSTUDY_UP_NEW";
constexpr int kTreatiseFirst = 800;
constexpr int kTreatiseLast = 808;

// The list buttons of each page: the button id, its text and its picture.
struct ListButton {
  // The button's id in its page's QButtonGroup and, through ListOfButton(), the key to the list it
  // builds. Ids repeat between pages (21690 and 21695 do), so one means something only together
  // with its page.
  int id;
  const char* text;
  const char* picture;
};
constexpr ListButton kPage0[] = {{21690, "Tutorials", "CURRICULUM_LIST_TUTORIALS"},
                                 {21695, "Drills", "CURRICULUM_LIST_DRILLS"}};
constexpr ListButton kPage1[] = {{21690, "Tutorials", "CURRICULUM_LIST_TUTORIALS"},
                                 {21695, "Drills", "CURRICULUM_LIST_DRILLS"},
                                 {21760, "Endgame Quiz", "CURRICULUM_LIST_ENDGAMEQUIZ"},
                                 {21705, "Dorwin Quiz", "CURRICULUM_LIST_DIAGNOSTIC"}};
constexpr ListButton kPage2[] = {{21725, "Masters", "CURRICULUM_LIST_MASTERS"},
                                 {21695, "Drills", "CURRICULUM_LIST_DRILLS"},
                                 {21715, "Corin Ashby", "CURRICULUM_LIST_PUZZLES"}};
constexpr ListButton kPage3[] = {{21690, "Tutorials", "CURRICULUM_LIST_TUTORIALS"},
                                 {21695, "Drills", "CURRICULUM_LIST_DRILLS"},
                                 {21700, "Varek Games", "CURRICULUM_LIST_VAREKGAMES"}};
constexpr ListButton kPage4[] = {{22000, "Famous Games", "CURRICULUM_LIST_FAMOUSGAMES"},
                                 {22005, "Tobran vs Quorvane", "CURRICULUM_LIST_TOBRANVSQV"}};
constexpr ListButton kPage5[] = {{22010, "Introduction", "CURRICULUM_LIST_INTRODUCTION"},
                                 {22015, "Your Arsenal", "CURRICULUM_LIST_ARSENAL"},
                                 {22020, "Strategy", "CURRICULUM_LIST_STRATEGY"},
                                 {22040, "The Craft of Study", "CURRICULUM_LIST_CRAFTOFSTUDY"},
                                 {22025, "Endgames", "CURRICULUM_LIST_ENDGAMES"},
                                 {22030, "Psych Course", "CURRICULUM_LIST_PSYCH"},
                                 {22035, "Annotations", "CURRICULUM_LIST_ANNOTATIONS"}};
// The count must agree with the length of the button array, as the loops run by it, and a page
// needs at least one button because makePage() checks the first.
struct PageLists {
  const ListButton* buttons;
  int count;
  const char* treeName;
};
// Indexed by page number, so the order of the rows is fixed: rows 0 to 2 become the tabs and the
// rest go into the stack.
constexpr PageLists kPageLists[kCurriculumPageCount] = {
    {kPage0, 2, "Beginning Curriculum"}, {kPage1, 4, "Intermediate Curriculum"},
    {kPage2, 3, "Advanced Curriculum"},  {kPage3, 3, "Kids Curriculum"},
    {kPage4, 2, "Tobran Curriculum"},    {kPage5, 7, "Varek Curriculum"}};

// The list index a page's button stands for. Two lists share the keyword
// "VAREK GAMES": the tutor's academy's Annotations and the kids' games.
int ListOfButton(int buttonId) {
  if (buttonId == 22035) return 2;
  return CurriculumListOfButton(buttonId);
}

// The GUI thread's alone (checked in the check build).
QPointer<CurriculumWindow>& OpenCurriculumWindow() {
  // A QPointer turns null by itself once the window is destroyed, so callers test it instead of
  // being told of the deletion.
  QV_ASSERT_GUI_THREAD();
  static QPointer<CurriculumWindow> window;
  return window;
}
// The page data: the trees the window shows, by page.
// The GUI thread's alone (checked in the check build).
std::array<CurriculumTree, kCurriculumPageCount>& LoadedTrees() {
  // These live outside the window, whose destructor empties them. MarksChanged() and
  // LaunchNextCurriculumItem() find a page by comparing a tree's address with these elements, so a
  // copy of a tree would match no page.
  QV_ASSERT_GUI_THREAD();
  static std::array<CurriculumTree, kCurriculumPageCount> trees;
  return trees;
}
// A malformed curriculum closes the window for the rest of the run.
// The GUI thread's alone (checked in the check build).
bool& TreesDamaged() {
  // Once reportFault() sets this nothing here clears it: rebuildPage() then does nothing and
  // CreateCurriculumWindow() makes no new window.
  QV_ASSERT_GUI_THREAD();
  static bool damaged = false;
  return damaged;
}

int Room() {
  return CurrentRoomId();
}

bool AcademyPanelShown() {
  // The service may not be set; the panel then counts as not shown.
  const auto& shown = TheRoomCommandServices().tutorialPanelShown;
  return shown && shown(kRoomAcademy);
}

const LessonMarkArray* UserMarks() {
  // Null while there is no current user. The pointer leads into the user's record, so it is
  // fetched anew for each build and not kept.
  const UserRecord* user = CurrentUserRecord();
  return user != nullptr ? &user->lessonMarks : nullptr;
}

QIcon MarkIcon(CurriculumMark mark) {
  if (mark == CurriculumMark::kNone) return {};
  const QImage image =
      LoadQV256Bitmap(mark == CurriculumMark::kCheck ? "!CURRICULUM_CHECK" : "!CURRICULUM_BLANK");
  if (!image.isNull()) return QIcon(QPixmap::fromImage(image));
  // Without the skin's pictures a plain box, ticked for a lesson done.
  QPixmap box(11, 11);
  // An 11 by 11 box, the icon size makePage() gives the trees. The outline is drawn with size 10
  // because Qt's drawRect reaches one pixel further, here pixels 0 to 10.
  box.fill(Qt::white);
  QPainter painter(&box);
  painter.drawRect(0, 0, 10, 10);
  if (mark == CurriculumMark::kCheck) {
    painter.setPen(QPen(QColor(30, 120, 40), 2));
    painter.drawLine(2, 5, 4, 8);
    painter.drawLine(4, 8, 9, 2);
  }
  return QIcon(box);
}

// The text an item shows: an annotated game's title is its game file's name,
// shown without the ".pgn".
QString ShownTitle(const CurriculumItem& item) {
  // Only the shown copy is shortened: launch() still needs the full title to find the file.
  // "Game.PGN" shows as "Game", while a title that is nothing but ".pgn" has just four characters
  // and stays whole, so no row is left blank.
  QString title = QString::fromStdString(item.title);
  if ((item.kind == kCurriculumVarek || item.kind == kCurriculumTobran) && title.size() > 4 &&
      title.endsWith(QLatin1String(".pgn"), Qt::CaseInsensitive))
    title.chop(4);
  return title;
}

// The tree the page's widget stands for, item by item in the same order.
void FillWidget(QTreeWidget* widget, const CurriculumTree& tree) {
  widget->clear();
  // Made items are kept by node index so that a child can find its parent: node 5 with parent 2
  // goes under made[2]. This needs parents to stand before their children; a node whose parent is
  // -1, or does not come earlier, is put at the top level.
  std::vector<QTreeWidgetItem*> made(tree.nodes.size(), nullptr);
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    const CurriculumNode& node = tree.nodes[i];
    QTreeWidgetItem* parent =
        node.parent >= 0 && static_cast<std::size_t>(node.parent) < i ? made[node.parent] : nullptr;
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(widget);
    item->setText(0, ShownTitle(node.item));
    // The link back to the data: the node's index in the tree, not the lesson's number. It holds
    // only until the page is rebuilt, so the data and the widget must be refilled together.
    item->setData(0, Qt::UserRole, static_cast<int>(i));
    item->setIcon(0, MarkIcon(node.mark));
    made[i] = item;
  }
}

// Counts the ancestors: 0 for a top item, 1 for its children, 2 for theirs.
int Depth(const QTreeWidgetItem* item) {
  int depth = 0;
  for (const QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent())
    ++depth;
  return depth;
}

// Gives -1 without a widget or a current item; callers hand the result to Item() and test for
// null.
int SelectedNode(QTreeWidget* widget) {
  QTreeWidgetItem* item = widget != nullptr ? widget->currentItem() : nullptr;
  return item != nullptr ? item->data(0, Qt::UserRole).toInt() : -1;
}

// The window's side of the curriculum: which tree a room shows and its
// selected item.
class WindowPages final : public CurriculumPages {
 public:
  // Differs from SelectedItemOfTab() in one case: in the academy, outside the Tobran and Varek
  // courses, with the tutorial panel shown. This one then answers for page 0, the other for the
  // tab that is open.
  CurriculumSelection SelectedItem(int room) override { return Selection(room, false); }
  CurriculumSelection SelectedItemOfTab(int room) override { return Selection(room, true); }
  int CurrentTab() override {
    return OpenCurriculumWindow() ? OpenCurriculumWindow()->currentTab() : 0;
  }
  int AcademyCourse() override { return CurrentAcademyCourse(); }
  void MarksChanged(const CurriculumTree& tree) override {
    if (!OpenCurriculumWindow()) return;
    for (int page = 0; page < kCurriculumPageCount; ++page) {
      // The caller gives only the tree, so its page is found by address. Just the icons are
      // replaced, without a refill, which keeps the player's selection and the opened headings.
      if (&LoadedTrees()[static_cast<std::size_t>(page)] != &tree) continue;
      QTreeWidget* widget = OpenCurriculumWindow()->tree(page);
      for (QTreeWidgetItemIterator it(widget); *it != nullptr; ++it) {
        const int node = (*it)->data(0, Qt::UserRole).toInt();
        if (tree.Valid(node)) (*it)->setIcon(0, MarkIcon(tree.nodes[node].mark));
      }
      widget->viewport()->update();
    }
  }

 private:
  static CurriculumSelection Selection(int room, bool ofTab) {
    if (!OpenCurriculumWindow()) return {};
    // Stays -1 for a room that is neither the academy nor a kids room, which gives an empty
    // selection. The room is the caller's and need not be the current one.
    int page = -1;
    if (room == kRoomKidsAcademy || room == kRoomKids) {
      page = kKidsCurriculumPage;
    } else if (room == kRoomAcademy) {
      const int course = CurrentAcademyCourse();
      if (course == kCourseTobran)
        page = kTobranCurriculumPage;
      else if (course == kCourseVarek)
        page = kVarekCurriculumPage;
      else
        page = !ofTab && AcademyPanelShown() ? 0 : OpenCurriculumWindow()->currentTab();
    }
    if (page < 0) return {};
    return {&LoadedTrees()[static_cast<std::size_t>(page)],
            SelectedNode(OpenCurriculumWindow()->tree(page))};
  }
};

// The slot goes with a damaged curriculum's window.
void UnregisterWindowSlot() {
  RegisterWindow(kCurriculumSlot, nullptr);
}

WindowPages& Pages() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static WindowPages pages;
  return pages;
}

// The treatise's text: a plain text file of the curriculum's folder.
std::string TreatiseText(int number) {
  // A number outside 800 to 808 gives an empty text, and so does a file that cannot be opened,
  // since nothing is then read into the stream. Number 803 reads "803.txt".
  if (number < kTreatiseFirst || number > kTreatiseLast) return {};
  const std::string path = ResolveDataPath(
      ProgramFolder(), "Data\\TData\\Treatises\\" + std::to_string(number) + ".txt");
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

CurriculumWindow::CurriculumWindow(QWidget* owner) : QDialog(owner, Qt::Tool) {
  setObjectName("curriculumWindow");
  setWindowTitle("Clasroom Curriculum");
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("courseTabs");
  single_ = new QStackedWidget(this);
  for (int page = 0; page < kCurriculumPageCount; ++page) {
    QWidget* made = makePage(page);
    if (page < 3)
      tabs_->addTab(made, QString::fromStdString(LoadText(kFirstTabText + page)));
    else
      single_->addWidget(made);
  }
  loadTile();
  // The Craft of Study button blinks while the window is shown (see showEvent).
  blink_ = new QTimer(this);
  blink_->setInterval(kCraftBlinkMs);
  connect(blink_, &QTimer::timeout, this, &CurriculumWindow::blinkTick);
  loadCraftPictures();
  layout->addWidget(tabs_);
  layout->addWidget(single_);
  // Connected after the pages are added: the first addTab() already emits currentChanged, and
  // updateButtons() would then reach for the Select and OK buttons, which are made further down.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int) {
    if (!AcademyPanelShown()) updateButtons();
  });

  auto* buttons = new QHBoxLayout;
  back_ = new QPushButton("Back to Academy", this);
  back_->setObjectName("backToAcademy");
  edit_ = new QPushButton("Edit", this);
  edit_->setObjectName("edit");
  edit_->hide();
  select_ = new QPushButton("Select", this);
  select_->setObjectName("select");
  select_->setDefault(true);
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("ok");
  buttons->addWidget(back_);
  buttons->addStretch(1);
  buttons->addWidget(edit_);
  buttons->addWidget(select_);
  buttons->addWidget(ok_);
  layout->addLayout(buttons);
  // Select and OK do the same; chooseControls() shows OK in the kids rooms and Select elsewhere.
  connect(select_, &QPushButton::clicked, this, [this] { launch(false); });
  connect(ok_, &QPushButton::clicked, this, [this] { launch(false); });
  connect(edit_, &QPushButton::clicked, this, [this] { launch(true); });
  connect(back_, &QPushButton::clicked, this, [] {
    // The room's own wallpaper again, whatever the course put up.
    RoomInfo* room = RoomByIndex(kRoomAcademy);
    if (const auto& load = ThePlayRoomServices().loadRoomWallpaper; room != nullptr && load) {
      load(room, "MarbleLightBrown.bmp");
      UpdateRoomBackground(room, false);
    }
    ShowCurriculumWindow(false);
    ShowAcademyLauncher(true);
  });
  resize(420, 600);
  // Filling a page selects its first item, which signals a change. While ready_ is false neither
  // that signal nor rebuildPage() touches the buttons, so six pages are built without six updates.
  ready_ = false;
  rebuildAll();
  ready_ = true;
  // Until CreateCurriculumWindow() has stored the window, these pages answer with an empty
  // selection and tab 0.
  SetCurriculumPages(&Pages());
}

CurriculumWindow::~CurriculumWindow() {
  // The pages are withdrawn only if this is still the window on record. The trees and the
  // curriculum's text are not members, so they have to be released by hand.
  if (OpenCurriculumWindow() == this) SetCurriculumPages(nullptr);
  for (CurriculumTree& tree : LoadedTrees())
    tree.Clear();
  ReleaseCurriculumText();
}

void CurriculumWindow::loadTile() {
  const QImage tile = LoadQV256Bitmap("CURRICULUM_TILE");
  QPalette palette = tabs_->palette();
  if (!tile.isNull()) {
    palette.setBrush(QPalette::Window, QBrush(tile));
  } else {
    // Without a tile the default palette comes back and the fill is switched off, otherwise the
    // tile of the skin before would stay on the tabs.
    palette = QPalette();
  }
  tabs_->setPalette(palette);
  tabs_->setAutoFillBackground(!tile.isNull());
}

void CurriculumWindow::loadCraftPictures() {
  craft_[0] = LoadQV256Bitmap(kCraftPicture);
  craft_[1] = LoadQV256Bitmap(kCraftPictureNew);
}

void CurriculumWindow::blinkTick() {
  // The count before the tick chooses: odd the "new" picture, even the plain one.
  const QImage& picture = craft_[blinkCount_ % 2];
  // Counted even when the button or picture is missing, so the two pictures keep their turns. A
  // missing picture leaves the button as it was for that tick.
  ++blinkCount_;
  QAbstractButton* button = lists_[kVarekCurriculumPage] != nullptr
                                ? lists_[kVarekCurriculumPage]->button(kCraftOfStudyButton)
                                : nullptr;
  if (button == nullptr || picture.isNull()) return;
  button->setIcon(QPixmap::fromImage(picture));
  button->setIconSize(picture.size());
}

void CurriculumWindow::reloadImages() {
  loadTile();
  for (int page = 0; page < kCurriculumPageCount; ++page) {
    const auto index = static_cast<std::size_t>(page);
    if (lists_[index] != nullptr) {
      const PageLists& lists = kPageLists[page];
      for (int i = 0; i < lists.count; ++i) {
        QAbstractButton* button = lists_[index]->button(lists.buttons[i].id);
        if (button == nullptr) continue;
        const QImage picture = LoadQV256Bitmap(lists.buttons[i].picture);
        // An empty icon is set when the new skin lacks the picture, so that the old skin's does
        // not remain. The trees are not rebuilt, and the selection and opened headings stay.
        button->setIcon(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
        if (!picture.isNull()) button->setIconSize(picture.size());
      }
    }
    QTreeWidget* widget = trees_[index];
    if (widget == nullptr) continue;
    const CurriculumTree& tree = LoadedTrees()[index];
    for (QTreeWidgetItemIterator it(widget); *it != nullptr; ++it) {
      const int node = (*it)->data(0, Qt::UserRole).toInt();
      if (node >= 0 && static_cast<std::size_t>(node) < tree.nodes.size())
        (*it)->setIcon(0, MarkIcon(tree.nodes[static_cast<std::size_t>(node)].mark));
    }
  }
  loadCraftPictures();
}

QWidget* CurriculumWindow::makePage(int page) {
  auto* widget = new QWidget(this);
  widget->setObjectName(QStringLiteral("curriculumPage%1").arg(page));
  auto* row = new QHBoxLayout(widget);
  auto* column = new QVBoxLayout;
  auto* group = new QButtonGroup(widget);
  group->setExclusive(true);
  const PageLists& lists = kPageLists[page];
  for (int i = 0; i < lists.count; ++i) {
    const ListButton& b = lists.buttons[i];
    auto* button = new QToolButton(widget);
    button->setObjectName(QStringLiteral("list%1").arg(b.id));
    button->setText(b.text);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QImage picture = LoadQV256Bitmap(b.picture);
    if (!picture.isNull()) {
      button->setIcon(QPixmap::fromImage(picture));
      button->setIconSize(picture.size());
    }
    // As wide as its name and picture: the tree beside it gives way, and a
    // name is never cut to "The C...Study".
    button->setMinimumSize(std::max(64, button->sizeHint().width()), 48);
    group->addButton(button, b.id);
    column->addWidget(button);
  }
  column->addStretch(1);
  // Each page starts on its first list.
  if (QAbstractButton* first = group->button(lists.buttons[0].id)) first->setChecked(true);
  // idClicked comes from a click and not from setChecked(). That is why checkList() rebuilds the
  // page itself, and why checkListOnly() can move the mark and leave the tree alone.
  connect(group, &QButtonGroup::idClicked, this, [this, page](int) { rebuildPage(page); });
  auto* tree = new QTreeWidget(widget);
  tree->setObjectName(QStringLiteral("tree%1").arg(602 + page));
  tree->setHeaderHidden(true);
  tree->setAccessibleName(lists.treeName);
  tree->setIconSize(QSize(11, 11));
  connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
    if (ready_ && !AcademyPanelShown()) updateButtons();
  });
  connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] {
    // A double click stands for Select or OK. Asking Select alone is enough even in the kids
    // rooms, where it is hidden, because updateButtons() sets both buttons alike.
    if (!AcademyPanelShown() && select_->isEnabled()) launch(false);
  });
  row->addLayout(column);
  row->addWidget(tree, 1);
  // Plain pointers kept for lookup by page; the objects belong to the page's widget through Qt's
  // parents and are not deleted here.
  trees_[static_cast<std::size_t>(page)] = tree;
  lists_[static_cast<std::size_t>(page)] = group;
  pages_[static_cast<std::size_t>(page)] = widget;
  return widget;
}

QTreeWidget* CurriculumWindow::tree(int page) const {
  return page >= 0 && page < kCurriculumPageCount ? trees_[static_cast<std::size_t>(page)]
                                                  : nullptr;
}

int CurriculumWindow::checkedList(int page) const {
  if (page < 0 || page >= kCurriculumPageCount) return 0;
  // checkedId() is -1 when no button is checked; it becomes 0 here, as for a page out of range.
  const int id = lists_[static_cast<std::size_t>(page)]->checkedId();
  return id > 0 ? id : 0;
}

int CurriculumWindow::currentTab() const {
  // A tab widget without a current tab says -1, which callers could not use as a page index, so it
  // counts as tab 0.
  return tabs_->currentIndex() < 0 ? 0 : tabs_->currentIndex();
}

void CurriculumWindow::setCurrentTab(int tab) {
  tabs_->setCurrentIndex(tab);
}

void CurriculumWindow::checkList(int page, int buttonId) {
  if (page < 0 || page >= kCurriculumPageCount) return;
  QAbstractButton* button = lists_[static_cast<std::size_t>(page)]->button(buttonId);
  if (button == nullptr) return;
  button->setChecked(true);
  rebuildPage(page);
}

void CurriculumWindow::checkListOnly(int page, int buttonId) {
  if (page < 0 || page >= kCurriculumPageCount) return;
  if (QAbstractButton* button = lists_[static_cast<std::size_t>(page)]->button(buttonId))
    button->setChecked(true);
}

void CurriculumWindow::rebuildPage(int page) {
  if (TreesDamaged() || page < 0 || page >= kCurriculumPageCount) return;
  CurriculumTree& data = LoadedTrees()[static_cast<std::size_t>(page)];
  const int list = ListOfButton(checkedList(page));
  // The page's tree is rebuilt in place from the checked list, with the current user's marks if
  // there is a user. The widget is filled even after a fault, with whatever nodes the tree then
  // holds, so the two still match.
  const CurriculumBuild built =
      BuildCurriculumPage(data, LoadCurriculumText(), page, list, UserMarks());
  QTreeWidget* widget = tree(page);
  FillWidget(widget, data);
  if (built != CurriculumBuild::kOk) {
    // Built while hidden (at start-up, at a login) the fault waits until the
    // window is asked for: the player is told once, where the lessons are.
    if (built == CurriculumBuild::kMalformed || pendingFault_ == CurriculumBuild::kOk)
      pendingFault_ = built;
    // A false answer means that the window is already on its way out, so nothing more is selected.
    // While hidden, the page is finished as usual and the fault waits.
    if (isVisible() && !reportFault()) return;
  }
  if (widget->topLevelItemCount() > 0) {
    widget->setCurrentItem(widget->topLevelItem(0));
    widget->topLevelItem(0)->setExpanded(true);
  }
  if (ready_) updateButtons();
}

// True when the window may go on being used, either without a fault or after one that was only
// worth a message; false when it is closing for good.
bool CurriculumWindow::reportFault() {
  if (pendingFault_ == CurriculumBuild::kOk) return true;
  const CurriculumBuild fault = pendingFault_;
  // Cleared before the box opens, so a further call does not tell the player the same fault again.
  pendingFault_ = CurriculumBuild::kOk;
  ShowMessageBox(LoadText(kTextCurriculumError), kMbOk);
  if (fault != CurriculumBuild::kMalformed) return true;
  // The file cannot be trusted: the window goes for the rest of the run.
  TreesDamaged() = true;
  hide();
  // Deletion waits for the event loop, as callers still on the stack, such as rebuildPage(), are
  // running in this very object.
  deleteLater();
  return false;
}

void CurriculumWindow::rebuildAll() {
  for (int page = 0; page < kCurriculumPageCount && !TreesDamaged(); ++page)
    rebuildPage(page);
}

int CurriculumWindow::visiblePage() const {
  const int room = Room();
  if (room == kRoomKidsAcademy || room == kRoomKids) return kKidsCurriculumPage;
  const int course = CurrentAcademyCourse();
  if (course == kCourseTobran) return kTobranCurriculumPage;
  if (course == kCourseVarek) return kVarekCurriculumPage;
  return currentTab();
}

void CurriculumWindow::chooseControls() {
  const int room = Room();
  const bool kids = room == kRoomKidsAcademy || room == kRoomKids;
  const int page = visiblePage();
  ok_->setVisible(kids);
  select_->setVisible(!kids);
  back_->setVisible(!kids);
  // Pages 0 to 2 live in the tabs and the others in the stack, so one of the two is shown and the
  // other hidden. The page follows from the room and course, not from what was shown before.
  tabs_->setVisible(!kids && page < 3);
  single_->setVisible(kids || page >= 3);
  if (page >= 3) single_->setCurrentWidget(pages_[static_cast<std::size_t>(page)]);
  updateButtons();
}

void CurriculumWindow::updateButtons() {
  const int page = visiblePage();
  const int node = SelectedNode(tree(page));
  const CurriculumItem* item = LoadedTrees()[static_cast<std::size_t>(page)].Item(node);
  // A header only groups lessons and cannot be started; no selection gives no item and disables
  // both buttons too.
  const bool enable = item != nullptr && item->kind != kCurriculumHeader;
  select_->setEnabled(enable);
  ok_->setEnabled(enable);
}

void CurriculumWindow::launch(bool edit) {
  const int room = Room();
  const int page = visiblePage();
  CurriculumTree& data = LoadedTrees()[static_cast<std::size_t>(page)];
  const int node = SelectedNode(tree(page));
  const CurriculumItem* selected = data.Item(node);
  if (selected == nullptr) return;
  // Copied, because a rebuild of the page while a box or a started lesson runs would leave the
  // pointer dangling.
  const CurriculumItem item = *selected;
  const int list = ListOfButton(checkedList(page));
  // A title names a file in its course's folder and nothing outside it.
  const bool namesFile = item.kind == kCurriculumTutorial || item.kind == kCurriculumChapter ||
                         item.kind == kCurriculumQuiz || item.kind == kCurriculumMasters ||
                         item.kind == kCurriculumVarek || item.kind == kCurriculumTobran;
  if (namesFile) {
    // A chapter's own title is not a file name; its parent's is. For chapter node 7 under tutorial
    // node 4, the title of node 4 is checked. If the check fails, launch() returns with the window
    // still open.
    const int fileNode = item.kind == kCurriculumChapter ? data.Parent(node) : node;
    const CurriculumItem* file = data.Item(fileNode);
    if (file == nullptr || !IsPlainPathComponent(file->title)) return;
  }
  LessonRoomHooks& hooks = TheLessonRoomHooks();
  // Used after the window has been hidden for a start whose hook is not set, so it brings the
  // window back once the message is read.
  auto notThere = [](const char* what) {
    ShowMessageBox(std::string(what) + " come in a later version.", kMbOk);
    ShowCurriculumWindow(true);
  };
  switch (item.kind) {
    case kCurriculumTutorial:
    case kCurriculumChapter:
    case kCurriculumQuiz:
    case kCurriculumMasters: {
      // A chapter starts its tutorial at the chapter's first page.
      const int tutorialNode = item.kind == kCurriculumChapter ? data.Parent(node) : node;
      const CurriculumItem* tutorial = data.Item(tutorialNode);
      if (tutorial == nullptr) return;
      TutorialLaunch launch;
      launch.title = tutorial->title;
      // Page and lesson number come from the chosen item, title and tutorial number from the
      // tutorial. Chapter 120 with valueA 8 under tutorial 118 gives start page 8, lesson 120 and
      // tutorial 118; a tutorial chosen directly gives the same number twice.
      launch.startPage = item.valueA;
      launch.quiz = item.kind == kCurriculumQuiz || item.kind == kCurriculumMasters;
      launch.lessonNumber = item.number;
      launch.tutorialNumber = tutorial->number;
      launch.course = page;
      launch.list = list;
      // Only these four kinds look at edit; for the rest, Edit and Select start the same thing.
      const auto& start = edit ? hooks.startTutorialEditor : hooks.startTutorial;
      ShowCurriculumWindow(false);
      if (!start) {
        notThere("Tutorials");
        return;
      }
      start(launch);
      return;
    }
    case kCurriculumDrill:
    case kCurriculumExercise:
    case kCurriculumPosition:
    case kCurriculumBlindfold:
      ShowCurriculumWindow(false);
      if (!hooks.startDrill) {
        notThere("Drills");
        return;
      }
      hooks.startDrill(item.kind, item.valueA, item.valueB);
      return;
    case kCurriculumVarek:
    case kCurriculumTobran: {
      // Outside the academy a Tobran game starts nothing, and the window is not hidden.
      if (item.kind == kCurriculumTobran && room != kRoomAcademy) return;
      const std::string folder =
          item.kind == kCurriculumVarek ? VarekGamesFolder() : TobranGamesFolder();
      // In the academy the games lie in a subfolder named by the course's keyword, elsewhere in
      // "KIDS ROOM".
      const std::string sub = room == kRoomAcademy ? CurriculumCourseKeyword(page) : "KIDS ROOM";
      const std::string file = ResolveDataPath(folder, sub + "\\" + item.title);
      ShowCurriculumWindow(false);
      if (!hooks.openMoveListViewer) {
        notThere("Annotated games");
        return;
      }
      hooks.openMoveListViewer(file, item.kind == kCurriculumVarek ? 6 : 7, item.number);
      return;
    }
    case kCurriculumMessage:
      ShowCurriculumWindow(false);
      // For a message the item's number is the id of the text to show.
      ShowMessageBox(LoadText(item.number), kMbOk);
      ShowCurriculumWindow(true);
      return;
    case kCurriculumTreatise:
      ShowCurriculumWindow(false);
      showTreatise(item.title, item.number);
      ShowCurriculumWindow(true);
      return;
    default:
      // Headings start nothing; a practice item only hides the window.
      if (item.kind == kCurriculumPractice) ShowCurriculumWindow(false);
      return;
  }
}

void CurriculumWindow::showTreatise(const std::string& title, int number) {
  // The curriculum window is hidden while the treatise is read, so the dialog belongs to the main
  // frame. It lives on the stack, which works because the modal run returns only when it is
  // closed.
  QDialog dialog(TheMainFrame());
  dialog.setObjectName("treatise");
  dialog.setWindowTitle(QString::fromStdString(title));
  dialog.resize(520, 420);
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QPlainTextEdit(&dialog);
  text->setObjectName("treatiseText");
  text->setReadOnly(true);
  text->setPlainText(QString::fromStdString(TreatiseText(number)));
  layout->addWidget(text);
  auto* ok = new QPushButton("&OK", &dialog);
  layout->addWidget(ok, 0, Qt::AlignRight);
  connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  CenterWindow(&dialog);
  RunModalDialog(&dialog, false);
}

bool CurriculumWindow::blinking() const {
  return blink_->isActive();
}

// The window is made hidden with the tool windows at start-up and hidden again
// outside the academy rooms: hidden, its blink would wake the program four
// times a second for nothing.
void CurriculumWindow::showEvent(QShowEvent* event) {
  blink_->start();
  QDialog::showEvent(event);
}

void CurriculumWindow::hideEvent(QHideEvent* event) {
  blink_->stop();
  QDialog::hideEvent(event);
}

void CurriculumWindow::closeEvent(QCloseEvent* event) {
  // The close box hides the window; the kids room's lesson then ends.
  event->ignore();
  ShowCurriculumWindow(false);
  if (Room() == kRoomKids && KidsRoomLessonMode()) KidsRoomLessonModeOff();
}

void CurriculumWindow::reject() {
  // QDialog calls this on Escape and would hide the window directly. Going through close() reaches
  // closeEvent(), so the window slot and the kids room's lesson are looked after as with the close
  // box.
  close();
}

CurriculumWindow* TheCurriculumWindow() {
  return OpenCurriculumWindow().data();
}

CurriculumWindow* CreateCurriculumWindow(QWidget* owner) {
  // A second call gives back the window already there; after a malformed curriculum no new one is
  // made.
  if (OpenCurriculumWindow() || TreesDamaged()) return OpenCurriculumWindow().data();
  auto* window = new CurriculumWindow(owner);
  window->hide();
  OpenCurriculumWindow() = window;
  RegisterWindow(kCurriculumSlot, window);
  SetCurriculumPages(&Pages());
  return window;
}

void ShowCurriculumWindow(bool show) {
  CloseModelessMessageBox();
  CurriculumWindow* window = OpenCurriculumWindow().data();
  if (window != nullptr && !AppClosing()) {
    // While the academy is switching, a request to show only sets the modal state and goes no
    // further; hiding still goes through.
    if (show && (AcademyFlags() & kAcademySwitching) != 0) {
      SetModalState(1);
      return;
    }
    if (show && !window->reportFault()) {
      // The window still exists until the event loop deletes it, so it is forgotten here at once,
      // before anything can look it up or show it through its slot.
      OpenCurriculumWindow() = nullptr;
      UnregisterWindowSlot();
      return;
    }
    // The controls of the room and course first: the window is placed by
    // the size they need, not by that of the pages and buttons of another.
    if (show) window->chooseControls();
    // Its first showing: where the room's layout keeps it, else over the
    // main frame.
    if (show && !window->placed()) {
      // Set once, so later showings leave the window where the player moved it.
      window->setPlaced();
      if (PlaceWindowFromLayout(window, kCurriculumSlot)) {
        // placed beside the board
      } else if (QWidget* frame = TheMainFrame()) {
        // Sized first, as the centring uses the size. With the frame's centre at (800, 450) and a
        // window of 420 by 600, whose own centre is (209, 299), it moves to (591, 151).
        window->adjustSize();
        window->move(frame->geometry().center() - window->rect().center());
      }
    }
    window->setVisible(show);
    ShowWindowSlot(kCurriculumSlot, show ? kShowShow : kShowHide);
    if (show) window->raise();
  }
  if (window != nullptr) {
    const bool panel = AcademyPanelShown();
    window->backButton()->setEnabled(!panel);
    // This can only take Select away, never switch it on: whether the item can be started is for
    // updateButtons() to say. It must therefore follow chooseControls(), and it runs on hiding as
    // well.
    window->selectButton()->setEnabled(!panel && window->selectButton()->isEnabled());
  }
}

bool CurriculumWindowVisible() {
  return OpenCurriculumWindow() && OpenCurriculumWindow()->isVisible();
}

void SelectCurriculumList(int buttonId) {
  CurriculumWindow* window = OpenCurriculumWindow().data();
  if (window == nullptr) return;
  const int room = Room();
  const int page =
      room == kRoomKidsAcademy || room == kRoomKids ? kKidsCurriculumPage : window->currentTab();
  // The radio range of the kids and the tabbed pages' lists.
  if (buttonId < 21690 || buttonId > 21715) return;
  // An id within the range that the page has no button for, such as 21715 on the first tab,
  // changes neither the list nor the tree.
  window->checkList(page, buttonId);
  window->updateButtons();
}

void RebuildCurriculumPages() {
  // Each page keeps its checked list and takes up the current user's marks, but its selection goes
  // back to the first item.
  if (CurriculumWindow* window = OpenCurriculumWindow().data()) window->rebuildAll();
}

void SelectProposedTutorialInTree(const std::string& title, int lessonNumber) {
  CurriculumWindow* window = OpenCurriculumWindow().data();
  if (window == nullptr) return;
  // Rebuilds the first page on its tutorials, which also selects its first item; that selection
  // stays if no item below has both the number and the title. The title may be just a part of the
  // item's.
  window->checkList(0, kListTutorials);
  const CurriculumTree& data = LoadedTrees()[0];
  QTreeWidget* widget = window->tree(0);
  for (QTreeWidgetItemIterator it(widget); *it != nullptr; ++it) {
    const CurriculumItem* item = data.Item((*it)->data(0, Qt::UserRole).toInt());
    if (item != nullptr && item->number == lessonNumber &&
        item->title.find(title) != std::string::npos) {
      widget->setCurrentItem(*it);
      widget->scrollToItem(*it);
      return;
    }
  }
}

void FocusTreeOnProposal(int lessonNumber) {
  CurriculumWindow* window = OpenCurriculumWindow().data();
  const UserRecord* user = CurrentUserRecord();
  if (window == nullptr || user == nullptr) return;
  // The list only: the tree keeps what it shows.
  window->checkListOnly(0, kListTutorials);
  const CurriculumTree& data = LoadedTrees()[0];
  for (QTreeWidgetItemIterator it(window->tree(0)); *it != nullptr; ++it) {
    const CurriculumItem* item = data.Item((*it)->data(0, Qt::UserRole).toInt());
    if (item == nullptr) continue;
    const int depth = Depth(*it);
    // The range is tested first because the number is used as an index into the user's marks; an
    // item with a number outside it counts as unmarked.
    const bool marked = item->number >= 0 && item->number <= kCurriculumNumberMax &&
                        user->lessonMarks[static_cast<std::size_t>(item->number)] != 0;
    // The walk meets a parent before its children. An unmarked heading is folded first and opened
    // again when the proposed lesson is found beneath it, so the headings left open are that one
    // and any marked ones that were open before.
    if (depth == 1 && !marked)
      (*it)->setExpanded(false);
    else if (depth == 2 && item->number == lessonNumber && (*it)->parent() != nullptr)
      (*it)->parent()->setExpanded(true);
  }
}

void LaunchNextCurriculumItem() {
  CurriculumWindow* window = OpenCurriculumWindow().data();
  if (window == nullptr) return;
  bool leftParent = false;
  const CurriculumSelection next = NextCurriculumItem(Room(), leftParent);
  if (!next.Valid()) return;
  for (int page = 0; page < kCurriculumPageCount; ++page) {
    if (&LoadedTrees()[static_cast<std::size_t>(page)] != next.tree) continue;
    QTreeWidget* widget = window->tree(page);
    for (QTreeWidgetItemIterator it(widget); *it != nullptr; ++it)
      if ((*it)->data(0, Qt::UserRole).toInt() == next.item) {
        // launch() takes no item but starts the current one of the visible page, so the selection
        // has to be moved first.
        widget->setCurrentItem(*it);
        window->launch(false);
        return;
      }
  }
}

void ReloadCurriculumImages() {
  if (CurriculumWindow* window = OpenCurriculumWindow().data()) window->reloadImages();
}

void SetCurriculumTitle(const std::string& title) {
  if (CurriculumWindow* window = OpenCurriculumWindow().data())
    window->setWindowTitle(QString::fromStdString(title));
}

}  // namespace qv
