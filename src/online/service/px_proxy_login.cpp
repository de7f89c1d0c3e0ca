/*
 * Carries a connection through two log-ins, first at the proxy and then at the wait module it
 * names, driven by repeated calls of Pump. Login sends the first request; each answer read by Pump
 * goes through OnAnswer, which sends the next request, reconnects or falls back to idle. state_
 * tells how far this has come and decides when held module messages may leave. A caller therefore
 * calls Login once, then Pump until it returns false.
 */
#include "online/service/px_proxy_login.h"

namespace qv {
namespace {

constexpr int kProxyLogLevel = 5;
constexpr int kProxyKeepAlive = 30;
constexpr unsigned kProxyIdleLimit = 105;

// The sub-id of a lobby message: element 0, else element 0 of element 1.
bool LobbySubId(const PxList& body, std::int32_t& sub) {
  // Both [7, ...] and [x, [7, ...]] give 7, provided x does not read as an integer.
  if (body.GetInt(0, sub)) return true;
  const PxList* outer = body.GetList(1);
  return outer && outer->GetInt(0, sub);
}

}  // namespace

void PxLog::LogText(int level, const std::string& who, const std::string& name,
                    const std::string& tag, const std::string& text) {
  // A threshold of 5 lets level 5 through, a threshold of 6 does not.
  if (level < threshold_) return;
  std::fprintf(out_, "%s",
               ("[" + tag + "] [" + (who.empty() ? name : who) + "] [" + text + "]\n").c_str());
}

void PxLog::LogMessage(int level, const std::string& who, const std::string& name,
                       const std::string& tag, const PxWireMessage& message) {
  if (level < threshold_) return;
  // With no ids added, this filter passes every id.
  if (!ids_.empty() && ids_.count(message.Id()) == 0) return;
  // A lobby message must pass twice: its own id and its sub-id both have to be in the set. With
  // the lobby id and 7 added, sub-id 7 is written and sub-id 8 is not. One without a readable
  // sub-id is skipped even when no filter is set.
  if (message.Kind() == kPxListKind && message.Id() == kPxLobbyMessage) {
    std::int32_t sub = 0;
    if (!LobbySubId(static_cast<const PxListMessage&>(message).Body(), sub)) return;
    if (!ids_.empty() && ids_.count(sub) == 0) return;
  }
  std::string dump;
  message.DumpTo(dump);
  std::fprintf(out_, "%s", ("[" + tag + "] [" + (who.empty() ? name : who) + "] " + dump).c_str());
}

// Opens no connection yet. The listener and the log are borrowed, so they must outlive this
// object; either may be null.
PxProxyLogin::PxProxyLogin(const std::string& proxyHost, std::uint16_t proxyPort,
                           PxProxyListener* listener, PxLog* log, std::uint16_t user)
    : PxMessageConnection(kPxWithStream, kProxyKeepAlive, 8, 11, kProxyIdleLimit, 0, 0),
      proxyHost_(proxyHost),
      proxyPort_(proxyPort),
      listener_(listener),
      log_(log),
      user_(user) {}

void PxProxyLogin::Log(const std::string& text) {
  if (log_) log_->LogText(kProxyLogLevel, "", "PROXY", "", text);
}

// Held module messages stay queued and can go out after a later log-in.
void PxProxyLogin::Disconnect() {
  PxMessageConnection::Disconnect();
  state_ = kIdle;
}

// True means that the connection stands and LOGIN was handed to Send; whether the proxy accepts it
// is learned later, in Pump.
bool PxProxyLogin::Login(const std::string& userName, const std::string& gameKey) {
  if (!Connect(proxyHost_, proxyPort_, 0)) {
    Log("Connection to proxy @ " + proxyHost_ + ":" + std::to_string(proxyPort_) + " failed");
    return false;
  }
  PxList body;
  body.AddStdString(userName);
  body.AddStdString(gameKey);
  Send(kPxLogin, 8, 11, body);
  state_ = kLoggingIn;
  return true;
}

// Sends nothing itself: Pump does that once the log-in is complete. Numbers start at 1 and rise by
// one per call, and the returned one also travels as element 1 of the message.
int PxProxyLogin::QueueModuleMessage(std::int16_t subId, const PxList& list) {
  const int number = nextRequest_++;
  Held entry{kPxModuleMessage, PxList()};
  entry.body.AddInt(subId);
  entry.body.AddInt(number);
  entry.body.AddList(list);
  held_.push_back(std::move(entry));
  return number;
}

void PxProxyLogin::OnJoinWaitModule(int id, const PxList& answer) {
  // The listener hears the answer before its fields are checked. The answer belongs to the message
  // that Pump still holds, so it stays valid across the disconnect below.
  if (listener_) listener_->OnJoinWaitModuleAnswer(user_, id, answer);
  // The base version is called so that state_ does not drop to idle in the middle of the move.
  PxMessageConnection::Disconnect();
  // Each buffer has one byte more than the longest text, for the terminating zero.
  char login[kPxWaitLoginLength + 1] = {};
  char host[kPxWaitHostLength + 1] = {};
  std::int16_t port = 0;
  // Texts longer than the fields are refused, not cut: a cut host or login
  // would reach another module.
  if (!answer.GetTextN(0, login, sizeof login) || !answer.GetTextN(1, host, sizeof host) ||
      !answer.GetShort(2, port)) {
    state_ = kIdle;
    return;
  }
  // The port travels as a signed 16-bit number, so 50000 arrives as -15536 and the cast restores
  // it.
  const auto portNumber = static_cast<std::uint16_t>(port);
  if (Connect(host, portNumber, 0)) {
    state_ = kLoggingIn;
    Log("Connected to wait module... Logging in...");
    PxList body;
    body.AddString(login);
    Send(kPxLoginWaitModule, 8, 11, body);
  } else {
    Log(std::string("Connection to proxy wait @ ") + host + ":" + std::to_string(portNumber) +
        " failed");
    state_ = kIdle;
  }
}

// Chooses by the request that was answered, not by the id of the reply. The error number is used
// for the log and stays 0 when the answer carries none.
void PxProxyLogin::OnAnswer(int id, int answeredId, const PxList& answer) {
  std::int32_t error = 0;
  if (id == kPxFail) answer.GetInt(0, error);
  switch (answeredId) {
    case kPxLogin:
      if (id == kPxFail) {
        Log("PXFAIL when receiving LOGIN (" + std::to_string(error) + ")");
        // Disconnects before telling the listener, so a Login started from the callback is not
        // undone afterwards.
        Disconnect();
        if (listener_) listener_->OnLoginAnswer(user_, id, answer);
        return;
      }
      if (listener_) listener_->OnLoginAnswer(user_, id, answer);
      Send(kPxJoinWaitModule, 8, 11, PxList());
      return;
    case kPxJoinWaitModule:
      if (id == kPxFail) {
        Log("PXFAIL when receiving JOINWAITMODULE (" + std::to_string(error) + ")");
        Disconnect();
        if (listener_) listener_->OnJoinWaitModuleAnswer(user_, id, answer);
        return;
      }
      OnJoinWaitModule(id, answer);
      return;
    case kPxLoginWaitModule:
      if (id == kPxFail) Disconnect();
      // During this callback State() still answers kLoggingIn on success; the held messages leave
      // with the next Pump.
      if (listener_) listener_->OnLoginWaitModuleAnswer(user_, id, answer);
      if (id == kPxSuccess) state_ = kLoggedIn;
      return;
    default:
      return;
  }
}

// False means idle on entry or a failed Poll. A log-in refused during this call still gives true,
// and the next call gives false.
bool PxProxyLogin::Pump(int budgetMs) {
  Lap();
  if (state_ == kIdle) return false;
  for (auto it = held_.begin(); it != held_.end();) {
    if (state_ == kLoggedIn || it->id != kPxModuleMessage) {
      Send(it->id, 8, 11, it->body);
      it = held_.erase(it);
    } else {
      ++it;
    }
  }
  if (!Poll()) {
    Disconnect();
    return false;
  }
  int spent = 0;
  while (state_ != kIdle) {
    auto message = NextReceived();
    if (!message) break;
    if (log_) log_->LogMessage(kProxyLogLevel, "", "PROXY", "RCV", *message);
    if (message->Kind() != kPxRelayKind) {
      PxList& body = static_cast<PxListMessage&>(*message).Body();
      const int id = message->Id();
      const PxBinary* answered = body.GetBinaryValue(0);
      const PxList* answer = body.GetList(1);
      // An answer is [one-byte binary with the answered id, list]; other shapes with these ids are
      // passed over.
      if ((id == kPxSuccess || id == kPxFail) && answered && answered->Bytes().size() == 1 &&
          answer) {
        OnAnswer(id, answered->Bytes()[0], *answer);
      } else if (id == kPxModuleMessage) {
        std::int16_t sub = 0;
        std::int32_t value = 0;
        std::unique_ptr<PxList> list;
        // TakeList hands the list over from the body, so the listener becomes its owner.
        if (body.GetShort(0, sub) && body.GetInt(1, value) && body.TakeList(2, list) && listener_)
          listener_->OnModuleMessage(user_, sub, value, std::move(list));
      }
    }
    spent += Lap();
    // Checked after the work, so even a budget of 0 handles one waiting message.
    if (spent > budgetMs) break;
  }
  return true;
}

}  // namespace qv
