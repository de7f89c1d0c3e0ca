/*
 * Turns the end of a lesson into progress in the user's record. RecordLessonResult takes the
 * selected item from the registered curriculum window, applies the rule for the item's kind, sets
 * the mark in the record and the check in the tree, then has the window redraw and saves the
 * record. Tutorials take a longer path through RecordTutorial, which judges completion by the
 * pages seen. The window pointer and the tutorial run source are shared state behind GUI-thread
 * accessors, and without a window the lookups give empty answers.
 */
#include "lessons/curriculum/lesson_results.h"

#include <algorithm>
#include <utility>

#include "app/app_state.h"
#include "app/users.h"
#include "lessons/curriculum/curriculum_pages.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

constexpr int kVarekGamePoints = 4;

// The GUI thread's alone (checked in the check build).
CurriculumPages*& ShownPages() {
  QV_ASSERT_GUI_THREAD();
  static CurriculumPages* pages = nullptr;
  return pages;
}
// The GUI thread's alone (checked in the check build).
std::function<std::optional<TutorialRun>(int room)>& TutorialRunSource() {
  QV_ASSERT_GUI_THREAD();
  static std::function<std::optional<TutorialRun>(int room)> tutorialRun;
  return tutorialRun;
}

// Null for a number outside the mark table, so callers must test the pointer before reading or
// writing.
std::int32_t* MarkOf(UserRecord& user, int number) {
  if (number < 0 || number >= kLessonMarkCount) return nullptr;
  return &user.lessonMarks[static_cast<std::size_t>(number)];
}

TutorialRecord* TutorialRecordOf(UserRecord& user, int number) {
  if (number < 0 || number >= kTutorialRecordCount) return nullptr;
  return &user.tutorialRecords[static_cast<std::size_t>(number)];
}

// The item must be a valid index of the tree. The check is drawn even when the item's number has
// no place in the record.
void SetMark(UserRecord& user, CurriculumTree& tree, int item, int value) {
  if (std::int32_t* mark = MarkOf(user, tree.nodes[static_cast<std::size_t>(item)].item.number))
    *mark = value;
  tree.nodes[static_cast<std::size_t>(item)].mark = CurriculumMark::kCheck;
}

// Both ends count: 3 to 5 needs pages 3, 4 and 5. With last below first the answer is true, so a
// caller with a possibly empty range tests that first.
bool AllPagesSeen(const TutorialRecord& record, int first, int last) {
  for (int page = first; page <= last; ++page)
    if (!PageSeen(record.pagesSeen, page)) return false;
  return true;
}

void RecordTutorial(UserRecord& user, CurriculumTree& tree, int item, int result, int score,
                    int room) {
  const CurriculumItem& tutorial = tree.nodes[static_cast<std::size_t>(item)].item;
  // The result is the lowest page shown, so 0 means the run included the first page. The furthest
  // page only grows: with 12 stored, a score of 9 leaves 12.
  if (result == 0) {
    if (TutorialRecord* record = TutorialRecordOf(user, tutorial.number)) {
      record->status = 0;
      record->furthestPage = std::max(record->furthestPage, score);
    }
  }
  // Calling an empty std::function throws, hence the test before the call.
  if (!TutorialRunSource()) return;
  const std::optional<TutorialRun> run = TutorialRunSource()(room);
  if (!run) return;
  // The seen pages are found by the run's tutorial number, while the marks below go by the
  // curriculum item's own number.
  const TutorialRecord* seen = TutorialRecordOf(user, run->tutorialNumber);
  if (seen == nullptr) return;
  // Pages past the set's 256 cannot be told apart: a longer tutorial is
  // complete when every page the set holds was seen.
  const int lastPage = std::min(run->pageCount, kTutorialPagesTracked) - 1;
  // 20 pages give lastPage 19 and 300 give 255. A page count of 0 gives -1, which must not pass as
  // complete.
  if (lastPage >= 0 && AllPagesSeen(*seen, 0, lastPage)) {
    // Read before SetMark writes 1, so the beginner counter grows only when the mark was still 0.
    std::int32_t* mark = MarkOf(user, tutorial.number);
    if (mark != nullptr && *mark == 0 && CountsTowardBeginnerProgress(room))
      ++user.beginnerTutorialsDone;
    SetMark(user, tree, item, 1);
  }
  // Its chapters are done as soon as their own pages were seen.
  const std::vector<int> children = tree.nodes[static_cast<std::size_t>(item)].children;
  for (int child : children) {
    const CurriculumItem& chapter = tree.nodes[static_cast<std::size_t>(child)].item;
    // valueA and valueB are the chapter's first and last page. This is judged apart from the whole
    // tutorial, so a chapter can be checked while the tutorial is not.
    if (chapter.kind == kCurriculumChapter && AllPagesSeen(*seen, chapter.valueA, chapter.valueB))
      SetMark(user, tree, child, 1);
  }
}

}  // namespace

void SetCurriculumPages(CurriculumPages* pages) {
  ShownPages() = pages;
}
CurriculumPages* TheCurriculumPages() {
  return ShownPages();
}

// Replaces the earlier source; an empty function removes it.
void SetTutorialRunOfRoom(std::function<std::optional<TutorialRun>(int room)> source) {
  TutorialRunSource() = std::move(source);
}

