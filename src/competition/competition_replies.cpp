/*
 * Takes raw reply text apart into typed records. A splitter first cuts the text at '#' and decodes
 * the fields; a FieldCursor then walks them in the order the service sends, so the order of the
 * reads is the wire format. Catalogue and detail readers take the shared head first and return
 * nothing if it or a leading field is missing. After that a short or malformed group ends the
 * list, and the groups already read are returned.
 */
#include "competition/competition_replies.h"

#include <algorithm>

#include "competition/web_reply_fields.h"

namespace qv {

namespace {

// Decodes in a single pass, so a decoded character is not looked at again: "%pd" becomes "%d", not
// '#'. The cut comes before decoding and counts raw characters; an escape split by the cut leaves
// its '%' as it is, as does any unknown escape.
std::string DecodeField(std::string_view raw) {
  raw = raw.substr(0, std::min<std::size_t>(raw.size(), kReplyFieldMax));
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '%' && i + 1 < raw.size() && (raw[i + 1] == 'd' || raw[i + 1] == 'p')) {
      out.push_back(raw[i + 1] == 'd' ? '#' : '%');
      ++i;
    } else {
      out.push_back(raw[i]);
    }
  }
  return out;
}

// Only the first character counts: empty and "01" are unset, "1" and "x" are set.
bool FlagSet(const std::string& field) {
  return !field.empty() && field[0] != '0';
}

// Cuts a name to max bytes without splitting a UTF-8 character.
void CutName(std::string& text, std::size_t max) {
  if (text.size() <= max) return;
  std::size_t cut = max;
  // A byte of the form 10xxxxxx continues a character, so the cut moves back until it stands on a
  // first byte. With max 31 and a two-byte character at bytes 30 and 31, the cut becomes 30 and
  // the whole character goes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  text.resize(cut);
}

// Walks a field list; every read says whether the field was there.
class FieldCursor {
 public:
  // Keeps a reference, so the field vector must outlive the cursor; the readers hold both as
  // locals, the vector declared first.
  explicit FieldCursor(const std::vector<std::string>& fields) : fields_(fields) {}
  // at_ moves only after a bounds check and so stays at or below the size; the unsigned
  // subtraction cannot wrap.
  std::size_t Left() const { return fields_.size() - at_; }
  bool Text(std::string& out) {
    if (at_ >= fields_.size()) return false;
    out = fields_[at_++];
    return true;
  }
  bool Number(int& out) {
    if (at_ >= fields_.size()) return false;
    out = ReplyNumber(fields_[at_++]);
    return true;
  }
  // For the number fields that are not int. The inner call passes an int, for which overload
  // resolution prefers the plain overload, so this does not call itself. A missing field leaves
  // out untouched, and the record keeps its default.
  template <typename T>
  bool Number(T& out) {
    int value = 0;
    if (!Number(value)) return false;
    out = static_cast<T>(value);
    return true;
  }
  bool Skip() {
    if (at_ >= fields_.size()) return false;
    ++at_;
    return true;
  }

 private:
  const std::vector<std::string>& fields_;
  std::size_t at_ = 0;
};

// The head of a catalogue: none when the first field is missing or is an
// error code.
std::optional<ReplyHead> ReadHead(FieldCursor& cursor) {
  ReplyHead head;
  if (!cursor.Number(head.serverTime) || head.serverTime < 0) return std::nullopt;
  if (!cursor.Number(head.playerStatus)) return std::nullopt;
  return head;
}

// Reads a count and the list it announces: at most what the rest of the
// reply can hold, each element of at least minFields fields.
std::size_t BoundedCount(int count, std::size_t left, std::size_t minFields) {
  // The division keeps a false count from driving the loop: a count of 1000 with 36 fields left
  // and 18 per element gives 2. Zero and negative counts must go first, since the cast would make
  // a negative one huge.
  if (count <= 0) return 0;
  return std::min<std::size_t>(static_cast<std::size_t>(count), left / minFields);
}

}  // namespace

// Empty fields between separators are kept because positions carry the meaning: "a##b" gives "a",
// "" and "b". A '#' at the very end adds no further field, so "a#" gives one.
std::vector<std::string> SplitReplyFields(std::string_view reply) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (at < reply.size()) {
    const std::size_t end = std::min(reply.find('#', at), reply.size());
    fields.push_back(DecodeField(reply.substr(at, end - at)));
    at = end + 1;
  }
  return fields;
}

