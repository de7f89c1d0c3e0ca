#include "mentor/postgame/player_statistics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "chess/board.h"
#include "platform/native_path.h"

namespace qv {

namespace {

constexpr int kFilterCounts[kStatisticsFilterCount] = {0, 500, 100, 50, 10, 0};
constexpr const char* kTransposed = " (transposed)";

std::uint32_t U32(std::string_view b, size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}
std::int32_t I32(std::string_view b, size_t at) {
  return static_cast<std::int32_t>(U32(b, at));
}

// Names compared as the program compares names: ASCII letters without case.
int CompareNoCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// White's digit and Black's of the user's outcome.
char WhiteDigit(const PostGameRecord& r) {
  const bool userWhite = r.userSide != kBlack;
  const bool userWon = r.outcome == 1;
  return userWhite == userWon ? '1' : '0';
}

int CountIn(const std::vector<PostGameRecord>& records, RecordRange range, int index) {
  int count = 0;
  const int last = std::min(range.last, static_cast<int>(records.size()) - 1);
  for (int i = std::max(range.first, 0); i <= last; ++i)
    if (records[static_cast<size_t>(i)].opening == index) ++count;
  return count;
}

}  // namespace

int FilterGameCount(int filter) {
  return filter >= 0 && filter < kStatisticsFilterCount ? kFilterCounts[filter] : 0;
}

bool IsRatedRecord(const PostGameRecord& record) {
  return (record.flags & kRatedGameFlags) != 0;
}

PostGameRecord DecodePostGameRecord(std::string_view b) {
  PostGameRecord r;
  if (b.size() < kPostGameRecordSize) return r;
  r.gameDate = U32(b, 0) | (static_cast<std::uint64_t>(U32(b, 4)) << 32);
  const std::string_view name = b.substr(8, 32);
  r.opponent = std::string(name.substr(0, std::min(name.find('\0'), name.size())));
  r.outcome = I32(b, 40);
  r.result = I32(b, 44);
  r.ratingBefore = I32(b, 48);
  r.ratingAfter = I32(b, 52);
  r.opening = I32(b, 56);
  r.bookPlies = I32(b, 60);
  r.plies = I32(b, 64);
  r.flags = U32(b, 68);
  r.userSide = I32(b, 72);
  r.whiteType = I32(b, 76);
  r.whiteBase = I32(b, 80);
  r.whiteMoves = I32(b, 84);
  r.blackType = I32(b, 88);
  r.blackBase = I32(b, 92);
  r.blackMoves = I32(b, 96);
  r.userClock = I32(b, 100);
  r.blunders = I32(b, 104);
  // Readers take the low half of the write time, as a signed number.
  r.writtenAt = I32(b, 108);
  for (size_t i = 0; i < r.missing.size(); ++i)
    r.missing[i] = static_cast<std::uint8_t>(b[116 + i]);
  return r;
}

std::vector<PostGameRecord> ReadStatisticsBytes(std::string_view bytes) {
  std::vector<PostGameRecord> records;
  const size_t count = bytes.size() / kPostGameRecordSize;
  records.reserve(count);
  for (size_t i = 0; i < count; ++i)
    records.push_back(
        DecodePostGameRecord(bytes.substr(i * kPostGameRecordSize, kPostGameRecordSize)));
  return records;
}

std::vector<PostGameRecord> LoadStatisticsFile(const std::string& path) {
  std::string bytes;
  if (path.empty() || !ReadWholeFile(path, bytes)) return {};
  return ReadStatisticsBytes(bytes);
}

RecordRange FilterRange(int filter, int n, RecordRange custom) {
  if (filter == kFilterCustom) return custom;
  const int k = FilterGameCount(filter);
  RecordRange range{0, n - 1};
  if (k > 0 && n > k) range.first = n - k;
  return range;
}

bool ReadCustomRange(std::string& firstText, std::string& lastText, int n, RecordRange& out) {
  if (n <= 0) {
    firstText = "0";
    lastText = "0";
    return false;
  }
  long first = std::strtol(firstText.c_str(), nullptr, 10);
  long last = std::strtol(lastText.c_str(), nullptr, 10);
  if (first <= 0) first = 1;
  if (first > n) first = n;
  if (last > n) last = n;
  if (last <= 0) last = 1;
  firstText = std::to_string(first);
  lastText = std::to_string(last);
  if (last < first) return false;
  out = {static_cast<int>(first - 1), static_cast<int>(last - 1)};
  return true;
}

std::string StatisticsDateText(std::int64_t writtenAt) {
  const std::time_t when = static_cast<std::time_t>(writtenAt);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return {};
  char text[64] = {};
  std::strftime(text, sizeof text, "%c", &local);
  return text;
}

std::string VersusText(const PostGameRecord& r) {
  return r.opponent + "(" + (r.userSide == kBlack ? "b" : "w") + ")";
}

std::string ResultText(const PostGameRecord& r) {
  if (r.outcome == 2) return "1/2-1/2";
  const char white = WhiteDigit(r);
  return std::string(1, white) + "-" + (white == '1' ? '0' : '1');
}

int OutcomeOrder(int outcome) {
  switch (outcome) {
    case 0:
      return 0;
    case 2:
      return 1;
    default:
      return 2;
  }
}

void SortGames(std::vector<const PostGameRecord*>& rows, int column, bool ascending) {
  const auto key = [column](const PostGameRecord* a, const PostGameRecord* b) {
    switch (column) {
      case kGamesVersus:
        return CompareNoCase(a->opponent, b->opponent);
      case kGamesResult:
        return OutcomeOrder(a->outcome) - OutcomeOrder(b->outcome);
      case kGamesRating:
        return a->ratingAfter < b->ratingAfter ? -1 : (a->ratingAfter > b->ratingAfter ? 1 : 0);
      default:
        return a->writtenAt < b->writtenAt ? -1 : (a->writtenAt > b->writtenAt ? 1 : 0);
    }
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const PostGameRecord* a, const PostGameRecord* b) {
    const int order = key(a, b);
    return ascending ? order < 0 : order > 0;
  });
}

