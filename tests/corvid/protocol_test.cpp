// Drives the built engine program over pipes, the way the host does.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "corvid/position.h"

namespace corvid {
namespace {

using Clock = std::chrono::steady_clock;

// A child process with its standard input and its standard output plus error on pipes.
class Child {
 public:
  // Two pipes, one for each direction; the parent keeps the write end of the first and the read
  // end of the second. If a pipe or the fork fails, pid_ stays at or becomes -1, which Started()
  // reports.
  explicit Child(const std::string& path, std::vector<std::string> args = {}) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      // The originals are closed once they are duplicated. Were in[1] left open here, the child
      // would hold a writer to its own input and would not see end of file when the parent closes
      // its end.
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(path.c_str()));
      for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      // Reached only when execv fails. _exit leaves without running the exit handlers or flushing
      // the stdio buffers copied from the test process. The parent then sees end of output, while
      // Started() is still true because the fork worked.
      _exit(127);
    }
    close(in[0]);
    // With the parent's copy of the write end closed, read() returns 0 once the child and its
    // output are gone, so ReadLine can end before its time limit.
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  // Closing the input first gives the child an end of file to leave on. It then has about two
  // seconds (200 waits of 10 ms) before it is killed. Either way it is reaped with waitpid, so no
  // zombie stays behind, and its output pipe stays open until then so that late writes do not
  // fail.
  ~Child() {
    if (toChild_ >= 0) close(toChild_);
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 200; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        usleep(10000);
      }
      if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (fromChild_ >= 0) close(fromChild_);
  }
  // Tells only that the fork worked, not that the program could be run.
  bool Started() const { return pid_ > 0; }
  void Send(const std::string& line) {
    std::string s = line + "\n";
    ssize_t n = write(toChild_, s.data(), s.size());
    (void)n;
  }
  // Next line within the time limit; false on timeout or end of output.
  bool ReadLine(std::string& line, int timeoutMs) {
    // One deadline covers all the reads, so output that arrives in small pieces without a newline
    // cannot stretch the wait.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      // One read may bring several lines or half of one. What follows the newline stays in buffer_
      // for the next call, and a complete line already there is returned without polling.
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return true;
      }
      int left = int(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0) return false;
      pollfd p{fromChild_, POLLIN, 0};
      // Zero is a timeout and a negative value an error; both count as no line.
      if (poll(&p, 1, left) <= 0) return false;
      char buf[4096];
      ssize_t n = read(fromChild_, buf, sizeof(buf));
      if (n <= 0) return false;
      buffer_.append(buf, size_t(n));
    }
  }
  // Reads lines until one starts with prefix; every line read is kept in seen.
  bool WaitFor(const std::string& prefix, std::string& found, int timeoutMs,
               std::vector<std::string>* seen = nullptr) {
    // The limit is for the whole wait, so each ReadLine gets only the time that is left. The
    // matching line is itself put in seen, as the last element; callers that want the line just
    // before it read seen[seen.size() - 2]. On failure found is left as it was.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string line;
    while (true) {
      int left = int(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
      if (left <= 0 || !ReadLine(line, left)) return false;
      if (seen) seen->push_back(line);
      if (line.compare(0, prefix.size(), prefix) == 0) {
        found = line;
        return true;
      }
    }
  }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
};

std::string EnginePath() {
  // QV_PROGRAM_DIR has to be defined by the build as a string; it names the directory of the built
  // programs.
  return std::string(QV_PROGRAM_DIR) + "/Corvid350";
}

// Starts the engine the way the host does.
void Greet(Child& e) {
  e.Send("xboard");
  e.Send("qv_parm opk=123456");
  // Asks for the thinking lines that many tests parse; none of the three commands is waited for.
  e.Send("post");
}

bool IsCoordMove(const std::string& w) {
  // The length is tested first, so the indexing below stays within the word. Only lower-case
  // promotion letters pass: "b7b8q" does, "b7b8Q" does not.
  return (w.size() == 4 || (w.size() == 5 && std::strchr("qrbn", w[4]))) && w[0] >= 'a' &&
         w[0] <= 'h' && w[1] >= '1' && w[1] <= '8' && w[2] >= 'a' && w[2] <= 'h' && w[3] >= '1' &&
         w[3] <= '8';
}

