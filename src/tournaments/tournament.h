// The current tournament: one record with its entrants, pairings and pairing
// texts. The three fixed-size layouts below are the layouts of the tournament
// file (tournament_file.h), so every field keeps its size and place; the
// arrays themselves are held here in vectors.
//
// Entrants carry a number 1..n fixed for the whole tournament and pairings
// refer to it. A round robin keeps its entrants in number order; a Swiss
// tournament re-sorts them by the standings, so its entrants are found by
// number (FindTournamentPlayer).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/personality.h"

namespace qv {

enum TournamentKind : std::uint32_t {
  kRoundRobin = 0,
  kSwiss = 1,
};

enum EntrantKind : std::uint32_t {
  kHumanEntrant = 0,
  kComputerEntrant = 1,
};

// Entrant counts each kind accepts.
inline constexpr int kMaxRoundRobinEntrants = 32;
inline constexpr int kMinRoundRobinEntrants = 2;
inline constexpr int kMaxSwissEntrants = 128;
inline constexpr int kMinSwissEntrants = 6;
// The number of games a tournament may hold (the wizard's limit).
inline constexpr int kMaxTournamentGames = 8192;

inline constexpr std::size_t kTournamentRecordSize = 116;
inline constexpr std::size_t kTournamentPlayerSize = 3188;
inline constexpr std::size_t kTournamentPairingSize = 8;
inline constexpr std::size_t kPairingTextSize = 80;

// Colours of the Swiss working field.
inline constexpr std::uint32_t kPairedWhite = 16;
inline constexpr std::uint32_t kPairedBlack = 32;

struct TournamentRecord {
  std::int32_t playerCount = 0;
  std::int32_t gamesTotal = 0;
  std::int32_t gamesPlayed = 0;
  std::int32_t rounds = 0;  // Swiss: rounds; round robin: cycles
  std::int32_t currentRound = 0;
  std::int32_t roundsPaired = 0;
  std::uint32_t kind = kRoundRobin;
  std::uint32_t rated = 0;
  std::uint32_t hiddenOpponents = 0;
  std::uint32_t autoPlay = 0;
  std::uint32_t active = 0;
  std::uint32_t gameInProgress = 0;
  std::uint32_t adjourned = 0;
  std::uint32_t startingGame = 0;
  std::uint32_t resumePending = 0;
  std::int32_t timeControlKind = 4;
  std::int32_t baseTime = 0;     // milliseconds
  std::int32_t secondValue = 0;  // kind 1: moves per control; kind 5: bonus ms
  std::int32_t suddenDeath = 0;  // kind 1: milliseconds, 0 for none

  bool operator==(const TournamentRecord&) const = default;
};

struct TournamentPlayer {
  PersonalityBytes personality{};  // the record of a computer entrant; zeros for a human
  std::array<char, 32> name = {};
  std::int32_t number = 0;
  std::int32_t wins = 0;
  std::int32_t losses = 0;
  std::int32_t draws = 0;
  std::int32_t games = 0;
  std::int32_t points = 0;  // tenths: a win 10, a draw 5, a past bye 10
  std::int32_t rating = 0;
  std::uint32_t kind = kHumanEntrant;
  std::int32_t byeRound = 0;  // 1-based, 0 for none
  std::int32_t paired = 0;
  std::int32_t opponent = 0;
  std::uint32_t colour = 0;
  std::uint32_t colourPreference = 0;

  std::string Name() const { return FieldText(name); }
  bool IsComputer() const { return kind != kHumanEntrant; }
  bool operator==(const TournamentPlayer&) const = default;
};

struct TournamentPairing {
  std::uint8_t white = 0;
  std::uint8_t black = 0;
  std::int32_t result = -2;  // -2 not played, 0 / -1 to resume, else a result code

  bool IsPaired() const { return white != 0 && black != 0; }
  bool operator==(const TournamentPairing&) const = default;
};

using PairingText = std::array<char, kPairingTextSize>;

struct Tournament {
  TournamentRecord record;
  std::vector<TournamentPlayer> players;
  std::vector<TournamentPairing> pairings;
  std::vector<PairingText> texts;
  // Standings order of the entrant indexes (UpdateStandings); not stored.
  std::vector<int> standingsOrder;

  int PlayerCount() const { return static_cast<int>(players.size()); }
  int GamesTotal() const { return static_cast<int>(pairings.size()); }
  bool IsSwiss() const { return record.kind == kSwiss; }
  // Games a round (Swiss) or a cycle (round robin) holds.
  int GamesPerRound() const;
  int GamesPerCycle() const;
};

// The entrant's personality record; false for a human entrant's zeros.
bool EntrantPersonality(const TournamentPlayer& p, Personality& out);
void SetEntrantPersonality(TournamentPlayer& p, const Personality& personality);

// Entrant by exact name first, then by number 1..n; null when neither fits.
TournamentPlayer* FindTournamentPlayer(Tournament& t, int number, const char* name = nullptr);
const TournamentPlayer* FindTournamentPlayer(const Tournament& t, int number);

// Exchanges the two whole entries of the numbers; nothing when one is unknown.
void SwapTournamentPlayers(Tournament& t, int numberA, int numberB);

// The shown name of an entrant: "Unknown" (text 224) for a computer entrant
// when the tournament hides its opponents.
std::string PairingName(const Tournament& t, const TournamentPlayer& p);
// Stores the pairing bytes of the slot and its text "%s\t %s %s".
void SetPairing(Tournament& t, int white, int black, int slot);
std::string PairingTextOf(const Tournament& t, int slot);

// Counts of a tournament's games: n(n-1)/2 per cycle for a round robin, n/2 per
// round for Swiss, times the rounds.
int TournamentGamesTotal(std::uint32_t kind, int players, int rounds);

// Points of a result code for White and Black in tenths, and whether the code
// counts as a played game at all: 1, 10, 12 Black wins; 2, 11, 13 White wins;
// 3..9 and 14 draws; anything else counts no points.
enum class ResultClass { kBlackWins, kWhiteWins, kDraw, kOther };
ResultClass ClassifyResult(int code);

// Fills the text fields of the entry.
void SetEntrantName(TournamentPlayer& p, std::string_view name);

}  // namespace qv
