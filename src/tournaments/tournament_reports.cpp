/*
 * Turns a tournament's entrants and pairings into report rows, a plain text report and a list of
 * printer entries. Scores are summed as integer tenths and become decimals only when written, and
 * TournamentCellScore is the one place where a game result becomes points for a crosstable. The
 * window rows and the text versions share the same cell helpers, so their figures agree. Swiss
 * crosstables follow the order of t.players, while the other tables follow StandingsList, so the
 * standings have to be updated before these functions run. TournamentPrintLines does that itself;
 * TournamentReportText leaves it to the caller.
 */
#include "tournaments/tournament_reports.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/text_table.h"
#include "game/game_result.h"
#include "tournaments/standings.h"

namespace qv {

namespace {

constexpr int kTextVersus = 394;
constexpr int kTextUnknown = 224;
constexpr int kTextName = 228;
constexpr int kTextTotal = 229;
constexpr int kTextStandingsHeader = 1430;
constexpr int kTextSwissHeader = 1431;
constexpr int kTextRound = 1064;
constexpr int kTextBye = 1065;
constexpr int kTextReportTitle = 579;
constexpr int kTextGameSummary = 580;
// "Player", "Wins", "Draws", "Losses", "Games", "Score", "OPS" of the printed table.
constexpr int kPrintColumnTexts[] = {581, 582, 584, 583, 585, 586, 701};
constexpr int kTextMovesInMinutes = 148;
constexpr int kTextSuddenDeath = 153;
constexpr int kTextMinutesPerGame = 150;
constexpr int kTextFischer = 147;
constexpr int kTextHourglass = 149;

// Runs snprintf twice: once to measure, once to write. The size + 1 lets the terminator land on
// the string's own closing null. A formatting error gives an empty string. The arguments must
// match the format's specifiers in type and order.
std::string Format(const char* format, auto... args) {
  const int size = std::snprintf(nullptr, 0, format, args...);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

// A text id used as a format: only "%d" and "%s" stand in the table's texts.
std::string FormatText(int id, const std::string& value) {
  // The argument type picks the overload: a string fills "%s", an int fills "%d". Text lacking
  // that placeholder is returned unchanged, so the value would not appear.
  std::string text = LoadText(id);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}
std::string FormatText(int id, int value) {
  std::string text = LoadText(id);
  const std::size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(value));
  return text;
}

// The half point of the Swiss crosstable cells.
constexpr const char* kHalf = "\u00BD";

// The score mark of one Swiss cell.
std::string ScoreMark(int tenths, bool counted) {
  // A game that does not count shows the same "0" as a loss; only the counted flag tells them
  // apart in the totals.
  if (!counted || tenths == 0) return "0";
  return tenths == 10 ? "1" : kHalf;
}

// A byeRound of 0 means no bye. A bye in round 3 counts once currentRound is 3 or more.
bool ByeCounted(const Tournament& t, const TournamentPlayer& p) {
  return p.byeRound > 0 && t.record.currentRound >= p.byeRound;
}

// 1-based place of the entrant named `name` in the Swiss list.
int ListPlace(const Tournament& t, const std::string& name) {
  // Searches t.players in its present order, so the place matches the row numbers of the Swiss
  // crosstable. Returns 0 when the name is absent.
  for (std::size_t i = 0; i < t.players.size(); ++i)
    if (t.players[i].Name() == name) return static_cast<int>(i) + 1;
  return 0;
}

// Keeps the numbers beside the text so that callers can total a row without parsing the cell.
struct SwissCell {
  std::string text;
  int tenths = 0;
  bool counted = false;
};

// The cells of an entrant's Swiss games in pairing order: "W3:1".
std::vector<SwissCell> SwissCells(const Tournament& t, const TournamentPlayer& p) {
  std::vector<SwissCell> cells;
  for (const TournamentPairing& pairing : t.pairings) {
    const bool white = pairing.white == p.number;
    // Skips pairings this entrant does not play in; past this line, not being White means being
    // Black.
    if (!white && pairing.black != p.number) continue;
    const TournamentPlayer* o = FindTournamentPlayer(t, white ? pairing.black : pairing.white);
    SwissCell cell;
    // Also sets cell.counted, which ScoreMark reads below, so this call must come first.
    cell.tenths = TournamentCellScore(pairing.result, white, cell.counted);
    // Looks up the real name rather than ReportName, because hidden entrants all share one
    // replacement text and could not be told apart.
    const int place = o ? ListPlace(t, o->Name()) : 0;
    cell.text =
        (white ? "W" : "B") + std::to_string(place) + ":" + ScoreMark(cell.tenths, cell.counted);
    cells.push_back(std::move(cell));
  }
  return cells;
}

// p's tenths and counted games against q (all cycles, either colour).
std::pair<int, int> ScoreAgainst(const Tournament& t, int p, int q) {
  // Here p and q are entrant numbers, not places in a list. A win as White and a draw as Black
  // give 15 tenths from 2 games, which ScoreOfGames writes as "1.5/2".
  int tenths = 0;
  int games = 0;
  for (const TournamentPairing& pairing : t.pairings) {
    const bool white = pairing.white == p && pairing.black == q;
    if (!white && !(pairing.black == p && pairing.white == q)) continue;
    bool counted = false;
    const int s = TournamentCellScore(pairing.result, white, counted);
    if (counted) {
      tenths += s;
      ++games;
    }
  }
  return {tenths, games};
}

std::string ScoreOfGames(int tenths, int games) {
  return TenthsText(tenths) + "/" + std::to_string(games);
}

// "%d.%s\t" with a second tab when the piece is short.
std::string RowLabel(int place, const std::string& name) {
  // The length tested includes the first tab, so up to 7 visible characters get a second one. With
  // tab stops every eight columns, short and medium labels then both end at column 16, in line
  // with the two tabs after the heading.
  std::string label = std::to_string(place) + "." + name + "\t";
  if (label.size() <= 8) label += "\t";
  return label;
}

// A null result text becomes an empty string, since constructing a std::string from null is
// undefined.
std::string ResultTextOf(int result) {
  const char* text = GameResultText(result);
  return text ? text : "";
}

}  // namespace

// For a round line, white must hold a number, or std::stoi throws; GameLines fills it with
// std::to_string. The game case leaves the switch and is joined with tabs below.
std::string GameLine::Text() const {
  switch (kind) {
    case kRound:
      return FormatText(kTextRound, std::stoi(white));
    case kBye:
      return FormatText(kTextBye, white);
    case kGame:
      break;
  }
  return white + "\t" + LoadText(kTextVersus) + " " + black + "\t" + result;
}

// Writes counted on every call, so callers need not initialise it. A White win gives 10 to White
// and 0 to Black, and a draw gives 5 to either; other results give 0 with counted false.
int TournamentCellScore(int result, bool forWhite, bool& counted) {
  counted = true;
  switch (ClassifyResult(result)) {
    case ResultClass::kBlackWins:
      return forWhite ? 0 : 10;
    case ResultClass::kWhiteWins:
      return forWhite ? 10 : 0;
    case ResultClass::kDraw:
      return 5;
    case ResultClass::kOther:
      break;
  }
  counted = false;
  return 0;
}

std::string TenthsText(int tenths) {
  return Format("%d.%d", tenths / 10, tenths % 10);
}

// Hides computer entrants only, and only while currentRound is below rounds. Use the result for
// display, never to look up an entrant.
std::string ReportName(const Tournament& t, const TournamentPlayer& p) {
  if (t.record.hiddenOpponents != 0 && p.IsComputer() && t.record.currentRound < t.record.rounds)
    return LoadText(kTextUnknown);
  return p.Name();
}

// Draws come before losses here. Swiss rows have eight cells and round-robin rows six; the bye
// cell is added even when empty, so Swiss rows keep their width.
std::vector<std::string> ResultsRow(const Tournament& t, const TournamentPlayer& p) {
  std::vector<std::string> row = {ReportName(t, p),        std::to_string(p.wins),
                                  std::to_string(p.draws), std::to_string(p.losses),
                                  std::to_string(p.games), TenthsText(p.points)};
  if (t.IsSwiss()) {
    row.push_back(std::to_string(AverageOpponentRating(t, p)));
    row.push_back(ByeCounted(t, p) ? "*" : "");
  }
  return row;
}

// Rows must follow t.players, because a cell such as "W3:1" names the opponent by position in that
// array; in another order the 3 could point to the wrong row.
std::vector<std::vector<std::string>> SwissCrosstableRows(const Tournament& t) {
  std::vector<std::vector<std::string>> rows;
  int place = 0;
  for (const TournamentPlayer& p : t.players) {
    std::vector<std::string> row = {std::to_string(++place) + "." + ReportName(t, p)};
    int tenths = 0;
    int games = 0;
    for (const SwissCell& cell : SwissCells(t, p)) {
      row.push_back(cell.text);
      // Games that do not count keep their cell but stay out of both the points and the number of
      // games.
      if (cell.counted) {
        tenths += cell.tenths;
        ++games;
      }
    }
    row.push_back(ScoreOfGames(tenths, games));
    rows.push_back(std::move(row));
  }
  return rows;
}

// Rows and columns share one list, so column j is the entrant of row j and each game shows up
// twice, once from either side.
std::vector<std::vector<std::string>> RoundRobinCrosstableRows(const Tournament& t) {
  std::vector<std::vector<std::string>> rows;
  const auto list = StandingsList(t);
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::vector<std::string> row = {std::to_string(i + 1) + "." + ReportName(t, *list[i])};
    int tenths = 0;
    int games = 0;
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (i == j) {
        row.push_back("XXX");
        continue;
      }
      // Pairings store entrant numbers, so the list positions i and j have to be translated first.
      const auto [s, g] = ScoreAgainst(t, list[i]->number, list[j]->number);
      row.push_back(ScoreOfGames(s, g));
      tenths += s;
      games += g;
    }
    row.push_back(ScoreOfGames(tenths, games));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<GameLine> GameLines(const Tournament& t) {
  std::vector<GameLine> lines;
  const int n = t.PlayerCount();
  const int perRound = t.GamesPerRound();
  for (int k = 0; k < t.GamesTotal(); ++k) {
    const TournamentPairing& pairing = t.pairings[static_cast<std::size_t>(k)];
    // A result of -2 marks a game with nothing stored yet; the other codes are listed, including
    // those that give no points.
    if (pairing.result == -2) continue;
    // Finds the first board of a round: with 3 games per round, k = 0, 3 and 6 open rounds 1, 2
    // and 3. Testing perRound first avoids a division by zero.
    if (t.IsSwiss() && perRound > 0 && k % perRound == 0) {
      const int round = k / perRound + 1;
      lines.push_back({GameLine::kRound, std::to_string(round), "", ""});
      // Only an odd number of entrants leaves someone without an opponent, so an even field needs
      // no search for byes.
      if (n % 2 == 1)
        for (const TournamentPlayer& p : t.players)
          if (p.byeRound == round) lines.push_back({GameLine::kBye, ReportName(t, p), "", ""});
    }
    const TournamentPlayer* w = FindTournamentPlayer(t, pairing.white);
    const TournamentPlayer* b = FindTournamentPlayer(t, pairing.black);
    lines.push_back({GameLine::kGame, w ? ReportName(t, *w) : "", b ? ReportName(t, *b) : "",
                     ResultTextOf(pairing.result)});
  }
  return lines;
}

void AppendStandingsText(const Tournament& t, std::string& text) {
  text += LoadText(kTextStandingsHeader);
  if (t.IsSwiss()) text += LoadText(kTextSwissHeader);
  text += "\r\n";
  for (const TournamentPlayer* p : StandingsList(t)) {
    // The name is padded to 15 characters but not cut, so a longer one pushes its columns to the
    // right.
    text += Format("%-15s      %3d     %3d     %3d     %3d     %d.%d", ReportName(t, *p).c_str(),
                   p->wins, p->draws, p->losses, p->games, p->points / 10, p->points % 10);
    if (t.IsSwiss())
      text += Format("    %4d    %s", AverageOpponentRating(t, *p), ByeCounted(t, *p) ? "*" : "");
    text += "\r\n";
  }
  text += "\r\n";
}

// Builds the same table as SwissCrosstableRows in fixed columns: each round heading takes 8
// characters, 3 for the number and 5 blanks, and the cells are padded to match.
void AppendSwissCrosstableText(const Tournament& t, std::string& text) {
  text += LoadText(kTextName) + "\t\t";
  for (int r = 1; r <= t.record.rounds; ++r)
    text += Format("%-3d     ", r);
  text += LoadText(kTextTotal) + "\r\n";
  int place = 0;
  for (const TournamentPlayer& p : t.players) {
    text += RowLabel(++place, ReportName(t, p));
    int tenths = 0;
    int games = 0;
    for (const SwissCell& cell : SwissCells(t, p)) {
      text += cell.text;
      // The half sign is one character of two bytes.
      const std::size_t shown = cell.text.size() - (cell.text.ends_with(kHalf) ? 1 : 0);
      // "W3:½" has 5 bytes but shows 4 characters, so it gets 4 blanks. The test also keeps the
      // unsigned subtraction from wrapping around on a long cell.
      if (shown < 8) text.append(8 - shown, ' ');
      if (cell.counted) {
        tenths += cell.tenths;
        ++games;
      }
    }
    text += ScoreOfGames(tenths, games) + "\r\n";
  }
  text += "\r\n";
}

void AppendRoundRobinCrosstableText(const Tournament& t, std::string& text) {
  const int rounds = t.record.rounds;
  // A cell like "1.5/2" takes 5 characters, and 7 leaves a blank on each side. Each further digit
  // in the rounds can lengthen both the score and the game count, hence the steps of two. The
  // widths stay odd so that the margins around a 3-character heading come out equal.
  const int width = rounds < 10 ? 7 : rounds < 100 ? 9 : rounds < 1000 ? 11 : 13;
  const std::string margin(static_cast<std::size_t>((width - 3) / 2), ' ');
  text += LoadText(kTextName) + "\t\t";
  for (int j = 1; j <= t.PlayerCount(); ++j)
    text += margin + Format("%-3d", j) + margin;
  text += LoadText(kTextTotal) + "\r\n";
  const auto list = StandingsList(t);
  for (std::size_t i = 0; i < list.size(); ++i) {
    text += RowLabel(static_cast<int>(i) + 1, ReportName(t, *list[i]));
    int tenths = 0;
    int games = 0;
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (i == j) {
        text += margin + "XXX" + margin;
        continue;
      }
      const auto [s, g] = ScoreAgainst(t, list[i]->number, list[j]->number);
      const std::string cell = ScoreOfGames(s, g);
      // Splits the spare width between both sides: "1.5/2" in a width of 7 gets one blank each.
      // The comparison guards the unsigned subtraction when the cell is wider than the column.
      const std::string pad(
          cell.size() < static_cast<std::size_t>(width) ? (width - cell.size()) / 2 : 0, ' ');
      text += pad + cell + pad;
      tenths += s;
      games += g;
    }
    text += ScoreOfGames(tenths, games) + "\r\n";
  }
  text += "\r\n";
}

