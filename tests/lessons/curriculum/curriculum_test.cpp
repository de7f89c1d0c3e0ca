// The curriculum reader and the next-lesson search on small curriculum texts.
#include "lessons/curriculum/curriculum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Course and list together select a section: course 0 with list 0 reads "BEGINNING TUTORIALS", and
// list 1 turns it into "BEGINNING DRILLS".
constexpr int kBeginning = 0;
constexpr int kIntermediate = 1;
constexpr int kTutorials = 0;
constexpr int kDrills = 1;

// "title|depth" for each item in pre-order: what the window's tree shows.
std::vector<std::string> Outline(const CurriculumTree& tree) {
  std::vector<std::string> lines;
  // The lambda receives itself as an argument because it cannot name itself. The return type has
  // to be written out, since a deduced one would not be known yet at the recursive call.
  auto walk = [&](auto&& self, int item, int depth) -> void {
    lines.push_back(tree.nodes[static_cast<std::size_t>(item)].item.title + "|" +
                    std::to_string(depth));
    // Children are stored as indexes into nodes, so the walk looks each one up again in the same
    // vector.
    for (int child : tree.nodes[static_cast<std::size_t>(item)].children)
      self(self, child, depth + 1);
  };
  for (int root : tree.roots)
    walk(walk, root, 0);
  return lines;
}

// Returns the index of the first node with this title, or -1. Where a text repeats a title, only
// the earliest node can be found this way.
int FindTitle(const CurriculumTree& tree, const std::string& title) {
  for (std::size_t i = 0; i < tree.nodes.size(); ++i)
    if (tree.nodes[i].item.title == title) return static_cast<int>(i);
  return -1;
}

// The defaults read the beginning tutorials without a user; a null marks pointer stands for that.
CurriculumBuild Build(CurriculumTree& tree, const std::string& text, int course = kBeginning,
                      int list = kTutorials, const LessonMarkArray* marks = nullptr) {
  return BuildCurriculumPage(tree, text, course, list, marks);
}

// The text mixes line ends on purpose: most lines close with CR LF, the treatise with a lone LF
// and the drill with a lone CR. Blanks and a tab serve as indentation, and one kind is in lower
// case. The second section must stay out of the first one's tree.
const char kCourse[] =
    "BEGINNING TUTORIALS\r\n"
    "{\r\n"
    "  The Basics,HEADER,0\r\n"
    "  The Board,TUTORIAL,0\r\n"
    "  {\r\n"
    "    Squares and Lines,CHAPTER,161, 15, 24\r\n"
    "  }\r\n"
    "  The Rook,TUTORIAL,3\r\n"
    "  Pieces quiz,quiz, 411\r\n"
    "  On Study,TREATISE,800\n"
    "\tMate with the rook,DRILL,30,7,2\r"
    "  Ask the tutor,MESSAGE,1099\r\n"
    "}\r\n"
    "BEGINNING DRILLS\r\n{\r\nKing and Rook,EXERCISE,40,1,0\r\n}\r\n";

TEST(CurriculumReader, ReadsASectionIntoItsTree) {
  CurriculumTree tree;
  ASSERT_EQ(Build(tree, kCourse), CurriculumBuild::kOk);
  EXPECT_EQ(Outline(tree),
            (std::vector<std::string>{"The Basics|0", "The Board|0", "Squares and Lines|1",
                                      "The Rook|0", "Pieces quiz|0", "On Study|0",
                                      "Mate with the rook|0", "Ask the tutor|0"}));
  const CurriculumItem* chapter = tree.Item(FindTitle(tree, "Squares and Lines"));
  ASSERT_NE(chapter, nullptr);
  // The order differs between text and struct: the line "161, 15, 24" gives the lesson number
  // first, while the item holds the two page numbers before it.
  EXPECT_EQ(*chapter, (CurriculumItem{"Squares and Lines", kCurriculumChapter, 15, 24, 161}));
  EXPECT_EQ(*tree.Item(FindTitle(tree, "Pieces quiz")),
            (CurriculumItem{"Pieces quiz", kCurriculumQuiz, 0, 0, 411}));
  // The drill's extras land in the same two fields a chapter uses for its pages, so "30,7,2"
  // becomes 7, 2 and then 30.
  EXPECT_EQ(*tree.Item(FindTitle(tree, "Mate with the rook")),
            (CurriculumItem{"Mate with the rook", kCurriculumDrill, 7, 2, 30}));

  // The same tree is built again; the outline with a single item shows that the nodes of the first
  // build were dropped.
  ASSERT_EQ(Build(tree, kCourse, kBeginning, kDrills), CurriculumBuild::kOk);
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"King and Rook|0"}));
  EXPECT_EQ(tree.Item(0)->kind, kCurriculumExercise);
}

