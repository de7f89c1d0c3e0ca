#include "game/engine_connection.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/engine_answer.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using K = EngineLineKind;

TEST(ParseCoordMove, ReadsProtocolMoveForms) {
  struct Case {
    const char* text;
    bool white;
    const char* expect;  // nullptr: not a move
  };
  const Case cases[] = {
      {"e2e4", true, "e2e4"},     {"e2-e4", true, "e2e4"},    {"e2xe4", true, "e2e4"},
      {"E2Xe4", true, "e2e4"},    {"e7e8q", true, "e7e8q"},   {"e7e8=Q", true, "e7e8q"},
      {"a2a1/n", false, "a2a1n"}, {"b7b8(r)", true, "b7b8r"}, {"c7c8\\B", true, "c7c8b"},
      {"e7e8k", true, "e7e8"},    {"O-O", false, "e8g8"},     {"o-o", true, "e1g1"},
      {"0-0-0", true, "e1c1"},    {"O-O-O", false, "e8c8"},   {"i2i4", true, nullptr},
      {"e9e4", true, nullptr},    {"e2", true, nullptr},      {"", true, nullptr},
      {"Nf3", true, nullptr},     {"O-O+", true, nullptr},
  };
  for (const auto& c : cases) {
    CoordMove m;
    const bool ok = ParseCoordMove(m, c.text, c.white);
    EXPECT_EQ(ok, c.expect != nullptr) << c.text;
    if (ok && c.expect) {
      EXPECT_EQ(FormatCoordMove(m), c.expect) << c.text;
    }
  }
}

