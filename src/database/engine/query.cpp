#include "database/engine/query.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <iterator>

#include "database/engine/game_scan.h"
#include "database/engine/game_signatures.h"
#include "database/engine/moves.h"
#include "platform/text_encoding.h"

namespace qv::db {

namespace {

// ---------------------------------------------------------------------------
// Texts and numbers

// The code page's lower-case form of a byte: ASCII, the Latin-1 letters and
// the four pairs the code page adds (Š, Œ, Ž, Ÿ).
unsigned char FoldByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
      return static_cast<unsigned char>(c + 16);
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

bool FoldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldByte(static_cast<unsigned char>(a[i])) != FoldByte(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsCodePageLetter(unsigned char c) {
  return FoldByte(c) != c || (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7) || c == 0x9A ||
         c == 0x9C || c == 0x9E || c == 0x83;
}

bool TextMatches(std::string_view value, std::uint32_t op, std::string_view cell) {
  switch (op) {
    case kOpEqual:
      return FoldedEqual(value, cell);
    case kOpNotEqual:
      return !FoldedEqual(value, cell);
    case kOpBegins:
      return value.size() >= cell.size() && FoldedEqual(value.substr(0, cell.size()), cell);
    case kOpNotBegins:
      return !(value.size() >= cell.size() && FoldedEqual(value.substr(0, cell.size()), cell));
    case kOpContains:
      return value.find(cell) != std::string_view::npos;
    case kOpNotContains:
      return value.find(cell) == std::string_view::npos;
    default:
      return false;
  }
}

bool NumberMatches(std::int64_t v, std::uint32_t op, std::int64_t q) {
  switch (op) {
    case 1:
      return v == q;
    case 2:
      return v != q;
    case 3:
      return v < q;
    case 4:
      return v >= q;
    case 5:
      return v <= q;
    case 6:
      return v > q;
    default:
      return false;
  }
}

// The number of a name-table text or a cell for the table and player
// numbers: 0 and texts without a number count as -1, so that an empty cell
// finds the rows without a number.
std::int64_t TableNumber(std::string_view text) {
  std::int64_t n = 0;
  if (!DbLeadingNumber(text, n) || n == 0) return -1;
  return n;
}

std::int64_t CellNumber(std::string_view text) {
  std::int64_t n = 0;
  DbLeadingNumber(text, n);
  return n;
}

// ---------------------------------------------------------------------------
// Fields

enum class Side : std::uint8_t { kEither = 3, kWhite = 1, kBlack = 2 };

// What a player cell looks at.
enum class PlayerPart { kName, kCountry, kRating, kTitle };

struct PlayerField {
  PlayerPart part;
  Side side;
};

bool PlayerFieldOf(std::uint32_t field, PlayerField& out) {
  switch (field) {
    case kFieldPlayer:
      out = {PlayerPart::kName, Side::kEither};
      return true;
    case kFieldCountry:
      out = {PlayerPart::kCountry, Side::kEither};
      return true;
    case kFieldRating:
      out = {PlayerPart::kRating, Side::kEither};
      return true;
    case kFieldTitle:
      out = {PlayerPart::kTitle, Side::kEither};
      return true;
    case kFieldWhitePlayer:
      out = {PlayerPart::kName, Side::kWhite};
      return true;
    case kFieldBlackPlayer:
      out = {PlayerPart::kName, Side::kBlack};
      return true;
    case kFieldWhiteCountry:
      out = {PlayerPart::kCountry, Side::kWhite};
      return true;
    case kFieldBlackCountry:
      out = {PlayerPart::kCountry, Side::kBlack};
      return true;
    case kFieldWhiteRating:
      out = {PlayerPart::kRating, Side::kWhite};
      return true;
    case kFieldBlackRating:
      out = {PlayerPart::kRating, Side::kBlack};
      return true;
    case kFieldWhiteTitle:
      out = {PlayerPart::kTitle, Side::kWhite};
      return true;
    case kFieldBlackTitle:
      out = {PlayerPart::kTitle, Side::kBlack};
      return true;
    default:
      return false;
  }
}

bool IsPlayerField(std::uint32_t field) {
  PlayerField unused{};
  return PlayerFieldOf(field, unused);
}

// A cell's text as the tables hold it.
std::string CellFileText(const QueryCell& cell) {
  return ToFileText(cell.Text());
}

// ---------------------------------------------------------------------------
// Row lists: per query row, which rows of a table match.

struct RowLists {
  bool used = false;
  // Per query row: a mark per table row (side bits for the players), empty
  // when the query row sets no condition on the group.
  std::array<std::vector<std::uint8_t>, kQueryRows> marks;
  std::array<bool, kQueryRows> listed{};
  bool anyListed = false;

  // The game's table row is in every listed query row.
  bool Pass(std::uint32_t row) const {
    if (!anyListed) return false;
    for (int r = 0; r < kQueryRows; ++r) {
      if (!listed[r]) continue;
      if (row >= marks[r].size() || marks[r][row] == 0) return false;
    }
    return true;
  }
  void Mark(int r, std::size_t row, std::uint8_t bits) {
    if (marks[r].size() <= row) marks[r].resize(row + 1, 0);
    marks[r][row] |= bits;
    listed[r] = anyListed = true;
  }
};

// A name table against the cells of one field.
RowLists ResolveTable(const Database& db, const QueryRecord& query, std::uint32_t field,
                      const NameTable& table, bool numeric) {
  RowLists lists;
  lists.used = DbQueryUses(query, field);
  if (!lists.used) return lists;
  const std::vector<std::string> rows = DbReadTable(db, table);
  for (int r = 0; r < kQueryRows; ++r) {
    std::vector<std::pair<std::uint32_t, std::string>> cells;
    for (const QueryCell& cell : query.cells[r])
      if (!cell.Empty() && cell.field == field) cells.emplace_back(cell.op, CellFileText(cell));
    if (cells.empty()) continue;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (const auto& [op, text] : cells) {
        const bool hit = numeric ? NumberMatches(TableNumber(rows[i]), op, TableNumber(text))
                                 : TextMatches(rows[i], op, text);
        if (hit) {
          lists.Mark(r, i, 1);
          break;
        }
      }
    }
  }
  return lists;
}

RowLists ResolvePlayers(const Database& db, const QueryRecord& query) {
  RowLists lists;
  lists.used = DbQueryUses(query, kFieldPlayer);
  if (!lists.used) return lists;
  const std::vector<std::string> countries = DbReadTable(db, kCountries);
  const std::vector<std::string> titles = DbReadTable(db, kTitles);
  struct Cell {
    PlayerField field;
    std::uint32_t op;
    std::string text;
    std::int64_t number;
  };
  std::array<std::vector<Cell>, kQueryRows> cells;
  for (int r = 0; r < kQueryRows; ++r)
    for (const QueryCell& cell : query.cells[r]) {
      PlayerField field{};
      if (cell.Empty() || !PlayerFieldOf(cell.field, field)) continue;
      std::string text = CellFileText(cell);
      const std::int64_t number = TableNumber(text);
      cells[r].push_back({field, cell.op, std::move(text), number});
    }
  // Each player row is read from the raw table once: name, rating text and
  // the rows of its title and country.
  const std::string raw = [&] {
    std::ifstream in(db.FilePath(kPlayers.extension), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const std::size_t count = raw.size() / kPlayers.rowLength;
  static const std::string kNone;
  for (std::size_t i = 0; i < count; ++i) {
    PlayerRow player;
    LoadPlayerRow(reinterpret_cast<const std::uint8_t*>(raw.data()) + i * kPlayers.rowLength,
                  player);
    const std::int64_t rating = TableNumber(player.rating);
    const std::string& country =
        player.country < countries.size() ? countries[player.country] : kNone;
    const std::string& title = player.title < titles.size() ? titles[player.title] : kNone;
    for (int r = 0; r < kQueryRows; ++r) {
      for (const Cell& cell : cells[r]) {
        bool hit = false;
        switch (cell.field.part) {
          case PlayerPart::kName:
            hit = TextMatches(player.name, cell.op, cell.text);
            break;
          case PlayerPart::kCountry:
            hit = TextMatches(country, cell.op, cell.text);
            break;
          case PlayerPart::kTitle:
            hit = TextMatches(title, cell.op, cell.text);
            break;
          case PlayerPart::kRating:
            hit = NumberMatches(rating, cell.op, cell.number);
            break;
        }
        // Every cell that names the player adds its side, so that a row
        // asking for White X or Black X finds X's games with either colour.
        if (hit) lists.Mark(r, i, static_cast<std::uint8_t>(cell.field.side));
      }
    }
  }
  return lists;
}

// The result words of a row: the ".dbf" rows they name.
RowLists ResolveResults(const QueryRecord& query) {
  RowLists lists;
  lists.used = DbQueryUses(query, kFieldResult);
  if (!lists.used) return lists;
  struct Word {
    const char* text;
    std::array<int, 3> rows;  // -1 unused
  };
  static constexpr Word kWords[] = {
      {"1/2", {0, -1, -1}}, {"1-0", {1, -1, -1}}, {"0-1", {2, -1, -1}}, {"=", {3, -1, -1}},
      {"!1/2", {1, 2, 3}},  {"!1-0", {0, 2, 3}},  {"!0-1", {0, 1, 3}},
  };
  for (int r = 0; r < kQueryRows; ++r) {
    for (const QueryCell& cell : query.cells[r]) {
      if (cell.Empty() || cell.field != kFieldResult) continue;
      if (cell.Text() == "!=") {
        // Drops every result condition of its row.
        lists.marks[r].clear();
        lists.listed[r] = false;
        break;
      }
      for (const Word& word : kWords)
        if (cell.Text() == word.text)
          for (int row : word.rows)
            if (row >= 0) lists.Mark(r, std::size_t(row), 1);
    }
  }
  lists.anyListed = std::any_of(lists.listed.begin(), lists.listed.end(), [](bool b) { return b; });
  return lists;
}

// Game number and moves: the rows' cells, tested per game.
struct NumberCells {
  bool used = false;
  std::array<std::vector<std::pair<std::uint32_t, std::int64_t>>, kQueryRows> cells;

  bool Pass(std::int64_t value) const {
    for (const auto& row : cells) {
      if (row.empty()) continue;
      if (std::none_of(row.begin(), row.end(),
                       [&](const auto& c) { return NumberMatches(value, c.first, c.second); }))
        return false;
    }
    return true;
  }
};

NumberCells ResolveNumbers(const QueryRecord& query, std::uint32_t field) {
  NumberCells numbers;
  numbers.used = DbQueryUses(query, field);
  for (int r = 0; r < kQueryRows; ++r)
    for (const QueryCell& cell : query.cells[r])
      if (!cell.Empty() && cell.field == field)
        numbers.cells[r].emplace_back(cell.op, CellNumber(cell.Text()));
  return numbers;
}

// ---------------------------------------------------------------------------
// Replay on the position record

int RankOf(int q) {
  return q >> 3;
}
int FileOfSquare(int q) {
  return q & 7;
}

// Whether a piece of the attacking colour (white) attacks square q by the
// plain piece rules (no king: it gives no check).
bool Attacked(const PositionRecord& pos, int q, bool white) {
  const std::uint8_t offset = white ? 8 : 0;
  const int file = FileOfSquare(q), rank = RankOf(q);
  auto at = [&](int f, int r) -> std::uint8_t {
    return (f < 0 || f > 7 || r < 0 || r > 7) ? 0xFF : pos.squares[f + 8 * r];
  };
  static constexpr int kKnight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                        {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
  for (const auto& d : kKnight)
    if (at(file + d[0], rank + d[1]) == kBlackKnight + offset) return true;
  const int pawnRank = white ? rank - 1 : rank + 1;
  if (at(file - 1, pawnRank) == kBlackPawn + offset ||
      at(file + 1, pawnRank) == kBlackPawn + offset)
    return true;
  static constexpr int kLines[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                       {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  for (int d = 0; d < 8; ++d) {
    const std::uint8_t slider = d < 4 ? kBlackRook + offset : kBlackBishop + offset;
    for (int f = file + kLines[d][0], r = rank + kLines[d][1];;
         f += kLines[d][0], r += kLines[d][1]) {
      const std::uint8_t p = at(f, r);
      if (p == 0) continue;
      if (p == slider || p == kBlackQueen + offset) return true;
      break;
    }
  }
  return false;
}

// Passed pawns on the board; a pawn that has just stepped two squares beside
// an enemy pawn is not counted (it can still be taken in passing).
int PassedPawns(const PositionRecord& pos, int justDoubled) {
  int count = 0;
  for (int q = 8; q < 56; ++q) {
    const std::uint8_t p = pos.squares[q];
    if (p != kWhitePawn && p != kBlackPawn) continue;
    const bool white = p == kWhitePawn;
    const std::uint8_t enemy = white ? kBlackPawn : kWhitePawn;
    const int file = FileOfSquare(q);
    if (q == justDoubled) {
      if ((file > 0 && pos.squares[q - 1] == enemy) || (file < 7 && pos.squares[q + 1] == enemy))
        continue;
    }
    bool passed = true;
    for (int r = white ? RankOf(q) + 1 : RankOf(q) - 1; passed && r >= 0 && r <= 7;
         r += white ? 1 : -1)
      for (int f = std::max(0, file - 1); f <= std::min(7, file + 1); ++f)
        if (pos.squares[f + 8 * r] == enemy) {
          passed = false;
          break;
        }
    if (passed) ++count;
  }
  return count;
}

// Whether the last of the moves (from the initial position) stalemates.
bool LastMoveStalemates(const std::vector<std::uint16_t>& moves) {
  if (moves.empty()) return false;
  PositionRecord pos = InitialPositionRecord();
  bool white = true;
  for (std::size_t i = 0; i + 1 < moves.size(); ++i, white = !white)
    DbPlayMove(pos, moves[i], white);
  pos.side = white ? 1 : 0;
  return (DbMoveFlags(pos, moves.back()) & kFlagEndMask) == kFlagStalemate;
}

// Class bounds of the filters, in the order of PatternFilter.
constexpr int kPatternBounds[kPatternFilterCount][6] = {
    {1, 16, 32, 40, 55, 99999}, {0, 1, 3, 10, 20, 99999}, {0, 1, 3, 5, 10, 99999},
    {1, 7, 12, 20, 26, 99999},  {0, 1, 2, 3, 4, 99999},   {0, 1, 2, 4, 6, 99999},
    {1, 50, 60, 70, 84, 99999},
};

bool InClass(int filter, int cls, int count) {
  if (cls < 1 || cls > kPatternClassCount) return true;
  return kPatternBounds[filter][cls - 1] <= count && count < kPatternBounds[filter][cls];
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

std::vector<std::string> DbReadTable(const Database& db, const NameTable& table) {
  std::vector<std::string> rows;
  std::ifstream in(db.FilePath(table.extension), std::ios::binary);
  if (!in) return rows;
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t count = raw.size() / table.rowLength;
  rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    rows.push_back(FieldBytes(
        reinterpret_cast<const std::uint8_t*>(raw.data()) + i * table.rowLength, table.rowLength));
  return rows;
}

bool DbLeadingNumber(std::string_view text, std::int64_t& out) {
  out = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const std::size_t start = i;
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    // Saturates: a row of digits is a large number, never an overflow.
    value = value > 100000000000000LL ? value : value * 10 + (text[i] - '0');
  if (i == start) return false;
  out = negative ? -value : value;
  return true;
}

int DbCompareFolded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = FoldByte(static_cast<unsigned char>(a[i]));
    const int y = FoldByte(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool PatternSelection::AnyOn() const {
  return std::any_of(classes.begin(), classes.end(), [](int c) { return c != 0; });
}

bool DbQueryUses(const QueryRecord& query, std::uint32_t field) {
  for (const auto& row : query.cells)
    for (const QueryCell& cell : row) {
      if (cell.Empty()) continue;
      const std::uint32_t f = IsPlayerField(cell.field) ? std::uint32_t(kFieldPlayer) : cell.field;
      if (f == field) return true;
    }
  return false;
}

// ---------------------------------------------------------------------------
// Patterns

GamePatternCounts DbPatternCounts(const std::vector<std::uint16_t>& moves) {
  GamePatternCounts counts;
  counts.moves = static_cast<int>((moves.size() + 1) / 2);
  PositionRecord pos = InitialPositionRecord();
  int whiteKing = 4, blackKing = 60;
  bool whiteToMove = true;
  int run = 0;
  for (std::uint16_t word : moves) {
    const int from = MoveFrom(word), to = MoveTo(word);
    // The side to move in check before its move.
    if (whiteToMove ? Attacked(pos, whiteKing, false) : Attacked(pos, blackKing, true))
      ++counts.checks;
    const std::uint8_t piece = pos.squares[from];
    const bool pawn = piece == kWhitePawn || piece == kBlackPawn;
    const bool capture =
        pos.squares[to] != kEmpty || (pawn && FileOfSquare(from) != FileOfSquare(to));
    if (capture) {
      ++counts.captures;
      counts.longestCaptureRun = std::max(counts.longestCaptureRun, ++run);
    } else {
      run = 0;
    }
    if ((piece == kWhitePawn && RankOf(from) == 6) || (piece == kBlackPawn && RankOf(from) == 1))
      ++counts.promotions;
    DbPlayMove(pos, word, whiteToMove);
    if (piece == kWhiteKing) whiteKing = to;
    if (piece == kBlackKing) blackKing = to;
    if (pawn) {
      const int doubled = std::abs(to - from) == 16 ? to : -1;
      counts.mostPassedPawns = std::max(counts.mostPassedPawns, PassedPawns(pos, doubled));
    }
    whiteToMove = !whiteToMove;
  }
  return counts;
}

bool DbPatternMatch(const GameHeader& header, const std::vector<std::uint16_t>& moves,
                    const PatternSelection& patterns) {
  if ((header.flags & kGameDeleted) != 0 || moves.empty() || header.hasStart != 0) return false;
  const auto& cls = patterns.classes;
  const GamePatternCounts c = DbPatternCounts(moves);
  if (!InClass(kPatternFastest, cls[kPatternFastest], c.moves)) return false;
  if (cls[kPatternSubtle] != 0 &&
      (c.captures > 0 || !InClass(kPatternSubtle, cls[kPatternSubtle], c.moves)))
    return false;
  if (cls[kPatternHuntedDraws] != 0) {
    if (header.result != kResultRowDraw ||
        !InClass(kPatternHuntedDraws, cls[kPatternHuntedDraws], c.moves) ||
        !LastMoveStalemates(moves))
      return false;
  }
  return InClass(kPatternStruggles, cls[kPatternStruggles], c.checks) &&
         InClass(kPatternImpressive, cls[kPatternImpressive], c.longestCaptureRun) &&
         InClass(kPatternPromotions, cls[kPatternPromotions], c.promotions) &&
         InClass(kPatternPawnWars, cls[kPatternPawnWars], c.mostPassedPawns);
}

// ---------------------------------------------------------------------------
// Searches

namespace {

bool Aborted(const std::atomic<bool>* abort) {
  return abort != nullptr && abort->load(std::memory_order_relaxed);
}

// Walks the headers in file order: visit(number, header) for each game a
// search looks at; false from visit stops. Returns false when stopped or
// aborted, true when every game was seen (the caller then makes the final
// call).
template <typename Visit>
bool ForEachGame(const Database& db, bool includeDeleted, const std::atomic<bool>* abort,
                 Visit&& visit) {
  const std::uint32_t total = db.GameCount();
  // The headers come a block at a time.
  constexpr std::uint32_t kBlock = 1024;
  std::vector<GameHeader> headers;
  for (std::uint32_t first = 0; first < total; first += kBlock) {
    if (!db.ReadHeaders(first, kBlock, headers)) return true;  // a short header file ends the walk
    for (std::uint32_t k = 0; k < headers.size(); ++k) {
      if (Aborted(abort)) return false;
      const GameHeader& header = headers[k];
      if (!includeDeleted && (header.flags & kGameDeleted) != 0) continue;
      if (!visit(first + k + 1, header)) return false;
    }
    if (headers.size() < kBlock) return true;
  }
  return true;
}

bool Finish(const Database& db, const SearchCollector& collector) {
  const std::uint32_t total = db.GameCount();
  collector(false, total, total);
  return true;
}

}  // namespace

bool DbRunQuery(Database& db, const QueryRecord& query, const PatternSelection& patterns,
                const SearchCollector& collector, const std::atomic<bool>* abort) {
  if (!db.IsOpen()) return false;
  const RowLists players = ResolvePlayers(db, query);
  const RowLists eco = ResolveTable(db, query, kFieldEco, kEcoCodes, false);
  const RowLists events = ResolveTable(db, query, kFieldEvent, kEvents, false);
  const RowLists sites = ResolveTable(db, query, kFieldSite, kSites, false);
  const RowLists annotators = ResolveTable(db, query, kFieldAnnotator, kAnnotators, false);
  const RowLists remarks = ResolveTable(db, query, kFieldRemark, kRemarks, false);
  const RowLists rounds = ResolveTable(db, query, kFieldRound, kRounds, true);
  const RowLists dates = ResolveTable(db, query, kFieldDate, kDates, true);
  const RowLists results = ResolveResults(query);
  const NumberCells numbers = ResolveNumbers(query, kFieldGameNumber);
  // A number of moves is the count the game list shows, (plies + 1) / 2.
  const NumberCells moveCounts = ResolveNumbers(query, kFieldMoves);
  const bool usesPatterns = DbQueryUses(query, kFieldPatterns);
  const bool any = players.used || eco.used || events.used || sites.used || annotators.used ||
                   remarks.used || rounds.used || dates.used || results.used || numbers.used ||
                   moveCounts.used || usesPatterns;
  const std::uint32_t total = db.GameCount();
  std::vector<std::uint16_t> moves;
  const bool complete =
      ForEachGame(db, query.includeDeleted != 0, abort, [&](std::uint32_t n, const GameHeader& h) {
        bool match = any;
        if (match && players.used) {
          match = false;
          if (players.anyListed) {
            match = true;
            for (int r = 0; r < kQueryRows && match; ++r) {
              if (!players.listed[r]) continue;
              const auto& m = players.marks[r];
              const bool white = h.white < m.size() && (m[h.white] & std::uint8_t(Side::kWhite));
              const bool black = h.black < m.size() && (m[h.black] & std::uint8_t(Side::kBlack));
              match = white || black;
            }
          }
        }
        match = match && (!eco.used || eco.Pass(h.eco)) && (!events.used || events.Pass(h.event)) &&
                (!sites.used || sites.Pass(h.site)) &&
                (!annotators.used || annotators.Pass(h.annotator)) &&
                (!remarks.used || remarks.Pass(h.remark)) &&
                (!rounds.used || rounds.Pass(h.round)) && (!dates.used || dates.Pass(h.date)) &&
                (!results.used || results.Pass(h.result)) &&
                (!numbers.used || numbers.Pass(h.sequence)) &&
                (!moveCounts.used || moveCounts.Pass((std::int64_t(h.plies) + 1) / 2));
        if (match && usesPatterns)
          match = db.ReadMoves(h, moves) && DbPatternMatch(h, moves, patterns);
        return collector(match, n, total);
      });
  return complete ? Finish(db, collector) : true;
}

bool DbSearchKey(Database& db, const QueryRecord& query, const SearchCollector& collector,
                 const std::atomic<bool>* abort) {
  if (!db.IsOpen()) return false;
  const std::uint32_t total = db.GameCount();
  const bool complete =
      ForEachGame(db, query.includeDeleted != 0, abort, [&](std::uint32_t n, const GameHeader& h) {
        return collector(h.keyNode == query.keyNode, n, total);
      });
  return complete ? Finish(db, collector) : true;
}

bool DbSearchPosition(Database& db, const QueryRecord& query, const SearchCollector& collector,
                      const std::atomic<bool>* abort, unsigned threads) {
  if (!db.IsOpen()) return false;
  GameScan scan;
  if (!scan.Open(db)) return false;
  const std::uint32_t total = db.GameCount();
  const WantedPosition wanted(query.position);
  const SignatureQuery signatureQuery(query.position);
  const bool includeDeleted = query.includeDeleted != 0;
  const bool complete = ScanInOrder(
      scan.Count(), threads, abort,
      [&](std::uint32_t index) {
        return scan.FirstPly(index, wanted, signatureQuery, includeDeleted);
      },
      [&](std::uint32_t index, std::int32_t ply) {
        return ply == kScanSkipped || collector(ply >= 0, index + 1, total);
      });
  return complete ? Finish(db, collector) : true;
}

bool DbSearchMoveStatistics(Database& db, const QueryRecord& query,
                            const StatisticsCollector& collector, const std::atomic<bool>* abort,
                            unsigned threads) {
  if (!db.IsOpen()) return false;
  GameScan scan;
  if (!scan.Open(db)) return false;
  const std::uint32_t total = db.GameCount();
  // Ratings come from the player rows: read once, each row's number taken
  // the first time a game names it.
  const std::string raw = [&] {
    std::ifstream in(db.FilePath(kPlayers.extension), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const std::size_t players = raw.size() / kPlayers.rowLength;
  constexpr std::int64_t kUnread = -1;
  std::vector<std::int64_t> ratings(players, kUnread);
  auto rating = [&](std::uint32_t row) -> std::int64_t {
    if (row >= players) return 0;
    std::int64_t& n = ratings[row];
    if (n == kUnread) {
      const char* field = raw.data() + std::size_t(row) * kPlayers.rowLength + kPlayerNameWidth;
      const std::string_view text(field, kPlayerRatingWidth);
      n = 0;
      DbLeadingNumber(text.substr(0, std::min(text.find('\0'), text.size())), n);
    }
    return n;
  };
  // The games that stand on the position, each once: the move it played
  // there the first time, none when it ended there.
  const WantedPosition wanted(query.position);
  const SignatureQuery signatureQuery(query.position);
  const bool includeDeleted = query.includeDeleted != 0;
  // The threads answer the move each game played there (0 none, when it
  // ended there); the caller's thread reads the rest of the header.
  const bool complete = ScanInOrder(
      scan.Count(), threads, abort,
      [&](std::uint32_t index) -> std::int32_t {
        const std::int32_t ply = scan.FirstPly(index, wanted, signatureQuery, includeDeleted);
        if (ply < 0) return ply;
        GameHeader h;
        scan.Header(index, h);
        if (h.plies == 0 || h.extendedCount != 0) return kScanSkipped;
        return scan.MoveAt(h, std::uint32_t(ply));
      },
      [&](std::uint32_t index, std::int32_t move) {
        if (move < 0) return true;
        GameHeader h;
        scan.Header(index, h);
        StatisticsGame game;
        game.nextMove = std::uint16_t(move);
        game.whiteRating = rating(h.white);
        game.blackRating = rating(h.black);
        static constexpr int kCodeOfRow[4] = {kResultDraw, kResultWhiteWon, kResultBlackWon,
                                              kResultUnknown};
        game.resultCode = h.result < 4 ? kCodeOfRow[h.result] : kResultUnknown;
        return collector(&game, index + 1, total);
      });
  if (complete) collector(nullptr, total, total);
  return true;
}

bool DbRunSearch(Database& db, const QueryRecord& query, const PatternSelection& patterns,
                 const SearchCollector& collector, const std::atomic<bool>* abort,
                 const StatisticsCollector& statisticsCollector) {
  switch (query.type) {
    case kQueryNames:
      return DbRunQuery(db, query, patterns, collector, abort);
    case kQueryKey:
      return DbSearchKey(db, query, collector, abort);
    case kQueryPosition:
      return DbSearchPosition(db, query, collector, abort);
    case kQueryMoveStatistics:
      return statisticsCollector && DbSearchMoveStatistics(db, query, statisticsCollector, abort);
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Sites

bool DbSiteList(const Database& db, std::vector<std::string>& rows) {
  rows.clear();
  if (!db.IsOpen()) return false;
  std::vector<std::string> sites = DbReadTable(db, kSites);
  if (sites.size() > 5000) sites.resize(5000);
  std::vector<std::string> kept;
  for (const std::string& site : sites)
    if (!site.empty() && IsCodePageLetter(static_cast<unsigned char>(site[0])))
      kept.push_back(site);
  std::stable_sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
    return DbCompareFolded(a, b) < 0;
  });
  rows.push_back("*");
  for (const std::string& site : kept)
    rows.push_back(FromFileText(site));
  return true;
}

}  // namespace qv::db
