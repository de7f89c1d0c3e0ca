// Voice streams: the walk of a script group by group, the time line of its
// commands, where the clips come from (and which names are never looked up),
// what a missing clip costs, and what becomes of a voice nobody can play.
#include "shell/sound/voice_streams.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../../gui/qt_test_app.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "gui/sound/sound_services.h"
#include "voice_test_support.h"

namespace qv {
namespace {

class VoiceStreamTest : public SoundGameTest {
 protected:
  // Walks the script to its end (the player not started) and answers the
  // commands as "text@time".
  std::vector<std::string> TimeLine(int slot, const std::string& script,
                                    const std::string& folder = {}) {
    request = PlayVoiceUngated(slot, script, folder);
    EXPECT_NE(request, nullptr);
    std::vector<std::string> out;
    if (request == nullptr) return out;
    int steps = 0;
    while (BuildVoiceStream(request) == 0 && ++steps < 100) {
    }
    for (const VoiceCommand& command : request->stream->commands)
      out.push_back(command.text + "@" + std::to_string(command.timeMs));
    return out;
  }
  bool FileThere(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  VoiceRequest* request = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(VoiceStreamTest, CommandsAreTimedByTheAudioInFrontOfThemAndTheDelaysSince) {
  PutSlot(7, "Data/TData/moves", {RawClip("hello", 2000), RawClip("hi", 200)});
  EXPECT_EQ(TimeLine(7, "{D:500}{S:e2e4}{W:hello}{D:1000}{S:e7e5}"),
            (Lines{"D:500@0", "S:e2e4@500", "D:1000@2000", "S:e7e5@3000"}));
  EXPECT_TRUE(request->stream->hasAudio);
  // The queue holds the clip; the voice's length is that of its commands.
  EXPECT_EQ(request->stream->sound->clips.size(), 1u);
  EXPECT_EQ(request->LastCommandMs(), 3000);
  StopVoice();

  struct Case {
    const char* script;
    Lines commands;
  } cases[] = {
      // A clip group goes on with a command after the name.
      {"{W:hello:X}{S:a}", {":X@2000", "S:a@2000"}},
      // "{Wname}" is no clip: the rest of its group is skipped, no time.
      {"{Whello}{S:a}", {"S:a@0"}},
      {"{Z:hi}{w:hi}{S:a}", {"S:a@400"}},
      {"text only, no group", {}},
      {"{Q:{B:x}{C:y}}{d:250}{S:b}", {"Q:{B:x}{C:y}@0", "d:250@0", "S:b@250"}},
      {"{D:-40}{S:c}", {"D:-40@0", "S:c@0"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeLine(7, c.script), c.commands) << c.script;
    StopVoice();
  }
}

TEST_F(VoiceStreamTest, WithoutClipLoadingTheDelaysStillCount) {
  PutSlot(7, "Data/TData/moves", {RawClip("hello", 2000)});
  WriteProfileString(UserIniPath(), "debug", "DoIVAAudio", "0");
  EXPECT_EQ(TimeLine(7, "{D:500}{S:e2e4}{W:hello}{D:1000}{S:e7e5}"),
            (Lines{"D:500@0", "S:e2e4@500", "D:1000@500", "S:e7e5@1500"}));
  EXPECT_FALSE(request->stream->hasAudio);
  EXPECT_TRUE(request->stream->sound->clips.empty());
}

TEST_F(VoiceStreamTest, AMissingClipIsTimedAsTheFillerOrDroppedWithItsSlot) {
  PutSlot(7, "Data/TData/moves", {RawClip("hello", 2000)});
  Write("buzz.raw", AsText(TonePcm(300)));
  EXPECT_EQ(TimeLine(7, "{W:nobody}{S:a}"), (Lines{"S:a@300"}));
  EXPECT_EQ(request->stream->sound->clips.size(), 1u);
  StopVoice();
  // Without the filler the clip costs nothing.
  ::unlink(Path("buzz.raw").c_str());
  EXPECT_EQ(TimeLine(7, "{W:nobody}{S:a}"), (Lines{"S:a@0"}));
  StopVoice();
  // Without an open slot (a clip folder) the clip and the rest of its group
  // are dropped.
  MakeFolder("clips");
  EXPECT_EQ(TimeLine(7, "{W:nobody:X}{S:a}", Path("clips")), (Lines{"S:a@0"}));
}

TEST_F(VoiceStreamTest, ClipNamesNeverLeaveTheirFolder) {
  MakeFolder("clips/sub");
  Write("clips/sub/deep.wav", AsText(WavOf(TonePcm(1000))));
  Write("secret.wav", AsText(WavOf(TonePcm(1000))));
  Write("clips/Fine.wav", AsText(WavOf(TonePcm(500))));
  const std::string folder = Path("clips");
  for (const char* name : {"sub/deep", "sub\\deep", "../secret", "..", "/etc/passwd"}) {
    EXPECT_EQ(TimeLine(0, std::string("{W:") + name + "}{S:a}", folder), (Lines{"S:a@0"})) << name;
    StopVoice();
  }
  // A plain name is found, and its path keeps its letter case.
  EXPECT_EQ(TimeLine(0, "{W:Fine}{S:a}", folder), (Lines{"S:a@500"}));
  EXPECT_EQ(request->stream->slot, kFolderSlot);
}

TEST_F(VoiceStreamTest, AVoiceOutsideTheMovesArchiveIsWrittenToTheCacheFolder) {
  PutSlot(6, "Data/TData/nla", {RawClip("advice1", 400), RawClip("advice2", 600)});
  request = PlayVoice(6, "{W:advice1}{S:a}{W:advice2}");
  ASSERT_NE(request, nullptr);
  const std::string file = request->stream->streamPath;
  EXPECT_EQ(file.rfind(Path("cache/stream_"), 0), 0u) << file;
  EXPECT_EQ(file.substr(file.size() - 4), ".wav");
  for (int group = 0; group < 4; ++group)
    Pass();
  ASSERT_TRUE(FileThere(file));
  struct stat st;
  ::stat(file.c_str(), &st);
  EXPECT_EQ(st.st_size, 44 + 2 * 22050);  // one second of PCM
  // The player plays the file and deletes it at its end.
  ASSERT_EQ(ActiveVoice(), request);
  EXPECT_EQ(VoiceState(request), kVoicePlaying);
  EXPECT_EQ(SoundStatus(request->stream->sound), kSoundPlaying);
  now += 999;
  Pass();
  EXPECT_EQ(ActiveVoice(), request);
  now += 1;
  Pass();
  EXPECT_EQ(ActiveVoice(), nullptr);
  EXPECT_FALSE(FileThere(file));
}

TEST_F(VoiceStreamTest, AVoiceNobodyCanPlayTellsItsOwnerAndLeavesNothing) {
  PutSlot(6, "Data/TData/nla", {RawClip("advice1", 400)});
  TheSoundServices().boardViewPresent = [] { return false; };
  std::vector<int> events;
  request = PlayVoiceWithCallback(
      6, "{W:advice1}{S:a}", [&events](int event, void*) { events.push_back(event); }, nullptr);
  ASSERT_NE(request, nullptr);
  const std::string file = request->stream->streamPath;
  RunVoice();
  EXPECT_EQ(events, std::vector<int>{1});
  EXPECT_FALSE(IsLiveVoiceRequest(request));
  EXPECT_FALSE(FileThere(file));
  EXPECT_EQ(ContinuousFrames(), 0);
}

TEST_F(VoiceStreamTest, UnbalancedBracesAndMissingArchivesStartNothing) {
  AnswerNextMessageBox(1);
  std::string shown;
  SetMessageBoxObserver([&shown](MessageBoxDialog& box) { shown = box.Text().toStdString(); });
  EXPECT_EQ(PlayVoice(7, "{S:a}}"), nullptr);
  SetMessageBoxObserver({});
  EXPECT_EQ(shown, "Annotation Filter: mismatched close brace.");
  // Voice tags need the slot's data file.
  EXPECT_EQ(PlayVoice(7, "{W:hello}"), nullptr);
  EXPECT_EQ(ActiveVoice(), nullptr);
  EXPECT_EQ(ContinuousFrames(), 0);
  // Without voice tags no archive is needed.
  EXPECT_NE(PlayVoice(7, "{S:a}"), nullptr);
}

TEST(VoiceScriptTextTest, BracesTagsAndTheFirstClip) {
  EXPECT_TRUE(BracesBalanced("a{b{c}d}e"));
  EXPECT_TRUE(BracesBalanced(""));
  EXPECT_FALSE(BracesBalanced("}{"));
  EXPECT_FALSE(BracesBalanced("{a"));
  EXPECT_TRUE(HasVoiceTags("x{L:1}"));
  EXPECT_FALSE(HasVoiceTags("x{w:1}"));
  std::string name;
  EXPECT_TRUE(FirstWaveTag("{S:a}{w:clip1}{W:clip2}", name));
  EXPECT_EQ(name, "clip1");
  EXPECT_TRUE(FirstWaveTag("{Wbare}", name));
  EXPECT_EQ(name, "bare");
  EXPECT_FALSE(FirstWaveTag("{S:a}", name));
  EXPECT_EQ(name, "");
}

}  // namespace
}  // namespace qv
