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
#include "online/service/px_match_report.h"
#include "online/service/px_message.h"

namespace qv {

inline constexpr int kPxDrainRouter = 2;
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
  void CheckLiveness();

  bool ReportCreate(std::int32_t number);
  bool ReportSetValue(const char* name, std::int32_t key, std::int32_t value);
  bool ReportDestroy();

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
  PxMatchReport* Report() { return report_.get(); }
  const std::string& LocalAddress() const { return localAddress_; }

 private:
  void WipePassword();
  int Lap();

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
  long long lapStart_ = 0;
};

// The client of this process, or none.
ZiZadido* pxClient();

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
bool pxFriendsPump(int drainMs, int dispatchMs);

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
// 11, 12, 13, 14, 15); the ignore-list slots have none.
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

}  // namespace qv