std::vector<std::string> SplitReplyRows(std::string_view reply) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (at < reply.size()) {
    while (at < reply.size() && reply[at] == '#')
      ++at;
    if (at >= reply.size()) break;
    const std::size_t end = std::min(reply.find('#', at), reply.size());
    fields.push_back(DecodeField(reply.substr(at, end - at)));
    // Stays on the separator; the skipping loop above then takes the whole run, including leading
    // and trailing ones.
    at = end;
  }
  return fields;
}

TimeReply ReadTimeReply(std::string_view reply) {
  const std::vector<std::string> fields = SplitReplyFields(reply);
  TimeReply result;
  const int first = fields.empty() ? -1 : ReplyNumber(fields[0]);
  if (first > 0) {
    result.serverTime = first;
  } else {
    // A first number of 0 is reported as -1, because an error of 0 means success to the caller. An
    // empty reply also ends as -1.
    result.error = first == 0 ? -1 : first;
  }
  return result;
}

TimeStatusReply ReadTimeStatusReply(std::string_view reply) {
  const std::vector<std::string> fields = SplitReplyFields(reply);
  TimeStatusReply result;
  const int first = fields.empty() ? -1 : ReplyNumber(fields[0]);
  if (first <= 0) {
    result.error = first == 0 ? -1 : first;
  } else if (fields.size() < 2) {
    result.error = -1;  // cut short
  } else {
    result.serverTime = first;
    result.status = ReplyNumber(fields[1]);
  }
  return result;
}

std::optional<TournamentsReply> ReadTournamentsReply(std::string_view reply) {
  const std::vector<std::string> fields = SplitReplyFields(reply);
  FieldCursor cursor(fields);
  const std::optional<ReplyHead> head = ReadHead(cursor);
  int count = 0;
  if (!head || !cursor.Number(count)) return std::nullopt;
  TournamentsReply result;
  result.head = *head;
  // Each tournament takes exactly 18 fields, skipped ones included. This bound is what lets the
  // loop leave the results of its reads unchecked; a read added or removed below must change the
  // 18 too.
  const std::size_t n = BoundedCount(count, cursor.Left(), 18);
  for (std::size_t i = 0; i < n; ++i) {
    TournamentRecord record;
    std::string noRating;
    std::string registered;
    int rating = -1;
    int isPrivate = 0;
    cursor.Number(record.id);
    cursor.Text(noRating);
    cursor.Text(record.hostName);
    cursor.Number(record.status);
    cursor.Skip();
    cursor.Number(record.type);
    cursor.Number(record.timeType);
    cursor.Number(record.minutesPerGame);
    cursor.Skip();
    cursor.Number(rating);
    cursor.Number(record.startTime);
    cursor.Number(record.minRating);
    cursor.Number(record.maxRating);
    cursor.Number(record.slotCount);
    cursor.Number(record.playerCount);
    cursor.Text(registered);
    cursor.Number(isPrivate);
    cursor.Text(record.text);
    if (record.hostName.size() > kTournamentHostMax) break;
    // A set flag hides the rating, whatever number came with it.
    record.hostRating = FlagSet(noRating) ? -1 : rating;
    record.registered = FlagSet(registered);
    record.isPrivate = isPrivate != 0;
    result.tournaments.push_back(std::move(record));
  }
  return result;
}

std::optional<TournamentPlayersReply> ReadTournamentPlayersReply(std::string_view reply) {
  const std::vector<std::string> fields = SplitReplyFields(reply);
  FieldCursor cursor(fields);
  const std::optional<ReplyHead> head = ReadHead(cursor);
  TournamentPlayersReply result;
  if (!head || !cursor.Number(result.tournamentId) || !cursor.Skip()) return std::nullopt;
  result.head = *head;
  // A player takes 8 fields, and no count is used: reading goes on while a whole group remains.
  while (cursor.Left() >= 8) {
    TournamentPlayerEntry entry;
    std::string points;
    cursor.Text(entry.name);
    CutName(entry.name, 31);
    cursor.Number(entry.ranking);
    cursor.Number(entry.rating);
    cursor.Text(points);
    cursor.Number(entry.playerId);
    cursor.Number(entry.wins);
    cursor.Number(entry.draws);
    cursor.Number(entry.losses);
    // The points field is read only to move the cursor past it; the value is worked out here, so 3
    // wins and 2 draws give 4.0.
    entry.points = static_cast<float>(entry.wins) + 0.5f * static_cast<float>(entry.draws);
    result.players.push_back(std::move(entry));
  }
  return result;
}

