// A simultaneous exhibition's boards over a session: moves routed by board
// id (and dropped when the board or the sender does not fit), switching
// between boards with held draw offers and results, the rotation timer on a
// fake clock, and the host's score once every board is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/board.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/submit_move.h"
#include "online/online_game.h"
#include "online/simul_exhibition.h"
#include "online/time_control.h"

namespace qv {
namespace {

constexpr std::uint16_t kHost = 1;
constexpr std::uint16_t kA = 11, kB = 12, kC = 13;
constexpr int kE2 = 100, kE4 = 68, kE7 = 20, kE5 = 52, kD2 = 99, kD4 = 67;

MoveRecord Move(int from, int to) {
  MoveRecord m;
  m.from = static_cast<std::uint8_t>(from);
  m.to = static_cast<std::uint8_t>(to);
  return m;
}

// An exhibition of three boards (A, B, C) with what its hooks were asked.
struct Exhibition {
  std::vector<std::string> calls;
  std::vector<SimulCounts> over;
  SimulExhibition simul;

  // minutes: each board's game as an online game of that many minutes
  // (its clocks paused until the first move), 0 for untimed games.
  explicit Exhibition(SimulRole role, std::uint16_t own = kHost, int minutes = 0)
      : simul(role, true, own, kHost, Hooks()) {
    auto* list = new SimulBoardList;
    SimulListInit(list);
    for (std::uint16_t id : {kA, kB, kC}) {
      GameRecord* game = nullptr;
      if (minutes > 0) {
        OnlineGameDescription d;
        d.flags = kKindMinutesPerGame;
        d.minutes = minutes;
        game = CreateGameFromDescription(d);
      } else {
        game = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
      }
      SimulListAdd(list, game, 1, id);
    }
    simul.TakeBoards(list);
  }

  SimulHooks Hooks() {
    SimulHooks h;
    h.showGame = [this](GameRecord* g) { calls.push_back("show " + Name(g)); };
    h.sendSwitch = [this](std::uint16_t id) { calls.push_back("send " + std::to_string(id)); };
    h.closeQuestions = [this] { calls.push_back("close"); };
    h.askDraw = [this](GameRecord* g) { calls.push_back("ask draw " + Name(g)); };
    h.drawRefusedByMove = [this](std::uint16_t id) {
      calls.push_back("draw refused " + std::to_string(id));
    };
    h.playMove = [](GameRecord* g, const MoveRecord& m) {
      MoveRecord checked = m;
      CompleteMoveFlags(g->board, g->sideToMove, &checked, 1);
      if (checked.flags == 0xFFFF) return false;
      SubmitMove(g, &checked, false, false);
      return true;
    };
    h.endGame = [this](GameRecord* g, int result) {
      g->result = result;
      calls.push_back("end " + Name(g) + " " + std::to_string(result));
    };
    h.engineGo = [this](GameRecord* g) { calls.push_back("engine " + Name(g)); };
    h.allOver = [this](const SimulCounts& c) { over.push_back(c); };
    return h;
  }

