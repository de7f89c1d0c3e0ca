#include "game/personality_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "game/personality.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct Sample {
  std::string name;
  std::uint32_t kind = kKindFictional;
  int rating = 1500;
  int gender = 1;
  std::uint32_t ages = kAge25To40;
  int depth = 10;
  int benchmark = 0;
};

class PersonalityListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qv_perslist_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data" / "Personalities");
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    TheAppState()->benchmarkScore = 1000;
    SetPersonalityListHooks({[this] { return room_; }});
    ThePersonalityFilters().fill(1);
  }
  void TearDown() override {
    FreePersonalityList();
    SetPersonalityListHooks({});
    SetPersonalityListOptions(false, 0);
    ThePersonalityFilters().fill(1);
    FreeAppState();
    fs::remove_all(dir_);
  }

  fs::path Folder() const { return dir_ / "Data" / "Personalities"; }

  void Add(const Sample& s) {
    Personality p;
    FillDefaultPersonality(p);
    p.kind = s.kind;
    p.baseRating = s.rating;
    p.gender = s.gender;
    p.ageGroups = s.ages;
    p.word(kMaxSearchDepth) = s.depth;
    p.referenceBenchmark = s.benchmark;
    SetFieldText(p.pictureName, s.name + ".BMP");
    SetFieldText(p.shortStyle, "short " + s.name);
    SetFieldText(p.biography, "bio " + s.name);
    SetFieldText(p.longStyle, "Plays at %d.");
    ASSERT_TRUE(WritePersonalityFile((Folder() / (s.name + ".QVP")).string(), p));
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const PersonalityEntry& e : PersonalityListEntries())
      names.push_back(e.name);
    return names;
  }

  fs::path dir_;
  int room_ = 1;
};

TEST_F(PersonalityListTest, ScanSortsByRatingThenNameBytesAndSkipsWhatIsNotAPersonality) {
  Add({.name = "beta", .rating = 1500});
  Add({.name = "Zed", .rating = 1500});
  Add({.name = "Alpha", .rating = 1500});
  Add({.name = "Top", .rating = 2100});
  Add({.name = "Low", .rating = 300});
  Add({.name = "Custom One", .kind = kKindCustom, .rating = 1500});
  // Not taken: a short file, another version, another extension, a folder.
  std::ofstream(Folder() / "Short.QVP") << "too short";
  {
    Personality p;
    FillDefaultPersonality(p);
    p.version = 15;
    ASSERT_TRUE(WritePersonalityFile((Folder() / "Old.QVP").string(), p));
  }
  fs::copy_file(Folder() / "Top.QVP", Folder() / "Top.txt");
  fs::create_directories(Folder() / "Folder.QVP");
  // The extension matches in any case.
  fs::copy_file(Folder() / "Low.QVP", Folder() / "lower.qvp");

  EXPECT_EQ(ScanPersonalities(false), 7);
  // Upper-case letters sort before lower-case ones among equal ratings.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Top", "Alpha", "Custom One", "Zed", "beta", "Low",
                                               "lower"}));
  EXPECT_EQ(PersonalityListEntry(1).shortStyle, "short Alpha");
  EXPECT_EQ(PersonalityListEntry(1).pictureName, "Alpha.BMP");
  EXPECT_EQ(PersonalityListEntry(1).biography, "bio Alpha");
  FreePersonalityList();
  EXPECT_EQ(PersonalityListCount(), 0);
}

TEST_F(PersonalityListTest, KidsListAndPellamFollowTheOptionAndTheRoom) {
  Add({.name = "Pellam", .rating = 350, .ages = kAge6To8});
  Add({.name = "Child", .rating = 600, .ages = kAge12To14});
  Add({.name = "Grown", .rating = 1200, .ages = kAge25To40});
  Add({.name = "Famous Kid", .kind = kKindFamousPlayer, .rating = 1700, .ages = kAge12To14});
  Add({.name = "Custom Kid", .kind = kKindCustom, .rating = 800, .ages = kAge9To11});

  room_ = 1;
  ScanPersonalities(false);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Famous Kid", "Grown", "Custom Kid", "Child"}));
  ScanPersonalities(true);  // shipped characters of a child's age only
  EXPECT_EQ(Names(), (std::vector<std::string>{"Child"}));

  room_ = kRoomKids;
  ScanPersonalities(true);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Child", "Pellam"}));
  ScanPersonalities(false);
  EXPECT_EQ(PersonalityListCount(), 5);
}

