// The navigation bar's switch and room rows while there is no 3D menu page:
// nothing shows, hiding still records the bar hidden (and the shortcut bar's
// switch its slot), a room row picks the page's shortcut set (or only skips a
// scripted game's voice), and the commands that need the page stay greyed.
#include <gtest/gtest.h>

#include "../app/app_fixture.h"
#include "app/window_table.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "shell/main_frame.h"
#include "shell/navigation_bar.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/sound/voice_requests.h"
#include "shell/window_slots.h"
#include "sound/voice_test_support.h"

namespace qv {
namespace {

constexpr int kNavigationSlot = 2;

class NavigationBarTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ResetWindowTable();
    InstallWindowTableBackend();
    ASSERT_TRUE(CreateRooms());
    frame_ = CreateMainWindow();
    CreateRoomWindow(frame_);
    SetCurrentRoomId(kRoomGame);
    SetRoomCommandServices({});
    InstallNavigationBar();
    ForgetMenu3DShortcutPage();
  }
  void TearDown() override {
    StopVoice();
    DestroyAllGames();
    SetRoomCommandServices({});
    delete frame_;
    FreeRooms();
    SetWindowTableBackend({});
    AppFixture::TearDown();
  }
  GameRecord* StartGame(std::uint32_t flags) {
    GameRecord* game =
        CreateGame(flags, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    EXPECT_TRUE(RegisterGame(game, kRoomGame));
    SetCurrentGame(game);
    return game;
  }

  MainFrame* frame_ = nullptr;
};

TEST_F(NavigationBarTest, WithoutAPageNothingShowsAndHidingIsStillRecorded) {
  ShowWindowSlot(kNavigationSlot, kShowShow);
  ASSERT_TRUE(IsWindowSlotShown(kNavigationSlot));
  EXPECT_EQ(ShowNavigationBar(), 1);
  EXPECT_FALSE(NavigationBarShown());
  EXPECT_EQ(HideNavigationBar(), 1);
  EXPECT_FALSE(IsWindowSlotShown(kNavigationSlot));
  EXPECT_FALSE(NavigationBarShown());
  // The switch and the room rows need the page; the way to the lobby does not.
  // Neither bar nor kids overlay is there to toggle.
  EXPECT_FALSE(ShortcutBarExists());
  EXPECT_FALSE(KidsOverlaysExist());
  for (int command : {40033, 40032, 40251, 40252})
    EXPECT_FALSE(RoomCommandReady(command)) << command;
  for (int command = 40200; command <= 40206; ++command)
    EXPECT_FALSE(RoomCommandReady(command)) << command;
  EXPECT_TRUE(RoomCommandReady(40207));
  // The shortcut bar's switch still keeps the room's layout.
  ShowWindowSlot(kShortcutsSlot, kShowHide);
  ToggleShortcutBar();
  EXPECT_TRUE(IsWindowSlotShown(kShortcutsSlot));
  ToggleShortcutBar();
  EXPECT_FALSE(IsWindowSlotShown(kShortcutsSlot));
  EXPECT_EQ(HandleRoomCommand(nullptr, 40207, 0), 1);
  EXPECT_EQ(CurrentRoomId(), kRoomLobby);
}

// A room row answers the room that was current and picks the named room's
// shortcut set; the room itself stays.
TEST_F(NavigationBarTest, ARoomRowPicksTheShortcutSetAndAnswersTheRoomBefore) {
  StartGame(kPlainGame);
  EXPECT_EQ(NavigateToRoom(kRoomOnline), kRoomGame);
  EXPECT_EQ(Menu3DShortcutPage(), kRoomOnline);
  EXPECT_EQ(CurrentRoomId(), kRoomGame);
}

// While a voice is heard, a scripted game's row only skips the voice; any
// other game's row picks the shortcut set as ever.
class NavigationVoiceTest : public SoundGameTest {
 protected:
  void SetUp() override {
    SoundGameTest::SetUp();
    PutSlot(7, "Data/TData/moves", {RawClip("e2", 400), RawClip("e4", 400)});
  }
  void TearDown() override {
    StopVoice();
    SoundGameTest::TearDown();
  }
};

TEST_F(NavigationVoiceTest, AScriptedGamesVoiceIsSkippedInstead) {
  const struct {
    const char* name;
    std::uint32_t flags;
    int page;
  } cases[] = {{"plain game", kPlainGame, kRoomOnline},
               {"scripted game", kPlainGame | kScriptedGame, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetMenu3DShortcutPage();
    game->flags = c.flags;
    VoiceRequest* voice = PlayVoiceUngated(7, "{W:e2}{W:e4}", "");
    ASSERT_NE(voice, nullptr);
    ASSERT_EQ(ActiveVoice(), voice);
    NavigateToRoom(kRoomOnline);
    EXPECT_EQ(Menu3DShortcutPage(), c.page);
    StopVoice();
  }
}

}  // namespace
}  // namespace qv
