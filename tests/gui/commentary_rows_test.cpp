// Every builder of the mentor's commentary over seeded random games (made by
// tools/pgn_generate at build time) and a few positions with mates, forks,
// castling and promotions, with its rows read from the shipped table: a row
// a builder asks for that the table does not hold would leave a hole in a
// sentence, and a row with more than one "%s" would keep a placeholder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "chess/fen.h"
#include "chess/files/pgn_lines.h"
#include "chess/notation.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "gui/data/text_tables.h"
#include "mentor/commentary/advice.h"
#include "mentor/commentary/assessment.h"
#include "mentor/commentary/explanations.h"
#include "mentor/commentary/illegal_move.h"
#include "mentor/commentary/message_table.h"
#include "mentor/commentary/move_words.h"
#include "mentor/commentary/sentences.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Row = std::tuple<int, int, int>;

// Replays lines of play through the commentary builders and records which table rows they ask for.
// The fixture's lookup stands between the builders and the loaded table and notes rows that are
// empty or hold a second "%s"; the sentences themselves are thrown away. Six games from the PGN
// file and ten hand-written positions each become a `Line`, and the two sets of noted rows are
// judged once all of them have run.
struct Line {
  Board88 board;
  int side = kWhite;
  std::vector<MoveRecord> moves;  // legal from board
};

class CommentaryRowsTest : public testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(fs::path(QV_SOURCE_DIR) / "data" / "program");
    ASSERT_EQ(LoadTextTable("ENGMESS"), 1);
    // The lookup holds `this`, so TearDown has to clear it before the fixture goes away.
    SetCommentaryLookup([this](const std::string& table, int id, int k1, int k2) {
      std::string text = GetNamedTableText(table, id, k1, k2);
      if (text.empty()) missing_.insert({id, k1, k2});
      // The second search starts two characters on, just past the first placeholder: "%s takes %s"
      // is noted, "%s moves" is not.
      if (const std::size_t at = text.find("%s");
          at != std::string::npos && text.find("%s", at + 2) != std::string::npos)
        twoPlaceholders_.insert({id, k1, k2});
      return text;
    });
  }
  void TearDown() override {
    SetCommentaryLookup(nullptr);
    FreeTextTables();
    fs::current_path(old_);
  }

  // Runs every builder on each position of the line.
  void Comment(const Line& line, int gameNumber) {
    Board88 board = line.board;
    int side = line.side;
    const int n = static_cast<int>(line.moves.size());
    for (int ply = 0; ply < n; ++ply) {
      // Moves are generated on a copy, so `board` keeps the position the builders are to describe.
      Board88 work = board;
      MoveList legal;
      GenerateLegalMoves(work, legal, side);
      // An index equal to the count means the move was not found. The generator's own record is
      // used from here on, not the one from the line.
      const int index = FindMove(line.moves[static_cast<std::size_t>(ply)], legal);
      ASSERT_LT(index, legal.count) << "game " << gameNumber << " ply " << ply;
      const MoveRecord played = legal[index];
      // Alternates by ply and by game: game 0 has it on at plies 0, 2 and 4, game 1 at plies 1, 3
      // and 5.
      const bool mode2 = (ply + gameNumber) % 2 == 0;
      std::string text;
      for (int style = 0; style < 6; ++style)
        MoveWordsByStyle(board, side, played, style, style % 2 == 0, true, text);
      // The two flags follow the index by twos and by threes, so the first four legal moves
      // already meet all four combinations.
      for (int i = 0; i < legal.count; ++i)
        MoveInWordsForList(board, MovesOf(legal), i, i % 2 == 0, i % 3 != 0, true, text);
      DescribeMoveDrawbacks(board, played, text);
      // A view of at most four moves from this ply on, never empty because ply < n: in a
      // seven-move line, ply 5 leaves two.
      std::span<const MoveRecord> rest(line.moves.data() + ply,
                                       static_cast<std::size_t>(std::min(4, n - ply)));
      int count = static_cast<int>(rest.size());
      DescribeMoveLine(board, rest, count, mode2 ? kModeAdvice : 0, mode2, ply % 3 == 0, 0, text);
      if (ply % 3 == 0) {
        // Explanations are asked for by index into the legal moves, so the preparation has to be
        // done for this same position first.
        PrepareMoveExplanations(board, side);
        // Hides the outer `played`: here it is the list of moves before this ply, empty at ply 0.
        std::vector<MoveRecord> played(line.moves.begin(), line.moves.begin() + ply);
        for (int i = 0; i < legal.count; ++i)
          text += MoveExplanation(i, played, ply, false, 0);
        text += AdviceComment(board, side, rest.data(), static_cast<int>(rest.size()));
        text += AdviceLineComment(board, side, rest.data(), static_cast<int>(rest.size()), 0);
        const AssessmentWords words = CommentaryAssessmentWords();
        text += ExchangeOutcome(board, side, rest.data(), static_cast<int>(rest.size()), words);
        text += MaterialBalance(board, words);
        // Compares the whole stretch with a line made of its first move alone.
        text += CompareLineOutcomes(board, side, rest.data(), static_cast<int>(rest.size()),
                                    rest.data(), 1, words);
        std::vector<MoveRecord> before(line.moves.begin(), line.moves.begin() + ply);
        text += OpeningComment(board, side, before, ply);
      }
      if (ply % 7 == 0) {
        // Every own piece dropped on every square.
        for (int from = 0; from < 128; ++from) {
          // Skips the off-board half of the 128 slots, empty squares and the opponent's pieces.
          // Targets are not filtered by legality, so legal moves are passed in too.
          if (!OnBoard(from) || board[from] == 0 || ColourOf(board[from]) != side) continue;
          for (int to = 0; to < 128; ++to) {
            if (OnBoard(to) && to != from) ExplainIllegalMove(board, side, from, to, text);
          }
        }
        ExplainIllegalMove(board, side, 0x44, 0x45, text);  // maybe an empty square
      }
      // Done last, since everything above describes the position before the move.
      MoveRecord move = played;
      MakeMove(move, board);
      side = OtherSide(side);
    }
  }

  std::set<Row> missing_;
  std::set<Row> twoPlaceholders_;
  fs::path old_;
};

