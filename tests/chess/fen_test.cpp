#include "chess/fen.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "chess/language.h"
#include "text_position.h"

namespace qv {
namespace {

using testing::kStartFen;

TEST(Fen, RoundTripsKeepEverythingButTheHalfmoveClock) {
  const std::string fens[] = {
      kStartFen,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 0 8",
      "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1",
      "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1",
      "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
      "5k2/8/8/8/8/8/8/4K2R w K - 0 1",
      "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1",
      "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2",
      "4k3/8/8/8/8/8/8/4K3 b - - 0 100",
  };
  for (const std::string& fen : fens) {
    Board88 board;
    int side = 0;
    int moveNumber = 0;
    ASSERT_EQ(ParseFen(fen, board, side, moveNumber), kFenOk) << fen;
    EXPECT_EQ(WriteFen(board, side, moveNumber, true), fen);
  }
  // The halfmove clock is read over and written as 0.
  Board88 board;
  int side = 0;
  int moveNumber = 0;
  ASSERT_EQ(ParseFen("4k3/8/8/8/8/8/8/4K3 w - - 37 12", board, side, moveNumber), kFenOk);
  EXPECT_EQ(WriteFen(board, side, moveNumber, true), "4k3/8/8/8/8/8/8/4K3 w - - 0 12");
}

TEST(Fen, WritesTheModelsPositions) {
  Board88 board;
  SetInitialPosition(board);
  EXPECT_EQ(WriteFen(board, kWhite, 1, true), kStartFen);

  MoveRecord e4{};
  e4.from = SquareOf(6, 4);
  e4.to = SquareOf(4, 4);
  MakeMove(e4, board);
  EXPECT_EQ(WriteFen(board, kBlack, 1, true),
            "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
}

TEST(Fen, PlacementUsesTheNotationLettersUnlessEnglishIsAsked) {
  Board88 board;
  SetInitialPosition(board);
  ScopedNotationLanguage german(kGerman);
  EXPECT_EQ(WriteFen(board, kWhite, 1), "tsldklst/bbbbbbbb/8/8/8/8/BBBBBBBB/TSLDKLST w KQkq - 0 1");
  EXPECT_EQ(WriteFen(board, kWhite, 1, true), kStartFen);
  EXPECT_EQ(CurrentNotationLanguage(), kGerman);
}

TEST(Fen, ReadsShortAndLooseTexts) {
  Board88 board;
  int side = kBlack;
  int moveNumber = 77;

  // An empty board is no chess position, but it is read in full: no king
  // squares, nobody in check.
  ASSERT_EQ(ParseFen("8/8/8/8/8/8/8/8 w - - 0 1", board, side, moveNumber), kFenNotAChessPosition);
  EXPECT_EQ(board[kWhiteKingIndex], kNoSquare);
  EXPECT_EQ(board[kBlackKingIndex], kNoSquare);
  EXPECT_FALSE(IsInCheck(board, kWhite));
  EXPECT_FALSE(IsInCheck(board, kBlack));

  // Only the placement: White to move, rights from the placement, move number kept.
  side = kBlack;
  moveNumber = 77;
  ASSERT_EQ(ParseFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", board, side, moveNumber),
            kFenOk);
  Board88 start;
  SetInitialPosition(start);
  EXPECT_EQ(board, start);
  EXPECT_EQ(side, kWhite);
  EXPECT_EQ(moveNumber, 77);

  // Upper-case side letters, blank runs, and a halfmove field without a fullmove.
  ASSERT_EQ(ParseFen("  4k3/8/8/8/8/8/8/4K3   B  -  -  5", board, side, moveNumber), kFenOk);
  EXPECT_EQ(side, kBlack);
  EXPECT_EQ(moveNumber, 1);
  ASSERT_EQ(ParseFen("4k3/8/8/8/8/8/8/4K3 W - - 0 9", board, side, moveNumber), kFenOk);
  EXPECT_EQ(side, kWhite);
  EXPECT_EQ(moveNumber, 9);

  // Move numbers are read into 1 to kMaxFenMoveNumber.
  const std::pair<const char*, int> numbers[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 0", 1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 -4", 1},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 99999", kMaxFenMoveNumber},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 100000", kMaxFenMoveNumber},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 2147483648", kMaxFenMoveNumber},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 99999999999999999999999", kMaxFenMoveNumber},
  };
  for (const auto& [text, expected] : numbers) {
    moveNumber = 50;
    ASSERT_EQ(ParseFen(text, board, side, moveNumber), kFenOk);
    EXPECT_EQ(moveNumber, expected) << text;
  }

