/*
 * Keeps a byte stream on disk as blocks of one size, each coded and checksummed on its own. The
 * records lie in numbered data files, and an index file holds a header and a table with each
 * record's offset. A reader loads one decoded block at a time into the handle: JarGetc and JarRead
 * drain it, FillNext brings the following one and JarSeek goes through the table. A writer fills
 * the same buffer with JarPutc and JarWrite, and Flush codes it and appends record and table
 * entry. The block counts reach the disk only when JarClose rewrites the header, so a written
 * archive must be closed.
 */
#include "drills/tablebase/jar_archive.h"

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

#include "drills/tablebase/jar_codec.h"
#include "drills/tablebase/jar_message.h"
#include "platform/native_path.h"

namespace qv::tb {

namespace {

// Two different marks, one before and one behind the memory JarAlloc gives out, so that JarFree
// can tell which end was overwritten.
constexpr std::uint32_t kLowGuard = 0x01234567u;
constexpr std::uint32_t kHighGuard = 0x76543210u;
constexpr std::string_view kMagic = "JAR5";
// Written between the header and the block table; never read.
constexpr std::string_view kFiller = "dummy data chunkdummy data chunkdummy da";
// 76 header bytes and 40 filler bytes put the block table at 116. Flush appends its entries
// without seeking, so the filler must end exactly where indexOffset says the table starts.
static_assert(kJarHeaderSize + kFiller.size() == kJarWriterIndexOffset);

// Held per thread, so one thread's failure does not replace another's text. Success does not clear
// it: the text means something only after a call has reported failure.
thread_local std::string g_message;
// Shared by all threads. JarWopen copies it into the new header, so a change affects only archives
// opened for writing later.
std::atomic<int> g_blocksPerFile{32768};

// Puts the number together byte by byte, lowest first, so the result depends on neither the
// machine's byte order nor the pointer's alignment: 67 45 23 01 gives 0x01234567.
std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The 76 bytes at the start of the index file.
struct Header {
  std::array<char, 4> magic{};
  // Stays 0 in the file's header until JarClose; in memory Flush raises it by one per block.
  std::int32_t blocks = 0;
  // Bytes in use in the last block, 1 to kJarBlockSize; 0 goes only with an archive of no blocks.
  std::int32_t lastBlockBytes = 0;
  std::int32_t blocksPerFile = 0;
  std::uint32_t version = 0;
  // Written equal to version; JarRopen compares version alone.
  std::uint32_t versionCopy = 0;
  std::uint32_t created = 0;
  // A name of the full 32 characters leaves no closing 0, so readers must bound its length.
  std::array<char, 32> creator{};
  std::uint32_t value1 = 0;
  std::uint32_t value2 = 0;
  std::uint32_t value3 = 0;
  // Start of the block table in the index file; the entry of block b is the 4 bytes at indexOffset
  // + 4 * b.
  std::uint32_t indexOffset = 0;

  // Takes each field from its fixed offset instead of copying the struct whole, so padding and
  // byte order do not matter. Needs kJarHeaderSize readable bytes and checks nothing; the callers
  // judge the values.
  void Read(const std::uint8_t* p) {
    std::memcpy(magic.data(), p, 4);
    blocks = static_cast<std::int32_t>(GetU32(p + 4));
    lastBlockBytes = static_cast<std::int32_t>(GetU32(p + 8));
    blocksPerFile = static_cast<std::int32_t>(GetU32(p + 12));
    version = GetU32(p + 16);
    versionCopy = GetU32(p + 20);
    created = GetU32(p + 24);
    std::memcpy(creator.data(), p + 28, 32);
    value1 = GetU32(p + 60);
    value2 = GetU32(p + 64);
    value3 = GetU32(p + 68);
    indexOffset = GetU32(p + 72);
  }

