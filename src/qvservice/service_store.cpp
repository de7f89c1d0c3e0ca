/*
 * Keeps accounts, friend and ignore lists, clans, player data, ladders and match records in one
 * SQLite database, reached through the connection db_. Open must succeed first, since it creates
 * the tables the other methods prepare statements against. A simple call is one bound statement
 * whose result comes from its step code and, for changes, the row count; calls that touch several
 * rows run between BEGIN IMMEDIATE and COMMIT. Row counts, the last row id and the open
 * transaction belong to the connection, so another thread must not use it in the middle of a call.
 * A log-in goes from LoadPassword to VerifyPassword, and a rated game through CountMatch into both
 * ladder rows and the match record.
 */
#include "qvservice/service_store.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <cstring>

#include "qvservice/sqlite_statement.h"
#include "qvservice/web_store.h"

namespace qv {
namespace {

// LoadPassword accepts only blobs of exactly these two sizes, so changing either makes the
// accounts already stored read as unknown.
constexpr int kSaltSize = 16;
constexpr int kHashSize = 32;
// Safe to change for new passwords, because each account stores the rounds it was hashed with;
// LoadPassword refuses a stored count above 10000000.
constexpr int kIterations = 50000;

// A prepared statement that finalises itself.
using Statement = OwnedStatement;

}  // namespace

// Closing works only when no statement is left open, which holds because the statements here live
// no longer than the method that made them. A null handle is accepted by sqlite3_close, so a store
// that was never opened can be destroyed too.
ServiceStore::~ServiceStore() {
  sqlite3_close(db_);
}

// The message is not returned; a caller that wants it must read sqlite3_errmsg before the next
// call on the connection, as Open does.
bool ServiceStore::Exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Creates the database file when it is absent, but not the folder. On false, error holds a text
// for the operator and the store must not be used; the handle is left for the destructor to close.
bool ServiceStore::Open(const std::string& folder, std::string& error) {
  const std::string path = folder + "/service.db";
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    error = "cannot open " + path;
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  // The chain stops at the first failure, so the message read below belongs to the statement that
  // failed. IF NOT EXISTS leaves an existing table as it is: a column added here does not reach
  // databases that already have the table. The keys carry rules the methods rely on, such as the
  // player name as the whole key of clan_members, which allows a player one clan at a time.
  if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL") ||
      !Exec("CREATE TABLE IF NOT EXISTS accounts (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT "
            "NULL, salt BLOB NOT NULL, hash BLOB NOT NULL, rounds INTEGER NOT NULL, f0 TEXT, f1 "
            "TEXT, f2 TEXT, f3 TEXT, f4 TEXT)") ||
      !Exec("CREATE TABLE IF NOT EXISTS friends (owner TEXT NOT NULL, name TEXT NOT NULL, text "
            "TEXT NOT NULL, value INTEGER NOT NULL, PRIMARY KEY (owner, name))") ||
      !Exec("CREATE TABLE IF NOT EXISTS clans (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, "
            "tag TEXT NOT NULL, manager TEXT NOT NULL, created INTEGER NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS clan_members (clan INTEGER NOT NULL, name TEXT PRIMARY "
            "KEY, approved INTEGER NOT NULL, since INTEGER NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS ignores (owner TEXT NOT NULL, name TEXT NOT NULL, "
            "PRIMARY KEY (owner, name))") ||
      !Exec("CREATE TABLE IF NOT EXISTS data (owner TEXT NOT NULL, item TEXT NOT NULL, word1 "
            "INTEGER NOT NULL, word2 INTEGER NOT NULL, bytes BLOB NOT NULL, PRIMARY KEY (owner, "
            "item, word1, word2))") ||
      !Exec("CREATE TABLE IF NOT EXISTS ladder (ladder TEXT NOT NULL, word1 INTEGER NOT NULL, "
            "word2 INTEGER NOT NULL, alias TEXT NOT NULL, rating INTEGER NOT NULL, c0 INTEGER, c1 "
            "INTEGER, c2 INTEGER, c3 INTEGER, c4 INTEGER, c5 INTEGER, PRIMARY KEY (ladder, word1, "
            "word2, alias))") ||
      !Exec("CREATE TABLE IF NOT EXISTS matches (match INTEGER NOT NULL, game TEXT NOT NULL, "
            "ladder INTEGER NOT NULL, white TEXT NOT NULL, black TEXT NOT NULL, points INTEGER NOT "
            "NULL, mark INTEGER NOT NULL)")) {
    error = std::string("cannot set up ") + path + ": " + sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// PBKDF2 with HMAC-SHA-256. The salt must hold kSaltSize bytes and out must have room for
// kHashSize, as neither length is passed in.
bool ServiceStore::Stretch(const std::string& password, const std::uint8_t* salt, int iterations,
                           std::uint8_t* out) {
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, kSaltSize,
                           iterations, EVP_sha256(), kHashSize, out) == 1;
}

// On false, taken tells a name already in use from other failures. The early look-up spares the
// slow hashing for a taken name; the UNIQUE column still decides if another connection inserts the
// name in between.
bool ServiceStore::CreateAccount(const std::string& name, const std::string& password,
                                 const AccountFields& fields, bool& taken) {
  taken = AccountExists(name);
  if (taken) return false;
  std::uint8_t salt[kSaltSize];
  std::uint8_t hash[kHashSize];
  if (RAND_bytes(salt, kSaltSize) != 1 || !Stretch(password, salt, kIterations, hash)) return false;
  Statement s(db_,
              "INSERT INTO accounts (name, salt, hash, rounds, f0, f1, f2, f3, f4) VALUES "
              "(?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Placeholders 1 to 4 are bound here and the account texts follow from 5, so the column order in
  // the INSERT must keep the texts last.
  s.Text(1, name).Blob(2, salt, kSaltSize).Blob(3, hash, kHashSize).Int(4, kIterations);
  for (int i = 0; i < kAccountFieldCount; ++i)
    s.Text(5 + i, fields[static_cast<std::size_t>(i)]);
  // The wipe comes before Step, so the binding has to hold its own copy of the hash by now.
  OPENSSL_cleanse(hash, sizeof hash);
  const int rc = s.Step();
  // A constraint failure here is reported as a taken name, the case where the name appeared after
  // the look-up above.
  if (rc == SQLITE_CONSTRAINT) taken = true;
  return rc == SQLITE_DONE;
}

// Returns a record in every case, with known set only when a well-formed row was found.
// VerifyPassword can then be run on it without the database.
PasswordRecord ServiceStore::LoadPassword(const std::string& name) {
  PasswordRecord record;
  // An unknown name gets the usual round count, so that checking it takes about as long as
  // checking a real account.
  record.rounds = kIterations;
  Statement s(db_, "SELECT salt, hash, rounds FROM accounts WHERE name = ?");
  s.Text(1, name);
  if (s.Step() == SQLITE_ROW) {
    const auto saltBytes = s.ColumnBlob(0);
    const auto hashBytes = s.ColumnBlob(1);
    const std::int64_t r = s.ColumnInt(2);
    // The upper bound keeps a damaged row from tying up the host in hashing and makes the
    // narrowing to int below lossless. A row that fails any test is treated like an unknown name.
    if (saltBytes.size() == kSaltSize && hashBytes.size() == kHashSize && r > 0 && r <= 10000000) {
      std::memcpy(record.salt.data(), saltBytes.data(), kSaltSize);
      std::memcpy(record.hash.data(), hashBytes.data(), kHashSize);
      record.rounds = static_cast<int>(r);
      record.known = true;
    }
  }
  return record;
}

// The hashing and the comparison run even when the record is not known, and known is looked at
// only in the result. An early return would let the response time reveal which names exist.
bool VerifyPassword(const PasswordRecord& record, const std::string& password) {
  std::uint8_t given[kHashSize];
  const bool stretched =
      PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), record.salt.data(),
                        kSaltSize, record.rounds, EVP_sha256(), kHashSize, given) == 1;
  // Compares in constant time, so the duration does not depend on how many leading bytes agree.
  const bool same = CRYPTO_memcmp(given, record.hash.data(), kHashSize) == 0;
  OPENSSL_cleanse(given, sizeof given);
  return record.known && stretched && same;
}

