/*
 * Answers a game client's HTTP requests out of a group of stores that share one data folder. Start
 * opens the stores, builds a plain or TLS server and runs it on a thread of its own, and Serve
 * then runs on a pool of worker threads. Serve checks the query, the verification pair and the
 * session token in that order, then offers the script to one handler group after another; a group
 * that does not know the script returns false and leaves the response untouched. Login fills the
 * session table that Account reads later, and field lists leave through Answer, which escapes and
 * frames them. The session table and the account store are shared between workers, so each has its
 * own lock here.
 */
#include "qvservice/web_host.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "online/front/web_codec.h"
#include "online/front/web_reply.h"
#include "qvservice/cc_store.h"
#include "qvservice/clan_store.h"
#include "qvservice/ladder_store.h"
#include "qvservice/service_host.h"
#include "qvservice/service_store.h"
#include "qvservice/simul_news.h"
#include "qvservice/tournament_store.h"
#include "qvservice/web_query.h"
#include "qvservice/web_store.h"

namespace qv {

using WebClock = std::chrono::steady_clock;

namespace {

// Bounds a request twice: the server refuses a larger body, and Serve applies the same limit to
// the text after '?' of a GET, which the body limit does not cover.
constexpr std::size_t kMaxWebBody = 16384;
// Filler for the oversize fault. It is larger than the client's 16384-byte answer limit by itself,
// so even a reply with one short field goes over.
constexpr std::size_t kOversizeFill = 20000;
constexpr std::size_t kWebThreads = 64;
// Requests a kept-alive connection serves before the host closes it
// (cpp-httplib's own count is 5, which makes a busy client connect anew
// every fifth request).
constexpr std::size_t kKeepAliveRequests = 100;
// A reply's fields stay under the client's 16384-byte answer limit.
constexpr std::size_t kReplyBudget = 15000;
// Upper bound for the "hits" a client may ask of the player directory; a larger request is cut to
// this, not refused.
constexpr std::int64_t kMaxPageRows = 50;
constexpr std::int64_t kMaxSearchRows = 50;
// The most messages asked of the store for one reply. It stays within three digits, which is the
// room ServeMessages sets aside for the count.
constexpr std::size_t kMaxListedMessages = 200;
constexpr std::string_view kPlayersTable = "players";
// Replies the client cuts on runs of '#' never carry an empty field.
constexpr const char* kNoText = " ";

// Gives the fallback for a missing, empty or overlong value and for one with anything after the
// digits, so "12x" counts as no number at all. Callers pick a fallback that their own checks
// refuse, often -1, and so need no separate test for a missing key.
std::int64_t QueryNumber(const WebQueryPairs& query, std::string_view key, std::int64_t fallback) {
  const std::string* value = QueryValue(query, key);
  // Twenty characters hold a sign and the 19 digits of the largest 64-bit value. A 20-digit number
  // without a sign still passes here, and strtoll then stops at the type's limit instead of
  // wrapping.
  if (value == nullptr || value->empty() || value->size() > 20) return fallback;
  char* end = nullptr;
  const long long n = std::strtoll(value->c_str(), &end, 10);
  return *end == '\0' ? n : fallback;
}

// A missing key and a key with an empty value both come back as empty text; code that must tell
// them apart calls QueryValue itself, as the simid check does.
std::string QueryText(const WebQueryPairs& query, std::string_view key) {
  const std::string* value = QueryValue(query, key);
  return value != nullptr ? *value : std::string();
}

// Makes a session token of 64 hex digits from 32 random bytes. It returns an empty string when the
// random source fails, and Login passes that on as a failed login, so no session is ever opened
// under a predictable token.
std::string NewToken() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return std::string();
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char b : bytes) {
    // The high half of the byte goes first: 0x3f becomes '3' and then 'f'.
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// Puts a single space in place of empty text, so that two '#' separators never stand side by side
// and the client's field positions do not shift.
std::string Filled(const std::string& text) {
  return text.empty() ? std::string(kNoText) : text;
}

// The size a field takes in a reply.
std::size_t FieldSize(const std::string& field) {
  // Measures the escaped text, since that is what travels, and adds one for the '#' that Answer
  // writes after the field. The budget checks depend on this matching Answer.
  return EscapeWebField(field).size() + 1;
}

std::size_t FieldsSize(const std::vector<std::string>& fields) {
  std::size_t size = 0;
  for (const std::string& field : fields)
    size += FieldSize(field);
  return size;
}

// The directory's row: webId, name, title level, clan, rating.
void AppendDirectoryRows(const std::vector<DirectoryEntry>& rows,
                         std::vector<std::string>& fields) {
  for (const DirectoryEntry& row : rows) {
    fields.push_back(std::to_string(row.id));
    fields.push_back(Filled(row.name));
    // The title level is sent as zero for every player, but it has to be sent: the client finds a
    // row's fields by position.
    fields.push_back("0");
    fields.push_back(Filled(row.clan));
    // A negative rating goes out as 0.
    fields.push_back(std::to_string(row.rating < 0 ? 0 : row.rating));
  }
}

// Appends the announcements' count and as many whole groups as fit.
void AppendAnnouncements(const std::vector<WebAnnouncement>& items, std::size_t& used,
                         std::vector<std::string>& fields) {
  // The count comes before the groups but is known only after the loop, so an empty field holds
  // its place. The index is kept rather than a reference, because later insertions may move the
  // vector's storage.
  const std::size_t countAt = fields.size();
  fields.emplace_back();
  std::size_t count = 0;
  for (const WebAnnouncement& item : items) {
    std::vector<std::string> group{std::to_string(item.id), item.title, item.text,
                                   std::to_string(item.expiry), std::to_string(item.repeatMinutes)};
    const std::size_t size = FieldsSize(group);
    // Stops at the first group that does not fit, even if a later one is shorter, so what is sent
    // is an unbroken run from the start of the list. The caller's running size is updated, which
    // lets a second list share the same budget.
    if (used + size > kReplyBudget) break;
    used += size;
    fields.insert(fields.end(), group.begin(), group.end());
    ++count;
  }
  // The count's own size is not added to the running size here; the caller has to set room aside
  // for it beforehand, as ServeNews does.
  fields[countAt] = std::to_string(count);
}

}  // namespace

// Turns a fault's name into its value. An unknown name returns false and leaves the output as it
// was, so a caller's default survives. The match is exact, including case.
bool ParseWebFault(std::string_view text, WebFault& out) {
  static const std::map<std::string_view, WebFault> kNames = {
      {"none", WebFault::kNone},         {"nostart", WebFault::kNoStart},
      {"split", WebFault::kSplit},       {"noend", WebFault::kNoEnd},
      {"oversize", WebFault::kOversize}, {"refuse", WebFault::kRefuse}};
  const auto found = kNames.find(text);
  if (found == kNames.end()) return false;
  out = found->second;
  return true;
}

// Everything the request threads share. It lives on the heap behind WebHost, and both the server's
// handler and the listening thread hold a reference to it, so it must not go away before that
// thread has been joined.
struct WebHost::State {
  WebHostOptions options;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  // Zero before Start, the bound port after success, and negative after a failed bind; Port()
  // turns the last into 0.
  int port = 0;
  WebStore store;
  CCStore cc;
  LadderStore ladders;
  ClanStore clans;
  TournamentStore tournaments;
  SimulNews simuls;
  // Seconds added to the wall clock by the test script. It is atomic because one worker may
  // advance it while others read it through Now().
  std::atomic<std::int64_t> clockOffset{0};
  ServiceStore accounts;
  // Guards the account store. It is held just for the one lookup and released before another store
  // is called or the session lock is taken, so the two locks are never nested and cannot deadlock.
  std::mutex accountsLock;
  struct Session {
    std::string account;
    // Measured on the steady clock, so neither a change of the system time nor the test script's
    // clock offset makes a token expire early or late.
    WebClock::time_point expiry;
  };
  std::mutex sessionsLock;
  // Keyed by token, so one account may hold several sessions at once. The table is in memory
  // alone, and a restart of the host ends every session.
  std::map<std::string, Session> sessions;

