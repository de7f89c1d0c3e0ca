// Two copies of LAN play (netplay_driver) in two hosts of the namespace lab,
// each with its own user folder, play whole games over the real LAN
// library: a game per flow, a client frozen past its time, the link cut and
// a copy killed and started again, and a third copy forging frames. Every
// run is under a watchdog and ends by itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/net_lab.h"

namespace qv {
namespace {

std::vector<std::string> Lines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(output.substr(start, end - start));
  return lines;
}

// The last line that starts with prefix, "" none.
std::string LastLine(const std::string& output, const std::string& prefix) {
  std::string found;
  for (const std::string& line : Lines(output))
    if (line.rfind(prefix, 0) == 0) found = line;
  return found;
}

// The last "fen" line without its count of refused frames.
std::string Board(const std::string& output) {
  const std::string line = LastLine(output, "fen ");
  return line.substr(0, line.find(" refused"));
}

bool Has(const std::string& output, const std::string& prefix) {
  return !LastLine(output, prefix).empty();
}

class NetPlayLab : public ::testing::Test {
 protected:
  NetPlayLab() {
    char folder[] = "/tmp/qvnetplay-XXXXXX";
    if (::mkdtemp(folder) != nullptr) folder_ = folder;
  }
  ~NetPlayLab() override {
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = folder_ + "/" + name + ".script";
    std::ofstream(path) << text;
    return path;
  }
  std::string User(const std::string& name) const { return folder_ + "/" + name; }
  // Runs the scripts, one host each (two drivers in one host run one after
  // the other through a shell).
  test::NetLabResult Run(const std::vector<test::NetLabRun>& runs, int seconds = 120,
                         const test::NetLabOptions* given = nullptr) {
    test::NetLabOptions options = given != nullptr ? *given : test::NetLabOptions{};
    options.hosts = 0;
    for (const auto& run : runs)
      options.hosts = std::max(options.hosts, run.host + 1);
    options.hosts = std::max(options.hosts, 2);
    options.timeoutSeconds = seconds;
    return test::RunNetLab(options, runs);
  }
  // Runs the drivers and expects every one to end with exit code 0. Skips a
  // lab that cannot be built here; a time-out is a fatal failure. Callers
  // return when IsSkipped() or HasFatalFailure().
  void RunToTheEnd(test::NetLabResult* result, const std::vector<test::NetLabRun>& runs,
                   int seconds = 120) {
    *result = Run(runs, seconds);
    if (!result->ran) GTEST_SKIP() << result->whyNot;
    std::string outputs;
    for (const std::string& output : result->outputs)
      outputs += output;
    ASSERT_FALSE(result->timedOut) << outputs << result->labLog;
    ASSERT_EQ(result->exitCodes.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i)
      EXPECT_EQ(result->exitCodes[i], 0) << result->outputs[i];
  }
  test::NetLabRun Driver(int host, const std::string& user, const std::string& script) {
    return {host, {QV_NETPLAY_DRIVER, User(user), script}};
  }

  // Runs Ann (host, White), Bo and the late watcher Cy; every run ends
  // cleanly and all three boards end on the players' game at lastPly. The
  // caller skips a lab that could not be built and stops on a time-out.
  test::NetLabResult RunWithLateWatcher(const std::string& ann, const std::string& bo,
                                        const std::string& cy, int lastPly) {
    const test::NetLabResult result =
        Run({Driver(0, "ann", ann), Driver(1, "bo", bo), Driver(2, "cy", cy)});
    if (!result.ran) return result;
    if (result.timedOut) {
      ADD_FAILURE() << "timed out\n"
                    << result.outputs[0] << result.outputs[1] << result.outputs[2] << result.labLog;
      return result;
    }
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(result.exitCodes[i], 0) << result.outputs[i];
    const std::string& a = result.outputs[0];
    const std::string& c = result.outputs[2];
    EXPECT_NE(Board(a).find("ply " + std::to_string(lastPly) + " result 0"), std::string::npos)
        << a;
    EXPECT_EQ(Board(a), Board(result.outputs[1])) << a << result.outputs[1];
    EXPECT_EQ(Board(c), Board(a)) << c << a;
    return result;
  }

