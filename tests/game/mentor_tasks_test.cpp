// The mentor's tasks against the stand-in engine: the lines the mentor is
// sent, how its answers end each task, what a silent or vanished mentor leaves
// behind, and the blunder alert's rule; then our own engine as the mentor of a
// game against fairymax.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "app/app_state.h"
#include "chess/notation.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_services.h"
#include "game/engine/mentor_tasks.h"
#include "game/personality.h"
#include "game_fixture.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string& kFake = testing::kFakeEngine;
using testing::ReadLines;

// The lines from the first "new" on: what a task sent after the start lines.
std::vector<std::string> FromFirstNew(const std::vector<std::string>& lines) {
  auto it = std::find(lines.begin(), lines.end(), "new");
  return {it, lines.end()};
}

struct Evaluation {
  int ply;
  int colour;
  int score;
  bool operator==(const Evaluation&) const = default;
};

class MentorTaskTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    dir_ = fs::temp_directory_path() /
           ("qv_mentor_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data" / "Personalities");
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    CreateEngineAnswerQueue();
    TheEngineServices() = EngineServices{};
    testing::AllowImportedEngines();
    // The monitor is written from the engines' reader threads.
    TheEngineServices().appendMonitorText = [this](int, const std::string& text) {
      std::lock_guard lock(monitorMutex_);
      monitor_ += text;
    };
    ResetHintState();
    Services().ShowStatusText = [this](int line, const std::string& text) {
      (line == 2 ? mentorStatus_ : status_) = text;
    };
    Services().DebugOutput = [this](const std::string& line) { debug_ += line; };
    MentorServices& mentor = TheMentorServices();
    mentor = MentorServices{};
    mentor.setModalState = [this](int enable) { modal_.push_back(enable); };
    mentor.boardHighlight = [this](int square) { return marks_[square]; };
    mentor.setBoardHighlight = [this](int square, std::uint32_t bits) { marks_[square] = bits; };
    mentor.showBlunderAlert = [this](GameRecord*) {
      ++alerts_;
      pausedAtAlert_ = EngineAnswersPaused();
    };
    mentor.recordMoveEvaluation = [this](GameRecord*, int ply, int colour, int score) {
      evaluations_.push_back({ply, colour, score});
    };
    SetWindowSlot(9, [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
      if (message == WM_QV_ADVICESTATE) adviceStates_.push_back(static_cast<int>(wParam));
      return std::intptr_t{0};
    });
  }
  void TearDown() override {
    DestroyAllGames();
    SetEngineAnswerPause(false);
    DestroyEngineAnswerQueue();
    ResetHintState();
    SetWindowSlot(9, {});
    GameFixture::TearDown();
    TheMentorServices() = MentorServices{};
    FreeAppState();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path Log() const { return dir_ / "mentor.log"; }

  // The mentor becomes the stand-in engine with these arguments after its log.
  void UseFakeMentor(const std::string& arguments, std::uint32_t kind = kKindXboardEngine) {
    UseMentorProgram(kFake, Log().string() + " " + arguments, kind);
  }
  void UseMentorProgram(const std::string& program, const std::string& arguments,
                        std::uint32_t kind = kKindXboardEngine) {
    Personality p;
    FillDefaultPersonality(p);
    p.kind = kind;
    p.pondering = 0;
    SetFieldText(p.engineProgram, program);
    SetFieldText(p.engineArguments, arguments);
    ASSERT_TRUE(
        WritePersonalityFile((dir_ / "Data" / "Personalities" / "FakeMentor.QVP").string(), p));
    WriteProfileString(UserIniPath(), "mentor", "personality", "FakeMentor");
  }
  // Our own engine in the program folder is the stand-in engine.
  void UseFakeOwnEngine(const std::string& arguments) {
    const fs::path program = dir_ / "Corvid350";
    std::ofstream(program) << "#!/bin/sh\nexec '" << kFake << "' \"$@\"\n";
    fs::permissions(program, fs::perms::owner_all);
    SetProgramFolder(dir_.string());
    SetEngineVersionSetting(2);
    SetEngineThreads(0);  // no thread argument
    UseFakeMentor(arguments, kKindFictional);
  }

  // One pass of the room timer.
  static void Tick() {
    DrainEngineAnswers(DispatchEngineOutput);
    PollMentorTasks();
  }
  static bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Tick();
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  bool LogHas(const std::string& line, std::chrono::milliseconds limit = 5s) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const std::vector<std::string> lines = ReadLines(Log());
      if (std::find(lines.begin(), lines.end(), line) != lines.end()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
  }

  // The mentor's engine says the line now (an answer of its current set-up).
  static void MentorSays(GameRecord* game, const std::string& line) {
    ASSERT_NE(game->mentor.link, nullptr);
    EngineAnswer answer;
    answer.guid = game->guid;
    answer.side = kEngineMentor;
    answer.output = ClassifyEngineLine(line, kEngineMentor, {});
    answer.generation = game->mentor.link->generation.load();
    DispatchEngineOutput(answer);
  }

  std::string Monitor() {
    std::lock_guard lock(monitorMutex_);
    return monitor_;
  }

  fs::path dir_;
  std::mutex monitorMutex_;
  std::string monitor_;
  std::string mentorStatus_;
  std::string debug_;
  std::vector<int> modal_;
  std::map<int, std::uint32_t> marks_;
  int alerts_ = 0;
  bool pausedAtAlert_ = false;
  std::vector<Evaluation> evaluations_;
  std::vector<int> adviceStates_;
};

