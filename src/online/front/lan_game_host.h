// The game server this copy runs while it hosts a LAN game: the server of
// the LAN library with the program's controller attached, polled every
// 10 ms by a thread of its own until the server ends or the host stops it.
// The user-interface thread starts and stops it and asks whether the thread
// has ended by itself (`Finished`), which the LAN connection reports as the
// end of the hosted game.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "net/game_server.h"
#include "online/front/session_client_listener.h"
#include "online/front/session_records.h"

namespace qv {

class CLanGameHost {
 public:
  using ServerFactory = std::function<std::unique_ptr<CGameServer>()>;
  // The LAN library's server on the registered mux layer unless told.
  explicit CLanGameHost(ServerFactory servers = nullptr);
  CLanGameHost(const CLanGameHost&) = delete;
  CLanGameHost& operator=(const CLanGameHost&) = delete;
  ~CLanGameHost() { Stop(); }

  // Starts the server (publishing its session outside the online service),
  // creates the session of params with the info's text form and starts the
  // thread; false, with nothing left running, when any of it fails.
  bool Host(const SessionParams& params, const CSessionInfo& info, bool serviceMode);
  // Asks the thread to end, waits for it, and closes the server.
  void Stop();
  bool Hosting() const { return server_ != nullptr; }
  // The thread has ended by itself (the server ended): the server is closed
  // and forgotten; true once.
  bool Finished();
  CGameServer* Server() const { return server_.get(); }

 private:
  void Run();
  void Close();

  ServerFactory servers_;
  std::unique_ptr<CGameServer> server_;
  std::unique_ptr<CMyGameServerController> controller_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> running_{false};
};

}  // namespace qv
