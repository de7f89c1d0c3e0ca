// The curriculum window on a small curriculum file: the controls each room
// shows, what Select (OK in the kids rooms) starts for each kind of item,
// and a damaged file.
#include "lessons/ui/curriculum/curriculum_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "../../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/room_layouts.h"
#include "app/window_slot_ids.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/gui_skin.h"
#include "lessons/curriculum/curriculum.h"
#include "lessons/curriculum/curriculum_pages.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "shell/room_system.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const char kCurriculum[] =
    "BEGINNING TUTORIALS\r\n"
    "{\r\n"
    "  The Basics,HEADER,0\r\n"
    "  The Board,TUTORIAL,0\r\n"
    "  {\r\n"
    "    Squares and Lines,CHAPTER,161, 15, 24\r\n"
    "  }\r\n"
    "  The Rook,TUTORIAL,3\r\n"
    "  Pieces quiz,QUIZ,411\r\n"
    "  On Study,TREATISE,800\r\n"
    "  Ask the tutor,MESSAGE,1099\r\n"
    "  Free play,PRACTICE,90\r\n"
    "}\r\n"
    "BEGINNING DRILLS\r\n{\r\nMate with the rook,DRILL,30,7,2\r\n}\r\n"
    "INTERMEDIATE TUTORIALS\r\n{\r\nForks,TUTORIAL,20\r\n}\r\n"
    "KIDS TUTORIALS\r\n{\r\nMeet the Pieces,TUTORIAL,50\r\n{\r\n"
    "Pawns,CHAPTER,51,3,5\r\n}\r\n}\r\n"
    "KIDS VAREK GAMES\r\n{\r\nA first game,VAREK,60\r\n..\\..\\qv.ini,VAREK,61\r\n"
    "Paris 1858.PGN,VAREK,63\r\n"
    "Up/There,TUTORIAL,62\r\n}\r\n"
    "ADVANCED MATCH THE MASTERS\r\n{\r\n}\r\n"
    "TOBRAN TOBRAN FAMOUS GAMES\r\n{\r\n}\r\n"
    "VAREK ACADEMY VAREK INTRO\r\n{\r\n}\r\n";

class CurriculumWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_curriculum_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Data" / "TData" / "Treatises");
    Write("Data/TData/CURRICULUM.DAT", kCurriculum);
    Write("Data/TData/Treatises/800.txt", "Study one game a day.");
    CreateAppState(root_.string());
    CreateRoomWindow(&frame_);
    hooks_ = TheLessonRoomHooks();
    TheLessonRoomHooks().startTutorial = [this](const TutorialLaunch& launch) {
      started_ = launch;
    };
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      messages_.push_back(box.Text().toStdString());
      box.End(1);
    });
  }
  void TearDown() override {
    delete TheCurriculumWindow();
    QApplication::processEvents();
    SetMessageBoxObserver({});
    TheLessonRoomHooks() = hooks_;
    SetCurrentRoomId(kNoRoomYet);
    FreeAppState();
    std::error_code error;
    fs::remove_all(root_, error);
  }
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(root_ / relative, std::ios::binary) << text;
  }
  CurriculumWindow* Open(int room, int course = kCourseQuorvane) {
    SetCurrentRoomId(room);
    SetAcademyCourse(course);
    CurriculumWindow* window = CreateCurriculumWindow(&frame_);
    if (window != nullptr) ShowCurriculumWindow(true);
    // Every page found its section.
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    messages_.clear();
    return window;
  }
  static bool Select(QTreeWidget* tree, const QString& title) {
    const auto found = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return false;
    tree->setCurrentItem(found.first());
    return true;
  }

  fs::path root_;
  QWidget frame_;
  LessonRoomHooks hooks_;
  std::optional<TutorialLaunch> started_;
  std::vector<std::string> messages_;
};

