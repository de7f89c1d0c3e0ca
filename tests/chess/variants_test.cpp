#include "chess/variants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "text_position.h"

namespace qv {
namespace {

using testing::Sq;

MoveRecord Mv(const char* from, const char* to) {
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(Sq(from));
  move.to = static_cast<std::uint8_t>(Sq(to));
  return move;
}

// A game with just what the rules need, playing moves the way the game's move
// submission does: the rule step before, the move made and the side flipped,
// the rule step after.
class TestGame : public VariantGame {
 public:
  Board88 board;
  int side = kWhite;
  int startSide = kWhite;
  int result = 0;
  int rearms = 0;
  std::vector<MoveRecord> line;

  TestGame() { SetInitialPosition(board); }
  explicit TestGame(const std::string& fen) {
    int moveNumber = 1;
    EXPECT_EQ(ParseFen(fen, board, side, moveNumber), kFenOk) << fen;
    startSide = side;
  }

  Board88& GameBoard() override { return board; }
  int SideToMove() const override { return side; }
  void SetSideToMove(int s) override { side = s; }
  int StartSide() const override { return startSide; }
  void SetStartSide(int s) override { startSide = s; }
  int MainLineMoveCount() const override { return static_cast<int>(line.size()); }
  int CurrentPly() const override { return static_cast<int>(line.size()); }
  int Result() const override { return result; }
  void SetResult(int r) override { result = r; }
  void RearmClocks() override { ++rearms; }
  int Submit(MoveRecord& move) override {
    const int before = VariantBeforeMove(*this, move);
    if (before == kVariantMoveRejected) return -1;
    if (before == kVariantMoveRefused) return 0;
    line.push_back(move);
    MakeMove(line.back(), board);
    side = OtherSide(side);
    VariantAfterMove(*this, line.back());
    return 0;
  }
  bool TakeBackOne() override {
    if (line.empty()) return false;
    UnmakeMove(line.back(), board);
    line.pop_back();
    side = OtherSide(side);
    return true;
  }

  enum Outcome { kPlayed, kRefused, kRejected, kIllegal };
  // A move as "e2e4" or "e7e8q", completed against the legal moves first.
  Outcome Play(const std::string& text) {
    MoveRecord move;
    move.from = static_cast<std::uint8_t>(Sq(text.c_str()));
    move.to = static_cast<std::uint8_t>(Sq(text.c_str() + 2));
    if (text.size() > 4)
      move.flags = kMovePromotion | static_cast<int>(std::string("?qrbn").find(text[4]));
    CompleteMoveFlags(board, side, &move, 1);
    if (move.flags == kMoveNotFound) return kIllegal;
    const std::size_t ply = line.size();
    const int code = Submit(move);
    if (code < 0) return kRejected;
    return line.size() == ply + 1 ? kPlayed : kRefused;
  }

  // The start-side field keeps ply parity giving the side to move.
  bool ParityHolds() const {
    const int ply = static_cast<int>(line.size());
    return side == (ply % 2 == 0 ? startSide : OtherSide(startSide));
  }
};

// What the rules told the session, the view and the status area.
struct Recorder {
  std::vector<int> gameOver;
  std::vector<std::string> status;
  std::map<int, int> highlights;
  std::vector<int> removed;
  std::vector<std::pair<int, int>> placed;
  VariantSessionRecord session;
};

class VariantsTest : public ::testing::Test {
 protected:
  Recorder rec;

