// Writes the replayed corpora of the tablebase codec and archive:
//   make_tablebase_corpus tests/fuzz/corpus
// Coded blocks of every method from our own encoder over blocks shaped like
// the tables (runs of one value, rows that repeat, a few distances among 255),
// and small archives from our own writer with one, two and three data blocks,
// then damaged copies of them, each refused or failing for one reason.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "drills/tablebase/jar_archive.h"
#include "drills/tablebase/jar_codec.h"
#include "tablebase_fuzz_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qv::tb::kJarBlockSize;

// The corpus folder from the command line. main sets it before either writer runs, since Write
// builds every path from it.
std::filesystem::path g_folder;

// Each reader, that is each fuzz entry, gets its own subfolder, made on first use. A file of the
// same name is replaced, so the tool can run again over an existing corpus.
void Write(const std::string& reader, const std::string& name, const Bytes& bytes) {
  const auto path = g_folder / reader / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A file that can't be opened reads as empty bytes, not as an error.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Each row of 64 bytes holds one value at most, below distances, on about one cell in eight over a
// background of 255. About a third of the rows stay all 255.
Bytes ValueTable(std::mt19937& random, int distances) {
  Bytes block(kJarBlockSize, 255);
  for (int row = 0; row < 512; ++row) {
    if (random() % 3 == 0) continue;
    const auto value = static_cast<std::uint8_t>(random() % distances);
    for (int c = 0; c < 64; ++c) {
      if (random() % 8 == 0) block[static_cast<std::size_t>(64 * row + c)] = value;
    }
  }
  return block;
}

Bytes RepeatingRows(std::mt19937& random) {
  Bytes block(kJarBlockSize, 255);
  std::uint8_t row[64];
  for (auto& b : row)
    b = static_cast<std::uint8_t>(random() % 4);
  // Only even rows are written, so a row of 255 lies between them. The row buffer carries over and
  // changes in at most one byte a step, so most of each row repeats 128 bytes further on.
  for (int r = 0; r < 512; r += 2) {
    row[random() % 64] = static_cast<std::uint8_t>(random() % 7);
    std::copy(row, row + 64, block.begin() + 64 * r);
  }
  return block;
}

Bytes Runs(std::mt19937& random) {
  Bytes block;
  while (block.size() < static_cast<std::size_t>(kJarBlockSize)) {
    // Runs of 200 to 1099 bytes, valued 0xE0 to 0xF3. The last one may overshoot the block, hence
    // the resize below.
    block.insert(block.end(), 200 + random() % 900,
                 static_cast<std::uint8_t>(0xE0 + random() % 20));
  }
  block.resize(kJarBlockSize);
  return block;
}

// Three values make most of the block: the three-byte form of method 4.
Bytes ThreeValues(std::mt19937& random) {
  Bytes block(kJarBlockSize);
  for (auto& b : block) {
    // Long runs keep the coded block small.
    if (&b != block.data() && random() % 4 != 0) {
      // The first byte has no predecessor, so the condition above leaves it out.
      b = *(&b - 1);
      continue;
    }
    const unsigned r = random() % 512;
    // Of the 512 draws 510 give 253, 254 or 255, 170 each. The last two, 510 and 511, give the
    // strays 6 and 0.
    b = static_cast<std::uint8_t>(r < 510 ? 253 + r % 3 : r % 7);
  }
  return block;
}

void WriteBlocks() {
  // The seed is fixed and the shapes below draw from this one generator in turn, so a new shape
  // that draws changes those listed after it.
  std::mt19937 random(35);
  const std::vector<std::pair<std::string, Bytes>> shapes = {
      {"value_table", ValueTable(random, 3)},
      {"rows", RepeatingRows(random)},
      {"runs", Runs(random)},
      {"all_ff", Bytes(kJarBlockSize, 255)},
      {"three_values", ThreeValues(random)},
  };
  for (const auto& [name, block] : shapes) {
    for (int method = 2; method <= 8; ++method) {
      const Bytes coded = qv::tb::SubEncode(block.data(), method, method % 2 == 0);
      // The first coded byte is the method. A block that came out under another method would be
      // filed under the wrong name, and one over 8000 bytes would bloat the corpus. The empty test
      // must come first, as coded[0] needs a byte.
      if (coded.empty() || coded[0] != method || coded.size() > 8000) continue;
      Write("tablebase_block", name + "_method" + std::to_string(method) + ".jar", coded);
    }
  }
  Bytes stored = qv::tb::SubEncode(shapes[0].second.data(), 1, false);
  Write("tablebase_block", "stored_method1.jar", stored);
  stored.pop_back();
  Write("tablebase_block", "stored_one_byte_short.jar", stored);
  Bytes coded = qv::tb::SubEncode(shapes[1].second.data(), 5, false);
  // Only the method byte changes; the payload is still the one coded with method 5.
  coded[0] = 9;
  Write("tablebase_block", "method_9.jar", coded);
  coded = qv::tb::SubEncode(shapes[1].second.data(), 6, false);
  coded.resize(coded.size() / 2);
  Write("tablebase_block", "cut_in_half.jar", coded);
}

// The archive's files joined as the fuzz entry splits them.
Bytes Joined(const std::filesystem::path& folder, const std::string& base, int dataFiles) {
  // The separator goes before each data file, so an archive without data files is its index alone.
  // The fuzz entry splits into three parts, which leaves room for two data files.
  Bytes joined = ReadFile(folder / (base + ".JIX"));
  const std::string_view separator = qv::fuzz::kTablebasePartSeparator;
  for (int i = 0; i < dataFiles; ++i) {
    joined.insert(joined.end(), separator.begin(), separator.end());
    char name[32];
    std::snprintf(name, sizeof name, "%s.J%02X", base.c_str(), i);
    const Bytes data = ReadFile(folder / name);
    joined.insert(joined.end(), data.begin(), data.end());
  }
  return joined;
}

// dataFiles must match what the stream fills: three blocks at two per file make two files, J00 and
// J01.
Bytes MakeArchive(const Bytes& stream, int blocksPerFile, int dataFiles) {
  const auto folder = std::filesystem::temp_directory_path() / "qv-tablebase-corpus";
  std::filesystem::create_directories(folder);
  qv::tb::JarBlocksPerFile(blocksPerFile);
  qv::tb::JarArchive* jar = qv::tb::JarWopen((folder / "A").string(), qv::tb::kJarBestOf);
  qv::tb::JarSetCreator(jar, "corpus", 301, 0, 0x40000000u | (1u << 24));
  qv::tb::JarWrite(stream.data(), static_cast<std::int64_t>(stream.size()), jar);
  // Closed before its files are read back, and removed afterwards because every call uses the same
  // base name.
  qv::tb::JarClose(jar);
  Bytes joined = Joined(folder, "A", dataFiles);
  qv::tb::JarRemove((folder / "A").string());
  return joined;
}

// Lowest byte first, in place: 502 (0x1F6) becomes F6 01 00 00. The four bytes must already exist.
void PutU32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteArchives() {
  std::mt19937 random(11);
  Bytes small = ValueTable(random, 5);
  small.resize(300);
  Write("tablebase_archive", "one_short_block.jar5", MakeArchive(small, 32768, 1));
  Bytes two = RepeatingRows(random);
  const Bytes second = ValueTable(random, 2);
  // One whole block and 5000 bytes of a second.
  two.insert(two.end(), second.begin(), second.begin() + 5000);
  Write("tablebase_archive", "two_blocks_two_files.jar5", MakeArchive(two, 1, 2));
  Bytes three = two;
  // Another block's length of 255 fills up the second block and leaves a third of 5000 bytes.
  three.insert(three.end(), kJarBlockSize, 255);
  const Bytes good = MakeArchive(three, 2, 2);
  Write("tablebase_archive", "three_blocks_two_per_file.jar5", good);
  Write("tablebase_archive", "empty_archive.jar5", MakeArchive({}, 32768, 0));

  // Damaged copies of the three-block archive, one fault each.
  const std::size_t data0 = good.size() > 116 ? 116 + 3 * 4 + 6 : 0;
  // Offsets count in the joined bytes. data0 is 116 + 12 + 6 = 134: three table entries of four
  // bytes and the six-byte separator come before J00, so another block count in the good archive
  // moves it.
  struct Damage {
    const char* name;
    std::size_t at;
    std::uint32_t value;
  };
  // A count of 40 blocks would need 160 bytes of table where the index has 12.
  const Damage damages[] = {
      {"version_502.jar5", 16, 502},       {"index_offset_75.jar5", 72, 75},
      {"blocks_per_file_0.jar5", 12, 0},   {"block_count_negative.jar5", 4, 0xFFFFFFFFu},
      {"last_bytes_32769.jar5", 8, 32769}, {"block_table_past_end.jar5", 4, 40},
      {"crc_bit_flipped.jar5", data0, 0},  {"coded_length_huge.jar5", data0 + 4, 0x10000},
  };
  for (const Damage& d : damages) {
    // A fresh copy each time, so faults don't add up.
    Bytes bytes = good;
    if (std::string(d.name) == "crc_bit_flipped.jar5") {
      // A flip changes the byte whatever it holds, which a fixed value might not; the table's
      // value is unused here.
      bytes[d.at] ^= 0x04;
    } else {
      PutU32(bytes, d.at, d.value);
    }
    Write("tablebase_archive", d.name, bytes);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_tablebase_corpus <corpus folder>\n");
    return 2;
  }
  g_folder = argv[1];
  WriteBlocks();
  WriteArchives();
  return 0;
}
