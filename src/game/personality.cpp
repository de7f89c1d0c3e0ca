#include "game/personality.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <vector>

namespace qv {

const PersonalityDescriptor kPersonalityDescriptorTable[kPersonalityDescriptorCount] = {
    {"Attacker/Defender", "avd", -100, 100, 1, 10, 0, 0, 0},
    {"Strength of Play", "sop", 0, 100, 1, 10, 100, 0, 0},
    {"Randomness", "rnd", 0, 100, 1, 10, 0, 0, 0},
    {"Use Quorvane Opening Book", "", 0, 100, 1, 10, 10, 0, 0},
    {"Max Search Depth", "md", 1, 99, 1, 10, 20, 0, 0},
    {"Selective Search", "sel", 0, 16, 1, 5, 6, 0, 0},
    {"Contempt for Draw", "cfd", -50, 50, 1, 5, 0, 10, 10},
    {"Material/Positional", "", -100, 100, 1, 10, 0, 0, 0},
    {"Own Control of Center", "mycc", 0, 200, 1, 10, 100, 0, 0},
    {"Opposing Control of Center", "opcc", 0, 200, 1, 10, 100, 0, 0},
    {"Own Mobility", "mymob", 0, 200, 1, 10, 100, 0, 0},
    {"Opposing Mobility", "opmob", 0, 200, 1, 10, 100, 0, 0},
    {"Own King Safety", "myks", 0, 200, 1, 10, 100, 0, 0},
    {"Opposing King Safety", "opks", 0, 200, 1, 10, 100, 0, 0},
    {"Own Passed Pawns", "mypp", 0, 200, 1, 10, 100, 0, 0},
    {"Opposing Passed Pawns", "oppp", 0, 200, 1, 10, 100, 0, 0},
    {"Own Pawn Weakness", "mypw", 0, 200, 1, 10, 100, 0, 0},
    {"Opposing Pawn Weakness", "oppw", 0, 200, 1, 10, 100, 0, 0},
    {"Queen", "q", 0, 100, 1, 10, 90, 0, 10},
    {"Rook", "r", 0, 100, 1, 10, 50, 0, 10},
    {"Bishop", "b", 0, 100, 1, 10, 30, 0, 10},
    {"Knight", "n", 0, 100, 1, 10, 30, 0, 10},
    {"Pawn", "p", 0, 100, 1, 10, 10, 0, 10},
};

namespace {

// Byte offsets of the file.
constexpr size_t kOffTitle = 0;
constexpr size_t kOffMarker = 32;
constexpr size_t kOffPad1 = 33;
constexpr size_t kOffVersion = 36;
constexpr size_t kOffKind = 40;
constexpr size_t kOffPondering = 44;
constexpr size_t kOffHashSize = 48;
constexpr size_t kOffEndgameDb = 52;
constexpr size_t kOffBaseRating = 56;
constexpr size_t kOffReference = 60;
constexpr size_t kOffStyleWords = 64;
constexpr size_t kOffSpareWords = 176;
constexpr size_t kOffGender = 184;
constexpr size_t kOffAgeGroups = 188;
constexpr size_t kOffBookFile = 192;
constexpr size_t kOffPicture = 452;
constexpr size_t kOffShortStyle = 482;
constexpr size_t kOffBiography = 582;
constexpr size_t kOffLongStyle = 1582;
constexpr size_t kOffEngineProgram = 2582;
constexpr size_t kOffEngineArguments = 2842;
constexpr size_t kOffPad2 = 3102;

void PutU32(PersonalityBytes& b, size_t off, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(std::span<const std::uint8_t> b, size_t off) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(b[off + i]) << (8 * i);
  return v;
}

template <typename T, size_t N>
void PutBytes(PersonalityBytes& b, size_t off, const std::array<T, N>& field) {
  static_assert(sizeof(T) == 1);
  for (size_t i = 0; i < N; ++i)
    b[off + i] = static_cast<std::uint8_t>(field[i]);
}

template <typename T, size_t N>
void GetBytes(std::span<const std::uint8_t> b, size_t off, std::array<T, N>& field) {
  static_assert(sizeof(T) == 1);
  for (size_t i = 0; i < N; ++i)
    field[i] = static_cast<T>(b[off + i]);
}

bool ContainsFixedRatingPart(std::string_view name) {
  return name.find(kFixedRatingNamePart) != std::string_view::npos;
}

}  // namespace

PersonalityBytes EncodePersonality(const Personality& p) {
  PersonalityBytes b = {};
  PutBytes(b, kOffTitle, p.title);
  b[kOffMarker] = p.marker;
  PutBytes(b, kOffPad1, p.pad1);
  PutU32(b, kOffVersion, p.version);
  PutU32(b, kOffKind, p.kind);
  PutU32(b, kOffPondering, p.pondering);
  PutU32(b, kOffHashSize, p.hashSizeCode);
  PutU32(b, kOffEndgameDb, p.useEndgameDatabases);
  PutU32(b, kOffBaseRating, static_cast<std::uint32_t>(p.baseRating));
  PutU32(b, kOffReference, static_cast<std::uint32_t>(p.referenceBenchmark));
  for (int i = 0; i < kStyleWordCount; ++i)
    PutU32(b, kOffStyleWords + 4 * i, static_cast<std::uint32_t>(p.styleWords[i]));
  for (int i = 0; i < 2; ++i)
    PutU32(b, kOffSpareWords + 4 * i, static_cast<std::uint32_t>(p.spareWords[i]));
  PutU32(b, kOffGender, static_cast<std::uint32_t>(p.gender));
  PutU32(b, kOffAgeGroups, p.ageGroups);
  PutBytes(b, kOffBookFile, p.bookFile);
  PutBytes(b, kOffPicture, p.pictureName);
  PutBytes(b, kOffShortStyle, p.shortStyle);
  PutBytes(b, kOffBiography, p.biography);
  PutBytes(b, kOffLongStyle, p.longStyle);
  PutBytes(b, kOffEngineProgram, p.engineProgram);
  PutBytes(b, kOffEngineArguments, p.engineArguments);
  PutBytes(b, kOffPad2, p.pad2);
  return b;
}

bool DecodePersonality(std::span<const std::uint8_t> b, Personality& p) {
  if (b.size() != kPersonalitySize) return false;
  if (GetU32(b, kOffVersion) != kPersonalityVersion) return false;
  GetBytes(b, kOffTitle, p.title);
  p.marker = b[kOffMarker];
  GetBytes(b, kOffPad1, p.pad1);
  p.version = GetU32(b, kOffVersion);
  p.kind = GetU32(b, kOffKind);
  p.pondering = GetU32(b, kOffPondering);
  p.hashSizeCode = GetU32(b, kOffHashSize);
  p.useEndgameDatabases = GetU32(b, kOffEndgameDb);
  p.baseRating = std::clamp(static_cast<std::int32_t>(GetU32(b, kOffBaseRating)), std::int32_t{0},
                            kMaxPersonalityRating);
  p.referenceBenchmark = static_cast<std::int32_t>(GetU32(b, kOffReference));
  for (int i = 0; i < kStyleWordCount; ++i)
    p.styleWords[i] = static_cast<std::int32_t>(GetU32(b, kOffStyleWords + 4 * i));
  for (int i = 0; i < 2; ++i)
    p.spareWords[i] = static_cast<std::int32_t>(GetU32(b, kOffSpareWords + 4 * i));
  p.gender = static_cast<std::int32_t>(GetU32(b, kOffGender));
  p.ageGroups = GetU32(b, kOffAgeGroups);
  GetBytes(b, kOffBookFile, p.bookFile);
  GetBytes(b, kOffPicture, p.pictureName);
  GetBytes(b, kOffShortStyle, p.shortStyle);
  GetBytes(b, kOffBiography, p.biography);
  GetBytes(b, kOffLongStyle, p.longStyle);
  GetBytes(b, kOffEngineProgram, p.engineProgram);
  GetBytes(b, kOffEngineArguments, p.engineArguments);
  GetBytes(b, kOffPad2, p.pad2);
  return true;
}

bool IsPlainPersonalityName(std::string_view name) {
  if (name.empty() || name.size() > 250 || name.front() == '.') return false;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

std::string PersonalityPath(const std::string& folder, std::string_view name) {
  if (!IsPlainPersonalityName(name)) return {};
  return folder + "/" + std::string(name) + kPersonalityExtension;
}

bool ReadPersonalityFile(const std::string& path, Personality& out) {
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::vector<std::uint8_t> bytes(kPersonalitySize + 1);
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(f.gcount()));
  return DecodePersonality(bytes, out);
}

bool ReadPersonality(const std::string& folder, std::string_view name, Personality& out,
                     std::uint32_t cpuBenchmarkScore) {
  const std::string path = PersonalityPath(folder, name);
  if (path.empty()) return false;
  if (!ReadPersonalityFile(path, out)) return false;
  if (!ContainsFixedRatingPart(name)) out.baseRating = PersonalityRating(&out, cpuBenchmarkScore);
  return true;
}

bool WritePersonalityFile(const std::string& path, const Personality& p) {
  const PersonalityBytes bytes = EncodePersonality(p);
  const std::string temp = path + ".tmp";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    f.flush();
    if (!f) {
      f.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

int PersonalityRating(const Personality* p, std::uint32_t cpuBenchmarkScore) {
  if (!p) return -1;
  if (p->kind == kKindCustom || p->kind == kKindXboardEngine) return p->baseRating;
  double bonus = 0;
  if (p->maxSearchDepth() >= 99 && p->referenceBenchmark > 0 && cpuBenchmarkScore > 0) {
    bonus = std::trunc(50.0 * std::log2(static_cast<double>(cpuBenchmarkScore) /
                                        static_cast<double>(p->referenceBenchmark)));
  }
  const double share = std::min(p->baseRating / 2500.0, 1.0);
  // A record made in memory may hold any base rating: the sum is taken in
  // double and kept within an int.
  const double rating = p->baseRating + std::trunc(bonus * share);
  return static_cast<int>(std::clamp(rating, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

std::uint64_t TranspositionTableBytes(const Personality& p) {
  if (p.hashSizeCode == 0) return 0;
  return std::uint64_t{1} << (std::min<std::uint32_t>(p.hashSizeCode, 10) + 18);
}

void FillDefaultPersonality(Personality& p) {
  p.kind = kKindCustom;
  p.marker = kPersonalityMarker;
  p.version = kPersonalityVersion;
  p.pondering = 1;
  p.hashSizeCode = 1;
  p.baseRating = 0;
  p.referenceBenchmark = 0;
  for (int w = 0; w <= kOppPawnWeakness; ++w)
    p.styleWords[w] = kPersonalityDescriptorTable[w].defaultValue;
  for (int k = 0; k < 5; ++k) {
    const int value = kPersonalityDescriptorTable[18 + k].defaultValue;
    p.styleWords[18 + 2 * k] = value;
    p.styleWords[19 + 2 * k] = value;
  }
  SetFieldText(p.bookFile, kDefaultBookFile);
  p.pictureName[0] = '\0';
  p.biography[0] = '\0';
  p.longStyle[0] = '\0';
}

std::string FormatLongStyle(const Personality& p, int rating) {
  std::string text = FieldText(p.longStyle);
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(rating));
  return text;
}

int SelectPersonalityBook(Personality* p, int slot, const std::string& booksFolder,
                          const OpeningBookCalls& books) {
  if (!p) return 0;
  if (p->bookFile[0] == '\0') SetFieldText(p->bookFile, kDefaultBookFile);
  if (slot != 1 && slot != 2) return 0;
  if (books.selectSlot) books.selectSlot(slot);
  // The book name comes from the file: only a plain name inside the books folder.
  const std::string book = FieldText(p->bookFile);
  if (IsPlainPersonalityName(book) && books.load && books.load(booksFolder + "/" + book)) return 1;
  if (books.load) books.load(booksFolder + "/" + kDefaultBookFile);
  return 0;
}

void VisitSlots(const OpeningBookCalls& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, selectSlot);
  QV_VISIT_SLOT(visit, table, load);
}

}  // namespace qv
