// The skin's MainPage.ini as the root menu and the start page read it: the
// [global] colours, offsets and window area, the online texts and "Join", and
// the [startroom] buttons and circles (radii, angles and the room centre
// place every button), laid out for the small and the large window, stepped
// with the pointer over them and drawn into the recording device.
#include <cmath>
#include <string>

#include "anim3d/menu_input.h"
#include "anim3d/menu_services.h"
#include "anim3d/root_menu.h"
#include "anim3d/start_page.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "render3d/render_device.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::FuzzTempFolder::Write("MenuData/MainPage.ini", data, size);
  static const bool ready = [] {
    qv::Menu3DServices& s = qv::TheMenu3DServices();
    s.menuDataFolder = [] { return qv::FuzzTempFolder::Path() + "/MenuData"; };
    s.hasBoardView = [] { return true; };
    s.windowSlotShown = [](int slot) { return slot == 2; };
    return true;
  }();
  (void)ready;
  const bool large = size % 2 == 1;
  const int width = large ? 1024 : 512, height = large ? 700 : 512;
  qv::TheMenu3DServices().mainWindowFrame = [width, height](qv::MenuRect& frame) {
    frame = {0, 0, width, height};
    return true;
  };
  qv::TheMenu3DServices().workArea = [] { return qv::MenuRect{0, 0, 1024, 768}; };
  qv::SetLargeWindowMode(large);
  qv::sMenu* root = qv::CreateRootMenu(qv::kMenuModeStart, width, height);
  qv::sPageMain* page = root->StartPage();
  FuzzCheck(page != nullptr);
  page->Message(qv::kMsgButtonPressed, qv::kMainPlayId + static_cast<std::uint32_t>(size % 3), 0);
  for (qv::sCircleButton* button : page->playGroup->buttons) {
    FuzzCheck(!std::isnan(button->x) && !std::isnan(button->y));
    button->SetFocus(true);
  }
  for (int i = 0; i < 4; ++i) {
    qv::TheMenuInput().Update(0.1f);
    root->Action(0.1f);
  }
  root->SetOnlineText(2, "online");
  root->SetOnlineText(3, "second");
  qv::r3d::RecordingDevice device;
  qv::r3d::Camera camera;
  camera.viewWidth = width;
  camera.viewHeight = height;
  root->DrawBackground(device, camera);
  root->Draw(device, camera);
  qv::DestroyRootMenu();
  return 0;
}