bool ServiceStore::CheckPassword(const std::string& name, const std::string& password) {
  return VerifyPassword(LoadPassword(name), password);
}

// SQLite counts a matched row as changed even if the new values equal the old ones, so false means
// a missing account or a failed statement, not an unchanged one.
bool ServiceStore::ModifyAccount(const std::string& name, const AccountFields& fields) {
  Statement s(db_, "UPDATE accounts SET f0 = ?, f1 = ?, f2 = ?, f3 = ?, f4 = ? WHERE name = ?");
  for (int i = 0; i < kAccountFieldCount; ++i)
    s.Text(1 + i, fields[static_cast<std::size_t>(i)]);
  s.Text(6, name);
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

// Draws a fresh salt and also rewrites the rounds, which moves an older account to the current
// kIterations. False when the account does not exist.
bool ServiceStore::SetPassword(const std::string& name, const std::string& password) {
  std::uint8_t salt[kSaltSize];
  std::uint8_t hash[kHashSize];
  if (RAND_bytes(salt, kSaltSize) != 1 || !Stretch(password, salt, kIterations, hash)) return false;
  Statement s(db_, "UPDATE accounts SET salt = ?, hash = ?, rounds = ? WHERE name = ?");
  s.Blob(1, salt, kSaltSize).Blob(2, hash, kHashSize).Int(3, kIterations).Text(4, name);
  OPENSSL_cleanse(hash, sizeof hash);
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool ServiceStore::AccountExists(const std::string& name) {
  Statement s(db_, "SELECT 1 FROM accounts WHERE name = ?");
  s.Text(1, name);
  return s.Step() == SQLITE_ROW;
}

// On false, id and fields are left as the caller passed them.
bool ServiceStore::ReadAccount(const std::string& name, std::int64_t& id, AccountFields& fields) {
  Statement s(db_, "SELECT id, f0, f1, f2, f3, f4 FROM accounts WHERE name = ?");
  s.Text(1, name);
  if (s.Step() != SQLITE_ROW) return false;
  id = s.ColumnInt(0);
  for (int i = 0; i < kAccountFieldCount; ++i)
    fields[static_cast<std::size_t>(i)] = s.ColumnText(1 + i);
  return true;
}

// The key is owner and name, so adding a friend who is already listed replaces the text and value
// instead of failing.
bool ServiceStore::SetFriend(const std::string& owner, const FriendEntry& entry) {
  Statement s(db_, "INSERT OR REPLACE INTO friends (owner, name, text, value) VALUES (?, ?, ?, ?)");
  s.Text(1, owner).Text(2, entry.name).Text(3, entry.text).Int(4, entry.value);
  return s.Step() == SQLITE_DONE;
}

// Unlike SetFriend, this does not create an entry: with no such friend, no row changes and the
// result is false.
bool ServiceStore::ChangeFriend(const std::string& owner, const FriendEntry& entry) {
  Statement s(db_, "UPDATE friends SET text = ?, value = ? WHERE owner = ? AND name = ?");
  s.Text(1, entry.text).Int(2, entry.value).Text(3, owner).Text(4, entry.name);
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool ServiceStore::RemoveFriend(const std::string& owner, const std::string& name) {
  Statement s(db_, "DELETE FROM friends WHERE owner = ? AND name = ?");
  s.Text(1, owner).Text(2, name);
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

std::vector<FriendEntry> ServiceStore::Friends(const std::string& owner) {
  std::vector<FriendEntry> out;
  Statement s(db_, "SELECT name, text, value FROM friends WHERE owner = ? ORDER BY name");
  s.Text(1, owner);
  while (s.Step() == SQLITE_ROW)
    out.push_back({s.ColumnText(0), s.ColumnText(1), static_cast<std::uint32_t>(s.ColumnInt(2))});
  return out;
}

// The reverse of Friends: the owners who list this name. Entries run one way only, so an owner
// found here need not be on the name's own list.
std::vector<std::string> ServiceStore::FriendOf(const std::string& name) {
  std::vector<std::string> out;
  Statement s(db_, "SELECT owner FROM friends WHERE name = ? ORDER BY owner");
  s.Text(1, name);
  while (s.Step() == SQLITE_ROW)
    out.push_back(s.ColumnText(0));
  return out;
}

// A duplicate is skipped by OR IGNORE and changes no row, so false covers both a name already
// ignored and a failed statement.
bool ServiceStore::AddIgnore(const std::string& owner, const std::string& name) {
  Statement s(db_, "INSERT OR IGNORE INTO ignores (owner, name) VALUES (?, ?)");
  s.Text(1, owner).Text(2, name);
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

bool ServiceStore::RemoveIgnore(const std::string& owner, const std::string& name) {
  Statement s(db_, "DELETE FROM ignores WHERE owner = ? AND name = ?");
  s.Text(1, owner).Text(2, name);
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

std::vector<std::string> ServiceStore::Ignored(const std::string& owner) {
  std::vector<std::string> out;
  Statement s(db_, "SELECT name FROM ignores WHERE owner = ? ORDER BY name");
  s.Text(1, owner);
  while (s.Step() == SQLITE_ROW)
    out.push_back(s.ColumnText(0));
  return out;
}

bool ServiceStore::Ignores(const std::string& owner, const std::string& name) {
  Statement s(db_, "SELECT 1 FROM ignores WHERE owner = ? AND name = ?");
  s.Text(1, owner).Text(2, name);
  return s.Step() == SQLITE_ROW;
}

// Writes the clan and its founder's approved membership together, so that no clan is left without
// its manager as a member. The value in clan is meaningful only with kNone, because it is set
// before the commit and a rollback discards that row.
ClanRefusal ServiceStore::CreateClan(const std::string& manager, const std::string& name,
                                     const std::string& tag, std::int64_t now, std::int64_t& clan) {
  ClanMembership existing;
  // ClanOf also finds memberships awaiting approval, so a player with an open request is refused
  // too.
  if (ClanOf(manager, existing)) return ClanRefusal::kInAClan;
  // IMMEDIATE takes the write lock at the start, so a busy database is met here, before anything
  // needs undoing.
  if (!Exec("BEGIN IMMEDIATE")) return ClanRefusal::kFailed;
  Statement s(db_, "INSERT OR IGNORE INTO clans (name, tag, manager, created) VALUES (?, ?, ?, ?)");
  s.Text(1, name).Text(2, tag).Text(3, manager).Int(4, now);
  // With OR IGNORE a name already in use ends normally with no row changed, hence the check of the
  // count as well as the step code.
  if (s.Step() != SQLITE_DONE || sqlite3_changes(db_) != 1) {
    Exec("ROLLBACK");
    return ClanRefusal::kNameTaken;
  }
  // Must be read before the membership is inserted, since that insert sets the connection's last
  // row id anew.
  clan = sqlite3_last_insert_rowid(db_);
  Statement m(db_, "INSERT INTO clan_members (clan, name, approved, since) VALUES (?, ?, 1, ?)");
  m.Int(1, clan).Text(2, manager).Int(3, now);
  if (m.Step() != SQLITE_DONE || !Exec("COMMIT")) {
    // A failed COMMIT can leave the transaction open, which would make the next BEGIN fail, so it
    // is rolled back as well.
    Exec("ROLLBACK");
    return ClanRefusal::kFailed;
  }
  return ClanRefusal::kNone;
}

// Stores the request as a membership with approved 0. That row takes up the player's single place
// in clan_members, so no other clan can be asked until the request is withdrawn with LeaveClan or
// removed with BanishClanMember.
ClanRefusal ServiceStore::AskToJoinClan(std::int64_t clan, const std::string& player,
                                        std::int64_t now) {
  ClanMembership existing;
  if (ClanOf(player, existing)) return ClanRefusal::kInAClan;
  Statement c(db_, "SELECT 1 FROM clans WHERE id = ?");
  c.Int(1, clan);
  if (c.Step() != SQLITE_ROW) return ClanRefusal::kNoSuchClan;
  Statement s(db_, "INSERT INTO clan_members (clan, name, approved, since) VALUES (?, ?, 0, ?)");
  s.Int(1, clan).Text(2, player).Int(3, now);
  return s.Step() == SQLITE_DONE ? ClanRefusal::kNone : ClanRefusal::kFailed;
}

namespace {

// The clan's manager, when the clan exists.
ClanRefusal CheckManager(sqlite3* db, std::int64_t clan, const std::string& manager) {
  // Shared gate of the three manager actions below: kNone means the named player manages the clan,
  // and any other value is passed straight back to the caller.
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT manager FROM clans WHERE id = ?", -1, &stmt, nullptr) !=
      SQLITE_OK)
    return ClanRefusal::kFailed;
  sqlite3_bind_int64(stmt, 1, clan);
  ClanRefusal result = ClanRefusal::kNoSuchClan;
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    // The text belongs to the statement, so it is compared before the finalize below.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    result = text && manager == text ? ClanRefusal::kNone : ClanRefusal::kNotManager;
  }
  sqlite3_finalize(stmt);
  return result;
}

}  // namespace

// Only a waiting request matches, so approving someone who is already approved gives kNotMember,
// just like a name with no row in this clan.
ClanRefusal ServiceStore::ApproveClanMember(std::int64_t clan, const std::string& manager,
                                            const std::string& player) {
  const ClanRefusal managed = CheckManager(db_, clan, manager);
  if (managed != ClanRefusal::kNone) return managed;
  Statement s(db_,
              "UPDATE clan_members SET approved = 1 WHERE clan = ? AND name = ? AND approved = 0");
  s.Int(1, clan).Text(2, player);
  if (s.Step() != SQLITE_DONE) return ClanRefusal::kFailed;
  return sqlite3_changes(db_) == 1 ? ClanRefusal::kNone : ClanRefusal::kNotMember;
}

// The membership test sits inside the UPDATE, so test and change cannot be separated by another
// writer. The successor must already be approved; the former manager keeps his membership.
// Numbered placeholders let the two values be bound once though each appears twice.
ClanRefusal ServiceStore::ChangeClanManager(std::int64_t clan, const std::string& manager,
                                            const std::string& successor) {
  const ClanRefusal managed = CheckManager(db_, clan, manager);
  if (managed != ClanRefusal::kNone) return managed;
  Statement s(db_,
              "UPDATE clans SET manager = ?1 WHERE id = ?2 AND EXISTS (SELECT 1 FROM clan_members "
              "WHERE clan = ?2 AND name = ?1 AND approved = 1)");
  s.Text(1, successor).Int(2, clan);
  if (s.Step() != SQLITE_DONE) return ClanRefusal::kFailed;
  return sqlite3_changes(db_) == 1 ? ClanRefusal::kNone : ClanRefusal::kNotMember;
}

// The approved flag is not looked at, so this is also how a manager turns down a request to join.
ClanRefusal ServiceStore::BanishClanMember(std::int64_t clan, const std::string& manager,
                                           const std::string& player) {
  const ClanRefusal managed = CheckManager(db_, clan, manager);
  if (managed != ClanRefusal::kNone) return managed;
  // A manager cannot remove himself this way, which would leave the clan with a manager who is not
  // a member; he has to use LeaveClan.
  if (player == manager) return ClanRefusal::kNotMember;
  Statement s(db_, "DELETE FROM clan_members WHERE clan = ? AND name = ?");
  s.Int(1, clan).Text(2, player);
  if (s.Step() != SQLITE_DONE) return ClanRefusal::kFailed;
  return sqlite3_changes(db_) == 1 ? ClanRefusal::kNone : ClanRefusal::kNotMember;
}

// An ordinary member, or a player whose request is still waiting, just loses his row. A manager
// can leave only as the last name in the clan, and the clan is then deleted with him.
ClanRefusal ServiceStore::LeaveClan(std::int64_t clan, const std::string& player) {
  ClanMembership membership;
  if (!ClanOf(player, membership) || membership.clan != clan) return ClanRefusal::kNotMember;
  if (membership.manager == player) {
    // Stays at -1 if the count cannot be read, so that a failed query is not taken for an empty
    // clan and does not delete it.
    std::int64_t others = -1;
    {
      // Waiting requests count as others too. With one request open and no other member, the
      // manager gets kNotManager until he banishes the applicant or approves him and hands over
      // the clan.
      Statement count(db_, "SELECT COUNT(*) FROM clan_members WHERE clan = ? AND name <> ?");
      count.Int(1, clan).Text(2, player);
      if (count.Step() == SQLITE_ROW) others = count.ColumnInt(0);
    }
    if (others < 0) return ClanRefusal::kFailed;
    // Hand the clan on first; a last member takes it with him.
    if (others > 0) return ClanRefusal::kNotManager;
    // Both deletes stand or fall together; otherwise membership rows could point at a missing clan
    // and still block their players from joining another.
    if (!Exec("BEGIN IMMEDIATE")) return ClanRefusal::kFailed;
    Statement d(db_, "DELETE FROM clans WHERE id = ?");
    d.Int(1, clan);
    Statement m(db_, "DELETE FROM clan_members WHERE clan = ?");
    m.Int(1, clan);
    if (d.Step() != SQLITE_DONE || m.Step() != SQLITE_DONE || !Exec("COMMIT")) {
      Exec("ROLLBACK");
      return ClanRefusal::kFailed;
    }
    return ClanRefusal::kNone;
  }
  Statement s(db_, "DELETE FROM clan_members WHERE clan = ? AND name = ?");
  s.Int(1, clan).Text(2, player);
  return s.Step() == SQLITE_DONE ? ClanRefusal::kNone : ClanRefusal::kFailed;
}

// Finds the player's one membership, approved or still waiting, so callers must read approved
// before treating him as a member. The member count takes in approved rows only: a manager, two
// approved players and one applicant give 3. On false, membership is unchanged.
bool ServiceStore::ClanOf(const std::string& player, ClanMembership& membership) {
  Statement s(db_,
              "SELECT c.id, c.name, c.tag, c.manager, m.approved, c.created, (SELECT COUNT(*) FROM "
              "clan_members WHERE clan = c.id AND approved = 1) FROM clan_members m JOIN clans c "
              "ON c.id = m.clan WHERE m.name = ?");
  s.Text(1, player);
  if (s.Step() != SQLITE_ROW) return false;
  membership.clan = s.ColumnInt(0);
  membership.name = s.ColumnText(1);
  membership.tag = s.ColumnText(2);
  membership.manager = s.ColumnText(3);
  membership.approved = s.ColumnInt(4) != 0;
  membership.created = s.ColumnInt(5);
  membership.members = static_cast<std::int32_t>(s.ColumnInt(6));
  return true;
}

// Owner, item and both words form the key, so a second write with the same four replaces the whole
// block and a different word1 or word2 starts a separate one.
bool ServiceStore::WriteData(const std::string& owner, const std::string& item, std::int32_t word1,
                             std::int32_t word2, const std::vector<std::uint8_t>& bytes) {
  Statement s(db_,
              "INSERT OR REPLACE INTO data (owner, item, word1, word2, bytes) VALUES (?, ?, ?, ?, "
              "?)");
  s.Text(1, owner).Text(2, item).Int(3, word1).Int(4, word2).Blob(5, bytes.data(), bytes.size());
  return s.Step() == SQLITE_DONE;
}

// On false, whether nothing is stored under the key or the query failed, bytes keeps its former
// content.
bool ServiceStore::ReadData(const std::string& owner, const std::string& item, std::int32_t word1,
                            std::int32_t word2, std::vector<std::uint8_t>& bytes) {
  Statement s(db_,
              "SELECT bytes FROM data WHERE owner = ? AND item = ? AND word1 = ? AND word2 = ?");
  s.Text(1, owner).Text(2, item).Int(3, word1).Int(4, word2);
  if (s.Step() != SQLITE_ROW) return false;
  bytes = s.ColumnBlob(0);
  return true;
}

// Replaces the whole row, so the caller must pass full totals and not increments; CountMatch
// therefore reads the row before it writes it.
bool ServiceStore::SetLadderRow(const std::string& ladder, std::int32_t word1, std::int32_t word2,
                                const LadderRow& row) {
  Statement s(db_,
              "INSERT OR REPLACE INTO ladder (ladder, word1, word2, alias, rating, c0, c1, c2, c3, "
              "c4, c5) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  s.Text(1, ladder).Int(2, word1).Int(3, word2).Text(4, row.alias).Int(5, row.rating);
  for (int i = 0; i < 6; ++i)
    s.Int(6 + i, row.counts[static_cast<std::size_t>(i)]);
  return s.Step() == SQLITE_DONE;
}

// Gives 0 when the alias has no row, the same value RowOf reads as not yet rated.
std::int32_t ServiceStore::LadderRating(const std::string& ladder, std::int32_t word1,
                                        std::int32_t word2, const std::string& alias) {
  Statement s(
      db_, "SELECT rating FROM ladder WHERE ladder = ? AND word1 = ? AND word2 = ? AND alias = ?");
  s.Text(1, ladder).Int(2, word1).Int(3, word2).Text(4, alias);
  return s.Step() == SQLITE_ROW ? static_cast<std::int32_t>(s.ColumnInt(0)) : 0;
}

// Best rating first, with ties ordered by alias so that the order is the same from one query to
// the next.
std::vector<LadderRow> ServiceStore::LadderRows(const std::string& ladder, std::int32_t word1,
                                                std::int32_t word2) {
  std::vector<LadderRow> out;
  Statement s(db_,
              "SELECT alias, rating, c0, c1, c2, c3, c4, c5 FROM ladder WHERE ladder = ? AND "
              "word1 = ? AND word2 = ? ORDER BY rating DESC, alias");
  s.Text(1, ladder).Int(2, word1).Int(3, word2);
  while (s.Step() == SQLITE_ROW) {
    LadderRow row;
    row.alias = s.ColumnText(0);
    row.rating = static_cast<std::int32_t>(s.ColumnInt(1));
    for (int i = 0; i < 6; ++i)
      row.counts[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(s.ColumnInt(2 + i));
    out.push_back(std::move(row));
  }
  return out;
}

namespace {

// The player's row of the ladder, or a newcomer's (rated as the web host
// starts everyone; a stored rating of 0 is read the same way).
LadderRow RowOf(sqlite3* db, const MatchOutcome& outcome, const std::string& name) {
  LadderRow row;
  row.alias = name;
  // Stands unless a row with a rating other than 0 is found.
  row.rating = kStartRating;
  Statement s(db,
              "SELECT rating, c0, c1, c2, c3, c4, c5 FROM ladder WHERE ladder = ? AND word1 = 0 "
              "AND word2 = ? AND alias = ?");
  // The key is the game, word1 0 and the ladder number as word2; CountMatch must write under the
  // same key or it would start a second row.
  s.Text(1, outcome.game).Int(2, outcome.ladder).Text(3, name);
  if (s.Step() != SQLITE_ROW) return row;
  // Only the rating falls back to the start value; the counts of such a row are still taken over
  // below.
  if (s.ColumnInt(0) != 0) row.rating = static_cast<std::int32_t>(s.ColumnInt(0));
  for (int i = 0; i < 6; ++i)
    row.counts[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(s.ColumnInt(1 + i));
  return row;
}

}  // namespace

// Adds a row without opening a transaction, so it can run inside the one CountMatch holds or,
// through MarkMatch, commit by itself. The table has no unique key, so a match may gather several
// marks.
bool ServiceStore::MarkLocked(const MatchOutcome& outcome, MatchMark mark) {
  Statement s(db_,
              "INSERT INTO matches (match, game, ladder, white, black, points, mark) VALUES (?, ?, "
              "?, ?, ?, ?, ?)");
  s.Int(1, outcome.match).Text(2, outcome.game).Int(3, outcome.ladder).Text(4, outcome.white);
  s.Text(5, outcome.black).Int(6, outcome.whitePoints).Int(7, static_cast<int>(mark));
  return s.Step() == SQLITE_DONE;
}

bool ServiceStore::MarkMatch(const MatchOutcome& outcome, MatchMark mark) {
  return MarkLocked(outcome, mark);
}

// The highest rowid is the mark added last, so a later mark overrides earlier ones. The result is
// 0 when the match has none.
int ServiceStore::MatchMarkOf(std::int32_t match) {
  Statement s(db_, "SELECT mark FROM matches WHERE match = ? ORDER BY rowid DESC LIMIT 1");
  s.Int(1, match);
  return s.Step() == SQLITE_ROW ? static_cast<int>(s.ColumnInt(0)) : 0;
}

// Rates one finished game and saves both ladder rows and the match record as a unit. No earlier
// mark is looked for, so a second call for the same match counts it again; MatchMarkOf tells
// beforehand. The gains are filled before the commit and hold good only when the result is true.
bool ServiceStore::CountMatch(const MatchOutcome& outcome, std::array<LadderGain, 2>& gains) {
  if (outcome.whitePoints < 0 || outcome.whitePoints > 2 || outcome.white == outcome.black)
    return false;
  // The lock is taken before the rows are read, so no other connection can change a rating or
  // count between the reading and the writing.
  if (!Exec("BEGIN IMMEDIATE")) return false;
  LadderRow white = RowOf(db_, outcome, outcome.white);
  LadderRow black = RowOf(db_, outcome, outcome.black);
  int whiteRating = white.rating;
  int blackRating = black.rating;
  // RateGame changes both ratings in place, so it works on copies and the old values remain for
  // the differences below. Half points become a score for White: 2 gives 1.0, 1 gives 0.5 and 0
  // gives 0.0.
  RateGame(whiteRating, blackRating, outcome.whitePoints / 2.0);
  gains[0] = {outcome.white, {}};
  gains[1] = {outcome.black, {}};
  // Slot 0 of the gains is the rating change, taken before the new rating overwrites the old one
  // in the row.
  gains[0].values[0] = whiteRating - white.rating;
  gains[1].values[0] = blackRating - black.rating;
  white.rating = whiteRating;
  black.rating = blackRating;
  // Columns: won White, won Black, lost White, lost Black, drawn White, drawn Black.
  const std::size_t whiteColumn = outcome.whitePoints == 2 ? 0 : outcome.whitePoints == 0 ? 2 : 4;
  // Black's column mirrors White's result. With whitePoints 2, White gets column 0 and Black
  // column 3; with 0 they get 2 and 1; with 1, a draw, 4 and 5.
  const std::size_t blackColumn = outcome.whitePoints == 2 ? 3 : outcome.whitePoints == 0 ? 1 : 5;
  ++white.counts[whiteColumn];
  ++black.counts[blackColumn];
  // The six counts follow the rating change, hence the offset of 1: a White win sets slot 1 for
  // White and slot 4 for Black.
  gains[0].values[1 + whiteColumn] = 1;
  gains[1].values[1 + blackColumn] = 1;
  // The first failure skips the remaining steps, and the rollback then removes whatever was
  // written, so ratings never change without the match being marked as counted.
  if (!SetLadderRow(outcome.game, 0, outcome.ladder, white) ||
      !SetLadderRow(outcome.game, 0, outcome.ladder, black) ||
      !MarkLocked(outcome, MatchMark::kCounted) || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return false;
  }
  return true;
}

}  // namespace qv
