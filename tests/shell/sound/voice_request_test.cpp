// Voice requests: one voice at a time, stops asked for during the frame task
// pass carried out after it (a full stop never lost), pause, skip and the
// state word, and requests that do not start.
#include "shell/sound/voice_requests.h"

#include <gtest/gtest.h>

#include "../../gui/qt_test_app.h"
#include "game/game_record.h"
#include "gui/sound/sound_services.h"
#include "voice_test_support.h"

namespace qv {
namespace {

class VoiceRequestTest : public SoundGameTest {
 protected:
  void SetUp() override {
    SoundGameTest::SetUp();
    PutSlot(7, "Data/TData/moves", {RawClip("e2", 400), RawClip("e4", 400)});
  }

  // A voice that has been built and plays (two clips, 800 ms).
  VoiceRequest* Playing() {
    VoiceRequest* request = PlayVoiceUngated(7, "{W:e2}{W:e4}", "");
    for (int i = 0; i < 3; ++i)
      Pass();
    EXPECT_NE(request->player, nullptr);
    return request;
  }
  // A task that runs the given calls during the next pass: in list 1 after
  // the player, or in list 0 before it.
  void DuringThePass(std::function<void()> calls, int list = 1) {
    FrameTask task;
    task.kind = 99;
    task.step = [calls](void*) {
      calls();
      return 1;
    };
    AddFrameTask(list, task);
  }
};

TEST_F(VoiceRequestTest, AStopDuringThePassWaitsForItsEnd) {
  VoiceRequest* voice = Playing();
  ASSERT_EQ(ActiveVoice(), voice);
  int answer = -1;
  DuringThePass([&] { answer = StopVoice(); });
  RunFrameTaskPass();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(ActiveVoice(), voice);  // nothing freed under the pass
  CarryOutVoiceStop();
  EXPECT_EQ(ActiveVoice(), nullptr);
  EXPECT_FALSE(IsLiveVoiceRequest(voice));
}

TEST_F(VoiceRequestTest, OnlyTheLastMildStopOfAPassIsCarriedOutAndAFullStopWins) {
  // Two requests in one pass: the second one is carried out.
  VoiceRequest* voice = Playing();
  DuringThePass([&] {
    RequestVoiceStop(nullptr);
    RequestVoiceStop(voice);
  });
  RunFrameTaskPass();
  EXPECT_EQ(ActiveVoice(), voice);
  CarryOutVoiceStop();
  Pass();  // the player ends at its next step
  EXPECT_EQ(ActiveVoice(), nullptr);

  // A full stop followed by a milder request in the same pass stays a full stop.
  voice = Playing();
  DuringThePass([&] {
    StopVoice();
    RequestVoiceStop(nullptr);
  });
  RunFrameTaskPass();
  CarryOutVoiceStop();
  EXPECT_EQ(ActiveVoice(), nullptr);
  EXPECT_FALSE(IsLiveVoiceRequest(voice));

  // A stop recorded for a voice that then ends in the same pass is dropped:
  // the request is gone and nothing is touched.
  voice = Playing();
  DuringThePass([&] { RequestVoiceStop(voice); }, 0);
  now += 800;  // the voice ends in this very pass, after the stop was recorded
  RunFrameTaskPass();
  EXPECT_FALSE(IsLiveVoiceRequest(voice));
  CarryOutVoiceStop();
  VoiceRequest* next = PlayVoiceUngated(7, "{W:e2}", "");
  EXPECT_TRUE(IsLiveVoiceRequest(next));
  EXPECT_FALSE(next->stream->stop);
}

TEST_F(VoiceRequestTest, PauseHoldsTheVoiceAndSkipEndsIt) {
  VoiceRequest* building = PlayVoiceUngated(7, "{W:e2}{W:e4}", "");
  // Still building: the bit is set, nothing to pause yet.
  EXPECT_EQ(PauseVoice(building), 0);
  EXPECT_EQ(VoiceState(building), kVoicePaused);
  EXPECT_EQ(SkipVoice(building), 0);
  EXPECT_EQ(VoiceState(building), kVoicePaused);
  for (int i = 0; i < 3; ++i)
    Pass();
  EXPECT_EQ(VoiceState(building), kVoicePlaying);  // the player sets the whole word

  now += 300;
  EXPECT_EQ(PauseVoice(building), 1);
  EXPECT_EQ(SoundStatus(building->stream->sound), kSoundStopped);
  now += 10000;
  Pass();
  EXPECT_EQ(ActiveVoice(), building);
  EXPECT_EQ(ResumeVoice(building), 1);
  EXPECT_EQ(VoiceState(building), kVoicePlaying);
  now += 499;
  Pass();
  EXPECT_EQ(ActiveVoice(), building);
  EXPECT_EQ(SkipVoice(building), 1);
  EXPECT_EQ(VoiceState(building), kVoiceSkipping);
  Pass();
  EXPECT_EQ(ActiveVoice(), nullptr);
  // A request that is gone answers nothing.
  EXPECT_EQ(VoiceState(building), 0);
  EXPECT_EQ(PauseVoice(building), 0);
  EXPECT_EQ(PauseVoice(nullptr), 0);
}

TEST_F(VoiceRequestTest, WhatEachStartCallAcceptsAndWhatItAnswers) {
  // Ungated: an empty script still makes a voice (which ends at once).
  VoiceRequest* empty = PlayVoiceUngated(7, "", "");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(VoiceState(empty), 0);
  EXPECT_FALSE(empty->stream->lockBoardInput);
  RunVoice();
  EXPECT_EQ(ActiveVoice(), nullptr);
  // PlayVoice: nothing for an empty script, but the active voice is asked to stop.
  VoiceRequest* voice = Playing();
  EXPECT_EQ(PlayVoice(7, ""), nullptr);
  Pass();
  EXPECT_FALSE(IsLiveVoiceRequest(voice));
  VoiceRequest* locked = PlayVoice(7, "{S:a}");
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(VoiceState(locked), kVoiceCreated);
  EXPECT_TRUE(locked->stream->lockBoardInput);
  StopVoice();
  // "DoIVA" 0: no voice and no stop.
  voice = Playing();
  WriteProfileString(UserIniPath(), "debug", "DoIVA", "0");
  EXPECT_EQ(PlayVoice(7, "{W:e2}"), nullptr);
  EXPECT_FALSE(voice->player == nullptr);
  EXPECT_EQ(ActiveVoice(), voice);
  StopVoice();
  // A start that fails gives null and leaves nothing behind.
  EXPECT_EQ(PlayVoiceWithCallback(
                6, "{W:x}", [](int, void*) {}, nullptr),
            nullptr);
  EXPECT_EQ(ActiveVoice(), nullptr);
  EXPECT_EQ(ContinuousFrames(), 0);
}

TEST_F(VoiceRequestTest, TheOwnerHearsTheStartAndTheEndOnce) {
  std::vector<int> events;
  VoiceRequest* voice = PlayVoiceWithCallback(
      7, "{W:e2}{S:a}", [&events](int event, void*) { events.push_back(event); }, nullptr);
  ASSERT_NE(voice, nullptr);
  for (int i = 0; i < 3; ++i)
    Pass();
  EXPECT_EQ(events, std::vector<int>{0});
  StopVoice();
  EXPECT_EQ(events, (std::vector<int>{0, 1}));
  // Stopped while it builds: 1 once, no 0.
  events.clear();
  voice = PlayVoiceWithCallback(
      7, "{W:e2}{W:e4}", [&events](int event, void*) { events.push_back(event); }, nullptr);
  Pass();
  EXPECT_EQ(StopVoice(), 1);
  EXPECT_EQ(events, std::vector<int>{1});
  EXPECT_EQ(StopVoice(), 0);
  EXPECT_EQ(ContinuousFrames(), 0);
}

TEST_F(VoiceRequestTest, ASilentVoiceLastsUntilItsLastCommand) {
  WriteProfileString(GlobalIniPath(), "settings", "NoAudio", "1");
  VoiceRequest* voice = PlayVoiceUngated(7, "{W:e2}{S:a}{D:300}{S:b}", "");
  for (int i = 0; i < 5; ++i)
    Pass();
  ASSERT_EQ(ActiveVoice(), voice);
  EXPECT_EQ(voice->LastCommandMs(), 700);
  EXPECT_TRUE(voice->stream->sound->clips.empty());  // nothing queued with the sound off
  now += 699;
  Pass();
  EXPECT_EQ(ActiveVoice(), voice);
  now += 1;
  // The commands due by now run one per pass, and then the script ends.
  RunVoice(5);
  EXPECT_EQ(ActiveVoice(), nullptr);
}

}  // namespace
}  // namespace qv
