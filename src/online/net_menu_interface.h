// The session controller: the program's side of every LAN (and later online
// service) session. The network front reports to it through the observer
// interface (`INetMenuInterface`); the rooms, the game code and the windows
// ask it about the session and start the game's commands through it.
//
// It owns the status prompt (one pending prompt, shown in a box that never
// blocks: the box's answer comes back through `OnStatusBoxResult`), the
// receiving object of each chess message type, the list of the game's moves
// and events (sent to late spectators and kept for a resume), the stored game
// of an interrupted session, and the state of the game's question flows.
//
// The host is the authority of a game: a client asks, the host decides and
// sends the result to every member, itself included, and every member
// applies it only when it arrives. Received moves and commands are held to
// the strict rules of the front's decoders (length, then sender, then
// content) before anything is done: a move only from the player whose colour
// is to move, carrying the next ply; a command only from its senders. The
// host also watches the client's clock: a client that stays silent past its
// time, with an allowance for the link's lag measured from the frames'
// stamps, loses on time by the host's own clock.
//
// `OnlineTick` is the room's 100 ms poll step (timer 13), run after the
// front's `Update`. Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chess/board.h"
#include "online/front/chess_message_rules.h"
#include "online/front/net_menu_interface.h"
#include "online/front/session_records.h"
#include "online/lesson_messages.h"
#include "online/net_menu_services.h"
#include "online/resumable_game.h"
#include "online/simul_exhibition.h"
#include "online/status_prompt.h"

namespace qv {

struct GameRecord;
class CNetworkInterface;
class CMoveMessage;
class CChessGameMessage;
class CInGameChatMessage;
class CLobbyChatMessage;
class CResumeGameMessage;
class CResumeGameInfoMessage;
class CChallengeMessage;
class CClanInviteMessage;
struct LobbyMessageHooks;

inline constexpr int kOnlineRoomId = 11;
inline constexpr int kLanRoomId = 16;
inline constexpr const char* kOnlineHistoryFile = "onlineHistory.pgn";
// The host's allowance for a silent client's clock beyond its time, before
// the lag the frames' stamps show is added; and that lag's ceiling.
inline constexpr std::uint32_t kFlagAllowanceMs = 1500;
inline constexpr std::uint32_t kMaxLagAllowanceMs = 5000;
// Offering a draw again takes this many own moves.
inline constexpr int kDrawOfferMoves = 3;

// Events recorded beside the moves of the game (flags of a record whose
// squares are 0); kEventBlack marks Black's.
enum SpectatorEvent : std::uint16_t {
  kEventDrawAgreed = 0x0800,
  kEventResigned = 0x2000,
  kEventLostOnTime = 0x4000,
  kEventBlack = 0x8000,
};

class CNetMenuInterface final : public INetMenuInterface {
 public:
  // room: the room whose game the sessions play (16 LAN, 11 online).
  explicit CNetMenuInterface(CNetworkInterface& front, NetMenuServices services = {},
                             int room = kLanRoomId);
  CNetMenuInterface(const CNetMenuInterface&) = delete;
  CNetMenuInterface& operator=(const CNetMenuInterface&) = delete;
  ~CNetMenuInterface() override;

  // A line the user typed: to every member of the session (it comes back to
  // the sender like everybody's), and to the whole lobby.
  void SendGameChatLine(const std::string& text);
  void SendLobbyChatLine(const std::string& text);
  // A private line to one player of the lobby (kind 1 a line, 2 an
  // information line such as an automatic answer or the typing marker).
  void SendPrivateChatLine(std::uint16_t playerId, std::uint8_t kind, const std::string& text);
  CNetworkInterface& Front() { return front_; }
  NetMenuServices& Hooks() { return services_; }
  int Room() const { return room_; }
  // The LAN room and the online room share one controller: the room entered
  // last owns the sessions' games.
  void SetRoom(int room) { room_ = room; }

