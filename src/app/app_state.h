// The program's one application-state record: folders, ini paths, settings,
// the current user's record and the room pointers. Every accessor is tolerant:
// before CreateAppState (and after FreeAppState) it answers "", 0, null or the
// stated default. Folders are answered by value on this file system ('/').
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/room_ids.h"
#include "platform/hook_slots.h"

namespace qv {

struct UserRecord;
struct RoomInfo;

// The preferences of the current user (loaded and saved by settings.h).
// Zero-filled at creation, like the record it stands for.
struct AppSettings {
  int notationStyle = 0;
  int capturedPiecesStyle = 0;
  int matchBoardsPieces = 0;
  int blunderAlert = 0;
  int blunderAlertThreshold = 0;
  int mentorTableSize = 0;
  int maxBestLines = 0;
  // The twelve sound switches, in the order of the sound options dialog.
  int pieceSounds = 0;  // 0 none, 1 spoken moves, 2 thematic sound sets
  int nlaVoice = 0;
  int ivaVoice = 0;
  int tutorialVoice = 0;
  int illegalMoveVoice = 0;
  int windowClose = 0;
  int buddy = 0;
  int chatTell = 0;
  int challenge = 0;
  int speechRecognition = 0;
  int timeWarning = 0;
  int miniGames = 0;
  std::string lastUser;           // at most 31 characters
  std::string currentLayoutFile;  // the layout file last applied
  int enginePriority = 0;
  int blunderEnginePriority = 0;
  int pgaEnabled = 0;
  std::string skinFile;
  int antiAliasingLevel = 0;  // nothing stores into it
  int stereo = 0;
  int glare = 0;
  int useBoardWallpaper = 0;
  int receiveOnlineNews = 0;
  int lastOnlineNewsTime = 0;
  int puzzleType = 0;
  std::string webSite;  // filled at start-up from [web], at most 128 characters each
  std::string webHost;
  std::string webPath;
  int engineThreads = 0;         // 1..3
  std::uint8_t engine64Bit = 0;  // 0 or 1
  std::uint8_t autoDetectEngineSettings = 0;
  int engineVersion = 0;  // 1, 2 or 3 once loaded
};

// What the window layer knows of the display; zero until it tells.
struct DisplayMetrics {
  int desktopWidth = 0;  // the desktop window's size
  int desktopHeight = 0;
  int screenWidth = 0;  // the primary screen
  int screenHeight = 0;
  int workLeft = 0;  // the desktop work area
  int workTop = 0;
  int workRight = 0;
  int workBottom = 0;
};

struct AppState {
  AppState();
  ~AppState();

