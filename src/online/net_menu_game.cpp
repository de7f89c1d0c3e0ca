// The life of one network game as the controller sees it: the session set
// up, the room's game made and started, the game begun, left and ended, and
// an interrupted game stored, asked back and resumed.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chess/fen.h"
#include "game/chess_clock.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/pgn_writer.h"
#include "game/submit_move.h"
#include "online/chess_messages.h"
#include "online/front/network_interface.h"
#include "online/net_menu_interface.h"
#include "online/online_game.h"
#include "online/session_variant.h"
#include "online/stored_results.h"
#include "online/time_control.h"

namespace qv {

namespace {

constexpr int kLanResumePort = 18900;
// Lobby states the Player List shows for a user at a table.
constexpr std::uint8_t kLobbyPlaying = 1;
constexpr std::uint8_t kLobbyTeaching = 2;

std::string SessionText(const CSessionInfo& info) {
  std::uint8_t text[kSessionTextSize] = {};
  if (!info.Serialize(text)) return {};
  return std::string(reinterpret_cast<const char*>(text));
}

bool ParseSessionText(const std::string& text, CSessionInfo& out) {
  return out.Parse(reinterpret_cast<const std::uint8_t*>(text.c_str()),
                   static_cast<int>(text.size()) + 1);
}

}  // namespace

// --- roles ---

bool CNetMenuInterface::IsSessionHost() const {
  return front_.IsSessionHost();
}

bool CNetMenuInterface::IsSpectating() const {
  return front_.IsSpectator();
}

bool CNetMenuInterface::LocalPlaysWhite() const {
  return IsSessionHost() == (front_.ActiveSession().info.hostColour != 0);
}

bool CNetMenuInterface::IsSimulSession() const {
  return (front_.ActiveSession().info.flags & static_cast<std::int32_t>(kSessionSimul)) != 0;
}

bool CNetMenuInterface::IsLessonSession() const {
  return (front_.ActiveSession().info.flags & static_cast<std::int32_t>(kSessionLesson)) != 0;
}

bool CNetMenuInterface::IsRatedSession() const {
  return (front_.ActiveSession().info.flags & static_cast<std::int32_t>(kSessionRated)) != 0;
}

std::uint16_t CNetMenuInterface::OwnSessionId() const {
  return front_.GetOwnSessionPlayerId();
}

std::uint16_t CNetMenuInterface::OpponentId() const {
  const CPlayer* other = IsSessionHost() ? front_.NextSessionPlayer() : front_.GetSessionMaster();
  return other != nullptr ? other->id : kNoPlayer;
}

int CNetMenuInterface::InGameState() const {
  return front_.GetInGameState();
}

int CNetMenuInterface::ExpectedPly() const {
  GameRecord* game = GameOfRoom(room_);
  return game != nullptr ? std::max(game->CursorPly(), 0) : -1;
}

// --- game start ---

void CNetMenuInterface::BeginGame(int first, int /*second*/) {
  const bool lesson = IsLessonSession();
  if (front_.NextSessionPlayer() == nullptr && !IsSimulSession() && !lesson) return;
  CSessionInfo& info = front_.ActiveSession().info;
  if (first != 0) {
    info.hostColour = info.hostColour != 0 ? 0 : 1;
    front_.Command(22);
  }
  // The session made again for a stored game is played only against the
  // stored opponent; anybody else who took the seat is left alone there.
  if ((info.flags & static_cast<std::int32_t>(kSessionPrivate)) != 0 && stored_ &&
      IsResumePending() && info.uid == StoredSessionInfo()) {
    const CPlayer* other = IsSessionHost() ? front_.NextSessionPlayer() : front_.GetSessionMaster();
    if (other == nullptr || strcasecmp(other->name, stored_->opponentName.c_str()) != 0) {
      front_.Command(IsSessionHost() ? 16 : 15);
      return;
    }
  }
  // Each side hears the moves of the other colour; a spectator both.
  front_.SetMoveReceiver(nullptr, 1);
  front_.SetMoveReceiver(nullptr, 0);
  // A player of an exhibition keeps its copies of the other boards up to
  // date: it hears the other players' moves too.
  if (IsSpectating() || (IsSimulSession() && !IsSessionHost())) {
    front_.SetMoveReceiver(moveWhite_.get(), 1);
    front_.SetMoveReceiver(moveBlack_.get(), 0);
  } else if (!lesson) {
    if (LocalPlaysWhite())
      front_.SetMoveReceiver(moveBlack_.get(), 0);
    else
      front_.SetMoveReceiver(moveWhite_.get(), 1);
  }
  front_.RegisterReceiver(kMsgChessGame, gameCommand_.get());
  front_.RegisterReceiver(kMsgChat, inGameChat_.get());
  front_.RegisterReceiver(kMsgSwitchToAI, switchToAI_.get());
  front_.RegisterReceiver(kMsgQuiz, quiz_.get());
  front_.RegisterReceiver(kMsgQuizAnswer, quizAnswer_.get());
  rematchRequested_ = false;
  takebackRequested_ = false;
  takebackGranted_ = false;
  drawOfferCountdown_ = 0;
  questionOpen_.fill(false);
  spectatorMoves_.clear();
  BeginLessonRecords();
  // A personality that played a side of the last game plays none of this one.
  computerSide_ = {};
  timeOutSent_ = false;
  lastLagMs_ = 0;
  CloseDialogs(true);
  // The prompts of the way here ("Connecting", the wait for the opponent)
  // are over once the game begins: one still waiting for the next tick to
  // be shown would stand over the board and keep the moves off.
  ResetStatus();
  if (redraw_ == 1) redraw_ = 0;
  waitAccepted_ = false;
  if (services_.clearGameLines) services_.clearGameLines();
  if (services_.setSpectatorLabel) services_.setSpectatorLabel(lesson);
  // The lobby shows the players as playing and the teacher as teaching (the
  // host had shown "Challenging" while waiting, the guest "Idle"); a
  // watcher's and a student's states follow their first records.
  if (!IsSpectating() && (!lesson || IsSessionHost()))
    front_.SetLobbyState(lesson ? kLobbyTeaching : kLobbyPlaying);
  StartOnlineGame();
  if (IsSimulSession() && !IsSessionHost() && services_.closeSimulWindow)
    services_.closeSimulWindow();
  runningSessionText_ = SessionText(info);
  if (services_.updateMenus) services_.updateMenus(true);

  // The resumed game: each side sends its stored moves to the other and
  // replays the two lists joined, once the other's have come.
  // (only the stored session's uid resumes the stored game).
  if ((info.flags & static_cast<std::int32_t>(kSessionPrivate)) != 0 && stored_ &&
      IsResumePending() && info.uid == StoredSessionInfo()) {
    front_.RegisterReceiver(kMsgResumeGameInfo, resumeInfo_.get());
    resumeVerified_ = false;
    resumeGameBegun_ = true;
    CResumeGameInfoMessage message;
    message.SetMoves(resumeMoves_);
    message.Init(OpponentId());
    message.Send(false);
    // The opponent's game may have begun first and its moves come before
    // this start: they are joined now.
    if (earlyResumeMoves_) {
      const std::vector<MoveWire> early = std::move(*earlyResumeMoves_);
      earlyResumeMoves_.reset();
      if (earlyResumeSender_ == OpponentId()) OnResumeMoves(early, earlyResumeSender_);
    }
  } else if ((info.flags & static_cast<std::int32_t>(kSessionPrivate)) == 0) {
    ClearResumeState();
  }
}

GameRecord* CNetMenuInterface::CreateOnlineGame(bool lobbyForm) {
  if (lobbyForm || InGameState() == 0) {
    GameRecord* game = CreateGameFromDescription(LobbyGameDescription());
    if (game == nullptr) return nullptr;
    SetSideKind(game, true, kInternetPlayer);
    SetSideKind(game, false, kInternetPlayer);
    return game;
  }
  if (IsSimulSession()) return CreateSimulBoards();
  EndSimulBoards();
  const CSessionInfo& info = front_.ActiveSession().info;
  const int category = TimeControlCategory(info.flags, info.time1, info.time2);
  OnlineGameDescription description;
  description.flags = static_cast<std::uint32_t>(info.flags);
  description.minutes = info.time1;
  description.bonus = info.time2;
  const CPlayer* master = front_.GetSessionMaster();
  const CPlayer* other = front_.NextSessionPlayer();
  const CPlayer* white = info.hostColour != 0 ? master : other;
  const CPlayer* black = info.hostColour != 0 ? other : master;
  // The teacher moves both sides of a lesson's board: a side no player
  // sits at (the students watch) carries the teacher's name.
  if (IsLessonSession()) {
    if (white == nullptr) white = master;
    if (black == nullptr) black = master;
  }
  auto fill = [&](const CPlayer* p, std::string& name, std::uint32_t& rating, bool& present) {
    name = p != nullptr ? std::string(p->name, strnlen(p->name, sizeof p->name)) : "";
    rating = p != nullptr && category >= 0 && category < kRatingEntries
                 ? p->record.entries[static_cast<std::size_t>(category)].rating
                 : 0;
    present = p != nullptr;
  };
  fill(white, description.whiteName, description.whiteRating, description.whitePresent);
  fill(black, description.blackName, description.blackRating, description.blackPresent);
  GameRecord* game = CreateGameFromDescription(description);
  if (game == nullptr) return nullptr;
  ReportLiveGameStart(*game);
  if (IsSpectating()) {
    SetSideKind(game, true, kInternetPlayer);
    SetSideKind(game, false, kInternetPlayer);
  } else if (!IsLessonSession()) {
    SetSideKind(game, !LocalPlaysWhite(), kInternetPlayer);
  }
  return game;
}

bool CNetMenuInterface::StartOnlineGame() {
  if (resultPending_) OnlineGameOver(kWhiteDisconnected, true, nullptr);
  if (InGameState() == 0) return false;
  GameRecord* game = CreateOnlineGame(false);
  if (game == nullptr) return false;
  const bool whiteBottom = !services_.whiteOnBottom || services_.whiteOnBottom();
  const bool flip = IsSpectating() ? !whiteBottom : whiteBottom != LocalPlaysWhite();
  if (flip && services_.flipBoard) services_.flipBoard();
  if (GameRecord* previous = GameOfRoom(room_)) {
    StopGameEngines(previous);
    DestroyRoomGame(previous);
  }
  // The game's rules are the session's: the host keeps the variant it
  // created the session with (its own description is written from it); a
  // player who joined takes the one the description carries, and a watcher
  // also the turn counters of the game under way, from the listing when it
  // is fresher than the description it joined with.
  const CSessionInfo& info = front_.ActiveSession().info;
  const CSessionInfo* rules = &info;
  if (IsSpectating()) {
    if (const CSessionInfo* listed = front_.FindSessionById(front_.ActiveSession().params.id))
      rules = listed;
  }
  const SessionGameRules running = rules->Rules();
  BeginSessionVariant(IsSessionHost() ? CurrentSessionGameRules().gameType : running.gameType,
                      IsSpectating() ? &running : nullptr);
  // The shuffle variants start from the host's board, checked first.
  if (IsShuffleVariant(CurrentSessionGameRules().gameType)) {
    Board88 start;
    std::copy(info.table.begin(), info.table.end(), start.sq);
    if (IsPlayableStartBoard(start)) {
      game->board = start;
      game->startBoard = start;
    }
  }
  // A player's board and status line show what the variant's start asks
  // (the capture marks, the first sequence's count); a watcher's neither.
  if (!IsSpectating()) ShowSessionVariantStart(!LocalPlaysWhite(), services_.setCoachOverlay);
  if (!RegisterGame(game, room_)) {
    DestroyGame(game);
    return false;
  }
  StartGameEngines(game);
  PublishGameEvent(game, kEventGameReplaced);
  resultPending_ = true;
  leftTheGame_ = false;
  return true;
}

void CNetMenuInterface::DestroyRoomGame(GameRecord* game) {
  if (game == nullptr) return;
  // The exhibition whose shown game goes is over; its other boards go too.
  // Another game going (the room's lobby board, when the exhibition's boards
  // were just made) leaves them.
  if (simul_ != nullptr) {
    if (SimulBoard* board = SimulListFindByGame(simul_->Boards(), game)) {
      board->game = nullptr;
      EndSimulBoards();
    }
  }
  UnregisterGame(game);
  DestroyGame(game);
}

void CNetMenuInterface::SetUpOnlineSession() {
  if (front_.PendingCommand() != 0) return;
  if (front_.IsServiceMode()) {
    LogInToService();
    return;
  }
  PlayerInfoRecord record;
  if (services_.userStatistics) record = services_.userStatistics();
  record.state = 0;
  front_.Command(21);
  front_.SetMode(kModeLan);
  front_.Command(1);
  if (front_.LastCommandStatus() != kCommandDone) {
    RequestRefresh(true);
    return;
  }
  if (CNetworkConnection* connection = front_.Connection()) {
    const std::string address = services_.localAddress ? services_.localAddress() : "";
    std::snprintf(record.text17, sizeof record.text17, "%s", address.c_str());
    connection->ownRecord = record;
  }
  const std::string name = services_.userName ? services_.userName() : "player";
  front_.SetOwnUserName(name.c_str());
  front_.PublishPlayerInfo();
  front_.Command(2);
  if (front_.LastCommandStatus() == kCommandFailed) front_.Command(21);
  RequestRefresh(true);
  skipTicks_ = 1;
  // A game a restart interrupted is asked back as soon as the lobby lists
  // its opponent.
  if (LoadStoredGame()) front_.StartTask(kTaskResumeGame);
}

// The service: a new connection to the router its configuration names,
// then the log-in into a lobby folder. The connection took the account's
// password when it was made.
void CNetMenuInterface::LogInToService() {
  front_.Command(21);
  front_.Command(1);
  if (front_.LastCommandStatus() != kCommandDone) {
    RequestRefresh(true);
    return;
  }
  std::string name = services_.accountName ? services_.accountName() : "";
  if (name.empty() && services_.userName) name = services_.userName();
  front_.SetOwnUserName(name.c_str());
  front_.Command(2);
  if (front_.LastCommandStatus() == kCommandFailed) front_.Command(21);
  RequestRefresh(true);
}

// --- leaving ---

bool CNetMenuInterface::HasActiveOnlineGame() const {
  if (!front_.IsReadyForOnlinePlay()) return false;
  const int state = InGameState();
  if (state == 0 || state == 1) return true;
  if (IsLessonSession()) return true;
  GameRecord* game = GameOfRoom(room_);
  return game != nullptr && game->result == 0;
}

bool CNetMenuInterface::CanLocalPlayerMove(const GameRecord* game) const {
  if (!front_.IsConnected() || !front_.IsReadyForOnlinePlay()) return true;
  if (IsLessonSession() || IsSpectating()) return false;
  if (game == nullptr || game->result != 0 || takebackGranted_) return false;
  // Only the own colour, and only on the own turn.
  return (game->sideToMove == kWhite) == LocalPlaysWhite();
}

void CNetMenuInterface::LeaveOnlineGame() {
  const bool gameBegun = InGameState() != 0;
  if (gameBegun) {
    GameRecord* game = GameOfRoom(room_);
    if (InGameState() == 2 && !IsSpectating() && !IsSimulSession() && game != nullptr &&
        game->result == 0) {
      leftTheGame_ = true;
      FinishGame(game, LocalPlaysWhite() ? kWhiteResigned : kBlackResigned);
    } else {
      OnlineGameOver(kWhiteDisconnected, true, game);
    }
    // A host that leaves ends its game server too: left running, it would
    // keep the finished session listed and refuse the next game it hosts.
    front_.Command(IsSessionHost() && front_.GetConnectionState() == kConnectionHosting ? 16 : 15);
    ReturnToLobby();
    CloseDialogs(true);
  }
  // A service room whose game never began (an exhibition's or a game's wait
  // for its players) is left on the service too: the lobby then counts the
  // leaver out of it, and drops the room when its maker went.
  const int connection = front_.GetConnectionState();
  if (!gameBegun && front_.IsServiceMode() && connection > kConnectionLobby)
    front_.Command(connection == kConnectionHosting ? 16 : 18);
}

void CNetMenuInterface::ReturnToLobby() {
  DisarmSimulTimer();
  if (services_.updateMenus) services_.updateMenus(false);
}

// --- the stored game and its resume ---

std::optional<StoredResumableGame> CNetMenuInterface::RunningGameRecord(bool hostFlag) const {
  if (IsSpectating() || IsSimulSession() || IsLessonSession()) return std::nullopt;
  GameRecord* game = GameOfRoom(room_);
  if (game == nullptr || game->result != 0 || game->CursorPly() <= 0) return std::nullopt;
  const CPlayer* opponent = hostFlag ? front_.NextSessionPlayer() : front_.GetSessionMaster();
  if (opponent == nullptr) return std::nullopt;
  StoredResumableGame stored;
  stored.host = hostFlag;
  stored.sessionText =
      runningSessionText_.empty() ? SessionText(front_.ActiveSession().info) : runningSessionText_;
  if (stored.sessionText.empty() || stored.sessionText.size() > kMaxStoredSessionText)
    return std::nullopt;
  stored.sessionValue = front_.ActiveSession().info.uid;
  stored.opponentName.assign(opponent->name, strnlen(opponent->name, sizeof opponent->name));
  if (stored.opponentName.size() > kMaxStoredName) return std::nullopt;
  // The lobby knows the opponent by name and address.
  const CNetworkConnection* connection = front_.Connection();
  const std::uint16_t lobbyId = connection != nullptr
                                    ? connection->players.FindIdByName(stored.opponentName.c_str())
                                    : kNoPlayer;
  const CLPlayer* listed = lobbyId != kNoPlayer ? connection->players.FindById(lobbyId) : nullptr;
  if (listed != nullptr)
    stored.opponentName2 = listed->externalAddress;
  else
    stored.opponentName2.assign(opponent->text1, strnlen(opponent->text1, sizeof opponent->text1));
  stored.colourByte = hostFlag ? 1 : 0;
  stored.uniqueId = game->onlineWord;
  const CSessionInfo& info = front_.ActiveSession().info;
  const int category = qv::TimeControlCategory(static_cast<std::uint32_t>(info.flags), info.time1,
                                               static_cast<std::uint32_t>(info.time2));
  if (category >= 0 && category < kRatingEntries) {
    stored.opponentRating = opponent->record.entries[static_cast<std::size_t>(category)].rating;
    stored.opponentGames = CategoryGamesPlayed(opponent->record, category);
  }
  for (const MoveWire& record : spectatorMoves_)
    if (record.from != record.to) stored.moves.push_back(record);
  if (stored.moves.empty() || stored.moves.size() > kMaxResumeMoves) return std::nullopt;
  return stored;
}

void CNetMenuInterface::KeepRunningGame() {
  if (!services_.userFolder || IsResumePending()) return;
  if (std::optional<StoredResumableGame> running = RunningGameRecord(IsSessionHost()))
    SaveResumableGame(services_.userFolder(), *running);
}

bool CNetMenuInterface::PrepareResume(bool hostFlag) {
  std::optional<StoredResumableGame> stored = RunningGameRecord(hostFlag);
  if (!stored) return false;
  stored_ = std::move(stored);
  hostFlag_ = hostFlag;
  resumeMoves_ = stored_->moves;
  resumeMoveCount_ = static_cast<int>(resumeMoves_.size());
  resumeWaitSeconds_ = 300;
  SaveStoredGame();
  front_.RegisterLobbyReceiver(kMsgResumeGame, resumeGame_.get());
  return true;
}

bool CNetMenuInterface::LoadStoredGame() {
  if (!services_.userFolder) return false;
  std::optional<StoredResumableGame> loaded = LoadResumableGame(services_.userFolder());
  if (!loaded || loaded->moves.empty()) return false;
  stored_ = std::move(loaded);
  hostFlag_ = stored_->host;
  resumeMoves_ = stored_->moves;
  resumeMoveCount_ = static_cast<int>(resumeMoves_.size());
  front_.RegisterLobbyReceiver(kMsgResumeGame, resumeGame_.get());
  return true;
}

void CNetMenuInterface::SaveStoredGame() {
  if (stored_ && services_.userFolder) SaveResumableGame(services_.userFolder(), *stored_);
}

void CNetMenuInterface::ForgetStoredGame() {
  stored_.reset();
  if (services_.userFolder) ForgetResumableGame(services_.userFolder());
}

void CNetMenuInterface::ClearResumeState() {
  resumeStarted_ = false;
  resumeGameBegun_ = false;
  earlyResumeMoves_.reset();
  resumeMoveCount_ = 0;
  resumeMoves_.clear();
  resumeChunks_.Clear();
}

std::int32_t CNetMenuInterface::StoredSessionInfo() const {
  CSessionInfo info;
  if (!stored_ || !ParseSessionText(stored_->sessionText, info)) return 0;
  return info.uid;
}

void CNetMenuInterface::SendResumeGame(std::uint16_t playerId, int flags) {
  if (playerId == kNoPlayer || !stored_) return;
  if (flags == -1 || flags == 255) flags = hostFlag_ ? 2 : 1;
  char text[kResumeSize] = {};
  if ((flags & 3) != 0)
    std::snprintf(text, sizeof text, "%d %d %d {%s", flags, resumeMoveCount_, stored_->sessionValue,
                  stored_->sessionText.c_str());
  else
    std::snprintf(text, sizeof text, "%d", flags);
  CResumeGameMessage message;
  if (!message.SetText(text)) return;
  message.Init(playerId);
  message.Send(true);
}

void CNetMenuInterface::ResumeStoredGame() {
  if (!IsResumePending() || !stored_ || resumeStarted_) return;
  resumeStarted_ = true;
  resumeGameBegun_ = false;
  earlyResumeMoves_.reset();
  // The front's join task reads the description while it waits.
  CSessionInfo& info = resumeSession_;
  if (!ParseSessionText(stored_->sessionText, info)) {
    ClearResumeState();
    return;
  }
  // The other side's game may begin before this one's, and its moves come
  // at once: they are heard from now on, not only from this side's start.
  front_.RegisterReceiver(kMsgResumeGameInfo, resumeInfo_.get());
  CloseDialogs(true);
  front_.SetSpectator(false);
  if (hostFlag_) {
    // The former host makes the session again under its old uid. It is
    // marked private but has no password: the opponent could not know one.
    // Whoever else joins it is not played (see BeginGame).
    front_.CreateGameSession(2, 0, false, info.flags | static_cast<std::int32_t>(kSessionPrivate),
                             info.hostColour, info.time1, info.time2, info.time3, info.eventId, 0,
                             0, info.uid, kLanResumePort);
    front_.Command(9);
    if (front_.LastCommandStatus() == kCommandDone) front_.Command(10);
  } else {
    front_.StartJoinRoom(&info, false, true);
    SetStatus(13, 2);
  }
  RequestRefresh(true);
  if (cNetworkTask* task = front_.GetTask(kTaskResumeGame)) task->SetDone();
}

void CNetMenuInterface::OnResumeText(const std::string& text, std::uint16_t senderId) {
  ResumeRequest request;
  if (!ParseResumeRequest(text, request)) {
    CountRefusedFrame();
    return;
  }
  if (!request.isRequest) {
    if (!IsResumePending()) return;
    if (request.flags == 16) {
      // The opponent waited in vain and claimed the game: nothing is scored
      // here, and the stored game goes.
      if (MayClaimStoredGame(ResumeEnd::kOpponentClaimed)) FinishOnlineGame();
      ClearResumeState();
      ForgetStoredGame();
      ResetStatus();
      SetStatus(14, 3);
      RequestRefresh(true);
      return;
    }
    // An agreement that crosses this side's own start changes nothing.
    if (request.flags != 8 && resumeStarted_) return;
    ResetStatus();
    RequestRefresh(false);
    if (request.flags == 8) {
      ClearResumeState();
    } else {
      ResumeStoredGame();
    }
    return;
  }
  // A request is taken only from the stored opponent for the stored session.
  const CLPlayer* sender = front_.GetPlayer(senderId);
  if (!stored_ || sender == nullptr ||
      !IsResumeFromStoredGame(*stored_, sender->name, request.sessionText)) {
    CountRefusedFrame();
    return;
  }
  // A request asked again while the game is already being made again.
  if (resumeStarted_) return;
  if ((InGameState() != 0 && HasActiveOnlineGame()) || front_.PendingCommand() != 0) {
    SendResumeGame(senderId, 8);
    return;
  }
  resumeMoveCount_ = static_cast<int>(resumeMoves_.size());
  if (Status() == 11) {
    // Both sides wait for each other: this one takes the request as the
    // answer it waited for, and tells the asker so, or the asker (who may
    // be the one who makes the session again) would wait on.
    ResetStatus();
    RequestRefresh(false);
    SendResumeGame(senderId, 4);
    ResumeStoredGame();
    return;
  }
  if (!SetStatus(12, 1)) {
    SendResumeGame(senderId, 8);
    return;
  }
  RequestRefresh(true);
}

void CNetMenuInterface::OnResumeMoves(const std::vector<MoveWire>& moves, std::uint16_t senderId) {
  if (!resumeGameBegun_) {
    // This side has not begun the resumed game yet: there is no board to
    // replay on, and dropping the moves would leave both sides waiting.
    if (resumeStarted_) {
      earlyResumeMoves_ = moves;
      earlyResumeSender_ = senderId;
    }
    return;
  }
  const ResumeMerge merge = ReconcileResumeMoves(resumeMoves_, moves);
  front_.RegisterReceiver(kMsgResumeGameInfo, nullptr);
  bool agreed = merge.ok;
  if (agreed) {
    resumeMoves_ = merge.moves;
    resumeMoveCount_ = static_cast<int>(resumeMoves_.size());
    agreed = RestoreResumedMoves();
  }
  ClearResumeState();
  if (agreed) {
    ForgetStoredGame();
    return;
  }
  // The two sides do not hold the same game: it is adjourned, and stays
  // stored for a later look.
  if (services_.showChatLine) services_.showChatLine(kResumeMismatchText);
  OnlineGameOver(kGameAdjourned, true, nullptr);
}

bool CNetMenuInterface::RestoreResumedMoves() {
  GameRecord* game = GameOfRoom(room_);
  if (game == nullptr) return false;
  // The joined list is replayed on a scratch board first: every move must be
  // legal, or nothing is played.
  Board88 board = game->board;
  int side = game->sideToMove;
  std::vector<MoveRecord> records;
  for (int i = 0; i < resumeMoveCount_ && i < static_cast<int>(resumeMoves_.size()); ++i) {
    const MoveWire& wire = resumeMoves_[static_cast<std::size_t>(i)];
    MoveRecord move;
    move.from = wire.from;
    move.to = wire.to;
    move.flags = wire.flags;
    CompleteMoveFlags(board, side, &move, 1);
    if (move.flags == 0xFFFF) return false;
    move.time = wire.time;
    MakeMove(move, board);
    side = side == kWhite ? kBlack : kWhite;
    records.push_back(move);
  }
  const std::string expected = WriteFen(board, side, 1, true);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (SubmitMove(game, &records[i], false, false) != 0) return false;
    RecordSpectatorMove(resumeMoves_[i]);
  }
  const std::string replayed = WriteFen(game->board, game->sideToMove, 1, true);
  if (CompareResumedPositions(replayed, expected) != ResumeVerdict::kResume) return false;
  if (stored_) game->onlineWord = stored_->uniqueId;
  return true;
}

