// The clans apart from their windows: the League rows and their order, the
// member rows, the league text, the catalogue merged with its members kept,
// and the answers of the clan actions.
#include "competition/clan_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Sets just the fields that the row texts and sorting need; tests that need a founder, manager or
// honours add them afterwards.
ClanRecord Clan(std::int32_t id, const char* name, int members, int points, bool active = true) {
  ClanRecord c;
  c.id = id;
  c.name = name;
  c.memberCount = members;
  c.points = points;
  c.active = active;
  return c;
}

TEST(ClanRows, ValueColumnAndInactiveClansLastInBothDirections) {
  // Column 3 is points per member in whole numbers: 100 / 3 gives 33. A clan without members gets
  // a blank there, since there is nothing to divide by.
  EXPECT_EQ(ClanRowTexts(Clan(1, "Rooks", 3, 100))[3], "33");
  const auto empty = ClanRowTexts(Clan(2, "Pawns", 0, 0, false));
  EXPECT_EQ(empty[0], " Pawns (inactive)");
  EXPECT_EQ(empty[3], " ");

  const std::vector<ClanRecord> clans = {Clan(1, "Rooks", 3, 100), Clan(2, "Pawns", 0, 0),
                                         Clan(3, "Kings", 5, 500, false),
                                         Clan(4, "Bishops", 4, 40)};
  // Sorts pointers, so clans itself stays in place for the next call, and returns the ids in row
  // order. The stable sort leaves rows that compare equal in catalogue order.
  const auto order = [&](int column, bool ascending) {
    std::vector<const ClanRecord*> rows;
    for (const ClanRecord& c : clans)
      rows.push_back(&c);
    std::stable_sort(rows.begin(), rows.end(), [&](const ClanRecord* a, const ClanRecord* b) {
      return CompareClanRows(*a, *b, column, ascending) < 0;
    });
    std::vector<std::int32_t> ids;
    for (const ClanRecord* c : rows)
      ids.push_back(c->id);
    return ids;
  };
  // By points: 100, 40, 0. Kings has the most, 500, but is inactive and so stays last, also when
  // the direction turns.
  EXPECT_EQ(order(2, false), (std::vector<std::int32_t>{1, 4, 2, 3}));
  EXPECT_EQ(order(2, true), (std::vector<std::int32_t>{2, 4, 1, 3}));
  // Points per member: the clan without members first.
  EXPECT_EQ(order(3, true), (std::vector<std::int32_t>{2, 4, 1, 3}));
  // Column 0 sorts by name and column 1 by member count, here 4, 3, 0 from the top.
  EXPECT_EQ(order(0, true), (std::vector<std::int32_t>{4, 2, 1, 3}));
  EXPECT_EQ(order(1, false), (std::vector<std::int32_t>{4, 1, 2, 3}));
}

TEST(ClanRows, MemberFlagsTextsAndOrder) {
  ClanRecord clan = Clan(1, "Rooks", 3, 0);
  clan.founder = "Ann";
  clan.manager = "Ann";
  EXPECT_EQ(ClanMemberFlags(clan, "Ann"), kClanMemberManager | kClanMemberFounder);
  EXPECT_EQ(ClanMemberFlags(clan, "ann"), 0);  // exact comparison
  clan.manager = "Bob";
  // The triple holds the member's game counts, and the fourth text is their sum, 2 + 1 + 3 = 6.
  // The final bool is the online state.
  ClanMemberView ann{{"Ann", {2, 1, 3}, 10}, ClanMemberFlags(clan, "Ann"), false};
  ClanMemberView bob{{"bob", {0, 0, 1}, 20}, ClanMemberFlags(clan, "bob"), true};
  EXPECT_EQ(ClanMemberTexts(ann),
            (std::array<std::string, 4>{"Ann (founder)", "offline", "10", "6"}));
  EXPECT_EQ(ClanMemberTexts(bob)[0], "bob");  // "bob" is not the manager "Bob"
  // The texts follow the flags in the view and don't look at the clan again, so bob can be shown
  // with both roles here.
  bob.flags = kClanMemberManager | kClanMemberFounder;
  EXPECT_EQ(ClanMemberTexts(bob)[0], "bob (founder,manager)");
  EXPECT_LT(CompareClanMembers(ann, bob, 0, true), 0);
  EXPECT_GT(CompareClanMembers(ann, bob, 1, true), 0);  // online first
  EXPECT_LT(CompareClanMembers(ann, bob, 2, true), 0);
  // Column 3 compares the sums, 6 against 1, so ann comes after bob when ascending and before him
  // when descending.
  EXPECT_GT(CompareClanMembers(ann, bob, 3, true), 0);
  EXPECT_LT(CompareClanMembers(ann, bob, 3, false), 0);

  clan.members = {{"Ann", {}, 0}, {"Bob", {}, 0}};
  // Unlike ClanMemberFlags, this lookup ignores case. It returns a pointer into clan.members,
  // which is good only until that vector changes.
  EXPECT_EQ(ClanHasMember(clan, "BOB"), &clan.members[1]);
  EXPECT_TRUE(ClanMemberIsManager(clan, "bob"));
  EXPECT_FALSE(ClanMemberIsManager(clan, "Ann"));
  // Cid is not in the member list, so the answer is false and not an error.
  EXPECT_FALSE(ClanMemberIsManager(clan, "Cid"));
}

