#include "database/engine/row_cache.h"

#include <algorithm>

namespace qv::db {

void RowCache::Init(std::uint32_t margin) {
  margin_ = margin;
  entries_.clear();
}

void RowCache::SetColumns(const std::vector<int>& ids) {
  columns_.clear();
  for (int id : ids) {
    if (id == 0 || columns_.size() == kRowCacheMaxColumns) break;
    columns_.push_back(id);
  }
  entries_.clear();
}

const RowCacheEntry* RowCache::Find(const Database& db, std::uint32_t row) const {
  if (!db.IsOpen()) return nullptr;
  const auto it = entries_.find(row);
  return it == entries_.end() ? nullptr : &it->second;
}

const RowCacheEntry* RowCache::Find(std::uint32_t row) const {
  const auto it = entries_.find(row);
  return it == entries_.end() ? nullptr : &it->second;
}

void RowCache::Fill(Database& db, const HitList& list, std::uint32_t first, std::uint32_t last) {
  if (!db.IsOpen()) return;
  Fill(list, first, last,
       [&db](std::uint32_t game, const std::vector<int>& columns, std::vector<std::string>& texts) {
         if (!DbLoadHeader(db, game - 1)) return false;
         for (int id : columns) {
           std::string text;
           if (!DbFieldText(db, id, text)) text.clear();
           texts.push_back(std::move(text));
         }
         return true;
       });
}

void RowCache::Fill(const HitList& list, std::uint32_t first, std::uint32_t last,
                    const RowReader& read) {
  const std::uint32_t count = list.Count();
  if (count == 0) return;
  first = std::min(first, count - 1);
  last = std::clamp(last, first, count - 1);
  // A short range is widened to a margin's worth of rows.
  if (last - first + 1 < margin_) {
    last = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t(first) + margin_, count - 1));
    if (last - first + 1 < margin_) first = last >= margin_ ? last - margin_ : 0;
  }
  for (std::uint32_t row = first; row <= last; ++row) {
    if (entries_.count(row) != 0) continue;
    RowCacheEntry entry;
    entry.row = row;
    entry.game = list.Game(row);
    const bool loaded = entry.game != 0 && read(entry.game, columns_, entry.texts);
    // An unreadable game shows "??" in every column.
    if (!loaded || entry.texts.size() != columns_.size()) entry.texts.assign(columns_.size(), "??");
    entries_.emplace(row, std::move(entry));
  }
  Evict(count, first, last);
}

void RowCache::Evict(std::uint32_t count, std::uint32_t first, std::uint32_t last) {
  const std::uint64_t m = std::min(count, margin_);
  const std::uint64_t low = first >= margin_ ? first - margin_ : 0;
  const std::uint64_t high = std::uint64_t(last) + margin_;  // exclusive
  const std::uint64_t tail = count >= margin_ ? count - margin_ : 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const std::uint64_t row = it->first;
    const bool kept = row < m || (row >= low && row < high) || (row >= tail && row < count);
    it = kept ? std::next(it) : entries_.erase(it);
  }
}

std::string_view RowCache::Text(const RowCacheEntry* entry, int column) {
  if (entry == nullptr || column < 0 || static_cast<std::size_t>(column) >= entry->texts.size())
    return "?";
  return entry->texts[static_cast<std::size_t>(column)];
}

}  // namespace qv::db