// leftParent is left untouched when there is no window or no valid selection.
CurriculumSelection NextCurriculumItem(int room, bool& leftParent) {
  if (ShownPages() == nullptr) return {};
  CurriculumSelection selection = ShownPages()->SelectedItemOfTab(room);
  if (!selection.Valid()) return {};
  selection.item = FindNextPlayableItem(*selection.tree, selection.item, leftParent);
  return selection;
}

int SelectedQuizNumber(int room) {
  if (ShownPages() == nullptr) return 0;
  const CurriculumSelection selection = ShownPages()->SelectedItem(room);
  if (!selection.Valid()) return 0;
  // The pointer is dereferenced unchecked, so the Valid() test has to come first.
  const CurriculumItem& item = *selection.tree->Item(selection.item);
  return item.kind == kCurriculumQuiz || item.kind == kCurriculumMasters ? item.number : 0;
}

bool CountsTowardBeginnerProgress(int room) {
  if (room == kRoomKidsAcademy) return true;
  if (room != kRoomAcademy || ShownPages() == nullptr) return false;
  const int course = ShownPages()->AcademyCourse();
  // Courses 0 and 1 are ruled out by number; other values are decided by the tab.
  return course != 0 && course != 1 && ShownPages()->CurrentTab() == 0;
}

void RecordLessonResult(int result, int score, int room) {
  if (ShownPages() == nullptr) return;
  UserRecord* user = CurrentUserRecord();
  if (user == nullptr) return;
  CurriculumSelection selection = ShownPages()->SelectedItem(room);
  if (!selection.Valid()) return;
  CurriculumTree& tree = *selection.tree;
  int item = selection.item;
  int kind = tree.nodes[static_cast<std::size_t>(item)].item.kind;
  // Chapters can be nested, so the climb goes on to the first ancestor that is not a chapter,
  // which is then handled as the tutorial. Running off the top leaves an invalid item and nothing
  // is recorded.
  if (kind == kCurriculumChapter) {
    // A chapter reports for its tutorial.
    while (tree.Valid(item) &&
           tree.nodes[static_cast<std::size_t>(item)].item.kind == kCurriculumChapter)
      item = tree.Parent(item);
    if (!tree.Valid(item)) return;
    kind = kCurriculumTutorial;
  }
  std::int32_t* mark = MarkOf(*user, tree.nodes[static_cast<std::size_t>(item)].item.number);
  switch (kind) {
    case kCurriculumTutorial:
      RecordTutorial(*user, tree, item, result, score, room);
      break;
    case kCurriculumQuiz:
    case kCurriculumMasters: {
      // A taken quiz always shows its mark, and a weaker run keeps the best.
      const int best = std::max(result, 1);
      // With 70 stored, a run of 55 keeps 70; a first run of 0 is stored as 1.
      SetMark(*user, tree, item, mark != nullptr ? std::max(*mark, best) : best);
      break;
    }
    case kCurriculumDrill:
    case kCurriculumExercise:
    case kCurriculumPosition:
    case kCurriculumBlindfold:
      // The counter must be settled before SetMark, which overwrites the 0 it depends on.
      if (mark != nullptr && *mark == 0 && CountsTowardBeginnerProgress(room))
        ++user->beginnerDrillsDone;
      SetMark(*user, tree, item, result);
      break;
    case kCurriculumVarek:
      // The points need a non-zero result and a mark still at 0, so a game already marked earns
      // none again.
      if (result != 0 && mark != nullptr && *mark == 0 && room == kRoomKidsAcademy)
        user->kidsGamePoints += kVarekGamePoints;
      SetMark(*user, tree, item, result);
      break;
    case kCurriculumTobran:
      SetMark(*user, tree, item, result);
      break;
    default:
      return;  // headers, practice, messages and treatises keep no progress
  }
  // Tutorials get here even when unfinished, so a new furthest page is saved too.
  ShownPages()->MarksChanged(tree);
  SaveUserRecord(*user);
}

std::array<DiagnosticResult, 10> DiagnosticResults(const UserRecord* user) {
  static constexpr const char* kTests[10] = {
      "I -- Checkmate",    "II -- Opening Shots", "III -- Tactics", "IV -- Mistakes",
      "V -- Endings I",    "VI -- Endings II",    "VII -- Defense", "VIII -- Strategy I",
      "IX -- Strategy II", "X -- Strategy III"};
  std::array<DiagnosticResult, 10> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].test = kTests[i];
    // Row 0 reads mark 401 and row 9 mark 410, so the titles must stay in the order of the marks.
    rows[i].rating = user != nullptr ? user->lessonMarks[kDiagnosticFirstNumber + i] : 0;
  }
  return rows;
}

void MarkPageSeen(std::array<unsigned char, 32>& pages, int page) {
  if (page < 0 || page >= kTutorialPagesTracked) return;
  // The highest bit is the first page of a byte: page 10 is byte 1, bit 0x80 >> 2 = 0x20. PageSeen
  // must use the same order.
  pages[static_cast<std::size_t>(page / 8)] |= static_cast<unsigned char>(0x80 >> (page % 8));
}

bool PageSeen(const std::array<unsigned char, 32>& pages, int page) {
  if (page < 0 || page >= kTutorialPagesTracked) return false;
  return (pages[static_cast<std::size_t>(page / 8)] & (0x80 >> (page % 8))) != 0;
}

}  // namespace qv