  // Runs Ann (host, White) and Bo with the moves before the cut and after
  // the resumed start; each answers the wait prompt and waits for the second
  // game, the resumed one. Both must end at ply 6 on one board.
  void ExpectLinkCutResumed(const std::string& annMoves, const std::string& boMoves) {
    const std::string ann = Script("ann", "enter Ann\nuntil player new Bo\ncreate 4 5 3\ngame 1\n" +
                                              annMoves + "fen\nwait 3000\nexit\n");
    const std::string bo = Script("bo", "enter Bo\nuntil session Ann\njoin Ann\ngame 1\n" +
                                            boMoves + "fen\nwait 3000\nexit\n");
    const test::NetLabResult result = Run({Driver(0, "ann", ann), Driver(1, "bo", bo)}, 260);
    if (!result.ran) GTEST_SKIP() << result.whyNot;
    ASSERT_FALSE(result.timedOut) << result.outputs[0] << result.outputs[1] << result.labLog;
    EXPECT_EQ(result.exitCodes[0], 0) << result.outputs[0] << result.labLog;
    EXPECT_EQ(result.exitCodes[1], 0) << result.outputs[1] << result.labLog;
    const std::string& a = result.outputs[0];
    const std::string& b = result.outputs[1];
    EXPECT_NE(Board(a).find("ply 6 result 0"), std::string::npos) << a;
    EXPECT_EQ(Board(a), Board(b)) << a << b;
    // Nobody scored the stored game meanwhile: no result box on either.
    for (const std::string* out : {&a, &b})
      EXPECT_FALSE(Has(*out, "result ")) << *out;
  }

  std::string folder_;
};

// The game between Ann (host, White) and Bo: moves both ways, a takeback
// asked and granted, a draw offered and declined, the same offer refused
// until three more own moves, then Bo resigns; the rematch both ask for
// starts once, with the colours swapped, and ends in a draw agreed.
TEST_F(NetPlayLab, AGameWithEveryFlowEndsTheSameOnBothAndInBothHistories) {
  test::NetLabWatchdog watchdog(170);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
until player new Bo
create 4 5 3
game 1
move e2e4
ply 2
move g1f3
takeback
until Take back accepted.
ply 2
move d2d4
ply 4
draw
until Draw rejected.
draw
move b1c3
ply 6
move f1c4
ply 8
move c1e3
ply 10
draw
over
rematch
game 2
ply 1
draw
over
fen
history
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
move e7e5
until question takeback
answer takeback yes
move b8c6
ply 2
ply 3
move b8c6
until question draw
answer draw no
ply 5
move g8f6
ply 7
move f8c5
ply 9
move d7d6
next question draw
answer draw no
resign
over
rematch
game 2
move d2d4
next question draw
answer draw yes
over
fen
history
exit
)");
  test::NetLabResult result;
  RunToTheEnd(&result, {Driver(0, "ann", ann), Driver(1, "bo", bo)});
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string& b = result.outputs[1];
  EXPECT_EQ(Board(a), Board(b)) << a << b;
  // Having granted the takeback, Bo could not move until it was done.
  EXPECT_TRUE(Has(b, "refused b8c6")) << b;
  EXPECT_NE(Board(a).find("result 9"), std::string::npos) << a;
  // Both histories hold both games with the same results.
  for (const std::string* out : {&a, &b}) {
    EXPECT_TRUE(Has(*out, "history [Result \"1-0\"]")) << *out;
    EXPECT_TRUE(Has(*out, "history [Result \"1/2-1/2\"]")) << *out;
  }
}

