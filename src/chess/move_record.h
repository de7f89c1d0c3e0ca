// Helpers on single move records that the whole program shares, and the
// comment store their comment ids point into.
//
// A MoveRecord is plain data: its five comments (one per CommentSet) are ids
// into a CommentStore owned by whoever holds the record (a move tree, a move
// list copy, ...), 0 meaning "no comment". Each id belongs to exactly one
// record: copying a record into another holder goes through
// DuplicateMoveRecord, which gives the copy fresh ids with copies of the texts,
// and FreeMoveRecord releases a record's texts. A bit-wise copy of a record
// shares ids and must not be freed twice; copies handed out with their
// comment ids cleared are always safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "chess/board.h"

namespace qv {

// Owns comment texts under 32-bit ids (never 0). Ids are not reused while the
// store lives, except after 2^32 - 1 allocations, when the counter wraps and
// skips ids still in use. Not thread-safe by itself: the holder's rules apply
// (for a move tree, the tree's lock).
class CommentStore {
 public:
  CommentStore() = default;
  CommentStore(const CommentStore&) = delete;
  CommentStore& operator=(const CommentStore&) = delete;

  // Stores a copy of text and returns its id; 0 for an empty text. Throws
  // std::bad_alloc when memory runs out.
  std::uint32_t Add(std::string_view text);
  // The text of id, or null for 0 or an id not held.
  const char* Text(std::uint32_t id) const;
  // Frees the text of id; 0 or an id not held does nothing.
  void Release(std::uint32_t id);
  // Number of texts held.
  std::size_t Count() const { return texts_.size(); }
  void Clear() { texts_.clear(); }

 private:
  std::unordered_map<std::uint32_t, std::string> texts_;
  std::uint32_t next_ = 1;
};

// Both present and equal in from-square, to-square and the whole flags word.
bool SameMove(const MoveRecord* a, const MoveRecord* b);

// A copy of move whose comments are copies, in target, of the texts its ids
// name in source; ids source does not hold and empty texts give 0. A null move
// gives an all-zero record. nullopt when memory runs out (nothing is left in
// target then).
std::optional<MoveRecord> DuplicateMoveRecord(const MoveRecord* move, const CommentStore& source,
                                              CommentStore& target);

// Frees the move's five comment texts in store and clears the ids.
void FreeMoveRecord(MoveRecord* move, CommentStore& store);

// Sets the comment of one set (index 0..4). Without append the old text is
// dropped and text (when not null) takes its place, so a null text clears the
// comment; with append a null text changes nothing, and text is added after
// the old one and "\r\n" (or stored alone when there was none). An empty
// result stores no comment. Returns the move, or null for a null move, an
// index outside 0..4 or when memory runs out (the comment is then unchanged).
MoveRecord* SetMoveComment(MoveRecord* move, CommentStore& store, const char* text, int index,
                           bool append);

// The text of the move's comment of index in store, or null.
const char* MoveComment(const MoveRecord* move, const CommentStore& store, int index);

}  // namespace qv
