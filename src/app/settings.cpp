#include "app/settings.h"

#include <cstdio>
#include <filesystem>
#include <thread>

#include <sys/utsname.h>

#include "app/users.h"
#include "chess/language.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

constexpr const char* kRoomSections[kRoomCount] = {
    "lobbyroom",       "gameroom",   "kidsroom",       "kidsacademyroom", "classroom",
    "libraryroom",     "famousroom", "puzzleroom",     "databaseroom",    "tournamentroom",
    "tournamentroom2", "onlineroom", "onlineroomplay", "startroom",       "encyclopediaroom",
    "setupboardroom",  "lanroom",    "lanroomplay",    "minigamesroom"};

// Sound switches in the order they are loaded.
struct SoundKey {
  const char* key;
  int AppSettings::*field;
  int defaultValue;
};
constexpr SoundKey kSoundKeys[] = {
    {"piece_sounds", &AppSettings::pieceSounds, 0},
    {"NLAVoice", &AppSettings::nlaVoice, 1},
    {"TutorialVoice", &AppSettings::tutorialVoice, 1},
    {"IVAVoice", &AppSettings::ivaVoice, 1},
    {"IllegalMoveVoice", &AppSettings::illegalMoveVoice, 1},
    {"SpeechRecognition", &AppSettings::speechRecognition, 1},
    {"WindowClose", &AppSettings::windowClose, 1},
    {"Buddy", &AppSettings::buddy, 1},
    {"ChatTell", &AppSettings::chatTell, 1},
    {"Challenge", &AppSettings::challenge, 1},
    {"TimeWarning", &AppSettings::timeWarning, 1},
    {"MiniGames", &AppSettings::miniGames, 1},
};

// Teach-mode keys in block order.
constexpr const char* kTeachKeys[9] = {
    "teach_mode_allLegalMoves", "teach_mode_captureMoves", "teach_mode_pinMoves",
    "teach_mode_skewerMoves",   "teach_mode_checkMoves",   "teach_mode_pieces",
    "teach_mode_locations",     "teach_mode_hints",        "teach_mode_opposite"};

std::optional<MachineInfo> gMachineOverride;

int ReadFlag(const std::string& file, const char* section, const char* key, int def) {
  return GetProfileInt(file, section, key, def) != 0 ? 1 : 0;
}

// The index of the current room's record among the rooms, -1 without one.
int CurrentRoomIndex() {
  const AppState* state = TheAppState();
  if (state == nullptr || state->currentRoom == nullptr) return -1;
  for (int i = 0; i < kRoomCount; ++i)
    if (state->rooms[static_cast<std::size_t>(i)] == state->currentRoom) return i;
  return -1;
}

std::string PlayerKey(int side, const char* suffix) {
  return std::string(side == 1 ? "white" : "black") + suffix;
}

}  // namespace

const char* RoomSectionName(int room) {
  if (room == kCurrentRoomSection) room = CurrentRoomIndex();
  if (room < 0 || room >= kRoomCount) return nullptr;
  return kRoomSections[room];
}

void LoadStartupSettings(AppSettings& settings) {
  std::string last = GetProfileString(GlobalIniPath(), "settings", "LastUser", "", 31);
  // The name becomes a folder name: only a plain one is taken.
  settings.lastUser = IsPlainPathComponent(last) ? last : std::string();
  std::string language = GetProfileString(UserIniPath(), "language", "notation", "english", 79);
  int index = LanguageFromName(language);
  SetNotationLanguage(index < 0 ? 0 : index);
}

MachineInfo CurrentMachine() {
  if (gMachineOverride) return *gMachineOverride;
  MachineInfo info;
  unsigned n = std::thread::hardware_concurrency();
  info.processors = n == 0 ? 1 : static_cast<int>(n);
  struct utsname names;
  if (::uname(&names) == 0) {
    std::string machine = names.machine;
    info.is64Bit = machine == "x86_64" || machine == "aarch64" || machine == "ppc64le" ||
                   machine == "riscv64" || machine == "s390x";
  }
  return info;
}

