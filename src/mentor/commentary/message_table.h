// The commentary's message table: every sentence the mentor writes is made of
// rows found by a text id and two keys (colours, piece kinds, squares,
// counts, variant numbers). A row is data: its one "%s" is filled by plain
// replacement, never by a printf-style formatter, so whatever a row holds
// cannot read arguments that are not there.
//
// The rows come through one lookup installed at start-up (the named text
// table, ENGMESS by default). The lookup is asked for the table by name, so
// the commentary never switches the program-wide current table: the advice
// and annotation threads read rows while the main thread reads its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qv {

using CommentaryLookup =
    std::function<std::string(const std::string& table, int id, int key1, int key2)>;

// Installs the lookup and the table's name (at start-up or in a test); a
// comment being written on another thread meanwhile keeps the lookup it began
// with.
void SetCommentaryLookup(CommentaryLookup lookup, std::string tableName = "ENGMESS");
std::string CommentaryTableName();

// The row, or an empty text when the table has none (or no lookup is set).
std::string CommentaryText(int id, int key1, int key2);

// Where a row's "%s" stands: 0 at the start, 2 at the end, 1 inside, 3 none.
int PlaceholderPosition(std::string_view row);

// The row with its first "%s" replaced by fill; a row without one is
// returned as it is. Nothing else in the row is read as a format.
std::string FillRow(std::string_view row, std::string_view fill);

// A row may carry a form code: a backslash and a capital letter A..N, which
// picks the grammatical form of the piece words filled in. Takes the code out
// of the row and answers 3 for A, 2 for D, 1 for G, 0 for any
// other letter and for a row without a code (left unchanged).
int TakeFormCode(std::string& row);

}  // namespace qv
