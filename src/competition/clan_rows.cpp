/*
 * Turns clan records into the texts and the sort orders of the clan list and the member list, and
 * turns the host's reply to a clan action into an outcome to show. The comparers give -1, 0 or 1
 * and share their rules for points per member and games with the functions that write the cells.
 * An action's reply is split into fields, its first field is read as a code, and a table for that
 * action supplies the text. Member lists arrive separately and are put into the clan record they
 * belong to, where the member lookups then search.
 */
#include "competition/clan_rows.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// Takes a long long so that callers can widen before they subtract; the difference of two ints can
// overflow an int.
int Sign(long long value) {
  return value < 0 ? -1 : value > 0 ? 1 : 0;
}

// "%s" in a text replaced by the value (once).
std::string Fill(const char* text, const std::string& value) {
  std::string out = text;
  const std::size_t at = out.find("%s");
  // A text without "%s" comes back unchanged, and a "%s" inside the value itself is not replaced
  // again.
  if (at != std::string::npos) out.replace(at, 2, value);
  return out;
}

// Points per member; none for a clan without members.
std::optional<int> ClanValue(const ClanRecord& clan) {
  // Guards the division below, which drops the remainder: 100 points over 3 members give 33.
  if (clan.memberCount <= 0) return std::nullopt;
  return clan.points / clan.memberCount;
}

void AppendSeasons(std::string& out, const char* heading, const std::vector<std::int32_t>& list) {
  // A clan with no season in this place gets no line, not even the heading.
  if (list.empty()) return;
  out += heading;
  for (const std::int32_t s : list)
    out += std::to_string(kClanSeasonBase + s) + " - " + std::to_string(kClanSeasonBase + 1 + s);
  out += "\r\n";
}

constexpr const char* kNotRegistered = "You are not registered to the data base.";
constexpr const char* kTimeExpired = "Time limit expired. Please retry!";
constexpr const char* kIncorrect = "Information send to data base was incorrect.";
constexpr const char* kManagerBound =
    "As a clan manager, you can't leave until you entrust your management rights to another "
    "clan member.";
constexpr const char* kNotTheManager = "You are not the manager of this clan.";
constexpr const char* kNotAMember = "The selected player is not a member of this clan.";

// The texts for one action's outcome. A "%s" in success or otherwise takes a name, and the codes
// are negative first fields with a meaning particular to the action.
struct ActionTexts {
  const char* success;
  const char* otherwise;  // any code the table does not name
  // Codes of the action's own, then the text.
  std::vector<std::pair<int, const char*>> codes;
};

// The tables are built once and live as long as the program, so the returned reference stays good.
// They are kept per action because one code can need different words: -12 is about leaving the old
// clan in create and join, and about the manager's duty alone in leave.
const ActionTexts& TextsOf(ClanAction action) {
  static const ActionTexts kCreate{
      "Your clan, the %s, has come to life. Be aware that all clans must have at least 3 members "
      "to become active. Also, every clan must play a number of matches equal to 10 times their "
      "membership (or more) to stay active. So, gather at least 3 members and play at least 10 "
      "matches per clan member to keep your clan alive.",
      "Could not create clan.",
      {{-19, "Sorry, but you can't create more than one clan each week."},
       {-17, "A clan with this name already exists."},
       {-16, "You're not experienced enough (100 online rated games played) to create a clan!"},
       {-12,
        "Creating a new clan implies leaving your previous clan. As a clan manager, you can't "
        "leave until you entrust your management rights to another clan member."}}};
  static const ActionTexts kJoin{
      "You are now part of the %s clan. Welcome!",
      "Could not join clan!",
      {{-18, kIncorrect},
       {-12,
        "Joining another clan implies leaving your previous clan. As a clan manager, you can't "
        "leave until you entrust your management rights to another clan member."},
       // The host's refusal of a join its manager did not approve.
       {-20, "To join this clan, you need an invitation from its manager."}}};
  static const ActionTexts kLeave{"You are no longer member of any clan.",
                                  "Could not leave clan",
                                  {{-18, kIncorrect}, {-12, kManagerBound}}};
  static const ActionTexts kChangeManager{
      "You are no longer manager of the %s clan.",
      "Could not entrust manager rights to another player.",
      {{-18, kIncorrect}, {-14, kNotAMember}, {-13, kNotTheManager}}};
  // Here the failure text carries a "%s" as well, for the player who was to be banished.
  static const ActionTexts kBanish{"%s is no longer member of your clan.",
                                   "Could not banish %s from the clan.",
                                   {{-18, kIncorrect}, {-14, kNotAMember}, {-13, kNotTheManager}}};
  static const ActionTexts kModify{
      "Clan info modified successfully!",
      "Could not modify clan info.",
      {{-18, kIncorrect},
       {-13, "You cannot modify this clan info because you are not the manager."}}};
  switch (action) {
    case ClanAction::kCreate:
      return kCreate;
    case ClanAction::kJoin:
      return kJoin;
    case ClanAction::kLeave:
      return kLeave;
    case ClanAction::kChangeManager:
      return kChangeManager;
    case ClanAction::kBanish:
      return kBanish;
    default:
      return kModify;
  }
}

}  // namespace

