// A round robin of four personalities played out in the running program: the
// games run alone on the tournament room's board at a short time control,
// their results come back through the end-of-game timer, and the standings
// and the tournament's PGN file add up.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "app/app_state.h"
#include "game/personality.h"
#include "program_fixture.h"
#include "shell/room_system.h"
#include "tournaments/game_script.h"
#include "tournaments/tournament_play.h"
#include "tournaments/ui/tournament_session.h"

namespace qv {
namespace {

void WaitUntil(int ms, const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms && !done())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

using TournamentRoom = RunningProgram;

TEST_F(TournamentRoom, FourPersonalitiesPlayARoundRobinAlone) {
  int played = 0;
  int points = 0;
  int decided = 0;
  std::string pgn;
  int pgnExtract = 0;
  std::string pgnWarnings;
  bool created = false;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomTournament2);
    std::vector<TournamentPlayer> entrants;
    for (const char* name : {"Orlin", "Saffi Quell", "Dorian Vey", "Nell Whitcombe"}) {
      Personality p;
      if (!ReadPersonality(PersonalitiesFolder(), name, p, 0)) continue;
      TournamentPlayer entrant;
      SetEntrantName(entrant, name);
      SetEntrantPersonality(entrant, p);
      entrant.rating = p.baseRating;
      entrant.kind = kComputerEntrant;
      entrants.push_back(entrant);
    }
    TournamentRecord settings;
    settings.kind = kRoundRobin;
    settings.rounds = 1;
    settings.timeControlKind = 4;
    settings.baseTime = 1500;  // a second and a half a side
    Tournament t;
    int text = 0;
    if (!CreateTournament(
            t, settings, entrants, [](int n) { return n > 1 ? 1 : 0; }, text))
      return;
    const std::string path =
        (fs::temp_directory_path() / ("qv_tournament_e2e_" + std::to_string(getpid()) + ".QVT"))
            .string();
    created = AdoptNewTournament(std::move(t), path);
    if (!created) return;
    const Tournament& running = TheTournamentSession().tournament;
    for (int k = 0; k < running.GamesTotal(); ++k) {
      const int before = running.record.gamesPlayed;
      if (!StartPairingGame(k)) break;
      WaitUntil(120000, [&] { return running.record.gamesPlayed > before; });
    }
    played = running.record.gamesPlayed;
    for (const TournamentPlayer& p : running.players)
      points += p.points;
    for (const TournamentPairing& p : running.pairings)
      decided += ClassifyResult(p.result) != ResultClass::kOther ? 1 : 0;
    // The games went to the user's folder, which goes with the program's.
    const std::string pgnPath = TournamentPgnPath(
        UserFolder().empty() ? fs::temp_directory_path().string() : UserFolder(), path, false);
    std::ifstream in(pgnPath);
    pgn.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string extract = std::string(QV_GAMES_DIR) + "/pgn-extract";
    if (access(extract.c_str(), X_OK) == 0) {
      const std::string command =
          extract + " -s -r \"" + pgnPath + "\" > \"" + pgnPath + ".log\" 2>&1";
      pgnExtract = std::system(command.c_str());
      std::ifstream report(pgnPath + ".log");
      pgnWarnings.assign(std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>());
    }
    std::remove(path.c_str());
    std::remove(pgnPath.c_str());
  }));
  ASSERT_TRUE(created);
  EXPECT_EQ(played, 6);
  // Every decided game gave out one point; an aborted one none.
  EXPECT_EQ(points, 10 * decided);
  EXPECT_GE(decided, 5);
  std::size_t games = 0;
  for (std::size_t at = pgn.find("[Event "); at != std::string::npos;
       at = pgn.find("[Event ", at + 1))
    ++games;
  EXPECT_EQ(games, 6u);
  // pgn-extract, when installed, reads the file without a warning.
  EXPECT_EQ(pgnExtract, 0);
  EXPECT_EQ(pgnWarnings, "");
}

// A game script in the user's folder plays its autotest series alone when the
// tournament room is entered: each result is written back, each game goes to
// Autotest.PGN, and the end is announced.
TEST_F(TournamentRoom, AutotestSeriesPlaysEveryGameWithoutAClick) {
  std::vector<int> results;
  std::size_t games = 0;
  ASSERT_TRUE(Run([&] {
    const std::string script = TournamentScriptPath(UserFolder());
    fs::create_directories(UserFolder());
    if (!WriteScriptHeader(script, 1, 4, 1500, 0)) return;
    AppendScriptGame(script, "Orlin", "Saffi Quell");
    AppendScriptGame(script, "Saffi Quell", "Orlin");
    SwitchRoom(kRoomTournament2);
    ScriptGame next;
    WaitUntil(240000, [&] { return !ReadNextScriptGame(script, next); });
    WaitUntil(5000, [&] { return !TheTournamentSession().scriptSeries; });
    for (int i = 0; i < 2; ++i) {
      ScriptGame game;
      ReadScriptGame(script, i, game);
      results.push_back(game.result);
    }
    std::ifstream in(UserFolder() + "/Autotest.PGN");
    const std::string pgn((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = pgn.find("[Event \"AutoTest Tournament\"]"); at != std::string::npos;
         at = pgn.find("[Event \"AutoTest", at + 1))
      ++games;
  }));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_NE(results[0], 0);
  EXPECT_NE(results[1], 0);
  EXPECT_EQ(games, 2u);
  EXPECT_NE(std::find(messages.begin(), messages.end(), "All autotest games have been completed"),
            messages.end());
}

}  // namespace
}  // namespace qv
