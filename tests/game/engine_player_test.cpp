// The player slots' engines: the lines a slot sends, the answers that come
// back through the queue, and whole games against Debian's engines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/app_state.h"
#include "chess/language.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/engine/engine_trust.h"
#include "game/game_cursor.h"
#include "game/personality.h"
#include "game_fixture.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/usable_cores.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string& kFake = testing::kFakeEngine;
using testing::ReadLines;
const std::string kGames = QV_GAMES_DIR;
constexpr TimeControl kMinute40 = {kTimeMovesInMinutes, 60000, 40, 0};

class EngineSlotTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    CreateEngineAnswerQueue();
    dir_ = fs::temp_directory_path() /
           ("qv_slots_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    TheEngineServices() = EngineServices{};
    // The monitor is written from the engines' reader threads.
    TheEngineServices().appendMonitorText = [this](int, const std::string& text) {
      std::lock_guard lock(monitorMutex_);
      monitor_ += text;
    };
    // The engines these tests name are the user's choice; the trusted list
    // is a file of the test's own.
    SetTrustedEnginesFile((dir_ / "registry.ini").string());
    TheEngineServices().confirmEngineProgram = [](const std::string&, const std::string&,
                                                  const std::string&) { return true; };
  }
  void TearDown() override {
    DestroyAllGames();
    DestroyEngineAnswerQueue();
    TheEngineServices() = EngineServices{};
    SetTrustedEnginesFile("");
    GameFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  std::string Log() const { return (dir_ / "engine.log").string(); }

  // Makes the slot an imported engine running program with arguments.
  void MakeEngine(EngineSlot& slot, const std::string& program, const std::string& arguments,
                  TimeControl control = kMinute40) {
    slot.kind = kEnginePlayer;
    slot.timeControl = control;
    delete slot.personality;
    slot.personality = new Personality;
    slot.personality->kind = kKindXboardEngine;
    SetFieldText(slot.personality->engineProgram, program);
    SetFieldText(slot.personality->engineArguments, arguments);
  }
  void MakeFake(EngineSlot& slot, const std::string& mode, const std::string& reply = "") {
    MakeEngine(slot, kFake, Log() + " " + mode + " " + reply);
  }
  // Our own engine is the program folder's Corvid350, here the fake engine;
  // the slot gets a default personality of ours whose engine runs with args.
  void MakeOwnFake(EngineSlot& slot, const std::string& args) {
    const fs::path program = dir_ / "Corvid350";
    {
      std::ofstream script(program);
      script << "#!/bin/sh\nexec '" << kFake << "' \"$@\"\n";
    }
    fs::permissions(program, fs::perms::owner_all);
    slot.kind = kEnginePlayer;
    delete slot.personality;
    slot.personality = new Personality;
    FillDefaultPersonality(*slot.personality);
    slot.personality->kind = kKindFictional;
    slot.personality->hashSizeCode = 0;
    SetFieldText(slot.personality->engineArguments, args);
  }

  // Waits until the queue holds n answers (or the time is up).
  bool WaitForAnswers(size_t n, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (EngineAnswerCount() < n) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  void DrainAll() {
    const EngineAnswerDispatcher dispatch = [this](EngineAnswer& answer) {
      handled_.push_back(answer.output.kind);
      return DispatchEngineOutput(answer);
    };
    while (EngineAnswerCount() > 0)
      DrainEngineAnswers(dispatch);
  }
  bool Handled(EngineLineKind kind) const {
    return std::find(handled_.begin(), handled_.end(), kind) != handled_.end();
  }
  // Handles the answers as they come until done() (or the time is up). An
  // outside engine's first "go" brings a notice besides its answer, in either
  // order: a test that counts answers afterwards waits for both.
  bool HandleAnswersUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      DrainAll();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
  }
  // Waits until the engine's log holds line.
  bool WaitForLine(const std::string& line, std::chrono::milliseconds limit = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (const std::string& l : ReadLines(Log()))
        if (l == line) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
  }

  bool WaitForLinePrefix(const std::string& prefix, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (const std::string& l : ReadLines(Log()))
        if (l.starts_with(prefix)) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
  }

  // Runs the game's answers and clocks until it has a result.
  void PlayToResult(GameRecord* game, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (game->result == 0 && std::chrono::steady_clock::now() < end) {
      DrainEngineAnswers(DispatchEngineOutput);
      WatchSilentEngines();
      UpdateClocks(game, SystemTickCount());
      std::this_thread::sleep_for(2ms);
    }
  }

  fs::path dir_;
  std::string Monitor() {
    std::lock_guard lock(monitorMutex_);
    return monitor_;
  }
  std::mutex monitorMutex_;
  std::string monitor_;
  std::vector<EngineLineKind> handled_;  // the kinds of the answers DrainAll handled
};

TEST_F(EngineSlotTest, ImportedEngineStartAndSetUpLines) {
  // Black moves first from a set-up position: "a2a3" puts the engine's side
  // to move right, then the position goes in by "edit".
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/8/8/4P3/4K2R b K - 0 30", kMinute40);
  MakeFake(game->white, "record");
  SetEngineVersionSetting(2);
  SetEngineThreads(2);  // the thread count is for our own engine only
  ASSERT_EQ(StartEnginePlayer(&game->white, game), 0);
  SetUpEngineGame(&game->white, game->startBoard, nullptr, 0, game->startSide);
  MoveRecord move;
  ASSERT_TRUE(LegalMoveFromText(move, "Kd7", game->board, kBlack));
  TellEngineMove(&game->white, &move, 2000, 45000);
  StopEnginePlayer(&game->white);
  EXPECT_EQ(game->white.connection, nullptr);

  const std::vector<std::string> expected = {
      "argv: " + Log() + " record",
      "xboard",
      "protover 2",
      "post",
      "new",
      "level 40 1 0",
      "hard",
      "easy",
      "force",
      "a2a3",
      "edit",
      "#",
      "c",
      "Ke8",
      "c",
      "Pe2",
      "Ke1",
      "Rh1",
      ".",
      "time 10",  // 2 s left is below the 3 s margin: a small positive time
      "otim 4500",
      "e8d7",
      "quit"};
  EXPECT_EQ(ReadLines(Log()), expected);
  EXPECT_NE(Monitor().find("Detaching"), std::string::npos);
}

