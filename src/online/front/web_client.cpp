/*
 * Sends URL-encoded queries to a web host on worker threads and hands the answers back on the
 * thread that polls. A builder encodes its arguments and passes them to Send, which files the
 * request in pending_ for delivery and in queued_ for a worker. Work runs it through the transport
 * without holding the lock, and PollRequests later takes out the finished ones and calls their
 * callbacks. lock_ covers the hand-over between the threads and is released before hooks or
 * callbacks run, so these may call the client again. Without calls to PollRequests the answers
 * wait in pending_.
 */
#include "online/front/web_client.h"

#include <algorithm>
#include <utility>

#include "online/front/session_records.h"
#include "online/front/web_codec.h"
#include "online/front/web_reply.h"

namespace qv {
namespace {

// Returned in place of a serial when a request is not taken. It differs from the answer text "-1",
// which reaches the callback of a request that was taken and then failed.
constexpr int kRefused = -1;
// The longest document FetchWebDocument will hold when asked for more.
constexpr std::size_t kDocumentCeiling = 1 << 20;

// Builds the whole HTTP request as one string, query included. The query must already be
// URL-encoded, since it is copied in as it stands.
std::string RequestText(const WebEndpoint& endpoint, std::string_view script,
                        const std::string& query, WebMethod method, const std::string& token) {
  // The path is stored without slashes around it, so both are added here: path "chess" and script
  // "login.php" give "/chess/login.php", and an empty path gives "/login.php".
  std::string target = "/";
  if (!endpoint.path.empty()) target += endpoint.path + "/";
  target.append(script);
  std::string text;
  text.reserve(query.size() + target.size() + 256);
  text += method == WebMethod::kPost ? "POST " : "GET ";
  text += target;
  if (method == WebMethod::kGet) text += "?" + query;
  // HTTP/1.0 with "Connection: close" asks for one reply per connection, so the peer's close can
  // mark the end of the answer.
  text += " HTTP/1.0\r\nHost: " + HostHeader(endpoint) + "\r\nConnection: close\r\n";
  if (!token.empty()) text += "Authorization: Bearer " + token + "\r\n";
  if (method == WebMethod::kPost) {
    // A POST carries the query as its body. Content-Length counts the encoded bytes, which is what
    // is sent; the blank line before the body ends the header.
    text += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
            std::to_string(query.size()) + "\r\n\r\n" + query;
  } else {
    text += "\r\n";
  }
  return text;
}

}  // namespace

// The default transport, run on a worker thread without the client's lock. It writes only the
// request's answer and error, which nobody else reads until Work has set done under the lock.
// Failures become the answer "-1" with a reason, and a reply without the expected start becomes
// "-999" with none.
void RunWebRequest(WebRequest& request, const WebEndpoint& endpoint,
                   const WebTransportOptions& options) {
  // Tells the exchange when the bytes so far already settle the reply, whether as an answer or as
  // an error, so that it need not wait for the peer to close.
  const auto whole = [](std::string_view bytes, bool closed) {
    std::string answer;
    return ReadWebReply(bytes, closed, answer) != WebReplyState::kIncomplete;
  };
  const WebExchange exchange =
      RunWebExchange(endpoint, request.text, options, kWebBufferSize, whole, &request.cancel);
  if (!exchange.ok) {
    request.answer = "-1";
    request.error = exchange.error;
    return;
  }
  std::string answer;
  std::string reason;
  // The exchange is over and no more bytes will come, so the reply is read as closed. A reply that
  // is still incomplete now falls to the default case and counts as failed.
  switch (ReadWebReply(exchange.bytes, true, answer, &reason)) {
    case WebReplyState::kAnswer:
      request.answer = std::move(answer);
      break;
    case WebReplyState::kNoStart:
      // Kept apart from "-1" because Deliver treats only "-1" as a failure: "-999" is not
      // reported, and it passes the gate for answers rather than the one for failures.
      request.answer = "-999";
      break;
    default:
      request.answer = "-1";
      request.error = reason;
      break;
  }
}

// Fills the first "user=%s" and the first "dp=%s" of an address template with encoded values. For
// example "?user=%s&dp=%s" with "ann" and "7" becomes "?user=ann&dp=7".
std::string ServiceInitAddress(std::string_view address, std::string_view nickname,
                               std::string_view identifier) {
  std::string out(address);
  // The key is searched together with its "%s", so the two placeholders may stand in either order
  // and one that is missing leaves the address as it is. No printf-style formatting is involved,
  // so other percent signs in the template do no harm.
  const auto fill = [&out](std::string_view key, std::string_view value) {
    const std::string placeholder = std::string(key) + "%s";
    const std::size_t at = out.find(placeholder);
    if (at != std::string::npos)
      out.replace(at, placeholder.size(), std::string(key) + EncodeQueryValue(value));
  };
  fill("user=", nickname);
  fill("dp=", identifier);
  return out;
}

// Fetches one document on the calling thread, which blocks until the exchange ends; there is no
// cancel flag and no queue. On failure body is empty and error holds the reason; on success error
// is left untouched.
bool FetchWebDocument(const std::string& address, const WebTransportOptions& options,
                      std::size_t limit, std::string& body, std::string& error) {
  body.clear();
  WebEndpoint endpoint;
  // Only the part before the '?' is parsed as an endpoint. Without a '?' the position is npos, and
  // substr(0, npos) takes the whole address.
  const std::size_t query = address.find('?');
  if (!ParseWebEndpoint(address.substr(0, query), endpoint)) {
    error = "not a web address";
    return false;
  }
  std::string target = "/" + endpoint.path;
  if (query != std::string::npos) target += address.substr(query);
  // A blank or a line break in the target would end the request line early and turn the rest into
  // header text. The cast makes bytes above 0x7F compare as large values, so they are let through
  // instead of counting as negative.
  for (const char c : target) {
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
      error = "not a web address";
      return false;
    }
  }
  const std::string request = "GET " + target + " HTTP/1.0\r\nHost: " + HostHeader(endpoint) +
                              "\r\nConnection: close\r\n\r\n";
  // Read to the peer's close, and one byte past the limit to tell a
  // document that is too long from one that just fits.
  const std::size_t cap = std::min(limit, kDocumentCeiling) + 1;
  const WebExchange exchange = RunWebExchange(endpoint, request, options, cap, nullptr, nullptr);
  if (!exchange.ok) {
    error = exchange.error;
    return false;
  }
  // The exchange stopped before the peer closed, so the bytes held may be only the front of the
  // document. They are dropped rather than returned cut short.
  if (!exchange.closed) {
    error = "document too long";
    return false;
  }
  const std::size_t headerEnd = exchange.bytes.find("\r\n\r\n");
  // "HTTP/1.1 200" is exactly 12 characters: 7 for the prefix, one for the minor version, then a
  // blank and the three status digits. The size check must come before the fixed offsets 8 and 9
  // are used below.
  if (headerEnd == std::string::npos || exchange.bytes.compare(0, 7, "HTTP/1.") != 0 ||
      exchange.bytes.size() < 12) {
    error = "not an HTTP reply";
    return false;
  }
  // Only status 200 is accepted. A redirect is not followed but answered as an error, for example
  // "HTTP status 302".
  if (exchange.bytes.compare(8, 4, " 200") != 0) {
    error = "HTTP status " + exchange.bytes.substr(9, 3);
    return false;
  }
  // A reply that ends right after its header gives an empty body and still counts as success.
  body = exchange.bytes.substr(headerEnd + 4);
  return true;
}

