// The command loop in-process: which position the engine holds after the
// commands that turn the move over, take moves back or set the board anew;
// and the searcher's refusal of a board that is no chess position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "corvid/position.h"
#include "corvid/search.h"
#include "corvid/xboard.h"

namespace corvid {
namespace {

// What a session wrote: thinking lines split into depth and moves, the rest as it came.
struct Answers {
  struct Line {
    int depth = 0;
    std::vector<std::string> pv;
  };
  std::vector<Line> thinking;
  std::vector<std::string> other;
};

bool IsNumber(const std::string& w) {
  const size_t start = !w.empty() && w[0] == '-' ? 1 : 0;
  return w.size() > start && w.find_first_not_of("0123456789", start) == std::string::npos;
}

void Collect(const std::string& text, Answers& answers) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    words.push_back(w);
  if (words.size() >= 5 && std::all_of(words.begin(), words.begin() + 4, IsNumber)) {
    answers.thinking.push_back(
        {std::atoi(words[0].c_str()) % 1000, {words.begin() + 4, words.end()}});
  } else {
    answers.other.push_back(text);
  }
}

// Runs the lines after "new" and "force", then analyses every move of the
// position the engine holds for a few thousand nodes.
Answers AnalyseAfter(const std::vector<std::string>& lines) {
  SessionBounds bounds;
  bounds.maxNodes = 5000;
  bounds.maxHashBytes = 64 * 1024;
  bounds.waitForSearch = true;
  Answers answers;
  XboardSession session([&](const std::string& line) { Collect(line, answers); }, bounds);
  for (const char* line : {"xboard", "post", "new", "force"})
    session.Handle(line);
  for (const std::string& line : lines)
    session.Handle(line);
  session.Handle("analyze 99");
  session.Handle("exit");
  return answers;
}

std::vector<std::string> LegalMoves(Position pos) {
  MoveList legal;
  pos.GenerateLegal(legal);
  std::vector<std::string> moves;
  for (int i = 0; i < legal.count; ++i)
    moves.push_back(MoveToText(legal.moves[i]));
  std::sort(moves.begin(), moves.end());
  return moves;
}

const char kStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Black in check from the rook, with the king on d8 to move.
const char kBlackChecked[] = "3k4/8/8/8/8/8/3R4/4K3 b - - 0 1";

TEST(CorvidSession, SideHistoryAndBoardStayTogetherThroughEveryCommandOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    const char* held;  // the position the engine must analyse
    std::vector<std::string> answers;
  };
  const std::string setboard = "setboard ";
  const Case cases[] = {
      {"black after Black's move, then undo: nothing to take back",
       {setboard + "4k3/8/8/8/8/8/8/4K2R b K - 0 1", "e8e7", "black", "undo"},
       "8/4k3/8/8/8/8/8/4K2R b K - 1 2",
       {}},
      {"black after a check was met, then undo: the king stays out of check",
       {setboard + kBlackChecked, "d8e8", "black", "undo"},
       "4k3/8/8/8/8/8/3R4/4K3 b - - 1 1",
       {}},
      {"white naming the side to move, then undo: the move comes back",
       {setboard + kBlackChecked, "d8e8", "white", "undo"},
       kBlackChecked,
       {}},
      {"the engine's answer, black to move already, then undo",
       {setboard + "4k3/8/8/8/8/8/8/4K2R b K - 0 1", "e8e7", "h1h7", "black", "undo"},
       "8/4k3/8/8/8/8/8/4K2R w K - 1 2",
       {}},
      {"black after two moves, then remove",
       {"e2e4", "e7e5", "black", "remove"},
       "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2",
       {}},
      {"white naming the side to move, then remove",
       {"e2e4", "e7e5", "white", "remove"},
       kStart,
       {}},
      {"white, a move, two undos: only the move after white comes back",
       {"e2e4", "white", "d2d4", "undo", "undo"},
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1",
       {}},
      {"white refused while Black is in check: the moves stay",
       {setboard + "3k4/8/8/8/8/8/8/R3K3 w - - 0 1", "a1d1", "white", "undo"},
       "3k4/8/8/8/8/8/8/R3K3 w - - 0 1",
       {"tellusererror Illegal position"}},
      {"setboard after white, then undo",
       {"e2e4", "white", setboard + kBlackChecked, "undo"},
       kBlackChecked,
       {}},
      {"new after white, then undo", {"e2e4", "white", "new", "force", "undo"}, kStart, {}},
      {"an edit that takes the moved pawn away, then undo",
       {"e2e4", "edit", "xe4", ".", "undo"},
       "rnbqkbnr/pppppppp/8/8/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Position held;
    ASSERT_TRUE(held.SetFen(c.held));
    const Answers answers = AnalyseAfter(c.lines);
    EXPECT_EQ(answers.other, c.answers);
    // The first search depth lists every move of the held position, and no other.
    std::vector<std::string> firsts;
    for (const Answers::Line& line : answers.thinking)
      if (line.depth == 1 && !line.pv.empty()) firsts.push_back(line.pv[0]);
    std::sort(firsts.begin(), firsts.end());
    EXPECT_EQ(firsts, LegalMoves(held));
    // Every line shown is a legal line of the held position.
    for (const Answers::Line& line : answers.thinking) {
      Position pos = held;
      for (const std::string& text : line.pv) {
        const Move move = pos.ParseMove(text);
        ASSERT_NE(move, kNoMove) << text << " in a line of depth " << line.depth;
        pos.MakeMove(move);
      }
    }
  }
}

// A board edited or handed to the other side by hand is searched only while
// both kings stand and the side to move cannot take a king.
TEST(CorvidSearch, SearchesNoBoardThatIsNoChessPosition) {
  struct Case {
    const char* what;
    const char* fen;
    int removed;  // a square emptied by hand; -1 none
  };
  const Case cases[] = {
      {"no black king", kStart, 60},
      {"no white king", kStart, 4},
      {"the king can be taken", kBlackChecked, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Position pos;
    ASSERT_TRUE(pos.SetFen(c.fen));
    if (c.removed >= 0) pos.RemovePiece(c.removed);
    if (c.removed < 0) pos.SetSideToMove(pos.SideToMove() ^ 1);
    ASSERT_FALSE(pos.IsChessPosition());
    Searcher searcher(64 * 1024, 64 * 1024);
    std::vector<std::string> out;
    const auto write = [&](const std::string& line) { out.push_back(line); };
    SearchLimits limits;
    limits.maxNodes = 1000;
    searcher.Prepare();
    EXPECT_EQ(searcher.Run(pos, limits, kWhite, write).best, kNoMove);
    searcher.Prepare();
    EXPECT_EQ(searcher.SolveMate(pos, 2, 1000, write, 1000).best, kNoMove);
    EXPECT_FALSE(searcher.Active());
    EXPECT_EQ(out, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace corvid
