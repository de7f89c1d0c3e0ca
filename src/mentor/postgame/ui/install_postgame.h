// The post-game analysis: fills the game-end hooks it serves.
#pragma once

namespace qv {

void InstallPostGame();

}  // namespace qv
