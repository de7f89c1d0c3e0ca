#include "chess/notation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "chess/language.h"
#include "text_position.h"

namespace qv {
namespace {

using testing::kStart;
using testing::PositionFromText;
using testing::Sq;

// The legal move from..to (with the promotion kind) as generated, flags complete.
MoveRecord LegalMove(const testing::TextPosition& position, int from, int to, int promotion = 0) {
  Board88 board = position.board;
  MoveList list;
  GenerateLegalMoves(board, list, position.side);
  for (const MoveRecord& move : list) {
    const int kind = (move.flags & kMovePromotion) ? (move.flags & kPromotionKindMask) : 0;
    if (move.from == from && move.to == to && kind == promotion) return move;
  }
  ADD_FAILURE() << "no legal move " << SquareName(from) << SquareName(to);
  return {};
}

std::string Text(const char* position, const char* from, const char* to, int style,
                 int promotion = 0, int language = kEnglish) {
  ScopedNotationLanguage scoped(language);
  const auto p = PositionFromText(position);
  return MoveToText(p.board, LegalMove(p, Sq(from), Sq(to), promotion), p.side, style);
}

TEST(MoveNotation, StartPositionInGenerationOrder) {
  const auto p = PositionFromText(kStart);
  Board88 board = p.board;
  MoveList list;
  GenerateLegalMoves(board, list, kWhite);
  std::string english, german;
  for (int i = 0; i < list.count; ++i) {
    english += MoveTextInList(p.board, MovesOf(list), i, kStyleAlgebraic,
                              StyleOptionsOf(kStyleAlgebraic)) +
               " ";
    ScopedNotationLanguage scoped(kGerman);
    german += MoveToText(p.board, list[i], kWhite, kStyleAlgebraic) + " ";
  }
  EXPECT_EQ(english, "a3 a4 b3 b4 c3 c4 d3 d4 e3 e4 f3 f4 g3 g4 h3 h4 Nc3 Na3 Nh3 Nf3 ");
  EXPECT_EQ(german, "a3 a4 b3 b4 c3 c4 d3 d4 e3 e4 f3 f4 g3 g4 h3 h4 Sc3 Sa3 Sh3 Sf3 ");
}

struct StyleCase {
  const char* position;
  const char* from;
  const char* to;
  int promotion;
  int style;
  const char* text;
};

TEST(MoveNotation, StylesWriteTheirOwnForms) {
  constexpr const char* kPromotion = "3r3k/4P3/8/8/8/8/8/4K3 w - -";
  constexpr const char* kEnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
  constexpr const char* kMate = "6k1/5ppp/8/8/8/8/8/R3K3 w - -";
  constexpr const char* kCastle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
  constexpr const char* kBlackCastle = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -";
  const StyleCase cases[] = {
      {kStart, "g1", "f3", 0, kStyleAlgebraic, "Nf3"},
      {kStart, "g1", "f3", 0, kStyleDescriptive, "N-KB3"},
      {kStart, "g1", "f3", 0, kStyleCoordinate, "g1-f3"},
      {kStart, "g1", "f3", 0, kStyleLongAlgebraic, "Ng1-f3"},
      {kStart, "g1", "f3", 0, kStyleNumeric, "7163"},
      {kStart, "e2", "e4", 0, kStyleDescriptive, "P-K4"},
      {kStart, "e2", "e4", 0, kStyleCoordinate, "e2-e4"},
      {kStart, "e2", "e4", 0, kStyleNumeric, "5254"},
      {kStart, "f2", "f3", 0, kStyleDescriptive, "P-KB3"},
      {kStart, "c2", "c3", 0, kStyleDescriptive, "P-QB3"},
      {kPromotion, "e7", "d8", kQueen, kStyleAlgebraic, "exd8=Q+"},
      {kPromotion, "e7", "d8", kQueen, kStyleDescriptive, "PxR=Qch"},
      {kPromotion, "e7", "d8", kQueen, kStyleFigurine, "exd8=\x89+"},
      {kPromotion, "e7", "d8", kQueen, kStyleCoordinate, "e7xd8=q+"},
      {kPromotion, "e7", "d8", kQueen, kStyleLongAlgebraic, "e7xd8=Q+"},
      {kPromotion, "e7", "d8", kQueen, kStyleNumeric, "5741"},
      {kPromotion, "e7", "e8", kKnight, kStyleAlgebraic, "e8=N"},
      {kPromotion, "e7", "e8", kKnight, kStyleNumeric, "5754"},
      {kPromotion, "e7", "e8", kRook, kStyleDescriptive, "P-K8=Rch"},
      {kEnPassant, "e5", "d6", 0, kStyleAlgebraic, "exd6ep"},
      {kEnPassant, "e5", "d6", 0, kStyleDescriptive, "PxPEP"},
      {kEnPassant, "e5", "d6", 0, kStyleCoordinate, "e5xd6ep"},
      {kEnPassant, "e5", "d6", 0, kStyleNumeric, "5546"},
      {kMate, "a1", "a8", 0, kStyleAlgebraic, "Ra8#"},
      {kMate, "a1", "a8", 0, kStyleDescriptive, "R-R8 mate"},
      {kMate, "a1", "a8", 0, kStyleLongAlgebraic, "Ra1-a8#"},
      {kMate, "a1", "a8", 0, kStyleNumeric, "1118"},
      {kCastle, "e1", "g1", 0, kStyleAlgebraic, "O-O"},
      {kCastle, "e1", "c1", 0, kStyleAlgebraic, "O-O-O"},
      {kCastle, "e1", "g1", 0, kStyleDescriptive, "O-O"},
      {kCastle, "e1", "g1", 0, kStyleCoordinate, "O-O"},
      {kCastle, "e1", "g1", 0, kStyleLongAlgebraic, "O-O"},
      {kCastle, "e1", "g1", 0, kStyleNumeric, "5171"},
      {kCastle, "e1", "c1", 0, kStyleNumeric, "5131"},
      {kBlackCastle, "e8", "g8", 0, kStyleNumeric, "5878"},
      {kCastle, "a1", "a8", 0, kStyleAlgebraic, "Rxa8+"},
      {kCastle, "a1", "a8", 0, kStyleDescriptive, "QRxRch"},
  };
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + c.to + " style " + std::to_string(c.style));
    EXPECT_EQ(Text(c.position, c.from, c.to, c.style, c.promotion), c.text);
  }
}

