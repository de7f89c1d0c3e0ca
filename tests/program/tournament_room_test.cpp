// A round robin of four personalities played out in the running program: the
// games run alone on the tournament room's board at a short time control,
// their results come back through the end-of-game timer, and the standings
// and the tournament's PGN file add up.
//
// Each engine move waits in the answer queue until the room window's timer
// drains it, so at its usual quarter second a ply a game of a hundred moves
// takes most of a minute whatever its clock. The games here drain the queue
// every few milliseconds: the same moves, clocks and results, only sooner.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

#include "app/app_state.h"
#include "chess/move_tree.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/personality.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "tournaments/game_script.h"
#include "tournaments/tournament_file.h"
#include "tournaments/tournament_play.h"
#include "tournaments/ui/tournament_session.h"
#include "tournaments/ui/tournament_windows.h"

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
    if (RoomWindow* room = TheRoomWindow()) room->answerTimer()->setInterval(kQuickDrainMs);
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
    if (RoomWindow* room = TheRoomWindow()) room->answerTimer()->setInterval(kQuickDrainMs);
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

// Pre-defined tournaments draw their opponents from the shipped personalities
// of their rating band or their named list, and say nothing of a shortage when
// there is none. Launching an unfinished one again resumes it.
TEST_F(TournamentRoom, PresetsDrawTheirBandAndResumeWhenUnfinished) {
  struct Case {
    int preset;
    int opponents;
    bool capped;
  };
  const Case cases[] = {
      {0, 6, false},   // six below 400
      {22, 4, false},  // four between 1700 and 2100
      {44, 5, false},  // five of a named list of sixteen
  };
  std::vector<int> entrants, computers, cappedMessages, resumedSame;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomTournament2);
    for (const Case& c : cases) {
      const std::size_t before = messages.size();
      if (!LaunchPresetTournament(c.preset, nullptr)) continue;
      const Tournament& t = TheTournamentSession().tournament;
      entrants.push_back(t.PlayerCount());
      int count = 0;
      for (const TournamentPlayer& p : t.players)
        count += p.IsComputer() ? 1 : 0;
      computers.push_back(count);
      int capped = 0;
      for (std::size_t i = before; i < messages.size(); ++i)
        capped += messages[i].find("opponents this tournament needs") != std::string::npos;
      cappedMessages.push_back(capped);
      const std::string path = TheTournamentSession().path;
      std::vector<std::string> names;
      for (const TournamentPlayer& p : t.players)
        names.push_back(p.Name());
      LaunchPresetTournament(c.preset, nullptr);
      std::vector<std::string> again;
      for (const TournamentPlayer& p : TheTournamentSession().tournament.players)
        again.push_back(p.Name());
      resumedSame.push_back(TheTournamentSession().path == path && names == again ? 1 : 0);
    }
  }));
  ASSERT_EQ(entrants.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(computers[i], cases[i].opponents) << cases[i].preset;
    EXPECT_EQ(entrants[i], cases[i].opponents + 1) << cases[i].preset;
    EXPECT_EQ(cappedMessages[i], cases[i].capped ? 1 : 0) << cases[i].preset;
    EXPECT_EQ(resumedSame[i], 1) << cases[i].preset;
  }
}

// Two personalities in a round robin of one cycle at ten minutes a game (no
// game of theirs ends on its own while a test looks at it), saved at path.
bool AdoptTwoPersonalities(const std::string& path, int humanNumber = 0) {
  std::vector<TournamentPlayer> entrants;
  int number = 0;
  for (const char* name : {"Orlin", "Saffi Quell"}) {
    ++number;
    TournamentPlayer entrant;
    if (number == humanNumber) {
      SetEntrantName(entrant, "Tess");
      entrant.rating = 1200;
      entrant.kind = kHumanEntrant;
    } else {
      Personality p;
      if (!ReadPersonality(PersonalitiesFolder(), name, p, 0)) return false;
      SetEntrantName(entrant, name);
      SetEntrantPersonality(entrant, p);
      entrant.rating = p.baseRating;
      entrant.kind = kComputerEntrant;
    }
    entrants.push_back(entrant);
  }
  TournamentRecord settings;
  settings.kind = kRoundRobin;
  settings.rounds = 1;
  settings.timeControlKind = 4;
  settings.baseTime = 600000;
  Tournament t;
  int text = 0;
  if (!CreateTournament(
          t, settings, entrants, [](int) { return 0; }, text))
    return false;
  return AdoptNewTournament(std::move(t), path);
}

