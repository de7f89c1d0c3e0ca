/*
 * Turns the text of a directory reply into records in two steps: the reply is cut at '#' into
 * views, then groups of a fixed size are read from those views by position. The first value
 * doubles as an error code, so the record readers test it for a negative number before they take a
 * group. The views point into the reply and hold only while its text lives; the records own their
 * strings.
 */
#include "community/list_cache_replies.h"

#include <algorithm>

#include "community/reply_reading.h"
#include "competition/web_reply_fields.h"

namespace qv {

namespace {

// The web host writes '#' as "%d" and '%' as "%p" inside a value; a decoded
// character is never read again, so "%pd" is the text "%d".
std::string CacheText(std::string_view value, std::size_t max) {
  std::string text;
  text.reserve(value.size());
  // A '%' that is last, or that is followed by a character other than 'd' or 'p', is copied as it
  // stands.
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '%' && i + 1 < value.size() && (value[i + 1] == 'd' || value[i + 1] == 'p')) {
      text.push_back(value[i + 1] == 'd' ? '#' : '%');
      ++i;
    } else {
      text.push_back(value[i]);
    }
  }
  // The cut follows the decoding, so the limit applies to the decoded text and cannot split an
  // escape.
  CutToField(text, max);
  return text;
}

// Reads values[at] to values[at + 4] without a bounds check; the callers make sure that five
// values are there.
WebPlayerEntry PlayerEntryAt(const std::vector<std::string_view>& values, std::size_t at) {
  WebPlayerEntry entry;
  entry.webId = CacheNumber(values[at]);
  entry.name = CacheText(values[at + 1], kCacheNameMax);
  entry.titleLevel = CacheNumber(values[at + 2]);
  entry.clanName = CacheText(values[at + 3], kCacheNameMax);
  entry.rating = static_cast<std::uint32_t>(CacheNumber(values[at + 4]));
  return entry;
}

void ReadTriple(const std::vector<std::string_view>& values, std::size_t at,
                std::array<std::int32_t, 3>& out) {
  for (std::size_t i = 0; i < 3; ++i)
    out[i] = CacheNumber(values[at + i]);
}

}  // namespace

// Gives "a" and "b" for "##a##b#": the inner loop skips each run of '#', and a run at the end
// yields nothing.
std::vector<std::string_view> SplitCacheValues(std::string_view reply) {
  std::vector<std::string_view> values;
  std::size_t at = 0;
  while (at < reply.size()) {
    while (at < reply.size() && reply[at] == '#')
      ++at;
    if (at >= reply.size()) break;
    // Without a further '#', find returns npos, which min turns into the end of the reply.
    const std::size_t end = std::min(reply.find('#', at), reply.size());
    values.push_back(reply.substr(at, end - at));
    at = end;
  }
  return values;
}

int CacheNumber(std::string_view value) {
  return ReplyNumber(value);
}

// A text without digits reads as 0 and so passes as a count of 0; only a negative number is
// refused.
std::optional<int> ReadPageCountReply(std::string_view reply) {
  const int count = ReplyNumber(reply);
  if (count < 0) return std::nullopt;
  return count;
}

PlayersReply ReadPlayersReply(std::string_view reply) {
  PlayersReply result;
  const std::vector<std::string_view> values = SplitCacheValues(reply);
  // This value is also the web id of the first entry, so the groups below start at 0 again. An
  // empty reply counts as 0 and ends as a list without players.
  const int first = values.empty() ? 0 : CacheNumber(values[0]);
  if (first < 0) {
    result.errorCode = first;
    result.kind =
        first == kDirectoryEmpty ? PlayersReply::Kind::kEmpty : PlayersReply::Kind::kError;
    return result;
  }
  result.kind = PlayersReply::Kind::kList;
  // Twelve values give two entries, at 0 and 5; at 10 the test 15 <= 12 fails and the last two
  // values are dropped.
  for (std::size_t at = 0; at + 5 <= values.size(); at += 5) {
    result.players.push_back(PlayerEntryAt(values, at));
  }
  return result;
}

std::optional<WebPlayerEntry> ReadUserSearchReply(std::string_view reply) {
  const std::vector<std::string_view> values = SplitCacheValues(reply);
  if (values.size() < 5 || CacheNumber(values[0]) < 0) return std::nullopt;
  return PlayerEntryAt(values, 0);
}

std::optional<CCGamesReply> ReadCCGamesReply(std::string_view reply) {
  const std::vector<std::string_view> values = SplitCacheValues(reply);
  if (values.size() < 7 || CacheNumber(values[0]) < 0) return std::nullopt;
  CCGamesReply result;
  for (std::size_t i = 0; i < 7; ++i)
    result.statistics[i] = CacheNumber(values[i]);
  // The games start after the seven statistics, so the first one needs 22 values in all, and 36
  // values still give one game.
  for (std::size_t at = 7; at + 15 <= values.size(); at += 15) {
    CCGameRecord game;
    game.gameId = CacheNumber(values[at]);
    game.opponentColour = CacheNumber(values[at + 1]);
    game.opponentName = CacheText(values[at + 2], kCacheOpponentMax);
    game.opponentRating = CacheNumber(values[at + 3]);
    game.status = CacheNumber(values[at + 4]);
    ReadTriple(values, at + 5, game.timeLeft);
    ReadTriple(values, at + 8, game.ownTimeBank);
    ReadTriple(values, at + 11, game.opponentTimeBank);
    game.rated = CacheNumber(values[at + 14]);
    // The group has no field for the user's own rating; it comes from the first statistics value.
    game.ownRating = result.statistics[0];
    result.games.push_back(std::move(game));
  }
  return result;
}

CCChallengesReply ReadCCChallengesReply(std::string_view reply) {
  CCChallengesReply result;
  const std::vector<std::string_view> values = SplitCacheValues(reply);
  if (!values.empty() && CacheNumber(values[0]) < 0) {
    result.error = true;
    return result;
  }
  // Only eleven values of a group are stored, but the step must count the twelfth too, or the next
  // group would start one value early.
  for (std::size_t at = 0; at + 12 <= values.size(); at += 12) {
    CCChallengeRecord challenge;
    challenge.challengeId = CacheNumber(values[at]);
    challenge.hostName = CacheText(values[at + 1], kCacheNameMax);
    challenge.colour = CacheNumber(values[at + 2]);
    challenge.hostRating = CacheNumber(values[at + 3]);
    ReadTriple(values, at + 4, challenge.timePerMove);
    ReadTriple(values, at + 7, challenge.timeBank);
    challenge.rated = CacheNumber(values[at + 10]);
    result.challenges.push_back(std::move(challenge));
  }
  return result;
}

}  // namespace qv
