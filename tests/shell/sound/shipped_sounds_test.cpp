// The short sounds the build synthesises into the program folder: the event
// sounds, the low-time tick and the greeting in Data/Wav, and the loose filler
// clip buzz.raw. ffprobe is the outside judge of the WAV files; the 44-byte
// header is checked by hand as well, because the voice service appends to WAV
// files on the understanding that the header is exactly that long.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../gui/shipped_files.h"
#include "app/app_state.h"
#include "gui/data/data_slots.h"
#include "gui/sound/sound_layer.h"
#include "gui/sound/sound_services.h"
#include "shell/sound/event_sounds.h"
#include "support/private_pulse_audio.h"

namespace qv {
namespace {

// The files the sound services ask for by name: event sounds 0 to 14, then
// the clock's low-time tick and the greeting of a new player.
const char* const kSoundFiles[] = {
    "wmove.wav", "bmove.wav", "check.wav", "mate.wav", "capture.wav", "castle.wav", "promo.wav",
    "draw.wav", "bell.wav", "illegal.wav", "chattell.wav", "announce.wav", "gamechal.wav",
    "buddy.wav", "close.wav", "time4.wav", "MenuStart.wav",
    // The mini-games'.
    "CR_Connection1.wav", "CR_Connection4.wav", "Fork.wav", "BonusFork.wav", "Bonus2Fork.wav",
    "GameOverWithSuccess.wav", "GameOverWithFailure.wav", "MineDefused.wav", "MineExploding.wav",
    "PieceCaptured.wav", "TailLoss.wav", "HeadLoss.wav", "OwnTail.wav"};

std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + i])) << (8 * i);
  return v;
}

// Starts ffprobe on a file; FfprobeFields reads its view of the file as
// key=value pairs (stream and format fields). The probes of all files run at
// once: each spends most of its time starting up.
FILE* StartFfprobe(const std::string& path) {
  const std::string command =
      "ffprobe -v error -show_entries "
      "stream=codec_name,sample_rate,channels,bits_per_sample:format=format_name,duration "
      "-of default=noprint_wrappers=1 '" +
      path + "' 2>&1";
  return ::popen(command.c_str(), "r");
}

std::map<std::string, std::string> FfprobeFields(FILE* pipe) {
  std::map<std::string, std::string> fields;
  if (pipe == nullptr) return {{"error", "ffprobe did not start"}};
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    text += buffer;
  const int status = ::pclose(pipe);
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (status != 0) fields["error"] = text;
  return fields;
}

TEST(ShippedSounds, EveryFileIsA22050HzMono16BitWavThatFfprobeReads) {
  std::vector<FILE*> pipes;
  for (const char* name : kSoundFiles)
    pipes.push_back(StartFfprobe(kProgram + "/Data/Wav/" + name));
  std::vector<std::map<std::string, std::string>> probes;
  for (FILE* pipe : pipes)
    probes.push_back(FfprobeFields(pipe));

  for (std::size_t i = 0; i < probes.size(); ++i) {
    const char* name = kSoundFiles[i];
    SCOPED_TRACE(name);
    const std::map<std::string, std::string>& probe = probes[i];
    const std::string path = kProgram + "/Data/Wav/" + name;
    const std::string b = ReadAll(path);
    ASSERT_GT(b.size(), 44u) << path;

    ASSERT_EQ(probe.count("error"), 0u) << probe.at("error") << "(is ffmpeg installed?)";
    EXPECT_EQ(probe.at("format_name"), "wav");
    EXPECT_EQ(probe.at("codec_name"), "pcm_s16le");
    EXPECT_EQ(probe.at("sample_rate"), "22050");
    EXPECT_EQ(probe.at("channels"), "1");
    EXPECT_EQ(probe.at("bits_per_sample"), "16");
    // Short sounds: a move or a notice must not hold up the next one.
    const double seconds = std::stod(probe.at("duration"));
    EXPECT_GE(seconds, 0.05);
    EXPECT_LE(seconds, 1.5);

    // The header is the program's own 44 bytes, with nothing between "fmt "
    // and "data", and its sizes agree with the file.
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le(b, 16, 4), 16u);
    EXPECT_EQ(Le(b, 20, 2), 1u);  // PCM
    EXPECT_EQ(Le(b, 22, 2), 1u);
    EXPECT_EQ(Le(b, 24, 4), 22050u);
    EXPECT_EQ(Le(b, 28, 4), 44100u);
    EXPECT_EQ(Le(b, 32, 2), 2u);
    EXPECT_EQ(Le(b, 34, 2), 16u);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(Le(b, 40, 4), b.size() - 44);
  }
}

