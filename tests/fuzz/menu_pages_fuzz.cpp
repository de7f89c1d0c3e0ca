// The rooms' menu pages built from the skin's MainPage.ini: the navigation
// bar with its shortcut bar (the start choice and the room from the bytes'
// size), its arrows pressed and its animations run, the lobby sets rebuilt,
// and the kids room's overlays with a board view and a game; then all drawn
// into the recording device. The folder holds one good picture, "Back.tga".
#include <optional>
#include <string>

#include "anim3d/kids_page.h"
#include "anim3d/nav_page.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "render3d/render_device.h"
#include "render3d/tga_image.h"

namespace {

// The root menu as the pages see it.
class Root : public qv::sMenuItem, public qv::MenuPageHost {
 public:
  Root() : qv::sMenuItem(nullptr, "root", 1) { alpha = 1; }
  qv::sMenuItem* RootItem() override { return this; }
  void RequestLobbyChoice(int choice) override { request = choice; }
  void SetHoverFlag(bool) override {}
  int StartIndex() const override { return index; }
  void SetStartIndex(int i) override { index = i; }
  int StartGroup() const override { return group; }
  void SetStartGroup(int g) override { group = g; }
  int LobbyChoiceOf(int k) const override { return k >= 0 && k < 16 ? k : -1; }
  void DrawDescriptionBox(qv::r3d::RenderDevice&, const qv::r3d::Camera&, float, float,
                          const std::string&, int) override {}
  int Message(std::uint32_t code, std::uint32_t id, int argument) override {
    return page != nullptr ? page->Message(code, id, argument) : 0;
  }
  qv::sNavigationPage* page = nullptr;
  int request = -1, index = 0, group = 0;
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    qv::FuzzTempFolder::Write("MenuData/Back.tga",
                              qv::WriteTga(qv::MakeTgaImage(32, 16, 0x808080FF)));
    return true;
  }();
  (void)ready;
  qv::FuzzTempFolder::Write("MenuData/MainPage.ini", data, size);
  const qv::MenuIni ini(qv::FuzzTempFolder::Path() + "/MenuData");

  const int rooms[] = {1, 2, 11, 16};
  qv::MenuPageServices& services = qv::PageServices();
  services = {};
  services.currentRoom = [room = rooms[size % 4]] { return room; };
  services.isWindowSlotShown = [](int) { return true; };
  services.boardActive = [] { return true; };
  services.hasBoardView = [] { return true; };
  qv::TeachModeValues teach = qv::kTeachModeAllOff;
  services.teachMode = [&teach] { return teach; };
  services.gameStatus = [size] {
    qv::GameStatusView game;
    game.clockSeconds = static_cast<int>(size * 977) - 4000;
    game.whiteToMove = size % 2 == 0;
    game.white.name = "White";
    return std::optional<qv::GameStatusView>(game);
  };

  Root root;
  root.index = static_cast<int>(size % 17) - 1;
  root.page = qv::CreateNavigationPage(root, ini);
  qv::sKidsPage* kids = qv::CreateKidsPage(root, ini);
  kids->Activate();
  kids->Layout(640, 448);
  root.page->Show(qv::kNavigationBar);
  root.page->Show(qv::kShortcutBar);
  root.page->LayoutShortcuts(640, 448);
  for (std::uint32_t id : {qv::kNavArrowRightId, qv::kNavArrowLeftId, qv::kNavArrowUpId,
                           qv::kNavArrowUpId, qv::kNavArrowLeftId}) {
    root.page->Message(qv::kMsgButtonPressed, id, 0);
    for (int i = 0; i < 12; ++i)
      root.Action(0.02f);
  }
  root.page->RebuildLobbyShortcuts(static_cast<int>(size % 3));
  root.Action(0.02f);

  qv::r3d::RecordingDevice device;
  qv::r3d::Camera camera;
  camera.viewHeight = 448;
  root.Draw(device, camera);
  FuzzCheck(kids->gameStatusGroup->playerName.size() <= qv::kPlayerNameMax);
  for (const std::string& text : root.page->iconDescriptions)
    FuzzCheck(text.size() <= 31);
  services = {};
  return 0;
}