// Lays the lines out in fixed columns instead of using GameLine::Text, which separates them with
// tabs. The name in a bye line is padded to 15 before it goes into the text.
void AppendGamesText(const Tournament& t, std::string& text) {
  const std::string versus = LoadText(kTextVersus);
  for (const GameLine& line : GameLines(t)) {
    if (line.kind == GameLine::kRound)
      text += FormatText(kTextRound, std::stoi(line.white)) + "\r\n";
    else if (line.kind == GameLine::kBye)
      text += FormatText(kTextBye, Format("%15s", line.white.c_str())) + "\r\n";
    else
      text += Format("%15s %s %15s -- %s", line.white.c_str(), versus.c_str(), line.black.c_str(),
                     line.result.c_str()) +
              "\r\n";
  }
}

// Does not refresh the standings, so an outdated order would carry over into the tables.
std::string TournamentReportText(Tournament& t) {
  std::string text;
  AppendStandingsText(t, text);
  if (t.IsSwiss())
    AppendSwissCrosstableText(t, text);
  else
    AppendRoundRobinCrosstableText(t, text);
  AppendGamesText(t, text);
  return text;
}

std::vector<std::string> TournamentPrintLines(Tournament& t, const std::string& fileName) {
  static const std::string kLineEnd = "\n.n L\n";
  static const std::string kDashes(97, '-');
  // Has to run before anything is read, since the order of the rows and the averages depend on it.
  UpdateStandings(t, true);
  std::vector<std::string> lines = {"START"};
  // Adds the text and its line ending as two separate entries. The file name below skips this
  // helper because the entry after it takes the place of the usual ending.
  const auto line = [&lines](std::string text) {
    lines.push_back(std::move(text));
    lines.push_back(kLineEnd);
  };
  line(LoadText(kTextReportTitle));
  lines.push_back(fileName);
  lines.push_back("\n.n L 2\n");
  std::string header = "\n.t 20 7 7 7 7 7\n";
  // The ids are listed in the order of the values in each row below, draws before losses; change
  // both together.
  for (const int id : kPrintColumnTexts)
    header += LoadText(id) + "\t";
  line(header);
  line(kDashes);
  for (const TournamentPlayer* p : StandingsList(t))
    line(Format("%s\t%d\t%d\t%d\t%d\t%d.%d\t%d", ReportName(t, *p).c_str(), p->wins, p->draws,
                p->losses, p->games, p->points / 10, p->points % 10, AverageOpponentRating(t, *p)));
  lines.push_back("\n.n L 2\n");
  line(LoadText(kTextGameSummary));
  line(kDashes);
  const std::string versus = LoadText(kTextVersus);
  const int perRound = t.GamesPerRound();
  for (int k = 0; k < t.GamesTotal(); ++k) {
    // This block stands before the test for -2, so a round's heading is printed even if its first
    // game has no result. Moving the test up would lose such headings.
    if (t.IsSwiss() && perRound > 0 && k % perRound == 0) {
      const int round = k / perRound + 1;
      line(FormatText(kTextRound, round));
      if (t.PlayerCount() % 2 == 1)
        for (const TournamentPlayer& p : t.players)
          if (p.byeRound == round) line(FormatText(kTextBye, ReportName(t, p)));
    }
    const TournamentPairing& pairing = t.pairings[static_cast<std::size_t>(k)];
    if (pairing.result == -2) continue;
    const TournamentPlayer* w = FindTournamentPlayer(t, pairing.white);
    const TournamentPlayer* b = FindTournamentPlayer(t, pairing.black);
    line("\n.t 18 5 18\n" + (w ? ReportName(t, *w) : std::string()) + "\t" + versus + "\t" +
         (b ? ReportName(t, *b) : std::string()) + "\t- " + ResultTextOf(pairing.result));
  }
  lines.push_back("DONE");
  return lines;
}

