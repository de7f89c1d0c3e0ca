// The flat interface through which the program reaches the online service:
// one client object per process (ZiZadido), created by pxCreate and
// destroyed by pxDestroy, and px* functions that each forward one request
// to one of its modules. Answers and notices come back through callback
// slots (the px...SetCallback setters) while the program runs the pumps
// from its main loop; nothing here runs on a thread of its own.
//
// The password given to pxRouterLogin is kept only until the router answers
// the log-in; then it is wiped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "online/service/px_account_module.h"
#include "online/service/px_friends_module.h"
#include "online/service/px_lobby_module.h"
#include "online/service/px_match_report.h"
#include "online/service/px_message.h"
#include "online/service/px_service_modules.h"

namespace qv {

inline constexpr int kPxDrainRouter = 2;
inline constexpr int kPxDrainLobby = 8;
inline constexpr int kPxDrainData = 16;
inline constexpr std::size_t kPxUserLength = 15;
inline constexpr std::size_t kPxPasswordLength = 16;
inline constexpr std::size_t kPxGameKeyLength = 32;

class ZiZadido {
 public:
  explicit ZiZadido(const std::string& routerKeyPin);
  ~ZiZadido();
  ZiZadido(const ZiZadido&) = delete;
  ZiZadido& operator=(const ZiZadido&) = delete;

  bool RouterConnect(const char* host, std::uint16_t port);
  bool RouterDisconnect();
  bool RouterLogin(const char* user, const char* password, const char* gameKey, std::uint8_t flag);
  bool RouterLoginWaitModule(const char* name);

  bool FriendsConnect(std::int32_t status, std::int32_t mode);

  // Files one router message in its module's queue, or drops it.
  void Sort(std::unique_ptr<PxMessage> message);
  void Drain(int kind, int budgetMs);
  bool AccountPump(int drainMs, int dispatchMs);
  bool FriendsPump(int drainMs, int dispatchMs);

  // Logs in to the lobby through the router; the links to the lobby servers
  // it assigns open as requests need them.
  bool LobbyConnect(const char* gameNames, std::uint8_t value1, std::uint16_t value2);
  bool LobbyDisconnect();
  bool LobbyPump(int drainMs, int dispatchMs);
  bool LobbyConnected() const { return lobbyConnected_; }
  PxLobbyModule& Lobby() { return lobby_; }
  // How lobby links are opened (tests replace it).
  void SetLobbyConnector(PxLobbyConnector connector) { lobbyConnector_ = std::move(connector); }
  void CheckLiveness();

  // Starts the service modules and asks for the stored-data module; the
  // ladder query is made afresh for the game identifier and its two words.
  bool DataOpen(const char* gameId, std::int32_t word1, std::int32_t word2);
  bool DataClose();
  // The request's tag; 0 when the stored-data module is not joined.
  int DataRead(const char* item, std::int32_t word1, std::int32_t word2, const char* player);
  int DataWrite(const char* item, std::int32_t word1, std::int32_t word2, const std::uint8_t* data,
                int length);
  bool DataPump(int drainMs, int dispatchMs);
  bool LadderPump(int drainMs, int dispatchMs);
  bool DataOpened() const { return dataOpen_; }
  PxServiceModules& Modules() { return modules_; }
  PxClanService& Clan() { return clan_; }
  PxKeyedQueue& DataQueue() { return dataQueue_; }

  bool ReportCreate(std::int32_t number);
  bool ReportSetValue(const char* name, std::int32_t key, std::int32_t value);
  bool ReportDestroy();
  // Writes the report into a body and sends it to the room; false without
  // a report or a lobby connection.
  bool ReportSend(std::int32_t room, std::int32_t server);

  PxAccountModule& Account() { return account_; }
  PxFriendsModule& Friends() { return friends_; }
  PxModuleClient* RouterLink() { return link_.get(); }
  bool RouterConnected() const { return routerConnected_; }
  const char* UserName() const { return user_; }
  // Whether the log-in password is still held (it goes with the answer).
  bool HoldsPassword() const { return password_[0] != '\0'; }
  PxKeyedQueue& AccountQueue() { return accountQueue_; }
  PxKeyedQueue& FriendsQueue() { return friendsQueue_; }
  PxKeyedQueue& SpareQueue() { return spareQueue_; }
  PxKeyedQueue& LobbyQueue() { return lobbyQueue_; }
  PxMatchReport* Report() { return report_.get(); }
  const std::string& LocalAddress() const { return localAddress_; }

