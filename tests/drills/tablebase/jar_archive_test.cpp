/*
 * Checks the archive writer, reader, checksum and guarded allocator against real files in a
 * temporary folder. Most archive tests follow one path: a patterned stream becomes an index file
 * and numbered data files, through the project's writer or through a builder that knows only the
 * format, and is then opened, sought and read back. The hand-built archives keep a mistake shared
 * by writer and reader from going unnoticed, and can be bent into broken headers or records.
 * Failure tests compare the return code and often the last message, so both are part of the
 * contract under test.
 */
#include "drills/tablebase/jar_archive.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "drills/tablebase/jar_codec.h"

namespace qv::tb {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Gives each test a folder of its own, removed at the end. Tests that change the number of blocks
// per data file need this fixture, because its teardown sets the number back.
class JarArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep parallel runs apart. The folder is cleared first
    // because an aborted run may have left files under the same name, and some tests expect an
    // empty folder at their end.
    folder_ = fs::temp_directory_path() /
              ("qv-jar-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // The setting is made without a handle, so a small value from one test would otherwise carry
    // over to archives written by later tests in the same process.
    JarBlocksPerFile(32768);
    fs::remove_all(folder_);
  }

  // A path without extension; the archive functions append .JIX for the index and .J00, .J01 and
  // so on for the data.
  std::string Base(const std::string& name = "KQKR___W") const { return (folder_ / name).string(); }

  fs::path folder_;
};

// Reads little-endian, highest byte first: F5 01 00 00 gives 501. The index is signed because the
// loop ends by counting below zero.
std::uint32_t GetU32(const Bytes& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = (v << 8) | bytes[at + static_cast<std::size_t>(i)];
  return v;
}

// The inverse of GetU32. The four bytes must already exist: nothing here grows the vector or
// checks the range.
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A file that can't be opened reads as empty, so callers that index into the result should check
// its size first.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Truncates, so a shorter version leaves no tail of the old one. The temporary stream closes at
// the end of the statement, and the file can be reopened right away.
void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A stream whose bytes tell their block and place.
Bytes Stream(std::size_t size) {
  Bytes stream(size);
  // Byte 32768 opens block 1 and gets 31 + 32768 % 7 = 32. Places add at most 6 and blocks 31, so
  // neighbouring blocks share no values and a read from the wrong one shows up.
  for (std::size_t i = 0; i < size; ++i)
    stream[i] = static_cast<std::uint8_t>((i / kJarBlockSize) * 31 + i % 7);
  return stream;
}

// An archive built by hand, beside our writer: stored blocks (method 1), the
// header written field by field, the block table at the given offset.
struct HandArchive {
  // The default offset of 116 leaves 40 unused bytes behind the 76-byte header; 76 puts the table
  // directly after it.
  explicit HandArchive(Bytes bytes, int perFile = 32768, std::uint32_t offset = 116)
      : stream(std::move(bytes)), blocksPerFile(perFile), indexOffset(offset) {}

  Bytes stream;
  int blocksPerFile;
  // Where the block table starts in the index file. Write also sizes the index from it, so it must
  // be at least 76 to leave room for the header fields.
  std::uint32_t indexOffset;
  // Changes to the index file after it is built.
  std::function<void(Bytes&)> patch;