  // --- the observer's slots ---
  bool SetStatus(int code, int priority) override;
  void ServiceErrorText(int code, const char* text, int flag) override;
  void ResetStatus() override;
  void RequestRefresh(bool show) override;
  void OnTaskCompleted() override;
  void CloseDialogs(bool alsoResultBox) override;
  int TimeControlCategory(int timeFlags, int minutes, int bonusOrMoves) override;
  void OnPlayersChanged(int event, std::intptr_t data, std::intptr_t extra,
                        const LobbyListChange& change) override;
  void SendStateToSpectator(bool started, std::uint16_t playerId) override;
  void ToggleLadderColour() override;
  // The session's game begins (the front: (0, 1)); first nonzero swaps the
  // colours (a rematch), second forces the rating-gap check.
  void BeginGame(int first, int second) override;
  void OnConnectionEvent(int code, std::uint16_t playerId, const char* text) override;
  void CopyProfileToUser() override;
  bool StatusWindowOpen() override;
  void PostStartOnlineGame() override;
  void SendChallenge(std::uint16_t playerId) override;
  void ShowInvitation(const CSessionInfo& info, std::uint16_t playerId) override;
  void EnableSimulWindow() override;
  bool SelectSessionRow(const CSessionInfo& info, bool spectator) override;
  void SetUpSession() override;
  void UploadPlayerStats() override;
  bool IsRefreshPending() override;
  std::uint8_t OnlineFlag() override;
  // The wait for a resumed game's room ran out.
  void OnGameFinished() override;
  void SendResumeGame(std::uint16_t playerId, int flags) override;
  void StoredNames(char* name, int size, char* second, int secondSize) override;
  void LoginAndSetUp() override;
  void SearchUser(const char* name) override;
  const char* LanguageCode() override;

  // --- the poll step ---
  void OnlineTick();
  void SetTickSkip(int ticks) { skipTicks_ = ticks; }

  // The player the user chose in the Player List to challenge into the game
  // he is about to create (kNoPlayer: none); the challenge going out, the
  // Create game window closing and the log-out forget him.
  void SetChallengeTarget(std::uint16_t playerId) { challengeTarget_ = playerId; }
  std::uint16_t ChallengeTarget() const { return challengeTarget_; }
  // The Player List's challenge found the player hosting a game of the
  // Online Games page (its host name, flags and time values): the prompt
  // asks whether to join that game or to send the challenge anyway. Once
  // the box is closed, OK joins through the joinHostedGame service and any
  // other answer challenges the player through challengeAnyway. A prompt
  // that outranks it keeps it waiting; a newer one replaces its player.
  void AskJoinOrChallenge(std::uint16_t playerId, const std::string& hostName, std::uint32_t flags,
                          int minutes, int bonus);
  // The player the pending join-or-challenge question is about (kNoPlayer:
  // none).
  std::uint16_t HostingPlayer() const { return hostingPlayer_; }
  // A question of the tournament watch (messages 128-131 and 185) with its
  // text: Yes and No. A yes to 128-130 or 185 enters the tournament area
  // (command Join Tournament Area posted); a yes to 131 joins the board in
  // the area (Create Game, which joins the scheduled game there) and enters
  // the area outside it. False when the prompt is switched off.
  bool AskTournamentQuestion(int code, const std::string& text, int priority);
  // A notice of the tournament watch (messages 137-140: the minutes left to
  // wait, the game won or lost by an absence, the own wait over) with its
  // text and an OK button, in the status prompt like every online message:
  // it waits behind a weightier prompt, and 137 replaces a pending prompt
  // of any priority (and its own earlier count in an open box). False when
  // the prompt is switched off.
  bool ShowTournamentNotice(int code, const std::string& text, int priority);
  // Change User's question (message 183, Yes and No): a yes leaves the
  // game and starts the change-user task, which logs in again once the
  // connection has gone (the room disconnects on the same answer).
  void AskChangeUser();
  // The code of the pending online message (kStatusMessage), 0 when the
  // prompt holds a session state or nothing.
  int PendingMessageCode() const;

  // --- the status prompt ---
  bool ShowOnlineMessage(int code, int priority);
  void OnStatusBoxResult(int button);
  int Status() const;
  const std::string& MessageText() const { return messageText_; }
  int ButtonSet() const { return buttonSet_; }
  bool BoxShown() const { return boxShown_; }
  int Countdown() const { return countdown_; }
  // What a yes to the leave question (status 3) does once the game is left:
  // the window's action that asked it, carried out again; -1 none. Any
  // answer forgets it.
  void SetPendingAction(int action) { pendingAction_ = action; }
  int PendingAction() const { return pendingAction_; }
  void AnswerLeaveQuestion(bool yes);