void SetMachineInfoForTests(std::optional<MachineInfo> info) {
  gMachineOverride = info;
}

int DetectEngineThreads(AppSettings& settings) {
  if (!settings.autoDetectEngineSettings) {
    std::string ini = UserIniPath();
    int threads = GetProfileInt(ini, "engine", "threads_count", 1);
    settings.engineThreads = (threads < 1 || threads > 3) ? 1 : threads;
    settings.engine64Bit = GetProfileInt(ini, "engine", "Engine64b_support", 0) == 1 ? 1 : 0;
    return 1;
  }
  MachineInfo machine = CurrentMachine();
  int threads = machine.processors;
  settings.engineThreads = threads < 1 ? 1 : (threads > 3 ? 3 : threads);
  settings.engine64Bit = machine.is64Bit ? 1 : 0;
  return 1;
}

namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

}  // namespace

std::string EgdbPathForIni(const std::string& folder, const std::string& programFolder) {
  namespace fs = std::filesystem;
  const fs::path target = fs::path(WithoutTrailingSlashes(NativePath(folder))).lexically_normal();
  const fs::path program = fs::path(WithoutTrailingSlashes(programFolder)).lexically_normal();
  if (!target.is_absolute() || !program.is_absolute()) return folder;
  const fs::path relative = target.lexically_relative(program);
  if (relative.empty() || *relative.begin() == "..") return folder;
  const std::string text = relative.generic_string();
  if (text == ".") return "./";
  // A bare name would read as the data folder's own EGDB.
  return text.find('/') == std::string::npos ? "./" + text : text;
}

std::string EgdbFolderFromIni(const std::string& value, const AppState& state) {
  // A drive letter or a leading '/': a full path.
  if (value.find(':') != std::string::npos || (!value.empty() && value.front() == '/'))
    return value;
  const std::string path = NativePath(value);
  if (path.find('/') == std::string::npos) return JoinPath(state.dataFolder, "EGDB");
  const std::filesystem::path joined(JoinPath(state.programFolder, path));
  return WithoutTrailingSlashes(joined.lexically_normal().string());
}

void LoadSettings() {
  AppState* state = TheAppState();
  if (state == nullptr || !state->settings) return;
  AppSettings& s = *state->settings;
  ClearSettingsLoading();

  SetEgdbFolder(EgdbFolderFromIni(
      GetProfileString(GlobalIniPath(), "settings", "EGDBPath", "EGDB", 511), *state));

  std::string ini = UserIniPath();
  s.notationStyle = GetProfileInt(ini, "settings", "notation_style", 3);
  s.capturedPiecesStyle = GetProfileInt(ini, "settings", "captured_pieces_style", 0);
  s.receiveOnlineNews = GetProfileInt(ini, "settings", "receive_online_news", 0);
  s.lastOnlineNewsTime = GetProfileInt(ini, "settings", "last_online_news_receive_time", 0);
  s.puzzleType = GetProfileInt(ini, "settings", "puzzle_type", 0);

  s.autoDetectEngineSettings = GetProfileInt(ini, "engine", "AutoDetectSettings", 1) == 1 ? 1 : 0;
  s.engineVersion = GetProfileInt(ini, "engine", "EngineVersion", 0);
  DetectEngineThreads(s);
  if (s.engineVersion == 0) s.engineVersion = 2;
  switch (s.engineVersion) {
    case 1:
      s.engineThreads = 1;
      s.engine64Bit = 0;
      break;
    case 2:
      s.engineThreads = 1;
      break;
    case 3:
      break;
    default:
      s.engineVersion = 1;
      s.engineThreads = 1;
      s.engine64Bit = 0;
      break;
  }
  WriteProfileInt(ini, "engine", "EngineVersion", s.engineVersion);

  s.matchBoardsPieces = GetProfileInt(ini, "settings", "match_boards_pieces", 1);
  s.blunderAlert = GetProfileInt(ini, "settings", "blunder_alert", 0);
  s.blunderAlertThreshold = GetProfileInt(ini, "settings", "blunder_alert_thresh", 150);
  s.mentorTableSize = GetProfileInt(ini, "mentor", "ttable_size", 2);
  s.maxBestLines = GetProfileInt(ini, "mentor", "MaxBestLines", 1);
  s.enginePriority = GetProfileInt(ini, "settings", "EnginePriority", 0);
  s.blunderEnginePriority = GetProfileInt(ini, "settings", "BlunderEnginePriority", 0);
  s.pgaEnabled = GetProfileInt(ini, "settings", "PGAEnabled", 0);
  s.skinFile = GetProfileString(ini, "settings", "skin", kDefaultSkin, 259);
  SetStereoOn(ReadFlag(ini, "settings", "stereo", 0));
  SetGlareOn(ReadFlag(ini, "settings", "glare", 0));
  SetUseBoardWallpaper(ReadFlag(ini, "settings", "use_board_wallpaper", 1));
  for (const SoundKey& sound : kSoundKeys) {
    s.*sound.field = GetProfileInt(ini, "settings", sound.key, sound.defaultValue);
  }
  if (TheAppStateHooks().loadPersonalityFilters) TheAppStateHooks().loadPersonalityFilters();
  if (TheAppStateHooks().loadMemoBoardSettings) TheAppStateHooks().loadMemoBoardSettings();
}

