// The board's coach overlays as the program wires them: the commentary's
// code builders behind the board's list record, for the side the overlay is
// for (pins and skewers the other side suffers, the side's own captures and
// checks, the targets of a lifted piece).
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>

#include "app/settings.h"
#include "board/board_view.h"
#include "chess/fen.h"
#include "game/game_record.h"

namespace qv {
namespace {

class CoachOverlayLists : public testing::Test {
 protected:
  void Open(const char* fen) {
    int side = kWhite, number = 1;
    ASSERT_EQ(ParseFen(fen, board_, side, number), kFenOk) << fen;
    game_ = CreateGame(0x100, nullptr, nullptr, nullptr, nullptr, &board_, nullptr, side, 1, 0);
    RegisterGame(game_, 1);
    SetCurrentGame(game_);
    view_.SetPosition(&board_);
  }
  void TearDown() override {
    if (game_ == nullptr) return;
    UnregisterGame(game_);
    DestroyGame(game_);
  }
  // The arrows drawn with only the given toggle on, as "<colour> <from><to>".
  std::vector<std::string> Arrows(std::size_t toggle, int opposite) {
    TeachModeSettings mode = kTeachModeAllOff;
    mode[toggle] = 1;
    mode[8] = opposite;
    view_.SetTeachMode(mode);
    view_.UpdateTeachModeOverlays(&board_, nullptr, 1);
    std::vector<std::string> list;
    for (const BoardArrow& a : view_.Arrows()->slots)
      if (a.inUse != 0)
        list.push_back(std::to_string(a.Colour()) + " " + Name(a.from) + Name(a.to));
    return list;
  }
  static std::string Name(int square) {
    return {static_cast<char>('a' + (square & 7)), static_cast<char>('8' - (square >> 4))};
  }

  Board88 board_;
  GameRecord* game_ = nullptr;
  BoardView view_{1, false};
};

constexpr std::size_t kCaptures = 1, kPins = 2, kChecks = 4;

// After 1.e4 e5 2.Nf3 Nc6 3.Bb5 d6 the bishop pins Black's knight to the king:
// with the overlay for White, the pin's two legs (C then D colours).
TEST_F(CoachOverlayLists, APinOfTheOtherSideShowsBothLegs) {
  Open("r1bqkbnr/ppp2ppp/2np4/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4");
  EXPECT_EQ(Arrows(kPins, 0), (std::vector<std::string>{"9 b5c6", "0 c6e8"}));
  EXPECT_TRUE(Arrows(kPins, 1).empty());  // White's pieces suffer no pin
}

// The capture overlay shows the captures the overlay's side can make.
TEST_F(CoachOverlayLists, CapturesAreTheOverlaySidesOwn) {
  Open("rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2");
  const std::vector<std::string> white = Arrows(kCaptures, 0);
  ASSERT_FALSE(white.empty());
  EXPECT_EQ(white.front().substr(white.front().find(' ') + 1), "e4d5");
  const std::vector<std::string> black = Arrows(kCaptures, 1);
  ASSERT_FALSE(black.empty());
  EXPECT_EQ(black.front().substr(black.front().find(' ') + 1), "d5e4");
}

TEST_F(CoachOverlayLists, ChecksAndTheLiftedPiecesTargets) {
  // Scholar's mate on the board: Qxf7 mates (Y, colour 11); Bxf7+ checks (X, 10).
  Open("r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 4");
  const std::vector<std::string> checks = Arrows(kChecks, 0);
  EXPECT_NE(std::find(checks.begin(), checks.end(), "11 h5f7"), checks.end());
  EXPECT_NE(std::find(checks.begin(), checks.end(), "10 c4f7"), checks.end());

  // The knight on g1, lifted with "Legal Moves": its targets f3, h3 and e2
  // get 0x04 where Black does not attack them (none does), 0x02 where it does.
  view_.SetTeachMode(kTeachModeAllOff);
  view_.ApplyTeachModeCommand(kCoachLegalMoves);
  view_.ShowSelectionMoves(kWhite | kKnight, 118, &board_, kWhite, 0);
  std::vector<std::string> marked;
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && (view_.HighlightAt(square) & (kHighlightSafe | kHighlightDanger)) != 0)
      marked.push_back(Name(square) + (view_.HighlightAt(square) == kHighlightSafe ? "+" : "-"));
  EXPECT_EQ(marked, (std::vector<std::string>{"f3+", "h3+", "e2+"}));
}

}  // namespace
}  // namespace qv
