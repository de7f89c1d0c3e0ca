// The ladders' wiring into the program: the ladder windows' requests
// through the web client, the server's clock from their answers, and the
// online room's Create New Ladder command. InstallLadders is called once at
// start-up.
#pragma once

namespace qv {

void InstallLadders();
// The room command: the local experience check (50 rated online games and a
// rating of 1200, unless everything is unlocked), then the wizard, modal.
void RunCreateLadderWizard();
// What creating a ladder or a tournament asks: 50 rated online games and a
// rating of 1200, unless everything is unlocked.
bool EnoughCreatorExperience();

}  // namespace qv
