// A web reply as the service sends it: '#'-separated fields with their two
// escapes, read field by field as the reply handlers do, with the limits
// they use. The first byte picks the limit; the rest is the reply text. Each
// read stays inside its buffer and moves on by at least one character, and
// a bounded copy either fits or leaves an empty destination.
#include <cstring>
#include <string>
#include <vector>

#include "competition/web_reply_fields.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr int kLimits[4] = {1023, 2047, 4095, 29};
  const int maxLen = kLimits[data[0] & 3];
  // The reply text ends at its first zero, as the handlers get it.
  const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<char> out(static_cast<std::size_t>(maxLen) + 1);
  const char* at = reply.c_str();
  const char* end = at + std::strlen(at);
  while (true) {
    const int n = qv::NextHashField(out.data(), at, '#', maxLen);
    FuzzCheck(n >= 0);
    FuzzCheck(std::strlen(out.data()) <= static_cast<std::size_t>(maxLen));
    if (n == 0) break;
    FuzzCheck(at + n <= end);
    char name[30];
    if (qv::CopyStringBounded(name, sizeof name, out.data())) {
      FuzzCheck(std::strcmp(name, out.data()) == 0);
    } else {
      FuzzCheck(name[0] == '\0');
    }
    (void)qv::ReplyNumber(out.data());
    at += n;
  }
  return 0;
}
