#include "chess/files/pgn_index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qv {
namespace {

std::uint32_t ReadLe32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteLe32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// Modification time as seconds and nanoseconds.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

bool ModifiedTime(const std::string& path, FileTime& out) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  out.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  out.nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return true;
}

bool NotOlder(const FileTime& a, const FileTime& b) {
  return a.seconds > b.seconds || (a.seconds == b.seconds && a.nanoseconds >= b.nanoseconds);
}

}  // namespace

std::string PgnIndexPath(const std::string& pgnPath) {
  const std::size_t slash = pgnPath.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = pgnPath.find_last_of('.');
  // A dot that starts the name (a hidden file) is no extension.
  if (dot == std::string::npos || dot <= nameStart) return pgnPath + ".IDX";
  return pgnPath.substr(0, dot) + ".IDX";
}

PgnIndex::~PgnIndex() {
  Close();
}

std::int64_t PgnIndex::TempIndexSize() const {
  if (tempFile_ == nullptr) return -1;
  struct stat status {};
  if (fstat(fileno(tempFile_), &status) != 0) return -1;
  return static_cast<std::int64_t>(status.st_size);
}

void PgnIndex::Close() {
  pgn_.Close();
  if (tempFile_ != nullptr) std::fclose(tempFile_);
  tempFile_ = nullptr;
  entries_.clear();
  open_ = scanning_ = insideTags_ = usedIndexFile_ = false;
  lineCounter_ = 0;
}

bool PgnIndex::AppendEntry(const PgnIndexEntry& entry) {
  unsigned char bytes[8];
  WriteLe32(bytes, entry.offset);
  WriteLe32(bytes + 4, entry.line);
  if (std::fwrite(bytes, 1, 8, tempFile_) != 8) return false;
  entries_.push_back(entry);
  return true;
}

int PgnIndex::Step(const std::string& path, bool continuing) {
  if (!continuing) {
    Close();
    if (!pgn_.Open(path)) return kPgnCannotOpen;
    if (pgn_.Size() >= kMaxIndexedPgnSize) {
      Close();
      return kPgnIndexOutOfRange;
    }
    open_ = true;
    const std::string idxPath = PgnIndexPath(path);
    FileTime pgnTime, idxTime;
    if (ModifiedTime(idxPath, idxTime) && ModifiedTime(path, pgnTime)) {
      std::FILE* idx = std::fopen(idxPath.c_str(), "rb");
      if (idx == nullptr) {
        Close();
        return kPgnCannotOpenIndex;
      }
      // Taken only when not older than the games and every entry points at
      // the start of a tag line, in ascending order.
      bool sound = NotOlder(idxTime, pgnTime);
      std::vector<PgnIndexEntry> entries;
      unsigned char bytes[8];
      std::size_t got = 0;
      while (sound && (got = std::fread(bytes, 1, 8, idx)) == 8)
        entries.push_back({ReadLe32(bytes), ReadLe32(bytes + 4)});
      if (got != 0 || std::ferror(idx)) sound = false;
      std::fclose(idx);
      std::uint64_t previous = 0;
      std::string line;
      for (std::size_t i = 0; sound && i < entries.size(); ++i) {
        const std::uint64_t offset = entries[i].offset;
        if ((i > 0 && offset <= previous) || offset >= pgn_.Size() || entries[i].line == 0) {
          sound = false;
          break;
        }
        previous = offset;
        if (offset > 0) {
          // The byte before must end a line.
          if (!pgn_.Seek(offset - 1) || !pgn_.ReadRaw(line) || !line.empty()) {
            sound = false;
            break;
          }
        } else if (!pgn_.Seek(0)) {
          sound = false;
          break;
        }
        if (!pgn_.ReadRaw(line) || !IsPgnTagLine(PgnLineContent(line))) sound = false;
      }
      if (sound) {
        entries_ = std::move(entries);
        usedIndexFile_ = true;
        return kPgnIndexDone;
      }
    }
    // A fresh private index, created without a race on its name.
    std::string folder = tempFolder_;
    if (folder.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    if (folder.back() != '/') folder += '/';
    std::string name = folder + "QV9000TEMP.IDX.XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      Close();
      return kPgnCannotCreateIndex;
    }
    // Nameless from the start: the file goes with its descriptor, also when
    // the program ends without closing the index.
    unlink(name.c_str());
    tempFile_ = fdopen(fd, "w+b");
    if (tempFile_ == nullptr) {
      ::close(fd);
      Close();
      return kPgnCannotCreateIndex;
    }
    if (!pgn_.Seek(0)) {
      Close();
      return kPgnCannotOpen;
    }
    scanning_ = true;
    insideTags_ = false;
    lineCounter_ = 0;
    return kPgnIndexOk;
  }
  if (!open_) return kPgnCannotOpen;
  if (!scanning_) return kPgnIndexDone;
  const std::uint64_t offset = pgn_.Offset();
  if (!pgn_.ReadRaw(line_)) {
    scanning_ = false;
    if (std::fflush(tempFile_) != 0) {
      Close();
      return kPgnCannotCreateIndex;
    }
    return kPgnIndexDone;
  }
  ++lineCounter_;
  const bool tag = IsPgnTagLine(PgnLineContent(line_));
  if (!insideTags_ && tag) {
    insideTags_ = true;
    if (!AppendEntry({static_cast<std::uint32_t>(offset), lineCounter_})) {
      Close();
      return kPgnCannotCreateIndex;
    }
  } else if (insideTags_ && !tag) {
    insideTags_ = false;
  }
  return kPgnIndexOk;
}

int PgnIndex::Open(const std::string& path) {
  int code = Step(path, false);
  while (code == kPgnIndexOk)
    code = Step(path, true);
  return code == kPgnIndexDone ? kPgnIndexOk : code;
}

bool PgnIndex::SeekGame(int n) {
  if (!open_ || n < 0 || n >= GameCount()) return false;
  const PgnIndexEntry& entry = entries_[static_cast<std::size_t>(n)];
  if (!pgn_.Seek(entry.offset)) return false;
  pgn_.SetLineNumber(entry.line - 1);
  return true;
}

}  // namespace qv