// Takes moves as squares ("e2e4") or in short notation ("Nf4"). The checks are EXPECTs because
// ASSERT cannot be used in a function that returns a value.
Line LineOf(const char* fen, const char* moves) {
  Line line;
  int number = 1;
  EXPECT_EQ(ParseFen(fen, line.board, line.side, number), kFenOk) << fen;
  line.moves = ParseMoveList(moves, line.board, line.side, 50, true);
  EXPECT_FALSE(line.moves.empty()) << moves;
  return line;
}

std::string Listed(const std::set<Row>& rows) {
  std::string text;
  for (const auto& [id, k1, k2] : rows)
    text += " " + std::to_string(id) + "/" + std::to_string(k1) + "/" + std::to_string(k2);
  return text;
}

TEST_F(CommentaryRowsTest, EveryRowTheBuildersAskForIsInTheShippedTable) {
  std::vector<Line> lines;
  PgnFileSource source;
  ASSERT_TRUE(source.Open(QV_COMMENTARY_GAMES));
  for (int g = 0; g < 6; ++g) {
    // A new game for each read, while `source` carries on from where the last read stopped. The
    // main line is copied out before the game is destroyed.
    GameRecord* game =
        CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_EQ(ReadPgnGame(source, game), kPgnReadOk) << "game " << g;
    Line line;
    SetInitialPosition(line.board);
    line.moves = CopyMainLine(game);
    DestroyGame(game);
    lines.push_back(std::move(line));
  }
  const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  // Mates, a fork, pins, castling, en passant, promotions and a stalemate.
  lines.push_back(LineOf(kStart, "f2f3 e7e5 g2g4 d8h4"));
  lines.push_back(LineOf(kStart, "e2e4 e7e5 f1c4 b8c6 d1h5 g8f6 h5f7"));
  lines.push_back(LineOf(kStart, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6 e1g1 f8d6 d2d4 c8g4"));
  lines.push_back(LineOf("4k3/8/8/3q1r2/8/8/4N3/4K3 w - - 0 1", "Nf4 Rxf4 Ke2"));
  // The FEN names d6 as the en passant square, which makes exd6 legal; b8=Q then promotes.
  lines.push_back(LineOf("4k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6 Kd7 b8=Q Kc6 Qc7+"));
  // Queen to f8 is mate here, while in the next position queen to f7 leaves the king on h8
  // unattacked and without a move: stalemate.
  lines.push_back(LineOf("7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", "f7f8"));
  lines.push_back(LineOf("7k/8/5QK1/8/8/8/8/8 w - - 0 1", "f6f7"));
  // Both sides castle, written as the king's two-square step: e1c1 and e8g8.
  lines.push_back(LineOf("r3k2r/pppq1ppp/2n1bn2/3pp3/1b1PP3/2N1BN2/PPPQ1PPP/R3KB1R w KQkq - 0 1",
                         "e1c1 e8g8 d4e5 b4c3 d2c3 f6e4 c3d3"));
  lines.push_back(LineOf("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8"));
  lines.push_back(LineOf("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "a1a8 e8e7 h1h7 e7d6"));
  // The index also serves as the game number, so it shifts the alternation in Comment from line to
  // line.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    Comment(lines[i], static_cast<int>(i));
  }
  // Checked after all the lines, so one failure lists every row noted, as id/k1/k2.
  EXPECT_TRUE(missing_.empty()) << "rows missing:" << Listed(missing_);
  EXPECT_TRUE(twoPlaceholders_.empty()) << "rows with two %s:" << Listed(twoPlaceholders_);
}

}  // namespace
}  // namespace qv
