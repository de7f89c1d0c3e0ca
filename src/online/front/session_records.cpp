/*
 * Turns the session description and the player record into bytes without a zero and reads them
 * back. Writing first builds a raw form, zero-terminated text items for the session and
 * fixed-width binary fields for the player, then escapes it into the caller's buffer. Reading
 * finds the first 0, unescapes up to it, fills a copy of the record and assigns that copy once
 * everything has passed. Writer and reader list the fields by hand in the same order, so a change
 * to one needs the same change in the other.
 */
#include "online/front/session_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace qv {
namespace {

constexpr std::uint8_t kZeroMark = 'X';
constexpr std::uint8_t kEscape = '\\';
// Six numbers, two addresses, eight more numbers and seven rule items make 23; the 128 table
// values bring the text form to 151 items.
constexpr int kSessionItems = 23 + kSessionTableSize;

// Hands out a reference, so the setter replaces the same function object that Serialize later
// tests and calls.
SessionRulesSource& RulesSource() {
  // Filled once at start-up on the user-interface thread.
  static SessionRulesSource source;
  return source;
}

SessionStartBoardDraw& StartBoardDraw() {
  // Filled once at start-up on the user-interface thread.
  static SessionStartBoardDraw draw;
  return draw;
}

// Copies a text into a fixed field, always terminated.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
  std::snprintf(field, N, "%s", text);
}

// The 0 pushed here separates items in the raw form. EscapeZeros later turns it into 'X', which
// leaves the first real 0 free to mark the end of the whole text.
void AppendItem(std::vector<std::uint8_t>& raw, const char* text) {
  raw.insert(raw.end(), text, text + std::strlen(text));
  raw.push_back(0);
}

void AppendNumber(std::vector<std::uint8_t>& raw, long long value) {
  // The longest 64-bit value takes 20 characters with its sign and one more for the 0, so 24 is
  // enough.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", value);
  AppendItem(raw, text);
}

// Reads the items of an unescaped text form one by one.
class ItemReader {
 public:
  // Keeps a reference, not a copy: the raw bytes must outlive the reader and stay unchanged while
  // it is in use.
  explicit ItemReader(const std::vector<std::uint8_t>& raw) : raw_(raw) {}

  // The next item; false when no terminated item is left.
  bool Next(std::string& item) {
    const auto size = raw_.size();
    std::size_t end = at_;
    while (end < size && raw_[end] != 0)
      ++end;
    // The position moves past an item only when its 0 was found, so a cut-off last item is refused
    // rather than returned short.
    if (end == size) return false;
    item.assign(reinterpret_cast<const char*>(raw_.data()) + at_, end - at_);
    at_ = end + 1;
    return true;
  }
  // A decimal number in [low, high]: an optional '-' and 1 to 10 digits.
  bool Number(long long low, long long high, long long& value) {
    std::string item;
    if (!Next(item)) return false;
    // An empty item and a lone '-' both leave no digits and fail the next test, which also makes
    // the later look at item[0] valid.
    std::size_t i = item.size() > 0 && item[0] == '-' ? 1 : 0;
    // Ten digits reach at most 9999999999, far inside long long, so the sum below cannot overflow
    // before the range test runs.
    if (item.size() == i || item.size() - i > 10) return false;
    long long v = 0;
    for (; i < item.size(); ++i) {
      if (item[i] < '0' || item[i] > '9') return false;
      v = v * 10 + (item[i] - '0');
    }
    if (item[0] == '-') v = -v;
    if (v < low || v > high) return false;
    value = v;
    return true;
  }
  bool Int32(std::int32_t& out) {
    long long v = 0;
    // Ten digits can exceed 32 bits, so 2147483647 passes here while 2147483648 is refused instead
    // of wrapping on the cast.
    if (!Number(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                v))
      return false;
    out = static_cast<std::int32_t>(v);
    return true;
  }
  bool Byte(std::uint8_t& out) {
    long long v = 0;
    if (!Number(0, 255, v)) return false;
    out = static_cast<std::uint8_t>(v);
    return true;
  }
  // A flag stored as 0 or 1 whatever the number.
  bool Flag(std::uint8_t& out) {
    std::int32_t v = 0;
    if (!Int32(v)) return false;
    out = v != 0 ? 1 : 0;
    return true;
  }
  bool Text(char (&field)[kAddressTextSize]) {
    std::string item;
    // A text of 16 characters fits with its 0; one of 17 is refused, because CopyText would
    // silently cut it.
    if (!Next(item) || item.size() >= kAddressTextSize) return false;
    CopyText(field, item.c_str());
    return true;
  }
  bool AtEnd() const { return at_ == raw_.size(); }

