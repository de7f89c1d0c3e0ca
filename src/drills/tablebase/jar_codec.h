// The block codec of the JAR5 archives (jar_archive.h). An archive is cut into
// blocks of 32768 bytes and each block is stored coded on its own, so that a
// probe decodes only the block its byte lies in.
//
// A coded block is a method byte (1 to 8) and that method's payload:
//   1 the block itself; 2 LZ over an adaptive range coder; 3 a run-length form
//   coded with LZ; 4 the one or three most frequent bytes as a flag stream
//   beside the other bytes; 5 to 8 the block seen as 512 rows of 64 bytes,
//   each listed row coded against the one listed before it (7 and 8 on the
//   block with each 64 x 64 square transposed).
// The decoder reproduces the tables byte for byte, so every model, constant and
// bit order in jar_decode.cpp is part of the file format. The encoder
// (jar_encode.cpp) is written on its own from the same rules, so that a round
// trip through both checks one against the other.
//
// Neither side keeps state between calls; blocks may be coded on several
// threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::tb {

inline constexpr int kJarBlockSize = 32768;
// Method 1 stores the block after its method byte; every other method is
// shorter, since the encoder stores the block as soon as a coded form reaches
// 32768 bytes. A longer coded block is corrupt.
inline constexpr int kJarMaxCodedLength = kJarBlockSize + 1;

// Method flags of a writing archive (JarWopen), read by EncodeBlock. Without
// kJarBestOf the method is 4, replaced by the last of the method flags present.
inline constexpr unsigned kJarMethod3 = 0x01;
inline constexpr unsigned kJarMethod2 = 0x02;
inline constexpr unsigned kJarMethod5 = 0x04;
inline constexpr unsigned kJarMethod6 = 0x08;
inline constexpr unsigned kJarMethod7 = 0x10;
inline constexpr unsigned kJarMethod8 = 0x20;
// The slower parse that weighs each match against the literals it replaces.
inline constexpr unsigned kJarCostParse = 0x40;
// Methods 4 to 8 each coded with the fast parse; the smallest is coded again
// with the cost parse. What the tablebase generator writes.
inline constexpr unsigned kJarBestOf = 0x80;

// Decodes a coded block (method byte first, the whole coded length) into the
// 32768-byte block. False for a corrupt block (the message is in
// JarLastMessage); the block then holds zeros, never part of a decoding.
bool SubDecode(std::span<const std::uint8_t> coded, std::uint8_t* block);

// Codes the 32768-byte block with the method (1 to 8) and parse. Byte 0 of the
// answer is the method actually used, which falls back to 2 where the method
// does not fit the block and to 1 where a coded form reaches 32768 bytes. Empty
// for a method outside 1..8 or a fault of the encoder (JarLastMessage tells).
std::vector<std::uint8_t> SubEncode(const std::uint8_t* block, int method, bool costParse);

// The method choice of a writing archive: SubEncode as the flags ask.
std::vector<std::uint8_t> EncodeBlock(const std::uint8_t* block, unsigned methodFlags);

}  // namespace qv::tb
