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

}  // namespace qv
