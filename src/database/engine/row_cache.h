// The formatted rows of the game list around its visible part. The list view
// asks for rows by number; the cache answers with the column texts of each
// row's game (DbFieldText of its header), loading only rows it does not hold,
// so that scrolling does not reload every header. The first and the last
// margin rows of the list and the rows within margin of the visible range
// stay; everything else is dropped as the view moves. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/hit_list.h"

namespace qv::db {

inline constexpr int kRowCacheMaxColumns = 32;

struct RowCacheEntry {
  std::uint32_t game = 0;
  std::uint32_t row = 0;
  std::vector<std::string> texts;  // one per column, UTF-8
};

class RowCache {
 public:
  // Empties the cache; margin = rows kept beyond the visible range (the
  // window uses its rows per page + 1).
  void Init(std::uint32_t margin);
  // The columns' field ids, up to the first 0 or 32 of them. Empties the cache.
  void SetColumns(const std::vector<int>& ids);
  const std::vector<int>& Columns() const { return columns_; }
  std::uint32_t Margin() const { return margin_; }

  // The entry of a row, or null (also when no database is open).
  const RowCacheEntry* Find(const Database& db, std::uint32_t row) const;
  // Fills the rows first .. last of the list (clamped to it), widened to at
  // least margin rows, then drops the rows no longer kept.
  void Fill(Database& db, const HitList& list, std::uint32_t first, std::uint32_t last);
  // The same for a list whose headers come from elsewhere: read fills the
  // texts of a game for the columns, false when the game cannot be read.
  using RowReader = std::function<bool(std::uint32_t game, const std::vector<int>& columns,
                                       std::vector<std::string>& texts)>;
  void Fill(const HitList& list, std::uint32_t first, std::uint32_t last, const RowReader& read);
  const RowCacheEntry* Find(std::uint32_t row) const;
  // Drops the entries outside the kept rows of a list of count rows.
  void Evict(std::uint32_t count, std::uint32_t first, std::uint32_t last);

  std::size_t Size() const { return entries_.size(); }
  bool Holds(std::uint32_t row) const { return entries_.count(row) != 0; }

  // The column-th text of an entry; "?" for no entry or a column past its end.
  static std::string_view Text(const RowCacheEntry* entry, int column);

 private:
  std::uint32_t margin_ = 0;
  std::vector<int> columns_;
  std::map<std::uint32_t, RowCacheEntry> entries_;
};

}  // namespace qv::db