 private:
  const std::vector<std::uint8_t>& raw_;
  std::size_t at_ = 0;
};

// The escaped form's end: the first 0 within length, -1 when there is none.
int TerminatedLength(const std::uint8_t* data, int length) {
  if (data == nullptr || length <= 0) return -1;
  // Bounding the search by length means a buffer without a 0 gives -1 rather than a read past its
  // end.
  const void* zero = std::memchr(data, 0, static_cast<std::size_t>(length));
  return zero == nullptr ? -1 : static_cast<int>(static_cast<const std::uint8_t*>(zero) - data);
}

template <std::size_t N>
bool ReadField(ByteStream& in, char (&field)[N]) {
  // Goes through a local copy so that a field without a 0 among its N bytes leaves the target
  // untouched, although the stream has already moved on.
  char text[N];
  if (!in.Read(text, static_cast<int>(N))) return false;
  if (std::memchr(text, 0, N) == nullptr) return false;
  std::memcpy(field, text, N);
  return true;
}

template <std::size_t N>
void WriteField(ByteStream& out, const char (&field)[N]) {
  char text[N];
  std::memcpy(text, field, N);
  // The full width travels whatever the text's length. Forcing the last byte to 0 guarantees that
  // ReadField finds a terminator.
  text[N - 1] = 0;
  out.Write(text, static_cast<int>(N));
}

}  // namespace

void EscapeZeros(const std::uint8_t* data, int length, std::vector<std::uint8_t>& out) {
  for (int i = 0; i < length; ++i) {
    const std::uint8_t b = data[i];
    if (b == 0) {
      out.push_back(kZeroMark);
    } else if (b == kZeroMark || b == kEscape) {
      out.push_back(kEscape);
      out.push_back(b);
    } else {
      out.push_back(b);
    }
  }
}

bool UnescapeZeros(const std::uint8_t* data, int length, std::vector<std::uint8_t>& out) {
  for (int i = 0; i < length; ++i) {
    const std::uint8_t b = data[i];
    if (b == kZeroMark) {
      out.push_back(0);
    } else if (b == kEscape) {
      if (i + 1 >= length) return false;
      // Steps over the escaped byte too, so the 'X' in \X is taken literally and is not read as a
      // zero on the next turn.
      const std::uint8_t next = data[++i];
      if (next != kZeroMark && next != kEscape) return false;
      out.push_back(next);
    } else {
      out.push_back(b);
    }
  }
  return true;
}

void ByteStream::Write(const void* bytes, int n) {
  if (n <= 0) return;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  bytes_.insert(bytes_.end(), p, p + n);
}

// Low byte first whatever the machine's own order: 0x1234 is stored as 34 12.
void ByteStream::WriteU16(std::uint16_t value) {
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(value),
                             static_cast<std::uint8_t>(value >> 8)};
  Write(b, 2);
}

