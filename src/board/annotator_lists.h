// The annotator's list writers that the coach overlays draw. The chess
// knowledge (which moves pin, which squares the other side attacks) lives
// with the mentor's commentary, a layer below the board that cannot see the
// board; the program fills this record with its writers at start-up, and the
// board view turns what they write into arrows, highlights and ghosts.
//
// Each writer replaces the text in out. A square list is two-character
// square names one after another ("e4d5"); an arrow list is five-character
// codes, a colour letter and the from and to squares ("Cb5c6"). Sides are 16
// (White) and 32 (Black). An empty slot writes nothing: the overlay it feeds
// stays off. Main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "chess/board.h"
#include "platform/hook_slots.h"

namespace qv {

struct AnnotatorLists {
  using SideArrows = std::function<void(const Board88& board, int side, std::string& out)>;
  using Squares = std::function<void(const Board88& board, std::string& out)>;

  SideArrows pinArrows;      // the pins the side's pieces suffer
  SideArrows skewerArrows;   // the skewers the side's pieces suffer
  SideArrows captureArrows;  // the captures the side can make, with the replies
  SideArrows checkArrows;    // the checks (and mates) the side can give
  Squares passedPawns;       // the passed pawns of both sides
  Squares isolatedPawns;     // the isolated pawns of both sides
  // Targets of the side's legal moves that the other side attacks / does not.
  std::function<void(const Board88& board, int side, std::string& out)> dangerSquares;
  std::function<void(const Board88& board, int side, std::string& out)> safeSquares;
  // The targets of the side's legal moves from one square.
  std::function<void(const Board88& board, int side, int from, std::string& out)> legalDestinations;
  // Of a square list, the farthest square in each of the eight directions.
  std::function<void(int from, std::string_view squares, std::string& out)> farthestPerDirection;
  // The legal targets of the piece on from, split into the squares the other
  // side does not attack (safe) and those it does (danger).
  std::function<void(const Board88& board, int side, int from, std::string& safe,
                     std::string& danger)>
      selectionMoveMarks;
};
AnnotatorLists& TheAnnotatorLists();
void VisitSlots(const AnnotatorLists& table, const SlotVisit& visit);

}  // namespace qv
