#include "drills/ui/puzzles/install_puzzle_room.h"

namespace qv {

void InstallPuzzleRoom() {}

}  // namespace qv
