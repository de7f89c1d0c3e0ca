// The web client: every request of the web API against a table of its
// script, method and query keys; the connection-state gate; where passwords
// go; the session token; delivery; a reset that does not wait; and the
// transport against web_peer.py (a Python web host) over plain TCP and TLS.
#include "online/front/web_client.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "online/front/session_records.h"
#include "online/front/web_codec.h"
#include "test_certificates.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// What a canned transport saw.
struct Seen {
  // Guards texts, which the transport fills from the client's request threads while the test reads
  // it from its own.
  std::mutex lock;
  std::vector<std::string> texts;
};

// Stands in for the network: records the request text and gives the same answer to each request.
// The answer is copied into the function but seen is held by reference, so it must outlive the
// client that uses the transport.
WebTransportRun Canned(Seen& seen, std::string answer) {
  return [&seen, answer](WebRequest& request, const WebEndpoint&, const WebTransportOptions&) {
    std::lock_guard<std::mutex> hold(seen.lock);
    seen.texts.push_back(request.text);
    request.answer = answer;
  };
}

// Polls until count requests have finished.
void PollUntil(WebClient& client, const std::function<bool()>& done) {
  // A request that never finishes ends the loop after 20 seconds without failing here; the
  // caller's own checks have to notice it. The callbacks in these tests write to unguarded
  // variables, which relies on PollRequests delivering the answers on this thread.
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (!done() && std::chrono::steady_clock::now() < give_up) {
    client.PollRequests();
    std::this_thread::sleep_for(5ms);
  }
}

// Splits a request into its method, script, query (after every verification
// pair) and the number of pairs.
struct RequestParts {
  std::string method;
  std::string script;
  std::string query;
  std::string body;
  int pairs = 0;
  // The request line and the headers, without the blank line that ends them. The address is part
  // of it, so a search here also covers the query of a GET.
  std::string head;
};

// The text must hold the blank line that ends the head, since the body's offset is counted from
// it.
RequestParts Parse(const std::string& text) {
  RequestParts parts;
  const std::size_t headEnd = text.find("\r\n\r\n");
  parts.head = text.substr(0, headEnd);
  parts.body = text.substr(headEnd + 4);
  const std::string line = text.substr(0, text.find("\r\n"));
  const std::size_t space = line.find(' ');
  parts.method = line.substr(0, space);
  // The target lies between the first and the last space of the request line. In "GET /a?b
  // HTTP/1.1" these are at 3 and 8, so four characters are taken from position 4: "/a?b".
  std::string target = line.substr(space + 1, line.rfind(' ') - space - 1);
  // A POST carries its keys in the body. If its address had a query as well, the lines below would
  // take that one instead, and the comparison with the table would fail.
  std::string query = parts.method == "POST" ? parts.body : "";
  const std::size_t mark = target.find('?');
  if (mark != std::string::npos) {
    query = target.substr(mark + 1);
    target = target.substr(0, mark);
  }
  parts.script = target;
  // Matches one pair at the very front, together with the & after it. Each round cuts the match
  // off, so "vk1=1&vk2=2&vk1=3&vk2=4&gid=5" gives two pairs and leaves "gid=5". A pair further
  // back stays in the query and spoils the comparison.
  static const std::regex pair("^vk1=[0-9]+&vk2=[0-9]+(&|$)");
  std::smatch m;
  while (std::regex_search(query, m, pair)) {
    ++parts.pairs;
    query = m.suffix();
  }
  parts.query = query;
  return parts;
}

// A client that counts as logged in, with a transport that answers "1#" to everything. Tests swap
// the transport or the hooks where they need another behaviour, and lower state to close the gate.
class WebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second argument is the folder that starts each script's path, as in "/qv/login.php"; the
    // port must come back in the Host header.
    ASSERT_TRUE(client.SetHost("web.example:8443", "qv"));
    client.SetTransport(Canned(seen, "1#"));
    WebClientHooks hooks;
    // Reads the member at each call, so a test can change state after the hooks are set.
    hooks.connectionState = [this] { return state; };
    // The simul news requests take their simid from this hook, not from an argument, which is why
    // the table expects simid=77 there.
    hooks.activeSessionId = [] { return 77; };
    client.SetHooks(hooks);
  }
  // Gives the latest request, or an empty text if none was sent. It does not check that there was
  // just one; the tests clear the list or wait for the request they mean.
  std::string Only() {
    std::lock_guard<std::mutex> hold(seen.lock);
    return seen.texts.empty() ? std::string() : seen.texts.back();
  }
  // 4 lets all the requests through; at 3 the gate refuses those not marked anyState.
  int state = 4;
  Seen seen;
  // Declared after state and seen so that it is destroyed before them: its hooks and transport
  // refer to both.
  WebClient client;
};

// One request of the web API: the call that sends it and the script, query, pair count and method
// that must come out. The two flags default to the common case, a GET that needs state 4.
struct BuilderCase {
  const char* name;
  std::function<int(WebClient&)> send;
  const char* script;
  const char* query;
  int pairs;              // verification pairs before the query
  bool post = false;      // sent as a POST body
  bool anyState = false;  // sent below state 4 too
};

