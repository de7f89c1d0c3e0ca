// Fakes of what the network front's core talks to: a game client that
// records what it is asked to send, a message route over it, and an
// observer that logs what it hears.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/game_client.h"
#include "online/front/net_menu_interface.h"
#include "online/front/network_message.h"

namespace qv::testing_front {

// One recorded send, used both for the game client's frames and for the route's lobby frames, so
// tests can compare them in the same way.
struct SentFrame {
  std::string call;  // the game-client or lobby operation
  // Stays 0xFFFF for calls that address the server or a group and not one player.
  std::uint16_t target = 0xFFFF;
  std::uint8_t op = 0;
  std::vector<std::uint8_t> bytes;
  bool datagram = false;
};

// Keeps two separate logs: plain operations go to calls through Note(), and sends go to sent
// through Record(). A send therefore doesn't appear in calls, and the order between the two logs
// is not kept. Nothing is transmitted and no events are raised.
class FakeGameClient final : public IGameClient {
 public:
  std::vector<SentFrame> sent;
  std::vector<std::string> calls;
  // Set this before the code under test connects; Connect() and ConnectEx() both return it, which
  // lets a test play a failed connection.
  std::int16_t connectResult = 0;

  std::int16_t Open() override { return Note("Open"); }
  void Close() override { Note("Close"); }
  std::int16_t Poll() override { return Note("Poll"); }
  void SetPublicAddress(const char*) override {}
  std::int16_t Connect(const char*, const CInetMuxAddr&, const char*, bool, const char*,
                       const std::uint8_t*, std::uint32_t, const char*, const char*) override {
    Note("Connect");
    return connectResult;
  }
  // Unlike Connect(), this keeps its arguments for inspection. The name, password and version must
  // not be null, because they are assigned to strings.
  std::int16_t ConnectEx(const char* name, const CInetMuxAddr& server, const char* password,
                         bool spectator, const char* version, const std::uint8_t*,
                         std::uint32_t userValue, const char*, const char*) override {
    Note("ConnectEx");
    lastServer = server.GetText();
    lastServerPort = server.GetRealPort();
    lastName = name;
    lastPassword = password;
    lastSpectator = spectator;
    lastVersion = version;
    lastUserValue = userValue;
    return connectResult;
  }
  void Disconnect() override { Note("Disconnect"); }
  // Answers 0 without an entry in calls, as do the other plain queries, so polling them doesn't
  // clutter the log.
  std::int16_t IsRegistered() override { return 0; }
  std::int16_t IsPlayerConnected(std::uint16_t) override { return 0; }
  void SetTimeout(int) override {}
  // Only stores the pointer and doesn't own it. The fake never calls it, so a test that wants an
  // event must call the listener itself.
  void SetListener(IGameClientListener* l) override { listener = l; }
  std::int16_t SendToServer(std::uint8_t op, const void* data, int length, bool datagram) override {
    return Record("SendToServer", 0xFFFF, op, data, length, datagram);
  }
  // The last flag is dropped here and in the group sends, so a test can't check it from the
  // record.
  std::int16_t SendToPlayer(std::uint16_t target, std::uint8_t op, const void* data, int length,
                            bool datagram, bool) override {
    return Record("SendToPlayer", target, op, data, length, datagram);
  }
  std::int16_t SendToOthers(std::uint8_t op, const void* data, int length, bool datagram,
                            bool) override {
    return Record("SendToOthers", 0xFFFF, op, data, length, datagram);
  }
  std::int16_t SendToAll(std::uint8_t op, const void* data, int length, bool datagram,
                         bool) override {
    return Record("SendToAll", 0xFFFF, op, data, length, datagram);
  }
  std::int16_t SendToOtherPlayers(std::uint8_t op, const void* data, int length, bool datagram,
                                  bool) override {
    return Record("SendToOtherPlayers", 0xFFFF, op, data, length, datagram);
  }
  std::int16_t SendToAllPlayers(std::uint8_t op, const void* data, int length, bool datagram,
                                bool) override {
    return Record("SendToAllPlayers", 0xFFFF, op, data, length, datagram);
  }
  std::int16_t SendToAllSpectators(std::uint8_t op, const void* data, int length, bool datagram,
                                   bool) override {
    return Record("SendToAllSpectators", 0xFFFF, op, data, length, datagram);
  }
  void StartTimeSync() override { Note("StartTimeSync"); }
  void StopTimeSync() override { Note("StopTimeSync"); }
  std::int16_t IsTimeSynced() override { return 0; }
  std::int16_t GetServerTime(std::uint32_t* out) override {
    // A null pointer is skipped and the call still returns 0.
    if (out != nullptr) *out = serverTime;
    return 0;
  }
  std::int16_t LockSession(bool locked) override {
    // The argument is part of the logged name, so Called("LockSession(1)") tells locking from
    // unlocking.
    return Note(locked ? "LockSession(1)" : "LockSession(0)");
  }
  std::int16_t SendSessionInfo(const char*) override { return Note("SendSessionInfo"); }
  std::int16_t Kick(std::uint16_t) override { return Note("Kick"); }
  std::int16_t SendPlayerData(const std::uint8_t* data256, const std::uint8_t*) override {
    // Reads exactly 256 bytes, so the caller must supply at least that many. A later call replaces
    // the data kept from an earlier one.
    playerData.assign(data256, data256 + 256);
    return Note("SendPlayerData");
  }
  std::int16_t StartGame() override { return Note("StartGame"); }
  std::int16_t StopGame() override { return Note("StopGame"); }
  std::int16_t SendGameResult(const GameResultRecord&) override { return Note("SendGameResult"); }

