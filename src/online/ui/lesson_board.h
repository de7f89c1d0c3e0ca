// The teaching boards of an online lesson in the online and LAN rooms. The
// teacher (the lesson's session host) edits the board of the room through
// the teaching board editor, whose every edit the session's lesson side
// keeps and sends to the students; a student's copy keeps the same editor
// hidden over its own board and replays the teacher's steps on it, so that
// pieces, ghost pieces, arrows and square marks appear as the teacher makes
// them, and both write the same lesson text. The Save game command writes
// that text as a tutorial file. Both boards go when the room returns to its
// lobby. Main thread only.
#pragma once

namespace qv {

// The teacher's editor over the room's board (the room opens it when a
// lesson's game begins with this copy as its host); nothing when it is open.
void OpenTeacherBoard();
// Both boards go (their text is handed to the lesson first).
void CloseLessonBoards();
// Whether the teacher's editor, or a student's board, is open now.
bool TeacherBoardOpen();
bool StudentBoardOpen();

// The lesson side's board hooks and the Save command's lesson hooks.
void InstallLessonBoards();

}  // namespace qv
