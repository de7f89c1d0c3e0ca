// How the academy's curriculum starts its drills: one start per drill kind,
// each with the window that owns the drill and the curriculum item's values.
// The academy reaches them through LessonRoomHooks::startDrill, whose
// dispatch (install_drills.cpp) hands each curriculum kind to its start.
#pragma once

class QWidget;

namespace qv {

// The timed tactic drill: ten positions of a puzzle kind (0..7) with an
// exercise piece byte (1 Queen, 2 Rook, 3 Bishop, 4 Knight, 5 drawn for each
// position).
void StartCurriculumDrill(QWidget* owner, int kind, int pieceByte);
// An endgame exercise against the engine, by exercise type.
void StartEndgameDrill(QWidget* owner, int type);
// The classic-games drills over the classic games collection, by difficulty
// 1..3: set up a position from memory, and follow a game blindfold.
void StartPositionMemoryDrill(QWidget* owner, int level);
void StartFollowGameDrill(QWidget* owner, int level);

}  // namespace qv