TEST(MoveNotation, LanguagesChangePieceLetters) {
  constexpr const char* kPromotion = "3r3k/4P3/8/8/8/8/8/4K3 w - -";
  struct LanguageCase {
    int language;
    const char* knight;
    const char* knightDescriptive;
    const char* promotion;
    const char* longKnight;
  };
  const LanguageCase cases[] = {
      {kEnglish, "Nf3", "N-KB3", "exd8=Q+", "Ng1-f3"},
      {kGerman, "Sf3", "S-KL3", "exd8=D+", "Sg1-f3"},
      {kSpanish, "Cf3", "C-KA3", "exd8=D+", "Cg1-f3"},
      {kFrench, "Cf3", "C-KF3", "exd8=D+", "Cg1-f3"},
      {kDutch, "Pf3", "P/1-KL3", "exd8=D+", "Pg1-f3"},
      {kIcelandic, "Rf3", "R-KB3", "exd8=D+", "Rg1-f3"},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(Text(kStart, "g1", "f3", kStyleAlgebraic, 0, c.language), c.knight);
    EXPECT_EQ(Text(kStart, "g1", "f3", kStyleDescriptive, 0, c.language), c.knightDescriptive);
    EXPECT_EQ(Text(kStart, "g1", "f3", kStyleLongAlgebraic, 0, c.language), c.longKnight);
    EXPECT_EQ(Text(kPromotion, "e7", "d8", kStyleAlgebraic, kQueen, c.language), c.promotion);
    // Figurine and numeric texts do not depend on the language.
    EXPECT_EQ(Text(kStart, "g1", "f3", kStyleFigurine, 0, c.language),
              "\x87"
              "f3");
    EXPECT_EQ(Text(kPromotion, "e7", "d8", kStyleNumeric, kQueen, c.language), "5741");
  }
}

TEST(MoveNotation, DisambiguationRaisesTheLevelOnlyAsFarAsNeeded) {
  struct Case {
    const char* position;
    const char* from;
    const char* to;
    int style;
    const char* text;
    int level;
  };
  const Case cases[] = {
      {"6k1/8/8/8/8/8/8/R4RK1 w - -", "a1", "d1", kStyleAlgebraic, "Rad1", 2},
      {"6k1/8/8/8/8/8/8/R4RK1 w - -", "f1", "d1", kStyleAlgebraic, "Rfd1", 2},
      {"6k1/8/8/8/8/8/8/R4RK1 w - -", "a1", "a7", kStyleAlgebraic, "Ra7", 1},
      {"6k1/8/8/R7/8/8/8/R5K1 w - -", "a1", "a3", kStyleAlgebraic, "R1a3", 3},
      {"6k1/8/8/R7/8/8/8/R5K1 w - -", "a5", "a3", kStyleAlgebraic, "R5a3", 3},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - -", "b1", "d2", kStyleAlgebraic, "Nbd2", 2},
      {"4k3/8/8/8/8/1N6/8/1N2K3 w - -", "b1", "d2", kStyleAlgebraic, "N1d2", 3},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - -", "a1", "b2", kStyleAlgebraic, "Qa1b2", 4},
      {"4k3/8/8/8/8/Q7/8/Q1Q1K3 w - -", "a1", "b2", kStyleFigurine,
       "\x89"
       "a1b2",
       4},
      // Pawn captures need the from-file only.
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "c4", "d5", kStyleAlgebraic, "cxd5", 1},
      // Descriptive: f3 and c3 both read B3 at the first level.
      {kStart, "b1", "c3", kStyleDescriptive, "N-QB3", 2},
      {kStart, "e2", "e3", kStyleDescriptive, "P-K3", 1},
      {"4k3/8/8/1N6/8/8/8/1N2K3 w - -", "b1", "c3", kStyleDescriptive, "N/1-B3", 5},
      {"4k3/8/8/8/8/8/8/1N1NK3 w - -", "b1", "c3", kStyleDescriptive, "NN-B3", 7},
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "c4", "d5", kStyleDescriptive, "QPxP", 2},
      {"4k3/8/8/3p4/2P1P3/8/8/4K3 w - -", "e4", "d5", kStyleDescriptive, "KPxP", 2},
      // Styles without disambiguation report level 1.
      {"6k1/8/8/8/8/8/8/R4RK1 w - -", "a1", "d1", kStyleCoordinate, "a1-d1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + c.to);
    const auto p = PositionFromText(c.position);
    int level = -1;
    EXPECT_EQ(MoveToTextEx(p.board, LegalMove(p, Sq(c.from), Sq(c.to)), p.side, c.style, level),
              c.text);
    EXPECT_EQ(level, c.level);
  }
}