  // Builds index and data files in memory and writes them last. A patch therefore touches only the
  // index and can contradict the data files, which is how the header tests get their broken input.
  void Write(const std::string& base) const {
    // Rounds up: 32768 + 700 bytes make two blocks, and an empty stream makes none.
    const int blocks = static_cast<int>((stream.size() + kJarBlockSize - 1) / kJarBlockSize);
    Bytes index(indexOffset + 4 * static_cast<std::size_t>(blocks), 0);
    std::memcpy(index.data(), "JAR5", 4);
    PutU32(index, 4, static_cast<std::uint32_t>(blocks));
    // The last block's real size, 700 in that example and 32768 when the stream ends on a block
    // boundary. Without blocks the subtraction would yield 32768, hence the separate zero.
    PutU32(
        index, 8,
        blocks == 0 ? 0 : static_cast<std::uint32_t>(stream.size() - (blocks - 1) * kJarBlockSize));
    PutU32(index, 12, static_cast<std::uint32_t>(blocksPerFile));
    PutU32(index, 16, 501);
    PutU32(index, 20, 501);
    std::memcpy(index.data() + 28, "hand", 4);
    PutU32(index, 60, 301);
    PutU32(index, 72, indexOffset);
    std::vector<Bytes> files;
    for (int b = 0; b < blocks; ++b) {
      const auto first = stream.begin() + static_cast<long>(b) * kJarBlockSize;
      const auto last = b == blocks - 1 ? stream.end() : first + kJarBlockSize;
      Bytes block(first, last);
      // Must come before the padding: the checksum covers only the real bytes, and the 0xFF fill
      // would change it for a short last block.
      const std::uint32_t checksum = JarChecksum(block.data(), static_cast<int>(block.size()));
      block.resize(kJarBlockSize, 0xFF);
      // Starts a new data file when the block number reaches it: with two blocks per file, blocks
      // 0, 2 and 4 each open one.
      if (static_cast<std::size_t>(b / blocksPerFile) == files.size()) files.emplace_back();
      Bytes& file = files.back();
      // Taken before the record is appended, so it is the record's start within its own data file.
      // With two blocks per file the entries run 0, 32777, 0, where 32777 is 8 bytes of checksum
      // and length, the method byte and 32768 stored bytes.
      PutU32(index, indexOffset + 4 * static_cast<std::size_t>(b),
             static_cast<std::uint32_t>(file.size()));
      Bytes record(8);
      PutU32(record, 0, checksum);
      // The coded length counts the method byte as well as the block, so a stored block has the
      // largest length allowed.
      PutU32(record, 4, kJarMaxCodedLength);
      record.push_back(1);
      record.insert(record.end(), block.begin(), block.end());
      file.insert(file.end(), record.begin(), record.end());
    }
    // Runs after all fields and table entries are set, so nothing overwrites its changes, and it
    // may also resize the index.
    if (patch) patch(index);
    WriteFile(base + ".JIX", index);
    for (std::size_t i = 0; i < files.size(); ++i) {
      char extension[8];
      std::snprintf(extension, sizeof extension, ".J%02X", static_cast<unsigned>(i));
      WriteFile(base + extension, files[i]);
    }
  }
};

// The assertions end only this helper, not the calling test. The close is checked too, because the
// last block is still pending until then and can fail there.
void WriteWithOurWriter(const std::string& base, const Bytes& stream, unsigned flags = kJarBestOf) {
  JarArchive* jar = JarWopen(base, flags);
  ASSERT_NE(jar, nullptr) << JarLastMessage();
  ASSERT_EQ(JarSetCreator(jar, "generator", 301, 7, 0x40000000u | (1u << 24)), 0);
  ASSERT_EQ(JarWrite(stream.data(), static_cast<std::int64_t>(stream.size()), jar),
            static_cast<std::int64_t>(stream.size()));
  ASSERT_EQ(JarClose(jar), 0) << JarLastMessage();
}

Bytes ReadAll(JarArchive* jar, std::size_t size) {
  // Asks for 10 bytes more than expected. A reader that runs past the end returns a longer vector,
  // which then differs from the stream.
  Bytes back(size + 10, 0);
  EXPECT_EQ(JarSeek(jar, 0), 0) << JarLastMessage();
  back.resize(
      static_cast<std::size_t>(JarRead(back.data(), static_cast<std::int64_t>(back.size()), jar)));
  return back;
}

// Little-endian words at offsets 0, 4 and 8 of each 2000-byte round are added to the last 13
// bytes, the final one unshifted and each earlier one shifted one bit more. For the bytes 0 to 19
// the words give 353505036 and the tail 65515, together 353570551. In the full block of ones, 17 *
// 3 * 0x01010101 + 8191 = 859001650.
TEST(JarChecksum, WordsEvery2000BytesAndTheLast13BytesShifted) {
  const struct {
    Bytes bytes;
    std::uint32_t sum;
  } cases[] = {
      {{'a', 'b', 'c'}, 683},  // 99 + 98 * 2 + 97 * 4
      {{}, 0},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 40942},  // no words yet
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 353570551},
      {Bytes(kJarBlockSize, 1), 859001650},  // 17 rounds of three words
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JarChecksum(c.bytes.data(), static_cast<int>(c.bytes.size())), c.sum)
        << c.bytes.size();
  }
}

