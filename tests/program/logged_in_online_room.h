// The online room as its user finds it once logged in to the service: the
// room's network calls answer "connected, nothing pending" and the log-in
// succeeds at once. What the tests change is put back when the guard goes.
#pragma once

#include <functional>

#include "online/ui/online_rooms.h"
#include "shell/room_system.h"

namespace qv::test {

class LoggedInOnlineRoom {
 public:
  LoggedInOnlineRoom()
      : savedCalls_(TheOnlineRoomCalls()), savedLogin_(TheRoomServices().onlineLogin) {
    TheRoomServices().onlineLogin = [] { return true; };
    OnlineRoomCalls& calls = TheOnlineRoomCalls();
    calls.setUpOnlineSession = [] {};
    calls.connectionState = [] { return 5; };
    calls.pendingCommand = [] { return 0; };
  }
  ~LoggedInOnlineRoom() {
    TheOnlineRoomCalls() = savedCalls_;
    TheRoomServices().onlineLogin = savedLogin_;
  }
  LoggedInOnlineRoom(const LoggedInOnlineRoom&) = delete;
  LoggedInOnlineRoom& operator=(const LoggedInOnlineRoom&) = delete;

  OnlineRoomCalls& Calls() { return TheOnlineRoomCalls(); }

 private:
  OnlineRoomCalls savedCalls_;
  decltype(TheRoomServices().onlineLogin) savedLogin_;
};

}  // namespace qv::test
