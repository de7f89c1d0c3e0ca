// The program's texts by id: messages, captions and names shown to the user.
#pragma once

#include <span>
#include <string>

namespace qv {

struct TextEntry {
  int id;
  const char* text;
};

// The text of the id, or an empty text when the table has no such id. Each
// call answers its own string, so it is safe from any thread.
std::string LoadText(int id);
// The same; kept for the callers that used the second text buffer.
std::string LoadText2(int id);
// Whether the table holds a text for the id.
bool HasText(int id);
// The whole table, in ascending id order.
std::span<const TextEntry> TextTable();

}  // namespace qv
