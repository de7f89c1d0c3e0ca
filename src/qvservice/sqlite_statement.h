// The service host's SQLite statements: binding values and reading rows, over
// a statement prepared for one use (`OwnedStatement`) or kept prepared and
// reused (`ReusedStatement`).
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qv {

// Opens (or makes) the host's database file "service.db" in the folder, in
// write-ahead mode with every commit synced, waiting up to 5 s on a lock.
// On failure the reason is in `error`.
inline bool OpenServiceDatabase(const std::string& folder, sqlite3*& db, std::string& error) {
  const std::string path = folder + "/service.db";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = "cannot open " + path;
    return false;
  }
  sqlite3_busy_timeout(db, 5000);
  if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    error = "cannot set up " + path;
    return false;
  }
  return true;
}

// Binds and reads; a statement that failed to prepare binds nothing and
// steps to SQLITE_ERROR.
class StatementAccess {
 public:
  StatementAccess(const StatementAccess&) = delete;
  StatementAccess& operator=(const StatementAccess&) = delete;

  bool Ok() const { return stmt_ != nullptr; }
  StatementAccess& Text(int index, const std::string& text) {
    if (stmt_)
      sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  StatementAccess& Int(int index, std::int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  StatementAccess& Blob(int index, const void* bytes, std::size_t size) {
    if (stmt_)
      sqlite3_bind_blob(stmt_, index, size ? bytes : "", static_cast<int>(size), SQLITE_TRANSIENT);
    return *this;
  }
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  std::string ColumnText(int column) {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }
  std::int64_t ColumnInt(int column) { return sqlite3_column_int64(stmt_, column); }
  std::vector<std::uint8_t> ColumnBlob(int column) {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return bytes && size > 0 ? std::vector<std::uint8_t>(bytes, bytes + size)
                             : std::vector<std::uint8_t>();
  }

 protected:
  explicit StatementAccess(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StatementAccess() = default;

  sqlite3_stmt* stmt_ = nullptr;
};

// Prepared here, finalized when it goes.
class OwnedStatement : public StatementAccess {
 public:
  OwnedStatement(sqlite3* db, const char* sql) : StatementAccess(nullptr) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
    }
  }
  ~OwnedStatement() { sqlite3_finalize(stmt_); }
};

// A statement kept prepared elsewhere: reset and its bindings cleared when
// this use ends, ready for the next.
class ReusedStatement : public StatementAccess {
 public:
  explicit ReusedStatement(sqlite3_stmt* stmt) : StatementAccess(stmt) {}
  ~ReusedStatement() {
    if (stmt_ != nullptr) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
};

// A store's own connection to the database file and the statements it keeps
// prepared, each by its text; all finalized, and the connection closed,
// when it goes. Not locked: its owner serialises the calls.
class ServiceDatabase {
 public:
  ServiceDatabase() = default;
  ~ServiceDatabase() {
    for (auto& entry : prepared_)
      sqlite3_finalize(entry.second);
    sqlite3_close(db_);
  }
  ServiceDatabase(const ServiceDatabase&) = delete;
  ServiceDatabase& operator=(const ServiceDatabase&) = delete;

  bool Open(const std::string& folder, std::string& error) {
    return OpenServiceDatabase(folder, db_, error);
  }
  // A connection that only reads, beside a writer's on the same file.
  bool OpenForReading(const std::string& folder, std::string& error) {
    const std::string path = folder + "/service.db";
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        !Exec("PRAGMA query_only=1")) {
      error = "cannot open " + path + " for reading";
      return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    return true;
  }
  bool Exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // Prepared on first use; null when the text does not prepare.
  sqlite3_stmt* Prepared(const char* sql) {
    const auto found = prepared_.find(sql);
    if (found != prepared_.end()) return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
      return nullptr;
    prepared_[sql] = stmt;
    return stmt;
  }
  sqlite3* Handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::map<std::string, sqlite3_stmt*> prepared_;
};

}  // namespace qv
