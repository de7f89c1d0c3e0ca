// The web host's clans in qvservice's SQLite file (its own connection,
// synchronous=FULL). The clans and their members are the same rows the
// lobby's clan service keeps (service_store.h: a player belongs to one clan
// at most, only approved members count); this store adds what the web side
// shows: the description and founder, the league record of each clan and of
// each member, the manager's invitations and the record of creations.
//
// The host enforces the rules; a client's say-so alone changes nothing:
// - only the manager invites, banishes, hands the clan on and edits it; he
//   leaves only as the last member (the clan goes with him);
// - a clan with members is joined only on an invitation of its current
//   manager (the invitation is his approval); an empty clan by anyone;
// - joining or creating leaves the previous clan, which a manager of other
//   members may not do;
// - one creation a week per player, and an experience check;
// - a counted rated game between members of two clans books league points
//   (2 a win, 1 a draw) for the clans and the members; the league position
//   is by points, then wins, then name; a clan is active from 3 members.
// Every call is serialised by the store's own lock; "now" is the host's
// clock in seconds.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "qvservice/sqlite_statement.h"

namespace qv {

// The refusals the clan scripts answer, as the client maps them to texts.
enum ClanRefusalCode : int {
  kClanRefusedNone = 1,
  kClanBadInput = -18,       // unknown clan, empty or too long text, not a member
  kClanNameTaken = -17,      // createclan
  kClanInexperienced = -16,  // createclan
  kClanNotMember = -14,      // changemanager, banishplayer: the named player
  kClanNotManager = -13,
  kClanManagerBound = -12,  // a manager of other members may not leave
  kClanNotInvited = -20,    // joinclan of a clan with members, without invitation
  kClanTooSoon = -19,       // one clan a week
};

inline constexpr std::size_t kClanStoreNameMax = 29;
inline constexpr std::size_t kClanStoreDescriptionMax = 255;
inline constexpr std::int64_t kClanCreateInterval = 7 * 86400;
inline constexpr int kClanActiveMembers = 3;
// An invitation lasts a week.
inline constexpr std::int64_t kClanInvitationLife = 7 * 86400;

struct ClanSummaryRow {
  std::int64_t id = 0;
  std::string name;
  std::int64_t founded = 0;
  std::string description;
  std::string founder;
  std::string manager;
  bool active = false;
  int leaguePosition = 0;
  int members = 0;
  int points = 0;
  int wins = 0;
  int draws = 0;
  int losses = 0;
  int bestPosition = 0;
  bool asker = false;  // the asking player is a member
};

struct ClanMemberRow {
  std::string name;
  int wins = 0;
  int draws = 0;
  int losses = 0;
  int points = 0;
};

struct ClanStoreOptions {
  // Rated games (by the host's count) a player needs to create a clan; 0
  // lets anyone (the lab's choice).
  int experienceGames = 100;
};

class ClanStore {
 public:
  ClanStore() = default;
  ClanStore(const ClanStore&) = delete;
  ClanStore& operator=(const ClanStore&) = delete;

  bool Open(const std::string& folder, std::string& error);
  void SetOptions(const ClanStoreOptions& options) { options_ = options; }

  // The new clan's id, or a refusal.
  std::int64_t Create(const std::string& player, const std::string& name,
                      const std::string& description, int ratedGames, std::int64_t now);
  // 1, or a refusal; name is the clan's name on success.
  int Join(const std::string& player, std::int64_t clanId, std::int64_t now, std::string& name);
  int Leave(const std::string& player, std::int64_t clanId);
  int Invite(const std::string& manager, const std::string& invited, std::int64_t clanId,
             std::int64_t now);
  int ChangeManager(const std::string& manager, const std::string& successor, std::int64_t clanId);
  int Banish(const std::string& manager, const std::string& banished, std::int64_t clanId);
  int Modify(const std::string& manager, const std::string& description, std::int64_t clanId);

  // Every clan by league position, as `asker` sees them.
  std::vector<ClanSummaryRow> List(const std::string& asker);
  // The clan's approved members; false for an unknown clan.
  bool Members(std::int64_t clanId, std::vector<ClanMemberRow>& out);
  // The approved clan of the player; 0 for none.
  std::int64_t ClanOf(const std::string& player);

  // A counted game's result (a GameResult code) for the league: booked when
  // the two players are approved members of two different clans.
  bool BookLeagueGame(const std::string& white, const std::string& black, int result);

 private:
  bool Exec(const char* sql) { return db_.Exec(sql); }
  sqlite3_stmt* Prepared(const char* sql) { return db_.Prepared(sql); }
  std::int64_t ClanOfLocked(const std::string& player);
  bool ClanKnownLocked(std::int64_t clanId, std::string* manager, std::string* name);
  int OthersLocked(std::int64_t clanId, const std::string& player);
  // Takes the player out of his clan (the clan goes when he was the last);
  // a refusal when he manages other members.
  int LeaveLocked(const std::string& player);
  bool MemberLocked(std::int64_t clanId, const std::string& player);
  void UpdateBestPositionsLocked();

  std::mutex lock_;
  ServiceDatabase db_;
  ClanStoreOptions options_;
};

}  // namespace qv
