#include "game/players/personality.h"

namespace qv {

Personality* ReadPersonality(const std::string& /*name*/) {
  return nullptr;
}

void FreePersonality(Personality* /*personality*/) {}

bool SelectPersonalityBook(Personality* personality, int /*bookSlot*/) {
  return personality != nullptr;
}

}  // namespace qv