void ByteStream::WriteU32(std::uint32_t value) {
  const std::uint8_t b[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  Write(b, 4);
}

bool ByteStream::Read(void* bytes, int n) {
  // All or nothing: when fewer than n bytes are left, neither the target nor the position changes,
  // so a caller sees no half-read number.
  if (n < 0 || n > Remaining()) return false;
  if (n > 0) std::memcpy(bytes, bytes_.data() + position_, static_cast<std::size_t>(n));
  position_ += n;
  return true;
}

bool ByteStream::ReadU16(std::uint16_t& value) {
  std::uint8_t b[2];
  if (!Read(b, 2)) return false;
  value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool ByteStream::ReadU32(std::uint32_t& value) {
  std::uint8_t b[4];
  if (!Read(b, 4)) return false;
  // The bytes are widened before the shift, since shifting a promoted int left by 24 could run
  // into its sign bit.
  value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
          static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  return true;
}

bool ByteStream::ReadText(char* buffer, int max) {
  if (buffer == nullptr || max <= 0) return false;
  // The search stops at the smaller of the two limits. On failure the buffer may already hold
  // copied bytes without a 0, while the position stays where it was.
  const int limit = Remaining() < max ? Remaining() : max;
  for (int i = 0; i < limit; ++i) {
    buffer[i] = static_cast<char>(bytes_[static_cast<std::size_t>(position_ + i)]);
    if (buffer[i] == 0) {
      position_ += i + 1;
      return true;
    }
  }
  return false;
}

void ByteStream::Assign(const std::uint8_t* data, int length) {
  // A negative length counts as 0 and leaves the stream empty.
  bytes_.assign(data, data + (length > 0 ? length : 0));
  position_ = 0;
}

void SetSessionRulesSource(SessionRulesSource source) {
  RulesSource() = std::move(source);
}

void SetSessionStartBoardDraw(SessionStartBoardDraw draw) {
  StartBoardDraw() = std::move(draw);
}

void CSessionInfo::DrawStartBoard() {
  // An unset hook is an empty function, and calling it would throw, hence the test.
  if (StartBoardDraw()) StartBoardDraw()(table);
}

CSessionInfo::CSessionInfo(std::int32_t flagsValue) : flags(flagsValue) {}

SessionGameRules CSessionInfo::Rules() const {
  SessionGameRules rules;
  rules.gameType = gameType;
  rules.variant1 = variant1;
  rules.variant2 = variant2;
  rules.variant3 = variant3;
  rules.variant4 = variant4;
  rules.variant5 = variant5;
  rules.variant6 = variant6;
  return rules;
}

void CSessionInfo::SetRules(const SessionGameRules& rules) {
  gameType = rules.gameType;
  variant1 = rules.variant1;
  variant2 = rules.variant2;
  variant3 = rules.variant3;
  variant4 = rules.variant4;
  variant5 = rules.variant5;
  variant6 = rules.variant6;
}

bool CSessionInfo::Serialize(std::uint8_t* buffer) const {
  // Zeroing first supplies both the final 0 behind the copied text and the blank buffer left by a
  // refusal.
  std::memset(buffer, 0, kSessionTextSize);
  // A filled source overrides the record's own rule fields in the text only; this method is const
  // and leaves those fields as they are.
  const SessionGameRules rules = RulesSource() ? RulesSource()() : Rules();
  std::vector<std::uint8_t> raw;
  raw.reserve(kSessionTextSize);
  // From here the order of the calls is the format. Items carry no names, so Parse can tell them
  // apart by position alone.
  AppendNumber(raw, flags);
  AppendNumber(raw, hostColour);
  AppendNumber(raw, time1);
  AppendNumber(raw, time2);
  AppendNumber(raw, time3);
  AppendNumber(raw, uid);
  char text[kAddressTextSize];
  CopyText(text, address1);
  AppendItem(raw, text);
  CopyText(text, address2);
  AppendItem(raw, text);
  AppendNumber(raw, maxSpectators);
  AppendNumber(raw, spectatorCount);
  AppendNumber(raw, port);
  AppendNumber(raw, eventId);
  AppendNumber(raw, minRating);
  AppendNumber(raw, maxRating);
  AppendNumber(raw, option1);
  AppendNumber(raw, option2);
  AppendNumber(raw, rules.gameType);
  AppendNumber(raw, rules.variant1);
  AppendNumber(raw, rules.variant2);
  AppendNumber(raw, rules.variant3);
  AppendNumber(raw, rules.variant4);
  AppendNumber(raw, rules.variant5);
  AppendNumber(raw, rules.variant6);
  for (const std::uint8_t value : table)
    AppendNumber(raw, value);
  std::vector<std::uint8_t> escaped;
  escaped.reserve(raw.size() + 16);
  EscapeZeros(raw.data(), static_cast<int>(raw.size()), escaped);
  // One byte is kept for the final 0, so at most 511 escaped bytes fit. Long numbers in many
  // fields, or table values of three digits, can exceed that: 128 such values alone take 128 * 4 =
  // 512.
  if (escaped.size() + 1 > static_cast<std::size_t>(kSessionTextSize)) return false;
  std::memcpy(buffer, escaped.data(), escaped.size());
  return true;
}

bool CSessionInfo::Parse(const std::uint8_t* data, int length) {
  // Anything beyond 512 bytes is ignored even if the caller offers more, so a text whose 0 comes
  // later counts as unterminated.
  const int end = TerminatedLength(data, length < kSessionTextSize ? length : kSessionTextSize);
  if (end < 0) return false;
  std::vector<std::uint8_t> raw;
  if (!UnescapeZeros(data, end, raw)) return false;
  ItemReader in(raw);
  // Parsing fills a copy, so a bad item halfway through cannot leave a mix of old and new values.
  CSessionInfo next(*this);
  std::uint8_t variant5Value = 0;
  // The && chain reads from left to right and stops at the first failure, which keeps the items in
  // step with the order Serialize wrote them.
  const bool read = in.Int32(next.flags) && in.Flag(next.hostColour) && in.Int32(next.time1) &&
                    in.Int32(next.time2) && in.Int32(next.time3) && in.Int32(next.uid) &&
                    in.Text(next.address1) && in.Text(next.address2) &&
                    in.Int32(next.maxSpectators) && in.Int32(next.spectatorCount) &&
                    in.Int32(next.port) && in.Int32(next.eventId) && in.Int32(next.minRating) &&
                    in.Int32(next.maxRating) && in.Flag(next.option1) && in.Flag(next.option2) &&
                    in.Int32(next.gameType) && in.Byte(next.variant1) && in.Byte(next.variant2) &&
                    in.Byte(next.variant3) && in.Byte(next.variant4) && in.Byte(variant5Value) &&
                    in.Int32(next.variant6);
  if (!read) return false;
  next.variant5 = variant5Value;
  for (std::uint8_t& value : next.table) {
    if (!in.Byte(value)) return false;
  }
  if (!in.AtEnd()) return false;
  static_assert(kSessionItems == 151);
  *this = next;
  // Set after the assignment, which would otherwise overwrite it with the copied old value; the
  // flag itself does not travel.
  valid = 1;
  return true;
}

void SessionParams::Clear(bool reachableAtClear) {
  *this = SessionParams{};
  // Must follow the reset, because the fresh record comes with reachable at 1.
  reachable = reachableAtClear ? 1 : 0;
}

bool PlayerInfoRecord::Encode(std::uint8_t* buffer, int bufferLength, PlayerFormMode mode) const {
  if (buffer == nullptr || bufferLength <= 0) return false;
  std::memset(buffer, 0, static_cast<std::size_t>(bufferLength));
  ByteStream out;
  // The fields up to extra take 1+17+1+10+2+2+2+1+4+1+1+48 = 90 bytes, the service form. The LAN
  // form adds a count and five rows of 14 bytes: 90 + 1 + 70 = 161.
  out.WriteByte(state);
  WriteField(out, text17);
  out.WriteByte(chatPresence);
  WriteField(out, chatName);
  out.WriteU16(status);
  out.WriteU16(stat1);
  out.WriteU16(stat2);
  out.WriteByte(stat3);
  out.WriteU32(port);
  out.WriteByte(1);
  // Keeps the low byte: 300 goes out as 44, and Decode returns values from 0 to 255.
  out.WriteByte(static_cast<std::uint8_t>(value));
  out.Write(extra.data(), static_cast<int>(extra.size()));
  if (mode == PlayerFormMode::kLan) {
    // All five rows follow whatever this count says, which keeps the form at a fixed size.
    out.WriteByte(entryCount);
    for (const RatingEntry& e : entries) {
      for (const std::uint16_t v : {e.rating, e.winsWhite, e.winsBlack, e.lossesWhite,
                                    e.lossesBlack, e.drawsWhite, e.drawsBlack})
        out.WriteU16(v);
    }
  }
  std::vector<std::uint8_t> escaped;
  EscapeZeros(out.Bytes().data(), out.Length(), escaped);
  // Escaping can double the size. The 90-byte form stays within 180 and fits a 256-byte block, but
  // a 161-byte LAN form with many zero-free escapes, 0x58 or 0x5C, may not.
  if (escaped.size() + 1 > static_cast<std::size_t>(bufferLength)) return false;
  std::memcpy(buffer, escaped.data(), escaped.size());
  return true;
}

bool PlayerInfoRecord::Decode(const std::uint8_t* data, int length, PlayerFormMode mode) {
  const int end = TerminatedLength(data, length);
  if (end < 0) return false;
  std::vector<std::uint8_t> raw;
  if (!UnescapeZeros(data, end, raw)) return false;
  const int expected = mode == PlayerFormMode::kLan ? kPlayerFormLan : kPlayerFormService;
  // The exact size is tested after unescaping, so a form of the other mode is refused before a
  // field is read.
  if (static_cast<int>(raw.size()) != expected) return false;
  ByteStream in;
  in.Assign(raw.data(), static_cast<int>(raw.size()));
  PlayerInfoRecord next(*this);
  std::uint8_t constant = 0;
  std::uint8_t valueByte = 0;
  bool read = in.ReadByte(next.state) && ReadField(in, next.text17) &&
              in.ReadByte(next.chatPresence) && ReadField(in, next.chatName) &&
              in.ReadU16(next.status) && in.ReadU16(next.stat1) && in.ReadU16(next.stat2) &&
              in.ReadByte(next.stat3) && in.ReadU32(next.port) && in.ReadByte(constant) &&
              in.ReadByte(valueByte) &&
              in.Read(next.extra.data(), static_cast<int>(next.extra.size()));
  if (read && mode == PlayerFormMode::kLan) {
    // A count above five turns read false; the loop below then skips its reads and the record is
    // refused.
    read = in.ReadByte(next.entryCount) && next.entryCount <= kRatingEntries;
    for (RatingEntry& e : next.entries) {
      for (std::uint16_t* v : {&e.rating, &e.winsWhite, &e.winsBlack, &e.lossesWhite,
                               &e.lossesBlack, &e.drawsWhite, &e.drawsBlack})
        read = read && in.ReadU16(*v);
    }
  }
  // Reached with read false, the copy is simply dropped and the record keeps its values.
  if (!read || in.Remaining() != 0) return false;
  next.value = valueByte;
  *this = next;
  return true;
}

int ListedRating(const PlayerInfoRecord& record, int category) {
  // Category -1 shows row 0 and category 7 shows row 4, so the index stays inside the table.
  const int row = std::clamp(category, 0, kRatingEntries - 1);
  const int rating = record.entries[static_cast<std::size_t>(row)].rating;
  return rating != 0 ? rating : kServiceStartRating;
}

}  // namespace qv
