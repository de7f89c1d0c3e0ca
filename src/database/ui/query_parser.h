// The conditions of the Data Query page as the query record holds them: the
// field codes and the kind of value each field takes, the operator prefixes a
// user types in front of a value ("!=Smith", ">=2200", "*abc") and the three
// parsers that turn them into operator codes, the record builders of the
// Basic, Advanced and Improved sub-pages (fed with what the sub-pages show),
// row compaction, the operator menu's tables and the Improved page's levels.
//
// Nothing here knows a widget: the page reads its controls into the inputs
// below, and the tests drive the same functions with plain values.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine/query.h"
#include "database/engine/records.h"

namespace qv::db {

// Field codes (QueryField) and operator codes (QueryOperator) are the
// search's (query.h). 1..22 are offered by the Advanced selectors in this
// order (their names are texts code + kFieldTextBase); 23 is the Improved
// page's game patterns. What operators 3..6 mean depends on the field's kind
// of value: on texts begins with, does not begin with, contains, does not
// contain; on numbers and dates <, >=, <=, >.
inline constexpr int kFieldNone = 0;
inline constexpr int kLastSelectableField = 22;
inline constexpr int kFieldTextBase = 10025;  // text id of field code c is c + 10025
inline constexpr int kEmptyFieldText = 1401;  // "<empty>"

// The characters a typed operator prefix is made of.
inline constexpr std::string_view kOperatorPrefixChars = "!*= <>";

enum class ValueKind { kText, kNumber, kDate, kResult };
ValueKind FieldValueKind(int field);
// The value the operator menu offers when the field is empty ("" outside 1..22).
std::string_view FieldExampleValue(int field);

// The parsers: each removes the leading run of prefix characters from value
// and answers the operator code. An empty value without a prefix answers 0
// (an unused cell); a prefix alone answers a used cell with an empty value.
int ParseTextOperator(std::string& value);
int ParseNumberOperator(std::string& value);  // also the date's
int ParseResultOperator(std::string& value);
// The parser of the field's kind (the text parser for field 0).
int ParseFieldOperator(int field, std::string& value);

// What the Basic sub-page shows.
struct BasicQueryInput {
  std::string who;
  int playing = 0;  // 0 White or Black, 1 White, 2 Black; -1 nothing selected
  std::string when;
  std::string where;  // the selected "Where" entry
};

// What the Advanced sub-page shows: per row the selected field (0 for
// "<empty>" or a selector not on screen) and the three value texts.
struct AdvancedQueryInput {
  std::array<int, kQueryRows> fields{};
  std::array<std::array<std::string, kQueryColumns>, kQueryRows> values;
};

// Fill the cells of record (type, include-deleted flag and position are left
// alone). With parse the prefixes are parsed and removed (a search); without,
// every cell written gets operator 1 and keeps its text as typed (a save).
void BuildBasicQuery(QueryRecord& record, const BasicQueryInput& input, bool parse);
void BuildAdvancedQuery(QueryRecord& record, const AdvancedQueryInput& input, bool parse);
void BuildImprovedQuery(QueryRecord& record);

// Moves the rows with a used cell to the top, in their order; the rows freed
// at the bottom are left with all operators 0.
void CompactQueryRows(QueryRecord& record);

// The Advanced page shown from a record: per row the field of the last cell
// whose field code is not 0 (a code outside 1..22 gives 0), and the texts.
AdvancedQueryInput AdvancedInputFromRecord(const QueryRecord& record);

// ---------------------------------------------------------------------------
// The operator menu of an Advanced value field

enum class OperatorTable { kNone, kText, kNumber, kDate, kResult };
OperatorTable OperatorTableForField(int field);

inline constexpr int kOperatorMenuFirstId = 1000;
inline constexpr int kOperatorMenuLastId = 1009;

struct OperatorMenuItem {
  std::string label;   // the label, a tab, then the hint in brackets
  std::string insert;  // what choosing it puts into the field
};

// The bare value a menu is made for: the field's text (at most 255
// characters) without its leading prefix run, else the field's example.
std::string OperatorMenuBareValue(std::string_view fieldText, int field);
// The menu's items (ids kOperatorMenuFirstId + index), filled with bare.
std::vector<OperatorMenuItem> OperatorMenuItems(OperatorTable table, std::string_view bare);
// The text an item id puts into the field: its insert format filled with
// bare; an id of no item takes the table's first.
std::string OperatorMenuInsert(OperatorTable table, int id, std::string_view bare);

// ---------------------------------------------------------------------------
// The Improved page: seven categories, each off (0) or on at one to five stars

inline constexpr int kImprovedCategories = 7;
inline constexpr int kImprovedPositions = 6;  // the switch, then five stars
inline constexpr int kImprovedFirstButton = 5665;
// The search takes them as its pattern selection.
using ImprovedLevels = std::array<int, kPatternFilterCount>;
static_assert(kImprovedCategories == kPatternFilterCount);

inline constexpr int ImprovedButtonId(int category, int position) {
  return kImprovedFirstButton + 30 * category + 5 * position;
}
// The category and position of a button id; false for an id of no button.
bool ImprovedButtonPlace(int id, int& category, int& position);
// A press of button id: the level, then the categories it excludes.
void ApplyImprovedButton(ImprovedLevels& levels, int id);
bool ImprovedButtonChecked(const ImprovedLevels& levels, int category, int position);

}  // namespace qv::db
