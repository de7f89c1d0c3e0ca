// A skin as the skin loader reads it: the skin main ini and up to six control
// files in one input, cut by the part separator (gui_fuzz_support.h). The main
// ini lands in <data>/Skin/T_skin.ini, the control files in <data>/Skin/T/ as
// c1.ini .. c6.ini, which the main ini names ("button=T\c1.ini"); the skin
// folder also holds a few bitmaps and both resource libraries, so that names
// in the files can find something.
#include <string>

#include "app/app_state.h"
#include "fuzz_entry.h"
#include "gui/skin/control_skin.h"
#include "gui/skin/gui_skin.h"
#include "gui/skin/skin_files.h"
#include "gui_fuzz_support.h"

namespace {

constexpr std::size_t kControlFiles = 6;

// The program folder with its skin folder, made once per process.
const std::string& SkinRoot() {
  static const std::string skin = [] {
    qv::fuzz::EnsureGuiApplication();
    const std::string root = qv::fuzz::ScratchFolder("skin");
    const std::string skinFolder = root + "/Data/Skin";
    qv::fuzz::MakeFolder(skinFolder + "/T/bmp");
    qv::fuzz::MakeFolder(skinFolder + "/T/MenuData");
    const std::string bitmap = qv::fuzz::TinyBitmap();
    qv::fuzz::WriteFile(skinFolder + "/T/bmp/b.bmp", bitmap);
    qv::fuzz::WriteFile(skinFolder + "/T/preview.bmp", bitmap);
    for (const char* name : {"wnd", "bnd", "wnu", "bnu", "led_off", "led_on"})
      qv::fuzz::WriteFile(skinFolder + "/T/MenuData/" + name + ".bmp", bitmap);
    qv::fuzz::WriteFile(skinFolder + "/T/gui.idx", "30390=b.bmp\n");
    qv::fuzz::WriteFile(skinFolder + "/T/qv256.idx", "1=b.bmp\n");
    qv::fuzz::WriteFile(skinFolder + "/T/b.bmp", bitmap);
    if (qv::CreateAppState(root) != 1) std::abort();
    return qv::SkinFolder();
  }();
  return skin;
}

struct Loader {
  const char* key;
  void (*load)();
};

qv::WindowSkinDefaults g_windows;
qv::ControlSkinData g_controls;

const Loader kLoaders[] = {
    {"thick_frame",
     [] { qv::LoadFrameSkin(qv::SkinFilePath("thick_frame"), g_windows.frames[0]); }},
    {"app_frame", [] { qv::LoadMainFrameSkin(g_windows.mainFrame); }},
    {"menu", [] { qv::LoadMenuSkin(g_windows.menu); }},
    {"status_bar", [] { qv::LoadStatusBarSkin(g_windows.statusBar, nullptr); }},
    {"captured_pieces", [] { qv::LoadCapturedPiecesSkin(g_windows.capturedPieces); }},
    {"MenuData",
     [] {
       qv::LoadKnightBitmaps(g_windows.knights);
       qv::LoadLedBitmaps(g_windows.leds);
     }},
    {"global",
     [] {
       qv::LoadPanelColors(g_windows.panel);
       qv::LoadBorderColors(g_controls);
     }},
    {"static", [] { qv::LoadStaticSkin(g_controls); }},
    {"button", [] { qv::LoadButtonSkin(g_controls); }},
    {"scroll", [] { qv::LoadScrollSkin(g_controls); }},
    {"edit", [] { qv::LoadEditSkin(g_controls); }},
    {"list_box", [] { qv::LoadListBoxSkin(g_controls); }},
    {"list_view", [] { qv::LoadListViewSkin(g_controls); }},
    {"tree_view", [] { qv::LoadTreeViewSkin(g_controls); }},
    {"control_header", [] { qv::LoadHeaderSkin(g_controls); }},
    {"tab", [] { qv::LoadTabSkin(g_controls); }},
    {"track_bar", [] { qv::LoadTrackBarSkin(g_controls); }},
    {"combo_box", [] { qv::LoadComboBoxSkin(g_controls); }},
    {"splitter", [] { qv::LoadSplitterSkin(g_controls); }},
    {"QV256Data", [] { qv::LoadQV256Bitmap("b"); }},
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string& skin = SkinRoot();
  const std::vector<std::string_view> parts =
      qv::fuzz::SplitParts(FuzzText(data, size), kControlFiles + 1);
  const std::string mainIni = skin + "/T_skin.ini";
  qv::fuzz::WritePart(mainIni, parts, 0);
  for (std::size_t i = 1; i <= kControlFiles; ++i)
    qv::fuzz::WritePart(skin + "/T/c" + std::to_string(i) + ".ini", parts, i);

  qv::SetSkinMainIni("");
  qv::SetSkinMainIni(mainIni);
  // The loaders of the files the main ini names: a loader whose file is not
  // named reads nothing but defaults, and every missing key costs a scan of
  // the skin folder, which would slow the campaign for nothing.
  for (const Loader& loader : kLoaders) {
    if (qv::SkinConfigFileName(loader.key) != "none.ini") loader.load();
  }
  qv::ReadSkinProperty("T_skin.ini", "name");
  qv::ReadSkinProperty("T_skin.ini", "previewbmp");
  return 0;
}
