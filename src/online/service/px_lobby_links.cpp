/*
 * Carries lobby requests over one connection per server and makes local answers when one fails.
 * SendRequest sends at once on a logged-in link; otherwise it queues the request in outgoing_ and
 * moves a link from state 0 to 1 by asking the router. SetLinkAddress then connects and logs in,
 * and LinkUp sets state 2 and sends the queue. FailPending and CloseLink turn lost requests and
 * links into records in incoming_, which Receive hands out before network messages. Poll must be
 * called repeatedly, since it is what notices closed and idle links.
 */
#include "online/service/px_lobby_links.h"

#include <algorithm>

#include "online/service/px_frame.h"

namespace qv {
namespace {

// Marks a countdown that has not started. It is negative so that a clock reading of 0 still counts
// as a start time.
constexpr long long kNotRunning = -1;
constexpr int kLobbyKeepAlive = 30;

class StreamLobbyChannel : public PxLobbyChannel {
 public:
  bool Open(const std::string& host, std::uint16_t port, std::int32_t server) {
    return client_.Connect(host, port, kLobbyKeepAlive, server, 0) && client_.StartSecureSession();
  }
  bool Send(std::uint8_t id, const PxList& body) override {
    return client_.SendSecure(id, 0, body);
  }
  bool IsOpen() const override { return client_.IsConnected(); }
  std::unique_ptr<PxMessage> Receive() override { return client_.Receive(); }