// No thread is started here; the first request that is queued starts the first worker.
WebClient::WebClient() : transport_(RunWebRequest) {}

// Stops the workers and waits for them before the members they use are destroyed. Requests still
// waiting are dropped and their callbacks are not called.
WebClient::~WebClient() {
  {
    // stopping_ is set under the lock so that a worker cannot test it, find it false and go to
    // sleep after the wake-up has already passed. The cancel flags tell running exchanges to give
    // up, which shortens the joins below.
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    for (auto& request : pending_)
      request->cancel = true;
  }
  wake_.notify_all();
  // The joins happen without the lock, because each worker has to take it once more to see
  // stopping_ and leave.
  for (std::thread& thread : threads_)
    thread.join();
}

// Sets the host for the requests that follow. An empty or unreadable host leaves the client
// without one, and Send then answers every request with "no web host".
bool WebClient::SetHost(std::string_view host, std::string_view path) {
  WebEndpoint endpoint;
  std::string whole(host);
  if (!path.empty()) whole += "/" + std::string(path);
  const bool ok = !host.empty() && ParseWebEndpoint(whole, endpoint);
  std::lock_guard<std::mutex> hold(lock_);
  hasHost_ = ok;
  endpoint_ = ok ? endpoint : WebEndpoint();
  // The token was issued by the host used before, so it is dropped even when the new host is
  // refused.
  token_.clear();
  return ok;
}

void WebClient::ClearHost() {
  std::lock_guard<std::mutex> hold(lock_);
  hasHost_ = false;
  endpoint_ = WebEndpoint();
  token_.clear();
}

// Workers copy the options just before they run a request, so a change also applies to requests
// that are still queued but not to those already running.
void WebClient::SetOptions(const WebTransportOptions& options) {
  std::lock_guard<std::mutex> hold(lock_);
  options_ = options;
}

void WebClient::SetHooks(WebClientHooks hooks) {
  std::lock_guard<std::mutex> hold(lock_);
  hooks_ = std::move(hooks);
}

// An empty function brings back the network transport, so a worker always has something to call. A
// replacement runs on worker threads and must fill in the request's answer itself.
void WebClient::SetTransport(WebTransportRun run) {
  std::lock_guard<std::mutex> hold(lock_);
  transport_ = run ? std::move(run) : WebTransportRun(RunWebRequest);
}

