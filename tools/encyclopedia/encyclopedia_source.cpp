#include "encyclopedia_source.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "reference/encyclopedia_index.h"

namespace qv::tools {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBody = "<body bgcolor=#A2C3E4 text=#3D5378><font face=\"arial\">\n";
constexpr const char* kEnd = "</font></body></html>\n";
constexpr std::size_t kMaxSlug = 40;

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  std::stringstream in(text);
  std::string field;
  while (std::getline(in, field, '|'))
    fields.push_back(Trim(field));
  return fields;
}

// A file name from a title: lower-case letters and digits, dashes between.
std::string Slug(const std::string& title) {
  std::string slug;
  for (char c : LowerAscii(title)) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      slug += c;
    else if (!slug.empty() && slug.back() != '-')
      slug += '-';
  }
  while (!slug.empty() && slug.back() == '-')
    slug.pop_back();
  if (slug.size() > kMaxSlug) slug.resize(kMaxSlug);
  return slug.empty() ? "topic" : slug;
}

// The first sentence, for the page's description.
std::string Description(const std::string& text) {
  std::size_t end = text.find(". ");
  std::string first = end == std::string::npos ? text : text.substr(0, end + 1);
  if (first.size() > 240) first = first.substr(0, 237) + "...";
  return first;
}

// The search words of a page: its own keywords and the words of its title.
std::string Keywords(const EncyclopediaEntry& entry) {
  std::vector<std::string> words;
  auto add = [&](const std::string& word) {
    const std::string lower = LowerAscii(word);
    if (!lower.empty() && std::find(words.begin(), words.end(), lower) == words.end())
      words.push_back(lower);
  };
  for (const std::string& word : SplitEncyclopediaWords(entry.keywords))
    add(word);
  std::string plain;
  for (char c : entry.title)
    plain += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : ' ';
  for (const std::string& word : SplitEncyclopediaWords(plain))
    if (word.size() > 2) add(word);
  std::string joined;
  for (const std::string& word : words)
    joined += (joined.empty() ? "" : ", ") + word;
  return joined;
}

std::string Paragraphs(const std::string& text) {
  std::string html;
  std::stringstream in(text);
  std::string paragraph;
  std::string line;
  auto flush = [&] {
    if (!Trim(paragraph).empty()) html += "<p>" + HtmlEscape(Trim(paragraph)) + "</p>\n";
    paragraph.clear();
  };
  while (std::getline(in, line)) {
    if (Trim(line).empty())
      flush();
    else
      paragraph += Trim(line) + " ";
  }
  flush();
  return html;
}

std::string Head(const std::string& title, const std::string& description, int subtopic,
                 const std::string& keywords) {
  std::string html = "<html><head>\n<title>" + HtmlEscape(title) + "</title>\n";
  html += "<meta name=\"description\" content=\"" + HtmlEscape(description) + "\">\n";
  html += "<meta name=\"subtopic\" content=\"" + std::to_string(subtopic) + "\">\n";
  if (!keywords.empty())
    html += "<meta name=\"keywords\" content=\"" + HtmlEscape(keywords) + "\">\n";
  return html + "</head>\n" + kBody;
}

bool Write(const fs::path& path, const std::string& text, std::string& error) {
  std::error_code code;
  fs::create_directories(path.parent_path(), code);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) error = "cannot write " + path.string();
  return static_cast<bool>(file);
}

std::string ItemName(int section, int index) {
  static const char* const kCuriosities[] = {"Chess Art", "Miscellaneous", "Records"};
  static const char* const kPlayers[] = {"Grand Masters", "US Hall of Fame", "World Champions",
                                         "Women in Chess"};
  switch (section) {
    case 0:
      return std::string("Letter ") + char('A' + index);
    case 1:
      return TimelineLabel(index);
    case 2:
      return kCuriosities[index];
    case 3:
      return kPlayers[index];
    default:
      return "Chess in the United States";
  }
}

// The section number of a section folder letter (g t c p w).
int SectionNumber(const std::string& section) {
  for (int s = 0; s < kEncyclopediaSectionCount; ++s)
    if (section == SectionFolder(s)) return s;
  return 0;
}

struct Topic {
  std::string title;
  std::string file;
  int year = 0;
};

}  // namespace

