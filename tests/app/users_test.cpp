/*
 * Checks how player accounts are created, listed, logged in and out and deleted, against real
 * files in a temporary program folder. The fixture sets hooks and a known screen size. Tests then
 * make users, call the user functions and read the resulting .usr, .ini and .lay files back from
 * disk, so a value held just in memory does not pass. Who is logged in is shared state: it decides
 * which ini is in use, and a switch saves the old user before loading the new one. The UserFigures
 * tests need no folder and check plain calculations on records, ratings and screen sizes.
 */
#include "app/users.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "app_fixture.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

class UsersTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    UserHooks hooks;
    // Captures the fixture, so the hook must not be called once the test object is gone.
    hooks.complain = [this](int id, const std::string& name) { complaints_.push_back({id, name}); };
    SetUserHooks(hooks);
    DisplayMetrics display;
    // A 1024x768 desktop selects Default1024x768.LAY, the file the creation test compares with.
    // Changing these numbers changes which layout a new user gets.
    display.desktopWidth = 1024;
    display.desktopHeight = 768;
    display.screenWidth = 1024;
    display.screenHeight = 768;
    display.workRight = 1024;
    display.workBottom = 740;
    SetDisplayMetrics(display);
  }
  std::vector<std::pair<int, std::string>> complaints_;
};

TEST_F(UsersTest, CreateMakesTheFolderRecordIniAndLayout) {
  UserHooks hooks;
  // The lists make the opponent pick independent of the random number. For a 1500 player Strong is
  // above 1550 and Weak below 1450, so Even at 1520 is the one candidate. The kids' list has a
  // single entry, so it must be Orlin.
  hooks.personalities = [](int kids) {
    return kids ? std::vector<RatedName>{{"Orlin", 900}}
                : std::vector<RatedName>{{"Strong", 2400}, {"Even", 1520}, {"Weak", 800}};
  };
  hooks.defaultTournamentFlags = [] {
    std::array<std::int32_t, 61> flags{};
    flags[0] = 1;
    return flags;
  };
  SetUserHooks(hooks);
  std::string name = "  Anna Lee  ";
  // The name is passed by reference and comes back trimmed; the folder and file names use the
  // trimmed form. An ASSERT, because everything below reads what this call wrote.
  ASSERT_EQ(CreateUser(name, "likes endgames", 1500, true, true, 3), 1);
  EXPECT_EQ(name, "Anna Lee");
  const std::string folder = Path("Data/Users/Anna Lee");
  EXPECT_TRUE(PathExists(folder + "/tdata"));
  EXPECT_TRUE(PathExists(folder + "/Adjourned Games"));

  UserRecord r;
  ASSERT_TRUE(DecodeUserRecord(SlurpFile(folder + "/Anna Lee.usr"), r));
  // Pins the size of the encoded record, so a field added or resized in the file format shows up
  // here.
  EXPECT_EQ(SlurpFile(folder + "/Anna Lee.usr").size(), 17432u);
  EXPECT_EQ(FixedText(r.name), "Anna Lee");
  EXPECT_EQ(FixedText(r.extraText), "likes endgames");
  EXPECT_EQ(r.overallRating, 1500);
  for (const RatingCategory& c : r.categories) {
    EXPECT_EQ(c.rating, 1500);
    EXPECT_EQ(c.bestRating, 1500);
    EXPECT_EQ(FixedText(c.bestRatingDate).size(), 17u);
  }
  // Online ratings start at 1200 whatever rating the player was created with, here 1500.
  for (const RatingCategory& c : r.onlineRatings) {
    EXPECT_EQ(c.rating, 1200);
    EXPECT_EQ(c.bestRating, 1200);
  }
  EXPECT_EQ(r.onlineValue, 1200);
  EXPECT_EQ(r.worstLossRating, -1);
  EXPECT_EQ(r.rememberPassword, 1);
  EXPECT_EQ(r.avatarIndex, 3);
  EXPECT_EQ(r.guidedTutorials, 1);
  EXPECT_EQ(r.VezuDeZavorLevel, 1);
  EXPECT_EQ(r.MinefieldChessLevel, 1);
  EXPECT_EQ(r.PathFinderLevel, 1);
  EXPECT_EQ(r.ChainReactionsLevel, 1);
  EXPECT_EQ(r.tutorialRecords[159].status, 10000);
  EXPECT_EQ(r.tournamentArrays[0][0], 1);
  EXPECT_EQ(r.tournamentWords, (std::array<std::int32_t, 3>{-1, 0, 0}));

  const std::string ini = folder + "/Anna Lee.ini";
  // The fallbacks differ from the expected values (0 against -1, 9 against 0), so a key missing
  // from the ini fails the check instead of passing by chance.
  EXPECT_EQ(GetProfileInt(ini, "settings", "EnginePriority", 0), -1);
  EXPECT_EQ(GetProfileInt(ini, "settings", "BlunderEnginePriority", 9), 0);
  EXPECT_EQ(GetProfileString(ini, "settings", "skin", ""), "Default_skin.ini");
  EXPECT_EQ(GetProfileInt(ini, "settings", "blunder_alert_thresh", 0), 150);  // from QVDEFAULT.INI
  EXPECT_EQ(GetProfileString(ini, "gameroom", "black_player_name", ""), "Even");
  EXPECT_EQ(GetProfileString(ini, "kidsroom", "black_player_name", ""), "Orlin");
  EXPECT_EQ(GetProfileString(ini, "gameroom", "white_player_name", ""), "Anna Lee");
  EXPECT_EQ(GetProfileString(ini, "minigamesroom", "white_player_name", ""), "Anna Lee");
  // These rooms must have no white_player_name key at all: the fallback "none" comes back just
  // when nothing was written.
  for (const char* section : {"lobbyroom", "databaseroom", "onlineroom", "lanroom"}) {
    EXPECT_EQ(GetProfileString(ini, section, "white_player_name", "none"), "none") << section;
  }
  EXPECT_EQ(SlurpFile(folder + "/Anna Lee.lay"),
            SlurpFile(Path("Data/Layouts/Default1024x768.LAY")));
  EXPECT_TRUE(complaints_.empty());
}

