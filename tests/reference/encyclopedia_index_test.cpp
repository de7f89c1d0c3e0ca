// The encyclopedia's index files, keyword tree and search, on a small page
// tree written by the tests; the damaged-tree cases on hand-made bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reference/encyclopedia_index.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string U32(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i)
    out += char((value >> (8 * i)) & 0xFF);
  return out;
}

std::string Node(char key, std::uint32_t child, std::uint32_t sibling,
                 std::vector<std::uint32_t> topics) {
  std::string out(1, key);
  out += U32(child) + U32(sibling) + U32(std::uint32_t(topics.size()));
  for (std::uint32_t topic : topics)
    out += U32(topic);
  return out;
}

class EncyclopediaTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("qv_ency_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    pages_ = root_ / "Encyclopedia";
    fs::create_directories(pages_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void Page(const std::string& relative, const std::string& title, const std::string& keywords,
            const std::string& description = "About it", const std::string& subtopic = "") {
    const fs::path path = pages_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << "<html><head>\n<title>" << title << "</title>\n";
    file << "<meta name=\"description\" content=\"" << description << "\">\n";
    if (!subtopic.empty()) file << "<meta name=\"subtopic\" content=\"" << subtopic << "\">\n";
    if (!keywords.empty()) file << "<meta name=\"keywords\" content=\"" << keywords << "\">\n";
    file << "</head><body>text</body></html>\n";
  }

  EncyclopediaFolders Folders() const { return {pages_.string(), pages_.string()}; }

  // Pages in three sections, scanned in this order: topics 0..4.
  void Fixture() {
    Page("g/c/check.htm", "Check", "check");
    Page("g/f/fork.htm", "Fork", "fork, double attack, FORK");
    Page("g/p/pin.htm", "Pin", "pin;absolute");
    Page("t/07/fide.htm", "FIDE & <friends>", "fide");
    Page("p/wc/champ.htm", "A champion", "fork check", "Forks &amp; <b>checks</b>", "4");
    ASSERT_TRUE(RebuildEncyclopediaIndex(Folders()));
  }

  fs::path root_;
  fs::path pages_;
};

TEST_F(EncyclopediaTree, RebuildWritesTheListCountsAndRecords) {
  Fixture();
  EXPECT_EQ(ReadAll(pages_ / "encfile.idx"),
            "0:g\\c\\check.htm\n1:g\\f\\fork.htm\n2:g\\p\\pin.htm\n3:t\\07\\fide.htm\n"
            "4:p\\wc\\champ.htm\n");
  EXPECT_EQ(ReadAll(pages_ / "topic.ids"), U32(3) + U32(4) + U32(4) + U32(5) + U32(5) + U32(5));

  const std::string headers = ReadAll(pages_ / "headers.dat");
  ASSERT_EQ(headers.size(), 5 * kTopicHeaderSize);
  const std::string last = headers.substr(4 * kTopicHeaderSize);
  EXPECT_EQ(last.substr(0, 4), U32(4));
  EXPECT_EQ(std::string(last.c_str() + 4), "p\\wc\\champ.htm");
  EXPECT_EQ(std::string(last.c_str() + 132), "A champion");
  EXPECT_EQ(std::string(last.c_str() + 260), "Forks &amp; <b>checks</b>");

  const TopicCounts counts = ReadTopicCounts(Folders());
  const std::pair<std::uint32_t, int> sections[] = {{0, 0}, {2, 0}, {3, 1}, {4, 3}, {5, -1}};
  for (const auto& [topic, section] : sections)
    EXPECT_EQ(TopicSection(counts, topic), section) << topic;
}

TEST(EncyclopediaHeader, LongFieldsAreCutAndTerminated) {
  TopicHeader header;
  header.subtopic = -2;
  header.path = std::string(300, 'p');
  header.title = std::string(200, 't');
  header.description = std::string(400, 'd');
  const std::string record = EncodeTopicHeader(header);
  ASSERT_EQ(record.size(), kTopicHeaderSize);
  std::istringstream file(std::string(kTopicHeaderSize, 'x') + record);
  TopicHeader back;
  ASSERT_TRUE(ReadTopicHeader(file, 1, back));
  EXPECT_EQ(back.subtopic, -2);
  EXPECT_EQ(back.path, std::string(127, 'p'));
  EXPECT_EQ(back.title, std::string(127, 't'));
  EXPECT_EQ(back.description, std::string(255, 'd'));
  EXPECT_FALSE(ReadTopicHeader(file, 2, back));
}

TEST(EncyclopediaPage, FieldsComeFromTheirOwnLines) {
  std::istringstream page(
      "<meta name=\"keywords\">\n"
      "<title>Open</title> and on the next line </title>\n"
      "<meta http-equiv=x name=\"subtopic\" content=\"12\">\n"
      "<meta name=\"keywords\" content=\"a b\">\n");
  std::string out;
  ASSERT_TRUE(ReadHtmlTitle(page, out));
  EXPECT_EQ(out, "Open");
  page.clear();
  page.seekg(0);
  ASSERT_TRUE(ReadHtmlMeta(page, "subtopic", out));
  EXPECT_EQ(out, "12");
  page.clear();
  page.seekg(0);
  ASSERT_TRUE(ReadHtmlMeta(page, "keywords", out));
  EXPECT_EQ(out, "a b");
  page.clear();
  page.seekg(0);
  EXPECT_FALSE(ReadHtmlMeta(page, "description", out));
}

TEST(EncyclopediaWordIndex, SavesNodesSiblingsFirstAndPairsOnce) {
  WordIndex words;
  words.Insert("ab", 1);
  words.Insert("ac", 2);
  words.Insert("ac", 7);
  words.Insert("ac", 2);
  // Root, then its child "a", then a's children: "c" (the newer, at the head)
  // followed by its sibling "b".
  const std::string expected =
      Node(0, 13, 0, {}) + Node('a', 26, 0, {}) + Node('c', 0, 47, {7, 2}) + Node('b', 0, 0, {1});
  EXPECT_EQ(words.Serialize(), expected);
  ASSERT_NE(words.Find("ac"), nullptr);
  EXPECT_EQ(*words.Find("ac"), (std::vector<std::uint32_t>{7, 2}));
  EXPECT_EQ(words.Find("a"), nullptr);

  std::istringstream file(expected);
  const SearchHits hits = LookupIndexWord("ac", file, expected.size());
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].topic, 2u);  // the reverse of the file order
  EXPECT_EQ(hits[1].topic, 7u);
  EXPECT_TRUE(LookupIndexWord("a", file, expected.size()).empty());
  EXPECT_TRUE(LookupIndexWord("abc", file, expected.size()).empty());
}

