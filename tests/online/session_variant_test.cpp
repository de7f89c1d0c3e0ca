// A variant game between two copies: the description the host writes carries
// the variant and its turn counters, the joiner plays the variant it reads
// there, and a watcher takes the counters of the game under way.
#include <gtest/gtest.h>

#include "chess/variants.h"
#include "lan_pair.h"
#include "online/front/active_session.h"
#include "online/session_variant.h"

namespace qv {
namespace {

using testing_lan::LanPair;

// The description as it travels: written by one copy, read by another.
CSessionInfo Carried(const CSessionInfo& written) {
  std::uint8_t text[kSessionTextSize];
  EXPECT_TRUE(written.Serialize(text));
  CSessionInfo read;
  EXPECT_TRUE(read.Parse(text, kSessionTextSize));
  return read;
}

class SessionVariant : public LanPair {
 protected:
  void SetUp() override {
    LanPair::SetUp();
    UseChessModelSessionRules();
  }
  void TearDown() override {
    LanPair::TearDown();
    SetSessionRulesSource(nullptr);
    SetCurrentVariantType(kStandardChess);
    ResetVariantState();
  }
};

// Both "copies" share this process's variant type: the host's is set by its
// Create Game window, then the joiner's copy is put back to standard chess
// before its game begins, as a copy that created nothing has it.
class JoinedVariant : public SessionVariant, public ::testing::WithParamInterface<int> {};

TEST_P(JoinedVariant, TheJoinerPlaysTheVariantTheHostCreated) {
  const int type = GetParam();
  SetCurrentVariantType(type);
  // A variant game's counters start afresh on the joiner too.
  CurrentVariantState().checksReceived[0] = 2;
  StartGame(4, 5, 3, [&] {
    b_->front.ActiveSession().info = Carried(a_->front.ActiveSession().info);
    EXPECT_EQ(b_->front.ActiveSession().info.gameType, type);
    SetCurrentVariantType(kStandardChess);
  });
  EXPECT_EQ(CurrentVariantType(), type);
  EXPECT_EQ(CurrentVariantState().checksReceived[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Types, JoinedVariant,
                         ::testing::Values(kClassicMarseillais, kCrazyhouse, kThreeChecks,
                                           kKriegspiel));

TEST_F(SessionVariant, AGameOfStandardChessStaysStandardForTheJoiner) {
  StartGame(4, 5, 3, [&] {
    b_->front.ActiveSession().info = Carried(a_->front.ActiveSession().info);
    // Left over from a variant game this copy watched.
    SetCurrentVariantType(kThreeChecks);
  });
  EXPECT_EQ(CurrentVariantType(), kStandardChess);
}

TEST_F(SessionVariant, AWatcherTakesTheTurnCountersOfTheGameUnderWay) {
  // The host's game: Marseillais with a turn cut short, and a progressive
  // sequence half played (both sets travel whatever the type).
  SetCurrentVariantType(kBalancedMarseillais);
  ResetVariantState();
  VariantState& state = CurrentVariantState();
  state.turnMoves = 1;
  state.checkTurns = 3;
  state.firstTurn = 0;
  state.sequenceLength = 4;
  state.movesMade = 2;
  state.sequenceSide = kBlack;
  const CSessionInfo read = Carried(CSessionInfo(4));

  SetCurrentVariantType(kStandardChess);
  ResetVariantState();
  const SessionGameRules running = read.Rules();
  BeginSessionVariant(running.gameType, &running);
  EXPECT_EQ(CurrentVariantType(), kBalancedMarseillais);
  EXPECT_EQ(state.turnMoves, 1);
  EXPECT_EQ(state.checkTurns, 3);
  EXPECT_EQ(state.firstTurn, 0);
  EXPECT_EQ(state.sequenceLength, 4);
  EXPECT_EQ(state.movesMade, 2);
  EXPECT_EQ(state.sequenceSide, kBlack);

  // A player who joins begins the game afresh, whatever the counters say.
  BeginSessionVariant(running.gameType, nullptr);
  EXPECT_EQ(state.turnMoves, 0);
  EXPECT_EQ(state.firstTurn, 1);
  EXPECT_EQ(state.sequenceLength, 1);
}

TEST_F(SessionVariant, CountersOutOfTheirRangesKeepTheFreshGamesValues) {
  SessionGameRules foreign;
  foreign.gameType = 40;  // no such variant: standard chess
  foreign.variant1 = 0;   // a sequence of no moves
  foreign.variant2 = 9;   // more moves made than the sequence has
  foreign.variant3 = 7;   // no colour
  foreign.variant4 = 3;   // a turn has two moves
  foreign.variant6 = -5;
  BeginSessionVariant(foreign.gameType, &foreign);
  const VariantState& state = CurrentVariantState();
  EXPECT_EQ(CurrentVariantType(), kStandardChess);
  EXPECT_EQ(state.sequenceLength, 1);
  EXPECT_EQ(state.movesMade, 0);
  EXPECT_EQ(state.sequenceSide, kWhite);
  EXPECT_EQ(state.turnMoves, 0);
  EXPECT_EQ(state.firstTurn, 1);
}

}  // namespace
}  // namespace qv