TEST(CurriculumReader, MarksFollowTheLessonMarksExceptForTextItems) {
  LessonMarkArray marks{};
  marks[0] = 1;  // also the header's and the treatise's numbers: they never show a mark
  marks[161] = 1;
  // A mark need not be 1 to count: the quiz's rating of 70 shows as a check too.
  marks[411] = 70;
  CurriculumTree tree;
  ASSERT_EQ(Build(tree, kCourse, kBeginning, kTutorials, &marks), CurriculumBuild::kOk);
  // The Board has number 0 and gets its check from marks[0], while the header with the same number
  // shows nothing. The kind decides whether a mark is looked up at all.
  const std::vector<std::pair<std::string, CurriculumMark>> expected = {
      {"The Basics", CurriculumMark::kNone},          {"The Board", CurriculumMark::kCheck},
      {"Squares and Lines", CurriculumMark::kCheck},  {"The Rook", CurriculumMark::kBlank},
      {"Pieces quiz", CurriculumMark::kCheck},        {"On Study", CurriculumMark::kNone},
      {"Mate with the rook", CurriculumMark::kBlank}, {"Ask the tutor", CurriculumMark::kNone}};
  for (const auto& [title, mark] : expected)
    EXPECT_EQ(tree.nodes[static_cast<std::size_t>(FindTitle(tree, title))].mark, mark) << title;
  // Without a user every lesson shows the blank box.
  ASSERT_EQ(Build(tree, kCourse), CurriculumBuild::kOk);
  // The Board was checked a moment ago, so a blank box also shows that no mark carries over from
  // the earlier build.
  EXPECT_EQ(tree.nodes[static_cast<std::size_t>(FindTitle(tree, "The Board"))].mark,
            CurriculumMark::kBlank);
}

TEST(CurriculumReader, ABraceBeforeAnyItemOfItsBlockPutsItsItemsAtTheRoot) {
  const std::string text =
      "BEGINNING TUTORIALS\n{\n{\nFirst,TUTORIAL,1\n}\nSecond,TUTORIAL,2\n{\n"
      "Part,CHAPTER,170,0,3\n{\nLoose,QUIZ,420\n}\n}\n}\n";
  CurriculumTree tree;
  ASSERT_EQ(Build(tree, text), CurriculumBuild::kOk);
  // "Loose" follows a brace that opens a block in which "Part" came first, so
  // it hangs under "Part"; "First" had nothing before it and stands at the root.
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"First|0", "Second|0", "Part|1", "Loose|2"}));
  // Two braces follow "A" directly. The inner block belongs to an outer block that has no item
  // yet, so "B" goes to the root and does not hang under "A".
  const std::string leading = "BEGINNING TUTORIALS\n{\nA,TUTORIAL,1\n{\n{\nB,QUIZ,420\n}\n}\n}\n";
  ASSERT_EQ(Build(tree, leading), CurriculumBuild::kOk);
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"A|0", "B|0"}));
}

// Two false keys come before the real one: the key inside a title, and the key with an extra
// letter at its end. The real key has blanks in front of it, which are allowed.
TEST(CurriculumReader, TheSectionKeyCountsOnlyAtTheStartOfALine) {
  // An earlier title holds the key; the reader must not take the section from there.
  const std::string text =
      "INTERMEDIATE TUTORIALS\n{\nAfter BEGINNING TUTORIALS,HEADER,0\n{\nWrong,TUTORIAL,9\n}\n}\n"
      "BEGINNING TUTORIALSX\n{\nAlso wrong,TUTORIAL,8\n}\n"
      "  BEGINNING TUTORIALS\n{\nRight,TUTORIAL,7\n}\n";
  CurriculumTree tree;
  ASSERT_EQ(Build(tree, text), CurriculumBuild::kOk);
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"Right|0"}));
  // The same text read for the other course finds the first section, where the title holding the
  // key is an ordinary item.
  ASSERT_EQ(Build(tree, text, kIntermediate), CurriculumBuild::kOk);
  EXPECT_EQ(Outline(tree).front(), "After BEGINNING TUTORIALS|0");
}