void SaveSettings() {
  AppState* state = TheAppState();
  if (state == nullptr || !state->settings) return;
  AppSettings& s = *state->settings;
  WriteProfileString(GlobalIniPath(), "settings", "EGDBPath",
                     EgdbPathForIni(state->egdbFolder, state->programFolder));
  std::string ini = UserIniPath();
  WriteProfileInt(ini, "settings", "notation_style", s.notationStyle);
  WriteProfileInt(ini, "settings", "captured_pieces_style", s.capturedPiecesStyle);
  WriteProfileInt(ini, "settings", "receive_online_news", s.receiveOnlineNews);
  WriteProfileInt(ini, "settings", "last_online_news_receive_time", s.lastOnlineNewsTime);
  WriteProfileInt(ini, "settings", "puzzle_type", s.puzzleType);
  WriteProfileInt(ini, "settings", "match_boards_pieces", s.matchBoardsPieces);
  WriteProfileInt(ini, "settings", "blunder_alert", s.blunderAlert);
  WriteProfileInt(ini, "settings", "blunder_alert_thresh", s.blunderAlertThreshold);
  WriteProfileString(ini, "settings", "skin", s.skinFile);
  WriteProfileInt(ini, "settings", "stereo", s.stereo);
  WriteProfileInt(ini, "settings", "glare", s.glare);
  WriteProfileInt(ini, "settings", "use_board_wallpaper", s.useBoardWallpaper);
  WriteProfileInt(ini, "settings", "piece_sounds", s.pieceSounds);
  WriteProfileInt(ini, "settings", "EnginePriority", s.enginePriority);
  WriteProfileInt(ini, "settings", "BlunderEnginePriority", s.blunderEnginePriority);
  s.engineVersion = GetProfileInt(ini, "engine", "EngineVersion", 0);
  WriteProfileInt(ini, "engine", "EngineVersion", s.engineVersion);
  WriteProfileInt(ini, "settings", "PGAEnabled", s.pgaEnabled);
  for (std::size_t i = 1; i < std::size(kSoundKeys); ++i) {
    WriteProfileInt(ini, "settings", kSoundKeys[i].key, s.*kSoundKeys[i].field);
  }
  if (TheAppStateHooks().savePersonalityFilters) TheAppStateHooks().savePersonalityFilters();
  if (TheAppStateHooks().saveMemoBoardSettings) TheAppStateHooks().saveMemoBoardSettings();
  DeleteProfileKey(ini, "engine", "ttable_size");
  WriteProfileInt(ini, "mentor", "ttable_size", s.mentorTableSize);
  WriteProfileInt(ini, "mentor", "MaxBestLines", s.maxBestLines);
}