#ifdef QV_LOSSY_ENGINE
// An outside engine that loses lines reaching it together while it starts up
// still gets every line, however long it reads nothing (here longer than all
// the start waits together): it is given "xboard" alone and then one line at
// a time until it answers, whether it answers "protover 2" or nothing before
// its first move. The thread that gives the lines never waits for it.
TEST_F(EngineSlotTest, AnEngineThatDropsInputWhileStartingGetsEveryLine) {
  for (const std::string mode : {"reply", "features"}) {
    SCOPED_TRACE(mode);
    GameRecord* game = NewGame(kPlainGame, "", kMinute40);
    MakeEngine(game->white, QV_LOSSY_ENGINE, Log() + " " + mode + " e2e4 4000");
    ASSERT_EQ(StartEnginePlayer(&game->white, game), 0);
    SetUpEngineGame(&game->white, game->startBoard, nullptr, 0, game->startSide);
    ASSERT_EQ(EngineGo(game), 1);
    // The engine has read nothing yet: its lines wait in its writer's queue.
    ASSERT_NE(game->white.connection->writer, nullptr);
    EXPECT_GT(game->white.connection->writer->Queued(), 0u);
    ASSERT_TRUE(WaitForLine("go", 15000ms));
    ASSERT_TRUE(WaitForAnswers(1));
    StopEnginePlayer(&game->white);
    const std::vector<std::string> lines = ReadLines(Log());
    for (const std::string& line : lines)
      EXPECT_EQ(line.rfind("dropped:", 0), std::string::npos) << line;
    const std::vector<std::string> start(lines.begin(),
                                         lines.begin() + std::min<size_t>(3, lines.size()));
    EXPECT_EQ(start, (std::vector<std::string>{"xboard", "protover 2", "post"}));
    DrainAll();
    DestroyAllGames();
  }
}

// An outside engine's first move is timed from when it has read its "go":
// the time the line waited behind the engine's slow start is not its time.
TEST_F(EngineSlotTest, AnOutsideEnginesFirstMoveIsTimedFromItsReadGo) {
  GameRecord* game = NewGame(kPlainGame, "", kMinute40);
  MakeEngine(game->black, QV_LOSSY_ENGINE, Log() + " reply e7e5 2500");
  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
  ASSERT_EQ(StartEnginePlayer(&game->black, game), 0);
  int ply = 0;
  const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
  SetUpEngineGame(&game->black, game->startBoard, moves.data(), ply, kWhite);
  ASSERT_EQ(EngineGo(game), 1);
  tick_ += 5000;
  UpdateClocks(game, tick_);
  ASSERT_EQ(MoveTimeElapsed(*game), 5000);

  std::optional<EngineAnswer> read;
  const auto end = std::chrono::steady_clock::now() + 15s;
  while (!read && std::chrono::steady_clock::now() < end) {
    // The engine's other answers (its greeting, its move) are left alone.
    if (auto answer = TakeEngineAnswer(); answer && answer->output.kind == EngineLineKind::kGoRead)
      read = answer;
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->output.mark, GoMark(game));
  // A notice for another move than the one to be made changes nothing.
  EngineAnswer other = *read;
  other.output.mark = GoMark(game) + 2;
  DispatchEngineOutput(other);
  EXPECT_EQ(MoveTimeElapsed(*game), 5000);
  DispatchEngineOutput(*read);
  EXPECT_EQ(MoveTimeElapsed(*game), 0);
  StopEnginePlayer(&game->black);
}
#endif

TEST_F(EngineSlotTest, AnEngineThatTakesSetboardGetsItsPositionSo) {
  // Not every outside engine knows "edit": one that announced "setboard"
  // gets the position as a FEN, with the side to move in it.
  GameRecord* game = NewGame(kPlainGame, "4k3/8/8/8/8/8/4P3/4K2R b K - 0 30", kMinute40);
  MakeFake(game->white, "features");
  ASSERT_EQ(StartEnginePlayer(&game->white, game), 0);
  SetUpEngineGame(&game->white, game->startBoard, nullptr, 0, game->startSide);
  // The form is chosen once the engine has told its features, after the
  // start that waits for a silent engine.
  WaitForLinePrefix("setboard ", 8000ms);
  StopEnginePlayer(&game->white);

  const std::vector<std::string> lines = ReadLines(Log());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "edit"), 0);
  const auto setboard = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("setboard ");
  });
  ASSERT_NE(setboard, lines.end());
  EXPECT_TRUE(setboard->starts_with("setboard 4k3/8/8/8/8/8/4P3/4K2R b K")) << *setboard;
}

