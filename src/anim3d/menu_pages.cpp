// The room pages until they are built: a bare navigation page (no bar, no
// shortcuts) in every room and no kids page.
#include "anim3d/menu_pages.h"

#include "anim3d/root_menu.h"

namespace qv {

sNavigationPageBase* CreateNavigationPage(sMenu* root) {
  auto* page = new sNavigationPageBase(root, nullptr, kNavigationPageId);
  page->state = kItemInactive;
  return page;
}

sKidsPageBase* CreateKidsPage(sMenu* /*root*/) {
  return nullptr;
}

}  // namespace qv
