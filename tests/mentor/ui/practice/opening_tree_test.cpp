// The tree of opening names: variations under their openings, the shown part
// of each name, the search and the selected opening.
#include "mentor/ui/practice/opening_tree.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace qv {
namespace {

// Records the tree as lines "depth text #index", in the order of insertion.
class TreeRecord : public OpeningTreeSink {
 public:
  struct Item {
    int depth;
    std::string text;
    int index;
  };
  void* Insert(void* parent, const std::string& text, int index) override {
    const int depth = parent == nullptr ? 0 : static_cast<Item*>(parent)->depth + 1;
    items.push_back(Item{depth, text, index});
    return &items.back();
  }
  void Select(void* item) override { selected = static_cast<Item*>(item)->index; }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Item& item : items)
      lines.push_back(std::string(static_cast<std::size_t>(item.depth) * 2, ' ') + item.text +
                      " #" + std::to_string(item.index));
    return lines;
  }

  std::deque<Item> items;
  int selected = -1;
};

// Names as the book's index gives them: alphabetical, parts joined by " / ".
const std::vector<std::string> kNames = {
    "English Opening",
    "French Defence",
    "French Defence / Advance Variation",
    "French Defence / Winawer Variation",
    "French Defence / Winawer Variation / Poisoned Pawn",
    "Ruy Lopez",
    "Ruy Lopez / Berlin Defence",
    "Sicilian",
    "Sicilian Defence",
    "Sicilian Defence / Najdorf Variation",
};

std::vector<std::string> Fill(const std::string& search, int selected = -1, int* chosen = nullptr) {
  TreeRecord record;
  OpeningTreeFill fill;
  fill.nameOf = [](int index) {
    return index >= 0 && index < static_cast<int>(kNames.size())
               ? kNames[static_cast<std::size_t>(index)]
               : std::string();
  };
  fill.search = search;
  fill.selected = selected;
  FillOpeningTree(record, fill);
  EXPECT_EQ(fill.next, static_cast<int>(kNames.size()));
  if (chosen != nullptr) *chosen = record.selected;
  return record.Lines();
}

TEST(OpeningTree, VariationsStandUnderTheirOpeningsWithTheLastPartShown) {
  const std::vector<std::string> expected = {
      "English Opening #0",
      "French Defence #1",
      "  Advance Variation #2",
      "  Winawer Variation #3",
      "    Poisoned Pawn #4",
      "Ruy Lopez #5",
      "  Berlin Defence #6",
      // "Sicilian Defence" is no variation of "Sicilian".
      "Sicilian #7",
      "Sicilian Defence #8",
      "  Najdorf Variation #9",
  };
  EXPECT_EQ(Fill(""), expected);
}

TEST(OpeningTree, ASearchKeepsTheMatchesAndLiftsThoseWhoseOpeningDidNotMatch) {
  struct Case {
    const char* search;
    std::vector<std::string> tree;
  };
  const Case cases[] = {
      // Without regard to case; a match keeps its place under a match.
      {"FRENCH",
       {"French Defence #1", "  Advance Variation #2", "  Winawer Variation #3",
        "    Poisoned Pawn #4"}},
      // A variation whose opening did not match stands on the top level.
      {"winawer", {"Winawer Variation #3", "  Poisoned Pawn #4"}},
      {"pawn", {"Poisoned Pawn #4"}},
      {"variation",
       {"Advance Variation #2", "Winawer Variation #3", "  Poisoned Pawn #4",
        "Najdorf Variation #9"}},
      {"no such opening", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(Fill(c.search), c.tree);
  }
}

TEST(OpeningTree, TheSelectedOpeningIsChosenWhereverItStands) {
  int chosen = -1;
  Fill("", 4, &chosen);
  EXPECT_EQ(chosen, 4);
  Fill("english", 4, &chosen);
  EXPECT_EQ(chosen, -1);
}

TEST(OpeningTree, TheShownTextIsTheNamesLastPart) {
  EXPECT_EQ(OpeningShownText("Ruy Lopez"), "Ruy Lopez");
  EXPECT_EQ(OpeningShownText("Ruy Lopez / Berlin Defence"), "Berlin Defence");
  EXPECT_EQ(OpeningShownText("A/B"), "B");
  EXPECT_EQ(OpeningShownText("A / "), "");
  EXPECT_EQ(OpeningShownText("A /"), "");
}

}  // namespace
}  // namespace qv
