/*
 * Grows WAV files on disk clip by clip. An append reads the header already in the file, enlarges
 * its two size fields and writes the new PCM at the old end; an empty or new file gets a header
 * first. An MP3 clip is decoded to a WAV image in memory and then takes the same path with its
 * ends trimmed. The remaining functions choose the folder of these files and delete the stream
 * files left in it.
 */
#include "gui/sound/wav_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "gui/sound/mp3_decoder.h"
#include "gui/sound/sound_layer.h"
#include "gui/sound/wav_image.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build), as the voice streams
// that write into the folder.
std::string& FolderOverride() {
  QV_ASSERT_GUI_THREAD();
  static std::string folder;
  return folder;
}

// Writes all of it at the offset; false on any short write.
bool WriteAt(int fd, const std::uint8_t* bytes, std::size_t size, off_t offset) {
  // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. A size of 0
  // succeeds without a call, which lets a fully trimmed clip pass.
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, bytes, size, offset);
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

// A read of 0 bytes means the end of the file, so a range that reaches past it fails instead of
// leaving part of the buffer unset.
bool ReadAt(int fd, std::uint8_t* bytes, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, bytes, size, offset);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

// 3 becomes 4, so a cut never splits a 16-bit sample. Negative trims become 0, which keeps the
// later cast to an unsigned size from turning them into huge ones.
int EvenUp(int bytes) {
  if (bytes <= 0) return 0;
  return bytes + (bytes & 1);
}

// The length check keeps prefix and suffix from overlapping. The constants are lower case, so
// folding the name's letters alone is enough.
bool IsStreamFileName(std::string_view name) {
  constexpr std::string_view kPrefix = "stream_";
  constexpr std::string_view kSuffix = ".wav";
  if (name.size() < kPrefix.size() + kSuffix.size()) return false;
  auto same = [](std::string_view a, std::string_view b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
  };
  return same(name.substr(0, kPrefix.size()), kPrefix) &&
         same(name.substr(name.size() - kSuffix.size()), kSuffix);
}

}  // namespace

std::int64_t AppendToWavFile(const std::uint8_t* data, std::size_t length, const std::string& path,
                             int head, int tail, bool create) {
  head = EvenUp(head);
  tail = EvenUp(tail);
  if (data == nullptr || length == 0 || path.empty()) return 0;
  const bool image = IsWavImage(data, length);
  const std::uint8_t* pcm = data;
  std::size_t pcmLength = length;
  if (image) {
    pcm = data + std::min(length, kWavHeaderSize);
    pcmLength = length - std::min(length, kWavHeaderSize);
  }
  // Trims longer than the PCM leave nothing to append, never a negative count.
  const std::size_t cutHead = std::min(pcmLength, static_cast<std::size_t>(head));
  // With 100 PCM bytes, head 80 and tail 40, the head takes 80, the tail can take just the 20
  // left, and count is 0.
  const std::size_t count =
      pcmLength - cutHead - std::min(pcmLength - cutHead, static_cast<std::size_t>(tail));

  // Opened for reading too, because the old header is read back before it is rewritten. Truncating
  // leaves length 0, which leads to the branch that writes a fresh header.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (create ? O_TRUNC : 0), 0644);
  if (fd < 0) return 0;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return 0;
  }
  const auto fileLength = static_cast<std::int64_t>(st.st_size);
  std::uint8_t header[kWavHeaderSize];
  bool ok = true;
  if (fileLength > 0) {
    // A file that does not start with a WAV header is left as it is.
    if (fileLength < static_cast<std::int64_t>(kWavHeaderSize) ||
        !ReadAt(fd, header, kWavHeaderSize, 0) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 36, "data", 4) != 0) {
      ::close(fd);
      return 0;
    }
    const std::int64_t newLength = fileLength + static_cast<std::int64_t>(count);
    // The header's sizes are 32-bit fields. The check comes before the first write, so a refused
    // append leaves the file as it was.
    if (newLength > 0xFFFFFFFFll) {
      ::close(fd);
      return 0;
    }
    // Appending 200 bytes to a 1044-byte file whose data size is 1000 gives data size 1200 and
    // RIFF size 1244 - 8 = 1236.
    WriteLe32(header + 40, ReadLe32(header + 40) + static_cast<std::uint32_t>(count));
    WriteLe32(header + 4, static_cast<std::uint32_t>(newLength - 8));
    ok = WriteAt(fd, header, kWavHeaderSize, 0) &&
         WriteAt(fd, pcm + cutHead, count, static_cast<off_t>(fileLength));
  } else {
    if (count > 0xFFFFFFFFu - kWavHeaderSize) {
      ::close(fd);
      return 0;
    }
    // The image's own header when it is one of ours in shape, else the
    // header of the output format.
    if (image && length >= kWavHeaderSize && std::memcmp(data + 8, "WAVEfmt ", 8) == 0 &&
        std::memcmp(data + 36, "data", 4) == 0)
      std::memcpy(header, data, kWavHeaderSize);
    else
      WriteWavHeader(header, 0);
    // A copied header still carries the clip's own sizes, which include the trimmed bytes, so both
    // are overwritten.
    WriteLe32(header + 40, static_cast<std::uint32_t>(count));
    WriteLe32(header + 4, static_cast<std::uint32_t>(count + 36));
    ok = WriteAt(fd, header, kWavHeaderSize, 0) &&
         WriteAt(fd, pcm + cutHead, count, static_cast<off_t>(kWavHeaderSize));
  }
  std::int64_t size = 0;
  if (::fstat(fd, &st) == 0) size = static_cast<std::int64_t>(st.st_size);
  ::close(fd);
  return ok ? size : size;
}

