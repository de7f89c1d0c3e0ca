// For the readers that take only a path: one scratch folder per fuzz process,
// made on first use and removed when the process ends. Each input overwrites
// the same files in it, so a run reads exactly the bytes it was given.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace qv {

class FuzzTempFolder {
 public:
  // The folder, without a trailing '/'.
  static const std::string& Path() { return Instance().path_; }

  // <folder>/<relative>, written with the bytes (any folders on the way made).
  static std::string Write(std::string_view relative, std::string_view bytes) {
    const std::filesystem::path file = std::filesystem::path(Path()) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }
  static std::string Write(std::string_view relative, const std::uint8_t* data, std::size_t size) {
    return Write(relative, std::string_view(reinterpret_cast<const char*>(data), size));
  }

 private:
  // In memory where the system offers it: the readers' writers flush every file
  // to disk, which would slow a campaign to a crawl.
  FuzzTempFolder() {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(base) + "/qv-fuzz-XXXXXX";
      if (::mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
        return;
      }
    }
    std::abort();
  }
  ~FuzzTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  static FuzzTempFolder& Instance() {
    static FuzzTempFolder folder;
    return folder;
  }

  std::string path_;
};

}  // namespace qv