TEST_F(MentorTaskTest, LinesRequestedTwiceAndStoppedOnceKeepTheMentorRunning) {
  UseFakeMentor("silent");
  GameRecord* game = NewGame();
  ASSERT_NO_FATAL_FAILURE(Add(game, "e4 e5"));

  EXPECT_EQ(SetMentorLines(game, 0), 1);
  EXPECT_EQ(game->mentorTasks, kTaskMentorLines);
  EXPECT_EQ(mentorStatus_, "Mentor: Commenting");
  // More lines: the mentor leaves its analysis and starts it again; an
  // outside engine is never sent the count.
  EXPECT_EQ(SetMentorLines(game, 3), 1);
  EXPECT_EQ(game->mentorTaskCount, 2);
  EXPECT_EQ(game->mentorLines, 3);

  StopMentorLines(game);
  EXPECT_EQ(game->mentorTaskCount, 1);
  EXPECT_EQ(game->mentorTasks, kTaskMentorLines);
  EXPECT_NE(game->mentor.connection, nullptr);
  EXPECT_EQ(mentorStatus_, "Mentor: Commenting");

  StopMentorLines(game);
  EXPECT_EQ(game->mentorTaskCount, 0);
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_EQ(game->mentor.connection, nullptr);
  EXPECT_EQ(mentorStatus_, "Mentor: Inactive");
  StopMentorLines(game);  // nothing left to stop
  EXPECT_EQ(game->mentorTaskCount, 0);

  const std::vector<std::string> expected = {"argv: " + Log().string() + " silent",
                                             "xboard",
                                             "protover 2",
                                             "post",
                                             "new",
                                             "level 0 0 0",
                                             "hard",
                                             "easy",
                                             "force",
                                             "e2e4",
                                             "e7e5",
                                             "analyze",
                                             "exit",
                                             "analyze",
                                             "quit"};
  EXPECT_EQ(ReadLines(Log()), expected);
}

// The lines follow the game: each move is told to the mentor, and after a
// take-back the mentor leaves its analysis, is set up again and goes on.
TEST_F(MentorTaskTest, TheLinesFollowTheGameBackAfterATakeBack) {
  UseFakeMentor("silent");
  GameRecord* game = NewGame();
  ASSERT_EQ(SetMentorLines(game, 0), 1);
  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
  ASSERT_EQ(TakeBackMove(game), 0);
  EXPECT_EQ(game->mentorTasks, kTaskMentorLines);
  const std::vector<std::string> expected = {
      "new",  "level 0 0 0", "hard", "easy",        "force", "analyze", "time 10", "otim 0",
      "e2e4", "exit",        "new",  "level 0 0 0", "hard",  "easy",    "force",   "analyze"};
  // The mentor is still running: its log catches up in its own time.
  ASSERT_TRUE(RunUntil([&] { return FromFirstNew(ReadLines(Log())).size() >= expected.size(); }));
  EXPECT_EQ(FromFirstNew(ReadLines(Log())), expected);
}

