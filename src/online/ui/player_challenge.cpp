#include "online/ui/player_challenge.h"

#include "app/command_ids.h"
#include "competition/ui/competition_list.h"
#include "competition/ui/game_windows.h"
#include "competition/ui/games_page.h"
#include "online/front/network_connection.h"
#include "online/front/network_interface.h"
#include "online/front/network_message.h"
#include "online/net_menu_interface.h"
#include "online/net_menu_services.h"
#include "online/time_control.h"
#include "online/ui/lan_play.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

// Lobby states a challenge may reach: idle, viewing, learning, challenging
// (playing and teaching players are busy).
bool TakesChallenges(std::uint8_t lobbyState) {
  return lobbyState == 0 || lobbyState == 3 || lobbyState == 4 || lobbyState == 5;
}

// Ladder, tournament and simultaneous games take no challenges.
constexpr std::uint32_t kNotChallengedSessions =
    kSessionLadder | kSessionTournament | kSessionSimul;

// The user hosts a session the player can be challenged into now: a lesson,
// or a game that has not begun and is not a ladder, tournament or
// simultaneous game.
bool HostsChallengeableSession(CNetworkInterface& front) {
  if (!front.IsReadyForOnlinePlay() || !front.IsSessionHost()) return false;
  const auto flags = static_cast<std::uint32_t>(front.GetActiveSessionInfo().flags);
  if ((flags & kSessionLesson) != 0) return true;
  return front.GetInGameState() != 2 && (flags & kNotChallengedSessions) == 0;
}

// Asks whether to join the game the player hosts instead; false when there
// is none to offer: he hosts none, or it is a simultaneous exhibition whose
// rating range refuses the user.
bool OfferHostedGame(const CNetworkInterface& front, CNetMenuInterface& controller,
                     std::uint16_t playerId) {
  GamesPage* page = TheGamesPage();
  if (page == nullptr) return false;
  // A row's host as the lobby knows him, by name and address.
  const ListedSession* listed = page->OfferGameHostedBy(playerId, [&front](const SessionRow& row) {
    return front.FindPlayerId(row.hostName, row.hostAddress);
  });
  if (listed == nullptr) return false;
  const SessionRow& row = listed->row;
  controller.AskJoinOrChallenge(playerId, row.hostName, row.flags, row.minutes, row.bonus);
  return true;
}

}  // namespace

bool CanChallengeFromPlayerList(std::uint16_t playerId) {
  CNetworkInterface* front = TheNetworkFront();
  if (front == nullptr || front->InTournamentArea() != 0) return false;
  const CLPlayer* player = front->GetPlayer(playerId);
  if (player == nullptr || player->id == front->GetOwnPlayerId()) return false;
  return TakesChallenges(player->record.state);
}

void ChallengeFromPlayerList(std::uint16_t playerId) {
  CNetworkInterface* front = TheNetworkFront();
  CNetMenuInterface* controller = TheNetMenu();
  if (front == nullptr || controller == nullptr || !CanChallengeFromPlayerList(playerId)) return;
  if (OfferHostedGame(*front, *controller, playerId)) return;
  SendPlayerListChallenge(playerId);
}

void SendPlayerListChallenge(std::uint16_t playerId) {
  CNetworkInterface* front = TheNetworkFront();
  CNetMenuInterface* controller = TheNetMenu();
  if (front == nullptr || controller == nullptr || !CanChallengeFromPlayerList(playerId)) return;
  if (HostsChallengeableSession(*front)) {
    front->ChallengePlayer(playerId);
    return;
  }
  // A challenge to another player replaces the one still waiting.
  const std::uint16_t previous = controller->ChallengeTarget();
  if (previous != kNoPlayer && previous != playerId) front->WithdrawChallenge(previous);
  controller->SetChallengeTarget(playerId);
  front->ChallengePlayer(playerId);
  if (IsWindowSlotShown(kCreateGameSlot))
    UpdateCreateGameButton();
  else if (MainFrame* frame = TheMainFrame())
    PostCommand(frame, kCommandCreateOnlineGame);
}

bool HasChallengeTarget() {
  const CNetMenuInterface* controller = TheNetMenu();
  return controller != nullptr && controller->ChallengeTarget() != kNoPlayer;
}

void ForgetChallengeTarget(bool withdraw) {
  CNetMenuInterface* controller = TheNetMenu();
  if (controller == nullptr) return;
  const std::uint16_t target = controller->ChallengeTarget();
  controller->SetChallengeTarget(kNoPlayer);
  if (withdraw && target != kNoPlayer)
    if (CNetworkInterface* front = TheNetworkFront()) front->WithdrawChallenge(target);
}

void FillHostedGameAnswers(NetMenuServices& services) {
  // OK joins the row the question was about, kept as the page's selected
  // session row.
  services.joinHostedGame = [] {
    if (GamesPage* page = TheGamesPage()) page->JoinSelectedSessionRow(false);
  };
  services.challengeAnyway = SendPlayerListChallenge;
}

}  // namespace qv
