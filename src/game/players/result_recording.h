// Results of casual games against personalities in the user's record, and
// small questions about a finished game that other parts share.
#pragma once

#include <string_view>

namespace qv {

struct GameRecord;

// Which player of a game is recorded: 4 White, 3 Black.
constexpr int kRecordWhitePlayer = 4;
constexpr int kRecordBlackPlayer = 3;

// A game without a result, for which no outcome exists.
constexpr int kOutcomeUndecided = -1;

// 1 win, 0 loss, 2 draw for the player of that colour; a game without a
// result gives kOutcomeUndecided, any other result code (adjourned, aborted)
// is answered as it is.
int OutcomeForPlayer(int result, bool white);

// Records the game's result in the player's user record (the current record
// when the player is the current user, else the user's file). analyse shows
// the post-game analysis afterwards. 0 when the player has no user record.
int RecordResultVsPersonality(GameRecord* game, int side, int analyse);

// 1 win, -1 loss, 0 draw, 2 no decided result, for side 4 White or 3 Black.
int GameOutcomeForSide(const GameRecord* game, int side);

// The rooms where the blunder alert runs.
bool IsBlunderAlertRoom();

// The seconds shown by the 3D game-status clock of side 16 or 32: the time
// left for counting-down controls, the time used for the others.
int StatusClockSeconds(GameRecord* game, int side);

}  // namespace qv
