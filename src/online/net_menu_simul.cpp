// The session controller's side of a simultaneous exhibition: the boards
// made at the start (one game per opponent), the room's shown game swapped
// on a board switch, moves and results routed to their boards, and the
// end of the exhibition.
#include <strings.h>

#include <cstring>

#include "game/chess_clock.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_status_text.h"
#include "game/pgn_writer.h"
#include "game/submit_move.h"
#include "online/chess_messages.h"
#include "online/front/network_interface.h"
#include "online/net_menu_interface.h"
#include "online/online_game.h"
#include "online/spectator_state.h"

namespace qv {

namespace {

std::uint8_t ColourByte(bool white) {
  return white ? kColourWhite : kColourBlack;
}

}  // namespace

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
    // The board, the panels and the user's moves follow the current game;
    // the status line spoke of the board left.
    SetCurrentGame(game);
    ClearGameStatus(0);
    StartGameEngines(game);
    PublishGameEvent(game, kEventGameReplaced);
    // The status line names the shown board's opening, not the last one's.
    ClearGameStatus(0);
    UpdateGameStatusText(game, kEventGameReplaced);
  };
  h.sendSwitch = [this](std::uint16_t boardId) { SendToAll(kCmdSimulSwitch, 0, boardId); };
  // The board left takes its boxes with it: its questions and its result,
  // which would otherwise stand over the next board.
  h.closeQuestions = [this] { CloseDialogs(true); };
  h.askDraw = [this](GameRecord* game) {
    // An offer held for the host is answered by the computer once it plays
    // for him; a person is asked.
    if (IsSessionHost() && ComputerAnswersDraw(game, LocalPlaysWhite(), CurrentSimulBoardId()))
      return;
    OpenQuestion(GameQuestion::kDraw, "Declare the game a draw?");
  };
  h.drawRefusedByMove = [this](std::uint16_t boardId) {
    SendChat("Draw rejected at table (" + SimulSeatName(boardId) + ")");
  };
  h.playMove = [this](GameRecord* game, const MoveRecord& received) {
    if (game == nullptr || game->result != 0) return false;
    MoveRecord move = received;
    CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
    if (move.flags == 0xFFFF) return false;
    move.time = received.time;
    // Only the board the room shows tells the room's views (its status line
    // names that board's opening); the others are played out of sight.
    if (game == GameOfRoom(room_))
      SubmitMove(game, &move, false, false);
    else
      SubmitMoveUnseen(game, &move);
    return true;
  };
  h.endGame = [this](GameRecord* game, int result) {
    if (game == nullptr || game->result != 0) return;
    game->result = result;
    CloseSimulBoardGame(game);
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

void CNetMenuInterface::CloseSimulBoardGame(GameRecord* game) {
  // The online history gets the games the user played: every board of the
  // host's exhibition, an opponent's own board only (his copy holds the
  // others' too).
  const SimulBoard* board =
      simul_ != nullptr ? SimulListFindByGame(simul_->Boards(), game) : nullptr;
  const bool played = IsSessionHost() || (board != nullptr && board->boardId == OwnSessionId());
  const std::filesystem::path history = HistoryPath();
  if (!IsSpectating() && played && !history.empty()) SavePgnFile(history.string(), game, 1, -1);
  ReportSimulPoints(*game);
  if (played && game->result != kGameAdjourned) ReportLiveGameEnd(*game, game->result);
  // A finished board's clocks stop, its engines too, and nobody moves there
  // any more: no clock stays marked as running.
  StopGameEngines(game);
  game->flags |= kClocksStopped;
  SetSideKind(game, true, kRemotePlayer);
  SetSideKind(game, false, kRemotePlayer);
  // Only the shown board is on the room's board, and only its end is told
  // in a result box (a held result is told when its board is shown); no
  // rematch is offered in an exhibition.
  if (game != GameOfRoom(room_)) return;
  PublishGameEvent(game, kEventGameReplaced);
  const char* text = GameResultText(game->result);
  if (text != nullptr && text[0] != '\0' && game->result != kGameAdjourned) {
    if (services_.updateMenus) services_.updateMenus(true);
    resultBoxOpen_ = true;
    if (services_.openResultBox) services_.openResultBox(text, false);
  }
}

void CNetMenuInterface::ReportSimulPoints(GameRecord& game) {
  if (IsSpectating() || !front_.IsServiceMode() || !services_.storeSimulPoints) return;
  const std::optional<SimulPoints> points =
      SimulBoardPoints(game, front_.GetOwnUserName(), IsSessionHost(), IsRatedSession());
  if (points)
    services_.storeSimulPoints(points->white, points->whiteRating, points->black,
                               points->blackRating, points->result, points->rated, points->simul);
}

bool CNetMenuInterface::OnSimulGameOver(int result, GameRecord* game) {
  if (simul_ == nullptr || !IsSimulSession() || game == nullptr || result == kWhiteDisconnected)
    return false;
  SimulBoard* board = SimulListFindByGame(simul_->Boards(), game);
  if (board == nullptr) return false;
  const bool timeResult = result == kWhiteLostOnTime || result == kBlackLostOnTime ||
                          result == kDrawInsufficientMaterial;
  if (timeResult && IsTimeExpired(*game, game->sideToMove)) {
    // A flag that fell on this copy decides nothing: the host judges every
    // board's clocks and ends that board alone by its time-out command. The
    // flag is noted so the clock does not ask again.
    game->result = 0;
    game->Clock(game->sideToMove == kWhite).flagNotice = true;
    return true;
  }
  if (game->result == 0) game->result = result;
  CloseSimulBoardGame(game);
  simul_->OnGameEnded(board->boardId);
  if (services_.simulBoardsChanged) services_.simulBoardsChanged();
  return true;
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
  // The boards: a player's from the session's players, a spectator's from
  // the host's table (the players it was told of).
  struct Seat {
    std::uint16_t id = 0;
    std::string name;
    std::uint32_t rating = 0;
    bool present = false;
  };
  std::vector<Seat> seats;
  if (role == SimulRole::kSpectator) {
    for (const SimulRowWire& row : simulRows_)
      seats.push_back({row.boardId, row.name, row.rating, row.found});
  } else {
    for (int i = 0; i < session.players.Count(); ++i) {
      const CPlayer* opponent = session.players.At(i);
      if (opponent == nullptr || opponent->id == masterId) continue;
      Seat seat;
      seat.id = opponent->id;
      describe(opponent, seat.name, seat.rating, seat.present);
      seats.push_back(std::move(seat));
    }
  }
  auto* list = new SimulBoardList;
  SimulListInit(list);
  for (const Seat& seat : seats) {
    // One board per seat: a table naming a board twice makes it once.
    if (SimulListFindById(list, seat.id) != nullptr) continue;
    OnlineGameDescription description;
    description.flags = static_cast<std::uint32_t>(info.flags);
    description.minutes = info.time1;
    description.bonus = info.time2;
    std::string& masterName = hostWhite ? description.whiteName : description.blackName;
    std::uint32_t& masterRating = hostWhite ? description.whiteRating : description.blackRating;
    bool& masterPresent = hostWhite ? description.whitePresent : description.blackPresent;
    describe(master, masterName, masterRating, masterPresent);
    (hostWhite ? description.blackName : description.whiteName) = seat.name;
    (hostWhite ? description.blackRating : description.whiteRating) = seat.rating;
    (hostWhite ? description.blackPresent : description.whitePresent) = seat.present;
    GameRecord* game = CreateGameFromDescription(description);
    if (game == nullptr) continue;
    // Each board is a live game of its own on the web host.
    if (role != SimulRole::kSpectator) ReportLiveGameStart(*game);
    // The local player moves only on its own board, with its own colour.
    const bool localHere =
        role == SimulRole::kHost || (role == SimulRole::kOpponent && seat.id == OwnSessionId());
    const bool localWhite = role == SimulRole::kHost ? hostWhite : !hostWhite;
    SetSideKind(game, true, kInternetPlayer);
    SetSideKind(game, false, kInternetPlayer);
    if (localHere) SetSideKind(game, localWhite, kHumanPlayer);
    SimulListAdd(list, game, hostWhite ? 1 : 0, seat.id);
  }
  if (list->count == 0) {
    SimulListDelete(list, kSimulDeleteHeader);
    return nullptr;
  }
  simul_ = std::make_unique<SimulExhibition>(role, hostWhite, OwnSessionId(), masterId,
                                             SimulBoardHooks());
  simul_->TakeBoards(list);
  if (role == SimulRole::kHost) BuildSimulPlayerTable();
  if (services_.simulBoardsChanged) services_.simulBoardsChanged();
  return simul_->ShownGame();
}

void CNetMenuInterface::BuildSimulPlayerTable() {
  simulRows_.clear();
  if (simul_ == nullptr) return;
  const CSessionInfo& info = front_.ActiveSession().info;
  const int category = TimeControlCategory(info.flags, info.time1, info.time2);
  SimulListForEach(simul_->Boards(), [&](SimulBoard& board) {
    SimulRowWire row;
    row.boardId = board.boardId;
    if (const CPlayer* p = front_.FindSessionPlayer(board.boardId)) {
      row.name = std::string(p->name, strnlen(p->name, sizeof p->name));
      if (category >= 0 && category < kRatingEntries)
        row.rating = p->record.entries[static_cast<std::size_t>(category)].rating;
      row.found = true;
    }
    simulRows_.push_back(std::move(row));
  });
}

SpectatorState CNetMenuInterface::SimulSpectatorState() {
  SpectatorState state;
  state.withState = true;
  state.moves = spectatorMoves_;
  state.currentBoard = CurrentSimulBoardId();
  const std::uint32_t now = Now();
  for (SimulRowWire row : simulRows_) {
    // Each row carries its board's clock of the side to move.
    if (const SimulBoard* board = simul_->Find(row.boardId); board != nullptr && board->game) {
      const SpectatorState clock = SpectatorStateOf(*board->game, {}, now);
      row.elapsed = clock.elapsed;
      row.pauseAge = clock.pauseAge;
    }
    state.rows.push_back(std::move(row));
  }
  state.boardCount = static_cast<std::uint16_t>(state.rows.size());
  return state;
}

void CNetMenuInterface::ReplaySimulState(const SpectatorState& state) {
  if (simul_ == nullptr) return;
  const std::uint32_t now = Now();
  std::vector<std::pair<std::uint16_t, int>> results;
  SimulListForEach(simul_->Boards(), [&](SimulBoard& board) {
    if (board.game == nullptr) return;
    // The board's own records, in the order the host kept them.
    std::vector<MoveWire> records;
    for (const MoveWire& record : state.moves)
      if (record.id == board.boardId) records.push_back(record);
    const SpectatorReplay replay = ReplaySpectatorRecords(board.game, records);
    if (replay.illegal) CountRefusedFrame();
    if (replay.result != 0) {
      results.emplace_back(board.boardId, replay.result);
      return;
    }
    for (const SimulRowWire& row : state.rows)
      if (row.boardId == board.boardId && replay.played > 0)
        RestoreSpectatorClock(*board.game, row.elapsed, row.pauseAge, now);
  });
  if (simul_->Find(state.currentBoard) != nullptr)
    SimulListSetCurrent(simul_->Boards(), state.currentBoard);
  for (const auto& [boardId, result] : results)
    simul_->OnResult(boardId, result);
  if (GameRecord* shown = simul_->ShownGame()) PublishGameEvent(shown, kEventGameReplaced);
  if (services_.simulBoardsChanged) services_.simulBoardsChanged();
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
  const bool host = IsSessionHost();
  const std::uint16_t hostId = front_.ActiveSession().MasterId();
  const bool fromHost = senderId == hostId;
  // A player's command is about its own board (the message rules refuse
  // another board's id). The host names the board: without one, only the
  // host itself knows which (the board it shows).
  const std::uint16_t boardId = command.id != kNextSimulBoard ? command.id
                                : !fromHost                   ? senderId
                                : host                        ? CurrentSimulBoardId()
                                                              : kNextSimulBoard;
  switch (command.command) {
    case kCmdSimulSwitch:
      if (!host) simul_->OnSwitchCommand(command.id);
      if (services_.simulBoardsChanged) services_.simulBoardsChanged();
      return true;
    case kCmdTimeElapsed:
      if (!IsRatedSession()) return boardId != (host ? CurrentSimulBoardId() : OwnSessionId());
      OnSimulBoardResult(boardId, white ? kWhiteLostOnTime : kBlackLostOnTime,
                         static_cast<std::uint16_t>(kEventLostOnTime | (white ? 0 : kEventBlack)));
      return true;
    case kCmdTimeOutReport: {
      // A player reports its own flag on its own board; the host checks it
      // against its own copy of that board's clock.
      if (!host || fromHost) return true;
      SimulBoard* board = simul_->Find(senderId);
      GameRecord* game = board != nullptr ? board->game : nullptr;
      if (game == nullptr || game->result != 0 || board->heldResult != 0 ||
          (game->sideToMove == kWhite) != white)
        return true;
      UpdateClocks(game, game->Now());
      if (game->result == 0 &&
          ClockTimeLeft(*game, white ? 1 : 0) <= static_cast<std::int32_t>(LagAllowance()))
        SendToAll(kCmdTimeElapsed, command.colour, senderId);
      return true;
    }
    case kCmdResigned:
    case kCmdResignedByLeaving:
      OnSimulBoardResult(boardId, white ? kWhiteResigned : kBlackResigned,
                         static_cast<std::uint16_t>(kEventResigned | (white ? 0 : kEventBlack)));
      ArmSimulTimer();
      return true;
    case kCmdLeaveReport:
    case kCmdResignReport: {
      // An opponent resigns its own board only.
      if (!host || simul_->Find(senderId) == nullptr) return true;
      const bool hostWhite = front_.ActiveSession().info.hostColour != 0;
      SendToAll(command.command == kCmdLeaveReport ? kCmdResignedByLeaving : kCmdResigned,
                hostWhite ? kColourBlack : kColourWhite, senderId);
      return true;
    }
    case kCmdDrawOffer:
      if (host) {
        if (fromHost) return true;
        const SimulBoard* board = simul_->Find(boardId);
        if (board == nullptr || board->game == nullptr || board->game->result != 0 ||
            board->heldResult > 0)
          return true;
        // The computer playing for the host answers on every board at once.
        if (ComputerAnswersDraw(board->game, LocalPlaysWhite(), boardId)) return true;
        // An offer on a board the host does not show waits there.
        if (boardId != CurrentSimulBoardId()) {
          simul_->OnDrawOffer(boardId);
          if (services_.simulBoardsChanged) services_.simulBoardsChanged();
          return true;
        }
        return false;
      }
      // The host's offer reaches only the player of that board.
      return !fromHost || boardId != OwnSessionId();
    case kCmdDrawAnswerReport: {
      // A player's answer counts only to an offer the host made there.
      if (!host || fromHost || !simul_->TakeHostDrawOffer(senderId)) return true;
      const SimulBoard* board = simul_->Find(senderId);
      if (board != nullptr && board->game != nullptr && board->game->result == 0 &&
          board->heldResult == 0)
        SendToAll(kCmdDrawAnswer, command.colour, senderId);
      return true;
    }
    case kCmdDrawAnswer:
      if (white)
        OnSimulBoardResult(boardId, kDrawAgreement, kEventDrawAgreed);
      else if (services_.simulBoardsChanged)
        services_.simulBoardsChanged();
      return true;
    default:
      // The other questions are about the shown board: a player of another
      // board asks nothing there, and a player hears only of its own.
      if (host) return !fromHost && boardId != CurrentSimulBoardId();
      return boardId != OwnSessionId();
  }
}

std::uint16_t CNetMenuInterface::HostBoardId() const {
  return simul_ != nullptr && IsSimulSession() && IsSessionHost() ? CurrentSimulBoardId()
                                                                  : kNextSimulBoard;
}

std::string CNetMenuInterface::SimulSeatName(std::uint16_t boardId) const {
  const CPlayer* player = front_.FindSessionPlayer(boardId);
  return player != nullptr ? std::string(player->name, strnlen(player->name, sizeof player->name))
                           : std::string();
}

void CNetMenuInterface::CheckSimulClocks() {
  if (simul_ == nullptr || InGameState() != 2 || IsSpectating() || !resultPending_) return;
  const GameRecord* shown = simul_->ShownGame();
  if (shown == nullptr) return;
  for (const SimulOverdue& overdue :
       simul_->OverdueClocks(shown->Now(), static_cast<std::int32_t>(LagAllowance())))
    SendToAll(kCmdTimeElapsed, ColourByte(overdue.white), overdue.boardId);
}

bool CNetMenuInterface::OfferSimulDraw() {
  const std::uint16_t boardId = CurrentSimulBoardId();
  const std::uint8_t colour = ColourByte(LocalPlaysWhite());
  if (IsSessionHost()) {
    if (front_.FindSessionPlayer(boardId) == nullptr) return false;
    simul_->NoteHostDrawOffer();
    SendCommand(kCmdDrawOffer, colour, boardId, boardId);
  } else {
    if (boardId != OwnSessionId()) return false;
    SendToHost(kCmdDrawOffer, colour, boardId);
  }
  drawOfferCountdown_ = kDrawOfferMoves;
  SendChat("Draw requested at table (" + SimulSeatName(boardId) + ")");
  if (services_.simulBoardsChanged) services_.simulBoardsChanged();
  return true;
}

void CNetMenuInterface::AnswerSimulDraw(bool yes, std::uint16_t boardId) {
  const SimulBoard* board = simul_->Find(boardId);
  if (board == nullptr || board->game == nullptr || board->game->result != 0) return;
  SendChat(std::string(yes ? "Draw accepted at table (" : "Draw rejected at table (") +
           SimulSeatName(boardId) + ")");
  const std::uint8_t answer = yes ? kColourWhite : kColourBlack;
  if (IsSessionHost())
    SendToAll(kCmdDrawAnswer, answer, boardId);
  else
    SendToHost(kCmdDrawAnswerReport, answer, boardId);
  if (services_.simulBoardsChanged) services_.simulBoardsChanged();
}

}  // namespace qv
