/*
 * Finds entrants, writes pairings with their display text, counts games and sorts result codes
 * into wins and draws. Pairings refer to entrants by number, so SetPairing and
 * SwapTournamentPlayers look them up through FindTournamentPlayer. The text is composed when the
 * pairing is set and PairingTextOf only reads it back, so a later change of name or of
 * hiddenOpponents does not show in it.
 */
#include "tournaments/tournament.h"

#include <algorithm>
#include <cstring>

#include "app/text_table.h"

namespace qv {

namespace {

constexpr int kTextUnknown = 224;
constexpr int kTextVersus = 394;

}  // namespace

// An odd count rounds down: 7 entrants play 3 games and one is left over.
int Tournament::GamesPerRound() const {
  return PlayerCount() / 2;
}

int Tournament::GamesPerCycle() const {
  const int n = PlayerCount();
  return n * (n - 1) / 2;
}

bool EntrantPersonality(const TournamentPlayer& p, Personality& out) {
  return DecodePersonality(p.personality, out);
}

void SetEntrantPersonality(TournamentPlayer& p, const Personality& personality) {
  p.personality = EncodePersonality(personality);
}

TournamentPlayer* FindTournamentPlayer(Tournament& t, int number, const char* name) {
  if (name != nullptr) {
    for (TournamentPlayer& p : t.players)
      if (p.Name() == name) return &p;
  }
  if (number < 1 || number > t.PlayerCount()) return nullptr;
  // Scanned, not indexed by number - 1, because a Swiss sort moves the entries.
  for (TournamentPlayer& p : t.players)
    if (p.number == number) return &p;
  return nullptr;
}

// The cast is sound because the other overload only reads the tournament, and the result becomes
// const again.
const TournamentPlayer* FindTournamentPlayer(const Tournament& t, int number) {
  return FindTournamentPlayer(const_cast<Tournament&>(t), number, nullptr);
}

void SwapTournamentPlayers(Tournament& t, int numberA, int numberB) {
  TournamentPlayer* a = FindTournamentPlayer(t, numberA);
  TournamentPlayer* b = FindTournamentPlayer(t, numberB);
  // The number moves along with its entry, so pairings still reach the same entrant; only the
  // array positions change.
  if (a != nullptr && b != nullptr && a != b) std::swap(*a, *b);
}

std::string PairingName(const Tournament& t, const TournamentPlayer& p) {
  if (t.record.hiddenOpponents != 0 && p.IsComputer()) return LoadText(kTextUnknown);
  return p.Name();
}

void SetPairing(Tournament& t, int white, int black, int slot) {
  if (slot < 0 || slot >= t.GamesTotal()) return;
  t.pairings[slot].white = static_cast<std::uint8_t>(white);
  t.pairings[slot].black = static_cast<std::uint8_t>(black);
  const TournamentPlayer* w = FindTournamentPlayer(t, white);
  const TournamentPlayer* b = FindTournamentPlayer(t, black);
  // The texts may be fewer than the pairings, so they are grown before the slot is indexed.
  if (t.texts.size() < t.pairings.size()) t.texts.resize(t.pairings.size(), PairingText{});
  const std::string text = (w ? PairingName(t, *w) : std::string()) + "\t " +
                           LoadText(kTextVersus) + " " + (b ? PairingName(t, *b) : std::string());
  SetFieldText(t.texts[slot], text);
}

std::string PairingTextOf(const Tournament& t, int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= t.texts.size()) return {};
  return FieldText(t.texts[slot]);
}

int TournamentGamesTotal(std::uint32_t kind, int players, int rounds) {
  if (players < 2 || rounds < 1) return 0;
  // Swiss with 7 players over 5 rounds gives 3 * 5 = 15 games; a round robin of 32 has 496 per
  // cycle.
  const long long perRound = kind == kSwiss ? players / 2 : players * (players - 1) / 2;
  const long long total = perRound * rounds;
  // Exactly 8192 games still pass. With 32 entrants, 16 cycles make 7936, while 17 make 8432 and
  // answer -1.
  return total > kMaxTournamentGames ? -1 : static_cast<int>(total);
}

ResultClass ClassifyResult(int code) {
  switch (code) {
    case 1:
    case 10:
    case 12:
      return ResultClass::kBlackWins;
    case 2:
    case 11:
    case 13:
      return ResultClass::kWhiteWins;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 14:
      return ResultClass::kDraw;
    // Also takes the codes of games not finished: -2, -1 and 0.
    default:
      return ResultClass::kOther;
  }
}

void SetEntrantName(TournamentPlayer& p, std::string_view name) {
  SetFieldText(p.name, name);
}

}  // namespace qv
