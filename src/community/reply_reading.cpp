/*
 * Walks a web reply field by field and offers small helpers for the text taken from it.
 */
#include "community/reply_reading.h"

#include "competition/web_reply_fields.h"

namespace qv {

// The reply is copied, so the caller's text need not outlive the reader. The buffer has one byte
// more than maxLen for the terminator that Next relies on; a negative maxLen counts as 0.
HashFieldReader::HashFieldReader(std::string_view reply, int maxLen)
    : text_(reply),
      buffer_(static_cast<std::size_t>(maxLen < 0 ? 0 : maxLen) + 1),
      maxLen_(maxLen < 0 ? 0 : maxLen) {}

bool HashFieldReader::Next(std::string& field) {
  if (at_ >= text_.size()) return false;
  const int n = NextHashField(buffer_.data(), text_.c_str() + at_, '#', maxLen_);
  if (n <= 0) return false;
  at_ += static_cast<std::size_t>(n);
  field.assign(buffer_.data());
  return true;
}

bool HashFieldReader::NextNumber(int& value) {
  std::string field;
  if (!Next(field)) return false;
  value = ReplyNumber(field);
  return true;
}

void CutToField(std::string& text, std::size_t max) {
  if (text.size() <= max) return;
  std::size_t cut = max;
  // Steps back over continuation bytes: for "aé" (3 bytes) and max 2, text[2] is one, so cut drops
  // to 1 and the whole é goes.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  text.resize(cut);
}

bool IsNegativeNumberField(std::string_view field) {
  while (!field.empty() && field.front() == ' ')
    field.remove_prefix(1);
  if (field.size() < 2 || field.front() != '-') return false;
  bool nonZero = false;
  for (char c : field.substr(1)) {
    if (c < '0' || c > '9') return false;
    nonZero = nonZero || c != '0';
  }
  return nonZero;  // "-0" is no error code
}

}  // namespace qv
