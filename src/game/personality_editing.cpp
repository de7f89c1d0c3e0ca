#include "game/personality_editing.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "app/common_utils.h"
#include "app/text_table.h"
#include "platform/native_path.h"

namespace qv {

namespace {

constexpr int kTextNone = 1259;
constexpr std::uint64_t kReservedMemory = 32ull * 1024 * 1024;
constexpr int kLargestHashCode = 10;
constexpr int kLastNameNumber = 9998;

bool IsBlank(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c <= 32 || c == 127;
}

// A decimal number times ten, cut towards zero. The tiny nudge keeps typed
// tenths such as 2.3 from becoming 22 through the binary fraction.
int TimesTen(std::string_view text) {
  const std::string copy(text);
  const double value = std::strtod(copy.c_str(), nullptr) * 10.0;
  if (!std::isfinite(value)) return value < 0 ? -1000000 : 1000000;
  const double nudged = value + (value < 0 ? -1e-9 : 1e-9);
  return static_cast<int>(std::clamp(nudged, -1e6, 1e6));
}

long ReadInteger(std::string_view text) {
  const std::string copy(text);
  return std::strtol(copy.c_str(), nullptr, 10);
}

}  // namespace

std::string FormatTenths(int value, int divisor) {
  if (divisor <= 0) divisor = 1;
  const long long magnitude = std::llabs(static_cast<long long>(value));
  return (value < 0 ? "-" : "") + std::to_string(magnitude / divisor) + "." +
         std::to_string(magnitude % divisor);
}

std::string HashSizeLabel(int code) {
  if (code <= 0) return LoadText(kTextNone);
  if (code == 1) return "512 KB";
  return std::to_string(1LL << std::min(code - 2, 30)) + " MB";
}

int LargestHashCode(std::uint64_t physicalMemory) {
  if (physicalMemory <= kReservedMemory) return 0;
  const std::uint64_t room = physicalMemory - kReservedMemory;
  int code = 0;
  while (code < kLargestHashCode && (1ull << (code + 1 + 18)) <= room)
    ++code;
  return code;
}

std::uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || size <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

void TrimBlanks(std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first]))
    ++first;
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1]))
    --last;
  text = text.substr(first, last - first);
}

void StripExtension(std::string& text) {
  const size_t dot = text.rfind('.');
  if (dot != std::string::npos && text.size() - dot == 4) text.erase(dot);
}

int ReadStyleValue(std::string_view text, int min, int max, bool tenths) {
  const std::string_view head = text.substr(0, 3);
  int value = 0;
  if (!head.empty() && std::isalpha(static_cast<unsigned char>(head.front())))
    value = max;
  else if (tenths)
    value = TimesTen(head);
  else
    value = static_cast<int>(std::clamp<long>(ReadInteger(head), min, max));
  return std::clamp(value, min, max);
}

bool ReadPieceValue(std::string_view text, int& tenths) {
  const int value = TimesTen(text.substr(0, 14));
  if (value < 0 || value > 150) return false;
  tenths = value;
  return true;
}

bool ReadPositionalValue(std::string_view text, int min, int max, int& value) {
  const long read = ReadInteger(text.substr(0, 14));
  if (read < min || read > max) return false;
  value = static_cast<int>(read);
  return true;
}

bool IsSavablePersonalityName(std::string_view name) {
  return IsPlainPersonalityName(name) && !IsReservedDeviceName(name);
}

bool PersonalityFileExists(const std::string& folder, std::string_view name) {
  const std::string path = PersonalityPath(folder, name);
  if (path.empty()) return false;
  return access(ResolvePathCase(path).c_str(), F_OK) == 0;
}

std::string NumberedPersonalityName(const std::string& folder, const std::string& base) {
  for (int n = 2; n <= kLastNameNumber; ++n) {
    std::string name = base + " #" + std::to_string(n);
    if (!PersonalityFileExists(folder, name)) return name;
  }
  return base;
}

Personality PersonalityToSave(const Personality& working) {
  Personality out;
  out.marker = 0;
  out.version = 0;
  out.kind = 0;
  SetFieldText(out.title, kPersonalityTitle, true);
  out.marker = working.marker;
  out.version = working.version;
  out.kind = working.kind;
  out.pondering = working.pondering;
  out.hashSizeCode = working.hashSizeCode;
  out.useEndgameDatabases = working.useEndgameDatabases;
  out.baseRating = working.baseRating;
  out.styleWords = working.styleWords;
  out.spareWords = working.spareWords;
  out.bookFile = working.bookFile;
  out.shortStyle = working.shortStyle;
  out.biography = working.biography;
  out.longStyle = working.longStyle;
  if (working.kind == kKindXboardEngine) {
    SetFieldText(out.pictureName, "Winboard.BMP");
    out.engineProgram = working.engineProgram;
    out.engineArguments = working.engineArguments;
  } else {
    SetFieldText(out.pictureName, "User_created.BMP");
  }
  return out;
}

}  // namespace qv