std::string TempTournamentPath(const char* name) {
  return (fs::temp_directory_path() / (name + std::to_string(getpid()) + ".QVT")).string();
}

// A game between two personalities is watched with White at the bottom, as
// any game without a human player is.
TEST_F(TournamentRoom, AWatchedGameShowsWhiteAtTheBottom) {
  bool started = false;
  bool whiteAtBottom = false;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomTournament2);
    const std::string path = TempTournamentPath("qv_watched_");
    if (!AdoptTwoPersonalities(path)) return;
    started = StartPairingGame(0);
    const auto& isWhiteOnBottom = TheRoomCommandServices().isWhiteOnBottom;
    whiteAtBottom = isWhiteOnBottom && isWhiteOnBottom();
    WaitUntil(3000, [] { return AdjudicationAvailable(); });
    TheTournamentUiHooks().confirm = [](QWidget*, const QString&) { return true; };
    DispatchMenuCommand(TheMainFrame(), 40216, 0);
    TheTournamentUiHooks().confirm = nullptr;
    std::remove(path.c_str());
    std::remove(
        TournamentPgnPath(UserFolder().empty() ? fs::temp_directory_path().string() : UserFolder(),
                          path, false)
            .c_str());
  }));
  ASSERT_TRUE(started);
  EXPECT_TRUE(whiteAtBottom);
}

// Adjudicating a running game between personalities: each command asks, and
// Yes decides the game as it says; No leaves it running. The commands are
// offered only while such a game runs.
TEST_F(TournamentRoom, AdjudicationDecidesTheRunningGame) {
  struct Case {
    int command;
    int result;
    int whitePoints, blackPoints;
  };
  const Case cases[] = {
      {40214, kBlackResigned, 10, 0},
      {40215, kWhiteResigned, 0, 10},
      {40216, kDrawAgreement, 5, 5},
  };
  struct Seen {
    bool readyBefore = false, readyDuring = false, stillRunningAfterNo = false, readyAfter = true;
    int result = 0, whitePoints = -1, blackPoints = -1;
    std::vector<std::string> questions;
  };
  std::vector<Seen> seen;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomTournament2);
    for (const Case& c : cases) {
      Seen look;
      const std::string path = TempTournamentPath("qv_adjudicate_");
      if (!AdoptTwoPersonalities(path)) return;
      look.readyBefore = RoomCommandReady(c.command);
      if (!StartPairingGame(0)) return;
      const Tournament& t = TheTournamentSession().tournament;
      WaitUntil(3000, [] { return AdjudicationAvailable(); });
      look.readyDuring = RoomCommandReady(c.command);
      bool answer = false;
      TheTournamentUiHooks().confirm = [&](QWidget*, const QString& text) {
        look.questions.push_back(text.toStdString());
        return answer;
      };
      DispatchMenuCommand(TheMainFrame(), c.command, 0);
      look.stillRunningAfterNo = t.record.gameInProgress != 0 && AdjudicationAvailable();
      answer = true;
      DispatchMenuCommand(TheMainFrame(), c.command, 0);
      WaitUntil(5000, [&] { return t.record.gamesPlayed == 1; });
      TheTournamentUiHooks().confirm = nullptr;
      const TournamentPairing& p = t.pairings[0];
      look.result = p.result;
      look.whitePoints = FindTournamentPlayer(t, p.white)->points;
      look.blackPoints = FindTournamentPlayer(t, p.black)->points;
      look.readyAfter = RoomCommandReady(c.command);
      seen.push_back(look);
      std::remove(path.c_str());
      std::remove(
          TournamentPgnPath(
              UserFolder().empty() ? fs::temp_directory_path().string() : UserFolder(), path, false)
              .c_str());
    }
  }));
  ASSERT_EQ(seen.size(), std::size(cases));
  const char* questions[] = {"Call this game a win for White?", "Call this game a win for Black?",
                             "Call this game a Draw?"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Seen& look = seen[i];
    EXPECT_FALSE(look.readyBefore) << cases[i].command;
    EXPECT_TRUE(look.readyDuring) << cases[i].command;
    EXPECT_TRUE(look.stillRunningAfterNo) << cases[i].command;
    EXPECT_EQ(look.questions, std::vector<std::string>(2, questions[i]));
    EXPECT_EQ(look.result, cases[i].result) << cases[i].command;
    EXPECT_EQ(look.whitePoints, cases[i].whitePoints) << cases[i].command;
    EXPECT_EQ(look.blackPoints, cases[i].blackPoints) << cases[i].command;
    EXPECT_FALSE(look.readyAfter) << cases[i].command;
  }
}

