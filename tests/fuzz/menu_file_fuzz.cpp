// The rooms' menu file (Data/Menus/menus.txt) as the start-up reads it, and
// the play rooms' menus and accelerator table built from what it read.
#include <QApplication>
#include <QMenu>
#include <memory>
#include <string>

#include "fuzz_entry.h"
#include "fuzz_widget_app.h"
#include "shell/room_menus.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureWidgetApplication();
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
