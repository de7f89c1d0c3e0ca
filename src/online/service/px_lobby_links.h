// The lobby client's links to the lobby servers. The router names the lobby
// server that holds a group or room; PxLobbyLinks keeps one link per server
// id: it asks the router for the server's address (LOBBY_MSG [3, [server]]),
// connects, logs in with LOBBYSERVERLOGIN (210), holds requests until the
// log-in is answered, relays them as LOBBY_MSG [kind, fields], and closes
// links that carry nothing. What it cannot deliver it answers itself: the
// locally made records of the incoming list reach the lobby client like the
// servers' own messages.
//
//   [39, [kind, [reason, target]]]  a request failed here (reasons below)
//   [55, [id, server]]              a group or room went with its link
//   [18, [server]]                  a logged-in link closed
//   [43, [server]]                  the last link is gone
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_message.h"

namespace qv {

inline constexpr std::uint8_t kPxLobbyServerLogin = 210;

// Codes of the lobby messages the link table makes or sends itself.
enum PxLobbyLinkCode {
  kPxLobbyLinkRequest = 3,
  kPxLobbyLinkClosed = 18,
  kPxLobbyLocalFailure = 39,
  kPxLobbyAllGone = 43,
  kPxLobbyItemGone = 55,
};

// Failure reasons of the locally made answers.
enum PxLobbyLinkFailure {
  kPxLobbyNoConnection = 16,
  kPxLobbyLoginNotSent = 17,
  kPxLobbyNoLink = 19,
};

// Seconds a logged-in link with nothing on it stays up, and seconds without
// any link after which the table lets the lobby go.
inline constexpr int kPxLobbyLinkIdleSeconds = 30;
inline constexpr int kPxLobbyEmptySeconds = 5;

// One lobby server's connection as the table sees it.
class PxLobbyChannel {
 public:
  virtual ~PxLobbyChannel() = default;
  virtual bool Send(std::uint8_t id, const PxList& body) = 0;
  virtual bool IsOpen() const = 0;
  // The next message received, stamped with the server id; none when idle.
  virtual std::unique_ptr<PxMessage> Receive() = 0;
};

// Opens the connection to a lobby server; none when it cannot.
using PxLobbyConnector = std::function<std::unique_ptr<PxLobbyChannel>(
    const std::string& host, std::uint16_t port, std::int32_t serverId)>;
// Sends a LOBBY_MSG body through the router link.
using PxRouterSender = std::function<bool(const PxList& body)>;
using PxLinkClock = std::function<long long()>;

// The connector the library uses: a secured stream connection with a
// keep-alive every 30 seconds (join requests carry room passwords).
PxLobbyConnector PxStreamLobbyConnector();

class PxLobbyLinks {
 public:
  PxLobbyLinks(PxRouterSender router, PxLobbyConnector connector, PxLinkClock clock);

  // The player's name and the two log-in texts every link logs in with.
  void SetLogin(const std::string& player, const std::string& text1, const std::string& text2);

  bool AddLink(std::int32_t server, const std::string& name, std::uint16_t port);
  bool SetLinkAddress(std::int32_t server, const std::string& name, std::uint16_t port, bool flag,
                      std::int32_t value);
  void NoteId(std::int32_t id, std::int32_t server);
  void ForgetId(std::int32_t id, std::int32_t server);
  bool SendRequest(std::int32_t target, std::int32_t server, std::int32_t kind, std::uint8_t value,
                   const PxList& fields);
  bool SendToAll(std::int32_t kind, const PxList& fields);
  void LinkUp(std::int32_t server);
  void FailPending(std::int32_t server, std::int32_t reason);
  void CloseLink(std::int32_t server);
  void CloseAll();
  // Closes ended and idle links; false once the table has had no link and
  // nothing to deliver for more than kPxLobbyEmptySeconds.
  bool Poll();
  void DropIncoming(std::int32_t server);
  void DropIncoming(std::int32_t server, std::int32_t target);

  // The oldest locally made record, else the next message of a link.
  std::unique_ptr<PxMessage> Receive();
  bool HasIncoming() const { return !incoming_.empty(); }
  int LinkCount() const { return static_cast<int>(links_.size()); }
  // 0 closed, 1 asked for, 2 logged in; -1 when there is no link.
  int LinkState(std::int32_t server) const;
  std::vector<std::int32_t> KnownIds(std::int32_t server) const;
  int PendingCount() const { return static_cast<int>(outgoing_.size()); }
  bool Changed() const { return changed_; }
  void ClearChanged() { changed_ = false; }

 private:
  struct Record {
    std::int32_t server = 0;
    std::int32_t target = 0;
    std::uint8_t value = 0;
    PxList body;
  };
  struct Link {
    std::string name;
    std::uint16_t port = 0;
    std::uint8_t state = 0;
    std::vector<std::int32_t> ids;
    long long idleSince = 0;
    // Closed for idleness; the record goes at the next Poll.
    bool ended = false;
    std::unique_ptr<PxLobbyChannel> channel;
  };
  Link& Ensure(std::int32_t server);
  void Post(std::int32_t server, std::int32_t target, std::int32_t code, const PxList& fields);
  void PostFailure(std::int32_t server, std::int32_t target, std::int32_t kind,
                   std::int32_t reason);

  PxRouterSender router_;
  PxLobbyConnector connector_;
  PxLinkClock clock_;
  std::map<std::int32_t, Link> links_;
  std::list<Record> outgoing_;
  std::list<Record> incoming_;
  std::string player_;
  std::string text1_;
  std::string text2_;
  bool changed_ = false;
  long long emptySince_ = 0;
};

// [code, [fields...]]: the shape of every lobby request and event.
PxList PxLobbyBody(std::int32_t code, const PxList& fields);

}  // namespace qv
