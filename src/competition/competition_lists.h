// The client's copies of the service's tournaments, ladders and clans, kept
// by the session controller and merged from each catalogue reply: a known
// record takes every field the reply carries (its players, schedule or
// members stay, they come from their own replies), a new one is appended in
// reply order, and one the reply no longer lists is dropped. Also the rules
// the pages share: the time texts and who may join a tournament.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "competition/competition_replies.h"

namespace qv {

template <typename Record>
class CompetitionList {
 public:
  std::size_t Count() const { return items_.size(); }
  Record* GetAt(std::size_t index) { return index < items_.size() ? items_[index].get() : nullptr; }
  Record* FindById(std::int32_t id) {
    for (auto& item : items_)
      if (item->id == id) return item.get();
    return nullptr;
  }
  void RemoveAll() { items_.clear(); }
  // Merges a catalogue in reply order.
  void Merge(std::vector<Record> records) {
    std::vector<std::int32_t> received;
    received.reserve(records.size());
    for (Record& record : records) {
      received.push_back(record.id);
      if (Record* known = FindById(record.id)) {
        KeepSubLists(*known, record);
        *known = std::move(record);
      } else {
        items_.push_back(std::make_unique<Record>(std::move(record)));
      }
    }
    std::vector<std::unique_ptr<Record>> kept;
    for (auto& item : items_) {
      bool listed = false;
      for (std::int32_t id : received)
        listed = listed || id == item->id;
      if (listed) kept.push_back(std::move(item));
    }
    items_ = std::move(kept);
  }

 private:
  static void KeepSubLists(Record& known, Record& incoming);
  std::vector<std::unique_ptr<Record>> items_;
};

template <>
inline void CompetitionList<TournamentRecord>::KeepSubLists(TournamentRecord& known,
                                                            TournamentRecord& incoming) {
  incoming.players = std::move(known.players);
  incoming.schedule = std::move(known.schedule);
  incoming.scheduleCount = known.scheduleCount;
}
template <>
inline void CompetitionList<LadderRecord>::KeepSubLists(LadderRecord& known,
                                                        LadderRecord& incoming) {
  incoming.players = std::move(known.players);
}
template <>
inline void CompetitionList<ClanRecord>::KeepSubLists(ClanRecord& known, ClanRecord& incoming) {
  incoming.members = std::move(known.members);
}

using CTournamentList = CompetitionList<TournamentRecord>;
using CLadderList = CompetitionList<LadderRecord>;
using CClanList = CompetitionList<ClanRecord>;

// The time left from now to end: "" once past, else "%d days", "%d hours" or
// "%d minutes", each of the whole units plus one (more than a day gives
// days, more than an hour hours).
std::string FormatTimeRemaining(std::int64_t now, std::int64_t end);

// The own player's rating per category (bullet, blitz, standard).
struct OwnRatings {
  std::uint16_t rating[3] = {0, 0, 0};
};
// The rating category of a tournament's time control: 2 minutes or less
// bullet, up to 10 blitz, else standard.
int TournamentCategory(int minutesPerGame);
// Open for registration, not yet registered, and the own rating of its
// category strictly between the tournament's bounds.
bool CanJoinTournament(const TournamentRecord* record, const OwnRatings& own);
// The latest start, by now and after `after`, of a tournament the user is
// registered to that is open or ongoing; 0 for none. The host fixes the
// pairings only at the start, so the user's next game is asked for again
// once each such start has come.
std::int64_t ReachedRegisteredStart(CTournamentList& list, std::int64_t now, std::int64_t after);

}  // namespace qv