// A thinking line: "<ply> <score> <time> <nodes> <pv>", four numbers and at least one move.
struct Thinking {
  // The ply field packs two numbers as thousands and remainder: 7005 in a game search is depth 5
  // with selective depth 7. The solver's lines carry their plies in the thousands.
  int ply = 0, score = 0;
  long long time = 0, nodes = 0;
  std::string pv;
  std::string first;
};

// Answers false for any other kind of line, so callers can feed it everything the engine writes.
// All four words are checked to be digits before the conversions, since std::stoi throws on text
// that is no number.
bool ParseThinking(const std::string& line, Thinking& t) {
  std::istringstream in(line);
  std::string words[4];
  for (std::string& w : words) {
    if (!(in >> w)) return false;
    // One leading minus is let through for each word here, and a lone "-" is refused because
    // nothing follows it.
    size_t start = w[0] == '-' ? 1 : 0;
    if (w.size() == start || w.find_first_not_of("0123456789", start) != std::string::npos)
      return false;
  }
  t.ply = std::stoi(words[0]);
  t.score = std::stoi(words[1]);
  t.time = std::stoll(words[2]);
  t.nodes = std::stoll(words[3]);
  t.pv.clear();
  std::string m;
  while (in >> m) {
    if (!IsCoordMove(m)) return false;
    // Joined with exactly one space whatever the spacing in the line, so a line of four-character
    // moves can be walked in steps of 5.
    t.pv += (t.pv.empty() ? "" : " ") + m;
  }
  t.first = t.pv.substr(0, t.pv.find(' '));
  // Only the score may be negative.
  return !t.pv.empty() && words[0][0] != '-' && words[2][0] != '-' && words[3][0] != '-';
}

// Accepts "stat01:", five unsigned numbers and at most one move, such as "stat01: 120 5000 6 3 30
// e2e4"; a further word makes the line invalid.
bool IsStatLine(const std::string& line) {
  std::istringstream in(line);
  std::string w;
  if (!(in >> w) || w != "stat01:") return false;
  for (int i = 0; i < 5; ++i)
    if (!(in >> w) || w.find_first_not_of("0123456789") != std::string::npos) return false;
  if (in >> w && !IsCoordMove(w)) return false;
  // If the optional move was absent, the stream has already failed and this read fails too, so
  // both forms come out as true.
  return !(in >> w);
}

std::string MoveOf(const std::string& line) {
  // Skips the five characters of "move "; callers pass a line that WaitFor matched with that
  // prefix.
  return line.substr(5);
}

TEST(CorvidProtocol, ExecutableExistsUnderAllThreeNames) {
  for (const char* name : {"Corvid350", "Corvid350_64", "Corvid333"})
    EXPECT_EQ(access((std::string(QV_PROGRAM_DIR) + "/" + name).c_str(), X_OK), 0) << name;
}

TEST(CorvidProtocol, AnswersHandshakesAndStaysQuietOtherwise) {
  Child e(EnginePath());
  ASSERT_TRUE(e.Started());
  Greet(e);
  e.Send("protover 2");
  std::string line;
  ASSERT_TRUE(e.WaitFor("feature", line, 5000));
  for (const char* f : {"setboard=1", "analyze=1", "colors=1", "done=1"})
    EXPECT_NE(line.find(f), std::string::npos) << f;
  // Idle: "." is ignored, unknown lines give no text the host could misread.
  e.Send(".");
  e.Send("resign");
  e.Send("offer draw");
  e.Send("hint");
  e.Send("ping 7");
  // ReadLine and not WaitFor: the very next line must be the pong, so an answer to any of the
  // commands before it fails the test.
  ASSERT_TRUE(e.ReadLine(line, 20000));
  EXPECT_EQ(line, "pong 7");
  e.Send("quit");
}

