// The web client: the requests of the web API to the product's web host, each
// a `WebRequest` carried out by one of a few request threads, and polled from
// the online loop on the user-interface thread, which hands each answer to its
// request's callback.
//
// An answer is the text between the reply markers, "-999" for a whole reply
// without the start marker, or "-1" when the request failed (no connection,
// certificate refused, HTTP error, reply cut short, too long or late). Every
// text value is URL-encoded; a password travels only in the body of a POST
// and is never written to a trace. After login.php has answered, every
// request carries the session token it issued.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "online/front/web_transport.h"

namespace qv {

struct PlayerInfoRecord;

inline constexpr int kMaxWebThreads = 4;
inline constexpr int kWebLoggedInState = 4;

enum class WebMethod { kGet, kPost };

// One request: its text, its callback and, once its thread is done, its
// outcome. Shared between the client and the thread that carries it out.
struct WebRequest {
  using Callback = std::function<void(int serial, const std::string& text)>;
  int serial = 0;
  std::string script;
  std::string text;  // the whole HTTP request
  Callback callback;
  bool anyRoom = false;  // delivered in every room and state (the offline news)
  bool login = false;    // its answer carries the session token
  bool inOrder = false;  // runs after every earlier in-order request has ended
  std::atomic<bool> cancel{false};
  bool done = false;  // under the client's lock
  std::string answer;
  std::string error;
};

// What the client asks of the program: the connection state (below 4 the
// builders refuse), whether an answer or a failure may be delivered now, the
// active session's id, and where a failed request's reason goes.
struct WebClientHooks {
  std::function<int()> connectionState;
  std::function<bool()> answersDeliverable;
  std::function<bool()> failuresDeliverable;
  std::function<std::int32_t()> activeSessionId;
  std::function<void(const std::string&)> report;
};

// Carries out one request and fills answer or error; replaceable by tests.
using WebTransportRun = std::function<void(WebRequest& request, const WebEndpoint& endpoint,
                                           const WebTransportOptions& options)>;

class WebClient {
 public:
  using Callback = WebRequest::Callback;

  WebClient();
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // The host setting ("[https://|http://]name[:port]") and the path setting;
  // false, and no host, when they do not make an address.
  bool SetHost(std::string_view host, std::string_view path = {});
  void ClearHost();
  void SetOptions(const WebTransportOptions& options);
  void SetHooks(WebClientHooks hooks);
  void SetTransport(WebTransportRun run);

  // Queues the request; its serial, or -1 when the request would pass the
  // 16384-byte bound (then nothing is sent and no callback comes).
  int SendRequest(std::string_view script, std::string_view query, Callback callback,
                  WebMethod method = WebMethod::kGet);
  // Hands the finished requests' answers to their callbacks; the online loop
  // calls it every 100 ms. Returns how many requests finished.
  int PollRequests();
  // Drops every pending request without waiting for its thread.
  void ResetRequests();
  int PendingCount();
  // The last failed request's reason (never a query).
  std::string LastError();
  bool HasSessionToken();

