/*
 * Round-trips whole blocks through SubEncode and SubDecode, holding every method from 1 to 8, with
 * the fast and the cost parse, to the same result. Each shape's maker draws one block from a
 * seeded generator, and all sixteen combinations code that same block. The generator runs on from
 * shape to shape, so adding, moving or changing a shape that draws numbers alters the blocks of
 * those after it.
 */
#include "drills/tablebase/jar_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "drills/tablebase/jar_archive.h"

namespace qv::tb {
namespace {

using Block = std::vector<std::uint8_t>;

// Blocks of the shapes the codec meets: noise, text-like bytes, long runs,
// a value table dominated by 255 with a few distances, and a table whose rows
// repeat each other.
struct BlockShape {
  const char* name;
  std::function<Block(std::mt19937&)> make;
};

Block Filled(std::uint8_t value) {
  return Block(kJarBlockSize, value);
}

const std::vector<BlockShape>& Shapes() {
  static const std::vector<BlockShape> shapes = {
      {"noise",
       [](std::mt19937& random) {
         Block b(kJarBlockSize);
         for (auto& byte : b)
           byte = static_cast<std::uint8_t>(random());
         return b;
       }},
      {"few_symbols",
       [](std::mt19937& random) {
         Block b(kJarBlockSize);
         // The string holds ten characters, so an index of 0 to 9 never reaches its closing zero.
         for (auto& byte : b)
           byte = static_cast<std::uint8_t>("abcdeXYZ\xE5\xEF"[random() % 10]);
         return b;
       }},
      {"runs",
       [](std::mt19937& random) {
         Block b;
         while (b.size() < static_cast<std::size_t>(kJarBlockSize)) {
           // Values run from 220 to 243 and run lengths from 1 to 400; two neighbouring runs may
           // share a value and merge.
           const auto value = static_cast<std::uint8_t>(0xDC + random() % 24);
           b.insert(b.end(), 1 + random() % 400, value);
         }
         // The last run can overshoot by up to 399 bytes, so the block is cut back to its exact
         // size.
         b.resize(kJarBlockSize);
         return b;
       }},
      {"value_table",
       [](std::mt19937& random) {
         Block b(kJarBlockSize, 255);
         for (auto& byte : b) {
           const unsigned r = random() % 100;
           // About one byte in five becomes a distance of 0 to 11; r from 12 to 19 wraps to 0 to
           // 7, which makes those twice as common as 8 to 11.
           if (r < 20) byte = static_cast<std::uint8_t>(r % 12);
         }
         return b;
       }},
      {"repeating_rows",
       [](std::mt19937& random) {
         Block b(kJarBlockSize, 255);
         std::array<std::uint8_t, 64> row{};
         for (auto& byte : row)
           byte = static_cast<std::uint8_t>(random() % 6);
         // 512 rows of 64 bytes write up to offset 32768, so the block must be at least that long.
         // Skipped rows stay 255, and each copied row differs from the last copied one in at most
         // one byte.
         for (int r = 0; r < 512; ++r) {
           if (random() % 5 == 0) continue;
           row[random() % 64] = static_cast<std::uint8_t>(random() % 9);
           std::copy(row.begin(), row.end(), b.begin() + 64 * r);
         }
         return b;
       }},
      {"one_byte", [](std::mt19937&) { return Filled(0x00); }},
      {"all_ff", [](std::mt19937&) { return Filled(0xFF); }},
  };
  return shapes;
}

TEST(JarCodec, EveryMethodAndParseRoundTripsEveryShape) {
  std::mt19937 random(1234);
  for (const auto& shape : Shapes()) {
    const Block block = shape.make(random);
    ASSERT_EQ(block.size(), static_cast<std::size_t>(kJarBlockSize));
    for (int method = 1; method <= 8; ++method) {
      for (const bool costParse : {false, true}) {
        SCOPED_TRACE(std::string(shape.name) + " method " + std::to_string(method) +
                     (costParse ? " cost" : " fast"));
        const std::vector<std::uint8_t> coded = SubEncode(block.data(), method, costParse);
        ASSERT_FALSE(coded.empty()) << JarLastMessage();
        ASSERT_LE(coded.size(), static_cast<std::size_t>(kJarMaxCodedLength));
        // Prefilled with a nonzero byte, so that output the decoder fails to write is not mistaken
        // for decoded zeros or 255s.
        Block back(kJarBlockSize, 0x5A);
        ASSERT_TRUE(SubDecode(coded, back.data())) << JarLastMessage();
        EXPECT_TRUE(back == block);
      }
    }
  }
}

}  // namespace
}  // namespace qv::tb
