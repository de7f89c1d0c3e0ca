// What the game layer asks of the layers above it (windows, sounds, the
// status area, the online, tournament, lesson, drill and mini-game code) and
// the user settings it reads. Each entry carries the name of the service it
// stands for; the owning layer installs its function at start-up. An entry
// left empty does the least: nothing, or the neutral answer noted beside it.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/message_box_ids.h"
#include "app/window_slot_ids.h"
#include "chess/board.h"
#include "game/personality.h"
#include "platform/hook_slots.h"

namespace qv {

struct GameRecord;

constexpr int kDrawEventSound = 7;

// Settings and board options the game layer reads.
// (The user's settings themselves are read from the application state.)
struct GamePlayOptions {
  // Board options of the current room's board view.
  bool timestampAnnotation = false;
  bool announceCheck = false;
  bool announceOpenings = false;
  bool hasBoardView = true;
  int currentRoom = 1;
};

struct GameServices {
  // GUI framework and media.
  std::function<int(const std::string& text, unsigned flags)> ShowMessageBox;  // empty: kIdOk
  std::function<void(const std::string& text, unsigned flags, int countdown)>
      ShowModelessMessageBoxTimed;
  std::function<void()> CloseModelessMessageBox;
  std::function<void(int event)> PlayEventSound;
  std::function<void()> StopVoice;
  std::function<bool()> ActiveVoice;  // empty: no voice playing
  std::function<void(const MoveRecord& move, const Board88& before, int colour, bool allowSounds)>
      AnnounceMove;
  // Status area (lines 0..2).
  std::function<void(int line, const std::string& text)> ShowStatusText;
  std::function<void(int line)> ClearStatusText;
  // Memo Board check boxes "Auto Update" and "Auto Switch"; empty: both clear.
  std::function<bool()> MemoBoardAutoUpdate;
  std::function<bool()> MemoBoardAutoSwitch;
  // Board view around a pause: its highlights and arrows are saved and the
  // view emptied, then given the game's position and its saved marks back.
  std::function<void()> BoardViewSuspend;
  std::function<void(GameRecord* game)> BoardViewResume;
  // Board view: an open promotion chooser is closed as if confirmed (a flag
  // fall answers it first); true when one was open. Empty: none is open.
  std::function<bool()> ClosePromotionDialog;
  // Main loop: SetActivityLevel(-1) stops the frame tasks, (-2) restores them.
  std::function<void(int level)> SetActivityLevel;
  // Board view: no animated 3D figures are moving (sounds allowed); empty: true.
  std::function<bool()> BoardViewIdle;
  // Analysis sandbox and mini-games: their move handlers.
  std::function<int(const MoveRecord& move, GameRecord* game)> SandboxHandleMove;
  std::function<bool()> MiniGameRunning;  // empty: false
  std::function<int(GameRecord* game, const MoveRecord& move)> MiniGameHandleMove;
  std::function<void(Board88& board, int arg)> MiniGameStartPosition;
  // The clock update's step of a running mini-game (ends its levels).
  std::function<void()> MiniGameTimerStep;
  // Opening-book slots, through which a personality's book is loaded.
  OpeningBookCalls OpeningBooks;
  // Book slots and the annotator's position commentary.
  std::function<bool(int slot)> SelectBookSlot;
  std::function<int()> CurrentBookSlot;
  std::function<std::string(const Board88& board, int side, const std::vector<MoveRecord>& moves,
                            int ply)>
      PositionCommentary;
  // Reference book: the opening name of the played line, empty when none.
  std::function<std::string(const MoveRecord* moves, int ply)> OpeningTextOfLine;
  // The book of a slot (0 the reference book, 4 the mentor's), for the moves
  // from the initial position. PickBookMoveEx: every reply it holds, each with
  // its weight class 0..3 in the move's tag (false and none when the replies
  // weigh nothing; zeroAsOne counts class 0 as weight 1). BookLookupLine: the
  // line, or a transposition of it, is in the book. Empty: no book.
  std::function<bool(int slot, const MoveRecord* moves, int count, bool zeroAsOne,
                     std::vector<MoveRecord>& out)>
      PickBookMoveEx;
  std::function<bool(int slot, const MoveRecord* moves, int count)> BookLookupLine;
  // Analysis sandbox: keep and put back its sides around a take-back.
  std::function<void()> SandboxSaveSides;
  std::function<void()> SandboxRestoreSides;
  // Annotation window (slot 15) shown; empty: false.
  std::function<bool()> AnnotationWindowShown;
  // Online session.
  std::function<bool()> IsSimulHost;    // this computer hosts a simultaneous exhibition
  std::function<bool()> IsSessionHost;  // this computer hosts the online game
  std::function<bool(GameRecord* game)> CanLocalPlayerMove;  // empty: true
  std::function<int(const MoveRecord& move)> SendLocalMove;
  std::function<void(int code, int flag, GameRecord* game)> OnlineGameOver;
  // Tournaments and simultaneous games.
  std::function<void(GameRecord* game)> TournamentGameEnd;
  std::function<bool()> IsTournamentGameRunning;  // empty: false
  // Victories, draws and defeats of the finished boards, and the board count.
  std::function<void(int& victories, int& draws, int& defeats, int& boards)> SimulBoardCounts;
  std::function<void(GameRecord* game)> NextSimulBoard;
  // A legal engine move of a simul board: the simul plays it on the shown
  // board, holds it for a hidden one, or drops it when that board's engines
  // should not be running. Empty: simul games take engine moves as any game.
  std::function<void(GameRecord* game, const MoveRecord& move)> SimulEngineMove;
  // Drills and lessons.
  std::function<void()> CancelEndgameDrill;
  std::function<bool()> CasualTutorialPanelShown;  // empty: false
  std::function<void(GameRecord* game, const std::string& resultText)> CasualGameOnGameEnd;
  // Correspondence window: enable its "Submit Move" button and menu item.
  std::function<void(GameRecord* game)> UpdateCorrespondenceSubmit;
  // The program-wide thread timer of 250 ms: set returns the timer's id (0 on
  // failure), kill stops it. Empty: the timer is only recorded; the owner of
  // the message loop calls EndOfGameTimerProc.
  std::function<std::uintptr_t(unsigned ms, void (*proc)())> SetThreadTimer;
  std::function<void(std::uintptr_t id)> KillThreadTimer;
  // The line written to the debugger output when a game between two named
  // players is created.
  std::function<void(const std::string& line)> DebugOutput;
};
void VisitSlots(const GameServices& table, const SlotVisit& visit);

GameServices& Services();
GamePlayOptions& PlayOptions();

// Window-table slots the game layer addresses directly.
constexpr std::uint32_t kMemoBoardGameDestroyed = 0x8118;
// A command sent to a tool window as its buttons send it (wParam the command):
// the Memo Board's switch (5529) and update (5530) buttons, and the Visual
// Thinking window's "a new line may be there" (1).
constexpr std::uint32_t kToolWindowCommand = 0x0111;
constexpr std::uintptr_t kMemoSwitchCommand = 5529;
constexpr std::uintptr_t kMemoUpdateCommand = 5530;
constexpr std::uintptr_t kNewThinkingLineCommand = 1;

}  // namespace qv