// Texts that would damage a query if sent raw: an & that would begin a new key, a line break that
// would end the request line, and bytes above 127, which are encoded one by one.
const std::string kName = "a&b";                // "a%26b"
const std::string kLines = "x\r\ny z";          // "x%0D%0Ay%20z"
const std::string kUtf8 = "\xC3\xA9t\xC3\xA9";  // "%C3%A9t%C3%A9"

// Built once and shared by the tests that walk it. The numbers within a case mostly differ, so
// swapped arguments show in the query. GetCcGames and GetCcChallenges take a page counted from one
// and send it less one, 2 becoming index=1, while GetPlayers sends its 3 unchanged.
const std::vector<BuilderCase>& Cases() {
  static const std::vector<BuilderCase> cases = {
      {"Login", [](WebClient& c) { return c.Login(kName, "pw#1"); }, "/qv/login.php",
       "name=a%26b&pswd=pw%231", 1, true, true},
      {"CreateLadder", [](WebClient& c) { return c.CreateLadder(kName, kUtf8, 2, 3, nullptr); },
       "/qv/requests/createladder.php", "username=a%26b&ladder=%C3%A9t%C3%A9&rp=2&length=3", 1},
      {"GetLadders", [](WebClient& c) { return c.GetLadders(kName, nullptr); },
       "/qv/requests/getladders.php", "username=a%26b", 1},
      {"JoinLadder", [](WebClient& c) { return c.JoinLadder(kName, 5, nullptr); },
       "/qv/requests/joinladder.php", "username=a%26b&ladderId=5", 1},
      {"GetLadderInfo", [](WebClient& c) { return c.GetLadderInfo(kName, -1, nullptr); },
       "/qv/requests/getladderinfo.php", "username=a%26b&ladderId=-1", 1},
      {"GetLadderPlayerInfo",
       [](WebClient& c) { return c.GetLadderPlayerInfo(kName, 5, "o p", nullptr); },
       "/qv/requests/getladderplayerinfo.php", "username=a%26b&ladderId=5&opponent=o%20p", 1},
      {"StoreGame",
       [](WebClient& c) {
         return c.StoreGame(kName, 1500, "c=d", 1400, 11, kLines, 1, 2, 3, 0, nullptr);
       },
       "/qv/requests/storegame.php",
       "white=a%26b&wr=1500&black=c%3Dd&br=1400&result=11&pgn=x%0D%0Ay%20z&type=1&eventId=2&"
       "round=3&bClan=0",
       1},
      {"UpdateGlobalLadder",
       [](WebClient& c) { return c.UpdateGlobalLadder(kName, "c", "1-0", nullptr); },
       "/qv/requests/updategloballadder.php", "white=a%26b&black=c&result=1-0", 1},
      {"UpdateLadder", [](WebClient& c) { return c.UpdateLadder(9, kName, "c", "1/2", nullptr); },
       "/qv/requests/updateladder.php", "ladderId=9&white=a%26b&black=c&result=1%2F2", 1},
      {"CreateTournament",
       [](WebClient& c) {
         // No argument supplies patch=02; the client adds it by itself, as it does for
         // GetTournaments. The request carries a password, so it goes as a POST body.
         return c.CreateTournament(kName, "T 1", 1, 2, 5, 60, 1000, 2000, 8, 3, "s&t", nullptr);
       },
       "/qv/requests/createtournament.php",
       "username=a%26b&tournament=T%201&type=1&timeType=2&minPerGame=5&startTime=60&minRating="
       "1000&maxRating=2000&numSlots=8&nRequestedLobby=3&patch=02&password=s%26t",
       1, true},
      {"JoinTournament", [](WebClient& c) { return c.JoinTournament(kName, 4, "p&q", nullptr); },
       "/qv/requests/jointournament.php", "username=a%26b&tournamentId=4&password=p%26q", 1, true},
      {"GetTournaments", [](WebClient& c) { return c.GetTournaments(kName, nullptr); },
       "/qv/requests/gettournaments.php", "username=a%26b&patch=02", 1},
      {"GetTournamentPlayers",
       [](WebClient& c) { return c.GetTournamentPlayers(kName, 4, nullptr); },
       "/qv/requests/gettournamentplayers.php", "username=a%26b&tournamentId=4", 1},
      {"GetTournamentSchedule",
       [](WebClient& c) { return c.GetTournamentSchedule(kName, 4, nullptr); },
       "/qv/requests/gettournamentschedule.php", "username=a%26b&tournamentId=4", 1},
      {"GetNextGame", [](WebClient& c) { return c.GetNextGame(kName, -1, nullptr); },
       "/qv/requests/getnextgame.php", "username=a%26b&tournamentId=-1", 1},
      {"SendTournamentResult",
       [](WebClient& c) { return c.SendTournamentResult(kName, 4, 2, "w", "b", 1, nullptr); },
       "/qv/requests/sendtournamentresult.php",
       "username=a%26b&tournamentId=4&round=2&white=w&black=b&result=1", 1},
      {"SendTournamentGameStart",
       [](WebClient& c) { return c.SendTournamentGameStart(kName, 4, 2, "w", "b", 0, nullptr); },
       "/qv/requests/sendtournamentgamestart.php",
       "username=a%26b&tournamentId=4&round=2&white=w&black=b&result=0", 1},
      {"GetNews", [](WebClient& c) { return c.GetNews(kName, 123, nullptr); },
       "/qv/requests/news/getnews.php", "username=a%26b&lastRequestTime=123", 1},
      {"GetOfflineNews", [](WebClient& c) { return c.GetOfflineNews(123, nullptr); },
       "/qv/requests/news/getofflinenews.php", "lastRequestTime=123", 1, false, true},
      {"CreateSimulNews", [](WebClient& c) { return c.CreateSimulNews(kName, 6, nullptr); },
       "/qv/requests/news/createsimulnews.php", "username=a%26b&nPlayers=6&simid=77", 1},
      {"CancelSimulNews", [](WebClient& c) { return c.CancelSimulNews(kName, nullptr); },
       "/qv/requests/news/cancelsimulnews.php", "username=a%26b&simid=77", 1},
      {"StartSimulNews", [](WebClient& c) { return c.StartSimulNews(kName, 6, nullptr); },
       "/qv/requests/news/startsimulnews.php", "username=a%26b&nPlayers=6&simid=77", 1},
      {"EndSimulNews", [](WebClient& c) { return c.EndSimulNews(kName, 3, 2, 1, nullptr); },
       "/qv/requests/news/endsimulnews.php", "username=a%26b&simid=77&w=3&d=2&l=1", 1},
      {"CreateClan", [](WebClient& c) { return c.CreateClan(kName, kUtf8, kLines, nullptr); },
       "/qv/requests/clans/createclan.php", "username=a%26b&name=%C3%A9t%C3%A9&desc=x%0D%0Ay%20z",
       1},
      {"GetClans", [](WebClient& c) { return c.GetClans(kName, nullptr); },
       "/qv/requests/clans/getclans.php", "username=a%26b", 1},
      {"GetClanInfo", [](WebClient& c) { return c.GetClanInfo(kName, 8, nullptr); },
       "/qv/requests/clans/getclaninfo.php", "username=a%26b&clanId=8", 1},
      {"JoinClan", [](WebClient& c) { return c.JoinClan(kName, 8, nullptr); },
       "/qv/requests/clans/joinclan.php", "username=a%26b&clanId=8", 1},
      {"LeaveClan", [](WebClient& c) { return c.LeaveClan(kName, 8, nullptr); },
       "/qv/requests/clans/leaveclan.php", "username=a%26b&clanId=8", 1},
      {"ModifyClan", [](WebClient& c) { return c.ModifyClan(kName, 8, "d?", nullptr); },
       "/qv/requests/clans/modifyclan.php", "username=a%26b&desc=d%3F&clanId=8", 1},
      {"ChangeManager", [](WebClient& c) { return c.ChangeManager(kName, 8, "n m", nullptr); },
       "/qv/requests/clans/changemanager.php", "username=a%26b&newman=n%20m&clanId=8", 1},
      {"BanishPlayer", [](WebClient& c) { return c.BanishPlayer(kName, 8, "x+y", nullptr); },
       "/qv/requests/clans/banishplayer.php", "username=a%26b&banished=x%2By&clanId=8", 1},
      {"GetPgn", [](WebClient& c) { return c.GetPgn(kName, 31, nullptr); },
       "/qv/requests/getpgn.php", "username=a%26b&gameid=31", 1},
      {"StoreGamePoints",
       [](WebClient& c) {
         return c.StoreGamePoints(kName, "w", 1500, "b", 1400, 10, 1, 0, nullptr);
       },
       "/qv/requests/storegamepoints.php",
       "username=a%26b&white=w&wr=1500&black=b&br=1400&result=10&bRated=1&bSimul=0", 1},
      {"SendPlayerUpdate",
       [](WebClient& c) {
         // Each count its own value: bullet 1x, blitz 2x, standard 3x, variants
         // 4x; the correspondence block is never sent.
         PlayerInfoRecord r;
         // For b = 0, n is 10, which gives the rating 1010 and the counts 11 to 16. The variants'
         // keys come in another order than the record's fields, so 45 and 46 stand before 43 and
         // 44. A fifth block would show as 1050 and 51 to 56.
         for (int b = 0; b < kRatingEntries; ++b) {
           const auto n = static_cast<std::uint16_t>((b + 1) * 10);
           r.entries[static_cast<std::size_t>(b)] = {
               static_cast<std::uint16_t>(1000 + n), static_cast<std::uint16_t>(n + 1),
               static_cast<std::uint16_t>(n + 2),    static_cast<std::uint16_t>(n + 3),
               static_cast<std::uint16_t>(n + 4),    static_cast<std::uint16_t>(n + 5),
               static_cast<std::uint16_t>(n + 6)};
         }
         return c.SendPlayerUpdate(kName, r, nullptr);
       },
       "/qv/requests/playerupdate.php",
       "username=a%26b&bur=1010&blr=1020&str=1030&varr=1040"
       "&buww=11&buwb=12&bulw=13&bulb=14&budw=15&budb=16"
       "&blww=21&blwb=22&bllw=23&bllb=24&bldw=25&bldb=26"
       "&stww=31&stwb=32&stlw=33&stlb=34&stdw=35&stdb=36"
       "&VaRWW=41&VaRWB=42&VaRDW=45&VaRDB=46&VaRLW=43&VaRLB=44",
       1},
      {"SendMessage", [](WebClient& c) { return c.SendMessage(kName, "t", kLines, nullptr); },
       "/qv/requests/pm/sendmessage.php", "username=a%26b&to=t&message=x%0D%0Ay%20z", 1},
      {"GetMessages", [](WebClient& c) { return c.GetMessages(kName, nullptr); },
       "/qv/requests/pm/getmessages.php", "username=a%26b", 1},
      {"DeleteMessage", [](WebClient& c) { return c.DeleteMessage(kName, 12, nullptr); },
       "/qv/requests/pm/deletemessage.php", "username=a%26b&mId=12", 1},
      {"SendLiveGameStart",
       [](WebClient& c) {
         // 4000000000 is above 2147483647, the largest signed 32-bit value, so an id formatted as
         // signed would come out negative.
         return c.SendLiveGameStart(kName, "w", "b", 4000000000u, "i&j", nullptr);
       },
       "/qv/requests/livegames/sendstart.php",
       "username=a%26b&white=w&black=b&uniqueId=4000000000&sessionInfo=i%26j", 1},
      {"SendLiveGameEnd", [](WebClient& c) { return c.SendLiveGameEnd(kName, 7, 3, nullptr); },
       "/qv/requests/livegames/sendend.php", "username=a%26b&uniqueId=7&dwReason=3", 1},
      {"SendLiveMove",
       [](WebClient& c) {
         // 200 and 0xFFFF show that these fields are written unsigned: as signed 8-bit and 16-bit
         // values they would read -56 and -1.
         return c.SendLiveMove(kName, 7, 200, 12, 1500, 0xFFFF, "8/8/8 w - -", 9, nullptr);
       },
       "/qv/requests/livegames/sendmove.php",
       "username=a%26b&uniqueId=7&fromSq=200&toSq=12&dmMs=1500&wFlag=65535&fBoard=8%2F8%2F8%20w%"
       "20-%20-&moveNumber=9",
       1},
      {"SearchUser", [](WebClient& c) { return c.SearchUser(kName, nullptr); },
       "/qv/requests/correspondance/searchuser.php", "name=a%26b", 2},
      {"GetNumPages", [](WebClient& c) { return c.GetNumPages("ccgames", kName, 20, nullptr); },
       "/qv/requests/correspondance/getnumpages.php", "table=ccgames&player=a%26b&hits=20", 2},
      {"GetPlayers", [](WebClient& c) { return c.GetPlayers(3, 20, nullptr); },
       "/qv/requests/correspondance/getplayers.php", "index=3&hits=20", 2},
      {"SignalEnd", [](WebClient& c) { return c.SignalEnd(kName, 5, 2, nullptr); },
       "/qv/requests/correspondance/signalend.php", "player=a%26b&gid=5&event=2", 2, false, true},
      {"SubmitMove", [](WebClient& c) { return c.SubmitMove(kName, 5, "e2e4&x", nullptr); },
       "/qv/requests/correspondance/submitmove.php", "player=a%26b&gid=5&move=e2e4%26x", 2},
      {"AddCorrespondenceGame",
       [](WebClient& c) { return c.AddCorrespondenceGame(kName, 1, 2, 3, 4, 5, 6, nullptr); },
       "/qv/requests/correspondance/addcorrespondancegame.php",
       "username=a%26b&gamemode=2&color=1&min=5&max=6&tpm=3&tb=4&private=0", 2},
      {"AddPrivateCorrespondenceGame",
       [](WebClient& c) {
         // The keys do not follow the arguments: 1 and 2 go out as color and gamemode with
         // gamemode first, and 5 and 6 (min and max) come before 3 and 4 (tpm and tb). The last
         // argument is private, which AddCorrespondenceGame sends as 0 without asking for it.
         return c.AddPrivateCorrespondenceGame(kName, "o&p", 1, 2, 3, 4, 5, 6, 1, nullptr);
       },
       "/qv/requests/correspondance/addccprivategame.php",
       "username=a%26b&oppname=o%26p&gamemode=2&color=1&min=5&max=6&tpm=3&tb=4&private=1", 2},
      {"GetCcGames",
       [](WebClient& c) { return c.GetCcGames(1, 20, kName, "date", "desc", nullptr); },
       "/qv/requests/correspondance/getccgames.php",
       "index=0&hits=20&player=a%26b&sortcolumn=date&sortorder=desc", 2},
      {"GetMovesString", [](WebClient& c) { return c.GetMovesString(5, nullptr); },
       "/qv/requests/correspondance/getmovesstring.php", "gid=5", 1},
      {"GetCcChallenges",
       [](WebClient& c) { return c.GetCcChallenges(2, 20, kName, "a b", "asc", nullptr); },
       "/qv/requests/correspondance/getccchallanges.php",
       "index=1&hits=20&player=a%26b&sortcolumn=a%20b&sortorder=asc", 1},
      {"JoinGame", [](WebClient& c) { return c.JoinGame(kName, 6, nullptr); },
       "/qv/requests/correspondance/joingame.php", "q=6&username=a%26b", 1},
      {"GetPlayerProfile", [](WebClient& c) { return c.GetPlayerProfile(42, nullptr); },
       "/qv/requests/correspondance/getplayerprofile.php", "playerId=42", 1},
  };
  return cases;
}

