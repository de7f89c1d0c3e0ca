/*
 * Keeps the list in one of two states, told apart by buffered_: without a buffer the rows are
 * computed, with one rows_ equals the size of games_. Reset returns to the first state; All,
 * Assign and BeginSearch enter the second. A search calls BeginSearch, then Append for its hits,
 * with Grow when Append refuses. The lock covers a single call, so a count read earlier may no
 * longer hold at the next call.
 */
#include "database/engine/hit_list.h"

#include <utility>

namespace qv::db {

void HitList::Reset(std::uint32_t total) {
  std::lock_guard lock(mutex_);
  games_.clear();
  // clear() alone would keep the storage of a large earlier list; this asks for it back.
  games_.shrink_to_fit();
  buffered_ = false;
  capacity_ = 0;
  rows_ = total_ = total;
  lastGame_ = 0;
}

bool HitList::All(std::uint32_t count) {
  std::lock_guard lock(mutex_);
  games_.resize(count);
  for (std::uint32_t i = 0; i < count; ++i)
    games_[i] = i + 1;
  buffered_ = true;
  capacity_ = total_ = rows_ = lastGame_ = count;
  return true;
}

void HitList::Assign(std::vector<std::uint32_t> games) {
  std::lock_guard lock(mutex_);
  games_ = std::move(games);
  buffered_ = true;
  capacity_ = rows_ = static_cast<std::uint32_t>(games_.size());
  lastGame_ = games_.empty() ? 0 : games_.back();
}

std::vector<std::uint32_t> HitList::Games() const {
  std::lock_guard lock(mutex_);
  if (!buffered_) return {};
  return std::vector<std::uint32_t>(games_.begin(), games_.begin() + rows_);
}

std::uint32_t HitList::Count() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

std::uint32_t HitList::Game(std::uint32_t row) const {
  std::lock_guard lock(mutex_);
  if (!buffered_) return row + 1;
  // A row number taken before BeginSearch emptied the list ends here, instead of reading past
  // games_.
  if (row >= rows_ || row >= games_.size()) return 1;
  return games_[row];
}

bool HitList::HasBuffer() const {
  std::lock_guard lock(mutex_);
  return buffered_;
}

std::uint32_t HitList::Capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

std::uint32_t HitList::Total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::uint32_t HitList::LastGame() const {
  std::lock_guard lock(mutex_);
  return lastGame_;
}

void HitList::BeginSearch(std::uint32_t initial) {
  std::lock_guard lock(mutex_);
  rows_ = 0;
  lastGame_ = 0;
  // A list that already has a buffer keeps its capacity_ and ignores initial: after Assign of 30
  // games, a search has room for 30 hits until Grow is called.
  if (!buffered_) {
    buffered_ = true;
    capacity_ = initial;
    games_.clear();
    games_.reserve(initial);
  }
  games_.clear();
}

bool HitList::Append(std::uint32_t game) {
  std::lock_guard lock(mutex_);
  // The limit is capacity_, not the vector's own. On false the game is not stored, so the caller
  // has to Grow and append it again.
  if (rows_ >= capacity_) return false;
  games_.push_back(game);
  rows_ = static_cast<std::uint32_t>(games_.size());
  return true;
}

void HitList::SetLastGame(std::uint32_t game) {
  std::lock_guard lock(mutex_);
  lastGame_ = game;
}

void HitList::Grow(std::uint32_t entries) {
  std::lock_guard lock(mutex_);
  capacity_ += entries;
  games_.reserve(capacity_);
}

}  // namespace qv::db