std::string EntrySection(const EncyclopediaEntry& entry) {
  switch (entry.kind) {
    case 'g':
    case 'o':
      return "g";
    default:
      return std::string(1, entry.kind);
  }
}

std::string EntryItem(const EncyclopediaEntry& entry) {
  switch (entry.kind) {
    case 'g':
    case 'o': {
      const std::string lower = LowerAscii(entry.title.substr(0, 1));
      return lower.empty() || lower[0] < 'a' || lower[0] > 'z' ? "a" : lower;
    }
    case 't': {
      for (int period = kTimelinePeriods - 1; period >= 0; --period)
        if (entry.year >= TimelineYear(period * 400)) return TimelineFolder(period);
      return TimelineFolder(0);
    }
    default:
      return entry.item;
  }
}

bool ReadEncyclopediaSource(std::istream& in, std::vector<EncyclopediaEntry>& out,
                            std::string& error) {
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("#", 0) == 0) continue;
    if (line.rfind("[", 0) != 0) {
      if (out.empty()) {
        if (!Trim(line).empty()) return fail("text before the first entry");
        continue;
      }
      out.back().text += line + "\n";
      continue;
    }
    const std::size_t close = line.find(']');
    if (close == std::string::npos) return fail("no closing bracket");
    EncyclopediaEntry entry;
    entry.sourceLine = number;
    const std::string kind = Trim(line.substr(1, close - 1));
    const std::vector<std::string> fields = Fields(line.substr(close + 1));
    entry.kind = kind.empty() ? 0 : kind[0];
    if (kind.size() > 2) entry.item = kind.substr(2);
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    switch (entry.kind) {
      case 'g':
        entry.title = field(0);
        entry.keywords = field(1);
        break;
      case 'o':
        entry.title = field(0);
        entry.eco = field(1);
        entry.line = field(2);
        entry.keywords = field(3);
        if (entry.eco.empty() || entry.line.empty()) return fail("an opening needs ECO and line");
        break;
      case 't':
        entry.year = std::atoi(field(0).c_str());
        entry.title = field(1);
        entry.keywords = field(2);
        if (entry.year < 600 || entry.year > 2004) return fail("year outside 600-2004");
        break;
      case 'p':
      case 'c':
      case 'w': {
        entry.title = field(0);
        entry.keywords = field(1);
        const int section = entry.kind == 'p' ? 3 : entry.kind == 'c' ? 2 : 4;
        const auto& items = SectionItems(section);
        if (std::find(items.begin(), items.end(), entry.item) == items.end())
          return fail("unknown item '" + entry.item + "'");
        break;
      }
      default:
        return fail("unknown kind '" + kind + "'");
    }
    if (entry.title.empty()) return fail("no title");
    out.push_back(std::move(entry));
  }
  return true;
}

