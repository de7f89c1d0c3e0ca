// The Memo Board: switching between the game and its copy, the update, the
// user's two check boxes, and what an engine move in the real game does
// while the copy is shown (against fairymax).
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "../../game/game_fixture.h"
#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "app/common_utils.h"
#include "board/panels/memo_board_window.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_player.h"
#include "game/engine/engine_trust.h"
#include "game/engine_answer.h"
#include "game/personality.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kFairymax = std::string(QV_GAMES_DIR) + "/fairymax";

class MemoBoardTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    char pattern[] = "/tmp/qv-memo-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ + "/Data");
    ASSERT_EQ(CreateAppState(root_), 1);
    CreateEngineAnswerQueue();
    TheEngineServices() = EngineServices{};
    SetTrustedEnginesFile(root_ + "/registry.ini");
    TheEngineServices().confirmEngineProgram = [](const std::string&, const std::string&,
                                                  const std::string&) { return true; };
    memo_ = std::make_unique<MemoBoardWindow>();
    // The engine layer reaches the window through its slot.
    SetWindowSlot(27, [this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
      return SendAppMessage(memo_.get(), message, wParam, lParam);
    });
    Services().MemoBoardAutoUpdate = [this] { return memo_->AutoUpdate(); };
    Services().MemoBoardAutoSwitch = [this] { return memo_->AutoSwitch(); };
  }
  void TearDown() override {
    DestroyAllGames();
    DestroyEngineAnswerQueue();
    SetWindowSlot(27, {});
    memo_.reset();
    TheEngineServices() = EngineServices{};
    SetTrustedEnginesFile("");
    GameFixture::TearDown();
    FreeAppState();
    fs::remove_all(root_);
  }

  // White is the user, Black fairymax, 40 moves in 5 seconds.
  GameRecord* GameAgainstFairymax() {
    const TimeControl control = {kTimeMovesInMinutes, 5000, 40, 0};
    GameRecord* game = NewGame(kPlainGame | kBindingClock, "", control);
    game->black.kind = kEnginePlayer;
    game->black.timeControl = control;
    delete game->black.personality;
    game->black.personality = new Personality;
    game->black.personality->kind = kKindXboardEngine;
    SetFieldText(game->black.personality->engineProgram, kFairymax);
    ResetClocks(*game);
    EXPECT_EQ(StartGameEngines(game), 1);
    return game;
  }

  // Drains the engine answers until the game holds the plies or time is up.
  bool WaitForPlies(GameRecord* game, int plies) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (MoveCount(game) < plies && std::chrono::steady_clock::now() < end) {
      DrainEngineAnswers(DispatchEngineOutput);
      std::this_thread::sleep_for(2ms);
    }
    return MoveCount(game) >= plies;
  }

  // The user plays 1.e4, switches to the copy and tries a move there; then
  // the engine's answer arrives in the game.
  GameRecord* EngineMovesWhileTheCopyIsShown(bool autoSwitch, bool autoUpdate) {
    memo_->SetAutoSwitch(autoSwitch);
    memo_->SetAutoUpdate(autoUpdate);
    GameRecord* game = GameAgainstFairymax();
    EXPECT_EQ(game->autoSwitch, autoSwitch ? 1u : 0u);  // new games take the check boxes
    Play(game, "e4");
    memo_->Switch(true);
    GameRecord* copy = CurrentGame();
    EXPECT_NE(copy, game);
    EXPECT_EQ(copy->isMemoCopy, 1u);
    Play(copy, "c5");
    EXPECT_TRUE(WaitForPlies(game, 2));
    return game;
  }

  std::string root_;
  std::unique_ptr<MemoBoardWindow> memo_;
};

TEST_F(MemoBoardTest, AnEngineMoveLeavesThePlayerOnTheCopyUnlessAutoSwitchIsSet) {
  if (access(kFairymax.c_str(), X_OK) != 0) GTEST_SKIP() << "fairymax is not installed";
  GameRecord* game = EngineMovesWhileTheCopyIsShown(false, false);
  // Back on the copy, with the move tried on it; the game holds the engine's.
  GameRecord* shown = CurrentGame();
  ASSERT_EQ(shown->isMemoCopy, 1u);
  EXPECT_EQ(shown->linkedGame, game);
  EXPECT_EQ(MoveCount(shown), 2);
  ASSERT_NE(MoveAt(shown, 2), nullptr);
  EXPECT_EQ(MoveAt(shown, 2)->from, SquareFromText("c7"));
  EXPECT_EQ(MoveAt(shown, 2)->to, SquareFromText("c5"));
  EXPECT_EQ(memo_->SwitchLabel().toStdString(), kSwitchToGameText);
}

