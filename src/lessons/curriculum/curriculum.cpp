/*
 * Turns a section of the curriculum text into a tree of lesson items and finds the lesson that
 * follows a given one. BuildCurriculumPage clears the tree, lets FindCurriculumSection locate the
 * section by its course and list keywords, and hands the body to ParseBlock, which checks each
 * line, appends it as a node and recurses for nested braces. Nodes refer to each other by index
 * into one vector, so an index holds until Clear. The text is a cached string for the GUI thread
 * alone, filled on first use and dropped by ReleaseCurriculumText.
 */
#include "lessons/curriculum/curriculum.h"

#include <cctype>
#include <charconv>

#include "app/app_state.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"

namespace qv {
namespace {

// Indexed by CurriculumKind: KindOfKeyword returns the position found here as the kind, so the
// order must follow the enum.
constexpr const char* kKindKeywords[kCurriculumKindCount] = {
    "HEADER", "TUTORIAL", "CHAPTER", "QUIZ",    "DRILL",    "EXERCISE", "VAREK",
    "TOBRAN", "PRACTICE", "MASTERS", "MESSAGE", "TREATISE", "POSITION", "BLINDFOLD"};

constexpr const char* kCourseKeywords[kCurriculumCourseCount] = {
    "BEGINNING", "INTERMEDIATE", "ADVANCED", "KIDS", "TOBRAN", "VAREK ACADEMY"};

struct ListEntry {
  const char* keyword;
  int button;
};
// The position is the list number that CurriculumListsOfPage uses. "VAREK GAMES" stands at 2 and
// at 4 with different buttons, so within one course both lists lead to the same section of the
// text.
constexpr ListEntry kLists[kCurriculumListCount] = {{"TUTORIALS", 21690},
                                                    {"DRILLS", 21695},
                                                    {"VAREK GAMES", 22035},
                                                    {"VAREK ENDGAMES", 22025},
                                                    {"VAREK GAMES", 21700},
                                                    {"DORWIN DIAGNOSTIC", 21705},
                                                    {"PUZZLES", 21715},
                                                    {"MATCH THE MASTERS", 21725},
                                                    {"VAREK PSYCH", 22030},
                                                    {"ENDGAME QUIZ", 21760},
                                                    {"TOBRAN FAMOUS GAMES", 22000},
                                                    {"TOBRAN VS QV", 22005},
                                                    {"VAREK INTRO", 22010},
                                                    {"VAREK ARSENAL", 22015},
                                                    {"VAREK STRATEGY", 22020},
                                                    {"VAREK CRAFT OF STUDY", 22040}};

// Nested blocks deeper than any course needs are refused: the reader and the
// next-item search recurse once per level.
constexpr int kMaxBlockDepth = 16;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back()))
    s.remove_suffix(1);
  return s;
}