// Asks the connectionState hook; the web token plays no part in it. Without a hook the answer is
// false, and the builders that check it then refuse.
bool WebClient::LoggedIn() {
  std::function<int()> state;
  {
    // The hook is copied under the lock and called after it is released. lock_ is not recursive,
    // so a hook that called the client while it was held would deadlock.
    std::lock_guard<std::mutex> hold(lock_);
    state = hooks_.connectionState;
  }
  return state && state() >= kWebLoggedInState;
}

// The way in for queries the caller has built. The query must be URL-encoded already, and unlike
// most builders this one does not ask whether the player is logged in.
int WebClient::SendRequest(std::string_view script, std::string_view query, Callback callback,
                           WebMethod method) {
  return Send(script, std::string(query), std::move(callback), method);
}

// Takes a request and returns its serial, the same number the callback gets later. The callback is
// not called from here, even when the failure is already known, so a caller can store the serial
// before any answer arrives.
int WebClient::Send(std::string_view script, const std::string& query, Callback cb,
                    WebMethod method, bool anyRoom, bool login) {
  auto request = std::make_shared<WebRequest>();
  request->script.assign(script);
  request->callback = std::move(cb);
  request->anyRoom = anyRoom;
  request->login = login;
  // A live game's start, moves and end reach the web host in the order they
  // were sent: it takes no move of a game it does not know yet.
  request->inOrder = script.starts_with("requests/livegames/");
  const std::string full = VerificationQuery() + (query.empty() ? "" : "&" + query);
  {
    // The text is built under the lock because it reads the host and the token, which other
    // threads may be changing.
    std::lock_guard<std::mutex> hold(lock_);
    request->text = RequestText(endpoint_, script, full, method, token_);
    // This refusal comes before a serial is taken and before the request is filed, so nothing is
    // left behind and the callback is never called.
    if (request->text.size() > kWebBufferSize) return kRefused;
    request->serial = serial_++;
    // pending_ keeps the request until PollRequests delivers it, while queued_ keeps it only until
    // a worker takes it. Both share the one object.
    pending_.push_back(request);
    // Already done, so it never enters queued_ and needs no thread. The next PollRequests delivers
    // it as an ordinary "-1".
    if (!hasHost_) {
      request->answer = "-1";
      request->error = "no web host";
      request->done = true;
      return request->serial;
    }
    queued_.push_back(request);
    StartThreads();
  }
  wake_.notify_one();
  return request->serial;
}

// Adds at most one worker per call, and must be called with lock_ held. The count in pending_
// includes the request just filed: with two threads and three pending requests a third thread
// starts, unless kMaxWebThreads is reached. Threads are kept for later requests and end only with
// the client.
void WebClient::StartThreads() {
  const std::size_t busy = pending_.size();
  if (threads_.size() < static_cast<std::size_t>(kMaxWebThreads) && threads_.size() < busy)
    threads_.emplace_back([this] { Work(); });
}

// The loop of one worker. It holds the lock except while it waits or while the transport runs.
void WebClient::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  // The first queued request that may run now: any but an in-order one
  // while another in-order one runs.
  const auto next = [this] {
    // Searches from the front, so requests start in the order they were sent, with one exception.
    // While a live move runs, a second move behind it is passed over and a ladder request behind
    // that one is taken.
    return std::find_if(queued_.begin(), queued_.end(), [this](const auto& request) {
      return !request->inOrder || !inOrderRunning_;
    });
  };
  for (;;) {
    // A queue that holds only held-back in-order requests counts as empty here, so the thread
    // sleeps instead of spinning on it.
    wake_.wait(hold, [&] { return stopping_ || next() != queued_.end(); });
    // Tested before the queue, so that shutting down does not first work through the requests
    // still waiting.
    if (stopping_) return;
    const auto found = next();
    // The pointer is copied before the erase, which destroys the queue's own and makes the
    // iterator invalid. The copy also keeps the request alive if ResetRequests clears the lists
    // while it runs.
    std::shared_ptr<WebRequest> request = *found;
    queued_.erase(found);
    if (request->inOrder) inOrderRunning_ = true;
    // Copied while the lock is held, so the setters can change the members during the run without
    // disturbing it.
    const WebEndpoint endpoint = endpoint_;
    const WebTransportOptions options = options_;
    const WebTransportRun run = transport_;
    // An exchange can take long. With the lock held through it, Send and PollRequests would block
    // and only one request could run at a time.
    hold.unlock();
    if (!request->cancel) run(*request, endpoint, options);
    hold.lock();
    // Set under the lock and after the transport has returned. PollRequests reads done under the
    // same lock, so once it sees true, the answer and error are complete.
    request->done = true;
    if (request->inOrder) {
      // This must be cleared for cancelled requests too, or no later live game request would ever
      // start. Clearing it can make a waiting one runnable, so the sleeping threads have to look
      // at the queue again.
      inOrderRunning_ = false;
      wake_.notify_all();
    }
  }
}