  void SetUp() override {
    VariantServices services;
    services.onlineGameOver = [this](int code) { rec.gameOver.push_back(code); };
    services.statusLine = [this](int line, const std::string& text) {
      if (line == 1) rec.status.push_back(text);
    };
    services.clearHighlights = [this] { rec.highlights.clear(); };
    services.setHighlight = [this](int square, int mask) { rec.highlights[square] |= mask; };
    services.removePiece = [this](int square) { rec.removed.push_back(square); };
    services.setPiece = [this](int piece, int square) { rec.placed.push_back({piece, square}); };
    services.activeSession = [this] { return &rec.session; };
    SetVariantServices(services);
  }
  void TearDown() override {
    SetVariantServices({});
    SetCurrentVariantType(kStandardChess);
    ResetVariantState();
  }
  static void Start(int type) {
    SetCurrentVariantType(type);
    ResetVariantState();
  }
};

// ---- start positions ------------------------------------------------------------

int Count(const Board88& board, int piece, int row) {
  int n = 0;
  for (int file = 0; file < 8; ++file)
    n += board[SquareOf(row, file)] == piece;
  return n;
}

int FileOfPiece(const Board88& board, int piece, int row, int nth = 0) {
  for (int file = 0; file < 8; ++file) {
    if (board[SquareOf(row, file)] == piece && nth-- == 0) return file;
  }
  return -1;
}

// Every legal move of both sides can be generated and made: castling tests
// near the edges stay on the board (the sanitizers watch the reads).
void ExpectPlayable(Board88 board) {
  for (int side : {kWhite, kBlack}) {
    MoveList list;
    GenerateLegalMoves(board, list, side);
    EXPECT_GT(list.count, 0);
    for (MoveRecord& move : list) {
      EXPECT_TRUE(OnBoard(move.to)) << int(move.from) << "-" << int(move.to);
      const Board88 before = board;
      MakeMove(move, board);
      UnmakeMove(move, board);
      EXPECT_EQ(board, before);
    }
  }
}

void ExpectKingsAndNoCheck(const Board88& board) {
  ASSERT_TRUE(OnBoard(board[kWhiteKingIndex]));
  ASSERT_TRUE(OnBoard(board[kBlackKingIndex]));
  EXPECT_EQ(board[board[kWhiteKingIndex]], kWhite | kKing);
  EXPECT_EQ(board[board[kBlackKingIndex]], kBlack | kKing);
  EXPECT_FALSE(IsInCheck(board, kWhite));
  EXPECT_FALSE(IsInCheck(board, kBlack));
  EXPECT_EQ(board[kDoubleStepIndex], kNoSquare);
}

TEST_F(VariantsTest, LimitedShuffleKeepsRooksKingsAndBishopColours) {
  for (std::uint32_t seed = 0; seed < 400; ++seed) {
    Board88 board;
    ShuffledStartPosition(kLimitedShuffle, board, SeededRandom(seed));
    ExpectKingsAndNoCheck(board);
    EXPECT_EQ(board[kCastlingIndex], 15);
    for (int row : {0, 7}) {
      const int colour = row == 0 ? kBlack : kWhite;
      EXPECT_EQ(board[SquareOf(row, 0)], colour | kRook);
      EXPECT_EQ(board[SquareOf(row, 7)], colour | kRook);
      const int king = FileOfPiece(board, colour | kKing, row);
      EXPECT_TRUE(king == 3 || king == 4);
      const int b1 = FileOfPiece(board, colour | kBishop, row, 0);
      const int b2 = FileOfPiece(board, colour | kBishop, row, 1);
      ASSERT_GE(b1, 1);
      ASSERT_LE(b2, 6);
      EXPECT_EQ((b1 + b2) % 2, 1) << "bishops on one colour, seed " << seed;
      EXPECT_EQ(Count(board, colour | kQueen, row), 1);
      EXPECT_EQ(Count(board, colour | kKnight, row), 2);
      EXPECT_EQ(Count(board, colour | kPawn, row == 0 ? 1 : 6), 8);
    }
    if (seed < 40) ExpectPlayable(board);
  }
}

TEST_F(VariantsTest, ShuffleAndKingBetweenRooksMirrorTheBackRanks) {
  for (int type : {kShuffle, kFischerRandom}) {
    std::set<int> kingFiles;
    for (std::uint32_t seed = 0; seed < 400; ++seed) {
      Board88 board;
      ShuffledStartPosition(type, board, SeededRandom(seed));
      ExpectKingsAndNoCheck(board);
      EXPECT_EQ(board[kCastlingIndex], type == kShuffle ? 0 : 15);
      for (int file = 0; file < 8; ++file) {
        EXPECT_EQ(KindOf(board[SquareOf(0, file)]), KindOf(board[SquareOf(7, file)]));
        EXPECT_EQ(ColourOf(board[SquareOf(0, file)]), kBlack);
        EXPECT_EQ(ColourOf(board[SquareOf(7, file)]), kWhite);
      }
      EXPECT_EQ(Count(board, kWhite | kRook, 7), 2);
      EXPECT_EQ(Count(board, kWhite | kBishop, 7), 2);
      EXPECT_EQ(Count(board, kWhite | kKnight, 7), 2);
      EXPECT_EQ(Count(board, kWhite | kQueen, 7), 1);
      const int king = FileOfPiece(board, kWhite | kKing, 7);
      kingFiles.insert(king);
      if (type == kFischerRandom) {
        const int rook1 = FileOfPiece(board, kWhite | kRook, 7, 0);
        const int rook2 = FileOfPiece(board, kWhite | kRook, 7, 1);
        EXPECT_LT(rook1, king);
        EXPECT_LT(king, rook2);
      }
      if (seed < 60) ExpectPlayable(board);
    }
    // Kings stand next to the edge in some starts: b..g for type 5, a..h otherwise.
    EXPECT_EQ(kingFiles.size(), type == kShuffle ? 8u : 6u);
  }
}

TEST_F(VariantsTest, ZoneShufflesStayInTheZoneMirroredAndNeverStartInCheck) {
  for (int type : {kPiecesShuffle, kBalancedBishopsShuffle}) {
    bool pawnOnBackRank = false;
    for (std::uint32_t seed = 0; seed < 500; ++seed) {
      Board88 board;
      ShuffledStartPosition(type, board, SeededRandom(seed));
      ExpectKingsAndNoCheck(board);
      EXPECT_EQ(board[kCastlingIndex], 0);
      for (int row = 2; row < 6; ++row) {
        for (int file = 0; file < 8; ++file)
          EXPECT_EQ(board[SquareOf(row, file)], 0);
      }
      for (int row : {0, 1}) {
        for (int file = 0; file < 8; ++file) {
          const int black = board[SquareOf(row, file)];
          const int white = board[SquareOf(7 - row, file)];
          EXPECT_EQ(black == 0, white == 0);
          if (black) {
            EXPECT_EQ(black, (white ^ kColourMask));
          }
          EXPECT_NE(ColourOf(black), kWhite);
        }
      }
      EXPECT_EQ(Count(board, kBlack | kKing, 0) + Count(board, kBlack | kKing, 1), 1);
      pawnOnBackRank = pawnOnBackRank || Count(board, kBlack | kPawn, 0) > 0;
    }
    EXPECT_TRUE(pawnOnBackRank);
  }
}

// A random source that answers a script first, then from a seeded source.
RandomBelowFn Scripted(std::vector<int> script, std::uint32_t seed = 7) {
  auto rest = SeededRandom(seed);
  auto queue = std::make_shared<std::vector<int>>(script.rbegin(), script.rend());
  return [queue, rest](int n) {
    if (queue->empty()) return rest(n);
    const int value = queue->back();
    queue->pop_back();
    return value % n;
  };
}

TEST_F(VariantsTest, ZoneShuffleDrawsAgainWhenAKingStartsAttacked) {
  // King on zone 14 (g7, g2), bishops on zone 9 (b7, b2): each bishop looks
  // down the open diagonal at the other king.
  std::vector<int> script = {14};
  for (int i = 0; i < 16; ++i) {
    if (i == 14) continue;
    script.push_back(i == 9 ? 3 : 5);
  }
  Board88 board;
  ShuffledStartPosition(kPiecesShuffle, board, Scripted(script));
  ExpectKingsAndNoCheck(board);
}

TEST_F(VariantsTest, BalancedBishopStepBackNeverTakesTheKingsSquare) {
  // King on zone 1; a bishop on zone 0, then a bishop drawn for zone 2 (same
  // colour as zone 0) must step back, and zone 1 is the king's.
  std::vector<int> script = {1, 3, 3};
  for (int i = 0; i < 40; ++i)
    script.push_back(5);
  Board88 board;
  ShuffledStartPosition(kBalancedBishopsShuffle, board, Scripted(script));
  EXPECT_EQ(board[Sq("b8")], kBlack | kKing);
  EXPECT_EQ(board[Sq("b1")], kWhite | kKing);
  EXPECT_EQ(board[Sq("a8")], kBlack | kBishop);
  ExpectKingsAndNoCheck(board);

  // King on zone 3; bishops drawn for zones 0 and 2 (same colour): the second
  // steps back onto zone 1 and zone 2 is drawn again (empty).
  script = {3, 3, 5, 3};
  for (int i = 0; i < 40; ++i)
    script.push_back(5);
  ShuffledStartPosition(kBalancedBishopsShuffle, board, Scripted(script));
  EXPECT_EQ(board[Sq("a8")], kBlack | kBishop);
  EXPECT_EQ(board[Sq("b8")], kBlack | kBishop);
  EXPECT_EQ(board[Sq("c8")], 0);
  EXPECT_EQ(board[Sq("d8")], kBlack | kKing);
}

TEST_F(VariantsTest, BalancedBishopsAlternateColoursPerSide) {
  // With the step-back, no two bishops of a side ever share a colour when the
  // side has exactly two.
  int pairs = 0;
  for (std::uint32_t seed = 0; seed < 800; ++seed) {
    Board88 board;
    ShuffledStartPosition(kBalancedBishopsShuffle, board, SeededRandom(seed));
    std::vector<int> colours;
    for (int square : {0, 16}) {
      for (int file = 0; file < 8; ++file) {
        if (board[square + file] == (kBlack | kBishop))
          colours.push_back((RowOf(square + file) + file) & 1);
      }
    }
    if (colours.size() == 2) {
      ++pairs;
      EXPECT_NE(colours[0], colours[1]) << "seed " << seed;
    }
  }
  EXPECT_GT(pairs, 10);
}

TEST_F(VariantsTest, StartPositionOnlyForShuffleTypes) {
  Board88 board;
  SetInitialPosition(board);
  const Board88 initial = board;
  Start(kCrazyhouse);
  SetVariantStartPosition(board, SeededRandom(1));
  EXPECT_EQ(board, initial);
  Start(kFischerRandom);
  SetVariantStartPosition(board, SeededRandom(1));
  EXPECT_NE(board, initial);
  Board88 again;
  SetVariantStartPosition(again, SeededRandom(1));
  EXPECT_EQ(board, again) << "the same seed gives the same start";
}

TEST_F(VariantsTest, CastlingInKingBetweenRooksStarts) {
  // King on c1 with its rook three files right (f1): O-O puts the king on e1
  // and the rook on d1. The rights survive a king move off the e-file.
  TestGame game("1r4k1/8/8/8/8/8/8/1R3RK1 w - - 0 1");
  game.board[kWhiteKingIndex] = static_cast<std::uint8_t>(Sq("g1"));
  ClearBoard(game.board);
  game.board[Sq("c1")] = kWhite | kKing;
  game.board[Sq("f1")] = kWhite | kRook;
  game.board[Sq("a1")] = kWhite | kRook;
  game.board[Sq("g8")] = kBlack | kKing;
  game.board[kWhiteKingIndex] = static_cast<std::uint8_t>(Sq("c1"));
  game.board[kBlackKingIndex] = static_cast<std::uint8_t>(Sq("g8"));
  game.board[kCastlingIndex] = 15;
  MoveList list;
  GenerateLegalMoves(game.board, list, kWhite);
  bool kingSide = false;
  bool queenSide = false;
  for (const MoveRecord& m : list) {
    kingSide |= (m.flags & kMoveKingCastle) != 0;
    queenSide |= (m.flags & kMoveQueenCastle) != 0;
  }
  EXPECT_TRUE(kingSide);
  EXPECT_FALSE(queenSide) << "the a1 rook is not four files left of c1";
  ASSERT_EQ(game.Play("c1d1"), TestGame::kPlayed);
  ASSERT_EQ(game.Play("g8g7"), TestGame::kPlayed);
  EXPECT_EQ(game.board[kCastlingIndex], 15);
  ASSERT_EQ(game.Play("d1c1"), TestGame::kPlayed);
  ASSERT_EQ(game.Play("g7g8"), TestGame::kPlayed);
  MoveRecord castle;
  castle.from = static_cast<std::uint8_t>(Sq("c1"));
  castle.to = static_cast<std::uint8_t>(Sq("e1"));
  CompleteMoveFlags(game.board, kWhite, &castle, 1);
  ASSERT_EQ(castle.flags & kMoveKingCastle, kMoveKingCastle);
  ASSERT_EQ(game.Submit(castle), 0);
  EXPECT_EQ(game.board[Sq("e1")], kWhite | kKing);
  EXPECT_EQ(game.board[Sq("d1")], kWhite | kRook);
  EXPECT_EQ(game.board[Sq("f1")], 0);

  // Black king on f8 with a king-side right and nothing on the board to its
  // right: the test past h8 must not read the bytes after the squares (the
  // white king's square byte 0x22 would look like a black rook).
  ClearBoard(game.board);
  game.board[Sq("f8")] = kBlack | kKing;
  game.board[Sq("c6")] = kWhite | kKing;
  game.board[kBlackKingIndex] = static_cast<std::uint8_t>(Sq("f8"));
  game.board[kWhiteKingIndex] = static_cast<std::uint8_t>(Sq("c6"));
  ASSERT_EQ(game.board[kWhiteKingIndex], kBlack | kRook);
  game.board[kCastlingIndex] = kBlackKingSide | kBlackQueenSide;
  GenerateLegalMoves(game.board, list, kBlack);
  for (const MoveRecord& m : list)
    EXPECT_FALSE(m.flags & (kMoveKingCastle | kMoveQueenCastle));
}

// ---- two moves a turn -------------------------------------------------------------

struct Step {
  const char* move;
  int sideAfter;  // kWhite / kBlack, or 0 when the move is to be refused
};

void PlayTable(TestGame& game, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.move);
    if (step.sideAfter == 0) {
      EXPECT_EQ(game.Play(step.move), TestGame::kRefused);
      continue;
    }
    ASSERT_EQ(game.Play(step.move), TestGame::kPlayed);
    EXPECT_EQ(game.side, step.sideAfter);
    EXPECT_TRUE(game.ParityHolds());
  }
}

