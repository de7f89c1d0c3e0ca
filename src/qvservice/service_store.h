// The service host's stored state in one SQLite file: accounts with their
// salted and stretched passwords, friends lists, and the stored data items
// of each player. Every write is committed with synchronous=FULL, so what a
// request was answered for survives the process being killed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace qv {

inline constexpr int kAccountFieldCount = 5;
// The five fields in the order the account requests carry them and the
// accounts table stores them (f0..f4). The password's field is never stored.
enum AccountField : std::size_t {
  kAccountPassword,
  kAccountCountry,
  kAccountFirstName,
  kAccountEmail,
  kAccountLastName,
};
// Longest texts of an account's five fields: the names as the account
// dialog takes them, the others within the fixed buffers the client
// receives the player information into.
inline constexpr std::array<std::size_t, kAccountFieldCount> kAccountFieldLimits = {35, 35, 32, 131,
                                                                                    32};
using AccountFields = std::array<std::string, kAccountFieldCount>;

struct FriendEntry {
  std::string name;
  std::string text;
  std::uint32_t value = 0;
};

// One player's row of a ladder table: the ladder is named by its query name
// and two words; counts are White/Black pairs.
struct LadderRow {
  std::string alias;
  std::int32_t rating = 0;
  std::array<std::int32_t, 6> counts = {};  // won, lost, drawn; each as White, Black
};
inline const std::array<const char*, 6> kLadderCountColumns = {
    "WON_WHITE", "WON_BLACK", "LOST_WHITE", "LOST_BLACK", "DRAW_WHITE", "DRAW_BLACK"};

// A rated game's agreed result, counted on the ladder table of the game
// name and ladder number.
struct MatchOutcome {
  std::int32_t match = 0;
  std::string game;
  std::int32_t ladder = 0;
  std::string white;
  std::string black;
  int whitePoints = 0;  // half points: 2 White won, 1 drawn, 0 Black won
};

enum class MatchMark { kCounted = 1, kDisputed = 2, kUnconfirmed = 3 };

// What a player's ladder row gained from one game: the rating change, then
// won, lost and drawn as White and as Black (the ladder table's order).
struct LadderGain {
  std::string name;
  std::array<std::int32_t, 7> values = {};
};

// Where results are kept. Count rates the game and adds it to both rows in
// one step, and marks it counted; false when nothing could be kept.
class MatchBook {
 public:
  virtual ~MatchBook() = default;
  virtual bool CountMatch(const MatchOutcome& outcome, std::array<LadderGain, 2>& gains) = 0;
  virtual bool MarkMatch(const MatchOutcome& outcome, MatchMark mark) = 0;
};

// A player's clan as the clan service reports it.
struct ClanMembership {
  std::int64_t clan = 0;
  std::string name;
  std::string tag;
  std::string manager;
  bool approved = false;
  std::int32_t members = 0;  // approved members
  std::int64_t created = 0;  // seconds since 1970
};

// Why a clan change was refused.
enum class ClanRefusal {
  kNone,
  kNoSuchClan,
  kNotManager,
  kInAClan,
  kNotMember,
  kNameTaken,
  kFailed
};

// What a password is checked against: the account's salt, stretched
// password and rounds, or a stand-in of the same cost for an unknown name.
struct PasswordRecord {
  std::array<std::uint8_t, 16> salt = {};
  std::array<std::uint8_t, 32> hash = {};
  int rounds = 0;
  bool known = false;
};

// Stretches the password as the record says and compares in constant time;
// touches no store, so any thread may run it.
bool VerifyPassword(const PasswordRecord& record, const std::string& password);

class ServiceStore : public MatchBook {
 public:
  ServiceStore() = default;
  ~ServiceStore();
  ServiceStore(const ServiceStore&) = delete;
  ServiceStore& operator=(const ServiceStore&) = delete;

  // Opens (or makes) service.db in the folder.
  bool Open(const std::string& folder, std::string& error);