TEST_F(EngineSlotTest, OwnEngineStartAndPersonalityLines) {
  ASSERT_EQ(CreateAppState(dir_.string()), 1);
  SetProgramFolder(dir_.string());
  GameRecord* game =
      NewGame(kPlainGame, "", {kTimeMinutesPerGame, 300000, 5000, 0});  // 5 min, 5 s a move
  // A new game reads the engine settings again: these are set after it.
  SetEngineVersionSetting(2);
  SetEngineThreads(3);
  EngineSlot& slot = game->black;
  MakeOwnFake(slot, Log() + " record");
  slot.timeControl = {kTimeFischer, 300000, 5000, 0};
  ASSERT_EQ(StartEnginePlayer(&slot, game), 0);
  EXPECT_EQ(FieldText(slot.personality->engineProgram), (dir_ / "Corvid350").string());
  int ply = 0;
  ASSERT_NO_FATAL_FAILURE(Add(game, "e4 e5 Nf3"));
  const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
  SetUpEngineGame(&slot, game->startBoard, moves.data(), ply, kWhite);
  StopEnginePlayer(&slot);
  FreeAppState();

  std::vector<std::string> lines = ReadLines(Log());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "argv: " + Log() + " record -t3");  // an argument of its own
  EXPECT_EQ(lines[2].rfind("qv_parm opk=", 0), 0u) << lines[2];
  lines.erase(lines.begin(), lines.begin() + 3);
  const std::vector<std::string> expected = {
      "post",
      "new",
      "level 0 5 5",
      "qv_parm default",
      "qv_parm opp=100 opn=100 opb=100 opr=100 opq=100",
      "qv_parm myp=100 myn=100 myb=100 myr=100 myq=100",
      "qv_parm mycc=100 mymob=100 myks=100 mypp=100 mypw=100",
      "qv_parm opcc=100 opmob=100 opks=100 oppp=100 oppw=100",
      "qv_parm cfd=0 sop=100 avd=0 rnd=0 sel=6 md=20",
      "qv_parm tts=4096",
      "hard",
      "force",
      "e2e4",
      "e7e5",
      "g1f3",
      "quit"};
  EXPECT_EQ(lines, expected);
}

// Our own engine as the mentor is told to analyse on every usable core, unless
// the low-resources engine version runs; a player slot is never told.
TEST_F(EngineSlotTest, OwnMentorEngineAnalysesOnEveryUsableCore) {
  ASSERT_EQ(CreateAppState(dir_.string()), 1);
  SetProgramFolder(dir_.string());
  const std::string cores = "cores " + std::to_string(std::max(1u, UsableCores()));
  struct Case {
    int role;
    int version;
    int threads;
    std::vector<std::string> after;  // the lines between the handshake and "post"
  };
  const Case cases[] = {
      {kRoleMentor, 2, 1, {"qv_parm ana=1", cores}},
      {kRoleMentor, 3, 3, {"qv_parm ana=1", cores}},
      {kRoleMentor, 1, 1, {"qv_parm ana=1"}},
      {kRoleBlack, 3, 3, {}},
      {kRoleWhite, 2, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "role " << c.role << " version " << c.version);
    std::error_code ignored;
    fs::remove(Log(), ignored);
    GameRecord* game = NewGame(kPlainGame, "", kMinute40);
    SetEngineVersionSetting(c.version);
    SetEngineThreads(c.threads);
    EngineSlot& slot = c.role == kRoleMentor  ? game->mentor
                       : c.role == kRoleWhite ? game->white
                                              : game->black;
    slot.role = c.role;
    MakeOwnFake(slot, Log() + " record");
    // The low-resources version runs the program under its own name.
    if (!fs::exists(dir_ / "Corvid333")) fs::create_symlink("Corvid350", dir_ / "Corvid333");
    ASSERT_EQ(StartEnginePlayer(&slot, game), 0);
    StopEnginePlayer(&slot);
    DestroyAllGames();

    const std::vector<std::string> lines = ReadLines(Log());
    const auto handshake = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.starts_with("qv_parm opk=");
    });
    ASSERT_NE(handshake, lines.end());
    const auto post = std::find(handshake, lines.end(), "post");
    ASSERT_NE(post, lines.end());
    EXPECT_EQ(std::vector<std::string>(handshake + 1, post), c.after);
  }
  FreeAppState();
}

TEST_F(EngineSlotTest, EngineMoveIsPlayedAndLateMoveAfterTakeBackIsDropped) {
  GameRecord* game = NewGame(kPlainGame, "", kMinute40);
  MakeFake(game->black, "reply", "e7e5");
  ASSERT_EQ(StartGameEngines(game), 1);
  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
  ASSERT_TRUE(HandleAnswersUntil(
      [&] { return CurrentPly(game) == 2 && Handled(EngineLineKind::kGoRead); }));
  EXPECT_EQ(MoveTextAt(game, 2, 0), "e5");

  // The engine answers again; the user takes back two moves before the
  // answer is handled and the engine is made to move afresh. The old
  // answer would be legal and it is Black's turn, but it is from before the
  // new set-up: dropped. The engine's new answer is played.
  ASSERT_NO_FATAL_FAILURE(Play(game, "d4"));
  ASSERT_TRUE(WaitForAnswers(1));
  ASSERT_EQ(TakeBackMove(game), 0);
  ASSERT_EQ(TakeBackMove(game), 0);
  ASSERT_EQ(CurrentPly(game), 1);
  EXPECT_EQ(PrepareEngineTurn(game), 1);
  EXPECT_EQ(PollEngineAnswer(DispatchEngineOutput), 0);
  EXPECT_EQ(CurrentPly(game), 1);
  EXPECT_NE(Monitor().find("dropped: from before the last set-up"), std::string::npos) << Monitor();
  ASSERT_TRUE(WaitForAnswers(1));
  DrainAll();
  EXPECT_EQ(CurrentPly(game), 2);

  // A move from the side not to move is dropped too.
  EngineAnswer wrongSide;
  wrongSide.guid = game->guid;
  wrongSide.side = kEngineBlack;
  wrongSide.output.kind = EngineLineKind::kMove;
  wrongSide.output.move = {'d', '7', 'd', '5', 0};
  wrongSide.generation = game->black.link->generation.load();
  EXPECT_EQ(DispatchEngineOutput(wrongSide), 0);
  EXPECT_EQ(CurrentPly(game), 2);
  EXPECT_NE(Monitor().find("dropped: not this side's turn"), std::string::npos);
}