  // The exact reverse of Read: a field moved here must move there too, and archives already on
  // disk would no longer be understood.
  std::array<std::uint8_t, kJarHeaderSize> Bytes() const {
    std::array<std::uint8_t, kJarHeaderSize> p{};
    std::memcpy(p.data(), magic.data(), 4);
    PutU32(p.data() + 4, static_cast<std::uint32_t>(blocks));
    PutU32(p.data() + 8, static_cast<std::uint32_t>(lastBlockBytes));
    PutU32(p.data() + 12, static_cast<std::uint32_t>(blocksPerFile));
    PutU32(p.data() + 16, version);
    PutU32(p.data() + 20, versionCopy);
    PutU32(p.data() + 24, created);
    std::memcpy(p.data() + 28, creator.data(), 32);
    PutU32(p.data() + 60, value1);
    PutU32(p.data() + 64, value2);
    PutU32(p.data() + 68, value3);
    PutU32(p.data() + 72, indexOffset);
    return p;
  }

  bool HasMagic() const { return std::string_view(magic.data(), 4) == kMagic; }

  // Bytes in the stream: every block full but the last.
  std::int64_t StreamSize() const {
    // Without this test an empty archive would come out at minus one block.
    if (blocks <= 0) return 0;
    // Widened before the multiplication, since the product can pass 32 bits. With 3 blocks and 100
    // bytes in the last, the size is 2 * kJarBlockSize + 100.
    return static_cast<std::int64_t>(blocks - 1) * kJarBlockSize + lastBlockBytes;
  }

  std::int64_t DataFiles() const {
    if (blocks <= 0 || blocksPerFile <= 0) return 0;
    // Division rounded up: 70000 blocks at 32768 per file give 102767 / 32768 = 3 files. The sum
    // is made in 64 bits because a block count near the limit would overflow an int.
    return (static_cast<std::int64_t>(blocks) + blocksPerFile - 1) / blocksPerFile;
  }
};

// Text beyond 511 characters is cut. A format with a single %s is fine, as printf ignores surplus
// arguments.
std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
  char text[512];
  std::snprintf(text, sizeof text, format, a.c_str(), b.c_str());
  return text;
}

std::string IndexPath(const std::string& base) {
  return ResolvePathCase(NativePath(base + ".JIX"));
}

// The file number is written as at least two upper-case hex digits: file 0 is .J00, file 10 is
// .J0A.
std::string DataPath(const std::string& base, std::int64_t file) {
  char extension[16];
  std::snprintf(extension, sizeof extension, ".J%02X", static_cast<unsigned>(file));
  return ResolvePathCase(NativePath(base + extension));
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  std::FILE* file = std::fopen(path.c_str(), mode);
  if (file == nullptr) SetJarMessage(Format("JasOpen: (%s, %s) failed", path, mode));
  return file;
}

// fclose writes out what is still buffered, so a full disk may show only here. The pointer is
// cleared even on failure, because the stream is gone either way and DeleteArchive must not close
// it again.
bool CloseFile(std::FILE*& file) {
  const bool closed = std::fclose(file) == 0;
  file = nullptr;
  if (!closed) SetJarMessage("JasClose: failed");
  return closed;
}

bool ReadBytes(std::FILE* file, void* bytes, std::size_t count) {
  const std::size_t got = std::fread(bytes, 1, count, file);
  if (got == count) return true;
  SetJarMessage("JasRead: wanted " + std::to_string(count) + " actual " + std::to_string(got));
  return false;
}

bool WriteBytes(std::FILE* file, const void* bytes, std::size_t count) {
  const std::size_t put = std::fwrite(bytes, 1, count, file);
  if (put == count) return true;
  SetJarMessage("JasWrite: wanted " + std::to_string(count) + " actual " + std::to_string(put));
  return false;
}

// Uses fseeko because record offsets run up to UINT32_MAX, more than a 32-bit long can hold.
// Seeking past the end succeeds; the read after it then fails.
bool SeekFile(std::FILE* file, std::int64_t position) {
  if (::fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0) return true;
  SetJarMessage("JasSeek: error");
  return false;
}

bool ReadU32(std::FILE* file, std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (!ReadBytes(file, bytes, 4)) return false;
  value = GetU32(bytes);
  return true;
}

bool WriteU32(std::FILE* file, std::uint32_t value) {
  std::uint8_t bytes[4];
  PutU32(bytes, value);
  return WriteBytes(file, bytes, 4);
}

}  // namespace

void SetJarMessage(std::string text) {
  if (text.size() > 256) text.resize(256);
  g_message = std::move(text);
}