// A rated hourglass game of 6 seconds: Bo freezes (SIGSTOP) on his move.
// Ann, the host, flags him by her own clock while he is stopped, and he
// hears of his loss when he wakes.
TEST_F(NetPlayLab, AClientStoppedPastItsTimeLosesOnTimeAtTheHost) {
  test::NetLabWatchdog watchdog(170);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
until player new Bo
create 288 6 0
game 1
move e2e4
ply 2
move g1f3
over
fen
wait 12000
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
move e7e5
ply 3
stop 11
over
fen
exit
)");
  test::NetLabResult result;
  RunToTheEnd(&result, {Driver(0, "ann", ann), Driver(1, "bo", bo)});
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string& b = result.outputs[1];
  // Black lost on time (13) on both, at the same position.
  EXPECT_NE(Board(a).find("result 13"), std::string::npos) << a;
  EXPECT_EQ(Board(a), Board(b)) << a << b;
  // Bo learnt it only after waking: his board's end came after "woken".
  const std::vector<std::string> lines = Lines(b);
  int woken = -1, lost = -1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (lines[static_cast<std::size_t>(i)] == "woken") woken = i;
    if (lost < 0 && lines[static_cast<std::size_t>(i)].find("result 13") != std::string::npos)
      lost = i;
  }
  EXPECT_GT(lost, woken) << b;
}

// Bo's copy is killed after Ann's move reached it and started again on the
// same folder: it finds the running game there, both ask each other back,
// Ann makes the session again and both replay the game to one position;
// then they play on.
TEST_F(NetPlayLab, ACopyKilledAndStartedAgainResumesItsGameToOneBoard) {
  test::NetLabWatchdog watchdog(230);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
until player new Bo
create 4 5 3
game 1
move e2e4
ply 2
move g1f3
ply 4
move f1c4
within 90 box The connection between you
prompt yes
game 2
ply 6
move d2d3
ply 7
fen
wait 3000
exit
)");
  const std::string bo1 = Script("bo1", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
move e7e5
ply 3
move b8c6
ply 5
crash
)");
  const std::string bo2 = Script("bo2", R"(enter Bo
until stored game against Ann
within 120 box You have an unfinished game against Ann
prompt ok
game 1
ply 5
move g8f6
ply 6
ply 7
fen
exit
)");
  const std::string driver = QV_NETPLAY_DRIVER;
  const std::string twice =
      driver + " " + User("bo") + " " + bo1 + "; " + driver + " " + User("bo") + " " + bo2;
  test::NetLabResult result;
  RunToTheEnd(&result, {Driver(0, "ann", ann), {1, {"/bin/sh", "-c", twice}}}, 200);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string& b = result.outputs[1];
  EXPECT_NE(Board(a).find("ply 7 result 0"), std::string::npos) << a;
  EXPECT_EQ(Board(a), Board(b)) << a << b;
}

// Bo's link goes down mid-game for longer than the session bears it, once
// after a White move and once after a Black one. Both sides store the game
// and wait for each other; when the link is back they meet in the lobby, Ann
// makes the session again, both replay the game to one position, and they
// play it on to the same board. Nobody scored the game meanwhile.
// Bo's link goes down mid-game for longer than the session bears it. Both
// sides store the game and wait for each other; when the link is back they
// meet in the lobby, Ann makes the session again, both replay the game to one
// position and play it on. Here White's second move reached Bo before the
// cut: Bo is to move when they meet again.
TEST_F(NetPlayLab, ALinkCutAfterAWhitePlyIsResumedToOneBoard) {
  test::NetLabWatchdog watchdog(290);
  ASSERT_FALSE(folder_.empty());
  ExpectLinkCutResumed(
      "move e2e4\nply 2\nmove g1f3\nply 3\n"
      "within 120 box The connection between you\nprompt yes\ngame 2 120\n"
      "ply 4\nmove f1c4\nply 5\nply 6\n",
      "ply 1\nmove e7e5\nply 3\nunplug 75000\n"
      "until box The connection between you\nprompt yes\ngame 2 120\n"
      "ply 3\nmove b8c6\nply 5\nmove g8f6\nply 6\n");
}

// The same after Black's second move reached Ann: Ann is to move.
TEST_F(NetPlayLab, ALinkCutAfterABlackPlyIsResumedToOneBoard) {
  test::NetLabWatchdog watchdog(290);
  ASSERT_FALSE(folder_.empty());
  ExpectLinkCutResumed(
      "move e2e4\nply 2\nmove g1f3\nply 4\n"
      "within 120 box The connection between you\nprompt yes\ngame 2 120\n"
      "ply 4\nmove f1c4\nply 5\nply 6\n",
      "ply 1\nmove e7e5\nply 3\nmove b8c6\nwait 1500\nunplug 75000\n"
      "until box The connection between you\nprompt yes\ngame 2 120\n"
      "ply 5\nmove g8f6\nply 6\n");
}