  // The web API. Each returns the request's serial, or -1 and sends nothing
  // below connection state 4 unless it says otherwise.
  int Login(std::string_view name, std::string_view password, Callback cb = nullptr);  // any state
  int CreateLadder(std::string_view username, std::string_view ladder, int rp, int length,
                   Callback cb);
  int GetLadders(std::string_view username, Callback cb);
  int JoinLadder(std::string_view username, int ladderId, Callback cb);
  int GetLadderInfo(std::string_view username, int ladderId, Callback cb);
  int GetLadderPlayerInfo(std::string_view username, int ladderId, std::string_view opponent,
                          Callback cb);
  int StoreGame(std::string_view white, int wr, std::string_view black, int br, int result,
                std::string_view pgn, int type, int eventId, int round, int bClan, Callback cb);
  int UpdateGlobalLadder(std::string_view white, std::string_view black, std::string_view result,
                         Callback cb);
  int UpdateLadder(int ladderId, std::string_view white, std::string_view black,
                   std::string_view result, Callback cb);
  int CreateTournament(std::string_view username, std::string_view tournament, int type,
                       int timeType, int minPerGame, int startTime, int minRating, int maxRating,
                       int numSlots, int nRequestedLobby, std::string_view password, Callback cb);
  int JoinTournament(std::string_view username, int tournamentId, std::string_view password,
                     Callback cb);
  int GetTournaments(std::string_view username, Callback cb);
  int GetTournamentPlayers(std::string_view username, int tournamentId, Callback cb);
  int GetTournamentSchedule(std::string_view username, int tournamentId, Callback cb);
  int GetNextGame(std::string_view username, int tournamentId, Callback cb);
  int SendTournamentResult(std::string_view username, int tournamentId, int round,
                           std::string_view white, std::string_view black, int result, Callback cb);
  int SendTournamentGameStart(std::string_view username, int tournamentId, int round,
                              std::string_view white, std::string_view black, int result,
                              Callback cb);
  int GetNews(std::string_view username, int lastRequestTime, Callback cb);
  int GetOfflineNews(int lastRequestTime, Callback cb);  // any state and room
  int CreateSimulNews(std::string_view username, int nPlayers, Callback cb);
  int CancelSimulNews(std::string_view username, Callback cb);
  int StartSimulNews(std::string_view username, int nPlayers, Callback cb);
  int EndSimulNews(std::string_view username, int w, int d, int l, Callback cb);
  int CreateClan(std::string_view username, std::string_view name, std::string_view desc,
                 Callback cb);
  int GetClans(std::string_view username, Callback cb);
  int GetClanInfo(std::string_view username, int clanId, Callback cb);
  int JoinClan(std::string_view username, int clanId, Callback cb);
  int LeaveClan(std::string_view username, int clanId, Callback cb);
  int ModifyClan(std::string_view username, int clanId, std::string_view desc, Callback cb);
  int ChangeManager(std::string_view username, int clanId, std::string_view newManager,
                    Callback cb);
  int BanishPlayer(std::string_view username, int clanId, std::string_view banished, Callback cb);
  // The manager's invitation of a player, kept by the host as his approval
  // of that player's joinclan; sent before the invitation message.
  int InviteToClan(std::string_view username, int clanId, std::string_view invited, Callback cb);
  int GetPgn(std::string_view username, int gameId, Callback cb);
  // The user's own ratings and game counts as his player record holds them
  // (bullet, blitz, standard and variants; the correspondence block stays
  // at home), for the host's copy of his statistics.
  int SendPlayerUpdate(std::string_view username, const PlayerInfoRecord& record, Callback cb);
  int StoreGamePoints(std::string_view username, std::string_view white, int wr,
                      std::string_view black, int br, int result, int bRated, int bSimul,
                      Callback cb);
  // Below state 4 the callback hears (-1, "") before -1 is returned.
  int SendMessage(std::string_view username, std::string_view to, std::string_view message,
                  Callback cb);
  int GetMessages(std::string_view username, Callback cb);
  int DeleteMessage(std::string_view username, int messageId, Callback cb);
  int SendLiveGameStart(std::string_view username, std::string_view white, std::string_view black,
                        std::uint32_t uniqueId, std::string_view sessionInfo, Callback cb);
  int SendLiveGameEnd(std::string_view username, std::uint32_t uniqueId, std::uint32_t reason,
                      Callback cb);
  int SendLiveMove(std::string_view username, std::uint32_t uniqueId, std::uint8_t fromSq,
                   std::uint8_t toSq, std::uint32_t timeMs, std::uint16_t flags,
                   std::string_view fen, int moveNumber, Callback cb);
  // Correspondence games; those with a pair of their own put it first.
  int SearchUser(std::string_view name, Callback cb);
  int GetNumPages(std::string_view table, std::string_view player, int hits, Callback cb);
  int GetPlayers(int index, int hits, Callback cb);
  int SignalEnd(std::string_view player, int gid, int event, Callback cb);  // any state
  int SubmitMove(std::string_view player, int gid, std::string_view move, Callback cb);
  int AddCorrespondenceGame(std::string_view username, int colour, int gameMode, int tpm, int tb,
                            int min, int max, Callback cb);
  int AddPrivateCorrespondenceGame(std::string_view username, std::string_view opponent, int colour,
                                   int gameMode, int tpm, int tb, int min, int max, int isPrivate,
                                   Callback cb);
  // These two answer 0 rather than the serial.
  int GetCcGames(int page, int hits, std::string_view player, std::string_view sortColumn,
                 std::string_view sortOrder, Callback cb);
  int GetMovesString(int gid, Callback cb);
  int GetCcChallenges(int page, int hits, std::string_view player, std::string_view sortColumn,
                      std::string_view sortOrder, Callback cb);
  int JoinGame(std::string_view username, int q, Callback cb);
  int GetPlayerProfile(int playerId, Callback cb);

 private:
  bool LoggedIn();
  int Send(std::string_view script, const std::string& query, Callback cb,
           WebMethod method = WebMethod::kGet, bool anyRoom = false, bool login = false);
  void StartThreads();  // under lock_
  void Work();
  void Deliver(WebRequest& request);

  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<WebRequest>> queued_;
  std::vector<std::shared_ptr<WebRequest>> pending_;  // queued, running or done, by serial
  std::vector<std::thread> threads_;
  bool stopping_ = false;
  bool inOrderRunning_ = false;  // an in-order request is being carried out
  bool hasHost_ = false;
  WebEndpoint endpoint_;
  WebTransportOptions options_;
  WebTransportRun transport_;
  WebClientHooks hooks_;
  std::string token_;
  std::string lastError_;
  int serial_ = 0;
  bool polling_ = false;  // a callback's own poll returns at once
};

// The program's one web client.
WebClient& TheWebClient();

// Logs the web client in when the service has logged the user in: the web
// host answers no other request than the news without the token login.php
// issues. One attempt a service log-in (a refused password is not sent again
// and again); the next log-in tries again, unless the token is already that
// user's.
class WebLoginKeeper {
 public:
  // Called on every online step with whether the service has logged the
  // user in, and that log-in's name and password.
  void Step(WebClient& client, bool serviceLoggedIn, std::string_view name,
            std::string_view password);

 private:
  bool asked_ = false;
  std::string tokenName_;  // whom the last login was for
};

// Carries out a request over the network: the default transport.
void RunWebRequest(WebRequest& request, const WebEndpoint& endpoint,
                   const WebTransportOptions& options);

// The service-init address with its first "user=%s" filled with the
// URL-encoded nickname and its first "dp=%s" with the URL-encoded game
// identifier; an address without a placeholder keeps that part.
std::string ServiceInitAddress(std::string_view address, std::string_view nickname,
                               std::string_view identifier);

// Downloads a document whole (to the peer's close), at most limit bytes; the
// body on success, else false with the reason. "PX.ini" comes this way.
bool FetchWebDocument(const std::string& address, const WebTransportOptions& options,
                      std::size_t limit, std::string& body, std::string& error);

}  // namespace qv
