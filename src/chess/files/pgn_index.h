// The game index of a PGN file: where each game's first tag line starts.
//
// An index file holds 8 bytes per game, in file order, without a header: the
// byte offset of the game's first tag line and that line's number (counted
// from 1), both unsigned 32-bit little-endian. The index beside a PGN file has
// the file's name with the extension ".IDX". It is trusted only when it is not
// older than the PGN file and every offset lands on the start of a tag line;
// otherwise the file is scanned into a private temporary index that is removed
// again on Close. Offsets are 32-bit, so files of 4 GiB and more are refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chess/files/pgn_lines.h"

namespace qv {

// Result codes shared with the PGN reader.
enum PgnIndexCode : int {
  kPgnIndexOk = 0,
  kPgnIndexDone = -1,
  kPgnCannotOpen = 7,
  kPgnCannotCreateIndex = 18,
  kPgnCannotOpenIndex = 19,
  kPgnIndexOutOfRange = 20,
};

struct PgnIndexEntry {
  std::uint32_t offset = 0;
  std::uint32_t line = 0;
  bool operator==(const PgnIndexEntry&) const = default;
};

// The index path of a PGN path: the extension of the file name (not of a
// folder) replaced by ".IDX", or ".IDX" added when the name has none.
std::string PgnIndexPath(const std::string& pgnPath);
// Files of this size and more cannot be indexed.
constexpr std::uint64_t kMaxIndexedPgnSize = 0x100000000ull;

class PgnIndex {
 public:
  PgnIndex() = default;
  ~PgnIndex();
  PgnIndex(const PgnIndex&) = delete;
  PgnIndex& operator=(const PgnIndex&) = delete;

  // Folder for the temporary index; the system's temporary folder when empty.
  void SetTempFolder(const std::string& folder) { tempFolder_ = folder; }

  // One step: with continuing false, opens the PGN file and either takes a
  // sound ".IDX" file (and reports kPgnIndexDone at once) or prepares a scan;
  // with continuing true, scans one line. 0 while lines remain, kPgnIndexDone
  // when done, else an error code (the index is then closed).
  int Step(const std::string& path, bool continuing);
  // Steps until done.
  int Open(const std::string& path);
  void Close();

  bool IsOpen() const { return open_; }
  int GameCount() const { return static_cast<int>(entries_.size()); }
  const std::vector<PgnIndexEntry>& Entries() const { return entries_; }
  // True when an existing ".IDX" file was used.
  bool UsedIndexFile() const { return usedIndexFile_; }
  // Size in bytes of the temporary index while one exists, else -1. The
  // index has no name in any folder: it goes when it is closed or the
  // program ends.
  std::int64_t TempIndexSize() const;
  PgnFileSource& File() { return pgn_; }
  // Places the file at game n (from 0) with the line counter before its first
  // line; false when n is out of range or the seek fails.
  bool SeekGame(int n);

 private:
  bool AppendEntry(const PgnIndexEntry& entry);

  PgnFileSource pgn_;
  std::vector<PgnIndexEntry> entries_;
  std::string tempFolder_;
  std::FILE* tempFile_ = nullptr;
  bool open_ = false;
  bool scanning_ = false;
  bool insideTags_ = false;
  bool usedIndexFile_ = false;
  std::uint32_t lineCounter_ = 0;
  std::string line_;
};

}  // namespace qv
