/*
 * Wraps one process-wide client object behind flat px calls that do nothing useful until pxCreate
 * has built it. Messages come in from the router link, the lobby links and the module group, are
 * sorted into one queue per subsystem, and are handled later by that subsystem's pump. Every pump
 * first checks the router link, then drains its sources and dispatches its queue, each drain and
 * dispatch under its own millisecond budget. The router must be connected before friends, lobby or
 * data can be opened, and losing it tears the others down. Outgoing calls mostly build a PxList
 * whose field order is the wire order.
 */
#include "online/service/px_facade.h"

#include <openssl/crypto.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "online/service/px_frame.h"
#include "online/service/px_local_address.h"
#include "online/service/px_socket.h"
#include "online/service/service_constants.h"

namespace qv {
namespace {

// The single client behind all the px calls, null before pxCreate and after pxDestroy. No lock
// guards it here, so callers have to keep creation, pumping and destruction from overlapping.
ZiZadido* client = nullptr;

constexpr int kRouterKeepAlive = 30;

// Copies at most size - 1 characters and always ends the text, so size must be at least 1. With
// size 4, "abcdef" becomes "abc"; a null source gives an empty text.
void CopyCut(char* dst, std::size_t size, const char* src) {
  std::size_t n = 0;
  if (src)
    while (n + 1 < size && src[n] != '\0') {
      dst[n] = src[n];
      ++n;
    }
  dst[n] = '\0';
}

// The steady clock never steps back, so a change of the system's time can't make a lap negative or
// use up a pump's budget at a stroke.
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

// The clan object is lent to modules_ by address and taken back in the destructor. The local
// address is chosen once, here; LobbyConnect and pxLobbyRequest33 go on using it even if the
// machine's interfaces change later.
ZiZadido::ZiZadido(const std::string& routerKeyPin) : routerKeyPin_(routerKeyPin) {
  modules_.SetClan(&clan_);
  PxChooseLocalAddress(localAddress_, localNetmask_, kPxReservedAddress, 0, PxLocalInterfaces());
  lapStart_ = NowMs();
}

// The modules are stopped before the link is closed, because Start handed them a plain pointer to
// it. The password is wiped here too, for a log-in that was sent but never answered.
ZiZadido::~ZiZadido() {
  WipePassword();
  modules_.SetClan(nullptr);
  modules_.Stop();
  if (link_) link_->Close();
}

// OPENSSL_cleanse is used since a plain memset of a buffer that is not read again may be dropped
// by the optimizer.
void ZiZadido::WipePassword() {
  OPENSSL_cleanse(password_, sizeof password_);
}

// Gives the milliseconds since the previous call and starts a new lap, so a loop that adds up its
// laps gets the whole elapsed time. All loops share lapStart_, so each calls Lap once beforehand
// and throws that result away; otherwise time spent outside the loop would count against its
// budget.
int ZiZadido::Lap() {
  const long long now = NowMs();
  const int lap = static_cast<int>(now - lapStart_);
  lapStart_ = now;
  return lap;
}

// link_ is kept only after a successful connect, so finding one here means the object is already
// in use by account_ and perhaps others. It is then reconnected in place, which keeps their
// pointers to it valid. The host is cut to 127 characters.
bool ZiZadido::RouterConnect(const char* host, std::uint16_t port) {
  const std::string address = host ? std::string(host).substr(0, 127) : std::string();
  if (link_) {
    return link_->Connect(address, port, kRouterKeepAlive, 0, 1) && link_->StartSecureSession();
  }
  link_ = std::make_unique<PxModuleClient>();
  // The pin has to be in place before StartSecureSession, which is where the router's key comes
  // into play.
  link_->PinRouterKey(routerKeyPin_);
  account_.Attach(link_.get(), &accountQueue_);
  routerConnected_ =
      link_->Connect(address, port, kRouterKeepAlive, 0, 1) && link_->StartSecureSession();
  // A failed attempt leaves nothing behind: the link goes, and account_ is reset because it was
  // attached to that link. The next call then starts from a fresh one.
  if (!routerConnected_) {
    link_->Close();
    link_.reset();
    account_.Reset();
  }
  return routerConnected_;
}

// Only asks the link to disconnect. routerConnected_, the queues and the other subsystems stay as
// they are until CheckLiveness, at the start of a later pump, sees the link down and does the
// clean-up.
bool ZiZadido::RouterDisconnect() {
  if (!routerConnected_ || !link_) return false;
  link_->Disconnect();
  return true;
}

// The copies outlive the call: user_ and gameKey_ are used again by DataOpen, and user_ by the
// lobby and the stored-data requests. The password stays only until AccountPump has handled the
// answer to the log-in.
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

// Replaces user_, so lobby log-ins and data requests made afterwards go out under this name.
bool ZiZadido::RouterLoginWaitModule(const char* name) {
  CopyCut(user_, sizeof user_, name);
  return account_.LoginWaitModule(user_);
}

// Old messages are cleared before attaching, so the friends client starts with an empty queue. The
// answer to 78 is routed back to that queue by Sort, which lists the same id.
bool ZiZadido::FriendsConnect(std::int32_t status, std::int32_t mode) {
  if (!routerConnected_) return false;
  friendsQueue_.Clear();
  friends_.Attach(link_.get(), &friendsQueue_);
  PxList body;
  PxAddRawInt(body, status);
  PxAddRawInt(body, mode);
  return friends_.Send(78, body);
}

// Routes one router message to the queue of the subsystem that handles it, and owns the message:
// whatever is not pushed is destroyed on return. A new message id must be added to one of these
// lists, or its messages are dropped silently.
void ZiZadido::Sort(std::unique_ptr<PxMessage> message) {
  if (!message) return;
  int key = message->id;
  // A plain success or failure is routed by the request it answers, not by its own id. For
  // example, a kPxFail answering 75 goes to friendsQueue_, where the answer to adding a friend is
  // expected. One whose answered id can't be read is dropped.
  if (key == kPxSuccess || key == kPxFail) {
    std::uint16_t answered = 0;
    if (!PxMessageKey(*message, answered)) return;
    key = answered;
  }
  if (IsOneOf(key, {1, 19, 77, 93, 98, 102, 181, 222})) {
    accountQueue_.Push(std::move(message));
  } else if (IsOneOf(key, {8, 74, 75, 76, 78, 79, 80, 81, 84, 85, 88, 89, 90, 91, 101, 133, 152})) {
    friendsQueue_.Push(std::move(message));
  } else if (key == kPxLobbyMessage) {
    std::uint16_t kind = 0;
    // The kind is read before the push because the message is moved away by it. The push comes
    // before the handler calls below, so the message is already queued when they run.
    if (!lobbyConnected_ || !PxMessageKey(*message, kind)) return;
    lobbyQueue_.Push(std::move(message));
    // A lobby server's address, or its loss, is acted on at once.
    if (kind == kPxLobbyLinkRequest) lobby_.HandleLinkAnswer();
    if (kind == 19) lobby_.HandleServerDown();
  } else if (key == kPxModuleMessage) {
    std::uint16_t kind = 0;
    if (!dataOpen_ || !PxMessageKey(*message, kind)) return;
    dataQueue_.Push(std::move(message));
    // Where a module runs, and the router's leave to join its server, are
    // acted on at once.
    if (kind == kPxModuleLocated || kind == kPxModuleGroupJoined) modules_.HandleKey(kind);
  } else if (key == 251 || key == 252) {
    spareQueue_.Push(std::move(message));
  }
  // Anything else (lobby and stored-data messages while those are closed
  // included) goes here.
}

// Moves waiting messages from one source to the queues for about budgetMs. The budget is tested
// after each message, so at least one is taken and the last may overrun: with a budget of 10 and 4
// ms per message, the laps add up to 4, 8, 12 and it stops after the third.
void ZiZadido::Drain(int kind, int budgetMs) {
  Lap();
  if (kind == kPxDrainLobby) {
    if (!lobbyConnected_ || !lobby_.Links()) return;
    int spent = 0;
    while (auto message = lobby_.Links()->Receive()) {
      std::uint16_t key = 0;
      // A message without a readable key is dropped, as the pumps dispatch by key. Its time still
      // counts against the budget.
      if (PxMessageKey(*message, key)) {
        lobbyQueue_.Push(std::move(message));
        if (key == kPxLobbyServerLogin) lobby_.HandleServerLogin();
      }
      spent += Lap();
      if (spent > budgetMs) break;
    }
    return;
  }
  if (kind == kPxDrainData) {
    if (!dataOpen_ || !modules_.Group()) return;
    int spent = 0;
    while (auto message = modules_.Group()->TakeOutgoing()) {
      dataQueue_.Push(std::move(message));
      spent += Lap();
      if (spent > budgetMs) break;
    }
    return;
  }
  // The router is the remaining case, so any unknown kind ends here without touching the link.
  if (kind != kPxDrainRouter || !routerConnected_ || !link_) return;
  int spent = 0;
  while (auto message = link_->Receive()) {
    Sort(std::move(message));
    spent += Lap();
    if (spent > budgetMs) break;
  }
}

// Notices a lost router link and undoes what depended on it; on a live link it returns at once.
// Every pump calls it first, so the flags tested after it are current.
void ZiZadido::CheckLiveness() {
  if (!routerConnected_ || !link_ || link_->IsConnected()) return;
  // account_ hears of the loss before its Reset, while it is still attached.
  account_.LinkLost();
  routerConnected_ = false;
  account_.Reset();
  link_->Close();
  link_.reset();
  friends_.Reset();
  modules_.RemoteGone();
  // With servers still joined, dataOpen_ stays true on purpose: DataPump and LadderPump test that
  // flag rather than routerConnected_, so they keep running until DispatchData meets kPxModuleGone
  // and releases the modules.
  if (dataOpen_) {
    // Joined modules hear they are gone through the pump; with none the
    // module client goes now.
    if (modules_.Group() && modules_.Group()->AnyServerJoined())
      modules_.RouterLost();
    else
      ReleaseModules();
  }
  if (lobbyConnected_) LobbyDisconnect();
}

// Once dataOpen_ is false, Sort drops module messages and both the data and ladder pumps return
// false.
void ZiZadido::ReleaseModules() {
  modules_.Stop();
  dataOpen_ = false;
}

// The module client is started only once; while it runs, a further call just creates a ladder for
// the given ids. That makes this the call that brings the ladder functions to life as well as
// stored data.
bool ZiZadido::DataOpen(const char* gameId, std::int32_t word1, std::int32_t word2) {
  if (!routerConnected_ || !link_) return false;
  if (!modules_.Started()) {
    // Messages left from an earlier session must not be dispatched to the new one.
    dataQueue_.Clear();
    dataOpen_ = modules_.Start(link_.get(), &dataQueue_, &dataHooks_, user_, gameKey_);
    if (dataOpen_) modules_.Locate(kPxDataModule);
  }
  modules_.CreateLadder(gameId ? std::string(gameId).substr(0, kPxLadderNameLength) : "", word1,
                        word2);
  return true;
}

// Closing what is not open counts as success. If a server is still joined after the leave, the
// module client is kept, and DispatchData releases it when the last one has gone.
bool ZiZadido::DataClose() {
  PxGroupClient* group = modules_.Group();
  if (!group) return true;
  group->LeaveModule(kPxDataModule, 0, 0, false);
  if (!group->AnyServerJoined()) ReleaseModules();
  return true;
}

// Returns 0 when the request can't be made. The body's order is item, word1, player, word2,
// "PUBLIC", which is not the argument order; a null player means the logged-in user.
int ZiZadido::DataRead(const char* item, std::int32_t word1, std::int32_t word2,
                       const char* player) {
  PxGroupClient* group = modules_.Group();
  if (!dataOpen_ || !group || !group->AnyServerJoined()) return 0;
  PxList body;
  body.AddStdString(item ? item : "");
  body.AddInt(word1);
  body.AddStdString(player ? std::string(player).substr(0, kPxUserLength) : user_);
  body.AddInt(word2);
  body.AddString("PUBLIC");
  return group->SendModuleRequest(kPxDataModule, 0, 0, kPxDataRead, body);
}

int ZiZadido::DataWrite(const char* item, std::int32_t word1, std::int32_t word2,
                        const std::uint8_t* data, int length) {
  PxGroupClient* group = modules_.Group();
  // A null block is accepted only with length 0. The sign test has to come before the cast below,
  // where a negative length would turn into a huge size_t.
  if (!dataOpen_ || !group || !group->AnyServerJoined() || length < 0 || length > kPxMaxDataItem ||
      (length > 0 && !data))
    return 0;
  PxList body;
  body.AddStdString(item ? item : "");
  body.AddInt(word1);
  body.AddString(user_);
  body.AddInt(word2);
  body.AddString("PUBLIC");
  body.AddBinary(data, static_cast<std::size_t>(length));
  // The length follows the block as a field of its own, in addition to the size given to
  // AddBinary.
  body.AddInt(length);
  return group->SendModuleRequest(kPxDataModule, 0, 0, kPxDataWrite, body);
}

// Handles queued module messages until the queue is empty or the budget is spent; what remains
// waits for the next pump. Peek only gives the key of the next message, and 0 ends the loop.
bool ZiZadido::DispatchData(int dispatchMs) {
  Lap();
  int spent = 0;
  for (;;) {
    const std::uint16_t key = dataQueue_.Peek();
    if (key == 0) break;
    modules_.HandleKey(key);
    // The message is handled first, so the application can be told before the modules go. False
    // then tells the pump's caller that the data side has closed.
    if (key == kPxModuleGone && (!modules_.Group() || !modules_.Group()->AnyServerJoined())) {
      ReleaseModules();
      return false;
    }
    spent += Lap();
    if (spent > dispatchMs) break;
  }
  return true;
}

// The two drains each get the full drainMs. DataPump(10, 5) may thus spend about 10 + 10 + 5 ms,
// plus the group's step and the overrun of the last message in each loop.
bool ZiZadido::DataPump(int drainMs, int dispatchMs) {
  CheckLiveness();
  if (!dataOpen_) return false;
  // The router carries the module client's control answers.
  Drain(kPxDrainRouter, drainMs);
  // The group is fetched after the router drain, since Sort may have acted on a module message in
  // the meantime.
  if (PxGroupClient* group = modules_.Group()) group->Step(kPxDataModule, 0, 0, drainMs);
  Drain(kPxDrainData, drainMs);
  return DispatchData(dispatchMs);
}

// Shares dataQueue_ and DispatchData with DataPump, so either pump can dispatch messages meant for
// the other.
bool ZiZadido::LadderPump(int drainMs, int dispatchMs) {
  CheckLiveness();
  if (!dataOpen_) return false;
  Drain(kPxDrainRouter, drainMs);
  if (PxLadderQuery* ladder = modules_.Ladder()) ladder->Poll();
  if (PxGroupClient* group = modules_.Group()) group->Step(kPxLadderModule, 0, 0, drainMs);
  Drain(kPxDrainData, drainMs);
  return DispatchData(dispatchMs);
}

// The router drain fills the queues of all subsystems, but only accountQueue_ is dispatched here;
// friends, lobby and data messages wait for their own pumps. False means the router link is not
// up.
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

// Starts a new lobby session, closing any earlier one first. It needs the name from a previous
// router log-in, because the links log in to lobby servers with user_ and the local address.
bool ZiZadido::LobbyConnect(const char* gameNames, std::uint8_t value1, std::uint16_t value2) {
  if (!routerConnected_ || !link_) return false;
  lobbyQueue_.Clear();
  lobby_.Close();
  PxModuleClient* router = link_.get();
  // The lambda holds a plain pointer to the router link, so this link table must not send after
  // link_ is gone. LobbyDisconnect, also called when the router is lost, drops the table for that
  // reason.
  auto links = std::make_unique<PxLobbyLinks>(
      [router](const PxList& body) { return router->SendRequest(kPxLobbyMessage, 0, body); },
      lobbyConnector_ ? lobbyConnector_ : PxStreamLobbyConnector(), PxNowSeconds);
  links->SetLogin(user_, localAddress_, localNetmask_);
  lobby_.SetLinks(std::move(links));
  lobbyConnected_ = lobby_.Login(router, gameNames, value1, value2);
  return lobbyConnected_;
}

bool ZiZadido::LobbyDisconnect() {
  if (!lobbyConnected_) return false;
  // The servers let a member go with its link. The link table goes too: it
  // sends through the router link, which may be going.
  lobby_.Close();
  lobby_.SetLinks(nullptr);
  lobbyConnected_ = false;
  return true;
}

// Drains the lobby servers' links but not the router. Lobby messages that come through the router
// reach lobbyQueue_ only when one of the other pumps drains it, so one of those has to run
// alongside.
bool ZiZadido::LobbyPump(int drainMs, int dispatchMs) {
  CheckLiveness();
  if (!lobbyConnected_) return false;
  if (lobby_.Links() && !lobby_.Links()->Poll()) lobby_.CheckLost();
  Drain(kPxDrainLobby, drainMs);
  Lap();
  int spent = 0;
  for (;;) {
    const std::uint16_t key = lobbyQueue_.Peek();
    if (key == 0) break;
    lobby_.Handle(key);
    // Checked after Handle, which may change the log-in state. The lobby is closed only if it is
    // no longer logged in, and false tells the caller so.
    if (key == kPxLobbyAllGone && !lobby_.LoggedIn()) {
      LobbyDisconnect();
      return false;
    }
    spent += Lap();
    if (spent > dispatchMs) break;
  }
  return true;
}

// One report exists at a time; a second create is refused until ReportDestroy.
bool ZiZadido::ReportCreate(std::int32_t number) {
  if (report_) return false;
  report_.reset(new (std::nothrow) PxMatchReport(number));
  return report_ != nullptr;
}

bool ZiZadido::ReportSetValue(const char* name, std::int32_t key, std::int32_t value) {
  if (!report_) return false;
  report_->SetValue(name ? name : "", key, value);
  return true;
}

// The report is written into a fresh body and stays as it was, so it can be filled further or sent
// again until it is destroyed.
bool ZiZadido::ReportSend(std::int32_t room, std::int32_t server) {
  if (!report_ || !lobbyConnected_) return false;
  PxList body;
  report_->Serialize(body);
  return lobby_.SendReport(room, server, body);
}

bool ZiZadido::ReportDestroy() {
  if (!report_) return false;
  report_.reset();
  return true;
}

// Blocks from here and from pxRealloc belong to this library's C runtime heap and should go back
// through pxFree.
void* pxAlloc(std::uint32_t size) {
  return std::malloc(size);
}

int pxFree(void* block) {
  std::free(block);
  return 0;
}

// As with realloc, a failed growth returns null and leaves the old block valid, so the caller must
// not overwrite its only pointer to it with the result.
void* pxRealloc(void* block, std::uint32_t size) {
  return std::realloc(block, size);
}

ZiZadido* pxClient() {
  return client;
}

// A second call succeeds without reading iniFile, so other settings take effect only after
// pxDestroy. The service constants are installed before the client is built, so they are ready for
// anything it does.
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

// Clearing the pointer makes later calls fail quietly instead of using a deleted object, and lets
// pxCreate build a new client. Callbacks set on the old one are lost with it.
bool pxDestroy() {
  delete client;
  client = nullptr;
  return true;
}

bool pxRouterConnect(const char* host, std::uint32_t port) {
  // Only the low 16 bits of the port are used: 70000 becomes 4464.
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
  // The texts go on in argument order, with nulls unchanged, unlike the calls below that turn a
  // null into an empty text.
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

// Sends the message only. friends_ stays attached and its queue is kept, so pxFriendsPump goes on
// working.
bool pxFriendsDisconnect() {
  return client && client->Friends().Send(92, PxList());
}

bool pxFriendsAdd(const char* name, const char* group, std::int32_t flags) {
  if (!client) return false;
  PxList body;
  body.AddString(name ? name : "");
  body.AddString(group ? group : "");
  // Friends bodies carry their numbers through PxAddRawInt, whereas lobby and data bodies use
  // AddInt. The two are not interchangeable.
  PxAddRawInt(body, flags);
  return client->Friends().Send(75, body);
}

bool pxFriendsRemove(const char* name) {
  if (!client) return false;
  PxList body;
  body.AddString(name ? name : "");
  return client->Friends().Send(76, body);
}

namespace {

// Common body for the ignore requests, which carry a single name.
bool SendNamed(std::uint8_t id, const char* name) {
  if (!client) return false;
  PxList body;
  body.AddString(name ? name : "");
  return client->Friends().Send(id, body);
}

}  // namespace

bool pxFriendsAddIgnore(const char* name) {
  return SendNamed(kPxAddIgnoreFriend, name);
}

bool pxFriendsRemoveIgnore(const char* name) {
  return SendNamed(kPxDeleteIgnoreFriend, name);
}

bool pxFriendsRequestIgnoreList() {
  return client && client->Friends().Send(kPxIgnoreList, PxList());
}

// Same body as pxFriendsAdd; only the message id differs, 133 instead of 75.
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

bool pxLobbyConnect(const char* gameNames, std::uint8_t value1, std::uint16_t value2) {
  return client && client->LobbyConnect(gameNames, value1, value2);
}

bool pxLobbyDisconnect() {
  return client && client->LobbyDisconnect();
}

bool pxLobbyPump(int drainMs, int dispatchMs) {
  return client && client->LobbyPump(drainMs, dispatchMs);
}

namespace {

// All lobby requests with a target pass through here and are refused until the lobby is connected.
// The target is given twice, once to Request and once as the first field, so callers must use the
// same id in both places.
bool LobbyRequest(std::int32_t target, std::int32_t server, std::int32_t kind,
                  const PxList& fields) {
  return client && client->LobbyConnected() &&
         client->Lobby().Request(target, server, kind, fields);
}

PxList Fields(std::int32_t first) {
  PxList fields;
  fields.AddInt(first);
  return fields;
}

// Adds the field even when there is nothing to send, so the fields after it keep their positions.
// A null pointer with length 40, or a negative length, gives a block of 0 bytes.
void AddBlock(PxList& fields, const std::uint8_t* data, int length) {
  fields.AddBinary(data, data && length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace

bool pxLobbyJoinGroup(std::int32_t group, std::int32_t server, const char* password,
                      std::int32_t flags) {
  PxList fields = Fields(group);
  fields.AddString(password ? password : "");
  fields.AddInt(flags);
  return LobbyRequest(group, server, kPxLobbyKindJoinGroup, fields);
}

// The wire order differs from the argument order: room, password, flags, flag as 1 or 0, then
// version.
bool pxLobbyJoinRoom(std::int32_t room, std::int32_t server, const char* password, bool flag,
                     const char* version, std::int32_t flags) {
  PxList fields = Fields(room);
  fields.AddString(password ? password : "");
  fields.AddInt(flags);
  fields.AddInt(flag ? 1 : 0);
  fields.AddString(version ? version : "");
  return LobbyRequest(room, server, kPxLobbyKindJoinRoom, fields);
}

bool pxLobbyLeaveGroup(std::int32_t group, std::int32_t server) {
  return LobbyRequest(group, server, kPxLobbyKindLeaveGroup, Fields(group));
}

bool pxLobbyCreateRoom(std::int32_t group, std::int32_t server, const char* name,
                       const char* description, std::int16_t first, std::int16_t second,
                       std::int16_t third, const std::uint8_t* data1, int length1,
                       const std::uint8_t* data2, int length2, const char* text1, const char* text2,
                       const char* text3) {
  // The three texts go between the two data blocks, although the arguments list both blocks first.
  PxList fields = Fields(group);
  fields.AddString(name ? name : "");
  fields.AddString(description ? description : "");
  fields.AddInt(first);
  fields.AddInt(second);
  fields.AddInt(third);
  AddBlock(fields, data1, length1);
  fields.AddString(text1 ? text1 : "");
  fields.AddString(text2 ? text2 : "");
  fields.AddString(text3 ? text3 : "");
  AddBlock(fields, data2, length2);
  return LobbyRequest(group, server, kPxLobbyKindCreateRoom, fields);
}

bool pxLobbyRequest17(std::int32_t id, std::int32_t server, std::int32_t value, std::uint8_t flag) {
  PxList fields = Fields(id);
  fields.AddInt(value);
  fields.AddInt(flag);
  return LobbyRequest(id, server, 17, fields);
}

bool pxLobbyRequest45(std::int32_t id, std::int32_t server) {
  return LobbyRequest(id, server, 45, Fields(id));
}

bool pxLobbyRequest44(std::int32_t id, std::int32_t server) {
  return LobbyRequest(id, server, 44, Fields(id));
}

bool pxLobbySetRoomInfo(std::int32_t room, std::int32_t server, const PxRoomSettings& settings) {
  return LobbyRequest(room, server, kPxLobbyKindRoomInfo, PxRoomSettingsFields(room, settings));
}

bool pxLobbyRequest33(std::int32_t room, std::int32_t server, const std::uint8_t* data, int length,
                      std::int16_t number, const char* text) {
  // LobbyRequest tests the client too, but too late for this function: with a null text,
  // LocalAddress is read while the fields are being built.
  if (!client) return false;
  PxList fields = Fields(room);
  AddBlock(fields, data, length);
  fields.AddInt(number);
  fields.AddStdString(text ? std::string(text) : client->LocalAddress());
  return LobbyRequest(room, server, kPxLobbyKindRoomData, fields);
}

bool pxLobbyRequest34(std::int32_t room, std::int32_t server) {
  return LobbyRequest(room, server, 34, Fields(room));
}

bool pxLobbyRequest15(std::int32_t room, std::int32_t server) {
  return LobbyRequest(room, server, kPxLobbyKindStartGame, Fields(room));
}

bool pxLobbyRefreshGroup(std::int32_t group, std::int32_t server, std::int32_t parts) {
  PxList fields = Fields(group);
  fields.AddInt(parts);
  return LobbyRequest(group, server, kPxLobbyKindRefresh, fields);
}

bool pxLobbySetPlayerInfo(const std::uint8_t* data, int length) {
  // This request has no target and goes to all servers, so it bypasses LobbyRequest and has to
  // make the same check itself.
  if (!client || !client->LobbyConnected()) return false;
  PxList fields;
  AddBlock(fields, data, length);
  return client->Lobby().RequestToAll(kPxLobbyKindPlayerInfo, fields);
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

// Callbacks live in the client's sinks, so they can be set only after pxCreate and must be set
// again after a pxDestroy and a new create. The setters return false without a client.
#define QV_PX_ROUTER_SETTER(slot, type, field)    \
  bool pxRouterSetCallback##slot(type callback) { \
    if (!client) return false;                    \
    client->Account().Sink().field = callback;    \
    return true;                                  \
  }

// The slot number is part of the function's name: this line defines pxRouterSetCallback0, which
// stores into playerInfo. Renumbering a line changes what existing callers set.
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

#define QV_PX_FRIENDS_SETTER(order, type, field)          \
  bool pxFriendsSetIgnoreCallback##order(type callback) { \
    if (!client) return false;                            \
    client->Friends().Sink().field = callback;            \
    return true;                                          \
  }

QV_PX_FRIENDS_SETTER(1, PxIgnoreFn, ignoreAdded)
QV_PX_FRIENDS_SETTER(2, PxIgnoreFn, ignoreRemoved)
QV_PX_FRIENDS_SETTER(3, PxIgnoreListFn, ignoreList)
QV_PX_FRIENDS_SETTER(4, PxIgnoredByFn, ignoredBy)

#undef QV_PX_FRIENDS_SETTER

#define QV_PX_LOBBY_SETTER(order, field)                                  \
  bool pxLobbySetCallback##order(decltype(PxLobbySink::field) callback) { \
    if (!client) return false;                                            \
    client->Lobby().Sink().field = callback;                              \
    return true;                                                          \
  }

QV_PX_LOBBY_SETTER(1, login)
QV_PX_LOBBY_SETTER(2, linkClosed)
QV_PX_LOBBY_SETTER(3, lost)
QV_PX_LOBBY_SETTER(4, listedRoom)
QV_PX_LOBBY_SETTER(5, listedGroup)
QV_PX_LOBBY_SETTER(6, refreshFailed)
QV_PX_LOBBY_SETTER(7, groupJoined)
QV_PX_LOBBY_SETTER(8, roomCreated)
QV_PX_LOBBY_SETTER(9, room)
QV_PX_LOBBY_SETTER(10, roomJoined)
QV_PX_LOBBY_SETTER(11, group)
QV_PX_LOBBY_SETTER(12, gone)
QV_PX_LOBBY_SETTER(13, member)
QV_PX_LOBBY_SETTER(14, answer17)
QV_PX_LOBBY_SETTER(15, memberLeft)
QV_PX_LOBBY_SETTER(16, event59)
QV_PX_LOBBY_SETTER(17, answer27)
QV_PX_LOBBY_SETTER(18, answer45)
QV_PX_LOBBY_SETTER(19, event61)
QV_PX_LOBBY_SETTER(20, answer10)
QV_PX_LOBBY_SETTER(21, answer14)
QV_PX_LOBBY_SETTER(22, answer46)
QV_PX_LOBBY_SETTER(23, groupLeft)
QV_PX_LOBBY_SETTER(24, event57)
QV_PX_LOBBY_SETTER(25, matchNumber)
QV_PX_LOBBY_SETTER(26, reportSent)
QV_PX_LOBBY_SETTER(27, event32)
QV_PX_LOBBY_SETTER(28, gameStarted)
QV_PX_LOBBY_SETTER(29, roomDataSet)
QV_PX_LOBBY_SETTER(30, gameStart)
QV_PX_LOBBY_SETTER(31, event151)
QV_PX_LOBBY_SETTER(32, answer41)
QV_PX_LOBBY_SETTER(33, answer36)
QV_PX_LOBBY_SETTER(34, answer40)
QV_PX_LOBBY_SETTER(35, event64)
QV_PX_LOBBY_SETTER(36, event63)
QV_PX_LOBBY_SETTER(37, event65)
QV_PX_LOBBY_SETTER(38, event6)
QV_PX_LOBBY_SETTER(39, playerInfoSet)
QV_PX_LOBBY_SETTER(40, playerData)
QV_PX_LOBBY_SETTER(41, event106)
QV_PX_LOBBY_SETTER(42, resultEntry)
QV_PX_LOBBY_SETTER(43, results)

#undef QV_PX_LOBBY_SETTER

bool pxDataOpen(const char* gameId, std::int32_t word1, std::int32_t word2) {
  return client && client->DataOpen(gameId, word1, word2);
}

// Without a client nothing is open, so this reports success where the other data calls report
// failure.
bool pxDataClose() {
  return !client || client->DataClose();
}

int pxDataRead(const char* item, std::int32_t word1, std::int32_t word2, const char* player) {
  return client ? client->DataRead(item, word1, word2, player) : 0;
}

int pxDataWrite(const char* item, std::int32_t word1, std::int32_t word2, const std::uint8_t* data,
                int length) {
  return client ? client->DataWrite(item, word1, word2, data, length) : 0;
}

bool pxDataPump(int drainMs, int dispatchMs) {
  return client && client->DataPump(drainMs, dispatchMs);
}

// The parameter type is taken from the sink's field itself, so a callback of another type does not
// compile and a change to the field carries over here.
#define QV_PX_DATA_SETTER(number, slot)                                 \
  bool pxDataSetCallback##number(decltype(PxDataSink::slot) callback) { \
    if (!client) return false;                                          \
    client->Modules().Sink().slot = callback;                           \
    return true;                                                        \
  }
QV_PX_DATA_SETTER(1, connectResult)
QV_PX_DATA_SETTER(2, disconnected)
QV_PX_DATA_SETTER(3, writeDone)
QV_PX_DATA_SETTER(4, readDone)
#undef QV_PX_DATA_SETTER

namespace {

// Null without a client or while no ladder exists; DataOpen is what creates one. It is looked up
// afresh in each call because it can go away with the module client between calls.
PxLadderQuery* Ladder() {
  return client ? client->Modules().Ladder() : nullptr;
}

}  // namespace

// Nothing to prepare here: the ladder is created by pxDataOpen.
bool pxLadderInit() {
  return true;
}

bool pxLadderSetNames(const char* const* names, int count, std::uint8_t byName,
                      std::uint8_t byRank) {
  PxLadderQuery* ladder = Ladder();
  return ladder && count > 0 && ladder->SetNames(names, count, byName != 0, byRank != 0);
}

int pxLadderSendQuery() {
  PxLadderQuery* ladder = Ladder();
  return ladder ? ladder->Submit() : 0;
}

bool pxLadderGetRowCount(int query, int* count) {
  PxLadderQuery* ladder = Ladder();
  int rows = 0;
  // The count goes through a local, so the caller's variable changes only on success.
  if (!ladder || !count || !ladder->RowCount(query, rows)) return false;
  *count = rows;
  return true;
}

bool pxLadderFirstRow(int query, int row) {
  PxLadderQuery* ladder = Ladder();
  return ladder && ladder->SeekRow(query, row);
}

bool pxLadderNextRow(int query) {
  PxLadderQuery* ladder = Ladder();
  return ladder && ladder->NextRow(query);
}

bool pxLadderGetLong(int query, const char* column, std::int32_t* value) {
  PxLadderQuery* ladder = Ladder();
  std::int32_t number = 0;
  // Any result but kPxLadderFieldOk counts as failure and leaves *value untouched.
  if (!ladder || !column || !value || ladder->GetNumber(query, column, number) != kPxLadderFieldOk)
    return false;
  *value = number;
  return true;
}

// The array reference makes the compiler insist on a buffer of exactly kPxLadderValueLength + 1
// characters. Unlike the numeric calls, this one empties the output first, even when there is no
// ladder.
bool pxLadderGetText(int query, const char* column, char (&text)[kPxLadderValueLength + 1]) {
  PxLadderQuery* ladder = Ladder();
  text[0] = '\0';
  return ladder && column && ladder->GetText(query, column, text) == kPxLadderFieldOk;
}

void pxLadderReleaseResult(int query) {
  if (PxLadderQuery* ladder = Ladder()) ladder->Release(query);
}

bool pxLadderPump(int drainMs, int dispatchMs) {
  return client && client->LadderPump(drainMs, dispatchMs);
}

bool pxLadderSetCallback(PxLadderDoneFn callback) {
  if (!client) return false;
  // Set on the modules object rather than on a ladder, so it can be called before pxDataOpen has
  // created one.
  client->Modules().SetLadderCallback(callback);
  return true;
}

}  // namespace qv
