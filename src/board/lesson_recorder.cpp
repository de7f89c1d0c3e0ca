/*
 * Turns teaching-board actions and chat lines into script text collected in a TeachEditor.
 * WriteTeachAction picks the commands for a record, small helpers format them, and AppendTeachText
 * adds each fragment and counts it; a full page count makes it call NewTeachPage, which writes
 * through AppendTeachText in turn. The editor's flags steer this: pageSplitting allows a page
 * change, batch silences the pauses and quiet marks of single actions, and pageHasContent tells a
 * teacher's remark whether to open a page. StartTeachScript resets this state and so comes first,
 * while TakeTeachScript may copy the text out repeatedly as recording goes on.
 */
#include "board/lesson_recorder.h"

#include <cstring>
#include <new>

#include "app/text_table.h"
#include "board/teach_actions.h"
#include "chess/fen.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"

namespace qv {
namespace {

constexpr int kClassroom = 4;
constexpr int kFragmentsPerLine = 40;
constexpr int kFragmentsPerPage = 40;
constexpr const char* kPause = "{D:1000}";
constexpr const char* kStartBoard = "{B:rnbqkbnr/pppppppp/32/PPPPPPPP/RNBQKBNR WHITE}\r\n";

// Maps 0..63 to a board index with 16 entries a row, of which the first 8 are squares. Index 10
// gives 1 * 16 + 2 = 18, which Sq writes as "c7"; index 0 is a8.
int SquareOfIndex(int i) {
  return (i / 8) * 16 + i % 8;
}

std::string Sq(int square) {
  return {static_cast<char>('a' + (square & 7)), static_cast<char>('8' - ((square >> 4) & 7))};
}

// Colour letter, then kind letter, such as "WN". A kind above kPawn becomes '?' so that the lookup
// stays inside the string.
std::string PieceText(int piece) {
  const int kind = KindOf(piece);
  return {ColourOf(piece) == kWhite ? 'W' : 'B', kind <= kPawn ? "KQRBNP"[kind] : '?'};
}

std::string Cmd(const char* letter, const std::string& args) {
  return std::string("{") + letter + ":" + args + "}";
}

// Without a service to ask, White counts as being at the bottom.
bool WhiteOnBottom() {
  const auto& services = TheRoomCommandServices();
  return !services.isWhiteOnBottom || services.isWhiteOnBottom();
}

// Content as written back: a piece, a ghost or an empty square.
void WriteContent(TeachEditor* e, int square, int content) {
  // The sign carries the kind of content: above zero a piece, below zero a ghost of the negated
  // code, zero an empty square.
  if (content > 0)
    AppendTeachText(e, Cmd("P", PieceText(content) + Sq(square)));
  else if (content < 0)
    AppendTeachText(e, Cmd("G", PieceText(-content) + Sq(square)));
  else
    AppendTeachText(e, Cmd("X", Sq(square)));
}

// Restores one square's highlight as it was before an action. Values other than 0, 2 and 4 write
// nothing.
void WriteMask(TeachEditor* e, int square, unsigned mask) {
  if (mask == 0)
    AppendTeachText(e, Cmd("H0", Sq(square)));
  else if (mask == 2)
    AppendTeachText(e, Cmd("H", Sq(square)));
  else if (mask == 4)
    AppendTeachText(e, Cmd("H2", Sq(square)));
}

// The "{H:..}" and "{H2:..}" groups of 64 masks, each only when it names a
// square.
void WriteMaskGroups(TeachEditor* e, const std::uint32_t masks[64]) {
  for (const auto& [letter, mask] : {std::pair{"H", 2u}, std::pair{"H2", 4u}}) {
    std::string squares;
    // The whole value is compared, not single bits, so a square with any other mask is in neither
    // group. However many squares match, a group is a single fragment.
    for (int i = 0; i < 64; ++i)
      if (masks[i] == mask) squares += Sq(SquareOfIndex(i));
    if (!squares.empty()) AppendTeachText(e, Cmd(letter, squares));
  }
}

void WriteArrows(TeachEditor* e, const ArrowTable& table) {
  for (const BoardArrow& arrow : table.slots)
    if (arrow.inUse != 0)
      AppendTeachText(e, Cmd("A", std::string(1, ArrowColourLetter(arrow.style)) + Sq(arrow.from) +
                                      Sq(arrow.to)));
}

// Writes one fragment per occupied square, up to 64, which is more than a page's count; callers
// therefore switch page splitting off around it.
void WritePieces(TeachEditor* e, const std::uint8_t board[128], const char* letter) {
  for (int i = 0; i < 64; ++i) {
    const int square = SquareOfIndex(i);
    if (board[square] != 0) AppendTeachText(e, Cmd(letter, PieceText(board[square]) + Sq(square)));
  }
}

void WriteCleared(TeachEditor* e, const std::uint8_t board[128]) {
  for (int i = 0; i < 64; ++i) {
    const int square = SquareOfIndex(i);
    if (board[square] != 0) AppendTeachText(e, Cmd("X", Sq(square)));
  }
}

// Within a batch the single actions get no pause; the end of the batch writes one for them all.
void Pause(TeachEditor* e) {
  if (!e->batch) AppendTeachText(e, kPause);
}
// Keeps a bulk action on one page: with splitting off, its fragments do not add to the page count.
// In a batch this does nothing, because the batch start has already switched splitting off and
// written the same mark.
void QuietStart(TeachEditor* e) {
  if (e->batch) return;
  e->pageSplitting = false;
  AppendTeachText(e, "\r\n{Y:0}");
}
void QuietEnd(TeachEditor* e) {
  if (e->batch) return;
  // Splitting is back on before the mark is appended, so the mark counts towards the page and may
  // itself open the next one. In a batch the early return leaves splitting off until the batch
  // ends.
  e->pageSplitting = true;
  AppendTeachText(e, "\r\n{Y:1}");
}

}  // namespace

char ArrowColourLetter(unsigned int style) {
  switch (style) {
    case 5:
      return 'T';
    case 6:
      return 'B';
    case 7:
      return 'W';
    case 8:
      return 'M';
    case 9:
      return 'C';
    case 10:
      return 'X';
    case 11:
      return 'Y';
    case 12:
      return 'E';
    case 13:
      return 'H';
    case 15:
      return 'A';
    case 16:
      return 'K';
    case 17:
      return 'I';
    case 18:
      return 'L';
    case 19:
      return 'J';
    case 21:
      return 'F';
    case 22:
      return 'G';
    // Styles without a case of their own, such as 14 or 20, share the letter of style 15.
    default:
      return 'A';
  }
}

void StartTeachScript(TeachEditor* e) {
  if (e == nullptr) return;
  e->text.clear();
  e->nextPage = 0;
  e->batch = false;
  e->lineFragments = 0;
  e->pageFragments = 0;
  e->pageSplitting = true;
  e->pageHasContent = false;
  const int room = CurrentRoomId();
  // The state is already reset here, so later appends still work; only the opening pages are left
  // out, and page numbers then start from 0 at the first new page.
  if (room == kNoRoomYet || room == kClassroom) return;
  AppendTeachText(e, std::to_string(e->nextPage++) + ".\r\n[");
  AppendTeachText(e, std::string("{F:W}") + kStartBoard);
  AppendTeachText(e, LoadText(59959));
  // Page 0 holds the starting board and the loaded text; page 1 is left open for what follows.
  AppendTeachText(e, "]\r\n" + std::to_string(e->nextPage++) + ".\r\n[");
}

int AppendTeachText(TeachEditor* e, std::string_view fragment) {
  // A refused fragment leaves the counters alone, so it can cause neither a line break nor a page
  // change.
  if (e == nullptr || e->text.size() + fragment.size() > kLessonTextLimit) return 0;
  try {
    e->text.append(fragment);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (++e->lineFragments == kFragmentsPerLine) {
    // The line break goes through this same function, which raises the count from -1 to 0: the
    // break does not count on the line it starts. It does count as a fragment of the page while
    // splitting is on.
    e->lineFragments = -1;
    AppendTeachText(e, "\r\n");
  }
  if (e->pageSplitting && ++e->pageFragments == kFragmentsPerPage) {
    // NewTeachPage first appends the closing bracket, which raises this to 0. Left at 40, the
    // count would already be past the equality test and the bracket would be counted as a 41st
    // fragment.
    e->pageFragments = -1;
    NewTeachPage(e);
  }
  e->pageHasContent = true;
  return 1;
}

// Needs the editor's position and view to be set, since the picture is taken from the live board
// at the moment of the call and not from an action record.
void NewTeachPage(TeachEditor* e) {
  if (e == nullptr) return;
  AppendTeachText(e, " ]\r\n");
  e->lineFragments = 0;
  e->pageFragments = 0;
  AppendTeachText(e, std::to_string(e->nextPage++) + ".\r\n[");
  // The picture can take more than 40 fragments when there are many ghosts or arrows; counted,
  // they would open another page in the middle of it.
  e->pageSplitting = false;
  AppendTeachText(e, "\r\n{Y:0}");
  AppendTeachText(e, "{B:" + WriteFen(*e->position, kWhite, 0, true) + "}");
  for (int i = 0; i < 64; ++i) {
    const int square = SquareOfIndex(i);
    if (e->ghosts[square] != 0)
      AppendTeachText(e, Cmd("G", PieceText(e->ghosts[square]) + Sq(square)));
  }
  std::uint32_t masks[64];
  e->view->SaveHighlights(masks);
  WriteMaskGroups(e, masks);
  WriteArrows(e, *e->view->Arrows());
  e->pageSplitting = true;
  AppendTeachText(e, "\r\n{Y:1}");
  AppendTeachText(e, kPause);
}

namespace {

// The starting position set up, or (undone) the board as it was before: its
// pieces, ghosts, highlights and arrows from the action's payload.
void WriteStartingPositionAction(TeachEditor* e, const std::uint8_t* payload, int undo) {
  if (undo == 0) {
    AppendTeachText(e, "{R}{C}{O}");
    AppendTeachText(e, CurrentRoomId() == kClassroom ? std::string(kStartBoard)
                                                     : std::string("{F:W}") + kStartBoard);
    return;
  }
  // Payload layout: 128 bytes of pieces, 128 bytes of ghosts, the arrow table, then 64 masks. The
  // table and masks are copied out with memcpy because their place in the bytes need not be
  // aligned for their types.
  ArrowTable table;
  std::uint32_t masks[64];
  std::memcpy(&table, payload + 256, sizeof table);
  std::memcpy(masks, payload + 256 + sizeof table, sizeof masks);
  QuietStart(e);
  AppendTeachText(e, "{F:W}{B:64 WHITE}\r\n");
  WriteMaskGroups(e, masks);
  WriteArrows(e, table);
  WritePieces(e, payload, "P");
  WritePieces(e, payload + 128, "G");
  QuietEnd(e);
}

}  // namespace

// The meaning of a, b, c and d changes with the type, and the bulk types also read a payload
// behind the record, so the caller must pass the complete record and not just a TeachAction.
void WriteTeachAction(const void* record, TeachEditor* e, int undo) {
  if (record == nullptr || e == nullptr) return;
  TeachAction r;
  std::memcpy(&r, record, sizeof r);
  const std::uint8_t* payload = static_cast<const std::uint8_t*>(record) + kTeachPayloadOffset;
  switch (r.type) {
    case kTeachPutPiece:
    case kTeachPutGhost:
      if (undo == 0) {
        AppendTeachText(e, Cmd("X", Sq(r.a)));
        AppendTeachText(e, Cmd(r.type == kTeachPutPiece ? "P" : "G", PieceText(r.b) + Sq(r.a)));
      } else {
        // For a put, c holds the square's earlier content as a signed byte: 253 becomes -3, a
        // ghost of piece code 3.
        WriteContent(e, r.a, static_cast<std::int8_t>(r.c));
      }
      Pause(e);
      break;
    case kTeachRemovePiece:
    case kTeachRemoveGhost:
      if (undo == 0)
        AppendTeachText(e, Cmd("X", Sq(r.a)));
      else
        AppendTeachText(e, Cmd(r.type == kTeachRemovePiece ? "P" : "G", PieceText(r.b) + Sq(r.a)));
      Pause(e);
      break;
    case kTeachMovePiece:
    case kTeachMoveGhost:
      if (undo == 0) {
        AppendTeachText(e, Cmd("S", Sq(r.b) + Sq(r.c)));
      } else {
        // The piece goes back from c to b first; only then is the captured content, signed as
        // above, put on the vacated square c.
        AppendTeachText(e, Cmd("S", Sq(r.c) + Sq(r.b)));
        const int captured = static_cast<std::int8_t>(r.d);
        if (captured != 0) WriteContent(e, r.c, captured);
      }
      Pause(e);
      break;
    case kTeachAddArrow:
      if (undo == 0) {
        AppendTeachText(e, Cmd("A", std::string(1, ArrowColourLetter(r.c)) + Sq(r.a) + Sq(r.b)));
      } else {
        AppendTeachText(e, Cmd("R", Sq(r.a) + Sq(r.b)));
        // The value 255 in d means that no arrow was there before; any other value is the style of
        // the arrow that was replaced.
        if (r.d != 255)
          AppendTeachText(e, Cmd("A", std::string(1, ArrowColourLetter(r.d)) + Sq(r.a) + Sq(r.b)));
      }
      Pause(e);
      break;
    case kTeachRemoveArrow:
      if (undo == 0)
        AppendTeachText(e, Cmd("R", Sq(r.a) + Sq(r.b)));
      else if (r.c != 255)
        AppendTeachText(e, Cmd("A", std::string(1, ArrowColourLetter(r.c)) + Sq(r.a) + Sq(r.b)));
      Pause(e);
      break;
    case kTeachSetHighlight:
      if (undo == 0)
        AppendTeachText(e, Cmd(r.b == 2 ? "H" : "H2", Sq(r.a)));
      else
        WriteMask(e, r.a, r.c);
      Pause(e);
      break;
    case kTeachClearHighlight:
      if (undo == 0)
        AppendTeachText(e, Cmd("H0", Sq(r.a)));
      else
        WriteMask(e, r.a, r.b);
      Pause(e);
      break;
    case kTeachRemoveAllPieces:
    case kTeachRemoveAllGhosts:
      // The payload is a 128-entry board of what was removed: its squares are emptied one by one,
      // or filled again on undo.
      QuietStart(e);
      if (undo == 0)
        WriteCleared(e, payload);
      else
        WritePieces(e, payload, r.type == kTeachRemoveAllPieces ? "P" : "G");
      QuietEnd(e);
      Pause(e);
      break;
    case kTeachRemoveAllArrows:
      if (undo == 0) {
        AppendTeachText(e, "{R}{C}");
      } else {
        ArrowTable table;
        std::memcpy(&table, payload, sizeof table);
        QuietStart(e);
        WriteArrows(e, table);
        QuietEnd(e);
      }
      Pause(e);
      break;
    case kTeachRemoveAllHighlights:
      if (undo == 0) {
        AppendTeachText(e, "{C}");
      } else {
        std::uint32_t masks[64];
        std::memcpy(masks, payload, sizeof masks);
        // At most two fragments, so no quiet section is needed.
        WriteMaskGroups(e, masks);
      }
      Pause(e);
      break;
    case kTeachStartingPosition:
      WriteStartingPositionAction(e, payload, undo);
      Pause(e);
      break;
    case kTeachFlip: {
      // The flip itself arrives later by posted messages: the letter names
      // the side the flip puts at the bottom.
      bool whiteBottom = WhiteOnBottom();
      // In a batch the view still shows the old side, so the expected side is tracked here. With
      // White at the bottom, two flips write {F:B} and then {F:W}; asking the view each time could
      // give {F:B} twice.
      if (e->batch) {
        whiteBottom = e->batchWhiteBottom;
        e->batchWhiteBottom = !e->batchWhiteBottom;
      }
      AppendTeachText(e, whiteBottom ? "{F:B}" : "{F:W}");
      Pause(e);
      break;
    }
    case kTeachUndoAllStart:
    case kTeachRedoAllStart:
      if (undo != 0) break;
      // The tracked side starts from the real view, before any flip of the batch is written.
      e->batchWhiteBottom = WhiteOnBottom();
      e->pageSplitting = false;
      e->batch = true;
      AppendTeachText(e, "\r\n{Y:0}");
      break;
    case kTeachUndoAllEnd:
    case kTeachRedoAllEnd:
      if (undo != 0) break;
      e->pageSplitting = true;
      AppendTeachText(e, "\r\n{Y:1}");
      // Appended directly because batch is still set here, and Pause would write nothing.
      AppendTeachText(e, kPause);
      e->batch = false;
      if (r.type == kTeachUndoAllEnd) NewTeachPage(e);
      break;
    default:
      break;
  }
}

bool TakeTeachScript(TeachEditor* e) {
  if (e == nullptr || e->textSlot == nullptr) return false;
  // The closing bracket is not a fragment: counted, it could start a line
  // or a page after itself, and the copy would not end closed.
  try {
    // Added straight to the string, so the size limit cannot refuse the closing bracket.
    e->text += " ]";
    *e->textSlot = e->text;
  } catch (const std::bad_alloc&) {
    // When memory runs out the owner gets an empty text rather than a partial one.
    e->textSlot->clear();
    return false;
  }
  // Recording goes on on the same page, after a space.
  e->text.pop_back();
  return true;
}

bool TakeTeachScript(QWidget* dialog) {
  return TakeTeachScript(TeachEditorOf(dialog));
}

void AppendTeachChatLine(TeachEditor* e, std::string_view text, bool teacher) {
  if (e == nullptr) return;
  std::string line(text);
  for (char& c : line) {
    if (c == '{' || c == '[') c = '(';
    if (c == '}' || c == ']') c = ')';
  }
  line += "\r\n";
  // The page opens before the remark, so the remark heads it. Remarks in a row share a page, as
  // the flag is cleared after each one; an action or another person's line in between sets it
  // again.
  if (teacher && e->pageHasContent) NewTeachPage(e);
  AppendTeachText(e, line);
  // Must follow the append, which sets the flag to true.
  if (teacher) e->pageHasContent = false;
}

void AppendTeachChatLine(QWidget* dialog, std::string_view text, bool teacher) {
  AppendTeachChatLine(TeachEditorOf(dialog), text, teacher);
}

}  // namespace qv