// The reference is to this thread's own string, which the next failure overwrites; copy the text
// to keep it.
const std::string& JarLastMessage() {
  return g_message;
}

// The handle for both directions. The buffers given to setvbuf are members, so both streams must
// be closed before the handle goes away.
struct JarArchive {
  Header header;
  std::string base;
  bool writing = false;
  unsigned methodFlags = 0;
  std::FILE* index = nullptr;
  std::array<char, 4096> indexBuffer{};
  std::FILE* data = nullptr;
  // Number of the data file in use. It is set to -1 before the old file is closed, so that a
  // failed switch leaves no stale number.
  std::int64_t dataFile = -1;
  std::array<char, kJarBlockSize> dataBuffer{};
  // Reading: the block loaded (-1 none); writing: the block being filled.
  std::int64_t block = -1;
  // Reading: the next byte to hand out. Writing: how many bytes of the block are filled.
  int position = 0;
  // End of the stream's bytes in the loaded block; used for reading only.
  int valid = 0;
  // A block failed: nothing is read until a seek loads one again (reading);
  // the archive cannot be finished (writing).
  bool failed = false;
  // The data file stands right behind the loaded block's record, so the next
  // block is read without the block table.
  bool sequential = false;
  std::array<std::uint8_t, kJarBlockSize> bytes{};
  // Scratch space for FillFill, kept between blocks so its memory is reused.
  std::vector<std::uint8_t> coded;
};

