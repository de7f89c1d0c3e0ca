// Stepping through a game's moves: forward along the tree, to a ply, into a
// variation. The clocks, the panels and the engines follow. Main thread only.
#pragma once

namespace qv {

struct GameRecord;

// 0, or -1 when there is no next move. The second argument has no effect.
int ForwardMove(GameRecord* game, int spare, bool speak);
// The number of plies moved, 0 when already there, -1 when ply is beyond the line.
int GoToMove(GameRecord* game, int ply, bool notify);
int SelectVariation(GameRecord* game, int n);

}  // namespace qv
