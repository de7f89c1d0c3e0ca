// The chess encyclopedia's own files and the two operations on them. The
// encyclopedia is a tree of HTML topic pages, <pages>/<section>/<item>/*.htm,
// in six sections (glossary, timeline, curiosities, players, chess world and
// the search results). "Rebuild index" scans the tree and writes four index
// files: the topic list "encfile.idx", the cumulative section counts
// "topic.ids", the 516-byte topic records "headers.dat" and the keyword tree
// "enctree.idx". "Search all" walks the keyword tree in the file (it is never
// loaded whole), scores each topic by the query words among its keywords and
// writes an HTML page of the results, which the encyclopedia window shows.
//
// The pages may lie in a read-only program folder, so every generated file
// goes to the index folder of EncyclopediaFolders, named by absolute path.
// The index files are outside bytes for the reader: every offset and count of
// "enctree.idx" is checked against the file and a walk visits a node once.
//
// Also here, for the window: the per-item topic list files ({FILE:} and
// {YEAR:} markers), the link markers that pick a tab, and the timeline's
// slider positions and years. Standard library only; main thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kEncyclopediaSectionCount = 6;
inline constexpr int kSearchSection = 5;
inline constexpr std::size_t kTopicHeaderSize = 516;
inline constexpr std::size_t kIndexNodeHeadSize = 13;
inline constexpr std::size_t kMaxQueryLength = 127;

// Section folder letters ("g", "t", ...), names as the results page gives
// them, and the item sub-folders in table order.
const char* SectionFolder(int section);
const char* SectionName(int section);
const std::vector<std::string>& SectionItems(int section);

// Where the topic pages lie, and where the index files and result pages go
// (the pages' own folder when it can be written). Both absolute.
struct EncyclopediaFolders {
  std::string pages;
  std::string index;
  std::string IndexFile(std::string_view name) const;
};
// The pages folder when a file can be made in it, else the fallback (made
// when missing); the pages folder again when neither can be written.
EncyclopediaFolders ChooseEncyclopediaFolders(const std::string& pages,
                                              const std::string& fallback);
bool FolderIsWritable(const std::string& folder);

// A page path as stored ("g\a\fork.htm") under a folder, on this system.
std::string PagePath(const std::string& folder, std::string_view stored);

// Cumulative topic counts of sections 0..5, from "topic.ids" (all 0 when the
// file is missing or short).
using TopicCounts = std::array<std::uint32_t, kEncyclopediaSectionCount>;
TopicCounts ReadTopicCounts(const EncyclopediaFolders& folders);
// The first section whose count is above the topic; -1 for none.
int TopicSection(const TopicCounts& counts, std::uint32_t topic);

// The page fields the rebuild reads: false when the page has none.
bool ReadHtmlTitle(std::istream& page, std::string& out);
bool ReadHtmlMeta(std::istream& page, std::string_view name, std::string& out);

// Splits at blank, comma, tab, newline and semicolon; empty words dropped.
std::vector<std::string> SplitEncyclopediaWords(std::string_view text);
std::string LowerAscii(std::string_view text);

// One record of "headers.dat".
struct TopicHeader {
  std::int32_t subtopic = 0;
  std::string path;
  std::string title;
  std::string description;
};
std::string EncodeTopicHeader(const TopicHeader& header);
// False when the record lies (partly) past the end of the stream.
bool ReadTopicHeader(std::istream& file, std::uint32_t topic, TopicHeader& out);

// The keyword tree under construction: a node per character, a new child at
// the head of its parent's child list, a new topic at the head of its node's
// list; a (keyword, topic) pair is kept once.
class WordIndex {
 public:
  WordIndex();
  ~WordIndex();
  WordIndex(WordIndex&&) noexcept;
  WordIndex& operator=(WordIndex&&) noexcept;

  void Insert(std::string_view word, std::uint32_t topic);
  // The topics of a whole keyword, newest first; null when it is none.
  const std::vector<std::uint32_t>* Find(std::string_view word) const;
  // The bytes of "enctree.idx": the root at offset 0, each node followed by
  // its sibling chain, then its first child.
  std::string Serialize() const;

 private:
  struct Node;
  std::unique_ptr<Node> root_;
};

// Builds the tree from lines "NUMBER:word", each word under NUMBER and
// NUMBER + 1.
WordIndex LoadIdWordList(std::istream& text);

// The rebuild's steps, and the whole rebuild; false when a file could not be
// written.
bool ListTopicFiles(const EncyclopediaFolders& folders);
bool BuildTopicHeaders(const EncyclopediaFolders& folders, WordIndex& words);
bool RebuildEncyclopediaIndex(const EncyclopediaFolders& folders);

// A topic found by the search and its score.
struct SearchHit {
  std::uint32_t topic = 0;
  int score = 0;
};
using SearchHits = std::vector<SearchHit>;

// The topics of one whole keyword in the tree file of the given size, read
// node by node; the list runs in the reverse of the file order. Empty when
// the word is no keyword or the file is damaged.
SearchHits LookupIndexWord(std::string_view word, std::istream& file, std::uint64_t fileSize);
// Adds the new hits to the total: a known topic gains the score, a new one
// goes to the end.
void MergeSearchHits(SearchHits& total, const SearchHits& add);
// Highest score first; equal scores keep the order the exchanges leave.
void SortSearchHits(SearchHits& hits);

// The search with its result-page counter: pages s/sres0.htm, s/sres1.htm, ...
// under the index folder, counted from firstPage.
class EncyclopediaSearch {
 public:
  // firstPage: the pages written before, by an earlier search of the program.
  EncyclopediaSearch(EncyclopediaFolders folders, TopicCounts counts, int firstPage = 0);
  // Runs the query (at most 127 characters used) and answers the path of the
  // page written, "" when it could not be written.
  std::string Search(std::string_view query);
  SearchHits Hits(std::string_view query) const;
  std::string WriteResultsPage(const SearchHits& hits);
  int pagesWritten() const { return pages_; }
  const EncyclopediaFolders& folders() const { return folders_; }

 private:
  EncyclopediaFolders folders_;
  TopicCounts counts_;
  int pages_ = 0;
};

// Text for HTML: &, <, >, " and ' as entities.
std::string HtmlEscape(std::string_view text);
// Text taken from a page for another page: the same, but an entity already
// there (&amp;, &#233;) stays one.
std::string HtmlEscapeText(std::string_view text);

// One line of a topic list file: the text the list shows and the page file
// it opens ("" for the line's text plus ".htm").
struct TopicListLine {
  std::string text;
  std::string file;
};
TopicListLine ParseTopicListLine(std::string_view line, bool timeline);
// <pages>/<list name>.idx, list name as "g\A\A"; empty when it is missing.
std::vector<TopicListLine> ReadTopicList(const std::string& pages, std::string_view listName);

// A link's tab and item index, from the first encyclopedia marker in the
// address ("Encyclopedia/g/", ...; backslashes count as slashes).
struct EncyclopediaLink {
  int tab = -1;
  int item = 0;
};
bool ParseEncyclopediaLink(std::string_view address, EncyclopediaLink& out);

// The timeline slider: 0..5999, 400 positions a period, 15 periods.
inline constexpr int kTimelinePositions = 6000;
inline constexpr int kTimelinePeriods = 15;
int TimelinePeriod(int position);
int TimelineYear(int position);
std::string TimelineLabel(int period);
// Item folder names of the timeline: "00" .. "14".
std::string TimelineFolder(int period);

}  // namespace qv
