#include "lessons/tutorials/tutorial_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lessons/tutorials/tutorial_state.h"

namespace qv {
namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class TutorialFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("qv_tut_" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string File(const char* name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

struct ParseCase {
  const char* name;
  const char* text;
  std::vector<std::vector<std::string>> pages;  // narration, commands, label
};

TEST(TutorialTextTest, ReadsPagesLabelsAndGroups) {
  const ParseCase cases[] = {
      {"no bracket has no pages", "1.\r\nJust a remark\r\n", {}},
      {"written example",
       "1.\r\n[Welcome.\r\n{S:e2e4}{D:1000}\r\n]\r\n2.\r\n@end\r\n[The end.\r\n]\r\n",
       {{"Welcome.\r\n\r\n", "{S:e2e4}{D:1000}", ""}, {"The end.\r\n", "", "end"}}},
      {"commands only", "[{S:e2e4}]", {{"", "{S:e2e4}", ""}}},
      {"narration only", "[Hello]", {{"Hello", "", ""}}},
      {"at inside a body is no label",
       "@a\r\n[One{J:@b}]\r\n[Two]",
       {{"One", "{J:@b}", "a"}, {"Two", "", ""}}},
      {"label line ending in LF alone", "@first\n[x]", {{"x", "", "first"}}},
      {"label on the line of its page", "@a [x]\r\n@b\r\n[y]", {{"x", "", "a "}, {"y", "", "b"}}},
      {"label after the bracket belongs to the next page",
       "[x]\r\n@b\r\n[y]",
       {{"x", "", ""}, {"y", "", "b"}}},
      {"page numbers never need to be right",
       "7.\r\n[a]\r\n7.\r\n[b]\r\nrest",
       {{"a", "", ""}, {"b", "", ""}}},
      {"leading blanks go from both texts",
       "[ \t\r\n Hi {A:Re2e4}\r\n there]",
       {{"Hi \r\n there", "{A:Re2e4}", ""}}},
      {"a bracket inside a group ends the body", "[Go {J:x]y}]", {{"Go ", "{J:x", ""}}},
      {"nested groups stay whole", "[a{X{Y}Z}b]", {{"ab", "{X{Y}Z}", ""}}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TutorialPage> pages;
    ASSERT_TRUE(ParseTutorialText(c.text, pages));
    ASSERT_EQ(pages.size(), c.pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(pages[i].narration, c.pages[i][0]) << i;
      EXPECT_EQ(pages[i].commands, c.pages[i][1]) << i;
      EXPECT_EQ(pages[i].label, c.pages[i][2]) << i;
    }
  }
}

TEST(TutorialTextTest, APageNeverClosedMakesTheTextInvalid) {
  std::vector<TutorialPage> pages;
  EXPECT_FALSE(ParseTutorialText("[one]\r\n[two", pages));
  EXPECT_TRUE(pages.empty());
}

TEST(TutorialTextTest, LongPagesAreKeptWhole) {
  const std::string narration(30000, 'n');
  const std::string commands = "{K:" + std::string(20000, 'k') + "}";
  std::vector<TutorialPage> pages;
  ASSERT_TRUE(ParseTutorialText("[" + narration + commands + "]", pages));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].narration, narration);
  EXPECT_EQ(pages[0].commands, commands);
}

TEST(TutorialTextTest, NormalizeAndTrim) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"a \r\n \r\n", "a"},
      {"one\n\n\rtwo\r\nthree", "one\r\ntwo\r\nthree"},
      {"   ", " "},
      {"\r\n\r\n", "\r\n"},
      {"", ""},
      {"x\ty", "x\ty"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormalizeTutorialText(c.in), c.out) << c.in;
  EXPECT_EQ(TrimLeadingBlanks(" \t\r\nA b "), "A b ");
  EXPECT_EQ(TrimLeadingBlanks(" \t"), "");
}

TEST_F(TutorialFileTest, WritesTheLayoutAndReadsItBackByteForByte) {
  TutorialState state;
  state.pages.resize(3);
  state.pages[0].narration = "Welcome.\n\n\nLook here.  \r\n";
  state.pages[0].commands = "{S:e2e4}{D:1000}";
  state.pages[1].label = "end";
  state.pages[1].commands = "{J:@end}";
  state.pages[2].narration = "Last";
  ASSERT_TRUE(WriteTutorialFile(File("a.TUT"), state));
  const std::string first = ReadBytes(folder_ / "a.TUT");
  EXPECT_EQ(first,
            "1.\r\n[Welcome.\r\nLook here.\r\n{S:e2e4}{D:1000}\r\n]\r\n"
            "2.\r\n@end\r\n[{J:@end}\r\n]\r\n"
            "3.\r\n[Last\r\n]\r\n");
  // The writer's clean-up replaces the page's text in memory too.
  EXPECT_EQ(state.pages[0].narration, "Welcome.\r\nLook here.");

  TutorialState again;
  ASSERT_TRUE(ReadTutorialFile(File("a.TUT"), again));
  ASSERT_EQ(again.PageCount(), 3);
  EXPECT_EQ(again.pages[1].label, "end");
  ASSERT_TRUE(WriteTutorialFile(File("b.TUT"), again));
  EXPECT_EQ(ReadBytes(folder_ / "b.TUT"), first);
}

TEST_F(TutorialFileTest, ReportsWhyAFileWasNotRead) {
  TutorialState state;
  state.pages.resize(2);
  TutorialFileError error = TutorialFileError::kNone;
  EXPECT_FALSE(ReadTutorialFile(File("missing.TUT"), state, &error));
  EXPECT_EQ(error, TutorialFileError::kCannotOpen);
  EXPECT_TRUE(state.pages.empty());

  WriteBytes(folder_ / "open.TUT", "1.\r\n[fine]\r\n2.\r\n[never closed\r\n");
  state.pages.resize(2);
  EXPECT_FALSE(ReadTutorialFile(File("open.TUT"), state, &error));
  EXPECT_EQ(error, TutorialFileError::kUnclosedPage);
  EXPECT_TRUE(state.pages.empty());

  WriteBytes(folder_ / "empty.TUT", "no pages at all");
  EXPECT_TRUE(ReadTutorialFile(File("empty.TUT"), state, &error));
  EXPECT_EQ(error, TutorialFileError::kNone);
  EXPECT_EQ(state.PageCount(), 0);

  // A folder in the file's place cannot be written.
  EXPECT_FALSE(WriteTutorialFile(folder_.string(), state));
}

}  // namespace
}  // namespace qv