TEST(ClassifyEngineLine, TableOfLines) {
  struct Case {
    const char* line;
    int side;
    K kind;
    const char* detail;  // move text, pv, stats move, label or argument
  };
  const Case cases[] = {
      {"move e2e4", 0, K::kMove, "e2e4"},
      {"MOVE e7e5", 1, K::kMove, "e7e5"},
      {"\a\amove O-O", 1, K::kMove, "e8g8"},
      {"move O-O", 0, K::kMove, "e1g1"},
      {"1. ... d7d5", 1, K::kMove, "d7d5"},
      {"1. e2e4", 0, K::kText, ""},
      {"My move is : d7d5", 1, K::kText, ""},
      {"9 35 120 800 e2e4 e7e5", 0, K::kThinking, "e2e4 e7e5"},
      {" 6      2       12     218182 c7c5 d2d3", 1, K::kThinking, "c7c5 d2d3"},
      {"9. 35 120 800 e2e4", 0, K::kThinking, "9."},
      {"12008 -19 738 12423426 Nf6 e5 Nd5", 0, K::kThinking, "Nf6 e5 Nd5"},
      {"9 35 120 800", 0, K::kText, ""},
      {"stat01: 120 800 9 12 30 Nf3", 2, K::kStats, "Nf3"},
      {"stat01: 120 800 9 12 30", 2, K::kStats, ""},
      {"stat01: 120 800 9", 2, K::kText, ""},
      {"resign", 0, K::kResign, ""},
      {"  resign ", 1, K::kResign, ""},
      {"Error (unknown command): resign", 0, K::kError, "resign"},
      {"tellics say I never resign", 0, K::kText, ""},
      {"0-1 {White resigns}", 1, K::kText, ""},
      {"offer draw", 1, K::kOfferDraw, ""},
      {"tellopponent shall we offer draw?", 1, K::kText, ""},
      {"Illegal move: e2e5", 0, K::kIllegalMove, "e2e5"},
      {"Illegal move (no piece): h3h4", 0, K::kIllegalMove, "h3h4"},
      {"Error (ambiguous move): Nd2", 0, K::kError, "Nd2"},
      // Engines without our extensions reject them: only a log line.
      {"Error (unknown command): qv_parm", 0, K::kText, ""},
      {"Illegal move: qv_parm default", 0, K::kText, ""},
      {"Invalid move: qv_parm opk=123", 0, K::kText, ""},
      {"Hint: e2e4", 0, K::kHint, "e2e4"},
      {"qv_solve", 2, K::kSolveDone, ""},
      {"qv_solve done", 2, K::kSolveDone, ""},
      {"# times @ 1929338868", 0, K::kText, ""},
      {"feature done=1", 0, K::kText, ""},
  };
  for (const auto& c : cases) {
    const EngineOutput out = ClassifyEngineLine(c.line, c.side, nullptr);
    EXPECT_EQ(static_cast<int>(out.kind), static_cast<int>(c.kind)) << c.line;
    std::string detail;
    switch (out.kind) {
      case K::kMove:
        detail = FormatCoordMove(out.move);
        break;
      case K::kThinking:
        detail = out.thinking.label.empty() ? out.thinking.pv : out.thinking.label;
        break;
      case K::kStats:
        detail = out.stats.moveText;
        break;
      default:
        detail = out.argument;
    }
    EXPECT_EQ(detail, c.detail) << c.line;
  }

  for (const char* refusal : {"Error (unknown command): qv_parm", "Illegal move: qv_parm default",
                              "Invalid move: qv_parm opk=123", "Unknown command: qv_solve",
                              // Engines that take the side to play from "go" alone.
                              "Command 'white' is currently not supported.",
                              "Command 'black' is currently not supported.",
                              "Error (unknown command): white", "Illegal move: black"}) {
    EXPECT_TRUE(ClassifyEngineLine(refusal, 0, nullptr).logOnly) << refusal;
  }
  for (const char* answer :
       {"Error (unknown command): resign", "Error (unknown command): whitespace",
        "Command 'new' is currently not supported."}) {
    EXPECT_FALSE(ClassifyEngineLine(answer, 0, nullptr).logOnly) << answer;
  }

  const auto t = ClassifyEngineLine("9. 35 120 800 e2e4", 0, nullptr).thinking;
  EXPECT_EQ(t.ply, 9);
  EXPECT_EQ(t.score, 35);
  EXPECT_EQ(t.time, 120);
  EXPECT_EQ(t.nodes, 800u);
  EXPECT_EQ(t.pv, "e2e4");
  const auto s = ClassifyEngineLine("stat01: 120 800 9 12 30 Nf3", 2, nullptr).stats;
  EXPECT_EQ(s.time, 120);
  EXPECT_EQ(s.nodes, 800u);
  EXPECT_EQ(s.ply, 9);
  EXPECT_EQ(s.movesLeft, 12);
  EXPECT_EQ(s.totalMoves, 30);
}

TEST(ClassifyEngineLine, UnreadableMovesUseTheFallbackOrAreOnlyLogged) {
  const FallbackMoveReader san = [](CoordMove& out, std::string_view text, bool white) {
    if (text != "Nf3" || !white) return false;
    out = {'g', '1', 'f', '3', 0};
    return true;
  };
  EngineOutput out = ClassifyEngineLine("move Nf3", 0, san);
  EXPECT_EQ(out.kind, K::kMove);
  EXPECT_EQ(FormatCoordMove(out.move), "g1f3");
  out = ClassifyEngineLine("move Nf6", 1, san);
  EXPECT_TRUE(out.unreadableMove);

  std::vector<EngineOutput> seen;
  EngineConnection c;
  c.output = [&](const EngineSettings&, const EngineOutput& o) { seen.push_back(o); };
  c.fallback = san;
  c.settings.side = kEngineBlack;
  ParseEngineLine("\amove Nf6", &c);
  ASSERT_EQ(seen.size(), 1u);  // the log line only
  EXPECT_EQ(seen[0].kind, K::kLog);
  EXPECT_EQ(seen[0].text, std::string("-> move Nf6 <- ") + kUnreadableMoveText + "\r\n");
  seen.clear();
  ParseEngineLine("move e7e5", &c);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, K::kMove);
  EXPECT_EQ(seen[1].text, "-> move e7e5\r\n");
}

