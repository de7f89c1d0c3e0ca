// The network front's connection to the online service. It keeps what the
// LAN connection keeps (the listed sessions, the lobby players, the own
// record, the hosting of the game server) but reaches the other players
// through the service: it reads the service configuration, connects and
// logs in to a router on a thread of its own, joins the wait module and the
// lobby, enters a lobby folder, creates and joins game rooms, starts
// matches, manages the account, and runs one engine per service module.
//
// Operations (`StartOperation`): 1 open, 2 log in (pending through the
// router connection 3, the router log-in 4 and the lobby log-in 5), 32
// connect to create an account (then 33), 6 create a room, 7 join one, 9
// start the room's match, 16 stop hosting, 18 leave the room, 19 change
// folder, 20 leave the service, 21 close, 30 ask for the account, 31 change
// it. Each pending one completes exactly once, through the library's
// answers or the 40-second time-out, and the front hears of it.
//
// The router-connect thread only tries the routers; it shares its result,
// its cancel flag and the lost-while-hosting flag with the interface thread
// under the connection's mutex. Every library call and every answer runs on
// the interface thread inside the pumps of `Poll`.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/front/lan_connection.h"
#include "online/front/service_config.h"
#include "online/front/service_engines.h"

namespace qv {

struct PxLobbyRecord;
struct PxLobbyMember;
struct PxLobbyResult;

inline constexpr std::uint32_t kServiceTimeoutMs = 40000;
inline constexpr std::uint32_t kWaitForFolderMs = 4000;
// The folder list counts as complete once no folder came for this long.
inline constexpr std::uint32_t kFoldersSettleMs = 150;
inline constexpr std::uint32_t kFolderRefreshMs = 40000;
inline constexpr char kServiceVersion[] = "QUORV_XI_1.01";

// Router-connect results.
inline constexpr int kRouterNone = 0;
inline constexpr int kRouterConnected = 1;
inline constexpr int kRouterNoAnswer = 2;
inline constexpr int kRouterNoConfiguration = 3;

// What the account keeps: the service's four texts besides the name and
// password. The password is never kept here.
struct ServiceAccount {
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string country;  // the code alone, as the service keeps it
  bool operator==(const ServiceAccount&) const = default;
};
// The places of the four texts in the service's account requests (new user,
// modify user) after the password, and in its player-information answer
// after the name and the (always empty) password: country, first name,
// e-mail, last name. The service's stored accounts keep the country and the
// e-mail in the first and third places, so the names take the other two.
using ServiceAccountTexts = std::array<const char*, 4>;
ServiceAccountTexts AccountTexts(const ServiceAccount& account);
ServiceAccount AccountFromTexts(const char* country, const char* firstName, const char* email,
                                const char* lastName);
// Different when the countries differ without regard to case or another
// text differs exactly.
bool AccountsDiffer(const ServiceAccount& a, const ServiceAccount& b);
// The text between the last "(" and the ")" after it; the text itself
// without brackets.
std::string CountryCode(const std::string& text);

// The automatic choice among folders of kind: the first with a free place,
// then one with more than 5 and fewer free places than the candidate; -1
// for none.
std::int32_t ChooseFolder(const std::vector<ServiceFolder>& folders, std::uint8_t kind);
// The index of folder groupId among the folders of its own kind (the
// ordinary ones, or those of the tournament area), in the listed order; 0
// when it is not listed.
int FolderIndexInKind(const std::vector<ServiceFolder>& folders, std::int32_t groupId);

// The program's fixed values for the service: the game key, the two game
// identifiers and the service-init address. Obfuscation, not secrets: the
// account's password and the service's token are what prove who plays.
struct ServiceIdentity {
  std::string gameKey = "51a7e0c2d4b98f3613e5a0c7b2d94f86";
  std::string gameIdentifier = "chess";
  std::string tournamentIdentifier = "chess-tournament";
  std::string initAddress = "https://config.quorv.example/pxinit.php?user=%s&dp=%s";
};

class CPXConnection : public CLANConnection {
 public:
  CPXConnection(CNetworkInterface& front, ServiceIdentity identity);
  ~CPXConnection() override;

  // The front's connection factory for service mode.
  static std::function<std::unique_ptr<CNetworkConnection>(int)> Factory(
      CNetworkInterface& front, std::function<ServiceIdentity()> identity,
      std::function<ServiceConfigInputs()> config);

