#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/personality.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const std::string kFolder = std::string(QV_SOURCE_DIR) + "/data/Personalities";

std::map<std::string, Personality> Shipped() {
  std::map<std::string, Personality> all;
  for (const auto& e : fs::directory_iterator(kFolder)) {
    if (e.path().extension() != kPersonalityExtension) continue;
    const std::string name = e.path().stem().string();
    Personality p;
    EXPECT_TRUE(ReadPersonality(kFolder, name, p, 0)) << name;
    all[name] = p;
  }
  return all;
}

bool ForKids(const Personality& p) {
  return p.kind == kKindFictional && (p.ageGroups & 0x78) != 0;
}

TEST(ShippedPersonalities, FilesReadBackByteForByte) {
  for (const auto& e : fs::directory_iterator(kFolder)) {
    std::ifstream f(e.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                          std::istreambuf_iterator<char>());
    Personality p;
    ASSERT_TRUE(DecodePersonality(bytes, p)) << e.path();
    const PersonalityBytes again = EncodePersonality(p);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin())) << e.path();
    EXPECT_EQ(p.marker, kPersonalityMarker);
    EXPECT_EQ(FieldText(p.title), kPersonalityTitle);
    EXPECT_EQ(FieldText(p.bookFile), kDefaultBookFile);
    EXPECT_NE(p.pictureName[0], '\0');
    EXPECT_NE(p.shortStyle[0], '\0');
    EXPECT_NE(p.biography[0], '\0');
    const std::string longStyle = FieldText(p.longStyle);
    EXPECT_EQ(std::count(longStyle.begin(), longStyle.end(), '%'), 1) << e.path();
    EXPECT_NE(FormatLongStyle(p, p.baseRating).find(std::to_string(p.baseRating)),
              std::string::npos);
  }
}

TEST(ShippedPersonalities, TheNamedOnesFillTheirRoles) {
  const auto all = Shipped();
  ASSERT_GE(all.size(), 16u);
  for (const char* name : {"Quorvane", "Orlin", "Wrenna", "Pellam"})
    ASSERT_TRUE(all.count(name)) << name;

  int strongest = 0;
  int weakestAdult = 1 << 30;
  int strongestKid = 0;
  int weakestKid = 1 << 30;
  for (const auto& [name, p] : all) {
    EXPECT_NE(p.kind, kKindCustom) << name;
    EXPECT_NE(p.kind, kKindXboardEngine) << name;
    strongest = std::max(strongest, p.baseRating);
    if (!ForKids(p)) weakestAdult = std::min(weakestAdult, p.baseRating);
    if (ForKids(p)) {
      strongestKid = std::max(strongestKid, p.baseRating);
      weakestKid = std::min(weakestKid, p.baseRating);
    }
  }
  // Quorvane is the strongest (picked for a minimum above 2700), Wrenna the
  // weakest adult opponent, Orlin and Pellam the strongest and weakest in the
  // kids' list.
  EXPECT_GT(all.at("Quorvane").baseRating, 2700);
  EXPECT_EQ(all.at("Quorvane").baseRating, strongest);
  EXPECT_EQ(all.at("Wrenna").baseRating, weakestAdult);
  EXPECT_TRUE(ForKids(all.at("Orlin")));
  EXPECT_EQ(all.at("Orlin").baseRating, strongestKid);
  EXPECT_TRUE(ForKids(all.at("Pellam")));
  EXPECT_EQ(all.at("Pellam").baseRating, weakestKid);
  EXPECT_FALSE(ForKids(all.at("Wrenna")));

  // Each rating band of the picker has somebody in it.
  for (const auto& [lo, hi] :
       std::vector<std::pair<int, int>>{{800, 1100}, {1100, 1500}, {1500, 1900}, {1900, 2300}}) {
    EXPECT_TRUE(std::any_of(
        all.begin(), all.end(),
        [&](const auto& e) { return e.second.baseRating >= lo && e.second.baseRating <= hi; }))
        << lo << ".." << hi;
  }
}

// The ladder: a personality rated higher never searches less deep, and never
// plays at a strength more than a few points below one rated lower (the own
// touches of the named characters live in the other settings). A higher-rated
// master capped at a shallower depth loses most games to the one below him.
TEST(ShippedPersonalities, NoneRatedHigherSearchesShallowerOrPlaysMuchWeaker) {
  const auto all = Shipped();
  std::vector<std::pair<std::string, Personality>> ladder(all.begin(), all.end());
  std::stable_sort(ladder.begin(), ladder.end(), [](const auto& a, const auto& b) {
    return a.second.baseRating < b.second.baseRating;
  });
  // Against the strongest of all those rated lower, not just the neighbour, so
  // that small steps down cannot add up along the ladder.
  size_t strongest = 0;
  for (size_t i = 1; i < ladder.size(); ++i) {
    const auto& [lowName, low] = ladder[i - 1];
    const auto& [highName, high] = ladder[i];
    EXPECT_GE(high.maxSearchDepth(), low.maxSearchDepth()) << highName << " below " << lowName;
    const auto& [strongName, strong] = ladder[strongest];
    EXPECT_GE(high.styleWords[kStrengthOfPlay], strong.styleWords[kStrengthOfPlay] - 5)
        << highName << " below " << strongName;
    if (high.styleWords[kStrengthOfPlay] > strong.styleWords[kStrengthOfPlay]) strongest = i;
  }
}

}  // namespace
}  // namespace qv
