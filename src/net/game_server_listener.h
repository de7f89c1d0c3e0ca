// What a game server tells about its session, and the three things it lets a
// listener decide: whether a registering player is admitted, whether a
// departed master is replaced at once, and whether a user message is relayed.
// `CGameServerController` answers every question with the server's defaults
// and ignores every event; the program's own controller derives from it. One
// controller is attached to a server at a time; every hook runs on the
// thread that polls the server, inside the server's lock.
#pragma once

#include <cstdint>

namespace qv {

class CGameServer;
class SGameMessage;
struct GameResultRecord;

class IGameServerListener {
 public:
  // 0 admits; any other value refuses the player ("Not allowed").
  virtual int ValidatePlayer(const char* name, bool spectator, const std::uint8_t* identity20,
                             std::uint32_t clientValue) = 0;
  // True: a new master is chosen at once.
  virtual bool OnMasterLeft(const char* name) = 0;
  virtual void OnPlayerRegistered(std::uint16_t id, const char* name, bool spectator) = 0;
  virtual void OnNewMaster(std::uint16_t id) = 0;
  virtual void OnPlayerUdpReady(std::uint16_t id) = 0;
  virtual void OnPlayerData(std::uint16_t id, const std::uint8_t* data256,
                            const std::uint8_t* data64) = 0;
  virtual void OnPlayerLeft(std::uint16_t id, const std::uint8_t* identity20) = 0;
  virtual void OnSessionLocked(bool locked) = 0;
  virtual void OnSessionInfo(const char* text) = 0;
  virtual void OnGameStartEnd(bool started) = 0;
  // The official result, or none when the reports disagreed or none came.
  virtual void OnGameResults(std::uint32_t startTime, std::uint32_t endTime,
                             const char* sessionName, const char* infoText,
                             const GameResultRecord* result) = 0;
  // True: the message is relayed.
  virtual bool FilterUserMessage(const SGameMessage& message) = 0;
  virtual ~IGameServerListener() = default;
};

class CGameServerController : public IGameServerListener {
 public:
  CGameServerController() = default;
  CGameServerController(const CGameServerController&) = delete;
  CGameServerController& operator=(const CGameServerController&) = delete;
  ~CGameServerController() override;

  // False for no server; replaces any listener the server had.
  bool AttachServer(CGameServer* server);
  // False unless attached.
  bool DetachServer();
  CGameServer* Server() const { return server_; }
  bool IsAttached() const { return attached_ == 1; }

  int ValidatePlayer(const char*, bool, const std::uint8_t*, std::uint32_t) override { return 0; }
  bool OnMasterLeft(const char*) override { return true; }
  void OnPlayerRegistered(std::uint16_t, const char*, bool) override {}
  void OnNewMaster(std::uint16_t) override {}
  void OnPlayerUdpReady(std::uint16_t) override {}
  void OnPlayerData(std::uint16_t, const std::uint8_t*, const std::uint8_t*) override {}
  void OnPlayerLeft(std::uint16_t, const std::uint8_t*) override {}
  void OnSessionLocked(bool) override {}
  void OnSessionInfo(const char*) override {}
  void OnGameStartEnd(bool) override {}
  void OnGameResults(std::uint32_t, std::uint32_t, const char*, const char*,
                     const GameResultRecord*) override {}
  bool FilterUserMessage(const SGameMessage&) override { return true; }

 private:
  CGameServer* server_ = nullptr;
  int attached_ = -1;
};

}  // namespace qv
