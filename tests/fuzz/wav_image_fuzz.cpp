// A WAV image from outside (a clip of an archive, a sound file, a stream
// file) as the sound layer reads it into PCM, and as the voice stream
// appends it to a temporary WAV file: the first two bytes are the head and
// tail trims, the rest the image. The file's header must stay true.
#include <string>

#include "fuzz_entry.h"
#include "gui/sound/wav_files.h"
#include "gui/sound/wav_image.h"
#include "gui_fuzz_support.h"
#include "platform/native_path.h"

namespace {

const std::string& Folder() {
  static const std::string folder = qv::fuzz::ScratchFolder("wav_image");
  return folder;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::PcmBuffer pcm;
  std::string error;
  if (qv::ReadWavImage(data, size, pcm, &error)) {
    FuzzCheck(pcm.size() % 2 == 0 && pcm.size() <= (64u << 20));
  } else {
    FuzzCheck(pcm.empty() && !error.empty());
  }
  if (size < 2) return 0;
  const std::string path = Folder() + "/stream_1.wav";
  const int head = data[0] * 4;
  const int tail = data[1] * 4;
  const std::int64_t written = qv::AppendToWavFile(data + 2, size - 2, path, head, tail, true);
  if (written == 0) return 0;
  std::string file;
  FuzzCheck(qv::ReadWholeFile(path, file));
  FuzzCheck(static_cast<std::int64_t>(file.size()) == written && file.size() >= qv::kWavHeaderSize);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
  FuzzCheck(qv::ReadLe32(bytes + 4) == file.size() - 8);
  FuzzCheck(qv::ReadLe32(bytes + 40) == file.size() - qv::kWavHeaderSize);
  FuzzCheck(qv::ReadLe32(bytes + 40) <= size);
  return 0;
}