// Not finding a section is reported apart from a faulty one: empty text, a text with only another
// list's section and a key without its opening brace each give kMissing.
TEST(CurriculumReader, AMissingKeyOrBraceLeavesThePageEmpty) {
  CurriculumTree tree;
  EXPECT_EQ(Build(tree, ""), CurriculumBuild::kMissing);
  EXPECT_EQ(Build(tree, "BEGINNING DRILLS\n{\nA,DRILL,1,1,1\n}\n"), CurriculumBuild::kMissing);
  EXPECT_EQ(Build(tree, "BEGINNING TUTORIALS\nA,TUTORIAL,1\n"), CurriculumBuild::kMissing);
  EXPECT_TRUE(tree.nodes.empty());
}

TEST(CurriculumReader, AMalformedLineFailsTheSection) {
  // The pair of titles brackets the limit: 63 characters are accepted and 64 are refused.
  const std::string title64(64, 'T');
  const std::string title63(63, 'T');
  struct Case {
    const char* why;
    std::string line;
    bool ok;
  };
  // Many cases sit right at a limit: lesson numbers end at 799, tutorial numbers at 159 and titles
  // at 63 characters. A treatise may carry 808 because its number is a text id and not an index
  // into the lesson marks. Blanks are accepted around numbers but not around the kind.
  const std::vector<Case> cases = {
      {"lower-case kind", "Quiz,quiz,411", true},
      {"blank before the kind", "Quiz, QUIZ,411", false},
      {"blank after the kind", "Quiz,QUIZ ,411", false},
      {"unknown kind", "Thing,LECTURE,5", false},
      {"chapter with one page number", "Part,CHAPTER,161,15", false},
      {"chapter with both page numbers", "Part,CHAPTER,161,15,24", true},
      {"chapter page past the pages-seen set", "Part,CHAPTER,161,15,256", false},
      {"drill without its extras", "Mate,DRILL,30", false},
      {"extras on a kind without them", "Rook,TUTORIAL,3,1,2", false},
      {"missing number", "Rook,TUTORIAL", false},
      {"title only", "Rook", false},
      {"empty number", "Rook,TUTORIAL,", false},
      {"number with letters", "Rook,TUTORIAL,3x", false},
      {"lesson number past the marks", "Quiz,QUIZ,800", false},
      {"last lesson number", "Quiz,QUIZ,799", true},
      {"negative number", "Quiz,QUIZ,-1", false},
      {"tutorial past the tutorial records", "Rook,TUTORIAL,160", false},
      {"last tutorial record", "Rook,TUTORIAL,159", true},
      {"treatise text id", "On Study,TREATISE,808", true},
      {"title of 64 characters", title64 + ",TUTORIAL,3", false},
      {"title of 63 characters", title63 + ",TUTORIAL,3", true},
      {"number with blanks around it", "Rook,TUTORIAL,  3  ", true},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case, with the tested line as the section's only item, means a failure
    // can come from that line alone.
    CurriculumTree tree;
    const std::string text = "BEGINNING TUTORIALS\r\n{\r\n" + c.line + "\r\n}\r\n";
    EXPECT_EQ(Build(tree, text), c.ok ? CurriculumBuild::kOk : CurriculumBuild::kMalformed)
        << c.why;
  }
}

// Running out of text inside a block is a fault, not an early end, even though the items read so
// far are kept.
TEST(CurriculumReader, ABlockThatNeverClosesOrNestsTooDeeplyIsMalformed) {
  CurriculumTree tree;
  EXPECT_EQ(Build(tree, "BEGINNING TUTORIALS\n{\nRook,TUTORIAL,3\n"), CurriculumBuild::kMalformed);
  // The items read before the fault stay until the window goes.
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"Rook|0"}));
  std::string deep = "BEGINNING TUTORIALS\n{\n";
  // 5000 open braces with no item between them; the reader has to come back with an answer instead
  // of following the nesting all the way down.
  for (int i = 0; i < 5000; ++i)
    deep += "{\n";
  EXPECT_EQ(Build(tree, deep), CurriculumBuild::kMalformed);
}

