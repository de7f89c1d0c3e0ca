/*
 * Answers each personality request without reading anything: no name yields a personality, freeing
 * does nothing, and kind and contempt are 0 whatever pointer comes in.
 */
#include "game/players/personality.h"

namespace qv {

Personality* ReadPersonality(const std::string& /*name*/) {
  return nullptr;
}

void FreePersonality(Personality* /*personality*/) {}

bool SelectPersonalityBook(Personality* personality, int /*bookSlot*/) {
  return personality != nullptr;
}

int PersonalityKind(const Personality* /*personality*/) {
  return 0;
}

int PersonalityContemptForDraw(const Personality* /*personality*/) {
  return 0;
}

}  // namespace qv