TEST_F(WebClientTest, EveryRequestBuildsItsScriptAndKeysInOrderWithEveryTextEncoded) {
  for (const BuilderCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The previous round waited until nothing was pending, so the list is cleared without taking
    // the lock.
    seen.texts.clear();
    // A refused request sends nothing and leaves Parse without a text to split, so the test stops
    // here instead of going on.
    ASSERT_GE(c.send(client), 0);
    PollUntil(client, [this] { return client.PendingCount() == 0; });
    const RequestParts parts = Parse(Only());
    EXPECT_EQ(parts.method, c.post ? "POST" : "GET");
    EXPECT_EQ(parts.script, c.script);
    // The whole string is compared, which fixes the order of the keys and the encoding as well as
    // the values.
    EXPECT_EQ(parts.query, c.query);
    EXPECT_EQ(parts.pairs, c.pairs);
    EXPECT_NE(parts.head.find("\r\nHost: web.example:8443"), std::string::npos);
    // The head includes the address, so together these two lines require that neither password key
    // appears in a URL or a header, for the whole table.
    EXPECT_EQ(parts.head.find("pswd"), std::string::npos);
    EXPECT_EQ(parts.head.find("password"), std::string::npos);
  }
}

TEST_F(WebClientTest, BelowLoggedInOnlyLoginNewsAndTheEndSignalAreSent) {
  // One below the state that opens the gate for the full table.
  state = 3;
  for (const BuilderCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    seen.texts.clear();
    const int serial = c.send(client);
    PollUntil(client, [this] { return client.PendingCount() == 0; });
    // A refusal is a negative serial. The next line checks the same thing from the other side: the
    // transport must not have been called at all.
    EXPECT_EQ(serial >= 0, c.anyState);
    EXPECT_EQ(seen.texts.size(), c.anyState ? 1u : 0u);
  }
  int heard = 0;
  // A value the callback cannot be confused with, since a refusal is expected to pass an empty
  // text.
  std::string text = "unset";
  // A refused request still tells its callback, with -1 and no text, and does so before the call
  // returns: nothing polls between here and the checks.
  EXPECT_EQ(client.SendMessage("a", "b", "c",
                               [&](int serial, const std::string& t) {
                                 heard = serial;
                                 text = t;
                               }),
            -1);
  EXPECT_EQ(heard, -1);
  EXPECT_EQ(text, "");
}

