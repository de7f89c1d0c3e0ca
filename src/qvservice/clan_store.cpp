/*
 * Keeps clans, their members, invitations and league figures in SQLite tables, two of which the
 * lobby's clan service also writes. The public methods take lock_ and the helpers ending in Locked
 * rely on it being held. Changes that touch several rows run in a BEGIN IMMEDIATE transaction,
 * which commits on success and otherwise rolls back. Create, Join, Leave and Banish all remove a
 * membership through LeaveLocked, so the rules for a departing manager and for an emptied clan are
 * the same for each. BookLeagueGame adds up the points that List ranks by.
 */
#include "qvservice/clan_store.h"

#include <sqlite3.h>

#include "qvservice/web_store.h"

namespace qv {

namespace {

// League points of one side of a game for its score.
int LeaguePoints(double score) {
  // The comparison is exact, which works because 1.0 and 0.5 have exact binary forms.
  return score == 1.0 ? 2 : score == 0.5 ? 1 : 0;
}

// Line breaks in a clan text become blanks, so that no text breaks a list.
std::string OneLine(std::string text) {
  // Each break is replaced one for one, so the length stays the same and a CRLF leaves two blanks.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

}  // namespace

// Safe to repeat on an existing file, since each statement creates only what is absent. The name
// is the primary key of clan_members, so a player has at most one row there, approved or not; the
// joining code depends on this.
bool ClanStore::Open(const std::string& folder, std::string& error) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!db_.Open(folder, error)) return false;
  // The clans and their members are the lobby's clan service's rows (made
  // here too, the same way, so that the web side opens on its own).
  if (!Exec("CREATE TABLE IF NOT EXISTS clans (id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL, "
            "tag TEXT NOT NULL, manager TEXT NOT NULL, created INTEGER NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS clan_members (clan INTEGER NOT NULL, name TEXT PRIMARY "
            "KEY, approved INTEGER NOT NULL, since INTEGER NOT NULL)") ||
      !Exec("CREATE TABLE IF NOT EXISTS clan_league (clan INTEGER PRIMARY KEY, founder TEXT NOT "
            "NULL, description TEXT NOT NULL, points INTEGER NOT NULL DEFAULT 0, wins INTEGER NOT "
            "NULL DEFAULT 0, draws INTEGER NOT NULL DEFAULT 0, losses INTEGER NOT NULL DEFAULT 0, "
            "best INTEGER NOT NULL DEFAULT 0)") ||
      !Exec("CREATE TABLE IF NOT EXISTS clan_member_league (name TEXT PRIMARY KEY, clan INTEGER "
            "NOT NULL, wins INTEGER NOT NULL DEFAULT 0, draws INTEGER NOT NULL DEFAULT 0, losses "
            "INTEGER NOT NULL DEFAULT 0, points INTEGER NOT NULL DEFAULT 0)") ||
      !Exec("CREATE TABLE IF NOT EXISTS clan_invitations (clan INTEGER NOT NULL, name TEXT NOT "
            "NULL, manager TEXT NOT NULL, at INTEGER NOT NULL, PRIMARY KEY (clan, name))") ||
      // Kept when the clan goes, so that the weekly limit holds.
      !Exec("CREATE TABLE IF NOT EXISTS clan_creations (name TEXT NOT NULL, at INTEGER NOT "
            "NULL)") ||
      !Exec("CREATE INDEX IF NOT EXISTS clan_creations_name ON clan_creations (name, at)")) {
    // The chain stops at the first statement that fails, so the handle still holds that
    // statement's message.
    error = std::string("cannot set up the clans: ") + sqlite3_errmsg(db_.Handle());
    return false;
  }
  return true;
}

// Gives 0 when the player has no approved membership; a request still waiting for approval does
// not count.
std::int64_t ClanStore::ClanOfLocked(const std::string& player) {
  ReusedStatement s(Prepared("SELECT clan FROM clan_members WHERE name = ? AND approved = 1"));
  s.Text(1, player);
  return s.Step() == SQLITE_ROW ? s.ColumnInt(0) : 0;
}

std::int64_t ClanStore::ClanOf(const std::string& player) {
  std::lock_guard<std::mutex> hold(lock_);
  return ClanOfLocked(player);
}