// Bo's copy forges frames to the game as another program could: a move of
// the colour not to move, his own last move replayed, and commands only the
// host may send or that do not exist (a resignation for White, a draw
// accepted, a negative and an unknown code). The host refuses each of them,
// nothing changes, and the game goes on. (The session's decoders refuse a
// watcher's commands, see NetMenuPair.ForgedMoves...).
TEST_F(NetPlayLab, ForgedMovesAndCommandsChangeNothingAndTheGameGoesOn) {
  test::NetLabWatchdog watchdog(170);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
until player new Bo
create 4 5 3
game 1
move e2e4
ply 2
wait 3000
move g1f3
ply 4
fen
wait 2000
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
move e7e5
forge move d2d4 2
forge move e7e5 1
forge command 2 16
forge command 11 16
forge command -1 16
forge command 40 32
ply 3
move b8c6
ply 4
fen
wait 2000
exit
)");
  test::NetLabResult result;
  RunToTheEnd(&result, {Driver(0, "ann", ann), Driver(1, "bo", bo)});
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string& b = result.outputs[1];
  EXPECT_EQ(Board(a), Board(b)) << a << b;
  EXPECT_NE(Board(a).find("ply 4 result 0"), std::string::npos) << a;
  EXPECT_NE(LastLine(a, "fen ").find("refused 6"), std::string::npos) << a;
  EXPECT_FALSE(Has(a, "result ")) << a;
  EXPECT_FALSE(Has(a, "question")) << a;
}

// The LAN room's chats between Ann and Bo: a lobby line each way, a
// private chat with the typing marker, Bo's return announced to Ann who
// made him a friend, and a tell from a player Bo ignores answered once and
// never shown.
TEST_F(NetPlayLab, LobbyAndPrivateChatsWithTypingFriendsAndIgnore) {
  test::NetLabWatchdog watchdog(170);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
until player new Bo
say Hello LAN
until lobby Bo: Hi Ann
tell Bo Fancy a game?
until tell Bo: Let me think
draft Bo I am typing a long answer
wait 6000
tell Bo Still there?
befriend Bo
until player gone Bo
until friend here Bo
wait 3000
tell Bo Why so quiet?
until info Bo: Message ignored
wait 2000
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until player new Ann
until lobby Ann: Hello LAN
say Hi Ann
until tell Ann: Fancy a game?
tell Ann Let me think
until typing Ann
until typing gone Ann
until tell Ann: Still there?
wait 2000
exit
wait 6000
enter Bo
next player new Ann
ignore Ann
until answered Ann
wait 3000
exit
)");
  test::NetLabResult result;
  RunToTheEnd(&result, {Driver(0, "ann", ann), Driver(1, "bo", bo)});
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string& b = result.outputs[1];
  const auto count = [](const std::string& out, const std::string& line) {
    int n = 0;
    for (const std::string& l : Lines(out))
      n += l == line ? 1 : 0;
    return n;
  };
  // Each line once where it is meant, never back to its sender.
  EXPECT_EQ(count(b, "lobby Ann: Hello LAN"), 1) << b;
  EXPECT_EQ(count(a, "lobby Ann: Hello LAN"), 0) << a;
  EXPECT_EQ(count(a, "window Bo"), 1) << a;
  EXPECT_EQ(count(b, "window Ann"), 1) << b;
  EXPECT_EQ(count(b, "typing Ann"), 1) << b;
  // The friend's return, once; the ignored tell answered once, not shown.
  EXPECT_EQ(count(a, "friend here Bo"), 1) << a;
  EXPECT_EQ(count(b, "answered Ann"), 1) << b;
  EXPECT_EQ(count(a, "info Bo: Message ignored"), 1) << a;
  EXPECT_FALSE(Has(b, "tell Ann: Why so quiet?")) << b;
}

