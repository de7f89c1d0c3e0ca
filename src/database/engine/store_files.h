// Inside the store: the files of an open database and the state a Database
// keeps for them. Only the engine's own sources include this.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/engine/database.h"

namespace qv::db {

// One file of the set with its size as this Database knows it. Reads and
// writes name their offset; the size grows with every write here and is
// looked up again when a read would pass it (another Database on the same
// path may have appended).
class SetFile {
 public:
  SetFile() = default;
  ~SetFile() { Close(); }
  SetFile(const SetFile&) = delete;
  SetFile& operator=(const SetFile&) = delete;

  bool Open(const std::filesystem::path& path, bool writable);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  bool Writable() const { return writable_; }
  std::uint64_t Size() const { return size_; }
  // Looks the size up in the file again.
  std::uint64_t RefreshSize();

  // False when the bytes lie (partly) past the end or the read fails.
  bool ReadAt(std::uint64_t offset, void* data, std::size_t length);
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t length);
  bool Flush();

 private:
  bool SeekTo(std::uint64_t offset, bool forWrite);
  bool ReadThroughWindow(std::uint64_t offset, void* data, std::size_t length);
  std::FILE* file_ = nullptr;
  bool writable_ = false;
  std::uint64_t size_ = 0;
  std::uint64_t pos_ = 0;
  int lastOp_ = 0;  // 0 none or unknown position, 1 read, 2 write
  bool dirty_ = false;
  // A read-only file is read by position, a page at a time, without moving
  // the stream: the rows of a game's header and names sit on pages apart.
  std::vector<std::uint8_t> window_;
  std::uint64_t windowAt_ = 0;
};

// The in-memory index of one name table: the exact bytes of each whole row
// to its index (the first row that holds them), so that find-or-append costs
// one lookup.
struct RowIndex {
  bool built = false;
  std::uint64_t rows = 0;
  std::unordered_map<std::string, std::uint32_t> rowOf;
};

struct Database::State {
  std::filesystem::path main;
  bool open = false;
  bool readOnly = false;
  MainHeader header;
  // The files by their place in kDatabaseExtensions; opened when first used.
  SetFile files[kDatabaseExtensions.size()];
  RowIndex rowIndexes[kDatabaseExtensions.size()];

  // Appends held together by an import (DbBeginAppendBatch): the game count
  // lags the games written by at most kBatchCountGames, the key counters sit
  // in keyNodes (the ".dki" read whole) and reach the file every
  // kBatchKeyGames games.
  struct AppendBatch {
    bool active = false;
    std::uint32_t uncounted = 0;  // games appended since the count was written
    std::uint32_t unkeyed = 0;    // key updates since the key nodes were written
    bool keyIndexChecked = false;
    bool keyRead = false;
    std::vector<std::uint8_t> keyNodes;
    std::vector<std::uint32_t> changedNodes;
  } batch;

  DbCurrentGame current;
  GameHeader currentHeader;
  PositionRecord replay = InitialPositionRecord();
  std::uint32_t cursor = 0;
  DbError lastError;

  // The open file of an extension of the set, opened for writing when asked
  // (and the database is not read-only); null when it cannot be opened.
  SetFile* File(const char* extension, bool forWrite);
  std::filesystem::path PathOf(const char* extension) const;
  void CloseFiles();
  // Notes a damaged or missing file for the caller's message.
  void Fail(const char* extension, const std::string& message);
};

int ExtensionIndex(const char* extension);

inline constexpr std::uint32_t kBatchCountGames = 64;
inline constexpr std::uint32_t kBatchKeyGames = 1024;

// Writes what a batch holds back: the files flushed, then the game count,
// then the changed key nodes. False when any of it cannot be written.
bool WriteAppendBatch(Database& db);
// Writes the key nodes a batch changed to ".dki"; false when they cannot be.
bool WriteBatchKeyNodes(Database::State& s);

// DbPutRow without the flush: an append flushes all its files together
// before it writes the game count.
std::int64_t PutRowUnflushed(Database& db, const NameTable& table, std::string_view row,
                             bool append);

// A text of the program as a field of the files: cut to whole characters that
// fit width bytes in the files' code page, then turned into it.
std::string FileField(std::string_view text, std::size_t width);

}  // namespace qv::db
