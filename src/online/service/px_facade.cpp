#include "online/service/px_facade.h"

#include <openssl/crypto.h>

#include <chrono>
#include <cstring>
#include <new>

#include "online/service/px_frame.h"
#include "online/service/px_local_address.h"
#include "online/service/service_constants.h"

namespace qv {
namespace {

ZiZadido* client = nullptr;

constexpr int kRouterKeepAlive = 30;

void CopyCut(char* dst, std::size_t size, const char* src) {
  std::size_t n = 0;
  if (src)
    while (n + 1 < size && src[n] != '\0') {
      dst[n] = src[n];
      ++n;
    }
  dst[n] = '\0';
}

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool IsOneOf(int key, std::initializer_list<int> keys) {
  for (int k : keys)
    if (k == key) return true;
  return false;
}

}  // namespace

ZiZadido::ZiZadido(const std::string& routerKeyPin) : routerKeyPin_(routerKeyPin) {
  PxChooseLocalAddress(localAddress_, localNetmask_, kPxReservedAddress, 0, PxLocalInterfaces());
  lapStart_ = NowMs();
}

ZiZadido::~ZiZadido() {
  WipePassword();
  if (link_) link_->Close();
}

void ZiZadido::WipePassword() {
  OPENSSL_cleanse(password_, sizeof password_);
}

int ZiZadido::Lap() {
  const long long now = NowMs();
  const int lap = static_cast<int>(now - lapStart_);
  lapStart_ = now;
  return lap;
}

bool ZiZadido::RouterConnect(const char* host, std::uint16_t port) {
  const std::string address = host ? std::string(host).substr(0, 127) : std::string();
  if (link_) {
    return link_->Connect(address, port, kRouterKeepAlive, 0, 1) && link_->StartSecureSession();
  }
  link_ = std::make_unique<PxModuleClient>();
  link_->PinRouterKey(routerKeyPin_);
  account_.Attach(link_.get(), &accountQueue_);
  routerConnected_ =
      link_->Connect(address, port, kRouterKeepAlive, 0, 1) && link_->StartSecureSession();
  if (!routerConnected_) {
    link_->Close();
    link_.reset();
    account_.Reset();
  }
  return routerConnected_;
}

bool ZiZadido::RouterDisconnect() {
  if (!routerConnected_ || !link_) return false;
  link_->Disconnect();
  return true;
}

bool ZiZadido::RouterLogin(const char* user, const char* password, const char* gameKey,
                           std::uint8_t flag) {
  CopyCut(user_, sizeof user_, user);
  CopyCut(password_, sizeof password_, password);
  CopyCut(gameKey_, sizeof gameKey_, gameKey);
  const bool sent = account_.Login(user_, password_, gameKey_, flag);
  // Not sent means never answered: nothing to keep it for.
  if (!sent) WipePassword();
  return sent;
}

bool ZiZadido::RouterLoginWaitModule(const char* name) {
  CopyCut(user_, sizeof user_, name);
  return account_.LoginWaitModule(user_);
}

bool ZiZadido::FriendsConnect(std::int32_t status, std::int32_t mode) {
  if (!routerConnected_) return false;
  friendsQueue_.Clear();
  friends_.Attach(link_.get(), &friendsQueue_);
  PxList body;
  PxAddRawInt(body, status);
  PxAddRawInt(body, mode);
  return friends_.Send(78, body);
}

void ZiZadido::Sort(std::unique_ptr<PxMessage> message) {
  if (!message) return;
  int key = message->id;
  if (key == kPxSuccess || key == kPxFail) {
    std::uint16_t answered = 0;
    if (!PxMessageKey(*message, answered)) return;
    key = answered;
  }
  if (IsOneOf(key, {1, 19, 77, 93, 98, 102, 181, 222})) {
    accountQueue_.Push(std::move(message));
  } else if (IsOneOf(key, {8, 74, 75, 76, 78, 79, 80, 81, 84, 85, 88, 89, 90, 91, 101, 133, 152})) {
    friendsQueue_.Push(std::move(message));
  } else if (key == 251 || key == 252) {
    spareQueue_.Push(std::move(message));
  }
  // Anything else (lobby and stored-data messages while those are closed
  // included) goes here.
}

void ZiZadido::Drain(int kind, int budgetMs) {
  Lap();
  if (kind != kPxDrainRouter || !routerConnected_ || !link_) return;
  int spent = 0;
  while (auto message = link_->Receive()) {
    Sort(std::move(message));
    spent += Lap();
    if (spent > budgetMs) break;
  }
}

void ZiZadido::CheckLiveness() {
  if (!routerConnected_ || !link_ || link_->IsConnected()) return;
  account_.LinkLost();
  routerConnected_ = false;
  account_.Reset();
  link_->Close();
  link_.reset();
  friends_.Reset();
}

bool ZiZadido::AccountPump(int drainMs, int dispatchMs) {
  CheckLiveness();
  if (!routerConnected_) return false;
  Drain(kPxDrainRouter, drainMs);
  Lap();
  int spent = 0;
  for (;;) {
    const std::uint16_t key = accountQueue_.Peek();
    if (key == 0) break;
    account_.Handle(key);
    // The log-in has its answer: the password is not needed any more.
    if (key == kPxLogin) WipePassword();
    spent += Lap();
    if (spent > dispatchMs) break;
  }
  return true;
}

bool ZiZadido::FriendsPump(int drainMs, int dispatchMs) {
  CheckLiveness();
  if (!routerConnected_) return false;
  Drain(kPxDrainRouter, drainMs);
  Lap();
  int spent = 0;
  for (;;) {
    const std::uint16_t key = friendsQueue_.Peek();
    if (key == 0) break;
    friends_.Handle(key);
    spent += Lap();
    if (spent > dispatchMs) break;
  }
  return true;
}

bool ZiZadido::ReportCreate(std::int32_t number) {
  if (report_) return false;
  report_.reset(new (std::nothrow) PxMatchReport(number));
  return true;
}

bool ZiZadido::ReportSetValue(const char* name, std::int32_t key, std::int32_t value) {
  if (!report_) return false;
  report_->SetValue(name ? name : "", key, value);
  return true;
}

bool ZiZadido::ReportDestroy() {
  if (!report_) return false;
  report_.reset();
  return true;
}

ZiZadido* pxClient() {
  return client;
}

bool pxCreate(const char* iniFile) {
  if (client) return true;
  std::string pin;
  if (iniFile) {
    InstallServiceConstants(ReadServiceConstants(iniFile));
    pin = PxReadRouterKeyPin(iniFile);
  } else {
    InstallServiceConstants(DefaultServiceConstants());
  }
  client = new (std::nothrow) ZiZadido(pin);
  return client != nullptr;
}

bool pxDestroy() {
  delete client;
  client = nullptr;
  return true;
}

bool pxRouterConnect(const char* host, std::uint32_t port) {
  return client && client->RouterConnect(host, static_cast<std::uint16_t>(port & 0xFFFF));
}

bool pxRouterDisconnect() {
  return client && client->RouterDisconnect();
}

bool pxRouterLogin(const char* user, const char* password, const char* gameKey, std::uint8_t flag) {
  return client && client->RouterLogin(user, password, gameKey, flag);
}

bool pxRouterJoinWaitModule() {
  return client && client->Account().JoinWaitModule();
}

bool pxRouterLoginWaitModule(const char* name) {
  return client && client->RouterLoginWaitModule(name);
}

bool pxRouterRequestPlayerInfo(const char* name) {
  return client && client->Account().RequestPlayerInfo(name ? name : "");
}

bool pxRouterCreateAccount(const char* text1, const char* text2, const char* text3,
                           const char* text4, const char* text5, const char* text6,
                           const char* text7) {
  const char* const texts[7] = {text1, text2, text3, text4, text5, text6, text7};
  return client && client->Account().NewUser(texts);
}

bool pxRouterModifyAccount(const char* text1, const char* text2, const char* text3,
                           const char* text4, const char* text5) {
  const char* const texts[5] = {text1, text2, text3, text4, text5};
  return client && client->Account().ModifyUser(texts);
}

bool pxRouterPasswordQuery(const char* text) {
  return client && client->Account().PasswordQuery(text);
}

bool pxRouterPump(int drainMs, int dispatchMs) {
  return client && client->AccountPump(drainMs, dispatchMs);
}

bool pxFriendsConnect(std::int32_t status, std::int32_t mode) {
  return client && client->FriendsConnect(status, mode);
}

bool pxFriendsDisconnect() {
  return client && client->Friends().Send(92, PxList());
}

bool pxFriendsAdd(const char* name, const char* group, std::int32_t flags) {
  if (!client) return false;
  PxList body;
  body.AddString(name ? name : "");
  body.AddString(group ? group : "");
  PxAddRawInt(body, flags);
  return client->Friends().Send(75, body);
}

bool pxFriendsRemove(const char* name) {
  if (!client) return false;
  PxList body;
  body.AddString(name ? name : "");
  return client->Friends().Send(76, body);
}

bool pxFriendsChange(const char* name, const char* group, std::int32_t flags) {
  if (!client) return false;
  PxList body;
  body.AddString(name ? name : "");
  body.AddString(group ? group : "");
  PxAddRawInt(body, flags);
  return client->Friends().Send(133, body);
}

bool pxFriendsPump(int drainMs, int dispatchMs) {
  return client && client->FriendsPump(drainMs, dispatchMs);
}

bool pxReportCreate(std::int32_t matchNumber) {
  return client && client->ReportCreate(matchNumber);
}

bool pxReportSetValue(const char* name, std::int32_t key, std::int32_t value) {
  return client && client->ReportSetValue(name, key, value);
}

bool pxReportDestroy() {
  return client && client->ReportDestroy();
}

#define QV_PX_ROUTER_SETTER(slot, type, field)    \
  bool pxRouterSetCallback##slot(type callback) { \
    if (!client) return false;                    \
    client->Account().Sink().field = callback;    \
    return true;                                  \
  }

