// What the program's lower layers learn of online play through the slots the
// online bindings fill, with the program's session controller being one side
// of two controllers linked by hand (lan_pair.h): the main frame's exit in
// the middle of a game, and the running session as the shell, the variant
// rules and the table's layout read it.
#include <gtest/gtest.h>

#include "app/layout_file.h"
#include "app/room_layouts.h"
#include "board/board_window.h"
#include "chess/variants.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_result.h"
#include "lan_pair.h"
#include "net/network_state.h"
#include "online/front/network_tasks.h"
#include "online/ui/online_bindings.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

using testing_lan::LanPair;
using testing_lan::Side;

// The lower layers' tables as the program fills them, answering from one
// side's controller as the program's own; put back as they were after.
class ProgramController {
 public:
  explicit ProgramController(Side& side)
      : controller_(TheNetMenu()),
        frame_(TheMainFrameServices()),
        commands_(TheRoomCommandServices()),
        variants_(CurrentVariantServices()),
        layout_(TheLayoutHooks()),
        windows_(TheWindowTableHooks()),
        rooms_(ThePlayRoomServices()),
        board_(TheBoardWindowHooks()),
        state_(TheNetworkStateHooks()),
        startup_(TheStartupServices()) {
    SetTheNetMenu(&side.controller);
    BindLowerLayerSlots();
  }
  ~ProgramController() {
    SetTheNetMenu(controller_);
    TheMainFrameServices() = frame_;
    TheRoomCommandServices() = commands_;
    SetVariantServices(variants_);
    SetLayoutHooks(layout_);
    SetWindowTableHooks(windows_);
    ThePlayRoomServices() = rooms_;
    TheBoardWindowHooks() = board_;
    TheNetworkStateHooks() = state_;
    TheStartupServices() = startup_;
  }
  ProgramController(const ProgramController&) = delete;
  ProgramController& operator=(const ProgramController&) = delete;

 private:
  CNetMenuInterface* controller_;
  MainFrameServices frame_;
  RoomCommandServices commands_;
  VariantServices variants_;
  LayoutHooks layout_;
  WindowTableHooks windows_;
  PlayRoomServices rooms_;
  BoardWindowHooks board_;
  NetworkStateHooks state_;
  StartupServices startup_;
};

// The program is closed during a game: its player resigns by leaving,
// after the move just made; the other board has that move and the result.
enum { kNoPrompt, kPromptRaised, kPromptShown };
struct ExitCase {
  const char* name;
  bool hostQuits;  // the host has White
  const char* lastMoves[3];
  int plies;
  int result;
  int prompt;  // when the window goes: kNoPrompt, kPromptRaised, kPromptShown
};

