// Room 7, the puzzle room: endless random tactic puzzles. Each puzzle is a
// position built at random by the puzzle builder for the chosen type, played
// as a game of two local players whose start board is that position; the user
// plays White's move on the board and the Puzzle Info panel says whether it
// was the answer. A right answer locks the board until the next puzzle; a
// wrong one is put back and the puzzle stays open. Main thread only: a
// puzzle is built at once (the slowest kind takes tens of milliseconds).
#pragma once

#include <array>
#include <cstdint>

#include "app/command_ids.h"
#include "app/menu_ids.h"

class QWidget;

namespace qv {

class BoardView;
struct Board88;
struct GameRecord;

// The room's puzzle types: a new type for each attempt (-1) or one of eight.
inline constexpr int kRandomPuzzleType = -1;

// A puzzle type of the room: the builder kind it makes, its menu command,
// its panel button and the task text the panel shows for it.
struct PuzzleTypeRow {
  int type;
  int kind;
  int command;
  int button;
  int taskText;
};
inline constexpr std::array<PuzzleTypeRow, 8> kPuzzleTypes{{
    {0, 3, kCommandPuzzleMateInOne, 5603, 90},            // mate in one
    {1, 7, kCommandPuzzlePin, 5607, 97},                  // pin
    {2, 5, kCommandPuzzleAvoidMate, 5605, 99},            // avoid mate
    {3, 1, kCommandPuzzleFork, 5601, 98},                 // fork
    {4, 0, kCommandPuzzleUnprotectedPiece, 5600, 59953},  // hung piece
    {5, 2, kCommandPuzzleCheck, 5602, 59954},             // check
    {6, 4, kCommandPuzzleMateInTwo, 5604, 59955},         // mate in two
    {7, 6, kCommandPuzzleMoveToSafety, 5606, 59956},      // move to safety
}};

// The texts the panel shows.
inline constexpr int kTextCorrect = 88;
inline constexpr int kTextIncorrect = 89;
inline constexpr int kTextWrongMove = 91;
inline constexpr int kTextCreatingPuzzle = 92;
inline constexpr int kTextMakeYourMove = 59952;

// The task text of a built position's kind (byte 14).
int PuzzleTaskText(int kind);

// The room's commands: the eight types and New Random Puzzle make a new
// puzzle, Solve and Another Puzzle go to the panel; 0 for every other
// command (they are the main window's).
int PuzzleRoomCommand(QWidget* window, int command, std::intptr_t flag);

// A new puzzle of a type (-1: random) in the room: the old game goes, the
// new one is built, registered and shown. Null (the old puzzle stays) when
// no game could be made or no position was found.
GameRecord* NewPuzzle(int room, int type);

// A built position fit to show: each King on its king-square byte, both
// Kings present unless the kind has none, and for a mate in one exactly one
// mating move.
bool IsValidPuzzle(const Board88& board);

// Marks the answer's two squares on the board (or clears them). 0 without a
// game.
int HighlightPuzzleAnswer(GameRecord* game, BoardView* view, bool on);
// The panel's Solve: the answer of the room's puzzle marked on the board.
void ShowPuzzleAnswer();

// Whether the room's board takes moves (a puzzle is open and not solved).
bool PuzzleOpen();

// Installs room 7 into the room system.
void InstallPuzzleRoomHandlers();

}  // namespace qv
