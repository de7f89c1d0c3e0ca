// The web store's community records: lobby announcements, offline messages
// and the players directory, which reads the accounts and clans of the
// service store's tables in the same file.
#include <sqlite3.h>

#include "qvservice/sqlite_statement.h"
#include "qvservice/web_store.h"

namespace qv {

namespace {

using WebStatement = ReusedStatement;

// Account, approved clan and the host's rating of each row.
constexpr const char* kDirectorySelect =
    "SELECT a.id, a.name, COALESCE((SELECT c.name FROM clan_members m JOIN clans c ON c.id = "
    "m.clan WHERE m.name = a.name AND m.approved = 1), ''), COALESCE((SELECT rating FROM "
    "web_ratings WHERE name = a.name), ?1) FROM accounts a ";

// A LIKE pattern that matches the text anywhere, its own '%', '_' and '\'
// taken literally.
std::string ContainsPattern(const std::string& part) {
  // A name part such as "a_b" becomes "%a\_b%", so the underscore matches only itself. The
  // backslash works as an escape only because FindPlayers declares it with ESCAPE in its query. An
  // empty part gives "%%", which matches every name.
  std::string pattern = "%";
  for (const char c : part) {
    if (c == '%' || c == '_' || c == '\\') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

}  // namespace

// Inserts the announcement or, when its id is already kept, overwrites it in place. A new row gets
// now as both created and changed; an update moves only changed and leaves created alone.
// AnnouncementsSince relies on that difference to tell new items from edited ones.
bool WebStore::PutAnnouncement(const WebAnnouncement& item, std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared(
      "INSERT INTO web_announcements (id, title, text, expiry, repeat, created, changed) VALUES "
      "(?1, ?2, ?3, ?4, ?5, ?6, ?6) ON CONFLICT(id) DO UPDATE SET title = ?2, text = ?3, expiry "
      "= ?4, repeat = ?5, changed = ?6"));
  s.Int(1, item.id).Text(2, item.title).Text(3, item.text).Int(4, item.expiry);
  s.Int(5, item.repeatMinutes).Int(6, now);
  return s.Step() == SQLITE_DONE;
}

// Appends to both vectors without clearing them, at most 50 rows a call. With since = 100, a row
// created at 110 goes to added, while one created at 90 and changed at 120 goes to changed. A row
// whose changed equals since is left out.
void WebStore::AnnouncementsSince(std::int64_t since, std::vector<WebAnnouncement>& added,
                                  std::vector<WebAnnouncement>& changed) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(
      Prepared("SELECT id, title, text, expiry, repeat, created, changed FROM web_announcements "
               "WHERE changed > ? ORDER BY created, id LIMIT 50"));
  s.Int(1, since);
  while (s.Step() == SQLITE_ROW) {
    WebAnnouncement item;
    item.id = s.ColumnInt(0);
    item.title = s.ColumnText(1);
    item.text = s.ColumnText(2);
    item.expiry = s.ColumnInt(3);
    item.repeatMinutes = static_cast<int>(s.ColumnInt(4));
    item.created = s.ColumnInt(5);
    item.changed = s.ColumnInt(6);
    (item.created > since ? added : changed).push_back(std::move(item));
  }
}

// Returns the new message's row id, or -1 for an empty text, one above kStoredMessageMax bytes, an
// unknown recipient or a failed insert. The owner is selected from accounts, so no message is
// stored for a name without an account.
std::int64_t WebStore::AddMessage(const std::string& from, const std::string& to,
                                  const std::string& text, std::int64_t date) {
  if (text.empty() || text.size() > kStoredMessageMax) return -1;
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(
      Prepared("INSERT INTO web_messages (owner, sender, date, text) SELECT name, ?2, ?3, ?4 FROM "
               "accounts WHERE name = ?1"));
  s.Text(1, to).Text(2, from).Int(3, date).Text(4, text);
  // An unknown recipient selects no row, and the insert still ends with SQLITE_DONE. Only the
  // change count shows that nothing was stored. The lock must stay held until the row id is read,
  // since both values belong to the connection's last insert.
  if (s.Step() != SQLITE_DONE || sqlite3_changes(db_.Handle()) != 1) return -1;
  return sqlite3_last_insert_rowid(db_.Handle());
}

// Newest first by id, so the limit drops the oldest messages.
std::vector<StoredMessage> WebStore::Messages(const std::string& owner, std::size_t limit) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<StoredMessage> messages;
  WebStatement s(
      Prepared("SELECT id, sender, date, text, seen FROM web_messages WHERE owner = ? ORDER BY id "
               "DESC LIMIT ?"));
  s.Text(1, owner).Int(2, static_cast<std::int64_t>(limit));
  while (s.Step() == SQLITE_ROW) {
    messages.push_back(
        {s.ColumnInt(0), s.ColumnText(1), s.ColumnInt(2), s.ColumnText(3), s.ColumnInt(4) != 0});
  }
  return messages;
}

void WebStore::MarkRead(const std::string& owner, const std::vector<std::int64_t>& ids) {
  std::lock_guard<std::mutex> hold(lock_);
  for (const std::int64_t id : ids) {
    // Matching the owner as well as the id means that another player's message id changes nothing.
    WebStatement s(Prepared("UPDATE web_messages SET seen = 1 WHERE owner = ? AND id = ?"));
    s.Text(1, owner).Int(2, id);
    s.Step();
  }
}