// A decimal number with blanks around it; nothing else.
std::optional<int> ParseNumber(std::string_view field) {
  field = TrimBlanks(field);
  if (field.empty()) return std::nullopt;
  int value = 0;
  const char* begin = field.data();
  // std::from_chars takes a minus sign but not a plus, so a leading plus is stepped over here.
  if (*begin == '+') ++begin;
  const char* end = field.data() + field.size();
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  // The whole field must be used up: "12x" stops short of the end and is refused, as is a number
  // too large for int.
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

int KindOfKeyword(std::string_view word) {
  for (int k = 0; k < kCurriculumKindCount; ++k)
    if (EqualsNoCase(word, kKindKeywords[k])) return k;
  return -1;
}

bool NumberFitsKind(int kind, int number) {
  // The tutorial range is tested first because a tutorial also has a mark and would otherwise pass
  // with the wider limit: 200 is refused for a TUTORIAL but accepted for a QUIZ.
  if (kind == kCurriculumTutorial) return number >= 0 && number <= kCurriculumTutorialMax;
  if (CurriculumKindHasMark(kind)) return number >= 0 && number <= kCurriculumNumberMax;
  return number >= 0;  // a text's id
}

// One item line, already cut at its end. Nothing when it is malformed.
std::optional<CurriculumItem> ParseItemLine(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  // Cuts at every comma and keeps empty fields, so a trailing comma adds a field and the count
  // test below refuses the line. Titles therefore cannot contain a comma.
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (fields.size() < 3) return std::nullopt;
  CurriculumItem item;
  const std::string_view title = TrimBlanks(fields[0]);
  // The limit counts bytes after trimming, and a longer title makes the whole line malformed
  // instead of being cut.
  if (title.size() > kCurriculumTitleMax) return std::nullopt;
  item.title.assign(title);
  // The keyword stands between its commas with nothing around it.
  item.kind = KindOfKeyword(fields[1]);
  if (item.kind < 0) return std::nullopt;
  const std::optional<int> number = ParseNumber(fields[2]);
  if (!number || !NumberFitsKind(item.kind, *number)) return std::nullopt;
  item.number = *number;
  // The count must match exactly: "Forks,QUIZ,170" is complete with three fields, while a CHAPTER
  // line needs its two page numbers as well.
  const std::size_t wanted = CurriculumKindHasExtras(item.kind) ? 5 : 3;
  if (fields.size() != wanted) return std::nullopt;
  if (wanted == 5) {
    const std::optional<int> a = ParseNumber(fields[3]);
    const std::optional<int> b = ParseNumber(fields[4]);
    if (!a || !b) return std::nullopt;
    item.valueA = *a;
    item.valueB = *b;
    // Only chapters have their extra values bounded, since these are pages; for the other kinds
    // with extras any int passes.
    if (item.kind == kCurriculumChapter &&
        (item.valueA < 0 || item.valueB < 0 || item.valueA > kCurriculumPageMax ||
         item.valueB > kCurriculumPageMax))
      return std::nullopt;
  }
  return item;
}

// Reads lines until the "}" of its own level and returns the position after it, from which the
// calling level goes on. Any failure is passed straight up through all levels, without removing
// the nodes already inserted.
std::optional<std::size_t> ParseBlock(CurriculumTree& tree, int parent, std::string_view text,
                                      std::size_t pos, const LessonMarkArray* marks, int depth) {
  // The section's own block has depth 0, so sixteen further levels may be nested inside it.
  if (depth > kMaxBlockDepth) return std::nullopt;
  // Local to this block, so a "{" attaches to the latest item of the same level, even when that
  // item already has children from an earlier nested block.
  int lastInserted = -1;
  for (;;) {
    // A zero byte separates lines just as a line end does, here and in the scan for the end of the
    // line.
    while (pos < text.size() && (IsBlank(text[pos]) || IsLineEnd(text[pos]) || text[pos] == '\0'))
      ++pos;
    if (pos >= text.size()) return std::nullopt;  // the block never closes
    std::size_t end = pos;
    while (end < text.size() && !IsLineEnd(text[end]) && text[end] != '\0')
      ++end;
    const std::string_view line = TrimBlanks(text.substr(pos, end - pos));
    pos = end;
    // A brace counts only when it is alone on its line; with anything beside it the line is read
    // as an item.
    if (line == "{") {
      // Children of the item just read here; with none yet, the root level.
      const std::optional<std::size_t> after =
          ParseBlock(tree, lastInserted, text, pos, marks, depth + 1);
      if (!after) return std::nullopt;
      pos = *after;
      continue;
    }
    if (line == "}") return pos;
    const std::optional<CurriculumItem> item = ParseItemLine(line);
    if (!item) return std::nullopt;
    lastInserted = tree.Insert(parent, *item);
    // Reached by index after the insertion, because Insert can reallocate nodes. The mark is a
    // snapshot of the user's marks at reading time and does not follow later changes to them.
    tree.nodes[static_cast<std::size_t>(lastInserted)].mark = MarkForItem(*item, marks);
  }
}

}  // namespace

const char* CurriculumKindKeyword(int kind) {
  return kind >= 0 && kind < kCurriculumKindCount ? kKindKeywords[kind] : "";
}

bool CurriculumKindHasExtras(int kind) {
  return kind == kCurriculumChapter || kind == kCurriculumDrill || kind == kCurriculumExercise ||
         kind == kCurriculumPosition || kind == kCurriculumBlindfold;
}

bool CurriculumKindHasMark(int kind) {
  return kind != kCurriculumHeader && kind != kCurriculumMessage && kind != kCurriculumTreatise;
}

const char* CurriculumCourseKeyword(int course) {
  return course >= 0 && course < kCurriculumCourseCount ? kCourseKeywords[course] : "";
}

const char* CurriculumListKeyword(int list) {
  return list >= 0 && list < kCurriculumListCount ? kLists[list].keyword : "";
}

int CurriculumListButton(int list) {
  return list >= 0 && list < kCurriculumListCount ? kLists[list].button : 0;
}

int CurriculumListOfButton(int buttonId) {
  for (int i = 0; i < kCurriculumListCount; ++i)
    if (kLists[i].button == buttonId) return i;
  return -1;
}

const std::vector<int>& CurriculumListsOfPage(int page) {
  // Built once and kept for the life of the program, so the returned reference stays valid. The
  // numbers are positions in kLists and must be changed along with it.
  static const std::vector<int> kPages[kCurriculumPageCount] = {
      {0, 1}, {0, 1, 9, 5}, {7, 1, 6}, {0, 1, 4}, {10, 11}, {12, 13, 14, 15, 3, 8, 2}};
  static const std::vector<int> kNone;
  return page >= 0 && page < kCurriculumPageCount ? kPages[page] : kNone;
}