TEST_F(MemoBoardTest, AMoveTriedOnTheCopyLeavesTheClocksAlone) {
  // The user's game against the clock, without a binding flag.
  GameRecord* game = NewGame(kPlainGame, "", {kTimeMovesInMinutes, 300000, 40, 0});
  Play(game, "e4");
  Play(game, "e5");
  memo_->Switch(true);
  GameRecord* copy = CurrentGame();
  ASSERT_EQ(copy->isMemoCopy, 1u);
  std::vector<std::string> notices;
  Services().ShowModelessMessageBoxTimed = [&notices](const std::string& text, unsigned, int) {
    notices.push_back(text);
  };
  Play(copy, "Nf3");
  EXPECT_EQ(notices, std::vector<std::string>{});
  EXPECT_EQ(copy->result, 0);
  EXPECT_EQ(game->result, 0);
}

TEST_F(MemoBoardTest, WithAutoSwitchThePlayerStaysOnTheGame) {
  if (access(kFairymax.c_str(), X_OK) != 0) GTEST_SKIP() << "fairymax is not installed";
  GameRecord* game = EngineMovesWhileTheCopyIsShown(true, false);
  EXPECT_EQ(CurrentGame(), game);
  EXPECT_EQ(memo_->SwitchLabel().toStdString(), kSwitchToMemoText);
}

TEST_F(MemoBoardTest, WithAutoUpdateTheCopyHoldsTheEnginesMove) {
  if (access(kFairymax.c_str(), X_OK) != 0) GTEST_SKIP() << "fairymax is not installed";
  GameRecord* game = EngineMovesWhileTheCopyIsShown(false, true);
  GameRecord* shown = CurrentGame();
  ASSERT_EQ(shown->isMemoCopy, 1u);
  ASSERT_EQ(MoveCount(shown), 2);
  ASSERT_NE(MoveAt(game, 2), nullptr);
  EXPECT_EQ(MoveAt(shown, 2)->from, MoveAt(game, 2)->from);
  EXPECT_EQ(MoveAt(shown, 2)->to, MoveAt(game, 2)->to);
  EXPECT_TRUE(shown->board == game->board);
}

TEST_F(MemoBoardTest, SwitchingTwiceShowsTheSameCopyUnlessAutoUpdateRebuildsIt) {
  GameRecord* game = NewGame();
  Play(game, "e4 e5");
  memo_->Switch(true);
  GameRecord* copy = CurrentGame();
  ASSERT_NE(copy, game);
  EXPECT_EQ(MoveCount(copy), 2);
  Play(copy, "Nf3");
  memo_->Switch(true);  // back to the game, which the move on the copy left alone
  EXPECT_EQ(CurrentGame(), game);
  EXPECT_EQ(MoveCount(game), 2);
  memo_->Switch(true);
  EXPECT_EQ(CurrentGame(), copy);
  EXPECT_EQ(MoveCount(copy), 3);
  // Closing the window in memo-board mode shows the game again.
  memo_->close();
  EXPECT_EQ(CurrentGame(), game);
  memo_->SetAutoUpdate(true);
  memo_->Switch(true);
  EXPECT_EQ(MoveCount(CurrentGame()), 2);  // a fresh copy of the game
  // The panels heard of each switch.
  const std::vector<GameEvent> codes = EventCodes();
  EXPECT_GE(std::count(codes.begin(), codes.end(), kEventGameReplaced), 4);
}

TEST_F(MemoBoardTest, TheCheckBoxesAreTheUsersSettings) {
  // A new user without the keys starts with both clear.
  memo_->LoadSettings();
  EXPECT_FALSE(memo_->AutoSwitch());
  EXPECT_FALSE(memo_->AutoUpdate());
  memo_->SetAutoSwitch(true);
  memo_->SaveSettings();
  EXPECT_EQ(GetProfileString(UserIniPath(), "gameroom", "memo_board_auto_switch", "", 8), "1");
  EXPECT_EQ(GetProfileString(UserIniPath(), "gameroom", "memo_board_auto_update", "", 8), "0");
  WriteProfileString(UserIniPath(), "gameroom", "memo_board_auto_update", "x");  // unreadable
  memo_->SetAutoSwitch(false);
  memo_->LoadSettings();
  EXPECT_TRUE(memo_->AutoSwitch());
  EXPECT_FALSE(memo_->AutoUpdate());
}

}  // namespace
}  // namespace qv
