// The observer through which the network front, its connections, engines
// and tasks tell the online session controller what happened. The one
// controller implements it; the front keeps one pointer to it
// (`CNetworkInterface::SetObserver`). The operations are in the order of
// their slots; the codes and events they take are the session controller's.
#pragma once

#include <cstdint>

namespace qv {

class CSessionInfo;
class CLobbySession;
class CLobbyPlayer;

// The lobby's record a list event is about (1001-1003 a player, 1004-1006 a
// session), valid for the length of the call; empty for the other events
// and when the list is emptied.
struct LobbyListChange {
  const CLobbySession* session = nullptr;
  const CLobbyPlayer* player = nullptr;
};

class INetMenuInterface {
 public:
  virtual ~INetMenuInterface() = default;
  // The pending status prompt for code, unless one of higher priority is
  // pending; true when accepted.
  virtual bool SetStatus(int code, int priority) = 0;
  // A service error code (3, 10 and 50 as they are, others + 1000), or a
  // text the service sent when text is not null.
  virtual void ServiceErrorText(int code, const char* text, int flag) = 0;
  virtual void ResetStatus() = 0;
  virtual void RequestRefresh(bool show) = 0;
  virtual void OnTaskCompleted() = 0;
  virtual void CloseDialogs(bool all) = 0;
  // 0 bullet, 1 blitz, 2 standard, 3 for time flag 0x4000.
  virtual int TimeControlCategory(int timeFlags, int baseTime, int incrementOrMoves) = 0;
  // List and session events 1001-1024.
  virtual void OnPlayersChanged(int event, std::intptr_t data, std::intptr_t extra,
                                const LobbyListChange& change) = 0;
  virtual void SendStateToSpectator(bool started, std::uint16_t playerId) = 0;
  virtual void ToggleLadderColour() = 0;
  virtual void BeginGame(int first, int second) = 0;
  virtual void OnConnectionEvent(int code, std::uint16_t playerId, const char* text) = 0;
  virtual void CopyProfileToUser() = 0;
  // The online status window is open.
  virtual bool StatusWindowOpen() = 0;
  virtual void PostStartOnlineGame() = 0;
  virtual void SendChallenge(std::uint16_t playerId) = 0;
  virtual void ShowInvitation(const CSessionInfo& info, std::uint16_t playerId) = 0;
  virtual void EnableSimulWindow() = 0;
  // False when the session is not in the online games list.
  virtual bool SelectSessionRow(const CSessionInfo& info, bool spectator) = 0;
  virtual void SetUpSession() = 0;
  virtual void UploadPlayerStats() = 0;
  virtual bool IsRefreshPending() = 0;
  virtual std::uint8_t OnlineFlag() = 0;
  virtual void OnGameFinished() = 0;
  virtual void SendResumeGame(std::uint16_t playerId, int flags) = 0;
  // The two names (at most 30 characters each) of the interrupted game.
  virtual void StoredNames(char* name, int size, char* second, int secondSize) = 0;
  virtual void LoginAndSetUp() = 0;
  virtual void SearchUser(const char* name) = 0;
  virtual const char* LanguageCode() = 0;
};

}  // namespace qv
