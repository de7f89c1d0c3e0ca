// The lessons' part of the program's start: the lesson-script player's board,
// information line and pause box.
#pragma once

namespace qv {

class BoardView;
class ScriptBoard;

// The script board of a view (null: the current room's); null when the view
// is none of the rooms'.
ScriptBoard* ScriptBoardOf(BoardView* view);

void InstallLessons();

}  // namespace qv