constexpr int W = kWhite;
constexpr int B = kBlack;

TEST_F(VariantsTest, ClassicMarseillaisTwoMovesAndACheckEndsTheTurn) {
  Start(kClassicMarseillais);
  TestGame game;
  PlayTable(game, {{"e2e4", W},
                   {"d2d4", B},
                   {"e7e6", B},
                   {"d7d6", W},
                   {"f1b5", B},  // check on the turn's first move ends it
                   {"c7c6", B},
                   {"g8f6", W},
                   {"b5c6", B},  // again
                   {"b8c6", B},
                   {"c8d7", W},
                   {"g1f3", W},
                   {"b1c3", B}});
  EXPECT_EQ(CurrentVariantState().checkTurns, 2);
  EXPECT_EQ(rec.session.checkTurns, 2);
  EXPECT_EQ(rec.session.turnMoves, 0);
}

TEST_F(VariantsTest, BalancedMarseillaisWhiteOpensWithOneMove) {
  Start(kBalancedMarseillais);
  TestGame game;
  PlayTable(game, {{"e2e4", B},
                   {"e7e6", B},
                   {"d7d6", W},
                   {"d2d4", W},
                   {"f1b5", B},  // the second move of a turn may check
                   {"c7c6", B},
                   {"g8f6", W},
                   {"b5c6", B},  // a check on the first move ends the turn
                   {"b8c6", B},
                   {"d8a5", W},
                   {"c2c3", W},
                   {"g1f3", B}});
  EXPECT_EQ(CurrentVariantState().checkTurns, 1);
  EXPECT_EQ(CurrentVariantState().firstTurn, 0);
}