TEST(EncyclopediaWordIndex, IdWordListGivesEachWordTwoNumbers) {
  std::istringstream text("4:rook\nno colon\n9:rook\n");
  const WordIndex words = LoadIdWordList(text);
  ASSERT_NE(words.Find("rook"), nullptr);
  EXPECT_EQ(*words.Find("rook"), (std::vector<std::uint32_t>{10, 9, 5, 4}));
}

// Damaged trees: each lookup ends and finds nothing it cannot read.
TEST(EncyclopediaWordIndex, DamagedTreesEndTheWalk) {
  const struct {
    const char* what;
    std::string bytes;
    const char* word;
  } cases[] = {
      {"sibling loops to itself", Node(0, 13, 0, {}) + Node('a', 0, 13, {1}), "b"},
      {"child loops to its parent", Node(0, 13, 0, {}) + Node('a', 13, 0, {1}), "aa"},
      {"two siblings loop", Node(0, 13, 0, {}) + Node('a', 0, 30, {1}) + Node('b', 0, 13, {}), "c"},
      {"child past the end", Node(0, 500, 0, {}), "a"},
      {"child cut short", Node(0, 13, 0, {}) + "a\x01", "a"},
      {"count past the end", Node(0, 13, 0, {}) + Node('a', 0, 0, {}).substr(0, 9) + U32(1000),
       "a"},
      {"huge count", Node(0, 13, 0, {}) + Node('a', 0, 0, {}).substr(0, 9) + U32(0xFFFFFFFF), "a"},
      {"empty file", "", "a"},
  };
  for (const auto& c : cases) {
    std::istringstream file(c.bytes);
    EXPECT_TRUE(LookupIndexWord(c.word, file, c.bytes.size()).empty()) << c.what;
  }
}

TEST(EncyclopediaSearchHits, MergeAddsScoresAndSortKeepsTheExchangeOrder) {
  SearchHits total = {{10, 1}, {11, 1}};
  MergeSearchHits(total, {{12, 1}, {10, 1}});
  ASSERT_EQ(total.size(), 3u);
  EXPECT_EQ(total[0].score, 2);
  EXPECT_EQ(total[2].topic, 12u);

  // Scores 1 (A), 1 (B), 2 (C): C, B, A, where a stable sort gives C, A, B.
  SearchHits hits = {{'A', 1}, {'B', 1}, {'C', 2}};
  SortSearchHits(hits);
  EXPECT_EQ(std::string({char(hits[0].topic), char(hits[1].topic), char(hits[2].topic)}), "CBA");
}

