// The session controller's side of a simultaneous exhibition: the boards
// made at the start (one game per opponent), the room's shown game swapped
// on a board switch, moves and results routed to their boards, and the
// end of the exhibition.
#include <strings.h>

#include <cstring>

#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/pgn_writer.h"
#include "game/submit_move.h"
#include "online/chess_messages.h"
#include "online/front/network_interface.h"
#include "online/net_menu_interface.h"
#include "online/online_game.h"

namespace qv {

std::uint16_t CNetMenuInterface::CurrentSimulBoardId() const {
  return simul_ != nullptr ? simul_->CurrentBoardId() : kNextSimulBoard;
}

SimulHooks CNetMenuInterface::SimulBoardHooks() {
  SimulHooks h;
  h.showGame = [this](GameRecord* game) {
    if (game == nullptr) return;
    // The board list keeps every game; the room only shows one of them.
    if (GameRecord* shown = GameOfRoom(room_)) {
      StopGameEngines(shown);
      UnregisterGame(shown);
    }
    if (!RegisterGame(game, room_)) return;
    // The board, the panels and the user's moves follow the current game.
    SetCurrentGame(game);
    StartGameEngines(game);
    PublishGameEvent(game, kEventGameReplaced);
  };
  h.sendSwitch = [this](std::uint16_t boardId) { SendToAll(kCmdSimulSwitch, 0, boardId); };
  h.closeQuestions = [this] { CloseQuestion(GameQuestion::kDraw); };
  h.askDraw = [this](GameRecord*) {
    OpenQuestion(GameQuestion::kDraw, "Declare the game a draw?");
  };
  h.drawRefusedByMove = [this](std::uint16_t boardId) {
    const CPlayer* opponent = front_.FindSessionPlayer(boardId);
    const std::string name =
        opponent != nullptr
            ? std::string(opponent->name, strnlen(opponent->name, sizeof opponent->name))
            : std::string();
    SendChat("Draw rejected at table (" + name + ")");
  };
  h.playMove = [](GameRecord* game, const MoveRecord& received) {
    if (game == nullptr || game->result != 0) return false;
    MoveRecord move = received;
    CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
    if (move.flags == 0xFFFF) return false;
    move.time = received.time;
    SubmitMove(game, &move, false, false);
    return true;
  };
  h.endGame = [this](GameRecord* game, int result) {
    if (game == nullptr || game->result != 0) return;
    game->result = result;
    // The online history gets the games the user played: every board of the
    // host's exhibition, an opponent's own board only (his copy holds the
    // others' too).
    const SimulBoard* board =
        simul_ != nullptr ? SimulListFindByGame(simul_->Boards(), game) : nullptr;
    const bool played = IsSessionHost() || (board != nullptr && board->boardId == OwnSessionId());
    const std::filesystem::path history = HistoryPath();
    if (!IsSpectating() && played && !history.empty()) SavePgnFile(history.string(), game, 1, -1);
    // Only the shown board is on the room's board.
    if (game == GameOfRoom(room_)) PublishGameEvent(game, kEventGameReplaced);
  };
  h.engineGo = [](GameRecord* game) {
    if (game != nullptr) StartGameEngines(game);
  };
  h.allOver = [this](const SimulCounts& counts) {
    if (IsSessionHost() && services_.simulOver)
      services_.simulOver(counts.wins, counts.draws, counts.losses);
  };
  return h;
}

GameRecord* CNetMenuInterface::CreateSimulBoards() {
  EndSimulBoards();
  CActiveSession& session = front_.ActiveSession();
  const CSessionInfo& info = session.info;
  const bool hostWhite = info.hostColour != 0;
  const std::uint16_t masterId = session.MasterId();
  const SimulRole role = IsSpectating()    ? SimulRole::kSpectator
                         : IsSessionHost() ? SimulRole::kHost
                                           : SimulRole::kOpponent;
  const int category = TimeControlCategory(info.flags, info.time1, info.time2);
  auto describe = [&](const CPlayer* p, std::string& name, std::uint32_t& rating, bool& present) {
    name = p != nullptr ? std::string(p->name, strnlen(p->name, sizeof p->name)) : "";
    rating = p != nullptr && category >= 0 && category < kRatingEntries
                 ? p->record.entries[static_cast<std::size_t>(category)].rating
                 : 0;
    present = p != nullptr;
  };
  const CPlayer* master = front_.GetSessionMaster();
  auto* list = new SimulBoardList;
  SimulListInit(list);
  for (int i = 0; i < session.players.Count(); ++i) {
    const CPlayer* opponent = session.players.At(i);
    if (opponent == nullptr || opponent->id == masterId) continue;
    OnlineGameDescription description;
    description.flags = static_cast<std::uint32_t>(info.flags);
    description.minutes = info.time1;
    description.bonus = info.time2;
    if (hostWhite) {
      describe(master, description.whiteName, description.whiteRating, description.whitePresent);
      describe(opponent, description.blackName, description.blackRating, description.blackPresent);
    } else {
      describe(opponent, description.whiteName, description.whiteRating, description.whitePresent);
      describe(master, description.blackName, description.blackRating, description.blackPresent);
    }
    GameRecord* game = CreateGameFromDescription(description);
    if (game == nullptr) continue;
    // The local player moves only on its own board, with its own colour.
    const bool localHere = role == SimulRole::kHost || opponent->id == OwnSessionId();
    const bool localWhite = role == SimulRole::kHost ? hostWhite : !hostWhite;
    SetSideKind(game, true, kInternetPlayer);
    SetSideKind(game, false, kInternetPlayer);
    if (localHere) SetSideKind(game, localWhite, kHumanPlayer);
    SimulListAdd(list, game, hostWhite ? 1 : 0, opponent->id);
  }
  if (list->count == 0) {
    SimulListDelete(list, kSimulDeleteHeader);
    return nullptr;
  }
  simul_ = std::make_unique<SimulExhibition>(role, hostWhite, OwnSessionId(), masterId,
                                             SimulBoardHooks());
  simul_->TakeBoards(list);
  if (services_.simulBoardsChanged) services_.simulBoardsChanged();
  return simul_->ShownGame();
}

void CNetMenuInterface::EndSimulBoards() {
  if (simul_ == nullptr) return;
  DisarmSimulTimer();
  // The room's game stays the room's: its board lets it go.
  if (SimulBoard* shown = SimulListFindByGame(simul_->Boards(), GameOfRoom(room_)))
    shown->game = nullptr;
  simul_.reset();
}

bool CNetMenuInterface::SwitchSimulBoard(std::uint16_t boardId) {
  if (simul_ == nullptr || !IsSimulSession()) return false;
  const bool landed = simul_->Switch(boardId, QuestionOpen(GameQuestion::kDraw));
  if (services_.updateMenus) services_.updateMenus(true);
  if (services_.simulBoardsChanged) services_.simulBoardsChanged();
  return landed;
}

void CNetMenuInterface::ArmSimulTimer() {
  if (simul_ == nullptr || !IsSimulSession() || !IsSessionHost()) return;
  simul_->SetComputerPlaysHost(!computerSide_[LocalPlaysWhite() ? 0 : 1].empty());
  simul_->ArmTimer(Now());
}

void CNetMenuInterface::DisarmSimulTimer() {
  if (simul_ != nullptr) simul_->DisarmTimer();
}

void CNetMenuInterface::OnSimulBoardResult(std::uint16_t boardId, int result,
                                           std::uint16_t eventFlags) {
  if (simul_ == nullptr) return;
  SimulBoard* board = simul_->Find(boardId);
  if (board == nullptr) return;
  const bool open = board->game != nullptr && board->game->result == 0 &&
                    board->heldResult != kSimulResultApplied && board->heldResult <= 0;
  if (!open) return;
  if (!IsSpectating()) RecordSpectatorEvent(eventFlags, boardId);
  simul_->OnResult(boardId, result);
  if (services_.simulBoardsChanged) services_.simulBoardsChanged();
}

bool CNetMenuInterface::OnSimulCommand(const GameCommand& command, std::uint16_t senderId) {
  const bool white = command.colour == kColourWhite;
  // A command without a board is about the sender's own board (an
  // opponent's), or the board the room shows (the host's).
  const std::uint16_t hostId = front_.ActiveSession().MasterId();
  const std::uint16_t boardId = command.id != kNextSimulBoard ? command.id
                                : senderId != hostId          ? senderId
                                                              : CurrentSimulBoardId();
  switch (command.command) {
    case kCmdSimulSwitch:
      if (!IsSessionHost()) simul_->OnSwitchCommand(command.id);
      return true;
    case kCmdTimeElapsed:
      if (!IsRatedSession()) return false;
      OnSimulBoardResult(boardId, white ? kWhiteLostOnTime : kBlackLostOnTime,
                         static_cast<std::uint16_t>(kEventLostOnTime | (white ? 0 : kEventBlack)));
      return true;
    case kCmdResigned:
    case kCmdResignedByLeaving:
      OnSimulBoardResult(boardId, white ? kWhiteResigned : kBlackResigned,
                         static_cast<std::uint16_t>(kEventResigned | (white ? 0 : kEventBlack)));
      ArmSimulTimer();
      return true;
    case kCmdLeaveReport:
    case kCmdResignReport: {
      // An opponent resigns its own board only.
      if (!IsSessionHost() || simul_->Find(senderId) == nullptr) return true;
      const bool hostWhite = front_.ActiveSession().info.hostColour != 0;
      SendToAll(command.command == kCmdLeaveReport ? kCmdResignedByLeaving : kCmdResigned,
                hostWhite ? kColourBlack : kColourWhite, senderId);
      return true;
    }
    case kCmdDrawOffer:
      // An offer on a board the host does not show waits there.
      if (IsSessionHost() && senderId != hostId && boardId != CurrentSimulBoardId()) {
        simul_->OnDrawOffer(boardId);
        return true;
      }
      return false;
    default:
      // The other questions are about the shown board: a player of another
      // board asks nothing there.
      return IsSessionHost() && senderId != hostId && boardId != CurrentSimulBoardId();
  }
}

}  // namespace qv
