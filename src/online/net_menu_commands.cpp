// The game's moves and commands between the two copies: the local move sent,
// a received move played, and the request-and-answer flows of takeback,
// resignation, draw, rematch and loss on time. The host decides; every
// member applies a decision when it arrives, the host's own copy included.
#include <strings.h>

#include <algorithm>

#include "chess/fen.h"
#include "game/chess_clock.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/submit_move.h"
#include "online/chess_messages.h"
#include "online/front/network_interface.h"
#include "online/net_menu_interface.h"

namespace qv {

namespace {

std::uint8_t ColourByte(bool white) {
  return white ? kColourWhite : kColourBlack;
}

constexpr std::uint16_t kMoveShapeFlags =
    kPromotionKindMask | kMoveEnPassant | kMoveQueenCastle | kMoveKingCastle | kMovePromotion;

// The longest a single move may claim to have taken.
constexpr std::uint32_t kMaxMoveTimeMs = 24u * 3600u * 1000u;

}  // namespace

// --- sending ---

void CNetMenuInterface::SendCommand(std::int32_t command, std::uint8_t colour, std::uint16_t id,
                                    std::uint16_t target) {
  CChessGameMessage message;
  message.SetCommand(command, colour, id);
  message.Init(target);
  message.Send(false);
}

void CNetMenuInterface::SendToAll(std::int32_t command, std::uint8_t colour, std::uint16_t id) {
  SendCommand(command, colour, id, kNoPlayer);
}

void CNetMenuInterface::SendToHost(std::int32_t command, std::uint8_t colour, std::uint16_t id) {
  const CPlayer* host = front_.GetSessionMaster();
  if (host != nullptr) SendCommand(command, colour, id, host->id);
}

void CNetMenuInterface::SendToOpponent(std::int32_t command, std::uint8_t colour,
                                       std::uint16_t id) {
  const std::uint16_t target = OpponentId();
  if (target != kNoPlayer) SendCommand(command, colour, id, target);
}

void CNetMenuInterface::SendChat(const std::string& text) {
  CInGameChatMessage message;
  message.SetText(2, text);
  message.Init(kNoPlayer);
  message.Send(false);
}

void CNetMenuInterface::SendGameChatLine(const std::string& text) {
  CInGameChatMessage message;
  message.SetText(1, text);
  message.Init(kNoPlayer);
  message.Send(false);
}

void CNetMenuInterface::SendLobbyChatLine(const std::string& text) {
  CLobbyChatMessage message(this);
  message.SetText(1, text);
  message.Init(kNoPlayer);
  message.Send(true);
}

void CNetMenuInterface::SendPrivateChatLine(std::uint16_t playerId, std::uint8_t kind,
                                            const std::string& text) {
  // A tell to nobody, or to the own id, would go to the whole lobby.
  if (playerId == kNoPlayer || playerId == static_cast<std::uint16_t>(front_.GetOwnPlayerId()))
    return;
  CLobbyChatMessage message(this);
  message.SetText(kind, text);
  message.Init(playerId);
  message.Send(true);
}

void CNetMenuInterface::OpenQuestion(GameQuestion kind, const std::string& text) {
  auto& open = questionOpen_[static_cast<std::size_t>(kind)];
  if (open) return;
  open = true;
  if (services_.openQuestion) services_.openQuestion(kind, text);
}

void CNetMenuInterface::CloseQuestion(GameQuestion kind) {
  auto& open = questionOpen_[static_cast<std::size_t>(kind)];
  if (!open) return;
  open = false;
  if (services_.closeQuestion) services_.closeQuestion(kind);
}

void CNetMenuInterface::RecordSpectatorMove(const MoveWire& record) {
  if (!IsSpectating()) spectatorMoves_.push_back(record);
}

void CNetMenuInterface::RecordSpectatorEvent(std::uint16_t flags, std::uint16_t id) {
  if (IsSpectating()) return;
  MoveWire event;
  event.flags = flags;
  event.id = id;
  spectatorMoves_.push_back(event);
}

// The record of the move taken back: the last move of the list.
void CNetMenuInterface::RemoveSpectatorRecord(std::uint16_t /*id*/) {
  for (auto it = spectatorMoves_.rbegin(); it != spectatorMoves_.rend(); ++it) {
    if (it->from != it->to) {
      spectatorMoves_.erase(std::next(it).base());
      return;
    }
  }
}

int CNetMenuInterface::SendLocalMove(const MoveRecord& move) {
  if (IsResumePending()) return -1;
  if (InGameState() == 0 || IsSpectating()) return -1;
  GameRecord* game = GameOfRoom(room_);
  MoveWire wire;
  wire.from = move.from;
  wire.to = move.to;
  // Only what the move is made of travels; the receiver finds check, mate
  // and capture again, and a check flag would read as a drop marker there.
  wire.flags = move.flags & kMoveShapeFlags;
  wire.time = std::min(move.time, kMaxMoveTimeMs);
  // The move has been played: the ply before it is one less than the game's.
  wire.ply = static_cast<std::uint16_t>(game != nullptr ? std::max(game->CursorPly() - 1, 0) : 0);
  // The host of an exhibition names the board it played on.
  wire.id = simul_ != nullptr && IsSessionHost() ? CurrentSimulBoardId() : OwnSessionId();
  RecordSpectatorMove(wire);
  CMoveMessage message;
  message.SetMove(wire);
  message.Init(kNoPlayer);
  message.Send(false);
  // On the online service the host tells the web host each of its moves,
  // with the position after it (English letters, both counters 0).
  if (game != nullptr && front_.IsServiceMode() && IsSessionHost() && services_.liveMovePlayed)
    services_.liveMovePlayed(game->onlineWord, move.from, move.to, move.time, move.flags,
                             WriteFen(game->board, game->sideToMove, 0, true), game->CursorPly());
  takebackRequested_ = false;
  CloseQuestion(GameQuestion::kTakeback);
  if (drawOfferCountdown_ > 0) --drawOfferCountdown_;
  CloseQuestion(GameQuestion::kDraw);
  KeepRunningGame();
  if (simul_ != nullptr) {
    simul_->AfterShownMove();
    ArmSimulTimer();
    if (services_.simulBoardsChanged) services_.simulBoardsChanged();
  }
  return 0;
}

// --- receiving ---

MessageSenderContext CNetMenuInterface::SenderContext(std::uint16_t senderId) const {
  MessageSenderContext c;
  CActiveSession& session = front_.ActiveSession();
  const CPlayer* player = session.players.FindById(senderId);
  const CPlayer* spectator = session.spectators.FindById(senderId);
  const CLPlayer* lobbyPlayer = front_.GetPlayer(senderId);
  c.senderKnown = player != nullptr || spectator != nullptr || lobbyPlayer != nullptr;
  c.senderIsSpectator = player == nullptr && spectator != nullptr;
  c.senderId = senderId;
  c.ownId = OwnSessionId();
  c.senderIsSelf = player != nullptr && senderId == c.ownId;
  c.senderIsHost = player != nullptr && senderId == session.MasterId();
  c.localIsHost = IsSessionHost();
  if (player != nullptr) c.senderColour = c.senderIsHost == (session.info.hostColour != 0) ? 0 : 1;
  GameRecord* game = GameOfRoom(room_);
  c.colourToMove = game == nullptr || game->result != 0 ? -2 : game->sideToMove == kWhite ? 0 : 1;
  c.expectedPly = game != nullptr ? ExpectedPly() : -1;
  if (IsSimulSession()) {
    // Each board keeps its own turn and ply: the exhibition checks them.
    // Before the boards are made (a spectator's join) no board is known.
    c.simul = true;
    c.expectedPly = -1;
    if (simul_ != nullptr)
      SimulListForEach(simul_->Boards(),
                       [&c](SimulBoard& board) { c.simulBoards.push_back(board.boardId); });
  }
  c.resumePending = IsResumePending();
  c.joinPending = joinPending_;
  if (stored_) {
    const char* name = player != nullptr        ? player->name
                       : lobbyPlayer != nullptr ? lobbyPlayer->name
                                                : nullptr;
    c.senderIsStoredOpponent =
        name != nullptr && strcasecmp(name, stored_->opponentName.c_str()) == 0;
  }
  c.maxMoveTime = kMaxMoveTimeMs;
  return c;
}

void CNetMenuInterface::OnMoveReceived(const MoveWire& wire, std::uint16_t senderId,
                                       std::uint32_t age) {
  if (simul_ != nullptr && IsSimulSession()) {
    MoveRecord move;
    move.from = wire.from;
    move.to = wire.to;
    move.flags = wire.flags;
    move.time = wire.time;
    switch (simul_->OnMove(wire.id, senderId, move)) {
      case SimulMoveRoute::kDropped:
        CountRefusedFrame();
        return;
      case SimulMoveRoute::kPlayedHidden:
        if (!IsSpectating()) RecordSpectatorMove(wire);
        if (services_.simulBoardsChanged) services_.simulBoardsChanged();
        return;
      case SimulMoveRoute::kShownBoard:
        break;
    }
  }
  GameRecord* game = GameOfRoom(room_);
  if (game == nullptr || game->result != 0) return;
  MoveRecord move;
  move.from = wire.from;
  move.to = wire.to;
  move.flags = wire.flags;
  CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  if (move.flags == 0xFFFF) {
    CountRefusedFrame();
    return;
  }
  takebackRequested_ = false;
  takebackGranted_ = false;
  CloseQuestion(GameQuestion::kDraw);
  move.time = wire.time;
  // The link's lag as this frame saw it, for the host's watch of the clock.
  lastLagMs_ = std::min<std::uint32_t>(age, kMaxLagAllowanceMs);
  SubmitMove(game, &move, true, false);
  RecordSpectatorMove(wire);
  if (simul_ != nullptr && IsSimulSession()) simul_->AfterShownMove();
  KeepRunningGame();
}

void CNetMenuInterface::OnGameCommand(const GameCommand& command, std::uint16_t senderId) {
  if (simul_ != nullptr && IsSimulSession() && OnSimulCommand(command, senderId)) return;
  GameRecord* game = GameOfRoom(room_);
  if (game == nullptr) return;
  const bool localWhite = LocalPlaysWhite();
  const bool host = IsSessionHost();
  const bool over = game->result != 0;
  const bool sideToMoveWhite = game->sideToMove == kWhite;
  const bool colourWhite = command.colour == kColourWhite;
  switch (command.command) {
    case kCmdTimeElapsed:
      if (over) return;
      if (IsRatedSession()) {
        const int code = colourWhite ? kWhiteLostOnTime : kBlackLostOnTime;
        RecordSpectatorEvent(
            static_cast<std::uint16_t>(kEventLostOnTime | (colourWhite ? 0 : kEventBlack)),
            senderId);
        OnlineGameOver(code, true, game);
      } else if (services_.showTimedNotice) {
        services_.showTimedNotice(
            colourWhite ? "White's time has elapsed" : "Black's time has elapsed", 120);
      }
      return;
    case kCmdTimeOutReport: {
      if (over || !host) return;
      // The client's report is checked against the host's own clock.
      UpdateClocks(game, game->Now());
      if (ClockTimeLeft(*game, colourWhite ? 1 : 0) > static_cast<std::int32_t>(LagAllowance()))
        return;
      SendToAll(kCmdTimeElapsed, command.colour, command.id);
      return;
    }
    case kCmdResigned:
    case kCmdResignedByLeaving:
      if (over) return;
      // A side that resigned by leaving is gone: no rematch is offered to
      // either side.
      leftTheGame_ = command.command == kCmdResignedByLeaving;
      RecordSpectatorEvent(
          static_cast<std::uint16_t>(kEventResigned | (colourWhite ? 0 : kEventBlack)), senderId);
      OnlineGameOver(colourWhite ? kWhiteResigned : kBlackResigned, true, game);
      return;
    case kCmdLeaveReport:
    case kCmdResignReport: {
      if (over || !host) return;
      const std::int32_t told =
          command.command == kCmdLeaveReport ? kCmdResignedByLeaving : kCmdResigned;
      SendToAll(told, ColourByte(!localWhite), command.id);
      // The host's own board ends now, not when the message comes back: a
      // player who left is gone by then, and his going would be taken for a
      // lost link that waits for him to come back.
      OnGameCommand(GameCommand{told, ColourByte(!localWhite), command.id}, OwnSessionId());
      return;
    }
    case kCmdTakebackRequest:
      if (over) return;
      // Only right after the requester's own move, while the answering side
      // has not moved yet.
      if (sideToMoveWhite == colourWhite || game->CursorPly() <= 0) {
        SendChat("Take back rejected.");
        return;
      }
      takebackColour_ = command.colour;
      OpenQuestion(GameQuestion::kTakeback,
                   "Your opponent is requesting to takeback his last move. Do you accept?");
      return;
    case kCmdTakebackAccepted:
      if (!host) return;
      if (!over && sideToMoveWhite != colourWhite) {
        SendToAll(kCmdTakebackDone, command.colour);
        SendChat("Take back accepted.");
      }
      takebackRequested_ = false;
      return;
    case kCmdTakebackDone:
      takebackGranted_ = false;
      if (!over && sideToMoveWhite != colourWhite && TakeBackMove(game) == 0) {
        RemoveSpectatorRecord(senderId);
        KeepRunningGame();
      }
      takebackRequested_ = false;
      CloseQuestion(GameQuestion::kTakeback);
      return;
    case kCmdDrawOffer:
      if (over) return;
      if (ComputerAnswersDraw(game, !colourWhite, HostBoardId())) return;
      OpenQuestion(GameQuestion::kDraw, "Declare the game a draw?");
      return;
    case kCmdDrawAnswerReport:
      if (over || !host) return;
      SendToAll(kCmdDrawAnswer, command.colour, command.id);
      return;
    case kCmdDrawAnswer:
      if (over) return;
      if (command.colour == kColourWhite) {
        RecordSpectatorEvent(kEventDrawAgreed, command.id);
        OnlineGameOver(kDrawAgreement, true, game);
      }
      return;
    case kCmdRematchOffer:
      if (!over) return;
      if (rematchRequested_) {
        SendToAll(kCmdRematchAnswer, kColourWhite);
        return;
      }
      OpenQuestion(GameQuestion::kRematch, "Do you agree with a rematch?");
      return;
    case kCmdRematchAnswer:
      rematchRequested_ = false;
      if (command.colour == kColourWhite && over) {
        CloseQuestion(GameQuestion::kRematch);
        BeginRematch();
      }
      return;
    case kCmdStartWhiteClock:
      if (!over) ResumeClock(*game);
      return;
    default:
      // Simultaneous boards and tournament games are the online service's.
      return;
  }
}

// --- the room's commands ---

bool CNetMenuInterface::RequestTakeback() {
  GameRecord* game = GameOfRoom(room_);
  if (game == nullptr || game->result != 0 || InGameState() != 2 || IsSpectating() ||
      IsRatedSession() || takebackRequested_ || game->CursorPly() <= 0)
    return false;
  // Only right after the own move.
  if ((game->sideToMove == kWhite) == LocalPlaysWhite()) return false;
  if (OpponentId() == kNoPlayer) return false;
  takebackRequested_ = true;
  SendToOpponent(kCmdTakebackRequest, ColourByte(LocalPlaysWhite()));
  SendChat("Take back requested.");
  return true;
}

bool CNetMenuInterface::AskResign() {
  GameRecord* game = GameOfRoom(room_);
  if (game == nullptr || game->result != 0 || InGameState() != 2 || IsSpectating() ||
      QuestionOpen(GameQuestion::kResign))
    return false;
  OpenQuestion(GameQuestion::kResign, "Are you sure you wish to resign this game?");
  return true;
}

bool CNetMenuInterface::OfferDraw() {
  GameRecord* game = GameOfRoom(room_);
  if (game == nullptr || game->result != 0 || game->CursorPly() <= 0 || InGameState() != 2 ||
      IsSpectating() || drawOfferCountdown_ > 0)
    return false;
  if ((game->sideToMove == kWhite) != LocalPlaysWhite()) return false;
  if (simul_ != nullptr && IsSimulSession()) return OfferSimulDraw();
  if (OpponentId() == kNoPlayer) return false;
  drawOfferCountdown_ = kDrawOfferMoves;
  SendToOpponent(kCmdDrawOffer, ColourByte(LocalPlaysWhite()));
  SendChat("Draw requested.");
  return true;
}

bool CNetMenuInterface::RequestRematch() {
  GameRecord* game = GameOfRoom(room_);
  if (game == nullptr || game->result == 0 || InGameState() == 0 || IsSpectating() ||
      rematchRequested_)
    return false;
  if (QuestionOpen(GameQuestion::kRematch)) {
    // The opponent asked first: this answers it.
    CloseQuestion(GameQuestion::kRematch);
    SendToAll(kCmdRematchAnswer, kColourWhite);
    return true;
  }
  rematchRequested_ = true;
  SendToOpponent(kCmdRematchOffer, 0);
  SendChat("Rematch requested");
  return true;
}

void CNetMenuInterface::OnQuestionAnswer(GameQuestion kind, int button) {
  questionOpen_[static_cast<std::size_t>(kind)] = false;
  GameRecord* game = GameOfRoom(room_);
  const bool yes = button == kAnswerYes;
  const bool host = IsSessionHost();
  switch (kind) {
    case GameQuestion::kTakeback:
      if (game == nullptr || game->result != 0) return;
      if (yes) {
        // Until the host's "takeback done" arrives this side does not move:
        // a move now would cross the takeback on the way.
        takebackGranted_ = true;
        if (host) {
          SendToAll(kCmdTakebackDone, takebackColour_);
          SendChat("Take back accepted.");
        } else {
          SendToHost(kCmdTakebackAccepted, takebackColour_);
        }
      } else {
        SendChat("Take back rejected.");
      }
      return;
    case GameQuestion::kResign:
      if (!yes || game == nullptr || game->result != 0) return;
      // The host of an exhibition resigns the board it shows.
      if (host)
        SendToAll(kCmdResigned, ColourByte(LocalPlaysWhite()),
                  simul_ != nullptr ? CurrentSimulBoardId() : kNextSimulBoard);
      else
        SendToHost(kCmdResignReport, ColourByte(LocalPlaysWhite()));
      return;
    case GameQuestion::kDraw:
      if (game == nullptr || game->result != 0) return;
      if (simul_ != nullptr && IsSimulSession())
        AnswerSimulDraw(yes, CurrentSimulBoardId());
      else
        SendDrawAnswer(yes);
      return;
    case GameQuestion::kRematch:
      // Agreed, both sides start the new game when the answer arrives.
      SendToAll(kCmdRematchAnswer, yes ? kColourWhite : kColourBlack);
      if (!yes) SendChat("Rematch rejected");
      return;
  }
}

void CNetMenuInterface::SendDrawAnswer(bool yes) {
  if (!yes) SendChat("Draw rejected.");
  const std::uint8_t answer = yes ? kColourWhite : kColourBlack;
  if (IsSessionHost())
    SendToAll(kCmdDrawAnswer, answer);
  else
    SendToHost(kCmdDrawAnswerReport, answer);
}

bool CNetMenuInterface::ComputerAnswersDraw(GameRecord* game, bool answererWhite,
                                            std::uint16_t boardId) {
  if (game == nullptr || game->result != 0 || ComputerSideName(answererWhite ? 0 : 1).empty())
    return false;
  const bool yes = EngineAcceptsDraw(game, answererWhite ? kWhite : kBlack);
  if (simul_ != nullptr && IsSimulSession())
    AnswerSimulDraw(yes, boardId);
  else
    SendDrawAnswer(yes);
  return true;
}

void CNetMenuInterface::BeginRematch() {
  BeginGame(1, 0);
}

// --- the clocks ---

int CNetMenuInterface::SendTimeOutCheck() {
  GameRecord* game = GameOfRoom(room_);
  if (InGameState() != 2 || IsSpectating() || game == nullptr) return -1;
  const bool localWhite = LocalPlaysWhite();
  if ((game->sideToMove == kWhite) != localWhite) return 0;
  if (IsSessionHost())
    SendToAll(kCmdTimeElapsed, ColourByte(localWhite), HostBoardId());
  else
    SendToHost(kCmdTimeOutReport, ColourByte(localWhite));
  return 0;
}

std::uint32_t CNetMenuInterface::LagAllowance() const {
  return kFlagAllowanceMs + std::min(lastLagMs_, kMaxLagAllowanceMs);
}

// Each tick of a running game: the local side's own clock, and on the host
// the client's clock, which a silent client cannot hold back.
void CNetMenuInterface::CheckOpponentClock() {
  if (simul_ != nullptr && IsSimulSession() && IsSessionHost()) {
    CheckSimulClocks();
    return;
  }
  GameRecord* game = GameOfRoom(room_);
  if (game == nullptr || game->result != 0 || InGameState() != 2 || IsSpectating() ||
      !resultPending_ || (game->flags & kClocksStopped) != 0 || timeOutSent_)
    return;
  const bool whiteToMove = game->sideToMove == kWhite;
  if (game->Clock(whiteToMove).IsPaused()) return;
  UpdateClocks(game, game->Now());
  if (game->result != 0) return;
  const std::int32_t left = ClockTimeLeft(*game, whiteToMove ? 1 : 0);
  const bool localToMove = whiteToMove == LocalPlaysWhite();
  if (localToMove) {
    if (left >= 0) return;
    timeOutSent_ = true;
    SendTimeOutCheck();
    return;
  }
  if (!IsSessionHost() || left >= -static_cast<std::int32_t>(LagAllowance())) return;
  timeOutSent_ = true;
  SendToAll(kCmdTimeElapsed, ColourByte(whiteToMove));
}

}  // namespace qv
