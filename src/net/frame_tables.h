// The process-wide constants every LAN peer shares to read the others'
// frames: the check-word constant and the frame scrambler's tables (eight key
// tables, the rule that makes the block permutations, and the block order).
// They are obfuscation, not a secret: every copy of the program holds them.
// The build makes the defaults (tools/net_constants); a [lan] section of
// qv.ini may replace any of them, so that a group of players can agree on
// their own values. Nothing writes them to a trace or a log.
//
// qv.ini keys of [lan], each optional; a value that does not read as stated
// leaves that constant at its default:
//   FrameCheck=<0..65535>
//   FrameKeyA1..FrameKeyA4, FrameKeyB1..FrameKeyB4=<hex, two digits a byte,
//       exactly the table's size: 37, 41, 47, 53 / 43, 49, 51, 55 bytes>
//   FramePermutation=<stride>,<offset>  (the stride shares no factor with 40320)
//   FrameBlockOrder=<1265 indices, comma-separated>
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

inline constexpr std::array<int, 4> kFrameKeyASizes = {37, 41, 47, 53};
inline constexpr std::array<int, 4> kFrameKeyBSizes = {43, 49, 51, 55};
inline constexpr int kFrameKeyMaxSize = 55;
inline constexpr int kFrameBlockCount = 1265;  // permutations, and block-order entries
inline constexpr std::uint32_t kFramePermutationSpan = 40320;  // 8!

using FramePermutation = std::array<std::uint8_t, 8>;

struct FrameTables {
  std::uint16_t check = 0;
  std::array<std::array<std::uint8_t, kFrameKeyMaxSize>, 4> keyA{};
  std::array<std::array<std::uint8_t, kFrameKeyMaxSize>, 4> keyB{};
  // Permutation i is the one of rank (offset + i * stride) mod 8! in
  // lexicographic order.
  std::uint32_t permutationStride = 1;
  std::uint32_t permutationOffset = 0;
  std::array<std::uint16_t, kFrameBlockCount> blockOrder{};
  // Made from the rule by BuildPermutations.
  std::array<FramePermutation, kFrameBlockCount> permutations{};

  void BuildPermutations();
  // The permutation of a block-order step; an entry outside the table reads as 0.
  const FramePermutation& BlockPermutation(int orderPosition) const;
};

// The permutation of the given rank among the 8! in lexicographic order.
FramePermutation PermutationOfRank(std::uint32_t rank);

// The values the build made, permutations built.
FrameTables DefaultFrameTables();
// The defaults with the [lan] keys of the ini file applied.
FrameTables ReadFrameTables(const std::string& iniFile);

// The tables every frame and scrambler of the process uses; the defaults until
// InstallFrameTables replaces them. Installed at network start-up, before any
// connection exists.
const FrameTables& ActiveFrameTables();
void InstallFrameTables(const FrameTables& tables);

}  // namespace qv