// The shipped default user file turns click-click move entry on: a new
// player can move by clicking the piece and then its square from the start.
TEST_F(UsersTest, ANewPlayerEntersMovesByClickingFromTheStart) {
  MakeUser("Nora");
  // LoadBoardSettings is given a section but no user, so Nora must be logged in for her settings
  // to be the ones read.
  ASSERT_EQ(SwitchUser("Nora"), 1);
  for (const char* section : {"gameroom", "setupboardroom", "kidsroom"}) {
    SCOPED_TRACE(section);
    BoardOptions options;
    LoadBoardSettings(options, section);
    EXPECT_EQ(options.twoClickMoves, 1);
    EXPECT_EQ(options.quickEntry, 0);
  }
}

TEST_F(UsersTest, CreateRefusesWithItsOwnComplaint) {
  MakeUser("Anna");
  complaints_.clear();
  struct Row {
    std::string name;
    int complaint;
  };
  // Names are trimmed before they are judged, and compared without regard to case: " CON " is
  // still a device name and " ANNA" is still Anna. An extension does not rescue a device name, as
  // com1.txt shows.
  const Row rows[] = {
      {"CON", kTextReservedDeviceName},      {" CON ", kTextReservedDeviceName},
      {"com1.txt", kTextReservedDeviceName}, {"lpt9", kTextReservedDeviceName},
      {"a/b", kTextPlayerNameBadCharacter},  {"a\\b", kTextPlayerNameBadCharacter},
      {"x:y", kTextPlayerNameBadCharacter},  {"100%", kTextPlayerNameBadCharacter},
      {".hidden", kTextPlayerNamePeriod},    {"dots.", kTextPlayerNamePeriod},
      {"..", kTextPlayerNamePeriod},         {"", kTextPlayerNameRequired},
      {"    ", kTextPlayerNameRequired},     {"anna", kTextPlayerNameExists},
      {" ANNA", kTextPlayerNameExists},
  };
  for (const Row& row : rows) {
    complaints_.clear();
    // CreateUser may change the name it is given, so it gets a copy and the row stays intact for
    // the failure messages.
    std::string name = row.name;
    EXPECT_EQ(CreateUser(name, nullptr, 1200, true, false, 0), 0) << row.name;
    // Exactly one complaint per refusal, even where a name breaks more than one rule; it also
    // guards the index below.
    ASSERT_EQ(complaints_.size(), 1u) << row.name;
    EXPECT_EQ(complaints_[0].first, row.complaint) << row.name;
  }
  // Without an owner nothing is shown; accepted names that only look odd pass.
  complaints_.clear();
  std::string quiet = "PRN";
  EXPECT_EQ(CreateUser(quiet, nullptr, 1200, false, false, 0), 0);
  EXPECT_TRUE(complaints_.empty());
  // Near misses of the rules: COM10 has two digits, CONSOLE merely begins with CON, and the period
  // in "Mr. X" is neither first nor last.
  for (const char* ok : {"COM10", "CONSOLE", "Mr. X"}) {
    std::string name = ok;
    EXPECT_EQ(CreateUser(name, nullptr, 1200, true, false, 0), 1) << ok;
  }
  EXPECT_EQ(ValidatePlayerName(""), 0);
  EXPECT_FALSE(PathExists(Path("Data/Users/CON")));
}

