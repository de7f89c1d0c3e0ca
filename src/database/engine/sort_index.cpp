#include "database/engine/sort_index.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>

#include "database/engine/query.h"

namespace qv::db {

namespace {

constexpr std::uint32_t kNoRank = std::numeric_limits<std::uint32_t>::max();

// Which array a column sorts by, -1 for the columns sorted by the header's own
// number (19, 20) and -2 for the columns that cannot be sorted.
int ArrayOfColumn(int column) {
  switch (column) {
    case 1:
      return kRankEvents;
    case 2:
      return kRankSites;
    case 3:
      return kRankRounds;
    case 4:
      return kRankAnnotators;
    case 5:
    case 6:
    case kFieldWhiteBlack:
    case kFieldWhiteWithDetails:
    case kFieldBlackWithDetails:
      return kRankPlayerNames;
    case 7:
    case 8:
      return kRankCountries;
    case 9:
    case 10:
      return kRankPlayerRatings;
    case 11:
    case 12:
      return kRankTitles;
    case 15:
      return kRankEcoCodes;
    case 16:
      return kRankResults;
    case 17:
      return kRankDates;
    case 18:
      return kRankRemarks;
    case 19:
    case 20:
      return -1;
    case 21:
      return kRankFlags;
    default:
      return -2;
  }
}

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<PlayerRow> ReadPlayers(const Database& db) {
  const std::string raw = ReadWhole(db.FilePath(kPlayers.extension));
  std::vector<PlayerRow> players(raw.size() / kPlayers.rowLength);
  for (std::size_t i = 0; i < players.size(); ++i)
    LoadPlayerRow(reinterpret_cast<const std::uint8_t*>(raw.data()) + i * kPlayers.rowLength,
                  players[i]);
  return players;
}

}  // namespace

std::vector<std::uint32_t> DbRankRows(const std::vector<std::string>& rows, bool numeric) {
  const std::size_t n = rows.size();
  std::vector<std::int64_t> numbers(numeric ? n : 0);
  for (std::size_t i = 0; numeric && i < n; ++i)
    if (!DbLeadingNumber(rows[i], numbers[i]))
      numbers[i] = std::numeric_limits<std::int64_t>::min();
  auto compare = [&](std::uint32_t a, std::uint32_t b) -> int {
    if (numeric && numbers[a] != numbers[b]) return numbers[a] < numbers[b] ? -1 : 1;
    return DbCompareFolded(rows[a], rows[b]);
  };
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
  std::vector<std::uint32_t> ranks(n);
  for (std::size_t place = 0; place < n; ++place) {
    // Equal texts share the place of the first of them.
    const bool same = place > 0 && compare(order[place - 1], order[place]) == 0;
    ranks[order[place]] = same ? ranks[order[place - 1]] : static_cast<std::uint32_t>(place);
  }
  return ranks;
}

int DbBuildSortIndexes(Database& db, const SortIndexProgress& progress) {
  if (!db.IsOpen() || db.IsReadOnly()) return 1;
  std::vector<std::vector<std::uint32_t>> arrays(kRankArrayCount);
  int table = 0;
  auto step = [&] { return !progress || progress(table++); };

  const std::vector<PlayerRow> players = ReadPlayers(db);
  {
    std::vector<std::string> names, ratings;
    for (const PlayerRow& p : players) {
      names.push_back(p.name);
      ratings.push_back(p.rating);
    }
    arrays[kRankPlayerNames] = DbRankRows(names, false);
    // Ratings rank by their number, so that 999 comes before 2500.
    arrays[kRankPlayerRatings] = DbRankRows(ratings, true);
  }
  arrays[kRankCountries] = DbRankRows(DbReadTable(db, kCountries), false);
  arrays[kRankTitles] = DbRankRows(DbReadTable(db, kTitles), false);
  if (!step()) return 1;
  struct Table {
    RankArray array;
    const NameTable* table;
    bool numeric;
  };
  static constexpr Table kTables[] = {
      {kRankEvents, &kEvents, false},         {kRankSites, &kSites, false},
      {kRankRounds, &kRounds, true},          {kRankResults, &kResults, false},
      {kRankDates, &kDates, false},           {kRankRemarks, &kRemarks, false},
      {kRankAnnotators, &kAnnotators, false}, {kRankEcoCodes, &kEcoCodes, false},
  };
  for (const Table& t : kTables) {
    arrays[t.array] = DbRankRows(DbReadTable(db, *t.table), t.numeric);
    if (!step()) return 1;
  }
  arrays[kRankFlags] = DbRankRows({"C", "D", " "}, false);
  if (!step()) return 1;

  // Mark the arrays unbuilt while they are written, so that a torn write is
  // never taken for ranks.
  MainHeader header = db.ReadMainHeader();
  header.indexesBuilt = 0;
  if (!db.WriteMainHeader(header)) return 1;
  std::string bytes;
  for (int a = 0; a < kRankArrayCount; ++a) {
    header.rankLengths[a] = static_cast<std::uint32_t>(arrays[a].size());
    for (std::uint32_t rank : arrays[a]) {
      std::uint8_t word[4];
      StoreU32(word, rank);
      bytes.append(reinterpret_cast<const char*>(word), 4);
    }
  }
  {
    std::fstream out(db.MainPath(), std::ios::binary | std::ios::in | std::ios::out);
    if (!out) return 1;
    out.seekp(static_cast<std::streamoff>(kMainHeaderSize));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) return 1;
  }
  std::error_code ec;
  std::filesystem::resize_file(db.MainPath(), kMainHeaderSize + bytes.size(), ec);
  if (ec) return 1;
  header.indexesStale = 0;
  header.indexesBuilt = 1;
  return db.WriteMainHeader(header) ? 0 : 1;
}