// Cy comes to watch after four plies: the host sends him the game so far,
// he replays it to the players' position, and the moves that follow reach
// his board too.
TEST_F(NetPlayLab, ASpectatorWhoJoinsLateSeesThePlayersPosition) {
  test::NetLabWatchdog watchdog(170);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
until player new Bo
create 4 5 3 2
game 1
move e2e4
ply 2
move g1f3
ply 4
until player new Cy
wait 6000
move b1c3
ply 6
fen
wait 3000
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
move e7e5
ply 3
move b8c6
ply 5
move g8f6
ply 6
fen
wait 3000
exit
)");
  const std::string cy = Script("cy", R"(wait 5000
enter Cy
until session Ann
join Ann watch
ply 4
fen
ply 6
fen
wait 2000
exit
)");
  const test::NetLabResult result = RunWithLateWatcher(ann, bo, cy, 6);
  if (!result.ran) GTEST_SKIP() << result.whyNot;
  if (result.timedOut) return;
  const std::string& a = result.outputs[0];
  EXPECT_NE(LastLine(a, "fen ").find("refused 0"), std::string::npos) << a;
}

// A lesson between Ann, the teacher, and two students: Bo comes before the
// first step, Cy after 253 steps went out (he is sent them again from the
// first, in chunks of at most 200, the board begun anew once). Ann then
// switches to automatic sending and turns the board, which reaches both at
// once, and asks a quiz: each student's answer reaches her, marked.
TEST_F(NetPlayLab, ALessonsStepsReachEveryStudentAndTheQuizAnswersReachTheTeacher) {
  test::NetLabWatchdog watchdog(170);
  ASSERT_FALSE(folder_.empty());
  // A white knight on d4, a red arrow d4-e5, a mark on e5, then 250 marks.
  const std::string ann = Script("ann", R"(enter Ann
create 8193 0 0 4
until watcher joined
teach 0 67 20
teach 6 67 52 9
teach 8 52 2
teach -1
teach many 250
teach -1
wait 1000
say come in
next watcher joined
wait 2000
teach -3
teach 15
quiz 1 20 Which piece jumps?|Bishop|Knight|Rook
until quiz answer Bo
until quiz answer Cy
lesson
wait 3000
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann lesson
until quiz Which
lesson
answer quiz 1
wait 5000
exit
)");
  const std::string cy = Script("cy", R"(enter Cy
until session Ann
until lobby Ann: come in
join Ann lesson
until quiz Which
lesson
answer quiz 0
wait 5000
exit
)");
  test::NetLabResult result;
  RunToTheEnd(&result, {Driver(0, "ann", ann), Driver(1, "bo", bo), Driver(2, "cy", cy)});
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string taught = LastLine(a, "lesson ");
  EXPECT_EQ(taught.rfind("lesson 254 ", 0), 0u) << a;
  // Every student applied the teacher's steps in her order, on one board.
  const std::string steps = taught.substr(0, taught.find(" boards"));
  for (const std::string* out : {&result.outputs[1], &result.outputs[2]}) {
    EXPECT_EQ(LastLine(*out, "lesson "), steps + " boards 1") << *out;
    EXPECT_TRUE(Has(*out, "quiz Which piece jumps?: Bishop Knight Rook")) << *out;
  }
  EXPECT_TRUE(Has(a, "quiz answer Bo B right Knight")) << a;
  EXPECT_TRUE(Has(a, "quiz answer Cy A wrong Bishop")) << a;
}

