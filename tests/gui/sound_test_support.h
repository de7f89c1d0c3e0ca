// What the sound tests share: the sound layer on the null output with a clock
// the test turns, PCM and WAV images of known length, a program folder with
// its ini files, and the frame task pass the main loop would run.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/frame_tasks.h"
#include "game/game_record.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"
#include "gui/sound/sound_layer.h"
#include "gui/sound/sound_services.h"
#include "gui/sound/voice_requests.h"
#include "gui/sound/wav_files.h"
#include "gui/sound/wav_image.h"
#include "gui_temp_folder.h"
#include "lessons/lesson_script.h"
#include "platform/profile_ini.h"

namespace qv {

// PCM of the output format lasting ms, a tone so that no two samples repeat.
inline std::vector<std::uint8_t> TonePcm(int ms, int frequency = 440) {
  const int samples = ms * kOutputRate / 1000;
  std::vector<std::uint8_t> pcm(static_cast<std::size_t>(samples) * 2);
  for (int i = 0; i < samples; ++i) {
    const auto value =
        static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265 * frequency * i / kOutputRate));
    pcm[2 * i] = static_cast<std::uint8_t>(value & 0xFF);
    pcm[2 * i + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  }
  return pcm;
}

inline std::vector<std::uint8_t> WavOf(const std::vector<std::uint8_t>& pcm) {
  std::vector<std::uint8_t> image(kWavHeaderSize + pcm.size());
  WriteWavHeader(image.data(), static_cast<std::uint32_t>(pcm.size()));
  std::copy(pcm.begin(), pcm.end(), image.begin() + kWavHeaderSize);
  return image;
}

inline std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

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

// A program folder, the sound layer in mode 1 on the null output, and the
// frame task lists, all fresh for each test.
class SoundTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    MakeFolder("Data/TData");
    MakeFolder("Data/wav");
    MakeFolder("cache");
    ASSERT_EQ(CreateAppState(root_), 1);
    SetAppActive(1);
    WriteProfileString(GlobalIniPath(), "settings", "NoAudio", "0");
    CloseAllDataSlots();
    SetVoiceStreamFolder(Path("cache"));
    ResetFrameTasks();
    CreateFrameTaskList(0);
    CreateFrameTaskList(1);
    SetLessonScriptClock([this] { return now; });
    TheLessonScriptServices() = LessonScriptServices{};
    TheLessonScriptServices().board = [this](BoardView*) { return &scriptBoard; };
    auto output = std::make_unique<NullSoundOutput>([this] { return now; });
    null = output.get();
    ASSERT_EQ(SoundStartupWith(std::move(output)), kSoundModeDriver);
  }
  void TearDown() override {
    StopVoice();
    SoundShutdown();
    ResetFrameTasks();
    SetLessonScriptClock({});
    TheLessonScriptServices() = LessonScriptServices{};
    SetVoiceStreamFolder("");
    CloseAllDataSlots();
    FreeAppState();
    TempFolderTest::TearDown();
  }

  // The archive of a slot, packed from (name, bytes, type) items.
  void PutSlot(int slot, const std::string& base, const std::vector<DataArchiveItem>& items) {
    std::string idx, dat, error;
    ASSERT_TRUE(PackDataArchive(items, idx, dat, error)) << error;
    Write(base + ".idx", idx);
    Write(base + ".dat", dat);
    ASSERT_EQ(OpenDataSlot(base.c_str(), slot), 1);
  }
  static DataArchiveItem RawClip(const std::string& name, int ms) {
    DataArchiveItem item;
    item.name = name + ".raw";
    item.bytes = AsText(TonePcm(ms));
    return item;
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

  std::int64_t now = 1000;
  NullSoundOutput* null = nullptr;
  QuietScriptBoard scriptBoard;
};

// The sound layer with a current game on a board view: what a voice needs to
// be built and played.
class SoundGameTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    TheSoundServices() = SoundServices{};
    TheSoundServices().boardViewPresent = [] { return true; };

    game = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    ASSERT_NE(game, nullptr);
    RegisterGame(game, 1);
    SetCurrentGame(game);
  }
  void TearDown() override {
    SoundTest::TearDown();
    TheSoundServices() = SoundServices{};
    UnregisterGame(game);
    DestroyGame(game);
  }

  GameRecord* game = nullptr;
};

}  // namespace qv
