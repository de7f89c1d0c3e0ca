/*
 * Moves a LAN connection through its states, from closed through open, lobby and host mode to
 * hosting, and back again. StartOperation carries out the front's commands and stores their
 * results; a lobby start stays pending until Poll sees the answer that OnLobbyJoined left in
 * startResult_, the lobby fails, or the time-out fires. The nested listener turns the lobby's
 * callbacks into changes of the player and session lists and events for the observer. Poll also
 * notices a lost lobby or a finished server and steps the state back. Shutdown unwinds from
 * whatever state has been reached, whereas Close acts only in the open state.
 */
#include "online/front/lan_connection.h"

#include <cstring>

#include "net/inet_socket.h"
#include "net/net_startup.h"
#include "online/front/network_interface.h"

namespace qv {
namespace {

// The version text of this program's sessions, as the lobby carries it.
bool OwnVersion(const CLobbySession& record) {
  // The comparison is bounded by the field's size, so a version that fills the field without a
  // terminator is not read past its end.
  return std::strncmp(record.version, kSessionVersion, sizeof record.version) == 0;
}

}  // namespace

CLANConnection::CLANConnection(CNetworkInterface& front, LobbyFactory lobbies,
                               CLanGameHost::ServerFactory servers)
    : front_(front), lobbies_(std::move(lobbies)), host_(std::move(servers)) {
  if (!lobbies_) lobbies_ = [] { return std::make_unique<CGameLobbyLan>(); };
  timeOut_.Init(false, kLobbyStartTimeoutMs);
}

CLANConnection::~CLANConnection() {
  // Quietly: the observer may be gone already.
  RemoveTimeOut();
  // Stop joins the server's thread, so that thread has ended before the lobby and the lists go.
  host_.Stop();
  if (lobby_ != nullptr) {
    lobby_->Leave();
    lobby_->Stop();
    lobby_.reset();
  }
  EmptyLists(false);
  // Inside a destructor this reaches this class's StopNetwork even if a derived class overrides
  // it, so a derived connection with its own network layer has to be closed before it is
  // destroyed.
  if (netStarted_) StopNetwork();
}

bool CLANConnection::StartNetwork() {
  return NetStartup(true) == 0;
}

void CLANConnection::StopNetwork() {
  NetShutdown();
}

std::function<std::unique_ptr<CNetworkConnection>(int)> CLANConnection::Factory(
    CNetworkInterface& front) {
  // The front is captured by reference and must outlive the returned function.
  return [&front](int mode) -> std::unique_ptr<CNetworkConnection> {
    if (mode != kModeLan) return nullptr;
    return std::make_unique<CLANConnection>(front);
  };
}

void CLANConnection::Report(int event, std::intptr_t data, const LobbyListChange& change) {
  if (INetMenuInterface* observer = front_.Observer())
    observer->OnPlayersChanged(event, data, 0, change);
}

void CLANConnection::EmptyLists(bool announce) {
  if (announce) {
    // The ids are read from the list items, so the events go out before RemoveAll. They carry no
    // lobby record.
    for (int i = 0; i < players.Count(); ++i)
      Report(1002, players.At(i)->id);
    for (int i = 0; i < sessions.Count(); ++i)
      Report(1005, static_cast<const CSession*>(sessions.GetAt(i))->params.id);
  }
  players.RemoveAll();
  sessions.RemoveAll();
}

void CLANConnection::RemoveTimeOut() {
  if (timeOut_.Registered()) front_.RemoveTimer(timeOut_.Handle());
}

bool CLANConnection::Open() {
  if (state_ != kConnectionClosed) return true;
  if (!StartNetwork()) return false;
  // Remembers that a StopNetwork is owed; Close clears it, so the destructor does not stop the
  // layer a second time.
  netStarted_ = true;
  lost_ = false;
  GetLocalIpText(ownAddress1);
  std::memcpy(ownAddress2, ownAddress1, sizeof ownAddress2);
  state_ = kConnectionOpen;
  return true;
}

void CLANConnection::Close() {
  // Later states must first be brought back to open, as Shutdown does; called from them, this does
  // nothing.
  if (state_ != kConnectionOpen) return;
  // A lobby lost while hosting is still there to be ended.
  if (lobby_ != nullptr) {
    lobby_->Leave();
    lobby_->Stop();
    lobby_.reset();
  }
  if (netStarted_) StopNetwork();
  netStarted_ = false;
  state_ = kConnectionClosed;
}

void CLANConnection::StartOperation(int code) {
  // The first argument of SetResult is 1 for done, 0 for failed and 2 for still pending. An
  // unknown code leaves the previous result in place.
  switch (code) {
    case 1:
      if (Open())
        SetResult(1, 2);
      else
        SetResult(0, 18);
      return;
    case 2:
      if (state_ == kConnectionLobby) {
        SetResult(1, 2);
      } else if (StartLanLobby()) {
        pendingOperation_ = 2;
        // The pending start now ends in CompleteOperation, called either from Poll or from this
        // timer, whichever comes first.
        if (!timeOut_.Registered()) front_.AddTimer(&timeOut_);
        SetResult(2, 2);
      } else {
        SetResult(0, 15);
      }
      return;
    case 8:
      if (StartHostMode())
        SetResult(1, 2);
      else
        SetResult(0, 19);
      return;
    case 9:
      if (HostGame())
        SetResult(1, 2);
      else
        SetResult(0, 22);
      return;
    case 16:
      StopHosting();
      SetResult(1, 2);
      return;
    case 17:
      StopHostMode();
      SetResult(1, 2);
      return;
    case 20:
      LeaveLanLobby();
      SetResult(1, 2);
      return;
    case 21:
      Shutdown();
      SetResult(1, 2);
      return;
    default:
      return;
  }
}

void CLANConnection::CompleteOperation(bool ok, int statusCode, int priority) {
  // A completion that arrives when no lobby start is pending is ignored, so one start is not
  // reported twice.
  if (pendingOperation_ != 2) return;
  SetResult(ok ? 1 : 0, statusCode);
  pendingOperation_ = 0;
  startResult_ = StartResult::kNone;
  if (ok) {
    state_ = kConnectionLobby;
    RemoveTimeOut();
  } else {
    // The time-out's timer has removed itself.
    if (statusCode != 25) RemoveTimeOut();
    LeaveLanLobby();
    Close();
  }
  // The front may end this connection here: nothing of it is used after.
  front_.CompleteCommand(ok ? 1 : 0, statusCode, priority);
}

bool CLANConnection::TimeOutTimer::OnTimer() {
  // CompleteOperation may end the connection, and this timer is a member of it, so nothing of
  // either is read afterwards.
  if (owner_.pendingOperation_ != 0) owner_.CompleteOperation(false, 25, 8);
  return false;
}

bool CLANConnection::StartLanLobby() {
  if (state_ == kConnectionLobby) return true;
  if (state_ != kConnectionOpen) return false;
  std::unique_ptr<IGameLobby> lobby = lobbies_();
  if (lobby == nullptr) return false;
  if (lobby->SetListener(&listener_) != kLobbyOk) return false;
  CGameLobbyInitialization init;
  init.Set(kLobbyKindLocalNetwork, "");
  if (lobby->Initialize(&init) != kLobbyOk) return false;
  if (lobby->Start() < 0) return false;
  if (lobby->Enter() != kLobbyOk || lobby->SetPlayerName(nickname) != kLobbyOk) {
    // Once started, the lobby is stopped explicitly; the earlier returns just let the local
    // pointer destroy it.
    lobby->Stop();
    return false;
  }
  std::uint8_t block[kPlayerBlockSize];
  if (ownRecord.Encode(block, kPlayerBlockSize, PlayerFormMode::kLan)) lobby->PublishPlayer(block);
  // The lobby becomes a member only after the required steps have succeeded. The state stays open,
  // because true means the start was requested, not that the lobby has answered.
  lobby_ = std::move(lobby);
  startResult_ = StartResult::kNone;
  lost_ = false;
  // The own id is unknown until OnNewPlayer recognises this machine's address.
  ownPlayerId_ = 0xFFFF;
  receivers.ClearLobby();
  return true;
}

void CLANConnection::LeaveLanLobby() {
  const bool leaving = state_ == kConnectionLobby || state_ == kConnectionHostMode ||
                       state_ == kConnectionHosting ||
                       (state_ == kConnectionOpen && pendingOperation_ != 0);
  // An open connection has something to leave only while a start is pending; otherwise the lists
  // are not touched and no events go out.
  if (!leaving) return;
  if (lobby_ != nullptr) {
    lobby_->Leave();
    lobby_->Stop();
    lobby_.reset();
  }
  if (state_ == kConnectionHosting) {
    // The server goes on without the lobby; stopping it leaves state 1.
    lobbyLostWhileHosting_ = true;
  } else if (state_ != kConnectionOpen) {
    state_ = kConnectionOpen;
  }
  EmptyLists(true);
}

bool CLANConnection::StartHostMode() {
  if (state_ == kConnectionHostMode) return true;
  if (state_ != kConnectionLobby || lobby_ == nullptr) return false;
  if (lobby_->Activate(true) != kLobbyOk) return false;
  // The lists are emptied without events, and only once the lobby has accepted active mode, so a
  // refusal leaves them as they were.
  EmptyLists(false);
  state_ = kConnectionHostMode;
  return true;
}

void CLANConnection::StopHostMode() {
  if (state_ != kConnectionHostMode) return;
  if (lobby_ != nullptr) lobby_->Activate(false);
  EmptyLists(true);
  state_ = kConnectionLobby;
}

bool CLANConnection::HostGame() {
  if (host_.Hosting()) return false;
  if (state_ != kConnectionOpen && state_ != kConnectionLobby && state_ != kConnectionHostMode)
    return false;
  if (!host_.Host(front_.GetActiveSessionParams(), front_.GetActiveSessionInfo(), false))
    return false;
  state_ = kConnectionHosting;
  return true;
}

void CLANConnection::StopHosting() {
  if (state_ != kConnectionHosting) return;
  host_.Stop();
  // A game hosted without a lobby, or one whose lobby was lost meanwhile, returns to open;
  // otherwise the lobby is still held and host mode resumes.
  state_ = lobbyLostWhileHosting_ || lobby_ == nullptr ? kConnectionOpen : kConnectionHostMode;
  lobbyLostWhileHosting_ = false;
}

bool CLANConnection::PollLobby() {
  if (lobby_ == nullptr) return false;
  return lobby_->Poll() >= 0 && !lost_;
}

int CLANConnection::Poll() {
  switch (state_) {
    case kConnectionOpen:
      if (pendingOperation_ != 2) return kEventNothing;
      // Status 15 reports a lobby that failed while being polled, 16 one that answered with a
      // failure.
      if (!PollLobby()) {
        lost_ = false;
        CompleteOperation(false, 15, 10);
      } else if (startResult_ == StartResult::kStarted) {
        CompleteOperation(true, 2, 0);
      } else if (startResult_ == StartResult::kFailed) {
        CompleteOperation(false, 16, 10);
      }
      // The connection may be gone now.
      return kEventNothing;
    case kConnectionLobby:
      if (PollLobby()) return kEventNothing;
      lost_ = false;
      LeaveLanLobby();
      return kEventLobbyLost;
    case kConnectionHostMode:
      if (PollLobby()) return kEventNothing;
      lost_ = false;
      // This steps down to the lobby state and keeps the lobby object; if the next poll fails too,
      // the case above leaves it.
      StopHostMode();
      return kEventLobbyLost;
    case kConnectionHosting:
      // The loss is reported once; after that the flag keeps the lost lobby from being polled
      // again.
      if (lobbyLostWhileHosting_) return kEventNothing;
      if (!PollLobby()) {
        lost_ = false;
        lobbyLostWhileHosting_ = true;
        return kEventLobbyLost;
      }
      // When Finished returns true it has already joined the thread and released the server, so
      // only the state is left to change.
      if (host_.Finished()) {
        state_ = kConnectionHostMode;
        return kEventServerFinished;
      }
      return kEventNothing;
    default:
      return kEventNothing;
  }
}

void CLANConnection::Shutdown() {
  // Each pass steps towards closed, for example hosting, host mode, lobby, open, closed. A step
  // that left the state unchanged would make this loop endless.
  while (state_ != kConnectionClosed) {
    switch (state_) {
      case kConnectionOpen:
        if (pendingOperation_ != 0) {
          // The pending code must still be set here: with it cleared, LeaveLanLobby would return
          // at once in the open state and the lists would keep their items.
          LeaveLanLobby();
          RemoveTimeOut();
          pendingOperation_ = 0;
        }
        Close();
        break;
      case kConnectionLobby:
        LeaveLanLobby();
        break;
      case kConnectionHostMode:
        StopHostMode();
        break;
      case kConnectionHosting:
        StopHosting();
        break;
      default:
        state_ = kConnectionOpen;
        break;
    }
  }
}

void CLANConnection::SendLobbyFrame(bool toOne, std::uint16_t target, const std::uint8_t* frame,
                                    int length) {
  if (lobby_ == nullptr || frame == nullptr || length <= 0) return;
  if (toOne)
    lobby_->SendToPlayer(target, kGameMessageOp, frame, length);
  else
    lobby_->SendToOthers(kGameMessageOp, frame, length);
}

void CLANConnection::PublishOwnRecord() {
  // Relies on the numeric order of the states: those below host mode publish nothing.
  if (state_ < kConnectionHostMode || lobby_ == nullptr) return;
  std::uint8_t block[kPlayerBlockSize];
  if (ownRecord.Encode(block, kPlayerBlockSize, PlayerFormMode::kLan)) lobby_->PublishPlayer(block);
}

void CLANConnection::LobbyListener::OnLobbyJoined(int result, int, const char*) {
  if (owner_.pendingOperation_ != 2) return;
  // Bit 15 marks a failure: 0x8001 gives kFailed, 0 gives kStarted. The answer is only noted here
  // and acted on in Poll, since completing a failed start would destroy the lobby in the middle of
  // its own call.
  if ((result & 0x8000) != 0) {
    owner_.startResult_ = StartResult::kFailed;
  } else {
    owner_.startResult_ = StartResult::kStarted;
    owner_.lobbyLostWhileHosting_ = false;
  }
}

void CLANConnection::LobbyListener::OnNewSession(const CLobbySession& session) {
  if (OwnVersion(session)) {
    // A session announced twice is listed once.
    if (!owner_.sessions.UpdateSession(session))
      owner_.sessions.AddSession(session, owner_.front_.GetActiveSessionParams().id);
  }
  // The observer hears of sessions of other versions too, although they are not listed.
  owner_.Report(1004, session.id, {.session = &session});
}

void CLANConnection::LobbyListener::OnSessionGone(const CLobbySession& session) {
  // Cleared before the report, so an observer asking for the session to join no longer gets the
  // one that has gone.
  if (owner_.front_.JoinSessionId() == session.id) owner_.front_.SetJoinSessionId(-1);
  if (OwnVersion(session)) owner_.sessions.RemoveSession(session.id);
  owner_.Report(1005, session.id, {.session = &session});
}

void CLANConnection::LobbyListener::OnSessionChanged(const CLobbySession& session) {
  if (OwnVersion(session)) owner_.sessions.UpdateSession(session);
  owner_.Report(1006, session.id, {.session = &session});
}

void CLANConnection::LobbyListener::OnSessionPing(int id, int roundTripMs) {
  // A ping updates the listed session without an event; an unlisted id is ignored.
  if (CSession* session = owner_.sessions.FindSession(id)) session->params.lobbyValue = roundTripMs;
}

void CLANConnection::LobbyListener::OnNewPlayer(const CLobbyPlayer& player) {
  auto entry = std::make_unique<CLPlayer>();
  if (!entry->LoadFromLobbyPlayer(player)) return;
  if (owner_.players.FindById(player.id) != nullptr) return;
  char local[16] = {};
  GetLocalIpText(local);
  // The player whose address equals this machine's is taken as the own one; OnLobbyMessage uses
  // the id to drop echoes.
  if (std::strcmp(entry->externalAddress, local) == 0) owner_.ownPlayerId_ = player.id;
  // The list stores raw pointers, so release gives up the entry here.
  owner_.players.AddSorted(entry.release());
  owner_.Report(1001, player.id, {.player = &player});
}

void CLANConnection::LobbyListener::OnPlayerGone(const CLobbyPlayer& player) {
  // A player that was not listed leaves without an event.
  if (!owner_.players.RemoveByKey(player.id)) return;
  owner_.Report(1002, player.id, {.player = &player});
}

void CLANConnection::LobbyListener::OnPlayerChanged(const CLobbyPlayer& player) {
  auto entry = std::make_unique<CLPlayer>();
  if (!entry->LoadFromLobbyPlayer(player)) return;
  CLPlayerList& list = owner_.players;
  const auto* selected = static_cast<const CLPlayer*>(list.GetSelected());
  // The id is copied now because the removal below may take away the selected item itself.
  const std::uint16_t selectedId = selected != nullptr ? selected->id : 0xFFFF;
  // Removing and adding again puts the new record at its sorted place, but shifts the selection.
  // If player 7 is selected in row 2 and now sorts to row 0, the selection goes to 1, then back to
  // 2; Find returns 0 and Select follows the player there.
  list.RemoveByKey(player.id);
  list.AddSorted(entry.release());
  const int index = list.Find(selectedId);
  if (index >= 0) list.Select(index);
  owner_.Report(1003, player.id, {.player = &player});
}

void CLANConnection::LobbyListener::OnPlayerPing(int id, int roundTripMs) {
  if (CLPlayer* player = owner_.players.FindById(static_cast<std::uint16_t>(id)))
    player->statusValue = roundTripMs;
}

void CLANConnection::LobbyListener::OnLobbyMessage(const SGameMessage& message) {
  // At least one byte is needed, as the first byte of the frame is its type.
  if (message.op != kGameMessageOp || message.payloadLength < 1) return;
  // A line to everybody comes back to its sender too.
  if (message.senderId == owner_.ownPlayerId_) return;
  const std::uint8_t* frame = message.payload.data();
  const int type = frame[0];
  CNetworkMessage* receiver = owner_.receivers.LobbyReceiver(type);
  if (receiver == nullptr) return;
  // The receiver must know whether a chat line was private before Receive handles it.
  if (type == kMsgChat)
    receiver->SetTargetKind(message.targetKind == kKindOne ? kKindOne : kKindOthers);
  receiver->Receive(message.senderId, frame, message.payloadLength);
}

}  // namespace qv
