#include "database/ui/install_database_room.h"

namespace qv {

void InstallDatabaseRoom() {}

}  // namespace qv