namespace {

// The payload starts 8 bytes into the malloc block, so a member needing stricter alignment would
// be misplaced.
static_assert(alignof(JarArchive) <= 8, "JarAlloc gives 8-byte aligned memory");

// The magic in the header doubles as the mark of a usable handle. Callers that accept both
// directions pass jar->writing, which makes that part of the test hold, and so must check for null
// themselves first.
bool Valid(const JarArchive* jar, bool writing) {
  if (jar != nullptr && jar->header.HasMagic() && jar->writing == writing) return true;
  SetJarMessage("Valid: invalid JILE *");
  return false;
}

// Built by placement new in JarAlloc memory, so it has to be ended by DeleteArchive and not by
// delete.
JarArchive* NewArchive() {
  void* memory = JarAlloc(sizeof(JarArchive));
  if (memory == nullptr) return nullptr;
  return new (memory) JarArchive();
}

// Releases everything the handle holds; false when its memory was damaged.
bool DeleteArchive(JarArchive* jar) {
  // Streams first, while their buffers still exist; then the destructor, which frees the strings
  // and the vector; then the raw memory.
  if (jar->data != nullptr) std::fclose(jar->data);
  if (jar->index != nullptr) std::fclose(jar->index);
  jar->~JarArchive();
  return JarFree(jar) == 0;
}

// With position and valid both 0 no old byte can be handed out, and block -1 equals no real block,
// so a seek has to load afresh.
void Broken(JarArchive* jar) {
  jar->block = -1;
  jar->position = 0;
  jar->valid = 0;
  jar->failed = true;
  jar->sequential = false;
}

// Reads the record the data file stands at as block b.
bool FillFill(JarArchive* jar, std::int64_t b) {
  const std::string blockText = std::to_string(b);
  std::uint32_t checksum = 0;
  std::uint32_t length = 0;
  if (!ReadU32(jar->data, checksum) || !ReadU32(jar->data, length)) return false;
  // Tested before the resize, so that a damaged length cannot ask for gigabytes.
  if (length < 1 || length > static_cast<std::uint32_t>(kJarMaxCodedLength)) {
    SetJarMessage("FillFill: bad length at block " + blockText);
    return false;
  }
  jar->coded.resize(length);
  if (!ReadBytes(jar->data, jar->coded.data(), length)) return false;
  // Decodes straight into the block buffer, so the block held before cannot be relied on if this
  // or the checksum fails. That is why callers answer a failure with Broken.
  if (!SubDecode(jar->coded, jar->bytes.data())) return false;
  // The checksum covers only the bytes in use, not the padding Flush adds, so n must be the count
  // the writer had.
  const int n = b == jar->header.blocks - 1 ? jar->header.lastBlockBytes : kJarBlockSize;
  if (JarChecksum(jar->bytes.data(), n) != checksum) {
    SetJarMessage("FillFill: bad CRC at block " + blockText);
    return false;
  }
  // The state moves only after every check has passed.
  jar->block = b;
  jar->position = 0;
  jar->valid = n;
  jar->sequential = true;
  return true;
}

// Loads block b through the block table; 0 or JarSeek's codes 4 to 10.
int LoadBlock(JarArchive* jar, std::int64_t b) {
  // Stays false until FillFill succeeds, since the data file may be left standing anywhere.
  jar->sequential = false;
  // At 32768 blocks per file, block 70000 is in file 2.
  const std::int64_t file = b / jar->header.blocksPerFile;
  if (jar->data != nullptr && jar->dataFile != file) {
    jar->dataFile = -1;
    if (!CloseFile(jar->data)) return 4;
  }
  if (jar->data == nullptr) {
    jar->data = OpenFile(DataPath(jar->base, file), "rb");
    if (jar->data == nullptr) return 5;
    // setvbuf has to come before the first read or seek on the stream.
    if (std::setvbuf(jar->data, jar->dataBuffer.data(), _IOFBF, jar->dataBuffer.size()) != 0) {
      SetJarMessage("JasVbuf: failed");
      CloseFile(jar->data);
      return 6;
    }
    jar->dataFile = file;
  }
  // With a table at 116, the entry of block 10 is at 156. The offset found there counts from the
  // start of the block's own data file.
  if (!SeekFile(jar->index, jar->header.indexOffset + 4 * b)) return 7;
  std::uint32_t record = 0;
  if (!ReadU32(jar->index, record)) return 8;
  if (!SeekFile(jar->data, record)) return 9;
  if (!FillFill(jar, b)) return 10;
  return 0;
}

// Moves on to the block after the used-up one; false on failure. At the end of
// the archive nothing changes and the caller sees no bytes left.
bool FillNext(JarArchive* jar) {
  if (jar->position < jar->valid) {
    SetJarMessage("FillNext: early");
    return false;
  }
  // After JarRopen block is -1, so the first read loads block 0 without a seek.
  const std::int64_t next = jar->block + 1;
  if (next >= jar->header.blocks) return true;
  bool loaded = false;
  // Reading straight on works only within one data file: at 32768 blocks per file, going from
  // block 32767 to 32768 needs LoadBlock to open file 1.
  if (jar->sequential && jar->dataFile == next / jar->header.blocksPerFile) {
    loaded = FillFill(jar, next);
  } else {
    loaded = LoadBlock(jar, next) == 0;
  }
  if (!loaded) Broken(jar);
  return loaded;
}

// The header of an archive on disk, for JarRemove and JarDiskSize: 0 or their
// codes 1 to 4.
int ReadHeaderOf(const std::string& base, Header& header) {
  std::FILE* file = OpenFile(IndexPath(base), "rb");
  if (file == nullptr) return 1;
  std::array<std::uint8_t, kJarHeaderSize> bytes{};
  const bool read = ReadBytes(file, bytes.data(), bytes.size());
  if (!CloseFile(file)) return read ? 3 : 2;
  if (!read) return 2;
  header.Read(bytes.data());
  // The checks bound DataFiles, which sets how many file names the callers go through.
  if (!header.HasMagic() || header.blocks < 0 || header.blocksPerFile < 1 ||
      header.DataFiles() > kJarMaxDataFiles) {
    SetJarMessage("JarRemove: not an archive");
    return 4;
  }
  return 0;
}

}  // namespace

// Samples the block instead of summing every byte. For n = 5000 it adds three words each at 0,
// 2000 and 4000, then bytes 4999 down to 4987 shifted left by 0 to 12. Sums wrap at 32 bits. The
// values are stored in archives, so any change here makes existing blocks fail in FillFill.
std::uint32_t JarChecksum(const std::uint8_t* bytes, int n) {
  std::uint32_t sum = 0;
  for (int o = 0; o < n - 16; o += 2000) {
    sum += GetU32(bytes + o) + GetU32(bytes + o + 4) + GetU32(bytes + o + 8);
  }
  // The second condition serves blocks of under 13 bytes; the loop above already skips blocks of
  // 16 or fewer.
  for (int i = 0; i <= 12 && i < n; ++i)
    sum += static_cast<std::uint32_t>(bytes[n - 1 - i]) << i;
  return sum;
}