TEST_F(WebClientTest, ARequestPastTheBoundIsRefusedWhole) {
  // 6000 bytes become 18000 once each "[" is "%5B", which is past the bound; the 3000 below become
  // 9000 and still pass. The bound therefore applies to the encoded text.
  const std::string pgn(6000, '[');  // each byte encodes to three
  EXPECT_EQ(client.StoreGame("w", 1, "b", 1, 1, pgn, 0, 0, 0, 0, nullptr), -1);
  // Refused before it was queued: no shortened game is left waiting to go out.
  EXPECT_EQ(client.PendingCount(), 0);
  EXPECT_GE(client.StoreGame("w", 1, "b", 1, 1, std::string(3000, '['), 0, 0, 0, 0, nullptr), 0);
}

TEST_F(WebClientTest, LoginKeepsTheTokenForLaterRequestsAndTellsOnlyTheVerdict) {
  // The first field of the answer is the verdict and the second the session token. The callback
  // must get "1" alone, while the token is seen again in the header of the next request.
  client.SetTransport(Canned(seen, "1#tok123#"));
  std::string verdict;
  client.Login("al", "secret1", [&](int, const std::string& t) { verdict = t; });
  PollUntil(client, [&] { return !verdict.empty(); });
  EXPECT_EQ(verdict, "1");
  EXPECT_TRUE(client.HasSessionToken());
  // The last request recorded is still the log-in here, so both checks are made before GetClans is
  // sent.
  EXPECT_EQ(Parse(Only()).head.find("secret1"), std::string::npos);
  EXPECT_NE(Parse(Only()).body.find("pswd=secret1"), std::string::npos);
  client.GetClans("al", nullptr);
  PollUntil(client, [this] { return client.PendingCount() == 0; });
  EXPECT_NE(Only().find("\r\nAuthorization: Bearer tok123\r\n"), std::string::npos);

  client.SetTransport(Canned(seen, "0#"));
  // The "1" left from the first log-in would end the next wait at once.
  verdict.clear();
  client.Login("al", "wrong", [&](int, const std::string& t) { verdict = t; });
  PollUntil(client, [&] { return !verdict.empty(); });
  EXPECT_EQ(verdict, "0");
}