TEST_F(CurriculumWindowTest, TheKidsRoomsShowOnlyOkWhichLaunchesLikeSelect) {
  CurriculumWindow* window = Open(kRoomKidsAcademy);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->okButton()->isVisible());
  EXPECT_FALSE(window->selectButton()->isVisible());
  EXPECT_FALSE(window->backButton()->isVisible());
  EXPECT_FALSE(window->tabs()->isVisible());
  EXPECT_EQ(window->visiblePage(), kKidsCurriculumPage);

  // A chapter plays its tutorial's file from the chapter's first page.
  ASSERT_TRUE(Select(window->tree(kKidsCurriculumPage), "Pawns"));
  window->okButton()->click();
  ASSERT_TRUE(started_.has_value());
  EXPECT_EQ(started_->title, "Meet the Pieces");
  EXPECT_EQ(started_->startPage, 3);
  EXPECT_EQ(started_->lessonNumber, 51);
  EXPECT_EQ(started_->tutorialNumber, 50);
  EXPECT_FALSE(started_->quiz);
  EXPECT_EQ(started_->course, kKidsCurriculumPage);
  EXPECT_FALSE(window->isVisible());
  // The kids' lists: the tutor's games on their own button.
  SelectCurriculumList(kListVarekGames);
  EXPECT_EQ(window->checkedList(kKidsCurriculumPage), kListVarekGames);
  ASSERT_NE(window->tree(kKidsCurriculumPage)->topLevelItem(0), nullptr);
  EXPECT_EQ(window->tree(kKidsCurriculumPage)->topLevelItem(0)->text(0), "A first game");

  // A title is a plain name in its folder: one that climbs out of it, or
  // names a sub-folder, opens nothing.
  std::vector<std::string> opened;
  TheLessonRoomHooks().openMoveListViewer = [&](const std::string& file, int, int) {
    opened.push_back(file);
  };
  ShowCurriculumWindow(true);
  ASSERT_TRUE(Select(window->tree(kKidsCurriculumPage), "A first game"));
  window->okButton()->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("KIDS ROOM"), std::string::npos);
  EXPECT_NE(opened[0].find("A first game"), std::string::npos);
  // A game is listed by its title; its file keeps the extension.
  ShowCurriculumWindow(true);
  EXPECT_FALSE(Select(window->tree(kKidsCurriculumPage), "Paris 1858.PGN"));
  ASSERT_TRUE(Select(window->tree(kKidsCurriculumPage), "Paris 1858"));
  window->okButton()->click();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[1].find("Paris 1858.PGN"), std::string::npos);
  opened.pop_back();
  started_.reset();
  for (const char* title : {"..\\..\\qv.ini", "Up/There"}) {
    ShowCurriculumWindow(true);
    ASSERT_TRUE(Select(window->tree(kKidsCurriculumPage), title)) << title;
    window->okButton()->click();
    EXPECT_TRUE(window->isVisible()) << title;
  }
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_FALSE(started_.has_value());
}

// What each kind of item starts from the academy's Beginning tab.
TEST_F(CurriculumWindowTest, SelectStartsWhatTheItemsKindNames) {
  CurriculumWindow* window = Open(kRoomAcademy);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->selectButton()->isVisible());
  EXPECT_TRUE(window->backButton()->isVisible());
  EXPECT_FALSE(window->okButton()->isVisible());
  QTreeWidget* tree = window->tree(0);

  // A heading starts nothing; a practice item may still be chosen.
  ASSERT_TRUE(Select(tree, "The Basics"));
  EXPECT_FALSE(window->selectButton()->isEnabled());
  ASSERT_TRUE(Select(tree, "Free play"));
  EXPECT_TRUE(window->selectButton()->isEnabled());

  ASSERT_TRUE(Select(tree, "The Rook"));
  window->selectButton()->click();
  ASSERT_TRUE(started_.has_value());
  EXPECT_EQ(started_->title, "The Rook");
  EXPECT_EQ(started_->startPage, 0);
  EXPECT_EQ(started_->tutorialNumber, 3);
  EXPECT_EQ(started_->list, 0);

  started_.reset();
  ShowCurriculumWindow(true);
  ASSERT_TRUE(Select(tree, "Pieces quiz"));
  window->selectButton()->click();
  ASSERT_TRUE(started_.has_value());
  EXPECT_TRUE(started_->quiz);
  EXPECT_EQ(started_->lessonNumber, 411);

  // A message is told and the window comes back.
  ShowCurriculumWindow(true);
  ASSERT_TRUE(Select(tree, "Ask the tutor"));
  window->selectButton()->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(window->isVisible());

  // The treatise shows its text in its own dialog, then the window again.
  QString treatise;
  QTimer::singleShot(50, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == "treatise" && top->isVisible()) {
        treatise = top->windowTitle() + "|" +
                   top->findChild<QPlainTextEdit*>("treatiseText")->toPlainText();
        static_cast<QDialog*>(top)->accept();
      }
  });
  ASSERT_TRUE(Select(tree, "On Study"));
  window->selectButton()->click();
  EXPECT_EQ(treatise, "On Study|Study one game a day.");
  EXPECT_TRUE(window->isVisible());

  // The drills are not there yet: the item says so instead of doing nothing.
  messages_.clear();
  window->checkList(0, kListDrills);
  ASSERT_TRUE(Select(tree, "Mate with the rook"));
  window->selectButton()->click();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("later version"), std::string::npos);
}