std::int64_t AppendPcmToWavFile(const std::uint8_t* data, std::size_t length,
                                const std::string& path) {
  return AppendToWavFile(data, length, path, 0, 0, false);
}

bool DecodeMp3(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& image) {
  image.clear();
  PcmBuffer pcm;
  if (!DecodeMp3ToPcm(data, length, pcm)) return false;
  image.resize(kWavHeaderSize + pcm.size());
  WriteWavHeader(image.data(), static_cast<std::uint32_t>(pcm.size()));
  std::copy(pcm.begin(), pcm.end(), image.begin() + kWavHeaderSize);
  return true;
}

std::int64_t AppendMp3ToWavFile(const std::uint8_t* data, std::size_t length,
                                const std::string& path, int* rate) {
  // Tested before decoding, so that -1 tells a wrong mode apart from a clip that failed, which
  // gives 0.
  if (SoundMode() != kSoundModeDriver) return -1;
  std::vector<std::uint8_t> image;
  if (!DecodeMp3(data, length, image)) return 0;
  // Offset 24 holds the sample rate. At 22050 Hz the trims come to 2205 and 1543 bytes, which the
  // append raises to 2206 and 1544.
  const auto decodedRate = static_cast<std::int64_t>(ReadLe32(image.data() + 24));
  const auto head = static_cast<int>(2 * decodedRate * 50 / 1000);
  const auto tail = static_cast<int>(2 * decodedRate * 35 / 1000);
  if (AppendToWavFile(image.data(), image.size(), path, head, tail, false) == 0) return 0;
  if (rate != nullptr) *rate = static_cast<int>(decodedRate);
  return static_cast<std::int64_t>(image.size()) - head - tail;
}

std::string VoiceStreamFolder() {
  if (!FolderOverride().empty()) return FolderOverride();
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (folder.isEmpty()) return {};
  QDir().mkpath(folder);
  return folder.toStdString();
}

// An empty folder brings back the cache folder.
void SetVoiceStreamFolder(const std::string& folder) {
  FolderOverride() = folder;
}

int DeleteStreamFiles(const std::string& folder) {
  if (folder.empty()) return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  // The names are copied first and the files deleted after the scan, so the directory does not
  // change while it is being read.
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.empty() && name.front() != '.' && IsStreamFileName(name)) names.emplace_back(name);
  }
  ::closedir(dir);
  int deleted = 0;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link is left alone even when it leads to a
    // regular file.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++deleted;
  }
  return deleted;
}

}  // namespace qv