// Either output may be null when the caller does not need it, and both stay untouched when the
// clan is unknown.
bool ClanStore::ClanKnownLocked(std::int64_t clanId, std::string* manager, std::string* name) {
  ReusedStatement s(Prepared("SELECT manager, name FROM clans WHERE id = ?"));
  s.Int(1, clanId);
  if (s.Step() != SQLITE_ROW) return false;
  if (manager != nullptr) *manager = s.ColumnText(0);
  if (name != nullptr) *name = s.ColumnText(1);
  return true;
}

bool ClanStore::MemberLocked(std::int64_t clanId, const std::string& player) {
  // The test for a positive id matters: ClanOfLocked gives 0 for a player without a clan, which
  // would otherwise match a clanId of 0.
  return clanId > 0 && ClanOfLocked(player) == clanId;
}

// Counts the approved members besides the player, whether or not he belongs to the clan himself. A
// failed read gives -1, so that it is not taken for an empty clan.
int ClanStore::OthersLocked(std::int64_t clanId, const std::string& player) {
  ReusedStatement s(
      Prepared("SELECT COUNT(*) FROM clan_members WHERE clan = ? AND name <> ? AND approved = 1"));
  s.Int(1, clanId).Text(2, player);
  return s.Step() == SQLITE_ROW ? static_cast<int>(s.ColumnInt(0)) : -1;
}

// Must run inside the caller's transaction: it deletes step by step and leaves the undoing to the
// caller's rollback. A player without a clan is a success, so Create and Join can call it for
// anyone before they add the new membership.
int ClanStore::LeaveLocked(const std::string& player) {
  // A request to join that the lobby's service keeps unapproved goes too.
  {
    // The waiting request fills the player's only row in clan_members, so a new membership could
    // not be inserted while it stands.
    ReusedStatement s(Prepared("DELETE FROM clan_members WHERE name = ? AND approved = 0"));
    s.Text(1, player);
    if (s.Step() != SQLITE_DONE) return kClanBadInput;
  }
  const std::int64_t clan = ClanOfLocked(player);
  if (clan == 0) return kClanRefusedNone;
  std::string manager;
  if (!ClanKnownLocked(clan, &manager, nullptr)) return kClanBadInput;
  const int others = OthersLocked(clan, player);
  if (others < 0) return kClanBadInput;
  // A manager may go only as the last approved member; with two others left he must first hand the
  // clan over through ChangeManager.
  if (manager == player && others > 0) return kClanManagerBound;
  {
    ReusedStatement s(Prepared("DELETE FROM clan_members WHERE name = ?"));
    s.Text(1, player);
    if (s.Step() != SQLITE_DONE) return kClanBadInput;
  }
  {
    ReusedStatement s(Prepared("DELETE FROM clan_member_league WHERE name = ?"));
    s.Text(1, player);
    if (s.Step() != SQLITE_DONE) return kClanBadInput;
  }
  // Only approved members keep a clan alive. Requests still waiting are removed with it by the
  // last of the deletes below.
  if (others > 0) return kClanRefusedNone;
  // The last member takes the clan with him, as the lobby's service does.
  for (const char* sql :
       {"DELETE FROM clans WHERE id = ?", "DELETE FROM clan_league WHERE clan = ?",
        "DELETE FROM clan_invitations WHERE clan = ?", "DELETE FROM clan_members WHERE clan = ?"}) {
    // The clan's rows must go from all four tables, because SQLite can give the id of a deleted
    // clan to a later one, which would then inherit what was left behind.
    ReusedStatement s(Prepared(sql));
    s.Int(1, clan);
    if (s.Step() != SQLITE_DONE) return kClanBadInput;
  }
  return kClanRefusedNone;
}