// Finishes one request on the polling thread, entered without the lock. The error report and the
// login token are dealt with first, so they take effect even if there is no callback or the gate
// then withholds it.
void WebClient::Deliver(WebRequest& request) {
  const bool failed = request.answer == "-1";
  if (failed && !request.error.empty()) {
    const std::string reason = request.script + ": " + request.error;
    std::function<void(const std::string&)> report;
    {
      std::lock_guard<std::mutex> hold(lock_);
      lastError_ = reason;
      report = hooks_.report;
    }
    if (report) report(reason);
  }
  std::string text = request.answer;
  // A login's answer carries the token in its second field. The callback is given only "1" or "0",
  // so the token stays inside the client, while "-1" and "-999" are passed on unchanged.
  if (request.login) {
    const std::vector<std::string> fields = SplitWebFields(request.answer);
    const bool accepted = fields.size() >= 2 && fields[0] == "1" && !fields[1].empty();
    {
      std::lock_guard<std::mutex> hold(lock_);
      // A refused login leaves an earlier token in place; only an accepted one replaces it.
      if (accepted) token_ = fields[1];
    }
    if (!failed && request.answer != "-999") text = accepted ? "1" : "0";
  }
  if (!request.callback) return;
  // The gates let the program hold back answers it cannot use at the moment. A request marked
  // anyRoom skips them, and a gate that is not set lets everything through.
  if (!request.anyRoom) {
    std::function<bool()> gate;
    {
      std::lock_guard<std::mutex> hold(lock_);
      gate = failed ? hooks_.failuresDeliverable : hooks_.answersDeliverable;
    }
    // The request has already left pending_, so an answer held back here is lost and not tried
    // again at the next poll.
    if (gate && !gate()) return;
  }
  request.callback(request.serial, text);
}

// Delivers everything finished so far and returns how many requests that was, including those
// without a callback or stopped by a gate.
int WebClient::PollRequests() {
  std::vector<std::shared_ptr<WebRequest>> finished;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // A callback may run code that polls again. The inner call returns 0 at once, so deliveries do
    // not nest and the batch stays in order.
    if (polling_) return 0;
    polling_ = true;
    // Moves the finished requests behind the others and keeps the order within both groups. With 1
    // and 3 done and 2 still running, pending_ keeps 2 and the batch is 1, then 3, whichever ended
    // first.
    auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                       [](const auto& request) { return !request->done; });
    finished.assign(split, pending_.end());
    pending_.erase(split, pending_.end());
  }
  // Runs without the lock, so a callback may send new requests. These go into pending_ and are
  // left for a later poll.
  for (auto& request : finished)
    Deliver(*request);
  std::lock_guard<std::mutex> hold(lock_);
  polling_ = false;
  return static_cast<int>(finished.size());
}

// Forgets all requests not yet delivered, and their callbacks will not be called. Host, token and
// threads are kept.
void WebClient::ResetRequests() {
  std::lock_guard<std::mutex> hold(lock_);
  // A worker still holds its own pointer to a running request, so clearing the lists does not
  // destroy it. The flag asks the exchange to stop early, and since the request is no longer in
  // pending_, its result goes nowhere.
  for (auto& request : pending_)
    request->cancel = true;
  pending_.clear();
  queued_.clear();
}

// Counts requests that wait, run, or are finished but not yet polled.
int WebClient::PendingCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(pending_.size());
}

// The last failure PollRequests came across, as "script: reason". A later success does not clear
// it.
std::string WebClient::LastError() {
  std::lock_guard<std::mutex> hold(lock_);
  return lastError_;
}

bool WebClient::HasSessionToken() {
  std::lock_guard<std::mutex> hold(lock_);
  return !token_.empty();
}

// The builders. Every text value goes through WebQuery::Text (URL-encoded).

int WebClient::Login(std::string_view name, std::string_view password, Callback cb) {
  const std::string query = WebQuery().Text("name", name).Text("pswd", password).Str();
  return Send("login.php", query, std::move(cb), WebMethod::kPost, true, true);
}

// The pattern of most builders below: without a login they return kRefused and drop the callback
// uncalled, otherwise they return the serial from Send.
int WebClient::CreateLadder(std::string_view username, std::string_view ladder, int rp, int length,
                            Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/createladder.php",
              WebQuery()
                  .Text("username", username)
                  .Text("ladder", ladder)
                  .Int("rp", rp)
                  .Int("length", length)
                  .Str(),
              std::move(cb));
}

int WebClient::GetLadders(std::string_view username, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/getladders.php", WebQuery().Text("username", username).Str(),
              std::move(cb));
}

int WebClient::JoinLadder(std::string_view username, int ladderId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/joinladder.php",
              WebQuery().Text("username", username).Int("ladderId", ladderId).Str(), std::move(cb));
}

int WebClient::GetLadderInfo(std::string_view username, int ladderId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/getladderinfo.php",
              WebQuery().Text("username", username).Int("ladderId", ladderId).Str(), std::move(cb));
}

