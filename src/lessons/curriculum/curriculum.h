// The classroom curriculum: the file "CURRICULUM.DAT" that lists every course
// of the academy as trees of lessons, the item record, the reader that turns
// one section of the file into a tree, the completion marks of the items and
// the search for the next lesson. The curriculum window shows the trees.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/users.h"

namespace qv {

using LessonMarkArray = std::array<std::int32_t, kLessonMarkCount>;

enum CurriculumKind : int {
  kCurriculumHeader = 0,
  kCurriculumTutorial = 1,
  kCurriculumChapter = 2,  // valueA .. valueB: its pages in the parent tutorial
  kCurriculumQuiz = 3,
  kCurriculumDrill = 4,     // valueA the drill id, valueB its option
  kCurriculumExercise = 5,  // valueA the endgame drill type
  kCurriculumVarek = 6,     // an annotated game of the tutor
  kCurriculumTobran = 7,    // an annotated game of the chess author
  kCurriculumPractice = 8,
  kCurriculumMasters = 9,
  kCurriculumMessage = 10,   // number: a string-table id
  kCurriculumTreatise = 11,  // number: the treatise text's id
  kCurriculumPosition = 12,  // valueA the difficulty
  kCurriculumBlindfold = 13,
};
inline constexpr int kCurriculumKindCount = 14;
// "HEADER", "TUTORIAL", ... by kind.
const char* CurriculumKindKeyword(int kind);
// The kinds whose lines carry valueA and valueB.
bool CurriculumKindHasExtras(int kind);
// The kinds whose number is a lesson's place in the user's marks.
bool CurriculumKindHasMark(int kind);

// The courses, by page of the curriculum window: the keyword names the file's
// section and the tutorials' sub-folder.
inline constexpr int kCurriculumCourseCount = 6;
const char* CurriculumCourseKeyword(int course);  // "BEGINNING" .. "VAREK ACADEMY"; "" outside

// The lists, by list-button index: the keyword and the button's id.
inline constexpr int kCurriculumListCount = 16;
const char* CurriculumListKeyword(int list);  // "" outside 0..15
int CurriculumListButton(int list);           // 0 outside
int CurriculumListOfButton(int buttonId);     // the first list with that button, -1 none

// The lists each page of the curriculum window offers, by page (0..2 the
// Quorvane Series' Beginning, Intermediate and Advanced tabs, 3 the kids
// page, 4 the Tobran page, 5 the tutor's academy page), the page's default
// list first.
inline constexpr int kCurriculumPageCount = 6;
const std::vector<int>& CurriculumListsOfPage(int page);  // empty outside 0..5

// One tree item. A title holds at most 63 characters; number is, by kind, the
// item's mark in the user's lesson marks (0..799, a tutorial below 160), a
// string-table id or a treatise text's id.
struct CurriculumItem {
  std::string title;
  int kind = kCurriculumHeader;
  int valueA = 0;
  int valueB = 0;
  int number = 0;
  bool operator==(const CurriculumItem&) const = default;
};
inline constexpr std::size_t kCurriculumTitleMax = 63;
inline constexpr int kCurriculumTutorialMax = 159;
inline constexpr int kCurriculumNumberMax = 799;
inline constexpr int kCurriculumPageMax =
    255;  // a chapter's pages, as the pages-seen set holds them

// The picture beside an item: none (headers, messages, treatises), the blank
// box or the check mark of a lesson done.
enum class CurriculumMark { kNone, kBlank, kCheck };

struct CurriculumNode {
  CurriculumItem item;
  int parent = -1;  // -1: a root item
  std::vector<int> children;
  CurriculumMark mark = CurriculumMark::kNone;
};

// One page's tree. Items are addressed by their index in nodes; -1 is "none".
struct CurriculumTree {
  std::vector<CurriculumNode> nodes;
  std::vector<int> roots;

  // Inserts the item as the last child of parent (-1: the root level).
  int Insert(int parent, CurriculumItem item);
  void Clear();
  bool Valid(int item) const { return item >= 0 && item < static_cast<int>(nodes.size()); }
  int Parent(int item) const;
  int FirstChild(int item) const;
  int NextSibling(int item) const;
  const CurriculumItem* Item(int item) const;
};

// The mark an item shows for the user's lesson marks (nullptr: no user, all blank).
CurriculumMark MarkForItem(const CurriculumItem& item, const LessonMarkArray* marks);

// Reads one block of item lines, from pos (just after its "{") up to its
// matching "}", into the tree under parent. Lines "{" open a nested block
// whose items become children of the item read just before it in this block
// (none yet: the root level). Returns the position after the block's "}", or
// nothing when a line is malformed or the text ends first; the items read so
// far stay in the tree.
std::optional<std::size_t> ParseCurriculumBlock(CurriculumTree& tree, int parent,
                                                std::string_view text, std::size_t pos,
                                                const LessonMarkArray* marks = nullptr);

// The position just after the "{" that opens the section of course and list
// ("<course> <list>" at the start of a line); nothing when the key or its
// brace is missing.
std::optional<std::size_t> FindCurriculumSection(std::string_view text, int course, int list);

// What building a page gives. kMissing (key or brace missing: the page stays
// empty) and kMalformed (a line outside the format: the curriculum cannot be
// trusted) are both told with message 1095.
enum class CurriculumBuild { kOk, kMissing, kMalformed };
inline constexpr int kTextCurriculumError = 1095;
CurriculumBuild BuildCurriculumPage(CurriculumTree& tree, std::string_view text, int course,
                                    int list, const LessonMarkArray* marks);

// The curriculum text: <program folder>/Data/TData/CURRICULUM.DAT, read once
// and kept until ReleaseCurriculumText; "" when the file does not read.
const std::string& LoadCurriculumText();
void ReleaseCurriculumText();

// The text of a treatise item (its number, 800..808 for the shipped ones):
// <program folder>/Data/TData/Treatises/<number>.txt; "" when there is none.
std::string LoadTreatiseText(int number);

// The item exists and is neither a HEADER nor a CHAPTER.
bool IsPlayableCurriculumItem(const CurriculumTree& tree, int item);
// The playable item after item: its children first, then its siblings, then
// its parent's later siblings. leftParent is set whenever the search climbed
// to a parent. -1 when none follows.
int FindNextPlayableItem(const CurriculumTree& tree, int item, bool& leftParent);

}  // namespace qv