void* JarAlloc(std::size_t size) {
  // JarFree reads the size back as a signed number, so a larger one would look negative there.
  if (size > static_cast<std::size_t>(INT32_MAX)) {
    SetJarMessage("JasAlloc: out of mem");
    return nullptr;
  }
  // The 12 extra bytes are the size and the low guard before the payload and the high guard behind
  // it.
  auto* raw = static_cast<std::uint8_t*>(std::malloc(size + 12));
  if (raw == nullptr) {
    SetJarMessage("JasAlloc: out of mem");
    return nullptr;
  }
  PutU32(raw, static_cast<std::uint32_t>(size));
  PutU32(raw + 4, kLowGuard);
  PutU32(raw + 8 + size, kHighGuard);
  return raw + 8;
}

int JarFree(void* payload) {
  if (payload == nullptr) {
    SetJarMessage("JarFree: null pointer");
    return 1;
  }
  auto* raw = static_cast<std::uint8_t*>(payload) - 8;
  const auto size = static_cast<std::int32_t>(GetU32(raw));
  // Must come before the high guard test, which uses the stored size to find its place. On codes 2
  // and 3 the memory is not released.
  if (GetU32(raw + 4) != kLowGuard || size < 0) {
    SetJarMessage("JarFree: lo sentinel violated");
    return 2;
  }
  if (GetU32(raw + 8 + size) != kHighGuard) {
    SetJarMessage("JarFree: hi sentinel violated");
    return 3;
  }
  std::free(raw);
  return 0;
}

// A count of 0 or less changes nothing and only asks for the value in force.
int JarBlocksPerFile(int blocks) {
  if (blocks > 0) g_blocksPerFile = blocks;
  return g_blocksPerFile;
}

int JarExists(const std::string& base) {
  // Plain fopen, so that an absent archive leaves the last message alone. Only the index file is
  // looked at.
  std::FILE* file = std::fopen(IndexPath(base).c_str(), "rb");
  if (file == nullptr) return 0;
  std::fclose(file);
  return 1;
}

JarArchive* JarRopen(const std::string& base) {
  JarArchive* jar = NewArchive();
  if (jar == nullptr) return nullptr;
  jar->base = base;
  // A null message keeps the one the failing helper has set.
  const auto refuse = [jar](const char* message) -> JarArchive* {
    if (message != nullptr) SetJarMessage(message);
    DeleteArchive(jar);
    return nullptr;
  };
  jar->index = OpenFile(IndexPath(base), "rb");
  if (jar->index == nullptr) return refuse(nullptr);
  if (std::setvbuf(jar->index, jar->indexBuffer.data(), _IOFBF, jar->indexBuffer.size()) != 0) {
    return refuse("JasVbuf: failed");
  }
  std::array<std::uint8_t, kJarHeaderSize> bytes{};
  if (!ReadBytes(jar->index, bytes.data(), bytes.size())) return refuse(nullptr);
  Header& h = jar->header;
  h.Read(bytes.data());
  // A new handle is not writing, so this comes down to the magic test on the header just read.
  if (!Valid(jar, false)) return refuse(nullptr);
  if (h.version != kJarVersion) return refuse("JarRopen: incompatible version");
  // A smaller offset would lay the block table over the header.
  if (h.indexOffset < static_cast<std::uint32_t>(kJarHeaderSize)) {
    return refuse("JarRopen: foffindex bugged");
  }
  // What the header claims must describe files this reader can follow.
  if (h.blocksPerFile < 1) return refuse("JarRopen: bad blocks per file");
  if (h.blocks < 0) return refuse("JarRopen: bad block count");
  if (h.blocks == 0 ? h.lastBlockBytes != 0
                    : h.lastBlockBytes < 1 || h.lastBlockBytes > kJarBlockSize) {
    return refuse("JarRopen: bad last block size");
  }
  if (h.DataFiles() > kJarMaxDataFiles) return refuse("JarRopen: too many data files");
  // Measures the index file so that each table entry LoadBlock will read is known to exist. The
  // file is left standing at its end, which does no harm as LoadBlock seeks before each read. Data
  // files are not opened yet; a missing one shows at the first load.
  if (::fseeko(jar->index, 0, SEEK_END) != 0) return refuse("JasSeek: error");
  const std::int64_t indexSize = ::ftello(jar->index);
  if (indexSize <
      static_cast<std::int64_t>(h.indexOffset) + 4 * static_cast<std::int64_t>(h.blocks)) {
    return refuse("JarRopen: block table beyond the index file");
  }
  jar->block = -1;
  return jar;
}

