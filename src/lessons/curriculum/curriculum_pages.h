// The curriculum window as the lesson side sees it: which page a room shows,
// which item is selected there, and where to draw changed marks. The window
// registers itself when it is made and takes itself off when it goes; the
// lesson results, the next-lesson search and the quiz results ask it.
#pragma once

#include "lessons/curriculum/curriculum.h"

namespace qv {

// A tree of the curriculum window and one of its items (-1: none selected).
struct CurriculumSelection {
  CurriculumTree* tree = nullptr;
  int item = -1;
  bool Valid() const { return tree != nullptr && tree->Valid(item); }
};

class CurriculumPages {
 public:
  virtual ~CurriculumPages() = default;
  // The tree a room shows and its selected item: in room 3 the kids page; in
  // room 4 by the academy's course (1 the Tobran page, 0 the tutor's academy
  // page, else the selected tab's page, or the Beginning page while the
  // academy's tutorial panel is shown); nothing in other rooms.
  virtual CurriculumSelection SelectedItem(int room) = 0;
  // The same, except that in the academy's tabbed course it always takes the
  // selected tab's page: where the next lesson is looked for.
  virtual CurriculumSelection SelectedItemOfTab(int room) = 0;
  // The selected tab of the Quorvane Series course: 0 Beginning, 1
  // Intermediate, 2 Advanced.
  virtual int CurrentTab() = 0;
  // The academy's current course: 0 the tutor's academy, 1 Tobran, 2 the
  // Quorvane Series (-1 none chosen yet).
  virtual int AcademyCourse() = 0;
  // Items of the tree have new marks (their CurriculumNode::mark): draw them.
  virtual void MarksChanged(const CurriculumTree& tree) = 0;
  // Checks Tutorials on the Beginning page, rebuilds its tree and selects the
  // recommender's proposal there (CasualGameManager(): the first item whose
  // title holds the proposal's title and whose number is its lesson number).
  virtual void SelectProposedTutorial() {}
};

// The window registers itself (nullptr when it is destroyed).
void SetCurriculumPages(CurriculumPages* pages);
CurriculumPages* TheCurriculumPages();

// The playable item after the room's selected item (the tutorial player's
// "next lesson"); an invalid selection when none follows or there is no
// window. leftParent as FindNextPlayableItem sets it.
CurriculumSelection NextCurriculumItem(int room, bool& leftParent);

// The number of the room's selected item when it is a QUIZ or MASTERS, else 0.
int SelectedQuizNumber(int room);

}  // namespace qv
