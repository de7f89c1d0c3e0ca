/*
 * Turns a tournament into one byte image and back, and moves that image to and from disk. Saving
 * lets EncodeTournamentFile lay out header, record, entrants, pairings and texts, appends the
 * adjourned game and hands the bytes to WriteFileAtomic. Loading walks the same layout in the same
 * order, and IsConsistentTournament has to accept the decoded tournament before the caller's copy
 * is replaced. The encoders and decoders share fixed offsets and field order, so a change in one
 * needs the same change in its partner. Failures travel upwards as text ids, with 0 for success.
 */
#include "tournaments/tournament_file.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "app/text_table.h"
#include "chess/byte_image.h"
#include "game/saved_game.h"
#include "platform/native_path.h"

namespace qv {

namespace {

// These ids double as return codes: a nonzero result can go straight to TournamentFileMessage.
constexpr int kTextCannotOpen = 302;
constexpr int kTextCannotCreate = 303;
constexpr int kTextInvalidFormat = 307;
constexpr int kTextDamaged = 308;

// Result codes a pairing may hold: not played, to resume, or a game result.
bool IsStoredResult(std::int32_t result) {
  // The values -2, -1 and 0 are pairings that FindNextPairing still treats as open;
  // SaveTournamentFile itself stores 0 for the adjourned game.
  return result >= -2 && result <= 23;
}

// A fixed text field must end inside itself.
template <std::size_t N>
bool IsTerminated(const std::array<char, N>& field) {
  return std::find(field.begin(), field.end(), '\0') != field.end();
}

// The counters of an entrant can never exceed what the tournament holds.
bool CountersFit(const TournamentPlayer& p, const TournamentRecord& r) {
  const auto inRange = [&](std::int32_t v) { return v >= 0 && v <= r.gamesTotal; };
  // Each counter is bounded on its own first, so a negative one cannot offset a large one in the
  // sum below.
  if (!inRange(p.wins) || !inRange(p.losses) || !inRange(p.draws) || !inRange(p.games))
    return false;
  // The sum may fall short of the games, because RecordTournamentResult counts a game of class
  // kOther without a win, loss or draw. The wide type keeps three large counters from overflowing.
  if (static_cast<long long>(p.wins) + p.losses + p.draws > p.games) return false;
  // A win is worth 10 points and the limit leaves room for one win beyond the games played: with 4
  // games, up to 50 points pass.
  if (p.points < 0 || p.points > 10 * (p.games + 1)) return false;
  return p.byeRound >= 0 && p.byeRound <= r.rounds;
}

}  // namespace

void EncodeTournamentRecord(const TournamentRecord& r, std::span<std::uint8_t> out) {
  // Bytes 64 to 87, 96 to 99 and those from 104 on are not written below, so clearing first keeps
  // old buffer contents out of the file.
  std::fill_n(out.begin(), kTournamentRecordSize, std::uint8_t{0});
  PutI32LE(out, 0, r.playerCount);
  PutI32LE(out, 4, r.gamesTotal);
  PutI32LE(out, 8, r.gamesPlayed);
  PutI32LE(out, 12, r.rounds);
  PutI32LE(out, 16, r.currentRound);
  PutI32LE(out, 20, r.roundsPaired);
  PutU32LE(out, 24, r.kind);
  PutU32LE(out, 28, r.rated);
  PutU32LE(out, 32, r.hiddenOpponents);
  PutU32LE(out, 36, r.autoPlay);
  PutU32LE(out, 40, r.active);
  PutU32LE(out, 44, r.gameInProgress);
  PutU32LE(out, 48, r.adjourned);
  PutU32LE(out, 52, r.startingGame);
  PutU32LE(out, 56, r.resumePending);
  PutI32LE(out, 60, r.timeControlKind);
  PutI32LE(out, 88, r.baseTime);
  PutI32LE(out, 92, r.secondValue);
  PutI32LE(out, 100, r.suddenDeath);
}

// Values are taken as they stand; the range checks wait for DecodeTournamentFile and
// IsConsistentTournament.
TournamentRecord DecodeTournamentRecord(std::span<const std::uint8_t> in) {
  TournamentRecord r;
  r.playerCount = GetI32LE(in, 0);
  r.gamesTotal = GetI32LE(in, 4);
  r.gamesPlayed = GetI32LE(in, 8);
  r.rounds = GetI32LE(in, 12);
  r.currentRound = GetI32LE(in, 16);
  r.roundsPaired = GetI32LE(in, 20);
  r.kind = GetU32LE(in, 24);
  r.rated = GetU32LE(in, 28);
  r.hiddenOpponents = GetU32LE(in, 32);
  r.autoPlay = GetU32LE(in, 36);
  r.active = GetU32LE(in, 40);
  r.gameInProgress = GetU32LE(in, 44);
  r.adjourned = GetU32LE(in, 48);
  r.startingGame = GetU32LE(in, 52);
  r.resumePending = GetU32LE(in, 56);
  r.timeControlKind = GetI32LE(in, 60);
  r.baseTime = GetI32LE(in, 88);
  r.secondValue = GetI32LE(in, 92);
  r.suddenDeath = GetI32LE(in, 100);
  return r;
}

void EncodeTournamentPlayer(const TournamentPlayer& p, std::span<std::uint8_t> out) {
  std::copy(p.personality.begin(), p.personality.end(), out.begin());
  std::memcpy(out.data() + kPersonalitySize, p.name.data(), p.name.size());
  // The order of this list is the file layout. DecodeTournamentPlayer reads the same thirteen
  // words by position, so an entry added or moved here must be added or moved there too.
  const std::int32_t words[] = {p.number,
                                p.wins,
                                p.losses,
                                p.draws,
                                p.games,
                                p.points,
                                p.rating,
                                static_cast<std::int32_t>(p.kind),
                                p.byeRound,
                                p.paired,
                                p.opponent,
                                static_cast<std::int32_t>(p.colour),
                                static_cast<std::int32_t>(p.colourPreference)};
  std::size_t at = kPersonalitySize + 32;
  for (std::int32_t w : words) {
    PutI32LE(out, at, w);
    at += 4;
  }
}

TournamentPlayer DecodeTournamentPlayer(std::span<const std::uint8_t> in) {
  TournamentPlayer p;
  std::copy_n(in.begin(), kPersonalitySize, p.personality.begin());
  std::memcpy(p.name.data(), in.data() + kPersonalitySize, p.name.size());
  std::size_t at = kPersonalitySize + 32;
  // Each call consumes four bytes and moves on, so the assignments below must stay separate
  // statements in file order.
  const auto next = [&]() {
    const std::int32_t v = GetI32LE(in, at);
    at += 4;
    return v;
  };
  p.number = next();
  p.wins = next();
  p.losses = next();
  p.draws = next();
  p.games = next();
  p.points = next();
  p.rating = next();
  p.kind = static_cast<std::uint32_t>(next());
  p.byeRound = next();
  p.paired = next();
  p.opponent = next();
  p.colour = static_cast<std::uint32_t>(next());
  p.colourPreference = static_cast<std::uint32_t>(next());
  return p;
}

std::vector<std::uint8_t> EncodeTournamentFile(const Tournament& t, std::string_view name,
                                               std::span<const std::uint8_t> adjournedGame) {
  const std::size_t n = t.players.size();
  const std::size_t g = t.pairings.size();
  std::vector<std::uint8_t> out(kTournamentHeaderSize + kTournamentRecordSize +
                                    n * kTournamentPlayerSize +
                                    g * (kTournamentPairingSize + kPairingTextSize),
                                0);
  PutRawTextField(out, 0, kTournamentNameField, name, kTournamentNameField - 1);
  out[128] = kTournamentFileMarker;
  out[129] = kTournamentFileVersion;
  // The counts come from the vectors, set in a copy of the record, so they match the arrays that
  // follow even if the record's own counts differ.
  TournamentRecord record = t.record;
  record.playerCount = static_cast<std::int32_t>(n);
  record.gamesTotal = static_cast<std::int32_t>(g);
  std::size_t at = kTournamentHeaderSize;
  EncodeTournamentRecord(record, std::span(out).subspan(at, kTournamentRecordSize));
  at += kTournamentRecordSize;
  for (const TournamentPlayer& p : t.players) {
    EncodeTournamentPlayer(p, std::span(out).subspan(at, kTournamentPlayerSize));
    at += kTournamentPlayerSize;
  }
  for (const TournamentPairing& pairing : t.pairings) {
    out[at] = pairing.white;
    out[at + 1] = pairing.black;
    // The result starts at offset 4; bytes 2 and 3 of a pairing keep the zeros the vector was
    // created with.
    PutI32LE(out, at + 4, pairing.result);
    at += kTournamentPairingSize;
  }
  for (std::size_t i = 0; i < g; ++i) {
    // A pairing without a text still gets a zero-filled one, because the reader works out the
    // array length from the game count alone.
    if (i < t.texts.size()) std::memcpy(out.data() + at, t.texts[i].data(), kPairingTextSize);
    at += kPairingTextSize;
  }
  // No length is stored for the game: DecodeTournamentFile takes whatever follows the texts.
  out.insert(out.end(), adjournedGame.begin(), adjournedGame.end());
  return out;
}

bool IsConsistentTournament(const Tournament& t) {
  const TournamentRecord& r = t.record;
  const int n = r.playerCount;
  // The kind is settled first, since the entrant limits and the expected number of games both
  // depend on it.
  if (r.kind == kRoundRobin) {
    if (n < kMinRoundRobinEntrants || n > kMaxRoundRobinEntrants) return false;
  } else if (r.kind == kSwiss) {
    if (n < kMinSwissEntrants || n > kMaxSwissEntrants) return false;
  } else {
    return false;
  }
  if (r.rounds < 1 || TournamentGamesTotal(r.kind, n, r.rounds) != r.gamesTotal) return false;
  if (r.gamesPlayed < 0 || r.gamesPlayed > r.gamesTotal) return false;
  if (r.currentRound < 0 || r.roundsPaired < 0) return false;
  // A round robin counts currentRound across its cycles. Two cycles give 2 * 5 = 10 rounds for 6
  // entrants, and also 10 for 5 entrants, where an odd count needs n rounds per cycle.
  const int roundsOrCycles = r.kind == kSwiss ? r.rounds : r.rounds * (n % 2 == 0 ? n - 1 : n);
  if (r.currentRound > roundsOrCycles || r.roundsPaired > r.rounds) return false;
  if (t.PlayerCount() != n || t.GamesTotal() != r.gamesTotal || t.texts.size() != t.pairings.size())
    return false;

  std::set<int> numbers;
  for (const TournamentPlayer& p : t.players) {
    // With n entrants, distinct numbers from 1 to n use each number exactly once, so a nonzero
    // number in a pairing that passes the check below belongs to one entrant.
    if (p.number < 1 || p.number > n || !numbers.insert(p.number).second) return false;
    if (p.kind != kHumanEntrant && p.kind != kComputerEntrant) return false;
    // The terminator is looked for before Name() is called on the field.
    if (!IsTerminated(p.name) || !IsPlainPersonalityName(p.Name())) return false;
    if (!CountersFit(p, r)) return false;
  }
  for (const TournamentPairing& pairing : t.pairings) {
    if (pairing.white > n || pairing.black > n) return false;
    // Two zeros are a slot still waiting to be paired; a single zero is refused.
    if ((pairing.white == 0) != (pairing.black == 0)) return false;
    if (pairing.white != 0 && pairing.white == pairing.black) return false;
    if (!IsStoredResult(pairing.result)) return false;
  }
  for (const PairingText& text : t.texts)
    if (!IsTerminated(text)) return false;
  return true;
}

int DecodeTournamentFile(std::span<const std::uint8_t> image, Tournament& out,
                         std::vector<std::uint8_t>& adjournedGame) {
  // This check makes it valid to read byte 129 and the record, and keeps the subtraction further
  // down from wrapping below zero.
  if (image.size() < kTournamentHeaderSize + kTournamentRecordSize) return kTextDamaged;
  if (image[129] != kTournamentFileVersion) return kTextInvalidFormat;

  Tournament t;
  std::size_t at = kTournamentHeaderSize;
  t.record = DecodeTournamentRecord(image.subspan(at, kTournamentRecordSize));
  at += kTournamentRecordSize;
  const TournamentRecord& r = t.record;
  // Counts first, so that the sizes below stay small and cannot overflow.
  if (r.playerCount < 0 || r.playerCount > kMaxSwissEntrants || r.gamesTotal < 0 ||
      r.gamesTotal > kMaxTournamentGames)
    return kTextDamaged;
  const std::size_t n = static_cast<std::size_t>(r.playerCount);
  const std::size_t g = static_cast<std::size_t>(r.gamesTotal);
  const std::size_t arrays =
      n * kTournamentPlayerSize + g * (kTournamentPairingSize + kPairingTextSize);
  // Only a shortfall is refused here, since surplus bytes are the adjourned game.
  if (image.size() - at < arrays) return kTextDamaged;

  t.players.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    t.players.push_back(DecodeTournamentPlayer(image.subspan(at, kTournamentPlayerSize)));
    at += kTournamentPlayerSize;
  }
  t.pairings.resize(g);
  for (TournamentPairing& pairing : t.pairings) {
    pairing.white = image[at];
    pairing.black = image[at + 1];
    pairing.result = GetI32LE(image, at + 4);
    at += kTournamentPairingSize;
  }
  t.texts.resize(g);
  for (PairingText& text : t.texts) {
    std::memcpy(text.data(), image.data() + at, kPairingTextSize);
    at += kPairingTextSize;
  }
  // Everything so far went into the local tournament, so a refusal here leaves both of the
  // caller's outputs untouched.
  if (!IsConsistentTournament(t)) return kTextDamaged;

