// Statistics records made up from a seed: the same seed gives the same games.
// Used by the file writer of this folder, the player statistics benchmark and
// the tests. Opponents come from a small list in mixed letter case; a quarter
// of the games are casual, the rest rated; ratings wander around 1500.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "chess/board.h"
#include "mentor/postgame/postgame_record.h"

namespace qv {

inline std::vector<PostGameRecord> SeededStatisticsRecords(int count, std::uint32_t seed) {
  static const char* const kOpponents[] = {"Orlin", "Pellam",      "Wrenna",      "Quorvane",
                                           "orlin", "Saffi Quell", "Tamsin Hale", "Bram Ostler"};
  std::mt19937 random(seed);
  const auto below = [&random](int n) {
    return static_cast<int>(random() % static_cast<std::uint32_t>(n));
  };
  std::vector<PostGameRecord> records;
  records.reserve(static_cast<size_t>(count));
  int rating = 1500;
  std::int64_t when = 1700000000;
  for (int i = 0; i < count; ++i) {
    PostGameRecord r;
    r.opponent = kOpponents[below(8)];
    r.outcome = below(3);
    r.result = 1 + below(12);
    r.flags = below(4) == 0 ? 0x100u : 0x30u;
    r.userSide = below(2) == 0 ? kWhite : kBlack;
    const int change = r.flags == 0x100u ? 0 : (r.outcome == 1 ? 8 : (r.outcome == 0 ? -8 : 0));
    r.ratingBefore = rating;
    rating += change;
    r.ratingAfter = rating;
    r.opening = below(5) == 0 ? -1 : below(60);
    r.bookPlies = r.opening < 0 ? 0 : 2 + below(10);
    r.plies = 20 + below(100);
    r.whiteType = r.blackType = 4;
    r.whiteBase = r.blackBase = 300000;
    r.userClock = below(300000);
    r.blunders = below(4);
    when += 600 + below(86400);
    r.writtenAt = when;
    records.push_back(r);
  }
  return records;
}

}  // namespace qv
