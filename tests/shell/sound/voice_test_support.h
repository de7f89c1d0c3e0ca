// What the voices' tests share: the sound tests' fixture (tests/gui) with the
// lesson-script player on a quiet board and a clock the test turns, the main
// loop's frame task pass with its deferred voice stop, and a current game on
// a board view for the voices that need one.
#pragma once

#include <gtest/gtest.h>

#include "../../gui/sound_test_support.h"
#include "game/game_record.h"
#include "lessons/lesson_script.h"
#include "shell/sound/voice_requests.h"

namespace qv {

// A board the script's commands change nothing on.
class QuietScriptBoard : public ScriptBoard {
 public:
  BoardView* View() const override { return nullptr; }
  bool ScriptLocked() const override { return false; }
  bool BlackOnBottom() const override { return false; }
  void Flip() override {}
  int PieceAt(int) const override { return 255; }
  void SetPiece(int, int) override {}
  void RemovePiece(int) override {}
  void MovePiece(int, int, int, bool, bool) override {}
  int GhostAt(int) const override { return 255; }
  void SetGhost(int, int) override {}
  void RemoveGhost(int) override {}
  void RemoveAllGhosts() override {}
  std::uint32_t HighlightAt(int) const override { return 0; }
  void SetHighlight(int, std::uint32_t) override {}
  void ClearHighlights() override {}
  void AddArrowFromCode(const std::string&) override {}
  void RemoveArrow(int, int) override {}
  void ClearArrows() override {}
  void SetPosition(const Board88&, int) override {}
  void ShowLastMove(const MoveRecord*, int) override {}
  bool IsActive() const override { return true; }
  void Refresh() override {}
  void SetInputLock(bool) override {}
};

// The sound tests' fixture with the lesson-script services a voice plays
// through; every voice is stopped at the end.
class VoiceTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    SetLessonScriptClock([this] { return now; });
    TheLessonScriptServices() = LessonScriptServices{};
    TheLessonScriptServices().board = [this](BoardView*) { return &scriptBoard; };
  }
  void TearDown() override {
    StopVoice();
    SetLessonScriptClock({});
    TheLessonScriptServices() = LessonScriptServices{};
    SoundTest::TearDown();
  }

  // One pass of the main loop's frame tasks, then its deferred voice stop.
  void Pass() {
    RunFrameTaskPass();
    CarryOutVoiceStop();
  }
  // Passes until no voice builds or plays (at most n).
  void RunVoice(int n = 200) {
    for (int i = 0; i < n && ActiveVoice() != nullptr; ++i)
      Pass();
  }

  QuietScriptBoard scriptBoard;
};

// The sound layer with a current game on a board view: what a voice needs to
// be built and played.
class SoundGameTest : public VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    TheSoundServices() = SoundServices{};
    TheSoundServices().boardViewPresent = [] { return true; };

    game = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_NE(game, nullptr);
    RegisterGame(game, 1);
    SetCurrentGame(game);
  }
  void TearDown() override {
    VoiceTest::TearDown();
    TheSoundServices() = SoundServices{};
    UnregisterGame(game);
    DestroyGame(game);
  }

  GameRecord* game = nullptr;
};

}  // namespace qv
