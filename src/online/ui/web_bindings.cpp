/*
 * Connects the web client to the program through callbacks that look up the current front, room
 * and game at each call, so none of them holds a stale pointer. Start-up receives the function
 * that applies the host and time-outs, start-up and the play rooms both receive the request reset,
 * and the client's polling is appended to the rooms' online step.
 */
#include "online/ui/web_bindings.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/room_ids.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "online/front/network_interface.h"
#include "online/front/web_client.h"
#include "online/ui/lan_play.h"
#include "platform/profile_ini.h"
#include "shell/play_rooms.h"
#include "shell/room_system.h"
#include "shell/startup.h"

namespace qv {
namespace {

constexpr int kDefaultConnectTimeoutMs = 5000;
constexpr int kDefaultReplyTimeoutMs = 20000;

// [web] "ConnectTimeout" and "ReplyTimeout" in milliseconds, "CAFile" for
// a private authority.
void SetWebHost(const std::string& host) {
  const std::string ini = GlobalIniPath();
  WebTransportOptions options;
  // Time-outs have a floor of 100 ms: a setting of 20 becomes 100, while a missing entry gives
  // 5000.
  options.connectTimeoutMs =
      std::max(100, GetProfileInt(ini, "web", "ConnectTimeout", kDefaultConnectTimeoutMs));
  options.replyTimeoutMs =
      std::max(100, GetProfileInt(ini, "web", "ReplyTimeout", kDefaultReplyTimeoutMs));
  options.caFile = GetProfileString(ini, "web", "CAFile", "", 256);
  WebClient& client = TheWebClient();
  client.SetOptions(options);
  // An empty host, or one that SetHost refuses, clears the host so that an earlier one does not
  // stay in use.
  if (host.empty() || !client.SetHost(host, WebPathSetting())) client.ClearHost();
}

}  // namespace

void InstallWebClient() {
  WebClientHooks hooks;
  hooks.connectionState = [] {
    CNetworkInterface* front = TheNetworkFront();
    return front != nullptr ? front->GetConnectionState() : 0;
  };
  hooks.answersDeliverable = [] { return CurrentRoomId() == kRoomOnline; };
  hooks.failuresDeliverable = [] {
    CNetworkInterface* front = TheNetworkFront();
    const GameRecord* game = CurrentGame();
    const bool correspondence = game != nullptr && (game->flags & kCorrespondenceGame) != 0;
    // The logged-in state is needed in either case; a correspondence game only stands in for
    // service mode.
    return front != nullptr && front->GetConnectionState() >= kWebLoggedInState &&
           (front->IsServiceMode() || correspondence);
  };
  hooks.activeSessionId = [] {
    CNetworkInterface* front = TheNetworkFront();
    return front != nullptr ? front->GetActiveSessionInfo().uid : 0;
  };
  TheWebClient().SetHooks(hooks);

  StartupServices& startup = TheStartupServices();
  startup.setWebHost = SetWebHost;
  startup.resetWebRequests = [] { TheWebClient().ResetRequests(); };
  ThePlayRoomServices().resetWebRequests = [] { TheWebClient().ResetRequests(); };

  // The web client's turn in the room window's 100 ms online step comes
  // after the front's and the controller's.
  RoomServices& rooms = TheRoomServices();
  // Copied before the assignment below: reading the member inside the lambda would make the step
  // call itself without end.
  auto step = rooms.pollOnlineServices;
  rooms.pollOnlineServices = [step] {
    if (step) step();
    TheWebClient().PollRequests();
  };
}

}  // namespace qv