TEST(MoveNotation, MovesNotInTheListReadXX) {
  const auto p = PositionFromText(kStart);
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(Sq("e2"));
  move.to = static_cast<std::uint8_t>(Sq("e5"));
  int level = -1;
  EXPECT_EQ(MoveToTextEx(p.board, move, kWhite, kStyleAlgebraic, level), "XX");
  EXPECT_EQ(level, 0);
  EXPECT_EQ(MoveToText(p.board, move, kWhite, kStyleDescriptive), "XX");
  // Black's move with White to move is not in White's list either.
  move.from = static_cast<std::uint8_t>(Sq("e7"));
  EXPECT_EQ(MoveToText(p.board, move, kWhite, kStyleFigurine), "XX");

  Board88 board = p.board;
  MoveList list;
  GenerateLegalMoves(board, list, kWhite);
  EXPECT_EQ(MoveTextInList(p.board, MovesOf(list), list.count, kStyleAlgebraic,
                           StyleOptionsOf(kStyleAlgebraic)),
            "XX");
  EXPECT_EQ(MoveTextInList(p.board, MovesOf(list), -1, kStyleCoordinate,
                           StyleOptionsOf(kStyleCoordinate)),
            "XX");
}

TEST(MoveNotation, TextAtOneLevelWithoutComparing) {
  const auto p = PositionFromText("4k3/8/8/8/8/5N2/8/1N2K3 w - -");
  Board88 board = p.board;
  MoveList list;
  GenerateLegalMoves(board, list, kWhite);
  int index = -1;
  for (int i = 0; i < list.count; ++i) {
    if (list[i].from == Sq("b1") && list[i].to == Sq("d2")) index = i;
  }
  ASSERT_GE(index, 0);
  const auto moves = MovesOf(list);
  const StyleOptions options = StyleOptionsOf(kStyleAlgebraic);
  const char* expected[] = {"", "Nd2", "Nbd2", "N1d2", "Nb1d2", ""};
  for (int level = 0; level <= 5; ++level)
    EXPECT_EQ(MoveTextNoCheck(p.board, moves, index, kStyleAlgebraic, options, level),
              expected[level]);
  EXPECT_EQ(MoveTextNoCheck(p.board, moves, index, kStyleCoordinate, options, 1), "b1d2");
  EXPECT_EQ(MoveTextNoCheck(p.board, moves, index, kStyleCoordinate, options, 2), "");
  EXPECT_EQ(MoveTextNoCheck(p.board, moves, index, 6, options, 1), "");
}

TEST(MoveNotation, OptionsShapeTheMarks) {
  const auto p = PositionFromText("4k3/4P3/8/3pP3/8/8/8/R3K2R w KQ d6");
  Board88 board = p.board;
  MoveList list;
  GenerateLegalMoves(board, list, kWhite);
  auto textOf = [&](const char* from, const char* to, int promotion, const StyleOptions& o,
                    int style = kStyleAlgebraic) {
    for (int i = 0; i < list.count; ++i) {
      const int kind = (list[i].flags & kMovePromotion) ? (list[i].flags & kPromotionKindMask) : 0;
      if (list[i].from == Sq(from) && list[i].to == Sq(to) && kind == promotion)
        return MoveTextInList(p.board, MovesOf(list), i, style, o);
    }
    return std::string("none");
  };
  StyleOptions o = StyleOptionsOf(kStyleAlgebraic);
  o.enPassantMark = 2;
  EXPECT_EQ(textOf("e5", "d6", 0, o), "exd6e.p.");
  o.enPassantMark = 4;
  o.captureMark = 0;
  EXPECT_EQ(textOf("e5", "d6", 0, o), "ed6E.P.");
  o.castlingMark = 2;
  EXPECT_EQ(textOf("e1", "g1", 0, o), "0-0");
  EXPECT_EQ(textOf("e1", "c1", 0, o), "0-0-0");
  // Without a castling text the move is the king's.
  o.castlingMark = 0;
  EXPECT_EQ(textOf("e1", "g1", 0, o), "Kg1");
  EXPECT_EQ(textOf("e1", "g1", 0, o, kStyleCoordinate), "e1g1");
  StyleOptions c = StyleOptionsOf(kStyleCoordinate);
  c.hyphen = 0;
  c.promotionMark = 1;
  c.upperPromotion = 1;
  c.castlingMark = 0;
  EXPECT_EQ(textOf("e1", "g1", 0, c, kStyleCoordinate), "e1g1");
  EXPECT_EQ(textOf("a1", "a8", 0, c, kStyleCoordinate), "a1a8+");
  c.checkMark = 2;
  EXPECT_EQ(textOf("a1", "a8", 0, c, kStyleCoordinate), "a1a8ch");
  c.checkMark = 0;
  EXPECT_EQ(textOf("a1", "a8", 0, c, kStyleCoordinate), "a1a8");
}