TEST_F(PersonalityListTest, ListRatingAndRatingLimit) {
  // Without a depth limit a shipped personality's rating follows the machine:
  // a machine three times as fast as the reference adds 79 x 2400/2500.
  TheAppState()->benchmarkScore = 3000;
  Add({.name = "Deep", .rating = 2400, .depth = 99, .benchmark = 1000});
  Add({.name = "Varek - Deep",
       .kind = kKindFamousPlayer,
       .rating = 2400,
       .depth = 99,
       .benchmark = 1000});
  Add({.name = "Shallow", .rating = 2400, .depth = 98, .benchmark = 1000});
  Add({.name = "Custom Deep", .kind = kKindCustom, .rating = 2400, .depth = 99, .benchmark = 1000});
  Add({.name = "No Reference", .rating = 2300, .depth = 99, .benchmark = 0});

  ScanPersonalities(false);
  std::map<std::string, int> rating;
  for (const PersonalityEntry& e : PersonalityListEntries())
    rating[e.name] = e.rating;
  EXPECT_EQ(rating["Deep"], 2475);
  EXPECT_EQ(rating["Varek - Deep"], 2400);
  EXPECT_EQ(rating["Shallow"], 2400);
  EXPECT_EQ(rating["Custom Deep"], 2400);
  EXPECT_EQ(rating["No Reference"], 2300);  // no reference: the stored rating

  // The limit leaves out entries above it, the adjusted rating counting.
  SetPersonalityListOptions(false, 2400);
  ScanPersonalityFiles();
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"Custom Deep", "Shallow", "Varek - Deep", "No Reference"}));
  SetPersonalityListOptions(false, 0);  // 0: no limit
  ScanPersonalityFiles();
  EXPECT_EQ(PersonalityListCount(), 5);
}

TEST(PersonalityRatingBand, BandEdges) {
  const std::pair<int, int> cases[] = {{0, 0},    {498, 0},  {499, 1},  {998, 1},
                                       {999, 2},  {1498, 2}, {1499, 3}, {1998, 3},
                                       {1999, 4}, {2400, 4}, {3000, 4}, {-50, 0}};
  for (const auto& [rating, band] : cases)
    EXPECT_EQ(PersonalityRatingBand(rating), band) << rating;
}

// One entry per row; the filters below switch one box off at a time.
std::vector<PersonalityEntry> FilterFixture() {
  auto entry = [](std::string name, std::uint32_t kind, int rating, int gender,
                  std::uint32_t ages) {
    PersonalityEntry e;
    e.name = std::move(name);
    e.kind = static_cast<std::int32_t>(kind);
    e.rating = rating;
    e.gender = gender;
    e.ageGroups = ages;
    return e;
  };
  return {
      entry("Famous", kKindFamousPlayer, 2600, 1, kAgeOver40),       // 0
      entry("Woman", kKindFictional, 1200, 0, kAge25To40),           // 1
      entry("Youth", kKindFictional, 700, 1, kAge19To24),            // 2
      entry("Teen", kKindFictional, 1600, 0, kAge15To18),            // 3
      entry("Small", kKindFictional, 300, 1, kAge6To8 | kAge9To11),  // 4
      entry("Custom", kKindCustom, 9999, 0, 0),                      // 5
      entry("Engine", kKindXboardEngine, 100, 1, 0),                 // 6
      entry("Pellam", kKindFictional, 350, 1, kAge6To8),             // 7
      entry("Tween", kKindFictional, 1800, 1, kAge12To14),           // 8
  };
}

