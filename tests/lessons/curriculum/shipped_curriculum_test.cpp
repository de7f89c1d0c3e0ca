// The curriculum the program ships: every list of every page reads without
// a complaint, and the Beginning tutorials match the recommender's parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "../../app/app_fixture.h"
#include "lessons/curriculum/casual_game_manager.h"
#include "lessons/curriculum/curriculum.h"

namespace qv {
namespace {

// Holds the shipped curriculum file against what it points at. The tests on shipped data read the
// file from the source tree afresh, build a tree for a page and a list, and compare its nodes with
// something outside it: the treatise texts, the recommender's entries, or the set of lesson names
// gathered from lesson sources and tutorial files. A failed read is reported but does not stop the
// test, so later steps work on whatever text came back. The treatise loader is tested apart, on a
// file its test writes itself.
std::string ShippedText() {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(std::string(QV_SOURCE_DIR) + "/data/tdata/CURRICULUM.DAT", text));
  return text;
}

TEST(ShippedCurriculum, EveryListOfEveryPageReads) {
  const std::string text = ShippedText();
  std::set<int> numbers;
  for (int page = 0; page < kCurriculumPageCount; ++page) {
    for (int list : CurriculumListsOfPage(page)) {
      CurriculumTree tree;
      // A fatal check, because the loop below means nothing for a tree that did not build; the
      // first list that fails ends the test.
      ASSERT_EQ(BuildCurriculumPage(tree, text, page, list, nullptr), CurriculumBuild::kOk)
          << CurriculumCourseKeyword(page) << " " << CurriculumListKeyword(list);
      EXPECT_FALSE(tree.roots.empty());
      for (const CurriculumNode& node : tree.nodes) {
        if (node.item.kind == kCurriculumTreatise) {
          std::string treatise;
          EXPECT_TRUE(ReadWholeFile(std::string(QV_SOURCE_DIR) + "/data/tdata/Treatises/" +
                                        std::to_string(node.item.number) + ".txt",
                                    treatise))
              << node.item.title;
          // The size bound tells a real text from a file that exists but is empty or a mere stub.
          EXPECT_GT(treatise.size(), 200u) << node.item.title;
        }
        // The set folds repeats, so a treatise listed on several pages counts once in the final
        // comparison.
        if (node.item.kind == kCurriculumTreatise) numbers.insert(node.item.number);
      }
    }
  }
  // Equality fails both ways: when a treatise drops out of all lists, and when a new one is listed
  // without being added here.
  EXPECT_EQ(numbers, (std::set<int>{800, 801, 802, 803, 804, 805, 806, 807, 808}));
}

TEST(ShippedCurriculum, TheBeginningTutorialsHoldEveryPartTheRecommenderProposes) {
  CurriculumTree tree;
  ASSERT_EQ(BuildCurriculumPage(tree, ShippedText(), 0, 0, nullptr), CurriculumBuild::kOk);
  CCasualGameManager manager;
  for (const TutorialEntry& entry : manager.Entries()) {
    SCOPED_TRACE(entry.title + " part " + std::to_string(entry.part));
    // The tutorial itself, under the course's heading, carries its number...
    int tutorial = -1;
    // The match is by exact title, and the loop runs on after a hit, so of two tutorials with one
    // title the last is checked.
    for (std::size_t i = 0; i < tree.nodes.size(); ++i)
      if (tree.nodes[i].item.kind == kCurriculumTutorial && tree.nodes[i].item.title == entry.title)
        tutorial = static_cast<int>(i);
    ASSERT_GE(tutorial, 0);
    EXPECT_EQ(tree.Item(tutorial)->number, entry.tutorialNumber);
    EXPECT_EQ(tree.nodes[static_cast<std::size_t>(tree.Parent(tutorial))].item.kind,
              kCurriculumHeader);
    // Part 0 stands for the tutorial as a whole: its lesson number is the tutorial's own and there
    // is no chapter to look for.
    if (entry.part == 0) {
      EXPECT_EQ(entry.lessonNumber, entry.tutorialNumber);
      continue;
    }
    // ...and each later part is a chapter of it with the same pages and a
    // title that names the tutorial, so the tree can find the proposal.
    bool found = false;
    for (int child : tree.nodes[static_cast<std::size_t>(tutorial)].children) {
      const CurriculumItem& chapter = *tree.Item(child);
      if (chapter.number != entry.lessonNumber) continue;
      found = true;
      EXPECT_EQ(chapter.kind, kCurriculumChapter);
      EXPECT_EQ(chapter.valueA, entry.firstPage);
      EXPECT_EQ(chapter.valueB, entry.lastPage);
      EXPECT_NE(chapter.title.find(entry.title), std::string::npos);
    }
    EXPECT_TRUE(found);
  }
}

// What the build makes from the lesson sources: "<folder>/<title>" of every
// tutorial and quiz, and the path below the Data folder of every annotated game.
std::set<std::string> ShippedLessons() {
  std::set<std::string> lessons;
  const std::filesystem::path tools = std::filesystem::path(QV_SOURCE_DIR) / "tools/tutorials";
  for (const char* folder : {"source", "games"}) {
    for (const auto& entry : std::filesystem::directory_iterator(tools / folder)) {
      std::ifstream file(entry.path());
      std::string line, title;
      // Folders are collected and joined to the title after the whole file is read, since a lesson
      // can sit in several folders and its title may follow them.
      std::vector<std::string> folders;
      while (std::getline(file, line)) {
        // getline leaves the carriage return of a CRLF line in place; kept, it would become part
        // of the name and the lookup would miss.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Searching backwards from position 0 can match at the start of the line only, which makes
        // this a prefix test. The offsets 6, 7 and 5 are the prefix lengths with their space.
        if (line.rfind("title ", 0) == 0) title = line.substr(6);
        if (line.rfind("folder ", 0) == 0) folders.push_back(line.substr(7));
        if (line.rfind("file ", 0) == 0) lessons.insert(line.substr(5));
      }
      for (const std::string& f : folders)
        lessons.insert(f + "/" + title);
    }
  }
  // The tutorials kept as files.
  const std::filesystem::path data = std::filesystem::path(QV_SOURCE_DIR) / "data/Tutorials";
  // The path is taken relative to the data folder and loses its extension: "ADVANCED/MATCH THE
  // MASTERS/Find the Move.TUT" is stored as "ADVANCED/MATCH THE MASTERS/Find the Move", which has
  // the form of folder, slash and title.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
    if (entry.path().extension() == ".TUT")
      lessons.insert(std::filesystem::relative(entry.path(), data).replace_extension().string());
  return lessons;
}

TEST(ShippedCurriculum, EveryLessonItNamesIsShipped) {
  const std::string text = ShippedText();
  const std::set<std::string> shipped = ShippedLessons();
  for (int page = 0; page < kCurriculumPageCount; ++page) {
    const std::string course = CurriculumCourseKeyword(page);
    for (int list : CurriculumListsOfPage(page)) {
      CurriculumTree tree;
      ASSERT_EQ(BuildCurriculumPage(tree, text, page, list, nullptr), CurriculumBuild::kOk);
      for (const CurriculumNode& node : tree.nodes) {
        const CurriculumItem& item = node.item;
        std::string wanted;
        // Kinds that name no lesson, such as headers and chapters, reach the default, whose
        // continue moves on to the next node and skips the lookup.
        switch (item.kind) {
          case kCurriculumTutorial:
          case kCurriculumQuiz:
          case kCurriculumMasters:
            wanted = course + "/" + CurriculumListKeyword(list) + "/" + item.title;
            break;
          case kCurriculumVarek:
            wanted =
                "Varek Games/" + (page == 3 ? std::string("KIDS ROOM") : course) + "/" + item.title;
            break;
          case kCurriculumTobran:
            wanted = "Tobran Games/" + course + "/" + item.title;
            break;
          default:
            continue;
        }
        EXPECT_EQ(shipped.count(wanted), 1u) << wanted;
      }
    }
  }
}

class Treatises : public AppFixture {};

TEST_F(Treatises, ATreatiseIsReadFromItsNumbersFile) {
  ::mkdir(Path("Data/tdata").c_str(), 0755);
  ::mkdir(Path("Data/tdata/treatises").c_str(), 0755);
  PutFile(Path("Data/tdata/treatises/801.txt"), "How to use it.");
  EXPECT_EQ(LoadTreatiseText(801), "How to use it.");
  // A number without a file, or a negative one, gives an empty text rather than an error.
  EXPECT_EQ(LoadTreatiseText(802), "");
  EXPECT_EQ(LoadTreatiseText(-1), "");
}

}  // namespace
}  // namespace qv