// --- game end ---

std::filesystem::path CNetMenuInterface::HistoryPath() const {
  if (!services_.userFolder) return {};
  const std::filesystem::path folder = services_.userFolder();
  return folder.empty() ? folder : folder / kOnlineHistoryFile;
}

int CNetMenuInterface::OnlineGameOver(int result, bool closeDialogs, GameRecord* game) {
  if (game == nullptr) game = GameOfRoom(room_);
  if (game == nullptr || !resultPending_) return 0;
  // One board of an exhibition ends without ending the others.
  if (OnSimulGameOver(result, game)) return 1;
  resultPending_ = false;
  const bool own = !IsSpectating();
  const bool localWhite = LocalPlaysWhite();
  const bool lesson = IsLessonSession();
  if (own && !lesson) {
    // Tell the others what only this side knows.
    if ((result == kWhiteLostOnTime && localWhite) || (result == kBlackLostOnTime && !localWhite)) {
      RecordSpectatorEvent(
          static_cast<std::uint16_t>(kEventLostOnTime | (localWhite ? 0 : kEventBlack)),
          OwnSessionId());
      const std::uint8_t colour = localWhite ? kColourWhite : kColourBlack;
      if (IsSessionHost())
        SendToAll(kCmdTimeElapsed, colour, HostBoardId());
      else
        SendToHost(kCmdTimeOutReport, colour);
    } else if (leftTheGame_ && ((result == kWhiteResigned && localWhite) ||
                                (result == kBlackResigned && !localWhite))) {
      const std::uint8_t colour = localWhite ? kColourWhite : kColourBlack;
      if (IsSessionHost())
        SendToAll(kCmdResignedByLeaving, colour, HostBoardId());
      else
        SendToHost(kCmdLeaveReport, colour);
    }
  }
  CloseDialogs(closeDialogs);

  // A rated LAN game moves the local rating; on the online service both
  // players report the game to the room, whose service rates it.
  std::string newRatingText;
  const bool decisive = result != 0 && (result < 14 || result > 17);
  const CSessionInfo& info = front_.ActiveSession().info;
  if (own && IsRatedSession() && !lesson && decisive && front_.IsServiceMode())
    front_.StartUploadMatch(ResultForSide(result, localWhite ? 1 : 0), localWhite ? 1 : 0);
  if (own && (info.flags & kSessionTournament) != 0 && front_.IsServiceMode() && result != 0 &&
      (result < 14 || result > 16) && services_.reportTournamentGame)
    services_.reportTournamentGame(info.eventId, result, localWhite);
  if (own && (info.flags & kSessionLadder) != 0 && front_.IsServiceMode() && decisive &&
      services_.reportLadderGame)
    services_.reportLadderGame(info.eventId, PlayerName(game, 1), PlayerName(game, 0), result);
  if (own && IsRatedSession() && !lesson && decisive && !front_.IsServiceMode() &&
      game->CursorPly() > 0) {
    const int category = TimeControlCategory(info.flags, info.time1, info.time2);
    const CPlayer* self = front_.FindSessionPlayer(OwnSessionId());
    const CPlayer* other = front_.FindSessionPlayer(OpponentId());
    if (self != nullptr && other != nullptr && category >= 0 && category < kRatingEntries) {
      const int score = ResultForSide(result, localWhite ? 1 : 0);
      const auto& mine = self->record.entries[static_cast<std::size_t>(category)];
      const auto& theirs = other->record.entries[static_cast<std::size_t>(category)];
      const int games = CategoryGamesPlayed(self->record, category);
      const int opponentGames = CategoryGamesPlayed(other->record, category);
      const int rating =
          OnlineRatingAfterGame(mine.rating, theirs.rating, games, opponentGames, score);
      // The user's record holds the counters; without one, the session's.
      PlayerInfoRecord record;
      if (StoreOwnResult(self->record, category, rating, score, localWhite, info.gameType,
                         &record)) {
        // A rematch in this session rates from here, not from the start.
        if (CPlayer* entry = front_.ActiveSession().players.FindById(OwnSessionId()))
          entry->record.entries = record.entries;
        newRatingText = FormatPromptText("\nYour new rating is: %d", rating);
      }
    }
  }

  if (game->result == 0 || game->result == kGameAdjourned) game->result = result;
  // A game that ended is not resumed: its running record goes.
  if (result != kGameAdjourned && !IsResumePending() && services_.userFolder)
    ForgetResumableGame(services_.userFolder());
  if (!lesson && result != kGameAdjourned) {
    const std::filesystem::path history = HistoryPath();
    if (!history.empty()) SavePgnFile(history.string(), game, 1, -1);
  }

  if (game->result != kGameAdjourned) ReportLiveGameEnd(*game, game->result);

  // A rematch is offered to the players of a game that did not end by leaving.
  const bool rematch = own && !lesson && !leftTheGame_ && OpponentId() != kNoPlayer;
  const char* text = lesson ? "Lesson ended!" : GameResultText(game->result);
  const bool show = result != kGameAdjourned && !(result == kWhiteDisconnected) &&
                    !resultBoxOpen_ && text != nullptr && text[0] != '\0';
  if (show) {
    if (services_.updateMenus) services_.updateMenus(true);
    resultBoxOpen_ = true;
    if (services_.openResultBox) services_.openResultBox(text + newRatingText, rematch);
  }
  StopGameEngines(game);
  game->flags |= kClocksStopped;
  SetSideKind(game, true, kRemotePlayer);
  SetSideKind(game, false, kRemotePlayer);
  if (!rematch) {
    if (IsSessionHost() && InGameState() == 2) front_.Command(29);
    if (!IsSpectating()) ReturnToLobby();
  }
  EndSessionVariant(rematch);
  PublishGameEvent(game, kEventGameStateChanged);
  return 1;
}