// A connection without a process: the writers' lines show in its log.
struct LoggedConnection {
  EngineConnection c;
  std::vector<std::string> sent;
  explicit LoggedConnection(int side = kEngineWhite) {
    c.settings.side = side;
    c.output = [this](const EngineSettings&, const EngineOutput& o) {
      if (o.kind == K::kLog && o.text.rfind("<- ", 0) == 0)
        sent.push_back(o.text.substr(3, o.text.size() - 5));
    };
  }
  std::vector<std::string> Take() { return std::exchange(sent, {}); }
};

// A thinking line's variation ends before the first word that is not a move:
// an outside engine's remarks (the "info string" text an adapter passes on in
// the form of a thinking line, a book comment) carry no moves, while move
// numbers and the usual notations go through.
TEST(ClassifyEngineLine, VariationStopsAtTheFirstWordThatIsNoMove) {
  const struct {
    const char* line;
    const char* pv;
  } cases[] = {
      {"1 +0 0 0 NNUE evaluation using nn-ad9b42354671.nnue enabled", ""},
      {"12 31 150 1000 info string hash full", ""},
      {"8 -23 2 6791 c5 Nf3 d6 Nc3 Nf6 d4 cxd4 Nxd4", "c5 Nf3 d6 Nc3 Nf6 d4 cxd4 Nxd4"},
      {"11 -29 9 44473 c5 Nf3 d6 Bb5+ Bd7 Bxd7+ Qxd7 O-O g6",
       "c5 Nf3 d6 Bb5+ Bd7 Bxd7+ Qxd7 O-O g6"},
      {"5 13 4 47873 b8c6 b1c3 g8f6 d2d4 d7d5", "b8c6 b1c3 g8f6 d2d4 d7d5"},
      {"9 40 20 5000 1. e4 e5 2. Nf3 Nc6 <HT>", "1. e4 e5 2. Nf3 Nc6"},
      {"9 40 20 5000 12... Rxe1+ 13. Kxe1", "12... Rxe1+ 13. Kxe1"},
      {"0 0 0 0  (e7-e5  c7-c5  e7-e6, book1)", ""},
      {"6 20 5 900 e2-e4 Ng8-f6 e4xd5 a7a8q b2b1=N c7c8(Q) O-O-O# P@f7 then",
       "e2-e4 Ng8-f6 e4xd5 a7a8q b2b1=N c7c8(Q) O-O-O# P@f7"},
      {"6 20 5 900 e4 e5 Not Nf3", "e4 e5"},
      {"6 20 5 900 e4 i9 e5", "e4"},
      {"6 20 5 900 e4 e5 2.", "e4 e5"},
  };
  for (const auto& c : cases) {
    const EngineOutput out = ClassifyEngineLine(c.line, kEngineWhite, nullptr);
    EXPECT_EQ(static_cast<int>(out.kind), static_cast<int>(K::kThinking)) << c.line;
    EXPECT_EQ(out.thinking.pv, c.pv) << c.line;
    EXPECT_EQ(out.text, c.line);  // the monitor still shows the whole line
  }
  for (const char* word : {"Be", "e9", "Kxe", "e4e", "N@", "0-0-0-0", "-", "", "a9a8", "Nf3)"})
    EXPECT_FALSE(IsMoveWord(word)) << word;
}