  // "16" stands for two empty ranks.
  Board88 twoDigits;
  ASSERT_EQ(ParseFen("16/8/8/8/8/4k3/4K3 w - - 0 1", twoDigits, side, moveNumber), kFenOk);
  ASSERT_EQ(ParseFen("8/8/8/8/8/8/4k3/4K3 w - - 0 1", board, side, moveNumber), kFenOk);
  EXPECT_EQ(twoDigits, board);

  // A "-" castling field clears the rights the placement would give.
  ASSERT_EQ(ParseFen("r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", board, side, moveNumber), kFenOk);
  EXPECT_EQ(board[kCastlingIndex], 0);
  ASSERT_EQ(ParseFen("r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", board, side, moveNumber), kFenOk);
  EXPECT_EQ(board[kCastlingIndex], kWhiteKingSide | kBlackQueenSide);
}

TEST(Fen, CastlingLettersFollowTheKingAndRookRule) {
  // Shuffled starts: the rook three squares right of the king (king side) or
  // four squares left (queen side), wherever the king stands.
  const std::string accepted[] = {
      "1k2r3/8/8/8/8/8/8/1K2R3 w Kk - 0 1",
      "1r3k2/8/8/8/8/8/8/1R3K2 w Qq - 0 1",
      "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
  };
  for (const std::string& fen : accepted) {
    Board88 board;
    int side = 0;
    int moveNumber = 0;
    ASSERT_EQ(ParseFen(fen, board, side, moveNumber), kFenOk) << fen;
    EXPECT_EQ(WriteFen(board, side, moveNumber, true), fen);
  }
  Board88 board;
  int side = 0;
  int moveNumber = 0;
  EXPECT_EQ(ParseFen("1k2r3/8/8/8/8/8/8/1K2R3 w Q - 0 1", board, side, moveNumber),
            kFenCastlingWithoutPieces);
  EXPECT_EQ(ParseFen("7k/8/8/8/8/8/8/5K1R w K - 0 1", board, side, moveNumber),
            kFenCastlingWithoutPieces);
}

TEST(Fen, ErrorCodes) {
  struct Row {
    std::string text;
    int code;
  };
  const Row rows[] = {
      {std::string(1024, '8'), kFenBadPlacement},
      {"p8p/8/8/8/8/8/8/8 w - - 0 1", kFenBadPlacement},  // beyond the h-file
      {"8/8/8/8/8/8/8/8/k w - - 0 1", kFenBadPlacement},  // beyond the first rank
      {"00k/8/8/8/8/8/8/8 w - - 0 1", kFenBadPlacement},  // a row before rank 8
      {"07/k7/8/8/8/8/8/8 w - - 0 1", kFenBadPlacement},
      {"88k/8 w - - 0 1", kFenBadPlacement},
      // Not eight ranks of eight files.
      {"", kFenBadPlacement},
      {"  \t ", kFenBadPlacement},
      {"rnbqkbnr/8/8/8/4pkp", kFenBadPlacement},
      {"4k3/8/8/8/8/8/4K3 w - - 0 1", kFenBadPlacement},
      {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", kFenBadPlacement},
      {"4k2/8/8/8/8/8/8/4K3 w - - 0 1", kFenBadPlacement},
      {"4k3/8/8/8/8/8/8/4K w - - 0 1", kFenBadPlacement},
      {"4k3//8/8/8/8/8/8/4K3 w - - 0 1", kFenBadPlacement},
      {"4k30/8/8/8/8/8/8/4K3 w - - 0 1", kFenBadPlacement},
      {"4k3/8/8/8/8/8/8/4K3p w - - 0 1", kFenBadPlacement},
      {"12/8/8/8/8/8/4k3/4K3 w - - 0 1", kFenBadPlacement},  // not whole ranks
      {"4k3/16/8/8/8/8/8/4K3 w - - 0 1", kFenBadPlacement},  // past the first rank
      {"k16/8/8/8/8/8/8/4K3 w - - 0 1", kFenBadPlacement},   // not from a rank's start
      {"rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", kFenBadPieceLetter},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", kFenBadSide},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR white KQkq - 0 1", kFenBadSide},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN1 w Kq - 0 1", kFenCastlingWithoutPieces},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxq - 0 1", kFenBadCastlingChar},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", kFenBadCastlingChar},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1", kFenBadEnPassant},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e4 0 1", kFenBadEnPassant},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e33 0 1", kFenBadEnPassant},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq i3 0 1", kFenBadEnPassant},
      {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 1", kFenBadEnPassant},
  };
  for (const Row& row : rows) {
    Board88 board;
    int side = 0;
    int moveNumber = 0;
    EXPECT_EQ(ParseFen(row.text, board, side, moveNumber), row.code) << row.text.substr(0, 80);
  }

  // The move number is read after a placement that is no chess position too.
  {
    Board88 board;
    int side = 0;
    int moveNumber = 0;
    EXPECT_EQ(ParseFen("4k3/8/8/8/8/8/8/4KK2 b - - 0 7", board, side, moveNumber),
              kFenNotAChessPosition);
    EXPECT_EQ(side, kBlack);
    EXPECT_EQ(moveNumber, 7);
  }

  // The side to move is not compared with the pawn's colour.
  Board88 board;
  int side = 0;
  int moveNumber = 0;
  EXPECT_EQ(ParseFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", board, side,
                     moveNumber),
            kFenOk);
  EXPECT_EQ(board[kDoubleStepIndex], SquareOf(4, 4));
}

