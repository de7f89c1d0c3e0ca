/*
 * Keeps one record, gState, behind free functions that read or change it. CreateAppState scores
 * the processor, derives the folders and ini paths, installs the record and then loads the
 * settings into it; FreeAppState drops it again. Some folders are stored in the record, while
 * others are put together from the data folder and a name at each call. Changes that other layers
 * must hear of go out through gHooks, which lives apart from the record.
 */
#include "app/app_state.h"

#include <unistd.h>

#include <chrono>
#include <climits>

#include "app/text_table.h"
#include "app/users.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

std::unique_ptr<AppState> gState;
// Kept outside AppState, so hooks installed before CreateAppState stay in force and FreeAppState
// leaves them alone.
AppStateHooks gHooks;

// Folder names under the data folder are texts of the string table.
constexpr int kUsersText = 450;
constexpr int kPersonalitiesText = 451;
constexpr int kOpeningBooksText = 452;
constexpr int kLayoutsText = 453;
constexpr int kWallpaperText = 454;
constexpr int kTutorialsText = 455;
constexpr int kVarekGamesText = 456;
constexpr int kDatabaseText = 457;
constexpr int kAdjournedGamesText = 459;
constexpr int kTobranGamesText = 60003;
constexpr const char kPxName[] = "PX";
constexpr const char kSetsName[] = "QVSets";  // fixed, whatever text 458 says

// Without a record the answer is "", not a path relative to the working folder.
std::string DataSubfolder(const std::string& name) {
  if (!gState) return {};
  return ResolveDataPath(gState->dataFolder, name);
}

// A short fixed piece of integer work, timed: the opaque processor score the
// personality ratings are adjusted by. Higher is faster; clamped to 1..100000.
std::uint32_t RunBenchmark() {
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now();
  // The volatile store makes each round's result count; without it the compiler could drop the
  // loop and there would be nothing to time.
  volatile std::uint32_t sink = 0;
  // The start value must not be 0, because shifts and xors of 0 give 0 for ever.
  std::uint32_t x = 0x9E3779B9u;
  constexpr int kRounds = 200000;
  for (int i = 0; i < kRounds; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    sink = sink + x;
  }
  auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  // Keeps the division below from dividing by zero when the clock shows less than a microsecond.
  if (micros < 1) micros = 1;
  // This is 2,000,000 divided by the microseconds taken: 1000 gives 2000, 20 or fewer reach the
  // upper clamp, and more than 2,000,000 divide to 0 and are raised to 1.
  long long score = kRounds * 10LL / micros;
  if (score < 1) score = 1;
  if (score > 100000) score = 100000;
  return static_cast<std::uint32_t>(score);
}

// The order matters: the ini paths and the data folder hang on the trimmed program folder, and the
// skin, avatar and encyclopedia folders hang on the data folder.
void InitFolders(AppState& state, const std::string& programFolder) {
  std::string folder = programFolder.empty() ? ExecutableFolder() : NativePath(programFolder);
  // "/opt/qv//" becomes "/opt/qv"; the size test keeps the root "/" from shrinking to an empty
  // string.
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  state.programFolder = folder;
  state.globalIniPath = JoinPath(folder, "qv.ini");
  state.userIniPath = state.globalIniPath;
  state.egdbFolder = JoinPath(folder, "EGDB");
  state.dataFolder = ResolveDataPath(folder, "Data");
  state.skinFolder = ResolveDataPath(state.dataFolder, "Skin");
  state.avatarsFolder = ResolveDataPath(state.dataFolder, "Avatars");
  state.encyclopediaFolder = ResolveDataPath(state.dataFolder, "Encyclopedia");
}

AppSettings* Settings() {
  return gState ? gState->settings.get() : nullptr;
}

}  // namespace

// Defined in settings.cpp.
void LoadStartupSettings(AppSettings& settings);

// Constructor and destructor are defined here because unique_ptr can delete a UserRecord only
// where that type is complete, and the header merely forward-declares it.
AppState::AppState() = default;
AppState::~AppState() = default;

