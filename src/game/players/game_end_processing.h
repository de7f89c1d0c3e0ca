// What happens to a finished game besides its result box: the user record's
// counters against personalities and the rated-game processing. Until those
// land nothing handles a game.
#pragma once

namespace qv {

struct GameRecord;

// True when it handled the game (its own result display included).
bool UpdatePlayerRecordAfterGame(GameRecord* game);
bool IsEvaluatedGame(GameRecord* game);
void EndOfGame(GameRecord* game, int option, int code);

}  // namespace qv
