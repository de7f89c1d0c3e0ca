/*
 * Applies what the game client reports to the active session: it updates the member lists and
 * session data, then tells the host. Membership events change the list first and raise their
 * numbered observer event afterwards, so the list is already current when observers hear of it.
 * Failures end in a leave reason with a priority or in a failed step. Received frames are passed
 * on to the host's receivers without being interpreted here. The server side is a single
 * comparison of the player's value with the session uid.
 */
#include "online/front/session_client_listener.h"

#include <cstdio>

#include "online/front/active_session.h"

namespace qv {
namespace {

// Both fields go unchanged to SetLeaveReason, code first.
struct Refusal {
  int code;
  int priority;
};

// The leave reasons of the game client's refusals 1-14.
constexpr Refusal kRefusals[] = {{26, 6}, {27, 6}, {31, 6}, {40, 7}, {39, 7}, {29, 6}, {30, 6},
                                 {32, 6}, {69, 3}, {70, 6}, {33, 6}, {34, 6}, {35, 6}, {36, 6}};

}  // namespace

void CSessionClientListener::OnRegistered(std::uint16_t ownId, const char* sessionName,
                                          std::uint32_t maxPlayers, std::uint32_t maxSpectators,
                                          const char* name, bool masterExists, bool,
                                          const char* firstAddress, const char* secondAddress) {
  IActiveSessionHost& host = session_.Host();
  host.SetOwnUserName(name);
  if (session_.Spectator()) {
    session_.AddSpectator(ownId, name, true, firstAddress, secondAddress);
    // With a master present the command is not completed here; a status and a refresh are
    // requested instead. Without one there is nothing to wait for, so the command completes at
    // once.
    if (masterExists) {
      host.SetStatus(67, 3);
      host.RequestRefresh(true);
    } else {
      host.CompleteCommand(1, kNoLeaveReason, 0);
    }
  } else {
    session_.AddPlayer(ownId, name, true, firstAddress, secondAddress);
    const std::int32_t flags = session_.info.flags;
    // Only a service host updates the room. If that fails, the early return skips the limits and
    // name stored below as well as event 1020.
    if (host.ServiceMode() && session_.IsHost() && !host.UpdateRoomInfo()) {
      session_.StepCompleted(kStepFailed, 20, 6);
      return;
    }
    // These sessions leave the step open and only restart the timeout. Without the LAN lobby flag,
    // a session outside service mode or one with the single-player flag completes its step
    // immediately.
    if ((flags & kSessionLanLobby) != 0 ||
        (host.ServiceMode() && (flags & kSessionSinglePlayer) == 0)) {
      if ((flags & kSessionLanLobby) != 0 && session_.IsHost() && !host.ServiceMode())
        host.OnPlayersChanged(1014, ownId, 0);
      host.RestartConnectionTimeout();
    } else {
      session_.StepCompleted(kStepDone, kNoLeaveReason, 0);
    }
  }
  session_.params.maxPlayers = static_cast<std::int32_t>(maxPlayers);
  session_.params.maxSpectators = static_cast<std::int32_t>(maxSpectators);
  // The "%s" format keeps percent signs in a received name literal. A name too long for the field
  // is cut and still terminated, and a null one becomes empty.
  std::snprintf(session_.params.name, sizeof session_.params.name, "%s",
                sessionName != nullptr ? sessionName : "");
  host.OnPlayersChanged(1020, ownId, 0);
}

void CSessionClientListener::OnPlayerJoined(std::uint16_t id, const char* name, bool spectator,
                                            const char* firstAddress, const char* secondAddress) {
  if (spectator) {
    session_.AddSpectator(id, name, false, firstAddress, secondAddress);
    session_.Host().OnPlayersChanged(1022, id, 0);
  } else {
    session_.AddPlayer(id, name, false, firstAddress, secondAddress);
    session_.Host().OnPlayersChanged(1021, id, 0);
  }
}

void CSessionClientListener::OnPlayerLeft(std::uint16_t id) {
  session_.RemovePlayer(id);
  session_.Host().OnPlayersChanged(1023, id, 0);
}

void CSessionClientListener::OnNewMaster(std::uint16_t id) {
  session_.OnNewMaster(id);
}

void CSessionClientListener::OnConnected() {
  session_.SetConnectResult(kRegistered);
}

void CSessionClientListener::OnConnectionLost() {
  session_.SetLeaveReason(38, 7);
  session_.Host().OnPlayersChanged(1024, 0, 0);
}

void CSessionClientListener::OnData(std::uint16_t senderId, std::uint8_t, const std::uint8_t* frame,
                                    int length) {
  // Receivers can rely on at least one readable byte.
  if (frame == nullptr || length < 1) return;
  // Only a member of the session's player list has a move receiver.
  CPlayer* sender = session_.players.FindById(senderId);
  session_.Host().Receivers().DispatchSession(senderId, frame, length,
                                              sender != nullptr ? sender->moveReceiver : nullptr);
}

void CSessionClientListener::OnSessionInfo(std::uint16_t, std::uint32_t, const char* text,
                                           int size) {
  session_.info.Parse(reinterpret_cast<const std::uint8_t*>(text), size);
}

void CSessionClientListener::OnSessionLocked(bool locked) {
  session_.OnGameStarted(locked);
}

void CSessionClientListener::OnRefused(std::uint8_t reason) {
  // The table starts at reason 1, hence the index reason - 1: reason 4 reads entry 3 and sets code
  // 40 with priority 7. Reason 0 or anything above 14 sets no leave reason, but event 1024 is
  // raised either way.
  if (reason >= 1 && reason <= 14) {
    const Refusal& refusal = kRefusals[reason - 1];
    session_.SetLeaveReason(refusal.code, refusal.priority);
  }
  session_.Host().OnPlayersChanged(1024, 0, 0);
}

void CSessionClientListener::OnPlayerData(std::uint16_t id, const std::uint8_t* data256,
                                          const std::uint8_t*) {
  if (data256 == nullptr) return;
  // The block's layout depends on the mode, so it must be chosen before either decode.
  const auto mode = session_.Host().ServiceMode() ? PlayerFormMode::kService : PlayerFormMode::kLan;
  if (CPlayer* player = session_.players.FindById(id)) {
    player->record.Decode(data256, kPlayerBlockSize, mode);
    return;
  }
  // Reached only when the id is not a player's. Only a spectator's new record raises an event
  // here.
  if (CPlayer* watcher = session_.spectators.FindById(id)) {
    watcher->record.Decode(data256, kPlayerBlockSize, mode);
    session_.Host().OnPlayersChanged(1009, id, 0);
  }
}

void CSessionClientListener::OnMasterEnabled(bool, bool second) {
  session_.OnMasterEnabled(second);
}

void CSessionClientListener::OnPing(std::uint16_t id, int milliseconds, int) {
  // Spectators are not searched, so a ping for their id changes nothing. The list is flagged by
  // hand because writing to a member does not go through the list.
  if (CPlayer* player = session_.players.FindById(id)) {
    player->mark = milliseconds;
    session_.players.SetChanged(true);
  }
}

void CSessionClientListener::OnGameStarted() {
  IActiveSessionHost& host = session_.Host();
  session_.OnMasterEnabled(false);
  const std::int32_t flags = session_.info.flags;
  if (!session_.Spectator()) {
    // A player held to single games leaves with reason 37 unless the session itself is
    // single-player. The return comes before BeginGame, so no game begins and the player status
    // stays as it was.
    if (session_.SingleGame() && (flags & kSessionSinglePlayer) == 0) {
      session_.SetLeaveReason(37, 6);
      return;
    }
    host.BeginGame();
  }
  // Spectating outranks the single-player flag: a spectator of a single-player session gets 3, not
  // 2.
  host.SetPlayerStatus(session_.Spectator() ? 3 : (flags & kSessionSinglePlayer) != 0 ? 2 : 1);
  if ((flags & kSessionExhibition) != 0 && session_.IsHost()) host.EnableSimulWindow();
}

void CSessionClientListener::OnGameStopped() {
  session_.SetLeaveReason(69, 3);
}

int CMyGameServerController::ValidatePlayer(const char*, bool, const std::uint8_t*,
                                            std::uint32_t clientValue) {
  // Returns 0 to admit and 1 to refuse. The uid is converted to unsigned to match the received
  // value, so a uid of -1 matches 0xFFFFFFFF.
  return clientValue == static_cast<std::uint32_t>(uid_) ? 0 : 1;
}

}  // namespace qv
