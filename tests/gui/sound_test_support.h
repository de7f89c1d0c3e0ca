// What the sound tests share: the sound layer on the null output with a clock
// the test turns, PCM and WAV images of known length, a program folder with
// its ini files and the frame task lists. The voices' tests add the voice
// services on top (tests/shell/sound/voice_test_support.h).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/frame_tasks.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"
#include "gui/sound/sound_layer.h"
#include "gui/sound/sound_services.h"
#include "gui/sound/wav_files.h"
#include "gui/sound/wav_image.h"
#include "gui_temp_folder.h"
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
    auto output = std::make_unique<NullSoundOutput>([this] { return now; });
    null = output.get();
    ASSERT_EQ(SoundStartupWith(std::move(output)), kSoundModeDriver);
  }
  void TearDown() override {
    SoundShutdown();
    ResetFrameTasks();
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

  std::int64_t now = 1000;
  NullSoundOutput* null = nullptr;
};

}  // namespace qv