// The web host answers nothing but the news without the token, so the web
// client logs in once the service has: once a service log-in, again after
// the next one, never without a password.
TEST_F(WebClientTest, TheKeeperLogsInOnceForEachServiceLogIn) {
  // Every log-in is refused at first, so no token is stored and the keeper's own memory is what
  // holds back repeated attempts.
  client.SetTransport(Canned(seen, "0#"));
  // Counts by script, so a request of another kind would not be taken for a log-in.
  const auto logins = [this] {
    std::lock_guard<std::mutex> hold(seen.lock);
    return std::count_if(seen.texts.begin(), seen.texts.end(), [](const std::string& text) {
      return Parse(text).script == "/qv/login.php";
    });
  };
  // Lets all requests finish before the count is read; without it a log-in still on its way could
  // be missed.
  const auto settle = [this] { PollUntil(client, [this] { return client.PendingCount() == 0; }); };
  WebLoginKeeper keeper;
  keeper.Step(client, false, "al", "secret1");
  // The service log-in is there but the password is not. This must not use up the one attempt,
  // since the same log-in is tried below once a password is given.
  keeper.Step(client, true, "al", "");
  settle();
  EXPECT_EQ(logins(), 0);
  // Refused ("0"): not asked again on every step of the same log-in.
  for (int i = 0; i < 3; ++i)
    keeper.Step(client, true, "al", "secret1");
  settle();
  // Three steps within one service log-in gave one request, although it was refused and left no
  // token.
  EXPECT_EQ(logins(), 1);
  EXPECT_FALSE(client.HasSessionToken());
  // The next service log-in tries again, and a token ends the asking.
  client.SetTransport(Canned(seen, "1#tok9#"));
  // A step without the service log-in marks its end, which makes the keeper ready to ask again at
  // the next one.
  keeper.Step(client, false, "", "");
  keeper.Step(client, true, "al", "secret1");
  settle();
  EXPECT_EQ(logins(), 2);
  EXPECT_TRUE(client.HasSessionToken());
  // The service log-in ends and comes back for the same user. The token is still held, so the
  // count stays at 2.
  keeper.Step(client, false, "", "");
  keeper.Step(client, true, "al", "secret1");
  settle();
  EXPECT_EQ(logins(), 2);
  // Another user's log-in does not ride on al's token.
  keeper.Step(client, false, "", "");
  // The held token was given to "al", so a different name has to log in for itself and the count
  // goes to 3.
  keeper.Step(client, true, "bo", "secret2");
  settle();
  EXPECT_EQ(logins(), 3);
}

