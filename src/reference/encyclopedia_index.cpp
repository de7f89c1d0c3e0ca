#include "reference/encyclopedia_index.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

namespace qv {
namespace {

namespace fs = std::filesystem;

struct SectionRow {
  const char* folder;
  const char* name;
};
constexpr SectionRow kSections[kEncyclopediaSectionCount] = {
    {"g", "Glossary"}, {"t", "Timeline"},    {"c", "Curiosities"},
    {"p", "Players"},  {"w", "Chess World"}, {"s", ""}};

struct PeriodRow {
  int first;
  int last;
};
constexpr PeriodRow kPeriods[kTimelinePeriods] = {
    {600, 999},   {1000, 1399}, {1400, 1599}, {1600, 1699}, {1700, 1799},
    {1800, 1899}, {1900, 1919}, {1920, 1939}, {1940, 1959}, {1960, 1969},
    {1970, 1979}, {1980, 1989}, {1990, 1994}, {1995, 1999}, {2000, 2004}};

// A page line is read through a 1024-byte buffer: longer lines come in pieces.
constexpr std::size_t kPageLineLength = 1023;
// The header fields' widths, terminator included.
constexpr std::size_t kPathField = 128;
constexpr std::size_t kTitleField = 128;
constexpr std::size_t kDescriptionField = 256;
// The subtopic value is read through a 16-character field.
constexpr std::size_t kSubtopicDigits = 15;

constexpr std::string_view kSeparators = " ,\t\n;";

void PutU32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

void AppendU32(std::string& out, std::uint32_t value) {
  out.append(4, '\0');
  PutU32(out, out.size() - 4, value);
}

std::uint32_t GetU32(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | std::uint8_t(bytes[i]);
  return value;
}

// Calls visit on every piece of every line, as a 1024-byte fgets would hand
// them out; visit answers true to stop.
template <typename Visit>
void ForEachPageLine(std::istream& page, Visit visit) {
  std::string line;
  while (std::getline(page, line)) {
    for (std::size_t at = 0; at == 0 || at < line.size(); at += kPageLineLength) {
      if (visit(std::string_view(line).substr(at, kPageLineLength))) return;
    }
  }
}

// Copies at most width - 1 bytes into a zero-filled field.
void PutField(std::string& out, std::size_t at, std::size_t width, std::string_view text) {
  const std::size_t n = std::min(text.size(), width - 1);
  std::copy_n(text.data(), n, out.begin() + std::ptrdiff_t(at));
}

std::string FieldText(const char* bytes, std::size_t width) {
  std::size_t n = 0;
  while (n < width && bytes[n] != '\0')
    ++n;
  return std::string(bytes, n);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(bytes.data(), std::streamsize(bytes.size()));
  file.close();
  return !file.fail();
}

// The item folder's "*.htm" files by name (the listing order of this system
// is no order at all).
std::vector<std::string> HtmFiles(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kindError;
    if (!it->is_regular_file(kindError)) continue;
    const std::string name = it->path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".htm") == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The node head at an offset: false when it does not lie whole in the file.
struct NodeHead {
  char key = 0;
  std::uint32_t child = 0;
  std::uint32_t sibling = 0;
  std::uint32_t count = 0;
};

bool ReadNodeHead(std::istream& file, std::uint64_t size, std::uint64_t offset, NodeHead& out) {
  if (offset > size || size - offset < kIndexNodeHeadSize) return false;
  char bytes[kIndexNodeHeadSize];
  file.clear();
  file.seekg(std::streamoff(offset));
  if (!file.read(bytes, std::streamsize(sizeof bytes))) return false;
  out.key = bytes[0];
  out.child = GetU32(bytes + 1);
  out.sibling = GetU32(bytes + 5);
  out.count = GetU32(bytes + 9);
  return true;
}

}  // namespace

const char* SectionFolder(int section) {
  return section >= 0 && section < kEncyclopediaSectionCount ? kSections[section].folder : "";
}

const char* SectionName(int section) {
  return section >= 0 && section < kEncyclopediaSectionCount ? kSections[section].name : "";
}

const std::vector<std::string>& SectionItems(int section) {
  static const std::array<std::vector<std::string>, kEncyclopediaSectionCount> items = [] {
    std::array<std::vector<std::string>, kEncyclopediaSectionCount> table;
    for (char c = 'a'; c <= 'z'; ++c)
      table[0].push_back(std::string(1, c));
    for (int period = 0; period < kTimelinePeriods; ++period)
      table[1].push_back(TimelineFolder(period));
    table[2] = {"a", "m", "r"};
    table[3] = {"gm", "us", "wc", "wo"};
    table[4] = {"us"};
    return table;
  }();
  static const std::vector<std::string> none;
  return section >= 0 && section < kEncyclopediaSectionCount ? items[std::size_t(section)] : none;
}

std::string EncyclopediaFolders::IndexFile(std::string_view name) const {
  return (fs::path(index) / std::string(name)).string();
}

bool FolderIsWritable(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return false;
  const fs::path probe = fs::path(folder) / ".write-probe";
  {
    std::ofstream file(probe, std::ios::binary | std::ios::trunc);
    if (!file) return false;
  }
  fs::remove(probe, error);
  return true;
}

EncyclopediaFolders ChooseEncyclopediaFolders(const std::string& pages,
                                              const std::string& fallback) {
  if (FolderIsWritable(pages) || fallback.empty()) return {pages, pages};
  std::error_code error;
  fs::create_directories(fallback, error);
  if (FolderIsWritable(fallback)) return {pages, fallback};
  return {pages, pages};
}

std::string PagePath(const std::string& folder, std::string_view stored) {
  std::string relative(stored);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return (fs::path(folder) / relative).string();
}

TopicCounts ReadTopicCounts(const EncyclopediaFolders& folders) {
  TopicCounts counts{};
  std::ifstream file(folders.IndexFile("topic.ids"), std::ios::binary);
  char bytes[4 * kEncyclopediaSectionCount];
  if (!file || !file.read(bytes, sizeof bytes)) return counts;
  for (std::size_t i = 0; i < counts.size(); ++i)
    counts[i] = GetU32(bytes + 4 * i);
  return counts;
}

int TopicSection(const TopicCounts& counts, std::uint32_t topic) {
  for (int i = 0; i < kEncyclopediaSectionCount; ++i)
    if (topic < counts[std::size_t(i)]) return i;
  return -1;
}

bool ReadHtmlTitle(std::istream& page, std::string& out) {
  bool found = false;
  ForEachPageLine(page, [&](std::string_view line) {
    const std::size_t open = line.find("<title>");
    if (open == std::string_view::npos) return false;
    const std::size_t close = line.find("</title>", open + 7);
    if (close == std::string_view::npos) return false;
    out.assign(line.substr(open + 7, close - open - 7));
    found = true;
    return true;
  });
  return found;
}

bool ReadHtmlMeta(std::istream& page, std::string_view name, std::string& out) {
  const std::string quoted = "\"" + std::string(name) + "\"";
  bool found = false;
  ForEachPageLine(page, [&](std::string_view line) {
    if (line.find("<meta") == std::string_view::npos) return false;
    std::size_t at = line.find("name=");
    if (at == std::string_view::npos) return false;
    at = line.find(quoted, at + 5);
    if (at == std::string_view::npos) return false;
    at = line.find("content=", at + quoted.size());
    if (at == std::string_view::npos) return false;
    at = line.find('"', at + 8);
    if (at == std::string_view::npos) return false;
    const std::size_t end = line.find('"', at + 1);
    out.assign(line.substr(at + 1, end == std::string_view::npos ? end : end - at - 1));
    found = true;
    return true;
  });
  return found;
}

std::vector<std::string> SplitEncyclopediaWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(kSeparators, at);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string EncodeTopicHeader(const TopicHeader& header) {
  std::string record(kTopicHeaderSize, '\0');
  PutU32(record, 0, std::uint32_t(header.subtopic));
  PutField(record, 4, kPathField, header.path);
  PutField(record, 4 + kPathField, kTitleField, header.title);
  PutField(record, 4 + kPathField + kTitleField, kDescriptionField, header.description);
  return record;
}

bool ReadTopicHeader(std::istream& file, std::uint32_t topic, TopicHeader& out) {
  char record[kTopicHeaderSize];
  file.clear();
  file.seekg(std::streamoff(std::uint64_t(topic) * kTopicHeaderSize));
  if (!file || !file.read(record, std::streamsize(sizeof record))) return false;
  out.subtopic = std::int32_t(GetU32(record));
  out.path = FieldText(record + 4, kPathField);
  out.title = FieldText(record + 4 + kPathField, kTitleField);
  out.description = FieldText(record + 4 + kPathField + kTitleField, kDescriptionField);
  return true;
}

// --- the keyword tree ---

struct WordIndex::Node {
  char key = 0;
  std::vector<std::uint32_t> topics;  // newest first
  std::unique_ptr<Node> sibling;
  std::unique_ptr<Node> child;

