// A temporary program folder with the program's own skins, portraits and
// personalities, for tests of the panels as the user sees them.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "board/panels/panel_hooks.h"
#include "game/game_record.h"
#include "game/personality.h"
#include "gui/data/data_slots.h"
#include "gui/skin/gui_skin.h"
#include "gui/skin/skin_files.h"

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

// Seats the engine personality Orlin as Black, with the shipped personality
// file. Answers false when the file does not read.
inline bool SeatOrlinAsBlack(GameRecord* game) {
  auto orlin = std::make_unique<Personality>();
  if (!ReadPersonality(PersonalitiesFolder(), "Orlin", *orlin, 0)) return false;
  game->black.kind = kEnginePlayer;
  game->black.name = "Orlin";
  game->black.personality = orlin.release();
  return true;
}

// Undoes OpenShippedLook and the panels' hooks (the folder stays).
inline void CloseShippedLook() {
  GamePanelHooks() = PanelHooks{};
  ShutdownGui();
  CloseAllDataSlots();
  SetSkinMainIni("");
}

}  // namespace qv::testing