void CNetMenuInterface::ReportLiveGameStart(GameRecord& game) {
  const CSessionInfo& info = front_.ActiveSession().info;
  const auto unreported = static_cast<std::int32_t>(kSessionLesson | kSessionPrivate);
  if (!front_.IsServiceMode() || !IsSessionHost() || (info.flags & unreported) != 0 ||
      !services_.liveGameStarted)
    return;
  services_.liveGameStarted(PlayerName(&game, 1), PlayerName(&game, 0), game.onlineWord,
                            SessionText(info));
}

void CNetMenuInterface::ReportLiveGameEnd(GameRecord& game, int result) {
  // A lesson's teacher plays no game; a watcher's copy is not his.
  if (!front_.IsServiceMode() || IsSpectating() || (IsLessonSession() && IsSessionHost()) ||
      !services_.liveGameEnded)
    return;
  services_.liveGameEnded(game.onlineWord, result);
}

PlayerInfoRecord CNetMenuInterface::OwnStatistics(const PlayerInfoRecord& fallback) const {
  return services_.userStatistics ? services_.userStatistics() : fallback;
}

bool CNetMenuInterface::StoreOwnResult(const PlayerInfoRecord& fallback, int category, int rating,
                                       int score, bool localWhite, int variantIndex,
                                       PlayerInfoRecord* stored) {
  PlayerInfoRecord record = OwnStatistics(fallback);
  if (!AddGameToStatistics(record, category, rating,
                           score == 1   ? kScoreWin
                           : score == 0 ? kScoreLoss
                                        : kScoreDraw,
                           localWhite, category == kCategoryVariants ? variantIndex : 0))
    return false;
  if (services_.saveUserStatistics) services_.saveUserStatistics(record);
  if (CNetworkConnection* connection = front_.Connection()) {
    connection->ownRecord.entries = record.entries;
    front_.PublishPlayerInfo();
  }
  if (stored != nullptr) *stored = record;
  return true;
}

