// The simul wizard's rules: defaults and rating ranges, the random draw of
// opponents, the checks on a hand-picked list and the personality scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <unistd.h>

#include "game/personality.h"
#include "tournaments/simul_choices.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// The default range is the user's rating plus and minus 100, with the lower end held at 0. A
// rating of 80 would give -20 to 180 and is expected as 0 to 180; 100 lands exactly on 0, and 101
// is the first rating whose lower end is above it.
TEST(SimulChoices, DefaultsFollowTheUsersRating) {
  struct Case {
    int rating, minimum, maximum;
  };
  for (const Case& c :
       {Case{1500, 1400, 1600}, Case{80, 0, 180}, Case{100, 0, 200}, Case{101, 1, 201}}) {
    const SimulChoices choices = InitSimulChoices(c.rating);
    EXPECT_EQ(choices.playAsWhite, 1);
    EXPECT_EQ(choices.levelMode, 1);
    EXPECT_EQ(choices.level, 0);
    EXPECT_EQ(choices.random, 1);
    EXPECT_EQ(choices.count, 8);
    EXPECT_EQ(choices.minimumRating, c.minimum) << c.rating;
    EXPECT_EQ(choices.maximumRating, c.maximum) << c.rating;
  }
}

TEST(SimulChoices, RatingRangeOfEachLevelAndOfTheCustomFields) {
  struct Case {
    int levelMode, level, minimum, maximum;
  };
  // With levelMode 1 the level picks the range. Level 0 is the 1400 to 1600 around the user's
  // 1500, and level 1 collapses to the master rating handed in as the last argument, 2650 to 2650.
  // Neighbouring levels share a bound: 1500 ends level 4 and starts level 3.
  const Case cases[] = {
      {1, 0, 1400, 1600}, {1, 1, 2650, 2650}, {1, 2, 1900, 2400}, {1, 3, 1500, 1900},
      {1, 4, 1100, 1500}, {1, 5, 800, 1100},  {0, 3, 1234, 1777},  // custom: the fields, whatever
                                                                   // the level
  };
  for (const Case& c : cases) {
    SimulChoices choices = InitSimulChoices(1500);
    choices.levelMode = c.levelMode;
    choices.level = c.level;
    // Only the custom row gets its own numbers. The other rows keep the default 1400 to 1600 in
    // these fields, so a result such as 800 to 1100 for level 5 shows that the fields are ignored
    // when a level is in force.
    choices.minimumRating = c.levelMode == 0 ? 1234 : choices.minimumRating;
    choices.maximumRating = c.levelMode == 0 ? 1777 : choices.maximumRating;
    const SimulRange range = SimulRatingRange(choices, 1500, 2650);
    EXPECT_EQ(range.minimum, c.minimum) << c.levelMode << "/" << c.level;
    EXPECT_EQ(range.maximum, c.maximum) << c.levelMode << "/" << c.level;
  }
}

TEST(SimulChoices, RandomIndicesAreDistinctAndFollowTheSource) {
  for (std::uint32_t seed : {1u, 2u, 99u}) {
    const std::vector<int> picked = PickRandomIndices(10, 6, SeededRandom(seed));
    ASSERT_EQ(picked.size(), 6u);
    // A set drops repeats, so six members out of six picks means that no index was drawn twice.
    EXPECT_EQ(std::set<int>(picked.begin(), picked.end()).size(), 6u);
    for (int i : picked) {
      EXPECT_GE(i, 0);
      EXPECT_LT(i, 10);
    }
  }
  // With a source that always answers 0 the work array is taken in order.
  EXPECT_EQ(PickRandomIndices(4, 4, [](int) { return 0; }), (std::vector<int>{0, 1, 2, 3}));
  // The last choice each time: the swaps show.
  EXPECT_EQ(PickRandomIndices(4, 3, [](int n) { return n - 1; }), (std::vector<int>{3, 0, 1}));
  // More wanted than there are, or nothing to pick from.
  EXPECT_EQ(PickRandomIndices(3, 5, SeededRandom(4)).size(), 3u);
  EXPECT_TRUE(PickRandomIndices(0, 2, SeededRandom(4)).empty());
  // A source answering outside its bound cannot pick outside the array.
  const std::vector<int> stray = PickRandomIndices(3, 3, [](int) { return 50; });
  // The comparison goes through a set because the order of the picks is not at issue here, only
  // that 0, 1 and 2 are what comes out when the source answers 50 for a bound of at most 3.
  EXPECT_EQ(std::set<int>(stray.begin(), stray.end()), (std::set<int>{0, 1, 2}));
}

