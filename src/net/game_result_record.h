// The outcome of one game as each of its players reports it to the game
// server (the GAMERESULT payload): four values for the whole game and one
// entry per player, a name and four values. What the values mean belongs to
// the game; the server only compares the reports.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

inline constexpr int kMaxResultEntries = 100;

struct GameResultEntry {
  std::array<char, 16> name{};  // zero-filled, at most 15 characters
  std::array<std::uint32_t, 4> values{};

  void SetName(std::string_view text);
  std::string_view Name() const;
};

struct GameResultRecord {
  std::array<std::uint32_t, 4> globals{};
  std::uint16_t count = 0;
  std::array<GameResultEntry, kMaxResultEntries> entries{};

  void Clear();
  void Copy(const GameResultRecord& other);
  // Refused when the record holds 100 entries.
  bool Add(const GameResultEntry& entry);
  // None unless the index is below the count.
  const GameResultEntry* Get(int index) const;
  int FindByName(std::string_view text) const;
  // Two different records of the same game: equal counts and global values,
  // and every entry of this one found by name in the other with equal first
  // and fourth values and second and third values at most 2 apart.
  bool Matches(const GameResultRecord& other) const;
};

}  // namespace qv
