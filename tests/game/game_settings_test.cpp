// Games created under the application state: the settings they read.
#include <gtest/gtest.h>

#include "../app/app_fixture.h"
#include "game/game_record.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

class GameSettingsTest : public AppFixture {};

TEST_F(GameSettingsTest, EachNewGameReadsTheEngineVersionAgain) {
  struct Case {
    int stored;
    int version;
    int threads;
  } cases[] = {{0, 2, 1}, {1, 1, 1}, {2, 2, 1}, {7, 1, 1}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteProfileInt(UserIniPath(), "engine", "EngineVersion", c.stored));
    TheAppSettings()->engineThreads = 3;
    GameRecord* game =
        CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(EngineVersionSetting(), c.version) << c.stored;
    EXPECT_EQ(EngineThreads(), c.threads) << c.stored;
    EXPECT_EQ(game->notationStyle, NotationStyle());
    DestroyGame(game);
  }
}

}  // namespace
}  // namespace qv
