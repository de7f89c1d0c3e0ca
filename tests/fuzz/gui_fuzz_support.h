// Helpers of the GUI library's fuzz entries, whose readers take paths: one
// scratch folder per process (made on first use, removed at exit), writing and
// removing its files, one offscreen QGuiApplication, and the split of one input
// into several files.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qv::fuzz {

// The line that separates the files of a multi-file input.
inline constexpr std::string_view kPartSeparator = "\n@@@@\n";

// The input cut at every separator; at most maxParts parts (the last keeps
// the rest of the input, separators included).
inline std::vector<std::string_view> SplitParts(std::string_view input, std::size_t maxParts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < maxParts) {
    const std::size_t at = input.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + kPartSeparator.size());
  }
  parts.push_back(input);
  return parts;
}

// The process's scratch folder, "/tmp/qv-fuzz-<name>-XXXXXX": on the disk's
// file system, whose answers (a folder's end offset, for one) the readers
// meet in use, rather than in memory.
inline const std::string& ScratchFolder(const char* name) {
  static const std::string folder = [name] {
    std::string pattern = std::string("/tmp/qv-fuzz-") + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return pattern;
  }();
  static const bool removeAtExit = [] {
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(folder, error);
    });
    return true;
  }();
  (void)removeAtExit;
  return folder;
}

inline void MakeFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
}

// A new file each time: truncating the old one would make the file system
// write its blocks out first, which slows a campaign down to a crawl.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(path.c_str());
    std::abort();
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      std::perror(path.c_str());
      std::abort();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
}

inline void RemoveFile(const std::string& path) {
  ::unlink(path.c_str());
}

// The file when the input has that part, else no file at all: nothing of an
// earlier input stays behind.
inline void WritePart(const std::string& path, const std::vector<std::string_view>& parts,
                      std::size_t index) {
  if (index < parts.size())
    WriteFile(path, parts[index]);
  else
    RemoveFile(path);
}

// The one application object of the process, offscreen.
inline void EnsureGuiApplication() {
  static QGuiApplication* const app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qv_fuzz";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

// A small bitmap file's bytes (2x2 pixels), for folders whose readers load
// pictures.
inline std::string TinyBitmap() {
  QImage image(2, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

}  // namespace qv::fuzz