TEST(CorvidProtocol, PlaysALegalMoveWithThinkingLines) {
  Child e(EnginePath());
  Greet(e);
  e.Send("new");
  e.Send("level 40 5 0 0 30 0");
  e.Send("force");
  // In force mode the engine only records the moves, so both sides can be played here before "go"
  // makes it think.
  e.Send("e2e4");
  e.Send("e7e5");
  // Clock values are in hundredths of a second: 1000 is ten seconds.
  e.Send("time 1000");
  e.Send("otim 1000");
  e.Send("white");
  e.Send("go");
  std::vector<std::string> seen;
  std::string move;
  ASSERT_TRUE(e.WaitFor("move ", move, 20000, &seen));
  Position pos;
  // The same moves are replayed on a separate board, which then judges whether the engine's answer
  // is legal.
  pos.MakeMove(pos.ParseMove("e2e4"));
  pos.MakeMove(pos.ParseMove("e7e5"));
  EXPECT_NE(pos.ParseMove(MoveOf(move)), kNoMove) << move;
  int thinking = 0;
  for (const std::string& l : seen) {
    Thinking t;
    if (!ParseThinking(l, t)) continue;
    ++thinking;
    int ply = t.ply;
    EXPECT_GE(ply / 1000, ply % 1000) << "selective depth below depth: " << l;
  }
  EXPECT_GT(thinking, 0);
  for (const std::string& l : seen)
    for (const char* bad : {"resign", "offer draw", "Hint:"})
      EXPECT_EQ(l.find(bad), std::string::npos) << l;
}

TEST(CorvidProtocol, FindsMateInOneAndReportsItsScore) {
  Child e(EnginePath());
  Greet(e);
  e.Send("new");
  e.Send("level 0 1 0");
  e.Send("force");
  e.Send("setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
  e.Send("go");
  std::vector<std::string> seen;
  std::string move;
  ASSERT_TRUE(e.WaitFor("move ", move, 20000, &seen));
  EXPECT_EQ(move, "move d1d8");
  Thinking t;
  ASSERT_GE(seen.size(), 2u);
  // The last element is the move itself, so the one before must be a thinking line: the final
  // score has to be written directly ahead of the move.
  ASSERT_TRUE(ParseThinking(seen[seen.size() - 2], t));
  // Mate scores are 10000 less the plies to mate, here 10000 - 1.
  EXPECT_EQ(t.score, 9999);  // mate in one ply
}

TEST(CorvidProtocol, UsesTheLevelBudgetWhenTheClockIsAPlaceholder) {
  // The hint request: one move in one second, but "time 1".
  Child e(EnginePath());
  Greet(e);
  e.Send("new");
  e.Send("level 1 0:1 0");
  e.Send("force");
  e.Send("white");
  e.Send("time 1");
  e.Send("otim 1");
  auto t0 = Clock::now();
  e.Send("go");
  std::string move;
  ASSERT_TRUE(e.WaitFor("move ", move, 10000));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  // A clock of 1 is ten milliseconds. Taking 300 ms or more shows that the time came from the one
  // second of the level command.
  EXPECT_GE(ms, 300);
  EXPECT_LE(ms, 8000);  // generous: the machine may be busy
}

TEST(CorvidProtocol, MoveNowAndStatusWhileThinking) {
  Child e(EnginePath());
  Greet(e);
  e.Send("new");
  e.Send("level 0 60 0");
  e.Send("force");
  e.Send("time 360000");
  e.Send("otim 360000");
  e.Send("go");
  // Gives the search time to get under way, because "." is answered only while the engine thinks.
  usleep(300000);
  e.Send(".");
  std::string line;
  ASSERT_TRUE(e.WaitFor("stat01:", line, 5000));
  EXPECT_TRUE(IsStatLine(line)) << line;
  auto t0 = Clock::now();
  e.Send("?");
  ASSERT_TRUE(e.WaitFor("move ", line, 5000));
  // An hour is on the clock (360000 hundredths), so an answer within two seconds can only come
  // from the "?".
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count(), 2000);
  // After the move "." gets no answer.
  e.Send("force");
  e.Send(".");
  e.Send("ping 1");
  ASSERT_TRUE(e.ReadLine(line, 5000));
  EXPECT_EQ(line, "pong 1");
}

