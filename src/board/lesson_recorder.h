// The lesson recorder: while a teaching board editor is open, everything done
// on its board and every chat line of the lesson is written down as a lesson
// script in the tutorial page layout: numbered pages, each a bracketed run
// of narration and board commands, so that the lesson player replays the
// lesson page by page. A page holds about 40 fragments; a new page opens
// with a full picture of the board, so that any page can be shown alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class QWidget;

namespace qv {

struct TeachEditor;
struct TeachAction;

// The lesson text grows with the lesson up to this size (some 800,000
// actions, far beyond any lesson), so that a peer's steps cannot take all
// memory; past it fragments are refused, and a taken text still ends closed.
inline constexpr std::size_t kLessonTextLimit = std::size_t{16} << 20;

// Resets the text and writes the opening page (nothing outside a room and
// in the classroom, room 4).
void StartTeachScript(TeachEditor* editor);
// Appends one fragment; 1 when appended, 0 past the limit or when memory
// ran out (nothing appended).
int AppendTeachText(TeachEditor* editor, std::string_view fragment);
// Closes the page and opens the next one with a full picture of the board.
void NewTeachPage(TeachEditor* editor);
// The text of one action as applied (undo 0) or reversed (undo 1).
void WriteTeachAction(const void* record, TeachEditor* editor, int undo);
// The letter of an arrow's colour code (its whole style).
char ArrowColourLetter(unsigned int style);
// Gives the owner's text slot a closed copy of the text (" ]" appended) and
// keeps recording on the same page. False when there is no editor or slot.
bool TakeTeachScript(TeachEditor* editor);
bool TakeTeachScript(QWidget* dialog);
// A chat line of the lesson; the teacher's remarks open a new page whenever
// something was written since the last one. Braces and brackets become
// parentheses, so chat never forms commands or pages.
void AppendTeachChatLine(TeachEditor* editor, std::string_view text, bool teacher);
void AppendTeachChatLine(QWidget* dialog, std::string_view text, bool teacher);

}  // namespace qv
