// A variant game between two copies: the description the host writes carries
// the variant and its turn counters, the joiner plays the variant it reads
// there, a watcher takes the counters of the game under way, and each
// player's board and status line show what the variant's start asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "chess/variants.h"
#include "game/game_result.h"
#include "lan_pair.h"
#include "online/front/active_session.h"
#include "online/online_game.h"
#include "online/session_variant.h"

namespace qv {
namespace {

using testing_lan::LanPair;
using testing_lan::Side;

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
    SetSessionStartBoardDraw(nullptr);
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

// A shuffled start: the host draws the board when it hosts the session
// (command 9) and its description carries it; both copies' games begin from
// it, although each copy's new game draws a board of its own first. Other
// variants leave the description's board empty and start from the ordinary
// position.
class SeededDraw : public SessionVariant {
 protected:
  void SetUp() override {
    SessionVariant::SetUp();
    saved_ = CurrentVariantServices();
    VariantServices seeded = saved_;
    seeded.randomBelow = SeededRandom(71);
    SetVariantServices(seeded);
  }
  void TearDown() override {
    SetVariantServices(saved_);
    SessionVariant::TearDown();
  }
  VariantServices saved_;
};

class HostsStart : public SeededDraw, public ::testing::WithParamInterface<int> {};

TEST_P(HostsStart, BothCopiesBeginFromTheBoardTheHostDrew) {
  const int type = GetParam();
  SetCurrentVariantType(type);
  CSessionInfo carried;
  StartGame(4, 5, 3, [&] {
    As(*a_);
    a_->front.Command(9);
    carried = Carried(a_->front.ActiveSession().info);
    b_->front.ActiveSession().info = carried;
  });
  Board88 start;
  std::copy(carried.table.begin(), carried.table.end(), start.sq);
  if (IsShuffleVariant(type)) {
    ASSERT_TRUE(IsPlayableStartBoard(start));
  } else {
    EXPECT_TRUE(std::all_of(carried.table.begin(), carried.table.end(),
                            [](std::uint8_t value) { return value == 0; }));
    SetInitialPosition(start);
  }
  for (Side* s : {a_.get(), b_.get()}) {
    SCOPED_TRACE(s == a_.get() ? "host" : "joiner");
    EXPECT_EQ(s->Game()->startBoard, start);
    EXPECT_EQ(s->Game()->board, start);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, HostsStart,
                         ::testing::Values(kLimitedShuffle, kShuffle, kPiecesShuffle,
                                           kBalancedBishopsShuffle, kFischerRandom, kCrazyhouse));

// Through the service the room's description (command 6) draws the board;
// the game server the host then runs (command 9) describes the same board.
TEST_F(SeededDraw, TheServicesRoomAndItsGameServerDescribeOneBoard) {
  SetCurrentVariantType(kFischerRandom);
  As(*a_);
  a_->front.SetMode(kModeService);
  CSessionInfo& info = a_->front.ActiveSession().info;
  a_->front.Command(6);
  const auto room = info.table;
  Board88 start;
  std::copy(room.begin(), room.end(), start.sq);
  EXPECT_TRUE(IsPlayableStartBoard(start));
  a_->front.Command(9);
  EXPECT_EQ(info.table, room);
}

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

// What each copy's board and status line show as its game begins: the
// coach overlay the board was given (none when it was given nothing) and
// status line 1 (emptied with the game's lines when the game begins).
class VariantStart : public SessionVariant {
 protected:
  void SetUp() override {
    SessionVariant::SetUp();
    for (testing_lan::Side* s : {a_.get(), b_.get()}) {
      NetMenuServices& hooks = s->controller.Hooks();
      hooks.setCoachOverlay = [this, s](const TeachModeSettings& values) { overlay_[s] = values; };
      // The game's lines are emptied just before the game begins: from
      // there on the status line is this copy's, and so is the variant type
      // (both copies share this process's).
      auto cleared = hooks.clearGameLines;
      hooks.clearGameLines = [this, s, cleared] {
        if (cleared) cleared();
        starting_ = s;
        line1_[s].clear();
        SetCurrentVariantType(ownType_[s]);
      };
    }
    saved_ = CurrentVariantServices();
    VariantServices shown = saved_;
    shown.statusLine = [this](int line, const std::string& text) {
      if (line == 1 && starting_ != nullptr) line1_[starting_] = text;
    };
    SetVariantServices(shown);
  }
  void TearDown() override {
    SetVariantServices(saved_);
    SessionVariant::TearDown();
  }
  // A game of the variant the host created (its Create Game window set the
  // type); the joiner's copy had none.
  void StartVariantGame(int type, const std::function<void()>& alsoBeforeStart = {}) {
    ownType_[a_.get()] = type;
    ownType_[b_.get()] = kStandardChess;
    SetCurrentVariantType(type);
    StartGame(4, 5, 3, [&] {
      b_->front.ActiveSession().info = Carried(a_->front.ActiveSession().info);
      if (CSession* listed = b_->front.ListedSession(b_->front.ActiveSession().params.id))
        listed->info = b_->front.ActiveSession().info;
      if (alsoBeforeStart) alsoBeforeStart();
    });
    ASSERT_EQ(CurrentVariantType(), type);
  }

  VariantServices saved_;
  testing_lan::Side* starting_ = nullptr;
  std::map<testing_lan::Side*, int> ownType_;
  std::map<testing_lan::Side*, std::optional<TeachModeSettings>> overlay_;
  std::map<testing_lan::Side*, std::string> line1_;
};

struct StartCase {
  int type;
  bool captureMarks;  // the board shows the player's captures, nothing else
  const char* statusLine;
};

class VariantStartShown : public VariantStart, public ::testing::WithParamInterface<StartCase> {};

TEST_P(VariantStartShown, EachPlayerSeesWhatTheVariantsStartAsks) {
  const StartCase c = GetParam();
  StartVariantGame(c.type);
  // The host plays White, the joiner Black: each gets the overlay for his
  // own side.
  const std::pair<testing_lan::Side*, int> players[] = {{a_.get(), 0}, {b_.get(), 1}};
  for (const auto& [side, black] : players) {
    SCOPED_TRACE(black != 0 ? "joiner (Black)" : "host (White)");
    if (c.captureMarks) {
      ASSERT_TRUE(overlay_[side].has_value());
      EXPECT_EQ(*overlay_[side], (TeachModeSettings{0, 1, 0, 0, 0, 5267, 5270, 5275, black}));
    } else {
      EXPECT_FALSE(overlay_[side].has_value());
    }
    EXPECT_EQ(line1_[side], c.statusLine);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, VariantStartShown,
    ::testing::Values(StartCase{kKriegspiel, true, ""},
                      StartCase{kProgressiveItalian, false, "1 move to go"},
                      StartCase{kProgressiveScottish, false, "1 move to go"},
                      StartCase{kProgressiveEnglish, false, "1 move to go"},
                      // The shuffled starts mark the captures as Kriegspiel does.
                      StartCase{kLimitedShuffle, true, ""}, StartCase{kFischerRandom, true, ""},
                      StartCase{kClassicMarseillais, false, ""}, StartCase{kThreeChecks, false, ""},
                      StartCase{kStandardChess, false, ""}));

// A watcher's board keeps the overlays its user chose and his status line
// has no sequence of his own to count, whatever the variant.
class WatcherStart : public VariantStart, public ::testing::WithParamInterface<int> {};

TEST_P(WatcherStart, AWatcherIsShownNeitherTheMarksNorTheCount) {
  const int type = GetParam();
  StartVariantGame(type, [&] {
    // Bert watches Anna play Carl.
    for (testing_lan::Side* side : {a_.get(), b_.get()}) {
      CActiveSession& session = side->front.ActiveSession();
      session.RemovePlayer(2);
      session.AddPlayer(3, "carl", false, "10.0.0.3", "10.0.0.3");
      session.AddSpectator(2, "bert", side == b_.get(), "10.0.0.2", "10.0.0.2");
    }
    b_->front.ActiveSession().SetSpectator(true);
  });
  ASSERT_TRUE(b_->controller.IsSpectating());
  EXPECT_FALSE(overlay_[b_.get()].has_value());
  EXPECT_EQ(line1_[b_.get()], "");
  // The host, who plays, is shown them.
  EXPECT_EQ(overlay_[a_.get()].has_value(), type == kKriegspiel);
  EXPECT_EQ(line1_[a_.get()], type == kKriegspiel ? "" : "1 move to go");
}

INSTANTIATE_TEST_SUITE_P(Types, WatcherStart,
                         ::testing::Values(kKriegspiel, kProgressiveItalian, kProgressiveEnglish));

// At the game's end the variant's count leaves the status line and its rule
// state starts again; the type stays for the rematch offered to the players,
// and goes when none is offered (the opponent has left).
class VariantEnd : public VariantStart, public ::testing::WithParamInterface<bool> {};

TEST_P(VariantEnd, TheVariantGoesWithTheGameUnlessARematchIsOffered) {
  const bool opponentLeft = GetParam();
  StartVariantGame(kProgressiveItalian);
  testing_lan::Side* host = a_.get();
  starting_ = host;
  line1_[host] = "1 move to go";
  CurrentVariantState().turnMoves = 1;
  // The opponent's leaving may end the game by itself; the end is taken
  // once.
  if (opponentLeft) host->front.ActiveSession().RemovePlayer(2);
  host->controller.OnlineGameOver(kBlackResigned, true, nullptr);
  EXPECT_EQ(line1_[host], "");
  EXPECT_EQ(CurrentVariantState().turnMoves, 0);
  EXPECT_EQ(CurrentVariantType(), opponentLeft ? kStandardChess : kProgressiveItalian);
}

INSTANTIATE_TEST_SUITE_P(Rematch, VariantEnd, ::testing::Bool());

}  // namespace
}  // namespace qv