// The count form of "analyze" and "qv_solve" are our own engine's; an
// outside mentor gets the plain "analyze" for both. Our engine thinks for the
// level's time when its clock says a hundredth; an outside engine is told
// the level's time.
TEST_F(MentorTaskTest, OnlyOurOwnEngineGetsTheLineCountQvSolveAndTheHundredthClock) {
  struct Case {
    bool own;
    std::vector<std::string> lines, solving;
    const char* hintClock;
  } cases[] = {
      {false, {"analyze", "exit", "analyze"}, {"analyze"}, "time 100"},
      {true, {"analyze", "exit", "analyze 3"}, {"qv_solve"}, "time 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own ? "own engine" : "outside engine");
    if (c.own)
      UseFakeOwnEngine("silent");
    else
      UseFakeMentor("silent");
    GameRecord* game = NewGame();
    ASSERT_EQ(SetMentorLines(game, 0), 1);
    ASSERT_EQ(SetMentorLines(game, 3), 1);
    StopMentorLines(game);
    StopMentorLines(game);
    std::vector<std::string> sent = ReadLines(Log());
    std::erase_if(sent, [](const std::string& l) { return l.rfind("analyze", 0) && l != "exit"; });
    EXPECT_EQ(sent, c.lines);

    ASSERT_EQ(StartMateSolving(game, {}), 1);
    EXPECT_NE(game->flags & kSolvingMate, 0u);
    EndMateSolving(game, false);
    EXPECT_EQ(game->flags & kSolvingMate, 0u);
    EXPECT_EQ(game->mentorTasks, 0u);
    sent = ReadLines(Log());
    std::erase_if(sent, [](const std::string& l) { return l != "qv_solve" && l != "analyze"; });
    EXPECT_EQ(sent, c.solving);

    ASSERT_EQ(RequestHint(game), 1);
    EXPECT_TRUE(LogHas(c.hintClock));
    StopGameEngines(game);
    Tick();
    UnregisterGame(game);
    DestroyGame(game);
  }
}

TEST_F(MentorTaskTest, ThreePressesShowTheOriginThenBothSquaresThenPlayTheMove) {
  UseFakeMentor("think 25 e2e4 e7e5");
  GameRecord* game = NewGame();
  ASSERT_EQ(RequestHint(game), 1);
  EXPECT_EQ(modal_, std::vector<int>{0});
  EXPECT_EQ(mentorStatus_, "Mentor: Generating Hint");
  EXPECT_EQ(RequestHint(game), 0);  // the hint runs already
  ASSERT_TRUE(RunUntil([] { return HintState() == 1; }));
  EXPECT_EQ(modal_, (std::vector<int>{0, 1}));
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_EQ(game->mentor.connection, nullptr);
  EXPECT_EQ(mentorStatus_, "Mentor: Inactive");
  EXPECT_EQ(marks_[SquareOf(6, 4)], 0x400u);  // e2
  EXPECT_EQ(marks_[SquareOf(4, 4)], 0u);

  EXPECT_EQ(RequestHint(game), 1);
  EXPECT_EQ(HintState(), 2);
  EXPECT_EQ(marks_[SquareOf(4, 4)], 0x400u);  // e4 too

  std::string question;
  Services().ShowMessageBox = [&](const std::string& text, unsigned flags) {
    question = text;
    EXPECT_EQ(flags & kMbYesNo, kMbYesNo);
    return kIdYes;
  };
  EXPECT_EQ(RequestHint(game), 1);
  EXPECT_EQ(question, "Quorvane Hint: e4\r\nMake the move?");
  EXPECT_EQ(CurrentPly(game), 1);
  EXPECT_EQ(MoveTextAt(game, 1, 0), "e4");

  const std::vector<std::string> expected = {
      "new",   "level 0 0 0", "hard",     "easy", "force", "level 1 0:1 0",
      "white", "time 100",    "otim 100", "go",   "quit"};
  ASSERT_TRUE(LogHas("quit"));
  EXPECT_EQ(FromFirstNew(ReadLines(Log())), expected);

  // A hint belongs to its position: once the game moved on, the next press
  // asks the mentor again, for the other side.
  ResetHintState();
  marks_.clear();
  ASSERT_EQ(RequestHint(game), 1);
  ASSERT_TRUE(RunUntil([&] { return game->mentorTasks == 0; }));
  EXPECT_EQ(HintState(), 0);  // e2e4 is no move of Black's: no hint
  ASSERT_TRUE(LogHas("black"));
}

TEST_F(MentorTaskTest, HintOnlyForAHumanToMove) {
  UseFakeMentor("think 0 e2e4");
  GameRecord* game = NewGame();
  game->white.kind = kEnginePlayer;
  EXPECT_EQ(RequestHint(game), 0);
  EXPECT_EQ(status_, "It's not your turn.");
  EXPECT_EQ(game->mentorTaskCount, 0);
  EXPECT_EQ(game->mentor.connection, nullptr);
  // No legal move: nothing to hint.
  GameRecord* mated = NewGame(kPlainGame, "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(RequestHint(mated), 0);
  EXPECT_EQ(mated->mentorTaskCount, 0);
}

// Nothing hangs: a hint whose mentor ends, or is silent for ten times its one
// second, ends with a message and gives the main window back.
TEST_F(MentorTaskTest, AHintWhoseMentorEndsOrIsSilentEndsWithAMessage) {
  struct Case {
    const char* mode;
    std::uint32_t silence;  // test ticks before the mentor is given up
    const char* message;
  } cases[] = {
      {"vanish", 0, kMentorEndedText},
      {"silent", 10001, kMentorSilentText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    UseFakeMentor(c.mode);
    boxes_.clear();
    modal_.clear();
    GameRecord* game = NewGame();
    ASSERT_EQ(RequestHint(game), 1);
    if (c.silence > 0) {
      ASSERT_TRUE(LogHas("go"));
      tick_ += c.silence - 2;
      Tick();
      EXPECT_EQ(game->mentorTasks, kTaskHint) << "given up before ten seconds";
      tick_ += 2;
    }
    ASSERT_TRUE(RunUntil([&] { return game->mentorTasks == 0; }));
    EXPECT_EQ(boxes_, std::vector<std::string>{c.message});
    EXPECT_EQ(modal_, (std::vector<int>{0, 1}));
    EXPECT_EQ(HintState(), 0);
    EXPECT_EQ(game->mentorTaskCount, 0);
    EXPECT_EQ(game->mentor.connection, nullptr);
    EXPECT_EQ(mentorStatus_, "Mentor: Inactive");
    UnregisterGame(game);
    DestroyGame(game);
  }
}

// A hint whose game stopped its engines meanwhile gives the main window back.
TEST_F(MentorTaskTest, AHintEndedElsewhereLeavesTheModalState) {
  UseFakeMentor("silent");
  GameRecord* game = NewGame();
  ASSERT_EQ(RequestHint(game), 1);
  StopGameEngines(game);
  Tick();
  EXPECT_EQ(modal_, (std::vector<int>{0, 1}));
}

TEST_F(MentorTaskTest, ATaskBesideTheBlunderCheckIsRefused) {
  UseFakeMentor("silent");
  SetBlunderAlertOn(1);
  GameRecord* game = NewGame();
  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
  ASSERT_EQ(game->mentorTasks, kTaskBlunderCheck);
  EXPECT_EQ(mentorStatus_, "Mentor: Checking for Blunder");

  EXPECT_EQ(RequestHint(game), 0);
  EXPECT_EQ(RequestAdvice(game, 15, false), 0);
  EXPECT_EQ(SetMentorLines(game, 0), 0);
  EXPECT_EQ(StartMateSolving(game, {}), 0);
  EXPECT_EQ(StartMentorTask(game, kTaskGameAnalysis, nullptr), 0);
  EXPECT_EQ(game->mentorTasks, kTaskBlunderCheck);
  EXPECT_EQ(game->mentorTaskCount, 1);

  // Taking the move back cancels the check: no alert, the mentor stops.
  ASSERT_EQ(TakeBackMove(game), 0);
  EXPECT_EQ(game->mentorTasks, 0u);
  EXPECT_EQ(alerts_, 0);
  const std::vector<std::string> expected = {
      "new",           "level 0 0 0", "hard",     "easy",     "force", "e2e4",
      "level 1 0:3 0", "black",       "time 300", "otim 300", "go",    "quit"};
  ASSERT_TRUE(LogHas("quit"));
  EXPECT_EQ(FromFirstNew(ReadLines(Log())), expected);
}

// The user (White) plays Nf3 after 1. e4 e5; the mentor's score of the
// position after e5 was a, after Nf3 it is b (both from White's view).
TEST_F(MentorTaskTest, BlunderAlertRule) {
  constexpr int kNotChecked = 1 << 20;
  struct Case {
    const char* name;
    int a, b, threshold;
    const char* expectedReply;  // stored with the move before
    int room;
    bool alert, shown;
  } cases[] = {
      {"480 is below 500", 600, 480, 100, "d2d4", 1, true, true},
      {"600 and 720 are both 500 or more", 600, 720, 100, "d2d4", 1, false, false},
      {"a drop beyond the threshold", 0, -400, 150, "d2d4", 1, true, true},
      {"within the threshold", 0, -100, 150, "d2d4", 1, false, false},
      {"the expected reply is never a blunder", 0, -400, 150, "g1f3", 1, false, false},
      {"the move before was never checked", kNotChecked, -400, 150, "", 1, false, false},
      {"outside the play rooms no window opens", 0, -400, 150, "d2d4", 5, true, false},
  };
  UseFakeMentor("silent");
  SetBlunderAlertOn(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alerts_ = 0;
    evaluations_.clear();
    PlayOptions().currentRoom = c.room;
    SetBlunderAlertThreshold(c.threshold);
    GameRecord* game = NewGame();
    debug_.clear();
    ASSERT_NO_FATAL_FAILURE(Add(game, "e4 e5"));
    if (c.a != kNotChecked) {
      MoveRecord reply;
      ASSERT_TRUE(LegalMoveFromText(reply, c.expectedReply, game->board, kWhite));
      MoveAt(game, 2)->tag = EvaluationWord(c.a, reply.from, reply.to);
    }
    ASSERT_NO_FATAL_FAILURE(Play(game, "Nf3"));
    ASSERT_EQ(game->mentorTasks, kTaskBlunderCheck);
    // Black is to move: the mentor speaks from Black's side.
    ASSERT_NO_FATAL_FAILURE(MentorSays(game, "3 " + std::to_string(-c.b) + " 10 100 b8c6 f1b5"));
    const std::int32_t word = MoveAt(game, 3)->tag;
    EXPECT_EQ(EvaluationScore(word), c.b);
    EXPECT_EQ(ExpectedReplyFrom(word), SquareOf(0, 1));  // b8
    EXPECT_EQ(ExpectedReplyTo(word), SquareOf(2, 2));    // c6
    ASSERT_NO_FATAL_FAILURE(MentorSays(game, "move b8c6"));

    EXPECT_EQ(game->mentorTasks, 0u);
    EXPECT_EQ(alerts_, c.shown ? 1 : 0);
    // The engines' answers wait while the alert is up; without it they go on.
    EXPECT_EQ(EngineAnswersPaused(), c.shown);
    if (c.shown) {
      EXPECT_TRUE(pausedAtAlert_);
    }
    SetEngineAnswerPause(false);
    EXPECT_EQ(evaluations_, std::vector<Evaluation>({{3, kWhite, c.b}}));
    const int a = c.a == kNotChecked ? 0 : c.a;
    EXPECT_EQ(debug_, "2 W : g1 f3 " + std::to_string(a) + " " + std::to_string(c.b) + "\n");
    UnregisterGame(game);
    DestroyGame(game);
  }
  PlayOptions().currentRoom = 1;
}

// The check holds the engine's reply back; a mentor that never answers is
// given up after ten times the check's three seconds and the reply is played.
TEST_F(MentorTaskTest, SilentMentorReleasesTheRepliesItHeldBack) {
  UseFakeMentor("silent");
  SetBlunderAlertOn(1);
  const TimeControl control = {kTimeMovesInMinutes, 60000, 40, 0};
  GameRecord* game = NewGame(kPlainGame, "", control);
  EngineSlot& black = game->black;
  black.kind = kEnginePlayer;
  black.personality = new Personality;
  FillDefaultPersonality(*black.personality);
  black.personality->kind = kKindXboardEngine;
  SetFieldText(black.personality->engineProgram, kFake);
  SetFieldText(black.personality->engineArguments, (dir_ / "black.log").string() + " think 0 e7e5");
  ASSERT_EQ(StartGameEngines(game), 1);
  ASSERT_NO_FATAL_FAILURE(Play(game, "e4"));
  ASSERT_EQ(game->mentorTasks, kTaskBlunderCheck);

  // Black's move has come and waits.
  ASSERT_TRUE(
      RunUntil([&] { return EngineAnswerCount() == 1 && game->black.lastLine.pv == "e7e5"; }));
  for (int i = 0; i < 5; ++i)
    Tick();
  EXPECT_EQ(CurrentPly(game), 1);
  tick_ += 29000;
  Tick();
  EXPECT_EQ(game->mentorTasks, kTaskBlunderCheck);
  EXPECT_TRUE(boxes_.empty());
  tick_ += 1001;
  Tick();
  EXPECT_EQ(boxes_, std::vector<std::string>{kMentorSilentText});
  EXPECT_EQ(alerts_, 0);
  ASSERT_TRUE(RunUntil([&] { return CurrentPly(game) == 2; }));
  EXPECT_EQ(MoveTextAt(game, 2, 0), "e5");
}

TEST_F(MentorTaskTest, AdviceIsWrittenToTheMoveItWasAskedFor) {
  UseFakeMentor("think 30 g1f3 b8c6 f1b5");
  struct Asked {
    int side = 0, count = 0;
    bool explanation = false;
    Board88 board;
  } asked;
  TheMentorServices().generateAdvice = [&](const Board88& board, int side, int style,
                                           const MoveRecord* moves, int count, bool explain) {
    asked = {side, count, explain, board};
    return "Play " + MoveSequenceText(board, {moves, static_cast<size_t>(count)}, 0, 0, side, side,
                                      style, false, true);
  };
  GameRecord* game = NewGame();
  ASSERT_NO_FATAL_FAILURE(Add(game, "e4 e5"));
  SetGameMoveComment(game, MoveAt(game, 2), "stale advice", kCommentOpening, false);

  // 15 seconds a move: the mentor gets ten minutes for forty moves.
  ASSERT_EQ(RequestAdvice(game, 15, true), 1);
  EXPECT_EQ(GameMoveComment(game, MoveAt(game, 2), kCommentOpening), nullptr);
  EXPECT_EQ(mentorStatus_, "Mentor: Generating Advice");
  ASSERT_TRUE(RunUntil([&] { return !adviceStates_.empty(); }));
  EXPECT_EQ(adviceStates_, std::vector<int>{static_cast<int>(kAdviceWritten)});
  const char* text = GameMoveComment(game, MoveAt(game, 2), kCommentOpening);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "Play Nf3 Nc6 Bb5");
  EXPECT_EQ(asked.count, 3);
  EXPECT_TRUE(asked.explanation);
  EXPECT_EQ(asked.side, kWhite);
  EXPECT_TRUE(asked.board == game->board);
  EXPECT_EQ(game->mentorTasks, 0u);
  const std::vector<std::string> expected = {
      "new",          "level 0 0 0", "hard",       "easy",       "force", "e2e4", "e7e5",
      "level 0 10 0", "white",       "time 60000", "otim 60000", "go",    "quit"};
  ASSERT_TRUE(LogHas("quit"));
  EXPECT_EQ(FromFirstNew(ReadLines(Log())), expected);

  // The game moved on before the mentor answered: nothing is written.
  adviceStates_.clear();
  ASSERT_EQ(RequestAdvice(game, 15, false), 1);
  ASSERT_NO_FATAL_FAILURE(Play(game, "Nf3"));
  ASSERT_TRUE(RunUntil([&] { return !adviceStates_.empty(); }));
  EXPECT_EQ(adviceStates_, std::vector<int>{static_cast<int>(kAdviceFailed)});
  EXPECT_EQ(GameMoveComment(game, MoveAt(game, 3), kCommentOpening), nullptr);
  EXPECT_EQ(game->mentorTasks, 0u);
}

TEST_F(MentorTaskTest, MateSolvingReportsToItsWindowAndEndsWithQvSolve) {
  UseFakeOwnEngine("think 9999 d8h4");
  // Fool's mate: Black mates in one.
  GameRecord* game =
      NewGame(kPlainGame, "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2");
  std::vector<int> states;
  int thinkingScore = 0;
  SolveWindow window = [&](std::uintptr_t state, const SolveNews& news) {
    states.push_back(static_cast<int>(state));
    if (state == kSolveThinking) thinkingScore = news.line.score;
  };
  ASSERT_EQ(StartMateSolving(game, window), 1);
  EXPECT_EQ(mentorStatus_, "Mentor: Solving for Mate");
  ASSERT_TRUE(RunUntil([&] { return game->mentorTasks == 0; }));
  EXPECT_EQ(states,
            (std::vector<int>{static_cast<int>(kSolveThinking), static_cast<int>(kSolveSolved)}));
  EXPECT_EQ(thinkingScore, -9999);            // Black to move: from White's view
  EXPECT_NE(game->flags & kSolvingMate, 0u);  // until the window lets go
  EndMateSolving(game, false);
  EXPECT_EQ(game->flags & kSolvingMate, 0u);
  const std::vector<std::string> sent = ReadLines(Log());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "qv_solve"), sent.end());
  EXPECT_EQ(sent.back(), "quit");
}