TEST(EngineWriters, LinesAndModeFlags) {
  using V = std::vector<std::string>;
  LoggedConnection l;
  EngineConnection* c = &l.c;
  SendEngineLevel(c, 40, 300, 0, 1800);
  SendEngineLevel(c, 0, 90, 0, 1800);
  SendEngineLevel(c, 0, 400, 0, 0);
  SendEngineLevel(c, 0, 305, 2, 0);
  EXPECT_EQ(l.Take(),
            (V{"level 40 5 0 0 30 0", "level 0 1:30 0", "level 0 6:40 0", "level 0 5:5 2"}));

  SendEngineGo(c, 1000, 2000, 0, true);  // not in force mode: nothing
  EXPECT_TRUE(l.Take().empty());
  SendEngineNew(c);
  SendEngineForce(c);
  EXPECT_TRUE(IsEngineForced(c));
  SendEngineGo(c, 1000, 2000, 0, true);
  EXPECT_FALSE(IsEngineForced(c));
  EXPECT_EQ(l.Take(), (V{"new", "force", "white", "time 1000", "otim 2000", "go"}));

  LoggedConnection b(kEngineBlack);
  SendEngineForce(&b.c);
  SendEngineGo(&b.c, 1000, 2000, 1, true);
  LoggedConnection m(kEngineMentor);
  SendEngineForce(&m.c);
  SendEngineGo(&m.c, 1000, 2000, 1, false);
  SendEngineForce(&m.c);
  SendEngineGo(&m.c, 1000, 2000, 1, true);
  EXPECT_EQ(b.Take(), (V{"force", "black", "time 2000", "otim 1000", "go"}));
  EXPECT_EQ(m.Take(),
            (V{"force", "black", "go", "force", "black", "time 2000", "otim 1000", "go"}));

  SendEngineAnalyze(c, true, 1);
  EXPECT_TRUE(IsEngineAnalyzing(c));
  SendEngineAnalyze(c, true, 3);
  SendEngineAnalyze(c, false, 3);
  EXPECT_FALSE(IsEngineAnalyzing(c));
  SendEngineMove(c, {'e', '7', 'e', '8', 1});
  SendEngineSetboard(c, "8/8/8/8/8/8/8/K6k w - - 0 1");
  SendEngineSt(c, 0);
  SendEngineSt(c, 5);
  SendEngineResult(c, "1-0", "{White mates}");
  SendEngineMoveNow(c);
  SendEngineHard(c, false);
  SendEnginePost(c, false);
  EXPECT_EQ(l.Take(),
            (V{"analyze", "analyze 3", "exit", "e7e8q", "setboard 8/8/8/8/8/8/8/K6k w - - 0 1",
               "st 5", "result 1-0 {White mates}", "?", "easy", "nopost"}));
  PauseEngine(c);
  SendEngineStatusRequest(c);  // suspended: no "."
  ResumeEngine(c);
  SendEngineStatusRequest(c);
  EXPECT_EQ(l.Take(), (V{"force", "."}));
  SendEngineLine(nullptr, "x");
  SendEngineLine(c, "");
  EXPECT_TRUE(l.Take().empty());
}

TEST(EngineArguments, ThreadsOnlyForOurOwnEngineAsASeparateArgument) {
  using V = std::vector<std::string>;
  EXPECT_EQ(BuildEngineArguments("/opt/qv/Corvid350", "", 2, 2), (V{"-t2"}));
  EXPECT_EQ(BuildEngineArguments("C:\\qv\\Corvid350_64.exe", "-x", 3, 3), (V{"-x", "-t3"}));
  EXPECT_EQ(BuildEngineArguments("/opt/qv/Corvid333", "", 1, 2), V{});
  EXPECT_EQ(BuildEngineArguments("/opt/qv/Corvid350", "", 2, 0), V{});
  EXPECT_EQ(BuildEngineArguments("/usr/games/gnuchess", "-x", 2, 2), (V{"-x"}));
  EXPECT_EQ(BuildEngineArguments("/usr/games/fairymax", "8 fmax.ini", 2, 2), (V{"8", "fmax.ini"}));
  EXPECT_FALSE(IsOwnEngineProgram("/opt/Corvid350x"));

  EXPECT_EQ(EngineTimeCentiseconds(60000), 5700);
  EXPECT_EQ(EngineTimeCentiseconds(3100), kMinEngineTimeCs);
  EXPECT_EQ(EngineTimeCentiseconds(2000), kMinEngineTimeCs);
  EXPECT_EQ(EngineTimeCentiseconds(0), kMinEngineTimeCs);
}

// Real engines through the whole lower half: channel, connection, queue.
class RealEngine : public ::testing::Test {
 protected:
  void SetUp() override { CreateEngineAnswerQueue(); }
  void TearDown() override {
    CloseEngineConnection(engine_);
    DestroyEngineAnswerQueue();
  }