  // --- the session's roles ---
  bool IsSessionHost() const;
  bool IsSpectating() const;
  // The local player has White (the host when the host plays White).
  bool LocalPlaysWhite() const;
  bool IsSimulSession() const;
  // --- a simultaneous exhibition's boards (net_menu_simul.cpp) ---
  // The running exhibition's boards, null outside one.
  SimulExhibition* Simul() { return simul_.get(); }
  // The board the room shows (the host's: the board it plays); 0xFFFF none.
  std::uint16_t CurrentSimulBoardId() const;
  // Shows another board (kNextSimulBoard: the next unfinished one); the
  // host tells every member. False when refused.
  bool SwitchSimulBoard(std::uint16_t boardId);
  // The host's rotation timer while the computer plays for it.
  void ArmSimulTimer();
  void DisarmSimulTimer();
  // A player's way into a simultaneous exhibition's session is complete.
  void EnterSimulSession();
  bool IsLessonSession() const;
  bool IsRatedSession() const;
  // The other player's session id: the host's opponent, or the host.
  std::uint16_t OpponentId() const;
  // In-game state of the front: 0 none, 1 waiting, 2 running.
  int InGameState() const;

  // --- game start, leaving and resume ---
  bool HasActiveOnlineGame() const;
  // The question the leave and disconnect prompts ask about the session the
  // local player is in: the game played, watched or created, the lesson or
  // the simultaneous exhibition; a single blank outside a described session.
  std::string SessionSummaryText();
  bool CanLocalPlayerMove(const GameRecord* game) const;
  void LeaveOnlineGame();
  bool PrepareResume(bool hostFlag);
  void ResumeStoredGame();
  // Replays the resume list on the current game (each move checked); true
  // when every move was played.
  bool RestoreResumedMoves();
  void ClearResumeState();
  bool IsResumePending() const { return resumeMoveCount_ != 0; }
  std::int32_t StoredSessionInfo() const;
  // The stored game of an interrupted session (kept in the user's folder
  // until it is resumed or scored), none when there is none.
  const std::optional<StoredResumableGame>& StoredGame() const { return stored_; }
  // Reads the stored game back from the user's folder (a restart).
  bool LoadStoredGame();

  // --- moves and game commands ---
  // The move just made at this computer; 0, or -1 when nothing was sent.
  int SendLocalMove(const MoveRecord& move);
  // The local side's clock ran out; 0, or -1 outside a running game.
  int SendTimeOutCheck();
  // The room's commands in a live game; false when refused.
  bool RequestTakeback();
  bool AskResign();
  bool OfferDraw();
  bool RequestRematch();
  // A question box was answered (kAnswerYes / kAnswerNo).
  void OnQuestionAnswer(GameQuestion kind, int button);
  bool QuestionOpen(GameQuestion kind) const {
    return questionOpen_[static_cast<std::size_t>(kind)];
  }
  // What the lobby's challenge and clan invitation receivers ask of the
  // program; the clan list fills its own slots (the own clan, the listed
  // clans and their managers, the offer). Registered with the lobby's other
  // receivers once the user has logged in.
  LobbyMessageHooks& ClanInvitationHooks() { return *lobbyHooks_; }
  // What the receivers know of a frame's sender, for the decoders.
  MessageSenderContext SenderContext(std::uint16_t senderId) const;
  // A checked move of the game arrived (stamp: the sender's session clock).
  void OnMoveReceived(const MoveWire& move, std::uint16_t senderId, std::uint32_t stamp);
  // A checked game command arrived.
  void OnGameCommand(const GameCommand& command, std::uint16_t senderId);
  // The resume messages: the lobby's text, and the other side's moves.
  void OnResumeText(const std::string& text, std::uint16_t senderId);
  // The challenge notification of that session was clicked: join it when it
  // is still listed and can be reached (true: every notification goes),
  // else say why.
  bool OnChallengeToastResult(std::int32_t session);
  // Clan invitations received and waiting to be offered.
  int QueuedClanInvitations() const;
  // The opponent's stored moves of the resumed game. They may arrive before
  // this side's own start of that game (the two starts are not ordered with
  // the other side's frames): then they are kept until it begins.
  void OnResumeMoves(const std::vector<MoveWire>& moves, std::uint16_t senderId);
  // The moves and events of the running game, in order.
  const std::vector<MoveWire>& SpectatorMoves() const { return spectatorMoves_; }
  // Frames refused by the decoders since the controller was made.
  int RefusedFrames() const { return refusedFrames_; }
  void CountRefusedFrame() { ++refusedFrames_; }