// Ann and Bo play thirty plies before Cy comes to watch: the host sends him
// the thirty moves, he replays them to the players' position with its clock,
// and the moves that follow reach his board too.
TEST_F(NetPlayLab, AWatcherWhoComesAfterThirtyPliesHasThePlayersPosition) {
  test::NetLabWatchdog watchdog(170);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
until player new Bo
create 4 5 3 2
game 1
shuffle 15
ply 30
say thirty
until watcher joined
wait 2000
move e2e4
ply 32
fen
wait 3000
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
shuffle 15
ply 31
move e7e5
ply 32
fen
wait 3000
exit
)");
  const std::string cy = Script("cy", R"(enter Cy
until lobby Ann: thirty
until seated Ann
sessions
join Ann watch
ply 30
fen
ply 32
fen
wait 2000
exit
)");
  const test::NetLabResult result = RunWithLateWatcher(ann, bo, cy, 32);
  if (!result.ran) GTEST_SKIP() << result.whyNot;
  if (result.timedOut) return;
  const std::string& a = result.outputs[0];
  const std::string& c = result.outputs[2];
  // The first position Cy printed was the thirtieth ply's, the players' then.
  const auto firstFen = [](const std::string& out) {
    for (const std::string& line : Lines(out))
      if (line.rfind("fen ", 0) == 0) return line.substr(0, line.find(" refused"));
    return std::string();
  };
  EXPECT_NE(firstFen(c).find(" ply 30 "), std::string::npos) << c;
  // The lobby listed the game as one with two players and room to watch, as
  // the Online Games page's Watch button needs it.
  EXPECT_EQ(LastLine(c, "seats Ann"), "seats Ann playing 1 watchers 0/2") << c;
  EXPECT_NE(LastLine(a, "fen ").find("refused 0"), std::string::npos) << a;
  EXPECT_NE(LastLine(c, "fen ").find("refused 0"), std::string::npos) << c;
}

// Ann gives a two-board exhibition to Bo and Cy, each in a namespace of its
// own. Both boards play while Ann switches between them; Bo resigns his own
// board, Ann resigns the one against Cy. Ann's copy ends with both results,
// her score and both games in her history; a forged move for a board that
// is not Cy's own is dropped at Ann's.
TEST_F(NetPlayLab, ATwoBoardSimulPlaysBothBoardsWhileTheHostSwitches) {
  test::NetLabWatchdog watchdog(200);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
simul host 2
until member Bo
until member Cy
simul start
game 1
simul show Bo
move e2e4
simul show Cy
move d2d4
simul ply Bo 2
simul ply Cy 2
simul show Bo
move g1f3
simul show Cy
move c2c4
simul ply Bo 4
simul ply Cy 4
simul show Cy
resign
simul over
simul boards
fen
history
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
move e7e5
ply 3
move b8c6
ply 4
resign
over
fen
wait 3000
exit
)");
  const std::string cy = Script("cy", R"(enter Cy
until session Ann
wait 1500
join Ann
game 1
ply 1
move d7d5
ply 3
forge move g8f6 3 Bo
move e7e6
over
fen
wait 3000
exit
)");
  test::NetLabResult result;
  RunToTheEnd(&result, {Driver(0, "ann", ann), Driver(1, "bo", bo), Driver(2, "cy", cy)}, 190);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string& b = result.outputs[1];
  const std::string& c = result.outputs[2];
  // Bo resigned (Black resigned), Ann resigned against Cy (White resigned).
  EXPECT_TRUE(Has(a, "simul board Bo ply 4 result 11")) << a;
  EXPECT_TRUE(Has(a, "simul board Cy ply 4 result 10")) << a;
  EXPECT_TRUE(Has(a, "simul over 1 0 1")) << a;
  EXPECT_NE(LastLine(b, "fen ").find("ply 4 result 11"), std::string::npos) << b;
  EXPECT_NE(LastLine(c, "fen ").find("ply 4 result 10"), std::string::npos) << c;
  EXPECT_TRUE(Has(a, "history [Result \"1-0\"]")) << a;
  EXPECT_TRUE(Has(a, "history [Result \"0-1\"]")) << a;
  // Cy's move for Bo's board was refused at Ann's.
  EXPECT_EQ(LastLine(a, "fen ").find("refused 0"), std::string::npos) << a;
  // The boards a copy does not show take their moves out of sight: the
  // room's status line and panels stay with the shown board.
  for (const std::string* out : {&a, &b, &c})
    EXPECT_FALSE(Has(*out, "views told of a move not shown")) << *out;
  // Each opponent is shown his own board's end; the host the end of the
  // board he shows (Bo's resignation came while Ann showed Cy's board).
  EXPECT_TRUE(Has(b, "result Black Resigned")) << b;
  EXPECT_TRUE(Has(c, "result White Resigned")) << c;
  EXPECT_TRUE(Has(a, "result White Resigned")) << a;
  EXPECT_FALSE(Has(a, "result Black Resigned")) << a;
}

