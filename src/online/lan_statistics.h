// The LAN player's statistics as the user's record keeps them between
// sessions. The record holds nine rating blocks: five of the online service,
// then four of LAN play (bullet, blitz, standard, variants); each keeps a
// rating and six result counters, and the variants block also the three
// result bytes (wins, losses, draws) of each of the sixteen variants. The
// lobby carries the same numbers in the player's `PlayerInfoRecord`, whose
// first four rows are read from those blocks when a session is set up and
// written back after each rated game, so that a LAN rating goes on from
// where the last session left it.
#pragma once

#include "app/users.h"
#include "online/front/session_records.h"

namespace qv {

inline constexpr int kLanRatingBlock = 5;  // the first LAN block of the nine
inline constexpr int kLanRatingBlocks = 4;
inline constexpr int kServiceRatingBlocks = 5;

// The LAN blocks as the lobby's record (ratings and counters held to 16 bits).
PlayerInfoRecord LanStatisticsOf(const UserRecord& user);
// The record's four rows and variant bytes into the LAN blocks; a rating
// above the best so far also becomes the best.
void StoreLanStatistics(UserRecord& user, const PlayerInfoRecord& record);
// The online service's stored record of the user into the five service
// blocks (its five rows, the variant bytes into the variants block), as the
// LAN rows go into theirs; a row the service has not rated yet (0) keeps the
// block's rating.
void StoreServiceStatistics(UserRecord& user, const PlayerInfoRecord& record);

}  // namespace qv