TEST(CorvidProtocol, MaximumDepthAndStrengthCapTheDepth) {
  struct Case {
    const char* parm;
    int maxDepth;
  };
  // The first case caps the depth through md=3. The second allows 20 plies by md, but sop=0 holds
  // the search to depth 1.
  for (Case c : {Case{"qv_parm cfd=0 sop=100 avd=0 rnd=0 sel=6 md=3", 3},
                 Case{"qv_parm cfd=0 sop=0 avd=0 rnd=0 sel=6 md=20", 1}}) {
    Child e(EnginePath());
    Greet(e);
    e.Send("new");
    e.Send("level 0 5 0");
    // The defaults come first so that the following line changes only the values it names.
    e.Send("qv_parm default");
    e.Send(c.parm);
    e.Send("force");
    e.Send("setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    e.Send("time 30000");
    e.Send("otim 30000");
    e.Send("go");
    std::vector<std::string> seen;
    std::string move;
    ASSERT_TRUE(e.WaitFor("move ", move, 20000, &seen)) << c.parm;
    int deepest = 0;
    for (const std::string& l : seen) {
      Thinking t;
      if (ParseThinking(l, t)) deepest = std::max(deepest, t.ply % 1000);
    }
    // Equality checks both sides: the search must not pass the cap, and must reach it with 30
    // seconds on the clock.
    EXPECT_EQ(deepest, c.maxDepth) << c.parm;
  }
}

// A personality's depth cap is for its own moves: its analysis (a game with no
// time limit) searches on past it until it is stopped.
TEST(CorvidProtocol, AnalysisRunsPastThePersonalitysDepth) {
  Child e(EnginePath());
  Greet(e);
  e.Send("new");
  e.Send("level 0 0 0");
  e.Send("qv_parm default");
  e.Send("qv_parm cfd=0 sop=20 avd=0 rnd=0 sel=6 md=2");
  e.Send("force");
  e.Send("e2e4");
  e.Send("analyze");
  int deepest = 0;
  std::string line;
  // The limit of 30 seconds is for each line, not for the loop. Reaching depth 5 with md=2 shows
  // that the cap was not applied.
  while (deepest < 5) {
    ASSERT_TRUE(e.ReadLine(line, 30000)) << "deepest " << deepest;
    Thinking t;
    if (ParseThinking(line, t)) deepest = std::max(deepest, t.ply % 1000);
  }
  e.Send("exit");
}

TEST(CorvidProtocol, AnalysesSeveralLinesAndFollowsMovesAndUndo) {
  Child e(EnginePath());
  Greet(e);
  e.Send("qv_parm ana=1");
  e.Send("new");
  e.Send("level 0 0 0");
  e.Send("force");
  e.Send("analyze 3");
  // Collect the lines until the analysis reaches depth 3: depth 2 is then complete.
  std::vector<std::string> seen;
  std::vector<std::pair<int, std::string>> lines;
  std::string line;
  // A first line of depth 3 ends the loop.
  while (lines.empty() || lines.back().first < 3) {
    ASSERT_TRUE(e.ReadLine(line, 30000));
    Thinking t;
    if (ParseThinking(line, t)) lines.push_back({t.ply % 1000, t.first});
  }
  e.Send(".");
  ASSERT_TRUE(e.WaitFor("stat01:", line, 20000));
  EXPECT_TRUE(IsStatLine(line)) << line;
  // Lines of one depth start with three different moves.
  int depth = 2;
  std::vector<std::string> firsts;
  for (auto& [d, mv] : lines)
    if (d == depth) firsts.push_back(mv);
  ASSERT_GE(firsts.size(), 3u);
  std::sort(firsts.begin(), firsts.end());
  // std::unique drops only neighbouring duplicates, hence the sort before it. The distance to its
  // result equals the size only when no move occurs twice.
  EXPECT_EQ(std::unique(firsts.begin(), firsts.end()) - firsts.begin(), long(firsts.size()));

  // Clocks are ignored while analysing; a move restarts the analysis for Black,
  // an undo for White. Lines after the "pong" belong to the new position.
  auto nextFirstMove = [&](const char* ping) {
    // Output of the old position may still be in the pipe. The ping marks where it ends:
    // everything up to the pong is dropped, and the first thinking line after it supplies the
    // move. An empty string means that none came.
    std::string l;
    e.Send(std::string("ping ") + ping);
    EXPECT_TRUE(e.WaitFor(std::string("pong ") + ping, l, 20000));
    Thinking t;
    while (e.ReadLine(l, 30000))
      if (ParseThinking(l, t)) return t.first;
    return std::string();
  };
  e.Send("time -300");
  e.Send("otim 0");
  e.Send("e2e4");
  Position pos;
  pos.MakeMove(pos.ParseMove("e2e4"));
  std::string reply = nextFirstMove("3");
  EXPECT_NE(pos.ParseMove(reply), kNoMove) << "a reply to e2e4 expected, got " << reply;
  e.Send("undo");
  // Keeps the test's board in step with the engine, so that the next move is judged as White's.
  pos.UnmakeMove();
  std::string first = nextFirstMove("4");
  EXPECT_NE(pos.ParseMove(first), kNoMove) << "a first move expected, got " << first;
  // "exit" ends the analysis: nothing more is written.
  e.Send("exit");
  e.Send("ping 5");
  // The first pong lets through lines written before "exit" took effect. After it the second pong
  // must come at once, so an analysis still running would be caught.
  ASSERT_TRUE(e.WaitFor("pong 5", line, 20000));
  e.Send("ping 6");
  ASSERT_TRUE(e.ReadLine(line, 20000));
  EXPECT_EQ(line, "pong 6");
}

TEST(CorvidProtocol, EditModeAndUndoInForceMode) {
  Child e(EnginePath());
  Greet(e);
  e.Send("new");
  e.Send("level 0 1 0");
  e.Send("force");
  e.Send("edit");
  // "#" clears the board and the pieces that follow are white; "c" switches to black and "."
  // leaves edit mode.
  e.Send("#");
  e.Send("Kg1");
  e.Send("Ra1");
  e.Send("c");
  e.Send("Kg8");
  e.Send("Pf7");
  e.Send("Pg7");
  e.Send("Ph7");
  e.Send(".");
  e.Send("g1h1");
  // Takes back the king move, so White is to move again and has the back-rank mate a1a8 against
  // the king shut in by its own pawns.
  e.Send("undo");
  e.Send("white");
  e.Send("go");
  std::string move;
  ASSERT_TRUE(e.WaitFor("move ", move, 20000));
  EXPECT_EQ(move, "move a1a8");
}

TEST(CorvidProtocol, PondersOnTheOpponentsTimeAndAnswersTheNextMove) {
  Child e(EnginePath());
  Greet(e);
  e.Send("new");
  e.Send("hard");
  e.Send("level 40 0:10 0");
  e.Send("time 1000");
  e.Send("otim 1000");
  e.Send("e2e4");  // out of force mode: the engine answers as Black
  std::string move;
  ASSERT_TRUE(e.WaitFor("move ", move, 20000));
  Position pos;
  pos.MakeMove(pos.ParseMove("e2e4"));
  // The engine's reply is parsed and made on the test's board, because the next opponent move must
  // be legal after it.
  Move reply = pos.ParseMove(MoveOf(move));
  ASSERT_NE(reply, kNoMove) << move;
  pos.MakeMove(reply);
  // While it ponders, "." stays unanswered; the opponent's move starts the real search.
  usleep(200000);
  e.Send(".");
  e.Send("ping 1");
  std::string line;
  std::vector<std::string> seen;
  ASSERT_TRUE(e.WaitFor("pong 1", line, 20000, &seen));
  MoveList legal;
  pos.GenerateLegal(legal);
  // Simply the first generated move, whether or not it is the one the engine was pondering on; the
  // engine has to answer in both cases.
  std::string ours = MoveToText(legal.moves[0]);
  pos.MakeMove(legal.moves[0]);
  e.Send(ours);
  ASSERT_TRUE(e.WaitFor("move ", move, 20000, &seen));
  EXPECT_NE(pos.ParseMove(MoveOf(move)), kNoMove) << move;
  // seen was carried through both waits, so this covers the pondering as well as the search after
  // it.
  for (const std::string& l : seen)
    EXPECT_EQ(l.find("stat01:"), std::string::npos) << l;
  e.Send("quit");
}

// White mates at once with d1d8 here: a move that comes back shows the engine
// still holds this position.
const char kMateInOne[] = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";

// Sends lines (after "force" and the mate in one), then "ping"; answers every
// line the engine wrote before the "pong".
std::vector<std::string> AnswersTo(Child& e, const std::vector<std::string>& lines) {
  Greet(e);
  e.Send("new");
  e.Send("force");
  e.Send(std::string("setboard ") + kMateInOne);
  for (const std::string& l : lines)
    e.Send(l);
  e.Send("ping 1");
  std::vector<std::string> seen;
  std::string pong;
  // Commands are handled in order, so by the pong all answers to the lines before it have been
  // written and no sleep is needed.
  EXPECT_TRUE(e.WaitFor("pong 1", pong, 20000, &seen));
  // WaitFor stored the pong as well; it is no answer to the lines.
  if (!seen.empty()) seen.pop_back();
  return seen;
}

// The edit-mode lines that set up a FEN's board, White to move.
std::vector<std::string> EditLines(const std::string& placement) {
  std::vector<std::string> white, black;
  // A FEN starts at the eighth rank and the a-file, so rank counts down from 7 while file counts
  // up.
  int rank = 7, file = 0;
  for (char c : placement) {
    if (c == '/') {
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      // A digit skips that many empty squares: in "6k1" the king stands on file 6 and becomes
      // "Kg8" in the black list.
      file += c - '0';
    } else {
      std::string word(1, char(std::toupper(static_cast<unsigned char>(c))));
      word += char('a' + file);
      word += char('1' + rank);
      (std::isupper(static_cast<unsigned char>(c)) ? white : black).push_back(word);
      ++file;
    }
  }
  // Edit mode starts with white pieces, so all of those must come before the "c" and the black
  // ones after it.
  std::vector<std::string> lines = {"edit", "#"};
  lines.insert(lines.end(), white.begin(), white.end());
  lines.push_back("c");
  lines.insert(lines.end(), black.begin(), black.end());
  lines.push_back(".");
  return lines;
}

// 28 white queens with 257 moves, more than the engine's move lists once held.
const char kQueens[] = "QQQQQQbk/Q4Qbb/Q4QQQ/Q6Q/Q6Q/Q6Q/QQ5Q/KQQQQQQQ";

TEST(CorvidProtocol, RefusesWhatIsNoChessPositionAndKeepsItsOwn) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* kept;  // the position the engine must still play in
  };
  const auto setboard = [](const std::string& fen) { return "setboard " + fen; };
  const Case cases[] = {
      {"28 queens", {setboard(std::string(kQueens) + " w - - 0 1")}, kMateInOne},
      {"28 queens in edit mode", EditLines(kQueens), kMateInOne},
      {"17 white men", {setboard("NNNNNNNN/NNNNNNNN/6k1/8/8/8/8/K7 w - - 0 1")}, kMateInOne},
      {"9 black pawns", {setboard("7k/pppppppp/p7/8/8/8/8/K7 w - - 0 1")}, kMateInOne},
      {"white pawn on the first rank", {setboard("7k/8/8/8/8/8/8/KP6 w - - 0 1")}, kMateInOne},
      {"black pawn on the last rank", {setboard("6pk/8/8/8/8/8/8/K7 w - - 0 1")}, kMateInOne},
      {"two white kings", {setboard("7k/8/8/8/8/8/8/K6K w - - 0 1")}, kMateInOne},
      {"no black king", {setboard("8/8/8/8/8/8/8/K7 w - - 0 1")}, kMateInOne},
      {"no black king in edit mode", {"edit", "#", "Ka1", "Qd4", "."}, kMateInOne},
      {"side not to move in check", {setboard("4k3/8/8/8/8/8/4R3/4K3 w - - 0 1")}, kMateInOne},
      // Black in check to move: turning the move to White would let it take the king.
      {"white to move when black is in check",
       {setboard("3k4/8/8/8/8/8/3R4/4K3 b - - 0 1"), "white"},
       "3k4/8/8/8/8/8/3R4/4K3 b - - 0 1"},
  };
  for (const Case& c : cases) {
    Child e(EnginePath());
    ASSERT_TRUE(e.Started());
    const std::vector<std::string> answers = AnswersTo(e, c.lines);
    // Exactly one line is expected. In edit mode the refusal therefore comes once for the whole
    // board, not once for each piece, and in the last case the first setboard is accepted
    // silently.
    EXPECT_EQ(answers, std::vector<std::string>{"tellusererror Illegal position"}) << c.what;
    // A second a move: with the default clock a lone rook's mate is thought
    // over for most of the wait below.
    e.Send("st 1");
    e.Send("go");
    std::string move;
    ASSERT_TRUE(e.WaitFor("move ", move, 20000)) << c.what;
    // Playing a move tests what an error text cannot: that the refused input did not replace the
    // old position or its side to move.
    Position kept;
    ASSERT_TRUE(kept.SetFen(c.kept));
    EXPECT_NE(kept.ParseMove(MoveOf(move)), kNoMove) << c.what << ": " << move;
    // The last case keeps a different position, where any legal move for Black will do.
    if (std::string(c.kept) == kMateInOne) {
      EXPECT_EQ(move, "move d1d8") << c.what;
    }
  }
}