// Returns the new clan's id or a refusal. The name, the description and the experience are checked
// before the transaction; the limit on foundings, the free name and the old membership are checked
// within it, so a refusal there changes nothing.
std::int64_t ClanStore::Create(const std::string& player, const std::string& rawName,
                               const std::string& rawDescription, int ratedGames,
                               std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  const std::string name = OneLine(rawName);
  const std::string description = OneLine(rawDescription);
  if (player.empty() || name.empty() || name.find_first_not_of(' ') == std::string::npos ||
      name.size() > kClanStoreNameMax || description.size() > kClanStoreDescriptionMax)
    return kClanBadInput;
  if (ratedGames < options_.experienceGames) return kClanInexperienced;
  // IMMEDIATE takes the write lock at once, so no other connection can write between the checks
  // and the inserts.
  if (!Exec("BEGIN IMMEDIATE")) return kClanBadInput;
  // Every way out after BEGIN goes through here, or the transaction would stay open. A positive
  // code, such as the new id, commits.
  const auto done = [this](std::int64_t code) {
    Exec(code > 0 ? "COMMIT" : "ROLLBACK");
    return code;
  };
  {
    ReusedStatement s(Prepared("SELECT 1 FROM clan_creations WHERE name = ? AND at > ?"));
    // The comparison is strict: a founding exactly kClanCreateInterval old no longer blocks.
    s.Text(1, player).Int(2, now - kClanCreateInterval);
    if (s.Step() == SQLITE_ROW) return done(kClanTooSoon);
  }
  {
    // The UNIQUE column tells "Rooks" from "rooks", so this query is what refuses the second.
    // NOCASE folds only the ASCII letters. The player's old clan still exists here, so its name
    // counts as taken too.
    ReusedStatement s(Prepared("SELECT 1 FROM clans WHERE name = ? COLLATE NOCASE"));
    s.Text(1, name);
    if (s.Step() == SQLITE_ROW) return done(kClanNameTaken);
  }
  // The old membership has to go before the insert into clan_members, whose key is the player's
  // name. A manager whose clan has other members is refused here.
  const int left = LeaveLocked(player);
  if (left <= 0) return done(left);
  {
    ReusedStatement s(
        Prepared("INSERT INTO clans (name, tag, manager, created) VALUES (?, '', ?, ?)"));
    s.Text(1, name).Text(2, player).Int(3, now);
    if (s.Step() != SQLITE_DONE) return done(kClanNameTaken);
  }
  // Read before the next insert, which would replace the value with its own row id.
  const std::int64_t id = sqlite3_last_insert_rowid(db_.Handle());
  {
    ReusedStatement s(
        Prepared("INSERT INTO clan_members (clan, name, approved, since) VALUES (?, ?, 1, ?)"));
    s.Int(1, id).Text(2, player).Int(3, now);
    if (s.Step() != SQLITE_DONE) return done(kClanBadInput);
  }
  {
    ReusedStatement s(Prepared(
        "INSERT OR REPLACE INTO clan_league (clan, founder, description) VALUES (?, ?, ?)"));
    s.Int(1, id).Text(2, player).Text(3, description);
    if (s.Step() != SQLITE_DONE) return done(kClanBadInput);
  }
  {
    ReusedStatement s(Prepared("INSERT INTO clan_member_league (name, clan) VALUES (?, ?)"));
    s.Text(1, player).Int(2, id);
    if (s.Step() != SQLITE_DONE) return done(kClanBadInput);
  }
  // Written in the same transaction, so an attempt that fails does not count towards the limit.
  ReusedStatement s(Prepared("INSERT INTO clan_creations (name, at) VALUES (?, ?)"));
  s.Text(1, player).Int(2, now);
  return done(s.Step() == SQLITE_DONE ? id : static_cast<std::int64_t>(kClanBadInput));
}

// A member of another clan may be invited; only membership of this one is refused. Inviting the
// same player again replaces the row, which renews its time and names the present manager.
int ClanStore::Invite(const std::string& manager, const std::string& invited, std::int64_t clanId,
                      std::int64_t now) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string actual;
  if (!ClanKnownLocked(clanId, &actual, nullptr)) return kClanBadInput;
  if (actual != manager) return kClanNotManager;
  if (invited.empty() || invited == manager) return kClanBadInput;
  if (MemberLocked(clanId, invited)) return kClanBadInput;
  ReusedStatement s(Prepared(
      "INSERT OR REPLACE INTO clan_invitations (clan, name, manager, at) VALUES (?, ?, ?, ?)"));
  s.Int(1, clanId).Text(2, invited).Text(3, manager).Int(4, now);
  return s.Step() == SQLITE_DONE ? kClanRefusedNone : kClanBadInput;
}

