// The records that describe a network game session and its players, in the
// byte forms that travel between copies of the program: the session
// description `CSessionInfo` as a text of at most 512 bytes (the payload of
// the load-race message and of the lobby records), the session parameter
// record `SessionParams`, and the player record `PlayerInfoRecord` with its
// compact form inside a 256-byte block (published in the lobby and sent to
// the game server).
//
// Both byte forms carry no zero byte before their end. A zero byte inside is
// written as 'X'; a literal 'X' or '\' is written with a '\' before it, so
// every byte, names with an 'X' and values 0x58 included, reads back as it
// was written (`EscapeZeros`, `UnescapeZeros`). Readers are bounded: an item
// that runs past the data, a malformed escape or a text longer than its field
// refuses the whole form and leaves the record as it was.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

inline constexpr int kSessionTextSize = 512;   // the info's text form, its final 0 included
inline constexpr int kPlayerBlockSize = 256;   // the player record's block
inline constexpr int kSessionTableSize = 128;  // small values of the info's table
inline constexpr int kAddressTextSize = 17;    // dotted address text with its 0
inline constexpr int kRatingEntries = 5;
// The rating the service starts a player from; a record's 0 means no game yet.
inline constexpr std::uint16_t kServiceStartRating = 1200;

// The escape of the byte forms. Appends to out.
void EscapeZeros(const std::uint8_t* data, int length, std::vector<std::uint8_t>& out);
// Undoes EscapeZeros over length bytes; false on a '\' that is last or not
// followed by 'X' or '\'.
bool UnescapeZeros(const std::uint8_t* data, int length, std::vector<std::uint8_t>& out);

// A byte buffer that grows as it is written and is read from its start;
// reads past the written end fail and leave the position.
class ByteStream {
 public:
  void Write(const void* bytes, int n);
  void WriteByte(std::uint8_t value) { Write(&value, 1); }
  void WriteU16(std::uint16_t value);
  void WriteU32(std::uint32_t value);
  bool Read(void* bytes, int n);
  bool ReadByte(std::uint8_t& value) { return Read(&value, 1); }
  bool ReadU16(std::uint16_t& value);
  bool ReadU32(std::uint32_t& value);
  // Copies bytes up to and including the first 0, at most max of them; true
  // when a 0 was copied within max bytes (the position then follows it).
  bool ReadText(char* buffer, int max);
  void Assign(const std::uint8_t* data, int length);
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  int Length() const { return static_cast<int>(bytes_.size()); }
  int Position() const { return position_; }
  int Remaining() const { return Length() - position_; }

 private:
  std::vector<std::uint8_t> bytes_;
  int position_ = 0;
};

// The host's game rules that travel with the description (items 17-23 of
// the text form).
struct SessionGameRules {
  std::int32_t gameType = 0;
  std::uint8_t variant1 = 0;
  std::uint8_t variant2 = 0;
  std::uint8_t variant3 = 0;
  std::uint8_t variant4 = 0;
  std::uint8_t variant5 = 0;
  std::int32_t variant6 = 0;
};

// Where `Serialize` takes the game rules from: the chess model's current
// settings once the session control has filled it; unset, the record's own.
using SessionRulesSource = std::function<SessionGameRules()>;
void SetSessionRulesSource(SessionRulesSource source);

// Gives a session's start board (the 128 bytes of `CSessionInfo::table`) the
// drawn start position of the shuffle variants; every other variant leaves it.
// The session control fills it with the chess model's draw; unset, the board
// stays as it is.
using SessionStartBoardDraw = std::function<void(std::array<std::uint8_t, kSessionTableSize>&)>;
void SetSessionStartBoardDraw(SessionStartBoardDraw draw);

inline constexpr std::int32_t kSessionExhibition = 0x1000;  // one host, several players
inline constexpr std::int32_t kSessionSinglePlayer = 0x2000;
inline constexpr std::int32_t kSessionLanLobby = 0x200;

class CSessionInfo {
 public:
  explicit CSessionInfo(std::int32_t flags = 0);
  virtual ~CSessionInfo() = default;