TEST(ClanRows, LeagueTextWithSeasons) {
  ClanRecord clan = Clan(1, "Rooks", 3, 12);
  clan.description = "We push.";
  clan.leaguePosition = 2;
  clan.wins = 5;
  clan.draws = 2;
  clan.losses = 1;
  clan.bestPosition = 1;
  // Seasons are numbers: season 1 is shown as 2005 - 2006, so season n begins in 2004 + n, and the
  // third place in season 2 reads 2006 - 2007.
  clan.championSeasons = {1, 3};
  clan.thirdSeasons = {2};
  EXPECT_EQ(ClanLeagueText(clan, "1 Jan 2026"),
            "We push.\r\n\r\nCurrent League position: 2 (total points: 12) \r\nWins / Draws / "
            "Losses: 5:2:1\r\nBest League position: 1, on 1 Jan 2026\r\nChampions: 2005 - "
            "20062007 - 2008\r\nThird place: 2006 - 2007\r\n");
  clan.founder = "Ann";
  EXPECT_EQ(ClanFoundationText(clan, "d"), "Rooks\nfounded by Ann\non d");
}

TEST(ClanRows, TheCatalogueKeepsMembersAndAReplyForAnUnknownClanChangesNothing) {
  CClanList clans;
  const std::string one =
      "3#Rooks#1000#d#Ann#Ann#0#1#3#40#4#3#2#1#x#0#0#0#1#";  // no honours: 19 fields
  // After the 9#0# of a success comes the number of clans, then the fields of each.
  auto read = ReadClansReply("9#0#1#" + one);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->clans.size(), 1u);
  clans.Merge(read->clans);
  // The record's last field marks the user's own clan. It is 1 here; the later catalogue sends 0,
  // and the own id becomes -1.
  EXPECT_EQ(OwnClanIdOf(clans), 3);

  // After the clan id 3 come five fields for each member: the name, three game counts and the
  // points. That makes two members, Ann and Bob.
  auto info = ReadClanInfoReply("9#0#3#Ann#1#2#3#10#Bob#0#0#0#0#");
  ASSERT_TRUE(info);
  EXPECT_TRUE(TakeClanMembers(clans, *info));
  // No clan in the list has id 8, so the same members are refused.
  info->clanId = 8;
  EXPECT_FALSE(TakeClanMembers(clans, *info));
  // A changed catalogue: every field taken, the members kept.
  read = ReadClansReply("9#0#1#3#Rooks#1000#new#Ann#Bob#0#1#3#40#4#3#2#1#x#0#0#0#0#");
  clans.Merge(read->clans);
  ASSERT_EQ(clans.Count(), 1u);
  EXPECT_EQ(clans.GetAt(0)->description, "new");
  EXPECT_EQ(clans.GetAt(0)->manager, "Bob");
  // The catalogue reply carries no members, so these two can only come from the earlier
  // TakeClanMembers; Merge must match clans by id and carry them over.
  EXPECT_EQ(clans.GetAt(0)->members.size(), 2u);
  EXPECT_EQ(OwnClanIdOf(clans), -1);
  // An empty catalogue empties the list.
  clans.Merge(ReadClansReply("9#0#0#")->clans);
  EXPECT_EQ(clans.Count(), 0u);
}

