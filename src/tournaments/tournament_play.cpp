/*
 * Runs a tournament from its creation to its closing message. CreateTournament numbers the
 * entrants and has the pairer fill the slots, and FindNextPairing picks the next one. Its result,
 * played or drawn up by SimulatedResultCode, goes into RecordTournamentResult.
 * AdvanceTournamentRound comes after that, because it decides from the updated gamesPlayed whether
 * to pair another round or end. The remaining functions build texts and the PGN path.
 */
#include "tournaments/tournament_play.h"

#include <cstdlib>

#include "app/text_table.h"
#include "tournaments/standings.h"

namespace qv {

namespace {

constexpr int kTextRoundTag = 10133;
constexpr int kTextOver = 60015;
constexpr int kTextOverPlaced = 59897;
constexpr int kTextFirst = 59899;
constexpr int kTextOverPlace = 59902;
constexpr int kTextNeedTwo = 576;
constexpr int kTextTooManyRoundRobin = 569;
constexpr int kTextNeedSix = 571;
constexpr int kTextTooManySwiss = 59962;
constexpr int kTextTooManyGames = 59963;

TournamentPlayer* EntrantOf(Tournament& t, int number) {
  return FindTournamentPlayer(t, number);
}

// The higher-rated side wins: 1 when White is higher, else 2.
int HigherWins(int w, int b) {
  return w >= b ? 1 : 2;
}
int LowerWins(int w, int b) {
  return w >= b ? 2 : 1;
}

// Close ratings: White wins below (t - draws)/2, Black below t - draws.
int CloseResult(int p, int draws, const RandomBelowFn& random) {
  // White and Black get p chances each and the draw gets the rest. With p 50 and draws 20, t is
  // 120: 0 to 49 is White, 50 to 99 Black, 100 to 119 a draw.
  const int t = 2 * p + draws;
  const int r = random(t);
  if (r < (t - draws) / 2) return 1;
  if (r < t - draws) return 2;
  return 3;
}

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

// The first pass looks for a result of -1 or 0 anywhere, so such a game goes before unplayed ones.
// The second takes the first unplayed game between two computers, but stops at a slot without a
// pairing. Failing both, the flag is false and the index is the last unplayed pairing passed, or
// the last slot.
NextPairing FindNextPairing(const Tournament& t) {
  const int total = t.GamesTotal();
  for (int s = 0; s < total; ++s) {
    const int result = t.pairings[static_cast<std::size_t>(s)].result;
    if (result == -1 || result == 0) return {s, true};
  }
  int remembered = total - 1;
  for (int s = 0; s < total; ++s) {
    const TournamentPairing& p = t.pairings[static_cast<std::size_t>(s)];
    if (!p.IsPaired()) return {total - 1, false};
    if (p.result != -2) continue;
    const TournamentPlayer* w = FindTournamentPlayer(t, p.white);
    const TournamentPlayer* b = FindTournamentPlayer(t, p.black);
    if (w && b && w->IsComputer() && b->IsComputer()) return {s, true};
    remembered = s;
  }
  // An empty tournament would give -1 here, so the index is raised to 0.
  return {std::max(remembered, 0), false};
}

void RecordTournamentResult(Tournament& t, int pairing, int code) {
  if (pairing < 0 || pairing >= t.GamesTotal()) return;
  TournamentPairing& p = t.pairings[static_cast<std::size_t>(pairing)];
  p.result = code;
  t.record.gameInProgress = 0;
  // Each call counts one more game, even for a pairing recorded before, so call this once per
  // finished game.
  ++t.record.gamesPlayed;
  TournamentPlayer* w = EntrantOf(t, p.white);
  TournamentPlayer* b = EntrantOf(t, p.black);
  if (w == nullptr || b == nullptr) return;
  switch (ClassifyResult(code)) {
    case ResultClass::kBlackWins:
      // A win is 10 and a draw 5, which keeps half points in whole numbers.
      b->points += 10;
      ++b->wins;
      ++w->losses;
      break;
    case ResultClass::kWhiteWins:
      w->points += 10;
      ++w->wins;
      ++b->losses;
      break;
    case ResultClass::kDraw:
      w->points += 5;
      b->points += 5;
      ++w->draws;
      ++b->draws;
      break;
    case ResultClass::kOther:
      break;
  }
  ++w->games;
  ++b->games;
}

RoundStep AdvanceTournamentRound(Tournament& t, const RandomBelowFn& random) {
  // At least 1, so the divisions and the remainder below cannot divide by zero.
  const int perRound = std::max(1, t.GamesPerRound());
  if (t.record.gamesPlayed >= t.GamesTotal()) {
    t.record.currentRound = t.record.gamesPlayed / perRound;
    return RoundStep::kOver;
  }
  if (t.IsSwiss() && t.record.gamesPlayed > 0 && t.record.gamesPlayed % perRound == 0) {
    // The round is set before NextRound, which pairs the round the tournament has reached. With 4
    // games a round, the 8th result sets it to 2.
    t.record.currentRound = t.record.gamesPlayed / perRound;
    switch (PairerFor(t.record.kind).NextRound(t, random)) {
      case PairingOutcome::kPaired:
        return RoundStep::kNextRoundPaired;
      case PairingOutcome::kCannotPair:
        return RoundStep::kCannotPair;
      // A repeated call without a new result can land here, and play simply goes on.
      case PairingOutcome::kNothingToPair:
        break;
    }
  }
  return RoundStep::kGoOn;
}

int SimulateGameResult(int w, int b, const RandomBelowFn& random) {
  if (w == 0 && b == 0) return 3;
  const int d = std::abs(w - b);
  const int sum = std::max(1, w + b);
  // White's share of the rating sum in percent: 1000 against 900 gives 52. The wide type keeps the
  // multiplication from overflowing.
  const int p = static_cast<int>(static_cast<long long>(w) * 100 / sum);
  if (w <= 700 && b <= 700) {
    if (d <= 250) return CloseResult(p, 20, random);
  } else if (w > 700 && w <= 1500 && b > 700 && b <= 1500) {
    if (d <= 150) return CloseResult(p, 40, random);
  } else if (w > 1500 && b > 1500) {
    if (d <= 150) return CloseResult(p, 60, random);
    // Of 29 values, 19 go to the higher side, 5 to a draw and 5 to the lower side.
    const int r = random(29);
    if (r < 19) return HigherWins(w, b);
    return r < 24 ? 3 : LowerWins(w, b);
  } else {
    // Ratings from different bands need no random number: the higher one wins outright.
    return w > b ? 1 : (w == b ? 3 : 2);
  }
  // Reached in the two lower bands when the gap is too wide for CloseResult: 18 of 20 for the
  // higher side, one for the lower, one for a draw.
  const int r = random(20);
  if (r < 18) return HigherWins(w, b);
  return r == 18 ? LowerWins(w, b) : 3;
}

int SimulatedResultCode(const Tournament& t, int pairing, const RandomBelowFn& random) {
  if (pairing < 0 || pairing >= t.GamesTotal()) return 0;
  const TournamentPairing& p = t.pairings[static_cast<std::size_t>(pairing)];
  const TournamentPlayer* w = FindTournamentPlayer(t, p.white);
  const TournamentPlayer* b = FindTournamentPlayer(t, p.black);
  if (w == nullptr || b == nullptr) return 0;
  // Side numbers and stored codes run opposite ways: White's win, 1 here, is stored as 2, and
  // Black's 2 as 1.
  switch (SimulateGameResult(w->rating, b->rating, random)) {
    case 1:
      return 2;
    case 2:
      return 1;
    default:
      return 9;
  }
}

std::string RoundTagText(const Tournament& t, int pairing) {
  const int g = std::max(1, t.IsSwiss() ? t.GamesPerRound() : t.GamesPerCycle());
  std::string text = LoadText(kTextRoundTag);
  // Filling the first placeholder leaves the second as the next match. With 4 games a round,
  // pairing 9 reads as round 3, game 2.
  text = ReplaceFirst(text, "%d", std::to_string(pairing / g + 1));
  return ReplaceFirst(text, "%d", std::to_string(pairing % g + 1));
}

UserPlace TournamentPlaceOfUser(Tournament& t, const std::string& userName) {
  // The standings are updated before the list is read, which is why the tournament is not const.
  UpdateStandings(t, true);
  const auto list = StandingsList(t);
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i]->Name() == userName) return {static_cast<int>(i) + 1, list[i]->points};
  return {};
}