TEST_F(UsersTest, ScanListsOnlyRealUsersInByteOrder) {
  MakeUser("bob");
  MakeUser("Anna");
  MakeUser("Zed");
  MakeUser("No User");  // created on demand, never listed
  ::mkdir(Path("Data/Users/.cache").c_str(), 0755);
  PutFile(Path("Data/Users/.cache/.cache.usr"), "QVXI");
  ::mkdir(Path("Data/Users/Empty").c_str(), 0755);
  ::mkdir(Path("Data/Users/Broken").c_str(), 0755);
  // Empty has no user file and Broken has one that is not a user record; a folder alone does not
  // make a user.
  PutFile(Path("Data/Users/Broken/Broken.usr"), "no marker");
  ScanUsers();
  ASSERT_EQ(UserListCount(), 3);
  // Byte order puts capitals first: A is 65, Z is 90 and b is 98, so bob comes after Zed. Sorting
  // without regard to case would put him second.
  EXPECT_EQ(UserListName(0), "Anna");
  EXPECT_EQ(UserListName(1), "Zed");
  EXPECT_EQ(UserListName(2), "bob");
  // An index past the end gives an empty name.
  EXPECT_EQ(UserListName(3), "");
  FreeUserList();
  EXPECT_EQ(UserExists("BOB"), 1);
  EXPECT_EQ(UserListCount(), 0);  // scanned for the question, emptied again
  EXPECT_EQ(UserExists("Empty"), 0);
  std::string first;
  EXPECT_EQ(FirstUserName(first), 1);
  EXPECT_EQ(first, "Anna");
}