  int Poll() override;
  void Shutdown() override;
  void StartOperation(int code) override;
  void SendLobbyFrame(bool toOne, std::uint16_t target, const std::uint8_t* frame,
                      int length) override;
  void PublishOwnRecord() override;
  bool CanJoinSession(std::int32_t sessionId) override;
  bool PlayerInChat(std::uint16_t playerId) override;
  bool SendThroughChat(CNetworkMessage& message) override;
  bool LobbyInfoReady() const override { return groupInfoReceived_; }
  bool ChatConnected() const override { return chat_.ChatState() == 2; }
  bool RecordStorePending() const override { return stats_.WritePending(); }
  bool UpdateRoomInfo() override;
  std::vector<ServiceFolder> LobbyFolders() const override { return folders_; }
  std::int32_t CurrentLobbyGroup() const override { return groupId_; }
  void RefreshLobbyFolders() override;
  void SetLobbyToJoin(std::int32_t id) override { wantedFolder_ = id; }
  std::int32_t LobbyToJoin() const override { return wantedFolder_; }

  void CompleteOperation(bool ok, int statusCode, int priority);
  bool Open();
  void Close();
  bool StartRouterConnect();
  void CancelRouterConnect();
  bool JoinFolder(std::int32_t id);
  void SetAccount(const ServiceAccount& account, bool edited);
  void SetConfigInputs(ServiceConfigInputs inputs) { configInputs_ = std::move(inputs); }
  // The password for the next log-in or new account; wiped once sent.
  void SetLoginPassword(const std::string& password);
  // A new password for the next account change (command 31), empty to keep
  // the current one; wiped once sent.
  void SetNewPassword(const std::string& password);
  void SetWantedFolder(std::int32_t id) { wantedFolder_ = id; }

  int PendingOperation() const { return pendingOperation_; }
  std::int32_t GroupId() const { return groupId_; }
  std::int32_t LobbyServerId() const { return lobbyServerId_; }
  std::int32_t RoomId() const { return roomId_; }
  const std::vector<ServiceFolder>& Folders() const { return folders_; }
  const ServiceServers& Servers() const { return servers_; }
  ServiceServers& MutableServers() { return servers_; }
  const ServiceIdentity& Identity() const { return identity_; }
  const ServiceAccount* Account() const { return accountReceived_ ? &account_ : nullptr; }
  // What the account dialog handed over for the next creation or change.
  const ServiceAccount* EditedAccount() const { return editedValid_ ? &edited_ : nullptr; }
  CNetworkInterface& Front() { return front_; }
  std::uint8_t CurrentFolderKind() const;

  CFriendsEngine& Friends() { return friends_; }
  CChatEngine& Chat() { return chat_; }
  CPSEngine& Stats() { return stats_; }
  CNATEngine& Nat() { return nat_; }
  CLadderSystemQueryEngine& Ladder() { return ladder_; }

  // Observer helpers the engines share.
  void Event(int event, std::intptr_t data);
  void ConnectionEvent(int code, std::uint16_t playerId, const char* text = nullptr);
  void Status(int code, int priority);
  CLPlayer* PlayerByName(const char* name);
  CLPlayer* OwnPlayer() { return players.FindById(ownPlayerId_); }
  void SetChatPresence(std::uint8_t presence);

  // The library's answers (called through the registered slots).
  void OnPlayerInfo(int status, const char* name, const ServiceAccount& account,
                    const char* chatName, int error);
  void OnJoinWaitModule(int status, const char* address, int port, int error);
  void OnLogin(int status, int error);
  void OnLoginWaitModule(int status, int error);
  void OnLinkLost() { lost_ = true; }
  void OnNewAccount(int status, int error);
  void OnModifyAccount(int status, int error);
  void OnPasswordQuery(int status, const char* first, const char* second, int error);
  void OnLobbyLogin(int code, int error);
  void OnLobbyLinkClosed(std::int32_t server);
  void OnRoomCreated(int code, int error, std::int32_t id);
  void OnGroupJoined(int code, int error);
  void OnRoomJoined(int code, int error);
  void OnRecord(const PxLobbyRecord& record, bool again);
  void OnGone(std::int32_t id);
  void OnMember(const PxLobbyMember& member);
  void OnMemberLeft(const char* name, std::int32_t id);
  void OnMatchNumber(std::int32_t a, std::int32_t b, std::int32_t number);
  void OnGameStarted(int code, int error);
  void OnPlayerData(const char* name, const std::uint8_t* data, int length);
  // The lobby's start of the room's match: the session info's text, the
  // hosting player's address texts (as the service sees it, and its own)
  // and the value it gave with them.
  void OnMatchStart(std::int32_t a, std::int32_t b, const std::uint8_t* data, int length,
                    const char* external, const char* internal, std::int16_t value);
  // The datagram address check's report on a peer's addresses.
  void OnAddressChecked(int result, const CInetMuxAddr& external);
  std::int32_t MatchNumber() const { return matchNumber_; }
  // The rated game's result as this player reports it to the room (self 0
  // lost, 1 won, 2 drawn; colour 1 when playing White); false when it could
  // not be sent.
  bool SendMatchReport(int resultType, int colourFlag);
  void OnReportSent(int code, int error);
  void OnResultName(const char* name);
  void OnResults(int code, int status, const PxLobbyResult* records, int count);

