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

}  // namespace qv
