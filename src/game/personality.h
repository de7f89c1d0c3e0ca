// The personality record: one computer opponent, stored as one 3104-byte
// ".QVP" file in the personalities folder. Serialised field by field,
// little-endian, at fixed offsets.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/hook_slots.h"
#include "platform/text_encoding.h"

namespace qv {

constexpr size_t kPersonalitySize = 3104;
constexpr std::uint32_t kPersonalityVersion = 16;
constexpr std::uint8_t kPersonalityMarker = 26;
inline constexpr const char* kPersonalityExtension = ".QVP";
inline constexpr const char* kDefaultBookFile = "QVX.OBK";
inline constexpr const char* kPersonalityTitle = "Quorvane: Tidewater Edition";
// The base rating a file can hold (the editor's range); the reader clamps a
// value outside it to the nearer bound.
inline constexpr std::int32_t kMaxPersonalityRating = 3000;
// Names with this part keep their stored rating on every machine.
inline constexpr const char* kFixedRatingNamePart = "Varek - ";

enum PersonalityKind : std::uint32_t {
  kKindFamousPlayer = 129,
  kKindCustom = 132,
  kKindXboardEngine = 178,
  kKindFictional = 179,
};

// Personality.ageGroups bits.
enum AgeGroup : std::uint32_t {
  kAge19To24 = 0x01,
  kAge25To40 = 0x02,
  kAgeOver40 = 0x04,
  kAge6To8 = 0x08,
  kAge9To11 = 0x10,
  kAge12To14 = 0x20,
  kAge15To18 = 0x40,
};

// Index of each style word.
enum StyleWord : int {
  kAttackerDefender = 0,
  kStrengthOfPlay = 1,
  kRandomness = 2,
  kBookDepth = 3,
  kMaxSearchDepth = 4,
  kSelectiveSearch = 5,
  kContemptForDraw = 6,  // hundredths of a pawn
  kMaterialPositional = 7,
  kOwnCentreControl = 8,
  kOppCentreControl = 9,
  kOwnMobility = 10,
  kOppMobility = 11,
  kOwnKingSafety = 12,
  kOppKingSafety = 13,
  kOwnPassedPawns = 14,
  kOppPassedPawns = 15,
  kOwnPawnWeakness = 16,
  kOppPawnWeakness = 17,
  kOwnQueen = 18,  // piece values in tenths of a pawn
  kOppQueen = 19,
  kOwnRook = 20,
  kOppRook = 21,
  kOwnBishop = 22,
  kOppBishop = 23,
  kOwnKnight = 24,
  kOppKnight = 25,
  kOwnPawn = 26,
  kOppPawn = 27,
  kStyleWordCount = 28,
};

// The editor's description of a style word (descriptors 18..22 each serve
// the own and the opposing word of one piece).
struct PersonalityDescriptor {
  const char* label;
  const char* key;  // "qv_parm" key, "" when the word is not sent by name
  int min, max, line, page, defaultValue, scale, divisor;
};
constexpr int kPersonalityDescriptorCount = 23;
extern const PersonalityDescriptor kPersonalityDescriptorTable[kPersonalityDescriptorCount];

struct Personality {
  std::array<char, 32> title = {};
  std::uint8_t marker = kPersonalityMarker;
  std::array<std::uint8_t, 3> pad1 = {};
  std::uint32_t version = kPersonalityVersion;
  std::uint32_t kind = kKindCustom;
  std::uint32_t pondering = 0;
  std::uint32_t hashSizeCode = 0;
  std::uint32_t useEndgameDatabases = 0;
  std::int32_t baseRating = 0;
  std::int32_t referenceBenchmark = 0;
  std::array<std::int32_t, kStyleWordCount> styleWords = {};
  std::array<std::int32_t, 2> spareWords = {};
  std::int32_t gender = 0;  // 0 female, 1 male
  std::uint32_t ageGroups = 0;
  std::array<char, 260> bookFile = {};
  std::array<char, 30> pictureName = {};
  std::array<char, 100> shortStyle = {};
  std::array<char, 1000> biography = {};
  std::array<char, 1000> longStyle = {};
  std::array<char, 260> engineProgram = {};
  std::array<char, 260> engineArguments = {};
  std::array<std::uint8_t, 2> pad2 = {};

