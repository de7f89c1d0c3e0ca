// A user's statistics file as the Player Statistics window reads it: the whole
// file handed to the reader, then to the tallies of its lists.
#include "fuzz_entry.h"
#include "mentor/postgame/player_statistics.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = FuzzText(data, size);
  const std::vector<qv::PostGameRecord> records = qv::ReadStatisticsBytes(bytes);
  FuzzCheck(records.size() == size / qv::kPostGameRecordSize);
  for (const qv::PostGameRecord& r : records) {
    FuzzCheck(r.opponent.size() <= 32);
    qv::ResultText(r);
    qv::VersusText(r);
  }
  const auto rows = qv::BuildOpponentList(records);
  int games = 0;
  for (const auto& row : rows)
    games += row.games;
  FuzzCheck(games == static_cast<int>(records.size()));
  const auto tallies = qv::BuildOpeningTallies(records, 3, [](int i) { return std::to_string(i); },
                                               {0, static_cast<int>(records.size()) - 1});
  for (const auto& t : tallies)
    FuzzCheck(t.counts[qv::kFilterAllGames] == t.counts[qv::kFilterCustom]);
  return 0;
}
