#include "net/frame_tables.h"

#include <charconv>
#include <memory>
#include <numeric>
#include <string_view>

#include "net/net_constants_data.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

constexpr std::string_view kFrameSection = "lan";

template <std::size_t Size>
void CopyKey(std::array<std::uint8_t, kFrameKeyMaxSize>& table,
             const std::uint8_t (&source)[Size]) {
  static_assert(Size <= kFrameKeyMaxSize);
  for (std::size_t i = 0; i < Size; ++i)
    table[i] = source[i];
}

// A hex text of exactly `size` bytes into the table; false (table untouched) otherwise.
bool ReadHexKey(std::string_view text, int size,
                std::array<std::uint8_t, kFrameKeyMaxSize>& table) {
  if (text.size() != static_cast<std::size_t>(size) * 2) return false;
  std::array<std::uint8_t, kFrameKeyMaxSize> read{};
  for (int i = 0; i < size; ++i) {
    const char* first = text.data() + 2 * i;
    unsigned value = 0;
    auto [end, error] = std::from_chars(first, first + 2, value, 16);
    if (error != std::errc() || end != first + 2) return false;
    read[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value);
  }
  for (int i = 0; i < size; ++i)
    table[static_cast<std::size_t>(i)] = read[static_cast<std::size_t>(i)];
  return true;
}

// "<number>" followed by a separator or the end; advances the text.
bool ReadListNumber(std::string_view& text, std::uint32_t& out) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  if (!text.empty()) {
    if (text.front() != ',') return false;
    text.remove_prefix(1);
  }
  return true;
}

bool ReadPermutationRule(std::string_view text, FrameTables& tables) {
  std::uint32_t stride = 0;
  std::uint32_t offset = 0;
  if (!ReadListNumber(text, stride) || !ReadListNumber(text, offset) || !text.empty()) return false;
  if (std::gcd(stride, kFramePermutationSpan) != 1) return false;
  tables.permutationStride = stride;
  tables.permutationOffset = offset;
  return true;
}

bool ReadBlockOrder(std::string_view text, FrameTables& tables) {
  std::array<std::uint16_t, kFrameBlockCount> order{};
  for (auto& entry : order) {
    std::uint32_t value = 0;
    if (text.empty() || !ReadListNumber(text, value) || value >= kFrameBlockCount) return false;
    entry = static_cast<std::uint16_t>(value);
  }
  if (!text.empty()) return false;
  tables.blockOrder = order;
  return true;
}

}  // namespace

FramePermutation PermutationOfRank(std::uint32_t rank) {
  // Factorial number system: digit k picks among the places still free.
  std::array<std::uint8_t, 8> free = {0, 1, 2, 3, 4, 5, 6, 7};
  int freeCount = 8;
  std::uint32_t factorial = kFramePermutationSpan / 8;  // 7!
  rank %= kFramePermutationSpan;
  FramePermutation out{};
  for (int k = 0; k < 8; ++k) {
    auto digit = static_cast<int>(rank / factorial);
    rank %= factorial;
    out[static_cast<std::size_t>(k)] = free[static_cast<std::size_t>(digit)];
    for (int j = digit; j + 1 < freeCount; ++j) {
      free[static_cast<std::size_t>(j)] = free[static_cast<std::size_t>(j + 1)];
    }
    --freeCount;
    if (k < 7) factorial /= static_cast<std::uint32_t>(7 - k);
  }
  return out;
}

void FrameTables::BuildPermutations() {
  for (int i = 0; i < kFrameBlockCount; ++i) {
    std::uint64_t rank = permutationOffset + static_cast<std::uint64_t>(i) * permutationStride;
    permutations[static_cast<std::size_t>(i)] =
        PermutationOfRank(static_cast<std::uint32_t>(rank % kFramePermutationSpan));
  }
}

const FramePermutation& FrameTables::BlockPermutation(int orderPosition) const {
  std::uint16_t index = 0;
  if (orderPosition >= 0 && orderPosition < kFrameBlockCount) {
    index = blockOrder[static_cast<std::size_t>(orderPosition)];
  }
  if (index >= kFrameBlockCount) index = 0;
  return permutations[index];
}

FrameTables DefaultFrameTables() {
  FrameTables tables;
  tables.check = net_defaults::kFrameCheck;
  CopyKey(tables.keyA[0], net_defaults::kKeyA1);
  CopyKey(tables.keyA[1], net_defaults::kKeyA2);
  CopyKey(tables.keyA[2], net_defaults::kKeyA3);
  CopyKey(tables.keyA[3], net_defaults::kKeyA4);
  CopyKey(tables.keyB[0], net_defaults::kKeyB1);
  CopyKey(tables.keyB[1], net_defaults::kKeyB2);
  CopyKey(tables.keyB[2], net_defaults::kKeyB3);
  CopyKey(tables.keyB[3], net_defaults::kKeyB4);
  tables.permutationStride = net_defaults::kPermutationStride;
  tables.permutationOffset = net_defaults::kPermutationOffset;
  for (int i = 0; i < kFrameBlockCount; ++i) {
    tables.blockOrder[static_cast<std::size_t>(i)] = net_defaults::kBlockOrder[i];
  }
  tables.BuildPermutations();
  return tables;
}

FrameTables ReadFrameTables(const std::string& iniFile) {
  FrameTables tables = DefaultFrameTables();
  ProfileDocument ini;
  if (!ini.Load(iniFile)) return tables;
  std::string check = ini.GetString(kFrameSection, "FrameCheck", "");
  std::uint32_t checkValue = 0;
  std::string_view checkText = check;
  if (!checkText.empty() && ReadListNumber(checkText, checkValue) && checkText.empty() &&
      checkValue <= 0xFFFF) {
    tables.check = static_cast<std::uint16_t>(checkValue);
  }
  for (int i = 0; i < 4; ++i) {
    auto index = static_cast<std::size_t>(i);
    std::string number = std::to_string(i + 1);
    ReadHexKey(ini.GetString(kFrameSection, "FrameKeyA" + number, ""), kFrameKeyASizes[index],
               tables.keyA[index]);
    ReadHexKey(ini.GetString(kFrameSection, "FrameKeyB" + number, ""), kFrameKeyBSizes[index],
               tables.keyB[index]);
  }
  ReadPermutationRule(ini.GetString(kFrameSection, "FramePermutation", ""), tables);
  ReadBlockOrder(ini.GetString(kFrameSection, "FrameBlockOrder", ""), tables);
  tables.BuildPermutations();
  return tables;
}

namespace {
// Built on first use; replaced only at network start-up, before any connection.
std::unique_ptr<FrameTables>& ActiveFrameTablesSlot() {
  static std::unique_ptr<FrameTables> active = std::make_unique<FrameTables>(DefaultFrameTables());
  return active;
}
}  // namespace

const FrameTables& ActiveFrameTables() {
  return *ActiveFrameTablesSlot();
}

void InstallFrameTables(const FrameTables& tables) {
  *ActiveFrameTablesSlot() = tables;
}

}  // namespace qv
