#include "gui/media_standins.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string_view>
#include <vector>

namespace qv {
namespace {

bool g_soundRunning = false;

}  // namespace

int StartSoundLayer(int /*option*/) {
  g_soundRunning = true;
  return 1;
}

void StopSoundLayer() {
  g_soundRunning = false;
}

void PauseSoundOutput() {}

int ResumeSoundOutput() {
  return g_soundRunning ? 1 : 0;
}

void LoadEventSounds() {}
void PlayEventSound(int /*event*/) {}

bool SoundLayerRunning() {
  return g_soundRunning;
}

int PlaySoundEffect(const std::string& /*path*/, float /*volume*/, int /*loops*/) {
  return 0;
}

namespace {

bool IsSpeechStreamName(std::string_view name) {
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

int DeleteSpeechStreamFiles(const std::string& folder) {
  if (folder.empty()) return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!name.empty() && name.front() != '.' && IsSpeechStreamName(name)) names.emplace_back(name);
  }
  ::closedir(dir);
  int deleted = 0;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) ++deleted;
  }
  return deleted;
}

}  // namespace qv
