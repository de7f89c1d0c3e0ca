// Moves on the position record: the flag byte and text of a move, the three
// ways of playing it, and the record's encoding of a board.
#include "database/engine/moves.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../db_square.h"
#include "chess/fen.h"

namespace qv::db {
namespace {

// EXPECT rather than ASSERT, since gtest's ASSERT macros cannot be used in a function that returns
// a value. A FEN that fails to parse is reported with its text and the test runs on. The side to
// move is set by hand after the encoding, because the board carries the pieces and rights while
// ParseFen hands the side back separately.
PositionRecord RecordFromFen(const std::string& fen) {
  Board88 board;
  int side = kWhite, number = 1;
  EXPECT_EQ(ParseFen(fen, board, side, number), kFenOk) << fen;
  PositionRecord record;
  DbEncodePosition(board, record);
  record.side = side == kWhite ? 1 : 0;
  return record;
}

using test::Sq;

// One position and move with three expected results: the flag byte worked out from the record, the
// text made from word and flag byte, and the MoveRecord flags made from the flag byte.
struct MoveCase {
  const char* what;
  const char* fen;
  const char* from;
  const char* to;
  int promotion;  // bits 14-15
  std::uint8_t flags;
  const char* text;
  std::uint16_t moveFlags;  // the program's MoveRecord flags
};

// Several rows work as pairs. The two king moves to f2 differ only in the pawn standing there,
// which turns 0x04 into 0x0C. In the pinned-twin row the knight on b3 cannot leave the king's
// rank, yet the text is still N1d2, so a pinned piece counts when the origin is named. Stalemate
// shows in the byte and as $ in the text, but gives no MoveRecord flag.
const MoveCase kMoveCases[] = {
    {"pawn step", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2", "e4", 0, 0x05,
     "e4", 0},
    {"pawn capture", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4", "d5", 0, 0x4D, "exd5",
     kMoveCapture},
    {"knight, two can reach", "rnbqkb1r/ppp1pppp/5n2/3p4/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1",
     "b8", "d7", 0, 0x40, "Nbd7", 0},
    {"knight on the same file as a pinned twin", "4k3/8/8/8/8/KN5r/8/1N6 w - - 0 1", "b1", "d2", 0,
     0x80, "N1d2", 0},
    {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", 0, 0x0E, "exd6ep",
     kMoveEnPassant | kMoveCapture},
    {"promotion with check", "k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7", "e8", 0, 0x17, "e8Q+",
     kMovePromotion | 1 | kMoveCheck},
    {"promotion to a knight", "8/6P1/8/8/8/8/k7/4K3 w - - 0 1", "g7", "g8", 3, 0x07, "g8N",
     kMovePromotion | 4},
    {"queen-side castling", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8", "c8", 0, 0x84, "0-0-0",
     kMoveQueenCastle},
    {"king-side castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", 0, 0x44, "0-0",
     kMoveKingCastle},
    {"king takes", "4k3/8/8/8/8/8/5p2/4K3 w - - 0 1", "e1", "f2", 0, 0x0C, "Kxf2", kMoveCapture},
    {"king steps", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1", "f2", 0, 0x04, "Kf2", 0},
    {"mate", "7k/8/6K1/8/8/8/8/7Q w - - 0 1", "h1", "h7", 0, 0x33, "Qh7#", kMoveCheck | kMoveMate},
    {"stalemate", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "f1", "f7", 0, 0x23, "Qf7$", 0},
};

TEST(DatabaseMoves, FlagByteTextAndMoveFlags) {
  for (const MoveCase& c : kMoveCases) {
    SCOPED_TRACE(c.what);
    const PositionRecord record = RecordFromFen(c.fen);
    const std::uint16_t word = MakeMoveWord(Sq(c.from), Sq(c.to), c.promotion);
    // The flags are read from the position before the move, so the record must not have been
    // played on yet.
    const std::uint8_t flags = DbMoveFlags(record, word);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(DbMoveText(word, flags, kDatabaseLetters), c.text);
    // The word counts promotions from 0 and MoveRecord from 1: a queen is 0 and becomes 1, a
    // knight is 3 and becomes 4. Rows without a promotion also pass 1 here, and their expected
    // flags show that it must then leave no trace.
    EXPECT_EQ(DbFlagsToMoveFlags(flags, c.promotion + 1), c.moveFlags);
  }
}

TEST(DatabaseMoves, ShortLetterStringsBorrowTheDatabaseSuffixes) {
  // The import hands over only the five piece letters.
  const PositionRecord record = RecordFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  const std::uint16_t word = MakeMoveWord(Sq("e5"), Sq("d6"));
  EXPECT_EQ(DbMoveText(word, DbMoveFlags(record, word), "NBRQK"), "exd6ep");
  // The text needs no position: word, flag byte and letters are enough. A flag byte of 0 picks the
  // first letter, here S, and names no origin file or rank.
  EXPECT_EQ(DbMoveText(MakeMoveWord(Sq("g1"), Sq("f3")), 0, "SLTDK"), "Sf3");
}

// Promotion value 0 stands both for a queen and for no promotion at all, so the word alone cannot
// tell them apart and e7e8 gets no letter. Only the values above 0 add one, as 3 adds N and 1 adds
// R.
TEST(DatabaseMoves, CoordinateTextNamesOnlyUnderpromotions) {
  EXPECT_EQ(DbMoveCoordText(MakeMoveWord(Sq("e2"), Sq("e4"))), "e2e4");
  EXPECT_EQ(DbMoveCoordText(MakeMoveWord(Sq("e7"), Sq("e8"), 0)), "e7e8");
  EXPECT_EQ(DbMoveCoordText(MakeMoveWord(Sq("e7"), Sq("e8"), 3)), "e7e8N");
  EXPECT_EQ(DbMoveCoordText(MakeMoveWord(Sq("b2"), Sq("a1"), 1)), "b2a1R");
}

TEST(DatabaseMoves, SpecialMovesInAllThreeApplications) {
  struct Case {
    const char* what;
    const char* fen;
    const char* from;
    const char* to;
    // For en passant this is the square of the captured pawn, d5 when the move goes to d6; for
    // castling it is the rook's corner.
    const char* emptied;  // a square the move clears besides its from-square
    const char* filled;   // a square it fills besides its to-square
  };
  const Case cases[] = {
      {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5", "d6", "d5", nullptr},
      {"white short castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", "h1", "f1"},
      {"white long castling", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1", "c1", "a1", "d1"},
      {"black short castling", "4k2r/8/8/8/8/8/8/4K3 b k - 0 1", "e8", "g8", "h8", "f8"},
      {"black long castling", "r3k3/8/8/8/8/8/8/4K3 b q - 0 1", "e8", "c8", "a8", "d8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PositionRecord before = RecordFromFen(c.fen);
    const std::uint16_t word = MakeMoveWord(Sq(c.from), Sq(c.to));
    PositionRecord fast = before;
    // The fast replay is told who moves, while the full application gets the flag byte, taken from
    // the untouched record.
    DbPlayMove(fast, word, before.side == 1);
    PositionRecord full = before;
    DbApplyMove(full, word, DbMoveFlags(before, word));
    for (const PositionRecord* after : {&fast, &full}) {
      EXPECT_EQ(after->squares[Sq(c.from)], kEmpty);
      EXPECT_EQ(after->squares[Sq(c.to)], before.squares[Sq(c.from)]);
      EXPECT_EQ(after->squares[Sq(c.emptied)], kEmpty);
      if (c.filled) {
        // The rook must arrive unchanged: what stood on the emptied corner now stands beside the
        // king.
        EXPECT_EQ(after->squares[Sq(c.filled)], before.squares[Sq(c.emptied)]);
      }
    }
    // Only the full application keeps the bookkeeping.
    EXPECT_EQ(fast.side, before.side);
    EXPECT_NE(full.side, before.side);
    // Each castling FEN grants exactly one right, so the four fields add up to 1 before the move.
    // The fast replay leaves that 1 standing, and the full application brings it to 0.
    if (c.filled) {
      EXPECT_EQ(fast.whiteKingSide + fast.whiteQueenSide + fast.blackKingSide + fast.blackQueenSide,
                1);
      EXPECT_EQ(full.whiteKingSide + full.whiteQueenSide + full.blackKingSide + full.blackQueenSide,
                0);
    }
  }
  PositionRecord start = InitialPositionRecord();
  const std::uint16_t e4 = MakeMoveWord(Sq("e2"), Sq("e4"));
  DbApplyMove(start, e4, DbMoveFlags(start, e4));
  // The record keeps the square of the pawn that made the double step, not the one it passed over:
  // e4 is 3 * 8 + 4 = 28, where e3 would be 20.
  EXPECT_EQ(start.enPassant, 28);
}

// Random games of the chess model: each move's record after the fast replay
// and after the full application equals the model's board after the move,
// and the flag byte gives the model's own move flags.
TEST(DatabaseMoves, AgreeWithTheChessModelOverRandomGames) {
  // A fixed seed makes every run play the same games, so a failing game and ply can be found
  // again.
  std::mt19937 random(7);
  // Only these bits are compared; whatever else the generator sets in a move's flags is masked off
  // first.
  constexpr std::uint16_t kCompared = kMoveEnPassant | kMoveQueenCastle | kMoveKingCastle |
                                      kMovePromotion | kPromotionKindMask | kMoveCheck |
                                      kMoveCapture | kMoveMate;
  int moves = 0;
  for (int game = 0; game < 60; ++game) {
    Board88 board;
    SetInitialPosition(board);
    int side = kWhite;
    PositionRecord fast = InitialPositionRecord();
    PositionRecord full = fast;
    for (int ply = 0; ply < 160; ++ply) {
      MoveList list;
      GenerateLegalMoves(board, list, side);
      // Without a legal move the game is over, by mate or stalemate, and the next game begins.
      if (list.count == 0) break;
      // Every pseudo-legal move is legal here exactly when the list keeps it.
      MoveList pseudo;
      std::uint16_t legalCount = 0;
      // The pseudo-legal generator works on a copy, so the board that the rest of the loop reads
      // stays as it was.
      Board88 work = board;
      GenerateMoves(work, pseudo, legalCount, side, true);
      for (const MoveRecord& m : pseudo)
        ASSERT_EQ(DbIsLegalMove(full, DbEncodeMove(m)), (m.flags & kMoveIllegal) == 0)
            << "game " << game << " ply " << ply << " " << DbMoveCoordText(DbEncodeMove(m));
      MoveRecord move = list[int(random() % list.count)];
      const std::uint16_t word = DbEncodeMove(move);
      const std::uint8_t flags = DbMoveFlags(full, word);
      // Playing a move needs only its class: the same byte without the end marks.
      EXPECT_EQ(DbMoveClassFlags(full, word), flags & ~kFlagEndMask);
      std::uint8_t fromModel = 0, lastFromModel = 0;
      ASSERT_TRUE(DbLegalMoveFlags(full, word, false, fromModel));
      ASSERT_TRUE(DbLegalMoveFlags(full, word, true, lastFromModel));
      EXPECT_EQ(lastFromModel, flags);
      // Asked with true, the function must give the whole byte. Asked with false, it is held to
      // that byte except when the move stalemates, so a caller who needs the stalemate mark has to
      // pass true.
      if ((flags & kFlagEndMask) != kFlagStalemate) {
        EXPECT_EQ(fromModel, flags);
      }
      // A replay on its kept board, which past the first move looks at the
      // lines through the move's squares only, marks the same.
      std::uint8_t replayed = 0;
      // The board must still show the position before the move, which is why MakeMove comes only
      // after all these checks. The last argument is false on the first ply of each game, when no
      // earlier move has been checked on this board.
      ASSERT_TRUE(DbLegalMoveFlags(full, &board, word, false, replayed, nullptr, ply > 0));
      EXPECT_EQ(replayed, fromModel) << "game " << game << " ply " << ply;
      // The same move with the other side to move is none.
      std::uint8_t ignored;
      PositionRecord otherSide = full;
      otherSide.side ^= 1;
      EXPECT_FALSE(DbLegalMoveFlags(otherSide, word, false, ignored));
      const int kind = MovePromotion(word) + 1;
      ASSERT_EQ(DbFlagsToMoveFlags(flags, kind), move.flags & kCompared)
          << "game " << game << " ply " << ply << " " << DbMoveCoordText(word);
      // All three copies advance by the same move, with flags computed before any of them changed.
      DbPlayMove(fast, word, side == kWhite);
      DbApplyMove(full, word, flags);
      MakeMove(move, board);
      side = OtherSide(side);
      PositionRecord model;
      DbEncodePosition(board, model);
      model.side = side == kWhite ? 1 : 0;
      // The fast record is compared by its squares only, since it does not keep the side or the
      // rights; the full one must match in every field. A mismatch ends the test, because later
      // plies would build on it.
      ASSERT_EQ(fast.squares, model.squares) << "game " << game << " ply " << ply;
      ASSERT_EQ(full, model) << "game " << game << " ply " << ply;
      ++moves;
    }
  }
  // At most 60 * 160 = 9600 moves can be played. The lower bound guards against games that break
  // off early and leave the comparisons above nearly unused.
  EXPECT_GT(moves, 3000);
}

TEST(DatabaseMoves, BoardEncodingRoundTrips) {
  // The initial record and its board.
  Board88 initial;
  SetInitialPosition(initial);
  PositionRecord record;
  DbEncodePosition(initial, record);
  // Set by hand, as the encoding takes only a board and is given no side to move.
  record.side = 1;
  EXPECT_TRUE(DbIsInitialPosition(record));
  EXPECT_TRUE(DbIsInitialBoard(initial));
  Board88 back;
  DbDecodePosition(back, record);
  EXPECT_EQ(back, initial);

  // Fewer pieces: 0 on every empty square, castling and en passant kept.
  const PositionRecord sparse = RecordFromFen("4k3/8/8/3pP3/8/8/8/R3K3 w Q d6 0 1");
  int pieces = 0;
  for (std::uint8_t code : sparse.squares)
    pieces += code != kEmpty;
  // Two kings, two pawns and the rook on a1.
  EXPECT_EQ(pieces, 5);
  EXPECT_EQ(sparse.squares[Sq("e1")], kWhiteKing);
  EXPECT_EQ(sparse.squares[Sq("d5")], kBlackPawn);
  // The FEN names d6, the square passed over, while the record holds d5, where the pawn stands.
  EXPECT_EQ(sparse.enPassant, Sq("d5"));
  EXPECT_EQ(
      sparse.whiteQueenSide + sparse.whiteKingSide + sparse.blackQueenSide + sparse.blackKingSide,
      1);
  EXPECT_FALSE(DbIsInitialPosition(sparse));
  Board88 decoded;
  DbDecodePosition(decoded, sparse);
  // Even with few pieces on the board, decoding must put each king at its fixed index.
  EXPECT_EQ(decoded[kWhiteKingIndex], kSquareE1);
  EXPECT_EQ(decoded[kBlackKingIndex], kSquareE8);
  PositionRecord again;
  DbEncodePosition(decoded, again);
  again.side = sparse.side;
  EXPECT_EQ(again, sparse);

  // A knight promotion on g8 from g7.
  MoveRecord promotion;
  // MoveRecord squares use the 0x88 numbering, so they are converted here, and DbEncodeMove must
  // turn them back into 0 to 63: g7 is 6 * 8 + 6 = 54.
  promotion.from = std::uint8_t(SquareTo88(Sq("g7")));
  promotion.to = std::uint8_t(SquareTo88(Sq("g8")));
  promotion.flags = kMovePromotion | 4;
  const std::uint16_t word = DbEncodeMove(promotion);
  EXPECT_EQ(MoveFrom(word), 54);
  EXPECT_EQ(MoveTo(word), 62);
  EXPECT_EQ(MovePromotion(word), 3);
}

TEST(DatabaseMoves, PositionValidity) {
  EXPECT_TRUE(DbPositionIsValid(InitialPositionRecord()));
  PositionRecord checked;  // Black in check with White to move cannot arise
  checked.squares[Sq("e1")] = kWhiteKing;
  checked.squares[Sq("e8")] = kBlackKing;
  checked.squares[Sq("e2")] = kWhiteRook;
  checked.side = 1;
  EXPECT_FALSE(DbPositionIsValid(checked));
  // The same pieces become valid once Black is to move, since the rook on e2 then simply gives
  // check along the open e-file.
  checked.side = 0;
  EXPECT_TRUE(DbPositionIsValid(checked));
  PositionRecord twoKings = InitialPositionRecord();
  // e4 is empty at the start, so this adds a second white king and takes nothing away.
  twoKings.squares[Sq("e4")] = kWhiteKing;
  EXPECT_FALSE(DbPositionIsValid(twoKings));
}

}  // namespace
}  // namespace qv::db