TEST(MoveNotation, MateMarks) {
  const auto p = PositionFromText("6k1/5ppp/8/8/8/8/8/R3K3 w - -");
  Board88 board = p.board;
  MoveList list;
  GenerateLegalMoves(board, list, kWhite);
  int index = -1;
  for (int i = 0; i < list.count; ++i) {
    if (list[i].from == Sq("a1") && list[i].to == Sq("a8")) index = i;
  }
  ASSERT_GE(index, 0);
  ASSERT_TRUE(list[index].flags & kMoveMate);
  StyleOptions o = StyleOptionsOf(kStyleAlgebraic);
  const char* expected[] = {"Ra8", "Ra8++", "Ra8#", "Ra8 mate", "Ra8+"};
  for (int mark = 0; mark <= 4; ++mark) {
    o.mateMark = static_cast<std::uint8_t>(mark);
    EXPECT_EQ(MoveTextInList(p.board, MovesOf(list), index, kStyleAlgebraic, o), expected[mark]);
  }
}

TEST(MoveNotation, PromotionsStayApartByTheirLetter) {
  const auto p = PositionFromText("7k/4P3/8/8/8/8/8/4K3 w - -");
  Board88 board = p.board;
  MoveList list;
  GenerateLegalMoves(board, list, kWhite);
  std::vector<std::string> texts;
  int level = 0;
  for (int i = 0; i < list.count; ++i) {
    if (list[i].from == Sq("e7"))
      texts.push_back(MoveTextDisambiguated(p.board, MovesOf(list), i, kStyleAlgebraic,
                                            StyleOptionsOf(kStyleAlgebraic), level));
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"e8=Q+", "e8=R+", "e8=B", "e8=N"}));
  EXPECT_EQ(level, 1);
}

TEST(MoveNotation, SequencesCarryMoveNumbers) {
  auto p = PositionFromText(kStart);
  std::vector<MoveRecord> moves;
  Board88 board = p.board;
  int side = kWhite;
  for (auto [from, to] : {std::pair{"e2", "e4"}, {"e7", "e5"}, {"g1", "f3"}, {"b8", "c6"}}) {
    MoveRecord move;
    move.from = static_cast<std::uint8_t>(Sq(from));
    move.to = static_cast<std::uint8_t>(Sq(to));
    moves.push_back(move);
    MoveRecord played = LegalMove({board, side}, move.from, move.to);
    MakeMove(played, board);
    side = OtherSide(side);
  }
  const auto all = std::span<const MoveRecord>(moves);
  EXPECT_EQ(MoveSequenceText(p.board, all, 0, 0, kWhite, kWhite, kStyleAlgebraic, true, true),
            "1.e4 e5 2.Nf3 Nc6");
  EXPECT_EQ(MoveSequenceText(p.board, all, 1, 0, kWhite, kWhite, kStyleAlgebraic, true, true),
            "1...e5 2.Nf3 Nc6");
  EXPECT_EQ(MoveSequenceText(p.board, all, 0, 0, kWhite, kWhite, kStyleDescriptive, false, true),
            "P-K4 P-K4 N-KB3 N-QB3");
  EXPECT_EQ(MoveSequenceText(p.board, all, 0, 22, kWhite, kWhite, kStyleCoordinate, true, true),
            "12.e2-e4 e7-e5 13.g1-f3 b8-c6");

  // From the position after 1.e4, Black to move, a game that began with White.
  Board88 afterE4 = p.board;
  MoveRecord e4 = LegalMove(p, Sq("e2"), Sq("e4"));
  MakeMove(e4, afterE4);
  const auto fromBlack = all.subspan(1);
  EXPECT_EQ(MoveSequenceText(afterE4, fromBlack, 0, 1, kBlack, kWhite, kStyleAlgebraic, true, true),
            "1...e5 2.Nf3 Nc6");
  // A game that began with Black at ply offset 0.
  EXPECT_EQ(MoveSequenceText(afterE4, fromBlack, 0, 0, kBlack, kBlack, kStyleAlgebraic, true, true),
            "1...e5 2.Nf3 Nc6");
  EXPECT_EQ(
      MoveSequenceText(afterE4, fromBlack, 0, 23, kBlack, kWhite, kStyleAlgebraic, true, false),
      "12...e5 13.Nf3 Nc6");
}

TEST(MoveNotation, SequenceStopsAtAMoveThatIsNotLegal) {
  const auto p = PositionFromText(kStart);
  std::vector<MoveRecord> moves(3);
  moves[0].from = static_cast<std::uint8_t>(Sq("e2"));
  moves[0].to = static_cast<std::uint8_t>(Sq("e4"));
  moves[1].from = static_cast<std::uint8_t>(Sq("e7"));
  moves[1].to = static_cast<std::uint8_t>(Sq("e4"));  // three squares: not legal
  moves[2].from = static_cast<std::uint8_t>(Sq("g1"));
  moves[2].to = static_cast<std::uint8_t>(Sq("f3"));
  for (bool validate : {true, false}) {
    EXPECT_EQ(
        MoveSequenceText(p.board, moves, 0, 0, kWhite, kWhite, kStyleAlgebraic, true, validate),
        "1.e4 XX");
  }
  // A move whose squares lie off the board ends the sequence instead of being played.
  moves[1].from = 200;
  moves[1].to = 255;
  EXPECT_EQ(MoveSequenceText(p.board, moves, 0, 0, kWhite, kWhite, kStyleNumeric, false, false),
            "5254 XX");
}

