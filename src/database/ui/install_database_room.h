// The database room on the shell: room 8's enter and leave steps, the
// database window and its pages, and the start-up hooks of the database.
#pragma once

namespace qv {

void InstallDatabaseRoom();
// The room's engine calls on the game store (InstallDatabaseRoom makes them).
void InstallDatabaseStore();

}  // namespace qv
