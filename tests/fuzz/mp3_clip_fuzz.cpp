// An MP3 clip of a voice archive or a clip folder as the voice walk appends
// it to its stream file: our check for a frame header near the start (after
// an ID3 tag), then Qt Multimedia's decoder (the FFmpeg backend, no sound
// device needed) on the main thread, then the decoded PCM trimmed into the
// file. Inputs are cut to 16 KB: a clip of the program lasts seconds, and the
// decoder's time, not its input, bounds a run. The file's header stays true.
#include <QCoreApplication>

#include <algorithm>
#include <memory>
#include <string>

#include "fuzz_entry.h"
#include "gui/sound/mp3_decoder.h"
#include "gui/sound/sound_layer.h"
#include "gui/sound/sound_output.h"
#include "gui/sound/wav_files.h"
#include "gui/sound/wav_image.h"
#include "gui_fuzz_support.h"
#include "platform/native_path.h"

namespace {

constexpr std::size_t kMaxClipBytes = 16384;

// The application the decoder needs and the sound layer on the null output.
const std::string& Folder() {
  static const std::string folder = [] {
    static int argc = 1;
    static char name[] = "qv_fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    FuzzCheck(qv::SoundStartupWith(std::make_unique<qv::NullSoundOutput>(
                  [] { return std::int64_t{1000}; })) == qv::kSoundModeDriver);
    return qv::fuzz::ScratchFolder("mp3_clip");
  }();
  return folder;
}

}  // namespace

// Qt's FFmpeg decoder leaves a small option dictionary of FFmpeg's behind
// for some damaged streams; not ours to report (the decoder object itself is
// gone with each call). The replay program has its own list for every entry
// (replay_main.cpp).
#ifndef FuzzOne
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libavutil.so\n";
}
#endif

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string path = Folder() + "/stream_1.wav";
  size = std::min(size, kMaxClipBytes);
  qv::fuzz::RemoveFile(path);
  int rate = 0;
  const std::int64_t length = qv::AppendMp3ToWavFile(data, size, path, &rate);
  std::string file;
  if (!qv::ReadWholeFile(path, file)) {
    FuzzCheck(length == 0);
    return 0;
  }
  // The length told is the image's less the trims as asked; the file's cuts
  // are raised to whole samples, a byte more each at most.
  FuzzCheck(rate > 0 && length <= static_cast<std::int64_t>(file.size()) + 2);
  FuzzCheck(file.size() >= qv::kWavHeaderSize);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  FuzzCheck(qv::ReadLe32(bytes + 4) == file.size() - 8);
  FuzzCheck(qv::ReadLe32(bytes + 40) == file.size() - qv::kWavHeaderSize);
  FuzzCheck(qv::ReadLe32(bytes + 24) == static_cast<std::uint32_t>(rate));
  return 0;
}
