#include "database/engine/position_move_stats.h"

namespace qv {

int QueryPositionMoveStats(MoveStatsDone /*done*/, GameRecord* game, int ply,
                           MoveStatisticsEntry* entries, int& count, std::uint32_t /*tag*/) {
  const int room = count;
  count = 0;
  if (game == nullptr || entries == nullptr || room <= 0 || ply < 0 ||
      entries[0].size != kMoveStatisticsEntrySize)
    return kStatsBadRequest;
  for (int i = 0; i < room; ++i)
    entries[i].tag = 0;
  // No database can be chosen yet.
  return kStatsNoDatabase;
}

int CancelPositionMoveStats() {
  return 0;
}

}  // namespace qv
