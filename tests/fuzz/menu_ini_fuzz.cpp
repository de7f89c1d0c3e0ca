// The skin's MainPage.ini as the 3D menus read it: numbers, colours and
// picture names of buttons, texts, pictures and rotating pictures, which are
// then drawn into the recording device; round buttons with their
// descriptions, and a clock. The folder holds one good picture,
// "Back.tga" (32 x 16), so that a name may find its file.
#include <cmath>
#include <string>

#include "anim3d/circle_button.h"
#include "anim3d/menu_ini.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "render3d/render_device.h"
#include "render3d/tga_image.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    qv::FuzzTempFolder::Write("MenuData/Back.tga",
                              qv::WriteTga(qv::MakeTgaImage(32, 16, 0x808080FF)));
    return true;
  }();
  (void)ready;
  qv::FuzzTempFolder::Write("MenuData/MainPage.ini", data, size);
  const qv::MenuIni ini(qv::FuzzTempFolder::Path() + "/MenuData");

  qv::sMenuItem root(nullptr, "root", 1);
  root.alpha = 1;
  qv::sButton* join = qv::ReadPushButton(&root, ini, "global", "Join", 2);
  qv::sStaticText* texts[3] = {};
  qv::ReadTextSeries(&root, texts, 3, ini, "global", "OnlineText", 3);
  qv::sStaticBitmap* back = qv::ReadMenuBitmap(&root, ini, "startroom", "BackGround");
  qv::sRotationBitmap* hand = qv::ReadRotatingBitmap(&root, ini, "clock", "Hand");
  qv::sCircleButton* round[2] = {};
  qv::ReadCircleButtonSeries(&root, round, 2, ini, "global", "Play", 10);
  for (const qv::sCircleButton* button : round)
    FuzzCheck(button->Description().size() <= qv::kDescriptionMax);
  qv::sClockGroup* clock = new qv::sClockGroup(&root, "clock", 20, ini, "clock", "Clock");
  clock->SetTime(ini.Int("clock", "time"));
  clock->Action(0.1f);
  back->fillMode = static_cast<int>(size % 9);
  join->fillMode = static_cast<int>(size / 9 % 9);
  hand->SetAngle(ini.Float("clock", "angle"));
  for (qv::sStaticText* text : texts)
    FuzzCheck(!(text->alpha < 0) && !(text->alpha > 1));
  const std::string desc = ini.Text("global", "Desc-", "Play0");
  FuzzCheck(desc.size() <= 4 * qv::kMenuTextMax);
  FuzzCheck(qv::CutUtf8(desc, 31).size() <= 31);
  (void)qv::DescAlignOf(ini.Text("global", "DescAlign-", "Play0"));
  (void)ini.GlobalInt("WinMoveX1");

  qv::r3d::RecordingDevice device;
  qv::r3d::Camera camera;
  camera.viewHeight = 448;
  root.Draw(device, camera);
  // Mode 6 draws at most 256 right halves.
  FuzzCheck(device.quads.size() <= 2 * 300);
  return 0;
}
