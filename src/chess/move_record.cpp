/*
 * Holds comment texts in a map keyed by id and manages the ids that move records carry. Copying a
 * record adds its texts to the target store under new ids, and freeing it releases them and zeroes
 * the ids. The functions that add texts catch a failed allocation and report it through their
 * result.
 */
#include "chess/move_record.h"

#include <new>

namespace qv {

std::uint32_t CommentStore::Add(std::string_view text) {
  if (text.empty()) return 0;
  // After id 2^32 - 1 the counter wraps to 0, which means no comment, so the loop steps past it as
  // well as past ids still held.
  while (next_ == 0 || texts_.contains(next_))
    ++next_;
  std::uint32_t id = next_++;
  texts_.emplace(id, std::string(text));
  return id;
}

const char* CommentStore::Text(std::uint32_t id) const {
  if (id == 0) return nullptr;
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : it->second.c_str();
}

void CommentStore::Release(std::uint32_t id) {
  if (id != 0) texts_.erase(id);
}

bool SameMove(const MoveRecord* a, const MoveRecord* b) {
  return a != nullptr && b != nullptr && a->from == b->from && a->to == b->to &&
         a->flags == b->flags;
}

std::optional<MoveRecord> DuplicateMoveRecord(const MoveRecord* move, const CommentStore& source,
                                              CommentStore& target) {
  MoveRecord copy;
  if (move == nullptr) {
    copy.tag = 0;
    return copy;
  }
  copy = *move;
  // The copied ids belong to the source record. If they stayed and an Add failed, the cleanup
  // below would release unrelated texts in target that have the same numbers.
  for (std::uint32_t& id : copy.comment)
    id = 0;
  try {
    for (int i = 0; i < kCommentSetCount; ++i) {
      const char* text = source.Text(move->comment[i]);
      if (text != nullptr) copy.comment[i] = target.Add(text);
    }
  } catch (const std::bad_alloc&) {
    FreeMoveRecord(&copy, target);
    return std::nullopt;
  }
  return copy;
}

void FreeMoveRecord(MoveRecord* move, CommentStore& store) {
  if (move == nullptr) return;
  for (std::uint32_t& id : move->comment) {
    store.Release(id);
    id = 0;
  }
}

MoveRecord* SetMoveComment(MoveRecord* move, CommentStore& store, const char* text, int index,
                           bool append) {
  if (move == nullptr || index < 0 || index >= kCommentSetCount) return nullptr;
  std::uint32_t& id = move->comment[index];
  if (text == nullptr) {
    if (!append) {
      store.Release(id);
      id = 0;
    }
    return move;
  }
  try {
    // The new text is stored before the old one is released, because old points into the store and
    // a failed Add must leave the comment as it was. Appending "b" to "a" gives "a\r\nb".
    const char* old = append ? store.Text(id) : nullptr;
    std::uint32_t fresh =
        old != nullptr ? store.Add(std::string(old) + "\r\n" + text) : store.Add(text);
    store.Release(id);
    id = fresh;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return move;
}

const char* MoveComment(const MoveRecord* move, const CommentStore& store, int index) {
  if (move == nullptr || index < 0 || index >= kCommentSetCount) return nullptr;
  return store.Text(move->comment[index]);
}

}  // namespace qv