std::optional<TournamentScheduleReply> ReadTournamentScheduleReply(std::string_view reply) {
  const std::vector<std::string> fields = SplitReplyFields(reply);
  FieldCursor cursor(fields);
  const std::optional<ReplyHead> head = ReadHead(cursor);
  TournamentScheduleReply result;
  if (!head || !cursor.Number(result.tournamentId) || !cursor.Number(result.scheduleCount) ||
      !cursor.Skip())
    return std::nullopt;
  result.head = *head;
  int perRound = 0;
  // Nothing to read is still a valid reply, so the head and ids are returned with an empty
  // schedule. The check on perRound also protects the modulo and division below from zero.
  if (result.scheduleCount == 0 || !cursor.Number(perRound) || perRound <= 0) return result;
  int roundTime = 0;
  for (int k = 0;; ++k) {
    // The round time stands only before a round's first game, which therefore needs 4 fields and
    // the others 3. With perRound 2, games k = 0, 1, 2 fall in rounds 1, 1, 2, and a new time is
    // read at k = 0 and k = 2. The number of games follows from the fields left, not from
    // scheduleCount.
    const bool roundStarts = k % perRound == 0;
    if (cursor.Left() < (roundStarts ? 4u : 3u)) break;
    if (roundStarts) cursor.Number(roundTime);
    TournamentScheduleEntry entry;
    cursor.Number(entry.whiteId);
    cursor.Number(entry.blackId);
    cursor.Number(entry.result);
    entry.round = k / perRound + 1;
    entry.roundTime = roundTime;
    result.schedule.push_back(entry);
  }
  return result;
}

// The switch works out the result from White's side; any other colour than 'w' gets it mirrored by
// 4 - magnitude and negated. Code 1, White lost, gives 3 for 'w' and -1 for Black, who won; a draw
// gives 2 or -2.
std::int8_t LadderStoredResult(char colour, int code) {
  int magnitude = 0;
  switch (code) {
    case 1:
    case 10:
    case 12:
      magnitude = 3;  // White lost
      break;
    case 2:
    case 11:
    case 13:
      magnitude = 1;  // Black lost
      break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 14:
      magnitude = 2;
      break;
    default:
      return 0;
  }
  if (colour == 'w') return static_cast<std::int8_t>(magnitude);
  return static_cast<std::int8_t>(magnitude == 2 ? -2 : -(4 - magnitude));
}

std::optional<LaddersReply> ReadLaddersReply(std::string_view reply) {
  const std::vector<std::string> fields = SplitReplyFields(reply);
  FieldCursor cursor(fields);
  const std::optional<ReplyHead> head = ReadHead(cursor);
  int count = 0;
  if (!head || !cursor.Number(count)) return std::nullopt;
  LaddersReply result;
  result.head = *head;
  const std::size_t n = BoundedCount(count, cursor.Left(), 10);
  for (std::size_t i = 0; i < n; ++i) {
    LadderRecord record;
    std::string ratingFlag;
    std::string member;
    int rating = -1;
    cursor.Number(record.id);
    cursor.Text(ratingFlag);
    cursor.Text(record.hostName);
    cursor.Skip();
    cursor.Number(rating);
    cursor.Number(record.startTime);
    cursor.Number(record.registrationEnd);
    cursor.Number(record.endTime);
    cursor.Number(record.playerCount);
    cursor.Text(member);
    if (record.hostName.size() > kLadderHostMax) break;
    // The flag reads the other way round from the tournaments' one: a leading '0' hides the
    // rating, and an empty flag keeps it.
    record.hostRating = !ratingFlag.empty() && ratingFlag[0] == '0' ? -1 : rating;
    // An empty field counts as membership here; only a leading '0' denies it.
    record.isMember = member.empty() || member[0] != '0';
    result.ladders.push_back(std::move(record));
  }
  return result;
}

