// Computer personalities as the player slots use them. Until the personality
// files land no personality can be read.
#pragma once

#include <string>

namespace qv {

struct Personality;

constexpr const char* kDefaultPersonalityName = "Quorvane";
constexpr int kKindXboardEngine = 178;  // an imported engine program

// The personality of that name, or null when it cannot be read.
Personality* ReadPersonality(const std::string& name);
void FreePersonality(Personality* personality);
// Makes the personality's opening book current in the book slot (2 White,
// 1 Black); true on success.
bool SelectPersonalityBook(Personality* personality, int bookSlot);
// The personality's kind (129 famous player, 132 custom, 178 imported engine,
// 179 fictional) and its contempt for a draw in centipawns; 0 for null.
int PersonalityKind(const Personality* personality);
int PersonalityContemptForDraw(const Personality* personality);

}  // namespace qv