int JarGetCreator(JarArchive* jar, std::string* name, std::uint32_t* value1, std::uint32_t* value2,
                  std::uint32_t* value3) {
  if (jar == nullptr || !Valid(jar, jar->writing)) return 1;
  const auto& creator = jar->header.creator;
  if (name != nullptr) {
    *name = std::string(creator.data(), strnlen(creator.data(), creator.size()));
  }
  if (value1 != nullptr) *value1 = jar->header.value1;
  if (value2 != nullptr) *value2 = jar->header.value2;
  if (value3 != nullptr) *value3 = jar->header.value3;
  return 0;
}

int JarSeek(JarArchive* jar, std::int64_t position) {
  if (jar == nullptr || !Valid(jar, jar->writing)) return 1;
  if (jar->writing) {
    SetJarMessage("JarSeek: write-file");
    return 2;
  }
  const std::int64_t b = position / kJarBlockSize;
  // The end position itself is accepted only when the last block is partly filled. After a full
  // last block b equals blocks and the seek is refused, as is any seek in an empty archive.
  if (position < 0 || position > jar->header.StreamSize() || b >= jar->header.blocks) {
    SetJarMessage("JarSeek: outside filesize");
    return 3;
  }
  // A move within the loaded block touches no file.
  if (b != jar->block || jar->failed) {
    const int code = LoadBlock(jar, b);
    if (code != 0) {
      Broken(jar);
      return code;
    }
    jar->failed = false;
  }
  jar->position = static_cast<int>(position - b * kJarBlockSize);
  return 0;
}

int JarGetc(JarArchive* jar) {
  if (!Valid(jar, false) || jar->failed) return -1;
  if (jar->position >= jar->valid) {
    if (!FillNext(jar)) return -1;
    // FillNext also returns true at the end of the archive, so the bytes left must be tested
    // again. The caller gets -1 for the end and for a failure alike.
    if (jar->position >= jar->valid) return -1;
  }
  return jar->bytes[static_cast<std::size_t>(jar->position++)];
}

std::int64_t JarRead(void* buffer, std::int64_t count, JarArchive* jar) {
  if (!Valid(jar, false) || jar->failed) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::int64_t copied = 0;
  while (copied < count) {
    if (jar->position >= jar->valid) {
      // A failure gives 0 even when earlier blocks were already copied into the buffer; a short
      // count above 0 means the end was reached.
      if (!FillNext(jar)) return 0;
      if (jar->position >= jar->valid) break;
    }
    const std::int64_t take = std::min<std::int64_t>(count - copied, jar->valid - jar->position);
    std::memcpy(out + copied, jar->bytes.data() + jar->position, static_cast<std::size_t>(take));
    jar->position += static_cast<int>(take);
    copied += take;
  }
  return copied;
}

std::int64_t JarSize(JarArchive* jar) {
  if (jar == nullptr || !Valid(jar, jar->writing)) return -1;
  if (!jar->writing) return jar->header.StreamSize();
  // While writing, all flushed blocks are full and position counts the rest: 2 blocks and 10 bytes
  // give 2 * kJarBlockSize + 10.
  return static_cast<std::int64_t>(jar->header.blocks) * kJarBlockSize + jar->position;
}