TEST(PersonalityFiltersTest, EachBoxDropsItsEntriesOnly) {
  const std::vector<PersonalityEntry> entries = FilterFixture();
  struct Case {
    PersonalityFilter off;
    bool kids;
    std::vector<int> kept;
  };
  const Case cases[] = {
      // Kind boxes.
      {kFilterFamous, false, {1, 2, 3, 4, 5, 6, 8}},
      {kFilterFictional, false, {0, 5, 6}},
      {kFilterCustom, false, {0, 1, 2, 3, 4, 6, 8}},
      {kFilterXboardEngines, false, {0, 1, 2, 3, 4, 5, 8}},
      // Gender: custom players and engines pass whatever they hold.
      {kFilterMale, false, {1, 3, 5, 6}},
      {kFilterFemale, false, {0, 2, 4, 5, 6, 8}},
      // Adult age boxes; "6 - 18" covers all four children's bands.
      {kFilterAge6To18, false, {0, 1, 2, 5, 6}},
      {kFilterAge19To24, false, {0, 1, 3, 4, 5, 6, 8}},
      {kFilterAge25To40, false, {0, 2, 3, 4, 5, 6, 8}},
      {kFilterAgeOver40, false, {1, 2, 3, 4, 5, 6, 8}},
      // Kids' age boxes count only for the kids list; there the adult ones do not.
      {kFilterAge6To8, false, {0, 1, 2, 3, 4, 5, 6, 8}},
      {kFilterAge6To8, true, {3, 4, 5, 6, 8}},
      {kFilterAge9To11, true, {3, 4, 5, 6, 8}},
      {kFilterAge12To14, true, {3, 4, 5, 6}},
      {kFilterAge15To18, true, {4, 5, 6, 8}},
      {kFilterAge6To18, true, {3, 4, 5, 6, 8}},
      // Rating bands (custom rated 9999 and engine rated 100 pass).
      {kFilterRating0To500, false, {0, 1, 2, 3, 5, 6, 8}},
      {kFilterRating501To1000, false, {0, 1, 3, 4, 5, 6, 8}},
      {kFilterRating1001To1500, false, {0, 2, 3, 4, 5, 6, 8}},
      {kFilterRating1501To2000, false, {0, 1, 2, 4, 5, 6}},
      {kFilterRatingOver2000, false, {1, 2, 3, 4, 5, 6, 8}},
  };
  for (const Case& c : cases) {
    PersonalityFilters f;
    f.fill(1);
    f[c.off] = 0;
    EXPECT_EQ(FilterPersonalityEntries(entries, f, c.kids, false), c.kept)
        << kPersonalityFilterTable[c.off].key << (c.kids ? " (kids)" : "");
  }
}

TEST(PersonalityFiltersTest, PellamOnlyInTheKidsRoomAndAllOffKeepsCustomAndEnginesOfTheirKind) {
  const std::vector<PersonalityEntry> entries = FilterFixture();
  PersonalityFilters all;
  all.fill(1);
  EXPECT_EQ(FilterPersonalityEntries(entries, all, false, false),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8}));
  EXPECT_EQ(FilterPersonalityEntries(entries, all, true, true),
            (std::vector<int>{3, 4, 5, 6, 7, 8}));
  // Every box but the kinds of custom players and engines off.
  PersonalityFilters none{};
  none[kFilterCustom] = 1;
  none[kFilterXboardEngines] = 1;
  EXPECT_EQ(FilterPersonalityEntries(entries, none, false, false), (std::vector<int>{5, 6}));
}

TEST_F(PersonalityListTest, FiltersRoundTripThroughTheUserIni) {
  SetUserIni("user.ini", false);
  const std::string ini = UserIniPath();
  // Keys that are missing read as 1.
  WriteProfileString(ini, kPersonalityFiltersSection, "Male", "0");
  WriteProfileString(ini, "settings", "skin", "keep me");
  LoadPersonalityFilters();
  for (int i = 0; i < kPersonalityFilterCount; ++i)
    EXPECT_EQ(ThePersonalityFilters()[i], i == kFilterMale ? 0 : 1) << i;

  PersonalityFilters pattern;
  for (int i = 0; i < kPersonalityFilterCount; ++i)
    pattern[i] = (i * 7) % 3 == 0 ? 0 : 1;
  ThePersonalityFilters() = pattern;
  SavePersonalityFilters();
  ThePersonalityFilters().fill(1);
  LoadPersonalityFilters();
  EXPECT_EQ(ThePersonalityFilters(), pattern);

  // The values as written, beside the other settings.
  EXPECT_EQ(GetProfileString(ini, kPersonalityFiltersSection, "GM", ""), "0");
  EXPECT_EQ(GetProfileString(ini, kPersonalityFiltersSection, "Xboard Engines", ""), "0");
  EXPECT_EQ(GetProfileString(ini, kPersonalityFiltersSection, "Male", ""), "1");
  EXPECT_EQ(GetProfileString(ini, kPersonalityFiltersSection, "Fictional", ""), "1");
  EXPECT_EQ(GetProfileString(ini, "settings", "skin", ""), "keep me");

  // A new ini gets the keys in the table's order.
  SetUserIni("fresh.ini", false);
  SavePersonalityFilters();
  std::vector<std::string> expected;
  for (const PersonalityFilterInfo& info : kPersonalityFilterTable)
    expected.push_back(info.key);
  EXPECT_EQ(ProfileKeyNames(UserIniPath(), kPersonalityFiltersSection), expected);
}