TEST(JarAlloc, GuardWordsAreCheckedBeforeFreeing) {
  EXPECT_EQ(JarFree(nullptr), 1);
  auto* p = static_cast<std::uint8_t*>(JarAlloc(10));
  ASSERT_NE(p, nullptr);
  // The guard words lie directly against the 10 usable bytes, so p[10] and p[-1] are the nearest
  // bytes of each. A refused free leaves the memory allocated, which lets the test repair the
  // guard and try again.
  const std::uint8_t keptHigh = p[10];
  p[10] ^= 1;
  EXPECT_EQ(JarFree(p), 3);
  EXPECT_EQ(JarLastMessage(), "JarFree: hi sentinel violated");
  p[10] = keptHigh;
  const std::uint8_t keptLow = p[-1];
  p[-1] ^= 0x80;
  EXPECT_EQ(JarFree(p), 2);
  p[-1] = keptLow;
  EXPECT_EQ(JarFree(p), 0);  // freed only now; the sanitizer would tell a leak or a double free
}

TEST_F(JarArchiveTest, WriterFilesHeaderAndBlockTable) {
  // Three blocks at two per file: J00 takes two and J01 the half-filled third.
  JarBlocksPerFile(2);
  const Bytes stream = Stream(2 * kJarBlockSize + 16384);
  WriteWithOurWriter(Base(), stream);
  EXPECT_TRUE(fs::exists(Base() + ".J00"));
  EXPECT_TRUE(fs::exists(Base() + ".J01"));
  EXPECT_FALSE(fs::exists(Base() + ".J02"));

  const Bytes index = ReadFile(Base() + ".JIX");
  ASSERT_EQ(index.size(), 116u + 3 * 4);
  EXPECT_EQ(std::string(index.begin(), index.begin() + 4), "JAR5");
  EXPECT_EQ(GetU32(index, 4), 3u);
  EXPECT_EQ(GetU32(index, 8), 16384u);
  EXPECT_EQ(GetU32(index, 12), 2u);
  EXPECT_EQ(GetU32(index, 16), 501u);
  EXPECT_EQ(GetU32(index, 20), 501u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(index.data() + 28)), "generator");
  EXPECT_EQ(GetU32(index, 60), 301u);
  EXPECT_EQ(GetU32(index, 64), 7u);
  EXPECT_EQ(GetU32(index, 68), 0x41000000u);
  EXPECT_EQ(GetU32(index, 72), 116u);
  EXPECT_EQ(std::string(index.begin() + 76, index.begin() + 116),
            "dummy data chunkdummy data chunkdummy da");
  // Records back to back from each data file's start; the checksum covers
  // only the last block's real bytes.
  const Bytes j00 = ReadFile(Base() + ".J00");
  const Bytes j01 = ReadFile(Base() + ".J01");
  EXPECT_EQ(GetU32(index, 116), 0u);
  // The second record follows the first one's 8-byte head and coded length, which is read from the
  // data file because compression decides it.
  EXPECT_EQ(GetU32(index, 120), 8 + GetU32(j00, 4));
  EXPECT_EQ(GetU32(index, 124), 0u);
  // Two heads of 8 bytes plus both coded lengths; the second length sits 4 bytes into the second
  // record.
  EXPECT_EQ(j00.size(), 16 + GetU32(j00, 4) + GetU32(j00, 8 + GetU32(j00, 4) + 4));
  EXPECT_EQ(j01.size(), 8 + GetU32(j01, 4));
  EXPECT_EQ(GetU32(j01, 0), JarChecksum(stream.data() + 2 * kJarBlockSize, 16384));

  JarArchive* jar = JarRopen(Base());
  ASSERT_NE(jar, nullptr) << JarLastMessage();
  std::string name;
  std::uint32_t values[3] = {};
  EXPECT_EQ(JarGetCreator(jar, &name, &values[0], &values[1], &values[2]), 0);
  EXPECT_EQ(name, "generator");
  EXPECT_EQ(values[0], 301u);
  EXPECT_EQ(values[1], 7u);
  EXPECT_EQ(values[2], 0x41000000u);
  EXPECT_EQ(JarSize(jar), static_cast<std::int64_t>(stream.size()));
  EXPECT_TRUE(ReadAll(jar, stream.size()) == stream);
  EXPECT_EQ(JarClose(jar), 0);
}