int JarClose(JarArchive* jar) {
  if (jar == nullptr || !Valid(jar, jar->writing)) return 1;
  int code = 0;
  if (jar->writing) {
    // Flush treats an empty block as an error, so it is called only when bytes are waiting; an
    // archive with nothing written closes with 0 blocks.
    if (jar->failed || (jar->position > 0 && !Flush(jar))) {
      code = 2;
    } else if (!SeekFile(jar->index, 0)) {
      code = 3;
    } else {
      const auto header = jar->header.Bytes();
      if (!WriteBytes(jar->index, header.data(), header.size())) code = 4;
    }
  }
  // The first failure decides the code, but the later steps still run. After any code except 1 the
  // handle is gone.
  if (jar->data != nullptr && !CloseFile(jar->data) && code == 0) code = 5;
  if (jar->index != nullptr && !CloseFile(jar->index) && code == 0) code = 6;
  if (!DeleteArchive(jar) && code == 0) code = 7;
  return code;
}

JarArchive* JarWopen(const std::string& base, unsigned methodFlags) {
  JarArchive* jar = NewArchive();
  if (jar == nullptr) return nullptr;
  Header& h = jar->header;
  std::memcpy(h.magic.data(), kMagic.data(), 4);
  h.blocksPerFile = JarBlocksPerFile(0);
  h.version = kJarVersion;
  h.versionCopy = kJarVersion;
  h.created = static_cast<std::uint32_t>(std::time(nullptr));
  std::memcpy(h.creator.data(), "default", 7);
  h.indexOffset = kJarWriterIndexOffset;
  jar->base = base;
  jar->writing = true;
  jar->methodFlags = methodFlags;
  jar->block = 0;
  jar->index = OpenFile(IndexPath(base), "wb");
  // A first header with 0 blocks holds the place that JarClose overwrites.
  const auto header = h.Bytes();
  if (jar->index == nullptr ||
      std::setvbuf(jar->index, jar->indexBuffer.data(), _IOFBF, jar->indexBuffer.size()) != 0 ||
      !WriteBytes(jar->index, header.data(), header.size()) ||
      !WriteBytes(jar->index, kFiller.data(), kFiller.size())) {
    DeleteArchive(jar);
    return nullptr;
  }
  return jar;
}

int JarSetCreator(JarArchive* jar, const std::string& name, std::uint32_t value1,
                  std::uint32_t value2, std::uint32_t value3) {
  if (!Valid(jar, true)) return 1;
  // Exactly 32 characters are allowed and then stored without a closing 0. The name reaches the
  // file only at JarClose.
  if (name.size() > jar->header.creator.size()) {
    SetJarMessage("JarSetCreator: name too long");
    return 2;
  }
  jar->header.creator.fill(0);
  std::memcpy(jar->header.creator.data(), name.data(), name.size());
  jar->header.value1 = value1;
  jar->header.value2 = value2;
  jar->header.value3 = value3;
  return 0;
}

int JarPutc(int byte, JarArchive* jar) {
  if (!Valid(jar, true)) return -1;
  // A full block is flushed only when another byte arrives. So a stream that fills its blocks
  // exactly ends with a full last block, never an empty one, as JarRopen requires. If Flush fails
  // the buffer stays full, and the next call tries Flush again before storing anything.
  if (jar->position == kJarBlockSize && !Flush(jar)) return -1;
  jar->bytes[static_cast<std::size_t>(jar->position++)] = static_cast<std::uint8_t>(byte);
  return byte & 0xFF;
}

std::int64_t JarWrite(const void* buffer, std::int64_t count, JarArchive* jar) {
  if (!Valid(jar, true)) return 0;
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  std::int64_t taken = 0;
  while (taken < count) {
    // On failure the count of bytes taken so far is returned, short of count.
    if (jar->position == kJarBlockSize && !Flush(jar)) break;
    const std::int64_t take = std::min<std::int64_t>(count - taken, kJarBlockSize - jar->position);
    std::memcpy(jar->bytes.data() + jar->position, in + taken, static_cast<std::size_t>(take));
    jar->position += static_cast<int>(take);
    taken += take;
  }
  return taken;
}

