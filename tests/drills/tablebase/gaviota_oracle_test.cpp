// Our tables against Debian's Gaviota tables: every legal position of 3 men,
// both sides to move, must have the same plies to mate (or be a draw in
// both). The positions go through the whole probe: the rules core's text
// form, the canonical index, the archive and its codec.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "drills/tablebase/ccc_position.h"
#include "drills/tablebase/vaze_probe.h"
#include "table_fixtures.h"

#ifdef QV_GAVIOTA_TABLES
extern "C" {
#include <gtb-probe.h>
}
#endif

namespace qv::tb {
namespace {

#ifdef QV_GAVIOTA_TABLES
const char** gaviotaPaths = nullptr;

bool GaviotaReady() {
  static const bool ready = [] {
    gaviotaPaths = tbpaths_add(tbpaths_init(), QV_GAVIOTA_TABLES);
    tb_init(0, tb_CP4, gaviotaPaths);
    // The library's own allocations go back before the leak check runs.
    std::atexit([] {
      tbcache_done();
      tb_done();
      gaviotaPaths = tbpaths_done(gaviotaPaths);
    });
    tbcache_init(16 * 1024 * 1024, 96);
    return tb_is_initialized() != 0 && (tb_availability() & 1) != 0;
  }();
  return ready;
}
#endif

class GaviotaOracle : public ::testing::TestWithParam<char> {};

TEST_P(GaviotaOracle, EveryThreeManPositionHasGaviotasDistanceToMate) {
#ifndef QV_GAVIOTA_TABLES
  GTEST_SKIP() << "Debian's libgaviotatb-dev is not installed";
#else
  if (!GaviotaReady()) GTEST_SKIP() << "Debian's gaviotatb tables are not installed";
  test::UseOnlyFolder(test::TestTables());
  const char piece = GetParam();
  const unsigned char gaviotaPiece = piece == 'Q'   ? tb_QUEEN
                                     : piece == 'R' ? tb_ROOK
                                     : piece == 'B' ? tb_BISHOP
                                     : piece == 'N' ? tb_KNIGHT
                                                    : tb_PAWN;
  long positions = 0;
  long differences = 0;
  for (int side = 0; side < 2; ++side) {
    for (int wk = 0; wk < 64; ++wk) {
      for (int man = 0; man < 64; ++man) {
        if (man == wk || (piece == 'P' && (man < 8 || man >= 56))) continue;
        for (int bk = 0; bk < 64; ++bk) {
          if (bk == wk || bk == man) continue;
          // The text form lists a8..h8 first.
          std::string text(64, '.');
          auto put = [&](int square, char letter) {
            text[static_cast<std::size_t>((7 - square / 8) * 8 + square % 8)] = letter;
          };
          put(wk, 'K');
          put(man, piece);
          put(bk, 'k');
          CccPosition position;
          CccSetPosition(text + (side == 0 ? "b" : "w"), position);
          if (CccInCheck(position) != 0) continue;  // the side not to move is in check
          CccSetPosition(text + (side == 0 ? "w" : "b"), position);
          const VazeBounds ours = VazeProbe(position);
          unsigned white[3] = {static_cast<unsigned>(wk), static_cast<unsigned>(man), tb_NOSQUARE};
          unsigned black[2] = {static_cast<unsigned>(bk), tb_NOSQUARE};
          unsigned char whitePieces[3] = {tb_KING, gaviotaPiece, tb_NOPIECE};
          unsigned char blackPieces[2] = {tb_KING, tb_NOPIECE};
          unsigned info = 0;
          unsigned plies = 0;
          ASSERT_TRUE(tb_probe_hard(static_cast<unsigned>(side), tb_NOSQUARE, tb_NOCASTLE, white,
                                    black, whitePieces, blackPieces, &info, &plies));
          int expected = 0;
          if (info == tb_WMATE) expected = 10000 - static_cast<int>(plies);
          if (info == tb_BMATE) expected = -(10000 - static_cast<int>(plies));
          ++positions;
          if (ours.lo != expected || ours.hi != expected) {
            if (++differences <= 5)
              ADD_FAILURE() << text << (side == 0 ? " w" : " b") << ": ours [" << ours.lo << ", "
                            << ours.hi << "], Gaviota " << expected;
          }
        }
      }
    }
  }
  EXPECT_EQ(differences, 0) << "of " << positions << " positions";
  EXPECT_GT(positions, 300000);
#endif
}

INSTANTIATE_TEST_SUITE_P(ThreeMen, GaviotaOracle, ::testing::Values('Q', 'R', 'B', 'N', 'P'),
                         [](const ::testing::TestParamInfo<char>& info) {
                           return std::string("K") + info.param + "K";
                         });

}  // namespace
}  // namespace qv::tb