  // --- game end ---
  // 1 when the end was processed, 0 without a game, a session or a result
  // pending (the end is processed once per game).
  int OnlineGameOver(int result, bool closeDialogs, GameRecord* game);
  // Scores a stored game that will not be resumed, when this side may claim it.
  void FinishOnlineGame();
  // The user's statistics (the given record when the program keeps none).
  PlayerInfoRecord OwnStatistics(const PlayerInfoRecord& fallback) const;
  // Adds a rated game's result to the user's statistics, saves and
  // publishes them (also into *stored); false when the result cannot be
  // counted.
  bool StoreOwnResult(const PlayerInfoRecord& fallback, int category, int rating, int score,
                      bool localWhite, int variantIndex, PlayerInfoRecord* stored = nullptr);
  // The result box went; a new rating the service sent meanwhile shows now.
  void OnResultBoxClosed();
  // The program is going and its windows are gone with the main window: no
  // box is shown or waited for any more (a prompt nobody can answer would
  // hold the exit), and the exit-game task that closing the program started
  // runs to its end (CNetworkInterface::FinishExitGame). False when it gave
  // up.
  bool FinishExit();
  // The other side of the game is gone: an open end-of-game box offers
  // neither a rematch nor leaving a board that is left already.
  void DisableResultBoxActions();
  bool ResultBoxOpen() const { return resultBoxOpen_; }
  bool ResultPending() const { return resultPending_; }
  // The online history file of the current user, empty without a user folder.
  std::filesystem::path HistoryPath() const;

  // --- session set-up and game creation ---
  void SetUpOnlineSession();
  void LogInToService();
  // The room's new game: the idle lobby board (lobby form, or no game
  // running), else the session's game. Null when none can be made.
  GameRecord* CreateOnlineGame(bool lobbyForm);
  bool StartOnlineGame();
  void DestroyRoomGame(GameRecord* game);

  // --- spectators, lessons and the quiz (net_menu_lesson.cpp) ---
  // A spectator or student joins: the state and teaching receivers listen
  // until the host's first state or steps arrive.
  void RegisterSpectatorReceivers();
  bool JoinPending() const { return joinPending_; }
  void OnSpectatorState(const SpectatorState& state);
  void OnSwitchToAI(const SwitchToAI& side);
  // The question the last quiz message carried, and where the open quiz
  // dialog takes the students' answers (none: answers are dropped).
  const std::array<std::uint8_t, kQuizSize>& LastQuiz() const { return lastQuiz_; }
  void SetQuizAnswerSink(std::function<void(std::uint16_t id, std::int32_t answer)> sink) {
    quizAnswerSink_ = std::move(sink);
  }
  // The personality that plays a side (0 White, 1 Black); empty: a person.
  const std::string& ComputerSideName(int side) const {
    return computerSide_[static_cast<std::size_t>(side & 1)];
  }
  LessonMessageHooks& LessonHooks() { return lessonHooks_; }
  // A lesson can be saved: its text was handed over, or a lesson's game runs.
  bool HasLessonBoard() const;