std::array<std::string, kClanColumns> ClanRowTexts(const ClanRecord& clan) {
  const std::optional<int> value = ClanValue(clan);
  // A clan without members shows a blank in the last column instead of a 0, which would look like
  // a real value.
  return {" " + clan.name + (clan.active ? "" : " (inactive)"), std::to_string(clan.memberCount),
          std::to_string(clan.points), value ? std::to_string(*value) : std::string(" ")};
}

int CompareClanRows(const ClanRecord& a, const ClanRecord& b, int column, bool ascending) {
  // Decided before the direction is applied, so inactive clans stay below the active ones in both
  // directions.
  if (a.active != b.active) return a.active ? -1 : 1;
  int result = 0;
  switch (column) {
    case 0:
      // strcoll orders names by the program's current locale, and its result can be any int, hence
      // Sign.
      result = Sign(std::strcoll(a.name.c_str(), b.name.c_str()));
      break;
    case 1:
      result = Sign(static_cast<long long>(a.memberCount) - b.memberCount);
      break;
    case 2:
      result = Sign(static_cast<long long>(a.points) - b.points);
      break;
    default: {
      const std::optional<int> va = ClanValue(a);
      const std::optional<int> vb = ClanValue(b);
      // A clan without a value ranks below one with a value, and two without are equal, which
      // keeps the order consistent for a sort.
      if (!va || !vb)
        result = va ? 1 : vb ? -1 : 0;
      else
        result = Sign(static_cast<long long>(*va) - *vb);
      break;
    }
  }
  return ascending ? result : -result;
}

int ClanMemberFlags(const ClanRecord& clan, const std::string& name) {
  // Names are compared exactly here, upper and lower case included. The two flags are joined, so
  // one member can carry both.
  return (name == clan.manager ? kClanMemberManager : 0) |
         (name == clan.founder ? kClanMemberFounder : 0);
}

int ClanMemberGames(const ClanMemberEntry& member) {
  return member.games[0] + member.games[1] + member.games[2];
}

std::array<std::string, kClanMemberColumns> ClanMemberTexts(const ClanMemberView& member) {
  const bool manager = (member.flags & kClanMemberManager) != 0;
  const bool founder = (member.flags & kClanMemberFounder) != 0;
  // The case of both roles comes first, otherwise the manager's mark would hide the founder's.
  const char* mark = manager && founder ? " (founder,manager)"
                     : manager          ? " (manager)"
                     : founder          ? " (founder)"
                                        : "";
  return {member.entry.name + mark, member.online ? "ONLINE" : "offline",
          std::to_string(member.entry.points), std::to_string(ClanMemberGames(member.entry))};
}

int CompareClanMembers(const ClanMemberView& a, const ClanMemberView& b, int column,
                       bool ascending) {
  int result = 0;
  switch (column) {
    case 0:
      result = Sign(strcasecmp(a.entry.name.c_str(), b.entry.name.c_str()));
      break;
    case 1:
      // Members who are online come first in ascending order.
      result = a.online == b.online ? 0 : a.online ? -1 : 1;
      break;
    case 2:
      result = Sign(static_cast<long long>(a.entry.points) - b.entry.points);
      break;
    default:
      result = Sign(static_cast<long long>(ClanMemberGames(a.entry)) - ClanMemberGames(b.entry));
      break;
  }
  return ascending ? result : -result;
}

const ClanMemberEntry* ClanHasMember(const ClanRecord& clan, const std::string& name) {
  for (const ClanMemberEntry& m : clan.members)
    if (strcasecmp(m.name.c_str(), name.c_str()) == 0) return &m;
  return nullptr;
}

bool ClanMemberIsManager(const ClanRecord& clan, const std::string& name) {
  const ClanMemberEntry* member = ClanHasMember(clan, name);
  // Passes on the spelling stored in the member list, not the one asked for: "ann" finds the
  // member "Ann", and only "Ann" equals the manager's name in the exact comparison.
  return member != nullptr && (ClanMemberFlags(clan, member->name) & kClanMemberManager) != 0;
}

