// The chess variant of a network game session: the game rules the session's
// description carries (the variant type and the six turn counters of the
// two-moves-a-turn and progressive variants), their taking over when the
// session's game begins, and what a player's board and status line show at
// that start.
#pragma once

#include <functional>

#include "app/settings.h"
#include "online/front/session_records.h"

namespace qv {

// The rules the chess model plays now: the variant type and its running
// turn counters (variant1 sequence length, variant2 moves made in the
// sequence, variant3 the sequence's side, variant4 moves made in the turn,
// variant5 turns cut short by a check, variant6 the single-move first turn
// still to come).
SessionGameRules CurrentSessionGameRules();

// The session's game begins with this variant type (out of range: standard
// chess) and a fresh variant state; a game under way (a watcher's) also
// takes the running counters.
void BeginSessionVariant(int type, const SessionGameRules* running);

// Types 1 to 5 start from a shuffled board that the host draws.
bool IsShuffleVariant(int type);

// Gives a session's start board the chess model's draw for the current
// variant type (types 1 to 5); other types leave it as it is.
void DrawSessionStartBoard(std::array<std::uint8_t, kSessionTableSize>& table);

// The coach overlay a player's board takes as a Kriegspiel or shuffled-start
// game begins: the player's own captures marked (for Black when
// localPlaysBlack), every other help off.
TeachModeSettings CaptureOverlay(bool localPlaysBlack);

// What a player (not a watcher) is shown as the session's game of the
// current variant begins: the capture overlay through setCoachOverlay
// (types 1 to 5 and Kriegspiel), and in a progressive game the first
// sequence's "1 move to go" on status line 1 (through the variants' status
// line slot). Other types show nothing.
void ShowSessionVariantStart(bool localPlaysBlack,
                             const std::function<void(const TeachModeSettings&)>& setCoachOverlay);

// What goes with a session's game at its end: the variant's rule state, the
// variant type itself unless a rematch is offered (the rematch plays the
// same variant), and status line 1.
void EndSessionVariant(bool rematchOffered);

// Makes every session description this program writes carry the chess
// model's rules (see CSessionInfo::Serialize) and, for a shuffle variant, the
// start board the host drew for it.
void UseChessModelSessionRules();

}  // namespace qv
