// Game scripts: ini files (".CSC") that list games to play one after another,
// a list of test games against the user (type 0, games 1..NumGames) or an
// autotest series between computer personalities (type 1, games
// 0..NumGames-1). The script of the tournament rooms is
// "<user folder>/tournamentroom2.CSC"; each finished game writes its result
// code back into the first game without one.
//
// Scripts are outside input: names must be "USER" or plain personality names
// (never paths), and the game count is bounded.
#pragma once

#include <string>
#include <string_view>

#include "tournaments/tournament.h"

namespace qv {

inline constexpr const char* kScriptUser = "USER";
// Game counts above this are refused: nobody writes longer series.
inline constexpr int kMaxScriptGames = 65536;

struct ScriptGame {
  int type = 1;
  int index = 0;
  int timeKind = 4;
  int baseTime = 10;
  int bonusTime = 0;
  std::string white = kScriptUser;
  std::string black = kScriptUser;
  int result = 0;
};

// "<user folder>/tournamentroom2.CSC".
std::string TournamentScriptPath(const std::string& userFolder);

// "USER" or a plain personality name.
bool IsScriptPlayerName(std::string_view name);

// The [Script] keys and game `index` with the readers' defaults. A name that
// is neither "USER" nor a plain personality name makes the answer false.
bool ReadScriptGame(const std::string& path, int index, ScriptGame& out);
// False when the file has no games or NumGames < index.
bool ReadScriptGameAt(const std::string& path, int index, ScriptGame& out);
// The first game 0..NumGames-1 whose "Result" is 0; false when there is none.
bool ReadNextScriptGame(const std::string& path, ScriptGame& out);
// The number of games, bounded to 0..kMaxScriptGames.
int ScriptGameCount(const std::string& path);

bool WriteScriptResult(const std::string& path, int index, int result);
bool WriteNextScriptResult(const std::string& path, int result);
bool WriteScriptHeader(const std::string& path, int type, int timeKind, int base, int bonus);
bool AppendScriptGame(const std::string& path, std::string_view white, std::string_view black);

// Appends the tournament's paired games to the script as an autotest series
// (a human entrant as "USER"); slots of rounds not paired yet are skipped.
// False when a write failed.
bool WriteTournamentScript(const std::string& path, const Tournament& t);

}  // namespace qv