TEST_F(JarArchiveTest, SeeksReadTheirBlockAndOnlyTheRealBytesOfTheLast) {
  const Bytes stream = Stream(5 * kJarBlockSize + 100);
  // Two blocks per file spread six blocks over J00 to J02. The seeks below jump back and forth
  // between them and touch both sides of a block boundary.
  HandArchive hand{stream, 2};
  hand.Write(Base());
  JarArchive* jar = JarRopen(Base());
  ASSERT_NE(jar, nullptr) << JarLastMessage();
  for (const std::int64_t at :
       {std::int64_t{3} * kJarBlockSize, std::int64_t{0}, std::int64_t{kJarBlockSize} - 1,
        std::int64_t{kJarBlockSize}, std::int64_t{5} * kJarBlockSize + 99,
        std::int64_t{2} * kJarBlockSize + 5}) {
    ASSERT_EQ(JarSeek(jar, at), 0) << at;
    EXPECT_EQ(JarGetc(jar), stream[static_cast<std::size_t>(at)]) << at;
  }
  // Behind the last real byte of the last block: nothing, though the block
  // is stored padded.
  ASSERT_EQ(JarSeek(jar, 5 * kJarBlockSize + 99), 0);
  EXPECT_EQ(JarGetc(jar), stream.back());
  EXPECT_EQ(JarGetc(jar), -1);
  // The position just behind the last byte is a valid seek target with nothing to read; one
  // further, or a negative one, is refused with 3.
  EXPECT_EQ(JarSeek(jar, static_cast<std::int64_t>(stream.size())), 0);
  EXPECT_EQ(JarGetc(jar), -1);
  EXPECT_EQ(JarSeek(jar, static_cast<std::int64_t>(stream.size()) + 1), 3);
  EXPECT_EQ(JarSeek(jar, -1), 3);
  // Reading on from the middle crosses blocks and data files.
  ASSERT_EQ(JarSeek(jar, kJarBlockSize + 10), 0);
  // Three blocks' worth from offset 10 of block 1 ends inside block 4, so the read takes from all
  // three data files.
  Bytes part(3 * kJarBlockSize);
  EXPECT_EQ(JarRead(part.data(), static_cast<std::int64_t>(part.size()), jar),
            static_cast<std::int64_t>(part.size()));
  EXPECT_TRUE(std::equal(part.begin(), part.end(), stream.begin() + kJarBlockSize + 10));
  EXPECT_EQ(JarClose(jar), 0);
}