TEST(SimulChoices, RandomOpponentsComeFromTheRange) {
  const std::vector<RatedName> candidates = {
      {"Ace", 2650}, {"Bree", 1650}, {"Cato", 1600}, {"Dell", 1500},
      {"Eve", 1450}, {"Finn", 1400}, {"Gus", 1399},  {"Hal", 900},
  };
  struct Case {
    SimulRange range;
    int count;
    int found;
    int filled;
  };
  // Between 1400 and 1600 lie Cato, Dell, Eve and Finn, so found is 4. Cato at 1600 and Finn at
  // 1400 sit on the bounds, while Gus at 1399 misses by one point.
  const Case cases[] = {
      {{1400, 1600}, 8, 4, 4},  // the bounds count
      {{1400, 1600}, 3, 4, 3},
      {{2650, 2650}, 8, 1, 0},  // fewer than 2: nothing drawn
      {{3000, 3100}, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SimulChoices choices = InitSimulChoices(1500);
    choices.count = c.count;
    // The return value counts the candidates inside the range, not the opponents drawn. With count
    // 3 it is still 4 although three slots are filled, and with a lone candidate it is 1 although
    // none is.
    EXPECT_EQ(PickRandomOpponents(choices, c.range, candidates, SeededRandom(7)), c.found);
    std::set<std::string> names;
    for (int i = 0; i < c.filled; ++i) {
      const SimulOpponent& o = choices.opponents[static_cast<std::size_t>(i)];
      EXPECT_TRUE(c.range.Holds(o.rating)) << o.name;
      const auto it = std::find_if(candidates.begin(), candidates.end(),
                                   [&](const RatedName& r) { return r.name == o.name; });
      // This has to be an assertion that stops the test, because the next line dereferences the
      // iterator.
      ASSERT_NE(it, candidates.end());
      EXPECT_EQ(it->rating, o.rating);
      names.insert(o.name);
    }
    // An opponent drawn twice would enter the set once and leave it smaller than the number of
    // filled slots.
    EXPECT_EQ(static_cast<int>(names.size()), c.filled);
    // The slot after the last drawn opponent must have no name. When nothing is drawn that is slot
    // 0, so a refused draw leaves the list empty from its start.
    EXPECT_TRUE(choices.opponents[static_cast<std::size_t>(c.filled)].name.empty());
  }
}

TEST(SimulChoices, VerdictsOnTheNumberOfOpponents) {
  struct Case {
    int chosen, wanted;
    SimulListVerdict::Kind kind;
    const char* text;  // a part of the message
  };
  // The upper limit is a fixed 31, whatever number was wanted: 32 chosen with 8 wanted asks for 32
  // - 31 = 1 removal, and 40 asks for 9. From 2 to 31 a mismatch with the wanted number only leads
  // to a question, and a match is accepted.
  const Case cases[] = {
      {0, 8, SimulListVerdict::kRefuse, "at least 2"},
      {1, 8, SimulListVerdict::kRefuse, "at least 2"},
      {32, 8, SimulListVerdict::kRefuse, "is 31. Please remove 1 of them"},
      {40, 31, SimulListVerdict::kRefuse, "remove 9 of them"},
      {5, 8, SimulListVerdict::kAsk, "selected only 5 players"},
      {9, 8, SimulListVerdict::kAsk, "more than 8 players"},
      {31, 31, SimulListVerdict::kAccept, ""},
      {2, 2, SimulListVerdict::kAccept, ""},
  };
  for (const Case& c : cases) {
    const SimulListVerdict v = CheckChosenOpponentCount(c.chosen, c.wanted);
    EXPECT_EQ(v.kind, c.kind) << c.chosen;
    EXPECT_NE(v.text.find(c.text), std::string::npos) << v.text;
  }
  SimulChoices choices = InitSimulChoices(1500);
  const SimulRange range{1400, 1600};
  // The random draw follows the same pattern with the number found in the range: 1 is refused, 8
  // of 8 is accepted, and 5 of 8 asks the user.
  EXPECT_EQ(CheckRandomOpponentCount(1, 8, choices, range).kind, SimulListVerdict::kRefuse);
  EXPECT_EQ(CheckRandomOpponentCount(8, 8, choices, range).kind, SimulListVerdict::kAccept);
  const SimulListVerdict level = CheckRandomOpponentCount(5, 8, choices, range);
  EXPECT_EQ(level.kind, SimulListVerdict::kAsk);
  EXPECT_NE(level.text.find("only 5 players in your rating range (1400 - 1600)"),
            std::string::npos);
  // The same shortage is worded differently for a custom range, since 1400 to 1600 is then no
  // longer the range around the user's own rating.
  choices.levelMode = 0;
  EXPECT_NE(CheckRandomOpponentCount(5, 8, choices, range)
                .text.find("only 5 players in the 1400 - 1600 rating range"),
            std::string::npos);
}

TEST(SimulChoices, ChoosingPageLabelsAndChosenFlags) {
  std::vector<SimulPersonality> list = {
      {"Ace", kKindFamousPlayer, 2650, false},
      {"Bree", kKindFictional, 1650, false},
      {"Cato", kKindCustom, 1500, false},
      {"Cato", kKindCustom, 1490, false},
      {"Dell", 0, 1500, false},
  };
  // A famous player's label leaves the rating out, so SimulLabelName must cope with labels with
  // and without the bracketed number.
  EXPECT_EQ(SimulPersonalityLabel(list[0]), "Ace");
  EXPECT_EQ(SimulPersonalityLabel(list[1]), "Bree (1650)");
  EXPECT_EQ(SimulLabelName("Bree (1650)"), "Bree");
  EXPECT_EQ(SimulLabelName("Ace"), "Ace");

  SimulChoices choices = InitSimulChoices(1500);
  const SimulRange range{1400, 1600};
  EXPECT_FALSE(OfferedAsAvailable(list[0], choices, range));  // out of range
  EXPECT_TRUE(OfferedAsAvailable(list[2], choices, range));
  EXPECT_FALSE(OfferedAsAvailable(list[4], choices, range));  // kind 0 never
  choices.level = kSimulMasterStyleLevel;  // the master-style ones, whatever the range
  EXPECT_TRUE(OfferedAsAvailable(list[0], choices, range));
  EXPECT_FALSE(OfferedAsAvailable(list[2], choices, range));

  // The first entry of a name takes the flag; kind 0 entries never do.
  ApplyChosenLabels(list, {"Cato (1500)", "Ace", "Dell (1500)"});
  // Labels are matched by name. "Cato (1500)" flags the first Cato and leaves the one rated 1490
  // alone, and Dell stays unflagged despite being listed, because its kind is 0.
  EXPECT_TRUE(list[0].chosen);
  EXPECT_FALSE(list[1].chosen);
  EXPECT_TRUE(list[2].chosen);
  EXPECT_FALSE(list[3].chosen);
  EXPECT_FALSE(list[4].chosen);
  // Opponents are collected in the order of the personality list, not of the labels: Cato was
  // named first, yet Ace fills slot 0. The count is overwritten as well, from the default 8 to the
  // 2 that were flagged.
  CollectChosenOpponents(list, choices);
  ASSERT_EQ(choices.count, 2);
  EXPECT_EQ(choices.opponents[0].name, "Ace");
  EXPECT_EQ(choices.opponents[1].name, "Cato");
  EXPECT_EQ(choices.opponents[1].rating, 1500);
  // Choosing again clears the earlier flags.
  ApplyChosenLabels(list, {"Bree (1650)"});
  EXPECT_FALSE(list[0].chosen);
  EXPECT_TRUE(list[1].chosen);
}

TEST(SimulChoices, ScanReadsPersonalityFilesInRatingOrder) {
  // The process id in the folder name keeps test processes running at the same time out of each
  // other's files.
  const fs::path folder = fs::temp_directory_path() / ("qv_simul_scan_" + std::to_string(getpid()));
  fs::create_directories(folder / "Sub.QVP");  // a folder is not a personality
  const auto write = [&](const std::string& name, int rating, std::uint32_t kind) {
    Personality p;
    FillDefaultPersonality(p);
    p.baseRating = rating;
    p.kind = kind;
    p.referenceBenchmark = 0;
    ASSERT_TRUE(WritePersonalityFile((folder / (name + ".QVP")).string(), p));
  };
  // The files are written out of rating order, and Bree and Cato share 1650, so the expected list
  // below also pins the order of equal ratings.
  write("Bree", 1650, kKindFictional);
  write("Ace", 2650, kKindFamousPlayer);
  write("Cato", 1650, kKindCustom);
  write("Pellam Junior", 900, kKindFictional);
  // Each temporary stream closes at the end of its statement, so the contents are on disk before
  // the scan starts. One file has the right extension but unreadable contents, the other the wrong
  // extension; neither may show up in the list.
  std::ofstream(folder / "Broken.QVP") << "not a personality";
  std::ofstream(folder / "notes.txt") << "x";

  const std::vector<SimulPersonality> list = ScanSimulPersonalities(folder.string(), false, 0);
  std::vector<std::string> names;
  for (const SimulPersonality& p : list)
    names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Ace", "Bree", "Cato"}));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].kind, kKindFamousPlayer);
  EXPECT_EQ(list[0].rating, 2650);
  EXPECT_EQ(MasterStyleRating(list), 2650);
  // The kids' own personality is offered in the kids room only.
  EXPECT_EQ(ScanSimulPersonalities(folder.string(), true, 0).size(), 4u);
  // A folder that does not exist gives an empty list rather than an exception, and an empty list
  // in turn gives a master rating of 0.
  EXPECT_TRUE(ScanSimulPersonalities((folder / "missing").string(), false, 0).empty());
  EXPECT_EQ(MasterStyleRating({}), 0);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace qv