TEST(EncyclopediaSearchText, QueryWordsSplitAtEverySeparator) {
  EXPECT_EQ(SplitEncyclopediaWords("Fork, pin;CHECK"),
            (std::vector<std::string>{"Fork", "pin", "CHECK"}));
  EXPECT_EQ(SplitEncyclopediaWords(" \t,;\n"), std::vector<std::string>{});
  EXPECT_EQ(LowerAscii("CHECK Mate"), "check mate");
}

TEST(EncyclopediaSearchText, PageTextIsEscapedButKeepsItsEntities) {
  const std::pair<const char*, const char*> cases[] = {
      {"Queen & King", "Queen &amp; King"},
      {"Queen &amp; King", "Queen &amp; King"},
      {"R&eacute;ti &#233;", "R&eacute;ti &#233;"},
      {"<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
      {"&nosemicolon \"q\"", "&amp;nosemicolon &quot;q&quot;"},
      {"&;", "&amp;;"},
  };
  for (const auto& [text, escaped] : cases)
    EXPECT_EQ(HtmlEscapeText(text), escaped) << text;
}

TEST_F(EncyclopediaTree, SearchScoresTheLowerCasedWordsAndNumbersThePages) {
  Fixture();
  EncyclopediaSearch search(Folders(), ReadTopicCounts(Folders()));
  const SearchHits hits = search.Hits("Fork, pin;CHECK");
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].topic, 4u);  // fork and check
  EXPECT_EQ(hits[0].score, 2);

  const std::string first = search.Search("Fork, pin;CHECK");
  const std::string second = search.Search("nothing here");
  EXPECT_EQ(first, (pages_ / "s" / "sres0.htm").string());
  EXPECT_EQ(second, (pages_ / "s" / "sres1.htm").string());

  const std::string page = ReadAll(first);
  // Glossary and players have hits, the timeline none; no separator first.
  EXPECT_NE(page.find("<h1>Search Results</h1><a href=#g>\"Glossary\" results</a> |  "
                      "<a href=#p>\"Players\" results</a><hr>"),
            std::string::npos);
  EXPECT_EQ(page.find("Timeline"), std::string::npos);
  EXPECT_NE(page.find("Results in \"Players\" section: </a><h1>1. A champion</h1>"
                      "<p>Forks &amp; &lt;b&gt;checks&lt;/b&gt;..."),
            std::string::npos);
  EXPECT_NE(page.find(pages_.generic_string() + "/p/wc/champ.htm?t=3&amp;s=4\">"),
            std::string::npos);
  // Within the glossary the two-word topic is absent; its hits run 1, 2, 3.
  EXPECT_NE(page.find("<h1>3. "), std::string::npos);
  EXPECT_EQ(page.find("couldn't find"), std::string::npos);
  EXPECT_NE(ReadAll(second).find("<p>We couldn't find any results matching your criteria.</p>"),
            std::string::npos);
}

TEST_F(EncyclopediaTree, TitlesAreEscapedAndStaleTopicsLeftOut) {
  Fixture();
  // Counts from before the last two topics were added: topic 3 and 4 belong
  // to no section.
  TopicCounts stale{3, 3, 3, 3, 3, 3};
  EncyclopediaSearch search(Folders(), ReadTopicCounts(Folders()));
  const std::string page = ReadAll(search.Search("fide"));
  EXPECT_NE(page.find("<h1>1. FIDE &amp; &lt;friends&gt;</h1>"), std::string::npos);
  EncyclopediaSearch old(Folders(), stale);
  EXPECT_NE(ReadAll(old.Search("fide")).find("couldn't find"), std::string::npos);
}