std::vector<OpeningTally> BuildOpeningTallies(const std::vector<PostGameRecord>& records,
                                              int bookCount,
                                              const std::function<std::string(int)>& bookName,
                                              RecordRange custom) {
  std::vector<int> indexes;
  for (const PostGameRecord& r : records)
    if (r.opening >= 0) indexes.push_back(r.opening);
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  const int n = static_cast<int>(records.size());
  std::vector<OpeningTally> tallies;
  tallies.reserve(indexes.size());
  for (int index : indexes) {
    OpeningTally t;
    t.index = index;
    if (bookName) {
      if (index < bookCount)
        t.name = bookName(index);
      else if (bookCount > 0)
        t.name = bookName(index - bookCount) + kTransposed;
    }
    for (int filter = kFilterAllGames; filter < kFilterCustom; ++filter)
      t.counts[static_cast<size_t>(filter)] = CountIn(records, FilterRange(filter, n), index);
    tallies.push_back(std::move(t));
  }
  RecountOpenings(tallies, records, custom);
  return tallies;
}

void RecountOpenings(std::vector<OpeningTally>& tallies, const std::vector<PostGameRecord>& records,
                     RecordRange custom) {
  for (OpeningTally& t : tallies)
    t.counts[kFilterCustom] = custom.Empty() ? 0 : CountIn(records, custom, t.index);
}

std::string PercentText(int count, int games) {
  char text[32] = {};
  std::snprintf(text, sizeof text, "%2.02f", games > 0 ? count * 100.0 / games : 0.0);
  return text;
}

std::vector<OpponentTally> BuildOpponentList(const std::vector<PostGameRecord>& records) {
  std::vector<OpponentTally> rows;
  for (const PostGameRecord& r : records) {
    auto at = std::lower_bound(rows.begin(), rows.end(), r.opponent,
                               [](const OpponentTally& t, const std::string& name) {
                                 return CompareNoCase(t.name, name) < 0;
                               });
    if (at == rows.end() || CompareNoCase(at->name, r.opponent) != 0)
      at = rows.insert(at, OpponentTally{r.opponent});
    if (r.outcome == 1)
      ++at->wins;
    else if (r.outcome == 2)
      ++at->draws;
    else
      ++at->losses;
    ++at->games;
    at->lastTime = r.writtenAt;
  }
  return rows;
}

void SortOpponents(std::vector<OpponentTally>& rows, int column, bool ascending) {
  const auto key = [column](const OpponentTally& a, const OpponentTally& b) {
    switch (column) {
      case kOpponentGames:
        return a.games - b.games;
      case kOpponentLast:
        return a.lastTime < b.lastTime ? -1 : (a.lastTime > b.lastTime ? 1 : 0);
      default:
        return CompareNoCase(a.name, b.name);
    }
  };
  std::stable_sort(rows.begin(), rows.end(), [&](const OpponentTally& a, const OpponentTally& b) {
    const int order = key(a, b);
    return ascending ? order < 0 : order > 0;
  });
}

int RatingLabelStep(int perGame, int textWidth) {
  if (perGame >= textWidth) return 1;
  if (textWidth < 5 * perGame) return 5;
  if (perGame <= 0) return 10;
  int step = 10;
  while (step * perGame < textWidth)
    step += 10;
  return step;
}

}  // namespace qv