  adjournedGame.assign(image.begin() + static_cast<std::ptrdiff_t>(at), image.end());
  out = std::move(t);
  return 0;
}

int SaveTournamentFile(const std::string& path, const Tournament& t, int currentPairing,
                       GameRecord* adjourned) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::vector<std::uint8_t> image;
  if (adjourned != nullptr && currentPairing >= 0 && currentPairing < t.GamesTotal()) {
    Tournament stored = t;
    stored.record.gameInProgress = 0;
    // FindNextPairing returns a pairing with result 0 ahead of those at -2, so after loading it
    // leads back to the stored game unless an earlier slot is also at -1 or 0.
    stored.pairings[currentPairing].result = 0;
    image = EncodeTournamentFile(stored, name, SavedGameImage(adjourned));
  } else {
    image = EncodeTournamentFile(t, name);
  }
  // The view carries its length, so zero bytes inside the image do not cut it short.
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  return WriteFileAtomic(path, bytes) ? 0 : kTextCannotCreate;
}

int LoadTournamentFile(const std::string& path, Tournament& out, GameRecord* game, bool& hasGame,
                       int& storedPly) {
  // Both are reset before the first return, so a failed read does not leave values from an earlier
  // load.
  hasGame = false;
  storedPly = 0;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return kTextCannotOpen;
  const std::span<const std::uint8_t> image(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            bytes.size());
  Tournament loaded;
  std::vector<std::uint8_t> gameBytes;
  if (const int refused = DecodeTournamentFile(image, loaded, gameBytes); refused != 0)
    return refused;
  if (!gameBytes.empty()) {
    // A stored game with nowhere to go refuses the whole load, so the caller cannot lose it
    // unnoticed.
    if (game == nullptr) return kTextDamaged;
    storedPly = DecodeSavedGameV9(game, gameBytes);
    if (storedPly < 0) return kTextDamaged;
    hasGame = true;
  }
  // The tournament is handed over last, so a game that fails to decode also leaves the caller's
  // tournament as it was.
  out = std::move(loaded);
  return 0;
}

std::string TournamentFileMessage(int textId, const std::string& path) {
  const bool stop = textId == kTextDamaged || textId == 313;
  return LoadText(textId) + " " + path + (stop ? "." : "");
}

}  // namespace qv
