// The online room (11, "onlineroom") and the LAN room (16, "lanroom"): one
// code, told apart by the room entered last. Entering a room builds its
// tool windows (the Competition List, Create game and Get game, and the
// chat and player windows through the community hooks; in the online room
// those stay greyed until the service is connected), its lobby game and its
// session;
// leaving it while connected first asks the user (status prompt 6) and
// finishes the switch when the answer comes (command 40229). Change Lobby
// runs the Lobby List; a folder chosen there is joined once the user
// agrees to leave the current one (status prompt 7). The menus
// follow the session: logged in or out, at a table or in the lobby.
// InstallOnlineRooms gives the room system these rooms and the session
// controller its windows. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

class QWidget;

namespace qv {

struct GameRecord;
struct RoomInfo;

// What the rooms ask of the session controller and the network front. The
// installer fills it; an empty entry does nothing (or answers as noted).
struct OnlineRoomCalls {
  std::function<void(int mode)> setNetworkMode;  // 0 LAN, 2 service
  std::function<int()> connectionState;          // empty: 1
  std::function<int()> pendingCommand;           // empty: 0
  std::function<void()> setUpOnlineSession;
  std::function<void()> disconnect;  // the exit-game task, when connected
  std::function<bool()> gameRunning;
  std::function<bool()> hasActiveOnlineGame;
  std::function<void()> leaveOnlineGame;
  // Ends a running game as the room is left: the local side resigns.
  std::function<void()> endGameOnLeave;
  // True when the prompt has a text to show.
  std::function<bool(int state, int priority)> setStatus;
  std::function<void(bool show)> requestRefresh;
  std::function<void()> resetStatus;
  std::function<bool()> isSpectating;
  // The session's flags (rated, simultaneous, lesson; empty: 0), whether
  // this copy hosts it, and whether a computer personality took a side.
  std::function<std::uint32_t()> sessionFlags;
  std::function<bool()> isSessionHost;
  std::function<bool()> computerPlayedSide;
  std::function<bool()> canLocalPlayerMove;
  // The live game's commands.
  std::function<bool()> requestTakeback;
  std::function<bool()> askResign;
  std::function<bool()> offerDraw;
  std::function<bool()> requestRematch;
  // The room's game: a new lobby board (clocks off), and its end.
  std::function<GameRecord*()> createLobbyGame;
  std::function<void(GameRecord* game)> destroyRoomGame;
  // The community windows (the chat windows and the Player List): made when
  // a room is entered, gone when it is left; toggle shows or hides the one
  // of a menu command and says whether it had one. While these are empty
  // their commands stay greyed.
  std::function<void(QWidget* frame, bool service)> createCommunityWindows;
  std::function<void()> destroyCommunityWindows;
  std::function<bool(int command)> toggleCommunityWindow;
  // Changing the lobby folder of the online service: the folder chosen to
  // join (empty: -1, none), choosing it, the current one (empty: -1), the
  // move itself (network command 19; false when it failed at once) and the
  // Lobby List dialog of the community windows, which answers the chosen
  // folder or -1. Change Lobby stays greyed while the dialog is not there.
  std::function<std::int32_t()> lobbyToJoin;
  std::function<void(std::int32_t id)> setLobbyToJoin;
  std::function<std::int32_t()> currentLobby;
  std::function<bool()> changeLobby;
  // The folder to join for the tournament area (true) or an ordinary folder
  // (false); -1 when there is none. Join Tournament Area stays greyed
  // without it.
  std::function<std::int32_t(bool toArea)> tournamentOrLobbyId;
  std::function<std::int32_t(QWidget* owner)> runLobbyList;
  // Modify User Info (online service, connection state 4): the account's
  // details fetched (network command 30) and the changed ones sent (31),
  // each answering 1 done, 0 failed or 2 pending; a pending one goes on
  // through the session controller (the fetched details run the command
  // again, a confirmed change keeps the account). Between them the account
  // dialog in its modifying form (true when accepted); keepAccount holds
  // the new password and saves the user record. Greyed while one is empty.
  std::function<int()> fetchAccount;
  std::function<bool()> runAccountDialog;
  std::function<int()> sendAccount;
  std::function<void()> keepAccount;
  // Change User: while logged in, the question whether to leave the
  // service for another user (its yes disconnects and logs in again);
  // else the log-in flow with its dialogs and the session's set-up.
  // Greyed while either is empty.
  std::function<void()> askChangeUser;
  std::function<void()> changeUser;
  // Command 40234: the lesson's quiz dialog (the teacher's to write a
  // question, a student's with the question just received).
  std::function<void()> openQuiz;
};
OnlineRoomCalls& TheOnlineRoomCalls();

// The room's callbacks.
void EnterOnlineRoom(RoomInfo* room);
int LeaveOnlineRoom(RoomInfo* room, int target);
int DestroyOnlineRoom(RoomInfo* room, bool keepMenu);
int OnlineRoomCommand(QWidget* window, int command, std::intptr_t argument);
void OnlineRoomPopup(QWidget* window, int flags, std::intptr_t argument);

// 11 or 16: the online room entered last (16 before any).
int OnlineRoomId();
bool OnlineServiceMode();
// The room to switch to once the user confirmed leaving the session; -1 none.
int PendingRoom();
// The user said yes to leaving the session (status prompt 6), whose
// controller has already left the game: the connection ends, the menus go to
// the logged-out state and, when a room switch waited for the answer, it goes
// on (command 40229).
void ConfirmLeavingSession();

// The menu and window states.
void UpdateOnlineMenus(bool gameOver);
void ReturnToLobby(bool disableGameCommands);
void SetLoggedInMenus();
void SetLoggedOutMenus();
bool InLobbyMode();

// The rooms to the room system and their bindings to LAN play; called by
// InstallOnline (install_online.h) once it has made the front and controller.
void InstallOnlineRooms();

}  // namespace qv