int CurriculumTree::Insert(int parent, CurriculumItem item) {
  const int index = static_cast<int>(nodes.size());
  CurriculumNode node;
  node.item = std::move(item);
  // A parent that is not in the tree makes the item a root. ParseBlock relies on this when it
  // passes -1 for a nested block that has no item before it.
  node.parent = Valid(parent) ? parent : -1;
  nodes.push_back(std::move(node));
  if (Valid(parent))
    nodes[static_cast<std::size_t>(parent)].children.push_back(index);
  else
    roots.push_back(index);
  return index;
}

void CurriculumTree::Clear() {
  nodes.clear();
  roots.clear();
}

int CurriculumTree::Parent(int item) const {
  return Valid(item) ? nodes[static_cast<std::size_t>(item)].parent : -1;
}

int CurriculumTree::FirstChild(int item) const {
  if (!Valid(item)) return -1;
  const std::vector<int>& children = nodes[static_cast<std::size_t>(item)].children;
  return children.empty() ? -1 : children.front();
}

int CurriculumTree::NextSibling(int item) const {
  if (!Valid(item)) return -1;
  const int parent = Parent(item);
  const std::vector<int>& siblings =
      parent < 0 ? roots : nodes[static_cast<std::size_t>(parent)].children;
  // Writing the bound as i + 1 keeps an empty list from wrapping the unsigned size, and leaves the
  // last sibling to fall through to -1.
  for (std::size_t i = 0; i + 1 < siblings.size(); ++i)
    if (siblings[i] == item) return siblings[i + 1];
  return -1;
}

const CurriculumItem* CurriculumTree::Item(int item) const {
  return Valid(item) ? &nodes[static_cast<std::size_t>(item)].item : nullptr;
}

CurriculumMark MarkForItem(const CurriculumItem& item, const LessonMarkArray* marks) {
  if (!CurriculumKindHasMark(item.kind)) return CurriculumMark::kNone;
  // A number outside the marks array shows the blank box instead of being read out of bounds.
  if (marks == nullptr || item.number < 0 || item.number >= kLessonMarkCount)
    return CurriculumMark::kBlank;
  return (*marks)[static_cast<std::size_t>(item.number)] != 0 ? CurriculumMark::kCheck
                                                              : CurriculumMark::kBlank;
}

std::optional<std::size_t> ParseCurriculumBlock(CurriculumTree& tree, int parent,
                                                std::string_view text, std::size_t pos,
                                                const LessonMarkArray* marks) {
  return ParseBlock(tree, parent, text, pos, marks, 0);
}

std::optional<std::size_t> FindCurriculumSection(std::string_view text, int course, int list) {
  const std::string_view courseWord = CurriculumCourseKeyword(course);
  const std::string_view listWord = CurriculumListKeyword(list);
  // Course or list numbers out of range give empty keywords and end here, before a meaningless key
  // is searched for.
  if (courseWord.empty() || listWord.empty()) return std::nullopt;
  // Course 0 with list 0 gives "BEGINNING TUTORIALS". Unlike the kind keywords, this key is
  // matched with its case.
  const std::string key = std::string(courseWord) + " " + std::string(listWord);
  std::size_t at = 0;
  while ((at = text.find(key, at)) != std::string_view::npos) {
    // Only at the start of a line (blanks before it allowed), and as the
    // whole key, not the head of a longer word.
    std::size_t before = at;
    while (before > 0 && IsBlank(text[before - 1]))
      --before;
    const bool lineStart = before == 0 || IsLineEnd(text[before - 1]);
    const std::size_t after = at + key.size();
    // The cast matters: std::isalnum is undefined for negative values, which a plain char above
    // 127 can have.
    const bool wholeKey =
        after >= text.size() || !std::isalnum(static_cast<unsigned char>(text[after]));
    if (lineStart && wholeKey) {
      // The brace may stand on the key's line or on a later one; whatever lies between is skipped.
      const std::size_t brace = text.find('{', after);
      if (brace == std::string_view::npos) return std::nullopt;
      return brace + 1;
    }
    // Moves past this rejected match, since searching again from the same place would find it
    // forever.
    at += 1;
  }
  return std::nullopt;
}