// Corvid350 as the mentor of a game of the user (White) against fairymax.
class MentorGameTest : public MentorTaskTest {
 protected:
  void SetUp() override {
    MentorTaskTest::SetUp();
    for (const std::string& program :
         {std::string(QV_GAMES_DIR) + "/fairymax", std::string(QV_PROGRAM_DIR) + "/Corvid350"})
      if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not there";
    fs::remove(dir_ / "Data" / "Personalities");
    fs::create_directory_symlink(fs::path(QV_SOURCE_DIR) / "data" / "Personalities",
                                 dir_ / "Data" / "Personalities");
    SetProgramFolder(QV_PROGRAM_DIR);
    SetEngineVersionSetting(2);
    SetEngineThreads(1);
    SetGameTickSource({});  // the engines think in real time
  }

  GameRecord* GameAgainstFairymax(const std::string& fen) {
    const TimeControl control = {kTimeMovesInMinutes, 300000, 40, 0};
    GameRecord* game = NewGame(kPlainGame, fen, control);
    EngineSlot& black = game->black;
    black.kind = kEnginePlayer;
    black.personality = new Personality;
    FillDefaultPersonality(*black.personality);
    black.personality->kind = kKindXboardEngine;
    SetFieldText(black.personality->engineProgram, std::string(QV_GAMES_DIR) + "/fairymax");
    // fairymax moves in about half a second; the user has all the time.
    black.timeControl = {kTimeMovesInMinutes, 20000, 40, 0};
    ResetClocks(*game);
    EXPECT_EQ(StartGameEngines(game), 1);
    return game;
  }
};

