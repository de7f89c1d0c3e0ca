#include "online/ui/install_online.h"

#include "online/ui/lan_play.h"

namespace qv {

void InstallOnline() {
  InstallLanPlay();
}

}  // namespace qv