  std::string programFolder;
  std::string globalIniPath;
  std::string userIniPath;
  std::string egdbFolder;
  std::string dataFolder;
  std::string skinFolder;
  std::string avatarsFolder;
  std::string encyclopediaFolder;
  std::unique_ptr<AppSettings> settings;
  std::unique_ptr<UserRecord> currentUser;  // CreateUserRecordBuffer (users.h)
  RoomInfo* currentRoom = nullptr;
  std::array<RoomInfo*, kRoomCount> rooms{};
  int settingsLoading = 0;
  int appActive = 0;
  std::uint32_t benchmarkScore = 0;
  DisplayMetrics display;
};

// Life cycle. programFolder "" means the folder of the running executable;
// tests and tools pass their own.
int CreateAppState(const std::string& programFolder = "");
int FreeAppState();
AppState* TheAppState();

// Folders kept in the record.
std::string ProgramFolder();
std::string DataFolder();
std::string SkinFolder();
std::string AvatarsFolder();
std::string EncyclopediaFolder();
std::string EgdbFolder();
void SetProgramFolder(const std::string& path);
// Also hands <path>/ to the tablebase prober (see SetTablebaseFolderHook).
void SetEgdbFolder(const std::string& path);

// Folders built on request under the data folder, looked up without regard to
// letter case (an existing "opening books" folder answers for "Opening Books").
std::string UsersFolder();
std::string PxFolder();
std::string PersonalitiesFolder();
std::string OpeningBooksFolder();
std::string LayoutsFolder();
std::string WallpaperFolder();
std::string TutorialsFolder();
std::string VarekGamesFolder();
std::string TobranGamesFolder();
std::string DatabaseFolder();
std::string SetsFolder();
// <users>/<current user>; "" when the current name is not a plain file name.
std::string UserFolder();
std::string AdjournedGamesFolder();

// Ini paths.
std::string GlobalIniPath();
std::string UserIniPath();
// <user folder or data folder>/<file name, "qv.ini" when empty>.
void SetUserIni(const std::string& fileName, bool inUserFolder);

// The folder of the running executable (from /proc/self/exe).
std::string ExecutableFolder();

// User and room.
UserRecord* CurrentUserRecord();
std::string CurrentUserName();
int SetUserRecord(const UserRecord* record);
RoomInfo* CurrentRoom();

// Flags and figures.
void SetAppActive(int active);
int IsAppActive();
std::uint32_t CpuBenchmarkScore();
void SetSettingsLoading();
void ClearSettingsLoading();
int IsSettingsLoading();
int IsAudioOff();

// Display metrics, stored by the window layer.
void SetDisplayMetrics(const DisplayMetrics& metrics);
DisplayMetrics CurrentDisplayMetrics();

// Settings accessors (answers without settings as listed beside each).
AppSettings* TheAppSettings();
int NotationStyle();  // 2
// Stores the style, then runs the notation-change hook (game texts rebuilt and
// event 16 broadcast by the layers above); answers the old style.
int SetNotationStyle(int style, bool waitDialog);
int CapturedPiecesStyle();  // 0
// Stores the style and broadcasts event 17 with no game; answers the old value.
int SetCapturedPiecesStyle(int style);
int MentorTableSize();
void SetMentorTableSize(int value);
int BlunderAlertOn();
void SetBlunderAlertOn(int value);
int MaxBestLinesSetting();
void SetMaxBestLinesSetting(int value);
int EngineThreads();
void SetEngineThreads(int value);
int EngineVersionSetting();  // -1
void SetEngineVersionSetting(int value);
int BlunderAlertThreshold();
void SetBlunderAlertThreshold(int value);
int EnginePrioritySetting();
void SetEnginePriority(int value);
int BlunderEnginePrioritySetting();
void SetBlunderEnginePriority(int value);
int PgaEnabled();  // 1
void SetPgaEnabled(int value);
int PieceSoundsOn();
int NlaVoiceOn();
int TutorialVoiceOn();
int IllegalMoveVoiceOn();
int WindowCloseSoundOn();
int BuddySoundOn();
int ChatTellSoundOn();
int ChallengeSoundOn();
int MiniGamesSoundOn();
std::string CurrentLayoutFile();  // ""
int SetCurrentLayoutFile(const std::string& name);
int AntiAliasingLevel();
int StereoOn();
void SetStereoOn(int value);
int GlareOn();
void SetGlareOn(int value);
int UseBoardWallpaper();
void SetUseBoardWallpaper(int value);
int ReceiveOnlineNews();  // always 0, whatever is stored
int SetReceiveOnlineNews(int value);
int LastOnlineNewsTime();
int SetLastOnlineNewsTime(int value);
int PuzzleType();
int SetPuzzleType(int value);
std::string WebSiteSetting();
std::string WebHostSetting();
std::string WebPathSetting();

// Calls the layers above install (the state lives below them).
struct AppStateHooks {
  // Rebuilds the current game's move texts in the style and broadcasts event 16.
  std::function<void(int style, bool waitDialog)> notationChanged;
  // Publishes the game event (a GameEvent code) about no one game.
  std::function<void(int event)> broadcastWithoutGame;
  // AddTablebaseFolder(folder with a trailing separator).
  std::function<void(const std::string& folder)> addTablebaseFolder;
  // LoadPersonalityFilters / SavePersonalityFilters of the personality list.
  std::function<void()> loadPersonalityFilters;
  std::function<void()> savePersonalityFilters;
  // LoadMemoBoardSettings / SaveMemoBoardSettings of the Memo Board.
  std::function<void()> loadMemoBoardSettings;
  std::function<void()> saveMemoBoardSettings;
};
const AppStateHooks& TheAppStateHooks();
void SetAppStateHooks(AppStateHooks hooks);
void VisitSlots(const AppStateHooks& table, const SlotVisit& visit);

}  // namespace qv