TEST_F(MentorGameTest, ThreeHintPressesEndInALegalMove) {
  GameRecord* game = GameAgainstFairymax("");
  Services().ShowMessageBox = [](const std::string&, unsigned) { return kIdYes; };
  ASSERT_EQ(RequestHint(game), 1);
  ASSERT_TRUE(RunUntil([] { return HintState() == 1; }, 10s));
  EXPECT_EQ(game->mentorTasks, 0u);
  ASSERT_EQ(RequestHint(game), 1);
  ASSERT_EQ(RequestHint(game), 1);
  ASSERT_EQ(CurrentPly(game), 1);
  // fairymax answers the move the hint played.
  ASSERT_TRUE(RunUntil([&] { return CurrentPly(game) == 2; }, 10s)) << Monitor();
}

TEST_F(MentorGameTest, AHungQueenRaisesTheAlert) {
  SetBlunderAlertOn(1);
  SetBlunderAlertThreshold(150);
  // fairymax (Black) moves first; whatever it plays, Qe4 then loses the
  // queen to the pawn on d5 or f5.
  GameRecord* game = GameAgainstFairymax("6k1/6pp/8/3p1p2/8/8/6PP/4Q1K1 b - - 0 1");
  ASSERT_TRUE(RunUntil([&] { return CurrentPly(game) == 1 && game->mentorTasks == 0; }, 15s));
  EXPECT_EQ(alerts_, 0);  // fairymax's move is checked, never alerted
  ASSERT_TRUE(HasEvaluation(MoveAt(game, 1)->tag));
  ASSERT_NO_FATAL_FAILURE(Play(game, "Qe4"));
  ASSERT_TRUE(RunUntil([&] { return alerts_ > 0; }, 15s));
  EXPECT_TRUE(pausedAtAlert_);
  EXPECT_LT(EvaluationScore(MoveAt(game, 2)->tag), EvaluationScore(MoveAt(game, 1)->tag) - 400);
}

