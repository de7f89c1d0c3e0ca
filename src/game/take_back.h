// Taking moves back out of a game: the clocks give the time back, the panels
// and the engines follow the game back. Main thread only.
#pragma once

namespace qv {

struct GameRecord;

// 0, or -1 when there is nothing to take back.
int TakeBackMove(GameRecord* game);
int TakeBackAndDeleteMove(GameRecord* game);
// The game menus' take-back, one of the two above: against the computer, once
// it has answered, its reply goes back with the person's move so that the
// person is to move again; otherwise one move goes back. 0, or -1 when there
// is nothing to take back.
int TakeBackTurn(GameRecord* game, int (*takeBack)(GameRecord*));

}  // namespace qv