TEST(ClanRows, ActionAnswers) {
  struct Case {
    ClanAction action;
    const char* reply;
    bool current;
    const char* text;
  };
  // The same code can mean different things by action: -17 is a taken name for kCreate but a
  // general failure for kJoin. Keep the action with its request, since the reply doesn't name it.
  const Case cases[] = {
      {ClanAction::kCreate, "9#0#5#Rooks#", true, "Your clan, the Rooks, has come to life."},
      {ClanAction::kCreate, "-17#", true, "A clan with this name already exists."},
      {ClanAction::kCreate, "-19#", true, "Sorry, but you can't create more than one clan"},
      {ClanAction::kCreate, "-12#", true, "Creating a new clan implies leaving"},
      {ClanAction::kCreate, "0#", true, "Could not create clan."},
      {ClanAction::kCreate, "-2#", true, "You are not registered to the data base."},
      {ClanAction::kCreate, "-1#", true, "Time limit expired. Please retry!"},
      {ClanAction::kCreate, "9#0#5#", true, ""},  // the name is missing
      {ClanAction::kCreate, "-17#", false, ""},   // an older request's answer
      {ClanAction::kJoin, "9#0#Rooks#", true, "You are now part of the Rooks clan. Welcome!"},
      {ClanAction::kJoin, "-20#", true, "To join this clan, you need an invitation"},
      {ClanAction::kJoin, "-18#", true, "Information send to data base was incorrect."},
      {ClanAction::kJoin, "-17#", true, "Could not join clan!"},
      {ClanAction::kLeave, "9#0#", true, "You are no longer member of any clan."},
      {ClanAction::kLeave, "-12#", true, "As a clan manager, you can't leave"},
      {ClanAction::kChangeManager, "9#0#", true, "You are no longer manager of the Rooks clan."},
      {ClanAction::kChangeManager, "-14#", true, "The selected player is not a member"},
      {ClanAction::kChangeManager, "-13#", true, "You are not the manager of this clan."},
      {ClanAction::kBanish, "9#0#", true, "Cid is no longer member of your clan."},
      {ClanAction::kBanish, "-5#", true, "Could not banish Cid from the clan."},
      {ClanAction::kModify, "9#0#", true, "Clan info modified successfully!"},
      {ClanAction::kModify, "-13#", true, "You cannot modify this clan info"},
      {ClanAction::kModify, "9#", true, ""},
  };
  for (const Case& c : cases) {
    const ClanActionOutcome out = ReadClanActionReply(c.action, c.reply, c.current, "Cid", "Rooks");
    // Only the beginning is compared, so the table can hold the start of a long message. An empty
    // expected text therefore matches anything, and such rows are really tested by the refresh
    // check that follows.
    EXPECT_EQ(out.text.substr(0, std::string(c.text).size()), c.text) << c.reply;
    EXPECT_EQ(out.refresh, !std::string(c.text).empty()) << c.reply;
  }
  // The joined clan's name is still read from an older request's answer, although that answer
  // shows no text.
  EXPECT_EQ(ReadClanActionReply(ClanAction::kJoin, "9#0#Rooks#", false, "", "").clanName, "Rooks");
  // A success without its fields ends the handling; for an older request
  // it is no reason to stop the list's refresh.
  EXPECT_TRUE(ReadClanActionReply(ClanAction::kCreate, "9#0#5#", true, "", "").incomplete);
  EXPECT_FALSE(ReadClanActionReply(ClanAction::kCreate, "9#0#5#", false, "", "").incomplete);
  EXPECT_FALSE(ReadClanActionReply(ClanAction::kCreate, "-17#", true, "", "").incomplete);
}

TEST(ClanRows, TextsSentOnOneLineAndCutWhole) {
  // Each line-end character becomes its own blank, so \r\n leaves two and \n one.
  EXPECT_EQ(ClanTextToSend("one\r\ntwo\nthree", 255), "one  two three");
  // The limit is in bytes. The last character takes two, bytes 3 and 4, so a cut at 3 drops it
  // whole and leaves 2 bytes, not half a UTF-8 sequence.
  EXPECT_EQ(ClanTextToSend("ab\xC3\xA9", 3), "ab");
  EXPECT_EQ(ClanTextToSend(std::string(300, 'x'), 254).size(), 254u);
}

}  // namespace
}  // namespace qv
