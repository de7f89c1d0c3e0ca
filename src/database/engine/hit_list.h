// The game list's map from list rows to game numbers: either every game of
// the database in order (no buffer), or the games a search found. The search
// runner's thread appends to it while the main thread reads the rows found so
// far, so every access takes the list's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace qv::db {

class HitList {
 public:
  // No buffer: every game of a database of total games, in order.
  void Reset(std::uint32_t total);
  // A buffer holding 1 .. count; capacity, total, rows and last game := count.
  bool All(std::uint32_t count);
  // A buffer holding the games in this order (a sorted list, or the hits of
  // a search that ended); capacity, rows and last game follow it, total stays.
  void Assign(std::vector<std::uint32_t> games);
  // The games of the buffer in row order; empty without one.
  std::vector<std::uint32_t> Games() const;

  // Row count, and the game number of a row (from 0): row + 1 without a
  // buffer, 1 for a row past the end.
  std::uint32_t Count() const;
  std::uint32_t Game(std::uint32_t row) const;

  bool HasBuffer() const;
  std::uint32_t Capacity() const;  // entries the buffer holds, 0 without one
  std::uint32_t Total() const;     // the games of the database
  std::uint32_t LastGame() const;  // the last game the running search reported

  // For the search runner. Begin: no rows; a list without a buffer gets one
  // of initial entries. Append adds a found game while there is room.
  void BeginSearch(std::uint32_t initial);
  bool Append(std::uint32_t game);
  void SetLastGame(std::uint32_t game);
  void Grow(std::uint32_t entries);

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint32_t> games_;
  bool buffered_ = false;
  std::uint32_t capacity_ = 0;
  std::uint32_t rows_ = 0;
  std::uint32_t total_ = 0;
  std::uint32_t lastGame_ = 0;
};

// The list's operations under their usual names.
inline bool HitListReset(HitList& list, std::uint32_t total) {
  list.Reset(total);
  return true;
}
inline bool HitListAll(HitList& list, std::uint32_t count) {
  return list.All(count);
}
inline std::uint32_t HitListCount(const HitList& list) {
  return list.Count();
}
inline std::uint32_t HitListGame(const HitList& list, std::uint32_t row) {
  return list.Game(row);
}

}  // namespace qv::db