// The lesson results find the academy's selected item through the window,
// by the course and the tab.
// The tutor's Craft of Study button blinks between its two pictures, and a
// change of skin gives the window the new skin's pictures.
TEST_F(CurriculumWindowTest, TheCraftOfStudyBlinksAndANewSkinBringsItsPictures) {
  fs::copy(fs::path(QV_SOURCE_DIR) / "data" / "Skin", root_ / "Data" / "Skin",
           fs::copy_options::recursive);
  ASSERT_TRUE(InitGuiSkin());
  SetCurriculumImagesReload(ReloadCurriculumImages);
  CurriculumWindow* window = Open(kRoomAcademy, kCourseVarek);
  ASSERT_NE(window, nullptr);
  auto picture = [window](const char* name) {
    auto* button = window->findChild<QAbstractButton*>(name);
    return button != nullptr ? button->icon().pixmap(button->iconSize()).toImage() : QImage();
  };
  const QImage plain =
      LoadQV256Bitmap("CUR_VAREK_CRAFTOFSTUDY_UP").convertToFormat(QImage::Format_RGB32);
  const QImage marked =
      LoadQV256Bitmap("CUR_VAREK_CRAFTOFSTUDY_UP_NEW").convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(plain.isNull());
  ASSERT_NE(plain, marked);
  for (const QImage* expected : {&plain, &marked, &plain, &marked}) {
    window->blinkTick();
    EXPECT_EQ(picture("list22040").convertToFormat(QImage::Format_RGB32), *expected);
  }

  const QImage tutorials = picture("list22010");
  ASSERT_EQ(ApplySkin("Slate_skin.ini", 0), SkinChange::kApplied);
  EXPECT_NE(picture("list22010"), tutorials);
  window->blinkTick();
  EXPECT_EQ(picture("list22040").convertToFormat(QImage::Format_RGB32),
            LoadQV256Bitmap("CUR_VAREK_CRAFTOFSTUDY_UP").convertToFormat(QImage::Format_RGB32));
  EXPECT_NE(picture("list22040").convertToFormat(QImage::Format_RGB32), plain);
  SetCurriculumImagesReload({});
  ShutdownGui();
}

// The window is made hidden at start-up; hidden, its blink does not wake the
// program.
TEST_F(CurriculumWindowTest, TheCraftOfStudyBlinksOnlyWhileTheWindowIsShown) {
  SetCurrentRoomId(kRoomAcademy);
  SetAcademyCourse(kCourseVarek);
  CurriculumWindow* window = CreateCurriculumWindow(&frame_);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->blinking());
  ShowCurriculumWindow(true);
  ASSERT_TRUE(window->isVisible());
  EXPECT_TRUE(window->blinking());
  ShowCurriculumWindow(false);
  ASSERT_FALSE(window->isVisible());
  EXPECT_FALSE(window->blinking());
  ShowCurriculumWindow(true);
  EXPECT_TRUE(window->blinking());
}