std::string ExecutableFolder() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length. A
  // failure (-1) or an empty result falls back to the working folder.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<std::size_t>(n));
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "/opt/qv/app" gives "/opt/qv". For "/app" the slash is at 0 and cutting there would leave "",
  // so the root is answered by name.
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A second call replaces the record, so pointers taken earlier from TheAppState, TheAppSettings or
// CurrentUserRecord go stale.
int CreateAppState(const std::string& programFolder) {
  auto state = std::make_unique<AppState>();
  state->benchmarkScore = RunBenchmark();
  InitFolders(*state, programFolder);
  state->settings = std::make_unique<AppSettings>();
  // Installed before the settings are loaded, so that accessors called during the load find the
  // record.
  gState = std::move(state);
  LoadStartupSettings(*gState->settings);
  return 1;
}

// Ends the life of the settings and the user record along with the state. The room pointers are
// plain ones, so the rooms themselves are not deleted here.
int FreeAppState() {
  if (!gState || !gState->settings) return 0;
  gState.reset();
  return 1;
}

AppState* TheAppState() {
  return gState.get();
}

std::string ProgramFolder() {
  return gState ? gState->programFolder : std::string();
}
std::string DataFolder() {
  return gState ? gState->dataFolder : std::string();
}
std::string SkinFolder() {
  return gState ? gState->skinFolder : std::string();
}
std::string AvatarsFolder() {
  return gState ? gState->avatarsFolder : std::string();
}
std::string EncyclopediaFolder() {
  return gState ? gState->encyclopediaFolder : std::string();
}
std::string EgdbFolder() {
  return gState ? gState->egdbFolder : std::string();
}

// Changes the stored program folder alone; the ini paths and the folders InitFolders derived from
// the old one keep their values.
void SetProgramFolder(const std::string& path) {
  if (gState) gState->programFolder = NativePath(path);
}

void SetEgdbFolder(const std::string& path) {
  if (!gState) return;
  gState->egdbFolder = NativePath(path);
  // Joining with an empty name gives the trailing separator the hook asks for. The default folder
  // set by InitFolders does not pass through here, so the hook hears only of later changes.
  if (gHooks.addTablebaseFolder) gHooks.addTablebaseFolder(JoinPath(gState->egdbFolder, ""));
}

std::string UsersFolder() {
  return DataSubfolder(LoadText(kUsersText));
}
std::string PxFolder() {
  return DataSubfolder(kPxName);
}
std::string PersonalitiesFolder() {
  return DataSubfolder(LoadText(kPersonalitiesText));
}
std::string OpeningBooksFolder() {
  return DataSubfolder(LoadText(kOpeningBooksText));
}
std::string LayoutsFolder() {
  return DataSubfolder(LoadText(kLayoutsText));
}
std::string WallpaperFolder() {
  return DataSubfolder(LoadText(kWallpaperText));
}
std::string TutorialsFolder() {
  return DataSubfolder(LoadText(kTutorialsText));
}
std::string VarekGamesFolder() {
  return DataSubfolder(LoadText(kVarekGamesText));
}
std::string TobranGamesFolder() {
  return DataSubfolder(LoadText(kTobranGamesText));
}
std::string DatabaseFolder() {
  return DataSubfolder(LoadText(kDatabaseText));
}
std::string SetsFolder() {
  return DataSubfolder(kSetsName);
}

std::string UserFolder() {
  std::string name = CurrentUserName();
  // The name becomes a folder name, so one that fails the check yields "" and no path is built
  // from it.
  if (!gState || !IsPlainPathComponent(name)) return {};
  return ResolveDataPath(UsersFolder(), name);
}

std::string AdjournedGamesFolder() {
  std::string user = UserFolder();
  // Passes the empty answer on instead of resolving the games folder against an empty base.
  if (user.empty()) return {};
  return ResolveDataPath(user, LoadText(kAdjournedGamesText));
}

std::string GlobalIniPath() {
  if (gState) return gState->globalIniPath;
  // Unlike the folder accessors this answers a path even without a record, which lets IsAudioOff
  // ask the ini file before CreateAppState has run.
  return JoinPath(ExecutableFolder(), "qv.ini");
}

std::string UserIniPath() {
  if (gState) return gState->userIniPath;
  return GlobalIniPath();
}

