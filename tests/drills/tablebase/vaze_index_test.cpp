#include "drills/tablebase/vaze_index.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "drills/tablebase/tablebase_guard.h"

namespace qv::tb {
namespace {

// "Kd1 Qe4 kh8" style: letter and square per man, upper case White.
VazePosition Position(std::initializer_list<std::pair<char, const char*>> men, bool upperToMove,
                      int enPassant = -1) {
  VazePosition p;
  int i = 0;
  for (const auto& [letter, square] : men) {
    p.pieces[i] = letter;
    p.squares[i] = static_cast<std::uint8_t>((square[1] - '1') * 8 + (square[0] - 'a'));
    ++i;
  }
  p.upperToMove = upperToMove ? 1 : 0;
  p.enPassant = enPassant;
  return p;
}

int Square(const char* name) {
  return (name[1] - '1') * 8 + (name[0] - 'a');
}

TEST(VazeIndex, TableNamesFromSignatures) {
  struct Case {
    std::initializer_list<std::pair<char, const char*>> men;
    bool upperToMove;
    const char* name;
  };
  const Case cases[] = {
      {{{'K', "a1"}, {'Q', "b1"}, {'k', "h8"}, {'r', "h7"}}, true, "KQKR___W"},
      {{{'K', "a1"}, {'R', "b1"}, {'P', "c2"}, {'k', "h8"}, {'r', "h7"}}, false, "KRPKR__B"},
      {{{'K', "a1"}, {'N', "b1"}, {'B', "c1"}, {'k', "h8"}}, true, "KBNK___W"},
      {{{'K', "a1"}, {'P', "b2"}, {'P', "c2"}, {'k', "h8"}, {'q', "h7"}, {'n', "g7"}},
       true,
       "KPPKQN_W"},
  };
  for (const Case& c : cases) {
    const VazePosition p = Position(c.men, c.upperToMove);
    EXPECT_EQ(TablebaseFileName(VazeSignature(p)), c.name);
  }
  // Counts sit in 3-bit groups, the upper side low: one White pawn, two Black
  // knights, the upper side to move.
  const VazePosition p =
      Position({{'K', "a1"}, {'P', "b2"}, {'k', "h8"}, {'n', "g8"}, {'n', "f8"}}, true);
  EXPECT_EQ(VazeSignature(p), kUpperToMoveBit | 1 | (2 << 9));
}

TEST(VazeIndex, PawnlessKingIsFoldedIntoTheTriangle) {
  // The king of the side to move on g7 is mirrored to b2 (files, then ranks).
  VazePosition p = Position({{'K', "g7"}, {'Q', "c3"}, {'k', "a8"}}, true);
  VazeIndex(p);
  EXPECT_EQ(p.squares[0], Square("b2"));
  // The king on b2 and the queen, now on f6, stand on the diagonal and leave
  // it open; the Black king, now on h1, decides it without a transpose. The
  // king's slot b2 is 4, then 64 squares per man.
  EXPECT_EQ(p.squares[1], Square("f6"));
  EXPECT_EQ(p.offset, (4u * 64 + Square("f6")) * 64 + p.squares[2]);

  // A man above the diagonal after the king transposes the whole board.
  VazePosition q = Position({{'K', "b2"}, {'Q', "c5"}, {'k', "h1"}}, true);
  VazeIndex(q);
  EXPECT_EQ(q.squares[0], Square("b2"));
  EXPECT_EQ(q.squares[1], Square("e3"));
  EXPECT_EQ(q.squares[2], Square("a8"));
}

TEST(VazeIndex, EnPassantPawnIsIndexedOnTheFirstRank) {
  // Black has just played d7-d5; White to move with a pawn on e5 beside it.
  VazePosition p =
      Position({{'K', "b1"}, {'P', "e5"}, {'k', "h8"}, {'p', "d5"}}, true, Square("d6"));
  VazeIndex(p);
  EXPECT_EQ(p.squares[3], Square("d1"));
  // Without the en-passant square the pawn keeps d5.
  VazePosition q = Position({{'K', "b1"}, {'P', "e5"}, {'k', "h8"}, {'p', "d5"}}, true);
  VazeIndex(q);
  EXPECT_EQ(q.squares[3], Square("d5"));
  EXPECT_NE(p.offset, q.offset);
  // Black to move after White's e2-e4: the pawn goes from rank 4 to rank 1.
  VazePosition r =
      Position({{'K', "b1"}, {'P', "e4"}, {'k', "h8"}, {'p', "d4"}}, false, Square("e3"));
  VazeIndex(r);
  // Black moves first: its king leads; mirrored to files a-d, e becomes d.
  EXPECT_EQ(r.pieces[0], 'k');
  EXPECT_EQ(r.pieces[3], 'P');
  EXPECT_EQ(r.squares[3], Square("d1"));
}

TEST(VazeIndex, SymmetricPositionsShareTheirOffset) {
  // Every mirror and transpose of a pawnless position, and the file mirror of
  // a position with pawns, with equal men listed the other way, lands on the
  // offset of the position itself.
  std::mt19937 random(20261215);
  auto transform = [](int s, int symmetry) {
    int r = s >> 3;
    int f = s & 7;
    if ((symmetry & 1) != 0) f = 7 - f;
    if ((symmetry & 2) != 0) r = 7 - r;
    if ((symmetry & 4) != 0) std::swap(r, f);
    return r * 8 + f;
  };
  const std::string classes[] = {"KQkr", "KRRk", "KBNk", "KNkn", "KPkp", "KPPk", "KQQkq"};
  for (const std::string& men : classes) {
    const bool pawns = men.find_first_of("Pp") != std::string::npos;
    for (int trial = 0; trial < 200; ++trial) {
      VazePosition p;
      std::uint64_t used = 0;
      for (std::size_t i = 0; i < men.size(); ++i) {
        int s = 0;
        do {
          s = static_cast<int>(random() % 64);
        } while ((used >> s & 1) != 0 || ((men[i] == 'P' || men[i] == 'p') && (s < 8 || s >= 56)));
        used |= std::uint64_t{1} << s;
        p.pieces[i] = men[i];
        p.squares[i] = static_cast<std::uint8_t>(s);
      }
      p.upperToMove = static_cast<int>(random() % 2);
      // Two equal men that mirror each other in a diagonal make the walk
      // decide the diagonal before the men that would break the tie: such a
      // position may have two offsets, both written by the generator.
      bool mirrorPair = false;
      for (std::size_t i = 0; i + 1 < men.size(); ++i)
        if (!pawns && men[i] == men[i + 1] &&
            (p.squares[i + 1] == transform(p.squares[i], 4) ||
             p.squares[i + 1] == transform(p.squares[i], 7)))
          mirrorPair = true;
      if (mirrorPair) continue;
      VazePosition base = p;
      VazeIndex(base);
      for (int symmetry = 1; symmetry < (pawns ? 2 : 8); ++symmetry) {
        VazePosition q = p;
        for (std::size_t i = 0; i < men.size(); ++i)
          q.squares[i] = static_cast<std::uint8_t>(transform(p.squares[i], symmetry));
        // Equal men listed the other way round.
        for (std::size_t i = 0; i + 1 < men.size(); ++i)
          if (q.pieces[i] == q.pieces[i + 1]) std::swap(q.squares[i], q.squares[i + 1]);
        VazeIndex(q);
        ASSERT_EQ(q.offset, base.offset) << men << " trial " << trial << " symmetry " << symmetry;
      }
      EXPECT_LT(base.offset, VazeTableSize(base.signature, static_cast<int>(men.size())));
    }
  }
}

TEST(VazeIndex, OffsetRefusesAPositionNotMadeCanonical) {
  VazePosition pawnless = Position({{'K', "e4"}, {'Q', "a1"}, {'k', "h8"}}, true);
  try {
    VazeSetOffset(pawnless);
    FAIL();
  } catch (const TablebaseFailure& e) {
    EXPECT_STREQ(e.what(), "VazeSetOffset: s0 >= 10");
  }
  VazePosition withPawn = Position({{'K', "e4"}, {'P', "a2"}, {'k', "h8"}}, true);
  try {
    VazeSetOffset(withPawn);
    FAIL();
  } catch (const TablebaseFailure& e) {
    EXPECT_STREQ(e.what(), "VazeSetOffset: s0 >= 32");
  }
}

TEST(VazeIndex, ColourSwapMirrorsRanksAndCase) {
  const VazePosition p =
      Position({{'K', "b1"}, {'P', "e5"}, {'k', "h8"}, {'p', "d5"}}, true, Square("d6"));
  const VazePosition s = VazeSwapColours(p);
  EXPECT_EQ(std::string(s.pieces), "kpKP");
  EXPECT_EQ(s.squares[0], Square("b8"));
  EXPECT_EQ(s.squares[1], Square("e4"));
  EXPECT_EQ(s.enPassant, Square("d3"));
  EXPECT_EQ(s.upperToMove, 0);
}

}  // namespace
}  // namespace qv::tb
