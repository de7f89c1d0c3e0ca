// The tournament, ladder and clan replies, the next scheduled game and the
// short answers of the create and join scripts. The first byte picks the
// reader; the rest is the reply. No record outnumbers the fields that carry
// it, names stay within their fields, merging a reply twice leaves one
// record per id, a next game taken is the user's own, and a clan action's
// answer shows a text exactly when it asks for a refresh.
#include <string>

#include "competition/clan_rows.h"
#include "competition/competition_lists.h"
#include "competition/competition_replies.h"
#include "competition/tournament_rows.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string reply(FuzzText(data + 1, size - 1));
  const std::size_t fields = qv::SplitReplyFields(reply).size();
  const std::size_t rows = qv::SplitReplyRows(reply).size();
  switch (data[0] % 8) {
    case 0:
      if (auto r = qv::ReadTournamentsReply(reply)) {
        FuzzCheck(3 + r->tournaments.size() * 18 <= fields);
        for (const qv::TournamentRecord& t : r->tournaments)
          FuzzCheck(t.hostName.size() <= qv::kTournamentHostMax);
        qv::CTournamentList list;
        list.Merge(r->tournaments);
        list.Merge(r->tournaments);
        FuzzCheck(list.Count() <= r->tournaments.size());
      }
      break;
    case 1:
      if (auto r = qv::ReadLaddersReply(reply)) {
        FuzzCheck(3 + r->ladders.size() * 10 <= fields);
        for (const qv::LadderRecord& l : r->ladders)
          FuzzCheck(l.hostName.size() <= qv::kLadderHostMax);
        qv::CLadderList list;
        list.Merge(r->ladders);
        FuzzCheck(list.Count() <= r->ladders.size());
      }
      break;
    case 2:
      if (auto r = qv::ReadClansReply(reply)) {
        FuzzCheck(3 + r->clans.size() * 19 <= fields);
        for (const qv::ClanRecord& c : r->clans) {
          FuzzCheck(c.name.size() <= qv::kClanNameMax);
          FuzzCheck(c.description.size() <= qv::kClanDescriptionMax);
          FuzzCheck(c.championSeasons.size() <= 25 && c.viceSeasons.size() <= 25 &&
                    c.thirdSeasons.size() <= 25);
        }
        qv::CClanList list;
        list.Merge(r->clans);
        FuzzCheck(list.Count() <= r->clans.size());
      }
      break;
    case 3:
      if (auto r = qv::ReadTournamentPlayersReply(reply)) {
        FuzzCheck(4 + r->players.size() * 8 <= fields);
        for (const qv::TournamentPlayerEntry& p : r->players)
          FuzzCheck(p.name.size() <= 31);
      }
      break;
    case 4:
      if (auto r = qv::ReadTournamentScheduleReply(reply)) {
        FuzzCheck(r->schedule.empty() || 6 + r->schedule.size() * 3 <= fields);
        for (const qv::TournamentScheduleEntry& e : r->schedule)
          FuzzCheck(e.round >= 1);
      }
      break;
    case 5:
      if (auto r = qv::ReadLadderInfoReply(reply)) {
        FuzzCheck(3 + r->players.size() * 7 <= rows);
        for (const qv::LadderPlayerEntry& p : r->players) {
          FuzzCheck(p.name.size() <= 31);
          for (std::int8_t result : p.results)
            FuzzCheck(result >= -3 && result <= 3);
        }
      }
      break;
    case 6:
      if (auto r = qv::ReadClanInfoReply(reply)) {
        FuzzCheck(3 + r->members.size() * 5 <= rows);
        for (const qv::ClanMemberEntry& m : r->members)
          FuzzCheck(m.name.size() <= qv::kClanNameMax);
      }
      break;
    default: {
      const qv::TimeReply t = qv::ReadTimeReply(reply);
      FuzzCheck((t.error == 0) == (t.serverTime > 0));
      const qv::TimeStatusReply s = qv::ReadTimeStatusReply(reply);
      FuzzCheck((s.error == 0) == (s.serverTime > 0) && s.error <= 0);
      for (int a = 0; a <= static_cast<int>(qv::ClanAction::kModify); ++a) {
        const qv::ClanActionOutcome out =
            qv::ReadClanActionReply(static_cast<qv::ClanAction>(a), reply, true, "n", "c");
        FuzzCheck(out.text.empty() != out.refresh);
        FuzzCheck(!out.success || fields >= 2);
      }
      // getnextgame: a game taken is the user's, with names in their fields.
      qv::ScheduledMatchState match;
      if (qv::TakeNextGame(match, reply, "alice") == qv::NextGameOutcome::kTaken) {
        FuzzCheck(match.whiteName == "alice" || match.blackName == "alice");
        FuzzCheck(match.whiteName.size() <= 29 && match.blackName.size() <= 29);
      }
      break;
    }
  }
  return 0;
}
