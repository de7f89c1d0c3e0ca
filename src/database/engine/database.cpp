// The file set of a database: the open-database object, its files, the name
// tables' find-or-append, creating and deleting a whole set.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

#include "database/engine/game_signatures.h"
#include "database/engine/store_files.h"
#include "platform/text_encoding.h"

namespace qv::db {

// ---------------------------------------------------------------------------
// SetFile

bool SetFile::Open(const std::filesystem::path& path, bool writable) {
  Close();
  file_ = std::fopen(path.c_str(), writable ? "rb+" : "rb");
  if (file_ == nullptr) return false;
  writable_ = writable;
  lastOp_ = 0;
  RefreshSize();
  return true;
}

void SetFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  size_ = 0;
  pos_ = 0;
  lastOp_ = 0;
  dirty_ = false;
  window_.clear();
}

std::uint64_t SetFile::RefreshSize() {
  if (file_ == nullptr) return 0;
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    const long end = std::ftell(file_);
    if (end >= 0) size_ = std::uint64_t(end);
  }
  lastOp_ = 0;
  dirty_ = false;
  window_.clear();
  return size_;
}

bool SetFile::SeekTo(std::uint64_t offset, bool forWrite) {
  const int op = forWrite ? 2 : 1;
  // The stream keeps its place between two operations of the same direction;
  // a change of direction needs a seek.
  if (lastOp_ == op && pos_ == offset) return true;
  if (offset > std::uint64_t(LONG_MAX)) return false;
  if (std::fseek(file_, long(offset), SEEK_SET) != 0) {
    lastOp_ = 0;
    return false;
  }
  pos_ = offset;
  lastOp_ = op;
  return true;
}

bool SetFile::ReadAt(std::uint64_t offset, void* data, std::size_t length) {
  if (file_ == nullptr) return false;
  if (length == 0) return offset <= size_;
  if (offset > size_ || length > size_ - offset) {
    if (dirty_) Flush();
    RefreshSize();
    if (offset > size_ || length > size_ - offset) return false;
  }
  if (!writable_) return ReadThroughWindow(offset, data, length);
  if (!SeekTo(offset, false)) return false;
  const std::size_t got = std::fread(data, 1, length, file_);
  pos_ += got;
  if (got != length) {
    lastOp_ = 0;
    return false;
  }
  return true;
}