TEST_F(WebClientTest, AnswersOutsideTheOnlineRoomReachOnlyTheOfflineNews) {
  // These replace the fixture's hooks. State 4 lets both requests be sent, so what is tested is
  // the delivery of their answers and not the gate.
  WebClientHooks hooks;
  hooks.connectionState = [] { return 4; };
  hooks.answersDeliverable = [] { return false; };
  hooks.failuresDeliverable = [] { return false; };
  client.SetHooks(hooks);
  std::vector<std::string> heard;
  client.GetClans("a", [&](int, const std::string& t) { heard.push_back("clans " + t); });
  client.GetOfflineNews(0, [&](int, const std::string& t) { heard.push_back("news " + t); });
  // Both requests leave the pending count, so the clans answer is dropped and not kept for a later
  // delivery.
  PollUntil(client, [this] { return client.PendingCount() == 0; });
  EXPECT_EQ(heard, std::vector<std::string>{"news 1#"});
}

TEST_F(WebClientTest, ResetDropsRunningRequestsWithoutWaitingForThem) {
  // Atomic because the request threads raise it while the test's thread waits on it.
  std::atomic<int> started{0};
  client.SetTransport([&](WebRequest& request, const WebEndpoint&, const WebTransportOptions&) {
    ++started;
    // The loop ends on cancel alone, so if ResetRequests waited for its requests to finish by
    // themselves, it would not return.
    while (!request.cancel)
      std::this_thread::sleep_for(1ms);
    request.answer = "late";
  });
  int heard = 0;
  for (int i = 0; i < 6; ++i)
    client.GetClans("a", [&](int, const std::string&) { ++heard; });
  // Waits until the client has as many requests running as it allows. There is no deadline, so
  // kMaxWebThreads must not be above the six requests sent here.
  while (started < kMaxWebThreads)
    std::this_thread::sleep_for(1ms);
  client.ResetRequests();  // returns while the threads are still inside their requests
  EXPECT_EQ(client.PendingCount(), 0);
  // Gives an answer that came in after the reset a chance to be delivered; heard must stay 0.
  client.PollRequests();
  EXPECT_EQ(heard, 0);
  EXPECT_EQ(started.load(), kMaxWebThreads);  // a bounded number of threads ran
}

// A live game's reports are taken by the web host only in their order (a
// move of a game it does not know yet is refused): they run one after the
// other, while other requests go past them.
TEST_F(WebClientTest, ALiveGamesReportsRunInTheOrderSentWhileOthersGoPast) {
  std::mutex lock;
  // Guarded by lock, as the transport runs on several threads at once.
  std::vector<std::string> events;
  std::atomic<bool> release{false};
  const auto note = [&](const std::string& event) {
    std::lock_guard<std::mutex> hold(lock);
    events.push_back(event);
  };
  client.SetTransport([&](WebRequest& request, const WebEndpoint&, const WebTransportOptions&) {
    // Keeps what follows the last slash: "/qv/requests/livegames/sendstart.php" becomes
    // "sendstart.php".
    const std::string name = request.script.substr(request.script.rfind('/') + 1);
    note("begin " + name);
    // The start takes its time until the other request has gone through.
    while (name == "sendstart.php" && !release && !request.cancel)
      std::this_thread::sleep_for(1ms);
    note("end " + name);
    request.answer = "1#";
  });
  // The three reports are sent back to back, while the transport holds the first one until release
  // is set. A move that did not wait for its turn would be noted in between.
  client.SendLiveGameStart("al", "al", "bo", 7, "s", nullptr);
  client.SendLiveMove("al", 7, 12, 28, 100, 0, "fen", 1, nullptr);
  client.SendLiveGameEnd("al", 7, 10, nullptr);
  bool clans = false;
  client.GetClans("al", [&](int, const std::string&) { clans = true; });
  PollUntil(client, [&] { return clans; });
  // Set after the wait for the clans answer; from here the start can end and the move and the
  // game's end can follow.
  release = true;
  PollUntil(client, [this] { return client.PendingCount() == 0; });
  std::vector<std::string> live;
  // The clans events are left out because their place among the others depends on the timing of
  // the threads.
  for (const std::string& event : events)
    if (event.find("getclans") == std::string::npos) live.push_back(event);
  // Strict pairs of begin and end show that the reports do not overlap: a move that began too
  // early would put "begin sendmove.php" in second place.
  EXPECT_EQ(live, (std::vector<std::string>{"begin sendstart.php", "end sendstart.php",
                                            "begin sendmove.php", "end sendmove.php",
                                            "begin sendend.php", "end sendend.php"}));
}

