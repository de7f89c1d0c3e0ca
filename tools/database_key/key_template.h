// The key template every new database copies its opening key from: 16743
// positions in a tree, numbered breadth-first from the initial position
// (node 0), the children of a node consecutive. The tree holds every distinct
// placement that the named lines of an ECO file pass through, then the most
// played continuations of a polyglot book (the book's share of each move,
// multiplied down the line) until the key is full; a node's children go from
// the most played to the least. Each node carries the ECO
// code of the line it belongs to (three characters), the line's family as
// its name and its variation as its remark; the move from its parent as a
// ".dkm" record and its position as a PositionRecord.
#pragma once

#include <string>
#include <vector>

#include "chess/board.h"
#include "database/engine/records.h"
#include "eco_lines.h"
#include "polyglot.h"

namespace qv::dbkey {

struct KeyTemplateReport {
  int ecoPositions = 0;               // nodes from the ECO lines, the root included
  int bookPositions = 0;              // nodes added from the book
  std::vector<std::string> problems;  // one text per ECO line cut short
};

// The template's bytes: the node part, the move part and the position part,
// kTemplateSize bytes in all. Empty when the ECO lines and the book together
// hold fewer positions than the key, or the lines alone more (the report says
// how many).
std::string BuildKeyTemplate(const std::vector<books::EcoLine>& lines,
                             const std::vector<books::PolyglotEntry>& book,
                             KeyTemplateReport& report);

// The PositionRecord of a board with side (kWhite or kBlack) to move.
db::PositionRecord PositionOfBoard(const Board88& board, int side);

// The ".dkm" record of a legal move of side in board.
db::KeyMove KeyMoveOf(const Board88& board, const MoveRecord& move, int side);

}  // namespace qv::dbkey