TEST_F(EngineSlotTest, TakeBackLeavesTheEngineWaitingAndSaysSo) {
  GameRecord* game = NewGame(kPlainGame, "", kMinute40);
  MakeFake(game->black, "reply", "e7e5");
  ASSERT_EQ(StartGameEngines(game), 1);
  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
  ASSERT_TRUE(HandleAnswersUntil(
      [&] { return CurrentPly(game) == 2 && Handled(EngineLineKind::kGoRead); }));

  // Its move taken back, the engine is to move but held in force mode with
  // its clock stopped until Wake Up!; the status line tells the user so.
  ASSERT_EQ(TakeBackMove(game), 0);
  EXPECT_TRUE(IsEngineToMove(game));
  EXPECT_TRUE(IsClockPaused(*game));
  EXPECT_EQ(status_, "Bob is waiting: choose Game > Wake Up! to let it move.");
  EXPECT_FALSE(WaitForAnswers(1, 300ms));
  EXPECT_EQ(PrepareEngineTurn(game), 1);
  EXPECT_EQ(status_, "");  // woken, it waits no more
  ASSERT_TRUE(WaitForAnswers(1));
  DrainAll();
  EXPECT_EQ(CurrentPly(game), 2);

  // Back to a human's turn, nothing is said; Take Back and Delete says the same.
  status_.clear();
  ASSERT_EQ(TakeBackMove(game), 0);
  ASSERT_EQ(TakeBackMove(game), 0);
  EXPECT_EQ(status_, "");
  ASSERT_EQ(ForwardMove(game, 1, false), 0);
  ASSERT_EQ(ForwardMove(game, 1, false), 0);
  ASSERT_EQ(TakeBackAndDeleteMove(game), 0);
  EXPECT_EQ(status_, "Bob is waiting: choose Game > Wake Up! to let it move.");
  // The word goes with the game's engines (leaving the room, a new game).
  StopGameEngines(game);
  EXPECT_EQ(status_, "");
}

// An engine's side hears the person's move and is made to think; while a
// mate is being solved it only hears the move.
TEST_F(EngineSlotTest, AnEngineSideHearsTheMoveAndThinksUnlessAMateIsSolved) {
  for (const bool solving : {false, true}) {
    SCOPED_TRACE(solving ? "solving a mate" : "a game");
    std::error_code ignored;
    fs::remove(Log(), ignored);
    GameRecord* game = NewGame(kPlainGame, "", kMinute40);
    MakeFake(game->black, "record");
    ASSERT_EQ(StartGameEngines(game), 1);
    if (solving) game->flags |= kSolvingMate;
    ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
    ASSERT_TRUE(WaitForLine("e2e4"));
    EXPECT_EQ(WaitForLinePrefix("go", solving ? 300ms : 5000ms), !solving);
    StopGameEngines(game);
  }
}

TEST_F(EngineSlotTest, DeadEngineIsReportedAndEndsTheGame) {
  GameRecord* game = NewGame(kPlainGame, "", kMinute40);
  MakeFake(game->black, "die");
  ASSERT_EQ(StartGameEngines(game), 1);
  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));  // made to move, it ends
  ASSERT_TRUE(HandleAnswersUntil([&] { return game->result != 0; }));
  EXPECT_EQ(game->result, kGameAborted);
  EXPECT_EQ(game->black.connection, nullptr);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(boxes_.front().find("has stopped running"), std::string::npos) << boxes_.front();
}

// An outside engine that says nothing after its first "go" (its clock and
// ten seconds) is started again once, with the game so far; one silent the
// second time too loses on time. Both games run side by side.
TEST_F(EngineSlotTest, ASilentOutsideEngineIsRestartedOnceThenLosesOnTime) {
  const TimeControl oneSecond = {kTimeMovesInMinutes, 1000, 40, 0};
  const std::string onceLog = (dir_ / "once.log").string();
  const std::string silentLog = (dir_ / "silent.log").string();
  GameRecord* quiet = NewGame(kPlainGame | kBindingClock, "", oneSecond);
  MakeEngine(quiet->white, kFake, silentLog + " record", oneSecond);
  GameRecord* wakes = NewGame(kPlainGame | kBindingClock, "", oneSecond);
  MakeEngine(wakes->white, kFake, onceLog + " once e2e4", oneSecond);
  for (GameRecord* game : {quiet, wakes}) {
    ResetClocks(*game);
    ASSERT_EQ(StartGameEngines(game), 1);
  }
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(HandleAnswersUntil(
      [&] {
        WatchSilentEngines();
        return MoveCount(wakes) > 0 && quiet->result != 0;
      },
      40s));
  // Neither was given up on before its clock and the grace had passed.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 11s);
  EXPECT_EQ(quiet->result, kWhiteLostOnTime);
  EXPECT_EQ(wakes->result, 0);
  EXPECT_TRUE(wakes->white.restartedSilentEngine);
  // The restarted engine got the same start as the first one.
  const std::vector<std::string> lines = ReadLines(onceLog);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "protover 2"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "go"), lines.end());
  const std::string monitor = Monitor();
  size_t restarts = 0;
  for (size_t at = monitor.find("Restarting Ann Personality"); at != std::string::npos;
       at = monitor.find("Restarting Ann Personality", at + 1))
    ++restarts;
  EXPECT_EQ(restarts, 2u) << monitor;
  EXPECT_NE(monitor.find("Ann Personality has not answered"), std::string::npos) << monitor;
}

