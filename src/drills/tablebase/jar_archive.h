// JAR5 archives: one long byte stream (for the endgame tables, one value byte
// per position index) kept as 32768-byte blocks, each coded on its own
// (jar_codec.h), so any byte is read by its position after decoding only its
// own block.
//
// Files of an archive with base name B:
//   B.JIX  the index: a 76-byte header (magic "JAR5", block count, bytes of the
//          last block, blocks per data file, version 501 twice, creation time,
//          creator name and three creator values, where the block table starts)
//          and, from that offset, the u32 record offset of every block;
//   B.J00, B.J01 ... B.JFF  the data files, block b in file b / blocks per file:
//          records of u32 checksum of the decoded block, u32 coded length and
//          the coded block, back to back in block order.
// All integers are little-endian. Names are found whatever their letter case
// (tables copied from another system keep their own spelling), and a base may
// use the program's backslashes.
//
// Positions and sizes are 64-bit integers. Failures are told by the results
// (null, -1, 0 or the numbered codes below); JarLastMessage holds the text of
// the last one. A handle belongs to one thread at a time; different handles may
// be used on different threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::tb {

struct JarArchive;

inline constexpr std::uint32_t kJarVersion = 501;
inline constexpr int kJarHeaderSize = 76;
// The writer's block table starts after the header and 40 filler bytes.
inline constexpr int kJarWriterIndexOffset = 116;
// Data files are numbered in two hexadecimal digits.
inline constexpr int kJarMaxDataFiles = 256;

// Reading, in calling order.
// 1 when B.JIX opens for reading, else 0.
int JarExists(const std::string& base);
// The archive, or null when it does not open or its header is not one this
// reader can follow (nothing stays open then).
JarArchive* JarRopen(const std::string& base);
// Creator name and values; 0, or 1 for an invalid handle.
int JarGetCreator(JarArchive* jar, std::string* name, std::uint32_t* value1, std::uint32_t* value2,
                  std::uint32_t* value3);
// Moves to the position, loading its block. 0, or: 1 invalid handle, 2 a
// writing handle, 3 outside the archive, 4 the data file does not close, 5 the
// data file does not open, 6 its buffer fails, 7/8 the block table does not
// seek/read, 9 the record does not seek, 10 the block is damaged. After a
// failure the handle reads nothing until the next successful seek.
int JarSeek(JarArchive* jar, std::int64_t position);
// The byte at the position (0..255), moving on; -1 at the end or on failure.
int JarGetc(JarArchive* jar);
// Copies up to count bytes from the position on, across blocks; the bytes
// copied, or 0 when a block fails on the way.
std::int64_t JarRead(void* buffer, std::int64_t count, JarArchive* jar);
// Reading: the stream's length; writing: the bytes written so far; -1 for an
// invalid handle.
std::int64_t JarSize(JarArchive* jar);
// Releases the handle (a writing handle is finished first). 0, or: 1 invalid
// handle, 2 the last block does not flush, 3/4 the header does not seek/write,
// 5 the data file and 6 the index file do not close, 7 the handle's memory was
// damaged. The handle is gone whatever the result.
int JarClose(JarArchive* jar);

// Writing. Method flags as in jar_codec.h (kJarBestOf for the tablebases).
JarArchive* JarWopen(const std::string& base, unsigned methodFlags);
// 0, 1 not a writing handle, 2 a name longer than 32 characters.
int JarSetCreator(JarArchive* jar, const std::string& name, std::uint32_t value1,
                  std::uint32_t value2, std::uint32_t value3);
// The byte, or -1 on failure.
int JarPutc(int byte, JarArchive* jar);
// The bytes taken.
std::int64_t JarWrite(const void* buffer, std::int64_t count, JarArchive* jar);
// Codes and writes the block filled so far; 1, or 0 on failure.
int Flush(JarArchive* jar);

// Files as a whole. JarRemove: 0, or 1 the index does not open, 2 its header is
// short, 3 it does not close, 4 it is no archive, 5 it cannot be removed, 6 + i
// data file i cannot be removed. JarDiskSize: the bytes of all files, or minus
// the same codes.
int JarRemove(const std::string& base);
std::int64_t JarDiskSize(const std::string& base);

// The block checksum over the block's n real bytes.
std::uint32_t JarChecksum(const std::uint8_t* bytes, int n);

// Guarded allocation: the payload between a size, a low and a high guard word.
// JarFree: 0 freed, 1 null pointer, 2 low guard damaged, 3 high guard damaged
// (not freed then).
void* JarAlloc(std::size_t size);
int JarFree(void* payload);

// Blocks per data file of archives created from now on: a positive argument
// sets it; any call returns it (32768 to start with).
int JarBlocksPerFile(int blocks);

// The text of the last failure of the calling thread ("FillFill: bad CRC at
// block 3"), at most 256 bytes.
const std::string& JarLastMessage();

}  // namespace qv::tb