 private:
  PxModuleClient client_;
};

}  // namespace

PxList PxLobbyBody(std::int32_t code, const PxList& fields) {
  PxList body;
  body.AddInt(code);
  body.AddList(fields);
  return body;
}

PxLobbyConnector PxStreamLobbyConnector() {
  // The return type is spelled out because the two return statements have different types, which a
  // lambda cannot deduce.
  return [](const std::string& host, std::uint16_t port,
            std::int32_t server) -> std::unique_ptr<PxLobbyChannel> {
    auto channel = std::make_unique<StreamLobbyChannel>();
    if (!channel->Open(host, port, server)) return nullptr;
    return channel;
  };
}

PxLobbyLinks::PxLobbyLinks(PxRouterSender router, PxLobbyConnector connector, PxLinkClock clock)
    : router_(std::move(router)),
      connector_(std::move(connector)),
      clock_(std::move(clock)),
      emptySince_(kNotRunning) {}

void PxLobbyLinks::SetLogin(const std::string& player, const std::string& text1,
                            const std::string& text2) {
  player_ = player.substr(0, 16);
  text1_ = text1.substr(0, 128);
  text2_ = text2.substr(0, 128);
}

PxLobbyLinks::Link& PxLobbyLinks::Ensure(std::int32_t server) {
  auto found = links_.find(server);
  if (found != links_.end()) return found->second;
  Link& link = links_[server];
  // The struct default of 0 would read as a countdown begun at time 0.
  link.idleSince = kNotRunning;
  return link;
}

bool PxLobbyLinks::AddLink(std::int32_t server, const std::string& name, std::uint16_t port) {
  if (links_.count(server)) return false;
  Link& link = Ensure(server);
  link.name = name.substr(0, 128);
  link.port = port;
  return true;
}

// Stores the address whatever the link's state, but connects only from state 1 without a channel,
// so a repeated address answer opens no second connection. True means the log-in was sent; the
// state stays 1 until LinkUp.
bool PxLobbyLinks::SetLinkAddress(std::int32_t server, const std::string& name, std::uint16_t port,
                                  bool flag, std::int32_t value) {
  Link& link = Ensure(server);
  link.name = name.substr(0, 128);
  link.port = port;
  if (link.state != 1 || link.channel) return false;
  link.channel = connector_ ? connector_(link.name, link.port, server) : nullptr;
  if (!link.channel) {
    // Back in state 0, the next SendRequest asks the router again.
    link.state = 0;
    FailPending(server, kPxLobbyNoConnection);
    return false;
  }
  PxList login;
  login.AddStdString(player_);
  login.AddInt(flag ? 1 : 0);
  login.AddStdString(text1_);
  login.AddStdString(text2_);
  // Only the low 16 bits go out: 0x12345 is sent as 0x2345.
  login.AddInt(value & 0xFFFF);
  if (!link.channel->Send(kPxLobbyServerLogin, login)) {
    link.state = 0;
    // A leftover channel would make the state check above refuse the next attempt.
    link.channel.reset();
    FailPending(server, kPxLobbyLoginNotSent);
    return false;
  }
  return true;
}

void PxLobbyLinks::NoteId(std::int32_t id, std::int32_t server) {
  Link& link = Ensure(server);
  if (std::find(link.ids.begin(), link.ids.end(), id) == link.ids.end()) link.ids.push_back(id);
}

void PxLobbyLinks::ForgetId(std::int32_t id, std::int32_t server) {
  auto found = links_.find(server);
  if (found == links_.end()) return;
  auto& ids = found->second.ids;
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

void PxLobbyLinks::Post(std::int32_t server, std::int32_t target, std::int32_t code,
                        const PxList& fields) {
  Record record;
  record.server = server;
  record.target = target;
  record.body = PxLobbyBody(code, fields);
  incoming_.push_back(std::move(record));
}

// Kind 14 for target 5 failing with reason 19 becomes [39, [14, [19, 5]]].
void PxLobbyLinks::PostFailure(std::int32_t server, std::int32_t target, std::int32_t kind,
                               std::int32_t reason) {
  PxList detail;
  detail.AddInt(reason);
  detail.AddInt(target);
  PxList answer;
  answer.AddInt(kind);
  answer.AddList(detail);
  Post(server, target, kPxLobbyLocalFailure, answer);
}

// True means sent, queued or answered by a local failure record, so the outcome shows only in what
// Receive later returns. An unknown server is not asked for: the link must already exist, for
// example through NoteId or AddLink.
bool PxLobbyLinks::SendRequest(std::int32_t target, std::int32_t server, std::int32_t kind,
                               std::uint8_t value, const PxList& fields) {
  auto found = links_.find(server);
  if (found == links_.end()) {
    DropIncoming(server);
    PostFailure(server, target, kind, kPxLobbyNoLink);
    return true;
  }
  Link& link = found->second;
  const PxList body = PxLobbyBody(kind, fields);
  // Requests wait for the log-in's answer; the server takes nothing before.
  if (link.state == 2 && link.channel && link.channel->IsOpen()) {
    // Use restarts the idle countdown; links with ids are passed over by Poll and need no restart.
    if (link.ids.empty()) link.idleSince = kNotRunning;
    return link.channel->Send(kPxLobbyMessage, body);
  }
  if (link.state == 0) {
    PxList ask;
    ask.AddInt(server);
    // State 1 keeps further requests from asking again. If the router send fails, state 0 stays
    // and the next request retries.
    if (router_ && router_(PxLobbyBody(kPxLobbyLinkRequest, ask))) link.state = 1;
  }
  Record record;
  record.server = server;
  record.target = target;
  record.value = value;
  record.body = body;
  outgoing_.push_back(std::move(record));
  return true;
}

// Links without an open channel are skipped and do not count as failure; the first failed send
// ends the loop, leaving higher server ids unsent.
bool PxLobbyLinks::SendToAll(std::int32_t kind, const PxList& fields) {
  const PxList body = PxLobbyBody(kind, fields);
  for (auto& entry : links_) {
    Link& link = entry.second;
    if (link.channel && link.channel->IsOpen() && !link.channel->Send(kPxLobbyMessage, body))
      return false;
  }
  return true;
}

void PxLobbyLinks::LinkUp(std::int32_t server) {
  auto found = links_.find(server);
  if (found == links_.end()) return;
  Link& link = found->second;
  link.state = 2;
  changed_ = true;
  for (auto it = outgoing_.begin(); it != outgoing_.end();) {
    if (it->server != server) {
      ++it;
      continue;
    }
    if (link.channel) link.channel->Send(kPxLobbyMessage, it->body);
    it = outgoing_.erase(it);
  }
}

void PxLobbyLinks::FailPending(std::int32_t server, std::int32_t reason) {
  for (auto it = outgoing_.begin(); it != outgoing_.end();) {
    if (it->server != server) {
      ++it;
      continue;
    }
    std::int32_t kind = 0;
    it->body.GetInt(0, kind);
    PostFailure(server, it->target, kind, reason);
    it = outgoing_.erase(it);
  }
}

// For a logged-in server 7 with ids 5 and 9 that is the last link, this posts [55, [5, 7]], [55,
// [9, 7]], [18, [7]] and [43, [7]], in that order.
void PxLobbyLinks::CloseLink(std::int32_t server) {
  auto found = links_.find(server);
  if (found == links_.end()) return;
  Link& link = found->second;
  for (std::int32_t id : link.ids) {
    PxList gone;
    gone.AddInt(id);
    gone.AddInt(server);
    Post(server, id, kPxLobbyItemGone, gone);
  }
  link.ids.clear();
  if (link.state == 2) {
    PxList closed;
    closed.AddInt(server);
    Post(server, 0, kPxLobbyLinkClosed, closed);
  }
  links_.erase(found);
  // Tested after the erase, or the closing link would still count.
  if (links_.empty()) {
    PxList last;
    last.AddInt(server);
    Post(server, 0, kPxLobbyAllGone, last);
  }
}

// Drops the links and both queues without posting any record, unlike CloseLink.
void PxLobbyLinks::CloseAll() {
  links_.clear();
  outgoing_.clear();
  incoming_.clear();
  emptySince_ = kNotRunning;
}

bool PxLobbyLinks::Poll() {
  // Collected first because CloseLink erases from links_, which would invalidate the loop's
  // iterator.
  std::vector<std::int32_t> ended;
  for (const auto& entry : links_) {
    const Link& link = entry.second;
    if ((link.channel && !link.channel->IsOpen()) || link.ended) ended.push_back(entry.first);
  }
  for (std::int32_t server : ended)
    CloseLink(server);
  const long long now = clock_ ? clock_() : 0;
  if (links_.empty() && incoming_.empty()) {
    // An empty table first seen at 100 still gives true at 105 and false at 106.
    if (emptySince_ == kNotRunning) emptySince_ = now;
    return now - emptySince_ <= kPxLobbyEmptySeconds;
  }
  emptySince_ = kNotRunning;
  for (auto& entry : links_) {
    Link& link = entry.second;
    if (link.state != 2 || !link.ids.empty()) continue;
    if (link.idleSince == kNotRunning) {
      link.idleSince = now;
    } else if (now - link.idleSince > kPxLobbyLinkIdleSeconds) {
      // State 0 makes CloseLink skip the link-closed record at the next Poll. With a countdown
      // begun at 200, this runs at 231, not at 230.
      link.state = 0;
      link.idleSince = kNotRunning;
      link.channel.reset();
      link.ended = true;
    }
  }
  return true;
}

void PxLobbyLinks::DropIncoming(std::int32_t server) {
  incoming_.remove_if([server](const Record& r) { return r.server == server; });
}

void PxLobbyLinks::DropIncoming(std::int32_t server, std::int32_t target) {
  incoming_.remove_if(
      [server, target](const Record& r) { return r.server == server && r.target == target; });
}

std::unique_ptr<PxMessage> PxLobbyLinks::Receive() {
  if (!incoming_.empty()) {
    Record record = std::move(incoming_.front());
    incoming_.pop_front();
    return std::make_unique<PxMessage>(kPxLobbyMessage, record.body, record.server);
  }
  for (auto& entry : links_) {
    Link& link = entry.second;
    if (!link.channel) continue;
    if (auto message = link.channel->Receive()) {
      // The handlers read the server from origin. Links are tried in ascending order of server id.
      message->origin = entry.first;
      return message;
    }
  }
  return nullptr;
}

int PxLobbyLinks::LinkState(std::int32_t server) const {
  auto found = links_.find(server);
  return found == links_.end() ? -1 : found->second.state;
}

std::vector<std::int32_t> PxLobbyLinks::KnownIds(std::int32_t server) const {
  auto found = links_.find(server);
  return found == links_.end() ? std::vector<std::int32_t>() : found->second.ids;
}

}  // namespace qv
