// A temporary program folder with the program's own skins, portraits and
// personalities, for tests of the panels as the user sees them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/app_state.h"
#include "game/personality.h"
#include "gui/data/data_slots.h"
#include "gui/skin/gui_skin.h"

namespace qv::testing {

// Makes a folder from a mkdtemp pattern and copies the shipped skins and
// portrait archives into it. Answers the folder, empty when it could not be
// made.
inline std::string MakeShippedLookFolder(std::string pattern) {
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  namespace fs = std::filesystem;
  const fs::path data = fs::path(QV_SOURCE_DIR) / "data";
  fs::create_directories(pattern + "/Data");
  fs::create_directories(pattern + "/data");
  fs::copy(data / "Skin", pattern + "/Data/Skin", fs::copy_options::recursive);
  fs::copy(data / "tdata", pattern + "/data/tdata", fs::copy_options::recursive);
  return pattern;
}

// With the program state made in that folder: copies the shipped
// personalities, starts the skin and opens the portraits' slot. Answers
// false at the first step that fails.
inline bool OpenShippedLook() {
  namespace fs = std::filesystem;
  fs::create_directories(PersonalitiesFolder());
  fs::copy(fs::path(QV_SOURCE_DIR) / "data" / "Personalities", PersonalitiesFolder(),
           fs::copy_options::recursive);
  return InitGuiSkin() && OpenSkinResourceSlot() && OpenDataSlot("data\\tdata\\faces", 1) == 1;
}

}  // namespace qv::testing