int WebClient::GetLadderPlayerInfo(std::string_view username, int ladderId,
                                   std::string_view opponent, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/getladderplayerinfo.php",
              WebQuery()
                  .Text("username", username)
                  .Int("ladderId", ladderId)
                  .Text("opponent", opponent)
                  .Str(),
              std::move(cb));
}

// The PGN is part of the request text, and encoding makes it longer. A game that takes the text
// past kWebBufferSize is refused by Send with -1 and no callback.
int WebClient::StoreGame(std::string_view white, int wr, std::string_view black, int br, int result,
                         std::string_view pgn, int type, int eventId, int round, int bClan,
                         Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/storegame.php",
              WebQuery()
                  .Text("white", white)
                  .Int("wr", wr)
                  .Text("black", black)
                  .Int("br", br)
                  .Int("result", result)
                  .Text("pgn", pgn)
                  .Int("type", type)
                  .Int("eventId", eventId)
                  .Int("round", round)
                  .Int("bClan", bClan)
                  .Str(),
              std::move(cb));
}

int WebClient::UpdateGlobalLadder(std::string_view white, std::string_view black,
                                  std::string_view result, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/updategloballadder.php",
              WebQuery().Text("white", white).Text("black", black).Text("result", result).Str(),
              std::move(cb));
}

int WebClient::UpdateLadder(int ladderId, std::string_view white, std::string_view black,
                            std::string_view result, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/updateladder.php",
              WebQuery()
                  .Int("ladderId", ladderId)
                  .Text("white", white)
                  .Text("black", black)
                  .Text("result", result)
                  .Str(),
              std::move(cb));
}

// Sent as a POST, like JoinTournament, which keeps the tournament's password out of the request
// line. Raw adds a finished key and value without encoding it.
int WebClient::CreateTournament(std::string_view username, std::string_view tournament, int type,
                                int timeType, int minPerGame, int startTime, int minRating,
                                int maxRating, int numSlots, int nRequestedLobby,
                                std::string_view password, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/createtournament.php",
              WebQuery()
                  .Text("username", username)
                  .Text("tournament", tournament)
                  .Int("type", type)
                  .Int("timeType", timeType)
                  .Int("minPerGame", minPerGame)
                  .Int("startTime", startTime)
                  .Int("minRating", minRating)
                  .Int("maxRating", maxRating)
                  .Int("numSlots", numSlots)
                  .Int("nRequestedLobby", nRequestedLobby)
                  .Raw("patch=02")
                  .Text("password", password)
                  .Str(),
              std::move(cb), WebMethod::kPost);
}

int WebClient::JoinTournament(std::string_view username, int tournamentId,
                              std::string_view password, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/jointournament.php",
              WebQuery()
                  .Text("username", username)
                  .Int("tournamentId", tournamentId)
                  .Text("password", password)
                  .Str(),
              std::move(cb), WebMethod::kPost);
}

int WebClient::GetTournaments(std::string_view username, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/gettournaments.php",
              WebQuery().Text("username", username).Raw("patch=02").Str(), std::move(cb));
}

int WebClient::GetTournamentPlayers(std::string_view username, int tournamentId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/gettournamentplayers.php",
              WebQuery().Text("username", username).Int("tournamentId", tournamentId).Str(),
              std::move(cb));
}

int WebClient::GetTournamentSchedule(std::string_view username, int tournamentId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/gettournamentschedule.php",
              WebQuery().Text("username", username).Int("tournamentId", tournamentId).Str(),
              std::move(cb));
}

int WebClient::GetNextGame(std::string_view username, int tournamentId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/getnextgame.php",
              WebQuery().Text("username", username).Int("tournamentId", tournamentId).Str(),
              std::move(cb));
}

namespace {

// Shared by the start and the result of a tournament game, so that both send the same fields in
// the same order.
std::string TournamentGameQuery(std::string_view username, int tournamentId, int round,
                                std::string_view white, std::string_view black, int result) {
  return WebQuery()
      .Text("username", username)
      .Int("tournamentId", tournamentId)
      .Int("round", round)
      .Text("white", white)
      .Text("black", black)
      .Int("result", result)
      .Str();
}

}  // namespace

int WebClient::SendTournamentResult(std::string_view username, int tournamentId, int round,
                                    std::string_view white, std::string_view black, int result,
                                    Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/sendtournamentresult.php",
              TournamentGameQuery(username, tournamentId, round, white, black, result),
              std::move(cb));
}

int WebClient::SendTournamentGameStart(std::string_view username, int tournamentId, int round,
                                       std::string_view white, std::string_view black, int result,
                                       Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/sendtournamentgamestart.php",
              TournamentGameQuery(username, tournamentId, round, white, black, result),
              std::move(cb));
}

int WebClient::GetNews(std::string_view username, int lastRequestTime, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/news/getnews.php",
              WebQuery().Text("username", username).Int("lastRequestTime", lastRequestTime).Str(),
              std::move(cb));
}