bool WriteEncyclopedia(const std::vector<EncyclopediaEntry>& entries, const std::string& folder,
                       std::string& error) {
  const fs::path root(folder);
  std::error_code code;
  // Pages of an earlier run whose entries were renamed must not linger.
  for (int section = 0; section < kEncyclopediaSectionCount; ++section)
    fs::remove_all(root / SectionFolder(section), code);
  for (const char* name : {"encfile.idx", "topic.ids", "headers.dat", "enctree.idx"})
    fs::remove(root / name, code);

  std::map<std::string, std::vector<Topic>> byItem;  // "<section>/<item>"
  std::map<std::string, std::set<std::string>> used;
  for (const EncyclopediaEntry& entry : entries) {
    const std::string section = EntrySection(entry);
    const std::string item = EntryItem(entry);
    const std::string key = section + "/" + item;
    std::string slug = Slug(entry.title);
    for (int n = 2; used[key].count(slug) != 0 || slug == "index" || slug == item; ++n)
      slug = Slug(entry.title) + "-" + std::to_string(n);
    used[key].insert(slug);
    const std::string file = slug + ".htm";
    const int sectionNumber = SectionNumber(section);
    const auto& items = SectionItems(sectionNumber);
    const int subtopic = int(std::find(items.begin(), items.end(), item) - items.begin());
    const std::string title =
        entry.kind == 't' ? std::to_string(entry.year) + ": " + entry.title : entry.title;

    std::string html = Head(title, Description(Trim(entry.text)), subtopic, Keywords(entry));
    html += "<h1>" + HtmlEscape(title) + "</h1>\n";
    if (entry.kind == 'o') {
      html += "<p><b>ECO:</b> " + HtmlEscape(entry.eco) + "</p>\n";
      html += "<p><b>Main line:</b> " + HtmlEscape(entry.line) + "</p>\n";
    }
    html += Paragraphs(entry.text);
    html += "<p><a href=\"index.htm\">More in " + HtmlEscape(ItemName(sectionNumber, subtopic)) +
            "</a></p>\n";
    html += kEnd;
    if (!Write(root / section / item / file, html, error)) return false;
    byItem[key].push_back(Topic{entry.title, file, entry.year});
  }

  // Each item's list file and index page, each section's index page.
  for (int s = 0; s < kSearchSection; ++s) {
    const std::string section = SectionFolder(s);
    const std::string sectionName = SectionName(s);
    std::string sectionPage = Head(sectionName, "The " + sectionName + " section.", 0, "") +
                              "<h1>" + HtmlEscape(sectionName) + "</h1>\n<ul>\n";
    const auto& items = SectionItems(s);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string& item = items[i];
      std::vector<Topic> topics = byItem[section + "/" + item];
      std::stable_sort(topics.begin(), topics.end(), [s](const Topic& a, const Topic& b) {
        return s == 1 ? a.year < b.year : LowerAscii(a.title) < LowerAscii(b.title);
      });
      const std::string name = ItemName(s, int(i));
      std::string list;
      std::string page = Head(name, sectionName + ": " + name + ".", int(i), "") + "<h1>" +
                         HtmlEscape(name) + "</h1>\n";
      if (topics.empty()) page += "<p>No articles here yet.</p>\n";
      page += "<ul>\n";
      for (const Topic& topic : topics) {
        if (s == 1) {
          const std::string shown = std::to_string(topic.year) + " " + topic.title;
          list += "{YEAR:" + shown + "}{FILE:" + topic.file + "}\n";
          page += "<li><a href=\"" + topic.file + "\">" + HtmlEscape(shown) + "</a></li>\n";
        } else {
          list += topic.title + "{FILE:" + topic.file + "}\n";
          page += "<li><a href=\"" + topic.file + "\">" + HtmlEscape(topic.title) + "</a></li>\n";
        }
      }
      page += "</ul>\n" + std::string(kEnd);
      if (!Write(root / section / item / (item + ".idx"), list, error)) return false;
      if (!Write(root / section / item / "index.htm", page, error)) return false;
      sectionPage += "<li><a href=\"" + item + "/index.htm\">" + HtmlEscape(name) + "</a> (" +
                     std::to_string(topics.size()) + ")</li>\n";
    }
    sectionPage += "</ul>\n" + std::string(kEnd);
    if (!Write(root / section / "index.htm", sectionPage, error)) return false;
  }

  // The players' opening page and the search tab's own.
  std::string players =
      Head("The Players", "The players who made chess history.", 0, "") +
      "<h1>The Players</h1>\n<p>Chess has been shaped by the people who played it: the "
      "champions who held the title, the grandmasters who changed how we think about the game, "
      "the Americans who brought it to a new continent and the women who broke into a world "
      "that long kept them out.</p>\n<ul>\n";
  const auto& groups = SectionItems(3);
  for (std::size_t i = 0; i < groups.size(); ++i)
    players += "<li><a href=\"" + groups[i] + "/index.htm\">" + ItemName(3, int(i)) + "</a></li>\n";
  players += "</ul>\n" + std::string(kEnd);
  if (!Write(root / "p" / "tarnovel.htm", players, error)) return false;
  const std::string search =
      Head("Search Results", "Search the encyclopedia.", 0, "") +
      "<h1>Search Results</h1>\n<p>Type one or more words in the box at the left and press "
      "\"search all\". Articles whose keywords hold your words are listed here, the best "
      "matches first.</p>\n" +
      kEnd;
  fs::create_directories(root / "s", code);
  return Write(root / "s" / "index.htm", search, error);
}

}  // namespace qv::tools