TEST_F(UsersTest, SwitchLogsOffSavesAndLogsIn) {
  MakeUser("Anna");
  MakeUser("Bob", 1800);
  std::vector<std::string> events;
  UserHooks hooks;
  // Each hook logs the name current at the moment it runs, so the list shows both the order of the
  // steps and whose data is in place during each.
  hooks.beforeLogOff = [&] { events.push_back("off:" + CurrentUserName()); };
  hooks.afterLogIn = [&] { events.push_back("in:" + CurrentUserName()); };
  hooks.resetRooms = [&] { events.push_back("reset"); };
  SetUserHooks(hooks);

  ASSERT_EQ(SwitchUser("Anna"), 1);
  EXPECT_EQ(CurrentUserName(), "Anna");
  EXPECT_EQ(UserIniPath(), Path("Data/Users/Anna/Anna.ini"));
  EXPECT_EQ(CurrentUserRecord()->filePath, Path("Data/Users/Anna/Anna.usr"));
  EXPECT_EQ(CurrentUserRecord()->overallRating, 1500);
  EXPECT_EQ(GetProfileString(Path("qv.ini"), "settings", "LastUser", ""), "Anna");
  EXPECT_EQ(EnginePrioritySetting(), -1);  // the new user's ini was loaded
  EXPECT_EQ(CurrentLayoutFile(), Path("Data/Users/Anna/Anna.lay"));
  EXPECT_EQ(PuzzleType(), 5600);  // 0 is not one of the puzzle types
  EXPECT_EQ(UserDisplayName(*CurrentUserRecord()), "Anna");
  SetFixedText(CurrentUserRecord()->onlineAccountName, "anna_online");
  CurrentUserRecord()->onlineAccountSet = 1;
  EXPECT_EQ(UserDisplayName(*CurrentUserRecord()), "Anna (anna_online)");
  SetPuzzleType(5603);

  // Changed in memory alone. The switch to bob has to write the record to Anna.usr and the
  // settings to Anna.ini, which are read back below.
  CurrentUserRecord()->ratedGames = 7;
  TheAppSettings()->blunderAlertThreshold = 321;
  ASSERT_EQ(SwitchUser("bob"), 1);  // the folder is found whatever the case
  EXPECT_EQ(CurrentUserRecord()->overallRating, 1800);
  UserRecord anna;
  ASSERT_TRUE(DecodeUserRecord(SlurpFile(Path("Data/Users/Anna/Anna.usr")), anna));
  EXPECT_EQ(anna.ratedGames, 7);
  EXPECT_EQ(FixedText(anna.onlineAccountName), "anna_online");
  EXPECT_EQ(GetProfileInt(Path("Data/Users/Anna/Anna.ini"), "settings", "puzzle_type", 0), 5603);
  EXPECT_EQ(GetProfileInt(Path("Data/Users/Anna/Anna.ini"), "settings", "blunder_alert_thresh", 0),
            321);
  // The first login has nobody to log off, so it gives neither "off" nor "reset". The current name
  // is the one passed in, "bob", not the folder's spelling "Bob".
  EXPECT_EQ(events, (std::vector<std::string>{"in:Anna", "off:Anna", "reset", "in:bob"}));

  // Names that are not plain file names never reach a path.
  for (const char* bad : {"", "..", "../Anna", "a/b", "..\\x"}) {
    // A bad name is refused before the log-off starts, so bob stays logged in.
    EXPECT_EQ(SwitchUser(bad), 0) << bad;
    EXPECT_EQ(CurrentUserName(), "bob");
  }

  // A name without a user file starts fresh at 1200.
  ASSERT_EQ(SwitchUser("Carl"), 0 + 1);
  EXPECT_EQ(CurrentUserRecord()->overallRating, 1200);
  EXPECT_EQ(CurrentUserRecord()->ratedGames, 0);
}

TEST_F(UsersTest, LayoutOfAnotherDesktopSizeIsReplaced) {
  MakeUser("Anna");
  // Anna's layout was made for the 1024x768 desktop set in SetUp. Enlarging the desktop before she
  // logs in makes that file out of date.
  DisplayMetrics display = CurrentDisplayMetrics();
  display.desktopWidth = 1600;
  display.desktopHeight = 1200;
  SetDisplayMetrics(display);
  ASSERT_EQ(SwitchUser("Anna"), 1);
  EXPECT_EQ(GetProfileInt(Path("Data/Users/Anna/Anna.lay"), "Desktop", "width", 0), 1600);
}

TEST_F(UsersTest, FailedSaveKeepsTheUserLoggedIn) {
  MakeUser("Anna");
  ASSERT_EQ(SwitchUser("Anna"), 1);
  const std::string usr = Path("Data/Users/Anna/Anna.usr");
  ::unlink(usr.c_str());
  ::mkdir(usr.c_str(), 0755);  // a folder in the way: the record cannot be written
  EXPECT_EQ(LogOffUser(), 0);
  EXPECT_EQ(CurrentUserName(), "Anna");
  // Bob has no user file, but that alone would not stop a switch, since a missing file gives a
  // fresh record. The refusal comes from Anna's failed save.
  EXPECT_EQ(SwitchUser("Bob"), 0);
  EXPECT_EQ(CurrentUserName(), "Anna");
  ::rmdir(usr.c_str());
  EXPECT_EQ(LogOffUser(), 1);
  EXPECT_EQ(CurrentUserName(), "");
  // With nobody logged in the settings path falls back to the shared Data/qv.ini, a different file
  // from the qv.ini that holds LastUser.
  EXPECT_EQ(UserIniPath(), Path("Data/qv.ini"));
  EXPECT_EQ(LogOffUser(), 0);
  EXPECT_EQ(WriteLastUser(), 0);
}