// An adjourned game read back from the tournament file goes on at the move
// where it stopped, with the time each side had used, after the announcement
// says it resumes.
TEST_F(TournamentRoom, AdjournedGameResumesAtItsMove) {
  std::vector<std::string> announced;
  int ply = -1, inProgress = 0, pending = 1;
  std::uint32_t whiteUsed = 0, blackUsed = 0;
  std::vector<std::string> moves;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomTournament2);
    const std::string path = TempTournamentPath("qv_resume_");
    // Orlin against the human entrant: the human is to move after the moves
    // below, so the game waits where it was resumed.
    if (!AdoptTwoPersonalities(path, 2)) return;
    Tournament& t = TheTournamentSession().tournament;
    const TournamentPairing& p = t.pairings[0];
    const bool humanWhite = p.white == 2;
    EngineSlot white, black;
    white.name = FindTournamentPlayer(t, p.white)->Name();
    black.name = FindTournamentPlayer(t, p.black)->Name();
    white.role = kRoleWhite;
    black.role = kRoleBlack;
    white.kind = humanWhite ? kHumanPlayer : kEnginePlayer;
    black.kind = humanWhite ? kEnginePlayer : kHumanPlayer;
    white.timeControl = black.timeControl = {4, 600000, 0, 0};
    GameRecord* game = CreateGame(kTournamentGame | kBindingClock, nullptr, &white, &black, nullptr,
                                  nullptr, nullptr, kWhite, 1, 0);
    std::vector<const char*> texts = {"e4", "e5", "Nf3", "Nc6"};
    if (!humanWhite) texts.push_back("Bb5");
    std::uint32_t spent = 1000;
    for (const char* text : texts) {
      MoveRecord move;
      if (!LegalMoveFromText(move, text, game->board, game->sideToMove)) return;
      move.time = spent;
      spent += 1000;
      AddMove(game, &move);
    }
    const bool saved = SaveTournamentFile(path, t, 0, game) == 0;
    DestroyGame(game);
    if (!saved || !LoadTournamentPath(path)) return;
    TheTournamentUiHooks().announce = [&](const QString& names, bool resume) {
      announced.push_back(names.toStdString() + (resume ? " (resume)" : ""));
      return true;
    };
    StartNextTournamentGame();
    TheTournamentUiHooks().announce = nullptr;
    if (GameRecord* resumed = GameOfRoom(kRoomTournament2)) {
      ply = TreeCursorPly(resumed->tree);
      for (int i = 1; i <= ply; ++i)
        moves.push_back(std::to_string(MoveAt(resumed, i)->time));
      whiteUsed = static_cast<std::uint32_t>(resumed->whiteClock.used);
      blackUsed = static_cast<std::uint32_t>(resumed->blackClock.used);
      const bool humanToMove = (resumed->sideToMove == kWhite) == humanWhite;
      if (!humanToMove) ply = -2;
    }
    inProgress = static_cast<int>(t.record.gameInProgress);
    pending = PendingPairing();
    std::remove(path.c_str());
  }));
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_NE(announced[0].find("(resume)"), std::string::npos) << announced[0];
  ASSERT_TRUE(ply == 4 || ply == 5) << ply;
  EXPECT_EQ(moves.front(), "1000");
  EXPECT_EQ(moves.back(), std::to_string(1000 * ply));
  // White made the odd plies, Black the even ones.
  std::uint32_t white = 0, black = 0;
  for (int i = 1; i <= ply; ++i)
    (i % 2 == 1 ? white : black) += 1000u * static_cast<std::uint32_t>(i);
  EXPECT_EQ(whiteUsed, white);
  EXPECT_EQ(blackUsed, black);
  EXPECT_EQ(inProgress, 1);
  EXPECT_EQ(pending, -1);
}

