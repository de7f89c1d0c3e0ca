// The correspondence games' wiring into the program: the pages' requests
// through the web client, the game on the board (opened from the host's
// moves, its move submitted through the outbox), and the game code's and
// panels' hooks for it. InstallCorrespondence is called once at start-up.
#pragma once

#include <string>

namespace qv {

struct CCGameRecord;

void InstallCorrespondence();

// Opens the game on the board from the host's moves; a game whose moves do
// not all replay is refused with a message.
void OpenCCGame(const CCGameRecord& record);
// Submit Move: the move past the loaded position goes to the outbox.
void SubmitCCMove();
// Sends what the outbox holds when it is due (the pump's timer calls it).
void PumpCCOutbox();

}  // namespace qv
