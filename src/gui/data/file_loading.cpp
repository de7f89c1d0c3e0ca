/*
 * Turns a name into a disk path and reads bytes from the file there. VfsResolve makes a location
 * from the name, JoinLocation joins and limits it, and ResolvePathCase gives the path that fopen
 * receives. Loading a whole file is the ranged read with offset and length both 0. VfsResolvePath
 * and VfsReadFile build their results in locals and assign them last, so a failure leaves the
 * caller's output as it was.
 */
#include "gui/data/file_loading.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "platform/native_path.h"

namespace qv {

namespace {

std::string UnifySeparators(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool JoinLocation(const VfsLocation& loc, std::string& out) {
  std::string joined;
  if (loc.root.empty()) {
    joined = loc.relative;
  } else {
    joined = loc.root;
    char last = joined.back();
    if (!loc.relative.empty()) {
      if (last != '/' && last != '\\') joined += '/';
      joined += loc.relative;
    }
  }
  // A name of exactly 255 characters passes the check on the name alone but is refused here,
  // because the joined limit is 254.
  if (joined.size() > kVfsJoinedMax) return false;
  out = UnifySeparators(joined);
  return true;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool VfsResolve(std::string_view name, VfsLocation& out) {
  if (name.empty()) return false;
  out.kind = 1;
  out.root.clear();
  out.relative = UnifySeparators(name.substr(0, kVfsRelativeMax));
  return true;
}

bool VfsResolvePath(std::string_view name, std::string& out) {
  VfsLocation loc;
  if (!VfsResolve(name, loc) || loc.kind != 1) return false;
  // A name cut to 255 characters would name another file: refuse it whole.
  if (name.size() > kVfsRelativeMax) return false;
  std::string joined;
  if (!JoinLocation(loc, joined)) return false;
  out = ResolvePathCase(joined);
  return true;
}

std::int64_t VfsReadFile(std::string_view name, std::int64_t offset, std::int64_t length,
                         std::vector<std::uint8_t>& out) {
  std::string path;
  if (!VfsResolvePath(name, path)) return -1;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return -1;
  // Only a regular file has a size to read to: a folder opens too, and some
  // file systems put its end at the largest offset there is.
  struct stat st;
  if (::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const std::int64_t size = st.st_size;
  // An offset equal to size is refused too, so rest below is at least 1 and a successful read is
  // never empty.
  if (offset < 0 || offset >= size || length < 0) return -1;
  std::int64_t rest = size - offset;
  // With size 100 and offset 90, rest is 10: a length of 50 or 0 becomes 10, and 4 stays 4.
  if (length == 0 || length > rest) length = rest;
  if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) return -1;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length));
  if (std::fread(buffer.data(), 1, buffer.size(), file.get()) != buffer.size()) return -1;
  out = std::move(buffer);
  return length;
}

std::optional<std::vector<std::uint8_t>> VfsLoadFile(std::string_view name) {
  std::vector<std::uint8_t> data;
  if (VfsReadFile(name, 0, 0, data) < 0) return std::nullopt;
  return data;
}

}  // namespace qv