TEST_F(UsersTest, DeleteRemovesTheFolderAndRefusesUnsafeCases) {
  MakeUser("Anna");
  MakeUser("Bob");
  MakeUser("Eve");
  PutFile(Path("Data/Users/Bob/tdata/1.dat"), "t");
  PutFile(Path("Data/Users/Bob/Adjourned Games/g.qvg"), "g");
  WriteProfileString(Path("qv.ini"), "settings", "LastUser", "bob");
  ASSERT_EQ(SwitchUser("Anna"), 1);
  // Logging in wrote Anna as LastUser, so bob is put back. His folder is "Bob", so clearing the
  // entry on deletion must ignore case.
  WriteProfileString(Path("qv.ini"), "settings", "LastUser", "bob");

  EXPECT_EQ(DeleteUser(""), 0);
  EXPECT_EQ(DeleteUser(".."), 0);
  EXPECT_EQ(DeleteUser("../Users"), 0);
  EXPECT_EQ(DeleteUser("Anna"), 0);  // the logged-in user
  EXPECT_EQ(DeleteUser("Nobody"), 0);
  EXPECT_TRUE(PathExists(Path("Data/Users/Anna/Anna.usr")));

  // A user folder, or its tdata, that is a link to elsewhere is refused.
  ::mkdir(Path("precious").c_str(), 0755);
  PutFile(Path("precious/keep.txt"), "keep");
  ASSERT_EQ(::symlink(Path("precious").c_str(), Path("Data/Users/Link").c_str()), 0);
  EXPECT_EQ(DeleteUser("Link"), 0);
  // The real tdata folder has to go first, as a link cannot be made over an existing name.
  std::system(("rm -rf '" + Path("Data/Users/Eve/tdata") + "'").c_str());
  ASSERT_EQ(::symlink(Path("precious").c_str(), Path("Data/Users/Eve/tdata").c_str()), 0);
  EXPECT_EQ(DeleteUser("Eve"), 0);
  EXPECT_EQ(SlurpFile(Path("precious/keep.txt")), "keep");
  // The refusal comes before anything is removed: Eve's own files are still there, not just the
  // link's target.
  EXPECT_TRUE(PathExists(Path("Data/Users/Eve/Eve.usr")));

  EXPECT_EQ(DeleteUser("Bob"), 1);
  EXPECT_FALSE(PathExists(Path("Data/Users/Bob")));
  // The fallback "x" does not come back, so the entry is present and blank.
  EXPECT_EQ(GetProfileString(Path("qv.ini"), "settings", "LastUser", "x"), "");
  EXPECT_EQ(UserExists("Bob"), 0);
}

TEST(UserFigures, ResultHistoryStreaks) {
  struct Row {
    std::vector<int> results;
    int current, longestWin, longestLoss, longestDraw;
    std::array<std::int32_t, 3> newRecord;
  };
  // newRecord judges the last result alone, with wins in slot 0 and losses in slot 1. For 1, 1, -1
  // the final loss is a first losing run of 1, so slot 1 is set and the earlier win record is
  // cleared. In 0, 0, 1, 0 the last draw run is 1 against a best of 2: no record. A value such as
  // 5 forms a run but counts towards no longest streak.
  const Row rows[] = {
      {{1, 1, -1}, 1, 2, 1, 0, {0, 1, 0}},
      {{1, 1, 1}, 3, 3, 0, 0, {1, 0, 0}},
      {{0, 0, 1, 0}, 1, 1, 0, 2, {0, 0, 0}},
      {{-1, -1, 5}, 1, 0, 2, 0, {0, 0, 0}},
  };
  for (const Row& row : rows) {
    UserRecord r;
    r.resultHistory.fill(7);  // so the first result does not continue a run
    for (int result : row.results)
      AppendResultHistory(r, result);
    EXPECT_EQ(r.currentStreak, row.current);
    EXPECT_EQ(r.longestWinStreak, row.longestWin);
    EXPECT_EQ(r.longestLossStreak, row.longestLoss);
    EXPECT_EQ(r.longestDrawStreak, row.longestDraw);
    EXPECT_EQ(r.newStreakRecord, row.newRecord);
    // The newest result sits at the end of the history, index 99.
    EXPECT_EQ(r.resultHistory[99], static_cast<std::int8_t>(row.results.back()));
  }
}