TEST(MoveNotation, SquareNames) {
  EXPECT_EQ(SquareName(kSquareA1), "a1");
  EXPECT_EQ(SquareName(kSquareH8), "h8");
  EXPECT_EQ(SquareName(Sq("e4")), "e4");
  EXPECT_EQ(DescriptiveSquare(Sq("e4"), kWhite, 1), "K4");
  EXPECT_EQ(DescriptiveSquare(Sq("e4"), kWhite, 2), "K4");
  EXPECT_EQ(DescriptiveSquare(Sq("d4"), kBlack, 1), "Q5");
  EXPECT_EQ(DescriptiveSquare(Sq("f3"), kWhite, 1), "B3");
  EXPECT_EQ(DescriptiveSquare(Sq("f3"), kWhite, 2), "KB3");
  EXPECT_EQ(DescriptiveSquare(Sq("f6"), kBlack, 1), "B3");
  EXPECT_EQ(DescriptiveSquare(Sq("f6"), kBlack, 2), "KB3");
  EXPECT_EQ(DescriptiveSquare(Sq("a8"), kWhite, 2), "QR8");
  {
    // The wing is always K or Q; the home piece follows the language.
    ScopedNotationLanguage german(kGerman);
    EXPECT_EQ(DescriptiveSquare(Sq("g1"), kWhite, 2), "KS1");
    EXPECT_EQ(DescriptiveSquare(Sq("e1"), kWhite, 2), "K1");
  }
}

