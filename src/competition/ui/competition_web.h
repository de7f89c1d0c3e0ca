// What the competition windows' wiring to the web client shares: the
// server's clock, learnt from the first field of the host's answers, an
// answer handed to a window's callback, and a notice for the user.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "online/front/web_client.h"

namespace qv {

// The players a ladder or tournament game's session holds, spectators
// included.
inline constexpr int kMaxSessionPlayers = 16;

// The server's clock in seconds.
std::int64_t CompetitionServerNow();
// The answer's text to done; a leading time sets the server's clock.
WebClient::Callback DeliverCompetitionAnswer(std::function<void(const std::string&)> done);
// The rated online games of the user's record over every category (the
// experience the create checks ask for); bestRating, when given, takes the
// best category's rating.
int OwnOnlineRatedGames(int* bestRating);
// The competition front's message box, else the status bar.
void ShowCompetitionMessage(const std::string& text);

}  // namespace qv
