// What the lessons report lands in the user's progress: the marks, the
// tutorial records and the beginner and kids counters, and the tree's checks.
#include "lessons/curriculum/lesson_results.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../../app/app_fixture.h"
#include "lessons/curriculum/curriculum_pages.h"
#include "room_numbers.h"

namespace qv {
namespace {

// One item for each kind the results have to tell apart. The numbers double as indexes into the
// user's lesson marks, and the rook's chapters cover pages 9-30 and 2-4 of tutorial 3, which the
// page tests depend on.
const char kCourseOfEveryKind[] =
    "BEGINNING TUTORIALS\n{\n"
    "Basics,HEADER,0\n"
    "The Rook,TUTORIAL,3\n{\nMoving,CHAPTER,164,9,30\nCapturing,CHAPTER,165,2,4\n}\n"
    "Rook quiz,QUIZ,411\n"
    "Masters,MASTERS,501\n"
    "Rook mate,DRILL,30,7,2\n"
    "Rook ending,EXERCISE,31,2,0\n"
    "Opera game,VAREK,40\n"
    "Famous game,TOBRAN,41\n"
    "On Study,TREATISE,800\n"
    "}\n";

// The curriculum window as the results see it: one page with a selection.
class FakePages : public CurriculumPages {
 public:
  // The fields are public so that a test can change selection, tab and course between two results.
  CurriculumTree tree;
  int selected = -1;
  int tab = 0;
  int course = 2;
  int redraws = 0;

  // Only the two classrooms have a selection; any other room gets an empty one, without a tree.
  CurriculumSelection SelectedItem(int room) override {
    if (room != kAcademy && room != kKidsAcademy) return {};
    return {&tree, selected};
  }
  CurriculumSelection SelectedItemOfTab(int room) override { return SelectedItem(room); }
  int CurrentTab() override { return tab; }
  int AcademyCourse() override { return course; }
  // Counts the calls and nothing else, so a test can tell how often a redraw was asked for.
  void MarksChanged(const CurriculumTree&) override { ++redraws; }

  int Find(const std::string& title) const {
    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
      if (tree.nodes[i].item.title == title) return static_cast<int>(i);
    return -1;
  }
  // The title must exist: a -1 from Find would turn into a huge index here.
  CurriculumMark MarkOf(const std::string& title) const {
    return tree.nodes[static_cast<std::size_t>(Find(title))].mark;
  }
};

// Each test gets a user and the course tree above, with the fake window registered as the source
// of the selection.
class LessonResults : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ::mkdir(Path("Data/Users/Lea").c_str(), 0755);
    UserRecord user;
    SetFixedText(user.name, "Lea");
    // Starts the status at a value other than 0, so that a result writing 0 can be told from one
    // that leaves the status alone.
    for (TutorialRecord& t : user.tutorialRecords)
      t.status = 10000;
    ASSERT_EQ(SetUserRecord(&user), 1);
    ASSERT_EQ(BuildCurriculumPage(pages_.tree, kCourseOfEveryKind, 0, 0, nullptr),
              CurriculumBuild::kOk);
    // The registration outlives the fixture's members, so TearDown has to withdraw it before
    // pages_ is destroyed. The tutorial run is reset there too, which keeps one test's player out
    // of the next.
    SetCurriculumPages(&pages_);
  }
  void TearDown() override {
    SetCurriculumPages(nullptr);
    SetTutorialRunOfRoom(nullptr);
    AppFixture::TearDown();
  }
  // Returns a reference to the live record, so an assignment through it changes what
  // RecordLessonResult will see.
  UserRecord& User() { return *CurrentUserRecord(); }
  void Select(const std::string& title) {
    pages_.selected = pages_.Find(title);
    ASSERT_GE(pages_.selected, 0) << title;
  }
  // Marks the pages from first to last, both included, in the tutorial's own set.
  void SeePages(int tutorial, int first, int last) {
    for (int p = first; p <= last; ++p)
      MarkPageSeen(User().tutorialRecords[static_cast<std::size_t>(tutorial)].pagesSeen, p);
  }
  FakePages pages_;
};