// Our own engine is never restarted, however long it thinks.
TEST_F(EngineSlotTest, OurOwnEngineIsNeverRestarted) {
  ASSERT_EQ(CreateAppState(dir_.string()), 1);
  SetProgramFolder(dir_.string());
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMovesInMinutes, 1, 40, 0});
  MakeOwnFake(game->white, Log() + " record");
  ASSERT_EQ(StartEnginePlayer(&game->white, game), 0);
  SetUpEngineGame(&game->white, game->startBoard, nullptr, 0, game->startSide);
  ASSERT_EQ(EngineGo(game), 1);
  EXPECT_EQ(game->white.connection->silenceDeadline, std::chrono::steady_clock::time_point{});
  EXPECT_EQ(WatchSilentEngine(game), 0);
  DestroyAllGames();
  FreeAppState();
}

TEST_F(EngineSlotTest, RefusalsAndResignationReachTheUser) {
  struct Case {
    const char* mode;
    int result;
    const char* box;     // part of the first message box, or ""
    const char* status;  // part of status line 0, or ""
  } cases[] = {
      {"illegal", kGameAborted, "refused a move", ""},
      {"resign", kBlackResigned, "", ""},
      {"error", 0, "", "Error (unknown command): hard"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    boxes_.clear();
    status_.clear();
    GameRecord* game = NewGame(kPlainGame, "", kMinute40);
    MakeFake(game->black, c.mode);
    ASSERT_EQ(StartGameEngines(game), 1);
    if (std::string(c.mode) == "error") {
      ASSERT_TRUE(WaitForAnswers(1));
    }
    ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
    if (c.result != 0) {
      ASSERT_TRUE(HandleAnswersUntil([&] { return game->result != 0; }));
    }
    DrainAll();
    EXPECT_EQ(game->result, c.result);
    if (*c.box != '\0') {
      ASSERT_FALSE(boxes_.empty());
      EXPECT_NE(boxes_.front().find(c.box), std::string::npos) << boxes_.front();
    }
    if (*c.status != '\0') {
      EXPECT_NE(status_.find(c.status), std::string::npos) << status_;
    }
    StopGameEngines(game);
    UnregisterGame(game);
    DestroyGame(game);
  }
}

TEST_F(EngineSlotTest, ThinkingLinesAreStoredFromWhitesPointOfView) {
  GameRecord* game = NewGame(kPlainGame, "", kMinute40);
  MakeFake(game->black, "record");
  ASSERT_EQ(StartGameEngines(game), 1);
  EngineAnswer line;
  line.guid = game->guid;
  line.side = kEngineBlack;
  int notifiedRole = -1;
  TheEngineServices().thinkingLineStored = [&](const GameGuid&, int role) { notifiedRole = role; };
  line.output = ClassifyEngineLine("12008 50 120 800 e7e5 g1f3", kEngineBlack, {});
  EXPECT_EQ(DispatchEngineOutput(line), 1);
  EXPECT_EQ(notifiedRole, 0);  // the thinking-lines window hears of Black's line
  EXPECT_EQ(game->black.lastLine.score, -50);
  EXPECT_EQ(game->black.lastLine.ply, 12008);
  EXPECT_EQ(game->black.lastLine.pv, "e7e5 g1f3");
  line.output = ClassifyEngineLine("Hint: e2e4", kEngineBlack, {});
  DispatchEngineOutput(line);
  EXPECT_STREQ(game->black.hintMove.text, "e4");
  line.output = ClassifyEngineLine("Hint: nonsense", kEngineBlack, {});
  DispatchEngineOutput(line);
  EXPECT_STREQ(game->black.hintMove.text, "");
}

// A database move is played for the engine without asking it, and the move
// is the slot's line in Thinking Lines: "EGDB" with the table's score, shown
// while the move still waits in the queue so that the window reads it on the
// board it is played on, and in English whatever the user's notation language.
// The engine's own earlier line must not stay behind in the window or in the
// move's comment.
TEST_F(EngineSlotTest, DatabaseMoveIsPlayedAndShownAsTheSlotsEgdbLine) {
  struct Case {
    const char* fen;
    bool engineWhite;
    const char* move;
    const char* coord;
    int value;  // White's point of view, as the services give it
    int language;
    const char* comment;
  };
  const Case cases[] = {
      {"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", true, "Qa4", "d1a4", 9981, kEnglish,
       "00:00 (Score: Mate10, EGDB)"},
      {"3qk3/8/8/8/4K3/8/8/8 b - - 0 1", false, "Qa5", "d8a5", -9981, kGerman,
       "00:00 (Score: -Mate10, EGDB)"},
  };
  PlayOptions().timestampAnnotation = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    SetProgramFolder(dir_.string());
    SetNotationLanguage(c.language);
    GameRecord* game = NewGame(kPlainGame, c.fen, {kTimeSecondsPerMove, 10000, 0, 0});
    EngineSlot& slot = c.engineWhite ? game->white : game->black;
    MakeOwnFake(slot, Log() + " record");
    slot.timeControl = {kTimeSecondsPerMove, 10000, 0, 0};
    slot.personality->useEndgameDatabases = 1;
    slot.lastLine = {"", 12008, -442, 500, 123456, "e2e4 e7e5"};  // the engine's last search

    TheEngineServices().tablebaseBestMove = [&c](const Board88& board, int side, MoveRecord& out,
                                                 int& value) {
      value = c.value;
      return LegalMoveFromText(out, c.move, board, side);
    };
    int shownRole = -1;
    int shownAtPly = -1;
    ThinkingLine shown;
    TheEngineServices().thinkingLineStored = [&](const GameGuid& guid, int role) {
      EXPECT_EQ(guid, game->guid);
      shownRole = role;
      shownAtPly = CurrentPly(game);
      shown = role == kRoleWhite ? game->white.lastLine : game->black.lastLine;
    };

    ASSERT_EQ(StartGameEngines(game), 1);
    EXPECT_EQ(shownRole, c.engineWhite ? kRoleWhite : kRoleBlack);
    EXPECT_EQ(shownAtPly, 0);
    EXPECT_EQ(shown.ply, kTablebaseMoveDepth);
    EXPECT_EQ(shown.score, c.value);
    EXPECT_EQ(shown.time, 1);
    EXPECT_EQ(shown.nodes, 0u);
    EXPECT_EQ(shown.pv, c.move);

    ASSERT_TRUE(WaitForAnswers(1));
    DrainAll();
    ASSERT_EQ(CurrentPly(game), 1);
    SetNotationLanguage(kEnglish);
    EXPECT_EQ(MoveTextAt(game, 1, 0), c.move);
    const char* comment = GameMoveComment(game, MoveAt(game, 1), kCommentPlayer);
    EXPECT_STREQ(comment != nullptr ? comment : "", c.comment);
    // The engine heard the move in force mode and was never made to think.
    EXPECT_TRUE(WaitForLine(c.coord));
    const std::vector<std::string> heard = ReadLines(Log());
    const auto played = std::find(heard.begin(), heard.end(), c.coord);
    ASSERT_NE(played, heard.begin());
    EXPECT_EQ(*(played - 1), "force");
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "go"), 0);

    TheEngineServices().thinkingLineStored = nullptr;
    DestroyAllGames();
    FreeAppState();
  }
}