bool SetFile::ReadThroughWindow(std::uint64_t offset, void* data, std::size_t length) {
  constexpr std::size_t kWindow = 4096;
  const int fd = fileno(file_);
  // Reads count bytes at at into out; false on an error or an early end.
  auto readFully = [fd](std::uint8_t* out, std::size_t count, std::uint64_t at) {
    while (count > 0) {
      const ssize_t got = ::pread(fd, out, count, off_t(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      at += std::uint64_t(got);
      count -= std::size_t(got);
    }
    return true;
  };
  if (offset >= windowAt_ && offset - windowAt_ <= window_.size() &&
      length <= window_.size() - (offset - windowAt_)) {
    std::memcpy(data, window_.data() + (offset - windowAt_), length);
    return true;
  }
  if (length > kWindow / 2) return readFully(static_cast<std::uint8_t*>(data), length, offset);
  windowAt_ = offset - offset % kWindow;
  // The page and, when the bytes run over its end, the next one.
  const std::uint64_t pagesEnd = (offset + length + kWindow - 1) / kWindow * kWindow;
  const std::uint64_t end = std::min<std::uint64_t>(size_, pagesEnd);
  window_.resize(std::size_t(end - windowAt_));
  if (!readFully(window_.data(), window_.size(), windowAt_)) {
    window_.clear();
    return false;
  }
  std::memcpy(data, window_.data() + (offset - windowAt_), length);
  return true;
}

bool SetFile::WriteAt(std::uint64_t offset, const void* data, std::size_t length) {
  if (file_ == nullptr || !writable_) return false;
  if (!SeekTo(offset, true)) return false;
  const std::size_t put = std::fwrite(data, 1, length, file_);
  pos_ += put;
  dirty_ = true;
  if (pos_ > size_) size_ = pos_;
  if (put != length) {
    lastOp_ = 0;
    return false;
  }
  return true;
}

bool SetFile::Flush() {
  if (file_ == nullptr) return false;
  if (!dirty_) return true;
  dirty_ = false;
  return std::fflush(file_) == 0;
}

// ---------------------------------------------------------------------------
// State

int ExtensionIndex(const char* extension) {
  // Every extension is four characters: compared as one word (an append asks
  // for its files a dozen times per game).
  auto word = [](const char* text) {
    std::uint32_t w = 0;
    for (int i = 0; i < 4 && text[i] != '\0'; ++i)
      w |= std::uint32_t(static_cast<unsigned char>(text[i])) << (8 * i);
    return w;
  };
  static const auto kWords = [&] {
    std::array<std::uint32_t, kDatabaseExtensions.size()> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
      words[i] = word(kDatabaseExtensions[i]);
    return words;
  }();
  if (extension == nullptr) return -1;
  const std::uint32_t w = word(extension);
  if ((w >> 24) == 0 || extension[4] != '\0') return -1;
  for (std::size_t i = 0; i < kWords.size(); ++i)
    if (kWords[i] == w) return int(i);
  return -1;
}

std::string FileField(std::string_view text, std::size_t width) {
  return ToFileText(FitFileText(text, width));
}

std::filesystem::path Database::State::PathOf(const char* extension) const {
  std::string path = main.string();
  DbSetExtension(path, extension, true);
  return path;
}

SetFile* Database::State::File(const char* extension, bool forWrite) {
  const int i = ExtensionIndex(extension);
  if (i < 0 || !open) return nullptr;
  if (forWrite && readOnly) return nullptr;
  SetFile& f = files[i];
  if (f.IsOpen() && (!forWrite || f.Writable())) return &f;
  if (!f.Open(PathOf(extension), forWrite && !readOnly)) return nullptr;
  return &f;
}

void Database::State::CloseFiles() {
  for (SetFile& f : files)
    f.Close();
  for (RowIndex& r : rowIndexes)
    r = RowIndex{};
}

void Database::State::Fail(const char* extension, const std::string& message) {
  lastError.file = extension ? PathOf(extension).string() : std::string();
  lastError.message = message;
}

// ---------------------------------------------------------------------------
// Database

Database::Database() : state_(std::make_unique<State>()) {}
Database::~Database() {
  Close();
}

bool Database::Open(const std::filesystem::path& main, bool readOnly, DbError* error) {
  Close();
  State& s = *state_;
  s.main = main;
  s.readOnly = readOnly;
  s.open = true;
  s.lastError = {};
  auto fail = [&](const char* extension, const std::string& message) {
    s.Fail(extension, message);
    if (error) *error = s.lastError;
    const DbError kept = s.lastError;
    Close();
    s.lastError = kept;
    return false;
  };
  SetFile* dbg = s.File(".dbg", !readOnly);
  if (dbg == nullptr) return fail(".dbg", "cannot be opened");
  std::uint8_t bytes[kMainHeaderSize];
  if (!dbg->ReadAt(0, bytes, sizeof bytes)) return fail(".dbg", "is shorter than its header");
  LoadMainHeader(bytes, s.header);
  SetFile* dbh = s.File(".dbh", !readOnly);
  if (dbh == nullptr) return fail(".dbh", "cannot be opened");
  const std::uint64_t needed = std::uint64_t(s.header.gameCount) * kGameHeaderSize;
  if (dbh->Size() < needed) {
    return fail(".dbh", "holds " + std::to_string(dbh->Size() / kGameHeaderSize) +
                            " game headers, the main file counts " +
                            std::to_string(s.header.gameCount));
  }
  s.current = DbCurrentGame{};
  s.currentHeader = GameHeader{};
  s.replay = s.current.start;
  s.cursor = 0;
  return true;
}

void Database::Close() {
  State& s = *state_;
  if (s.batch.active) DbEndAppendBatch(*this);
  s.CloseFiles();
  s.open = false;
  s.header = MainHeader{};
  s.current = DbCurrentGame{};
  s.currentHeader = GameHeader{};
  s.replay = InitialPositionRecord();
  s.cursor = 0;
}

bool Database::IsOpen() const {
  return state_->open;
}
bool Database::IsReadOnly() const {
  return state_->readOnly;
}
const std::filesystem::path& Database::MainPath() const {
  return state_->main;
}
std::filesystem::path Database::FilePath(const char* extension) const {
  return state_->PathOf(extension);
}
std::uint32_t Database::GameCount() const {
  return state_->open ? state_->header.gameCount : 0;
}
MainHeader Database::ReadMainHeader() const {
  return state_->header;
}

bool Database::WriteMainHeader(const MainHeader& header) {
  State& s = *state_;
  SetFile* dbg = s.File(".dbg", true);
  if (dbg == nullptr) return false;
  std::uint8_t bytes[kMainHeaderSize];
  StoreMainHeader(bytes, header);
  if (!dbg->WriteAt(0, bytes, sizeof bytes) || !dbg->Flush()) {
    s.Fail(".dbg", "cannot be written");
    return false;
  }
  s.header = header;
  return true;
}

bool Database::ReadHeader(std::uint32_t index, GameHeader& out) const {
  State& s = *state_;
  SetFile* dbh = s.File(".dbh", false);
  std::uint8_t bytes[kGameHeaderSize];
  if (dbh == nullptr || index >= s.header.gameCount ||
      !dbh->ReadAt(std::uint64_t(index) * kGameHeaderSize, bytes, sizeof bytes)) {
    s.Fail(".dbh", "has no header for game " + std::to_string(std::uint64_t(index) + 1));
    return false;
  }
  LoadGameHeader(bytes, out);
  return true;
}

bool Database::ReadHeaders(std::uint32_t first, std::uint32_t count,
                           std::vector<GameHeader>& out) const {
  State& s = *state_;
  out.clear();
  SetFile* dbh = s.File(".dbh", false);
  if (dbh == nullptr || first >= s.header.gameCount) return false;
  count = std::min(count, s.header.gameCount - first);
  const std::uint64_t offset = std::uint64_t(first) * kGameHeaderSize;
  // A file shorter than the count says gives what it has.
  if (offset + std::uint64_t(count) * kGameHeaderSize > dbh->Size()) dbh->RefreshSize();
  if (offset >= dbh->Size()) return false;
  count = std::uint32_t(std::min<std::uint64_t>(count, (dbh->Size() - offset) / kGameHeaderSize));
  if (count == 0) return false;
  thread_local std::vector<std::uint8_t> bytes;
  bytes.resize(std::size_t(count) * kGameHeaderSize);
  if (!dbh->ReadAt(offset, bytes.data(), bytes.size())) return false;
  out.resize(count);
  for (std::uint32_t i = 0; i < count; ++i)
    LoadGameHeader(bytes.data() + std::size_t(i) * kGameHeaderSize, out[i]);
  return true;
}

bool Database::WriteHeader(std::uint32_t index, const GameHeader& header) {
  State& s = *state_;
  SetFile* dbh = s.File(".dbh", true);
  std::uint8_t bytes[kGameHeaderSize];
  StoreGameHeader(bytes, header);
  if (dbh == nullptr || index > s.header.gameCount ||
      !dbh->WriteAt(std::uint64_t(index) * kGameHeaderSize, bytes, sizeof bytes) || !dbh->Flush()) {
    s.Fail(".dbh", "cannot be written");
    return false;
  }
  return true;
}

bool Database::ReadMoves(const GameHeader& header, std::vector<std::uint16_t>& out) const {
  State& s = *state_;
  out.clear();
  if (header.plies == 0) return true;
  SetFile* dbm = s.File(".dbm", false);
  const std::uint64_t length = std::uint64_t(header.plies) * 2;
  if (dbm == nullptr || header.moveOffset > dbm->Size() ||
      length > dbm->Size() - header.moveOffset) {
    if (dbm != nullptr) dbm->RefreshSize();
    if (dbm == nullptr || header.moveOffset > dbm->Size() ||
        length > dbm->Size() - header.moveOffset) {
      s.Fail(".dbm", "is too short for the moves of a game (offset " +
                         std::to_string(header.moveOffset) + ", " + std::to_string(header.plies) +
                         " plies)");
      return false;
    }
  }
  // Read straight into the words, then put each into the host's byte order.
  out.resize(header.plies);
  if (!dbm->ReadAt(header.moveOffset, out.data(), static_cast<std::size_t>(length))) {
    out.clear();
    s.Fail(".dbm", "cannot be read");
    return false;
  }
  for (std::uint16_t& word : out)
    word = LoadU16(reinterpret_cast<const std::uint8_t*>(&word));
  return true;
}

bool Database::ReadStart(const GameHeader& header, PositionRecord& out) const {
  State& s = *state_;
  if (!header.hasStart) {
    out = InitialPositionRecord();
    return true;
  }
  SetFile* dbp = s.File(".dbp", false);
  std::uint8_t bytes[kPositionRecordSize];
  if (dbp == nullptr || !dbp->ReadAt(header.startOffset, bytes, sizeof bytes)) {
    s.Fail(".dbp", "has no start position at offset " + std::to_string(header.startOffset));
    out = InitialPositionRecord();
    return false;
  }
  LoadPosition(bytes, out);
  return true;
}

DbCurrentGame& Database::Current() {
  return state_->current;
}
const DbCurrentGame& Database::Current() const {
  return state_->current;
}
GameHeader& Database::CurrentHeader() {
  return state_->currentHeader;
}
const GameHeader& Database::CurrentHeader() const {
  return state_->currentHeader;
}
PositionRecord& Database::ReplayPosition() {
  return state_->replay;
}
std::uint32_t& Database::ReplayCursor() {
  return state_->cursor;
}
const DbError& Database::LastError() const {
  return state_->lastError;
}

// ---------------------------------------------------------------------------
// The file set

void DbSetExtension(std::string& path, const std::string& extension, bool replace) {
  for (std::size_t i = path.size(); i-- > 0;) {
    const char c = path[i];
    if (c == '\\' || c == '/') break;
    if (c == '.') {
      if (replace) path.replace(i, std::string::npos, extension);
      return;
    }
  }
  path += extension;
}

std::uint32_t DbGameCount(const Database& db) {
  return db.GameCount();
}

bool DbSetGameCount(Database& db, std::uint32_t count) {
  if (!db.IsOpen()) return false;
  MainHeader header = db.ReadMainHeader();
  header.gameCount = count;
  return db.WriteMainHeader(header);
}

bool DbDropIndexes(Database& db) {
  if (!db.IsOpen()) return false;
  MainHeader header;
  header.gameCount = db.GameCount();
  return db.WriteMainHeader(header);
}

int DbProbeFileStatus(const std::filesystem::path& main) {
  std::error_code ec;
  const auto status = std::filesystem::status(main, ec);
  if (ec || !std::filesystem::exists(status)) return 2;
  const auto perms = status.permissions();
  if ((perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none) return 2;
  return 0;
}

std::int64_t DbPutRow(Database& db, const NameTable& table, std::string_view row, bool append) {
  const std::int64_t result = PutRowUnflushed(db, table, row, append);
  if (result >= 0) {
    SetFile* file = db.Internal().File(table.extension, true);
    if (file == nullptr || !file->Flush()) return -1;
  }
  return result;
}

std::int64_t PutRowUnflushed(Database& db, const NameTable& table, std::string_view row,
                             bool append) {
  Database::State& s = db.Internal();
  const int which = ExtensionIndex(table.extension);
  SetFile* file = s.File(table.extension, true);
  if (which < 0 || file == nullptr) {
    s.Fail(table.extension, "cannot be written");
    return -1;
  }
  std::string padded(table.rowLength, '\0');
  std::memcpy(padded.data(), row.data(), std::min(row.size(), table.rowLength));
  if (append) {
    const std::uint64_t offset = file->Size();
    if (offset > 0xFFFFFFFFull || !file->WriteAt(offset, padded.data(), padded.size())) {
      s.Fail(table.extension, "cannot be written");
      return -1;
    }
    return std::int64_t(offset);
  }
  RowIndex& index = s.rowIndexes[which];
  const std::uint64_t wholeRows = file->Size() / table.rowLength;
  if (!index.built || index.rows != wholeRows) {
    // First use, or the table changed under us: read every row once.
    index = RowIndex{};
    std::vector<char> bytes(std::size_t(wholeRows * table.rowLength));
    if (!bytes.empty() && !file->ReadAt(0, bytes.data(), bytes.size())) {
      s.Fail(table.extension, "cannot be read");
      return -1;
    }
    index.rowOf.reserve(std::size_t(wholeRows) + 16);
    for (std::uint64_t r = 0; r < wholeRows; ++r) {
      index.rowOf.emplace(std::string(&bytes[std::size_t(r * table.rowLength)], table.rowLength),
                          std::uint32_t(r));
    }
    index.rows = wholeRows;
    index.built = true;
  }
  if (auto it = index.rowOf.find(padded); it != index.rowOf.end()) return it->second;
  // A new row goes after the last whole row: a torn row left by an interrupted
  // write is overwritten rather than shifting every row after it.
  if (index.rows >= 0xFFFFFFFFull ||
      !file->WriteAt(index.rows * table.rowLength, padded.data(), padded.size())) {
    s.Fail(table.extension, "cannot be written");
    return -1;
  }
  const std::uint32_t added = std::uint32_t(index.rows);
  index.rowOf.emplace(std::move(padded), added);
  ++index.rows;
  return added;
}

std::string DbGetRow(const Database& db, const NameTable& table, std::uint64_t position,
                     bool byOffset) {
  Database::State& s = db.Internal();
  std::string row(table.rowLength, '\0');
  SetFile* file = s.File(table.extension, false);
  const std::uint64_t offset = byOffset ? position : position * table.rowLength;
  if (file == nullptr || (!byOffset && position > (~0ull) / table.rowLength)) return row;
  if (!file->ReadAt(offset, row.data(), row.size())) row.assign(table.rowLength, '\0');
  return row;
}

// ---------------------------------------------------------------------------
// Creating and deleting a set

namespace {

std::filesystem::path WithExtension(const std::filesystem::path& main, const char* extension) {
  std::string path = main.string();
  DbSetExtension(path, extension, true);
  return path;
}

// Creates (or empties) the file and writes its content: 0 done, 1 not
// created, 2 created but not written whole.
int WriteWhole(const std::filesystem::path& path, const void* data, std::size_t length) {
  std::FILE* f = std::fopen(path.c_str(), "wb+");
  if (f == nullptr) return 1;
  bool ok = length == 0 || std::fwrite(data, 1, length, f) == length;
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok ? 0 : 2;
}

}  // namespace

bool DbCreate(const std::filesystem::path& main, const std::filesystem::path& keyTemplate,
              DbError* error) {
  std::vector<std::filesystem::path> made;
  auto fail = [&](const std::filesystem::path& path, const std::string& message) {
    for (const std::filesystem::path& p : made) {
      std::error_code ignored;
      std::filesystem::remove(p, ignored);
    }
    if (error) *error = DbError{path.string(), message};
    return false;
  };
  // The key template holds the three key files back to back.
  std::FILE* key = std::fopen(keyTemplate.c_str(), "rb");
  if (key == nullptr) return fail(keyTemplate, "the key template cannot be opened");
  std::vector<std::uint8_t> image(kTemplateSize);
  const bool keyRead = std::fread(image.data(), 1, image.size(), key) == image.size();
  std::fclose(key);
  if (!keyRead) return fail(keyTemplate, "the key template is too short");

  std::uint8_t start[kPositionRecordSize];
  StorePosition(start, InitialPositionRecord());
  std::uint8_t results[4 * kResults.rowLength] = {};
  const char* kResultRows[4] = {"\xBD-\xBD", "1-0", "0-1", "*"};
  for (int i = 0; i < 4; ++i)
    StoreFieldBytes(results + i * kResults.rowLength, kResults.rowLength, kResultRows[i]);
  std::uint8_t header[kMainHeaderSize] = {};

  struct Part {
    const char* extension;
    const void* data;
    std::size_t length;
  };
  const Part parts[] = {
      {".dbh", nullptr, 0},
      {".dbm", nullptr, 0},
      {".dbp", start, sizeof start},
      {".dbj", nullptr, 0},
      {".dbt", nullptr, 0},
      {".dbe", nullptr, 0},
      {".dbd", nullptr, 0},
      {".dbc", nullptr, 0},
      {".dbl", nullptr, 0},
      {".dbr", nullptr, 0},
      {".dbf", results, sizeof results},
      {".dbn", nullptr, 0},
      {".dbo", nullptr, 0},
      {".dba", nullptr, 0},
      {".dbg", header, sizeof header},
      {".dki", image.data(), kTemplateMoveOffset},
      {".dkm", image.data() + kTemplateMoveOffset, kTemplatePositionOffset - kTemplateMoveOffset},
      {".dkp", image.data() + kTemplatePositionOffset, kTemplateSize - kTemplatePositionOffset},
  };
  for (const Part& part : parts) {
    const std::filesystem::path path = WithExtension(main, part.extension);
    const int written = WriteWhole(path, part.data, part.length);
    if (written != 1) made.push_back(path);
    if (written == 1) return fail(path, "cannot be created");
    if (written == 2) return fail(path, "cannot be written");
  }
  return true;
}

bool DbDelete(const std::filesystem::path& main, std::vector<std::string>* left) {
  bool all = true;
  // The searches' signatures of the games go with the files they describe.
  std::error_code ignored;
  const std::filesystem::path signatures = WithExtension(main, kSignatureExtension);
  std::filesystem::remove(signatures, ignored);
  // A rewrite of the signatures cut short by a crash leaves its new file.
  std::filesystem::remove(signatures.string() + ".new", ignored);
  for (const char* extension : kDatabaseExtensions) {
    const std::filesystem::path path = WithExtension(main, extension);
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      all = false;
      if (left) left->push_back(path.string());
    }
  }
  return all;
}

}  // namespace qv::db