// Ann's exhibition against Bo and Cy: Bo offers a draw while Ann plays on
// Cy's board; the offer waits, is asked when Ann comes to Bo's board and
// accepted there, which ends Bo's board alone. Cy's offer on the board Ann
// shows is asked at once and refused; Cy hears the refusal and mates Ann,
// which ends the exhibition with every copy's boards alike.
TEST_F(NetPlayLab, ASimulDrawOfferIsAnsweredOnItsOwnBoardOnly) {
  test::NetLabWatchdog watchdog(200);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
simul host 2
until member Bo
until member Cy
simul start
game 1
simul show Bo
move e2e4
simul show Cy
move f2f3
simul ply Cy 2
wait 4000
simul show Bo
until question draw
answer draw yes
simul show Cy
move g2g4
next question draw
answer draw no
simul ply Cy 4
simul over
simul boards
wait 4000
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
wait 1500
draw
over
fen
simul ply Cy 4
wait 1500
simul boards
wait 3000
exit
)");
  const std::string cy = Script("cy", R"(enter Cy
until session Ann
wait 1500
join Ann
game 1
ply 1
move e7e5
ply 3
draw
until Draw rejected at table (Cy)
move d8h4
over
fen
wait 3000
exit
)");
  test::NetLabResult result;
  RunToTheEnd(&result, {Driver(0, "ann", ann), Driver(1, "bo", bo), Driver(2, "cy", cy)}, 190);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string& b = result.outputs[1];
  const std::string& c = result.outputs[2];
  // Bo's board is a draw by agreement after one move; Cy's went on to mate
  // (White checkmated), which ends that board alone.
  EXPECT_TRUE(Has(a, "simul board Bo ply 1 result 9")) << a;
  EXPECT_TRUE(Has(a, "simul board Cy ply 4 result 1")) << a;
  EXPECT_TRUE(Has(a, "simul over 0 1 1")) << a;
  EXPECT_NE(LastLine(b, "fen ").find("ply 1 result 9"), std::string::npos) << b;
  EXPECT_NE(LastLine(c, "fen ").find("ply 4 result 1 "), std::string::npos) << c;
  EXPECT_TRUE(Has(b, "chat Draw accepted at table (Bo)")) << b;
  // Bo's copy of Cy's board kept up with it.
  EXPECT_TRUE(Has(b, "simul board Cy ply 4 result 1")) << b;
}

// Dee comes to watch Ann's exhibition after both boards have begun: she is
// told of both boards and has the players' positions on each, and follows
// the moves made after she came.
TEST_F(NetPlayLab, ALateSpectatorOfASimulHasEveryBoard) {
  test::NetLabWatchdog watchdog(200);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
simul host 2 2
until member Bo
until member Cy
simul start
game 1
simul show Bo
move e2e4
simul show Cy
move d2d4
simul ply Bo 2
simul ply Cy 2
simul show Bo
move g1f3
until watcher joined
wait 2000
simul show Cy
move c2c4
simul ply Cy 4
simul boards
wait 5000
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
move e7e5
wait 12000
exit
)");
  const std::string cy = Script("cy", R"(enter Cy
until session Ann
wait 1500
join Ann
game 1
ply 1
move d7d5
ply 3
wait 3000
move e7e6
wait 9000
exit
)");
  const std::string dee = Script("dee", R"(enter Dee
until session Ann
wait 5000
join Ann watch
game 1
simul ply Bo 3
simul boards
simul ply Cy 4
simul boards
wait 3000
exit
)");
  test::NetLabResult result;
  RunToTheEnd(
      &result,
      {Driver(0, "ann", ann), Driver(1, "bo", bo), Driver(2, "cy", cy), Driver(3, "dee", dee)},
      190);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string& d = result.outputs[3];
  EXPECT_TRUE(Has(a, "simul board Bo ply 3 result 0")) << a;
  EXPECT_TRUE(Has(a, "simul board Cy ply 4 result 0")) << a;
  EXPECT_TRUE(Has(d, "simul board Bo ply 3 result 0")) << d;
  EXPECT_TRUE(Has(d, "simul board Cy ply 4 result 0")) << d;
}