std::vector<std::uint32_t> DbLoadRanks(const Database& db, int column) {
  const int array = ArrayOfColumn(column);
  if (array < 0 || !db.IsOpen()) return {};
  const MainHeader header = db.ReadMainHeader();
  std::uint64_t offset = kMainHeaderSize;
  for (int a = 0; a < array; ++a)
    offset += 4ull * header.rankLengths[a];
  const std::uint64_t length = header.rankLengths[array];
  std::ifstream in(db.MainPath(), std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::uint64_t size = static_cast<std::uint64_t>(std::max<std::streamoff>(in.tellg(), 0));
  if (!in || offset + 4 * length > size) return {};
  std::string raw(4 * length, '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(raw.data(), static_cast<std::streamsize>(raw.size()));
  if (!in) return {};
  std::vector<std::uint32_t> ranks(length);
  for (std::uint64_t i = 0; i < length; ++i)
    ranks[i] = LoadU32(reinterpret_cast<const std::uint8_t*>(raw.data()) + 4 * i);
  return ranks;
}

int DbSortGames(const Database& db, const std::vector<std::uint32_t>& games,
                std::vector<std::uint32_t>& sorted, int column, bool ascending) {
  sorted = games;
  const int array = ArrayOfColumn(column);
  if (!db.IsOpen() || array == -2) return kSortRefused;
  const MainHeader main = db.ReadMainHeader();
  if (main.indexesBuilt == 0) return kSortNotBuilt;
  if (main.indexesStale != 0) return kSortStale;
  const std::vector<std::uint32_t> ranks = DbLoadRanks(db, column);
  std::vector<PlayerRow> players;
  if (column == 7 || column == 8 || column == 11 || column == 12) players = ReadPlayers(db);
  auto rank = [&](std::uint32_t row) { return row < ranks.size() ? ranks[row] : kNoRank; };
  auto player = [&](std::uint32_t row) -> const PlayerRow* {
    return row < players.size() ? &players[row] : nullptr;
  };

  // One key per game, read in game order.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed;  // key, game
  keyed.reserve(games.size());
  GameHeader h;
  for (std::uint32_t game : games) {
    std::uint32_t key = kNoRank;
    if (game != 0 && db.ReadHeader(game - 1, h)) {
      switch (column) {
        case 1:
          key = rank(h.event);
          break;
        case 2:
          key = rank(h.site);
          break;
        case 3:
          key = rank(h.round);
          break;
        case 4:
          key = rank(h.annotator);
          break;
        case 5:
        case 9:
        case kFieldWhiteBlack:
        case kFieldWhiteWithDetails:
          key = rank(h.white);
          break;
        case 6:
        case 10:
        case kFieldBlackWithDetails:
          key = rank(h.black);
          break;
        case 7:
          if (auto* p = player(h.white)) key = rank(p->country);
          break;
        case 8:
          if (auto* p = player(h.black)) key = rank(p->country);
          break;
        case 11:
          if (auto* p = player(h.white)) key = rank(p->title);
          break;
        case 12:
          if (auto* p = player(h.black)) key = rank(p->title);
          break;
        case 15:
          key = rank(h.eco);
          break;
        case 16:
          key = rank(h.result);
          break;
        case 17:
          key = rank(h.date);
          break;
        case 18:
          key = rank(h.remark);
          break;
        case 19:
          key = h.sequence;
          break;
        case 20:
          key = h.plies;
          break;
        case 21:
          key = rank((h.flags & kGameDeleted) ? 1 : (h.flags & kGameCommented) ? 0 : 2);
          break;
        default:
          break;
      }
    }
    keyed.emplace_back(key, game);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    return ascending ? a.first < b.first : a.first > b.first;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i)
    sorted[i] = keyed[i].second;
  return kSortDone;
}

}  // namespace qv::db
