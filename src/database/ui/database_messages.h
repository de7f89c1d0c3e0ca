// The database room's texts with their values filled in, and its message
// boxes. A text takes numbered inserts ("%1", "%1!u!", "%2!s!") or printf
// conversions in order ("%lu", "%ld", "%d", "%s"); the values are typed, so
// a number never reads a text's bytes nor the other way round, and the
// result grows as long as it needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QWidget;

namespace qv {

using DbTextValue = std::variant<std::int64_t, std::string>;
using DbTextValues = std::vector<DbTextValue>;

// Fills a text; an insert without its value (or of the wrong kind for a
// printf conversion) makes the whole text "??".
std::string FormatDbText(std::string_view text, const DbTextValues& values);
// String-table text id filled in; "??" when the text is missing.
std::string DbText(int id, const DbTextValues& values = {});

// The program's message box with text id filled in; answers the button.
int ShowDbMessage(int id, unsigned flags, const DbTextValues& values = {});
// "Error: " and text id, as a warning.
void ShowDbError(int id);

}  // namespace qv