TEST_F(LessonResults, MarksAndCountersByKind) {
  struct Case {
    const char* why;
    const char* item;
    int room;
    int tab;
    int course;
    int markBefore;
    int result;
    int markAfter;
    int drillsCounted;
    int kidsPoints;
  };
  // For quizzes and masters the best rating is kept and anything below 1 is stored as 1, so a mark
  // of 0 can only mean "not taken". Drills and kids games move their counters only when the mark
  // before was 0, which is why each has a first and a repeated case.
  const Case cases[] = {
      {"a quiz rated 0 still shows it was taken", "Rook quiz", kAcademy, 0, 2, 0, 0, 1, 0, 0},
      {"a weaker quiz run keeps the best", "Rook quiz", kAcademy, 0, 2, 70, 40, 70, 0, 0},
      {"a better quiz run raises it", "Rook quiz", kAcademy, 0, 2, 40, 70, 70, 0, 0},
      {"a masters quiz like a quiz", "Masters", kAcademy, 1, 2, 0, -5, 1, 0, 0},
      {"a first drill on the Beginning tab counts", "Rook mate", kAcademy, 0, 2, 0, 1, 1, 1, 0},
      {"a repeated drill does not count again", "Rook mate", kAcademy, 0, 2, 1, 1, 1, 0, 0},
      {"a drill on the Intermediate tab is marked, not counted", "Rook mate", kAcademy, 1, 2, 0, 1,
       1, 0, 0},
      {"a drill of the tutor's academy is not counted", "Rook ending", kAcademy, 0, 0, 0, 1, 1, 0,
       0},
      {"every drill in the kids academy counts", "Rook ending", kKidsAcademy, 2, 1, 0, 1, 1, 1, 0},
      {"a tutor game in the kids academy earns 4 points", "Opera game", kKidsAcademy, 0, 2, 0, 1, 1,
       0, 4},
      {"a tutor game seen again earns nothing", "Opera game", kKidsAcademy, 0, 2, 1, 1, 1, 0, 0},
      {"no kids points in the academy", "Opera game", kAcademy, 0, 2, 0, 1, 1, 0, 0},
      {"an author's game takes the result", "Famous game", kAcademy, 0, 1, 0, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Select(c.item);
    pages_.tab = c.tab;
    pages_.course = c.course;
    const int number = pages_.tree.Item(pages_.selected)->number;
    // Counters from the previous case would spoil the comparison, so the whole record is replaced;
    // that drops the name as well, and it is set again.
    User() = UserRecord{};
    SetFixedText(User().name, "Lea");
    User().lessonMarks[static_cast<std::size_t>(number)] = c.markBefore;
    // The box is blanked first so that the check found afterwards comes from this result, even
    // where the stored mark does not change.
    pages_.tree.nodes[static_cast<std::size_t>(pages_.selected)].mark = CurriculumMark::kBlank;
    const int redraws = pages_.redraws;

    RecordLessonResult(c.result, 0, c.room);

    EXPECT_EQ(User().lessonMarks[static_cast<std::size_t>(number)], c.markAfter);
    EXPECT_EQ(User().beginnerDrillsDone, c.drillsCounted);
    EXPECT_EQ(User().kidsGamePoints, c.kidsPoints);
    EXPECT_EQ(User().beginnerTutorialsDone, 0);
    EXPECT_EQ(pages_.MarkOf(c.item), CurriculumMark::kCheck);
    // Exactly one redraw is asked for per result, including results that leave the mark as it was.
    EXPECT_EQ(pages_.redraws, redraws + 1);
  }
}

TEST_F(LessonResults, ProgressIsSavedWithTheUsersRecord) {
  Select("Rook quiz");
  RecordLessonResult(55, 0, kAcademy);
  UserRecord saved;
  // The record is decoded from the file on disk, which shows that the result was written out
  // without a separate save.
  ASSERT_TRUE(DecodeUserRecord(SlurpFile(Path("Data/Users/Lea/Lea.usr")), saved));
  EXPECT_EQ(saved.lessonMarks[411], 55);
}

// Whether a tutorial or chapter is done depends on the pages seen in its record, not on the result
// passed in, which is 0 in the runs that complete it.
TEST_F(LessonResults, ATutorialIsDoneWhenEveryPageWasSeenAndCountsOnce) {
  SetTutorialRunOfRoom([](int room) -> std::optional<TutorialRun> {
    if (room != kAcademy) return std::nullopt;
    // Tutorial 3 with 31 pages, numbered 0 to 30.
    return TutorialRun{3, 31};
  });
  Select("The Rook");
  SeePages(3, 0, 29);
  RecordLessonResult(0, 29, kAcademy);
  // Page 30 not seen yet: the tutorial is open, its chapter on pages 2-4 is done.
  EXPECT_EQ(User().lessonMarks[3], 0);
  // Chapter 164 runs to page 30, the one page still unseen, so it stays open together with its
  // tutorial.
  EXPECT_EQ(User().lessonMarks[164], 0);
  EXPECT_EQ(User().lessonMarks[165], 1);
  EXPECT_EQ(pages_.MarkOf("Capturing"), CurriculumMark::kCheck);
  EXPECT_EQ(pages_.MarkOf("The Rook"), CurriculumMark::kBlank);
  // The first argument was 0, so the status of 10000 from SetUp is overwritten; the second
  // argument becomes the furthest page.
  EXPECT_EQ(User().tutorialRecords[3].status, 0);
  EXPECT_EQ(User().tutorialRecords[3].furthestPage, 29);

  SeePages(3, 30, 30);
  RecordLessonResult(0, 30, kAcademy);
  EXPECT_EQ(User().lessonMarks[3], 1);
  EXPECT_EQ(User().lessonMarks[164], 1);
  EXPECT_EQ(pages_.MarkOf("The Rook"), CurriculumMark::kCheck);
  EXPECT_EQ(User().beginnerTutorialsDone, 1);

  // Done again: not counted again; a run that did not start at page 0 keeps
  // the record's status and never lowers its furthest page.
  User().tutorialRecords[3].status = 10000;
  // The first argument is now 5, so the status stays. Page 12 lies below the stored 30, and the
  // higher value is kept.
  RecordLessonResult(5, 12, kAcademy);
  EXPECT_EQ(User().beginnerTutorialsDone, 1);
  EXPECT_EQ(User().tutorialRecords[3].status, 10000);
  EXPECT_EQ(User().tutorialRecords[3].furthestPage, 30);
}

TEST_F(LessonResults, AChapterReportsForItsTutorial) {
  SetTutorialRunOfRoom([](int) { return std::optional<TutorialRun>(TutorialRun{3, 31}); });
  Select("Moving");
  // Pages 0 to 8 remain unseen: enough for the chapter on 9-30, but not for the whole tutorial.
  // The page reached is still stored in the tutorial's record.
  SeePages(3, 9, 30);
  RecordLessonResult(0, 30, kAcademy);
  EXPECT_EQ(User().lessonMarks[164], 1);
  EXPECT_EQ(User().lessonMarks[3], 0);
  EXPECT_EQ(User().tutorialRecords[3].furthestPage, 30);
  EXPECT_EQ(User().tutorialRecords[3].status, 0);
}

TEST_F(LessonResults, WithoutATutorialRunOnlyTheRecordIsKept) {
  Select("The Rook");
  // Far more pages are seen than the tutorial needs, yet no mark follows, because without a run
  // the page count is unknown. The furthest page comes from the argument 7 and not from the pages
  // seen.
  SeePages(3, 0, 40);
  RecordLessonResult(0, 7, kAcademy);
  EXPECT_EQ(User().tutorialRecords[3].furthestPage, 7);
  EXPECT_EQ(User().lessonMarks[3], 0);
  EXPECT_EQ(User().lessonMarks[164], 0);
}

TEST_F(LessonResults, TutorialRunsOutsideTheRecordsAreIgnored) {
  // A player that names a tutorial past the records, or counts more pages
  // than the pages-seen set holds, must not read past either.
  for (const TutorialRun run : {TutorialRun{160, 10}, TutorialRun{-1, 10}, TutorialRun{3, 0}}) {
    SetTutorialRunOfRoom([run](int) { return std::optional<TutorialRun>(run); });
    Select("The Rook");
    RecordLessonResult(0, 1, kAcademy);
    EXPECT_EQ(User().lessonMarks[3], 0) << run.tutorialNumber << " " << run.pageCount;
  }
  // 1000 pages are claimed but the set holds 256, so seeing pages 0 to 255 has to be enough.
  SetTutorialRunOfRoom([](int) { return std::optional<TutorialRun>(TutorialRun{3, 1000}); });
  SeePages(3, 0, 255);
  RecordLessonResult(0, 255, kAcademy);
  EXPECT_EQ(User().lessonMarks[3], 1);
}

TEST_F(LessonResults, NothingHappensWithoutASelectionOrOutsideTheClassrooms) {
  // A copy and not a reference, so the comparison at the end is against the state before the
  // calls.
  const UserRecord before = User();
  // A header and a treatise can be selected but take no result, so neither may change a mark or
  // ask for a redraw.
  Select("Basics");
  RecordLessonResult(1, 0, kAcademy);
  Select("On Study");
  RecordLessonResult(1, 0, kAcademy);
  Select("Rook quiz");
  RecordLessonResult(1, 0, 1);  // the play room has no curriculum page
  pages_.selected = -1;
  RecordLessonResult(1, 0, kAcademy);
  SetCurriculumPages(nullptr);
  RecordLessonResult(1, 0, kAcademy);
  EXPECT_EQ(User().lessonMarks, before.lessonMarks);
  EXPECT_EQ(pages_.redraws, 0);
  // A result that is ignored must not save either: no user file exists at the end.
  EXPECT_FALSE(PathExists(Path("Data/Users/Lea/Lea.usr")));
}

// Page p is kept in byte p / 8 under the bit 0x80 >> (p % 8). Page 9 is thus 0x40 in byte 1, and
// page 255 is 0x01 in byte 31, the last of the set.
TEST(PagesSeen, BitsRunMostSignificantFirstAndStayInsideTheSet) {
  std::array<unsigned char, 32> pages{};
  MarkPageSeen(pages, 0);
  MarkPageSeen(pages, 9);
  MarkPageSeen(pages, 255);
  // Page 256 would fall into a byte past the end of the array, so it has to be dropped, as does
  // -1.
  MarkPageSeen(pages, 256);
  MarkPageSeen(pages, -1);
  EXPECT_EQ(pages[0], 0x80);
  EXPECT_EQ(pages[1], 0x40);
  EXPECT_EQ(pages[31], 0x01);
  EXPECT_TRUE(PageSeen(pages, 255));
  EXPECT_FALSE(PageSeen(pages, 256));
  EXPECT_FALSE(PageSeen(pages, -1));
}

TEST(DiagnosticResults, ShowTheTenTestMarksAndZeroForOnesNotTaken) {
  UserRecord user;
  // The ten rows read consecutive marks: 401 fills the first row and 410 the tenth.
  user.lessonMarks[401] = 1450;
  user.lessonMarks[410] = 1800;
  const auto rows = DiagnosticResults(&user);
  EXPECT_STREQ(rows[0].test, "I -- Checkmate");
  EXPECT_EQ(rows[0].rating, 1450);
  EXPECT_EQ(rows[4].rating, 0);
  EXPECT_STREQ(rows[9].test, "X -- Strategy III");
  EXPECT_EQ(rows[9].rating, 1800);
  // Without a user the rows are still returned, with a rating of 0.
  EXPECT_EQ(DiagnosticResults(nullptr)[0].rating, 0);
}

}  // namespace
}  // namespace qv