namespace {

// A count of one takes its unit in the singular: "1 Minute per Game", not
// "1 Minutes per Game". The unit is the first plural word after the number.
std::string CountText(const std::string& text, int count) {
  // Removes only the final "s" of the unit: in "1 Minutes per Game" the word starts at 2 and has 7
  // letters, so position 8 goes. A text with neither word is returned as it is.
  if (count != 1) return text;
  std::string singular = text;
  for (const char* unit : {"Minutes", "Seconds"}) {
    const std::size_t at = singular.find(unit);
    if (at != std::string::npos) return singular.erase(at + std::strlen(unit) - 1, 1);
  }
  return singular;
}

}  // namespace

// Times are stored in milliseconds and cut to whole units, so a baseTime of 59999 counts as 0
// minutes and gives an empty text. The meaning of secondValue depends on the kind: a number of
// moves for 0 and 1, milliseconds for 5.
std::string TimeControlText(const TournamentRecord& r) {
  const int minutes = r.baseTime / 60000;
  switch (r.timeControlKind) {
    case 0:
    case 1: {
      if (minutes == 0 || r.secondValue == 0) return {};
      // The loaded text serves directly as the format, so it must take two integers, moves first
      // and minutes second.
      std::string text = Format(LoadText(kTextMovesInMinutes).c_str(), r.secondValue, minutes);
      if (r.suddenDeath != 0)
        text += " " + CountText(Format(LoadText(kTextSuddenDeath).c_str(), r.suddenDeath / 60000),
                                r.suddenDeath / 60000);
      return text;
    }
    case 3:
    case 4:
      return minutes == 0 ? std::string()
                          : CountText(FormatText(kTextMinutesPerGame, minutes), minutes);
    case 5:
      // A baseTime of 300000 and a secondValue of 10000 supply 5 and 10. Only zero minutes
      // suppress the text; a zero increment is still shown.
      return minutes == 0 ? std::string()
                          : Format(LoadText(kTextFischer).c_str(), minutes, r.secondValue / 1000);
    case 6:
      // This kind is measured in seconds, so 30000 gives 30 and anything under 1000 gives an empty
      // text.
      return r.baseTime / 1000 == 0
                 ? std::string()
                 : CountText(FormatText(kTextHourglass, r.baseTime / 1000), r.baseTime / 1000);
    default:
      return {};
  }
}

}  // namespace qv
