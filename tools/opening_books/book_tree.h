// The opening tree the program's books are made from: the moves of a polyglot
// book from the initial position, the named lines of an ECO file joined in,
// and the writer of the ".OBK" file ("BOO!" form).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chess/board.h"
#include "eco_lines.h"
#include "polyglot.h"

namespace qv::books {

struct BookNode {
  std::uint8_t from = 0;  // book squares: a1 = 0, h1 = 7, a8 = 56
  std::uint8_t to = 0;
  std::uint8_t weightClass = 0;  // 0..3
  bool joined = false;           // added for an ECO line, not a move of the polyglot book
  std::int32_t parent = -1;
  std::vector<std::int32_t> children;  // in sibling order
  std::int32_t ecoLine = -1;           // the ECO line that ends here, -1 when none
  std::string eco;                     // text record of type 130
  std::string name;                    // text record of type 128
};

// Node 0 is the initial position (it is not written); every other node is a
// move from its parent's position.
struct BookTree {
  BookTree();
  int AddChild(int parent, int from, int to, int weightClass);
  // The first child with these squares, -1 when none.
  int FindChild(int parent, int from, int to) const;

  std::vector<BookNode> nodes;
};

// The book square of a Board88 square.
int BookSquare(int square);

// The weight class of a move from its weight and the largest weight among its
// siblings: the ratio 0.4 or more gives 3, 0.2 gives 2, 0.1 gives 1, less (or
// a weight of 0) gives 0.
int WeightClass(unsigned weight, unsigned largest);

struct PolyglotBuildReport {
  int positionsExpanded = 0;
  int notLegal = 0;         // entries whose move is not legal where they stand
  int underPromotions = 0;  // entries a book word cannot hold
  int duplicates = 0;       // entries whose move a sibling already holds
};

// Builds the tree from the initial position: a position's entries, in file
// order, are its children, each classed by WeightClass. The search is
// depth-first; a position is expanded only where it is first reached, so a
// later copy stays a leaf, and nothing deeper than maxPlies is entered.
PolyglotBuildReport BuildFromPolyglot(BookTree& tree, const std::vector<PolyglotEntry>& entries,
                                      int maxPlies);

struct EcoJoinReport {
  int joined = 0;                     // lines that got their node
  int newNodes = 0;                   // moves added with class 0
  std::vector<std::string> problems;  // one text per line left out
};

// Walks every line from the initial position along the first child with the
// line's move, adds the moves the tree lacks with class 0 as last children,
// and gives the line's node its ECO code (the code's first three characters).
// A line without moves, with a move that is not legal or an under-promotion,
// or that ends on a node another line already ended on, is left out.
EcoJoinReport JoinEcoLines(BookTree& tree, const std::vector<EcoLine>& lines);

// Names the nodes of the joined lines so that a line's name, as the book
// readers compose it, reads family first and variation last. A line becomes
// the family's node, named by its family alone, when it has no variation, no
// ancestor is such a node yet, and every line below it belongs to the family
// (its family is the start of this one's, e.g. "Sicilian" below "Sicilian
// Defence"); its name has no final dot, so it leads the names below it. A line
// below a family node is named by its variation with a final "." (the readers
// take a dotted name for its own node only); one that has no variation gets no
// name and takes the family's. Any other line keeps its whole name, with a
// final ".".
void NameEcoLines(BookTree& tree, const std::vector<EcoLine>& lines);

// A copy of the tree with the polyglot book's moves alone: the moves joined
// for ECO lines are left out, the names and ECO codes of the nodes kept stay.
BookTree BookMovesOnly(const BookTree& tree);

// The bytes of the ".OBK" file: "BOO!", the node count, the text-area size
// (0 when 65536 bytes or more), the move words in pre-order and the text
// records (ECO code, then name; texts over 255 bytes in several records).
std::string BookFileBytes(const BookTree& tree);

}  // namespace qv::books