  bool Open(const std::string& program, std::vector<std::string> args, int side) {
    const std::string path = std::string(QV_GAMES_DIR) + "/" + program;
    if (!std::filesystem::exists(path)) return false;
    EngineSettings s;
    s.name = s.executable = path;
    s.arguments = std::move(args);
    s.side = side;
    s.guid[0] = 7;
    engine_ = OpenEngineConnection(
        s,
        [this](const EngineSettings& settings, const EngineOutput& out) {
          if (out.kind == K::kLog) {
            std::lock_guard lock(logMutex_);
            log_.push_back(out.text);
            return;
          }
          EngineAnswer a;
          a.guid = settings.guid;
          a.side = settings.side;
          a.output = out;
          QueueEngineAnswer(std::move(a));
        },
        nullptr, 0);
    return engine_ != nullptr;
  }

  // Waits for an answer of the kind; send a harmless line now and then, for
  // engines that act on their input only when more of it arrives.
  std::optional<EngineAnswer> WaitFor(K kind, std::chrono::milliseconds timeout, bool nudge,
                                      std::vector<EngineAnswer>* others = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto nextNudge = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < deadline) {
      while (auto a = TakeEngineAnswer()) {
        if (a->output.kind == kind) return a;
        if (others) others->push_back(std::move(*a));
      }
      if (nudge && std::chrono::steady_clock::now() > nextNudge) {
        SendEnginePost(engine_.get(), true);
        nextNudge += 300ms;
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

  // Sets up 1. e4 and lets the engine play Black's reply.
  std::optional<EngineAnswer> AskBlacksReplyToE4(bool nudge, std::chrono::milliseconds timeout,
                                                 std::vector<EngineAnswer>* others) {
    EngineConnection* c = engine_.get();
    SendEngineXboard(c);
    SendEnginePost(c, true);
    SendEngineNew(c);
    SendEngineLevel(c, 40, 60, 0, 0);
    SendEngineForce(c);
    SendEngineMove(c, {'e', '2', 'e', '4', 0});
    SendEngineGo(c, 100, 100, 1, true);
    return WaitFor(K::kMove, timeout, nudge, others);
  }

  void PlaysBlacksReplyToE4(bool nudge, bool mayLoseLines = false) {
    std::vector<EngineAnswer> others;
    // Generous: a loaded machine (the whole suite runs in parallel) slows gnuchess down a lot.
    auto move = AskBlacksReplyToE4(nudge, 60s, &others);
    ASSERT_TRUE(move.has_value());
    CheckBlacksReply(move, others, mayLoseLines);
  }

  // mayLoseLines: the engine is known to drop input now and then (gnuchess
  // sometimes misses "e2e4" and plays for White); the move must still come
  // back through the queue with the slot's side and game.
  void CheckBlacksReply(const std::optional<EngineAnswer>& move,
                        const std::vector<EngineAnswer>& others, bool mayLoseLines = false) {
    ASSERT_TRUE(move.has_value());
    EXPECT_EQ(move->side, kEngineBlack);
    EXPECT_EQ(move->guid[0], 7);
    const CoordMove& m = move->output.move;
    if (!mayLoseLines) {
      EXPECT_TRUE(m.fromRank == '7' || m.fromRank == '8') << FormatCoordMove(m);
    }
    EXPECT_NE(FormatCoordMove(m).substr(0, 2), FormatCoordMove(m).substr(2, 2));
    for (const auto& a : others) {
      EXPECT_NE(a.output.kind, K::kError) << a.output.text;
      EXPECT_NE(a.output.kind, K::kIllegalMove) << a.output.text;
      EXPECT_NE(a.output.kind, K::kResign) << a.output.text;
    }
    RefusalOfOurOwnLineIsOnlyLogged();
  }

  // A line of our own engine's, unknown to these engines: their refusal is in
  // the log, never in the queue. It is sent once the engine has moved: at
  // start-up fairymax now and then takes an unknown line as a reason to stop
  // reading its input.
  void RefusalOfOurOwnLineIsOnlyLogged() {
    SendEngineLine(engine_.get(), "qv_parm default");
    const auto logged = [this] {
      std::lock_guard lock(logMutex_);
      for (const auto& l : log_)
        if (l.rfind("-> ", 0) == 0 && l.find("qv_parm") != std::string::npos) return true;
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!logged() && std::chrono::steady_clock::now() < deadline) {
      while (auto a = TakeEngineAnswer())
        EXPECT_EQ(a->output.text.find("qv_parm"), std::string::npos) << a->output.text;
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(logged());
    while (auto a = TakeEngineAnswer())
      EXPECT_EQ(a->output.text.find("qv_parm"), std::string::npos) << a->output.text;
  }

  std::unique_ptr<EngineConnection> engine_;
  std::mutex logMutex_;
  std::vector<std::string> log_;
};

TEST_F(RealEngine, FairymaxAnswersAMove) {
  if (!Open("fairymax", {}, kEngineBlack)) GTEST_SKIP() << "fairymax is not installed";
  PlaysBlacksReplyToE4(false);
}

TEST_F(RealEngine, GnuchessAnswersAMove) {
  if (!Open("gnuchess", {"-x"}, kEngineBlack)) GTEST_SKIP() << "gnuchess is not installed";
  // Now and then gnuchess takes no notice of "go" at all, however long it is
  // given and however often it is nudged; that is the engine, not the layer.
  // It gets one fresh start before the move is required.
  std::vector<EngineAnswer> others;
  if (auto move = AskBlacksReplyToE4(true, 30s, &others)) {
    CheckBlacksReply(move, others, true);
    return;
  }
  CloseEngineConnection(engine_);
  while (TakeEngineAnswer()) {
  }
  ASSERT_TRUE(Open("gnuchess", {"-x"}, kEngineBlack));
  PlaysBlacksReplyToE4(true, true);
}

TEST_F(RealEngine, DeathIsReportedThroughTheQueue) {
  if (!Open("fairymax", {}, kEngineWhite)) GTEST_SKIP() << "fairymax is not installed";
  SendEngineXboard(engine_.get());
  const pid_t pid = engine_->channel->pid();
  ::kill(pid, SIGKILL);
  auto ended = WaitFor(K::kEnded, 2s, false);
  ASSERT_TRUE(ended.has_value());
  EXPECT_TRUE(ended->output.end.exit.reaped);
  EXPECT_EQ(ended->output.text, "pipeComm: Pipe Closed!");
  SendEngineNew(engine_.get());  // writing to the dead engine is harmless
}

TEST_F(RealEngine, QuitLeavesNoZombie) {
  if (!Open("fairymax", {}, kEngineWhite)) GTEST_SKIP() << "fairymax is not installed";
  SendEngineXboard(engine_.get());
  EXPECT_EQ(LiveEngineCount(), 1);
  // Once it has started up (it greets "xboard"), the engine ends on "quit" by itself.
  ASSERT_TRUE(WaitFor(K::kText, 10s, false).has_value());
  const pid_t pid = engine_->channel->pid();
  const auto t0 = std::chrono::steady_clock::now();
  CloseEngineConnection(engine_);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(kPipeQuitGraceMs));
  EXPECT_EQ(engine_, nullptr);
  EXPECT_EQ(LiveEngineCount(), 0);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)));
}

TEST_F(RealEngine, StartFailureIsLoggedAndAnswersNull) {
  EngineSettings s;
  s.executable = "/nonexistent/Corvid350";
  s.arguments = {"-t2"};
  std::vector<std::string> logs;
  auto c = OpenEngineConnection(
      s, [&](const EngineSettings&, const EngineOutput& o) { logs.push_back(o.text); }, nullptr, 0);
  EXPECT_EQ(c, nullptr);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0],
            "pipeComm: File Not Found!\nwinBoard: Engine Creation Failed! "
            "(/nonexistent/Corvid350 -t2)\n");
  EXPECT_EQ(OpenEngineConnection(s, nullptr, nullptr, 0), nullptr);
}

}  // namespace
}  // namespace qv
