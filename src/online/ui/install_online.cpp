#include "online/ui/install_online.h"

#include "online/ui/lan_play.h"
#include "online/ui/online_rooms.h"

namespace qv {

void InstallOnline() {
  InstallLanPlay();
  InstallOnlineRooms();
}

}  // namespace qv