  // Compares whole names in calls. Sends are not found here: Called("SendToAll") stays false even
  // after one, so look in sent for those.
  bool Called(const std::string& name) const {
    for (const std::string& c : calls)
      if (c == name) return true;
    return false;
  }

  IGameClientListener* listener = nullptr;
  std::string lastName, lastPassword, lastVersion;
  std::string lastServer;  // the address connected to and its UDP port
  std::uint16_t lastServerPort = 0;
  bool lastSpectator = false;
  std::uint32_t lastUserValue = 0;
  std::uint32_t serverTime = 0;
  std::vector<std::uint8_t> playerData;

 private:
  // Returns 0 so that an override can log and answer in a single statement.
  std::int16_t Note(const std::string& name) {
    calls.push_back(name);
    return 0;
  }
  // Copies the payload, so the caller may reuse its buffer after the call. The length must not be
  // negative, as it sets the end of the copied range.
  std::int16_t Record(const char* call, std::uint16_t target, std::uint8_t op, const void* data,
                      int length, bool datagram) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    sent.push_back({call, target, op, std::vector<std::uint8_t>(p, p + length), datagram});
    return 0;
  }
};

class FakeRoute final : public IMessageRoute {
 public:
  // The defaults describe a running session with an open connection outside service mode. Tests
  // change these fields directly to take one condition away.
  bool running = true;
  bool connection = true;
  bool service = false;
  std::uint32_t clock = 5000;
  std::uint16_t master = 7;
  FakeGameClient client;
  std::vector<SentFrame> lobby;
  int chatSends = 0;

  bool SessionRunning() override { return running; }
  bool ConnectionOpen() override { return connection; }
  bool ServiceMode() override { return service; }
  std::uint32_t SessionClock() override { return clock; }
  // Points into this object, so the pointer is valid only as long as the route lives.
  IGameClient* SessionClient() override { return &client; }
  std::uint16_t SessionMasterId() override { return master; }
  void SendToLobby(bool toOne, std::uint16_t target, const std::uint8_t* frame,
                   int length) override {
    // The op and the datagram flag are fixed values here, not arguments. The target is recorded
    // even when toOne is false, so read the call name to know whether it counts.
    lobby.push_back({toOne ? "LobbyToPlayer" : "LobbyToOthers", target, kGameMessageOp,
                     std::vector<std::uint8_t>(frame, frame + length), true});
  }
  bool SendThroughChat(CNetworkMessage&) override {
    // Only the number of messages is kept, and the answer is always true.
    ++chatSends;
    return true;
  }
};

// An observer that logs what it is told ("status <code> <priority>",
// "task completed", "event <n>", ...).
class FakeObserver final : public INetMenuInterface {
 public:
  // Holds a reference, so the log must outlive the observer. Several fakes can share one log,
  // which then keeps their entries in order.
  explicit FakeObserver(std::vector<std::string>& log) : log_(log) {}
  bool SetStatus(int code, int priority) override {
    log_.push_back("status " + std::to_string(code) + " " + std::to_string(priority));
    return true;
  }
  void ServiceErrorText(int, const char*, int) override {}
  void ResetStatus() override {}
  void RequestRefresh(bool) override {}
  void OnTaskCompleted() override { log_.push_back("task completed"); }
  void CloseDialogs(bool) override {}
  int TimeControlCategory(int, int, int) override { return 1; }
  void OnPlayersChanged(int event, std::intptr_t, std::intptr_t, const LobbyListChange&) override {
    // Only the event number is logged; the two values and the list change are dropped.
    log_.push_back("event " + std::to_string(event));
  }
  void SendStateToSpectator(bool, std::uint16_t) override {}
  void ToggleLadderColour() override {}
  void BeginGame(int, int) override {}
  void OnConnectionEvent(int, std::uint16_t, const char*) override {}
  void CopyProfileToUser() override {}
  bool StatusWindowOpen() override { return statusWindowOpen; }
  void PostStartOnlineGame() override {}
  void SendChallenge(std::uint16_t id) override {
    log_.push_back("challenge " + std::to_string(id));
  }
  void ShowInvitation(const CSessionInfo& info, std::uint16_t id) override {
    // Writes the session's flags first and then the id, so flags 3 from player 9 would read
    // "invitation 3 9".
    log_.push_back("invitation " + std::to_string(info.flags) + " " + std::to_string(id));
  }
  void EnableSimulWindow() override {}
  bool SelectSessionRow(const CSessionInfo&, bool) override { return true; }
  void SetUpSession() override { log_.push_back("set up"); }
  void UploadPlayerStats() override {}
  bool IsRefreshPending() override { return false; }
  std::uint8_t OnlineFlag() override { return 0; }
  void OnGameFinished() override {}
  void SendResumeGame(std::uint16_t, int) override {}
  void StoredNames(char*, int, char*, int) override {}
  void LoginAndSetUp() override {}
  void SearchUser(const char*) override {}
  const char* LanguageCode() override { return "en-US"; }

  bool statusWindowOpen = false;

 private:
  std::vector<std::string>& log_;
};

// Installs a route for the life of a test.
class ScopedRoute {
 public:
  // The route must outlive this object, so declare it first; locals are destroyed in reverse
  // order.
  explicit ScopedRoute(IMessageRoute* route) { SetMessageRoute(route); }
  // Sets no route at all and doesn't bring back an earlier one, so these scopes can't be nested.
  ~ScopedRoute() { SetMessageRoute(nullptr); }
};

}  // namespace qv::testing_front