TEST(CorvidProtocol, HoldsOutsideNumbersWithinTheirMeaning) {
  // Numbers past any range are held at a bound (no answer); text that is no
  // number is an error line. Either way the engine goes on and still mates.
  struct Case {
    const char* line;
    bool error;
  };
  // The values sit at or beyond the limits of the usual types: 2147483648 is one more than a
  // 32-bit int holds, 9223372036854775807 is the largest 64-bit one, and the runs of nines fit
  // neither. "inf" is held at a bound like a large number, while "nan" counts as no number.
  const Case cases[] = {
      {"level 2147483648 99999999999999999999 1e308", false},
      {"level 40 99999999999999999999:99999999999999999999 0", false},
      {"level -5 -3:-7 -1", false},
      {"level 40 inf 0", false},
      {"level 40 x 0", true},
      {"level 40 5 nan", true},
      {"st 1e300", false},
      {"st -1e300", false},
      {"st abc", true},
      {"time 9223372036854775807", false},
      {"time 99999999999999999999999", false},
      {"time -9223372036854775808", false},
      {"time", true},
      {"otim 99999999999999999999999", false},
      {"otim x", true},
      {"sd 99999999999", false},
      {"sd -99999999999", false},
      {"sd nan", true},
      {"cores 99999999999", false},
      {"cores -4", false},
      {"cores all", true},
      {"qv_parm md=99999999999999999999 cfd=-99999999999999999999 sel=99999999999", false},
      {"setboard 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 2147483647", false},
  };
  for (const Case& c : cases) {
    Child e(EnginePath());
    ASSERT_TRUE(e.Started());
    const std::vector<std::string> answers = AnswersTo(e, {c.line});
    const std::vector<std::string> expected =
        c.error ? std::vector<std::string>{std::string("Error (bad number): ") + c.line}
                : std::vector<std::string>{};
    EXPECT_EQ(answers, expected) << c.line;
    e.Send("go");
    std::string move;
    ASSERT_TRUE(e.WaitFor("move ", move, 20000)) << c.line;
    EXPECT_EQ(move, "move d1d8") << c.line;
  }
}