QV_PX_ROUTER_SETTER(0, PxPlayerInfoFn, playerInfo)
QV_PX_ROUTER_SETTER(1, PxWaitModuleFn, joinWaitModule)
QV_PX_ROUTER_SETTER(2, PxAnswerFn, login)
QV_PX_ROUTER_SETTER(3, PxAnswerFn, loginWaitModule)
QV_PX_ROUTER_SETTER(4, PxSystemPageFn, systemPage)
QV_PX_ROUTER_SETTER(5, PxLinkLostFn, linkLost)
QV_PX_ROUTER_SETTER(6, PxAnswerFn, newAccount)
QV_PX_ROUTER_SETTER(7, PxAnswerFn, modifyAccount)
QV_PX_ROUTER_SETTER(8, PxTextQueryFn, passwordQuery)

#undef QV_PX_ROUTER_SETTER

#define QV_PX_FRIENDS_SETTER(order, type, field)    \
  bool pxFriendsSetCallback##order(type callback) { \
    if (!client) return false;                      \
    client->Friends().Sink().field = callback;      \
    return true;                                    \
  }

QV_PX_FRIENDS_SETTER(1, PxFriendsAnswerFn, login)
QV_PX_FRIENDS_SETTER(2, PxFriendsNameFn, added)
QV_PX_FRIENDS_SETTER(3, PxFriendsNameFn, removed)
QV_PX_FRIENDS_SETTER(4, PxPagerFn, pager)
QV_PX_FRIENDS_SETTER(5, PxFriendsNameFn, pagePlayer)
QV_PX_FRIENDS_SETTER(6, PxPeerMessageFn, peerMessage)
QV_PX_FRIENDS_SETTER(7, PxFriendsNameFn, peerPlayer)
QV_PX_FRIENDS_SETTER(8, PxFriendsAnswerFn, changed)
QV_PX_FRIENDS_SETTER(9, PxFriendsAnswerFn, statusChanged)
QV_PX_FRIENDS_SETTER(10, PxUpdateFriendFn, update)
QV_PX_FRIENDS_SETTER(11, PxSearchPlayerFn, searchPlayer)
QV_PX_FRIENDS_SETTER(12, PxFriendDetailsFn, details)

#undef QV_PX_FRIENDS_SETTER

}  // namespace qv