TEST_F(JarArchiveTest, DataFileNumbersAreTwoHexDigits) {
  JarBlocksPerFile(1);
  Bytes stream;
  // Each block is filled with its own number, so a single byte tells which data file was opened.
  for (int b = 0; b < 256; ++b)
    stream.insert(stream.end(), kJarBlockSize, static_cast<std::uint8_t>(b));
  stream.push_back(7);
  // Block 256 would need a data file J100, which no reader opens.
  JarArchive* out = JarWopen(Base(), kJarMethod2);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(JarWrite(stream.data(), static_cast<std::int64_t>(stream.size()), out),
            static_cast<std::int64_t>(stream.size()));
  // The write above succeeds because the lone byte of block 256 is only buffered; the limit is met
  // when closing flushes it.
  EXPECT_EQ(JarClose(out), 2);
  EXPECT_EQ(JarLastMessage(), "Flush: too many data files");

  // Without that byte the stream is exactly 256 blocks, the most that fit at one block per file,
  // with JFF as the last.
  WriteWithOurWriter(Base(), Bytes(stream.begin(), stream.end() - 1), kJarMethod2);
  for (const char* name : {".J00", ".J01", ".J0A", ".JFF"})
    EXPECT_TRUE(fs::exists(Base() + name)) << name;
  EXPECT_FALSE(fs::exists(Base() + ".J100"));
  JarArchive* jar = JarRopen(Base());
  ASSERT_NE(jar, nullptr) << JarLastMessage();
  // 10 and 255 need the hex names J0A and JFF.
  for (const int b : {10, 255, 0}) {
    ASSERT_EQ(JarSeek(jar, std::int64_t{b} * kJarBlockSize + 1), 0);
    EXPECT_EQ(JarGetc(jar), b);
  }
  EXPECT_EQ(JarClose(jar), 0);

  // The folder holds nothing but this archive, so its total must match the reported size of index
  // and data files.
  std::int64_t onDisk = 0;
  for (const auto& entry : fs::directory_iterator(folder_))
    onDisk += static_cast<std::int64_t>(entry.file_size());
  EXPECT_EQ(JarDiskSize(Base()), onDisk);
  EXPECT_EQ(JarRemove(Base()), 0);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(JarArchiveTest, FilesAreFoundWhateverTheirLetterCase) {
  const Bytes stream = Stream(kJarBlockSize + 5);
  WriteWithOurWriter(Base("kqkr___w"), stream);
  ASSERT_TRUE(fs::exists(Base("kqkr___w") + ".J00"));
  EXPECT_EQ(JarExists(Base("KQKR___W")), 1);
  // Only letter case is forgiven: a different last letter is a different archive.
  EXPECT_EQ(JarExists(Base("KQKR___B")), 0);
  JarArchive* jar = JarRopen(Base("KQKR___W"));
  ASSERT_NE(jar, nullptr) << JarLastMessage();
  EXPECT_TRUE(ReadAll(jar, stream.size()) == stream);
  EXPECT_EQ(JarClose(jar), 0);
  EXPECT_EQ(JarDiskSize(Base("KqKr___w")),
            static_cast<std::int64_t>(fs::file_size(Base("kqkr___w") + ".JIX") +
                                      fs::file_size(Base("kqkr___w") + ".J00")));
  EXPECT_EQ(JarRemove(Base("KQKR___W")), 0);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(JarArchiveTest, OpenRefusesHeadersItCannotFollow) {
  const struct {
    const char* name;
    std::function<void(Bytes&)> patch;
    const char* message;  // empty: opens
  } cases[] = {
      {"version 502, copy 501", [](Bytes& i) { PutU32(i, 16, 502); },
       "JarRopen: incompatible version"},
      {"copy of the version not compared", [](Bytes& i) { PutU32(i, 20, 502); }, ""},
      {"index offset 75", [](Bytes& i) { PutU32(i, 72, 75); }, "JarRopen: foffindex bugged"},
      {"magic", [](Bytes& i) { i[3] = '4'; }, "Valid: invalid JILE *"},
      {"header cut short", [](Bytes& i) { i.resize(75); }, "JasRead: wanted 76 actual 75"},
      {"blocks per file 0", [](Bytes& i) { PutU32(i, 12, 0); }, "JarRopen: bad blocks per file"},
      {"blocks per file negative", [](Bytes& i) { PutU32(i, 12, 0x80000000u); },
       "JarRopen: bad blocks per file"},
      {"block count negative", [](Bytes& i) { PutU32(i, 4, 0xFFFFFFFFu); },
       "JarRopen: bad block count"},
      {"last block empty", [](Bytes& i) { PutU32(i, 8, 0); }, "JarRopen: bad last block size"},
      {"last block 32769 bytes", [](Bytes& i) { PutU32(i, 8, 32769); },
       "JarRopen: bad last block size"},
      {"last block full", [](Bytes& i) { PutU32(i, 8, 32768); }, ""},
      {"no blocks but last bytes", [](Bytes& i) { PutU32(i, 4, 0); },
       "JarRopen: bad last block size"},
      {"no blocks", [](Bytes& i) { PutU32(i, 4, 0), PutU32(i, 8, 0); }, ""},
      {"257 data files",
       [](Bytes& i) {
         // The table grows along with the count, so the data file limit is what fails and not the
         // check of the index size.
         PutU32(i, 4, 257), PutU32(i, 12, 1);
         i.resize(116 + 4 * 257);
       },
       "JarRopen: too many data files"},
      {"256 data files",
       [](Bytes& i) {
         // Opens although only J00 exists: a missing data file is not noticed at opening.
         PutU32(i, 4, 256), PutU32(i, 12, 1);
         i.resize(116 + 4 * 256);
       },
       ""},
      {"block table beyond the index file", [](Bytes& i) { PutU32(i, 4, 3); },
       "JarRopen: block table beyond the index file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two blocks, the last of 700 bytes, in an index of 124 bytes. Both files are rebuilt for each
    // case, so patches don't add up. A block count of 3 would need 128 bytes, which is the overrun
    // tested last.
    HandArchive hand{Stream(kJarBlockSize + 700)};
    hand.patch = c.patch;
    hand.Write(Base());
    JarArchive* jar = JarRopen(Base());
    if (*c.message == 0) {
      ASSERT_NE(jar, nullptr) << JarLastMessage();
      EXPECT_EQ(JarClose(jar), 0);
    } else {
      EXPECT_EQ(jar, nullptr);
      EXPECT_EQ(JarLastMessage(), c.message);
    }
  }
}

TEST_F(JarArchiveTest, BlockTableRightBehindTheHeader) {
  const Bytes stream = Stream(kJarBlockSize + 3);
  // 76 is the smallest offset that clears the header; 75 is refused in the test above.
  HandArchive hand{stream, 32768, 76};
  hand.Write(Base());
  JarArchive* jar = JarRopen(Base());
  ASSERT_NE(jar, nullptr) << JarLastMessage();
  EXPECT_TRUE(ReadAll(jar, stream.size()) == stream);
  EXPECT_EQ(JarClose(jar), 0);
}

// A damaged record fails only its own block; the others read on, and the
// damaged one fails again at every seek.
TEST_F(JarArchiveTest, DamagedRecordFailsOnlyItsBlock) {
  const Bytes stream = Stream(3 * kJarBlockSize);
  // Start of block 1's record in J00, behind block 0's 8-byte head and its full coded length. The
  // damage lambdas use it without a capture, which compiles only while it stays a constant
  // expression.
  const std::size_t record = 8 + kJarMaxCodedLength;
  const struct {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* message;
  } cases[] = {
      {"checksum off by one bit", [](Bytes& j) { j[record] ^= 0x10; },
       "FillFill: bad CRC at block 1"},
      // The checksum sees the words at every 2000th byte and the last 13 bytes.
      {"a byte the checksum sees changed", [](Bytes& j) { j[record + 9 + 4005] ^= 1; },
       "FillFill: bad CRC at block 1"},
      {"coded length 32770", [](Bytes& j) { PutU32(j, record + 4, 32770); },
       "FillFill: bad length at block 1"},
      {"coded length 0", [](Bytes& j) { PutU32(j, record + 4, 0); },
       "FillFill: bad length at block 1"},
      {"method byte 9", [](Bytes& j) { j[record + 8] = 9; }, "SubDecode: BUG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writes a fresh archive for each case, so only one kind of damage is present at a time.
    HandArchive{stream}.Write(Base());
    Bytes j00 = ReadFile(Base() + ".J00");
    c.damage(j00);
    WriteFile(Base() + ".J00", j00);
    JarArchive* jar = JarRopen(Base());
    ASSERT_NE(jar, nullptr);
    // The second round comes back to the damaged block after good blocks were read, so a failure
    // must neither be forgotten nor spoil the handle.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(JarSeek(jar, kJarBlockSize + 1), 10);
      EXPECT_EQ(JarLastMessage(), c.message);
      // After a failed seek the handle yields no bytes, rather than those of the block loaded
      // before.
      EXPECT_EQ(JarGetc(jar), -1);
      Bytes buffer(10);
      EXPECT_EQ(JarRead(buffer.data(), 10, jar), 0);
      ASSERT_EQ(JarSeek(jar, 2 * kJarBlockSize + 4), 0);
      EXPECT_EQ(JarGetc(jar), stream[2 * kJarBlockSize + 4]);
      ASSERT_EQ(JarSeek(jar, 4), 0);
      EXPECT_EQ(JarGetc(jar), stream[4]);
    }
    // Reading on from block 0 stops at the damaged block.
    Bytes all(stream.size());
    ASSERT_EQ(JarSeek(jar, 0), 0);
    // Damage makes the whole read return 0 even though block 0 was good, unlike the end of the
    // archive, where the count is merely short.
    EXPECT_EQ(JarRead(all.data(), static_cast<std::int64_t>(all.size()), jar), 0);
    EXPECT_EQ(JarClose(jar), 0);
  }
}

TEST_F(JarArchiveTest, HandleChecksAndWriterAnswers) {
  EXPECT_EQ(JarSeek(nullptr, 0), 1);
  EXPECT_EQ(JarGetc(nullptr), -1);
  EXPECT_EQ(JarSize(nullptr), -1);
  EXPECT_EQ(JarClose(nullptr), 1);
  EXPECT_EQ(JarPutc('x', nullptr), -1);
  EXPECT_EQ(JarRopen(Base("MISSING")), nullptr);

  JarArchive* out = JarWopen(Base(), kJarBestOf);
  ASSERT_NE(out, nullptr);
  // Flushing an empty writer counts as success, yet it still leaves a message, so the message
  // alone does not signal failure.
  EXPECT_EQ(Flush(out), 0);
  EXPECT_EQ(JarLastMessage(), "Flush: no data");
  EXPECT_EQ(JarSeek(out, 0), 2);
  EXPECT_EQ(JarGetc(out), -1);
  // The name field spans bytes 28 to 60 of the header. 32 characters fill it without a closing
  // zero, so the reader must stop by length or run into the number 301 behind it.
  EXPECT_EQ(JarSetCreator(out, std::string(33, 'n'), 1, 2, 3), 2);
  EXPECT_EQ(JarSetCreator(out, std::string(32, 'n'), 301, 2, 3), 0);
  // Only the low byte is stored and returned.
  EXPECT_EQ(JarPutc(0x1FF, out), 0xFF);
  EXPECT_EQ(JarSize(out), 1);
  const Bytes more = Stream(kJarBlockSize);
  EXPECT_EQ(JarWrite(more.data(), kJarBlockSize, out), kJarBlockSize);
  // One byte plus a full block spills a single byte into a second block, and the size counts bytes
  // not yet written out.
  EXPECT_EQ(JarSize(out), kJarBlockSize + 1);
  EXPECT_EQ(JarClose(out), 0);

  JarArchive* jar = JarRopen(Base());
  ASSERT_NE(jar, nullptr);
  EXPECT_EQ(JarSetCreator(jar, "x", 1, 2, 3), 1);
  EXPECT_EQ(JarPutc('x', jar), -1);
  std::string name;
  EXPECT_EQ(JarGetCreator(jar, &name, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(name, std::string(32, 'n'));
  // Read from the start without a seek, as a fresh handle allows.
  EXPECT_EQ(JarGetc(jar), 0xFF);
  EXPECT_EQ(JarGetc(jar), more[0]);
  EXPECT_EQ(JarClose(jar), 0);
}

TEST_F(JarArchiveTest, RemoveAndDiskSizeCodes) {
  EXPECT_EQ(JarRemove(Base()), 1);
  EXPECT_EQ(JarDiskSize(Base()), -1);
  // 40 bytes are too few for the 76-byte header, while the 80 below are enough but lack the magic.
  // JarDiskSize answers with the negated code of JarRemove. That it still reports -2 after the
  // refused removal shows the index was left in place.
  WriteFile(Base() + ".JIX", Bytes(40, 'J'));
  EXPECT_EQ(JarRemove(Base()), 2);
  EXPECT_EQ(JarDiskSize(Base()), -2);
  WriteFile(Base() + ".JIX", Bytes(80, 'J'));
  EXPECT_EQ(JarRemove(Base()), 4);
  EXPECT_EQ(JarDiskSize(Base()), -4);

  HandArchive{Stream(2 * kJarBlockSize), 1}.Write(Base());
  fs::remove(Base() + ".J01");
  EXPECT_EQ(JarDiskSize(Base()), -7);
  // A missing data file is reported, but the index and the remaining data file are deleted all the
  // same.
  EXPECT_EQ(JarRemove(Base()), 7);
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
}  // namespace qv::tb
