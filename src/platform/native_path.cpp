/*
 * Turns program-style paths into paths of this file system and reads, replaces and copies whole
 * files. ResolveDataPath joins its parts with JoinPath and passes the result to ResolvePathCase,
 * which searches folders only for components whose exact spelling is missing. CopyFileOver goes
 * through ReadWholeFile and WriteFileAtomic, so the target changes only by a rename. The functions
 * keep no state between calls.
 */
#include "platform/native_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace qv {

namespace {

// Only A to Z change, whatever the locale; the bytes of accented UTF-8 letters must match exactly.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// lstat does not follow links, so a link whose target is missing still counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of the folder whose name equals the component without regard to
// case; the smallest such name in byte order when several do, "" when none.
std::string FindNoCase(const std::string& folder, const std::string& component) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // readdir gives no fixed order; taking the smallest name keeps the answer stable. With "Data"
    // and "DATA" present, "data" finds "DATA".
    if (EqualsNoCase(name, component) && (best.empty() || name < best)) best = name;
  }
  ::closedir(dir);
  return best;
}

bool SyncFolderOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  // "dir/x" gives "dir", "/x" gives "/" and a bare "x" gives the current folder.
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  ::fsync(fd);
  ::close(fd);
  return true;
}

}  // namespace

std::string NativePath(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string JoinPath(std::string_view base, std::string_view rest) {
  std::string tail = NativePath(rest);
  // With no base, a leading slash in the second part survives; with a base it is stripped below,
  // so "d" and "\x" give "d/x".
  if (base.empty()) return tail;
  std::string out(base);
  while (!tail.empty() && tail.front() == '/')
    tail.erase(0, 1);
  if (out.back() != '/') out += '/';
  return out + tail;
}

std::string ResolvePathCase(std::string_view rawPath) {
  std::string path = NativePath(rawPath);
  // An exact match is returned as it stands, without reading any folder.
  if (path.empty() || Exists(path)) return path;
  std::string done;
  std::string::size_type pos = 0;
  if (path.front() == '/') {
    done = "/";
    pos = 1;
  }
  bool matching = true;
  // For "data/new/x" where only "Data" exists, done grows to "Data", then "Data/new", where
  // matching ends, then "Data/new/x". Empty components are skipped, so doubled and trailing
  // slashes vanish from the answer.
  while (pos <= path.size()) {
    std::string::size_type slash = path.find('/', pos);
    std::string component =
        path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!component.empty()) {
      std::string candidate =
          done.empty() || done.back() == '/' ? done + component : done + "/" + component;
      if (matching && !Exists(candidate) && component != "." && component != "..") {
        std::string found = FindNoCase(done.empty() ? "." : done, component);
        if (found.empty()) {
          matching = false;
        } else {
          candidate = done.empty() || done.back() == '/' ? done + found : done + "/" + found;
        }
      }
      done = candidate;
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return done;
}

std::string ResolveDataPath(std::string_view base, std::string_view relative) {
  return ResolvePathCase(JoinPath(base, relative));
}

bool IsPlainPathComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 is needed: without it the view would end at the NUL and not search for it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  // A folder opens as a stream here but gives no bytes; it must not pass for
  // an empty file.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // An empty file sets the fail bit on buffer, not on in, so only in is tested. out is left alone
  // on failure.
  buffer << in.rdbuf();
  if (in.bad()) return false;
  out = buffer.str();
  return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  if (path.empty()) return false;
  // The temporary file sits beside the target because a rename cannot cross file systems.
  std::string temp = path + ".tmpXXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = true;
  std::size_t written = 0;
  while (ok && written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
    } else {
      written += static_cast<std::size_t>(n);
    }
  }
  // mkstemp makes the file accessible to its owner only; this lets others read it.
  if (ok && ::fchmod(fd, 0644) != 0) ok = false;
  // The bytes must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The target is already replaced here, so the outcome of flushing the folder does not change the
  // answer.
  SyncFolderOf(path);
  return true;
}

// The source is held whole in memory, and a failed read leaves the target untouched.
bool CopyFileOver(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!ReadWholeFile(from, bytes)) return false;
  return WriteFileAtomic(to, bytes);
}

}  // namespace qv