// What a game can reach: one king a side, at most eight pawns and sixteen men
// a side, no pawn on its first or last rank, and no more promoted pieces than
// missing pawns. Everything else is refused before any engine sees it.
TEST(Fen, OnlyChessPositionsAreAccepted) {
  struct Row {
    const char* text;
    int code;
  };
  const Row rows[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", kFenOk},
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", kFenOk},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", kFenOk},  // sixteen men each
      {"4k3/8/8/8/8/8/QQQQQQQQ/RNBQKBNR w - - 0 1", kFenOk},  // eight queens promoted
      {"7k/8/8/8/8/8/8/K7 b - - 0 1", kFenOk},
      {"7k/8/8/8/8/8/8/8 w - - 0 1", kFenNotAChessPosition},      // no White king
      {"4k3/8/8/8/8/8/8/K6K w - - 0 1", kFenNotAChessPosition},   // two White kings
      {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", kFenNotAChessPosition},  // two Black kings
      {"rnbqkbnr/8/8/8/4pkp1/8/8/4K3 w - - 0 1", kFenNotAChessPosition},
      {"8/8/8/8/8/8/8/8 w - - 0 1", kFenNotAChessPosition},
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", kFenNotAChessPosition},         // pawn on the last rank
      {"4k3/8/8/8/8/8/8/4K2p b - - 0 1", kFenNotAChessPosition},         // pawn on the first rank
      {"4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", kFenNotAChessPosition},  // nine pawns
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", kFenNotAChessPosition},
      {"4k3/8/8/8/Q7/8/PPPPPPPP/RNBQKBNR w - - 0 1", kFenNotAChessPosition},  // seventeen men
      {"4k3/8/8/8/8/8/PPPPPPPP/QQ2K3 w - - 0 1", kFenNotAChessPosition},      // a queen too many
      {"qqqqkqqq/8/8/8/8/8/8/QQQQKQQQ w - - 0 1", kFenOk},
      {"qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1", kFenNotAChessPosition},
      // Sixteen men, but fifteen queens cannot come from eight pawns.
      {"4k3/8/8/8/8/1QQQQQQQ/QQQQQQQQ/4K3 w - - 0 1", kFenNotAChessPosition},
  };
  for (const Row& row : rows) {
    Board88 board;
    int side = 0;
    int moveNumber = 0;
    EXPECT_EQ(ParseFen(row.text, board, side, moveNumber), row.code) << row.text;
  }
}

TEST(Fen, PlyIndexOfAMoveNumberStaysInRange) {
  EXPECT_EQ(PlyIndexOfMove(1, kWhite), 0);
  EXPECT_EQ(PlyIndexOfMove(1, kBlack), 1);
  EXPECT_EQ(PlyIndexOfMove(10, kWhite), 18);
  EXPECT_EQ(PlyIndexOfMove(10, kBlack), 19);
  EXPECT_EQ(PlyIndexOfMove(0, kWhite), 0);
  EXPECT_EQ(PlyIndexOfMove(-5, kBlack), 1);
  const int last = 2 * (kMaxFenMoveNumber - 1);
  EXPECT_EQ(PlyIndexOfMove(kMaxFenMoveNumber, kWhite), last);
  EXPECT_EQ(PlyIndexOfMove(std::numeric_limits<int>::max(), kBlack), last + 1);
}

}  // namespace
}  // namespace qv