// Moves the player into the clan in one step, leaving any old clan on the way. The name is filled
// in as soon as the clan is found, so it is set even when a later check refuses.
int ClanStore::Join(const std::string& player, std::int64_t clanId, std::int64_t now,
                    std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string manager;
  if (player.empty() || !ClanKnownLocked(clanId, &manager, &name)) return kClanBadInput;
  if (MemberLocked(clanId, player)) return kClanBadInput;
  // The manager's invitation is his approval; only the current manager's
  // counts, and only for a week.
  if (OthersLocked(clanId, player) > 0) {
    ReusedStatement s(Prepared(
        "SELECT 1 FROM clan_invitations WHERE clan = ? AND name = ? AND manager = ? AND at > ?"));
    s.Int(1, clanId).Text(2, player).Text(3, manager).Int(4, now - kClanInvitationLife);
    if (s.Step() != SQLITE_ROW) return kClanNotInvited;
  }
  if (!Exec("BEGIN IMMEDIATE")) return kClanBadInput;
  const auto done = [this](int code) {
    Exec(code > 0 ? "COMMIT" : "ROLLBACK");
    return code;
  };
  // This can dissolve the player's old clan if he was its last member, or refuse him if he manages
  // one with others in it.
  const int left = LeaveLocked(player);
  if (left <= 0) return done(left);
  {
    ReusedStatement s(
        Prepared("INSERT INTO clan_members (clan, name, approved, since) VALUES (?, ?, 1, ?)"));
    s.Int(1, clanId).Text(2, player).Int(3, now);
    if (s.Step() != SQLITE_DONE) return done(kClanBadInput);
  }
  {
    ReusedStatement s(Prepared("INSERT INTO clan_member_league (name, clan) VALUES (?, ?)"));
    s.Text(1, player).Int(2, clanId);
    if (s.Step() != SQLITE_DONE) return done(kClanBadInput);
  }
  {
    // Invitations from all clans are dropped, not just this one's, so going to another clan later
    // takes a new invitation.
    ReusedStatement s(Prepared("DELETE FROM clan_invitations WHERE name = ?"));
    s.Text(1, player);
    if (s.Step() != SQLITE_DONE) return done(kClanBadInput);
  }
  // A clan without members (the lobby's service left one) takes its first
  // member as manager.
  if (OthersLocked(clanId, player) == 0) {
    ReusedStatement s(Prepared("UPDATE clans SET manager = ? WHERE id = ?"));
    s.Text(1, player).Int(2, clanId);
    if (s.Step() != SQLITE_DONE) return done(kClanBadInput);
  }
  return done(kClanRefusedNone);
}

int ClanStore::Leave(const std::string& player, std::int64_t clanId) {
  std::lock_guard<std::mutex> hold(lock_);
  // The clan named must be the player's own, so a request with an outdated id cannot take him out
  // of a clan he has since joined.
  if (!MemberLocked(clanId, player)) return kClanBadInput;
  if (!Exec("BEGIN IMMEDIATE")) return kClanBadInput;
  const int code = LeaveLocked(player);
  Exec(code > 0 ? "COMMIT" : "ROLLBACK");
  return code;
}

// Only an approved member can take over. The old manager stays as an ordinary member and may then
// leave, which LeaveLocked refused him before.
int ClanStore::ChangeManager(const std::string& manager, const std::string& successor,
                             std::int64_t clanId) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string actual;
  if (!ClanKnownLocked(clanId, &actual, nullptr)) return kClanBadInput;
  if (actual != manager) return kClanNotManager;
  // Naming the manager himself gets the same refusal as naming an outsider.
  if (successor == manager || !MemberLocked(clanId, successor)) return kClanNotMember;
  ReusedStatement s(Prepared("UPDATE clans SET manager = ? WHERE id = ?"));
  s.Text(1, successor).Int(2, clanId);
  return s.Step() == SQLITE_DONE ? kClanRefusedNone : kClanBadInput;
}

int ClanStore::Banish(const std::string& manager, const std::string& banished,
                      std::int64_t clanId) {
  std::lock_guard<std::mutex> hold(lock_);
  std::string actual;
  if (!ClanKnownLocked(clanId, &actual, nullptr)) return kClanBadInput;
  if (actual != manager) return kClanNotManager;
  if (banished == manager || !MemberLocked(clanId, banished)) return kClanNotMember;
  if (!Exec("BEGIN IMMEDIATE")) return kClanBadInput;
  // Going through LeaveLocked removes the member's league figures along with his membership.
  const int code = LeaveLocked(banished);
  Exec(code > 0 ? "COMMIT" : "ROLLBACK");
  return code;
}