 private:
  void SetUpLessonReceivers();
  void DropLessonReceivers();
  // A game begins: the teaching steps and the lesson text start over.
  void BeginLessonRecords();
  bool SetStatusText(int state);
  // The text and buttons of a web feature's message; false for one without
  // a text of its own here.
  bool SetMessageText(int code);
  bool RaiseTournamentPrompt(int code, const std::string& text, int priority, int buttons);
  void AnswerJoinOrChallenge(std::uint16_t playerId, int button);
  void ApplyConnectionLost(int state);
  void SendCommand(std::int32_t command, std::uint8_t colour, std::uint16_t id,
                   std::uint16_t target);
  void SendToAll(std::int32_t command, std::uint8_t colour, std::uint16_t id = 0xFFFF);
  void SendToHost(std::int32_t command, std::uint8_t colour, std::uint16_t id = 0xFFFF);
  void SendToOpponent(std::int32_t command, std::uint8_t colour, std::uint16_t id = 0xFFFF);
  void SendChat(const std::string& text);
  void OpenQuestion(GameQuestion kind, const std::string& text);
  void CloseQuestion(GameQuestion kind);
  void RecordSpectatorMove(const MoveWire& record);
  void RecordSpectatorEvent(std::uint16_t flags, std::uint16_t id);
  void RemoveSpectatorRecord(std::uint16_t id);
  void CheckOpponentClock();
  std::uint32_t LagAllowance() const;
  std::uint32_t Now() const;
  void SaveStoredGame();
  void ForgetStoredGame();
  // The running game, kept in the user's folder after each move, so that a
  // copy killed or started again can ask it back.
  void KeepRunningGame();
  std::optional<StoredResumableGame> RunningGameRecord(bool hostFlag) const;
  void ReturnToLobby();
  void BeginRematch();
  std::uint16_t OwnSessionId() const;
  int ExpectedPly() const;
  // The exhibition's boards, one game per opponent; the game shown first
  // (the opponent's own board), null without any board.
  GameRecord* CreateSimulBoards();
  SimulHooks SimulBoardHooks();
  // The exhibition ends; the room keeps the game it shows.
  void EndSimulBoards();
  // A result for a board of the exhibition (commands 0, 2 and 3).
  void OnSimulBoardResult(std::uint16_t boardId, int result, std::uint16_t eventFlags);
  // The game commands that name a board of the exhibition; true when handled.
  bool OnSimulCommand(const GameCommand& command, std::uint16_t senderId);
  // The board a command of the host is about: the board it shows in an
  // exhibition, else none (0xFFFF).
  std::uint16_t HostBoardId() const;
  // The name of the player seated at a board ("" when that player left).
  std::string SimulSeatName(std::uint16_t boardId) const;
  // The host's table of the boards (opponent, rating in the session's
  // category, present) in board order.
  void BuildSimulPlayerTable();
  // The host's state of every board for a spectator who joins; a spectator's
  // replay of it on its own boards.
  SpectatorState SimulSpectatorState();
  void ReplaySimulState(const SpectatorState& state);
  // The host's watch over every board's clock (each tick of the game).
  void CheckSimulClocks();
  bool OfferSimulDraw();
  // A board's game ended on this copy (FinishGame): true when it was a
  // board of the exhibition, which then goes on with the other boards.
  bool OnSimulGameOver(int result, GameRecord* game);
  // A finished board's game is stored and shown as finished.
  void CloseSimulBoardGame(GameRecord* game);
  // A finished board's points for the web host (online service, the
  // board's own players only).
  void ReportSimulPoints(GameRecord& game);
  // The web host's live-game reports of a game (online service): its start,
  // sent by the session's host for a session neither a lesson nor private,
  // and its end, sent by each player (not a watcher or a lesson's teacher).
  void ReportLiveGameStart(GameRecord& game);
  void ReportLiveGameEnd(GameRecord& game, int result);
  // A draw offer's answer, by the user or by the computer: on a board of an
  // exhibition (the host names it to all, a player tells the host), or in
  // any other game.
  void AnswerSimulDraw(bool yes, std::uint16_t boardId);
  void SendDrawAnswer(bool yes);
  // A draw offer to a side the computer plays (the player left and a
  // personality took the side over) is answered at once, as that side's
  // engine judges the position; false when a person is to answer.
  bool ComputerAnswersDraw(GameRecord* game, bool answererWhite, std::uint16_t boardId);

  CNetworkInterface& front_;
  NetMenuServices services_;
  int room_;
  // The service's new rating, held while the result box is up.
  std::string ratingNotice_;