  GameRecord* Game(std::uint16_t id) const { return simul.Find(id)->game; }
  std::string Name(const GameRecord* g) const {
    for (std::uint16_t id : {kA, kB, kC})
      if (Game(id) == g) return std::to_string(id);
    return "?";
  }
  int Plies(std::uint16_t id) const { return Game(id)->sideToMove == kWhite ? 0 : 1; }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

TEST(SimulExhibition, MovesAreRoutedByBoardAndOnlyFromThePlayersSeatedThere) {
  Exhibition e(SimulRole::kHost);
  struct Case {
    const char* what;
    std::uint16_t board, sender;
    int from, to;
    SimulMoveRoute route;
  };
  const Case cases[] = {
      {"unknown board", 99, kHost, kE2, kE4, SimulMoveRoute::kDropped},
      {"nobody's board: a stranger", kB, 7, kE2, kE4, SimulMoveRoute::kDropped},
      {"another board's opponent", kB, kC, kE2, kE4, SimulMoveRoute::kDropped},
      {"the opponent before the host moved", kB, kB, kE7, kE5, SimulMoveRoute::kDropped},
      {"the opponent moving the host's pieces", kB, kB, kE2, kE4, SimulMoveRoute::kDropped},
      {"the host on a hidden board", kB, kHost, kE2, kE4, SimulMoveRoute::kPlayedHidden},
      {"the host moving the opponent's pieces", kB, kHost, kE7, kE5, SimulMoveRoute::kDropped},
      {"the host twice in a row", kB, kHost, kD2, kD4, SimulMoveRoute::kDropped},
      {"another board's opponent, on its turn", kB, kA, kE7, kE5, SimulMoveRoute::kDropped},
      {"the board's opponent", kB, kB, kE7, kE5, SimulMoveRoute::kPlayedHidden},
      {"an illegal move", kC, kHost, kE2, kE5, SimulMoveRoute::kDropped},
  };
  for (const Case& c : cases)
    EXPECT_EQ(e.simul.OnMove(c.board, c.sender, Move(c.from, c.to)), c.route) << c.what;
  // Board B holds two plies, C none; the shown board A is the caller's to play.
  EXPECT_EQ(e.Game(kB)->sideToMove, kWhite);
  EXPECT_NE(e.Game(kB)->board[kE5], 0);
  EXPECT_EQ(e.Game(kC)->sideToMove, kWhite);
  EXPECT_EQ(e.Game(kA)->sideToMove, kWhite);
  // The host's move on B marked B as the board it plays.
  EXPECT_EQ(e.simul.Find(kB)->current, 1u);
  // A move for the shown board goes to the caller; the host's marks A.
  EXPECT_EQ(e.simul.OnMove(kA, kHost, Move(kE2, kE4)), SimulMoveRoute::kShownBoard);
  EXPECT_EQ(e.simul.Find(kA)->current, 1u);
  EXPECT_EQ(e.simul.Find(kB)->current, 0u);
  // A finished board takes no more moves.
  e.Game(kC)->result = kWhiteResigned;
  EXPECT_EQ(e.simul.OnMove(kC, kHost, Move(kE2, kE4)), SimulMoveRoute::kDropped);
}

TEST(SimulExhibition, ADrawOfferLeftOpenIsAskedAgainOnReturn) {
  Exhibition e(SimulRole::kHost);
  ASSERT_EQ(e.simul.CurrentBoardId(), kA);
  // The draw question is up on A when the host goes to B.
  EXPECT_FALSE(e.simul.Switch(kB, true));
  EXPECT_EQ(e.simul.CurrentBoardId(), kB);
  EXPECT_EQ(e.Take(), (std::vector<std::string>{"close", "show 12", "send 12"}));
  EXPECT_EQ(e.simul.Find(kA)->pendingFlag, 1);
  EXPECT_FALSE(e.simul.Switch(kA));
  EXPECT_EQ(e.Take(), (std::vector<std::string>{"close", "show 11", "send 11", "ask draw 11"}));
  EXPECT_EQ(e.simul.Find(kA)->pendingFlag, 0);
  // An offer made on a hidden board waits there; the shown board's is asked at once.
  EXPECT_TRUE(e.simul.OnDrawOffer(kA));
  EXPECT_FALSE(e.simul.OnDrawOffer(kC));
  e.simul.Switch(kC);
  EXPECT_EQ(e.Take().back(), "ask draw 13");
  // A move on a board where an offer still waits refuses the offer.
  e.simul.Switch(kA);
  EXPECT_FALSE(e.simul.OnDrawOffer(kB));
  e.Take();
  EXPECT_EQ(e.simul.OnMove(kB, kHost, Move(kE2, kE4)), SimulMoveRoute::kPlayedHidden);
  EXPECT_EQ(e.Take(), (std::vector<std::string>{"draw refused 12"}));
  EXPECT_EQ(e.simul.Find(kB)->pendingFlag, 0);
}

TEST(SimulExhibition, AResultForAHiddenBoardIsAppliedOnceWhenItIsShown) {
  Exhibition e(SimulRole::kHost);
  e.simul.OnResult(kC, kBlackResigned);
  EXPECT_TRUE(e.Take().empty());
  EXPECT_EQ(e.Game(kC)->result, 0);
  EXPECT_EQ(e.simul.Counts().wins, 1);  // held results count already
  e.simul.Switch(kC);
  EXPECT_EQ(e.Take().back(), "end 13 11");
  EXPECT_EQ(e.simul.Find(kC)->heldResult, kSimulResultApplied);
  e.simul.Switch(kA);
  e.simul.Switch(kC);
  for (const std::string& call : e.Take())
    EXPECT_NE(call.rfind("end", 0), 0u) << call;
  // A second result for a decided board, an unknown board and code 0 do nothing.
  e.simul.OnResult(kC, kWhiteResigned);
  e.simul.OnResult(99, kWhiteResigned);
  e.simul.OnResult(kB, 0);
  EXPECT_TRUE(e.Take().empty());
  // The shown board's result is applied at once.
  e.simul.OnResult(kC, kDrawAgreement);
  e.simul.Switch(kB);
  e.Take();
  e.simul.OnResult(kB, kWhiteResigned);
  EXPECT_EQ(e.Take(), (std::vector<std::string>{"end 12 10"}));
}

TEST(SimulExhibition, WhoMaySwitchBoards) {
  {
    Exhibition opponent(SimulRole::kOpponent, kB);
    EXPECT_EQ(opponent.simul.CurrentBoardId(), kB) << "an opponent is shown its own board";
    EXPECT_FALSE(opponent.simul.Switch(kA));
    EXPECT_EQ(opponent.simul.CurrentBoardId(), kB) << "its own game still runs";
    opponent.simul.OnResult(kB, kDrawAgreement);
    opponent.simul.Switch(kA);
    EXPECT_EQ(opponent.simul.CurrentBoardId(), kA);
    EXPECT_EQ(opponent.Take(), (std::vector<std::string>{"end 12 9", "close", "show 11"}))
        << "only the host sends the switch";
  }
  {
    Exhibition spectator(SimulRole::kSpectator, 40);
    spectator.simul.Switch(kC);
    EXPECT_EQ(spectator.simul.CurrentBoardId(), kC);
  }
  Exhibition host(SimulRole::kHost);
  EXPECT_FALSE(host.simul.Switch(kA));
  EXPECT_FALSE(host.simul.Switch(99));
  EXPECT_TRUE(host.Take().empty()) << "the shown board and an unknown one change nothing";
  host.simul.SetComputerPlaysHost(true);
  host.simul.Switch(kB);
  EXPECT_EQ(host.simul.CurrentBoardId(), kA) << "the computer's rotation alone picks boards";
}

TEST(SimulExhibition, TheRotationStopsOnTheFirstBoardWhereTheHostIsToMove) {
  Exhibition e(SimulRole::kHost);
  // B waits for its opponent, C for the host.
  ASSERT_EQ(e.simul.OnMove(kB, kHost, Move(kE2, kE4)), SimulMoveRoute::kPlayedHidden);
  e.simul.SetComputerPlaysHost(true);
  e.Take();
  std::uint32_t now = 0xFFFFF000u;  // the rotation runs across the clock's wrap
  e.simul.ArmTimer(now);
  e.simul.PollTimer(now + kSimulTimerIntervalMs - 1);
  EXPECT_TRUE(e.Take().empty());
  e.simul.PollTimer(now + kSimulTimerIntervalMs);
  EXPECT_EQ(e.simul.CurrentBoardId(), kB);
  EXPECT_TRUE(e.simul.TimerArmed()) << "Black is to move on B: the rotation goes on";
  e.simul.PollTimer(now + 2 * kSimulTimerIntervalMs);
  EXPECT_EQ(e.simul.CurrentBoardId(), kC);
  EXPECT_FALSE(e.simul.TimerArmed());
  EXPECT_EQ(e.Take(), (std::vector<std::string>{"close", "show 12", "engine 12", "send 12", "close",
                                                "show 13", "engine 13", "send 13"}));
  // An opponent's move on the shown board stops the rotation so the
  // computer answers there first.
  e.simul.ArmTimer(now);
  ASSERT_TRUE(e.Hooks().playMove(e.Game(kC), Move(kE2, kE4)));  // the computer's move on C
  EXPECT_EQ(e.simul.OnMove(kC, kC, Move(kE7, kE5)), SimulMoveRoute::kShownBoard);
  EXPECT_FALSE(e.simul.TimerArmed());
  // With only finished boards besides the shown one, the rotation does nothing.
  e.Game(kA)->result = kWhiteResigned;
  e.Game(kB)->result = kBlackResigned;
  e.simul.ArmTimer(now);
  e.Take();
  e.simul.PollTimer(now + 10 * kSimulTimerIntervalMs);
  EXPECT_EQ(e.simul.CurrentBoardId(), kC);
  EXPECT_TRUE(e.Take().empty());
  // Without the computer the timer is never armed.
  e.simul.DisarmTimer();
  e.simul.SetComputerPlaysHost(false);
  e.simul.ArmTimer(now);
  EXPECT_FALSE(e.simul.TimerArmed());
}

TEST(SimulExhibition, TheEndIsReportedOnceWithTheHostsScore) {
  Exhibition e(SimulRole::kHost);
  e.simul.OnResult(kB, kBlackResigned);  // held: a win
  e.simul.OnResult(kA, kDrawAgreement);  // shown: applied
  EXPECT_TRUE(e.over.empty());
  e.Take();
  e.simul.OnResult(kC, kWhiteResigned);  // held: a loss
  ASSERT_EQ(e.over.size(), 1u);
  EXPECT_EQ(e.over[0].wins, 1);
  EXPECT_EQ(e.over[0].draws, 1);
  EXPECT_EQ(e.over[0].losses, 1);
  // At the end every held result reaches its game, so every game is stored.
  EXPECT_EQ(e.Take(), (std::vector<std::string>{"end 12 11", "end 13 10"}));
  e.simul.Switch(kC);
  e.simul.Switch(kB);
  EXPECT_EQ(e.over.size(), 1u);
  for (const std::string& call : e.Take())
    EXPECT_NE(call.rfind("end", 0), 0u) << call;
  EXPECT_TRUE(e.simul.AllOver());
}

// The games' clocks read this tick count while a test runs.
class FakeTicks {
 public:
  FakeTicks() {
    SetGameTickSource([this] { return now; });
  }
  ~FakeTicks() { SetGameTickSource({}); }
  std::uint32_t now = 1000;
};

enum class Event { kSwitch, kSwitchCommand, kLocalMove, kReceivedMove };

struct ClockStep {
  std::uint32_t at;
  Event event;
  std::uint16_t board;  // kSwitch, kSwitchCommand: the board; kReceivedMove: its board
  std::uint16_t sender;
  int from, to;
  bool hostRunsA, hostRunsB;  // the host's clock runs on A, on B afterwards
};

// Plays the steps on the exhibition at their ticks: a local move is made on
// the shown board, a received one goes through the routing (the caller plays
// a move for the shown board).
void Play(Exhibition& e, FakeTicks& ticks, const std::vector<ClockStep>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const ClockStep& s = steps[i];
    ticks.now = s.at;
    switch (s.event) {
      case Event::kSwitch:
        e.simul.Switch(s.board);
        break;
      case Event::kSwitchCommand:
        e.simul.OnSwitchCommand(s.board);
        break;
      case Event::kLocalMove:
        ASSERT_TRUE(e.Hooks().playMove(e.simul.ShownGame(), Move(s.from, s.to))) << i;
        e.simul.AfterShownMove();
        break;
      case Event::kReceivedMove:
        if (e.simul.OnMove(s.board, s.sender, Move(s.from, s.to)) == SimulMoveRoute::kShownBoard) {
          ASSERT_TRUE(e.Hooks().playMove(e.simul.ShownGame(), Move(s.from, s.to))) << i;
          e.simul.AfterShownMove();
        }
        break;
    }
    EXPECT_EQ(e.simul.HostClockRuns(kA), s.hostRunsA) << "step " << i << " at " << s.at;
    EXPECT_EQ(e.simul.HostClockRuns(kB), s.hostRunsB) << "step " << i << " at " << s.at;
  }
}

TEST(SimulExhibitionClocks, TheHostsClockRunsOnlyOnTheBoardTheHostPlays) {
  FakeTicks ticks;
  Exhibition e(SimulRole::kHost, kHost, 5);
  const std::vector<ClockStep> steps = {
      // The first move is free: the clock was paused from the start.
      {3000, Event::kLocalMove, 0, 0, kE2, kE4, false, false},
      {4000, Event::kSwitch, kB, 0, 0, 0, false, false},
      {6000, Event::kLocalMove, 0, 0, kE2, kE4, false, false},
      // A's opponent answers while the host is away: the host's clock waits.
      {7000, Event::kReceivedMove, kA, kA, kE7, kE5, false, false},
      {10000, Event::kSwitch, kA, 0, 0, 0, true, false},
      // Leaving A with the host to move stops the clock there, and back.
      {11000, Event::kSwitch, kB, 0, 0, 0, false, false},
      {11500, Event::kSwitch, kA, 0, 0, 0, true, false},
      {12000, Event::kLocalMove, 0, 0, kD2, kD4, false, false},
      {13000, Event::kReceivedMove, kB, kB, kE7, kE5, false, false},
      {20000, Event::kSwitch, kB, 0, 0, 0, false, true},
      {21000, Event::kLocalMove, 0, 0, kD2, kD4, false, false},
  };
  Play(e, ticks, steps);
  // Each side was charged only for the time its clock ran.
  EXPECT_EQ(e.Game(kA)->Clock(true).used, 12000 - 7000 - 3000 - 500);
  EXPECT_EQ(e.Game(kA)->Clock(false).used, 7000 - 3000);
  EXPECT_EQ(e.Game(kB)->Clock(true).used, 21000 - 13000 - 7000);
  EXPECT_EQ(e.Game(kB)->Clock(false).used, 13000 - 6000);
  // The opponents' clocks ran while the host was elsewhere.
  EXPECT_FALSE(e.Game(kA)->Clock(false).IsPaused());
  EXPECT_FALSE(e.Game(kB)->Clock(false).IsPaused());
}

TEST(SimulExhibitionClocks, AnOpponentsCopyFollowsTheHostsSwitches) {
  FakeTicks ticks;
  Exhibition e(SimulRole::kOpponent, kB, 5);
  const std::vector<ClockStep> steps = {
      {2000, Event::kSwitchCommand, kB, 0, 0, 0, false, false},
      {3000, Event::kReceivedMove, kB, kHost, kE2, kE4, false, false},
      {4000, Event::kSwitchCommand, kC, 0, 0, 0, false, false},
      // The own move, with the host at another board: its clock waits.
      {5000, Event::kLocalMove, 0, 0, kE7, kE5, false, false},
      {9000, Event::kSwitchCommand, kB, 0, 0, 0, false, true},
      {10000, Event::kSwitchCommand, kA, 0, 0, 0, false, false},
      {12000, Event::kSwitchCommand, kB, 0, 0, 0, false, true},
      {13000, Event::kReceivedMove, kB, kHost, kD2, kD4, false, false},
  };
  Play(e, ticks, steps);
  EXPECT_EQ(e.Game(kB)->Clock(true).used, (13000 - 5000) - (9000 - 5000) - (12000 - 10000));
  EXPECT_EQ(e.Game(kB)->Clock(false).used, 5000 - 3000);
}

TEST(SimulExhibitionClocks, EachBoardsTimeOutIsNamedOnceForThatBoard) {
  FakeTicks ticks;
  Exhibition e(SimulRole::kHost, kHost, 1);
  auto local = [&](int from, int to) {
    ASSERT_TRUE(e.Hooks().playMove(e.simul.ShownGame(), Move(from, to)));
    e.simul.AfterShownMove();
  };
  ticks.now = 2000;
  local(kE2, kE4);  // A
  e.simul.Switch(kB);
  local(kE2, kE4);  // B
  ticks.now = 3000;
  ASSERT_EQ(e.simul.OnMove(kA, kA, Move(kE7, kE5)), SimulMoveRoute::kPlayedHidden);
  constexpr std::int32_t kAllowance = 2000;
  struct Check {
    std::uint32_t at;
    std::vector<std::uint16_t> overdue;
  };
  // B's opponent is to move from 2000 with 60 s; A waits for the host, who
  // is at B.
  const Check checks[] = {
      {62000, {}},    // on time
      {63500, {}},    // over, within the allowance for the link
      {64500, {kB}},  // past it: named
      {90000, {}},    // once
      {500000, {}},   // A's clock stands still while the host is away
  };
  for (const Check& c : checks) {
    ticks.now = c.at;
    std::vector<std::uint16_t> ids;
    for (const SimulOverdue& o : e.simul.OverdueClocks(c.at, kAllowance)) {
      ids.push_back(o.boardId);
      EXPECT_FALSE(o.white);
    }
    EXPECT_EQ(ids, c.overdue) << c.at;
  }
  EXPECT_EQ(e.Game(kB)->result, 0) << "the decision is the caller's command";
  EXPECT_EQ(e.Game(kA)->result, 0);
  // The host's own flag falls at zero, on the board it plays.
  ticks.now = 500000;
  e.simul.Switch(kA);
  const auto none = e.simul.OverdueClocks(500000 + 59000, kAllowance);
  EXPECT_TRUE(none.empty());
  const auto own = e.simul.OverdueClocks(500000 + 60001, kAllowance);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].boardId, kA);
  EXPECT_TRUE(own[0].white);
}