TEST(MoveNotation, PieceDescriptors) {
  struct Case {
    int kind;
    int colour;
    const char* square;
    int type;
    const char* text;
  };
  const Case cases[] = {
      {kKnight, kWhite, "b1", 1, "N"},    {kKnight, kWhite, "b1", 2, "QN"},
      {kKnight, kWhite, "b1", 3, "N/1"},  {kKnight, kWhite, "b1", 4, "NN"},
      {kKnight, kWhite, "b1", 5, "QNN"},  {kKnight, kWhite, "b1", 6, "QN/1"},
      {kKnight, kWhite, "b1", 7, "NN/1"}, {kKnight, kWhite, "b1", 8, "QNN/1"},
      {kPawn, kWhite, "f2", 4, "BP"},     {kPawn, kWhite, "f2", 5, "KBP"},
      {kPawn, kBlack, "f7", 8, "KBP/2"},  {kPawn, kWhite, "e4", 4, "KP"},
      {kPawn, kWhite, "e4", 5, "KP"},     {kPawn, kWhite, "d4", 8, "QP/4"},
      {kRook, kBlack, "h8", 6, "KR/1"},   {kQueen, kWhite, "d1", 7, "QQ/1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PieceDescriptor(c.kind, c.colour, Sq(c.square), c.type), c.text) << c.text;
  ScopedNotationLanguage french(kFrench);
  EXPECT_EQ(PieceDescriptor(kKnight, kWhite, Sq("g1"), 8), "RCC/1");
  EXPECT_EQ(PieceDescriptor(kKnight, kWhite, Sq("g1"), 9), "");
}

TEST(MoveNotation, LetterTranslation) {
  struct Case {
    const char* text;
    int from;
    int to;
    const char* result;
  };
  const Case cases[] = {
      {"Nf3", kEnglish, kGerman, "Sf3"},
      {"exd8=Q+", kEnglish, kFrench, "exd8=D+"},
      {"Rd1", kSpanish, kEnglish, "Kd1"},  // the Spanish king
      {"Td1", kSpanish, kEnglish, "Rd1"},
      {"Pf3", kDutch, kEnglish, "Nf3"},  // P reads as the knight
      {"e4", kEnglish, kGerman, "e4"},
      {"Bb5", kEnglish, kIcelandic, "Bb5"},
      {"Bb5", kEnglish, kGerman, "Lb5"},
      {"", kEnglish, kGerman, ""},
      {"e8=", kEnglish, kGerman, "e8="},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    TranslateMoveLetters(text, c.from, c.to);
    EXPECT_EQ(text, c.result) << c.text;
  }
  std::string text = "Qxe8=Q";
  TranslateFromEnglish(text, kGerman);
  EXPECT_EQ(text, "Dxe8=D");
}

TEST(MoveNotation, LanguageNames) {
  EXPECT_EQ(LanguageIndexByName("deutsch"), kGerman);
  EXPECT_EQ(LanguageIndexByName("FRANCIAS"), kFrench);
  EXPECT_EQ(LanguageIndexByName("Icelandic"), kIcelandic);
  EXPECT_EQ(LanguageIndexByName("klingon"), kEnglish);
  EXPECT_EQ(LanguageIndexByName(""), kEnglish);
}

TEST(MoveNotation, DiagramText) {
  const auto p = PositionFromText(kStart);
  const std::string text = BoardDiagramText(p.board);
  ASSERT_EQ(text.size(), 80u);
  auto code = [&](int row, int file) { return static_cast<unsigned char>(text[row * 10 + file]); };
  EXPECT_EQ(code(0, 0), 167);  // black rook on light a8
  EXPECT_EQ(code(0, 3), 175);  // black queen on dark d8
  EXPECT_EQ(code(0, 4), 179);  // black king on light e8
  EXPECT_EQ(code(1, 0), 131);  // black pawn on dark a7
  EXPECT_EQ(code(2, 0), 143);
  EXPECT_EQ(code(2, 1), 144);
  EXPECT_EQ(code(6, 0), 253);  // white pawn on light a2
  EXPECT_EQ(code(7, 0), 166);  // white rook on dark a1
  EXPECT_EQ(code(7, 7), 164);  // white rook on light h1
  for (int row = 0; row < 8; ++row)
    EXPECT_EQ(text.substr(row * 10 + 8, 2), "\r\n");

  Board88 odd = p.board;
  odd[Sq("e4")] = 0x37;  // not a piece byte
  EXPECT_EQ(BoardDiagramText(odd)[4 * 10 + 4], '\0');
}

// A comment's diagram is shown as figurines; its words and line ends stay,
// and only whole rows of diagram codes are taken as a diagram.
TEST(MoveNotation, DiagramRowsAsFigurines) {
  const auto p = PositionFromText(kStart);
  const std::string comment = "Black wins a queen.\r\n" + BoardDiagramText(p.board) + "The end";
  const std::string shown = DiagramRowsAsFigurines(comment);
  EXPECT_EQ(shown,
            "Black wins a queen.\r\n"
            "\u265C\u265E\u265D\u265B\u265A\u265D\u265E\u265C\r\n"
            "\u265F\u265F\u265F\u265F\u265F\u265F\u265F\u265F\r\n"
            "\u25A1\u25A0\u25A1\u25A0\u25A1\u25A0\u25A1\u25A0\r\n"
            "\u25A0\u25A1\u25A0\u25A1\u25A0\u25A1\u25A0\u25A1\r\n"
            "\u25A1\u25A0\u25A1\u25A0\u25A1\u25A0\u25A1\u25A0\r\n"
            "\u25A0\u25A1\u25A0\u25A1\u25A0\u25A1\u25A0\u25A1\r\n"
            "\u2659\u2659\u2659\u2659\u2659\u2659\u2659\u2659\r\n"
            "\u2656\u2658\u2657\u2655\u2654\u2657\u2658\u2656\r\n"
            "The end");

  const std::string row = BoardDiagramText(p.board).substr(0, 8);
  const struct {
    std::string text;
    const char* why;
  } kept[] = {
      {"", "empty"},
      {"plain words\nand more\n", "no diagram"},
      {row + "x", "a row with a ninth character"},
      {row.substr(0, 7), "a short row"},
      {row.substr(0, 7) + "A\r\n", "a row with a letter"},
      {"\x8F\x90", "two codes inside a line"},
  };
  for (const auto& c : kept)
    EXPECT_EQ(DiagramRowsAsFigurines(c.text), c.text) << c.why;
  // A row without a line end (the comment's last line) is converted too.
  EXPECT_EQ(DiagramRowsAsFigurines(row), "\u265C\u265E\u265D\u265B\u265A\u265D\u265E\u265C");
}

TEST(MoveNotation, OldDiagramTextIsConverted) {
  const auto p = PositionFromText(kStart);
  const std::string current = BoardDiagramText(p.board);
  std::string old = current;
  for (char& c : old) {
    switch (static_cast<unsigned char>(c)) {
      case 253:
        c = static_cast<char>(145);
        break;
      case 255:
        c = static_cast<char>(146);
        break;
      case 159:
        c = static_cast<char>(147);
        break;
      case 131:
        c = static_cast<char>(148);
        break;
    }
  }
  ASSERT_NE(old, current);
  std::string converted = old;
  ConvertOldDiagramText(converted);
  EXPECT_EQ(converted, current);
  // A current diagram and a text with a different count of old codes stay.
  std::string unchanged = current;
  ConvertOldDiagramText(unchanged);
  EXPECT_EQ(unchanged, current);
  std::string partial = old.substr(0, 40);
  ConvertOldDiagramText(partial);
  EXPECT_EQ(partial, old.substr(0, 40));
}

TEST(MoveNotation, BraceCommands) {
  struct Case {
    const char* text;
    const char* capitalized;
    const char* stripped;
  };
  const Case cases[] = {
      {"{S:e1g1}{D:1000}castle now", "{S:e1g1}{D:1000}Castle now", "castle now"},
      {"good {W:0 0 x}move{D:1}", "Good {W:0 0 x}move{D:1}", "good move"},
      {"{a{b}c}d", "{a{b}c}D", "c}d"},
      {"a}b{c}", "A}b{c}", "a}b{c}"},
      {"{open", "{open", "{open"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    CapitalizeOutsideBraces(text);
    EXPECT_EQ(text, c.capitalized);
    text = c.text;
    StripBraceCommands(text);
    EXPECT_EQ(text, c.stripped);
  }
}

TEST(MoveNotation, SmallTextHelpers) {
  std::string text = "ab";
  AppendChar(text, 'c');
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(CopyTextRange("abcdef", 1, 3, 10), "bcd");
  EXPECT_EQ(CopyTextRange("abcdef", 1, 3, 2), "bc");
  EXPECT_EQ(CopyTextRange("abcdef", 4, 99, 10), "ef");
  EXPECT_EQ(CopyTextRange("abcdef", 9, 12, 10), "");
  EXPECT_EQ(CopyTextRange("abcdef", 3, 1, 10), "");

  MoveRecord move;
  SetMoveText(move, "Qa1b2");
  EXPECT_STREQ(move.text, "Qa1b2");
  SetMoveText(move, "0123456789abcdefghijklmnop");
  EXPECT_EQ(std::string(move.text), "0123456789abcdefghi");
  EXPECT_EQ(move.text[19], '\0');

  SetImportDefaults();
  EXPECT_EQ(TranspositionComment(), " {W:0 0 transposed_m}(transposed)");
  EXPECT_EQ(ImportVersusWord(), "vs");
  EXPECT_EQ(ImportRoundWord(), "Round");
  EXPECT_EQ(ImportDefaultEvent(), "Imported Game");
}

std::uint16_t CountingYield(void* data) {
  return static_cast<std::uint16_t>(++*static_cast<int*>(data));
}

TEST(MoveNotation, IdleCallbackBelongsToItsThread) {
  EXPECT_EQ(AnnotatorYield(), 0);
  int calls = 0;
  {
    ScopedIdleCallback hook(CountingYield, &calls);
    EXPECT_EQ(AnnotatorYield(), 1);
    EXPECT_EQ(AnnotatorYield(), 2);
    std::uint16_t seen = 99;
    std::thread([&] { seen = AnnotatorYield(); }).join();
    EXPECT_EQ(seen, 0);
  }
  EXPECT_EQ(AnnotatorYield(), 0);
  EXPECT_EQ(calls, 2);
}

TEST(MoveNotation, ThreadsWriteInTheirOwnLanguage) {
  const auto p = PositionFromText(kStart);
  const MoveRecord knight = LegalMove(p, Sq("g1"), Sq("f3"));
  auto worker = [&](int language, std::string& out) {
    ScopedNotationLanguage scoped(language);
    out = MoveToText(p.board, knight, kWhite, kStyleDescriptive);
    for (int i = 0; i < 200; ++i) {
      if (MoveToText(p.board, knight, kWhite, kStyleDescriptive) != out) out = "mixed";
    }
  };
  std::string german, french;
  std::thread a(worker, kGerman, std::ref(german));
  std::thread b(worker, kFrench, std::ref(french));
  a.join();
  b.join();
  EXPECT_EQ(german, "S-KL3");
  EXPECT_EQ(french, "C-KF3");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Random legal games: our short algebraic against pgn-extract's, which reads
// the same games in coordinate form and writes them out in its own SAN.
std::vector<std::string> ExternalSan(const std::string& coordinateGames,
                                     const std::string& letters) {
  char folder[] = "/tmp/qv_notation_XXXXXX";
  if (!mkdtemp(folder)) return {};
  const std::string input = std::string(folder) + "/games.pgn";
  const std::string output = std::string(folder) + "/san.pgn";
  {
    std::ofstream file(input);
    file << coordinateGames;
  }
  const std::string command = std::string(QV_GAMES_DIR) + "/pgn-extract -s --notags -w1000 -Wsan" +
                              letters + " -o " + output + " " + input;
  const int status = std::system(command.c_str());
  std::vector<std::string> tokens;
  std::ifstream file(output);
  std::string token;
  while (status == 0 && file >> token) {
    if (token == "*" || std::isdigit(static_cast<unsigned char>(token[0]))) continue;
    tokens.push_back(token);
  }
  std::remove(input.c_str());
  std::remove(output.c_str());
  rmdir(folder);
  return tokens;
}

// The tool writes en-passant captures without our "ep".
std::string WithoutEpMark(std::string san) {
  const std::size_t ep = san.find("ep");
  if (ep != std::string::npos) san.erase(ep, 2);
  return san;
}

TEST(MoveNotationOracle, ShortAlgebraicAgreesWithPgnExtract) {
  const std::string tool = std::string(QV_GAMES_DIR) + "/pgn-extract";
  if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << tool;

  StyleOptions coordinate{};
  coordinate.promotionMark = 1;
  std::uint32_t seed = 12345;
  auto random = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  std::string games;
  std::vector<std::string> english, german;
  int disambiguated = 0, enPassant = 0, promotions = 0;
  for (int game = 0; game < 60; ++game) {
    auto p = PositionFromText(kStart);
    games += "[Event \"x\"]\n\n";
    for (int ply = 0; ply < 300; ++ply) {
      Board88 work = p.board;
      MoveList list;
      GenerateLegalMoves(work, list, p.side);
      if (list.count == 0) break;
      // Prefer captures and promotions now and then so that games reach
      // endings with promoted pieces.
      int index = random(list.count);
      const int pick = random(list.count);
      if (list[pick].flags & (kMoveCapture | kMovePromotion)) index = pick;
      MoveRecord move = list[index];
      games += MoveTextInList(p.board, MovesOf(list), index, kStyleCoordinate, coordinate) + " ";
      int level = 0;
      std::string san = MoveToTextEx(p.board, move, p.side, kStyleAlgebraic, level);
      disambiguated += level > 1;
      enPassant += (move.flags & kMoveEnPassant) != 0;
      promotions += (move.flags & kMovePromotion) != 0;
      english.push_back(WithoutEpMark(san));
      {
        ScopedNotationLanguage scoped(kGerman);
        german.push_back(WithoutEpMark(MoveToText(p.board, move, p.side, kStyleAlgebraic)));
      }
      MakeMove(move, p.board);
      p.side = OtherSide(p.side);
    }
    games += "*\n\n";
  }
  EXPECT_GT(disambiguated, 20);
  EXPECT_GT(enPassant, 0);
  EXPECT_GT(promotions, 10);
  EXPECT_EQ(ExternalSan(games, ""), english);
  // German letters, pawn first as the tool wants them: B S L T D K.
  EXPECT_EQ(ExternalSan(games, "BSLTDK"), german);
}

// Short algebraic as the whole legal-move list gives it: the former way of
// MoveToText, kept here as the oracle of the one that looks only at the
// pieces that matter.
std::string ListMoveText(const Board88& board, const MoveRecord& move, int side, int style,
                         int& level) {
  Board88 work = board;
  MoveList list;
  GenerateLegalMoves(work, list, side);
  const int index = FindMove(move, list);
  return MoveTextDisambiguated(board, MovesOf(list), index, style, StyleOptionsOf(style), level);
}

// Every legal move, every pseudo-legal move that is not legal and a few
// made-up moves of each position of random games (and of positions full of
// pins, promoted pieces and castling), in both short styles and two
// languages: the text and its level equal the oracle's.
TEST(MoveNotationOracle, ShortAlgebraicEqualsTheWholeListsText) {
  std::uint32_t seed = 20261216;
  auto random = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  std::vector<testing::TextPosition> positions;
  for (const char* fen : {
           kStart,
           // Pins: the pinned knight or rook is no rival.
           "4k3/8/8/1b6/8/5N2/3K4/1N6 w - -",
           "4k3/4r3/8/8/8/8/4R3/R3K3 w - -",
           // Queens and knights by the handful, castling both ways, en passant.
           "4k3/8/8/Q1Q1Q3/8/Q1Q1Q3/8/4K3 w - -",
           "4k3/8/8/8/2N1N3/1N3N2/8/1N1NK3 w - -",
           "r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R w KQkq -",
           "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
           "1r2k3/P1P5/8/8/8/8/8/4K3 w - -",
           // Check and mate by a discovered line, and a stalemate trap.
           "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -",
           "7k/8/6Q1/8/8/8/8/6K1 w - -",
       })
    positions.push_back(PositionFromText(fen));
  for (int game = 0; game < 80; ++game) {
    auto p = PositionFromText(kStart);
    for (int ply = 0; ply < 200; ++ply) {
      Board88 work = p.board;
      MoveList list;
      GenerateLegalMoves(work, list, p.side);
      if (list.count == 0) break;
      // Captures and promotions by preference, so that the games reach
      // endings with several pieces of a kind.
      int index = random(list.count);
      const int pick = random(list.count);
      if (list[pick].flags & (kMoveCapture | kMovePromotion)) index = pick;
      if (ply % 7 == 3) positions.push_back(p);
      MakeMove(list[index], p.board);
      p.side = OtherSide(p.side);
    }
  }
  ASSERT_GT(positions.size(), 1000u);
  int compared = 0, disambiguated = 0, marked = 0, refused = 0;
  for (const auto& p : positions) {
    Board88 work = p.board;
    MoveList pseudo;
    std::uint16_t legalCount = 0;
    GenerateMoves(work, pseudo, legalCount, p.side, true);
    std::vector<MoveRecord> asked(pseudo.begin(), pseudo.end());
    for (int i = 0; i < 4; ++i) {
      MoveRecord made;
      made.from = static_cast<std::uint8_t>(random(128));
      made.to = static_cast<std::uint8_t>(random(128));
      made.flags = static_cast<std::uint16_t>(random(2) ? kMovePromotion | (1 + random(4)) : 0);
      asked.push_back(made);
    }
    for (MoveRecord move : asked) {
      // The caller's move carries its squares and promotion only.
      move.flags &= kMovePromotion | kPromotionKindMask;
      for (int style : {kStyleAlgebraic, kStyleFigurine}) {
        for (int language : {kEnglish, kGerman}) {
          ScopedNotationLanguage scoped(language);
          int wantLevel = -1, gotLevel = -2;
          const std::string want = ListMoveText(p.board, move, p.side, style, wantLevel);
          const std::string got = MoveToTextEx(p.board, move, p.side, style, gotLevel);
          ASSERT_EQ(got, want) << SquareName(move.from) << SquareName(move.to) << " style "
                               << style;
          ASSERT_EQ(gotLevel, wantLevel) << want;
          ++compared;
          disambiguated += wantLevel > 1;
          marked += want.find_first_of("+#") != std::string::npos;
          refused += want == "XX";
        }
      }
    }
  }
  // The table reaches what it is for.
  EXPECT_GT(disambiguated, 200);
  EXPECT_GT(marked, 500);
  EXPECT_GT(refused, 1000);
  EXPECT_GT(compared, 100000);
}

// Move texts in figurine notation are shown, printed and copied with the
// Unicode chess figures; other characters keep their meaning.
TEST(MoveNotation, FigurineCodesBecomeTheUnicodeFigures) {
  const struct {
    std::string text;
    std::string shown;
  } kCases[] = {
      {"\x87"
       "f3",
       "\u2658f3"},
      {"1. e4 e5 2. \x87"
       "f3 \x87"
       "c6 3. \x86"
       "b5",
       "1. e4 e5 2. \u2658f3 \u2658c6 3. \u2657b5"},
      {"\x8B\x89\x88\x86\x87\x85", "\u2654\u2655\u2656\u2657\u2658\u2659"},
      {"\x89"
       "xf7#",
       "\u2655xf7#"},
      // UTF-8 characters whose bytes include a figurine code's value stay.
      {"\u00C5 \u2005 \x88"
       "a1",
       "\u00C5 \u2005 \u2656a1"},
      // Another stray byte is its Latin-1 character, as before.
      {"caf\xE9 \x86", "caf\u00E9 \u2657"},
      {"", ""},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(FigurineTextUtf8(c.text), c.shown) << c.text;
  // A move as the figurine style writes it.
  EXPECT_EQ(FigurineTextUtf8(Text(kStart, "g1", "f3", kStyleFigurine)), "\u2658f3");
}

}  // namespace
}  // namespace qv