class ExitDuringAGame : public LanPair, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ExitDuringAGame, TheOpponentSeesTheLastMoveAndTheResignation) {
  const ExitCase& c = GetParam();
  StartGame();
  Side& quitter = c.hostQuits ? *a_ : *b_;
  Side& other = c.hostQuits ? *b_ : *a_;
  for (int i = 0; i < 3 && c.lastMoves[i] != nullptr; ++i) {
    Side& mover = i % 2 == 0 ? *a_ : *b_;
    ASSERT_TRUE(Play(mover, c.lastMoves[i])) << c.lastMoves[i];
    // The quitter's own last move is still on its way when the program closes.
    if (i + 1 < 3 && c.lastMoves[i + 1] != nullptr) Pump();
  }
  {
    ProgramController program(quitter);
    As(quitter);
    const MainFrameServices& frame = TheMainFrameServices();
    ASSERT_TRUE(frame.leaveOnlineGame && frame.netExitGameTask);
    frame.leaveOnlineGame();
    frame.netExitGameTask();
    EXPECT_NE(quitter.front.GetTask(kTaskExitGame), nullptr);
    EXPECT_EQ(quitter.controller.InGameState(), 0);
    // The main window goes (its steps with it) while a prompt is up, as the
    // service's "Ending the match" is; the exit-game task runs to its end all
    // the same, before the program is torn down, and no new box comes.
    if (c.prompt != kNoPrompt) {
      quitter.controller.SetStatus(93, 10);
      quitter.controller.RequestRefresh(true);
      if (c.prompt == kPromptShown) quitter.controller.OnlineTick();
      ASSERT_EQ(quitter.controller.StatusWindowOpen(), c.prompt == kPromptShown);
      ASSERT_TRUE(quitter.controller.IsRefreshPending());
    }
    const std::size_t boxes = quitter.boxes.size();
    ASSERT_TRUE(TheStartupServices().finishExitGame);
    TheStartupServices().finishExitGame();
    EXPECT_EQ(quitter.front.GetTask(kTaskExitGame), nullptr);
    EXPECT_EQ(quitter.connection->shutdowns, 1);
    quitter.controller.SetStatus(91, 10);
    quitter.controller.RequestRefresh(true);
    quitter.controller.OnlineTick();
    EXPECT_EQ(quitter.boxes.size(), boxes) << ::testing::PrintToString(quitter.boxes);
  }
  Pump();
  ASSERT_NE(other.Game(), nullptr);
  EXPECT_EQ(MoveCount(other.Game()), c.plies);
  EXPECT_EQ(other.Game()->result, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExitDuringAGame,
    ::testing::Values(
        ExitCase{
            "JoinerAfterHisMove", false, {"e2e4", "e7e5", nullptr}, 2, kBlackResigned, kNoPrompt},
        ExitCase{"HostAfterHisMove", true, {"e2e4", "e7e5", "g1f3"}, 3, kWhiteResigned, kNoPrompt},
        ExitCase{"JoinerWithAPromptNotDrawnYet",
                 false,
                 {"e2e4", "e7e5", nullptr},
                 2,
                 kBlackResigned,
                 kPromptRaised},
        ExitCase{"HostWithAPromptsBoxUp",
                 true,
                 {"e2e4", "e7e5", "g1f3"},
                 3,
                 kWhiteResigned,
                 kPromptShown}),
    [](const auto& info) { return std::string(info.param.name); });

// The running session as the lower layers read it, on a LAN and on the
// online service, from the host's copy and from the joiner's.
struct StateCase {
  const char* name;
  bool host;
  bool service;
  bool rated;
  int hiddenColour;  // the Kriegspiel colour whose figures are hidden (LAN only)
  bool coachHidden;  // the table's coach window left out of the layout
};

class SessionState : public LanPair, public ::testing::WithParamInterface<StateCase> {};

TEST_P(SessionState, TheLowerLayersKnowTheGameAndItsSides) {
  const StateCase& c = GetParam();
  serviceMode_ = c.service;
  const std::int32_t flags = 4 | (c.rated ? 0x100 : 0);
  StartGame(flags);
  Side& side = c.host ? *a_ : *b_;
  ASSERT_EQ((side.Game()->flags & (kBindingClock | kRatedGame)) != 0, c.rated);
  ProgramController program(side);
  As(side);
  SetCurrentGame(side.Game());
  const RoomCommandServices& commands = TheRoomCommandServices();
  EXPECT_TRUE(commands.onlineConnected());
  EXPECT_TRUE(commands.onlineGameInProgress());
  EXPECT_EQ(commands.onlineSessionFlags(), static_cast<std::uint32_t>(flags));
  EXPECT_EQ(TheNetworkStateHooks().isOnlineGame(), c.service);
  EXPECT_EQ(CurrentVariantServices().isOnlineGame(), c.service);
  EXPECT_EQ(CurrentVariantServices().isSessionHost(), c.host);
  if (!c.service) {
    EXPECT_EQ(KriegspielHiddenColour(), c.hiddenColour);
  }
  EXPECT_TRUE(TheWindowTableHooks().inOnlineGame());
  RoomLayout table;
  table.slots[18].visible = 1;
  AdjustLayoutForRoom(12, table);
  EXPECT_EQ(table.slots[18].visible == 0, c.coachHidden);

  // Once the game is left the questions get the answers of no game, and a
  // Kriegspiel board is hidden as off the network.
  side.controller.LeaveOnlineGame();
  EXPECT_TRUE(commands.onlineConnected());
  EXPECT_FALSE(commands.onlineGameInProgress());
  EXPECT_EQ(commands.onlineSessionFlags(), 0u);
  EXPECT_FALSE(CurrentVariantServices().isOnlineGame());
  EXPECT_TRUE(CurrentVariantServices().isSessionHost());
  EXPECT_EQ(CurrentVariantServices().activeSession(), nullptr);
  EXPECT_EQ(KriegspielHiddenColour(), kBlack);
  SetCurrentGame(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionState,
    ::testing::Values(StateCase{"HostOnALan", true, false, false, kBlack, false},
                      StateCase{"JoinerOnALanRated", false, false, true, kWhite, true},
                      StateCase{"HostOnTheServiceRated", true, true, true, 0, false},
                      StateCase{"JoinerOnTheService", false, true, false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The program's description of its session carries the variant the Create
// Game window chose, so the copy that joins plays it.
TEST(SessionDescription, CarriesTheVariantOfTheProgramsGame) {
  Side host("anna", "10.0.0.1", kLanRoomId);
  std::uint8_t text[kSessionTextSize];
  {
    ProgramController program(host);
    SetCurrentVariantType(kThreeChecks);
    ASSERT_TRUE(CSessionInfo(4).Serialize(text));
  }
  SetSessionRulesSource(nullptr);
  SetSessionStartBoardDraw(nullptr);
  SetCurrentVariantType(kStandardChess);
  CSessionInfo read;
  ASSERT_TRUE(read.Parse(text, kSessionTextSize));
  EXPECT_EQ(read.gameType, kThreeChecks);
}

}  // namespace
}  // namespace qv