std::string TournamentOverMessage(int place) {
  if (place < 0) return LoadText(kTextOver) + ".";
  if (place >= 1 && place <= 3)
    return ReplaceFirst(LoadText(kTextOverPlaced), "%s", LoadText(kTextFirst + place - 1)) + ".";
  return ReplaceFirst(LoadText(kTextOverPlace), "%d", std::to_string(place)) + ".";
}

std::string TournamentPgnPath(const std::string& userFolder, const std::string& tournamentFile,
                              bool scriptSeries) {
  if (scriptSeries) return userFolder + "/Autotest.PGN";
  std::string name = tournamentFile;
  const std::size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  // Without ".QVT" in the name the extension is appended, so "3.dat" becomes "3.dat.PGN".
  const std::size_t at = name.find(".QVT");
  if (at != std::string::npos)
    name.replace(at, 4, ".PGN");
  else
    name += ".PGN";
  return userFolder + "/" + name;
}

bool CreateTournament(Tournament& t, const TournamentRecord& settings,
                      std::vector<TournamentPlayer> entrants, const RandomBelowFn& random,
                      int& textId) {
  const int n = static_cast<int>(entrants.size());
  textId = 0;
  if (settings.kind == kRoundRobin && n < kMinRoundRobinEntrants) textId = kTextNeedTwo;
  if (settings.kind == kRoundRobin && n > kMaxRoundRobinEntrants) textId = kTextTooManyRoundRobin;
  if (settings.kind == kSwiss && n < kMinSwissEntrants) textId = kTextNeedSix;
  if (settings.kind == kSwiss && n > kMaxSwissEntrants) textId = kTextTooManySwiss;
  const int total = TournamentGamesTotal(settings.kind, n, settings.rounds);
  if (textId == 0 && total <= 0) textId = kTextTooManyGames;
  if (textId != 0) return false;

  // Built apart from the caller's tournament, which stays unchanged if pairing fails.
  Tournament made;
  made.record = settings;
  made.record.playerCount = n;
  made.record.gamesTotal = total;
  made.record.gamesPlayed = 0;
  made.record.currentRound = 0;
  made.record.roundsPaired = 0;
  made.record.gameInProgress = made.record.adjourned = made.record.resumePending = 0;
  made.record.startingGame = 0;
  made.record.active = 1;
  for (int i = 0; i < n; ++i) {
    TournamentPlayer& p = entrants[static_cast<std::size_t>(i)];
    // Numbers start at 1 because 0 in a pairing means no entrant.
    p.number = i + 1;
    p.wins = p.losses = p.draws = p.games = p.points = p.byeRound = 0;
    p.paired = p.opponent = 0;
    p.colour = p.colourPreference = 0;
  }
  made.players = std::move(entrants);
  made.pairings.assign(static_cast<std::size_t>(total), TournamentPairing{});
  made.texts.assign(static_cast<std::size_t>(total), PairingText{});
  // Entrants, pairings and texts must have their full size by now, since Start fills them in
  // place.
  if (PairerFor(made.record.kind).Start(made, random) == PairingOutcome::kCannotPair) {
    textId = kTextTooManyGames;
    return false;
  }
  t = std::move(made);
  return true;
}

}  // namespace qv