struct MateCase {
  const char* fen;
  // Moves of the mating side. A mate in n takes 2n - 1 plies, since the defender does not move
  // after the last one.
  int moves;
};

// Forced mates of known length (the shortest mate is what must be reported).
const MateCase kMates[] = {
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 0", 2},
    {"6k1/8/8/4K3/8/8/8/7R w - - 0 1", 2},
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3},
    {"4k3/8/8/3K4/8/8/8/7Q w - - 0 1", 3},
    {"7k/8/8/5K2/8/8/8/6R1 w - - 0 1", 3},
    {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3},
    {"7k/8/8/4K3/8/8/8/6R1 w - - 0 1", 4},
    {"4k3/8/8/8/3K4/8/8/7Q w - - 0 1", 4},
};

TEST(CorvidProtocol, SolvesForcedMates) {
  for (const MateCase& c : kMates) {
    Child e(EnginePath());
    Greet(e);
    e.Send("qv_parm ana=1");
    e.Send("new");
    e.Send("level 0 0 0");
    e.Send("force");
    e.Send(std::string("setboard ") + c.fen);
    e.Send("qv_solve");
    std::vector<std::string> seen;
    std::string end;
    ASSERT_TRUE(e.WaitFor("qv_solve", end, 60000, &seen)) << c.fen;
    ASSERT_GE(seen.size(), 2u);
    Thinking mate;
    // The closing "qv_solve" line is the last element, so the result must stand directly before
    // it.
    std::string mateLine = seen[seen.size() - 2];
    ASSERT_TRUE(ParseThinking(mateLine, mate)) << mateLine;
    // A mate in 3 is 5 plies, which gives 5 in the thousands of the ply field and a score of 10000
    // - 5 = 9995.
    int plies = 2 * c.moves - 1;
    EXPECT_EQ(mate.ply / 1000, plies) << c.fen;
    EXPECT_EQ(mate.score, 10000 - plies) << c.fen;
    // Every searched depth was announced before, in plies per thousand.
    int announced = 0;
    for (const std::string& l : seen) {
      Thinking t;
      // A score of 0 marks an announcement, as the mate line's score is far from it. The depths
      // must run 1, 3, 5 without a gap, which makes one announcement for each move of the mate.
      if (ParseThinking(l, t) && t.score == 0) {
        EXPECT_EQ(t.ply / 1000, 2 * announced + 1);
        ++announced;
      }
    }
    EXPECT_EQ(announced, c.moves);
    // The line is legal and ends in mate.
    Position pos;
    ASSERT_TRUE(pos.SetFen(c.fen));
    std::string pv = mate.pv;
    size_t count = 0;
    // Each step is four characters and a space, so this works only for lines without promotions; a
    // new case in kMates has to keep to that.
    for (size_t i = 0; i < pv.size(); i += 5) {
      Move mv = pos.ParseMove(pv.substr(i, 4));
      ASSERT_NE(mv, kNoMove) << pv;
      pos.MakeMove(mv);
      ++count;
    }
    EXPECT_EQ(count, size_t(plies));
    MoveList replies;
    pos.GenerateLegal(replies);
    // Both halves are needed: no replies without check would be stalemate.
    EXPECT_TRUE(pos.InCheck() && replies.count == 0) << pv;
  }
}

