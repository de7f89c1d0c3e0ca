// The tree of the book's opening names in the set-up dialog. The book's names
// are paths ("Sicilian Defence / Najdorf Variation") in alphabetical order,
// so a name's variations follow it directly; each tree item shows the last
// part of its name. A search keeps only the names that contain the search
// text (without regard to case): a match whose parent did not match stands at
// the top level.
#pragma once

#include <functional>
#include <string>

namespace qv {

// Where the names go: the dialog's tree control, or a test's record.
class OpeningTreeSink {
 public:
  virtual ~OpeningTreeSink() = default;
  // Adds an item under parent (null: the top level) with the opening's index
  // as its data; answers the new item.
  virtual void* Insert(void* parent, const std::string& text, int index) = 0;
  // The item of the selected opening was made.
  virtual void Select(void* item) = 0;
};

struct OpeningTreeFill {
  // The name of the opening at an index, "" past the last one.
  std::function<std::string(int index)> nameOf;
  std::string search;  // lower case; empty shows every name
  int selected = -1;
  int next = 0;  // the next opening to place
};

// Places the names from fill.next on under the top level.
void FillOpeningTree(OpeningTreeSink& sink, OpeningTreeFill& fill);

// The part of a name the tree shows: after its last "/" and the blank that
// follows it; the whole name when it has no "/".
std::string OpeningShownText(const std::string& name);

}  // namespace qv
