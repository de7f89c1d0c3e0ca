/*
 * Runs the installers of the online features in turn, LAN play first, so that its network front
 * and session controller exist by the time the later ones run.
 */
#include "online/ui/install_online.h"

#include "online/ui/lan_play.h"
#include "online/ui/lesson_board.h"
#include "online/ui/online_account_dialogs.h"
#include "online/ui/online_login.h"
#include "online/ui/online_rooms.h"
#include "online/ui/variant_description_window.h"
#include "online/ui/web_bindings.h"

namespace qv {

void InstallOnline() {
  InstallLanPlay();
  InstallOnlineRooms();
  InstallWebClient();
  InstallOnlineService();
  InstallOnlineAccountDialogs();
  InstallLessonBoards();
  InstallVariantDescriptionWindow();
}

}  // namespace qv