// Only redirects the path that UserIniPath answers; no settings are loaded again here.
void SetUserIni(const std::string& fileName, bool inUserFolder) {
  if (!gState) return;
  std::string base = inUserFolder ? UserFolder() : gState->dataFolder;
  gState->userIniPath = ResolveDataPath(base, fileName.empty() ? "qv.ini" : fileName);
}

UserRecord* CurrentUserRecord() {
  return gState ? gState->currentUser.get() : nullptr;
}

std::string CurrentUserName() {
  UserRecord* record = CurrentUserRecord();
  return record ? FixedText(record->name) : std::string();
}

// Copies into a buffer the state owns, made on first use and kept by later calls, so a pointer
// from CurrentUserRecord goes on to show the new user. The caller keeps its own record.
int SetUserRecord(const UserRecord* record) {
  if (!gState) return 0;
  if (!gState->currentUser) gState->currentUser = std::make_unique<UserRecord>();
  if (record == nullptr) {
    // Null clears the name alone; the other fields keep what they held, and CurrentUserRecord
    // still answers a record rather than null.
    gState->currentUser->name.fill('\0');
  } else if (record != gState->currentUser.get()) {
    *gState->currentUser = *record;
  }
  return 1;
}

RoomInfo* CurrentRoom() {
  return gState ? gState->currentRoom : nullptr;
}

void SetAppActive(int active) {
  if (gState) gState->appActive = active ? 1 : 0;
}
int IsAppActive() {
  return gState ? gState->appActive : 0;
}
std::uint32_t CpuBenchmarkScore() {
  return gState ? gState->benchmarkScore : 0;
}
void SetSettingsLoading() {
  if (gState) gState->settingsLoading = 1;
}
void ClearSettingsLoading() {
  if (gState) gState->settingsLoading = 0;
}
int IsSettingsLoading() {
  return gState ? gState->settingsLoading : 0;
}
int IsAudioOff() {
  return GetProfileInt(GlobalIniPath(), "settings", "NoAudio", 0);
}

void SetDisplayMetrics(const DisplayMetrics& metrics) {
  if (gState) gState->display = metrics;
}
DisplayMetrics CurrentDisplayMetrics() {
  return gState ? gState->display : DisplayMetrics{};
}

AppSettings* TheAppSettings() {
  return Settings();
}

int NotationStyle() {
  return Settings() ? Settings()->notationStyle : 2;
}

int SetNotationStyle(int style, bool waitDialog) {
  AppSettings* settings = Settings();
  // Without settings the caller gets its own style back, nothing is stored and the hook does not
  // run.
  if (settings == nullptr) return style;
  int old = settings->notationStyle;
  settings->notationStyle = style;
  // Runs after the store, so a hook that asks NotationStyle() gets the new style. It runs for an
  // unchanged style too.
  if (gHooks.notationChanged) gHooks.notationChanged(style, waitDialog);
  return old;
}

int CapturedPiecesStyle() {
  return Settings() ? Settings()->capturedPiecesStyle : 0;
}

int SetCapturedPiecesStyle(int style) {
  AppSettings* settings = Settings();
  if (settings == nullptr) return 0;
  int old = settings->capturedPiecesStyle;
  settings->capturedPiecesStyle = style;
  if (gHooks.broadcastWithoutGame) gHooks.broadcastWithoutGame(17);
  return old;
}

// Makes the query and setter pair of one int field. Without settings the query answers missing and
// the setter drops the value. The setter's name is passed separately because it does not always
// follow the query's: EnginePrioritySetting goes with SetEnginePriority.
#define QV_SETTING(Query, Setter, field, missing)      \
  int Query() {                                        \
    return Settings() ? Settings()->field : (missing); \
  }                                                    \
  void Setter(int value) {                             \
    if (Settings()) Settings()->field = value;         \
  }

