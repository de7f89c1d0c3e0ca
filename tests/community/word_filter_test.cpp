/*
 * Checks how WordFilter combines its built-in words with those read from a file. Matches finds
 * nothing until Load has run. Load brings in the built-in words even when it returns false, and
 * its file words replace those of the previous Load; Clear then drops both sets. The fixture gives
 * each test a real directory, so Load reads from disk.
 */
#include "community/word_filter.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace qv {
namespace {

class WordFilterFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep directories apart, so tests running in parallel processes
    // can't remove each other's filter.txt.
    dir_ = std::filesystem::temp_directory_path() /
           ("qv_word_filter_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path Write(const std::string& contents) {
    const std::filesystem::path file = dir_ / "filter.txt";
    // Binary mode keeps the \r\n bytes as given, and the temporary stream closes with the
    // statement, so the text is on disk before Load opens it.
    std::ofstream(file, std::ios::binary) << contents;
    return file;
  }
  std::filesystem::path dir_;
};

TEST(WordFilter, TestsNothingBeforeItIsLoaded) {
  WordFilter filter;
  EXPECT_FALSE(filter.Matches("you moron"));
}

TEST_F(WordFilterFile, BuiltInWordsWorkWithoutTheFile) {
  WordFilter filter;
  EXPECT_FALSE(filter.Load(dir_ / "filter.txt"));
  EXPECT_GT(filter.builtInCount(), 0u);
  EXPECT_EQ(filter.fileCount(), 0u);
  struct Case {
    std::string text;
    bool matches;
  };
  // The length 7 counts the NUL (2 + 1 + 4); without it the string would end at "so".
  const Case cases[] = {
      {"you MORON", true},
      {"crap", true},                // the edges count as blanks
      {"that was\tcrap\r\n", true},  // so does white space
      {std::string("so\0crap", 7), true},
      {"scrappy play", false},  // a word bounded by blanks is not inside another
      {"good game", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filter.Matches(c.text), c.matches) << c.text;
}

TEST_F(WordFilterFile, FileWordsNeedTheirLineEnd) {
  WordFilter filter;
  // Only Zorg and blarney count: the two blank lines add nothing, and lastline has no line end.
  EXPECT_TRUE(filter.Load(Write("Zorg\r\n\r\n\nblarney\nlastline")));
  EXPECT_EQ(filter.fileCount(), 2u);
  EXPECT_TRUE(filter.Matches("ZORGS everywhere"));
  EXPECT_TRUE(filter.Matches("pure Blarney"));
  EXPECT_FALSE(filter.Matches("lastline"));
  EXPECT_TRUE(filter.Matches("moron"));  // the built-in words stay

  EXPECT_FALSE(filter.Load(Write("")));
  EXPECT_EQ(filter.fileCount(), 0u);
  EXPECT_FALSE(filter.Matches("zorg"));
  filter.Clear();
  EXPECT_FALSE(filter.Matches("moron"));
}

}  // namespace
}  // namespace qv
