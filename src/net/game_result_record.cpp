#include "net/game_result_record.h"

#include <algorithm>

namespace qv {

void GameResultEntry::SetName(std::string_view text) {
  name.fill('\0');
  std::copy_n(text.data(), std::min(text.size(), name.size() - 1), name.data());
}

std::string_view GameResultEntry::Name() const {
  std::size_t length = 0;
  while (length < name.size() && name[length] != '\0')
    ++length;
  return {name.data(), length};
}

void GameResultRecord::Clear() {
  *this = GameResultRecord();
}

void GameResultRecord::Copy(const GameResultRecord& other) {
  if (&other != this) *this = other;
}

bool GameResultRecord::Add(const GameResultEntry& entry) {
  if (count >= kMaxResultEntries) return false;
  entries[count] = entry;
  ++count;
  return true;
}

const GameResultEntry* GameResultRecord::Get(int index) const {
  return index >= 0 && index < count && index < kMaxResultEntries
             ? &entries[static_cast<std::size_t>(index)]
             : nullptr;
}

int GameResultRecord::FindByName(std::string_view text) const {
  int held = std::min<int>(count, kMaxResultEntries);
  for (int i = 0; i < held; ++i) {
    if (entries[static_cast<std::size_t>(i)].Name() == text) return i;
  }
  return -1;
}

bool GameResultRecord::Matches(const GameResultRecord& other) const {
  if (&other == this || count != other.count || count > kMaxResultEntries) return false;
  if (globals != other.globals) return false;
  auto near = [](std::uint32_t a, std::uint32_t b) { return (a > b ? a - b : b - a) <= 2; };
  for (int i = 0; i < count; ++i) {
    const GameResultEntry& mine = entries[static_cast<std::size_t>(i)];
    const int at = other.FindByName(mine.Name());
    if (at < 0) return false;
    const GameResultEntry& theirs = other.entries[static_cast<std::size_t>(at)];
    if (mine.values[0] != theirs.values[0] || mine.values[3] != theirs.values[3] ||
        !near(mine.values[1], theirs.values[1]) || !near(mine.values[2], theirs.values[2]))
      return false;
  }
  return true;
}

}  // namespace qv