// The last argument counts only while there are no settings. Once they exist the field itself
// answers, so EngineVersionSetting goes from -1 to the field's initial 0 until a version is
// stored.
QV_SETTING(MentorTableSize, SetMentorTableSize, mentorTableSize, 0)
QV_SETTING(BlunderAlertOn, SetBlunderAlertOn, blunderAlert, 0)
QV_SETTING(MaxBestLinesSetting, SetMaxBestLinesSetting, maxBestLines, 0)
QV_SETTING(EngineThreads, SetEngineThreads, engineThreads, 0)
QV_SETTING(EngineVersionSetting, SetEngineVersionSetting, engineVersion, -1)
QV_SETTING(BlunderAlertThreshold, SetBlunderAlertThreshold, blunderAlertThreshold, 0)
QV_SETTING(EnginePrioritySetting, SetEnginePriority, enginePriority, 0)
QV_SETTING(BlunderEnginePrioritySetting, SetBlunderEnginePriority, blunderEnginePriority, 0)
QV_SETTING(PgaEnabled, SetPgaEnabled, pgaEnabled, 1)
QV_SETTING(StereoOn, SetStereoOn, stereo, 0)
QV_SETTING(GlareOn, SetGlareOn, glare, 0)
QV_SETTING(UseBoardWallpaper, SetUseBoardWallpaper, useBoardWallpaper, 0)
#undef QV_SETTING

int PieceSoundsOn() {
  return Settings() ? Settings()->pieceSounds : 0;
}
int NlaVoiceOn() {
  return Settings() ? Settings()->nlaVoice : 0;
}
int TutorialVoiceOn() {
  return Settings() ? Settings()->tutorialVoice : 0;
}
int IllegalMoveVoiceOn() {
  return Settings() ? Settings()->illegalMoveVoice : 0;
}
int WindowCloseSoundOn() {
  return Settings() ? Settings()->windowClose : 0;
}
int BuddySoundOn() {
  return Settings() ? Settings()->buddy : 0;
}
int ChatTellSoundOn() {
  return Settings() ? Settings()->chatTell : 0;
}
int ChallengeSoundOn() {
  return Settings() ? Settings()->challenge : 0;
}
int MiniGamesSoundOn() {
  return Settings() ? Settings()->miniGames : 0;
}

std::string CurrentLayoutFile() {
  return Settings() ? Settings()->currentLayoutFile : "";
}
// Answers 1 when the name was stored and 0 without settings, as the news and puzzle setters below
// do, so a caller can tell a dropped value.
int SetCurrentLayoutFile(const std::string& name) {
  if (!Settings()) return 0;
  Settings()->currentLayoutFile = name;
  return 1;
}

int AntiAliasingLevel() {
  return Settings() ? Settings()->antiAliasingLevel : 0;
}

int ReceiveOnlineNews() {
  return 0;
}
int SetReceiveOnlineNews(int value) {
  if (!Settings()) return 0;
  Settings()->receiveOnlineNews = value;
  return 1;
}
int LastOnlineNewsTime() {
  return Settings() ? Settings()->lastOnlineNewsTime : 0;
}
int SetLastOnlineNewsTime(int value) {
  if (!Settings()) return 0;
  Settings()->lastOnlineNewsTime = value;
  return 1;
}
int PuzzleType() {
  return Settings() ? Settings()->puzzleType : 0;
}
int SetPuzzleType(int value) {
  if (!Settings()) return 0;
  Settings()->puzzleType = value;
  return 1;
}

std::string WebSiteSetting() {
  return Settings() ? Settings()->webSite : "";
}
std::string WebHostSetting() {
  return Settings() ? Settings()->webHost : "";
}
std::string WebPathSetting() {
  return Settings() ? Settings()->webPath : "";
}

// Replaces the whole table, so a slot left empty in the new one removes the hook installed before.
// To change a single hook, copy TheAppStateHooks(), set the slot and pass the copy back.
void SetAppStateHooks(AppStateHooks hooks) {
  gHooks = std::move(hooks);
}
const AppStateHooks& TheAppStateHooks() {
  return gHooks;
}

// Names the slots of AppStateHooks one by one, so a slot added to the struct needs a line here as
// well or the visitor passes over it.
void VisitSlots(const AppStateHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, notationChanged);
  QV_VISIT_SLOT(visit, table, broadcastWithoutGame);
  QV_VISIT_SLOT(visit, table, addTablebaseFolder);
  QV_VISIT_SLOT(visit, table, loadPersonalityFilters);
  QV_VISIT_SLOT(visit, table, savePersonalityFilters);
  QV_VISIT_SLOT(visit, table, loadMemoBoardSettings);
  QV_VISIT_SLOT(visit, table, saveMemoBoardSettings);
}

}  // namespace qv