 protected:
  bool StartNetwork() override;
  void StopNetwork() override;

 private:
  // Where a peer's game client is reached: through the address check when
  // its internal address is one of the layer's channels, else directly.
  void HandOverPeer(const char* external, const char* internal, std::uint16_t port);

  class Timer final : public CNetworkTimer {
   public:
    Timer(CPXConnection& owner, int kind) : owner_(owner), kind_(kind) {}
    bool OnTimer() override;

   private:
    CPXConnection& owner_;
    int kind_;
  };

  void Pend(int operation);
  void AddTimer(Timer& timer);
  void DropTimer(Timer& timer);
  void RestartTimeOut();
  void Disconnect();
  void StopNat();
  void LeaveLobby();
  void LeaveGroup();
  void ReturnToLobby();
  void StartWaitForFolder() { AddTimer(waitForFolder_); }
  bool CreateRoom();
  bool JoinRoom();
  void RegisterRouterEvents();
  void RegisterLobbyEvents();
  void StartEngines();
  void StopEngines();
  void PollEngines();
  void EmptyServiceLists();
  void ErrorText(int code);
  void ErrorText(const char* text, int flag);
  void RouterThread();
  int TakeRouterResult(bool& cancelled);
  bool RouterLogin();
  bool CreateAccount();
  void AddFolder(const PxLobbyRecord& record, bool replace);
  std::uint8_t FolderKindOf(const PxLobbyRecord& record) const;
  bool OwnSession(const CSession& session) const;
  // The own name entered the room being joined (or its join was answered).
  void OwnPlayerEntered();
  void AddRoom(const PxLobbyRecord& record);

  CNetworkInterface& front_;
  ServiceIdentity identity_;
  ServiceConfigInputs configInputs_;
  ServiceServers servers_;
  std::mutex mutex_;  // the router thread's result and flags
  std::thread routerThread_;
  int routerResult_ = kRouterNone;
  bool routerCancelled_ = false;
  bool lobbyLostWhileHosting_ = false;
  std::atomic<bool> lost_{false};
  int pendingOperation_ = 0;
  std::int32_t groupId_ = -1;
  // The joined group's own record has come in.
  bool groupInfoReceived_ = false;
  std::int32_t lobbyServerId_ = -1;
  std::int32_t roomId_ = -1;
  std::int32_t wantedFolder_ = -1;
  std::uint8_t wantedKind_ = 0;
  ServiceAccount account_;
  bool accountReceived_ = false;
  ServiceAccount edited_;
  bool editedValid_ = false;
  std::string loginPassword_;
  std::string newPassword_;
  std::vector<ServiceFolder> folders_;
  Timer timeOut_{*this, 0};
  Timer waitForFolder_{*this, 1};
  Timer folderRefresh_{*this, 2};
  Timer foldersSettled_{*this, 3};
  CFriendsEngine friends_{*this};
  CChatEngine chat_{*this};
  CPSEngine stats_{*this};
  CNATEngine nat_{*this};
  CLadderSystemQueryEngine ladder_{*this};
  std::int32_t matchNumber_ = 0;
  // The match report: its rating row, both names (the host's first), which
  // of them the room has confirmed, and whether it is closed.
  int reportCategory_ = 0;
  std::string reportNames_[2];
  bool reportSeen_[2] = {false, false};
  bool reportClosed_ = true;
  std::uint16_t nextPlayerId_ = 1;
  bool natStarted_ = false;
};

// The connection of the process, or none (the library's callbacks use it).
CPXConnection* CurrentServiceConnection();

}  // namespace qv