TEST_F(MentorGameTest, AKilledMentorEndsAHint) {
  GameRecord* game = GameAgainstFairymax("");
  ASSERT_EQ(RequestHint(game), 1);
  ASSERT_NE(game->mentor.connection, nullptr);
  ASSERT_EQ(kill(game->mentor.connection->channel->pid(), SIGKILL), 0);
  ASSERT_TRUE(RunUntil([&] { return game->mentorTasks == 0; }, 10s));
  EXPECT_EQ(boxes_, std::vector<std::string>{kMentorEndedText});
  EXPECT_EQ(modal_, (std::vector<int>{0, 1}));
  EXPECT_EQ(HintState(), 0);
  // The game goes on: the next hint starts a new mentor.
  ASSERT_EQ(RequestHint(game), 1);
  ASSERT_TRUE(RunUntil([] { return HintState() == 1; }, 10s));
}

// An imported engine as the mentor: stockfish through polyglot, which sends
// its search as thinking lines and its move as "move".
TEST_F(MentorGameTest, AnImportedPolyglotMentorGivesAHint) {
  const std::string polyglot = std::string(QV_GAMES_DIR) + "/polyglot";
  const std::string stockfish = std::string(QV_GAMES_DIR) + "/stockfish";
  for (const std::string& program : {polyglot, stockfish})
    if (access(program.c_str(), X_OK) != 0) GTEST_SKIP() << program << " is not installed";
  fs::remove(dir_ / "Data" / "Personalities");
  fs::create_directories(dir_ / "Data" / "Personalities");
  UseMentorProgram(polyglot, "-noini -ec " + stockfish);
  GameRecord* game = GameAgainstFairymax("");
  ASSERT_EQ(RequestHint(game), 1);
  ASSERT_TRUE(RunUntil([] { return HintState() == 1; }, 10s)) << Monitor();
  MoveRecord hint = game->mentor.hintMove;
  CompleteMoveFlags(game->board, kWhite, &hint, 1);
  EXPECT_NE(hint.flags, kMoveNotFound);
  EXPECT_EQ(game->mentor.connection, nullptr);
}

