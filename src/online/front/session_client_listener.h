// The program's listeners of the LAN game library. `CSessionClientListener`
// hears the game client of the active session and turns each event into a
// step of the session, an observer event or the delivery of a received game
// message. `CMyGameServerController` hears the game server this copy hosts:
// it admits only players that present the active session's uid (the uid
// identifies the session; its password, checked by the server itself,
// admits) and never names a new master by itself.
#pragma once

#include <cstdint>

#include "net/game_client.h"
#include "net/game_server_listener.h"

namespace qv {

class CActiveSession;

class CSessionClientListener final : public IGameClientListener {
 public:
  explicit CSessionClientListener(CActiveSession& session) : session_(session) {}

  void OnRegistered(std::uint16_t ownId, const char* sessionName, std::uint32_t maxPlayers,
                    std::uint32_t maxSpectators, const char* name, bool masterExists,
                    bool directMode, const char* firstAddress, const char* secondAddress) override;
  void OnPlayerJoined(std::uint16_t id, const char* name, bool spectator, const char* firstAddress,
                      const char* secondAddress) override;
  void OnPlayerLeft(std::uint16_t id) override;
  void OnNewMaster(std::uint16_t id) override;
  void OnConnected() override;
  void OnConnectionLost() override;
  void OnData(std::uint16_t senderId, std::uint8_t op, const std::uint8_t* payload,
              int length) override;
  void OnKicked(std::uint16_t) override {}
  void OnSessionInfo(std::uint16_t event, std::uint32_t value, const char* text, int size) override;
  void OnSessionLocked(bool locked) override;
  void OnRefused(std::uint8_t reason) override;
  void OnPlayerData(std::uint16_t id, const std::uint8_t* data256,
                    const std::uint8_t* data64) override;
  void OnMasterEnabled(bool first, bool second) override;
  void OnServerText(const char*) override {}
  void OnPing(std::uint16_t id, int milliseconds, int lossPercent) override;
  void OnGameStarted() override;
  void OnGameStopped() override;
  void OnServerFlag(bool) override {}

 private:
  CActiveSession& session_;
};

class CMyGameServerController final : public CGameServerController {
 public:
  // uid: the hosted session's. The server thread reads it, so it is a copy.
  explicit CMyGameServerController(std::int32_t uid) : uid_(uid) {}
  int ValidatePlayer(const char* name, bool spectator, const std::uint8_t* identity20,
                     std::uint32_t clientValue) override;
  bool OnMasterLeft(const char*) override { return false; }

 private:
  const std::int32_t uid_;
};

}  // namespace qv
