#include "online/ui/lan_play.h"

#include "online/ui/online_login.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <array>
#include <cstring>
#include <memory>

#include "app/app_state.h"
#include "app/message_box_ids.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "gui/dialogs/message_box.h"
#include "gui/sound/sound_layer.h"
#include "net/inet_socket.h"
#include "net/network_state.h"
#include "online/front/lan_connection.h"
#include "online/front/network_interface.h"
#include "online/lan_statistics.h"
#include "online/net_menu_interface.h"
#include "online/ui/challenge_toasts.h"
#include "online/ui/online_login.h"
#include "platform/app_messages.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/sound/event_sounds.h"
#include "shell/startup.h"

namespace qv {

namespace {

// The front, the controller and the boxes they show, for the program's life.
struct LanPlay {
  std::unique_ptr<CNetworkInterface> front;
  std::unique_ptr<CNetMenuInterface> controller;
  QPointer<MessageBoxDialog> statusBox;
  std::array<QPointer<MessageBoxDialog>, kGameQuestionCount> questions;
  QPointer<MessageBoxDialog> resultBox;
  // Readable when the network layer has received something.
  std::unique_ptr<QSocketNotifier> arrivals;
};

LanPlay& ThePlay() {
  static LanPlay play;
  return play;
}

// A box taken down by the program gives no answer.
void Discard(QPointer<MessageBoxDialog>& box) {
  if (box) box->Discard();
  box = nullptr;
}

NetMenuServices BoxServices() {
  NetMenuServices s;
  s.openStatusBox = [](const std::string& text, int buttons) {
    LanPlay& play = ThePlay();
    Discard(play.statusBox);
    play.statusBox = ShowModelessMessageBox(
        text, static_cast<unsigned>(buttons),
        [](int result, std::uint32_t) {
          ThePlay().statusBox = nullptr;
          if (ThePlay().controller) ThePlay().controller->OnStatusBoxResult(result);
        },
        0);
  };
  s.updateStatusBox = [](const std::string& text, int buttons) {
    if (MessageBoxDialog* box = ThePlay().statusBox)
      box->Retype(QString::fromStdString(text), static_cast<unsigned>(buttons));
  };
  s.closeStatusBox = [] { Discard(ThePlay().statusBox); };
  s.openQuestion = [](GameQuestion kind, const std::string& text) {
    auto& box = ThePlay().questions[static_cast<std::size_t>(kind)];
    Discard(box);
    box = ShowModelessMessageBox(
        text, kMbYesNo,
        [kind](int result, std::uint32_t) {
          ThePlay().questions[static_cast<std::size_t>(kind)] = nullptr;
          if (ThePlay().controller) ThePlay().controller->OnQuestionAnswer(kind, result);
        },
        0);
  };
  s.closeQuestion = [](GameQuestion kind) {
    Discard(ThePlay().questions[static_cast<std::size_t>(kind)]);
  };
  s.openResultBox = [](const std::string& text, bool) {
    LanPlay& play = ThePlay();
    Discard(play.resultBox);
    play.resultBox = ShowModelessMessageBox(
        text, kMbOk,
        [](int, std::uint32_t) {
          ThePlay().resultBox = nullptr;
          if (ThePlay().controller) ThePlay().controller->OnResultBoxClosed();
        },
        0);
  };
  s.closeResultBox = [] { Discard(ThePlay().resultBox); };
  s.showTimedNotice = [](const std::string& text, int countdown) {
    ShowModelessMessageBoxTimed(text, kMbOk, nullptr, 0, countdown);
  };
  s.showChatLine = [](const std::string& text) {
    if (Services().ShowStatusText) Services().ShowStatusText(1, text);
  };
  // A challenge's notification; its click joins the session, and then the
  // other notifications go too.
  s.showChallengeToast = [](std::int32_t session, const std::string& text) {
    ToastData data;
    data.userValue = session;
    text.copy(data.text.data(), data.text.size() - 1);
    ShowChallengeToast(TheMainFrame(), &data, [](QWidget*, const ToastData& shown) {
      CNetMenuInterface* controller = TheNetMenu();
      if (controller == nullptr || !controller->OnChallengeToastResult(shown.userValue))
        return true;
      DestroyAllToasts();
      return false;
    });
    if (IsAudioOff() == 0 && ChallengeSoundOn() != 0)
      PlaySoundEffect(WavFilePath("gamechal.wav"), 1.0F, 1);
  };
  s.clearGameLines = [] {
    if (!Services().ClearStatusText) return;
    Services().ClearStatusText(0);
    Services().ClearStatusText(1);
  };
  // The board turns so that the local player's pieces are at the bottom.
  s.whiteOnBottom = [] {
    const auto& whiteOnBottom = TheRoomCommandServices().isWhiteOnBottom;
    return !whiteOnBottom || whiteOnBottom();
  };
  s.flipBoard = [] { BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false); };
  // The board of the room whose game the sessions play.
  s.setCoachOverlay = [](const TeachModeSettings& values) {
    const CNetMenuInterface* controller = ThePlay().controller.get();
    RoomInfo* room = controller != nullptr ? RoomByIndex(controller->Room()) : nullptr;
    if (room != nullptr && room->boardView != nullptr) room->boardView->SetTeachMode(values);
  };
  s.postCommand = [](int command) {
    if (MainFrame* frame = TheMainFrame()) PostCommand(frame, command);
  };
  s.userName = [] { return CurrentUserName(); };
  s.accountName = [] {
    const UserRecord* user = CurrentUserRecord();
    if (user == nullptr) return std::string();
    const auto& name = user->onlineAccountName;
    return std::string(name.data(), strnlen(name.data(), name.size()));
  };
  s.userFolder = [] { return std::filesystem::path(UserFolder()); };
  // The LAN ratings live in the user's record between sessions.
  s.userStatistics = [] {
    const UserRecord* user = CurrentUserRecord();
    return user != nullptr ? LanStatisticsOf(*user) : PlayerInfoRecord{};
  };
  s.saveUserStatistics = [](const PlayerInfoRecord& record) {
    if (UserRecord* user = CurrentUserRecord()) {
      StoreLanStatistics(*user, record);
      SaveUserRecord(*user);
    }
  };
  s.saveServiceProfile = [](const PlayerInfoRecord& record) {
    if (UserRecord* user = CurrentUserRecord()) {
      StoreServiceStatistics(*user, record);
      SaveUserRecord(*user);
    }
  };
  s.localAddress = [] {
    char text[16] = {};
    GetLocalIpText(text);
    return std::string(text);
  };
  return s;
}

// Only a network game asks the session who may move.
bool IsNetworkGame(const GameRecord* game) {
  return game != nullptr && (game->flags & kOnlineGame) != 0;
}

}  // namespace

