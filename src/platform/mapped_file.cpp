/*
 * Maps whole regular files read-only and keeps a short process-wide list of recent mappings.
 * MapShared takes the file's identity, looks for a kept mapping with the same path and identity,
 * and otherwise maps afresh through MappedFile::Open. One mutex guards the list, while the mapping
 * itself is made outside it. Callers hold shared pointers, so an entry dropped from the list is
 * unmapped only when its last reader lets go.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace qv {

MappedFile::~MappedFile() {
  Close();
}

bool MappedFile::Open(const std::filesystem::path& path) {
  // The former mapping goes first, so a failed Open leaves the object closed, not on the old file.
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  // mmap refuses a length of zero, so an empty file gets no mapping: Data() stays null, and only
  // IsOpen() tells it from a failure.
  if (ok && info.st_size > 0) {
    void* map = ::mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
      ok = false;
    } else {
      data_ = static_cast<const std::uint8_t*>(map);
      size_ = std::size_t(info.st_size);
    }
  }
  // The mapping keeps the file's pages; the descriptor is no longer needed.
  ::close(fd);
  open_ = ok;
  return ok;
}

void MappedFile::Close() {
  // data_ is null when nothing was mapped, so Close may be repeated; size_ must still hold the
  // mapped length here.
  if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

namespace {

struct FileIdentity {
  bool found = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  static FileIdentity Of(const std::filesystem::path& path) {
    FileIdentity id;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return id;
    id.found = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
    id.size = info.st_size;
    id.modified = info.st_mtim;
    return id;
  }
  bool operator==(const FileIdentity& o) const {
    // Two missing files compare unequal, so a path that cannot be examined never matches a kept
    // entry.
    return found && o.found && device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
  }
};

struct SharedEntry {
  std::string path;
  FileIdentity identity;
  std::shared_ptr<const MappedFile> file;
};

constexpr std::size_t kSharedKept = 8;

}  // namespace

std::shared_ptr<const MappedFile> MapShared(const std::filesystem::path& path) {
  static std::mutex mutex;
  static std::vector<SharedEntry> kept;  // the most recently asked for last
  const FileIdentity before = FileIdentity::Of(path);
  {
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<const MappedFile> hit;
    for (auto it = kept.begin(); it != kept.end();) {
      // Paths are compared as text, so two spellings of one file get entries of their own.
      const bool asked = it->path == path.string();
      // A kept file that has gone or changed holds pages (and the disk space
      // of a deleted file) for nobody: let go.
      if (!(FileIdentity::Of(it->path) == it->identity) || (asked && !(before == it->identity))) {
        it = kept.erase(it);
      } else if (asked) {
        hit = it->file;
        // Moving the entry to the back marks it as the latest asked for. The erase invalidates the
        // iterator, so the walk ends here and later entries wait for another call to be checked.
        SharedEntry entry = std::move(*it);
        kept.erase(it);
        kept.push_back(std::move(entry));
        break;
      } else {
        ++it;
      }
    }
    if (hit) return hit;
  }
  // The lock is free by now, so mapping a file does not hold up other callers.
  auto file = std::make_shared<MappedFile>();
  if (!file->Open(path)) return nullptr;
  // Kept only when the file stood still while it was mapped.
  if (before.found && FileIdentity::Of(path) == before) {
    std::lock_guard<std::mutex> lock(mutex);
    kept.push_back(SharedEntry{path.string(), before, file});
    // The ninth entry pushes out the front one, the longest unasked for.
    if (kept.size() > kSharedKept) kept.erase(kept.begin());
  }
  return file;
}

}  // namespace qv