// In the narrowest place a layout gives the window, every list button shows
// its whole name ("The Craft of Study", not "The C...Study").
TEST_F(CurriculumWindowTest, TheListButtonsShowTheirWholeNames) {
  fs::copy(fs::path(QV_SOURCE_DIR) / "data" / "Skin", root_ / "Data" / "Skin",
           fs::copy_options::recursive);
  ASSERT_TRUE(InitGuiSkin());
  CurriculumWindow* window = Open(kRoomAcademy, kCourseVarek);
  ASSERT_NE(window, nullptr);
  window->resize(360, 500);
  QApplication::processEvents();
  const auto buttons = window->findChildren<QToolButton*>(QRegularExpression("^list"));
  ASSERT_FALSE(buttons.isEmpty());
  for (QToolButton* button : buttons) {
    if (!button->isVisibleTo(window)) continue;
    EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
  }
  ShutdownGui();
}

// Shown by a room of the 1024x768 layouts, the window takes the place the
// layout gives it: no taller than the controls of that room and course make
// it, whatever the other courses' pages need, so that it fits inside the
// main window.
TEST_F(CurriculumWindowTest, TheWindowFitsThePlaceOfTheRoomsLayout) {
  fs::copy(fs::path(QV_SOURCE_DIR) / "data" / "Skin", root_ / "Data" / "Skin",
           fs::copy_options::recursive);
  ASSERT_TRUE(InitGuiSkin());
  struct Case {
    int room;
    int course;
  };
  for (const Case& c : {Case{kRoomKidsAcademy, kCourseKids}, Case{kRoomAcademy, kCourseVarek},
                        Case{kRoomAcademy, kCourseQuorvane}}) {
    SCOPED_TRACE("room " + std::to_string(c.room) + ", course " + std::to_string(c.course));
    LoadWindowLayouts(std::string(QV_SOURCE_DIR) + "/data/Layouts/Default1024x768.LAY");
    SetCurrentLayoutIndex(c.room);
    const SlotLayout& place = RoomLayoutRecord(c.room)->slots[kCurriculumSlot];
    const int height = place.bottom - place.top;
    ASSERT_GT(height, 400);
    CurriculumWindow* window = Open(c.room, c.course);
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_LE(window->frameGeometry().height(), height);
    EXPECT_LE(window->minimumSizeHint().height(), height);
    delete window;
  }
  ResetRoomLayouts();
  ShutdownGui();
}

TEST_F(CurriculumWindowTest, TheResultsSeeTheItemOfTheCoursesPage) {
  CurriculumWindow* window = Open(kRoomAcademy);
  ASSERT_NE(window, nullptr);
  window->setCurrentTab(1);
  CurriculumSelection selection = TheCurriculumPages()->SelectedItem(kRoomAcademy);
  ASSERT_TRUE(selection.Valid());
  EXPECT_EQ(selection.tree->Item(selection.item)->title, "Forks");
  EXPECT_EQ(TheCurriculumPages()->CurrentTab(), 1);
  EXPECT_FALSE(TheCurriculumPages()->SelectedItem(kRoomGame).Valid());
}

TEST_F(CurriculumWindowTest, ADamagedCurriculumIsToldAndTheWindowGoes) {
  Write("Data/TData/CURRICULUM.DAT", "BEGINNING TUTORIALS\r\n{\r\nThe Board,NOSUCHKIND,0\r\n}\r\n");
  SetCurrentRoomId(kRoomAcademy);
  // Made hidden at start-up, it tells the fault when it is asked for.
  ASSERT_NE(CreateCurriculumWindow(&frame_), nullptr);
  EXPECT_TRUE(messages_.empty());
  ShowCurriculumWindow(true);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TheCurriculumWindow(), nullptr);
  // It is not made again while the program runs.
  Write("Data/TData/CURRICULUM.DAT", kCurriculum);
  EXPECT_EQ(CreateCurriculumWindow(&frame_), nullptr);
  ASSERT_FALSE(messages_.empty());
  EXPECT_NE(messages_[0].find("Curriculum Data file"), std::string::npos);
}

}  // namespace
}  // namespace qv
