/*
 * Moves settings between ini files and the shared settings record, and checks the defaults, the
 * corrections made to stored values and what a save writes. Most tests write keys as text, call a
 * load function and compare fields, or change the record, save and read the keys back. User
 * settings go to Data/user.ini, while the endgame table folder and the OpenGL switch are in
 * qv.ini. Loading overwrites the shared record and saving takes its values from there, so the
 * order of the two calls decides which side wins. Players, board options and skins have load
 * functions of their own that fill the caller's objects or return a name.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "app_fixture.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

class SettingsTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    SetUserIni("user.ini", false);  // <data>/user.ini, empty unless a test writes it
    ini_ = Path("Data/user.ini");
  }
  // An ASSERT leaves only the function it stands in and needs one that returns void, so a failed
  // write is reported but the calling test goes on.
  void Write(const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(WriteProfileString(ini_, section, key, value));
  }
  std::string ini_;
};

// Every key missing: each field takes its default.
TEST_F(SettingsTest, DefaultsOfEveryKey) {
  // The machine offers 8 and 64-bit. The default version 2 takes the 64-bit support from it but
  // still uses one thread.
  SetMachineInfoForTests(MachineInfo{8, true});
  LoadSettings();
  const AppSettings& s = *TheAppSettings();
  struct Row {
    const char* field;
    int actual;
    int expected;
  };
  // The actual values are copied when the table is built, so LoadSettings has to come before it.
  const Row rows[] = {
      {"notation_style", s.notationStyle, 3},
      {"captured_pieces_style", s.capturedPiecesStyle, 0},
      {"receive_online_news", s.receiveOnlineNews, 0},
      {"last_online_news_receive_time", s.lastOnlineNewsTime, 0},
      {"puzzle_type", s.puzzleType, 0},
      {"match_boards_pieces", s.matchBoardsPieces, 1},
      {"blunder_alert", s.blunderAlert, 0},
      {"blunder_alert_thresh", s.blunderAlertThreshold, 150},
      {"mentor ttable_size", s.mentorTableSize, 2},
      {"MaxBestLines", s.maxBestLines, 1},
      {"EnginePriority", s.enginePriority, 0},
      {"BlunderEnginePriority", s.blunderEnginePriority, 0},
      {"PGAEnabled", s.pgaEnabled, 0},
      {"stereo", s.stereo, 0},
      {"glare", s.glare, 0},
      {"use_board_wallpaper", s.useBoardWallpaper, 1},
      {"piece_sounds", s.pieceSounds, 0},
      {"NLAVoice", s.nlaVoice, 1},
      {"TutorialVoice", s.tutorialVoice, 1},
      {"IVAVoice", s.ivaVoice, 1},
      {"IllegalMoveVoice", s.illegalMoveVoice, 1},
      {"SpeechRecognition", s.speechRecognition, 1},
      {"WindowClose", s.windowClose, 1},
      {"Buddy", s.buddy, 1},
      {"ChatTell", s.chatTell, 1},
      {"Challenge", s.challenge, 1},
      {"TimeWarning", s.timeWarning, 1},
      {"MiniGames", s.miniGames, 1},
      {"AutoDetectSettings", s.autoDetectEngineSettings, 1},
      {"EngineVersion", s.engineVersion, 2},
      {"engine threads (version 2)", s.engineThreads, 1},
      {"64-bit (detected)", s.engine64Bit, 1},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.actual, row.expected) << row.field;
  EXPECT_EQ(s.skinFile, "Default_skin.ini");
  EXPECT_EQ(EgdbFolder(), Path("Data/EGDB"));
  // The normalised version is written back at once.
  EXPECT_EQ(GetProfileString(ini_, "engine", "EngineVersion", ""), "2");
  EXPECT_EQ(IsSettingsLoading(), 0);
}

// Stored values and what the record holds after loading.
TEST_F(SettingsTest, NormalisationOfStoredValues) {
  // Each row gives the stored keys, the machine that detection would see, and a function that
  // picks the field to compare. That function returns int, so one table can hold flags and numbers
  // alike.
  struct Row {
    const char* what;
    std::vector<std::array<const char*, 3>> keys;  // section, key, value
    MachineInfo machine;
    std::function<int(const AppSettings&)> field;
    int expected;
  };
  auto threads = [](const AppSettings& s) { return s.engineThreads; };
  auto bits = [](const AppSettings& s) { return static_cast<int>(s.engine64Bit); };
  auto version = [](const AppSettings& s) { return s.engineVersion; };
  // Detected threads are capped, so a machine with 8 gives 3 and one with 2 gives 2. A stored
  // count is treated differently: 8 falls back to 1 and is not lowered to 3. The row with
  // AutoDetectSettings 2 uses a machine with 1, so that its result of 2 can only come from the
  // stored key.
  const std::vector<Row> rows = {
      {"version 7 becomes 1", {{"engine", "EngineVersion", "7"}}, {4, true}, version, 1},
      {"version 7: one thread", {{"engine", "EngineVersion", "7"}}, {4, true}, threads, 1},
      {"version 7: no 64-bit", {{"engine", "EngineVersion", "7"}}, {4, true}, bits, 0},
      {"version 1: no 64-bit", {{"engine", "EngineVersion", "1"}}, {4, true}, bits, 0},
      {"version 2 keeps 64-bit", {{"engine", "EngineVersion", "2"}}, {4, true}, bits, 1},
      {"version 3 detects 8 -> 3 threads",
       {{"engine", "EngineVersion", "3"}},
       {8, false},
       threads,
       3},
      {"version 3 detects 2 threads", {{"engine", "EngineVersion", "3"}}, {2, false}, threads, 2},
      {"detection off, threads 8 -> 1",
       {{"engine", "EngineVersion", "3"},
        {"engine", "AutoDetectSettings", "0"},
        {"engine", "threads_count", "8"}},
       {4, true},
       threads,
       1},
      {"detection off, threads 2",
       {{"engine", "EngineVersion", "3"},
        {"engine", "AutoDetectSettings", "0"},
        {"engine", "threads_count", "2"}},
       {4, true},
       threads,
       2},
      {"detection off, 64-bit only for exactly 1",
       {{"engine", "EngineVersion", "3"},
        {"engine", "AutoDetectSettings", "0"},
        {"engine", "Engine64b_support", "2"}},
       {4, true},
       bits,
       0},
      {"detection off, 64-bit 1",
       {{"engine", "EngineVersion", "3"},
        {"engine", "AutoDetectSettings", "0"},
        {"engine", "Engine64b_support", "1"}},
       {1, false},
       bits,
       1},
      {"AutoDetectSettings 2 is off",
       {{"engine", "EngineVersion", "3"},
        {"engine", "AutoDetectSettings", "2"},
        {"engine", "threads_count", "2"}},
       {1, false},
       threads,
       2},
      {"stereo 5 reads as 1",
       {{"settings", "stereo", "5"}},
       {1, false},
       [](const AppSettings& s) { return s.stereo; },
       1},
      {"use_board_wallpaper 0",
       {{"settings", "use_board_wallpaper", "0"}},
       {1, false},
       [](const AppSettings& s) { return s.useBoardWallpaper; },
       0},
      {"piece_sounds 2 kept",
       {{"settings", "piece_sounds", "2"}},
       {1, false},
       [](const AppSettings& s) { return s.pieceSounds; },
       2},
      {"new user's priority -1",
       {{"settings", "EnginePriority", "-1"}},
       {1, false},
       [](const AppSettings& s) { return s.enginePriority; },
       -1},
  };
  // Rows start without a file, since a leftover key such as AutoDetectSettings 0 would change the
  // result of the rows after it.
  for (const Row& row : rows) {
    ::unlink(ini_.c_str());
    for (const auto& key : row.keys)
      Write(key[0], key[1], key[2]);
    SetMachineInfoForTests(row.machine);
    LoadSettings();
    EXPECT_EQ(row.field(*TheAppSettings()), row.expected) << row.what;
    // Loading also corrects the file: a stored 7 must now read 1. The default -9 is no valid
    // version and would reveal a missing key.
    EXPECT_EQ(GetProfileInt(ini_, "engine", "EngineVersion", -9), TheAppSettings()->engineVersion)
        << row.what;
  }
}

TEST_F(SettingsTest, EndgameDatabaseFolder) {
  struct Row {
    const char* stored;
    std::string expected;
  };
  // A stored name without a slash is not taken as a folder, so Tablebases reads as the default
  // Data/EGDB. Full paths are kept, with backslashes turned into slashes.
  const Row rows[] = {{"EGDB", Path("Data/EGDB")},
                      {"Tablebases", Path("Data/EGDB")},
                      {"/srv/tablebases", "/srv/tablebases"},
                      {"C:\\EGDB", "C:/EGDB"}};
  for (const Row& row : rows) {
    WriteProfileString(Path("qv.ini"), "settings", "EGDBPath", row.stored);
    LoadSettings();
    EXPECT_EQ(EgdbFolder(), row.expected) << row.stored;
  }
  SaveSettings();
  EXPECT_EQ(GetProfileString(Path("qv.ini"), "settings", "EGDBPath", ""), "C:/EGDB");
}

// qv.ini keeps a folder inside the program folder relative to it, so that the
// program folder can move; a folder elsewhere keeps its full path.
TEST_F(SettingsTest, EndgameDatabaseFolderInsideTheProgramFolderIsSavedRelative) {
  struct Row {
    std::string folder;
    std::string stored;
    std::string read;
  };
  // A folder directly in the program folder is stored as "./Tables", because the bare name
  // "Tables" would read as the default folder; the program folder itself becomes "./". Paths are
  // tidied first: the trailing slash goes, and Data/../Tables/x becomes Tables/x. The sibling row
  // begins with the same characters as the program folder, so a comparison of beginnings that
  // ignored the slash would wrongly cut it down to a relative path.
  const Row rows[] = {
      {Path("Data/EGDB"), "Data/EGDB", Path("Data/EGDB")},
      {Path("Data/EGDB/"), "Data/EGDB", Path("Data/EGDB")},
      {Path("Tables"), "./Tables", Path("Tables")},
      {Path("Data/../Tables/x"), "Tables/x", Path("Tables/x")},
      {root_, "./", root_},
      {root_ + "x/EGDB", root_ + "x/EGDB", root_ + "x/EGDB"},  // a sibling, not inside
      {"/srv/tablebases", "/srv/tablebases", "/srv/tablebases"},
      {"C:/EGDB", "C:/EGDB", "C:/EGDB"},
  };
  for (const Row& row : rows) {
    SetEgdbFolder(row.folder);
    SaveSettings();
    EXPECT_EQ(GetProfileString(Path("qv.ini"), "settings", "EGDBPath", ""), row.stored)
        << row.folder;
    // Puts another folder in memory, so that the right answer can only come from the file.
    SetEgdbFolder("/elsewhere");
    LoadSettings();
    EXPECT_EQ(EgdbFolder(), row.read) << row.folder;
  }
  // Relative paths written by hand read from the program folder too.
  for (const char* stored : {"Data\\EGDB", "./Data/EGDB"}) {
    WriteProfileString(Path("qv.ini"), "settings", "EGDBPath", stored);
    LoadSettings();
    EXPECT_EQ(EgdbFolder(), Path("Data/EGDB")) << stored;
  }

  // The whole program folder moved: its own tables are found at the new place.
  SetEgdbFolder(Path("Data/EGDB"));
  SaveSettings();
  const std::string moved = root_ + "-moved";
  ASSERT_EQ(std::rename(root_.c_str(), moved.c_str()), 0);
  // The program folder is given to CreateAppState, so the state has to be freed and created anew
  // before the relative path can resolve to the new place.
  FreeAppState();
  ASSERT_EQ(CreateAppState(moved), 1);
  LoadSettings();
  EXPECT_EQ(EgdbFolder(), moved + "/Data/EGDB");
  FreeAppState();
  // Restores the old folder name before the state is created again, because root_ still holds the
  // old path.
  ASSERT_EQ(std::rename(moved.c_str(), root_.c_str()), 0);
  ASSERT_EQ(CreateAppState(root_), 1);
  ASSERT_EQ(CreateUserRecordBuffer(), 1);
}

TEST_F(SettingsTest, SaveWritesEveryKeyAndMovesTheTableSize) {
  // This is the old place of the table size. The save removes the key here and writes the record's
  // value, 7, to the mentor section.
  Write("engine", "ttable_size", "9");
  Write("engine", "EngineVersion", "3");
  LoadSettings();
  // A reference to the shared record, so the assignments below are what SaveSettings writes.
  AppSettings& s = *TheAppSettings();
  s.notationStyle = 5;
  s.blunderAlertThreshold = 222;
  s.skinFile = "Blue_skin.ini";
  s.pieceSounds = 2;
  s.miniGames = 0;
  s.mentorTableSize = 7;
  s.maxBestLines = 4;
  s.engineVersion = 1;  // not saved: the stored version is kept
  SaveSettings();
  EXPECT_EQ(GetProfileString(ini_, "engine", "ttable_size", "gone"), "gone");
  EXPECT_EQ(GetProfileInt(ini_, "mentor", "ttable_size", 0), 7);
  EXPECT_EQ(GetProfileInt(ini_, "mentor", "MaxBestLines", 0), 4);
  EXPECT_EQ(GetProfileInt(ini_, "engine", "EngineVersion", 0), 3);
  // The save not only skips the changed version but also sets the record back to the stored 3.
  EXPECT_EQ(s.engineVersion, 3);

  AppSettings before = s;
  // Clears the shared record through the reference, so the values compared below must come from
  // the file; before is a copy and keeps the old ones.
  s = AppSettings{};
  LoadSettings();
  EXPECT_EQ(s.notationStyle, 5);
  EXPECT_EQ(s.blunderAlertThreshold, 222);
  EXPECT_EQ(s.skinFile, "Blue_skin.ini");
  EXPECT_EQ(s.pieceSounds, 2);
  EXPECT_EQ(s.miniGames, 0);
  EXPECT_EQ(s.mentorTableSize, 7);
  EXPECT_EQ(s.nlaVoice, before.nlaVoice);
}

// A player is stored as a name and a line of five numbers. The first four are the kind, 0 for a
// human and 1 for an engine, the main time, the second value and the kind of time control. The
// save to the kids room shows the same order: an engine with main time 123 becomes "1 123 0 7 0".
TEST_F(SettingsTest, RoomPlayers) {
  SetFixedText(CurrentUserRecord()->name, "Anna");
  RoomPlayer white, black;
  ASSERT_EQ(LoadRoomPlayers(&white, &black, kRoomGame), 1);
  EXPECT_EQ(white.name, "white");
  EXPECT_EQ(black.name, "black");
  EXPECT_EQ(white.role, 1);
  EXPECT_EQ(black.role, 0);
  EXPECT_EQ(white.timeControlKind, 7);

  // Four numbers: all five take the defaults, the name stays.
  Write("gameroom", "white_player_name", "Bert");
  // Taking over the numbers that are there would give kind 1 and a main time of 300000; the checks
  // below want 0 and 0, so an incomplete line is dropped as a whole.
  Write("gameroom", "white_player", "1 300000 0 2");
  // An empty name of a human is the current user; of an engine "Quorvane".
  Write("gameroom", "black_player_name", "");
  Write("gameroom", "black_player", "0 60000 1000 2 0");
  ASSERT_EQ(LoadRoomPlayers(&white, &black, kRoomGame), 1);
  EXPECT_EQ(white.name, "Bert");
  EXPECT_EQ(white.kind, 0);
  EXPECT_EQ(white.mainTime, 0);
  EXPECT_EQ(white.timeControlKind, 7);
  EXPECT_EQ(black.name, "Anna");
  EXPECT_EQ(black.mainTime, 60000);
  EXPECT_EQ(black.secondValue, 1000);
  Write("gameroom", "black_player", "1 0 0 7 0");
  ASSERT_EQ(LoadRoomPlayers(&white, &black, kRoomGame), 1);
  EXPECT_EQ(black.name, "Quorvane");
  // An engine's name names a personality file: no path may come through it.
  Write("gameroom", "black_player_name", "..\\..\\secret");
  ASSERT_EQ(LoadRoomPlayers(&white, &black, kRoomGame), 1);
  EXPECT_EQ(black.name, "Quorvane");

  black.name = "Orlin";
  black.mainTime = 123;
  ASSERT_EQ(SaveRoomPlayers(&white, &black, kRoomKids), 1);
  EXPECT_EQ(GetProfileString(ini_, "kidsroom", "black_player", ""), "1 123 0 7 0");
  RoomPlayer w2, b2;
  ASSERT_EQ(LoadRoomPlayers(&w2, &b2, kRoomKids), 1);
  EXPECT_EQ(b2.name, "Orlin");
  EXPECT_EQ(b2.mainTime, 123);
  // Both players are required: a null pointer for either one makes the load or the save answer 0.
  EXPECT_EQ(LoadRoomPlayers(nullptr, &b2, kRoomKids), 0);
  EXPECT_EQ(SaveRoomPlayers(&white, nullptr, kRoomKids), 0);

  // 16 picks the black player, saved above as Orlin, and 32 the white one. White in the game room
  // is Bert, a human, and his name is not given out as an engine's.
  EXPECT_EQ(RoomEngineName(kRoomKids, 16), "Orlin");
  EXPECT_EQ(RoomEngineName(kRoomGame, 32), "Quorvane");
  SetRoomEngineName("Zed", kRoomGame, 32);
  EXPECT_EQ(RoomEngineName(kRoomGame, 32), "Zed");
  // Naming the engine for 32 must leave the other side's name alone.
  EXPECT_EQ(RoomEngineName(kRoomGame, 16), "Quorvane");
  EXPECT_EQ(RoomSectionName(25), nullptr);
  EXPECT_STREQ(RoomSectionName(18), "minigamesroom");
  // -1 names the current room's section, none while no room is current.
  EXPECT_EQ(RoomSectionName(kCurrentRoomSection), nullptr);
  // The two ints merely lend their addresses. The section follows from the place where the current
  // room's pointer stands in rooms, so index 15 gives "setupboardroom" and index 7 "puzzleroom".
  int records[2] = {};
  AppState* state = TheAppState();
  state->rooms[7] = reinterpret_cast<RoomInfo*>(&records[0]);
  state->rooms[15] = reinterpret_cast<RoomInfo*>(&records[1]);
  state->currentRoom = state->rooms[15];
  EXPECT_STREQ(RoomSectionName(kCurrentRoomSection), "setupboardroom");
  state->currentRoom = state->rooms[7];
  EXPECT_STREQ(RoomSectionName(kCurrentRoomSection), "puzzleroom");
  // The pointers lead to local variables and are cleared before those go out of scope.
  state->currentRoom = nullptr;
  state->rooms[7] = state->rooms[15] = nullptr;
  EXPECT_EQ(RoomDataDir(kRoomGame), "Data\\AnimRooms");
}

// With the all-off key set, teachMode takes the all-off value, but the stored single settings are
// still read into savedTeachMode: 5268 at index 5 and the check moves at index 4.
TEST_F(SettingsTest, BoardSettingsAllOffAndCapabilities) {
  Write("gameroom", "teach_mode_alloff", "1");
  Write("gameroom", "teach_mode_pieces", "5268");
  Write("gameroom", "teach_mode_checkMoves", "1");
  BoardOptions options;
  LoadBoardSettings(options, "gameroom");
  EXPECT_EQ(options.teachMode, kTeachModeAllOff);
  EXPECT_EQ(options.savedTeachMode[5], 5268);
  EXPECT_EQ(options.savedTeachMode[4], 1);
  EXPECT_EQ(options.announceCheck, 1);
  EXPECT_EQ(options.bumpMapping, 1);
  EXPECT_EQ(options.shadowType, 2);
  EXPECT_EQ(options.transitions, 1);
  EXPECT_EQ(options.coordinates, 1);
  std::string section = "gameroom";
  // The save writes the remembered settings and not the all-off state; otherwise saving while all
  // are off would lose the 5268.
  SaveBoardSettings(options, &section);
  EXPECT_EQ(GetProfileInt(ini_, "gameroom", "teach_mode_pieces", 0), 5268);
  EXPECT_EQ(GetProfileInt(ini_, "gameroom", "teach_mode_checkMoves", 0), 1);

  // Without shader texts: shadow 1, no bump mapping, transitions by the texture units.
  GraphicsCaps weak;
  weak.textureUnits = 1;
  LoadBoardSettings(options, "gameroom", &weak);
  EXPECT_EQ(options.shadowType, 1);
  EXPECT_EQ(options.bumpMapping, 0);
  EXPECT_EQ(options.transitions, 0);
  GraphicsCaps cube{false, false, 2, true, true};
  LoadBoardSettings(options, "gameroom", &cube);
  EXPECT_EQ(options.transitions, 1);
  // With these capabilities the shadow type is 2 again while bump mapping stays 0, so the two do
  // not depend on the same single condition.
  GraphicsCaps shaders{true, false, 4, true, true};
  LoadBoardSettings(options, "gameroom", &shaders);
  EXPECT_EQ(options.bumpMapping, 0);
  EXPECT_EQ(options.shadowType, 2);

  // Stored values win over the defaults; OpenGL forces bump mapping off and shadows <= 1.
  options.bumpMapping = 1;
  options.shadowType = 3;
  options.quickEntry = 1;
  // A null section writes the options to board_settings, and the loads for "gameroom" below still
  // find them there.
  SaveBoardSettings(options, nullptr);
  EXPECT_EQ(GetProfileInt(ini_, "board_settings", "3D_shadow_type", 0), 3);
  WriteProfileString(Path("qv.ini"), "settings", "OpenGL", "1");
  LoadBoardSettings(options, "gameroom", &shaders);
  EXPECT_EQ(options.bumpMapping, 0);
  EXPECT_EQ(options.shadowType, 1);
  EXPECT_EQ(options.quickEntry, 1);
  // OpenGL changed only the loaded options: the file still holds 1 and 3, which come back as soon
  // as no capabilities are passed.
  LoadBoardSettings(options, "gameroom");  // no 3D board: OpenGL does not matter
  EXPECT_EQ(options.bumpMapping, 1);
  EXPECT_EQ(options.shadowType, 3);
}

// The user name is found regardless of case, so "anna" reads Anna's file. The name with ".." would
// lead to a folder that exists, so getting the default skin shows that such a name is refused and
// not merely missing.
TEST_F(SettingsTest, SkinOfAUser) {
  ::mkdir(Path("Data/Users/Anna").c_str(), 0755);
  PutFile(Path("Data/Users/Anna/Anna.ini"), "[settings]\r\nskin=Wood_skin.ini\r\n");
  EXPECT_EQ(UserSkinFile("Anna"), "Wood_skin.ini");
  EXPECT_EQ(UserSkinFile("anna"), "Wood_skin.ini");
  EXPECT_EQ(UserSkinFile("Nobody"), "Default_skin.ini");
  EXPECT_EQ(UserSkinFile("../Users/Anna"), "Default_skin.ini");
  EXPECT_EQ(UserSkinFile(""), "Default_skin.ini");
}

}  // namespace
}  // namespace qv
