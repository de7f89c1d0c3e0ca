// What the session controller asks of the windows above it: the status box,
// the game's question boxes and result box, chat lines, menu commands, the
// board's orientation, the user's folder and statistics, and the tick count.
// The online subsystem's installer fills the slots; an empty slot does the
// least (nothing, or the neutral answer noted beside it), so the controller
// runs headless in tests. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "app/settings.h"
#include "online/front/net_menu_interface.h"
#include "online/front/session_records.h"
#include "platform/hook_slots.h"

namespace qv {

// The question boxes of a running game, at most one of each open.
enum class GameQuestion : int { kTakeback = 0, kResign = 1, kDraw = 2, kRematch = 3 };
inline constexpr int kGameQuestionCount = 4;

// A chat line as received: the sender's names and id, the text, and whether
// it is an information line; privateTell for a lobby tell to this player.
struct ChatLineEvent {
  std::string name;
  std::string secondName;
  std::uint16_t senderId = 0xFFFF;
  std::string text;
  bool info = false;
  bool privateTell = false;
};

// Which chat window a connection notice of the chat service is for: the
// lobby chat's (the lobby's link), the clan chat's (the user's own link) or
// the private chat with the player the notice names.
enum class ConnectionNoticeWindow : int { kLobby = 0, kClan = 1, kPrivate = 2 };

// The status box's button sets and the answers the boxes give.
enum PromptButtons : int {
  kButtonsOk = 0,
  kButtonsYesNo = 4,
  kButtonsJoinOrResign = 11,
  kButtonsForceWin = 12,
  kButtonsJoinOrChallenge = 13,
  kButtonsNone = 14,
  kButtonsCancel = 15,
};
enum PromptAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

struct NetMenuServices {
  // The status box, opened without blocking; its answer comes back through
  // CNetMenuInterface::OnStatusBoxResult; closing it from the program gives
  // no answer.
  std::function<void(const std::string& text, int buttons)> openStatusBox;
  std::function<void(const std::string& text, int buttons)> updateStatusBox;
  std::function<void()> closeStatusBox;
  // A Yes/No question of the game; the answer comes back through
  // CNetMenuInterface::OnQuestionAnswer. Closing one gives no answer.
  std::function<void(GameQuestion kind, const std::string& text)> openQuestion;
  std::function<void(GameQuestion kind)> closeQuestion;
  // The end-of-game box, with a Rematch button when one is offered; its
  // closing comes back through CNetMenuInterface::OnResultBoxClosed.
  std::function<void(const std::string& text, bool rematchOffered)> openResultBox;
  std::function<void()> closeResultBox;
  // The open end-of-game box once the game's other side is gone: its
  // Rematch and Leave board are greyed (the box stays for its text).
  std::function<void()> disableResultBoxActions;
  // The Tournament info window, closed with the game's dialogs when a game
  // or session begins or ends.
  std::function<void()> closeTournamentInfo;
  // A notice without buttons that closes itself after countdown seconds.
  std::function<void(const std::string& text, int countdown)> showTimedNotice;
  // An information line of the in-game chat window.
  std::function<void(const std::string& text)> showChatLine;
  // A connection notice ("Connection established." and the like) for the
  // one window it is about; nothing is shown when that window is not open.
  std::function<void(ConnectionNoticeWindow window, std::uint16_t playerId,
                     const std::string& text)>
      showConnectionNotice;
  // A received chat line: of the game session (in place of showChatLine
  // when set), and of the lobby channel (lobby lines and private tells).
  std::function<void(const ChatLineEvent& line)> showGameChatLine;
  std::function<void(const ChatLineEvent& line)> showLobbyChatLine;
  // The status bar's lines of the game (the chat line and the board's own
  // line) emptied: what was said of the previous game is not of this one.
  std::function<void()> clearGameLines;
  // The in-game chat's member list is headed for a new game: its students
  // in a lesson (true), its spectators otherwise.
  std::function<void(bool lesson)> setSpectatorLabel;
  // A challenge or lesson invitation into a listed session (its id and the
  // notice's text): the challenge notification, whose click asks
  // CNetMenuInterface::OnChallengeToastResult; empty: nothing is shown.
  std::function<void(std::int32_t session, const std::string& text)> showChallengeToast;
  // A command posted to the main window.
  std::function<void(int command)> postCommand;
  // List and session events 1001-1017 for the rooms' windows.
  std::function<void(int event, std::intptr_t data, std::intptr_t extra,
                     const LobbyListChange& change)>
      listChanged;
  // The player moved to another lobby folder: the lists of the old one go.
  std::function<void()> lobbyChanged;
  // The service confirmed the user's account: 2 a log-in (the user has an
  // account there from now on), 31 a change of its details (a new password
  // among them). The user record is saved.
  std::function<void(int code)> accountConfirmed;
  // Change User's new log-in: the log-in flow with its dialogs, then the
  // session's set-up as the room makes it (empty: the set-up alone).
  std::function<void()> logInAgain;
  // The room's menus at the table (true) or back in the lobby (false).
  std::function<void(bool atTable)> updateMenus;
  // The board: turn it over; whether White is at the bottom (empty: true).
  std::function<void()> flipBoard;
  std::function<bool()> whiteOnBottom;
  // The room board's coach overlays take these settings (a Kriegspiel or
  // shuffled-start game's capture marks as it begins).
  std::function<void(const TeachModeSettings& values)> setCoachOverlay;
  // The user: name (empty: "player"), folder of the user's files (empty:
  // none, nothing is written), the local address text, and the LAN
  // statistics kept in the user's record (read, and written after a game).
  std::function<std::string()> userName;
  // The online service's account of the user (empty: the user name).
  std::function<std::string()> accountName;
  std::function<std::filesystem::path()> userFolder;
  std::function<std::string()> localAddress;
  std::function<PlayerInfoRecord()> userStatistics;
  std::function<void(const PlayerInfoRecord& record)> saveUserStatistics;
  // The online service's stored record of the user, once read and written
  // back at log-in, into the user record's service blocks (what the
  // competition windows' experience checks count).
  std::function<void(const PlayerInfoRecord& record)> saveServiceProfile;
  // Milliseconds of a steady clock (empty: the program's tick count).
  std::function<std::uint32_t()> tickCount;
  // Run at the end of every poll step: the watch over the user's next
  // scheduled tournament game.
  std::function<void()> watchScheduledMatch;
  // The leave question was answered yes and the game left: the pending
  // action of the window that asked it (CNetMenuInterface::SetPendingAction).
  std::function<void(int action)> runPendingAction;
  // The user entered a simultaneous exhibition's session as a player (a
  // host whose session is up, or an opponent who joined): the Simultaneous
  // Game window waits for the start.
  std::function<void()> enterSimulSession;
  // The exhibition's games began: an opponent's waiting window goes (the
  // session stays; the host's window closed with its Start).
  std::function<void()> closeSimulWindow;
  // The answer to the question whether to join the game the challenged
  // player hosts (CNetMenuInterface::AskJoinOrChallenge): join the Online
  // Games page's selected session row, or challenge the player as if he
  // hosted none.
  std::function<void()> joinHostedGame;
  std::function<void(std::uint16_t playerId)> challengeAnyway;
  // Every board of the exhibition this player hosts is over: the host's
  // wins, draws and losses (the web host's simul news is closed with them).
  std::function<void(int wins, int draws, int losses)> simulOver;
  // The exhibition's boards changed (its start, a board switch, a move or a
  // result on a board): the Simultaneous Games list shows them again.
  std::function<void()> simulBoardsChanged;
  // A tournament game of the local player ended (its session's event id,
  // the result code and whether the player had White): reported to the
  // web host, which books it when both players agree.
  std::function<void(std::int32_t tournamentId, int result, bool localWhite)> reportTournamentGame;
  // A ladder game's end, told by each of its players (online service): the
  // web host books it once both reports agree.
  std::function<void(std::int32_t ladderId, const std::string& white, const std::string& black,
                     int result)>
      reportLadderGame;
  // A board of an exhibition the user played ended (online service): its
  // points for the web host, with that board's two players and their
  // ratings; rated says the board's game counts for the player's rating,
  // simul that the host of the exhibition reports it.
  std::function<void(const std::string& white, int whiteRating, const std::string& black,
                     int blackRating, int result, bool rated, bool simul)>
      storeSimulPoints;
  // The web host's record of a live game (online service), each game known
  // by its live-game id: its start with both players' names and the
  // session's text, each move the host made (squares, time used, move
  // flags, the position after it and the move's ply) and its end with the
  // result code.
  std::function<void(const std::string& white, const std::string& black, std::uint32_t liveId,
                     const std::string& sessionText)>
      liveGameStarted;
  std::function<void(std::uint32_t liveId, std::uint8_t fromSq, std::uint8_t toSq,
                     std::uint32_t timeMs, std::uint16_t flags, const std::string& fen, int ply)>
      liveMovePlayed;
  std::function<void(std::uint32_t liveId, int result)> liveGameEnded;
  // The service sent the user's own player record again: his ratings and
  // game counts for the web host's copy (online service).
  std::function<void(const PlayerInfoRecord& own)> sendPlayerUpdate;
};
void VisitSlots(const NetMenuServices& table, const SlotVisit& visit);

}  // namespace qv
