/*
 * Runs the service mode of the network front: numbered operations become router and lobby calls,
 * and the library's callbacks become results for the front. StartOperation sends a request and
 * marks it pending. Poll then pumps the library, whose free callback functions forward to the
 * object in `current`, and the matching handler ends the wait through CompleteOperation, which may
 * start the next step itself. `state_` rises from closed over open, router link, log-in and lobby
 * to room and hosting; Poll and Shutdown act by it. The blocking router connect runs on its own
 * thread and leaves its outcome under `mutex_` for Poll.
 */
#include "online/front/px_connection.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "net/game_client.h"
#include "net/inet_socket.h"
#include "net/udp_address_check.h"
#include "online/front/network_interface.h"
#include "online/front/network_tasks.h"
#include "online/service/px_account_module.h"
#include "online/service/px_chat_client.h"
#include "online/service/px_facade.h"
#include "online/service/px_lobby_module.h"

namespace qv {
namespace {

// The connection the library's callbacks reach; user-interface thread only.
CPXConnection* current = nullptr;

inline constexpr int kPumpDrain = 500;
inline constexpr int kPumpDispatch = 800;
inline constexpr std::int32_t kJoinGroupFlags = 448;
inline constexpr std::int32_t kRoomListParts = 64;
inline constexpr std::uint16_t kMemberPort = 40000;
// Longest member name that OnMember accepts; an entry with a longer one is dropped whole.
inline constexpr std::size_t kMemberNameLimit = 29;
inline constexpr std::uint16_t kAddressCheckPort = 18910;
// A rated game, and the kinds of session that are never rated.
inline constexpr std::int32_t kRatedRoom = 0x100;
// Four bits, 0x400 to 0x2000; any one of them keeps a room off the ladder even when kRatedRoom is
// set. Flags 0x500 hold 0x100 and 0x400, so that room is not rated.
inline constexpr std::int32_t kNeverRated = 0x3C00;

bool Ok(int code) {
  return code == kPxAnswerOk;
}

// Service error codes travel as they are when 3 or the caller's own code,
// else with 1000 added.
int ShownCode(int code, int own) {
  // With `own` 50, code 3 stays 3, 50 stays 50 and 12 becomes 1012. The caller passes 10 for
  // account requests and 50 for the log-in, lobby and room ones.
  return code == 3 || code == own ? code : code + 1000;
}

// Router slots.
void RouterPlayerInfo(int status, const char* name, const char*, const char* country,
                      const char* firstName, const char* email, const char* chatName,
                      const char* lastName, int error) {
  // The destructor clears `current`, so a callback that comes later finds null and is dropped. The
  // forwarding functions below rely on the same test.
  if (current)
    current->OnPlayerInfo(status, name, AccountFromTexts(country, firstName, email, lastName),
                          chatName, error);
}
void RouterJoinWaitModule(int status, const char* address, int port, int error) {
  if (current) current->OnJoinWaitModule(status, address, port, error);
}
void RouterLogin(int status, int error) {
  if (current) current->OnLogin(status, error);
}
void RouterLoginWaitModule(int status, int error) {
  if (current) current->OnLoginWaitModule(status, error);
}
// Registered with the other router slots, but the page is dropped.
void RouterSystemPage(int, const char*) {}
void RouterLinkLost() {
  if (current) current->OnLinkLost();
}
void RouterNewAccount(int status, int error) {
  if (current) current->OnNewAccount(status, error);
}
void RouterModifyAccount(int status, int error) {
  if (current) current->OnModifyAccount(status, error);
}
void RouterPasswordQuery(int status, const char* first, const char* second, int error) {
  if (current) current->OnPasswordQuery(status, first, second, error);
}

// Lobby slots.
void LobbyLogin(int code, int error) {
  if (current) current->OnLobbyLogin(code, error);
}
void LobbyLinkClosed(std::int32_t server) {
  if (current) current->OnLobbyLinkClosed(server);
}
// Handled like a lost router link, whatever the server, while LobbyLinkClosed passes the server on
// so that a link other than the current one can be ignored.
void LobbyLost() {
  if (current) current->OnLinkLost();
}
void LobbyRoomCreated(int code, int error, const char*, std::int32_t id, std::int32_t) {
  if (current) current->OnRoomCreated(code, error, id);
}
void LobbyGroupJoined(int code, int error, const char*, std::int32_t, std::int32_t) {
  if (current) current->OnGroupJoined(code, error);
}
void LobbyRoomJoined(int code, int error, const char*, std::int32_t, std::int32_t) {
  if (current) current->OnRoomJoined(code, error);
}
// The false tells OnRecord that this is an announcement: it may add a room or folder but leaves a
// known one as it is. LobbyListedRecord passes true, which also updates known entries.
void LobbyNewRecord(const PxLobbyRecord& record) {
  if (current) current->OnRecord(record, false);
}
void LobbyListedRecord(const PxLobbyRecord& record) {
  if (current) current->OnRecord(record, true);
}
void LobbyGone(std::int32_t id, std::int32_t) {
  if (current) current->OnGone(id);
}
void LobbyMember(const PxLobbyMember& member) {
  if (current) current->OnMember(member);
}
void LobbyMemberLeft(const char* name, std::int32_t id, std::int32_t) {
  if (current) current->OnMemberLeft(name, id);
}
void LobbyMatchNumber(std::int32_t a, std::int32_t b, std::int32_t number) {
  if (current) current->OnMatchNumber(a, b, number);
}
void LobbyGameStarted(int code, int error, std::int32_t, std::int32_t) {
  if (current) current->OnGameStarted(code, error);
}
void LobbyPlayerData(const char* name, const std::uint8_t* data, int length) {
  if (current) current->OnPlayerData(name, data, length);
}
void LobbyReportSent(int code, int error, std::int32_t) {
  if (current) current->OnReportSent(code, error);
}
// Just the name is passed on: OnResultName needs to know who has reported, not what was reported.
void LobbyResultEntry(const char* name, std::int16_t) {
  if (current) current->OnResultName(name);
}
void LobbyResults(std::int32_t, int code, std::int32_t status, const PxLobbyResult* records,
                  int count) {
  if (current) current->OnResults(code, status, records, count);
}
void LobbyMatchStart(std::int32_t a, std::int32_t b, const std::uint8_t* data, int length,
                     const char* external, const char* internal, std::int16_t value) {
  if (current) current->OnMatchStart(a, b, data, length, external, internal, value);
}

// The game port a peer's player data names; the NAT module's usual one when
// it names none.
std::uint16_t PeerGamePort(const std::uint8_t* data, int length) {
  PlayerInfoRecord record;
  // The range is checked before the narrowing cast: 70000 would otherwise turn into port 4464.
  // Missing data, a failed decode and port 0 end in the same fallback.
  if (data == nullptr || length <= 0 || !record.Decode(data, length, PlayerFormMode::kLan) ||
      record.port == 0 || record.port > 0xFFFF)
    return kNatGamePort;
  return static_cast<std::uint16_t>(record.port);
}

}  // namespace

// Gives the connection constructed last, or null once that one has been destroyed.
CPXConnection* CurrentServiceConnection() {
  return current;
}

// The order country, first name, e-mail, last name is the one in which the create and modify calls
// take the texts. The pointers lead into `account`, so they hold only while it lives unchanged.
ServiceAccountTexts AccountTexts(const ServiceAccount& account) {
  return {account.country.c_str(), account.firstName.c_str(), account.email.c_str(),
          account.lastName.c_str()};
}

// Null texts become empty strings. The braces fill the struct in its own field order, which
// differs from the parameter order, so a change to the fields of ServiceAccount must be followed
// here.
ServiceAccount AccountFromTexts(const char* country, const char* firstName, const char* email,
                                const char* lastName) {
  const auto text = [](const char* t) { return std::string(t != nullptr ? t : ""); };
  return {text(firstName), text(lastName), text(email), text(country)};
}

// The country is compared without regard to case, since it is a code; the other texts must match
// exactly.
bool AccountsDiffer(const ServiceAccount& a, const ServiceAccount& b) {
  return strcasecmp(a.country.c_str(), b.country.c_str()) != 0 || a.firstName != b.firstName ||
         a.lastName != b.lastName || a.email != b.email;
}

// Takes what stands in the last pair of parentheses: "Korea (South) (KR)" gives "KR". A text
// without an opening parenthesis, or with one that is never closed, is returned whole, so a bare
// "FR" stays "FR".
std::string CountryCode(const std::string& text) {
  const std::size_t open = text.rfind('(');
  if (open == std::string::npos) return text;
  const std::size_t close = text.find(')', open);
  if (close == std::string::npos) return text;
  return text.substr(open + 1, close - open - 1);
}

// Counts the folders of the same kind that stand before the wanted one. With kinds 0, 1, 0 the
// third folder gives 1. An unknown id gives 0, the same answer as for the first folder of a kind.
int FolderIndexInKind(const std::vector<ServiceFolder>& folders, std::int32_t groupId) {
  const auto found =
      std::find_if(folders.begin(), folders.end(),
                   [groupId](const ServiceFolder& f) { return f.groupId == groupId; });
  if (found == folders.end()) return 0;
  return static_cast<int>(
      std::count_if(folders.begin(), found,
                    [kind = found->kind](const ServiceFolder& f) { return f.kind == kind; }));
}

// Prefers a well-filled folder that still has room. The first one of the kind with any free place
// is the candidate; a later one replaces it if it has more than five free places but fewer than
// the best so far. Free places 40, 12, 3 choose the 12, while 2, 12 keep the 2. The answer is -1
// when none has room.
std::int32_t ChooseFolder(const std::vector<ServiceFolder>& folders, std::uint8_t kind) {
  std::int32_t candidate = -1;
  std::int32_t best = 0;
  for (const ServiceFolder& folder : folders) {
    if (folder.kind != kind) continue;
    const std::int32_t free = folder.capacity - folder.members;
    if (candidate == -1) {
      if (free > 0) {
        candidate = folder.groupId;
        best = free;
      }
    } else if (free > 5 && free < best) {
      candidate = folder.groupId;
      best = free;
    }
  }
  return candidate;
}

// Sets the timers' periods without starting any: a timer runs once AddTimer has registered it. The
// folder refresh is the one that repeats.
CPXConnection::CPXConnection(CNetworkInterface& front, ServiceIdentity identity)
    : CLANConnection(front, [] { return nullptr; }), front_(front), identity_(std::move(identity)) {
  timeOut_.Init(false, kServiceTimeoutMs);
  waitForFolder_.Init(false, kWaitForFolderMs);
  folderRefresh_.Init(true, kFolderRefreshMs);
  foldersSettled_.Init(false, kFoldersSettleMs);
  current = this;
}

// The thread works on this object's members, so it is joined before anything is torn down. The
// cancel request is looked at between addresses, so the join can last as long as the connect
// attempt then running.
CPXConnection::~CPXConnection() {
  CancelRouterConnect();
  if (routerThread_.joinable()) routerThread_.join();
  // The timer manager holds plain pointers and owns no timer, so each must be unregistered before
  // its memory goes.
  DropTimer(timeOut_);
  DropTimer(waitForFolder_);
  DropTimer(foldersSettled_);
  DropTimer(folderRefresh_);
  // Without a library client there are no engines or links to stop, and the calls are skipped.
  if (pxClient() != nullptr) {
    StopEngines();
    nat_.Stop();
    pxLobbyDisconnect();
    pxRouterDisconnect();
  }
  front_.SessionPinger().Reset();
  std::fill(loginPassword_.begin(), loginPassword_.end(), '\0');
  std::fill(newPassword_.begin(), newPassword_.end(), '\0');
  // A newer connection may already have taken the callbacks over; its registration is left alone.
  if (current == this) current = nullptr;
}

// The returned function keeps `front` by reference, so the front must outlive it. `identity` and
// `config` are called for each service connection and so give the values of that moment; other
// modes go to the LAN factory.
std::function<std::unique_ptr<CNetworkConnection>(int)> CPXConnection::Factory(
    CNetworkInterface& front, std::function<ServiceIdentity()> identity,
    std::function<ServiceConfigInputs()> config) {
  auto lan = CLANConnection::Factory(front);
  return [&front, lan, identity, config](int mode) -> std::unique_ptr<CNetworkConnection> {
    if (mode != kModeService) return lan(mode);
    auto connection =
        std::make_unique<CPXConnection>(front, identity ? identity() : ServiceIdentity{});
    // Open reads the ini file name from these inputs, so they are set before the connection is
    // handed out.
    if (config) connection->SetConfigInputs(config());
    return connection;
  };
}

// The old characters are overwritten first, because assigning a shorter password could leave the
// end of a longer one in the buffer.
void CPXConnection::SetLoginPassword(const std::string& password) {
  std::fill(loginPassword_.begin(), loginPassword_.end(), '\0');
  loginPassword_ = password;
}

void CPXConnection::SetNewPassword(const std::string& password) {
  std::fill(newPassword_.begin(), newPassword_.end(), '\0');
  newPassword_ = password;
}

// Without an observer the event is dropped. The codes sent here: 1001 player added, 1002 removed,
// 1003 changed; 1004 session listed, 1005 removed, 1006 changed; 1011 folder added, 1012 removed,
// 1013 updated. The data is the id of the entry concerned.
void CPXConnection::Event(int event, std::intptr_t data) {
  if (INetMenuInterface* observer = front_.Observer())
    observer->OnPlayersChanged(event, data, 0, {});
}

// The id 0xFFFF stands for no player, as in the events about the connection itself.
void CPXConnection::ConnectionEvent(int code, std::uint16_t playerId, const char* text) {
  if (INetMenuInterface* observer = front_.Observer())
    observer->OnConnectionEvent(code, playerId, text);
}

void CPXConnection::Status(int code, int priority) {
  if (INetMenuInterface* observer = front_.Observer()) observer->SetStatus(code, priority);
}

// The observer can tell the two overloads apart by the text: this one passes null with a code, the
// other a non-null text with code 0.
void CPXConnection::ErrorText(int code) {
  if (INetMenuInterface* observer = front_.Observer()) observer->ServiceErrorText(code, nullptr, 0);
}

void CPXConnection::ErrorText(const char* text, int flag) {
  if (INetMenuInterface* observer = front_.Observer())
    observer->ServiceErrorText(0, text != nullptr ? text : "", flag);
}

// The id 0xFFFF is the list's answer for an unknown name and is turned into null here, so callers
// need one test.
CLPlayer* CPXConnection::PlayerByName(const char* name) {
  const std::uint16_t id = players.FindIdByName(name != nullptr ? name : "");
  return id == 0xFFFF ? nullptr : players.FindById(id);
}

// The own record exists twice, as `ownRecord` and in the player list, and both are changed
// together. Below the lobby nothing is sent, but the value stays in `ownRecord` and goes out when
// the folder has been joined.
void CPXConnection::SetChatPresence(std::uint8_t presence) {
  ownRecord.chatPresence = presence;
  if (CLPlayer* own = OwnPlayer()) own->record.chatPresence = presence;
  PublishOwnRecord();
}

bool CPXConnection::OwnSession(const CSession& session) const {
  return strcasecmp(session.params.creator, nickname) == 0;
}

// A group that is not in the folder list gives 0, which is also the kind of an ordinary folder.
std::uint8_t CPXConnection::CurrentFolderKind() const {
  for (const ServiceFolder& folder : folders_)
    if (folder.groupId == groupId_) return folder.kind;
  return 0;
}

// Timers.

void CPXConnection::AddTimer(Timer& timer) {
  // The manager refuses a timer that is already registered, so without this removal a second call
  // would leave the old period running. With it, AddTimer is also the way to restart a timer.
  if (timer.Registered()) front_.RemoveTimer(timer.Handle());
  front_.AddTimer(&timer);
}

void CPXConnection::DropTimer(Timer& timer) {
  if (timer.Registered()) front_.RemoveTimer(timer.Handle());
}

// Called again after each partial answer, so the time-out limits the silence between two steps and
// not the length of the whole operation.
void CPXConnection::RestartTimeOut() {
  AddTimer(timeOut_);
}

// `kind_` picks the action: 0 gives up the pending operation, 1 joins a folder when the wait is
// over, 3 joins sooner because the listing has paused, and others refresh the folders. The answer
// is false throughout: one-shot timers are removed anyway, and the repeating one must stay.
bool CPXConnection::Timer::OnTimer() {
  switch (kind_) {
    case 0:
      // A connect under way cannot be broken off, so operation 3 is only asked to stop. Poll
      // reports it when the thread has left its result, and a connect that succeeds after all
      // still counts.
      if (owner_.pendingOperation_ == 3) owner_.CancelRouterConnect();
      if (owner_.pendingOperation_ != 0 && owner_.pendingOperation_ != 3)
        owner_.CompleteOperation(false, 25, 8);
      return false;
    case 1:
      owner_.JoinFolder(owner_.wantedFolder_);
      owner_.wantedFolder_ = -1;
      return false;
    case 3:
      // The lobby has listed its folders: no need to wait out the rest.
      if (!owner_.waitForFolder_.Registered()) return false;
      owner_.DropTimer(owner_.waitForFolder_);
      owner_.JoinFolder(owner_.wantedFolder_);
      owner_.wantedFolder_ = -1;
      return false;
    default:
      owner_.RefreshLobbyFolders();
      return false;
  }
}

// Result 2 means waiting; CompleteOperation later replaces it with 1 or 0. The handlers compare
// `pendingOperation_` with their own number, so an answer handled before this call would be
// ignored.
void CPXConnection::Pend(int operation) {
  pendingOperation_ = operation;
  SetResult(2, 2);
  RestartTimeOut();
}

// Opening and closing.

bool CPXConnection::Open() {
  // Calling it on an open connection is harmless and reports success. If the library cannot be
  // created, the network layer is stopped again, so a failed call leaves the state closed.
  if (state_ != kConnectionClosed) return true;
  if (!StartNetwork()) return false;
  if (!pxCreate(configInputs_.iniFile.empty() ? nullptr : configInputs_.iniFile.c_str())) {
    StopNetwork();
    return false;
  }
  lost_ = false;
  GetLocalIpText(ownAddress1);
  // The length is that of the target, so `ownAddress1` must never be the smaller buffer.
  std::memcpy(ownAddress2, ownAddress1, sizeof ownAddress2);
  state_ = kConnectionOpen;
  return true;
}

void CPXConnection::Close() {
  // Acts in the open state alone. A connection further up must first be brought down, as
  // Disconnect does, or this call changes nothing.
  if (state_ != kConnectionOpen) return;
  front_.ResetSession();
  StopNetwork();
  state_ = kConnectionClosed;
}

// The router-connect thread.

bool CPXConnection::StartRouterConnect() {
  if (state_ == 2) return true;
  // Assigning to a std::thread that is still joinable terminates the program. The join also makes
  // sure that no earlier thread reads the inputs changed below.
  if (routerThread_.joinable()) routerThread_.join();
  configInputs_.nickname = nickname;
  configInputs_.gameIdentifier = identity_.gameIdentifier;
  // The identity's address is a fallback for inputs that name none.
  if (configInputs_.builtInAddress.empty()) configInputs_.builtInAddress = identity_.initAddress;
  {
    // An old result or cancel request must be gone before the thread starts, or Poll could take it
    // for the new attempt's.
    std::lock_guard<std::mutex> lock(mutex_);
    routerResult_ = kRouterNone;
    routerCancelled_ = false;
  }
  try {
    routerThread_ = std::thread([this] { RouterThread(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// Works on copies and holds the mutex just to exchange them, never during the configuration read
// or a connect. Otherwise Poll and the time-out would block the user-interface thread for as long
// as the network takes.
void CPXConnection::RouterThread() {
  ServiceServers servers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    servers = servers_;
  }
  ServiceConfigInputs inputs = configInputs_;
  if (!ReadServiceConfiguration(inputs, true, servers)) {
    std::lock_guard<std::mutex> lock(mutex_);
    routerResult_ = kRouterNoConfiguration;
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    servers_ = servers;
  }
  // The routers are tried in the order of the list and the first to answer is kept. A cancel
  // request is looked at after a failed attempt.
  for (int i = 0; i < servers.routerCount; ++i) {
    if (pxRouterConnect(servers.routers[i].address,
                        static_cast<std::uint32_t>(servers.routers[i].port))) {
      std::lock_guard<std::mutex> lock(mutex_);
      routerResult_ = kRouterConnected;
      // With a new link the hosting branch of Poll may pump the service again.
      lobbyLostWhileHosting_ = false;
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (routerCancelled_) break;
  }
  // The guard in the loop ends with the loop body, so `break` has released the mutex before it is
  // locked here. A cancelled attempt also ends as "no answer"; the cancel flag lets Poll tell the
  // two apart.
  std::lock_guard<std::mutex> lock(mutex_);
  routerResult_ = kRouterNoAnswer;
}

void CPXConnection::CancelRouterConnect() {
  std::lock_guard<std::mutex> lock(mutex_);
  routerCancelled_ = true;
}

// Result and flag are read under one lock so that they belong together, and a result is handed out
// once. While the thread is at work the answer is kRouterNone.
int CPXConnection::TakeRouterResult(bool& cancelled) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int result = routerResult_;
  cancelled = routerCancelled_;
  if (result != kRouterNone) routerResult_ = kRouterNone;
  return result;
}

// Operations.

bool CPXConnection::RouterLogin() {
  if (loginPassword_.empty()) return false;
  const bool sent = pxRouterLogin(nickname, loginPassword_.c_str(), identity_.gameKey.c_str(), 1);
  std::fill(loginPassword_.begin(), loginPassword_.end(), '\0');
  loginPassword_.clear();
  return sent;
}

bool CPXConnection::CreateAccount() {
  // Needs the edited account and a log-in password; without either, nothing is sent and the caller
  // reports 77.
  if (!editedValid_ || loginPassword_.empty()) return false;
  const ServiceAccountTexts texts = AccountTexts(edited_);
  const bool sent =
      pxRouterCreateAccount(identity_.gameKey.c_str(), nickname, loginPassword_.c_str(), texts[0],
                            texts[1], texts[2], texts[3]);
  // The password stays for the log-in that follows a new account.
  return sent;
}

// Each known code leaves a result: 1 done, 0 failed with a status code, or 2 waiting after Pend.
// CompleteOperation starts follow-up steps through this method and looks for 0, since then no
// answer will come to end the step.
void CPXConnection::StartOperation(int code) {
  switch (code) {
    case 1:
      if (Open())
        SetResult(1, 2);
      else
        SetResult(0, 18);
      return;
    case 2:
      if (state_ >= kConnectionLobby) {
        SetResult(1, 2);
        return;
      }
      [[fallthrough]];
    // Commands 2 and 32 begin with the same connect. Which of them is running is asked again when
    // the link is up: 32 goes on to create an account, 2 to log in.
    case 32:
      if (state_ == kConnectionClosed && !Open()) {
        SetResult(0, 18);
      } else if (StartRouterConnect()) {
        Pend(3);
      } else {
        SetResult(0, 46);
      }
      return;
    case 4:
      if (RouterLogin())
        Pend(4);
      else
        SetResult(0, 48);
      return;
    case 5: {
      folders_.clear();
      // Both identifiers go out as one text joined by a bar: "GAME" and "TOUR" become "GAME|TOUR".
      // FolderKindOf later tells the folders apart by the second.
      const std::string names = identity_.gameIdentifier + "|" + identity_.tournamentIdentifier;
      if (pxLobbyConnect(names.c_str(), 1, 0)) {
        RegisterLobbyEvents();
        Pend(5);
      } else {
        SetResult(0, 58);
      }
      return;
    }
    case 6:
      if (CreateRoom())
        Pend(6);
      else
        SetResult(0, 61);
      return;
    case 7:
      if (JoinRoom()) {
        Pend(7);
      } else {
        SetResult(0, 63);
        front_.SetLobbyState(0);
      }
      return;
    // The player is already in the room here, so a request that cannot be sent must also lead back
    // to the lobby.
    case 9:
      if (pxLobbyRequest15(roomId_, lobbyServerId_)) {
        Pend(9);
      } else {
        SetResult(0, 64);
        ReturnToLobby();
        front_.SetLobbyState(0);
      }
      return;
    case 16:
      StopHosting();
      if (state_ == kConnectionHosting) GameHost().Stop();
      if (state_ == kConnectionHosting) state_ = 5;
      ReturnToLobby();
      SetResult(1, 2);
      return;
    case 18:
      ReturnToLobby();
      SetResult(1, 2);
      front_.SetLobbyState(0);
      return;
    case 19: {
      // The chosen folder is joined once: a later change asks again.
      const std::int32_t wanted = wantedFolder_;
      wantedFolder_ = -1;
      LeaveGroup();
      // LeaveGroup has lowered the state to 3, where Poll pumps the lobby just for operations 5
      // and 19. The old folder has been left, so a join that cannot be sent ends the whole
      // connection.
      if (JoinFolder(wanted)) {
        Pend(19);
      } else {
        LeaveLobby();
        Disconnect();
        SetResult(0, 46);
      }
      return;
    }
    case 20:
      // The steps go from the top down: leaving the lobby lowers the state to 3, stopping the NAT
      // module to 2, and the disconnect to open.
      LeaveLobby();
      StopNat();
      Disconnect();
      SetResult(1, 2);
      return;
    case 21:
      Close();
      SetResult(1, 2);
      return;
    case 30:
      if (accountReceived_) {
        SetResult(1, 2);
      } else {
        pxRouterRequestPlayerInfo(nickname);
        Pend(30);
      }
      return;
    case 31: {
      // Nothing changed: nothing to send.
      if (!editedValid_ ||
          (newPassword_.empty() && accountReceived_ && !AccountsDiffer(edited_, account_))) {
        SetResult(1, 2);
        return;
      }
      const ServiceAccountTexts texts = AccountTexts(edited_);
      const bool sent =
          pxRouterModifyAccount(newPassword_.c_str(), texts[0], texts[1], texts[2], texts[3]);
      // Erased after one attempt, sent or not; a second try needs SetNewPassword again.
      std::fill(newPassword_.begin(), newPassword_.end(), '\0');
      newPassword_.clear();
      if (sent)
        Pend(31);
      else
        SetResult(0, 74);
      return;
    }
    case 33:
      if (CreateAccount())
        Pend(33);
      else
        SetResult(0, 77);
      return;
    default:
      return;
  }
}

// Ends the pending operation and decides what follows. With nothing pending it returns at once, so
// a late answer or a second failure is reported to nobody.
void CPXConnection::CompleteOperation(bool ok, int statusCode, int priority) {
  const int pending = pendingOperation_;
  if (pending == 0) return;
  SetResult(ok ? 1 : 0, statusCode);
  // Cleared before the switch, because a branch may start the next operation, and Pend then stores
  // its number here.
  pendingOperation_ = 0;
  // Status 25 stems from the time-out itself: that timer is one-shot and the manager removes it
  // after its action, so it is left alone here.
  if (ok || statusCode != 25) DropTimer(timeOut_);
  const auto report = [&](bool result, int code, int prio) {
    // The front may end this connection here: nothing of it is used after.
    front_.CompleteCommand(result ? 1 : 0, code, prio);
  };
  // Operations form chains: 3 leads to 4 or 33, 4 to 5, and 6 to 7. The front's command is
  // reported at the last link or at the first failure; the steps between show just a status.
  switch (pending) {
    case 3:
      if (!ok) {
        // Disconnect lowers the state to open, which Close requires. The report comes last because
        // the connection may not outlive it.
        Disconnect();
        Close();
        report(false, statusCode, priority);
        return;
      }
      state_ = 2;
      // The router's slots must be filled before the log-in or the account request below, since
      // those answers arrive through them.
      RegisterRouterEvents();
      AddTimer(folderRefresh_);
      if (front_.PendingCommand() == 32) {
        StartOperation(33);
        if (LastResult() == 0) {
          Disconnect();
          Close();
          report(false, 77, 4);
        } else {
          Status(76, 3);
          front_.RequestRefresh(true);
        }
      } else {
        StartOperation(4);
        // The request could not be sent, so no answer will ever end it; the link is taken down
        // here instead.
        if (LastResult() == 0) {
          Disconnect();
          Close();
          report(false, 48, 10);
        } else {
          Status(49, 3);
          front_.RequestRefresh(true);
        }
      }
      return;
    case 4:
      if (!ok) {
        // A refused log-in drops the router link but keeps the network layer open, so the next
        // attempt starts with the connect.
        Disconnect();
        report(false, statusCode, priority);
        return;
      }
      state_ = 3;
      StartOperation(5);
      if (LastResult() == 0) {
        StopNat();
        Disconnect();
        report(false, 56, 10);
        return;
      }
      Status(55, 6);
      // Started once the lobby connect is on its way. `natStarted_` tells StopNat later whether
      // there is a module to stop.
      nat_.Start();
      natStarted_ = true;
      return;
    case 5:
    // The first entry and a change of folder end alike, when the group has been joined. Operation
    // 5 has stayed pending through the lobby's log-in, the wait for folders and the join.
    case 19: {
      if (!ok) {
        DropTimer(waitForFolder_);
        DropTimer(foldersSettled_);
        LeaveLobby();
        StopNat();
        Disconnect();
        report(false, statusCode, priority);
        return;
      }
      // The state comes first because PublishOwnRecord sends nothing below the lobby.
      state_ = kConnectionLobby;
      PublishOwnRecord();
      StartEngines();
      // The answer brings the account and also starts the chat, see OnPlayerInfo. Until it comes,
      // the account counts as not received.
      pxRouterRequestPlayerInfo(nickname);
      accountReceived_ = false;
      ConnectionEvent(0, 0xFFFF);
      report(true, 2, 0);
      return;
    }
    case 6:
      if (!ok) {
        report(false, statusCode, priority);
        return;
      }
      // A created room is joined at once; OnRoomCreated has stored its id for the join.
      StartOperation(7);
      if (LastResult() == 0)
        report(false, 63, 9);
      else
        Status(62, 4);
      return;
    case 7:
      if (!ok) {
        ReturnToLobby();
        report(false, statusCode, priority);
        return;
      }
      state_ = 5;
      if (front_.IsSessionHost()) front_.SetLobbyState(5);
      report(true, statusCode, priority);
      return;
    case 9:
      if (!ok) {
        ReturnToLobby();
        front_.SetLobbyState(0);
        report(false, statusCode, priority);
        return;
      }
      // The game server starts once the service has confirmed the start. If it fails, the player
      // is led back to the lobby and the command fails with 22.
      if (GameHost().Host(front_.GetActiveSessionParams(), front_.GetActiveSessionInfo(), true)) {
        state_ = kConnectionHosting;
        report(true, statusCode, priority);
      } else {
        ReturnToLobby();
        report(false, 22, 9);
      }
      return;
    case 31:
      // The edited texts become the known account after the service has accepted them, so the next
      // comparison in operation 31 finds no difference.
      if (ok) {
        account_ = edited_;
        accountReceived_ = true;
      }
      report(ok, statusCode, priority);
      return;
    case 33:
      // The link served to create the account and is dropped either way; the log-in is a command
      // of its own.
      Disconnect();
      if (ok) {
        account_ = edited_;
        accountReceived_ = true;
      }
      report(ok, statusCode, priority);
      return;
    default:
      report(ok, statusCode, priority);
      return;
  }
}

// The network layer and the game client's address check with it.

bool CPXConnection::StartNetwork() {
  if (!CLANConnection::StartNetwork()) return false;
  UdpAddressCheck& check = TheUdpAddressCheck();
  check.SetCallback(
      [](int result, const CInetMuxAddr& external, const CInetMuxAddr&, std::uint32_t) {
        if (current) current->OnAddressChecked(result, external);
      });
  // Without it the peers' addresses go to the game server unchecked.
  check.Open(kAddressCheckPort);
  return true;
}

void CPXConnection::StopNetwork() {
  UdpAddressCheck& check = TheUdpAddressCheck();
  // The check is closed and its callback removed before the network layer under it stops.
  check.Close();
  check.SetCallback(nullptr);
  CLANConnection::StopNetwork();
}

// Internal steps.

void CPXConnection::Disconnect() {
  pxRouterDisconnect();
  // Lowers the state and never raises it, so a closed connection stays closed.
  if (state_ > kConnectionOpen) state_ = kConnectionOpen;
  DropTimer(folderRefresh_);
}

void CPXConnection::StopNat() {
  if (natStarted_) nat_.Stop();
  natStarted_ = false;
  if (state_ > 2) state_ = 2;
}

void CPXConnection::EmptyServiceLists() {
  // The events go out while the entries still exist: the ids are read from them, and an observer
  // can still look them up.
  for (int i = 0; i < players.Count(); ++i)
    Event(1002, players.At(i)->id);
  for (int i = 0; i < sessions.Count(); ++i)
    Event(1005, static_cast<const CSession*>(sessions.GetAt(i))->params.id);
  front_.SessionPinger().Reset();
  players.RemoveAll();
  sessions.RemoveAll();
  groupInfoReceived_ = false;
}

void CPXConnection::LeaveLobby() {
  // The folders vanish without events of their own; players and sessions are announced as removed
  // in EmptyServiceLists.
  folders_.clear();
  pxLobbyDisconnect();
  if (state_ > 3) state_ = 3;
  StopEngines();
  EmptyServiceLists();
}

// Leaves the folder but keeps the lobby link and the folder list, so another folder can be joined
// directly. Of the engines the friends list alone stops.
void CPXConnection::LeaveGroup() {
  pxLobbyLeaveGroup(groupId_, lobbyServerId_);
  if (state_ > 3) state_ = 3;
  friends_.Stop();
  EmptyServiceLists();
  front_.ResetSession();
}

void CPXConnection::ReturnToLobby() {
  TheUdpAddressCheck().Clear();
  // The room is left by a task, and a second one is not started while the first is running. The
  // state returns to the lobby at once, without waiting for it.
  if (roomId_ != -1 && front_.GetTask(kTaskDisconnectFromRoom) == nullptr)
    front_.StartTask(kTaskDisconnectFromRoom);
  state_ = kConnectionLobby;
  front_.SetRoomFlag(false);
}

void CPXConnection::RefreshLobbyFolders() {
  for (const ServiceFolder& folder : folders_)
    pxLobbyRefreshGroup(folder.groupId, folder.lobbyServerId, kRoomListParts);
}

// Id -1 means that a folder of the wanted kind is chosen by its free places. Both timers are
// dropped first, as either may have led here and the other must not start a second join.
bool CPXConnection::JoinFolder(std::int32_t id) {
  DropTimer(waitForFolder_);
  DropTimer(foldersSettled_);
  const std::int32_t chosen = id == -1 ? ChooseFolder(folders_, wantedKind_) : id;
  const auto folder =
      std::find_if(folders_.begin(), folders_.end(),
                   [chosen](const ServiceFolder& f) { return f.groupId == chosen; });
  if (folder == folders_.end() ||
      !pxLobbyJoinGroup(folder->groupId, folder->lobbyServerId, "", kJoinGroupFlags)) {
    // With -1 the failure is reported here, since no particular folder was asked for; for a given
    // id the caller gets just the false.
    if (id == -1) CompleteOperation(false, 57, 9);
    return false;
  }
  // Set before the answer, because OnGroupJoined and the member entries compare against or read
  // these ids.
  groupId_ = folder->groupId;
  lobbyServerId_ = folder->lobbyServerId;
  groupInfoReceived_ = false;
  RestartTimeOut();
  Status(59, 7);
  receivers.ClearLobby();
  // Players are numbered anew from 1 in each folder. The own id stays 0xFFFF until the member list
  // has named the own player.
  ownPlayerId_ = 0xFFFF;
  nextPlayerId_ = 1;
  return true;
}

// An edited account is kept apart from the service's, and its country is reduced to the code:
// "France (FR)" becomes "FR". The service's own account also ends operation 30 if that is waiting.
void CPXConnection::SetAccount(const ServiceAccount& account, bool edited) {
  if (edited) {
    edited_ = account;
    edited_.country = CountryCode(account.country);
    editedValid_ = true;
    return;
  }
  account_ = account;
  accountReceived_ = true;
  if (pendingOperation_ == 30) CompleteOperation(true, 2, 0);
}

bool CPXConnection::CreateRoom() {
  CActiveSession& session = front_.ActiveSession();
  std::uint8_t text[kSessionTextSize] = {};
  if (!session.info.Serialize(text)) return false;
  // The terminating zero is counted, so the receiver gets a complete C string.
  const int length = static_cast<int>(std::strlen(reinterpret_cast<const char*>(text))) + 1;
  // In a folder of kind 1 the room carries the tournament identifier, elsewhere that of the game.
  const std::string& identifier =
      CurrentFolderKind() == 1 ? identity_.tournamentIdentifier : identity_.gameIdentifier;
  return pxLobbyCreateRoom(groupId_, lobbyServerId_, session.params.name, identifier.c_str(), 5,
                           static_cast<std::int16_t>(session.params.maxPlayers),
                           static_cast<std::int16_t>(session.params.maxSpectators), text, length,
                           nullptr, 0, session.params.password, kServiceVersion, "1.0");
}

bool CPXConnection::JoinRoom() {
  CActiveSession& session = front_.ActiveSession();
  // Two ways lead here. Command 7 joins a listed session and takes the room from the list; after a
  // room was created, `roomId_` and the active session are already set. A session that has left
  // the list in the meantime makes the join fail.
  if (front_.PendingCommand() == 7) {
    const std::int32_t id = front_.JoinSessionId();
    CSession* listed = id != -1 ? sessions.FindSession(id) : nullptr;
    if (listed == nullptr) return false;
    // A listed session shows a blank password; the join carries the secret
    // only of a private one.
    session.InitFromListedSession(*listed);
    roomId_ = id;
  }
  return pxLobbyJoinRoom(roomId_, lobbyServerId_, session.params.password, front_.IsSpectator(),
                         kServiceVersion, 64);
}

// The chat is missing here on purpose of order: it needs the chat name and is started by
// OnPlayerInfo. StopEngines does stop it.
void CPXConnection::StartEngines() {
  friends_.Start();
  stats_.Start();
  ladder_.Start();
}

void CPXConnection::StopEngines() {
  friends_.Stop();
  stats_.Stop();
  ladder_.Stop();
  chat_.Stop();
}

void CPXConnection::PollEngines() {
  friends_.Poll();
  chat_.Poll();
  stats_.Poll();
  ladder_.Poll();
  nat_.Poll();
}

void CPXConnection::PublishOwnRecord() {
  if (state_ < kConnectionLobby) return;
  std::uint8_t block[kPlayerBlockSize] = {};
  // The record is encoded into a full player block, but just the first kStoredRecordSize bytes go
  // to the lobby.
  if (!ownRecord.Encode(block, sizeof block, PlayerFormMode::kLan)) return;
  pxLobbySetPlayerInfo(block, kStoredRecordSize);
}

// Polling.

int CPXConnection::Poll() {
  switch (state_) {
    case kConnectionOpen: {
      if (pendingOperation_ != 3) return kEventNothing;
      bool cancelled = false;
      const int result = TakeRouterResult(cancelled);
      if (result == kRouterNone) return kEventNothing;
      // The thread has stored its result and is about to return, so this join is short. A
      // connected result wins over a cancel request that came too late.
      if (routerThread_.joinable()) routerThread_.join();
      if (result == kRouterConnected)
        CompleteOperation(true, 2, 0);
      else if (cancelled)
        CompleteOperation(false, 25, 8);
      else
        CompleteOperation(false, result == kRouterNoAnswer ? 46 : 47, 10);
      return kEventNothing;
    }
    case 2:
      if (!pxRouterPump(kPumpDrain, kPumpDispatch) || lost_) {
        lost_ = false;
        CompleteOperation(false, 50, 10);
      }
      return kEventNothing;
    case 3: {
      nat_.Poll();
      bool ok = pxRouterPump(kPumpDrain, kPumpDispatch) && !lost_;
      // The lobby link exists in this state just while the lobby is entered or the folder changed,
      // so it is pumped for these operations alone. `lost_` is read after the pump, because
      // callbacks set it there.
      if (ok && (pendingOperation_ == 5 || pendingOperation_ == 19))
        ok = pxLobbyPump(kPumpDrain, kPumpDispatch) && !lost_;
      // A callback may already have ended the operation and moved the state; the failure is then
      // not reported again.
      if (!ok && state_ == 3) {
        lost_ = false;
        CompleteOperation(false, 50, 10);
      }
      return kEventNothing;
    }
    case kConnectionLobby:
    case 5: {
      TheUdpAddressCheck().Process();
      bool ok = pxRouterPump(kPumpDrain, kPumpDispatch);
      PollEngines();
      if (ok && !lost_) ok = pxLobbyPump(kPumpDrain, kPumpDispatch);
      if (ok && !lost_) return kEventNothing;
      // Cleared so that one loss is reported once. The front gets the event even when no operation
      // was waiting; the state is left for it to bring down.
      lost_ = false;
      if (pendingOperation_ != 0) CompleteOperation(false, 50, 10);
      return kEventServiceLost;
    }
    case kConnectionHosting: {
      int event = kEventNothing;
      TheUdpAddressCheck().Process();
      if (!lobbyLostWhileHosting_) {
        if (!pxRouterPump(kPumpDrain, kPumpDispatch) || lost_) {
          lost_ = false;
          // The game server runs on without the service. The flag keeps later polls from pumping
          // the dead router link and from reporting the loss again; the next successful connect
          // clears it.
          lobbyLostWhileHosting_ = true;
          event = kEventServiceLost;
        } else {
          PollEngines();
          if (!pxLobbyPump(kPumpDrain, kPumpDispatch) || lost_) {
            lost_ = false;
            event = kEventServiceLost;
          }
        }
      }
      // The state is tested again because a callback in the pumps above may have ended the
      // hosting. With the link up, a server that has finished leads back to the lobby.
      if (state_ == kConnectionHosting && !lobbyLostWhileHosting_ && !GameHost().Hosting()) {
        state_ = 5;
        ReturnToLobby();
        return kEventServerFinished;
      }
      return event;
    }
    default:
      return kEventNothing;
  }
}

void CPXConnection::Shutdown() {
  // Comes down one state in each pass: hosting takes five, over 5, 3, 2 and open to closed. The
  // limit of 16 ends the loop even if a step should fail to lower the state.
  for (int guard = 0; guard < 16 && state_ != kConnectionClosed; ++guard) {
    switch (state_) {
      case kConnectionOpen:
        if (pendingOperation_ != 0) Disconnect();
        Close();
        break;
      case 2:
        Disconnect();
        break;
      case 3:
        StopNat();
        if (state_ == 3) state_ = 2;
        break;
      case kConnectionLobby:
        LeaveLobby();
        break;
      case 5:
        ReturnToLobby();
        state_ = 3;
        break;
      case kConnectionHosting:
        GameHost().Stop();
        state_ = 5;
        break;
      default:
        state_ = kConnectionOpen;
        break;
    }
  }
}

void CPXConnection::SendLobbyFrame(bool, std::uint16_t, const std::uint8_t*, int) {
  // Lobby-level messages travel as chat lines in service mode.
}

bool CPXConnection::SendThroughChat(CNetworkMessage& message) {
  return chat_.SendGameMessage(message);
}

bool CPXConnection::CanJoinSession(std::int32_t sessionId) {
  return front_.IsSessionReachable(sessionId);
}

bool CPXConnection::PlayerInChat(std::uint16_t playerId) {
  const CLPlayer* player = players.FindById(playerId);
  return player != nullptr && player->record.chatPresence != 0;
}

// Registration of the library's slots.

void CPXConnection::RegisterRouterEvents() {
  pxRouterSetCallback0(RouterPlayerInfo);
  pxRouterSetCallback1(RouterJoinWaitModule);
  // Inside the class the plain name means the member function RouterLogin, so the free callback
  // needs its namespace.
  pxRouterSetCallback2(::qv::RouterLogin);
  pxRouterSetCallback3(RouterLoginWaitModule);
  pxRouterSetCallback4(RouterSystemPage);
  pxRouterSetCallback5(RouterLinkLost);
  pxRouterSetCallback6(RouterNewAccount);
  pxRouterSetCallback7(RouterModifyAccount);
  pxRouterSetCallback8(RouterPasswordQuery);
}

void CPXConnection::RegisterLobbyEvents() {
  pxLobbySetCallback1(LobbyLogin);
  pxLobbySetCallback2(LobbyLinkClosed);
  pxLobbySetCallback3(LobbyLost);
  // Slots 4 and 5 share one function, as do 9 and 11: what counts for OnRecord is whether a known
  // entry may be updated.
  pxLobbySetCallback4(LobbyListedRecord);
  pxLobbySetCallback5(LobbyListedRecord);
  pxLobbySetCallback7(LobbyGroupJoined);
  pxLobbySetCallback8(LobbyRoomCreated);
  pxLobbySetCallback9(LobbyNewRecord);
  pxLobbySetCallback10(LobbyRoomJoined);
  pxLobbySetCallback11(LobbyNewRecord);
  pxLobbySetCallback12(LobbyGone);
  pxLobbySetCallback13(LobbyMember);
  pxLobbySetCallback15(LobbyMemberLeft);
  pxLobbySetCallback25(LobbyMatchNumber);
  pxLobbySetCallback28(LobbyGameStarted);
  pxLobbySetCallback26(LobbyReportSent);
  pxLobbySetCallback30(LobbyMatchStart);
  pxLobbySetCallback42(LobbyResultEntry);
  pxLobbySetCallback43(LobbyResults);
  pxLobbySetCallback40(LobbyPlayerData);
}

// Router answers.

void CPXConnection::OnPlayerInfo(int status, const char* name, const ServiceAccount& account,
                                 const char* chatName, int error) {
  const bool own = name != nullptr && strcasecmp(name, nickname) == 0;
  if (!Ok(status)) {
    // A failure for the own name ends command 30 with an error. Any other failed query that names
    // a player is simply sent again.
    if (own && front_.PendingCommand() == 30) {
      ErrorText(ShownCode(error, 10));
      CompleteOperation(false, 72, 4);
    } else if (name != nullptr) {
      pxRouterRequestPlayerInfo(name);
    }
    return;
  }
  if (!own) return;
  (void)chatName;
  // Our chat nick is the account name, within the record's chat-name field.
  CopyBounded(ownRecord.chatName, nickname, sizeof ownRecord.chatName);
  if (CLPlayer* player = OwnPlayer())
    CopyBounded(player->record.chatName, nickname, sizeof player->record.chatName);
  // Started once, and with its name set first; later answers find the chat already running.
  if (chat_.State() == 0) {
    chat_.SetChatName(ownRecord.chatName);
    chat_.Start();
  }
  // Comes last because it may complete operation 30, and the front may end this connection in that
  // report.
  SetAccount(account, false);
}

void CPXConnection::OnJoinWaitModule(int status, const char* address, int port, int error) {
  if (pendingOperation_ != 4) return;
  if (!Ok(status)) {
    ErrorText(ShownCode(error, 50));
    CompleteOperation(false, 52, 10);
    return;
  }
  // The log-in goes on at the address the router has named: connect there, then log in to the wait
  // module. Operation 4 stays pending meanwhile, with a fresh time-out.
  if (!pxRouterConnect(address, static_cast<std::uint32_t>(port))) {
    CompleteOperation(false, 52, 10);
  } else if (pxRouterLoginWaitModule(nickname)) {
    RestartTimeOut();
    Status(53, 5);
  } else {
    CompleteOperation(false, 54, 10);
  }
}

void CPXConnection::OnLogin(int status, int error) {
  // An answer that comes after the time-out, or while another operation waits, is ignored. The
  // handlers below use the same test for their own numbers.
  if (pendingOperation_ != 4) return;
  if (!Ok(status)) {
    ErrorText(ShownCode(error, 50));
    CompleteOperation(false, 48, 10);
    return;
  }
  // Our service needs no separate wait-module log-in on the router link:
  // the library's module client logs in to the module server with the
  // token it is given when the modules start. The log-in is done here.
  CompleteOperation(true, 2, 0);
}

void CPXConnection::OnLoginWaitModule(int status, int error) {
  if (pendingOperation_ != 4) return;
  if (Ok(status)) {
    CompleteOperation(true, 2, 0);
  } else {
    ErrorText(ShownCode(error, 50));
    CompleteOperation(false, 54, 10);
  }
}

void CPXConnection::OnNewAccount(int status, int error) {
  // Creating an account is a step inside command 32, so both the command and the step must match.
  if (front_.PendingCommand() != 32 || pendingOperation_ != 33) return;
  if (Ok(status)) {
    CompleteOperation(true, 78, 4);
  } else {
    ErrorText(ShownCode(error, 10));
    CompleteOperation(false, 77, 4);
  }
}

void CPXConnection::OnModifyAccount(int status, int error) {
  if (pendingOperation_ != 31) return;
  if (Ok(status)) {
    CompleteOperation(true, 75, 4);
  } else {
    ErrorText(ShownCode(error, 10));
    CompleteOperation(false, 74, 4);
  }
}

// Belongs to no pending operation: it answers the query sent after a folder was joined. Both
// events go out on failure too, so the observer gets a value for each.
void CPXConnection::OnPasswordQuery(int status, const char* first, const char* second, int error) {
  if (Ok(status)) {
    ConnectionEvent(3, 0xFFFF, first);
    ConnectionEvent(4, 0xFFFF, second);
  } else {
    ErrorText(ShownCode(error, 10));
    ConnectionEvent(3, 0xFFFF, "ERROR");
    ConnectionEvent(4, 0xFFFF, "ERROR");
  }
}

// Lobby answers and events.

void CPXConnection::OnLobbyLogin(int code, int error) {
  if (pendingOperation_ != 5) return;
  if (Ok(code)) {
    // The log-in is just half of operation 5, which stays pending until a folder has been joined;
    // hence the new time-out.
    RestartTimeOut();
    StartWaitForFolder();
  } else {
    ErrorText(ShownCode(error, 50));
    CompleteOperation(false, 56, 10);
  }
}

void CPXConnection::OnLobbyLinkClosed(std::int32_t server) {
  // A closed link to another lobby server does not matter. The flag is acted on after the pump, in
  // Poll, and not inside the callback.
  if (server == lobbyServerId_) lost_ = true;
}

void CPXConnection::OnRoomCreated(int code, int error, std::int32_t id) {
  if (pendingOperation_ != 6) return;
  if (!Ok(code)) {
    ErrorText(ShownCode(error, 50));
    CompleteOperation(false, 61, 9);
    return;
  }
  // Stored before the completion, since that starts the join at once and the join reads it.
  roomId_ = id;
  if ((front_.GetActiveSessionInfo().flags & kSessionLanLobby) != 0) Event(1014, 0);
  CompleteOperation(true, 2, 0);
}

void CPXConnection::OnGroupJoined(int code, int error) {
  if (pendingOperation_ != 5 && pendingOperation_ != 19) return;
  if (!Ok(code)) {
    ErrorText(ShownCode(error, 50));
    CompleteOperation(false, 58, 10);
    return;
  }
  // Copied first, because the completion runs the front's code, which may change them before the
  // refresh below.
  const std::int32_t group = groupId_;
  const std::int32_t server = lobbyServerId_;
  CompleteOperation(true, 2, 0);
  INetMenuInterface* observer = front_.Observer();
  pxRouterPasswordQuery(observer != nullptr ? observer->LanguageCode() : "en-US");
  // The folder's rooms and members, for the lists.
  pxLobbyRefreshGroup(group, server, kPxListOwnRecord | kPxListContents | kPxListMembers);
}

void CPXConnection::OnRoomJoined(int code, int error) {
  if (pendingOperation_ != 7) return;
  if (Ok(code)) {
    OwnPlayerEntered();
    return;
  }
  ErrorText(ShownCode(error, 50));
  CompleteOperation(false, 63, 9);
}

// Reached from the join's answer and from the own entry in the member list, in either order. For a
// host or an exhibition the join is then complete, and the second call finds nothing pending.
// Other players go on waiting until OnMatchStart brings the game's address.
void CPXConnection::OwnPlayerEntered() {
  if (pendingOperation_ != 7) return;
  if (front_.IsSessionHost() || (front_.GetActiveSessionInfo().flags & kSessionExhibition) != 0) {
    CompleteOperation(true, 2, 0);
  } else {
    RestartTimeOut();
    Status(65, 5);
  }
}

std::uint8_t CPXConnection::FolderKindOf(const PxLobbyRecord& record) const {
  return record.description.find(identity_.tournamentIdentifier) != std::string::npos ? 1 : 0;
}

// With `replace` a known folder is exchanged and an unknown one ignored; without it the reverse,
// so no id is listed twice. The exchange removes and inserts again, because a changed name can
// change the place.
void CPXConnection::AddFolder(const PxLobbyRecord& record, bool replace) {
  ServiceFolder folder;
  folder.kind = FolderKindOf(record);
  folder.name = record.name.substr(0, 35);
  folder.groupId = record.id;
  folder.lobbyServerId = record.server;
  folder.capacity = record.capacity;
  folder.members = record.members;
  const auto same = [&](const ServiceFolder& f) { return f.groupId == record.id; };
  const auto found = std::find_if(folders_.begin(), folders_.end(), same);
  if (replace) {
    if (found == folders_.end()) return;
    folders_.erase(found);
  } else if (found != folders_.end()) {
    return;
  }
  // Keeps the list sorted by name; equal names stay in the order in which they came.
  const auto at = std::upper_bound(
      folders_.begin(), folders_.end(), folder,
      [](const ServiceFolder& a, const ServiceFolder& b) { return a.name < b.name; });
  folders_.insert(at, folder);
  // Before the first join no folder is current, and kind 0 is assumed. Folders of another kind are
  // stored without an event.
  const std::uint8_t kind = groupId_ == -1 ? 0 : CurrentFolderKind();
  if (folder.kind == kind) Event(replace ? 1013 : 1011, record.id);
  // While a folder is awaited, each new one restarts the short settling timer. The join thus
  // follows a pause in the listing, and at the latest the end of the longer wait.
  if (waitForFolder_.Registered()) AddTimer(foldersSettled_);
}

void CPXConnection::AddRoom(const PxLobbyRecord& record) {
  // A room of another service version is not listed at all.
  if (record.version.compare(0, std::string::npos, kServiceVersion) != 0) return;
  if (sessions.FindSession(record.id) != nullptr) return;
  auto session = std::make_unique<CSession>();
  SessionParams& params = session->params;
  params.id = record.id;
  CopyBounded(params.name, record.name.c_str(), sizeof params.name);
  CopyBounded(params.creator, record.text7.c_str(), sizeof params.creator);
  // Bit 1 marks a password and bit 8 a timed game, so flags 9 mean both.
  params.passwordFlag = (record.flags & 1) != 0 ? 1 : 0;
  params.timed = (record.flags & 8) != 0 ? 1 : 0;
  // The room's record gives its limits; its players are counted as their
  // member entries come (the own one too).
  params.maxPlayers = record.value14;
  params.maxSpectators = record.value15;
  params.playerCount = 0;
  params.spectatorCount = 0;
  CopyBounded(params.address1, record.text18.c_str(), sizeof params.address1);
  CopyBounded(params.address2, record.text19.c_str(), sizeof params.address2);
  // At most 512 bytes are parsed. A room whose text cannot be read is dropped, while one without
  // any text is listed with default information.
  if (!record.data.empty() &&
      !session->info.Parse(record.data.data(),
                           static_cast<int>(std::min<std::size_t>(record.data.size(), 512))))
    return;
  // The list takes ownership in the next step, so the plain pointer is kept for the pinger and the
  // event.
  CSession* listed = session.get();
  sessions.AddSession(std::move(session));
  front_.SessionPinger().OnSessionListed(*listed, OwnSession(*listed));
  Event(1004, listed->params.id);
}

void CPXConnection::OnRecord(const PxLobbyRecord& record, bool again) {
  if (record.IsGroup()) {
    if (groupId_ != -1 && record.id == groupId_) groupInfoReceived_ = true;
    const bool known = std::any_of(folders_.begin(), folders_.end(),
                                   [&](const ServiceFolder& f) { return f.groupId == record.id; });
    // The current folder lists itself too: not a folder of its own, but its
    // count is kept current like the others'.
    if (record.id == groupId_ && again && !known) return;
    // A known folder is updated when it is listed again and left alone when merely announced; an
    // unknown one is added in both cases.
    AddFolder(record, again && known);
    return;
  }
  if (!again || sessions.FindSession(record.id) == nullptr) {
    AddRoom(record);
    return;
  }
  // For a room already listed, just its session text and the timed mark are refreshed, and the
  // event goes out if the list accepted them.
  if (record.version != kServiceVersion || record.data.empty()) return;
  if (sessions.SetSessionText(record.id, record.data.data(),
                              static_cast<int>(std::min<std::size_t>(record.data.size(), 512)),
                              (record.flags & 8) != 0))
    Event(1006, record.id);
}

void CPXConnection::OnGone(std::int32_t id) {
  if (const CSession* session = sessions.FindSession(id)) {
    // The pinger gets a reference to the session, so it is told before the list removes it. A join
    // aimed at this session is forgotten as well.
    front_.SessionPinger().OnSessionRemoved(*session, OwnSession(*session));
    if (front_.JoinSessionId() == id) front_.SetJoinSessionId(-1);
    sessions.RemoveSession(id);
    Event(1005, id);
    return;
  }
  const auto found = std::find_if(folders_.begin(), folders_.end(),
                                  [id](const ServiceFolder& f) { return f.groupId == id; });
  if (found == folders_.end()) return;
  // Copied because the erase below makes `found` invalid.
  const std::uint8_t kind = found->kind;
  folders_.erase(found);
  if (kind == CurrentFolderKind()) Event(1012, id);
}

void CPXConnection::OnMember(const PxLobbyMember& member) {
  // A name or block too long for the record is refused, never cut.
  if (member.name.empty() || member.name.size() > kMemberNameLimit ||
      member.data.size() > static_cast<std::size_t>(kPlayerBlockSize))
    return;
  // One entry can name several places, the folder and rooms, and each id is handled by itself.
  for (const std::int32_t id : member.ids) {
    if (id == groupId_) {
      if (PlayerByName(member.name.c_str()) == nullptr) {
        auto player = std::make_unique<CLPlayer>();
        player->id = nextPlayerId_++;
        CopyBounded(player->name, member.name.c_str(), sizeof player->name);
        CopyBounded(player->externalAddress, member.address1.c_str(),
                    sizeof player->externalAddress);
        CopyBounded(player->internalAddress, member.address2.c_str(),
                    sizeof player->internalAddress);
        // -1 means that no message waits for this player; OnPlayerData sends one when the value is
        // different.
        player->statusValue = -1;
        if (!member.data.empty())
          player->record.Decode(member.data.data(), static_cast<int>(member.data.size()),
                                PlayerFormMode::kLan);
        // The list owns the player after AddSorted, so the id for the event is copied before.
        const std::uint16_t playerId = player->id;
        if (strcasecmp(member.name.c_str(), nickname) == 0) ownPlayerId_ = playerId;
        players.AddSorted(player.release());
        Event(1001, playerId);
        ladder_.AddPlayer(member.name.c_str());
        if (INetMenuInterface* observer = front_.Observer())
          observer->SearchUser(member.name.c_str());
      }
    } else if (id == roomId_ && roomId_ != -1 && strcasecmp(member.name.c_str(), nickname) == 0) {
      OwnPlayerEntered();
    } else if (id == roomId_ && roomId_ != -1 && front_.GetConnectionState() > kConnectionLobby) {
      // In a room we host, an entry without the flag starts the game through command 9, except in
      // an exhibition. One with the flag that comes while the server runs is handed to it
      // directly.
      if (front_.IsSessionHost() && !member.flag &&
          (front_.GetActiveSessionInfo().flags & kSessionExhibition) == 0) {
        front_.Command(9);
        front_.RequestRefresh(true);
      } else if (front_.IsSessionHost() && member.flag && GameHost().Hosting()) {
        HandOverPeer(member.address1.c_str(), member.address2.c_str(),
                     PeerGamePort(member.data.data(), static_cast<int>(member.data.size())));
      }
    }
    // The size is tested first, so byte 71 is read just when at least 72 bytes are there. Values 3
    // and 4 keep the member out of the session's player list.
    if (!member.flag &&
        (member.data.size() <= 71 || (member.data[71] != 3 && member.data[71] != 4))) {
      SessionPlayerEntry entry;
      CopyBounded(entry.name, member.name.c_str(), sizeof entry.name);
      CopyBounded(entry.address1, member.address1.c_str(), sizeof entry.address1);
      CopyBounded(entry.address2, member.address2.c_str(), sizeof entry.address2);
      // Shorter data leaves the rest of the entry zero. The copy below fits because longer blocks
      // were refused at the top.
      std::memset(entry.data, 0, sizeof entry.data);
      if (!member.data.empty()) std::memcpy(entry.data, member.data.data(), member.data.size());
      if (sessions.AddSessionPlayer(id, entry)) Event(1006, id);
    }
  }
}

void CPXConnection::OnMemberLeft(const char* name, std::int32_t id) {
  if (name == nullptr) return;
  // When the room's creator leaves, the room is over for the others: a join still waiting fails
  // with 21, and a player already in the room, with no game begun, gets command 18.
  if (id == roomId_ && roomId_ != -1 &&
      strcasecmp(name, front_.GetActiveSessionParams().creator) == 0) {
    if (front_.PendingCommand() == 7)
      CompleteOperation(false, 21, 5);
    else if (state_ == 5 && front_.GetInGameState() == 0)
      front_.Command(18);
  }
  if (id == groupId_) {
    const std::uint16_t playerId = players.FindIdByName(name);
    if (playerId != 0xFFFF) {
      players.RemoveByKey(playerId);
      Event(1002, playerId);
    }
  }
  const CSession* session = sessions.FindSession(id);
  if (session != nullptr && session->players.Find(name) != nullptr &&
      sessions.RemoveSessionPlayer(id, name))
    Event(1006, id);
}

void CPXConnection::OnMatchNumber(std::int32_t a, std::int32_t b, std::int32_t number) {
  if (front_.IsSpectator()) return;
  // Kept for SendMatchReport, which opens the report under this number. A spectator reports
  // nothing and does not answer.
  matchNumber_ = number;
  pxLobbyRequest44(a, b);
}

void CPXConnection::OnGameStarted(int code, int error) {
  if (pendingOperation_ != 9) return;
  if (Ok(code)) {
    CompleteOperation(true, 2, 0);
  } else {
    ErrorText(ShownCode(error, 50));
    CompleteOperation(false, 64, 9);
  }
}

void CPXConnection::OnPlayerData(const char* name, const std::uint8_t* data, int length) {
  CLPlayer* player = PlayerByName(name);
  if (player == nullptr || data == nullptr || length <= 0 || length > kPlayerBlockSize) return;
  // Read before the decode overwrites it, so that entering the chat can be told from already being
  // there.
  const bool wasInChat = player->record.chatPresence != 0;
  if (!player->record.Decode(data, length, PlayerFormMode::kLan)) return;
  Event(1003, player->id);
  const std::int32_t sessionId = sessions.FindSessionOfPlayer(player->name);
  if (sessionId != -1) Event(1006, sessionId);
  if (player->id == ownPlayerId_ || player->record.chatPresence == 0) return;
  // A message held back until the player is in the chat goes out now: a value of 12 sends
  // "clan_invt 12". The value returns to -1, so it is sent once.
  if (player->statusValue != -1) {
    char line[32];
    std::snprintf(line, sizeof line, "clan_invt %d", player->statusValue);
    pxChatActionPrivate(player->record.chatName, line);
    player->statusValue = -1;
  }
  if (chat_.ChatState() == 2 && !wasInChat) ConnectionEvent(1, player->id);
}

// The match's start and the game's addresses.

bool CPXConnection::UpdateRoomInfo() {
  CActiveSession& session = front_.ActiveSession();
  // The joiners reach the game server at the port the NAT server saw.
  session.info.port = static_cast<std::int32_t>(nat_.GamePort());
  std::uint8_t text[kSessionTextSize] = {};
  if (!session.info.Serialize(text)) return false;
  const int length = static_cast<int>(std::strlen(reinterpret_cast<const char*>(text))) + 1;
  const char* address = session.params.address1[0] != 0 ? session.params.address1 : nullptr;
  if (!pxLobbyRequest33(roomId_, lobbyServerId_, text, length,
                        static_cast<std::int16_t>(session.params.port), address))
    return false;
  // A rated game counts on the ladder of its time control.
  const std::int32_t flags = session.info.flags;
  // Flags 0x100 pass; 0x900 do not, because 0x800 is one of the excluded kinds.
  if ((flags & kRatedRoom) != 0 && (flags & kNeverRated) == 0) {
    INetMenuInterface* observer = front_.Observer();
    const int category = observer != nullptr ? observer->TimeControlCategory(
                                                   flags, session.info.time1, session.info.time2)
                                             : 0;
    // The service counts categories from 1, so category 2 is sent as 3. A refusal shows status 90
    // but does not stop the game's start.
    if (!pxLobbyRequest17(roomId_, lobbyServerId_, 1 + category, 0)) Status(90, 8);
  }
  return true;
}

// The rated game's report and the room's answers.

bool CPXConnection::SendMatchReport(int resultType, int colourFlag) {
  // The value indexes the two tables below, which have three entries each.
  if (resultType < 0 || resultType > 2) return false;
  CActiveSession& session = front_.ActiveSession();
  const CPlayer* opponent = nullptr;
  for (int i = 0; i < session.players.Count(); ++i) {
    const auto* player = static_cast<const CPlayer*>(session.players.GetAt(i));
    if (player->id != session.OwnId()) opponent = player;
  }
  if (opponent == nullptr) return false;
  INetMenuInterface* observer = front_.Observer();
  reportCategory_ = observer != nullptr
                        ? observer->TimeControlCategory(session.info.flags, session.info.time1,
                                                        session.info.time2)
                        : 0;
  // The host stands first in both players' copies, whichever side runs this. Just the host
  // collects the names that have reported, so for the guest the collection counts as closed.
  const bool host = front_.IsSessionHost();
  reportNames_[0] = host ? nickname : opponent->name;
  reportNames_[1] = host ? opponent->name : nickname;
  reportSeen_[0] = reportSeen_[1] = false;
  reportClosed_ = !host;
  // The tables mirror each other: type 0 gives 0 to this player and 2 to the opponent, type 1
  // gives 2 and 0, and type 2 gives 1 to both.
  static constexpr int kSelf[] = {0, 2, 1};
  static constexpr int kOpponent[] = {2, 0, 1};
  // A report left from an earlier game is removed before the new one is created.
  pxReportDestroy();
  if (!pxReportCreate(matchNumber_) || !pxReportSetValue(nickname, 0, kSelf[resultType]) ||
      !pxReportSetValue(nickname, 1, colourFlag) ||
      !pxReportSetValue(opponent->name, 0, kOpponent[resultType]) ||
      !pxReportSetValue(opponent->name, 1, 1 - colourFlag))
    return false;
  return pxClient() != nullptr && pxClient()->ReportSend(roomId_, lobbyServerId_);
}

namespace {

// The upload task, once it is done.
void EndUpload(CNetworkInterface& front) {
  if (cNetworkTask* task = front.GetTask(kTaskUploadMatchData)) task->SetDone();
}

}  // namespace

void CPXConnection::OnReportSent(int code, int error) {
  // A report accepted by the service is not the end of the upload: the task goes on until
  // OnResults. Without a task the answer comes too late to matter.
  if (Ok(code) || front_.GetTask(kTaskUploadMatchData) == nullptr) return;
  ErrorText(ShownCode(error, 50));
  Status(91, 10);
  front_.RequestRefresh(true);
  EndUpload(front_);
}

void CPXConnection::OnResultName(const char* name) {
  if (name == nullptr || reportClosed_ || !front_.IsSessionHost()) return;
  // Any name but the first counts as the second player's. When both have been seen, the request
  // goes out once, as the closed flag stops later calls.
  if (reportNames_[0] == name)
    reportSeen_[0] = true;
  else
    reportSeen_[1] = true;
  if (reportSeen_[0] && reportSeen_[1]) {
    reportClosed_ = true;
    pxLobbyRequest45(roomId_, lobbyServerId_);
  }
}

void CPXConnection::OnResults(int code, int status, const PxLobbyResult* records, int count) {
  if (front_.GetTask(kTaskUploadMatchData) == nullptr) return;
  INetMenuInterface* observer = front_.Observer();
  if (!Ok(code)) {
    ErrorText(ShownCode(status, 50));
    Status(91, 10);
    front_.RequestRefresh(true);
    EndUpload(front_);
    return;
  }
  const auto row = static_cast<std::size_t>(reportCategory_);
  for (int i = 0; records != nullptr && i < count; ++i) {
    const PxLobbyResult& result = records[i];
    CLPlayer* player = PlayerByName(result.name);
    // A player no longer listed, a result with fewer than seven values or a category outside the
    // table is skipped; the other results still count.
    if (player == nullptr || result.values.size() < 7 || row >= player->record.entries.size())
      continue;
    RatingEntry& entry = player->record.entries[row];
    // The service rates a player without games from its starting rating.
    if (entry.rating == 0) entry.rating = kServiceStartRating;
    std::uint16_t* fields[] = {&entry.rating,      &entry.winsWhite,   &entry.winsBlack,
                               &entry.lossesWhite, &entry.lossesBlack, &entry.drawsWhite,
                               &entry.drawsBlack};
    // The values are changes, added in the order of `fields`: a rating of 1500 with a value of -12
    // becomes 1488. The array's order must therefore match that of the service's values.
    for (std::size_t k = 0; k < 7; ++k)
      *fields[k] = static_cast<std::uint16_t>(*fields[k] + result.values[k]);
    player->record.entryCount = 1;
    Event(1003, player->id);
    if (player->id == ownPlayerId_) {
      ownRecord = player->record;
      GiveOwnRating(static_cast<int>(row), entry.rating);
      PublishOwnRecord();
      // The stored record follows, so that the next log-in starts from it.
      stats_.WriteStats();
    }
  }
  if (observer != nullptr) {
    observer->ResetStatus();
    observer->RequestRefresh(false);
    observer->UploadPlayerStats();
  }
  // Ended even if no result matched a listed player, or the upload would go on waiting.
  EndUpload(front_);
}

// With the address check running and a usable inner address, both addresses are tried and
// OnAddressChecked attaches the peer later. Otherwise the outer address goes to the game server at
// once. An outer address that cannot be resolved ends the attempt.
void CPXConnection::HandOverPeer(const char* external, const char* internal, std::uint16_t port) {
  CInetMuxAddr outside;
  if (!outside.SetAddressByName(external, kGameClientStreamPort)) return;
  outside.SetRealPort(port);
  UdpAddressCheck& check = TheUdpAddressCheck();
  CInetMuxAddr inside;
  if (check.IsEnabled() && inside.SetAddressByName(internal, kGameClientStreamPort)) {
    inside.SetRealPort(kNatGamePort);
    check.Add(outside, inside, 0);
  } else if (CGameServer* server = GameHost().Server()) {
    server->AttachStream(outside);
  }
}

void CPXConnection::OnMatchStart(std::int32_t a, std::int32_t b, const std::uint8_t* data,
                                 int length, const char* external, const char* internal,
                                 std::int16_t value) {
  // Sent before the room is compared, so a start that is then ignored is answered too.
  pxLobbyRequest34(a, b);
  if (a != roomId_ || roomId_ == -1 || external == nullptr || internal == nullptr) return;
  CActiveSession& session = front_.ActiveSession();
  // The host notes its own addresses as the service sees them and hands each listed player but
  // itself to the server or the address check.
  if (front_.IsSessionHost()) {
    CopyBounded(session.info.address1, external, sizeof session.info.address1);
    CopyBounded(session.info.address2, internal, sizeof session.info.address2);
    session.info.port = static_cast<std::int32_t>(nat_.GamePort());
    const CSession* listed = sessions.FindSession(roomId_);
    if (listed == nullptr) return;
    for (int i = 0; i < listed->players.Count(); ++i) {
      const auto& entry = *static_cast<const SessionPlayerEntry*>(listed->players.GetAt(i));
      if (strcasecmp(entry.name, nickname) == 0) continue;
      HandOverPeer(entry.address1, entry.address2, PeerGamePort(entry.data, kPlayerBlockSize));
    }
    return;
  }
  // A start without the session's data is only its announcement: the
  // hosting player's server follows with it.
  CSessionInfo info;
  // Parsed into a local copy, so a text that cannot be read leaves the listed and the active
  // session as they were.
  if (data == nullptr || length <= 0 || !info.Parse(data, length)) return;
  CSession* listed = sessions.FindSession(roomId_);
  if (listed == nullptr) return;
  listed->info = info;
  session.info = info;
  // The game server is reached at the address the service saw the hosting
  // player come from, at the port its session names.
  CopyBounded(listed->params.address1, external, sizeof listed->params.address1);
  CopyBounded(listed->params.address2, internal, sizeof listed->params.address2);
  CopyBounded(session.params.address1, external, sizeof session.params.address1);
  CopyBounded(session.params.address2, internal, sizeof session.params.address2);
  // The port travels as a signed 16-bit number and the cast restores it: -25536 becomes 40000.
  session.params.port = static_cast<std::uint16_t>(value);
  // This is the answer for which a guest's join has been waiting since OwnPlayerEntered; it is
  // completed before command 11 is given.
  if (pendingOperation_ != 0) CompleteOperation(true, 2, 0);
  front_.SetJoinSessionId(roomId_);
  front_.Command(11);
  front_.RequestRefresh(true);
}

void CPXConnection::OnAddressChecked(int result, const CInetMuxAddr& external) {
  if (front_.IsSessionHost()) {
    // Result 0 alone attaches the peer. The state and the server are tested again because hosting
    // may have ended while the check was running.
    if (state_ >= kConnectionHosting && result == 0)
      if (CGameServer* server = GameHost().Server()) server->AttachStream(external);
  }
}

}  // namespace qv
