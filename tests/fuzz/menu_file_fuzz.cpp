// The rooms' menu file (Data/Menus/menus.txt) as the start-up reads it, and
// the play rooms' menus and accelerator table built from what it read.
#include <QApplication>
#include <QMenu>
#include <memory>
#include <string>

#include "fuzz_entry.h"
#include "shell/room_menus.h"

namespace {

// The menus are widgets: one application for the process, on the offscreen
// platform.
void SetUpApplication() {
  static QApplication* const app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_menu_file";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)app;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  SetUpApplication();
  std::string error;
  if (!qv::ParseMenuResources(FuzzText(data, size), &error)) {
    FuzzCheck(error.rfind("line ", 0) == 0);
    return 0;
  }
  for (int id : {qv::kGameRoomMenu, qv::kSetUpRoomMenu}) {
    std::unique_ptr<QMenu> menu(qv::LoadRoomMenu(id));
    if (menu == nullptr) continue;
    qv::FindMenuCommand(menu.get(), 40007);
    qv::MenuCommandState(menu.get(), 40011);
  }
  qv::LoadRoomAccelerators(qv::kPlayRoomAccelerators);
  qv::FreeMenuResources();
  return 0;
}
