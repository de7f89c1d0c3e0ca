// The encyclopedia's texts and the page tree made from them: enough topics in
// every section, opening main lines that are legal moves, list files whose
// pages exist, and searches over the rebuilt index that find what a reader
// looks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/notation.h"
#include "encyclopedia_source.h"
#include "reference/encyclopedia_index.h"

namespace qv::tools {
namespace {

namespace fs = std::filesystem;

std::vector<EncyclopediaEntry> RealEntries() {
  std::ifstream in(QV_ENCYCLOPEDIA_SOURCE, std::ios::binary);
  std::vector<EncyclopediaEntry> entries;
  std::string error;
  EXPECT_TRUE(ReadEncyclopediaSource(in, entries, error)) << error;
  return entries;
}

// The line's moves one by one against the legal moves of each position.
std::string FirstIllegalMove(const std::string& line) {
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    const std::size_t dot = word.rfind('.');
    if (dot != std::string::npos) word = word.substr(dot + 1);
    if (word.empty()) continue;
    while (word.back() == '+' || word.back() == '#')
      word.pop_back();
    MoveList legal;
    GenerateLegalMoves(board, legal, side);
    bool found = false;
    for (int i = 0; i < legal.count && !found; ++i) {
      std::string san = MoveToText(board, legal[i], side, kStyleAlgebraic);
      while (!san.empty() && (san.back() == '+' || san.back() == '#'))
        san.pop_back();
      if (san != word) continue;
      MoveRecord move = legal[i];
      MakeMove(move, board);
      side = OtherSide(side);
      found = true;
    }
    if (!found) return word;
  }
  return {};
}

TEST(EncyclopediaTexts, EverySectionHasItsTopicsAndOpeningsAreLegal) {
  const std::vector<EncyclopediaEntry> entries = RealEntries();
  std::map<std::string, int> count;
  for (const EncyclopediaEntry& entry : entries) {
    ++count[std::string(1, entry.kind)];
    ++count[EntrySection(entry) + "/" + EntryItem(entry)];
    EXPECT_FALSE(entry.text.empty()) << entry.title;
    if (entry.kind == 'o') {
      EXPECT_EQ(FirstIllegalMove(entry.line), "") << entry.title;
    }
  }
  EXPECT_GE(count["g"], 150);
  EXPECT_GE(count["o"], 60);
  for (int period = 0; period < kTimelinePeriods; ++period)
    EXPECT_GE(count["t/" + TimelineFolder(period)], 3) << TimelineLabel(period);
  for (const char* item : {"p/wc", "p/gm", "p/us", "p/wo", "c/a", "c/m", "c/r", "w/us"})
    EXPECT_GE(count[item], 3) << item;
}

TEST(EncyclopediaTexts, SourceMistakesNameTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"stray text\n", "line 1: text before the first entry"},
      {"[g] Fork | fork\ntext\n[t] 2010 | Too late | x\n", "line 3: year outside 600-2004"},
      {"[p xx] Nobody | x\n", "line 1: unknown item 'xx'"},
      {"[o] Opening | A00 |\n", "line 1: an opening needs ECO and line"},
      {"[q] What\n", "line 1: unknown kind 'q'"},
      {"[g] | keywords\n", "line 1: no title"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    std::vector<EncyclopediaEntry> entries;
    std::string error;
    EXPECT_FALSE(ReadEncyclopediaSource(in, entries, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

class EncyclopediaTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv_ency_tool_" + std::to_string(getpid()));
    fs::remove_all(root_);
    std::string error;
    ASSERT_TRUE(WriteEncyclopedia(RealEntries(), root_.string(), error)) << error;
    ASSERT_TRUE(RebuildEncyclopediaIndex({root_.string(), root_.string()}));
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(EncyclopediaTree, ListsLeadToPagesAndSearchesFindThem) {
  for (int section = 0; section < kSearchSection; ++section) {
    EXPECT_TRUE(fs::exists(root_ / SectionFolder(section) / "index.htm"));
    for (const std::string& item : SectionItems(section)) {
      const fs::path folder = root_ / SectionFolder(section) / item;
      EXPECT_TRUE(fs::exists(folder / "index.htm")) << folder;
      const std::string list = std::string(SectionFolder(section)) + "\\" + item + "\\" + item;
      for (const TopicListLine& line : ReadTopicList(root_.string(), list)) {
        EXPECT_FALSE(line.file.empty()) << list << ": " << line.text;
        EXPECT_TRUE(fs::exists(folder / line.file)) << list << ": " << line.file;
        // Timeline lines begin with their year, so the slider finds them.
        if (section == 1) {
          EXPECT_TRUE(!line.text.empty() && std::isdigit(static_cast<unsigned char>(line.text[0])));
        }
      }
    }
  }
  EXPECT_TRUE(fs::exists(root_ / "p" / "tarnovel.htm"));

  const EncyclopediaFolders folders{root_.string(), root_.string()};
  EncyclopediaSearch search(folders, ReadTopicCounts(folders));
  std::ifstream headers(folders.IndexFile("headers.dat"), std::ios::binary);
  auto title = [&](std::uint32_t topic) {
    TopicHeader header;
    EXPECT_TRUE(ReadTopicHeader(headers, topic, header));
    return header.title;
  };
  const SearchHits fork = search.Hits("Fork, knight");
  ASSERT_FALSE(fork.empty());
  EXPECT_EQ(title(fork[0].topic), "Fork");
  EXPECT_GE(search.Hits("sicilian").size(), 10u);
  const SearchHits fide = search.Hits("FIDE");
  bool founded = false;
  for (const SearchHit& hit : fide)
    founded = founded || title(hit.topic) == "1924: FIDE is founded";
  EXPECT_TRUE(founded);
  // The champion's own page is filed with the players.
  int playersSection = -1;
  for (const SearchHit& hit : search.Hits("steinitz"))
    if (title(hit.topic) == "Wilhelm Steinitz")
      playersSection = TopicSection(ReadTopicCounts(folders), hit.topic);
  EXPECT_EQ(playersSection, 3);
}

}  // namespace
}  // namespace qv::tools
