// The scene file of a board-set pack (DAT/<pack>.dat) as the flat board reads
// it: the bytes go through ReadSceneFile and, as a set, through LoadFlatSetLook,
// which also decodes the pictures of the materials.
#include <string>

#include "board/flat_display_board.h"
#include "board/scene_file.h"
#include "fuzz_entry.h"
#include "gui_fuzz_support.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureGuiApplication();
  const std::string bytes(FuzzText(data, size));
  qv::SceneFile scene;
  std::string error;
  if (qv::ReadSceneFile(bytes, scene, &error)) {
    // A scene that reads writes back as the same bytes.
    FuzzCheck(qv::HasSceneMagic(bytes));
    FuzzCheck(qv::WriteSceneFile(scene) == bytes);
  } else {
    FuzzCheck(!error.empty());
  }
  qv::FlatSetLook look;
  qv::LoadFlatSetLook(bytes, look, &error);
  return 0;
}