std::string ClanFoundationText(const ClanRecord& clan, const std::string& dateText) {
  return clan.name + "\nfounded by " + clan.founder + "\non " + dateText;
}

std::string ClanLeagueText(const ClanRecord& clan, const std::string& dateText) {
  std::string out = clan.description +
                    "\r\n\r\nCurrent League position: " + std::to_string(clan.leaguePosition) +
                    " (total points: " + std::to_string(clan.points) +
                    ") \r\nWins / Draws / Losses: " + std::to_string(clan.wins) + ":" +
                    std::to_string(clan.draws) + ":" + std::to_string(clan.losses) +
                    "\r\nBest League position: " + std::to_string(clan.bestPosition) + ", on " +
                    dateText + "\r\n";
  AppendSeasons(out, "Champions: ", clan.championSeasons);
  AppendSeasons(out, "Vice champions: ", clan.viceSeasons);
  AppendSeasons(out, "Third place: ", clan.thirdSeasons);
  return out;
}

bool TakeClanMembers(CClanList& clans, const ClanInfoReply& reply) {
  ClanRecord* clan = clans.FindById(reply.clanId);
  // A reply for a clan that is no longer in the list is dropped.
  if (clan == nullptr) return false;
  // The whole list is replaced, not merged, so members missing from the reply disappear.
  clan->members = reply.members;
  return true;
}

std::int32_t OwnClanIdOf(CClanList& clans) {
  std::int32_t own = -1;
  // Gives -1 when no clan is marked as the user's own. If several are marked, the last one counts.
  for (std::size_t i = 0; i < clans.Count(); ++i)
    if (clans.GetAt(i)->isMember) own = clans.GetAt(i)->id;
  return own;
}

ClanActionOutcome ReadClanActionReply(ClanAction action, std::string_view reply, bool current,
                                      const std::string& actionName,
                                      const std::string& ownClanName) {
  ClanActionOutcome out;
  const std::vector<std::string> fields = SplitReplyFields(reply);
  // An empty reply, or one that does not start with a number, reads as 0. That takes the failure
  // path and ends at the action's otherwise text, as no table lists 0.
  const int first = fields.empty() ? 0 : std::atoi(fields[0].c_str());
  const ActionTexts& texts = TextsOf(action);
  if (first > 0) {
    // The time, the player status and the action's own fields.
    const std::size_t needed = action == ClanAction::kCreate ? 4
                               : action == ClanAction::kJoin ? 3
                                                             : 2;
    // The count covers the highest index read below: create takes the clan's name from field 3 and
    // so needs four fields, join takes it from field 2 and needs three.
    const bool whole = fields.size() >= needed;
    // Set even for a reply that is cut short or no longer current, because a positive code means
    // the host has carried out the action.
    out.success = true;
    if (whole && action == ClanAction::kCreate) out.clanName = fields[3];
    if (whole && action == ClanAction::kJoin) out.clanName = fields[2];
    // The caller still learns of the success and the clan's name, but gets no text to show and no
    // request to refresh.
    if (!current) return out;
    if (!whole) {
      out.incomplete = true;
      return out;
    }
    // Banish names the player, a change of manager the user's own clan, create and join the clan
    // from the reply. Leave and modify have no "%s", so their empty name does no harm.
    const std::string& named = action == ClanAction::kBanish          ? actionName
                               : action == ClanAction::kChangeManager ? ownClanName
                                                                      : out.clanName;
    out.text = Fill(texts.success, named);
    out.refresh = true;
    return out;
  }
  // A failure that is no longer current returns the outcome as it was constructed.
  if (!current) return out;
  const char* text = nullptr;
  if (first == -2) text = kNotRegistered;
  if (first == -1) text = kTimeExpired;
  // Runs after the two general codes, so a text in the action's own table would win over them.
  for (const auto& [code, codeText] : texts.codes)
    if (code == first) text = codeText;
  // The name matters only to the texts with a "%s", such as "Could not banish %s from the clan."
  out.text = Fill(text != nullptr ? text : texts.otherwise, actionName);
  // A refusal asks for a refresh as well, not only a success.
  out.refresh = true;
  return out;
}

std::string ClanTextToSend(std::string text, std::size_t max) {
  // Each break becomes one blank, so the length stays the same and "\r\n" turns into two blanks.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  if (text.size() > max) {
    std::size_t cut = max;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. If the first byte to be dropped is
    // one, the cut moves back to where that character starts. With max 4 and "abc" followed by a
    // two-byte letter, the byte at 4 is a continuation, so the cut goes to 3 and "abc" remains.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
      --cut;
    text.resize(cut);
  }
  return text;
}

}  // namespace qv