CurriculumBuild BuildCurriculumPage(CurriculumTree& tree, std::string_view text, int course,
                                    int list, const LessonMarkArray* marks) {
  // Cleared before the search, so a missing section leaves an empty tree. A malformed one leaves
  // the items read before the bad line, so the result must be checked before the tree is used.
  tree.Clear();
  const std::optional<std::size_t> body = FindCurriculumSection(text, course, list);
  if (!body) return CurriculumBuild::kMissing;
  if (!ParseCurriculumBlock(tree, -1, text, *body, marks)) return CurriculumBuild::kMalformed;
  return CurriculumBuild::kOk;
}

namespace {
// The GUI thread's alone (checked in the check build).
std::string*& CurriculumTextSlot() {
  QV_ASSERT_GUI_THREAD();
  // Returned as a reference to the pointer itself, so that loading and releasing can replace it.
  // Null means not loaded yet, which differs from loaded but empty.
  static std::string* curriculumText = nullptr;
  return curriculumText;
}
}  // namespace

const std::string& LoadCurriculumText() {
  if (CurriculumTextSlot() == nullptr) {
    CurriculumTextSlot() = new std::string;
    const std::string path = ResolveDataPath(ProgramFolder(), "Data\\TData\\CURRICULUM.DAT");
    // A failed read is kept as an empty text, so the file is not tried again until
    // ReleaseCurriculumText has run.
    if (!ReadWholeFile(path, *CurriculumTextSlot())) CurriculumTextSlot()->clear();
  }
  return *CurriculumTextSlot();
}

void ReleaseCurriculumText() {
  delete CurriculumTextSlot();
  // Setting null makes the next load read the file afresh. References handed out by
  // LoadCurriculumText dangle from here on.
  CurriculumTextSlot() = nullptr;
}

std::string LoadTreatiseText(int number) {
  if (number < 0) return {};
  std::string text;
  const std::string path = ResolveDataPath(
      ProgramFolder(), "Data\\TData\\Treatises\\" + std::to_string(number) + ".txt");
  if (!ReadWholeFile(path, text)) return {};
  return text;
}

bool IsPlayableCurriculumItem(const CurriculumTree& tree, int item) {
  // Item answers null for -1, so the search below can pass its "none" results in without testing
  // them first.
  const CurriculumItem* record = tree.Item(item);
  return record != nullptr && record->kind != kCurriculumHeader &&
         record->kind != kCurriculumChapter;
}

namespace {

// The search as the tutorial player's "next lesson" has always made it. The
// answer for an item does not depend on how it was reached, so each item's
// answer is kept: without that, a chain of headers nested a few levels deep
// would be searched again and again.
struct NextSearch {
  const CurriculumTree& tree;
  // -1 cannot mark an unknown entry, because it is a real answer: nothing follows.
  std::vector<int> answer;  // -2 not yet known
  // Whether the search behind each kept answer climbed to a parent, so that reusing the answer
  // still reports the climb.
  std::vector<char> climbed;

  int Find(int item, bool& left) {
    if (!tree.Valid(item)) return -1;
    const auto at = static_cast<std::size_t>(item);
    if (answer[at] != -2) {
      if (climbed[at]) left = true;
      return answer[at];
    }
    bool up = false;
    const int result = Search(item, up);
    answer[at] = result;
    climbed[at] = up ? 1 : 0;
    if (up) left = true;
    return result;
  }

  // Every step leads to an item later in reading order, so the recursion ends. Take a tutorial
  // with chapters c1 and c2, followed by a quiz: c1 is not playable, its search moves on to c2,
  // and c2 climbs to the tutorial and finds the quiz beside it. The quiz is the answer and left is
  // set, although it is a sibling of the starting item.
  int Search(int item, bool& left) {
    const int child = tree.FirstChild(item);
    if (IsPlayableCurriculumItem(tree, child)) return child;
    int found = Find(child, left);
    if (IsPlayableCurriculumItem(tree, found)) return found;
    const int sibling = tree.NextSibling(item);
    if (IsPlayableCurriculumItem(tree, sibling)) return sibling;
    found = Find(sibling, left);
    if (IsPlayableCurriculumItem(tree, found)) return found;
    const int parent = tree.Parent(item);
    if (parent < 0) return -1;
    left = true;
    // Climbs a single level: when the parent has no later sibling, uncle is -1 and so is the
    // answer.
    const int uncle = tree.NextSibling(parent);
    if (IsPlayableCurriculumItem(tree, uncle)) return uncle;
    return Find(uncle, left);
  }
};

}  // namespace

int FindNextPlayableItem(const CurriculumTree& tree, int item, bool& leftParent) {
  // The kept answers last for this call only, so the tree may change between calls. leftParent is
  // only ever set to true here; the caller must clear it beforehand.
  NextSearch search{tree, std::vector<int>(tree.nodes.size(), -2),
                    std::vector<char>(tree.nodes.size(), 0)};
  return search.Find(item, leftParent);
}

}  // namespace qv