  // Frees a long sibling chain without a deep recursion of destructors.
  ~Node() {
    std::unique_ptr<Node> next = std::move(sibling);
    while (next)
      next = std::move(next->sibling);
  }

  Node* FindChild(char c) const {
    for (Node* node = child.get(); node != nullptr; node = node->sibling.get())
      if (node->key == c) return node;
    return nullptr;
  }

  // Writes this node, then its sibling chain, then its first child's.
  std::uint32_t Save(std::string& out) const {
    const std::size_t at = out.size();
    out.push_back(key);
    out.append(12, '\0');
    for (std::uint32_t topic : topics)
      AppendU32(out, topic);
    PutU32(out, at + 9, std::uint32_t(topics.size()));
    if (sibling) PutU32(out, at + 5, sibling->Save(out));
    if (child) PutU32(out, at + 1, child->Save(out));
    return std::uint32_t(at);
  }
};

WordIndex::WordIndex() : root_(std::make_unique<Node>()) {}
WordIndex::~WordIndex() = default;
WordIndex::WordIndex(WordIndex&&) noexcept = default;
WordIndex& WordIndex::operator=(WordIndex&&) noexcept = default;

void WordIndex::Insert(std::string_view word, std::uint32_t topic) {
  Node* node = root_.get();
  for (char c : word) {
    Node* next = node->FindChild(c);
    if (next == nullptr) {
      auto made = std::make_unique<Node>();
      made->key = c;
      made->sibling = std::move(node->child);
      node->child = std::move(made);
      next = node->child.get();
    }
    node = next;
  }
  if (std::find(node->topics.begin(), node->topics.end(), topic) != node->topics.end()) return;
  node->topics.insert(node->topics.begin(), topic);
}

const std::vector<std::uint32_t>* WordIndex::Find(std::string_view word) const {
  const Node* node = root_.get();
  for (char c : word) {
    node = node->FindChild(c);
    if (node == nullptr) return nullptr;
  }
  return node->topics.empty() ? nullptr : &node->topics;
}

std::string WordIndex::Serialize() const {
  std::string out;
  root_->Save(out);
  return out;
}

WordIndex LoadIdWordList(std::istream& text) {
  WordIndex index;
  std::string line;
  while (std::getline(text, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto number = std::uint32_t(std::strtoul(line.substr(0, colon).c_str(), nullptr, 10));
    const std::string word = line.substr(colon + 1);
    index.Insert(word, number);
    index.Insert(word, number + 1);
  }
  return index;
}

// --- the rebuild ---

bool ListTopicFiles(const EncyclopediaFolders& folders) {
  std::string list;
  std::string counts;
  std::uint32_t topic = 0;
  for (int section = 0; section < kEncyclopediaSectionCount; ++section) {
    for (const std::string& item : SectionItems(section)) {
      const std::string folder = (fs::path(folders.pages) / SectionFolder(section) / item).string();
      for (const std::string& name : HtmFiles(folder)) {
        list +=
            std::to_string(topic) + ":" + SectionFolder(section) + "\\" + item + "\\" + name + "\n";
        ++topic;
      }
    }
    AppendU32(counts, topic);
  }
  return WriteWholeFile(folders.IndexFile("encfile.idx"), list) &&
         WriteWholeFile(folders.IndexFile("topic.ids"), counts);
}

bool BuildTopicHeaders(const EncyclopediaFolders& folders, WordIndex& words) {
  std::ifstream list(folders.IndexFile("encfile.idx"), std::ios::binary);
  if (!list) return false;
  std::string headers;
  std::string line;
  while (std::getline(list, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto topic = std::uint32_t(std::strtoul(line.substr(0, colon).c_str(), nullptr, 10));
    TopicHeader header;
    header.path = line.substr(colon + 1);
    std::ifstream page(PagePath(folders.pages, header.path), std::ios::binary);
    ReadHtmlTitle(page, header.title);
    page.clear();
    page.seekg(0);
    ReadHtmlMeta(page, "description", header.description);
    page.clear();
    page.seekg(0);
    std::string subtopic;
    if (ReadHtmlMeta(page, "subtopic", subtopic))
      header.subtopic = std::atoi(subtopic.substr(0, kSubtopicDigits).c_str());
    headers += EncodeTopicHeader(header);
    page.clear();
    page.seekg(0);
    std::string keywords;
    if (ReadHtmlMeta(page, "keywords", keywords)) {
      for (const std::string& word : SplitEncyclopediaWords(keywords))
        words.Insert(LowerAscii(word), topic);
    }
  }
  return WriteWholeFile(folders.IndexFile("headers.dat"), headers);
}

bool RebuildEncyclopediaIndex(const EncyclopediaFolders& folders) {
  if (!ListTopicFiles(folders)) return false;
  WordIndex words;
  if (!BuildTopicHeaders(folders, words)) return false;
  return WriteWholeFile(folders.IndexFile("enctree.idx"), words.Serialize());
}

// --- the search ---

SearchHits LookupIndexWord(std::string_view word, std::istream& file, std::uint64_t fileSize) {
  SearchHits hits;
  std::set<std::uint64_t> visited;
  std::uint64_t offset = 0;
  NodeHead node;
  if (!ReadNodeHead(file, fileSize, offset, node)) return hits;
  visited.insert(offset);
  for (char c : word) {
    std::uint64_t next = node.child;
    bool found = false;
    // A damaged file may link back to a node already seen: the walk ends.
    while (next != 0 && visited.insert(next).second) {
      NodeHead candidate;
      if (!ReadNodeHead(file, fileSize, next, candidate)) return hits;
      if (candidate.key == c) {
        offset = next;
        node = candidate;
        found = true;
        break;
      }
      next = candidate.sibling;
    }
    if (!found) return hits;
  }
  const std::uint64_t room = fileSize - offset - kIndexNodeHeadSize;
  if (std::uint64_t(node.count) * 4 > room) return hits;
  std::string bytes(std::size_t(node.count) * 4, '\0');
  file.clear();
  file.seekg(std::streamoff(offset + kIndexNodeHeadSize));
  if (!file.read(bytes.data(), std::streamsize(bytes.size()))) return hits;
  hits.reserve(node.count);
  for (std::uint32_t i = node.count; i > 0; --i)
    hits.push_back(SearchHit{GetU32(bytes.data() + 4 * (i - 1)), 1});
  return hits;
}

void MergeSearchHits(SearchHits& total, const SearchHits& add) {
  for (const SearchHit& hit : add) {
    auto known = std::find_if(total.begin(), total.end(),
                              [&](const SearchHit& old) { return old.topic == hit.topic; });
    if (known != total.end())
      known->score += hit.score;
    else
      total.push_back(hit);
  }
}

void SortSearchHits(SearchHits& hits) {
  for (std::size_t i = 0; i < hits.size(); ++i)
    for (std::size_t j = i + 1; j < hits.size(); ++j)
      if (hits[j].score > hits[i].score) std::swap(hits[i], hits[j]);
}

EncyclopediaSearch::EncyclopediaSearch(EncyclopediaFolders folders, TopicCounts counts,
                                       int firstPage)
    : folders_(std::move(folders)), counts_(counts), pages_(std::max(firstPage, 0)) {}

SearchHits EncyclopediaSearch::Hits(std::string_view query) const {
  SearchHits total;
  std::ifstream tree(folders_.IndexFile("enctree.idx"), std::ios::binary);
  if (!tree) return total;
  tree.seekg(0, std::ios::end);
  const std::streamoff end = tree.tellg();
  if (end <= 0) return total;
  for (const std::string& word : SplitEncyclopediaWords(query.substr(0, kMaxQueryLength)))
    MergeSearchHits(total, LookupIndexWord(LowerAscii(word), tree, std::uint64_t(end)));
  SortSearchHits(total);
  return total;
}

std::string EncyclopediaSearch::Search(std::string_view query) {
  return WriteResultsPage(Hits(query));
}

std::string EncyclopediaSearch::WriteResultsPage(const SearchHits& hits) {
  // Hits outside every section (a stale "topic.ids") and hits whose record
  // cannot be read are left out.
  std::array<std::vector<std::pair<SearchHit, TopicHeader>>, kEncyclopediaSectionCount> bySection;
  std::ifstream headers(folders_.IndexFile("headers.dat"), std::ios::binary);
  for (const SearchHit& hit : hits) {
    const int section = TopicSection(counts_, hit.topic);
    if (section < 0 || section >= kSearchSection || !headers) continue;
    TopicHeader header;
    if (ReadTopicHeader(headers, hit.topic, header))
      bySection[std::size_t(section)].emplace_back(hit, std::move(header));
  }
  std::string page =
      "<html><head><title></title></head><body bgcolor=#A2C3E4 text=#3D5378>"
      "<font face=\"arial\"><table border=0><tr><td width=* valign=top><h1>Search Results</h1>";
  bool any = false;
  for (int section = 0; section < kSearchSection; ++section) {
    if (bySection[std::size_t(section)].empty()) continue;
    if (any) page += " |  ";
    any = true;
    page += std::string("<a href=#") + SectionFolder(section) + ">\"" + SectionName(section) +
            "\" results</a>";
  }
  if (!any) page += "<p>We couldn't find any results matching your criteria.</p>";
  const std::string base = fs::path(folders_.pages).generic_string();
  for (int section = 0; section < kSearchSection; ++section) {
    const auto& list = bySection[std::size_t(section)];
    if (list.empty()) continue;
    page += std::string("<hr><a name=\"") + SectionFolder(section) + "\">Results in \"" +
            SectionName(section) + "\" section: </a>";
    int number = 0;
    for (const auto& [hit, header] : list) {
      std::string path = header.path;
      std::replace(path.begin(), path.end(), '\\', '/');
      page += "<h1>" + std::to_string(++number) + ". " + HtmlEscapeText(header.title) + "</h1>";
      page += "<p>" + HtmlEscapeText(header.description) + "...";
      page += "<a href=\"" + HtmlEscape(base + "/" + path) + "?t=" + std::to_string(section) +
              "&amp;s=" + std::to_string(header.subtopic) +
              "\">[click here to read the complete article]</a><br><br></p>";
    }
  }
  page += "</td></tr></body></html>";
  std::error_code error;
  const fs::path folder = fs::path(folders_.index) / SectionFolder(kSearchSection);
  fs::create_directories(folder, error);
  const std::string path = (folder / ("sres" + std::to_string(pages_) + ".htm")).string();
  if (!WriteWholeFile(path, page)) return {};
  ++pages_;
  return path;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string HtmlEscapeText(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '&') {
      // "&name;" or "&#123;" within a few characters is an entity.
      std::size_t end = at + 1;
      while (end < text.size() && end - at <= 10 &&
             (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '#'))
        ++end;
      if (end < text.size() && text[end] == ';' && end > at + 1) {
        out.append(text.substr(at, end - at + 1));
        at = end + 1;
        continue;
      }
    }
    out += HtmlEscape(text.substr(at, 1));
    ++at;
  }
  return out;
}

// --- the window's lists, links and timeline ---

TopicListLine ParseTopicListLine(std::string_view line, bool timeline) {
  TopicListLine entry;
  const std::size_t file = line.find("{FILE:");
  if (file != std::string_view::npos) {
    const std::string_view rest = line.substr(file + 6);
    entry.file.assign(rest.substr(0, rest.find('}')));
    line = line.substr(0, file);
  }
  if (!timeline) {
    entry.text.assign(line);
    return entry;
  }
  const std::size_t year = line.find("{YEAR:");
  if (year != std::string_view::npos) {
    const std::string_view rest = line.substr(year + 6);
    entry.text.assign(rest.substr(0, rest.find('}')));
  } else {
    entry.text = " " + std::string(line);
  }
  return entry;
}

std::vector<TopicListLine> ReadTopicList(const std::string& pages, std::string_view listName) {
  std::vector<TopicListLine> lines;
  std::ifstream file(PagePath(pages, std::string(listName) + ".idx"), std::ios::binary);
  const bool timeline = !listName.empty() && listName[0] == 't';
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 511) line.resize(511);
    lines.push_back(ParseTopicListLine(line, timeline));
  }
  return lines;
}