  // The status prompt.
  StatusPromptQueue queue_;
  std::string messageText_;
  std::string serviceError_;
  int lastServiceError_ = -1000;
  int buttonSet_ = kButtonsNone;
  bool boxShown_ = false;
  // The queue's serial of the prompt the box shows (set when it opens or
  // takes a new text).
  std::uint32_t shownSerial_ = 0;
  int redraw_ = 0;
  int skipTicks_ = 0;
  std::uint16_t challengeTarget_ = kNoPlayer;
  std::uint32_t countdownStamp_ = 0;
  int countdown_ = 0;
  int pendingAction_ = -1;
  // The join-or-challenge question: its player and text.
  std::uint16_t hostingPlayer_ = kNoPlayer;
  std::string hostingText_;
  // The tournament watch's prompts by message code, until answered: the
  // text and the buttons (Yes/No for a question, OK for a notice).
  struct TournamentPrompt {
    std::string text;
    int buttons = 0;
  };
  std::map<int, TournamentPrompt> tournamentPrompts_;

  // What the lobby's challenge and clan invitation receivers ask.
  LobbyMessageHooks LobbyHooks();

  // The receivers.
  std::unique_ptr<CMoveMessage> moveWhite_;
  std::unique_ptr<CMoveMessage> moveBlack_;
  std::unique_ptr<CChessGameMessage> gameCommand_;
  std::unique_ptr<CInGameChatMessage> inGameChat_;
  std::unique_ptr<CLobbyChatMessage> lobbyChat_;
  std::unique_ptr<CResumeGameMessage> resumeGame_;
  std::unique_ptr<CResumeGameInfoMessage> resumeInfo_;
  // The lobby's challenge and clan invitation receivers and what they ask
  // of this controller (the hooks outlive both).
  std::unique_ptr<LobbyMessageHooks> lobbyHooks_;
  std::unique_ptr<CChallengeMessage> challenge_;
  std::unique_ptr<CClanInviteMessage> clanInvite_;
  LessonMessageHooks lessonHooks_;
  std::unique_ptr<CSpectatorInfoMessage> spectatorInfo_;
  std::unique_ptr<CTeachMoveMessage> teachMove_;
  std::unique_ptr<CQuizMessage> quiz_;
  std::unique_ptr<CQuizAnswerMessage> quizAnswer_;
  std::unique_ptr<CSwitchToAIMessage> switchToAI_;
  bool joinPending_ = false;
  std::array<std::uint8_t, kQuizSize> lastQuiz_{};
  std::function<void(std::uint16_t id, std::int32_t answer)> quizAnswerSink_;
  std::array<std::string, 2> computerSide_;

  // The game's moves and events, and the resume.
  std::vector<MoveWire> spectatorMoves_;
  std::vector<MoveWire> resumeMoves_;
  int resumeMoveCount_ = 0;
  bool hostFlag_ = false;
  std::optional<StoredResumableGame> stored_;
  int resumeWaitSeconds_ = 300;
  bool waitAccepted_ = false;
  bool resumeRequested_ = false;
  bool resumeVerified_ = false;
  bool resumeStarted_ = false;    // the session is being made again or joined
  bool resumeGameBegun_ = false;  // this side's resumed game has begun
  // The opponent's moves that came before this side's resumed game began,
  // with their sender.
  std::optional<std::vector<MoveWire>> earlyResumeMoves_;
  std::uint16_t earlyResumeSender_ = 0;
  ResumeChunkAssembler resumeChunks_;
  // The session as it was when the running game began: both sides keep the
  // same text, by which a resume request is matched.
  std::string runningSessionText_;
  CSessionInfo resumeSession_;

  // The game's flows.
  std::array<bool, kGameQuestionCount> questionOpen_{};
  bool takebackRequested_ = false;
  bool takebackGranted_ = false;
  bool rematchRequested_ = false;
  std::uint8_t takebackColour_ = 0;
  int drawOfferCountdown_ = 0;
  bool resultPending_ = false;
  bool leftTheGame_ = false;
  // Set once the program is going (FinishExit); never cleared.
  bool exiting_ = false;
  bool resultBoxOpen_ = false;
  bool timeOutSent_ = false;
  std::uint32_t lastLagMs_ = 0;
  int refusedFrames_ = 0;
  // The running simultaneous exhibition's boards.
  std::unique_ptr<SimulExhibition> simul_;
  // The exhibition's boards as a spectator is told of them: built on the
  // host when the boards are made, received by a spectator who joins.
  std::vector<SimulRowWire> simulRows_;
};

// The program's controller; null until the online subsystem is installed.
CNetMenuInterface* TheNetMenu();
void SetTheNetMenu(CNetMenuInterface* controller);

}  // namespace qv
