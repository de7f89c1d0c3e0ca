// The tutorial editor, "Edit Tutorials": the pages of a tutorial in a list;
// for the chosen page its script, its narration and its label; Play tries
// the script on the room's board with its voice, and Save writes the
// tutorial file. It runs in the academy (room 4) or the kids academy (room 3)
// on the same tutorial state and tutorial game as the tutorial player, with
// the player's board handler, so that questions can be tried on the board.
// Main thread only.
#pragma once

#include <string>

#include "lessons/ui/tutorials/tutorial_player.h"

class QWidget;

namespace qv {

// Opens the editor: name is a curriculum title (fileFlag 0: the tutorial
// under the course and list folders), a file name in the current folder
// (fileFlag 1), or empty for a new tutorial of one empty page (fileFlag 1).
// Callers: the curriculum (title, first page, main window, 0, 0, item
// number, course, list), the academy's New Tutorial ("", 0, main window, 0,
// 1, -1, -1, -1) and a ".TUT" opened in edit mode (path, 0, main window, 0,
// 1, -1, -1, -1). The window, or null when the tutorial cannot be read.
QWidget* StartTutorialEditor(const std::string& name, int startPage, QWidget* owner, int quizFlag,
                             int fileFlag, int lessonNumber, int courseIndex, int listIndex);

// The editor open in the current room, or null.
QWidget* TutorialEditorWindow();

}  // namespace qv