TEST(ShippedSounds, EachSoundIsAudibleAndDiffersFromEveryOther) {
  std::map<std::string, std::string> owners;  // PCM -> file
  for (const char* name : kSoundFiles) {
    SCOPED_TRACE(name);
    const std::string file = ReadAll(kProgram + "/Data/Wav/" + name);
    ASSERT_GT(file.size(), 44u);
    const std::string pcm = file.substr(44);
    const SoundExtent sound = MeasureSound(PcmSamples(pcm), 22050);
    EXPECT_GE(sound.loudMs, 30);
    // Loud enough to hear, short of clipping.
    EXPECT_GE(sound.peak, 8000);
    EXPECT_LT(sound.peak, 32767);
    const auto [it, added] = owners.emplace(pcm, name);
    EXPECT_TRUE(added) << "same sound as " << it->second;
  }
}

// A missing voice clip is replaced by the filler, looked for beside the
// program first: it has to be found there the way the voice service asks.
TEST(ShippedSounds, TheFillerClipIsLooseRawPcmBesideTheProgram) {
  ASSERT_EQ(CreateAppState(kProgram), 1);
  std::vector<std::uint8_t> data;
  std::uint32_t type = 0, length = 0;
  const int found = LoadDataItem("buzz.raw", 0, data, &type, nullptr, &length);
  FreeAppState();
  ASSERT_EQ(found, 1);
  EXPECT_EQ(type, TypeCode("0000"));
  EXPECT_EQ(length, data.size());
  EXPECT_EQ(data.size() % 2, 0u);
  const SoundExtent sound = MeasureSound(PcmSamples(std::string(data.begin(), data.end())), 22050);
  EXPECT_GE(sound.loudMs, 200);
  EXPECT_LE(data.size(), 22050u * 2);  // at most a second
}

// The sound services find every shipped sound by the name and folder they ask
// for: each event's own file (no scheme written yet, and then through the
// scheme start-up writes) and the low-time tick. The null output plays only
// what reads as a WAV file.
TEST(ShippedSounds, EveryEventSoundAndTheTickAreFoundWhereTheServicesLook) {
  char folder[] = "/tmp/qv-scheme-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string scheme = std::string(folder) + "/registry.ini";
  ASSERT_EQ(CreateAppState(kProgram), 1);
  SetSoundSchemeFile(scheme);
  TheSoundServices() = SoundServices{};
  TheSoundServices().boardViewPresent = [] { return true; };
  // Each look at the clock is a minute later: no sound is still playing when
  // the next starts, so none is refused for the count of effects.
  std::int64_t now = 0;
  auto output = std::make_unique<NullSoundOutput>([&now] { return now += 60000; });
  const NullSoundOutput* null = output.get();
  ASSERT_EQ(SoundStartupWith(std::move(output)), kSoundModeDriver);

  for (bool written : {false, true}) {
    SCOPED_TRACE(written ? "through the scheme" : "the default files");
    if (written) RegisterSoundScheme();
    for (int event = 0; event < kEventSoundCount; ++event) {
      SCOPED_TRACE(EventSoundOf(event).name);
      const std::size_t before = null->EffectsPlayed().size();
      EXPECT_EQ(PlayEventSound(event), 1);
      ASSERT_EQ(null->EffectsPlayed().size(), before + 1);
      EXPECT_EQ(null->EffectsPlayed().back(), kProgram + "/Data/Wav/" + EventSoundOf(event).file);
    }
  }
  PlayLowTimeWarning();
  ASSERT_FALSE(null->EffectsPlayed().empty());
  EXPECT_EQ(null->EffectsPlayed().back(), kProgram + "/Data/Wav/time4.wav");

  SoundShutdown();
  TheSoundServices() = SoundServices{};
  SetSoundSchemeFile("");
  FreeAppState();
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}

}  // namespace
}  // namespace qv
