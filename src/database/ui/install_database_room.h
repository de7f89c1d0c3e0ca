// The database room on the shell: room 8's enter and leave steps, the
// database window and its pages, and the start-up hooks of the database.
#pragma once

namespace qv {

void InstallDatabaseRoom();

}  // namespace qv
