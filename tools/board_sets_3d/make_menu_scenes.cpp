// make_menu_scenes <program folder> <skin name>...: writes the start page's
// 3D scene menu (menu_scene.h) into <program folder>/Data/DAT/MENU3D (beside
// the board sets, where the menu looks when a skin has none) and into
// <program folder>/Data/Skin/<skin name>/MenuData/MENU3D for each skin named.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "menu_scene.h"

namespace fs = std::filesystem;

namespace {

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The entry plays slower than stored, the groups open briskly.
constexpr char kSpeeds[] =
    "EnterMenu 0.8\n"
    "Open_1 1.5\nClose_1 1.5\nOpen_2 1.5\nClose_2 1.5\nOpen_3 1.5\nClose_3 1.5\n";

bool WriteMenu(const fs::path& folder, const qv::sets3d::MenuScene& built,
               const std::string& bytes) {
  bool ok = WriteFile(folder / "menu.dat", bytes) && WriteFile(folder / "menu.spd", kSpeeds);
  for (const auto& [name, picture] : built.textures)
    ok = ok && WriteFile(folder / "Tex" / name, picture);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_menu_scenes <program folder> <skin name>...\n");
    return 2;
  }
  const qv::sets3d::MenuScene built = qv::sets3d::BuildMenuScene();
  const std::string bytes = qv::WriteSceneFile(built.scene);
  qv::SceneFile check;
  std::string error;
  if (bytes.empty() || !qv::ReadSceneFile(bytes, check, &error)) {
    std::fprintf(stderr, "the menu scene does not hold together: %s\n", error.c_str());
    return 1;
  }
  const fs::path program(argv[1]);
  bool ok = WriteMenu(program / "Data" / "DAT" / "MENU3D", built, bytes);
  for (int i = 2; i < argc; ++i)
    ok = ok && WriteMenu(program / "Data" / "Skin" / argv[i] / "MenuData" / "MENU3D", built, bytes);
  return ok ? 0 : 1;
}