 private:
  void WipePassword();
  int Lap();
  bool DispatchData(int dispatchMs);
  void ReleaseModules();

  char user_[kPxUserLength + 1] = {};
  char password_[kPxPasswordLength + 1] = {};
  char gameKey_[kPxGameKeyLength + 1] = {};
  std::string localAddress_;
  std::string localNetmask_;
  bool routerConnected_ = false;
  std::unique_ptr<PxModuleClient> link_;
  std::string routerKeyPin_;
  PxAccountModule account_;
  PxFriendsModule friends_;
  std::unique_ptr<PxMatchReport> report_;
  PxKeyedQueue accountQueue_;
  PxKeyedQueue friendsQueue_;
  PxKeyedQueue spareQueue_;
  PxKeyedQueue lobbyQueue_;
  PxLobbyModule lobby_{&lobbyQueue_, nullptr};
  PxKeyedQueue dataQueue_;
  PxDataAnswerHooks dataHooks_{&dataQueue_};
  PxClanService clan_;
  PxServiceModules modules_;
  bool dataOpen_ = false;
  PxLobbyConnector lobbyConnector_;
  bool lobbyConnected_ = false;
  long long lapStart_ = 0;
};

// The client of this process, or none.
ZiZadido* pxClient();

// The library's heap for callers that hand blocks across the interface:
// the C run-time's malloc, free and realloc. A block from pxAlloc or
// pxRealloc goes back through pxFree; pxFree takes null and gives 0.
void* pxAlloc(std::uint32_t size);
int pxFree(void* block);
void* pxRealloc(void* block, std::uint32_t size);

// Installs the shared service constants (and the pinned router key) of the
// ini file, or the built defaults when none is given, and creates the
// client; false when the client could not be made.
bool pxCreate(const char* iniFile = nullptr);
bool pxDestroy();

bool pxRouterConnect(const char* host, std::uint32_t port);
bool pxRouterDisconnect();
bool pxRouterLogin(const char* user, const char* password, const char* gameKey, std::uint8_t flag);
bool pxRouterJoinWaitModule();
bool pxRouterLoginWaitModule(const char* name);
bool pxRouterRequestPlayerInfo(const char* name);
bool pxRouterCreateAccount(const char* text1, const char* text2, const char* text3,
                           const char* text4, const char* text5, const char* text6,
                           const char* text7);
bool pxRouterModifyAccount(const char* text1, const char* text2, const char* text3,
                           const char* text4, const char* text5);
bool pxRouterPasswordQuery(const char* text);
bool pxRouterPump(int drainMs, int dispatchMs);

bool pxFriendsConnect(std::int32_t status, std::int32_t mode);
bool pxFriendsDisconnect();
bool pxFriendsAdd(const char* name, const char* group, std::int32_t flags);
bool pxFriendsRemove(const char* name);
bool pxFriendsChange(const char* name, const char* group, std::int32_t flags);
// The ignore list: add or remove a name ([name]), or have the list sent
// (one ignore notice per name, then the answer).
bool pxFriendsAddIgnore(const char* name);
bool pxFriendsRemoveIgnore(const char* name);
bool pxFriendsRequestIgnoreList();
bool pxFriendsPump(int drainMs, int dispatchMs);

bool pxLobbyConnect(const char* gameNames, std::uint8_t value1, std::uint16_t value2);
bool pxLobbyDisconnect();
bool pxLobbyPump(int drainMs, int dispatchMs);
bool pxLobbyJoinGroup(std::int32_t group, std::int32_t server, const char* password,
                      std::int32_t flags);
bool pxLobbyJoinRoom(std::int32_t room, std::int32_t server, const char* password, bool flag,
                     const char* version, std::int32_t flags);
bool pxLobbyLeaveGroup(std::int32_t group, std::int32_t server);
bool pxLobbyCreateRoom(std::int32_t group, std::int32_t server, const char* name,
                       const char* description, std::int16_t first, std::int16_t second,
                       std::int16_t third, const std::uint8_t* data1, int length1,
                       const std::uint8_t* data2, int length2, const char* text1, const char* text2,
                       const char* text3);
bool pxLobbyRequest17(std::int32_t id, std::int32_t server, std::int32_t value, std::uint8_t flag);
bool pxLobbyRequest45(std::int32_t id, std::int32_t server);
bool pxLobbyRequest44(std::int32_t id, std::int32_t server);
bool pxLobbySetRoomInfo(std::int32_t room, std::int32_t server, const PxRoomSettings& settings);
bool pxLobbyRequest33(std::int32_t room, std::int32_t server, const std::uint8_t* data, int length,
                      std::int16_t number, const char* text);
bool pxLobbyRequest34(std::int32_t room, std::int32_t server);
bool pxLobbyRequest15(std::int32_t room, std::int32_t server);
bool pxLobbyRefreshGroup(std::int32_t group, std::int32_t server, std::int32_t parts);
bool pxLobbySetPlayerInfo(const std::uint8_t* data, int length);

bool pxDataOpen(const char* gameId, std::int32_t word1, std::int32_t word2);
bool pxDataClose();
int pxDataRead(const char* item, std::int32_t word1, std::int32_t word2, const char* player);
int pxDataWrite(const char* item, std::int32_t word1, std::int32_t word2, const std::uint8_t* data,
                int length);
bool pxDataPump(int drainMs, int dispatchMs);
bool pxDataSetCallback1(decltype(PxDataSink::connectResult) callback);
bool pxDataSetCallback2(decltype(PxDataSink::disconnected) callback);
bool pxDataSetCallback3(decltype(PxDataSink::writeDone) callback);
bool pxDataSetCallback4(decltype(PxDataSink::readDone) callback);

bool pxLadderInit();
bool pxLadderSetNames(const char* const* names, int count, std::uint8_t byName,
                      std::uint8_t byRank);
int pxLadderSendQuery();
bool pxLadderGetRowCount(int query, int* count);
bool pxLadderFirstRow(int query, int row);
bool pxLadderNextRow(int query);
bool pxLadderGetLong(int query, const char* column, std::int32_t* value);
bool pxLadderGetText(int query, const char* column, char (&text)[kPxLadderValueLength + 1]);
void pxLadderReleaseResult(int query);
bool pxLadderPump(int drainMs, int dispatchMs);
bool pxLadderSetCallback(PxLadderDoneFn callback);

bool pxReportCreate(std::int32_t matchNumber);
bool pxReportSetValue(const char* name, std::int32_t key, std::int32_t value);
bool pxReportDestroy();

// The account sink's setters, by slot.
bool pxRouterSetCallback0(PxPlayerInfoFn callback);
bool pxRouterSetCallback1(PxWaitModuleFn callback);
bool pxRouterSetCallback2(PxAnswerFn callback);
bool pxRouterSetCallback3(PxAnswerFn callback);
bool pxRouterSetCallback4(PxSystemPageFn callback);
bool pxRouterSetCallback5(PxLinkLostFn callback);
bool pxRouterSetCallback6(PxAnswerFn callback);
bool pxRouterSetCallback7(PxAnswerFn callback);
bool pxRouterSetCallback8(PxTextQueryFn callback);

// The friends sink's setters, in their order (slots 0, 1, 2, 7, 8, 9, 10,
// 11, 12, 13, 14, 15); the ignore-list slots (3, 4, 5, 6) have their own.
bool pxFriendsSetCallback1(PxFriendsAnswerFn callback);
bool pxFriendsSetCallback2(PxFriendsNameFn callback);
bool pxFriendsSetCallback3(PxFriendsNameFn callback);
bool pxFriendsSetCallback4(PxPagerFn callback);
bool pxFriendsSetCallback5(PxFriendsNameFn callback);
bool pxFriendsSetCallback6(PxPeerMessageFn callback);
bool pxFriendsSetCallback7(PxFriendsNameFn callback);
bool pxFriendsSetCallback8(PxFriendsAnswerFn callback);
bool pxFriendsSetCallback9(PxFriendsAnswerFn callback);
bool pxFriendsSetCallback10(PxUpdateFriendFn callback);
bool pxFriendsSetCallback11(PxSearchPlayerFn callback);
bool pxFriendsSetCallback12(PxFriendDetailsFn callback);
bool pxFriendsSetIgnoreCallback1(PxIgnoreFn callback);
bool pxFriendsSetIgnoreCallback2(PxIgnoreFn callback);
bool pxFriendsSetIgnoreCallback3(PxIgnoreListFn callback);
bool pxFriendsSetIgnoreCallback4(PxIgnoredByFn callback);

// The lobby sink's setters, in their order (slot 25 has none).
bool pxLobbySetCallback1(decltype(PxLobbySink::login) callback);
bool pxLobbySetCallback2(decltype(PxLobbySink::linkClosed) callback);
bool pxLobbySetCallback3(decltype(PxLobbySink::lost) callback);
bool pxLobbySetCallback4(decltype(PxLobbySink::listedRoom) callback);
bool pxLobbySetCallback5(decltype(PxLobbySink::listedGroup) callback);
bool pxLobbySetCallback6(decltype(PxLobbySink::refreshFailed) callback);
bool pxLobbySetCallback7(decltype(PxLobbySink::groupJoined) callback);
bool pxLobbySetCallback8(decltype(PxLobbySink::roomCreated) callback);
bool pxLobbySetCallback9(decltype(PxLobbySink::room) callback);
bool pxLobbySetCallback10(decltype(PxLobbySink::roomJoined) callback);
bool pxLobbySetCallback11(decltype(PxLobbySink::group) callback);
bool pxLobbySetCallback12(decltype(PxLobbySink::gone) callback);
bool pxLobbySetCallback13(decltype(PxLobbySink::member) callback);
bool pxLobbySetCallback14(decltype(PxLobbySink::answer17) callback);
bool pxLobbySetCallback15(decltype(PxLobbySink::memberLeft) callback);
bool pxLobbySetCallback16(decltype(PxLobbySink::event59) callback);
bool pxLobbySetCallback17(decltype(PxLobbySink::answer27) callback);
bool pxLobbySetCallback18(decltype(PxLobbySink::answer45) callback);
bool pxLobbySetCallback19(decltype(PxLobbySink::event61) callback);
bool pxLobbySetCallback20(decltype(PxLobbySink::answer10) callback);
bool pxLobbySetCallback21(decltype(PxLobbySink::answer14) callback);
bool pxLobbySetCallback22(decltype(PxLobbySink::answer46) callback);
bool pxLobbySetCallback23(decltype(PxLobbySink::groupLeft) callback);
bool pxLobbySetCallback24(decltype(PxLobbySink::event57) callback);
bool pxLobbySetCallback25(decltype(PxLobbySink::matchNumber) callback);
bool pxLobbySetCallback26(decltype(PxLobbySink::reportSent) callback);
bool pxLobbySetCallback27(decltype(PxLobbySink::event32) callback);
bool pxLobbySetCallback28(decltype(PxLobbySink::gameStarted) callback);
bool pxLobbySetCallback29(decltype(PxLobbySink::roomDataSet) callback);
bool pxLobbySetCallback30(decltype(PxLobbySink::gameStart) callback);
bool pxLobbySetCallback31(decltype(PxLobbySink::event151) callback);
bool pxLobbySetCallback32(decltype(PxLobbySink::answer41) callback);
bool pxLobbySetCallback33(decltype(PxLobbySink::answer36) callback);
bool pxLobbySetCallback34(decltype(PxLobbySink::answer40) callback);
bool pxLobbySetCallback35(decltype(PxLobbySink::event64) callback);
bool pxLobbySetCallback36(decltype(PxLobbySink::event63) callback);
bool pxLobbySetCallback37(decltype(PxLobbySink::event65) callback);
bool pxLobbySetCallback38(decltype(PxLobbySink::event6) callback);
bool pxLobbySetCallback39(decltype(PxLobbySink::playerInfoSet) callback);
bool pxLobbySetCallback40(decltype(PxLobbySink::playerData) callback);
bool pxLobbySetCallback41(decltype(PxLobbySink::event106) callback);
bool pxLobbySetCallback42(decltype(PxLobbySink::resultEntry) callback);
bool pxLobbySetCallback43(decltype(PxLobbySink::results) callback);

}  // namespace qv