// Can be called without a login, and its last argument marks it anyRoom, so the gates do not hold
// its answer back.
int WebClient::GetOfflineNews(int lastRequestTime, Callback cb) {
  return Send("requests/news/getofflinenews.php",
              WebQuery().Int("lastRequestTime", lastRequestTime).Str(), std::move(cb),
              WebMethod::kGet, true);
}

namespace {

// Gives the simul news requests the id of the active session, or 0 when the program has set no
// hook for it.
std::int32_t SessionId(const WebClientHooks& hooks) {
  return hooks.activeSessionId ? hooks.activeSessionId() : 0;
}

}  // namespace

int WebClient::CreateSimulNews(std::string_view username, int nPlayers, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/news/createsimulnews.php",
              WebQuery()
                  .Text("username", username)
                  .Int("nPlayers", nPlayers)
                  .Int("simid", SessionId(hooks_))
                  .Str(),
              std::move(cb));
}

int WebClient::CancelSimulNews(std::string_view username, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/news/cancelsimulnews.php",
              WebQuery().Text("username", username).Int("simid", SessionId(hooks_)).Str(),
              std::move(cb));
}

int WebClient::StartSimulNews(std::string_view username, int nPlayers, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/news/startsimulnews.php",
              WebQuery()
                  .Text("username", username)
                  .Int("nPlayers", nPlayers)
                  .Int("simid", SessionId(hooks_))
                  .Str(),
              std::move(cb));
}

int WebClient::EndSimulNews(std::string_view username, int w, int d, int l, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/news/endsimulnews.php",
              WebQuery()
                  .Text("username", username)
                  .Int("simid", SessionId(hooks_))
                  .Int("w", w)
                  .Int("d", d)
                  .Int("l", l)
                  .Str(),
              std::move(cb));
}

// Flattens the four rating blocks of a record into one query: first the four ratings, then the
// counts of each block.
int WebClient::SendPlayerUpdate(std::string_view username, const PlayerInfoRecord& record,
                                Callback cb) {
  if (!LoggedIn()) return kRefused;
  WebQuery query;
  query.Text("username", username);
  // Each key belongs to the entry with the same index, from "bur" for entries[0] to "varr" for
  // entries[3], so the two orders must change together.
  static constexpr const char* kRatingKeys[] = {"bur", "blr", "str", "varr"};
  for (int block = 0; block < 4; ++block)
    query.Int(kRatingKeys[block], record.entries[static_cast<std::size_t>(block)].rating);
  // Bullet, blitz and standard: won, lost, drawn, each with White then Black.
  static constexpr const char* kCountPrefixes[] = {"bu", "bl", "st"};
  // Stops at three because the fourth entry, the variants, uses other key names and another order
  // and is written after the loop.
  for (int block = 0; block < 3; ++block) {
    const RatingEntry& e = record.entries[static_cast<std::size_t>(block)];
    const std::string p = kCountPrefixes[block];
    // The prefix makes the keys: block 0 gives "buww" and "buwb" for wins, "bulw" and "bulb" for
    // losses, "budw" and "budb" for draws.
    query.Int(p + "ww", e.winsWhite)
        .Int(p + "wb", e.winsBlack)
        .Int(p + "lw", e.lossesWhite)
        .Int(p + "lb", e.lossesBlack)
        .Int(p + "dw", e.drawsWhite)
        .Int(p + "db", e.drawsBlack);
  }
  // The variants' counts go in their own order: won, drawn, lost.
  const RatingEntry& v = record.entries[3];
  query.Int("VaRWW", v.winsWhite)
      .Int("VaRWB", v.winsBlack)
      .Int("VaRDW", v.drawsWhite)
      .Int("VaRDB", v.drawsBlack)
      .Int("VaRLW", v.lossesWhite)
      .Int("VaRLB", v.lossesBlack);
  return Send("requests/playerupdate.php", query.Str(), std::move(cb));
}

int WebClient::CreateClan(std::string_view username, std::string_view name, std::string_view desc,
                          Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/clans/createclan.php",
              WebQuery().Text("username", username).Text("name", name).Text("desc", desc).Str(),
              std::move(cb));
}

int WebClient::GetClans(std::string_view username, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/clans/getclans.php", WebQuery().Text("username", username).Str(),
              std::move(cb));
}

int WebClient::GetClanInfo(std::string_view username, int clanId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/clans/getclaninfo.php",
              WebQuery().Text("username", username).Int("clanId", clanId).Str(), std::move(cb));
}

int WebClient::JoinClan(std::string_view username, int clanId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/clans/joinclan.php",
              WebQuery().Text("username", username).Int("clanId", clanId).Str(), std::move(cb));
}

int WebClient::LeaveClan(std::string_view username, int clanId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/clans/leaveclan.php",
              WebQuery().Text("username", username).Int("clanId", clanId).Str(), std::move(cb));
}

int WebClient::ModifyClan(std::string_view username, int clanId, std::string_view desc,
                          Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/clans/modifyclan.php",
              WebQuery().Text("username", username).Text("desc", desc).Int("clanId", clanId).Str(),
              std::move(cb));
}

