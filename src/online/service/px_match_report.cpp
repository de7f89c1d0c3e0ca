/*
 * Gathers numbered values per player in a sorted map and writes them as one nested list, names and
 * numbers ascending, whatever order they were set in.
 */
#include "online/service/px_match_report.h"

#include <algorithm>

namespace qv {

void PxMatchReport::SetValue(const std::string& playerName, std::int32_t number,
                             std::int32_t value) {
  std::string name = playerName.substr(0, std::min(playerName.find('\0'), kPxMatchNameLength));
  Row& row = rows_[name];
  row.highest = std::max(row.highest, number);
  const std::uint32_t bit = std::uint32_t{1} << (static_cast<std::uint32_t>(number) & 31u);
  // Setting a number again overwrites its value but leaves count alone, because its mask bit is
  // already set.
  if ((row.mask & bit) == 0) ++row.count;
  row.mask |= bit;
  row.values[number] = value;
}

void PxMatchReport::Serialize(PxList& list) const {
  list.Clear();
  list.AddInt(reportNumber_);
  list.AddInt(secondNumber_);
  for (const auto& [name, row] : rows_) {
    PxList entry;
    entry.AddStdString(name);
    entry.AddInt(row.highest);
    entry.AddInt(row.count);
    entry.AddInt(static_cast<std::int32_t>(row.mask));
    PxList values;
    for (const auto& [number, value] : row.values)
      values.AddInt(value);
    entry.AddList(values);
    list.AddList(entry);
  }
}

}  // namespace qv
