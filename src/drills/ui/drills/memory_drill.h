// The academy's two board-memory exercises and what they share. The position
// memory drill shows a position, lets the user study it as long as they like
// and then asks them to set it up again, side to move included, from a board
// with nothing on it. The follow drill (follow_drill.h) reads out the first
// moves of a classic game over a board that keeps showing the starting
// position, then asks for the position reached.
//
// Both end in the Set Up Board Position dialog, whose answer is compared with
// the target here (CheckRecreatedPosition): a full match marks the curriculum
// item done, anything else lists the differences. While an exercise runs its
// current window is recorded, so that the lesson rooms can ask before they
// let the user leave and close it.
#pragma once

#include <QWidget>

#include "chess/board.h"

namespace qv {

// Said when the classic games hold no position or game the exercise asked for.
inline constexpr const char* kNoFittingClassicGameText =
    "No classic game fits this exercise, so it uses a random position instead.";

// The drills start through drill_starts.h (StartPositionMemoryDrill at level
// 1, 2 or 3 in the current lesson room).

// The exercise's current window (the follow dialog or the set-up dialog), or
// null when no memory exercise runs.
QWidget* ClassicDrillWindow();
// Cancels the running exercise's window, when there is one.
void CloseClassicDrillWindow();
// Records (or, with null, forgets) the exercise's current window.
void SetClassicDrillWindow(QWidget* window);

// The position the user is to recreate and its side to move (16 or 32).
void SetRecreationTarget(const Board88& board, int side);
// The board the set-up dialog fills: cleared, or with the initial position.
Board88* RecreationAnswer(bool initialPosition);
// The set-up dialog's completion: code 2 is a cancel and ends the exercise
// quietly; otherwise the answer is compared with the target and the user is
// told. Answers 1 (the dialog closes).
int CheckRecreatedPosition(int code, Board88* answer, int side);
// Opens the set-up dialog for the answer (mode 1 from a cleared board, mode 2
// from the initial position) and records it as the exercise's window.
void OpenRecreationDialog(int mode);

// The board of the current lesson room (the board in front of the user when
// the room has none of its own).
class BoardView;
BoardView* ExerciseBoardView();

// Puts the text over the board (show 1) or takes it away (0); a null text
// keeps the last one. Stands in for the 3D menu's overlay text.
void ShowMenuOverlayText(const char* text, int show);

}  // namespace qv