int LoadRoomPlayers(RoomPlayer* white, RoomPlayer* black, int room) {
  const char* section = RoomSectionName(room);
  if (white == nullptr || black == nullptr || section == nullptr) return 0;
  std::string ini = UserIniPath();
  for (int role : {1, 0}) {
    RoomPlayer& player = role == 1 ? *white : *black;
    player = RoomPlayer{};
    player.role = role;
    const char* sideName = role == 1 ? "white" : "black";
    player.name = GetProfileString(ini, section, PlayerKey(role, "_player_name"), sideName, 259);
    std::string line = GetProfileString(ini, section, PlayerKey(role, "_player"), "", 259);
    int v[5];
    if (std::sscanf(line.c_str(), "%d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4]) == 5) {
      player.kind = v[0];
      player.mainTime = v[1];
      player.secondValue = v[2];
      player.timeControlKind = v[3];
      player.thirdValue = v[4];
    }
    if (player.name.empty()) {
      if (player.kind == 0) {
        player.name = CurrentUserName();
      } else if (player.kind == 1) {
        player.name = "Quorvane";
      } else {
        player.name = sideName;
      }
    }
    // An engine's name names its personality file: only a plain file name is taken.
    if (player.kind == 1 && !IsPlainPathComponent(player.name)) player.name = "Quorvane";
  }
  return 1;
}

int SaveRoomPlayers(const RoomPlayer* white, const RoomPlayer* black, int room) {
  const char* section = RoomSectionName(room);
  if (white == nullptr || black == nullptr || section == nullptr) return 0;
  std::string ini = UserIniPath();
  bool ok = true;
  for (const RoomPlayer* player : {white, black}) {
    int side = player == white ? 1 : 0;
    ok = WriteProfileString(ini, section, PlayerKey(side, "_player_name"), player->name) && ok;
    char line[96];
    std::snprintf(line, sizeof line, "%d %d %d %d %d", player->kind, player->mainTime,
                  player->secondValue, player->timeControlKind, player->thirdValue);
    ok = WriteProfileString(ini, section, PlayerKey(side, "_player"), line) && ok;
  }
  return ok ? 1 : 0;
}

std::string RoomEngineName(int room, int side) {
  const char* section = RoomSectionName(room);
  if (section == nullptr) return {};
  return GetProfileString(UserIniPath(), section, side == 16 ? "white_ai" : "black_ai",
                          room == kRoomKids ? "Orlin" : "Quorvane", 31);
}

void SetRoomEngineName(const std::string& name, int room, int side) {
  const char* section = RoomSectionName(room);
  if (section == nullptr) return;
  WriteProfileString(UserIniPath(), section, side == 16 ? "white_ai" : "black_ai", name);
}

void LoadBoardSettings(BoardOptions& options, const std::string& section,
                       const GraphicsCaps* caps) {
  if (section.empty()) return;
  std::string ini = UserIniPath();
  options.blackOnBottom = ReadFlag(ini, section.c_str(), "black_on_bottom", 0);
  for (int i = 0; i < 9; ++i) {
    int def = i == 5 ? 5267 : i == 6 ? 5270 : i == 7 ? 5275 : 0;
    int value = GetProfileInt(ini, section, kTeachKeys[i], def);
    options.teachMode[static_cast<std::size_t>(i)] = i == 8 ? (value != 0 ? 1 : 0) : value;
  }
  options.teachModeAllOff = ReadFlag(ini, section.c_str(), "teach_mode_alloff", 0);
  if (options.teachModeAllOff) {
    options.savedTeachMode = options.teachMode;
    options.teachMode = kTeachModeAllOff;
  }

  int reflectDefault = 0;
  int bumpDefault = 1;
  int shadowDefault = 2;
  int transitionsDefault = 1;
  if (caps != nullptr) {
    if (caps->shaderTexts) {
      bumpDefault = caps->texEnvBit4 ? 1 : 0;
    } else {
      shadowDefault = 1;
      bumpDefault = 0;
      transitionsDefault = (caps->textureUnits >= 2 && caps->cubeMaps && caps->capability5) ? 1 : 0;
    }
  }
  const char* b = "board_settings";
  options.quickEntry = ReadFlag(ini, b, "quick_entry", 0);
  options.twoClickMoves = ReadFlag(ini, b, "two_click_moves", 0);
  options.announceCheck = 1;
  options.announceOpenings = 1;
  options.timestampAnnotation = 1;
  options.piecesCanReflect = ReadFlag(ini, b, "3D_pieces_can_reflect", reflectDefault);
  options.bumpMapping = ReadFlag(ini, b, "3D_bump_mapping", bumpDefault);
  options.icons = GetProfileInt(ini, b, "icons", 0);
  options.shadowType = GetProfileInt(ini, b, "3D_shadow_type", shadowDefault);
  options.highlightMoves = GetProfileInt(ini, b, "highlight_moves", 1);
  options.slidingPieces = ReadFlag(ini, b, "sliding_pieces", 1);
  options.transitions = ReadFlag(ini, b, "transitions", transitionsDefault);
  options.coordinates = ReadFlag(ini, b, "coordinates", 1);
  if (caps != nullptr && GetProfileInt(GlobalIniPath(), "settings", "OpenGL", 0) != 0) {
    options.bumpMapping = 0;
    if (options.shadowType > 1) options.shadowType = 1;
  }
}

void SaveBoardSettings(const BoardOptions& options, const std::string* section) {
  std::string ini = UserIniPath();
  if (section != nullptr) {
    WriteProfileInt(ini, *section, "black_on_bottom", options.blackOnBottom);
    const TeachModeSettings& block =
        options.teachModeAllOff ? options.savedTeachMode : options.teachMode;
    for (int i = 0; i < 9; ++i) {
      WriteProfileInt(ini, *section, kTeachKeys[i], block[static_cast<std::size_t>(i)]);
    }
    WriteProfileInt(ini, *section, "teach_mode_alloff", options.teachModeAllOff);
    return;
  }
  const char* b = "board_settings";
  WriteProfileInt(ini, b, "quick_entry", options.quickEntry);
  WriteProfileInt(ini, b, "two_click_moves", options.twoClickMoves);
  WriteProfileInt(ini, b, "announce_check", options.announceCheck);
  WriteProfileInt(ini, b, "announce_openings", options.announceOpenings);
  WriteProfileInt(ini, b, "timestamp_annotation", options.timestampAnnotation);
  WriteProfileInt(ini, b, "3D_pieces_can_reflect", options.piecesCanReflect);
  WriteProfileInt(ini, b, "3D_bump_mapping", options.bumpMapping);
  WriteProfileInt(ini, b, "3D_shadow_type", options.shadowType);
  WriteProfileInt(ini, b, "icons", options.icons);
  WriteProfileInt(ini, b, "highlight_moves", options.highlightMoves);
  WriteProfileInt(ini, b, "sliding_pieces", options.slidingPieces);
  WriteProfileInt(ini, b, "transitions", options.transitions);
  WriteProfileInt(ini, b, "coordinates", options.coordinates);
}

std::string CurrentSkinFile() {
  AppSettings* settings = TheAppSettings();
  return settings ? settings->skinFile : std::string();
}

std::string UserSkinFile(const std::string& userName) {
  if (!IsPlainPathComponent(userName) || TheAppState() == nullptr) return kDefaultSkin;
  std::string ini = ResolveDataPath(UsersFolder(), userName + "/" + userName + ".ini");
  return GetProfileString(ini, "settings", "skin", kDefaultSkin, 259);
}

std::string RoomDataDir(int room) {
  const char* section = RoomSectionName(room);
  if (section == nullptr) return {};
  return GetProfileString(UserIniPath(), section, "datadir", "Data\\AnimRooms", 259);
}

}  // namespace qv
