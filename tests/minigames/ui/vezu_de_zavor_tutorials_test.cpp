// Our three Vezu De Zavor tutorials played through, as a player who follows
// every hint would: read by the room's reader, stepped by "Next" where a stage
// asks for no move, each hinted move handed to the rules. Every tutorial must
// end in the victory its target score promises, never in a stage without a
// move left to make.
#include <gtest/gtest.h>

#include <filesystem>

// The rules' fixture names its recording view as this binary's own
// recording_board.h does; renamed here so the two classes stay apart.
#define RecordingBoard RulesRecordingBoard
#include "../mini_game_fixture.h"
#undef RecordingBoard
#include "minigames/mini_game.h"
#include "minigames/tutorial_stages.h"
#include "minigames/ui/tutorial_reader.h"
#include "minigames/vezu_de_zavor.h"

namespace qv {
namespace {

class VezuDeZavorTutorials : public MiniGameTest {
 protected:
  void SetUp() override {
    MiniGameTest::SetUp();
    const std::filesystem::path folder = Path("Data/Minigames/tutorials");
    std::filesystem::create_directories(folder);
    for (const char* file : {"fmf01.xml", "fmf02.xml", "fmf03.xml"})
      std::filesystem::copy_file(
          std::filesystem::path(QV_SOURCE_DIR) / "data/Minigames/tutorials" / file, folder / file);
    TheMiniGameTutorialHooks().readDocument = ReadTutorialLevel;
    MiniGameRoomServices& room = TheMiniGameRoomServices();
    room.LoadTutorial = LoadMiniGameTutorial;
    room.ApplyStage = ApplyMiniGameStage;
    room.NextStage = NextStage;
  }
  void TearDown() override {
    TheMiniGameTutorialHooks() = MiniGameTutorialHooks{};
    MiniGameTest::TearDown();
  }
};

TEST_F(VezuDeZavorTutorials, FollowingEveryHintWinsEachTutorial) {
  StartGame(kMiniGameVezuDeZavor, true);
  for (int number = 1; number <= 3; ++number) {
    SCOPED_TRACE(number);
    const VezuDeZavor& g = TheVezuDeZavor();
    ASSERT_TRUE(g.isTutorial);
    ASSERT_EQ(g.level, number);
    ASSERT_GT(TutorialStageCount(g.tutorial), 0);
    EXPECT_TRUE(messages.empty());
    dialogs.clear();
    for (int step = 0; step < 40 && dialogs.empty(); ++step) {
      MiniGameTutorial& tutorial = TheVezuDeZavor().tutorial;
      if (tutorial.HintSquare == 255) {
        // "Next" on a stage past the last would leave the player stuck.
        ASSERT_LT(tutorial.Stage + 1, TutorialStageCount(tutorial))
            << "no move left, score " << g.score << " of " << g.targetScore;
        NextStage(tutorial, game->board);
        continue;
      }
      MoveRecord move;
      move.from = tutorial.HighlightSquare;
      move.to = tutorial.HintSquare;
      const int made = g.movesMade;
      Services().MiniGameHandleMove(game, move);
      ASSERT_EQ(g.movesMade, made + 1) << "the hinted move was refused";
      WaitIdle();
      Tick();
    }
    EXPECT_EQ(dialogs, std::vector<int>{kMiniGameVezuDeZavor * 10 + kMiniGameVictory});
    EXPECT_GE(g.score, g.targetScore);
    EXPECT_LE(g.movesMade, g.moveLimit);
    // The victory window's "Next Level": the next tutorial, after the third
    // the stored level.
    ASSERT_TRUE(MiniGameNextLevel(kMiniGameVezuDeZavor));
  }
  EXPECT_FALSE(TheVezuDeZavor().isTutorial);
  EXPECT_EQ(TheVezuDeZavor().level, 1);
}

}  // namespace
}  // namespace qv
