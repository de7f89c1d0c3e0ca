// Our 4-man tables (KQKR, both colours) against stockfish on a seeded sample
// of positions: stockfish may miss a mate, but it never finds one shorter
// than the tables' distance, nor one for the other side; and the move the
// tables choose always brings the mate one ply nearer.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "chess/board.h"
#include "chess/fen.h"
#include "drills/tablebase/tablebase_search.h"
#include "drills/tablebase_value.h"
#include "table_fixtures.h"

namespace qv::tb {
namespace {

// A stockfish process spoken to in UCI over two pipes.
class Stockfish {
 public:
  Stockfish() {
    const std::string program = std::string(QV_GAMES_DIR) + "/stockfish";
    if (access(program.c_str(), X_OK) != 0) return;
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0) return;
    if (pipe(fromChild) != 0) {
      close(toChild[0]);
      close(toChild[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      execl(program.c_str(), "stockfish", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = fdopen(toChild[1], "w");
    out_ = fdopen(fromChild[0], "r");
    Send("uci");
    ready_ = WaitFor("uciok");
  }
  ~Stockfish() {
    if (in_ != nullptr) {
      Send("quit");
      std::fclose(in_);
    }
    if (out_ != nullptr) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool ready() const { return ready_; }

  // The last "score mate M" of a search to the depth; false when stockfish
  // reports no mate.
  bool MateIn(const std::string& fen, int depth, int& mate) {
    Send("position fen " + fen);
    Send("go depth " + std::to_string(depth));
    bool found = false;
    char line[4096];
    while (std::fgets(line, sizeof line, out_) != nullptr) {
      const std::string text = line;
      if (text.rfind("bestmove", 0) == 0) break;
      const std::size_t at = text.find(" score ");
      if (at == std::string::npos) continue;
      int value = 0;
      found = std::sscanf(text.c_str() + at, " score mate %d", &value) == 1;
      if (found) mate = value;
    }
    return found;
  }

 private:
  void Send(const std::string& command) {
    std::fprintf(in_, "%s\n", command.c_str());
    std::fflush(in_);
  }
  bool WaitFor(const std::string& word) {
    char line[4096];
    while (std::fgets(line, sizeof line, out_) != nullptr)
      if (std::string(line).rfind(word, 0) == 0) return true;
    return false;
  }

  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  bool ready_ = false;
};

// Random legal positions of king and queen against king and rook, either
// side with the queen, either side to move.
std::vector<std::pair<Board88, int>> SampleKqkr(int count) {
  std::mt19937 random(35);
  std::vector<std::pair<Board88, int>> sample;
  while (static_cast<int>(sample.size()) < count) {
    const bool whiteQueen = (random() & 1) != 0;
    const int pieces[4] = {kWhite | kKing, (whiteQueen ? kWhite : kBlack) | kQueen, kBlack | kKing,
                           (whiteQueen ? kBlack : kWhite) | kRook};
    Board88 board;
    ClearBoard(board);
    bool ok = true;
    for (int piece : pieces) {
      const int square = SquareOf(static_cast<int>(random() % 8), static_cast<int>(random() % 8));
      if (board[square] != 0) ok = false;
      board[square] = static_cast<std::uint8_t>(piece);
    }
    if (!ok) continue;
    UpdateKingSquares(board);
    const int side = (random() & 1) != 0 ? kWhite : kBlack;
    if (IsInCheck(board, OtherSide(side))) continue;
    Board88 scratch = board;
    if (!HasAnyLegalMove(scratch, side)) continue;  // mate or stalemate: no move to choose
    sample.emplace_back(board, side);
  }
  return sample;
}

TEST(TablebaseFourMen, StockfishFindsNoShorterMateAndBestMovesCloseIn) {
  test::UseOnlyFolder(test::TestTables());
  Stockfish stockfish;
  int mates = 0;
  for (const auto& [board, side] : SampleKqkr(40)) {
    const std::string fen = WriteFen(board, side, 1, true);
    int value = 0;
    ASSERT_TRUE(TablebaseValue(board, side, value)) << fen << ": " << DemoMessage();
    // Plies to mate, positive when the side to move mates.
    const int plies = value > 0 ? 10000 - value : value < 0 ? 10000 + value : 0;

    MoveRecord move;
    int again = 0;
    ASSERT_TRUE(TablebaseBestMoveOf(board, side, move, again)) << fen;
    EXPECT_EQ(again, value) << fen;
    Board88 after = board;
    MakeMove(move, after);
    int next = 0;
    ASSERT_TRUE(TablebaseValue(after, OtherSide(side), next)) << fen;
    if (value == 0)
      EXPECT_EQ(next, 0) << fen;
    else
      EXPECT_EQ(next, value > 0 ? -(value + 1) : -(value - 1)) << fen;

    if (!stockfish.ready() || value == 0) continue;
    int mate = 0;
    if (!stockfish.MateIn(fen, 14, mate)) continue;
    ++mates;
    // Stockfish counts moves of the mating side, negative when it is mated.
    const int ours = value > 0 ? (plies + 1) / 2 : -(plies / 2);
    EXPECT_EQ(mate > 0, ours > 0) << fen;
    EXPECT_GE(std::abs(mate), std::abs(ours)) << fen;
  }
  if (!stockfish.ready()) GTEST_SKIP() << "stockfish is not installed; values checked alone";
  EXPECT_GT(mates, 0);
  AddTablebaseFolder(nullptr);
}

}  // namespace
}  // namespace qv::tb