// The search tries the children first, then the next siblings, then climbs to the parent and goes
// on from there. The flag reports that it left the level it started on.
TEST(CurriculumNextItem, FollowsChildrenThenSiblingsThenClimbs) {
  const std::string text =
      "BEGINNING TUTORIALS\n{\n"
      "Basics,HEADER,0\n{\nThe Board,TUTORIAL,0\n{\nPart A,CHAPTER,161,0,13\n"
      "Part B,CHAPTER,162,15,24\n}\nThe Rook,TUTORIAL,3\nThe Knight,TUTORIAL,5\n}\n"
      "Quizzes,HEADER,0\n{\nPieces quiz,QUIZ,411\n}\n"
      "Last,HEADER,0\n}\n";
  CurriculumTree tree;
  ASSERT_EQ(Build(tree, text), CurriculumBuild::kOk);
  struct Case {
    const char* from;
    const char* next;  // "" none
    bool left;
  };
  // From "The Knight" the search climbs to "Basics", moves on to "Quizzes" and takes its first
  // child. From "Pieces quiz" it climbs as well, but "Last" is an empty header, so the result is
  // -1 with the flag set.
  const Case cases[] = {
      // A tutorial whose only children are chapters: its next sibling, after a climb.
      {"The Board", "The Rook", true},
      // A childless tutorial: its sibling, the flag untouched.
      {"The Rook", "The Knight", false},
      // The first child of a header.
      {"Basics", "The Board", false},
      // From a chapter: the tutorial's next sibling.
      {"Part B", "The Rook", true},
      // The last of a group: up and into the next group.
      {"The Knight", "Pieces quiz", true},
      // Nothing playable follows.
      {"Pieces quiz", "", true},
  };
  for (const Case& c : cases) {
    // Reset for each case, because a search that stays on its level does not write the flag.
    bool left = false;
    const int next = FindNextPlayableItem(tree, FindTitle(tree, c.from), left);
    // A result of -1 is turned into an empty string, since there is no item whose title could be
    // read.
    EXPECT_EQ(next < 0 ? std::string() : tree.Item(next)->title, c.next) << c.from;
    EXPECT_EQ(left, c.left) << c.from;
  }
  bool left = false;
  // An index of -1, as when nothing is selected, is accepted and finds nothing.
  EXPECT_EQ(FindNextPlayableItem(tree, -1, left), -1);
  // Chapters and headers are passed over by the search; a quiz can be a target.
  EXPECT_FALSE(IsPlayableCurriculumItem(tree, FindTitle(tree, "Part A")));
  EXPECT_FALSE(IsPlayableCurriculumItem(tree, FindTitle(tree, "Basics")));
  EXPECT_TRUE(IsPlayableCurriculumItem(tree, FindTitle(tree, "Pieces quiz")));
}

TEST(CurriculumNextItem, ADeepChainOfHeadersIsSearchedQuickly) {
  // Every level holds two headers, the second with the next level under it;
  // a search that went over each subtree again would take 2^depth steps.
  std::string text = "BEGINNING TUTORIALS\n{\n";
  const int depth = 16;
  // Writes 15 levels, each with a childless header and then one that opens the next block.
  for (int i = 0; i < depth - 1; ++i)
    text += "H,HEADER,0\nG,HEADER,0\n{\n";
  text += "Goal,QUIZ,1\n";
  // One brace more than the loop above opened, because the section's own block has to close too.
  for (int i = 0; i < depth; ++i)
    text += "}\n";
  CurriculumTree tree;
  ASSERT_EQ(Build(tree, text), CurriculumBuild::kOk);
  bool left = false;
  // The start is the first header at the root, so the goal lies at the far end of the chain, 15
  // levels down.
  const int next = FindNextPlayableItem(tree, tree.roots.front(), left);
  ASSERT_GE(next, 0);
  EXPECT_EQ(tree.Item(next)->title, "Goal");
}

TEST(CurriculumTables, ListsKeepTheirButtonsAndSharedKeywords) {
  // Lists 2 and 4 read the same section of the text but have separate buttons. The keyword
  // therefore cannot identify a list, while the button can be turned back into one.
  EXPECT_STREQ(CurriculumListKeyword(2), "VAREK GAMES");
  EXPECT_STREQ(CurriculumListKeyword(4), "VAREK GAMES");
  EXPECT_EQ(CurriculumListButton(2), 22035);
  EXPECT_EQ(CurriculumListButton(4), 21700);
  EXPECT_EQ(CurriculumListOfButton(21700), 4);
  EXPECT_EQ(CurriculumListOfButton(12345), -1);
  // The answer here is an empty string and not a null pointer, a difference EXPECT_STREQ does
  // notice. An unknown button gives -1 instead.
  EXPECT_STREQ(CurriculumListKeyword(16), "");
  EXPECT_STREQ(CurriculumCourseKeyword(5), "VAREK ACADEMY");
  EXPECT_STREQ(CurriculumCourseKeyword(-1), "");
}

}  // namespace
}  // namespace qv