TEST(CorvidProtocol, SolveReportsNoMateWithinTheDepth) {
  Child e(EnginePath());
  Greet(e);
  e.Send("new");
  e.Send("qv_parm cfd=0 sop=100 avd=0 rnd=0 sel=6 md=5");
  e.Send("force");
  e.Send("qv_solve");
  std::vector<std::string> seen;
  std::string end;
  ASSERT_TRUE(e.WaitFor("qv_solve", end, 30000, &seen));
  ASSERT_GE(seen.size(), 2u);
  Thinking t;
  ASSERT_TRUE(ParseThinking(seen[seen.size() - 2], t));
  // Scores near 10000 stand for mates, so a value below 9100 on either side of zero shows that
  // none was claimed from the starting position.
  EXPECT_LT(std::abs(t.score), 9100);
  EXPECT_EQ(t.ply / 1000, 5);
}

TEST(CorvidProtocol, PlaysAGameAgainstAnotherEngineWithoutAnIllegalMove) {
  std::string peerPath = std::string(QV_GAMES_DIR) + "/fairymax";
  // The opponent is optional: without the program the test is skipped and does not fail.
  if (access(peerPath.c_str(), X_OK) != 0) GTEST_SKIP() << "no fairymax";
  Child us(EnginePath());
  Child peer(peerPath);
  Greet(us);
  peer.Send("xboard");
  peer.Send("protover 2");
  for (Child* c : {&us, &peer}) {
    c->Send("new");
    // Turns pondering off, so each engine thinks only when told to.
    c->Send("easy");
    c->Send("level 40 0:10 0");
    c->Send("force");
  }
  Position pos;
  Child* players[2] = {&us, &peer};  // we play White
  int plies = 0;
  std::string result;
  // Bounds the running time; a game cut off here leaves result empty and still passes.
  while (plies < 120) {
    MoveList legal;
    pos.GenerateLegal(legal);
    if (legal.count == 0) {
      result = pos.InCheck() ? "mate" : "stalemate";
      break;
    }
    // 100 half-moves without a capture or pawn move are the fifty-move rule. The test ends the
    // game itself and so does not rely on either engine to claim a draw.
    if (pos.HalfmoveClock() >= 100 || pos.IsRepetition()) {
      result = "draw";
      break;
    }
    Child* mover = players[pos.SideToMove()];
    // Both clocks are set back to two seconds before each move, so neither side can run out of
    // time.
    mover->Send("time 200");
    mover->Send("otim 200");
    mover->Send("go");
    std::string line;
    ASSERT_TRUE(mover->WaitFor("move ", line, 10000)) << "ply " << plies;
    // Back to force mode at once: otherwise the opponent's next move would start a search before
    // the clocks are set and "go" is sent.
    mover->Send("force");
    Move m = pos.ParseMove(MoveOf(line));
    ASSERT_NE(m, kNoMove) << "illegal " << line << " in " << pos.Fen();
    pos.MakeMove(m);
    // MakeMove has changed the side to move, so this is the other engine. The mover is not told,
    // as it has already played the move on its own board.
    players[pos.SideToMove()]->Send(MoveOf(line));
    ++plies;
  }
  SUCCEED() << result << " after " << plies << " plies";
}

}  // namespace
}  // namespace corvid