// Ann offers Bo a draw on his board; Cy, seated at another board, forges
// the acceptance first, which changes nothing; Bo's own acceptance ends his
// board alone.
TEST_F(NetPlayLab, ASimulHostsDrawOfferCountsOnlyWhenItsPlayerAccepts) {
  test::NetLabWatchdog watchdog(200);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
simul host 2
until member Bo
until member Cy
simul start
game 1
simul show Bo
move e2e4
simul show Cy
move d2d4
simul ply Bo 2
simul ply Cy 2
simul show Bo
draw
wait 5000
simul boards
simul show Cy
resign
simul over
wait 3000
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
move e7e5
until question draw
wait 2500
answer draw yes
over
fen
wait 3000
exit
)");
  const std::string cy = Script("cy", R"(enter Cy
until session Ann
wait 1500
join Ann
game 1
ply 1
move d7d5
until Draw requested at table (Bo)
forge command 10 16
over
fen
wait 3000
exit
)");
  test::NetLabResult result;
  RunToTheEnd(&result, {Driver(0, "ann", ann), Driver(1, "bo", bo), Driver(2, "cy", cy)}, 190);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string& b = result.outputs[1];
  const std::string& c = result.outputs[2];
  EXPECT_TRUE(Has(a, "simul board Bo ply 2 result 9")) << a;
  EXPECT_TRUE(Has(a, "simul board Cy ply 2 result 0")) << a;
  EXPECT_TRUE(Has(a, "simul over 0 1 1")) << a;
  EXPECT_NE(LastLine(b, "fen ").find("ply 2 result 9"), std::string::npos) << b;
  EXPECT_NE(LastLine(c, "fen ").find("ply 2 result 10"), std::string::npos) << c;
}

// A rated hourglass exhibition of 8 seconds: Bo lets his time run out while
// Ann waits at his board, which ends his board alone (Black lost on time) on
// every copy. Ann's own clock on Cy's board stood still while she was at
// Bo's board, so she finds time there to resign it.
TEST_F(NetPlayLab, ASimulTimeOutEndsOnlyItsBoard) {
  test::NetLabWatchdog watchdog(200);
  ASSERT_FALSE(folder_.empty());
  const std::string ann = Script("ann", R"(enter Ann
simul timed 2 8
until member Bo
until member Cy
simul start
game 1
simul show Cy
move d2d4
simul ply Cy 2
simul show Bo
move e2e4
simul result Bo 13
simul boards
simul show Cy
resign
simul over
wait 3000
exit
)");
  const std::string bo = Script("bo", R"(enter Bo
until session Ann
join Ann
game 1
ply 1
over
fen
wait 3000
exit
)");
  const std::string cy = Script("cy", R"(enter Cy
until session Ann
wait 1500
join Ann
game 1
ply 1
move d7d5
simul result Bo 13
over
fen
simul boards
wait 3000
exit
)");
  test::NetLabResult result;
  RunToTheEnd(&result, {Driver(0, "ann", ann), Driver(1, "bo", bo), Driver(2, "cy", cy)}, 190);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string& a = result.outputs[0];
  const std::string& b = result.outputs[1];
  const std::string& c = result.outputs[2];
  EXPECT_TRUE(Has(a, "simul board Bo ply 1 result 13")) << a;
  EXPECT_TRUE(Has(a, "simul board Cy ply 2 result 0")) << a;
  EXPECT_TRUE(Has(a, "simul over 1 0 1")) << a;
  EXPECT_NE(LastLine(b, "fen ").find("ply 1 result 13"), std::string::npos) << b;
  EXPECT_NE(LastLine(c, "fen ").find("ply 2 result 10"), std::string::npos) << c;
  EXPECT_TRUE(Has(c, "simul board Bo ply 1 result 13")) << c;
}

}  // namespace
}  // namespace qv