// ---- progressive --------------------------------------------------------------------

TEST_F(VariantsTest, ItalianProgressiveSequencesAndCheckOnlyOnTheLastMove) {
  Start(kProgressiveItalian);
  TestGame game;
  PlayTable(game, {{"e2e4", B}, {"e7e5", B}, {"d7d6", W}});
  EXPECT_EQ(rec.status.back(), "3 moves to go");
  PlayTable(game, {{"f1b5", 0}, {"g1f3", W}});
  EXPECT_EQ(rec.status.back(), "2 moves remained");
  PlayTable(game, {{"f1c4", W}});
  EXPECT_EQ(rec.status.back(), "1 move remained");
  PlayTable(game, {{"c4f7", B}});  // the last move may check
  EXPECT_EQ(rec.status.back(), "4 moves to go");
  EXPECT_EQ(rec.session.sequenceLength, 4);
  EXPECT_EQ(rec.session.movesMade, 0);
  // Black starts in check and ends the sequence without giving check: lost.
  PlayTable(game, {{"e8f7", B}, {"g8f6", B}, {"b8c6", B}});
  EXPECT_TRUE(rec.gameOver.empty());
  ASSERT_EQ(game.Play("c8g4"), TestGame::kPlayed);
  EXPECT_EQ(rec.gameOver, std::vector<int>{2});
}