CNetworkInterface* TheNetworkFront() {
  return ThePlay().front.get();
}

void InstallLanPlay() {
  LanPlay& play = ThePlay();
  if (!play.front) {
    // The connection is made later, by the front it belongs to.
    play.front = std::make_unique<CNetworkInterface>(
        [&play](int mode) -> std::unique_ptr<CNetworkConnection> {
          const auto identity = [] { return ReadServiceIdentity(GlobalIniPath()); };
          const auto config = [] {
            return ReadServiceConfigInputs(GlobalIniPath(), PxFolder(), "");
          };
          auto connection = CPXConnection::Factory(*play.front, identity, config)(mode);
          if (CPXConnection* service = CurrentServiceConnection();
              service != nullptr && service == connection.get())
            service->SetLoginPassword(OnlinePassword());
          return connection;
        },
        CNetworkInterface::LibraryGameClients());
    play.controller = std::make_unique<CNetMenuInterface>(*play.front, BoxServices(), kLanRoomId);
    SetTheNetMenu(play.controller.get());
    // An arriving move is taken as soon as it is in, not on the next step
    // of the room's timer.
    if (const int handle = CNetworkInterface::ArrivalHandle(); handle >= 0) {
      play.arrivals = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
      QObject::connect(play.arrivals.get(), &QSocketNotifier::activated, [] {
        if (ThePlay().front) ThePlay().front->ReceiveArrivals();
      });
    }
  }
  CNetworkInterface* front = play.front.get();
  CNetMenuInterface* controller = play.controller.get();
  // The connection closes while the program shuts down, not from the exit
  // handlers, by when the service library's endpoints and the crypto
  // library it closes through are gone.
  TheStartupServices().netShutdown = [front] { front->DropConnection(); };
  // The front reports its commands' ends, the lobby's changes and the
  // session's messages to the controller from the start-up on.
  TheStartupServices().giveSessionController = [front, controller] {
    front->SetObserver(controller);
  };

  GameServices& game = Services();
  game.IsSessionHost = [front] { return front->GetInGameState() != 0 && front->IsSessionHost(); };
  game.IsSimulHost = [controller, front] {
    return front->GetInGameState() != 0 && controller->IsSimulSession() && front->IsSessionHost();
  };
  game.CanLocalPlayerMove = [controller](GameRecord* g) {
    return !IsNetworkGame(g) || controller->CanLocalPlayerMove(g);
  };
  game.SendLocalMove = [controller](const MoveRecord& move) {
    return controller->SendLocalMove(move);
  };
  game.OnlineGameOver = [controller](int code, int flag, GameRecord* g) {
    controller->OnlineGameOver(code, flag != 0, g);
  };

  NetworkStateHooks& state = TheNetworkStateHooks();
  state.hasConnection = [front] { return front->Connection() != nullptr; };
  state.isSessionHost = [front] { return front->GetInGameState() == 0 || front->IsSessionHost(); };
  state.activeSessionInfo = [front] {
    NetworkSessionInfo info;
    const CSessionInfo& active = front->GetActiveSessionInfo();
    info.flags = static_cast<std::uint32_t>(active.flags);
    info.hostPlaysWhite = active.hostColour;
    return info;
  };

  RoomServices& rooms = TheRoomServices();
  rooms.lanConnectionLive = [front] { return front->GetConnectionState() > 3; };
  // The room window's 100 ms online step: the front first, then the
  // controller's tick.
  rooms.pollOnlineServices = [front, controller] {
    front->Update();
    controller->OnlineTick();
  };
}

}  // namespace qv
