// The curriculum window (window-table slot 35): the classroom's lesson
// chooser of the academy and the kids rooms. Six pages, each a column of
// list buttons beside one tree of the curriculum file: the three tabbed
// pages of the Quorvane Series (Beginning, Intermediate, Advanced), the kids
// page, the Tobran page and the tutor's academy page. The user picks a list,
// then an item, and presses Select (OK in the kids rooms); the window hides
// and starts what the item names: a tutorial, a quiz, a drill, an annotated
// game, a message or a treatise. Created hidden at start-up with the tool
// windows, shown and hidden by the rooms.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <array>
#include <string>

#include "app/window_slot_ids.h"
#include "lessons/curriculum/curriculum.h"

class QAbstractButton;
class QTimer;
class QButtonGroup;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

// The pages (kCurriculumPageCount of them): 0..2 the tabs, 3 kids, 4 Tobran,
// 5 the tutor's academy.
inline constexpr int kKidsCurriculumPage = 3;
inline constexpr int kTobranCurriculumPage = 4;
inline constexpr int kVarekCurriculumPage = 5;

// The list buttons' ids.
inline constexpr int kListTutorials = 21690;
inline constexpr int kListDrills = 21695;
inline constexpr int kListVarekGames = 21700;

class CurriculumWindow : public QDialog {
  Q_OBJECT
 public:
  explicit CurriculumWindow(QWidget* owner);
  ~CurriculumWindow() override;

  // The page's tree and its checked list button's id (0 when none).
  QTreeWidget* tree(int page) const;
  int checkedList(int page) const;
  int currentTab() const;
  void setCurrentTab(int tab);
  // Checks the list button on the page and rebuilds its tree.
  void checkList(int page, int buttonId);
  void checkListOnly(int page, int buttonId);
  void rebuildPage(int page);
  void rebuildAll();
  // The page the room shows: the kids page in the kids rooms, the course's
  // page (or the selected tab) in the academy.
  int visiblePage() const;
  // Shows the controls of the current room and course.
  void chooseControls();
  // Enables Select and OK unless the item is a heading.
  void updateButtons();
  // Select, OK and Edit: launches the selected item.
  void launch(bool edit);
  QPushButton* selectButton() const { return select_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* backButton() const { return back_; }
  QTabWidget* tabs() const { return tabs_; }
  // Tells a fault the last build found (message 1095); false when the
  // curriculum was damaged and the window is going.
  bool reportFault();
  bool placed() const { return placed_; }
  void setPlaced() { placed_ = true; }
  // The skin's pictures again: the marks, the tab background and the list
  // buttons' pictures.
  void reloadImages();
  // One tick of the Craft of Study button's blink (its timer's); the ticks so far.
  void blinkTick();
  int blinkCount() const { return blinkCount_; }
  bool blinking() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void reject() override;

 private:
  QWidget* makePage(int page);
  void loadTile();
  void loadCraftPictures();
  void showTreatise(const std::string& title, int number);

  QTabWidget* tabs_ = nullptr;
  QStackedWidget* single_ = nullptr;  // the kids, Tobran or tutor's page
  std::array<QTreeWidget*, kCurriculumPageCount> trees_{};
  std::array<QButtonGroup*, kCurriculumPageCount> lists_{};
  std::array<QWidget*, kCurriculumPageCount> pages_{};
  QPushButton* select_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* edit_ = nullptr;
  bool ready_ = false;
  bool placed_ = false;
  QTimer* blink_ = nullptr;
  int blinkCount_ = 0;
  std::array<QImage, 2> craft_;
  CurriculumBuild pendingFault_ = CurriculumBuild::kOk;
};

// The window (null before start-up made it, or after a damaged curriculum
// closed it).
CurriculumWindow* TheCurriculumWindow();
// Made once with the tool windows.
CurriculumWindow* CreateCurriculumWindow(QWidget* owner);
void ShowCurriculumWindow(bool show);
bool CurriculumWindowVisible();
// Checks the list on the kids page (kids rooms) or the current tab's page
// (academy) and rebuilds that tree.
void SelectCurriculumList(int buttonId);
// Every page again, for the user now logged in.
void RebuildCurriculumPages();
// The recommender's proposal in the Beginning tutorials: selected (the list
// rebuilt first), or made the focus of the tree (the unfinished tutorials
// folded, the proposed chapter's tutorial open).
void SelectProposedTutorialInTree(const std::string& title, int lessonNumber);
void FocusTreeOnProposal(int lessonNumber);
// Selects the item after the room's selected one and starts it (the
// tutorial player's "next lesson"); nothing when none follows.
void LaunchNextCurriculumItem();
// After a change of skin: the window's pictures from the new skin.
void ReloadCurriculumImages();
// The window's title for the academy's course.
void SetCurriculumTitle(const std::string& title);

}  // namespace qv
