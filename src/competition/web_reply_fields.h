// How the competition and community windows take a web reply apart. A reply
// is a run of fields, each closed by '#'; inside a field "%d" stands for '#'
// and "%p" for '%'. Numbers are decimal text. Pure functions, no state.
#pragma once

#include <string_view>

namespace qv {

inline constexpr int kMaxHashField = 4095;

// Copies the field that starts at text into out (at most maxLen characters,
// never more than 4095, decoded and terminated; out holds maxLen + 1 bytes)
// and returns how many characters of text the field and its separator take:
// text plus the result is the next field. 0 when text is empty, -1 when out
// or text is null. A field longer than maxLen is cut in out but skipped
// whole. A maxLen below 0 copies nothing.
int NextHashField(char* out, const char* text, char separator, int maxLen);

// Copies src with its terminator into dst when it fits in capacity bytes.
// False with dst untouched when a pointer is null; false with dst emptied
// when src does not fit.
bool CopyStringBounded(char* dst, int capacity, const char* src);

// A field's number: leading blanks, an optional sign, the digits up to the
// first other character; none gives 0, and a value past int's range is held
// at its end.
int ReplyNumber(std::string_view field);

}  // namespace qv