// The statistics request "." goes to an imported engine only while it
// analyses: outside analysis an XBoard engine answers it with an error that
// would reach the status line. Our own engine takes it at any time.
TEST_F(EngineSlotTest, StatusRequestReachesAnImportedEngineOnlyWhileItAnalyses) {
  GameRecord* game = NewGame(kPlainGame, "", kMinute40);
  EngineSlot& slot = game->black;
  MakeFake(slot, "record");
  ASSERT_EQ(StartEnginePlayer(&slot, game), 0);
  SendEngineLine(slot.connection, "mark");
  SendSlotStatusRequest(&slot);  // thinking or waiting: nothing
  SendEngineAnalyze(slot.connection, true, 1);
  SendSlotStatusRequest(&slot);
  SendEngineAnalyze(slot.connection, false, 1);
  SendSlotStatusRequest(&slot);
  slot.personality->kind = kKindFictional;  // the same program as our own engine
  SendSlotStatusRequest(&slot);
  StopEnginePlayer(&slot);

  std::vector<std::string> lines = ReadLines(Log());
  const auto mark = std::find(lines.begin(), lines.end(), "mark");
  ASSERT_NE(mark, lines.end());
  lines.erase(lines.begin(), mark);
  const std::vector<std::string> expected = {"mark", "analyze", ".", "exit", ".", "quit"};
  EXPECT_EQ(lines, expected);
}

TEST_F(EngineSlotTest, MissingProgramLeavesTheSlotWithoutEngine) {
  GameRecord* game = NewGame(kPlainGame, "", kMinute40);
  MakeEngine(game->white, (dir_ / "no-such-engine").string(), "");
  EXPECT_EQ(StartEnginePlayer(&game->white, game), 1);
  EXPECT_EQ(game->white.connection, nullptr);
  EXPECT_NE(Monitor().find("Failed to Attach"), std::string::npos);
  EXPECT_EQ(StartGameEngines(game), 0);
}

// An imported engine's program runs once trusted. The list (the import puts
// its engine there) lets it start without a question; a program not on it, or
// the listed program with other arguments, is asked about first, and a No (or
// nobody to ask) leaves the slot without an engine and the program unstarted.
TEST_F(EngineSlotTest, ImportedEnginesRunOnlyOnceTrusted) {
  std::vector<std::string> asked;
  bool agree = false;
  TheEngineServices().confirmEngineProgram =
      [&](const std::string& name, const std::string& program, const std::string& arguments) {
        asked.push_back(name + " | " + program + " | " + arguments);
        return agree;
      };
  GameRecord* game = NewGame(kPlainGame, "", kMinute40);
  game->white.name = "Copied In";
  const std::string arguments = Log() + " record";
  MakeEngine(game->white, kFake, arguments);

  EXPECT_EQ(StartEnginePlayer(&game->white, game), 1);
  EXPECT_EQ(game->white.connection, nullptr);
  EXPECT_EQ(asked, std::vector<std::string>{"Copied In | " + kFake + " | " + arguments});
  EXPECT_FALSE(fs::exists(Log())) << "the refused program ran";
  EXPECT_NE(Monitor().find("Failed to Attach Copied In"), std::string::npos) << Monitor();

  // Listed under another spelling of its path: the same program.
  const fs::path link = dir_ / "engine-link";
  fs::create_symlink(kFake, link);
  ASSERT_TRUE(TrustEngine(link.string(), arguments));
  asked.clear();
  EXPECT_EQ(StartEnginePlayer(&game->white, game), 0);
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(WaitForLine("xboard"));
  StopEnginePlayer(&game->white);

  // Other arguments make another engine: asked, and a Yes runs it.
  MakeEngine(game->white, kFake, arguments + " extra");
  agree = true;
  EXPECT_EQ(StartEnginePlayer(&game->white, game), 0);
  EXPECT_EQ(asked.size(), 1u);
  StopEnginePlayer(&game->white);

  TheEngineServices().confirmEngineProgram = {};
  MakeEngine(game->white, kFake, arguments + " more");
  EXPECT_EQ(StartEnginePlayer(&game->white, game), 1);
  EXPECT_EQ(game->white.connection, nullptr);
}

