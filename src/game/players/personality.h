// Computer personalities as the player slots use them. Until the personality
// files land no personality can be read.
#pragma once

#include <string>

namespace qv {

struct Personality;

constexpr const char* kDefaultPersonalityName = "Quorvane";

// The personality of that name, or null when it cannot be read.
Personality* ReadPersonality(const std::string& name);
void FreePersonality(Personality* personality);
// Makes the personality's opening book current in the book slot (2 White,
// 1 Black); true on success.
bool SelectPersonalityBook(Personality* personality, int bookSlot);

}  // namespace qv