TEST_F(VariantsTest, ItalianProgressiveTakeBackRestoresTheSequence) {
  Start(kProgressiveItalian);
  TestGame game;
  PlayTable(game, {{"e2e4", B}, {"e7e5", B}, {"d7d6", W}, {"g1f3", W}});
  const VariantState inSequence = CurrentVariantState();
  const int side = game.side;
  PlayTable(game, {{"f1c4", W}});
  ProgressiveTakeBack(game);
  EXPECT_EQ(CurrentVariantState().movesMade, inSequence.movesMade);
  EXPECT_EQ(CurrentVariantState().sequenceLength, inSequence.sequenceLength);
  EXPECT_EQ(CurrentVariantState().sequenceSide, inSequence.sequenceSide);
  EXPECT_EQ(game.side, side);
  EXPECT_TRUE(game.ParityHolds());
  // Back over the end of Black's sequence and forward again.
  ProgressiveTakeBack(game);
  ProgressiveTakeBack(game);
  EXPECT_EQ(game.side, kBlack);
  EXPECT_EQ(CurrentVariantState().sequenceLength, 2);
  EXPECT_EQ(CurrentVariantState().movesMade, 1);
  EXPECT_TRUE(game.ParityHolds());
  PlayTable(game, {{"d7d6", W}, {"g1f3", W}, {"f1c4", W}, {"c4f7", B}});
}

TEST_F(VariantsTest, ScottishProgressiveCheckEndsTheSequence) {
  Start(kProgressiveScottish);
  TestGame game;
  PlayTable(game, {{"e2e4", B},
                   {"e7e5", B},
                   {"d7d6", W},
                   {"f1b5", B},  // first of three, but the check ends it
                   {"c7c6", B},
                   {"g8f6", B},
                   {"f8e7", B},
                   {"e8g8", W}});
  EXPECT_EQ(CurrentVariantState().sequenceLength, 5);
}

TEST_F(VariantsTest, EnglishProgressiveMinimalMovesAndNoEnPassant) {
  Start(kProgressiveEnglish);
  TestGame game;
  PlayTable(game, {{"e2e4", B}, {"a7a6", B}, {"a6a5", 0}, {"h7h6", W}});
  // White's three: the e-pawn may not move again while others have not.
  PlayTable(game, {{"e4e5", W}});
  EXPECT_EQ(CheckEnglishProgressiveMove(game, Mv("e5", "e6")), 5);
  PlayTable(game, {{"e5e6", 0}});
  // The refusal shows the pieces that still have to move: not the e-pawn.
  EXPECT_FALSE(rec.highlights.count(Sq("e5")));
  EXPECT_EQ(rec.highlights[Sq("d2")], kDropTargetHighlight);
  EXPECT_EQ(rec.highlights[Sq("g1")], kDropTargetHighlight);
  PlayTable(game, {{"d2d4", W}, {"g1f3", B}});
  PlayTable(game, {{"b7b6", B}, {"c7c6", B}, {"g7g6", B}, {"d7d5", W}});
  // d7-d5 beside the e5 pawn: taking en passant is refused.
  EXPECT_EQ(CheckEnglishProgressiveMove(game, Mv("e5", "d6")), 6);
  PlayTable(game, {{"e5d6", 0}, {"b1c3", W}});
}

