#include "game/players/personality.h"

#include <memory>
#include <new>

#include "app/app_state.h"

namespace qv {

Personality* ReadPersonality(const std::string& name) {
  std::unique_ptr<Personality> record(new (std::nothrow) Personality);
  if (!record) return nullptr;
  if (!ReadPersonality(PersonalitiesFolder(), name, *record, CpuBenchmarkScore())) return nullptr;
  return record.release();
}

void FreePersonality(Personality* personality) {
  delete personality;
}

bool SelectPersonalityBook(Personality* personality, int bookSlot) {
  if (personality == nullptr) return false;
  // The opening-book module installs no loader yet: the record only gets its
  // default book name.
  SelectPersonalityBook(personality, bookSlot, OpeningBooksFolder(), OpeningBookCalls{});
  return true;
}

}  // namespace qv