  std::int32_t& word(StyleWord w) { return styleWords[w]; }
  std::int32_t word(StyleWord w) const { return styleWords[w]; }
  std::int32_t maxSearchDepth() const { return styleWords[kMaxSearchDepth]; }

  bool operator==(const Personality&) const = default;
};

// The record's text fields hold the file's 8-bit text (text_encoding.h).
// Text of a fixed field up to its first zero (the whole field when full).
template <size_t N>
std::string FieldText(const std::array<char, N>& field) {
  size_t n = 0;
  while (n < N && field[n] != '\0')
    ++n;
  return FromFileText(std::string_view(field.data(), n));
}
// Stores text zero-filled: the whole characters that fit in N-1 bytes (N with
// allowFull, as the title may be).
template <size_t N>
void SetFieldText(std::array<char, N>& field, std::string_view text, bool allowFull = false) {
  field.fill('\0');
  const std::string stored = ToFileText(FitFileText(text, allowFull ? N : N - 1));
  std::copy(stored.begin(), stored.end(), field.begin());
}

using PersonalityBytes = std::array<std::uint8_t, kPersonalitySize>;
PersonalityBytes EncodePersonality(const Personality& p);
// False unless exactly kPersonalitySize bytes with version 16. The base rating
// is clamped to 0..kMaxPersonalityRating.
bool DecodePersonality(std::span<const std::uint8_t> bytes, Personality& out);

// A personality name is a plain file name inside the personalities folder:
// not empty, at most 250 bytes, no slash, backslash, colon or control
// character, not starting with a dot. Names come from saved games, PGN files,
// peers and tournament files, so anything else is refused.
bool IsPlainPersonalityName(std::string_view name);
// <folder>/<name>.QVP, or "" when the name is not plain.
std::string PersonalityPath(const std::string& folder, std::string_view name);

// Reads the personality named name from folder. False when the name is not
// plain, the file is not a regular file, is not exactly 3104 bytes or has
// another version. On success the base rating becomes PersonalityRating with
// the machine's benchmark score, unless the name contains "Varek - ".
bool ReadPersonality(const std::string& folder, std::string_view name, Personality& out,
                     std::uint32_t cpuBenchmarkScore);
// Reads a personality file by path (the editor's and the tool's own files).
bool ReadPersonalityFile(const std::string& path, Personality& out);
// Writes the record to path through a temporary file and a rename, so a
// failed write never destroys the old file.
bool WritePersonalityFile(const std::string& path, const Personality& p);

// The rating the user sees. Custom and imported engines: the base rating.
// Others without a depth limit (99) get 50 x log2(S/R) points per the base's
// share of 2500, S this machine's benchmark score and R the reference; with no
// reference or no score there is no adjustment.
int PersonalityRating(const Personality* p, std::uint32_t cpuBenchmarkScore);
// 0 for code 0, else 2^(code+18) bytes (codes above 10 count as 10).
std::uint64_t TranspositionTableBytes(const Personality& p);
// Defaults of a new custom personality; fields not named stay as they are.
void FillDefaultPersonality(Personality& p);
// The long style text with its "%d" replaced by the rating; the text is never
// used as a format, so any other '%' stays as written.
std::string FormatLongStyle(const Personality& p, int rating);

// The opening-book services a personality's book is loaded through.
struct OpeningBookCalls {
  std::function<bool(int slot)> selectSlot;
  std::function<bool(const std::string& path)> load;
};
void VisitSlots(const OpeningBookCalls& table, const SlotVisit& visit);
// Loads the personality's book into book slot 1 (Black) or 2 (White): 1 when
// its own book loaded; otherwise "QVX.OBK" is loaded and the answer is 0.
int SelectPersonalityBook(Personality* p, int slot, const std::string& booksFolder,
                          const OpeningBookCalls& books);

}  // namespace qv