TEST_F(VariantsTest, EnglishProgressiveCheckBeforeTheLastMove) {
  Start(kProgressiveEnglish);
  TestGame game;
  PlayTable(game, {{"e2e4", B}, {"d7d6", B}, {"a7a6", W}});
  // Bb5+ as the first of three is refused while other pieces can move.
  PlayTable(game, {{"f1b5", 0}, {"g1f3", W}, {"f1b5", 0}, {"b1c3", W}, {"f1b5", B}});
  EXPECT_EQ(CurrentVariantState().sequenceLength, 4);
}

// ---- pocket knight ------------------------------------------------------------------

TEST_F(VariantsTest, PocketKnightPutAndDrop) {
  Start(kPocketKnight2);
  TestGame game;
  EXPECT_EQ(PutKnightInPocket(game, Sq("g1"), false), 5) << "the first pocketing needs force";
  EXPECT_EQ(PutKnightInPocket(game, Sq("e2"), true), 4);
  EXPECT_EQ(PutKnightInPocket(game, Sq("g1"), true), 2);
  EXPECT_EQ(game.board[Sq("g1")], 0);
  EXPECT_EQ(game.line.back().to, kPocketSquare);
  EXPECT_EQ(game.side, kBlack);
  EXPECT_EQ(CurrentVariantState().pocketKnight, 1);
  ASSERT_EQ(game.Play("e7e5"), TestGame::kPlayed);
  EXPECT_EQ(PutKnightInPocket(game, Sq("b1"), false), 3) << "the pocket holds one knight";
  EXPECT_EQ(PlaceKnightFromPocket(game, Sq("e2"), false), 1);
  EXPECT_EQ(PlaceKnightFromPocket(game, Sq("d5"), true), 0);
  EXPECT_EQ(PlaceKnightFromPocket(game, Sq("d5"), false), 2);
  EXPECT_EQ(game.board[Sq("d5")], kWhite | kKnight);
  EXPECT_EQ(CurrentVariantState().markedSquare, Sq("d5"));
  EXPECT_EQ(CurrentVariantState().pocketKnight, 0);
  EXPECT_EQ(rec.highlights[Sq("d5")], kDropTargetHighlight);
  EXPECT_EQ(PlaceKnightFromPocket(game, Sq("d4"), false), 0) << "the pocket is empty";
  ASSERT_EQ(game.Play("a7a6"), TestGame::kPlayed);
  ASSERT_EQ(game.Play("d5f6"), TestGame::kPlayed);  // check; the mark follows
  EXPECT_EQ(CurrentVariantState().markedSquare, Sq("f6"));
  ASSERT_EQ(game.Play("g8f6"), TestGame::kPlayed);  // the dropped knight is taken
  EXPECT_EQ(CurrentVariantState().markedSquare, kNoSquare);
  EXPECT_EQ(PutKnightInPocket(game, Sq("b1"), false), 5);
}