std::optional<LadderInfoReply> ReadLadderInfoReply(std::string_view reply) {
  const std::vector<std::string> fields = SplitReplyRows(reply);
  FieldCursor cursor(fields);
  const std::optional<ReplyHead> head = ReadHead(cursor);
  LadderInfoReply result;
  if (!head || !cursor.Number(result.ladderId)) return std::nullopt;
  result.head = *head;
  while (cursor.Left() >= 7) {
    LadderPlayerEntry entry;
    cursor.Text(entry.name);
    CutName(entry.name, 31);
    cursor.Number(entry.rating);
    cursor.Number(entry.ranking);
    cursor.Number(entry.wins);
    cursor.Number(entry.draws);
    cursor.Number(entry.losses);
    cursor.Number(entry.resultCount);
    // The negative test must come before the cast to an unsigned size. Halving the fields left
    // avoids doubling an unchecked count: with 5 left, 2 pairs fit, so a count of 3 ends the list
    // and this player is not added.
    if (entry.resultCount < 0 || cursor.Left() / 2 < static_cast<std::size_t>(entry.resultCount))
      break;  // its pairs are cut short
    for (int r = 0; r < entry.resultCount; ++r) {
      std::string colour;
      int code = 0;
      cursor.Text(colour);
      cursor.Number(code);
      // Pairs after the second are still read, though not stored, so that the cursor stands at the
      // next player's name; resultCount keeps the full number.
      if (r < 2) entry.results[r] = LadderStoredResult(colour.empty() ? '\0' : colour[0], code);
    }
    result.players.push_back(std::move(entry));
  }
  return result;
}

std::optional<ClansReply> ReadClansReply(std::string_view reply) {
  const std::vector<std::string> fields = SplitReplyFields(reply);
  FieldCursor cursor(fields);
  const std::optional<ReplyHead> head = ReadHead(cursor);
  int count = 0;
  if (!head || !cursor.Number(count)) return std::nullopt;
  ClansReply result;
  result.head = *head;
  // A clan without honours takes 19 fields.
  const std::size_t n = BoundedCount(count, cursor.Left(), 19);
  for (std::size_t i = 0; i < n; ++i) {
    ClanRecord record;
    int inactive = 0;
    // Clans vary in length through their season lists, so the bound on the count does not ensure
    // that a later clan is complete, and each read is checked. The && chain stops at the first
    // missing field.
    bool whole =
        cursor.Number(record.id) && cursor.Text(record.name) && cursor.Number(record.foundedTime) &&
        cursor.Text(record.description) && cursor.Text(record.founder) &&
        cursor.Text(record.manager) && cursor.Number(inactive) &&
        cursor.Number(record.leaguePosition) && cursor.Number(record.memberCount) &&
        cursor.Number(record.points) && cursor.Number(record.wins) && cursor.Number(record.draws) &&
        cursor.Number(record.losses) && cursor.Number(record.bestPosition) && cursor.Skip();
    // Oversized texts end the catalogue rather than being cut, unlike the member names in
    // ReadClanInfoReply.
    if (!whole || record.name.size() > kClanNameMax ||
        record.description.size() > kClanDescriptionMax || record.founder.size() > kClanNameMax ||
        record.manager.size() > kClanNameMax)
      break;
    std::vector<std::int32_t>* lists[3] = {&record.championSeasons, &record.viceSeasons,
                                           &record.thirdSeasons};
    // Each list is its own count followed by that many seasons. Once whole turns false it stays
    // so, and the remaining lists read nothing. The check of Left() covers the season reads, whose
    // results are then not tested.
    for (std::vector<std::int32_t>* list : lists) {
      int seasons = 0;
      whole = whole && cursor.Number(seasons) && seasons >= 0 && seasons <= kClanSeasonsMax &&
              cursor.Left() >= static_cast<std::size_t>(seasons);
      for (int s = 0; whole && s < seasons; ++s) {
        int season = 0;
        cursor.Number(season);
        list->push_back(season);
      }
    }
    int member = 0;
    // The membership flag comes after the three lists, so its position depends on their lengths. A
    // clan that fails here is dropped, while those before it stay in the result.
    if (!whole || !cursor.Number(member)) break;
    // The service sends an inactive flag; the record holds its opposite.
    record.active = inactive == 0;
    record.isMember = member != 0;
    result.clans.push_back(std::move(record));
  }
  return result;
}

std::optional<ClanInfoReply> ReadClanInfoReply(std::string_view reply) {
  const std::vector<std::string> fields = SplitReplyRows(reply);
  FieldCursor cursor(fields);
  const std::optional<ReplyHead> head = ReadHead(cursor);
  ClanInfoReply result;
  if (!head || !cursor.Number(result.clanId)) return std::nullopt;
  result.head = *head;
  // A member takes 5 fields: the name, three game counts and the points. A shorter rest is
  // ignored.
  while (cursor.Left() >= 5) {
    ClanMemberEntry entry;
    cursor.Text(entry.name);
    CutName(entry.name, kClanNameMax);
    for (int& games : entry.games)
      cursor.Number(games);
    cursor.Number(entry.points);
    result.members.push_back(std::move(entry));
  }
  return result;
}

}  // namespace qv
