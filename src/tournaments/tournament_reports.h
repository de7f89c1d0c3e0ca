// The texts of the tournament reports: standings, the Swiss and the round-robin
// crosstables and the list of games, as the clipboard report joins them and
// the report windows show them row by row. They read the tournament and never
// change a result; call UpdateStandings first.
#pragma once

#include <string>
#include <vector>

#include "tournaments/tournament.h"

namespace qv {

// Tenths one game gives the player of that colour; `counted` is false for a
// result that counts no game (not played, adjourned, aborted, running).
int TournamentCellScore(int result, bool forWhite, bool& counted);
// "%d.%d" of tenths: 15 gives "1.5".
std::string TenthsText(int tenths);

// An entrant's name in the reports: "Unknown" for a hidden computer entrant
// until the last round is reached.
std::string ReportName(const Tournament& t, const TournamentPlayer& p);

// One row of the results window: name, wins, draws, losses, games, score, and
// for Swiss the average opponent rating and "*" for a bye already counted.
std::vector<std::string> ResultsRow(const Tournament& t, const TournamentPlayer& p);

// The cells of one crosstable row: the row's label, the cells and the total.
// Swiss rows follow the entrant array, round-robin rows standingsOrder.
std::vector<std::vector<std::string>> SwissCrosstableRows(const Tournament& t);
std::vector<std::vector<std::string>> RoundRobinCrosstableRows(const Tournament& t);

// The games list: "=== Round %d ===" and bye lines for Swiss, then one line per
// game with a stored result: White, Black and the result text.
struct GameLine {
  enum Kind { kRound, kBye, kGame } kind = kGame;
  std::string white, black, result;  // kRound: the round number in white; kBye: the name
  // The line as the games window shows it.
  std::string Text() const;
};
std::vector<GameLine> GameLines(const Tournament& t);

void AppendStandingsText(const Tournament& t, std::string& text);
void AppendSwissCrosstableText(const Tournament& t, std::string& text);
void AppendRoundRobinCrosstableText(const Tournament& t, std::string& text);
void AppendGamesText(const Tournament& t, std::string& text);
// The whole clipboard report: standings, the crosstable of the kind, games.
std::string TournamentReportText(Tournament& t);

// The printed report as the lines handed to the printer one by one, from
// "START" to "DONE": the title and the file name, the standings with the
// opponents' average rating (for either kind), and every game with a result
// (Swiss: under its round's header and byes, even for rounds not played yet).
// Updates the standings first.
std::vector<std::string> TournamentPrintLines(Tournament& t, const std::string& fileName);

// The text of the record's time control: "40 Moves in 40 Minutes", "10
// Minutes per Game", "Fischer 5/10", "30 Hourglass Seconds"; empty when the
// record holds none.
std::string TimeControlText(const TournamentRecord& r);

}  // namespace qv
