// Loading and saving the settings record and the per-room keys of the user ini.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/room_ids.h"

namespace qv {

// The section of a room, nullptr for an id outside 0..18; kCurrentRoomSection
// names the current room's (nullptr while there is none).
inline constexpr int kCurrentRoomSection = -1;
const char* RoomSectionName(int room);

// Last user (plain file names only) and the notation language.
void LoadStartupSettings(AppSettings& settings);
void LoadSettings();
void SaveSettings();

// The endgame-database folder in qv.ini's [settings] EGDBPath. A folder inside
// the program folder is kept relative to it, so that a moved program folder
// still finds its tables, and always with a '/' ("Data/EGDB", "./Tables");
// any other folder as its full path. Reading takes a full path (leading '/' or
// a drive letter) as it stands, a path with a separator relative to the
// program folder, and a bare name (the default "EGDB") as <data folder>/EGDB.
std::string EgdbPathForIni(const std::string& folder, const std::string& programFolder);
std::string EgdbFolderFromIni(const std::string& value, const AppState& state);

// What the engine detection reads of the machine; tests put their own.
struct MachineInfo {
  int processors = 1;
  bool is64Bit = false;
};
MachineInfo CurrentMachine();
void SetMachineInfoForTests(std::optional<MachineInfo> info);
int DetectEngineThreads(AppSettings& settings);

// A player of a room, as the game set-up of the layers above keeps it.
struct RoomPlayer {
  std::string name;
  int role = 0;  // 1 White, 0 Black
  int kind = 0;  // 0 human, 1 engine
  int mainTime = 0;
  int secondValue = 0;
  int timeControlKind = 7;
  int thirdValue = 0;
};
// For an engine the caller then loads the personality of that name.
int LoadRoomPlayers(RoomPlayer* white, RoomPlayer* black, int room);
int SaveRoomPlayers(const RoomPlayer* white, const RoomPlayer* black, int room);
// white_ai for side 16 (White), else black_ai; at most 31 characters.
std::string RoomEngineName(int room, int side);
void SetRoomEngineName(const std::string& name, int room, int side);

// Teach-mode block order: all legal moves, capture, pin, skewer, check, pieces,
// locations, hints, opposite.
using TeachModeSettings = std::array<int, 9>;
inline constexpr TeachModeSettings kTeachModeAllOff = {0, 0, 0, 0, 0, 5267, 5270, 5275, 0};

// The board options kept in the ini files.
struct BoardOptions {
  int blackOnBottom = 0;
  TeachModeSettings teachMode{};
  TeachModeSettings savedTeachMode{};
  int teachModeAllOff = 0;
  int quickEntry = 0;
  int twoClickMoves = 0;
  int announceCheck = 0;
  int announceOpenings = 0;
  int timestampAnnotation = 0;
  int piecesCanReflect = 0;
  int bumpMapping = 0;
  int shadowType = 0;
  int icons = 0;
  int highlightMoves = 0;
  int slidingPieces = 0;
  int transitions = 0;
  int coordinates = 0;
};

// What the active 3D board reports of the graphics hardware (none: no 3D board).
struct GraphicsCaps {
  bool shaderTexts = false;  // capabilities 2 and 3 name non-empty texts
  bool texEnvBit4 = false;   // bit 4 of the material texture-environment caps
  int textureUnits = 0;      // texture units
  bool cubeMaps = false;     // cube maps available
  bool capability5 = false;  // capability 5 non-zero
};

void LoadBoardSettings(BoardOptions& options, const std::string& section,
                       const GraphicsCaps* caps = nullptr);
// With a section: black_on_bottom and the teach-mode keys; without: [board_settings].
void SaveBoardSettings(const BoardOptions& options, const std::string* section);

std::string CurrentSkinFile();
// skin of [settings] of <users>/<user>/<user>.ini; the default for an unusable name.
std::string UserSkinFile(const std::string& userName);
std::string RoomDataDir(int room);

// Default and limits of the keys.
inline constexpr const char kDefaultSkin[] = "Default_skin.ini";

}  // namespace qv