class RandomPickTest : public PersonalityListTest {
 protected:
  void SetUp() override {
    PersonalityListTest::SetUp();
    Add({.name = "Strong", .rating = 2200});
    Add({.name = "Middle A", .rating = 1500});
    Add({.name = "Middle B", .rating = 1400});
    Add({.name = "Weak", .rating = 600});
    Add({.name = "Varek - Old", .kind = kKindFamousPlayer, .rating = 2300});
    Add({.name = "Varek - Young", .kind = kKindFamousPlayer, .rating = 1700});
    Add({.name = "Kid", .rating = 500, .ages = kAge9To11});
    Add({.name = "Pellam", .rating = 350, .ages = kAge6To8});
  }

  std::set<std::string> Draws(const std::function<std::string()>& pick, int times = 200) {
    std::set<std::string> seen;
    for (int i = 0; i < times; ++i)
      seen.insert(pick());
    return seen;
  }
};

TEST_F(RandomPickTest, ByRatingDrawsOnlyFromTheRangeAndReachesEachEntryInIt) {
  EXPECT_EQ(Draws([] { return PickPersonalityNameByRating(1400, 1700); }),
            (std::set<std::string>{"Middle A", "Middle B", "Varek - Young"}));
  EXPECT_EQ(Draws([] { return PickPersonalityNameByRating(600, 600); }),
            (std::set<std::string>{"Weak"}));
  EXPECT_EQ(PersonalityListCount(), 0);  // freed after each pick
}

TEST_F(RandomPickTest, FixedNamesAtTheEndsOfTheScale) {
  const struct {
    int room, minimum, maximum;
    const char* name;
  } cases[] = {
      {1, 2701, 3000, "Quorvane"},  {kRoomKids, 2701, 3000, "Orlin"}, {1, 0, -1, "Wrenna"},
      {kRoomKids, 0, -1, "Pellam"}, {kRoomKids, 2700, 2900, "Kid"},  // 2700 is not above 2700:
                                                                     // nearest kids entry
  };
  for (const auto& c : cases) {
    room_ = c.room;
    EXPECT_EQ(PickPersonalityNameByRating(c.minimum, c.maximum), c.name)
        << c.room << " " << c.minimum << ".." << c.maximum;
  }
}

TEST_F(RandomPickTest, NothingInRangeFallsBackToTheNearestEntry) {
  // Above everything: the strongest; below everything: the weakest; in a gap:
  // the nearer side, the stronger on a tie.
  EXPECT_EQ(PickPersonalityNameByRating(2500, 2600), "Varek - Old");
  EXPECT_EQ(PickPersonalityNameByRating(0, 100), "Kid");
  EXPECT_EQ(PickPersonalityNameByRating(1900, 2000), "Strong");    // 200 vs 200
  EXPECT_EQ(PickPersonalityNameByRating(1000, 1100), "Middle B");  // 300 vs 400
  // In the kids room only the kids list counts.
  room_ = kRoomKids;
  EXPECT_EQ(PickPersonalityNameByRating(1000, 2000), "Kid");
}

TEST_F(RandomPickTest, FamousPlayerDrawsAmongFamousOnlyAndFallsBackWhenThereIsNone) {
  EXPECT_EQ(Draws([] { return PickFamousPlayerName(); }),
            (std::set<std::string>{"Varek - Old", "Varek - Young"}));
  // The kids list holds no famous players: any of its entries.
  room_ = kRoomKids;
  EXPECT_EQ(Draws([] { return PickFamousPlayerName(); }), (std::set<std::string>{"Kid", "Pellam"}));
}

TEST_F(PersonalityListTest, PicksFromAnEmptyFolderNameTheStrongestFallback) {
  EXPECT_EQ(PickPersonalityNameByRating(1000, 1200), "Quorvane");
  EXPECT_EQ(PickFamousPlayerName(), "Quorvane");
  room_ = kRoomKids;
  EXPECT_EQ(PickFamousPlayerName(), "Orlin");
}

}  // namespace
}  // namespace qv
