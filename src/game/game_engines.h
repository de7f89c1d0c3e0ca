// Starting, pausing and stopping the engines of a game's players (and of its
// mentor), and setting them up again after the game went back. Main thread
// only.
#pragma once

namespace qv {

struct GameRecord;

// 1 when both player engines started (or were not needed), 0 when one failed.
int StartGameEngines(GameRecord* game);
void ActivateGame(GameRecord* game);
void ResumeGameEngines(GameRecord* game);
int StopGameEngines(GameRecord* game);
void StopPlayerEngines(GameRecord* game);

// The engines of White and Black (and a mentor showing lines) are forced and
// start over from the start position with the whole main line.
void SetUpEnginesFromMainLine(GameRecord* game);

}  // namespace qv
