// The personality records of a game's player slots: read by name from the
// personalities folder into a record the slot owns, freed with the slot.
#pragma once

#include <string>

#include "game/personality.h"

namespace qv {

constexpr const char* kDefaultPersonalityName = "Quorvane";

// The personality of that name from the personalities folder, with the
// rating this machine shows, or null when it cannot be read. The caller owns
// the record and gives it back with FreePersonality.
Personality* ReadPersonality(const std::string& name);
void FreePersonality(Personality* personality);
// Makes the personality's opening book current in the book slot (2 White,
// 1 Black). True when the personality exists; which book loaded is the
// opening-book module's concern.
bool SelectPersonalityBook(Personality* personality, int bookSlot);

}  // namespace qv