TEST_F(EncyclopediaTree, GeneratedFilesGoToTheIndexFolder) {
  Page("g/a/alpha.htm", "Alpha", "alpha");
  const fs::path spare = root_ / "user" / "Encyclopedia";
  // Pages where nothing can be made (a missing folder) send the files to the
  // fallback, which is made.
  const EncyclopediaFolders away =
      ChooseEncyclopediaFolders((root_ / "missing").string(), spare.string());
  EXPECT_EQ(away.index, spare.string());
  EXPECT_TRUE(fs::is_directory(spare));
  EXPECT_EQ(ChooseEncyclopediaFolders(pages_.string(), spare.string()).index, pages_.string());

  const EncyclopediaFolders folders{pages_.string(), spare.string()};
  ASSERT_TRUE(RebuildEncyclopediaIndex(folders));
  for (const char* name : {"encfile.idx", "topic.ids", "headers.dat", "enctree.idx"}) {
    EXPECT_TRUE(fs::exists(spare / name)) << name;
    EXPECT_FALSE(fs::exists(pages_ / name)) << name;
  }
  EncyclopediaSearch search(folders, ReadTopicCounts(folders));
  const std::string result = search.Search("ALPHA");
  EXPECT_EQ(result, (spare / "s" / "sres0.htm").string());
  EXPECT_NE(ReadAll(result).find("1. Alpha"), std::string::npos);
  // A missing tree: the page says nothing was found.
  EncyclopediaSearch bare({pages_.string(), (root_ / "nowhere").string()}, TopicCounts{});
  EXPECT_NE(ReadAll(bare.Search("alpha")).find("couldn't find"), std::string::npos);
}

TEST(EncyclopediaLists, LinesGiveTheirTextAndPage) {
  const struct {
    const char* line;
    bool timeline;
    const char* text;
    const char* file;
  } cases[] = {
      {"Fork{FILE:fork.htm} ignored", false, "Fork", "fork.htm"},
      {"Opposition", false, "Opposition", ""},
      {"{YEAR:1924 FIDE}FIDE founded{FILE:fide.htm}", true, "1924 FIDE", "fide.htm"},
      {"1925 A line without a year", true, " 1925 A line without a year", ""},
      {"Broken{FILE:open", false, "Broken", "open"},
  };
  for (const auto& c : cases) {
    const TopicListLine line = ParseTopicListLine(c.line, c.timeline);
    EXPECT_EQ(line.text, c.text) << c.line;
    EXPECT_EQ(line.file, c.file) << c.line;
  }
}

TEST(EncyclopediaLinks, MarkersPickTabAndItem) {
  const struct {
    const char* address;
    int tab;
    int item;
  } cases[] = {
      {"file:///opt/qv/Data/Encyclopedia/g/F/fork.htm", 0, 5},
      {"C:\\qv\\Data\\Encyclopedia\\t\\07\\fide.htm", 1, 7},
      {"/x/Encyclopedia/t/14/index.htm", 1, 14},
      {"/x/Encyclopedia/t/99/index.htm", 1, 0},
      {"/x/Encyclopedia/c/r/x.htm", 2, 2},
      {"/x/Encyclopedia/c/z/x.htm", 2, 0},
      {"/x/Encyclopedia/p/wo/x.htm", 3, 3},
      {"/x/Encyclopedia/p/us/x.htm", 3, 1},
      {"/x/Encyclopedia/w/us/x.htm", 4, 0},
      {"/x/Encyclopedia/s/sres3.htm", 5, 0},
      // The marker list's order decides, not the place in the address.
      {"/x/Encyclopedia/t/07/Encyclopedia/g/b.htm", 0, 1},
      {"/x/Encyclopedia/index.htm", -1, 0},
      {"http://example.org/g/a.htm", -1, 0},
  };
  for (const auto& c : cases) {
    EncyclopediaLink link;
    EXPECT_EQ(ParseEncyclopediaLink(c.address, link), c.tab >= 0) << c.address;
    EXPECT_EQ(link.tab, c.tab) << c.address;
    EXPECT_EQ(link.item, c.item) << c.address;
  }
}

TEST(EncyclopediaTimeline, PositionsGiveYearsAndPeriods) {
  const struct {
    int position;
    int year;
    int period;
  } cases[] = {{0, 600, 0},      {399, 999, 0},    {400, 1000, 1}, {2800, 1920, 7}, {3000, 1930, 7},
               {4999, 1992, 12}, {5999, 2004, 14}, {-5, 600, 0},   {7000, 2004, 14}};
  for (const auto& c : cases) {
    EXPECT_EQ(TimelineYear(c.position), c.year) << c.position;
    EXPECT_EQ(TimelinePeriod(c.position), c.period) << c.position;
  }
  EXPECT_EQ(TimelineLabel(7), "1920 - 1939");
  EXPECT_EQ(TimelineFolder(7), "07");
  EXPECT_EQ(TimelineFolder(14), "14");
  EXPECT_EQ(SectionItems(1).size(), 15u);
}

}  // namespace
}  // namespace qv