TEST_F(VariantsTest, PocketKnightRefusesSelfCheck) {
  Start(kPocketKnight3);
  EXPECT_EQ(CurrentVariantState().pocketKnight, 1);
  // White's knight on e2 is pinned by the e8 rook; White is not in check.
  TestGame game("4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1");
  EXPECT_EQ(PutKnightInPocket(game, Sq("e2"), true), 6);
  EXPECT_EQ(game.board[Sq("e2")], kWhite | kKnight);
  EXPECT_TRUE(game.line.empty());
  // In check along the a5-e1 diagonal: a drop on a far square is refused, the
  // knight stays in the pocket; a drop that blocks is played.
  TestGame checked("7k/8/8/b7/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(PlaceKnightFromPocket(checked, Sq("h4"), false), 3);
  EXPECT_EQ(checked.board[Sq("h4")], 0);
  EXPECT_EQ(CurrentVariantState().pocketKnight, 1);
  EXPECT_EQ(PlaceKnightFromPocket(checked, Sq("c3"), false), 2);
  EXPECT_EQ(CurrentVariantState().pocketKnight, 0);
}

// ---- crazyhouse -----------------------------------------------------------------------

TEST_F(VariantsTest, CrazyhouseCapturesGoToTheHandAndAreDropped) {
  Start(kCrazyhouse);
  TestGame game;
  for (const char* m : {"e2e4", "d7d5", "e4d5", "g8f6", "f1b5", "c7c6", "d5c6", "f6e4", "c6b7",
                        "c8d7", "b5d7", "b8d7"})
    ASSERT_EQ(game.Play(m), TestGame::kPlayed) << m;
  EXPECT_EQ(PiecesInHand(kWhite, kPawn), 3);
  EXPECT_EQ(PiecesInHand(kWhite, kBishop), 1);
  EXPECT_EQ(PiecesInHand(kBlack, kBishop), 1);
  ASSERT_EQ(CurrentVariantState().hand[0].size(), 4u);
  EXPECT_EQ(CurrentVariantState().hand[0][0].square, Sq("d5"));
  EXPECT_EQ(CurrentVariantState().hand[0][3].kind, kBishop);

  struct Case {
    const char* square;
    int kind;
    int code;
  } cases[] = {
      {"e2", kKnight, -1},                    // none in hand
      {"e2", kQueen, -1},  {"e4", kPawn, 1},  // taken by Black's knight
      {"a8", kPawn, 1},    {"c8", kPawn, 2},  // no pawn on the last rows
      {"f1", kPawn, 2},    {"h6", kPawn, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.square);
    EXPECT_EQ(DropFromHand(game, Sq(c.square), c.kind), c.code);
  }
  EXPECT_EQ(PiecesInHand(kWhite, kPawn), 2);
  EXPECT_EQ(game.board[Sq("h6")], kWhite | kPawn);
  EXPECT_EQ(game.line.back().flags, kDropFlag | kPawn);
  EXPECT_EQ(game.side, kBlack);
  EXPECT_EQ(DropFromHand(game, Sq("h3"), kPawn), -1) << "Black holds no pawn";
  EXPECT_EQ(DropFromHand(game, Sq("c5"), kBishop), 0);
  EXPECT_EQ(PiecesInHand(kBlack, kBishop), 0);
  EXPECT_EQ(DropFromHand(game, Sq("e2"), kPawn), 0);
  ASSERT_EQ(game.Play("a7a6"), TestGame::kPlayed);
  ASSERT_EQ(game.Play("h6g7"), TestGame::kPlayed);
  EXPECT_EQ(PiecesInHand(kWhite, kPawn), 2);
}

TEST_F(VariantsTest, CrazyhouseRefusesDropsIntoCheckAndKeepsPromotedKinds) {
  Start(kCrazyhouse);
  // White pawn on g7 promotes by taking on h8; Black takes the queen back.
  TestGame game("4k2r/6P1/8/8/8/8/8/4K3 w - - 0 1");
  ASSERT_EQ(game.Play("g7h8q"), TestGame::kPlayed);
  EXPECT_EQ(PiecesInHand(kWhite, kRook), 1);
  // Black is in check from h8 along the eighth row: a drop away from it is
  // refused and the hand is unchanged.
  ASSERT_EQ(game.Play("e8d7"), TestGame::kPlayed);
  ASSERT_EQ(game.Play("h8h3"), TestGame::kPlayed);
  ASSERT_EQ(game.Play("d7e7"), TestGame::kPlayed);
  ASSERT_EQ(game.Play("h3e3"), TestGame::kPlayed);  // check on the e-file
  CurrentVariantState().hand[1].push_back({0, kKnight});
  ++CurrentVariantState().handCount[kBlack | kKnight];
  EXPECT_EQ(DropFromHand(game, Sq("a6"), kKnight), 3);
  EXPECT_EQ(game.board[Sq("a6")], 0);
  EXPECT_EQ(PiecesInHand(kBlack, kKnight), 1);
  EXPECT_EQ(DropFromHand(game, Sq("e5"), kKnight), 0);
  EXPECT_EQ(PiecesInHand(kBlack, kKnight), 0);
  ASSERT_EQ(game.Play("e3e5"), TestGame::kPlayed);
  EXPECT_EQ(PiecesInHand(kWhite, kKnight), 1);
  // The promoted queen, once taken, goes to the hand as a queen.
  TestGame promoted("r3k3/1P6/2b5/8/8/8/8/4K3 w - - 0 1");
  ASSERT_EQ(promoted.Play("b7a8q"), TestGame::kPlayed);
  ASSERT_EQ(promoted.Play("c6a8"), TestGame::kPlayed);
  EXPECT_EQ(PiecesInHand(kBlack, kQueen), 1);
  EXPECT_EQ(PiecesInHand(kBlack, kPawn), 0);
}

// ---- replacement -----------------------------------------------------------------------

TEST_F(VariantsTest, ReplacementPutsTheCapturedPieceBackFromTheMiddleOut) {
  Start(kReplacement);
  TestGame game;
  for (const char* m : {"e2e4", "d7d5", "e4d5"})
    ASSERT_EQ(game.Play(m), TestGame::kPlayed) << m;
  // 33 empty squares on rows 7..2: d7, a6-h6, seven on row 5, a4-h4, a3-h3,
  // e2; the middle one (index 16) is a4.
  EXPECT_EQ(game.board[Sq("a4")], kBlack | kPawn);
  EXPECT_EQ(rec.placed.back(), std::make_pair(kBlack | kPawn, Sq("a4")));
  // A captured bishop comes back on its capture square's colour.
  for (const char* m : {"c8g4", "f2f3", "a4a3", "f3g4"})
    ASSERT_EQ(game.Play(m), TestGame::kPlayed);
  int bishops = 0;
  for (int square = 0; square < 128; ++square) {
    if (OnBoard(square) && game.board[square] == (kBlack | kBishop)) {
      ++bishops;
      if (square != Sq("f8")) {
        EXPECT_EQ((RowOf(square) + FileOf(square)) & 1, (RowOf(Sq("g4")) + FileOf(Sq("g4"))) & 1);
      }
    }
  }
  EXPECT_EQ(bishops, 2);
  EXPECT_FALSE(IsInCheck(game.board, kWhite));
}

TEST_F(VariantsTest, ReplacementNeverPlacesACheckingPiece) {
  Start(kReplacement);
  TestGame game;
  // Every square is taken but b2; a black queen put back there would check
  // the king on a1, so it stays off the board.
  ClearBoard(game.board);
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square)) game.board[square] = kWhite | kPawn;
  for (const char* black : {"g8", "h7", "g7"})
    game.board[Sq(black)] = kBlack | kPawn;
  game.board[Sq("h8")] = kBlack | kKing;
  game.board[Sq("a1")] = kWhite | kKing;
  game.board[Sq("b2")] = kWhite | kKnight;
  game.board[Sq("d3")] = kBlack | kQueen;
  UpdateKingSquares(game.board);
  ASSERT_EQ(game.Play("b2d3"), TestGame::kPlayed);
  EXPECT_EQ(game.board[Sq("b2")], 0);
  EXPECT_FALSE(IsInCheck(game.board, kWhite));
}

