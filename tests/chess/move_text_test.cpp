/*
 * Checks how chess moves are read from and written to text: bringing typed characters to a style's
 * case, inferring style options from a sample, matching a text against the legal moves, writing a
 * move so that it can be told from the others, and taking in a move key by key. Legal supplies a
 * position with its move list, and results are compared as indexes into that list. Piece letters
 * come from the current notation language, so tests that switch to no other language expect the
 * English ones.
 */
#include "chess/move_text.h"

#include <gtest/gtest.h>

#include <string>

#include "chess/language.h"
#include "chess/notation.h"
#include "text_position.h"

namespace qv {
namespace {

using testing::PositionFromText;
using testing::Sq;

// A position with its legal moves. moves() gives a view of the list, so the object has to outlive
// it.
struct Legal {
  Board88 board;
  MoveList list;
  int side = kWhite;

  explicit Legal(const char* text) {
    const auto p = PositionFromText(text);
    board = p.board;
    side = p.side;
    // Moves are generated on a copy, so that board keeps the position exactly as it was read.
    Board88 work = board;
    GenerateLegalMoves(work, list, side);
  }
  std::span<const MoveRecord> moves() const { return MovesOf(list); }
  // Finds a move by its squares. The four promotions of a pawn share both squares and differ in
  // the kind, so promotion has to be given for them; 0 stands for a move that does not promote. A
  // missing move is recorded as a failure and gives -1, but the test runs on.
  int Index(const char* from, const char* to, int promotion = 0) const {
    for (int i = 0; i < list.count; ++i) {
      // The kind bits are looked at only when the promotion flag is set, so other moves compare as
      // 0.
      const int kind = (list[i].flags & kMovePromotion) ? (list[i].flags & kPromotionKindMask) : 0;
      if (list[i].from == Sq(from) && list[i].to == Sq(to) && kind == promotion) return i;
    }
    ADD_FAILURE() << "no legal move " << from << to;
    return -1;
  }
};

using testing::kStart;

TEST(MoveText, NormalizeBringsTypedCharactersToTheStyleCase) {
  struct Case {
    int style;
    const char* typed;
    const char* normalized;
  };
  // In algebraic text "b" is both a file and the English bishop, so its case is kept: "BXb5" stays
  // a bishop move and "bXc6" a pawn move. "n" is no file and can only mean the knight, so "nbd2"
  // becomes "Nbd2". Descriptive text names pieces and files in capitals, while coordinate text is
  // lower case except for castling.
  const Case cases[] = {
      {kStyleAlgebraic, "nbd2", "Nbd2"},
      {kStyleAlgebraic, "BXb5", "Bxb5"},
      {kStyleAlgebraic, "bxB5", "bxB5"},
      {kStyleAlgebraic, "bXc6", "bxc6"},
      {kStyleAlgebraic, "Pe4 o-o q", "pe4 O-O Q"},
      {kStyleFigurine, "rXh7", "Rxh7"},
      {kStyleLongAlgebraic, "ng1-f3", "Ng1-f3"},
      {kStyleDescriptive, "p-k4ch", "P-K4ch"},
      {kStyleDescriptive, "nXp CH", "NxP ch"},
      {kStyleCoordinate, "E2E4 o-o E7E8Q", "e2e4 O-O e7e8q"},
      {kStyleNumeric, "52x54Q", "52x54Q"},
  };
  for (const Case& c : cases) {
    std::string text = c.typed;
    NormalizeMoveText(text, c.style);
    EXPECT_EQ(text, c.normalized) << c.typed;
  }
  // This byte is what figurine entry writes for the knight; it has no case and passes unchanged.
  EXPECT_EQ(NormalizeMoveChar(static_cast<char>(0x87), kStyleAlgebraic), static_cast<char>(0x87));
  // The Dutch knight's letter is P: it stays a capital there.
  ScopedNotationLanguage dutch(kDutch);
  std::string text = "pf3";
  NormalizeMoveText(text, kStyleAlgebraic);
  EXPECT_EQ(text, "Pf3");
}

TEST(MoveText, InferredOptions) {
  struct Case {
    const char* text;
    int style;
    StyleOptions options;
  };
  // hyphen, capture, ep, promotion, castling, check, mate, upper
  const Case cases[] = {
      {"Nf3", kStyleAlgebraic, {0, 0, 0, 1, 1, 0, 0, 1}},
      {"exd6ep", kStyleAlgebraic, {0, 1, 1, 1, 1, 0, 0, 1}},
      {"exd6e.p.", kStyleAlgebraic, {0, 1, 2, 1, 1, 0, 0, 1}},
      {"exd8=Q+", kStyleAlgebraic, {0, 1, 0, 2, 1, 1, kMateAsCheck, 1}},
      {"Qh5++", kStyleAlgebraic, {0, 0, 0, 1, 1, 1, 1, 1}},
      {"Qh5#", kStyleAlgebraic, {0, 0, 0, 1, 1, 0, 2, 1}},
      {"0-0-0", kStyleAlgebraic, {1, 0, 0, 1, 2, 0, 0, 1}},
      {"PxPEP", kStyleDescriptive, {0, 1, 3, 1, 1, 0, 0, 1}},
      {"PxPE.P.", kStyleDescriptive, {0, 1, 4, 1, 1, 0, 0, 1}},
      {"N-KB3ch", kStyleDescriptive, {1, 0, 0, 1, 1, 2, kMateAsCheck, 1}},
      {"R-R8 mate", kStyleDescriptive, {1, 0, 0, 1, 1, 0, 3, 1}},
      {"e1g1", kStyleCoordinate, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"e7-e8=q", kStyleCoordinate, {1, 0, 0, 2, 0, 0, 0, 0}},
      {"O-O", kStyleCoordinate, {1, 0, 0, 1, 1, 0, 0, 0}},
      {"Bf1xb5+", kStyleLongAlgebraic, {0, 1, 0, 1, 1, 1, kMateAsCheck, 1}},
      {"5171", kStyleNumeric, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"5X41", kStyleNumeric, {0, 1, 0, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InferStyleOptions(c.text, c.style), c.options) << c.text;
}

// One text and the moves it should fit. With count 0 the squares are null and must not be looked
// up.
struct ParseCase {
  const char* position;
  const char* text;
  int style;
  int count;
  const char* from;  // the move expected first, when count > 0
  const char* to;
  int promotion;
};

TEST(MoveText, ParseAcceptsEveryDetailLevel) {
  // Knights on f3 and b1 both reach d2, so "Nd2" fits two moves until a file or rank is added. A
  // mark that is not true of the move rules it out: Nd2 neither checks nor captures, so "Nd2+" and
  // "Nxd2" find nothing.
  constexpr const char* kKnights = "4k3/8/8/8/8/5N2/8/1N2K3 w - -";
  // The king on g8 is shut in by its own pawns, so Ra8 is mate. Leaving the mark out is accepted,
  // as in "Ra8", but Ra7 gives no check and "Ra7+" fails.
  constexpr const char* kMate = "6k1/5ppp/8/8/8/8/8/R3K3 w - -";
  constexpr const char* kEnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
  // The pawn on e7 can step to e8 or take on d8, with four pieces to choose from each time, so
  // "exd" fits four moves. Numeric promotions replace the target rank with a piece digit: "5741"
  // goes from e7 to the d-file and takes a queen, "5754" goes to the e-file and takes a knight.
  constexpr const char* kPromotion = "3r3k/4P3/8/8/8/8/8/4K3 w - -";
  // Castling has to be written as castling in algebraic style: "Kg1" finds nothing. The rook's
  // capture on a8 checks the king on e8 but does not mate, so it is found with "+" and not with
  // "#".
  constexpr const char* kCastle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
  const ParseCase cases[] = {
      {kKnights, "Nd2", kStyleAlgebraic, 2, "f3", "d2", 0},
      {kKnights, "Nbd2", kStyleAlgebraic, 1, "b1", "d2", 0},
      {kKnights, "N1d2", kStyleAlgebraic, 1, "b1", "d2", 0},
      {kKnights, "Nb1d2", kStyleAlgebraic, 1, "b1", "d2", 0},
      {kKnights, "Nfd2", kStyleAlgebraic, 1, "f3", "d2", 0},
      {kKnights, "Nb1-d2", kStyleLongAlgebraic, 1, "b1", "d2", 0},
      {kKnights, "Nb1d2", kStyleLongAlgebraic, 1, "b1", "d2", 0},
      {kKnights, "Nd2+", kStyleAlgebraic, 0, nullptr, nullptr, 0},
      {kKnights, "Nxd2", kStyleAlgebraic, 0, nullptr, nullptr, 0},
      {kKnights, "N", kStyleAlgebraic, 0, nullptr, nullptr, 0},
      {kKnights, "", kStyleAlgebraic, 0, nullptr, nullptr, 0},
      {kStart, "P-K4", kStyleDescriptive, 1, "e2", "e4", 0},
      {kStart, "N-KB3", kStyleDescriptive, 1, "g1", "f3", 0},
      {kStart, "N-B3", kStyleDescriptive, 2, "b1", "c3", 0},
      {kStart, "g1f3", kStyleCoordinate, 1, "g1", "f3", 0},
      {kStart, "g1-f3", kStyleCoordinate, 1, "g1", "f3", 0},
      {kStart, "7163", kStyleNumeric, 1, "g1", "f3", 0},
      {kStart, "71-63", kStyleNumeric, 1, "g1", "f3", 0},
      // Mate: "#", "++", " mate", and the plain check marks all find it.
      {kMate, "Ra8#", kStyleAlgebraic, 1, "a1", "a8", 0},
      {kMate, "Ra8+", kStyleAlgebraic, 1, "a1", "a8", 0},
      {kMate, "Ra8++", kStyleAlgebraic, 1, "a1", "a8", 0},
      {kMate, "Ra8", kStyleAlgebraic, 1, "a1", "a8", 0},
      {kMate, "Ra7+", kStyleAlgebraic, 0, nullptr, nullptr, 0},
      {kMate, "R-R8 mate", kStyleDescriptive, 1, "a1", "a8", 0},
      {kMate, "R-R8ch", kStyleDescriptive, 1, "a1", "a8", 0},
      {kMate, "a1-a8#", kStyleCoordinate, 1, "a1", "a8", 0},
      {kMate, "a1a8+", kStyleCoordinate, 1, "a1", "a8", 0},
      {kMate, "Ra1a8#", kStyleLongAlgebraic, 1, "a1", "a8", 0},
      {kCastle, "Rxa8#", kStyleAlgebraic, 0, nullptr, nullptr, 0},
      {kCastle, "Rxa8+", kStyleAlgebraic, 1, "a1", "a8", 0},
      // En passant with and without its mark.
      {kEnPassant, "exd6ep", kStyleAlgebraic, 1, "e5", "d6", 0},
      {kEnPassant, "exd6e.p.", kStyleAlgebraic, 1, "e5", "d6", 0},
      {kEnPassant, "exd6", kStyleAlgebraic, 1, "e5", "d6", 0},
      {kEnPassant, "exd", kStyleAlgebraic, 1, "e5", "d6", 0},
      {kEnPassant, "ed6", kStyleAlgebraic, 1, "e5", "d6", 0},
      {kEnPassant, "PxPEP", kStyleDescriptive, 1, "e5", "d6", 0},
      {kEnPassant, "PxP", kStyleDescriptive, 1, "e5", "d6", 0},
      {kEnPassant, "e5xd6ep", kStyleCoordinate, 1, "e5", "d6", 0},
      // Promotions.
      {kPromotion, "exd8=Q+", kStyleAlgebraic, 1, "e7", "d8", kQueen},
      {kPromotion, "exd8=Q", kStyleAlgebraic, 1, "e7", "d8", kQueen},
      {kPromotion, "exd8N", kStyleAlgebraic, 1, "e7", "d8", kKnight},
      {kPromotion, "exd8q", kStyleAlgebraic, 0, nullptr, nullptr, 0},
      {kPromotion, "exd", kStyleAlgebraic, 4, "e7", "d8", kQueen},
      {kPromotion, "e7xd8=q+", kStyleCoordinate, 1, "e7", "d8", kQueen},
      {kPromotion, "e7e8r", kStyleCoordinate, 1, "e7", "e8", kRook},
      {kPromotion, "5741", kStyleNumeric, 1, "e7", "d8", kQueen},
      {kPromotion, "5754", kStyleNumeric, 1, "e7", "e8", kKnight},
      {kPromotion, "PxR=Q", kStyleDescriptive, 1, "e7", "d8", kQueen},
      // Castling in each style's forms.
      {kCastle, "O-O", kStyleAlgebraic, 1, "e1", "g1", 0},
      {kCastle, "0-0-0", kStyleAlgebraic, 1, "e1", "c1", 0},
      {kCastle, "Kg1", kStyleAlgebraic, 0, nullptr, nullptr, 0},
      {kCastle, "e1g1", kStyleCoordinate, 1, "e1", "g1", 0},
      {kCastle, "O-O-O", kStyleCoordinate, 1, "e1", "c1", 0},
      {kCastle, "5171", kStyleNumeric, 1, "e1", "g1", 0},
      {kCastle, "O-O", kStyleDescriptive, 1, "e1", "g1", 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " style " + std::to_string(c.style));
    const Legal legal(c.position);
    const MoveTextMatch match = ParseMoveText(c.text, legal.board, legal.moves(), c.style);
    EXPECT_EQ(match.count, c.count);
    // When nothing fits, the index is the list's count, one past the last move.
    const int expected = c.count > 0 ? legal.Index(c.from, c.to, c.promotion) : legal.list.count;
    EXPECT_EQ(match.first, expected);
    EXPECT_EQ(FindMoveByText(c.text, legal.board, legal.moves(), c.style), expected);
    int matched = 0;
    // One flag for each legal move, 1 where the text fits, so their sum has to equal the count.
    for (std::uint8_t flag : match.matched)
      matched += flag;
    EXPECT_EQ(matched, c.count);
  }
}

TEST(MoveText, IllegalFlaggedMovesAreSkipped) {
  Legal legal(kStart);
  const int nf3 = legal.Index("g1", "f3");
  // The move stays in the list with its flag, so the indexes of the others do not shift.
  legal.list[nf3].flags |= kMoveIllegal;
  EXPECT_EQ(ParseMoveText("Nf3", legal.board, legal.moves(), kStyleAlgebraic).count, 0);
  // Nor do they make another move's text longer.
  EXPECT_EQ(MoveTextInList(legal.board, legal.moves(), legal.Index("b1", "c3"), kStyleDescriptive,
                           StyleOptionsOf(kStyleDescriptive)),
            "N-B3");
}

TEST(MoveText, LanguageLettersAreRead) {
  const Legal legal(kStart);
  struct Case {
    int language;
    const char* text;
    int style;
  };
  // Each text names g1-f3 in its own language. The same letter can mean different pieces: "R" is
  // the knight in Icelandic but the rook in English.
  const Case cases[] = {
      {kGerman, "Sf3", kStyleAlgebraic},         {kFrench, "Cf3", kStyleAlgebraic},
      {kDutch, "Pf3", kStyleAlgebraic},          {kIcelandic, "Rf3", kStyleAlgebraic},
      {kSpanish, "Cg1-f3", kStyleLongAlgebraic}, {kGerman, "S-KL3", kStyleDescriptive},
  };
  for (const Case& c : cases) {
    ScopedNotationLanguage scoped(c.language);
    EXPECT_EQ(FindMoveByText(c.text, legal.board, legal.moves(), c.style), legal.Index("g1", "f3"))
        << c.text;
  }
  ScopedNotationLanguage german(kGerman);
  // English letters are no fallback: "N" is not a German piece letter, so nothing fits.
  EXPECT_EQ(ParseMoveText("Nf3", legal.board, legal.moves(), kStyleAlgebraic).count, 0);
}

// Everything the writer writes reads back as the same move, in every style
// and language, over all legal moves of positions with every kind of move.
TEST(MoveText, WriterTextsParseBack) {
  // The queens on a1, a3 and c1 can all go to b2. The one on a1 shares its file with one and its
  // rank with the other, so it needs both in its text.
  const char* positions[] = {
      kStart,
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/Pp2P3/2N2Q1p/1PPBBPPP/R3K2R b KQkq a3",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
      "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3",
      "4k3/8/8/8/8/Q7/8/Q1Q1K3 w - -",
      "4k3/8/8/1N6/8/8/8/1N1NK3 w - -",
      "6k1/5ppp/8/8/8/8/8/R3K3 w - -",
  };
  for (const char* position : positions) {
    const Legal legal(position);
    for (int language = 0; language < kLanguageCount; ++language) {
      ScopedNotationLanguage scoped(language);
      for (int style = 0; style < kStyleCount; ++style) {
        for (int i = 0; i < legal.list.count; ++i) {
          // The text depends on the whole list, since the other moves decide how much detail is
          // needed.
          const std::string text =
              MoveTextInList(legal.board, legal.moves(), i, style, StyleOptionsOf(style));
          const MoveTextMatch match = ParseMoveText(text, legal.board, legal.moves(), style);
          SCOPED_TRACE(std::string(position) + " language " + std::to_string(language) + " style " +
                       std::to_string(style) + ": " + text);
          // An assertion that ends the test, because the next line indexes matched with i.
          ASSERT_EQ(match.matched.size(), legal.list.count);
          EXPECT_TRUE(match.matched[i]);
          EXPECT_TRUE(match.full);
          // Descriptive texts may fit further moves as well, so there only the written move itself
          // is required to be among the matches.
          if (style != kStyleDescriptive) {
            EXPECT_EQ(match.count, 1);
          }
        }
      }
    }
  }
}

// Descriptive names of different detail levels can coincide: a piece on the
// d- or e-file is named by its wing both at type 2 and type 4, and Dutch
// knights and pawns share "P". The text written is still found, with others.
TEST(MoveText, DescriptiveNamesCanCoincideAcrossLevels) {
  const Legal knights("4k3/8/8/1N6/8/8/8/1N1NK3 w - -");
  const int d1 = knights.Index("d1", "c3");
  EXPECT_EQ(MoveTextInList(knights.board, knights.moves(), d1, kStyleDescriptive,
                           StyleOptionsOf(kStyleDescriptive)),
            "QN-B3");
  const MoveTextMatch match =
      ParseMoveText("QN-B3", knights.board, knights.moves(), kStyleDescriptive);
  // The knights on b5, b1 and d1 all stand on the queen's wing and reach c3, so "QN-B3" fits each
  // of them.
  EXPECT_EQ(match.count, 3);
  EXPECT_TRUE(match.matched[d1]);

  ScopedNotationLanguage dutch(kDutch);
  const Legal start(kStart);
  const int nf3 = start.Index("g1", "f3");
  EXPECT_EQ(MoveTextInList(start.board, start.moves(), nf3, kStyleDescriptive,
                           StyleOptionsOf(kStyleDescriptive)),
            "P/1-KL3");
  // The "/1" names the rank the piece comes from. It fits the knight on g1 and shuts out the pawn
  // on f2, which "P-KL3" also fits.
  EXPECT_EQ(ParseMoveText("P/1-KL3", start.board, start.moves(), kStyleDescriptive).count, 1);
  EXPECT_EQ(ParseMoveText("P-KL3", start.board, start.moves(), kStyleDescriptive).count, 2);
}

// A typing session. The text stays between calls to Type, so each call goes on from what was typed
// before. The position is held by reference and has to outlive the session.
struct Keys {
  const Legal& legal;
  int style;
  std::string text;
  QuickEntryResult last;

  // Gives the result of the last key only; a key refused earlier in the string shows just in the
  // text. The cast keeps bytes from 0x80 up from turning into negative key codes.
  QuickEntryResult Type(const std::string& keys, bool highlight = true) {
    for (char key : keys)
      last = QuickEntryKey(text, static_cast<unsigned char>(key), legal.board, legal.moves(), style,
                           highlight);
    return last;
  }
};

TEST(MoveText, KeyboardEntryNarrowsTheKnights) {
  const Legal legal("4k3/8/8/8/8/8/3N4/4K1N1 w - -");
  Keys keys{legal, kStyleAlgebraic, {}, {}};

  QuickEntryResult r = keys.Type("n");
  EXPECT_EQ(keys.text, "N");
  // Six moves of the knight on d2 and three of the one on g1.
  EXPECT_EQ(r.matchCount, 9);
  EXPECT_FALSE(r.rejected);

  r = keys.Type("f");
  EXPECT_EQ(r.matchCount, 3);  // Nd2-f3, Nd2-f1, Ng1-f3
  // Squares of all the matches, each listed once, although f3 and d2 belong to two moves.
  EXPECT_EQ(r.squares, "f3d2f1g1");
  EXPECT_EQ(r.firstMatch, legal.Index("d2", "f1"));

  r = keys.Type("3");
  EXPECT_EQ(r.matchCount, 2);
  // The text is complete yet fits two moves: a full match does not mean a single one.
  EXPECT_TRUE(r.fullMatch);
  EXPECT_EQ(r.squares, "f3d2g1");

  r = keys.Type("\r");
  // Enter is refused while two moves fit, and the text is kept so that typing can go on.
  EXPECT_TRUE(r.rejected);
  EXPECT_EQ(keys.text, "Nf3");

  r = keys.Type("z");  // no move goes on with that: refused, taken off again
  EXPECT_TRUE(r.rejected);
  EXPECT_EQ(r.matchCount, 0);
  EXPECT_EQ(keys.text, "Nf3");

  r = keys.Type("\b\bg");
  EXPECT_EQ(keys.text, "Ng");
  EXPECT_EQ(r.matchCount, 3);  // every move of the g1 knight at the from-file level
  r = keys.Type("f3");
  EXPECT_EQ(r.matchCount, 1);
  EXPECT_TRUE(r.fullMatch);
  r = keys.Type("\r", false);
  EXPECT_FALSE(r.rejected);
  EXPECT_EQ(r.matchCount, 1);
  EXPECT_EQ(r.firstMatch, legal.Index("g1", "f3"));
  // With highlighting off no squares are given; the match itself is reported as before.
  EXPECT_EQ(r.squares, "");

  r = keys.Type("\b\b\b\b");
  EXPECT_EQ(keys.text, "");
  // An empty text fits no move, rather than all of them, and the first match is then 0, not the
  // list's count as in ParseMoveText.
  EXPECT_EQ(r.matchCount, 0);
  EXPECT_EQ(r.firstMatch, 0);
  r = keys.Type("\b");
  EXPECT_EQ(keys.text, "");
  // Backspace on an empty text does nothing and is not counted as a refusal.
  EXPECT_FALSE(r.rejected);
}

TEST(MoveText, KeyboardEntryTakesShortCastlingOnEnter) {
  const Legal legal("4k3/8/8/8/8/8/8/R3K2R w KQ -");
  Keys keys{legal, kStyleAlgebraic, {}, {}};
  QuickEntryResult r = keys.Type("o-o");
  EXPECT_EQ(keys.text, "O-O");
  EXPECT_EQ(r.matchCount, 2);
  EXPECT_FALSE(r.fullMatch);  // the last match, O-O-O, is longer
  // Enter takes the move whose text is complete: "O-O" is also the beginning of "O-O-O", but only
  // king's side castling is written in just that way.
  r = keys.Type("\r");
  EXPECT_FALSE(r.rejected);
  EXPECT_EQ(r.matchCount, 1);
  EXPECT_TRUE(r.fullMatch);
  EXPECT_EQ(r.firstMatch, legal.Index("e1", "g1"));
  // The text is still "O-O" after Enter, so two more keys turn it into "O-O-O" and leave one
  // match.
  r = keys.Type("-o");
  EXPECT_EQ(r.matchCount, 1);
  EXPECT_EQ(r.firstMatch, legal.Index("e1", "c1"));
}

TEST(MoveText, KeyboardEntryInOtherStyles) {
  const Legal legal(kStart);
  Keys figurine{legal, kStyleFigurine, {}, {}};
  QuickEntryResult r = figurine.Type("n");
  EXPECT_EQ(figurine.text, "\x87");
  // Each of the two knights has two moves from the initial position.
  EXPECT_EQ(r.matchCount, 4);
  r = figurine.Type("f3\r");
  EXPECT_EQ(r.matchCount, 1);
  EXPECT_FALSE(r.rejected);
  EXPECT_EQ(r.firstMatch, legal.Index("g1", "f3"));

  Keys descriptive{legal, kStyleDescriptive, {}, {}};
  r = descriptive.Type("p-k4");
  EXPECT_EQ(descriptive.text, "P-K4");
  EXPECT_EQ(r.matchCount, 1);
  EXPECT_TRUE(r.fullMatch);
  // The target square comes before the square the piece leaves.
  EXPECT_EQ(r.squares, "e4e2");

  Keys coordinate{legal, kStyleCoordinate, {}, {}};
  r = coordinate.Type("E2");
  EXPECT_EQ(r.matchCount, 2);
  // The pawn on e2 can go to e4 or e3; e2 is listed once for both moves.
  EXPECT_EQ(r.squares, "e4e3e2");
  // The hyphen is accepted while typing, although "e2e4" without it is also a valid form.
  r = coordinate.Type("-e4");
  EXPECT_EQ(r.matchCount, 1);
  EXPECT_TRUE(r.fullMatch);

  for (auto [language, keys] : {std::pair{kGerman, "sf3\r"}, {kDutch, "pf3\r"}}) {
    // In force while the keys are typed, because both the change to capitals and the matching use
    // its letters: "s" becomes the German knight and "p" the Dutch one.
    ScopedNotationLanguage scoped(language);
    Keys typed{legal, kStyleAlgebraic, {}, {}};
    r = typed.Type(keys);
    EXPECT_EQ(r.firstMatch, legal.Index("g1", "f3")) << keys;
    EXPECT_FALSE(r.rejected) << keys;
  }
}

}  // namespace
}  // namespace qv
