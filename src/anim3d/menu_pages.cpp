// The root menu's way to the room pages.
#include "anim3d/menu_pages.h"

#include "anim3d/kids_page.h"
#include "anim3d/nav_page.h"
#include "anim3d/root_menu.h"

namespace qv {

sNavigationPageBase* CreateNavigationPage(sMenu* root) {
  return CreateNavigationPage(root->PageHost(), root->Ini());
}

sKidsPageBase* CreateKidsPage(sMenu* root) {
  return CreateKidsPage(root->PageHost(), root->Ini());
}

}  // namespace qv
