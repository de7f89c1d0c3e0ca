// What the mini-game rules ask of the mini-games room above them: the board
// view, the main-thread poster, sounds, the info panel, the tutorial window and
// reader, the result dialogs and the "Create Mini Game" choices. The room fills
// these slots in its own Install call; an empty slot does nothing (or gives the
// neutral answer noted beside it), so the rules run headless in tests.
// Message boxes and the status line go through the game layer's Services().
#pragma once

#include <functional>
#include <string>

#include "chess/board.h"
#include "minigames/mini_game_board.h"
#include "minigames/mini_game_tutorial.h"
#include "platform/hook_slots.h"

namespace qv {

struct GameRecord;

// Outcomes a result dialog is opened for.
constexpr int kMiniGameDefeat = 0;
constexpr int kMiniGameVictory = 2;

struct MiniGameRoomServices {
  // The room's board view; empty or null: none.
  std::function<MiniGameBoard*()> BoardView;
  // Runs a task on the main thread, later, in posting order. Empty: runs it at
  // once on the calling thread (what tests want).
  std::function<void(std::function<void()> task)> PostToMainThread;
  // Plays a sound file of the program's sounds folder once at a volume 0..1;
  // the rules call it only while the mini-game sounds are on.
  std::function<void(const std::string& file, double volume)> PlaySound;
  // The info panel: the level, a row 1..3 (label and value), values hidden,
  // the current game's name.
  std::function<void(int level)> ShowMiniGameLevel;
  std::function<void(int row, const std::string& label, const std::string& value)>
      SetMiniGameInfoRow;
  std::function<void()> HideMiniGameInfo;
  std::function<void()> ShowMiniGameName;
  // The tutorial window's text box.
  std::function<void(const std::string& text)> SetTutorialText;
  // The tutorial reader: load tutorial `number` of a game type; apply the
  // record's current stage to the board and view; step to the next stage and
  // apply it. Empty: an empty record, nothing applied.
  std::function<MiniGameTutorial(int number, int type)> LoadTutorial;
  std::function<void(MiniGameTutorial& tutorial, Board88& board)> ApplyStage;
  std::function<void(MiniGameTutorial& tutorial, Board88& board)> NextStage;
  // Opens a game type's result dialog (kMiniGameDefeat or kMiniGameVictory).
  std::function<void(int type, int outcome)> OpenResultDialog;
  // Shows the "Create Mini Game" window again.
  std::function<void()> ShowCreateDialog;
  // The "Create Mini Game" dialog's piece kind and start square; false while
  // the dialog or its settings do not exist. Empty: false.
  std::function<bool(int& pieceKind, int& startSquare)> MiniGameChoices;
  // The game of the mini-games room; empty: the current game.
  std::function<GameRecord*()> RoomGame;
};
void VisitSlots(const MiniGameRoomServices& table, const SlotVisit& visit);

MiniGameRoomServices& TheMiniGameRoomServices();

}  // namespace qv