  void Serve(const httplib::Request& req, httplib::Response& res);
  void Answer(httplib::Response& res, const std::vector<std::string>& fields) const;
  std::string Account(const httplib::Request& req);
  std::string Login(const WebQueryPairs& query);
  void ServeNews(httplib::Response& res, const std::string& user, std::int64_t since);
  void ServeMessages(httplib::Response& res, const std::string& account, const std::string& user);
  void ServeProfile(httplib::Response& res, std::int64_t playerId);
  std::int64_t Now() const { return static_cast<std::int64_t>(std::time(nullptr)) + clockOffset; }
  struct Experience {
    int games = 0;
    int rating = 0;
  };
  // What the creation checks compare: the player's counted games and
  // rating, raised by a test seed.
  Experience ExperienceOf(const std::string& account) {
    // Wins, draws and losses together make the number of games: 4, 1 and 2 give 7.
    const ResultTally tally = store.Tally(account);
    Experience seen{tally.wins + tally.draws + tally.losses, store.Rating(account)};
    const auto seed = options.seededPlayers.find(account);
    if (seed != options.seededPlayers.end()) {
      // Taking the larger value means a seed can raise a player but never lower one: a seed of 20
      // games turns 3 into 20 and leaves 30 alone.
      seen.games = std::max(seen.games, seed->second.games);
      seen.rating = std::max(seen.rating, seed->second.rating);
    }
    return seen;
  }
  // The ladder scripts; false for another script.
  bool ServeLadders(const std::string& script, const std::string& account,
                    const WebQueryPairs& query, httplib::Response& res);
  // The clan scripts; false for another script.
  bool ServeClans(const std::string& script, const std::string& account, const WebQueryPairs& query,
                  httplib::Response& res);
  // The simultaneous exhibitions' news scripts; false for another script.
  bool ServeSimulNews(const std::string& script, const std::string& account,
                      const WebQueryPairs& query, httplib::Response& res);
  // The tournament scripts; false for another script.
  bool ServeTournaments(const std::string& script, const std::string& account,
                        const WebQueryPairs& query, bool post, httplib::Response& res);
  // The correspondence scripts; false for another script.
  bool ServeCorrespondence(const std::string& script, const std::string& account,
                           const WebQueryPairs& query, httplib::Response& res);
};

void WebHost::State::ServeNews(httplib::Response& res, const std::string& user,
                               std::int64_t since) {
  // Serve has already refused a username that differs from the account, so an empty one here means
  // that the request did not send it.
  if (user.empty()) {
    Answer(res, {"-1"});
    return;
  }
  std::vector<WebAnnouncement> added;
  std::vector<WebAnnouncement> changed;
  store.AnnouncementsSince(since, added, changed);
  std::vector<std::string> fields{std::to_string(std::time(nullptr)), "0"};
  // Sets room aside for the two counts, two digits each, before any group is measured. The
  // additions are packed first, so when space runs short it is the changed announcements that are
  // left out.
  std::size_t used = FieldsSize(fields) + 2 * FieldSize("00");
  AppendAnnouncements(added, used, fields);
  AppendAnnouncements(changed, used, fields);
  Answer(res, fields);
}

void WebHost::State::ServeMessages(httplib::Response& res, const std::string& account,
                                   const std::string& user) {
  if (user.empty()) {
    Answer(res, {"-1"});
    return;
  }
  // The third field is a placeholder for the message count, filled in at fields[2] once the loop
  // has shown how many messages fit.
  std::vector<std::string> fields{std::to_string(std::time(nullptr)), "0", ""};
  std::size_t used = FieldsSize(fields) + FieldSize("000");
  std::vector<std::int64_t> listed;
  for (const StoredMessage& message : store.Messages(account, kMaxListedMessages)) {
    // The read flag is copied before MarkRead runs, so a message still goes out as unread in the
    // first reply that carries it.
    std::vector<std::string> group{std::to_string(message.id), message.read ? "1" : "0",
                                   message.from, std::to_string(message.date), message.text};
    const std::size_t size = FieldsSize(group);
    if (used + size > kReplyBudget) break;
    used += size;
    fields.insert(fields.end(), group.begin(), group.end());
    // Collects the ids that really went into the reply. A message cut off by the budget is not
    // marked and so stays unread for a later request.
    listed.push_back(message.id);
  }
  fields[2] = std::to_string(listed.size());
  store.MarkRead(account, listed);
  Answer(res, fields);
}

// The name, an unused field, the five ratings, the five categories' win,
// draw and loss counters and the reward points. The host keeps one rating
// and one tally of counted games, so every category shows that rating and
// the tally stands in the first category.
void WebHost::State::ServeProfile(httplib::Response& res, std::int64_t playerId) {
  DirectoryEntry player;
  // The id is tested before the store is asked; -1 is also what a missing or malformed playerId
  // becomes, so all these cases end in the same "-2" answer.
  if (playerId < 0 || !store.PlayerById(playerId, player)) {
    Answer(res, {"-2"});
    return;
  }
  const ResultTally tally = store.Tally(player.name);
  std::vector<std::string> fields{Filled(player.name), kNoText};
  for (int i = 0; i < 5; ++i)
    fields.push_back(std::to_string(player.rating));
  // Each category takes six fields, three counters that are each followed by a zero. With 4 wins,
  // 1 draw and 2 losses the first category reads 4, 0, 1, 0, 2, 0 and the other four are all
  // zeros. The full reply has 38 fields: name, filler, 5 ratings, 30 counters and the points.
  for (int i = 0; i < 5; ++i) {
    const bool first = i == 0;
    for (const int count :
         {first ? tally.wins : 0, 0, first ? tally.draws : 0, 0, first ? tally.losses : 0, 0})
      fields.push_back(std::to_string(count));
  }
  fields.push_back("0");
  Answer(res, fields);
}

namespace {

// A ladder game's result as the clients send it; -1 for another text.
int LadderResultCode(const std::string& text) {
  if (text == "white_wins") return 2;
  if (text == "black_wins") return 1;
  if (text == "draw") return 9;
  // The caller takes a negative code as a refusal and does not ask the ladder store at all.
  return -1;
}

}  // namespace

bool WebHost::State::ServeLadders(const std::string& script, const std::string& account,
                                  const WebQueryPairs& query, httplib::Response& res) {
  const std::string now = std::to_string(Now());
  // A missing or malformed id becomes -1 and is passed on to the ladder store, whose refusal then
  // becomes the answer.
  const std::int64_t ladderId = QueryNumber(query, "ladderId", -1);
  // Refusals alone; success: the time and the player status.
  const auto answerCode = [&](std::int64_t code) {
    Answer(res, code <= 0 ? std::vector<std::string>{std::to_string(code)}
                          : std::vector<std::string>{now, "0"});
  };
  if (script == "/requests/createladder.php") {
    // The "ladder" field has to carry the creator's own account name; a player cannot open a
    // ladder under another name.
    if (QueryText(query, "ladder") != account) {
      answerCode(kLadderBadInput);
      return true;
    }
    // Games and rating come from ExperienceOf, not from the request, so a client cannot claim more
    // experience than the host has on record.
    const Experience seen = ExperienceOf(account);
    answerCode(ladders.Create(account, static_cast<int>(QueryNumber(query, "rp", -1)),
                              static_cast<int>(QueryNumber(query, "length", -1)), seen.games,
                              seen.rating, Now()));
  } else if (script == "/requests/joinladder.php") {
    answerCode(ladders.Join(account, ladderId, Now()));
  } else if (script == "/requests/getladders.php") {
    const std::vector<LadderSummary> list = ladders.List(account);
    // The time, the status and the number of ladders lead the reply, then ten fields follow for
    // each ladder. The client can only split the rows if that number stays the same.
    std::vector<std::string> fields{now, "0", std::to_string(list.size())};
    for (const LadderSummary& l : list) {
      for (const std::string& field :
           {std::to_string(l.id), std::string("1"), Filled(l.host), std::string("0"),
            std::to_string(l.hostRating), std::to_string(l.start),
            std::to_string(l.registrationEnd), std::to_string(l.end), std::to_string(l.players),
            std::string(l.member ? "1" : "0")})
        fields.push_back(field);
    }
    Answer(res, fields);
  } else if (script == "/requests/getladderinfo.php") {
    std::vector<LadderStanding> standings;
    if (!ladders.Standings(ladderId, account, standings)) {
      Answer(res, {std::to_string(kLadderUnknown)});
      return true;
    }
    std::vector<std::string> fields{now, "0", std::to_string(ladderId)};
    std::size_t used = FieldsSize(fields);
    for (const LadderStanding& p : standings) {
      // Rows differ in length: seven fixed fields, the last of which says how many colour and
      // result pairs follow. A player with two games against the asker takes 7 + 4 = 11 fields.
      // The reply carries no row count; the rows run to its end.
      std::vector<std::string> row{Filled(p.name),
                                   std::to_string(p.rating),
                                   std::to_string(p.ranking),
                                   std::to_string(p.wins),
                                   std::to_string(p.draws),
                                   std::to_string(p.losses),
                                   std::to_string(p.againstAsker.size())};
      for (const LadderGameResult& game : p.againstAsker) {
        row.push_back(std::string(1, game.colour));
        row.push_back(std::to_string(game.result));
      }
      // Whole rows only, under the client's answer limit.
      const std::size_t size = FieldsSize(row);
      if (used + size > kReplyBudget) break;
      used += size;
      fields.insert(fields.end(), row.begin(), row.end());
    }
    Answer(res, fields);
  } else if (script == "/requests/getladderplayerinfo.php") {
    const int games = ladders.GamesBetween(ladderId, account, QueryText(query, "opponent"));
    // A negative count marks a ladder or pairing the store refuses, while zero is a proper answer
    // meaning that no game has been played yet.
    if (games < 0) {
      Answer(res, {std::to_string(kLadderUnknown)});
      return true;
    }
    Answer(res, {now, "0", std::to_string(ladderId), std::to_string(games)});
  } else if (script == "/requests/updateladder.php") {
    // A player's own report; the host books the game when both agree.
    const int result = LadderResultCode(QueryText(query, "result"));
    // An unreadable result is refused before the store sees it. The enum's number is sent as it
    // is, so the values of LadderReport are part of the protocol and cannot be renumbered freely.
    const LadderReport report = result < 0
                                    ? LadderReport::kRefused
                                    : ladders.Report(ladderId, account, QueryText(query, "white"),
                                                     QueryText(query, "black"), result, Now());
    Answer(res, {std::to_string(static_cast<int>(report))});
  } else if (script == "/requests/updategloballadder.php") {
    // The global rating moves only through both players' agreed points
    // (storegamepoints); a report here books nothing.
    const std::string white = QueryText(query, "white");
    const std::string black = QueryText(query, "black");
    Answer(res, {account == white || account == black ? "1" : "0"});
  } else {
    return false;
  }
  return true;
}

bool WebHost::State::ServeClans(const std::string& script, const std::string& account,
                                const WebQueryPairs& query, httplib::Response& res) {
  constexpr std::string_view kFolder = "/requests/clans/";
  // A script shorter than the folder name also compares unequal, so the substr below never starts
  // past the end of the text.
  if (script.compare(0, kFolder.size(), kFolder) != 0) return false;
  const std::string name = script.substr(kFolder.size());
  const std::string now = std::to_string(Now());
  const std::int64_t clanId = QueryNumber(query, "clanId", -1);
  // Refusals alone; success: the time, the player status and the extras.
  const auto answerCode = [&](std::int64_t code, std::vector<std::string> more) {
    if (code <= 0) {
      Answer(res, {std::to_string(code)});
      return;
    }
    // The extras are taken by value because the time and status are inserted in front of them. On
    // a refusal they are dropped, so callers may build them before knowing how the request ended.
    more.insert(more.begin(), {now, "0"});
    Answer(res, more);
  };
  if (name == "createclan.php") {
    const std::string clanName = QueryText(query, "name");
    const std::int64_t id = clans.Create(account, clanName, QueryText(query, "desc"),
                                         ExperienceOf(account).games, Now());
    // The id doubles as the result code: a positive one is sent with the clan's name, while zero
    // or less goes out alone as the refusal.
    answerCode(id, {std::to_string(id), clanName});
  } else if (name == "joinclan.php") {
    std::string clanName;
    // Join has to finish in a statement of its own, since it fills in the clan's name. Inside the
    // answerCode call the name could be read first, because C++ does not fix the order in which
    // arguments are evaluated.
    const int code = clans.Join(account, clanId, Now(), clanName);
    answerCode(code, {Filled(clanName)});
  } else if (name == "leaveclan.php") {
    answerCode(clans.Leave(account, clanId), {});
  } else if (name == "inviteclan.php") {
    const std::string invited = QueryText(query, "invited");
    bool known = false;
    {
      // The inner block frees the account lock before the clan store is called. An invitation to
      // an empty or unregistered name never reaches that store.
      std::lock_guard<std::mutex> hold(accountsLock);
      known = !invited.empty() && accounts.AccountExists(invited);
    }
    answerCode(known ? clans.Invite(account, invited, clanId, Now()) : kClanBadInput, {});
  } else if (name == "changemanager.php") {
    answerCode(clans.ChangeManager(account, QueryText(query, "newman"), clanId), {});
  } else if (name == "banishplayer.php") {
    answerCode(clans.Banish(account, QueryText(query, "banished"), clanId), {});
  } else if (name == "modifyclan.php") {
    answerCode(clans.Modify(account, QueryText(query, "desc"), clanId), {});
  } else if (name == "getclans.php") {
    const std::vector<ClanSummaryRow> list = clans.List(account);
    std::vector<std::string> fields{now, "0", ""};
    // Sets aside five digits for the clan count, whose real value replaces the empty third field
    // after the loop.
    std::size_t used = FieldsSize(fields) + FieldSize("00000");
    std::size_t count = 0;
    for (const ClanSummaryRow& c : list) {
      // No season honours are kept: three empty season lists.
      std::vector<std::string> group{std::to_string(c.id),
                                     c.name,
                                     std::to_string(c.founded),
                                     c.description,
                                     c.founder,
                                     c.manager,
                                     c.active ? "0" : "1",
                                     std::to_string(c.leaguePosition),
                                     std::to_string(c.members),
                                     std::to_string(c.points),
                                     std::to_string(c.wins),
                                     std::to_string(c.draws),
                                     std::to_string(c.losses),
                                     std::to_string(c.bestPosition),
                                     "0",
                                     "0",
                                     "0",
                                     "0",
                                     c.asker ? "1" : "0"};
      // Whole clans only, under the client's answer limit.
      const std::size_t size = FieldsSize(group);
      if (used + size > kReplyBudget) break;
      used += size;
      fields.insert(fields.end(), group.begin(), group.end());
      ++count;
    }
    fields[2] = std::to_string(count);
    Answer(res, fields);
  } else if (name == "getclaninfo.php") {
    std::vector<ClanMemberRow> members;
    // An unknown clan gets a refusal alone. A known one gets its id and then five fields per
    // member up to the end of the reply, with no member count.
    if (!clans.Members(clanId, members)) {
      Answer(res, {std::to_string(kClanBadInput)});
      return true;
    }
    std::vector<std::string> fields{now, "0", std::to_string(clanId)};
    std::size_t used = FieldsSize(fields);
    for (const ClanMemberRow& m : members) {
      std::vector<std::string> row{Filled(m.name), std::to_string(m.wins), std::to_string(m.draws),
                                   std::to_string(m.losses), std::to_string(m.points)};
      const std::size_t size = FieldsSize(row);
      if (used + size > kReplyBudget) break;
      used += size;
      fields.insert(fields.end(), row.begin(), row.end());
    }
    Answer(res, fields);
  } else {
    // An unknown name in the clan folder is passed on and ends as a 404 once no other handler
    // takes it.
    return false;
  }
  return true;
}

bool WebHost::State::ServeSimulNews(const std::string& script, const std::string& account,
                                    const WebQueryPairs& query, httplib::Response& res) {
  static const std::string kPrefix = "/requests/news/";
  static const std::string kScripts[] = {"createsimulnews.php", "startsimulnews.php",
                                         "cancelsimulnews.php", "endsimulnews.php"};
  // The folder alone does not decide, because getnews.php lies in it too and is served elsewhere.
  // Just the four listed names are taken here; the rest go back to Serve.
  if (script.rfind(kPrefix, 0) != 0 ||
      std::find(std::begin(kScripts), std::end(kScripts), script.substr(kPrefix.size())) ==
          std::end(kScripts))
    return false;
  // An exhibition is known by its session id; a request naming none has
  // none. The id itself may be any number the program drew, negative too.
  if (QueryValue(query, "simid") == nullptr) {
    Answer(res, {"0"});
    return true;
  }
  const std::int64_t now = Now();
  const std::int64_t simId = QueryNumber(query, "simid", 0);
  const auto count = [&](const char* key) { return static_cast<int>(QueryNumber(query, key, -1)); };
  const std::string name = script.substr(kPrefix.size());
  std::optional<NewsItem> news;
  // The branches pick a script by its position in kScripts, so changing the order of that array
  // without changing these tests would swap the actions.
  if (name == kScripts[0])
    news = simuls.Create(account, simId, count("nPlayers"), now);
  else if (name == kScripts[1])
    news = simuls.Start(account, simId, count("nPlayers"), now);
  else if (name == kScripts[2])
    news = simuls.Cancel(account, simId, now);
  else
    news = simuls.End(account, simId, count("w"), count("d"), count("l"), now);
  // An exhibition call that yields no news item is answered "0" without touching the news store. A
  // "1" therefore means both that the step was accepted and that its news was stored.
  Answer(res, {news && store.AddNews(*news) ? "1" : "0"});
  return true;
}

bool WebHost::State::ServeTournaments(const std::string& script, const std::string& account,
                                      const WebQueryPairs& query, bool post,
                                      httplib::Response& res) {
  const std::int64_t now = Now();
  const std::string nowText = std::to_string(now);
  const std::int64_t id = QueryNumber(query, "tournamentId", -1);
  const auto answerCode = [&](std::int64_t code) {
    Answer(res, code <= 0 ? std::vector<std::string>{std::to_string(code)}
                          : std::vector<std::string>{nowText, "0"});
  };
  if (script == "/requests/createtournament.php" || script == "/requests/jointournament.php") {
    // A password travels in a POST body only.
    const std::string password = QueryText(query, "password");
    // The test is on a password that is not empty, so joining or creating an open tournament with
    // a GET still works. A password in a GET would stand in the request's address.
    if (!post && !password.empty()) {
      res.status = 405;
      return true;
    }
    if (script == "/requests/jointournament.php") {
      answerCode(tournaments.Join(account, id, password, store.Rating(account), now));
      return true;
    }
    TournamentSettings s;
    s.host = account;
    s.text = QueryText(query, "tournament");
    // Each missing setting gets a default: the type and time type have usable ones, while the
    // others fall back to -1 for the store's Create to judge.
    s.type = static_cast<int>(QueryNumber(query, "type", kSingleRoundRobin));
    s.timeType = static_cast<int>(QueryNumber(query, "timeType", 0));
    s.minutesPerGame = static_cast<int>(QueryNumber(query, "minPerGame", -1));
    s.startDelay = QueryNumber(query, "startTime", -1);
    s.minRating = static_cast<int>(QueryNumber(query, "minRating", -1));
    s.maxRating = static_cast<int>(QueryNumber(query, "maxRating", -1));
    s.slots = static_cast<int>(QueryNumber(query, "numSlots", -1));
    // There is no separate flag in the request; sending a password is what makes a tournament
    // private.
    s.isPrivate = !password.empty();
    s.password = password;
    // The area's folder the creator is in, or -1 from elsewhere; a folder
    // the host does not have is refused.
    const std::int64_t lobby = QueryNumber(query, "nRequestedLobby", -2);
    if (lobby != -1 && (lobby < 0 || lobby >= kHostTournamentFolders)) {
      answerCode(kTournamentBadInput);
      return true;
    }
    answerCode(tournaments.Create(s, now));
  } else if (script == "/requests/gettournaments.php") {
    const std::vector<TournamentSummary> list = tournaments.List(account, now);
    // Eighteen fields follow per tournament, and their order is the protocol. The password is not
    // among them; a private tournament shows just a "1" in its flag.
    std::vector<std::string> fields{nowText, "0", std::to_string(list.size())};
    for (const TournamentSummary& t : list) {
      for (const std::string& field :
           {std::to_string(t.id), std::string("0"), Filled(t.host), std::to_string(t.status),
            std::string("0"), std::to_string(t.type), std::to_string(t.timeType),
            std::to_string(t.minutes), std::string("0"), std::to_string(store.Rating(t.host)),
            std::to_string(t.start), std::to_string(t.minRating), std::to_string(t.maxRating),
            std::to_string(t.slots), std::to_string(t.players),
            std::string(t.registered ? "1" : "0"), std::string(t.isPrivate ? "1" : "0"),
            Filled(t.text)})
        fields.push_back(field);
    }
    Answer(res, fields);
  } else if (script == "/requests/gettournamentplayers.php") {
    std::vector<TournamentStanding> players;
    if (!tournaments.Standings(id, now, players)) {
      Answer(res, {std::to_string(kTournamentBadInput)});
      return true;
    }
    std::vector<std::string> fields{nowText, "0", std::to_string(id),
                                    std::to_string(players.size())};
    for (const TournamentStanding& p : players) {
      const double points = p.wins + 0.5 * p.draws;
      char text[32];
      // With %g a half point shows and a whole score has no decimals: 3 wins and 1 draw give
      // "3.5", while 2 wins and 2 draws give "3".
      std::snprintf(text, sizeof text, "%g", points);
      for (const std::string& field :
           {Filled(p.name), std::to_string(p.ranking), std::to_string(p.rating), std::string(text),
            std::to_string(p.number), std::to_string(p.wins), std::to_string(p.draws),
            std::to_string(p.losses)})
        fields.push_back(field);
    }
    Answer(res, fields);
  } else if (script == "/requests/gettournamentschedule.php") {
    std::vector<TournamentGame> games;
    if (!tournaments.Schedule(id, now, games)) {
      Answer(res, {std::to_string(kTournamentBadInput)});
      return true;
    }
    // Every round holds the same number of games; each round's time
    // comes before its first game.
    int perRound = 0;
    for (const TournamentGame& g : games)
      perRound += g.round == 1 ? 1 : 0;
    std::vector<std::string> fields{nowText,
                                    "0",
                                    std::to_string(id),
                                    std::to_string(games.size()),
                                    "0",
                                    std::to_string(perRound)};
    for (std::size_t k = 0; k < games.size(); ++k) {
      // Relies on the schedule being ordered by round. With 6 games and 3 per round the times
      // stand before games 0 and 3, so 6 * 3 + 2 = 20 fields follow the header. The test for zero
      // comes first because a remainder by zero would crash when no game belongs to round 1.
      if (perRound > 0 && k % static_cast<std::size_t>(perRound) == 0)
        fields.push_back(std::to_string(games[k].roundTime));
      fields.push_back(std::to_string(games[k].whiteNumber));
      fields.push_back(std::to_string(games[k].blackNumber));
      fields.push_back(std::to_string(games[k].result));
    }
    Answer(res, fields);
  } else if (script == "/requests/getnextgame.php") {
    std::int64_t tid = 0;
    TournamentGame game;
    if (!tournaments.NextGame(account, id, now, tid, game)) {
      // Having no next game is not an error: the reply keeps its time and status and puts "0"
      // where the tournament id would stand.
      Answer(res, {nowText, "0", "0"});
      return true;
    }
    // The game's key names White's session to Black; the game is not in
    // progress until its round starts, so the client counts down to it.
    const std::int64_t key = (tid % 2000000) * 1000 + game.round;
    // The countdown is in seconds and turns negative once the round has begun: 130 seconds late
    // gives -130. It is held at -99999 for a round long past.
    Answer(res, {nowText, "0", std::to_string(tid), std::to_string(game.round), game.white,
                 game.black, std::to_string(game.roundTime),
                 std::to_string(std::max<std::int64_t>(game.roundTime - now, -99999)), "0", "0",
                 std::to_string(key)});
  } else if (script == "/requests/sendtournamentgamestart.php") {
    const bool came =
        tournaments.GameStart(account, id, static_cast<int>(QueryNumber(query, "round", -1)), now);
    Answer(res, {came ? nowText : "0"});
  } else if (script == "/requests/sendtournamentresult.php") {
    // A player's own report; the host books the game when both agree.
    const TournamentReport report = tournaments.Report(
        account, id, static_cast<int>(QueryNumber(query, "round", -1)), QueryText(query, "white"),
        QueryText(query, "black"), static_cast<int>(QueryNumber(query, "result", -1)), now);
    // A refusal is one "0" with no time in front. Any other outcome sends the time and the enum's
    // number, so the values of TournamentReport belong to the protocol.
    Answer(res, report == TournamentReport::kRefused
                    ? std::vector<std::string>{"0"}
                    : std::vector<std::string>{nowText, std::to_string(static_cast<int>(report))});
  } else {
    return false;
  }
  return true;
}

bool WebHost::State::ServeCorrespondence(const std::string& script, const std::string& account,
                                         const WebQueryPairs& query, httplib::Response& res) {
  constexpr std::string_view kFolder = "/requests/correspondance/";
  if (script.compare(0, kFolder.size(), kFolder) != 0) return false;
  const std::string name = script.substr(kFolder.size());
  const std::string now = std::to_string(Now());
  const auto number = [&query](const char* key, std::int64_t fallback) {
    return QueryNumber(query, key, fallback);
  };
  const auto small = [&number](const char* key, int fallback) {
    const std::int64_t n = number(key, fallback);
    // Numbers outside plus or minus 100000 become -1, the usual mark for a bad value, so the
    // narrowing to int never changes a value: "tpm=250000" arrives as -1 and not as some other
    // count of days.
    return n < -100000 || n > 100000 ? -1 : static_cast<int>(n);
  };
  const auto answerCode = [&](std::int64_t code, std::vector<std::string> more) {
    if (code <= 0) {
      Answer(res, {std::to_string(code)});
      return;
    }
    more.insert(more.begin(), now);
    Answer(res, more);
  };
  if (name == "addcorrespondancegame.php" || name == "addccprivategame.php") {
    // Both scripts share this request. The private one also names an addressee, while an open
    // challenge leaves that field empty.
    CCChallengeRequest request;
    request.host = account;
    request.rated = small("gamemode", -1);
    request.colour = small("color", -1);
    request.minRating = small("min", -1);
    request.maxRating = small("max", -1);
    request.timePerMoveDays = small("tpm", -1);
    request.timeBankDays = small("tb", -1);
    if (name == "addccprivategame.php") {
      request.addressee = QueryText(query, "oppname");
      bool known = false;
      {
        std::lock_guard<std::mutex> hold(accountsLock);
        known = !request.addressee.empty() && accounts.AccountExists(request.addressee);
      }
      // An unknown addressee is refused here, before a challenge exists, so no challenge can wait
      // for an account that was never registered.
      if (!known) {
        answerCode(kCCNotRegistered, {});
        return true;
      }
    }
    const std::int64_t id = cc.AddChallenge(request, Now());
    answerCode(id, {"1", std::to_string(id)});
  } else if (name == "joingame.php") {
    const std::int64_t id = cc.Join(number("q", -1), account, Now());
    answerCode(id, {std::to_string(id)});
  } else if (name == "submitmove.php") {
    CCSubmit submit;
    submit.player = account;
    submit.gameId = number("gid", -1);
    submit.move = QueryText(query, "move");
    submit.ply = small("ply", -1);
    submit.offerDraw = number("draw", 0) == 1;
    CCSubmitOutcome outcome = CCSubmitOutcome::kLanded;
    // The length is checked before the store is called, so overlong text never gets there. The
    // starting value of outcome does no harm on a refusal, as answerCode drops the extras then.
    const int code = submit.move.size() > 32 ? kCCIllegalMove : cc.Submit(submit, Now(), outcome);
    answerCode(code, {outcome == CCSubmitOutcome::kLanded ? "1" : "2"});
  } else if (name == "signalend.php") {
    answerCode(cc.Signal(number("gid", -1), account, small("event", -1), Now()), {});
  } else if (name == "getmovesstring.php") {
    std::string moves;
    if (!cc.Moves(number("gid", -1), moves)) {
      Answer(res, {std::to_string(kCCUnknown)});
      return true;
    }
    // The moves go out as the one field of the reply, without the time in front that answerCode
    // adds for other scripts.
    Answer(res, {moves});
  } else if (name == "getccgames.php") {
    Answer(res, cc.GamesReply(account, small("index", 0), small("hits", 10),
                              CCSortKey(QueryText(query, "sortcolumn")),
                              QueryText(query, "sortorder") == "desc", Now()));
  } else if (name == "getccchallanges.php") {
    Answer(res, cc.ChallengesReply(account, small("index", 0), small("hits", 10),
                                   CCSortKey(QueryText(query, "sortcolumn")),
                                   QueryText(query, "sortorder") == "desc"));
  } else if (name == "getnumpages.php") {
    const std::string table = QueryText(query, "table");
    const int hits = small("hits", 10);
    if (table == "ccgames")
      Answer(res, {std::to_string(cc.GamePageCount(account, hits))});
    else if (table == "ccchallanges")
      Answer(res, {std::to_string(cc.ChallengePageCount(account, hits))});
    else
      return false;  // the players directory's count
  } else {
    return false;  // the players directory's scripts
  }
  return true;
}

// Joins the fields, each escaped and followed by '#', the last one too, and puts the start and end
// marks around them. The configured fault may leave out a mark, pad the body or split the sending,
// which lets a client's handling of bad replies be tested. It uses no State member but the
// options, so workers can run it side by side.
void WebHost::State::Answer(httplib::Response& res, const std::vector<std::string>& fields) const {
  std::string answer;
  for (const std::string& field : fields)
    answer += EscapeWebField(field) + "#";
  std::string body;
  switch (options.fault) {
    case WebFault::kNoStart:
      body = answer + std::string(kWebReplyEnd);
      break;
    case WebFault::kNoEnd:
      body = std::string(kWebReplyStart) + answer;
      break;
    case WebFault::kOversize:
      body = std::string(kWebReplyStart) + answer + std::string(kOversizeFill, '.') +
             std::string(kWebReplyEnd);
      break;
    // Takes in the split fault as well: its body is complete, and just the way it is sent differs
    // further down.
    default:
      body = std::string(kWebReplyStart) + answer + std::string(kWebReplyEnd);
      break;
  }
  if (options.fault != WebFault::kSplit) {
    res.set_content(body, "text/plain");
    return;
  }
  // The provider runs after Answer has returned, while the response is being written, so the
  // lambda shares ownership of the body. A reference to the local string would dangle by then.
  auto shared = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(
      shared->size(), "text/plain",
      [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        const std::size_t half = shared->size() / 2;
        // The library calls again with the offset moved on by what was written, so a body of 101
        // bytes goes out as 50, a pause of 200 ms, then 51. A body of one byte has no first half
        // and is sent at once, as writing nothing would make no progress.
        if (offset == 0 && half > 0) {
          sink.write(shared->data(), half);
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          return true;
        }
        sink.write(shared->data() + offset, length);
        return true;
      });
}

// Finds the account behind the request's bearer token. An empty string stands for every failure
// alike: no header, another scheme, an unknown token or an expired one. Serve turns it into a 403.
std::string WebHost::State::Account(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  if (header.compare(0, kBearer.size(), kBearer) != 0) return std::string();
  const std::string token = header.substr(kBearer.size());
  std::lock_guard<std::mutex> hold(sessionsLock);
  const auto found = sessions.find(token);
  if (found == sessions.end()) return std::string();
  if (found->second.expiry < WebClock::now()) {
    // An expired session is dropped as soon as it is used; those never used again are cleared by
    // the next login.
    sessions.erase(found);
    return std::string();
  }
  return found->second.account;
}

// Returns a new token, or empty text when a field is missing, the password does not match or no
// random bytes could be had. The caller sees no difference between these cases.
std::string WebHost::State::Login(const WebQueryPairs& query) {
  const std::string name = QueryText(query, "name");
  const std::string password = QueryText(query, "pswd");
  if (name.empty() || password.empty()) return std::string();
  {
    // The password is checked under the account lock, which is released before the session lock is
    // taken below.
    std::lock_guard<std::mutex> hold(accountsLock);
    if (!accounts.CheckPassword(name, password)) return std::string();
  }
  const std::string token = NewToken();
  if (token.empty()) return token;
  std::lock_guard<std::mutex> hold(sessionsLock);
  const auto now = WebClock::now();
  // Each login sweeps out all expired sessions, so abandoned tokens do not pile up while people
  // keep signing in. The loop goes on from the iterator that erase returns, since the erased one
  // is no longer valid.
  for (auto it = sessions.begin(); it != sessions.end();)
    it = it->second.expiry < now ? sessions.erase(it) : std::next(it);
  sessions[token] = {name, now + std::chrono::seconds(options.tokenLifetimeSeconds)};
  return token;
}

// Takes every request through the same gates, and their order decides what each script needs. The
// ini file asks for no verification pair, login and the offline news ask for the pair but no
// token, and all later scripts need both. A new script has to be placed behind the gate it
// requires.
void WebHost::State::Serve(const httplib::Request& req, httplib::Response& res) {
  if (options.fault == WebFault::kRefuse) {
    res.status = 503;
    return;
  }
  const std::string& script = req.path;
  const bool post = req.method == "POST";
  std::string raw;
  if (post) {
    // A POST takes its parameters from the body alone, and anything after '?' in its address is
    // ignored. A GET uses the raw text after the first '?', so both kinds go through the same
    // parser.
    raw = req.body;
  } else {
    const std::size_t mark = req.target.find('?');
    if (mark != std::string::npos) raw = req.target.substr(mark + 1);
  }
  WebQueryPairs query;
  if (raw.size() > kMaxWebBody || !ParseWebQuery(raw, query)) {
    res.status = 400;
    return;
  }
  if (script == "/pxinit.php") {
    // Opened in binary mode so that the file's line ends reach the client unchanged. The file is
    // read anew for each request, so an edit takes effect without a restart.
    std::ifstream in(options.pxIniFile, std::ios::binary);
    if (options.pxIniFile.empty() || !in) {
      res.status = 404;
      return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    res.set_content(text.str(), "text/plain");
    return;
  }
  // Reads an unsigned 32-bit number, with -1 for anything else. Ten digits are enough for
  // 4294967295, while 4294967296 has ten as well and is caught by the range test. A text such as
  // "-5" wraps to a huge value in strtoull and fails that same test.
  const auto pairValue = [&query](const char* key) {
    const std::string* value = QueryValue(query, key);
    char* end = nullptr;
    if (value == nullptr || value->empty() || value->size() > 10) return -1LL;
    const unsigned long long n = std::strtoull(value->c_str(), &end, 10);
    return *end == '\0' && n <= 0xFFFFFFFFull ? static_cast<long long>(n) : -1LL;
  };
  const long long vk1 = pairValue("vk1");
  const long long vk2 = pairValue("vk2");
  // The signs are tested before the casts, because -1 turned into an unsigned 32-bit number would
  // become 4294967295 and look like a real value.
  if (vk1 < 0 || vk2 < 0 ||
      !CheckVerificationPair(DefaultVerificationKeys(), static_cast<std::uint32_t>(vk1),
                             static_cast<std::uint32_t>(vk2))) {
    res.status = 403;
    return;
  }
  if (script == "/login.php") {
    // Login is taken as a POST alone, which keeps the password out of the request's address.
    if (!post) {
      res.status = 405;
      return;
    }
    const std::string token = Login(query);
    Answer(res,
           token.empty() ? std::vector<std::string>{"0"} : std::vector<std::string>{"1", token});
    return;
  }
  if (script == "/requests/news/getofflinenews.php") {
    const auto items = store.NewsSince(QueryNumber(query, "lastRequestTime", 0));
    std::vector<std::string> fields{std::to_string(items.size())};
    for (const NewsItem& item : items) {
      fields.push_back(std::to_string(item.time));
      fields.push_back(item.title);
      fields.push_back(item.text);
    }
    Answer(res, fields);
    return;
  }

  // Everything else acts for the token's account, and names no other.
  const std::string account = Account(req);
  if (account.empty()) {
    res.status = 403;
    return;
  }
  // These names are optional, but one that is sent must match the token's account, and an empty
  // value is a mismatch too. The handlers can therefore act for the account without checking
  // again.
  for (const char* key : {"username", "player"}) {
    const std::string* named = QueryValue(query, key);
    if (named != nullptr && *named != account) {
      res.status = 403;
      return;
    }
  }
  // The correspondence group goes first and hands back the scripts of its folder that belong to
  // the player directory, which are served further down. Since a group that returns false has not
  // written to the response, the next one starts with a clean one.
  if (ServeCorrespondence(script, account, query, res)) return;
  if (ServeLadders(script, account, query, res)) return;
  if (ServeClans(script, account, query, res)) return;
  if (ServeTournaments(script, account, query, post, res)) return;
  if (ServeSimulNews(script, account, query, res)) return;
  // Without the test option this condition fails and the script ends in the same 404 as an unknown
  // one.
  if (script == "/test/advanceclock.php" && options.testClock) {
    const std::int64_t seconds = QueryNumber(query, "seconds", -1);
    // One call may move the clock by 0 to 400 days, that is up to 34,560,000 seconds. Calls add
    // up, and since negative values are refused the offset never goes back.
    if (seconds < 0 || seconds > 400LL * 86400) {
      res.status = 400;
      return;
    }
    clockOffset += seconds;
    Answer(res, {std::to_string(Now())});
    return;
  }
  // After the check above this is either the account's own name or empty because the key was not
  // sent. The user.empty() tests below thus ask whether the request carried a username.
  const std::string user = QueryText(query, "username");
  const std::uint32_t uniqueId = static_cast<std::uint32_t>(QueryNumber(query, "uniqueId", 0));

  if (script == "/requests/playerupdate.php") {
    if (user.empty()) {
      res.status = 400;
      return;
    }
    // The store gets the request's raw text, not the parsed pairs, so the report is passed on just
    // as the client encoded it.
    Answer(res, {store.SetPlayerReport(account, raw) ? "1" : "0"});
  } else if (script == "/requests/storegamepoints.php") {
    PointsReport report;
    report.reporter = account;
    report.white = QueryText(query, "white");
    report.black = QueryText(query, "black");
    report.result = static_cast<int>(QueryNumber(query, "result", -1));
    report.rated = QueryNumber(query, "bRated", 0) != 0;
    int whiteRating = 0;
    int blackRating = 0;
    // A refused report gets "0" alone. Otherwise the store has filled in both ratings, and they
    // follow the outcome's number in the reply.
    const PointsOutcome outcome = user.empty()
                                      ? PointsOutcome::kRefused
                                      : store.ReportPoints(report, whiteRating, blackRating);
    if (outcome == PointsOutcome::kRefused) {
      Answer(res, {"0"});
      return;
    }
    // A game counted once books its clans' league points once.
    if (outcome == PointsOutcome::kCounted && report.rated)
      clans.BookLeagueGame(report.white, report.black, report.result);
    Answer(res, {std::to_string(std::time(nullptr)), std::to_string(static_cast<int>(outcome)),
                 std::to_string(whiteRating), std::to_string(blackRating)});
  } else if (script == "/requests/livegames/sendstart.php") {
    const std::string white = QueryText(query, "white");
    const std::string black = QueryText(query, "black");
    // The reporter must be one of the two players, and the two must differ. StartLiveGame stands
    // last so that a failed test keeps the game from being opened.
    const bool ok = !user.empty() && (account == white || account == black) && white != black &&
                    store.StartLiveGame(uniqueId, white, black, QueryText(query, "sessionInfo"));
    Answer(res, {ok ? "1" : "0"});
  } else if (script == "/requests/livegames/sendmove.php") {
    const bool ok =
        !user.empty() && store.IsLiveGamePlayer(uniqueId, account) &&
        store.AddLiveMove(uniqueId, static_cast<int>(QueryNumber(query, "moveNumber", 0)),
                          static_cast<int>(QueryNumber(query, "fromSq", 0)) & 0xFF,
                          static_cast<int>(QueryNumber(query, "toSq", 0)) & 0xFF,
                          static_cast<std::uint32_t>(QueryNumber(query, "dmMs", 0)),
                          static_cast<int>(QueryNumber(query, "wFlag", 0)) & 0xFFFF,
                          QueryText(query, "fBoard"));
    Answer(res, {ok ? "1" : "0"});
  } else if (script == "/requests/livegames/sendend.php") {
    const bool ok =
        !user.empty() && store.IsLiveGamePlayer(uniqueId, account) &&
        store.EndLiveGame(uniqueId, static_cast<std::uint32_t>(QueryNumber(query, "dwReason", 0)));
    Answer(res, {ok ? "1" : "0"});
  } else if (script == "/requests/storegame.php") {
    const std::string white = QueryText(query, "white");
    const std::string black = QueryText(query, "black");
    const int type = static_cast<int>(QueryNumber(query, "type", 0));
    const std::int64_t eventId = QueryNumber(query, "eventId", 0);
    // A ladder game is stored only for a ladder both players belong to, a
    // tournament game only for a game the host scheduled.
    const int round = static_cast<int>(QueryNumber(query, "round", 0));
    // The reporter must have played the game, whatever its type. Types 1 and 2 then look up the
    // event in their own store; any other type needs no further proof.
    if ((account != white && account != black) ||
        (type == 1 && (!ladders.IsMember(eventId, white) || !ladders.IsMember(eventId, black))) ||
        (type == 2 && !tournaments.IsScheduledGame(eventId, round, white, black))) {
      res.status = 403;
      return;
    }
    const std::int64_t id =
        store.StoreGame(white, static_cast<int>(QueryNumber(query, "wr", 0)), black,
                        static_cast<int>(QueryNumber(query, "br", 0)),
                        static_cast<int>(QueryNumber(query, "result", 0)), QueryText(query, "pgn"),
                        static_cast<int>(QueryNumber(query, "type", 0)),
                        static_cast<int>(QueryNumber(query, "eventId", 0)), round,
                        static_cast<int>(QueryNumber(query, "bClan", 0)));
    Answer(res, id < 0 ? std::vector<std::string>{"0"}
                       : std::vector<std::string>{"1", std::to_string(id)});
  } else if (script == "/requests/news/getnews.php") {
    ServeNews(res, user, QueryNumber(query, "lastRequestTime", 0));
  } else if (script == "/requests/pm/getmessages.php") {
    ServeMessages(res, account, user);
  } else if (script == "/requests/pm/sendmessage.php") {
    // The client reads at most kStoredMessageMax bytes of a field as sent,
    // so a message must fit that once escaped.
    const std::string message = QueryText(query, "message");
    // The -1 joins the two refusals made here with a failure of the store, so a single test below
    // covers them all.
    const std::int64_t id =
        user.empty() || EscapeWebField(message).size() > kStoredMessageMax
            ? -1
            : store.AddMessage(account, QueryText(query, "to"), message, std::time(nullptr));
    Answer(res, id < 0 ? std::vector<std::string>{"0"}
                       : std::vector<std::string>{std::to_string(std::time(nullptr)), "0"});
  } else if (script == "/requests/pm/deletemessage.php") {
    const bool ok = !user.empty() && store.DeleteMessage(account, QueryNumber(query, "mId", -1));
    Answer(res, {ok ? "1" : "0"});
  } else if (script == "/requests/correspondance/getplayers.php") {
    const std::int64_t hits =
        std::clamp<std::int64_t>(QueryNumber(query, "hits", 10), 1, kMaxPageRows);
    // Pages count from 1: page 3 with 20 hits skips 40 rows. The upper bound keeps the product
    // small, at most 16,777,215 * 50 = 838,860,750, far from any overflow.
    const std::int64_t page = std::clamp<std::int64_t>(QueryNumber(query, "index", 1), 1, 1 << 24);
    std::vector<std::string> fields;
    AppendDirectoryRows(store.PlayersPage((page - 1) * hits, hits), fields);
    // A page past the end of the directory gives no rows and is answered with the code "-23"; the
    // search below uses the same code when nobody matches.
    Answer(res, fields.empty() ? std::vector<std::string>{"-23"} : fields);
  } else if (script == "/requests/correspondance/searchuser.php") {
    const std::string name = QueryText(query, "name");
    std::vector<std::string> fields;
    if (!name.empty()) AppendDirectoryRows(store.FindPlayers(name, kMaxSearchRows), fields);
    Answer(res, fields.empty() ? std::vector<std::string>{"-23"} : fields);
  } else if (script == "/requests/correspondance/getnumpages.php") {
    const std::int64_t hits = QueryNumber(query, "hits", 0);
    // Testing hits here also protects the division below, because a missing value falls back to 0.
    if (QueryText(query, "table") != kPlayersTable || hits < 1) {
      Answer(res, {"-1"});
      return;
    }
    const std::int64_t count = store.PlayerCount();
    // Rounds up, so a part-filled last page counts: 101 players at 50 a page give 150 / 50 = 3. An
    // empty directory has 0 pages.
    Answer(res, {std::to_string((count + hits - 1) / hits)});
  } else if (script == "/requests/correspondance/getplayerprofile.php") {
    ServeProfile(res, QueryNumber(query, "playerId", -1));
  } else if (script == "/requests/getpgn.php") {
    std::string pgn;
    const bool ok = !user.empty() && store.ReadPgn(QueryNumber(query, "gameid", -1), pgn);
    Answer(res, ok ? std::vector<std::string>{"1", pgn} : std::vector<std::string>{"0"});
  } else {
    res.status = 404;
  }
}

// Just keeps the options. No file is opened and no port is taken until Start, which is where
// failures are reported.
WebHost::WebHost(WebHostOptions options) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
}

// The listening thread has to be joined before the state is destroyed, as the handlers refer to it
// and destroying a std::thread that is still joinable ends the program.
WebHost::~WebHost() {
  Stop();
}

// Opens the stores, builds the server, binds the port and then starts the thread, in that order,
// so no request can arrive before its store is open. On failure it returns false with the reason
// in error, and no thread is running.
bool WebHost::Start(std::string& error) {
  State& s = *state_;
  if (!s.store.Open(s.options.dataFolder, error) || !s.cc.Open(s.options.dataFolder, error) ||
      !s.ladders.Open(s.options.dataFolder, error) || !s.clans.Open(s.options.dataFolder, error) ||
      !s.tournaments.Open(s.options.dataFolder, error) ||
      !s.accounts.Open(s.options.dataFolder, error))
    return false;
  s.ladders.SetOptions(s.options.ladders);
  s.clans.SetOptions(s.options.clans);
  // Naming either file selects TLS. A setup that gives just one of the two therefore fails with an
  // error and does not quietly serve plain HTTP.
  if (!s.options.certFile.empty() || !s.options.keyFile.empty()) {
    auto secure =
        std::make_unique<httplib::SSLServer>(s.options.certFile.c_str(), s.options.keyFile.c_str());
    if (!secure->is_valid()) {
      error = "cannot read the web host's certificate or key";
      return false;
    }
    s.server = std::move(secure);
  } else {
    s.server = std::make_unique<httplib::Server>();
  }
  s.server->set_payload_max_length(kMaxWebBody);
  // Kept-alive connections each hold a thread while they wait: enough
  // threads that 50 clients do not queue behind a handful.
  s.server->new_task_queue = [] { return new httplib::ThreadPool(kWebThreads); };
  // An idle connection gives its thread back after two seconds; the five-second limits below do
  // the same for a client that stalls while sending or reading.
  s.server->set_keep_alive_timeout(2);
  s.server->set_keep_alive_max_count(kKeepAliveRequests);
  s.server->set_tcp_nodelay(true);  // headers and body go out as two writes
  s.server->set_read_timeout(5, 0);
  s.server->set_write_timeout(5, 0);
  const auto handler = [&s](const httplib::Request& req, httplib::Response& res) {
    s.Serve(req, res);
  };
  // Both patterns match every path, so routing lies wholly with Serve, and an unknown script gets
  // its 404 there, after the checks.
  s.server->Get(R"(/.*)", handler);
  s.server->Post(R"(/.*)", handler);
  if (s.options.port == 0) {
    // With port 0 the system picks a free one, and Port() tells the caller which.
    s.port = s.server->bind_to_any_port(s.options.address);
  } else {
    s.port = s.server->bind_to_port(s.options.address, s.options.port) ? s.options.port : -1;
  }
  if (s.port <= 0) {
    error = "cannot listen on " + s.options.address + ":" + std::to_string(s.options.port);
    return false;
  }
  // The port is already bound at this point, so a bind failure reaches the caller and Port() is
  // right as soon as Start returns. The thread does nothing but accept and serve until Stop.
  s.thread = std::thread([&s] { s.server->listen_after_bind(); });
  return true;
}

// The server is told to stop first, as the join would otherwise wait for a listening loop that
// never ends. It may be called twice, or after a failed Start, because both steps are skipped when
// there is nothing to stop.
void WebHost::Stop() {
  State& s = *state_;
  if (s.server) s.server->stop();
  if (s.thread.joinable()) s.thread.join();
}

std::uint16_t WebHost::Port() const {
  // Gives 0 both before Start and after a failed bind, so the -1 kept inside never turns into port
  // 65535.
  return static_cast<std::uint16_t>(state_->port > 0 ? state_->port : 0);
}

}  // namespace qv