int ClanStore::Modify(const std::string& manager, const std::string& rawDescription,
                      std::int64_t clanId) {
  std::lock_guard<std::mutex> hold(lock_);
  const std::string description = OneLine(rawDescription);
  std::string actual;
  if (!ClanKnownLocked(clanId, &actual, nullptr) || description.size() > kClanStoreDescriptionMax)
    return kClanBadInput;
  if (actual != manager) return kClanNotManager;
  // A clan without a league row gets one, with the present manager as founder. For an existing row
  // only the description changes; replacing the whole row would reset its points and results.
  ReusedStatement s(
      Prepared("INSERT INTO clan_league (clan, founder, description) VALUES (?1, ?2, ?3) ON "
               "CONFLICT(clan) DO UPDATE SET description = ?3"));
  s.Int(1, clanId).Text(2, manager).Text(3, description);
  return s.Step() == SQLITE_DONE ? kClanRefusedNone : kClanBadInput;
}

// Lists all clans in league order. The left join keeps clans without a league row: they show zero
// figures and their manager as founder.
std::vector<ClanSummaryRow> ClanStore::List(const std::string& asker) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<ClanSummaryRow> out;
  ReusedStatement s(Prepared(
      "SELECT c.id, c.name, c.created, COALESCE(l.description, ''), COALESCE(l.founder, "
      "c.manager), c.manager, (SELECT COUNT(*) FROM clan_members m WHERE m.clan = c.id AND "
      "m.approved = 1) AS members, COALESCE(l.points, 0) AS points, COALESCE(l.wins, 0) AS wins, "
      "COALESCE(l.draws, 0), COALESCE(l.losses, 0), COALESCE(l.best, 0), EXISTS (SELECT 1 FROM "
      "clan_members m WHERE m.clan = c.id AND m.name = ?1 AND m.approved = 1) FROM clans c LEFT "
      "JOIN clan_league l ON l.clan = c.id ORDER BY points DESC, wins DESC, c.name ASC"));
  s.Text(1, asker);
  while (s.Step() == SQLITE_ROW) {
    ClanSummaryRow c;
    // The column numbers follow the order of the SELECT list, so the two must be changed together.
    c.id = s.ColumnInt(0);
    c.name = s.ColumnText(1);
    c.founded = s.ColumnInt(2);
    c.description = s.ColumnText(3);
    c.founder = s.ColumnText(4);
    c.manager = s.ColumnText(5);
    c.members = static_cast<int>(s.ColumnInt(6));
    c.points = static_cast<int>(s.ColumnInt(7));
    c.wins = static_cast<int>(s.ColumnInt(8));
    c.draws = static_cast<int>(s.ColumnInt(9));
    c.losses = static_cast<int>(s.ColumnInt(10));
    c.bestPosition = static_cast<int>(s.ColumnInt(11));
    c.asker = s.ColumnInt(12) != 0;
    c.active = c.members >= kClanActiveMembers;
    // The rank is the row's place in the sorted result, so no two clans share one: equal points
    // are split by wins, then by name.
    c.leaguePosition = static_cast<int>(out.size()) + 1;
    // The stored best moves only when a league game is booked, so the present rank may already
    // beat it. A best of 5 at rank 3 shows as 3, a best of 2 at rank 4 stays 2; nothing is written
    // back.
    if (c.bestPosition == 0 || c.bestPosition > c.leaguePosition) c.bestPosition = c.leaguePosition;
    out.push_back(std::move(c));
  }
  return out;
}

// Lists the approved members, longest in the clan first. The join also compares the clan, so
// figures earned for another clan are not shown; a member without a matching row gets zeros.
bool ClanStore::Members(std::int64_t clanId, std::vector<ClanMemberRow>& out) {
  std::lock_guard<std::mutex> hold(lock_);
  out.clear();
  if (!ClanKnownLocked(clanId, nullptr, nullptr)) return false;
  ReusedStatement s(Prepared(
      "SELECT m.name, COALESCE(l.wins, 0), COALESCE(l.draws, 0), COALESCE(l.losses, 0), "
      "COALESCE(l.points, 0) FROM clan_members m LEFT JOIN clan_member_league l ON l.name = "
      "m.name AND l.clan = m.clan WHERE m.clan = ? AND m.approved = 1 ORDER BY m.since, m.name"));
  s.Int(1, clanId);
  while (s.Step() == SQLITE_ROW) {
    ClanMemberRow m;
    m.name = s.ColumnText(0);
    m.wins = static_cast<int>(s.ColumnInt(1));
    m.draws = static_cast<int>(s.ColumnInt(2));
    m.losses = static_cast<int>(s.ColumnInt(3));
    m.points = static_cast<int>(s.ColumnInt(4));
    out.push_back(std::move(m));
  }
  return true;
}