// The list keeps each program with its argument text exactly (blanks at the
// ends too), holds a program once per argument text, and a missing program
// is never on it.
TEST_F(EngineSlotTest, TrustedEngineList) {
  EXPECT_FALSE(IsTrustedEngine(kFake, ""));
  ASSERT_TRUE(TrustEngine(kFake, " -x  y "));
  ASSERT_TRUE(TrustEngine(kFake, " -x  y "));
  ASSERT_TRUE(TrustEngine(kGames + "/../games/fairymax", ""));
  EXPECT_TRUE(IsTrustedEngine(kFake, " -x  y "));
  EXPECT_FALSE(IsTrustedEngine(kFake, "-x  y"));
  EXPECT_FALSE(IsTrustedEngine(kFake, ""));
  if (fs::exists(kGames + "/fairymax")) {
    EXPECT_TRUE(IsTrustedEngine(kGames + "/fairymax", ""));
  }
  EXPECT_FALSE(TrustEngine((dir_ / "missing").string(), ""));
  EXPECT_FALSE(IsTrustedEngine((dir_ / "missing").string(), ""));
  std::string file;
  ASSERT_TRUE(ReadWholeFile(TrustedEnginesFile(), file));
  size_t programs = 0;
  for (size_t at = file.find("Program"); at != std::string::npos; at = file.find("Program", at + 1))
    ++programs;
  EXPECT_EQ(programs, fs::exists(kGames + "/fairymax") ? 2u : 1u) << file;
}

// The program's own engines tell the monitor of their start and its failure
// only while the [debug] switch asks for it; the text then has its way to the
// engine monitors.
TEST_F(EngineSlotTest, OwnEnginesEchoToTheMonitorOnlyWithTheDebugSwitch) {
  fs::create_directories(dir_ / "Data");
  std::ofstream(dir_ / "qv.ini") << "[debug]\ndbgwnd_show=0\n";
  ASSERT_EQ(CreateAppState(dir_.string()), 1);
  GameRecord* game = NewGame(kPlainGame, "", kMinute40);
  game->white.kind = kEnginePlayer;
  game->white.personality = new Personality;  // our engine, not in this folder
  EXPECT_EQ(StartEnginePlayer(&game->white, game), 1);
  EXPECT_EQ(Monitor(), "");
  WriteProfileString(GlobalIniPath(), "debug", "dbgwnd_show", "1");
  EXPECT_EQ(StartEnginePlayer(&game->white, game), 1);
  EXPECT_NE(Monitor().find("Attaching"), std::string::npos) << Monitor();
  EXPECT_NE(Monitor().find("Failed to Attach"), std::string::npos) << Monitor();
  DestroyAllGames();
  FreeAppState();
}

// The monitor of the engine's side sends typed commands to the engine that
// echoes to it: attached once the engine runs, let go before it stops. The
// [debug] switch dbgwnd_show opens the monitor of the side as the engine starts.
TEST_F(EngineSlotTest, TheMonitorHoldsTheRunningEngineAndOpensWithTheDebugSwitch) {
  fs::create_directories(dir_ / "Data");
  ASSERT_EQ(CreateAppState(dir_.string()), 1);
  using Call = std::pair<std::string, EngineConnection*>;
  std::vector<Call> calls;
  TheEngineServices().attachMonitorEngine = [&](int side, EngineConnection* c, bool attached) {
    calls.emplace_back((attached ? "attach " : "detach ") + std::to_string(side), c);
  };
  TheEngineServices().showEngineMonitor = [&](int side) {
    calls.emplace_back("show " + std::to_string(side), nullptr);
  };
  GameRecord* game = NewGame(kPlainGame, "", kMinute40);
  MakeFake(game->black, "record");
  for (const char* show : {"0", "1"}) {
    WriteProfileString(GlobalIniPath(), "debug", "dbgwnd_show", show);
    calls.clear();
    ASSERT_EQ(StartEnginePlayer(&game->black, game), 0);
    EngineConnection* running = game->black.connection;
    ASSERT_NE(running, nullptr);
    StopEnginePlayer(&game->black);
    std::vector<Call> expected = {{"attach 1", running}, {"detach 1", running}};
    if (show[0] == '1') expected.insert(expected.begin(), {"show 1", nullptr});
    EXPECT_EQ(calls, expected) << "dbgwnd_show=" << show;
  }
  // A slot whose engine does not start opens its monitor but attaches nothing.
  calls.clear();
  MakeEngine(game->white, (dir_ / "no-such-engine").string(), "");
  EXPECT_EQ(StartEnginePlayer(&game->white, game), 1);
  EXPECT_EQ(calls, (std::vector<Call>{{"show 0", nullptr}}));
  DestroyAllGames();
  FreeAppState();
}

// Whole games between Debian engines through the slots, the clocks and the
// answer queue, as the room timer would run them.
class EngineGameTest : public EngineSlotTest {
 protected:
  void SetUp() override {
    EngineSlotTest::SetUp();
    SetGameTickSource({});  // the engines think in real time
  }