bool WebStore::DeleteMessage(const std::string& owner, std::int64_t id) {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared("DELETE FROM web_messages WHERE owner = ? AND id = ?"));
  s.Text(1, owner).Int(2, id);
  // A delete that matches no row also ends with SQLITE_DONE, so the change count separates a real
  // deletion from an unknown id or another owner's message.
  return s.Step() == SQLITE_DONE && sqlite3_changes(db_.Handle()) == 1;
}

// Runs a directory query to its end. The caller must hold lock_ and have bound every parameter,
// and the query must keep the column order of kDirectorySelect, because the columns are read by
// position.
std::vector<DirectoryEntry> WebStore::DirectoryRows(sqlite3_stmt* stmt) {
  std::vector<DirectoryEntry> rows;
  WebStatement s(stmt);
  while (s.Step() == SQLITE_ROW) {
    rows.push_back(
        {s.ColumnInt(0), s.ColumnText(1), s.ColumnText(2), static_cast<int>(s.ColumnInt(3))});
  }
  return rows;
}

// The id breaks ties between names that differ only in case, which keeps the order fixed from one
// page to the next.
std::vector<DirectoryEntry> WebStore::PlayersPage(std::int64_t offset, std::int64_t count) {
  std::lock_guard<std::mutex> hold(lock_);
  static const std::string sql =
      std::string(kDirectorySelect) + "ORDER BY a.name COLLATE NOCASE, a.id LIMIT ?2 OFFSET ?3";
  sqlite3_stmt* stmt = Prepared(sql.c_str());
  if (stmt == nullptr) return {};
  // Parameter 1 is the rating shown for an account that has no row in web_ratings.
  sqlite3_bind_int(stmt, 1, kStartRating);
  sqlite3_bind_int64(stmt, 2, count);
  sqlite3_bind_int64(stmt, 3, offset);
  return DirectoryRows(stmt);
}

std::vector<DirectoryEntry> WebStore::FindPlayers(const std::string& part, std::int64_t limit) {
  std::lock_guard<std::mutex> hold(lock_);
  static const std::string sql = std::string(kDirectorySelect) +
                                 "WHERE a.name LIKE ?2 ESCAPE '\\' ORDER BY a.name COLLATE "
                                 "NOCASE, a.id LIMIT ?3";
  sqlite3_stmt* stmt = Prepared(sql.c_str());
  if (stmt == nullptr) return {};
  const std::string pattern = ContainsPattern(part);
  sqlite3_bind_int(stmt, 1, kStartRating);
  sqlite3_bind_text(stmt, 2, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(stmt, 3, limit);
  return DirectoryRows(stmt);
}

// On false, out keeps its former value.
bool WebStore::PlayerById(std::int64_t id, DirectoryEntry& out) {
  std::lock_guard<std::mutex> hold(lock_);
  static const std::string sql = std::string(kDirectorySelect) + "WHERE a.id = ?2";
  sqlite3_stmt* stmt = Prepared(sql.c_str());
  if (stmt == nullptr) return false;
  sqlite3_bind_int(stmt, 1, kStartRating);
  sqlite3_bind_int64(stmt, 2, id);
  std::vector<DirectoryEntry> rows = DirectoryRows(stmt);
  if (rows.empty()) return false;
  out = std::move(rows.front());
  return true;
}

std::int64_t WebStore::PlayerCount() {
  std::lock_guard<std::mutex> hold(lock_);
  WebStatement s(Prepared("SELECT COUNT(*) FROM accounts"));
  return s.Step() == SQLITE_ROW ? s.ColumnInt(0) : 0;
}

// Counts wins, losses and draws from the player's own side over the counted games, whichever
// colour he had.
ResultTally WebStore::Tally(const std::string& player) {
  std::lock_guard<std::mutex> hold(lock_);
  ResultTally tally;
  // A counted game's two reports agree, so either one gives its result.
  WebStatement s(
      Prepared("SELECT g.white = ?1, (SELECT result FROM web_points WHERE id = g.id LIMIT 1) FROM "
               "web_live_games g WHERE g.counted = 1 AND (g.white = ?1 OR g.black = ?1)"));
  s.Text(1, player);
  while (s.Step() == SQLITE_ROW) {
    const double whiteScore = WhiteScore(static_cast<int>(s.ColumnInt(1)));
    // A negative score marks a result that gives White no score, so the game enters none of the
    // three counts.
    if (whiteScore < 0.0) continue;
    // The score is turned round for Black: a White win of 1.0 becomes 0.0 for him, a loss, while
    // 0.5 stays a draw for both. The limits 0.75 and 0.25 avoid comparing doubles for equality.
    const double own = s.ColumnInt(0) != 0 ? whiteScore : 1.0 - whiteScore;
    if (own > 0.75) {
      ++tally.wins;
    } else if (own < 0.25) {
      ++tally.losses;
    } else {
      ++tally.draws;
    }
  }
  return tally;
}

}  // namespace qv