int WebClient::ChangeManager(std::string_view username, int clanId, std::string_view newManager,
                             Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send(
      "requests/clans/changemanager.php",
      WebQuery().Text("username", username).Text("newman", newManager).Int("clanId", clanId).Str(),
      std::move(cb));
}

int WebClient::BanishPlayer(std::string_view username, int clanId, std::string_view banished,
                            Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send(
      "requests/clans/banishplayer.php",
      WebQuery().Text("username", username).Text("banished", banished).Int("clanId", clanId).Str(),
      std::move(cb));
}

int WebClient::InviteToClan(std::string_view username, int clanId, std::string_view invited,
                            Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send(
      "requests/clans/inviteclan.php",
      WebQuery().Text("username", username).Text("invited", invited).Int("clanId", clanId).Str(),
      std::move(cb));
}

int WebClient::GetPgn(std::string_view username, int gameId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/getpgn.php",
              WebQuery().Text("username", username).Int("gameid", gameId).Str(), std::move(cb));
}

int WebClient::StoreGamePoints(std::string_view username, std::string_view white, int wr,
                               std::string_view black, int br, int result, int bRated, int bSimul,
                               Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/storegamepoints.php",
              WebQuery()
                  .Text("username", username)
                  .Text("white", white)
                  .Int("wr", wr)
                  .Text("black", black)
                  .Int("br", br)
                  .Int("result", result)
                  .Int("bRated", bRated)
                  .Int("bSimul", bSimul)
                  .Str(),
              std::move(cb));
}

// Differs from the other builders when there is no login: the callback is called at once, inside
// this call, with -1 and an empty text. Callers must be ready for it to run before the function
// returns.
int WebClient::SendMessage(std::string_view username, std::string_view to, std::string_view message,
                           Callback cb) {
  if (!LoggedIn()) {
    if (cb) cb(kRefused, std::string());
    return kRefused;
  }
  return Send("requests/pm/sendmessage.php",
              WebQuery().Text("username", username).Text("to", to).Text("message", message).Str(),
              std::move(cb));
}

int WebClient::GetMessages(std::string_view username, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/pm/getmessages.php", WebQuery().Text("username", username).Str(),
              std::move(cb));
}

int WebClient::DeleteMessage(std::string_view username, int messageId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/pm/deletemessage.php",
              WebQuery().Text("username", username).Int("mId", messageId).Str(), std::move(cb));
}

// The script's prefix makes Send mark this request as in-order, together with the moves and the
// end. Only one such request runs at a time, across all live games of this client.
int WebClient::SendLiveGameStart(std::string_view username, std::string_view white,
                                 std::string_view black, std::uint32_t uniqueId,
                                 std::string_view sessionInfo, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/livegames/sendstart.php",
              WebQuery()
                  .Text("username", username)
                  .Text("white", white)
                  .Text("black", black)
                  .UInt("uniqueId", uniqueId)
                  .Text("sessionInfo", sessionInfo)
                  .Str(),
              std::move(cb));
}

int WebClient::SendLiveGameEnd(std::string_view username, std::uint32_t uniqueId,
                               std::uint32_t reason, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/livegames/sendend.php",
              WebQuery()
                  .Text("username", username)
                  .UInt("uniqueId", uniqueId)
                  .UInt("dwReason", reason)
                  .Str(),
              std::move(cb));
}

// Relies on the in-order rule: with several workers, two quick moves could otherwise overtake each
// other on separate connections.
int WebClient::SendLiveMove(std::string_view username, std::uint32_t uniqueId, std::uint8_t fromSq,
                            std::uint8_t toSq, std::uint32_t timeMs, std::uint16_t flags,
                            std::string_view fen, int moveNumber, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/livegames/sendmove.php",
              WebQuery()
                  .Text("username", username)
                  .UInt("uniqueId", uniqueId)
                  .Int("fromSq", fromSq)
                  .Int("toSq", toSq)
                  .UInt("dmMs", timeMs)
                  .UInt("wFlag", flags)
                  .Text("fBoard", fen)
                  .Int("moveNumber", moveNumber)
                  .Str(),
              std::move(cb));
}

int WebClient::SearchUser(std::string_view name, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/correspondance/searchuser.php",
              WebQuery().Raw(VerificationQuery()).Text("name", name).Str(), std::move(cb));
}

int WebClient::GetNumPages(std::string_view table, std::string_view player, int hits, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/correspondance/getnumpages.php",
              WebQuery()
                  .Raw(VerificationQuery())
                  .Text("table", table)
                  .Text("player", player)
                  .Int("hits", hits)
                  .Str(),
              std::move(cb));
}

int WebClient::GetPlayers(int index, int hits, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/correspondance/getplayers.php",
              WebQuery().Raw(VerificationQuery()).Int("index", index).Int("hits", hits).Str(),
              std::move(cb));
}