  // False when the name is taken or the write failed (taken says which).
  bool CreateAccount(const std::string& name, const std::string& password,
                     const AccountFields& fields, bool& taken);
  // Constant-time comparison of the stretched password; an unknown name
  // costs the same stretching as a known one.
  bool CheckPassword(const std::string& name, const std::string& password);
  // The record CheckPassword compares with (a stand-in for an unknown name).
  PasswordRecord LoadPassword(const std::string& name);
  bool ModifyAccount(const std::string& name, const AccountFields& fields);
  // A new salt and stretched password for the account.
  bool SetPassword(const std::string& name, const std::string& password);
  bool AccountExists(const std::string& name);
  // The account's row number and fields.
  bool ReadAccount(const std::string& name, std::int64_t& id, AccountFields& fields);

  bool SetFriend(const std::string& owner, const FriendEntry& entry);
  bool ChangeFriend(const std::string& owner, const FriendEntry& entry);
  bool RemoveFriend(const std::string& owner, const std::string& name);
  std::vector<FriendEntry> Friends(const std::string& owner);
  // The owners whose lists hold the name.
  std::vector<std::string> FriendOf(const std::string& name);

  // The owner's ignore list: false when the name was already on it (add)
  // or not on it (remove), or the write failed.
  bool AddIgnore(const std::string& owner, const std::string& name);
  bool RemoveIgnore(const std::string& owner, const std::string& name);
  std::vector<std::string> Ignored(const std::string& owner);
  bool Ignores(const std::string& owner, const std::string& name);

  // Clans: a player belongs to one clan at most. The founder manages it;
  // others ask to join and count as members once the manager approves
  // them. Only the manager approves, banishes (not himself) and hands the
  // clan to an approved member; the manager leaves only as the last member,
  // and the clan goes with him.
  ClanRefusal CreateClan(const std::string& manager, const std::string& name,
                         const std::string& tag, std::int64_t now, std::int64_t& clan);
  ClanRefusal AskToJoinClan(std::int64_t clan, const std::string& player, std::int64_t now);
  ClanRefusal ApproveClanMember(std::int64_t clan, const std::string& manager,
                                const std::string& player);
  ClanRefusal ChangeClanManager(std::int64_t clan, const std::string& manager,
                                const std::string& successor);
  ClanRefusal BanishClanMember(std::int64_t clan, const std::string& manager,
                               const std::string& player);
  ClanRefusal LeaveClan(std::int64_t clan, const std::string& player);
  // False when the player is in no clan (asked to join counts).
  bool ClanOf(const std::string& player, ClanMembership& membership);

  bool WriteData(const std::string& owner, const std::string& item, std::int32_t word1,
                 std::int32_t word2, const std::vector<std::uint8_t>& bytes);
  // False when no such item is stored.
  bool ReadData(const std::string& owner, const std::string& item, std::int32_t word1,
                std::int32_t word2, std::vector<std::uint8_t>& bytes);

  bool SetLadderRow(const std::string& ladder, std::int32_t word1, std::int32_t word2,
                    const LadderRow& row);
  // The player's rating on the ladder; 0 when the player has no row there.
  std::int32_t LadderRating(const std::string& ladder, std::int32_t word1, std::int32_t word2,
                            const std::string& alias);
  // The ladder's rows by rating, best first.
  std::vector<LadderRow> LadderRows(const std::string& ladder, std::int32_t word1,
                                    std::int32_t word2);

  // An agreed game on the ladder of the game name (word 1 is 0, word 2 the
  // ladder number): Elo as the web host rates, a row made for a newcomer.
  bool CountMatch(const MatchOutcome& outcome, std::array<LadderGain, 2>& gains) override;
  bool MarkMatch(const MatchOutcome& outcome, MatchMark mark) override;
  // How a match was marked, by its number; 0 when it never was.
  int MatchMarkOf(std::int32_t match);

 private:
  bool Exec(const char* sql);
  bool MarkLocked(const MatchOutcome& outcome, MatchMark mark);
  bool Stretch(const std::string& password, const std::uint8_t* salt, int iterations,
               std::uint8_t* out);
  sqlite3* db_ = nullptr;
};

}  // namespace qv