  // The text form, its final 0 included, into a kSessionTextSize buffer
  // (zero-filled behind it); false, with the buffer zeroed, when it would not
  // fit.
  bool Serialize(std::uint8_t* buffer) const;
  // Reads a text form from at most length bytes: its end is the first 0.
  // False when the text is unterminated, an item is missing or malformed, or
  // bytes follow the last item; the record then keeps its values.
  bool Parse(const std::uint8_t* data, int length);
  SessionGameRules Rules() const;
  void SetRules(const SessionGameRules& rules);
  // Draws the start board the session's game begins from (see
  // SetSessionStartBoardDraw); the host does this before its description of a
  // new session is first written, so every member starts from its board.
  void DrawStartBoard();

  std::uint8_t valid = 0;
  std::int32_t flags = 0;
  std::uint8_t hostColour = 1;
  std::int32_t time1 = 0;
  std::int32_t time2 = 0;
  std::int32_t time3 = 0;
  std::int32_t uid = 0;
  char address1[kAddressTextSize] = "0.0.0.0";
  char address2[kAddressTextSize] = "0.0.0.0";
  std::int32_t maxSpectators = 0;
  std::int32_t spectatorCount = 0;
  std::int32_t port = 0;
  std::int32_t eventId = -1;
  std::int32_t minRating = 0;
  std::int32_t maxRating = 0;
  std::uint8_t option1 = 0;
  std::uint8_t option2 = 0;
  std::array<std::uint8_t, kSessionTableSize> table{};
  std::int32_t gameType = 0;
  std::uint8_t variant1 = 0;
  std::uint8_t variant2 = 0;
  std::uint8_t variant3 = 0;
  std::uint8_t variant4 = 0;
  std::int32_t variant6 = 0;
  std::uint8_t variant5 = 0;
};

struct SessionParams {
  // Id -1, texts empty, numbers 0; reachable as given.
  void Clear(bool reachableAtClear = true);

  std::int32_t id = -1;
  char name[33] = {};
  char creator[30] = {};
  char address1[kAddressTextSize] = {};
  char address2[kAddressTextSize] = {};
  std::uint16_t port = 0;
  std::int32_t maxPlayers = 0;
  std::int32_t maxSpectators = 0;
  std::int32_t playerCount = 0;
  std::int32_t spectatorCount = 0;
  std::uint8_t timed = 0;
  std::uint8_t passwordFlag = 0;
  char password[17] = {};
  std::uint8_t reachable = 1;
  std::int32_t lobbyValue = 0;
  std::int32_t secondsSinceStart = 0;
};

// One row of the rating table: a rating and the games won, lost and drawn
// with each colour.
struct RatingEntry {
  std::uint16_t rating = 0;
  std::uint16_t winsWhite = 0;
  std::uint16_t winsBlack = 0;
  std::uint16_t lossesWhite = 0;
  std::uint16_t lossesBlack = 0;
  std::uint16_t drawsWhite = 0;
  std::uint16_t drawsBlack = 0;
};

// Which form of the player record: the LAN form also carries the rating table.
enum class PlayerFormMode { kLan, kService };

inline constexpr int kPlayerFormLan = 161;
inline constexpr int kPlayerFormService = 90;

struct PlayerInfoRecord {
  void Clear() { *this = PlayerInfoRecord{}; }
  // The escaped form, zero-filled, into a kPlayerBlockSize buffer; false,
  // with the buffer zeroed, when it does not fit with its final 0.
  bool Encode(std::uint8_t* buffer, int bufferLength, PlayerFormMode mode) const;
  // Reads the form from at most length bytes (its end is the first 0);
  // false, the record unchanged, when it is unterminated, malformed, short
  // or longer than its mode's form, or counts more than five entries.
  bool Decode(const std::uint8_t* data, int length, PlayerFormMode mode);

  std::array<RatingEntry, kRatingEntries> entries{};
  std::uint8_t entryCount = 0;
  std::uint8_t state = 0;  // 0 idle, 5 hosting a LAN game
  char text17[17] = {};
  std::uint8_t chatPresence = 0;
  char chatName[10] = {};
  std::uint16_t status = 0;
  std::uint16_t stat1 = 0;
  std::uint16_t stat2 = 0;
  std::uint8_t stat3 = 0;
  std::uint32_t port = 0;
  std::int32_t value = 0;  // one byte of it travels
  std::array<std::uint8_t, 48> extra{};
};

// The rating the lobby shows for a listed player in a rating category
// (clamped to the five rows): one without a rated game there, whose row
// still reads 0, stands at the service's starting rating.
int ListedRating(const PlayerInfoRecord& record, int category);

}  // namespace qv