#ifdef QV_MENTOR_BENCH
TEST(MentorBenchTest, TimesAHintAndACheckInEveryPosition) {
  const fs::path positions = fs::temp_directory_path() /
                             ("qv_mentor_bench_positions_" + std::to_string(getpid()) + ".pgn");
  std::ofstream(positions) << "% one opening\n1. e4 e5 2. Nf3 Nc6\n";
  const std::string command = std::string(QV_MENTOR_BENCH) + " --mentor Quorvane --positions '" +
                              positions.string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    output += buffer;
  const int status = pclose(pipe);
  fs::remove(positions);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Mentor Quorvane, 1 positions"), std::string::npos) << output;
  EXPECT_NE(output.find("Quick Hint:    median "), std::string::npos) << output;
  EXPECT_NE(output.find("Blunder check: median "), std::string::npos) << output;
}
#endif

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(MentorTaskTest, OpeningMoveHintsMarkTheMentorBooksMovesByClass) {
  // The mentor's book answers 1.e4 with c5 (class 3) and e5 (class 1).
  std::vector<int> slotsAsked;
  std::vector<int> linesAsked;
  Services().PickBookMoveEx = [&](int slot, const MoveRecord*, int count, bool zeroAsOne,
                                  std::vector<MoveRecord>& out) {
    slotsAsked.push_back(slot);
    linesAsked.push_back(count);
    EXPECT_TRUE(zeroAsOne);  // every book move, weighed or not
    GameRecord* game = CurrentGame();
    for (const auto& [text, weightClass] : {std::pair{"c7c5", 3}, std::pair{"e7e5", 1}}) {
      MoveRecord move;
      EXPECT_TRUE(LegalMoveFromText(move, text, game->board, game->sideToMove));
      move.tag = weightClass;
      out.push_back(move);
    }
    return true;
  };
  int hintSide = kBlack;
  TheMentorServices().openingHintsSide = [&] { return hintSide; };
  GameRecord* game = NewGame();
  Add(game, "e4");

  const int c7 = SquareOf(1, 2), c5 = SquareOf(3, 2), e7 = SquareOf(1, 4), e5 = SquareOf(3, 4);
  marks_[e7] = 0x400;  // a hint's mark beside them stays
  CollectBookMoveArrows();
  EXPECT_EQ(slotsAsked, std::vector<int>{4});
  EXPECT_EQ(linesAsked, std::vector<int>{1});
  EXPECT_EQ(marks_[c7], 0x40u << 3);
  EXPECT_EQ(marks_[e7], 0x400u | (0x40u << 1));

  // Pointing at an origin shows its destinations; leaving takes them off.
  ShowBookMoveArrows(c7, true);
  EXPECT_EQ(marks_[c5], 0x40u << 3);
  EXPECT_EQ(marks_[e5], 0u);
  ShowBookMoveArrows(0, false);  // the last square shown
  EXPECT_EQ(marks_[c5], 0u);

  // Hints set for the other side mark nothing.
  marks_.clear();
  hintSide = kWhite;
  CollectBookMoveArrows();
  EXPECT_EQ(marks_[c7], 0u);
  ShowBookMoveArrows(c7, true);
  EXPECT_EQ(marks_[c5], 0u);
}

}  // namespace
}  // namespace qv
