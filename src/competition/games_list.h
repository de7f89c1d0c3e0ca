// What the Online Games page shows of a listed session and what it lets the
// user do with it: the six column texts, and who may join or watch. Pure:
// the page hands in the row and what it knows of the own player and session.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "competition/session_row.h"

namespace qv {

// A listed session as the page keeps it: the row and the two values read
// from the lobby's parameters when needed.
struct ListedSession {
  SessionRow row;
  bool inProgress = false;  // a game is being played in it
  bool isOpen = true;       // it takes visitors
};

// The "Game type" column: lesson, tournament, ladder, simul, variant, else
// the category with "Rated" or "Unrated". The tournament and ladder names
// are handed in (empty when not listed).
std::string GameTypeText(const SessionRow& row, const std::string& competitionName);

inline constexpr int kGameListColumns = 6;
// White, its rating, Black, its rating, game type, time settings (the
// time control in words, by the first kind bit set: minutes per game,
// Fischer, hourglass, seconds per move, moves in minutes; none "Infinite").
std::array<std::string, kGameListColumns> GameListTexts(const SessionRow& row,
                                                        const std::string& competitionName);

// What the page knows beside the row.
struct JoinContext {
  bool ownSession = false;  // ready for online play and the row is the active session
  int ratingCheck = 0;      // CheckChallengeRating of the row
  bool scheduledTournamentSession = false;
};
// The Join button and the context menu's join item.
bool CanJoinSession(const ListedSession& listed, const JoinContext& context);
// The Watch button and the context menu's view item.
bool CanWatchSession(const ListedSession& listed, const JoinContext& context);
// A row neither joinable, nor watchable, nor the own one is drawn greyed
// (the colour rule leaves out the tournament and player-count checks).
bool SessionRowGreyed(const ListedSession& listed, const JoinContext& context);

}  // namespace qv
