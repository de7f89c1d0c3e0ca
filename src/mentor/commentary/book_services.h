// What the commentary asks of the opening book. The book lies above the
// commentary, so its code fills this record at start-up; an empty slot
// answers "not in book". Every call names the reference book (slot 0)
// itself: no caller switches the program's current book slot, so the advice
// thread may ask while the main thread plays from another book. The record is
// replaced whole (at start-up, by the tests), so a comment being written on
// the advice or the annotator's thread keeps the record it took.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "chess/board.h"

namespace qv {

struct CommentaryBookServices {
  // A reply to the moves (from the initial position) chosen at random by
  // weight; zeroAsOne counts the lightest replies as weight one.
  std::function<bool(const MoveRecord* moves, int count, bool zeroAsOne, MoveRecord& out)>
      pickBookMove;
  // The line (directly or by transposition) is in the book: its comment and
  // its opening name (either may be empty).
  std::function<bool(const MoveRecord* moves, int count, std::string& comment, std::string& name)>
      lookupLine;
};
// The record in force (on any thread), and its replacement.
std::shared_ptr<const CommentaryBookServices> CommentaryBook();
void SetCommentaryBook(CommentaryBookServices services);

// The book's text of the position reached by the first count moves: its
// comment, else its opening name, else a default text; brace commands
// removed. False when the line leaves the book.
bool BookLineText(const MoveRecord* moves, int count, std::string& out);

}  // namespace qv