TEST(WebEndpointTest, HostSettingsAndTheirRefusals) {
  struct Case {
    const char* text;
    bool ok;
    bool tls;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"web.example", true, true, "web.example", 443, ""},
      {"http://web.example/a/b/", true, false, "web.example", 80, "a/b"},
      {"https://127.0.0.1:8443", true, true, "127.0.0.1", 8443, ""},
      {"", false, false, "", 0, ""},
      {"web example", false, false, "", 0, ""},
      {"web.example:0", false, false, "", 0, ""},
      {"web.example:70000", false, false, "", 0, ""},
      {"web.example\r\nX: y", false, false, "", 0, ""},
      {"user@web.example", false, false, "", 0, ""},
      {"web.example/a b", false, false, "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WebEndpoint e;
    ASSERT_EQ(ParseWebEndpoint(c.text, e), c.ok);
    // For a refused text only the refusal counts; the other columns of its row are fillers.
    if (!c.ok) continue;
    EXPECT_EQ(e.tls, c.tls);
    EXPECT_EQ(e.host, c.host);
    EXPECT_EQ(e.port, c.port);
    EXPECT_EQ(e.path, c.path);
  }
}

// The Python peer in one mode, on a port of its own.
class Peer {
 public:
  // Starts the script as a child process and reads the port it prints on its standard output. If
  // something fails, the port stays 0, which the tests check for. The certificates are used here
  // only, so they need not outlive the constructor.
  explicit Peer(const std::string& mode, const test::TestCertificates* tls = nullptr) {
    std::string command = std::string(QV_PYTHON) + " " + QV_WEB_PEER + " " + mode;
    if (tls != nullptr) command += " --cert " + tls->certFile + " --key " + tls->keyFile;
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      // The inner exec replaces the shell with Python, so pid_ is the peer itself and the
      // destructor's signal reaches it, not a shell in front of it.
      execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      // Reached when the shell could not be started. _exit leaves at once, without running the
      // exit handlers or flushing the buffers copied from the test program.
      _exit(127);
    }
    // The parent must give up its writing end: if the peer dies before it prints a port, the read
    // below then meets the end of the pipe instead of waiting for ever.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    // Blocks until the peer has printed its number, so no test connects before that.
    if (f != nullptr && std::fscanf(f, "%d", &port_) != 1) port_ = 0;
    if (f != nullptr) std::fclose(f);
  }
  ~Peer() {
    // pid_ is -1 when the pipe or the fork failed, and kill with -1 would signal every process
    // this user may signal.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // Waits for the process to be gone, so its port is closed once the destructor returns; the
      // closed-port check relies on that.
      waitpid(pid_, nullptr, 0);
    }
  }
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// One GetClans request through the real transport; its answer.
std::string AskOnce(const std::string& host, const WebTransportOptions& options,
                    std::string* error = nullptr) {
  WebClient client;
  WebClientHooks hooks;
  // GetClans is one of the requests the gate holds back below state 4.
  hooks.connectionState = [] { return 4; };
  client.SetHooks(hooks);
  client.SetOptions(options);
  if (!client.SetHost(host)) return "bad host";
  std::string answer;
  bool heard = false;
  client.GetClans("a", [&](int, const std::string& t) {
    answer = t;
    heard = true;
  });
  PollUntil(client, [&] { return heard; });
  if (error != nullptr) *error = client.LastError();
  // Tells a callback that was not called within PollUntil's 20 seconds from one that got an empty
  // answer.
  return heard ? answer : "nothing";
}