TEST(UserFigures, OpponentPickScreenClassAndLayoutNames) {
  // Lists run from the highest rating to the lowest; "last above" and "first below" depend on that
  // order.
  const std::vector<RatedName> list = {{"A", 2500}, {"B", 1700}, {"C", 1600}, {"D", 1500},
                                       {"E", 1400}, {"F", 1300}, {"G", 700}};
  // Rating 1500: hi = C (last above 1550), lo = E (first below 1450): only D lies between.
  EXPECT_EQ(PickOpponentIndex(list, 1500, 0), 3);
  EXPECT_EQ(PickOpponentIndex(list, 1500, 32767), 3);
  // Three entries within 50 points: the random number spreads over them.
  const std::vector<RatedName> close = {
      {"A", 2000}, {"B", 1520}, {"C", 1500}, {"D", 1480}, {"E", 1000}};
  // Indices 1 to 3 qualify, and 0 to 32767 is spread evenly over them: 16384 * 3 / 32768 is 1.5,
  // cut to 1, giving index 1 + 1 = 2.
  EXPECT_EQ(PickOpponentIndex(close, 1500, 0), 1);
  EXPECT_EQ(PickOpponentIndex(close, 1500, 16384), 2);
  EXPECT_EQ(PickOpponentIndex(close, 1500, 32767), 3);
  // Rating 3000: nothing above, lo = 0 (A is below 2950): A.
  EXPECT_EQ(PickOpponentIndex(list, 3000, 100), 0);
  // Rating 100: hi = G, nothing below, lo = last: G.
  EXPECT_EQ(PickOpponentIndex(list, 100, 100), 6);
  // Equal distance: the entry at hi.
  EXPECT_EQ(PickOpponentIndex({{"X", 1600}, {"Y", 1400}}, 1500, 0), 0);
  EXPECT_EQ(PickOpponentIndex({}, 1500, 0), -1);

  struct Screen {
    int w, h, cls;
    const char* layout;
  };
  // Width and height must both reach a class: 1024x700 stays in class 1 because 700 is under 768,
  // and 1920x1080 in class 3 because 1080 is under 1200. Class 0 borrows the 800x600 layout.
  for (const Screen& s :
       {Screen{640, 480, 0, "Default800x600.LAY"}, Screen{800, 600, 1, "Default800x600.LAY"},
        Screen{1024, 700, 1, "Default800x600.LAY"}, Screen{1024, 768, 2, "Default1024x768.LAY"},
        Screen{1280, 1024, 3, "Default1280x1024.LAY"},
        Screen{1920, 1080, 3, "Default1280x1024.LAY"},
        Screen{1600, 1200, 4, "Default1600x1200.LAY"}}) {
    EXPECT_EQ(ScreenClass(s.w, s.h), s.cls) << s.w << "x" << s.h;
    EXPECT_EQ(DefaultLayoutName(s.w, s.h), s.layout) << s.w << "x" << s.h;
  }
}

TEST_F(UsersTest, RewardThreshold) {
  UserRecord r;
  r.categories[0].winsAsWhite = 2;
  r.categories[2].winsAsBlack = 3;
  // Losses must not count: the total is 2 + 3 = 5 wins, over categories and colours.
  r.categories[1].lossesAsWhite = 50;
  EXPECT_EQ(UserProgressTotal(&r), 5);
  EXPECT_EQ(UserProgressTotal(nullptr), 0);
  EXPECT_EQ(RewardThresholdReached(&r, 5), 1);
  EXPECT_EQ(RewardThresholdReached(&r, 6), 0);
  // A null record is refused outright. Comparing its total of 0 with the threshold 0 would have
  // passed.
  EXPECT_EQ(RewardThresholdReached(nullptr, 0), 0);
  // Nobody is logged in, so this goes to the shared ini. The setting overrides the count: 5 wins
  // pass a threshold of 600.
  WriteProfileString(UserIniPath(), "settings", "UnlockStuff", "1");
  EXPECT_EQ(RewardThresholdReached(&r, 600), 1);
}

}  // namespace
}  // namespace qv