  // White plays its personality file when one is named. Answers the result.
  int PlayWholeGame(const std::string& white, const std::string& whiteArgs,
                    const std::string& black, const std::string& blackArgs,
                    const std::string& whitePersonality = "") {
    int result = kResultNotPlayed;
    PlayWholeGameInto(result, white, whiteArgs, black, blackArgs, whitePersonality);
    return result;
  }
  void PlayWholeGameInto(int& result, const std::string& white, const std::string& whiteArgs,
                         const std::string& black, const std::string& blackArgs,
                         const std::string& whitePersonality) {
    for (const std::string& program : {white, black})
      if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not installed";
    const TimeControl control = {kTimeMovesInMinutes, 5000, 40, 0};  // 40 moves in 5 s
    GameRecord* game = NewGame(kPlainGame | kBindingClock, "", control);
    MakeEngine(game->white, white, whiteArgs, control);
    if (!whitePersonality.empty()) {
      ASSERT_TRUE(ReadPersonality(dir_.string(), whitePersonality, *game->white.personality, 0));
    }
    MakeEngine(game->black, black, blackArgs, control);
    ResetClocks(*game);
    ASSERT_EQ(StartGameEngines(game), 1);
    PlayToResult(game, 75s);
    result = game->result;
    // Debian's gnuchess deadlocks between its own threads now and then as it
    // starts, the more often the busier the machine: silent twice, it has
    // lost on time without a move, which is all the program can do (the
    // restart itself is shown with a fake engine).
    if (MoveCount(game) == 0 &&
        Monitor().find("has not answered \"go\": it loses on time") != std::string::npos)
      GTEST_SKIP() << "the engine never answered, on its first start and on its restart";
    EXPECT_NE(game->result, 0) << "no result after " << MoveCount(game) << " plies\n" << Monitor();
    EXPECT_NE(game->result, kGameAborted) << (boxes_.empty() ? "" : boxes_.front());
    EXPECT_GT(MoveCount(game), 0) << Monitor();
    // Every move of the game was legal: the tree replays from the start.
    GoToMove(game, 0, false);
    int replayed = 0;
    while (ForwardMove(game, 0, false) == 0)
      ++replayed;
    EXPECT_EQ(replayed, MoveCount(game));
  }
};

TEST_F(EngineGameTest, FairymaxAgainstFairymaxToTheEnd) {
  PlayWholeGame(kGames + "/fairymax", "", kGames + "/fairymax", "");
}

// Debian's gnuchess 6.2.7 drops the input it has read but not yet handled
// while it starts up, and on a loaded machine may read nothing for seconds:
// it plays because its writer paces its first lines however long it takes.
TEST_F(EngineGameTest, GnuchessAgainstFairymaxToTheEnd) {
  PlayWholeGame(kGames + "/gnuchess", "-x", kGames + "/fairymax", "");
}

TEST_F(EngineGameTest, PhalanxAgainstFairymaxToTheEnd) {
  PlayWholeGame(kGames + "/phalanx", "", kGames + "/fairymax", "");
}

// Stockfish through the polyglot adapter, as an imported personality file
// names it: it answers "move" to protocol 1 and passes the engine's info
// strings on as thinking lines.
TEST_F(EngineGameTest, PolyglotStockfishPersonalityAgainstFairymaxToTheEnd) {
  const std::string stockfish = kGames + "/stockfish";
  if (access(stockfish.c_str(), X_OK) != 0) GTEST_SKIP() << "stockfish is not installed";
  Personality p;
  SetFieldText(p.title, kPersonalityTitle);
  p.kind = kKindXboardEngine;
  SetFieldText(p.pictureName, "Winboard.BMP");
  SetFieldText(p.engineProgram, kGames + "/polyglot");
  SetFieldText(p.engineArguments, "-noini -ec " + stockfish);
  ASSERT_TRUE(WritePersonalityFile((dir_ / "Polyglot Stockfish.QVP").string(), p));
  const int result =
      PlayWholeGame(kGames + "/polyglot", "", kGames + "/fairymax", "", "Polyglot Stockfish");
  // Its moves came in time, every one of them read.
  EXPECT_NE(result, kWhiteLostOnTime);
  EXPECT_EQ(Monitor().find(kUnreadableMoveText), std::string::npos);
}

#ifdef QV_MATCH_PROGRAM
TEST(MatchBenchTest, PlaysTwoGamesBetweenTwoEngines) {
  const std::string fairymax = kGames + "/fairymax";
  const std::string phalanx = kGames + "/phalanx";
  for (const std::string& program : {fairymax, phalanx})
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not installed";
  const std::string command = std::string(QV_MATCH_PROGRAM) + " --first '" + fairymax +
                              "' --second '" + phalanx + "' --games 2 --tc 40/4 --openings '" +
                              QV_SOURCE_DIR + "/bench/match/openings.pgn' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Game 1 (fairymax - phalanx"), std::string::npos) << output;
  EXPECT_NE(output.find("Game 2 (phalanx - fairymax"), std::string::npos) << output;
  int wins = -1, draws = -1, losses = -1;
  const size_t at = output.find("Wins ");
  ASSERT_NE(at, std::string::npos) << output;
  ASSERT_EQ(
      std::sscanf(output.c_str() + at, "Wins %d, draws %d, losses %d", &wins, &draws, &losses), 3);
  EXPECT_EQ(wins + draws + losses, 2);
  EXPECT_NE(output.find("Score of first:"), std::string::npos);
}
#endif

}  // namespace
}  // namespace qv