// Launching "Schoolyard" names it and puts its schedule in front with the
// next game chosen (no game is announced: the user plays or watches it);
// adjourned and launched again, the same game is announced as resumed and
// starts by itself at its move.
TEST_F(TournamentRoom, PresetLaunchOffersItsGameAndResumesItByItself) {
  std::string title;
  int chosen = -2, next = -1, inProgressAfterLaunch = -1, adjourned = 0, adjournedPly = 0;
  bool windowShownAfterAdjourning = false;
  int unsavedAfterAdjourning = -1;
  int resumedPly = -1, inProgressAfterResume = 0;
  std::vector<std::string> announced, firstMoves, resumedMoves;
  ASSERT_TRUE(Run([&] {
    SwitchRoom(kRoomTournament2);
    if (RoomWindow* room = TheRoomWindow()) room->answerTimer()->setInterval(kQuickDrainMs * 20);
    TheTournamentUiHooks().announce = [&](const QString& names, bool resume) {
      announced.push_back(names.toStdString() + (resume ? " (resume)" : ""));
      return true;
    };
    TheTournamentUiHooks().confirm = [](QWidget*, const QString&) { return true; };
    TournamentWindow* window = TheTournamentWindow();
    window->SelectPreset(0);
    window->LaunchPreset();
    const Tournament& t = TheTournamentSession().tournament;
    if (auto* label = window->findChild<QLabel*>("tournamentTitle"))
      title = label->text().toStdString();
    next = FindNextPairing(t).pairing;
    chosen = window->SelectedPairing();
    inProgressAfterLaunch = static_cast<int>(t.record.gameInProgress);

    // The chosen game watched for a few moves, then adjourned.
    window->PlaySelected();
    WaitUntil(20000, [] {
      GameRecord* game = GameOfRoom(kRoomTournament2);
      return game != nullptr && TreeCursorPly(game->tree) >= 4;
    });
    DispatchMenuCommand(TheMainFrame(), 40023, 0);
    adjourned = static_cast<int>(t.record.adjourned);
    windowShownAfterAdjourning = window->isVisible();
    if (GameRecord* game = GameOfRoom(kRoomTournament2)) {
      // The tournament file keeps it: leaving the room asks nothing about it.
      unsavedAfterAdjourning = HasUnsavedMoves(game) ? 1 : 0;
      adjournedPly = TreeCursorPly(game->tree);
      for (int i = 1; i <= adjournedPly; ++i)
        firstMoves.push_back(std::to_string(MoveAt(game, i)->from) + "-" +
                             std::to_string(MoveAt(game, i)->to));
    }

    window->SelectPreset(0);
    window->LaunchPreset();
    if (GameRecord* game = GameOfRoom(kRoomTournament2)) {
      resumedPly = TreeCursorPly(game->tree);
      for (int i = 1; i <= std::min(resumedPly, adjournedPly); ++i)
        resumedMoves.push_back(std::to_string(MoveAt(game, i)->from) + "-" +
                               std::to_string(MoveAt(game, i)->to));
    }
    inProgressAfterResume = static_cast<int>(t.record.gameInProgress);
    TheTournamentUiHooks().announce = nullptr;
    TheTournamentUiHooks().confirm = nullptr;
  }));
  EXPECT_EQ(title, "Schoolyard - 0 of 21 games played");
  EXPECT_EQ(chosen, next);
  EXPECT_EQ(inProgressAfterLaunch, 0);
  EXPECT_EQ(adjourned, 1);
  EXPECT_TRUE(windowShownAfterAdjourning);
  EXPECT_EQ(unsavedAfterAdjourning, 0);
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_NE(announced[0].find("(resume)"), std::string::npos) << announced[0];
  EXPECT_GE(adjournedPly, 4);
  EXPECT_GE(resumedPly, adjournedPly);
  EXPECT_EQ(resumedMoves, firstMoves);
  EXPECT_EQ(inProgressAfterResume, 1);
}

}  // namespace
}  // namespace qv