void ClanStore::UpdateBestPositionsLocked() {
  std::vector<std::int64_t> order;
  {
    // The order must be the same as in List, or the stored best would disagree with the ranks
    // shown. The ids are all read before the first update, so the query never runs over rows being
    // changed.
    ReusedStatement s(
        Prepared("SELECT c.id FROM clans c LEFT JOIN clan_league l ON l.clan = c.id ORDER BY "
                 "COALESCE(l.points, 0) DESC, COALESCE(l.wins, 0) DESC, c.name ASC"));
    while (s.Step() == SQLITE_ROW)
      order.push_back(s.ColumnInt(0));
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The best position can only improve: fifth place turns a stored 7 into 5 but leaves a 2
    // alone. A stored 0 means no position yet.
    ReusedStatement s(
        Prepared("UPDATE clan_league SET best = ?1 WHERE clan = ?2 AND (best = 0 OR best > ?1)"));
    s.Int(1, static_cast<std::int64_t>(i + 1)).Int(2, order[i]);
    s.Step();
  }
}

// Books a game for both clans and both players, or not at all. It returns false without a change
// when the result carries no score, when either player has no clan, or when both are in the same
// one.
bool ClanStore::BookLeagueGame(const std::string& white, const std::string& black, int result) {
  std::lock_guard<std::mutex> hold(lock_);
  const double whiteScore = WhiteScore(result);
  if (whiteScore < 0.0) return false;
  const std::int64_t clans[2] = {ClanOfLocked(white), ClanOfLocked(black)};
  if (clans[0] == 0 || clans[1] == 0 || clans[0] == clans[1]) return false;
  if (!Exec("BEGIN IMMEDIATE")) return false;
  const std::string* names[2] = {&white, &black};
  bool ok = true;
  for (int side = 0; side < 2 && ok; ++side) {
    // Black's score is the rest of the point. A White win gives 2 league points to White's clan
    // and 0 to Black's; a draw gives 1 to each.
    const double score = side == 0 ? whiteScore : 1.0 - whiteScore;
    const int win = score == 1.0 ? 1 : 0;
    const int draw = score == 0.5 ? 1 : 0;
    const int loss = score == 0.0 ? 1 : 0;
    {
      // The insert serves a clan that has no league row yet; otherwise the figures are added to
      // the existing ones.
      ReusedStatement s(Prepared(
          "INSERT INTO clan_league (clan, founder, description, points, wins, draws, losses) "
          "VALUES (?1, '', '', ?2, ?3, ?4, ?5) ON CONFLICT(clan) DO UPDATE SET points = points + "
          "?2, wins = wins + ?3, draws = draws + ?4, losses = losses + ?5"));
      s.Int(1, clans[side]).Int(2, LeaguePoints(score)).Int(3, win).Int(4, draw).Int(5, loss);
      ok = s.Step() == SQLITE_DONE;
    }
    if (!ok) break;
    ReusedStatement s(Prepared(
        "INSERT INTO clan_member_league (name, clan, wins, draws, losses, points) VALUES (?1, "
        "?2, ?3, ?4, ?5, ?6) ON CONFLICT(name) DO UPDATE SET wins = wins + ?3, draws = draws + "
        "?4, losses = losses + ?5, points = points + ?6"));
    s.Text(1, *names[side]).Int(2, clans[side]).Int(3, win).Int(4, draw).Int(5, loss);
    s.Int(6, LeaguePoints(score));
    ok = s.Step() == SQLITE_DONE;
  }
  // Runs after both sides are booked and before the commit, so the ranks reflect the whole game
  // and are saved together with it.
  if (ok) UpdateBestPositionsLocked();
  Exec(ok ? "COMMIT" : "ROLLBACK");
  return ok;
}

}  // namespace qv