bool ParseEncyclopediaLink(std::string_view address, EncyclopediaLink& out) {
  std::string text(address);
  std::replace(text.begin(), text.end(), '\\', '/');
  struct Marker {
    const char* text;
    int tab;
  };
  static constexpr Marker kMarkers[] = {{"Encyclopedia/g/", 0}, {"Encyclopedia/c/", 2},
                                        {"Encyclopedia/p/", 3}, {"Encyclopedia/s/", 5},
                                        {"Encyclopedia/t/", 1}, {"Encyclopedia/w/", 4}};
  for (const Marker& marker : kMarkers) {
    const std::size_t at = text.find(marker.text);
    if (at == std::string::npos) continue;
    const std::string rest = text.substr(at + std::string_view(marker.text).size());
    int item = 0;
    switch (marker.tab) {
      case 0: {
        const char c = rest.empty() ? 'a' : LowerAscii(rest.substr(0, 1))[0];
        item = c >= 'a' && c <= 'z' ? c - 'a' : 0;
        break;
      }
      case 1: {
        long value = 0;
        std::size_t i = 0;
        while (i < rest.size() && i < 4 && rest[i] >= '0' && rest[i] <= '9')
          value = value * 10 + (rest[i++] - '0');
        item = value < kTimelinePeriods ? int(value) : 0;
        break;
      }
      case 2:
        item = rest.compare(0, 1, "m") == 0 ? 1 : rest.compare(0, 1, "r") == 0 ? 2 : 0;
        break;
      case 3: {
        static const char* const kPlayers[] = {"gm", "us", "wc", "wo"};
        for (int i = 0; i < 4; ++i)
          if (rest.compare(0, 2, kPlayers[i]) == 0) item = i;
        break;
      }
      default:
        break;
    }
    out = EncyclopediaLink{marker.tab, item};
    return true;
  }
  return false;
}

int TimelinePeriod(int position) {
  return std::clamp(position, 0, kTimelinePositions - 1) / 400;
}

int TimelineYear(int position) {
  position = std::clamp(position, 0, kTimelinePositions - 1);
  const PeriodRow& period = kPeriods[position / 400];
  return period.first + (position % 400) * (period.last - period.first + 1) / 400;
}

std::string TimelineLabel(int period) {
  if (period < 0 || period >= kTimelinePeriods) return {};
  return std::to_string(kPeriods[period].first) + " - " + std::to_string(kPeriods[period].last);
}

std::string TimelineFolder(int period) {
  char text[16];
  std::snprintf(text, sizeof text, period < 10 ? "0%d" : "%d", period);
  return text;
}

}  // namespace qv
