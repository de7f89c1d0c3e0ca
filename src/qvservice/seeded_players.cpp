#include "qvservice/seeded_players.h"

#include <algorithm>
#include <charconv>

#include "online/front/service_engines.h"
#include "online/front/session_records.h"

namespace qv {

namespace {

// The record's categories: bullet, blitz and standard carry the ratings the
// experience checks compare; the shortfall of games goes to standard.
constexpr int kRatedCategories = 3;
constexpr std::size_t kStandard = 2;

// A whole number from the start of the text; false for none or a sign.
bool TakeNumber(std::string_view& text, int& out) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, out);
  if (error != std::errc() || stop == text.data() || out < 0) return false;
  text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
  return true;
}

int GamesOf(const RatingEntry& e) {
  return e.winsWhite + e.winsBlack + e.lossesWhite + e.lossesBlack + e.drawsWhite + e.drawsBlack;
}

}  // namespace

bool ParseSeededPlayer(std::string_view text, SeededPlayers& seeds) {
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  const std::string name(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  SeededPlayer seed;
  if (!TakeNumber(rest, seed.games) || rest.empty() || rest.front() != ':') return false;
  rest.remove_prefix(1);
  if (!TakeNumber(rest, seed.rating) || !rest.empty() || seed.rating > 0xFFFF) return false;
  seeds[name] = seed;
  return true;
}

bool SeedStatisticsBlock(const SeededPlayer& seed, std::vector<std::uint8_t>& block) {
  ProvisionalGame game;
  PlayerInfoRecord record;
  std::uint32_t writer = 0;
  if (!block.empty() &&
      !ReadStoredBlock(block.data(), static_cast<int>(block.size()), game, record, writer))
    return false;
  int games = 0;
  for (const RatingEntry& e : record.entries)
    games += GamesOf(e);
  RatingEntry& standard = record.entries[kStandard];
  // Each count is a 16-bit word: the standard draws take what fits.
  int missing = std::max(0, seed.games - games);
  const int toWhite = std::min((missing + 1) / 2, 0xFFFF - standard.drawsWhite);
  standard.drawsWhite = static_cast<std::uint16_t>(standard.drawsWhite + toWhite);
  missing -= toWhite;
  const int toBlack = std::min(missing, 0xFFFF - standard.drawsBlack);
  standard.drawsBlack = static_cast<std::uint16_t>(standard.drawsBlack + toBlack);
  for (int c = 0; c < kRatedCategories; ++c) {
    RatingEntry& e = record.entries[static_cast<std::size_t>(c)];
    e.rating = static_cast<std::uint16_t>(std::max<int>(e.rating, seed.rating));
  }
  std::uint8_t out[kStoredBlockSize];
  if (!WriteStoredBlock(game, record, writer, out)) return false;
  block.assign(out, out + kStoredBlockSize);
  return true;
}

}  // namespace qv
