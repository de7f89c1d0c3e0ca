// A file mapped read-only into memory, for readers that walk large files
// many times or from several threads: the bytes are the page cache's own,
// with no copy per read and no shared file position.
//
// The mapping covers the file as it was when opened. Whoever writes the file
// meanwhile may only append to it or put a new file in its place by a
// rename; cutting it short would take pages from under the readers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace qv {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the whole file; false when it cannot be opened or mapped. An empty
  // file opens with no bytes.
  bool Open(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const { return open_; }

  const std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool open_ = false;
};

// The mapping of a file shared by whoever asks for the same file while it
// stays the same: the last few files asked for stay mapped, so that a reader
// that maps a large file again and again (a search per query) pays its page
// faults and its unmapping once. A file is the same while its device, inode,
// size and modification time are; a file changed in any way is mapped
// afresh. A mapping kept for a file that has since gone or changed is let go
// at the next call. Null when the file cannot be mapped. Safe on any thread.
std::shared_ptr<const MappedFile> MapShared(const std::filesystem::path& path);

}  // namespace qv