void CNetMenuInterface::FinishOnlineGame() {
  if (!stored_) return;
  CSessionInfo info;
  ParseSessionText(stored_->sessionText, info);
  const bool localWhite = stored_->host == (info.hostColour != 0);
  const int result = localWhite ? kBlackResigned : kWhiteResigned;
  // A rated game won by the opponent's absence moves the rating as a played
  // one does, against the opponent's rating when the game was kept.
  std::string newRatingText;
  const int category = qv::TimeControlCategory(static_cast<std::uint32_t>(info.flags), info.time1,
                                               static_cast<std::uint32_t>(info.time2));
  if (category >= 0 && category < kRatingEntries && stored_->opponentRating > 0) {
    const CNetworkConnection* connection = front_.Connection();
    const PlayerInfoRecord own =
        OwnStatistics(connection != nullptr ? connection->ownRecord : PlayerInfoRecord{});
    const int ownRating = own.entries[static_cast<std::size_t>(category)].rating;
    const int whiteRating = localWhite ? ownRating : stored_->opponentRating;
    const int blackRating = localWhite ? stored_->opponentRating : ownRating;
    if (StoredGameChangesRating(static_cast<std::uint32_t>(info.flags), whiteRating, blackRating,
                                false)) {
      const int rating =
          OnlineRatingAfterGame(ownRating, stored_->opponentRating,
                                CategoryGamesPlayed(own, category), stored_->opponentGames, 1);
      if (StoreOwnResult(own, category, rating, 1, localWhite, info.gameType))
        newRatingText = FormatPromptText("\nYour new rating is: %d", rating);
    }
  }
  // The history gets the stored game itself, replayed from its moves: the
  // room's board may be another game by now.
  OnlineGameDescription description;
  description.flags = static_cast<std::uint32_t>(info.flags);
  description.minutes = info.time1;
  description.bonus = info.time2;
  const std::string own = services_.userName ? services_.userName() : "player";
  description.whiteName = localWhite ? own : stored_->opponentName;
  description.blackName = localWhite ? stored_->opponentName : own;
  if (GameRecord* game = CreateGameFromDescription(description)) {
    for (const MoveWire& wire : stored_->moves) {
      MoveRecord move;
      move.from = wire.from;
      move.to = wire.to;
      move.flags = wire.flags;
      CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
      if (move.flags == 0xFFFF || AddMove(game, &move) == nullptr) break;
    }
    game->result = result;
    const std::filesystem::path history = HistoryPath();
    if (!history.empty()) SavePgnFile(history.string(), game, 1, -1);
    DestroyGame(game);
  }
  ForgetStoredGame();
  if (!resultBoxOpen_ && GameResultText(result) != nullptr) {
    resultBoxOpen_ = true;
    if (services_.openResultBox)
      services_.openResultBox(GameResultText(result) + newRatingText, false);
  }
  if (cNetworkTask* task = front_.GetTask(kTaskResumeGame)) task->SetDone();
}

}  // namespace qv