// Does not ask LoggedIn, so the end of a correspondence game is sent in any connection state.
int WebClient::SignalEnd(std::string_view player, int gid, int event, Callback cb) {
  return Send("requests/correspondance/signalend.php",
              WebQuery()
                  .Raw(VerificationQuery())
                  .Text("player", player)
                  .Int("gid", gid)
                  .Int("event", event)
                  .Str(),
              std::move(cb));
}

int WebClient::SubmitMove(std::string_view player, int gid, std::string_view move, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/correspondance/submitmove.php",
              WebQuery()
                  .Raw(VerificationQuery())
                  .Text("player", player)
                  .Int("gid", gid)
                  .Text("move", move)
                  .Str(),
              std::move(cb));
}

// Always sends "private=0"; AddPrivateCorrespondenceGame names an opponent and passes the flag
// from its caller.
int WebClient::AddCorrespondenceGame(std::string_view username, int colour, int gameMode, int tpm,
                                     int tb, int min, int max, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/correspondance/addcorrespondancegame.php",
              WebQuery()
                  .Raw(VerificationQuery())
                  .Text("username", username)
                  .Int("gamemode", gameMode)
                  .Int("color", colour)
                  .Int("min", min)
                  .Int("max", max)
                  .Int("tpm", tpm)
                  .Int("tb", tb)
                  .Raw("private=0")
                  .Str(),
              std::move(cb));
}

int WebClient::AddPrivateCorrespondenceGame(std::string_view username, std::string_view opponent,
                                            int colour, int gameMode, int tpm, int tb, int min,
                                            int max, int isPrivate, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/correspondance/addccprivategame.php",
              WebQuery()
                  .Raw(VerificationQuery())
                  .Text("username", username)
                  .Text("oppname", opponent)
                  .Int("gamemode", gameMode)
                  .Int("color", colour)
                  .Int("min", min)
                  .Int("max", max)
                  .Int("tpm", tpm)
                  .Int("tb", tb)
                  .Int("private", isPrivate)
                  .Str(),
              std::move(cb));
}

// Pages count from 1 for the caller and from 0 in the query, so page 1 is sent as index 0. Past
// the login check the function returns 0 whatever Send returned, and the serial is seen only by
// the callback.
int WebClient::GetCcGames(int page, int hits, std::string_view player, std::string_view sortColumn,
                          std::string_view sortOrder, Callback cb) {
  if (!LoggedIn()) return kRefused;
  Send("requests/correspondance/getccgames.php",
       WebQuery()
           .Raw(VerificationQuery())
           .Int("index", page - 1)
           .Int("hits", hits)
           .Text("player", player)
           .Text("sortcolumn", sortColumn)
           .Text("sortorder", sortOrder)
           .Str(),
       std::move(cb));
  return 0;
}

// Like GetCcGames it returns 0 and not the serial, so a caller who needs to match the answer must
// do so through the callback.
int WebClient::GetMovesString(int gid, Callback cb) {
  if (!LoggedIn()) return kRefused;
  Send("requests/correspondance/getmovesstring.php", WebQuery().Int("gid", gid).Str(),
       std::move(cb));
  return 0;
}

// Uses the same page numbering as GetCcGames, but returns the serial.
int WebClient::GetCcChallenges(int page, int hits, std::string_view player,
                               std::string_view sortColumn, std::string_view sortOrder,
                               Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/correspondance/getccchallanges.php",
              WebQuery()
                  .Int("index", page - 1)
                  .Int("hits", hits)
                  .Text("player", player)
                  .Text("sortcolumn", sortColumn)
                  .Text("sortorder", sortOrder)
                  .Str(),
              std::move(cb));
}

int WebClient::JoinGame(std::string_view username, int q, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/correspondance/joingame.php",
              WebQuery().Int("q", q).Text("username", username).Str(), std::move(cb));
}

int WebClient::GetPlayerProfile(int playerId, Callback cb) {
  if (!LoggedIn()) return kRefused;
  return Send("requests/correspondance/getplayerprofile.php",
              WebQuery().Int("playerId", playerId).Str(), std::move(cb));
}

// Built at the first call, which the language makes safe against several threads calling at once.
// Its destructor runs at program exit and waits for the workers.
WebClient& TheWebClient() {
  static WebClient client;
  return client;
}

// Meant to be called again and again; it asks for a web login at most once for each time the
// service is logged in. Losing the service login clears asked_, so the next one may ask again.
void WebLoginKeeper::Step(WebClient& client, bool serviceLoggedIn, std::string_view name,
                          std::string_view password) {
  if (!serviceLoggedIn) {
    asked_ = false;
    return;
  }
  // Missing credentials do not set asked_, so a later step can still log in once they are there.
  if (asked_ || name.empty() || password.empty()) return;
  // A token acts for the account it was issued to, not for another user.
  if (client.HasSessionToken() && name == tokenName_) return;
  // Set before the answer is known and not cleared on failure, so a wrong password is not sent
  // again at every step.
  asked_ = true;
  tokenName_ = name;
  client.Login(name, password);
}

}  // namespace qv
