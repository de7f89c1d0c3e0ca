// Shared by the community replies' readers: a field-by-field reader over a
// '#'-separated web reply and the cut of a text to a field's size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Reads the fields of a reply in order, each at most maxLen characters
// (decoded, as NextHashField does); false once the reply has ended.
class HashFieldReader {
 public:
  HashFieldReader(std::string_view reply, int maxLen);
  bool Next(std::string& field);
  bool NextNumber(int& value);

 private:
  std::string text_;
  std::vector<char> buffer_;
  int maxLen_;
  std::size_t at_ = 0;
};

// Cuts text to at most max bytes without splitting a UTF-8 character.
void CutToField(std::string& text, std::size_t max);

// Whether a field is an error code: a plain negative number.
bool IsNegativeNumberField(std::string_view field);

}  // namespace qv