TEST(WebTransportTest, RepliesSplitCutShortTooLongLateOrRefusedEndAsTheyShould) {
  // "split" must give the same text as "ok", so a reply that comes in pieces is put together
  // again. The failures end as "-1" except "nostart", which has a code of its own.
  struct Case {
    const char* mode;
    const char* answer;
  } cases[] = {
      {"ok", "1#hello#"}, {"split", "1#hello#"}, {"truncate", "-1"},  {"overflow", "-1"},
      {"stall", "-1"},    {"nostart", "-999"},   {"status500", "-1"},
  };
  WebTransportOptions options;
  // Short limits, so that the stalled reply ends well within the 20 seconds PollUntil allows.
  options.connectTimeoutMs = 2000;
  options.replyTimeoutMs = 1500;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Peer peer(c.mode);
    ASSERT_GT(peer.Port(), 0);
    EXPECT_EQ(AskOnce("http://127.0.0.1:" + std::to_string(peer.Port()), options), c.answer);
  }
  // A port nobody listens on: the closed peer's.
  int closedPort = 0;
  {
    // Used for its port number alone: it ends with this block, and its destructor waits for the
    // process.
    Peer gone("ok");
    closedPort = gone.Port();
  }
  std::string error;
  EXPECT_EQ(AskOnce("http://127.0.0.1:" + std::to_string(closedPort), options, &error), "-1");
  EXPECT_NE(error.find("connect"), std::string::npos) << error;
}

TEST(WebTransportTest, TlsNeedsACertificateFromTheTrustedAuthority) {
  // The process id in the name keeps test runs at the same time out of each other's files.
  const auto folder =
      std::filesystem::temp_directory_path() / ("qv_web_tls_" + std::to_string(getpid()));
  const test::TestCertificates certs = test::MakeTestCertificates(folder);
  ASSERT_TRUE(certs.ok);
  Peer peer("ok", &certs);
  ASSERT_GT(peer.Port(), 0);
  const std::string host = "https://127.0.0.1:" + std::to_string(peer.Port());
  WebTransportOptions options;
  options.caFile = certs.caFile;
  std::string error;
  EXPECT_EQ(AskOnce(host, options, &error), "1#hello#") << error;
  // Both test authorities carry the same subject name, test-ca, so the refusal must come from the
  // signature and not from a difference in names.
  options.caFile = certs.otherCaFile;
  EXPECT_EQ(AskOnce(host, options, &error), "-1");
  EXPECT_NE(error.find("certificate"), std::string::npos) << error;
  // Plain HTTP to a TLS host is no reply either.
  options.caFile = certs.caFile;
  EXPECT_EQ(AskOnce("http://127.0.0.1:" + std::to_string(peer.Port()), options), "-1");
  // After a failure the certificates are left in place to be looked at.
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(folder);
}

TEST(WebTransportTest, DocumentsAreReadToTheEndAndTooLongOnesRefused) {
  Peer peer("overflow");
  ASSERT_GT(peer.Port(), 0);
  const std::string address =
      "http://127.0.0.1:" + std::to_string(peer.Port()) + "/pxinit.php?user=a";
  std::string body;
  std::string error;
  // The limit is the caller's: the same body of 20020 bytes fits into 65536 and is refused at
  // 16384, with the reason in error.
  ASSERT_TRUE(FetchWebDocument(address, WebTransportOptions(), 65536, body, error)) << error;
  EXPECT_EQ(body.size(), 20000u + 20u);
  EXPECT_FALSE(FetchWebDocument(address, WebTransportOptions(), 16384, body, error));
  EXPECT_EQ(error, "document too long");
}

TEST(WebEndpointTest, TheServiceInitAddressCarriesItsValuesEncoded) {
  // The first %s takes the user and the second the other value, each encoded: "a&b c" becomes
  // "a%26b%20c".
  EXPECT_EQ(ServiceInitAddress("https://cfg.example/pxinit.php?user=%s&dp=%s", "a&b c", "g=1"),
            "https://cfg.example/pxinit.php?user=a%26b%20c&dp=g%3D1");
  // The user's text is not read as a second placeholder.
  EXPECT_EQ(ServiceInitAddress("https://c/p?user=%s&dp=%s", "dp=%s", "x"),
            "https://c/p?user=dp%3D%25s&dp=x");
  // An address without placeholders comes back as it is, and both values are dropped.
  EXPECT_EQ(ServiceInitAddress("https://c/p?fixed", "a", "b"), "https://c/p?fixed");
}

TEST(WebCodecTest, VerificationPairsCheckOutAndTamperedOnesDoNot) {
  const WebVerificationKeys& keys = DefaultVerificationKeys();
  // For index 0 to 12 three draws are tried: the other numbers at 0, at 9999 with the last field
  // 1, and in between with the last field following the index's low bit.
  for (std::uint32_t index = 0; index < 13; ++index) {
    for (const VerificationDraw draw :
         {VerificationDraw{index, 0, 0, 0}, VerificationDraw{index, 9999, 9999, 1},
          VerificationDraw{index, 1234, 5678, index & 1}}) {
      std::uint32_t vk1 = 0;
      std::uint32_t vk2 = 0;
      MakeVerificationPair(keys, draw, vk1, vk2);
      EXPECT_TRUE(CheckVerificationPair(keys, vk1, vk2));
      // Changes one half of the pair at a time, first by adding one and then by flipping the
      // lowest bit, so neither half can pass unchecked.
      EXPECT_FALSE(CheckVerificationPair(keys, vk1 + 1, vk2));
      EXPECT_FALSE(CheckVerificationPair(keys, vk1, vk2 ^ 1));
    }
  }
  // A pair of zeros, as from variables that were not filled in, must not pass either.
  EXPECT_FALSE(CheckVerificationPair(keys, 0, 0));
}

}  // namespace
}  // namespace qv