// Returns 1 on success and 0 on failure. A partly filled block may only be the last one, because
// StreamSize and FillFill take every earlier block as full.
int Flush(JarArchive* jar) {
  if (!Valid(jar, true) || jar->failed) return 0;
  if (jar->position == 0) {
    SetJarMessage("Flush: no data");
    return 0;
  }
  const std::int64_t file = jar->block / jar->header.blocksPerFile;
  if (file >= kJarMaxDataFiles || jar->header.blocks == INT32_MAX) {
    SetJarMessage("Flush: too many data files");
    return 0;
  }
  const int n = jar->position;
  const std::uint32_t checksum = JarChecksum(jar->bytes.data(), n);
  // EncodeBlock is given no length, so the unused tail is set to a fixed value instead of bytes
  // left from the block before.
  std::memset(jar->bytes.data() + n, 0xFF, static_cast<std::size_t>(kJarBlockSize - n));
  const std::vector<std::uint8_t> coded = EncodeBlock(jar->bytes.data(), jar->methodFlags);
  // Nothing has been written up to here, so failed stays false.
  if (coded.empty()) return 0;
  // From here on a failure leaves the files half written: the archive is lost.
  jar->failed = true;
  if (jar->data != nullptr && jar->dataFile != file) {
    jar->dataFile = -1;
    if (!CloseFile(jar->data)) return 0;
  }
  if (jar->data == nullptr) {
    jar->data = OpenFile(DataPath(jar->base, file), "wb");
    if (jar->data == nullptr) return 0;
    if (std::setvbuf(jar->data, jar->dataBuffer.data(), _IOFBF, jar->dataBuffer.size()) != 0) {
      SetJarMessage("JasVbuf: failed");
      return 0;
    }
    jar->dataFile = file;
  }
  // Taken before the record is written, as the table stores where it starts. Entries have 32 bits,
  // which limits how far into a data file a record may begin.
  const std::int64_t record = ::ftello(jar->data);
  if (record < 0 || record > static_cast<std::int64_t>(UINT32_MAX)) {
    SetJarMessage("JasTell: error");
    return 0;
  }
  // The entry lands at the end of the table because nothing moves the index file until JarClose;
  // block order and entry order therefore agree.
  if (!WriteU32(jar->index, static_cast<std::uint32_t>(record)) || !WriteU32(jar->data, checksum) ||
      !WriteU32(jar->data, static_cast<std::uint32_t>(coded.size())) ||
      !WriteBytes(jar->data, coded.data(), coded.size())) {
    return 0;
  }
  jar->failed = false;
  jar->header.blocks += 1;
  // Overwritten by each Flush, so the last block's count is the one that stays.
  jar->header.lastBlockBytes = n;
  jar->block += 1;
  jar->position = 0;
  return 1;
}

int JarRemove(const std::string& base) {
  Header header;
  // Read before anything is deleted, since only the header tells how many data files there are.
  if (const int code = ReadHeaderOf(base, header); code != 0) return code;
  const std::string index = IndexPath(base);
  if (std::remove(index.c_str()) != 0) {
    SetJarMessage(Format("JasRemove: (%s) error", index));
    return 5;
  }
  for (std::int64_t i = 0; i < header.DataFiles(); ++i) {
    const std::string path = DataPath(base, i);
    if (std::remove(path.c_str()) != 0) {
      SetJarMessage(Format("JasRemove: (%s) error", path));
      // The code names the file that could not be removed: 8 means data file 2. The files after it
      // are left in place.
      return static_cast<int>(6 + i);
    }
  }
  return 0;
}

std::int64_t JarDiskSize(const std::string& base) {
  Header header;
  // Failures come back negative, so that they cannot be mistaken for a size: -1 to -4 from the
  // header, -5 for the index file, -6 - i for data file i.
  if (const int code = ReadHeaderOf(base, header); code != 0) return -code;
  std::error_code error;
  std::int64_t total = 0;
  const auto size = std::filesystem::file_size(IndexPath(base), error);
  if (error) {
    SetJarMessage("JasFileSize: stat() failed");
    return -5;
  }
  total += static_cast<std::int64_t>(size);
  for (std::int64_t i = 0; i < header.DataFiles(); ++i) {
    const auto dataSize = std::filesystem::file_size(DataPath(base, i), error);
    if (error) {
      SetJarMessage("JasFileSize: stat() failed");
      return -(6 + i);
    }
    total += static_cast<std::int64_t>(dataSize);
  }
  return total;
}

}  // namespace qv::tb
