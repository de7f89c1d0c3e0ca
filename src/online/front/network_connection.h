// What the network front keeps of its current connection: the common part
// of the LAN connection and the online-service connection. The front drives
// a connection through numbered operations (`StartOperation`) and a per-tick
// `Poll`; a pending operation completes through the front's
// `CompleteCommand`. The connection keeps the listed sessions, the lobby
// players, the own lobby record and texts, and the receivers of lobby-level
// messages.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/front/generic_list.h"
#include "online/front/network_message.h"
#include "online/front/session.h"
#include "online/front/session_records.h"

namespace qv {

class CLobbyPlayer;

// Connection states.
inline constexpr int kConnectionClosed = 0;
inline constexpr int kConnectionOpen = 1;
inline constexpr int kConnectionLobby = 4;
inline constexpr int kConnectionHostMode = 6;
inline constexpr int kConnectionHosting = 7;

// Poll events.
inline constexpr int kEventNothing = 2;
inline constexpr int kEventLobbyLost = 17;
inline constexpr int kEventServerFinished = 23;
inline constexpr int kEventServiceLost = 50;

// A lobby folder of the online service: its kind (1 a folder of the
// tournament area), name, ids, capacity and the members it holds.
struct ServiceFolder {
  std::uint8_t kind = 0;
  std::string name;
  std::int32_t groupId = 0;
  std::int32_t lobbyServerId = 0;
  std::int32_t capacity = 0;
  std::int32_t members = 0;
};

// A player present in the lobby.
struct CLPlayer {
  std::uint16_t id = 0xFFFF;
  char name[30] = {};
  char externalAddress[kAddressTextSize] = {};
  char internalAddress[kAddressTextSize] = {};
  std::int32_t statusValue = 0;
  std::int32_t resumeMark = -1;
  std::uint8_t flags[2] = {};
  PlayerInfoRecord record;

  // Fills the entry from the lobby's record of the player: id, name, both
  // address texts, the round trip as status value and the player record
  // from the data block; false when the block does not decode.
  bool LoadFromLobbyPlayer(const CLobbyPlayer& player);
};

// Lobby players in name order, keyed by id.
class CLPlayerList final : public CGenericSelectableList {
 public:
  CLPlayerList() { Reset(); }
  ~CLPlayerList() override { RemoveAll(); }
  std::int32_t Compare(const void* a, const void* b) const override;
  bool Match(const void* item, std::intptr_t key) const override {
    return static_cast<const CLPlayer*>(item)->id == static_cast<std::uint16_t>(key);
  }
  void FreeItem(void* item) override { delete static_cast<CLPlayer*>(item); }
  CLPlayer* FindById(std::uint16_t id) const { return static_cast<CLPlayer*>(Lookup(id)); }
  CLPlayer* At(int index) const { return static_cast<CLPlayer*>(GetAt(index)); }
  // The id of the first player of that name (without case), 0xFFFF none.
  std::uint16_t FindIdByName(const char* name) const;
};

class CNetworkConnection {
 public:
  CNetworkConnection();
  CNetworkConnection(const CNetworkConnection&) = delete;
  CNetworkConnection& operator=(const CNetworkConnection&) = delete;
  virtual ~CNetworkConnection() = default;

  // One step of the online loop: kEventNothing, kEventLobbyLost,
  // kEventServerFinished or kEventServiceLost.
  virtual int Poll() = 0;
  virtual void Shutdown() = 0;
  // Sets LastResult (0 failed, 1 done, 2 pending) and LastStatus.
  virtual void StartOperation(int code) = 0;
  // The lobby route of a game message: to every other member, or one.
  virtual void SendLobbyFrame(bool toOne, std::uint16_t target, const std::uint8_t* frame,
                              int length) = 0;
  // Publishes the own player record where the others read it.
  virtual void PublishOwnRecord() {}
  // Service connections only: leave the game room, end the service client.
  virtual void LeaveGameRoom() {}
  virtual void DestroyServiceClient() {}
  // Service connections only: the service lets this session be joined.
  virtual bool CanJoinSession(std::int32_t) { return true; }
  // Service connections only: the player is in the chat.
  virtual bool PlayerInChat(std::uint16_t) { return true; }
  // Service connections only: the message goes as chat lines.
  virtual bool SendThroughChat(CNetworkMessage&) { return false; }
  // Service connections only: the current lobby group's data has come in
  // since the group was joined (kept from the service's answers).
  virtual bool LobbyInfoReady() const { return false; }
  // Whether lobby and private lines can go out now: a LAN lobby carries them
  // itself, the service through its chat server once connected to it.
  virtual bool ChatConnected() const { return true; }
  // Service connections only: the own record's store went out and is not
  // confirmed yet.
  virtual bool RecordStorePending() const { return false; }
  // The hosting player's own registration on its game server: the service
  // learns the session's start data (nothing to do on a LAN).
  virtual bool UpdateRoomInfo() { return true; }
  // Service connections only: the lobby folders the service listed, the
  // folder the player is in (-1 none), a fresh listing of every folder (the
  // counts come back as lobby events 1011-1013), and the folder the next
  // change of folder (operation 19) joins (-1: the automatic choice).
  virtual std::vector<ServiceFolder> LobbyFolders() const { return {}; }
  virtual std::int32_t CurrentLobbyGroup() const { return -1; }
  virtual void RefreshLobbyFolders() {}
  virtual void SetLobbyToJoin(std::int32_t) {}
  virtual std::int32_t LobbyToJoin() const { return -1; }

  int State() const { return state_; }
  int LastResult() const { return lastResult_; }
  int LastStatus() const { return lastStatus_; }
  std::uint16_t OwnPlayerId() const { return ownPlayerId_; }
  int NextSessionNumber() { return ++sessionCounter_; }

  // The own rating the host gave in its results for the own reported game,
  // with the time-control row it is in; kept until the controller takes it.
  // The own record changes for other reasons too (its rows read on entering
  // a folder), and none of those is a new rating.
  struct GivenRating {
    int category = -1;
    int rating = 0;
  };
  void GiveOwnRating(int category, int rating) { givenRating_ = GivenRating{category, rating}; }
  std::optional<GivenRating> TakeGivenRating() {
    std::optional<GivenRating> given = givenRating_;
    givenRating_.reset();
    return given;
  }

  CSessionList sessions;
  CLPlayerList players;
  PlayerInfoRecord ownRecord;
  char nickname[30] = " ";
  char password[17] = " ";
  char gameId[33] = " ";
  char tournamentGameId[33] = " ";
  char ownAddress1[kAddressTextSize] = {};
  char ownAddress2[kAddressTextSize] = {};
  CMessageReceivers receivers;  // the lobby-level types

 protected:
  void SetResult(int result, int status) {
    lastResult_ = result;
    lastStatus_ = status;
  }
  int state_ = kConnectionClosed;
  std::uint16_t ownPlayerId_ = 0xFFFF;

 private:
  int lastResult_ = 1;
  int lastStatus_ = 2;
  int sessionCounter_ = 0;
  std::optional<GivenRating> givenRating_;
};

}  // namespace qv