TEST(SimulExhibition, OnlyTheHostsOpenOfferOnABoardCanBeAccepted) {
  Exhibition e(SimulRole::kHost);
  EXPECT_FALSE(e.simul.TakeHostDrawOffer(kA)) << "no offer made";
  e.simul.NoteHostDrawOffer();  // on A, the shown board
  EXPECT_FALSE(e.simul.TakeHostDrawOffer(kB)) << "made on another board";
  EXPECT_TRUE(e.simul.TakeHostDrawOffer(kA));
  EXPECT_FALSE(e.simul.TakeHostDrawOffer(kA)) << "answered once";
  // A move on the board withdraws the offer.
  e.simul.NoteHostDrawOffer();
  ASSERT_TRUE(e.Hooks().playMove(e.simul.ShownGame(), Move(kE2, kE4)));
  e.simul.AfterShownMove();
  EXPECT_FALSE(e.simul.TakeHostDrawOffer(kA));
  // A board whose game ended by itself counts at once.
  e.Game(kA)->result = kBlackCheckmated;
  e.simul.OnGameEnded(kA);
  EXPECT_EQ(e.simul.Counts().wins, 1);
}

TEST(SimulExhibition, EachFinishedBoardIsReportedWithItsOwnPlayersAndRatings) {
  // Two boards of Ann's (1850) exhibition, against Bo (1400) and Cy (2010).
  OnlineGameDescription d;
  d.flags = kKindMinutesPerGame;
  d.minutes = 5;
  d.whiteName = "Ann";
  d.whiteRating = 1850;
  d.blackName = "Bo";
  d.blackRating = 1400;
  GameRecord* bo = CreateGameFromDescription(d);
  d.blackName = "Cy";
  d.blackRating = 2010;
  GameRecord* cy = CreateGameFromDescription(d);
  ASSERT_NE(bo, nullptr);
  ASSERT_NE(cy, nullptr);
  struct Case {
    const char* what;
    GameRecord* game;
    int result;
    const char* own;
    bool host, ratedSession;
    bool reported;
    int blackRating;
    bool rated, simul;
  };
  const Case cases[] = {
      {"the host's board against Bo", bo, kBlackResigned, "Ann", true, true, true, 1400, true,
       true},
      {"the host's board against Cy", cy, kWhiteCheckmated, "ann", true, true, true, 2010, true,
       true},
      {"an unrated exhibition's host", cy, kDrawAgreement, "Ann", true, false, true, 2010, false,
       true},
      {"Cy at his own board", cy, kDrawAgreement, "Cy", false, false, true, 2010, true, false},
      {"Bo for Cy's board", cy, kDrawAgreement, "Bo", false, true, false, 0, false, false},
      {"a running board", bo, 0, "Ann", true, true, false, 0, false, false},
      {"a board left", bo, kWhiteDisconnected, "Ann", true, true, false, 0, false, false},
      {"a board adjourned", bo, kGameAdjourned, "Bo", false, true, false, 0, false, false},
      {"no user name", bo, kBlackResigned, "", true, true, false, 0, false, false},
  };
  for (const Case& c : cases) {
    c.game->result = c.result;
    const std::optional<SimulPoints> p = SimulBoardPoints(*c.game, c.own, c.host, c.ratedSession);
    ASSERT_EQ(p.has_value(), c.reported) << c.what;
    if (!p) continue;
    EXPECT_EQ(p->white, "Ann") << c.what;
    EXPECT_EQ(p->whiteRating, 1850) << c.what;
    EXPECT_EQ(p->blackRating, c.blackRating) << c.what;
    EXPECT_EQ(p->result, c.result) << c.what;
    EXPECT_EQ(p->rated, c.rated) << c.what;
    EXPECT_EQ(p->simul, c.simul) << c.what;
  }
  DestroyGame(bo);
  DestroyGame(cy);
}

}  // namespace
}  // namespace qv
