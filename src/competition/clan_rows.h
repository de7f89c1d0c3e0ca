// What the League page, the Clan info window and the clan dialogs show of
// the clans and their members, apart from the windows: the rows' texts and
// their order (inactive clans last whatever the column), the member flags
// and the league text, the members a getclaninfo reply brings, the texts of
// the answers to the clan actions, and whether a clan invitation came from
// the clan's manager. Pure.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "competition/competition_lists.h"
#include "competition/competition_replies.h"

namespace qv {

inline constexpr int kClanColumns = 4;
inline constexpr int kClanMemberColumns = 4;
inline constexpr int kClanMemberManager = 4;
inline constexpr int kClanMemberFounder = 1;
// A season s runs from year kClanSeasonBase + s to the year after.
inline constexpr int kClanSeasonBase = 2004;

// League page: " name" (and " (inactive)"), members, points, and points per
// member (" " for a clan without members).
std::array<std::string, kClanColumns> ClanRowTexts(const ClanRecord& clan);
// Active clans before inactive ones in both directions; within a group by
// column (0 name, 1 members, 2 points, 3 points per member, clans without
// members first), reversed when descending. Negative when a goes first.
int CompareClanRows(const ClanRecord& a, const ClanRecord& b, int column, bool ascending);

// 4 when the name is the clan's manager, 1 when its founder (exact
// comparisons; both may hold).
int ClanMemberFlags(const ClanRecord& clan, const std::string& name);
int ClanMemberGames(const ClanMemberEntry& member);

// One member as the Clan info window shows him.
struct ClanMemberView {
  ClanMemberEntry entry;
  int flags = 0;
  bool online = false;
};
// Name (with " (founder,manager)", " (manager)" or " (founder)"), "ONLINE"
// or "offline", points, games.
std::array<std::string, kClanMemberColumns> ClanMemberTexts(const ClanMemberView& member);
// By column: 0 name (case-insensitive), 1 online first, 2 points, 3 games;
// reversed when descending. Negative when a goes first.
int CompareClanMembers(const ClanMemberView& a, const ClanMemberView& b, int column,
                       bool ascending);
// The member entry of that name, case-insensitive; null when none.
const ClanMemberEntry* ClanHasMember(const ClanRecord& clan, const std::string& name);
// Whether the named member is the clan's manager by the member flags.
bool ClanMemberIsManager(const ClanRecord& clan, const std::string& name);

// The Clan info window's two texts: the foundation ("%s\nfounded by
// %s\non %s" with the date text) and the league record with one line per
// non-empty season list.
std::string ClanFoundationText(const ClanRecord& clan, const std::string& dateText);
std::string ClanLeagueText(const ClanRecord& clan, const std::string& dateText);

// A getclaninfo reply: the clan's members replaced by the reply's. False
// (nothing changed) for a clan the list does not hold.
bool TakeClanMembers(CClanList& clans, const ClanInfoReply& reply);
// The own clan by the catalogue's member flag; -1 when none.
std::int32_t OwnClanIdOf(CClanList& clans);

// The six clan actions whose answers share one reading.
enum class ClanAction { kCreate, kJoin, kLeave, kChangeManager, kBanish, kModify };

// What an action's answer shows. text is empty when nothing is shown;
// refresh says whether the status box is asked to refresh; clanName is the
// name a create or join answer brings.
struct ClanActionOutcome {
  bool success = false;
  // A success answer to the latest request without its fields: the
  // handling ends, nothing shown and nothing asked again.
  bool incomplete = false;
  std::string text;
  bool refresh = false;
  std::string clanName;
};
// The answer of an action. actionName is the member a banish or entrust
// named, ownClanName the user's clan (the texts name them). A success that
// lacks its fields shows nothing; an answer to an older request (serial
// mismatch) shows nothing either.
ClanActionOutcome ReadClanActionReply(ClanAction action, std::string_view reply, bool current,
                                      const std::string& actionName,
                                      const std::string& ownClanName);

// A description or name as sent: line breaks become blanks, cut to max bytes
// without splitting a UTF-8 character.
std::string ClanTextToSend(std::string text, std::size_t max);

}  // namespace qv