// ---- three checks and kriegspiel ---------------------------------------------------------

TEST_F(VariantsTest, ThirdCheckLoses) {
  Start(kThreeChecks);
  TestGame game;
  for (const char* m : {"e2e4", "d7d6", "f1b5", "c7c6", "b5c6", "b8c6", "d1h5", "g8f6"})
    ASSERT_EQ(game.Play(m), TestGame::kPlayed) << m;
  EXPECT_EQ(CurrentVariantState().checksReceived[1], 2);
  EXPECT_EQ(game.result, 0);
  ASSERT_EQ(game.Play("h5f7"), TestGame::kPlayed);
  EXPECT_EQ(game.result, kThreeChecksResult);
  EXPECT_EQ(rec.gameOver, std::vector<int>{2});
  EXPECT_EQ(CurrentVariantState().checksReceived[1], 0);
  EXPECT_EQ(game.Play("e8f7"), TestGame::kRejected);
}

TEST_F(VariantsTest, KriegspielHidesTheOpponentsMovedFigures) {
  Start(kKriegspiel);
  TestGame game;
  EXPECT_EQ(KriegspielHiddenColour(), kBlack);  // the host plays White
  ASSERT_EQ(game.Play("e2e4"), TestGame::kPlayed);
  EXPECT_TRUE(rec.removed.empty());
  ASSERT_EQ(game.Play("d7d5"), TestGame::kPlayed);
  EXPECT_EQ(rec.removed, std::vector<int>{Sq("d5")});
  rec.session.hostPlaysWhite = 0;
  EXPECT_EQ(KriegspielHiddenColour(), kWhite);
  VariantServices services = CurrentVariantServices();
  services.isSessionHost = [] { return false; };
  SetVariantServices(services);
  EXPECT_EQ(KriegspielHiddenColour(), kBlack);
  services.isOnlineGame = [] { return true; };
  SetVariantServices(services);
  rec.removed.clear();
  ASSERT_EQ(game.Play("e4d5"), TestGame::kPlayed);
  ASSERT_EQ(game.Play("d8d5"), TestGame::kPlayed);
  EXPECT_TRUE(rec.removed.empty()) << "nothing is hidden during an online game";
}

TEST_F(VariantsTest, VariantListAndTexts) {
  int count = 0;
  const VariantListRow* rows = VariantList(count);
  ASSERT_EQ(count, 16);
  std::set<int> types;
  std::set<int> ids;
  for (int i = 0; i < count; ++i) {
    types.insert(rows[i].type);
    ids.insert(VariantDescriptionTextId(rows[i].type));
    EXPECT_LE(std::strlen(rows[i].name), 31u);
    if (i > 0) {
      EXPECT_LT(std::string(rows[i - 1].name), std::string(rows[i].name));
    }
  }
  EXPECT_EQ(*types.begin(), 1);
  EXPECT_EQ(*types.rbegin(), 16);
  EXPECT_EQ(*ids.begin(), 60135);
  EXPECT_EQ(*ids.rbegin(), 60150);
  EXPECT_EQ(ids.size(), 16u);
  EXPECT_STREQ(VariantName(kProgressiveItalian), "Progressive(Italian)");
  EXPECT_EQ(VariantDescriptionTextId(kStandardChess), 0);
}

}  // namespace
}  // namespace qv
