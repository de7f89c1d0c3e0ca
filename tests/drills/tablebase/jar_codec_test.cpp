#include "drills/tablebase/jar_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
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
  // The method each of methods 1 to 8 ends in for this shape.
  std::array<int, 8> methodUsed = {1, 2, 3, 4, 5, 6, 7, 8};
};

// Writes coded blocks symbol by symbol, the way the format describes them, so
// that a test can state exactly which kinds, bytes, matches and fields a block
// holds, including sequences our encoder never writes. Its range coder and
// models are kept apart from the codec's own.
class HandCoder {
 public:
  explicit HandCoder(int method) : out_{static_cast<std::uint8_t>(method)} {}

  void Raw(int bits, std::uint32_t value) {
    const std::uint32_t step = range_ / (1u << bits);
    Add(step * value);
    range_ = step;
    Normalise();
  }

  // Fresh models, as at the start of every segment.
  void Segment() {
    kinds_ = Model(3, 3, 420);
    lengths_ = Model(32, 3, 940);
    distances_ = Model(17, 3, 400);
    leaves_.fill(0);
    unseen_ = 256;
  }

  // Kind 0: the byte at that place of the list of bytes not seen yet.
  void New(int index, std::uint8_t byte) {
    Symbol(kinds_, 0);
    Put(static_cast<std::uint32_t>(index), 1, static_cast<std::uint32_t>(unseen_));
    --unseen_;
    Seen(byte, false);
  }

  // Kind 1: a byte already seen, coded by the leaves of the smaller bytes.
  void Old(std::uint8_t byte) {
    Symbol(kinds_, 1);
    Seen(byte, true);
  }

  void Match(int length, int distance) {
    Symbol(kinds_, 2);
    if (length <= 17) {
      Symbol(lengths_, length - 3);
    } else if (length == 146) {
      Symbol(lengths_, 15);
    } else {
      Symbol(lengths_, 16 + (length - 18) / 8);
      Raw(3, static_cast<std::uint32_t>((length - 18) % 8));
    }
    if (distance < 2) {
      Symbol(distances_, distance);
      return;
    }
    int top = 15;
    while (!(distance & (1 << top)))
      --top;
    Symbol(distances_, top + 1);
    Raw(top, static_cast<std::uint32_t>(distance - (1 << top)));
  }

  // The row list of methods 5 to 8: a count and each row's step from the one before.
  void Rows(const std::vector<int>& rows) {
    Raw(10, static_cast<std::uint32_t>(rows.size()));
    Model deltas(8, 1, 0);
    int previous = 0;
    for (const int row : rows) {
      const int step = (row - previous + 512) % 512;
      Symbol(deltas, step % 8);
      Symbol(deltas, step / 8 % 8);
      Symbol(deltas, step / 64);
      previous = row;
    }
  }

  // A literal segment: each byte new the first time, seen afterwards.
  void Literals(const std::vector<std::uint8_t>& bytes) {
    Segment();
    std::vector<int> list(256);
    for (int i = 0; i < 256; ++i)
      list[i] = i;
    for (const std::uint8_t b : bytes) {
      if (leaves_[b] > 0) {
        Old(b);
        continue;
      }
      const auto at = std::find(list.begin(), list.end(), b) - list.begin();
      New(static_cast<int>(at), b);
      list[static_cast<std::size_t>(at)] = list.back();
      list.pop_back();
    }
  }

  std::vector<std::uint8_t> Finish() {
    out_.push_back(static_cast<std::uint8_t>(low_ >> 24));
    return out_;
  }

 private:
  struct Model {
    Model(int size, int step, int limit)
        : counts(static_cast<std::size_t>(size), 1), step(step), limit(limit) {}
    std::vector<int> counts;
    int step;
    int limit;
  };

  void Symbol(Model& model, int symbol) {
    int below = 0;
    int total = 0;
    for (int s = 0; s < static_cast<int>(model.counts.size()); ++s) {
      if (s < symbol) below += model.counts[s];
      total += model.counts[s];
    }
    Put(static_cast<std::uint32_t>(below), static_cast<std::uint32_t>(model.counts[symbol]),
        static_cast<std::uint32_t>(total));
    model.counts[symbol] += model.step;
    if (model.limit != 0 && total + model.step > model.limit) {
      for (int& c : model.counts)
        c = (c + 1) / 2;
    }
  }

  void Seen(std::uint8_t byte, bool code) {
    if (code) {
      int below = 0;
      int total = 0;
      for (int b = 0; b < 256; ++b) {
        if (b < byte) below += leaves_[b];
        total += leaves_[b];
      }
      Put(static_cast<std::uint32_t>(below), static_cast<std::uint32_t>(leaves_[byte]),
          static_cast<std::uint32_t>(total));
    }
    ++leaves_[byte];
    int total = 0;
    for (const int leaf : leaves_)
      total += leaf;
    if (total > 1000) {
      for (int& leaf : leaves_)
        leaf = (leaf + 1) / 2;
    }
  }

  void Put(std::uint32_t below, std::uint32_t count, std::uint32_t total) {
    const std::uint32_t step = range_ / total;
    Add(step * below);
    range_ = step * count;
    Normalise();
  }

  void Add(std::uint32_t amount) {
    const std::uint32_t sum = low_ + amount;
    if (sum < low_) {
      std::size_t i = out_.size();
      while (i > 1 && ++out_[--i] == 0) {
      }
    }
    low_ = sum;
  }

  void Normalise() {
    while (range_ < (1u << 24)) {
      out_.push_back(static_cast<std::uint8_t>(low_ >> 24));
      low_ <<= 8;
      range_ <<= 8;
    }
  }

  std::vector<std::uint8_t> out_;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFF00u;
  Model kinds_{3, 3, 420};
  Model lengths_{32, 3, 940};
  Model distances_{17, 3, 400};
  std::array<int, 256> leaves_{};
  int unseen_ = 256;
};

Block Decoded(const std::vector<std::uint8_t>& coded) {
  Block block(kJarBlockSize, 0x5A);
  EXPECT_TRUE(SubDecode(coded, block.data())) << JarLastMessage();
  return block;
}

bool Fails(const std::vector<std::uint8_t>& coded, const std::string& message = {}) {
  Block block(kJarBlockSize, 0x5A);
  const bool failed = !SubDecode(coded, block.data());
  if (!message.empty()) {
    EXPECT_EQ(JarLastMessage(), message);
  }
  // A failed block shows nothing of a partial decoding.
  EXPECT_EQ(std::count(block.begin(), block.end(), 0), kJarBlockSize);
  return failed;
}

// Fills the rest of a method-2 segment with one byte: a literal and matches
// at distance 0.
void FillWith(HandCoder& coder, int index, std::uint8_t byte, int count) {
  coder.New(index, byte);
  int left = count - 1;
  for (; left >= 3; left -= std::min(left, 146))
    coder.Match(std::min(left, 146), 0);
  for (; left > 0; --left)
    coder.Old(byte);
}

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
       },
       {1, 1, 1, 1, 1, 1, 1, 1}},
      {"few_symbols",
       [](std::mt19937& random) {
         Block b(kJarBlockSize);
         for (auto& byte : b)
           byte = static_cast<std::uint8_t>("abcdeXYZ\xE5\xEF"[random() % 10]);
         return b;
       },
       {1, 2, 2, 2, 5, 6, 7, 8}},
      {"runs",
       [](std::mt19937& random) {
         Block b;
         while (b.size() < static_cast<std::size_t>(kJarBlockSize)) {
           const auto value = static_cast<std::uint8_t>(0xDC + random() % 24);
           b.insert(b.end(), 1 + random() % 400, value);
         }
         b.resize(kJarBlockSize);
         return b;
       },
       {1, 2, 3, 2, 5, 6, 7, 8}},
      {"value_table",
       [](std::mt19937& random) {
         Block b(kJarBlockSize, 255);
         for (auto& byte : b) {
           const unsigned r = random() % 100;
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

TEST(JarCodec, StoredBlockComesBackUnchangedAndOnlyWhole) {
  std::mt19937 random(7);
  Block block(kJarBlockSize);
  for (auto& b : block)
    b = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> coded{1};
  coded.insert(coded.end(), block.begin(), block.end());
  EXPECT_EQ(Decoded(coded), block);
  coded.push_back(0);
  EXPECT_TRUE(Fails(coded, "SubDecode: coded length out of range"));
  coded.resize(coded.size() - 2);
  EXPECT_TRUE(Fails(coded));
}

TEST(JarCodec, MethodByteOutsideOneToEightFails) {
  for (const int method : {0, 9, 255}) {
    HandCoder coder(method);
    coder.Segment();
    FillWith(coder, 1, 1, kJarBlockSize);
    EXPECT_TRUE(Fails(coder.Finish(), "SubDecode: BUG")) << method;
  }
  EXPECT_TRUE(Fails({}));
}

// Method 2, one segment: the list of unseen bytes gives its last entry the
// place of each byte taken; overlapping matches repeat their pattern; a match
// at distance 0 repeats the byte just written.
TEST(JarCodec, LzSegmentLiteralsAndMatches) {
  HandCoder coder(2);
  coder.Segment();
  coder.New(5, 5);
  coder.New(5, 255);  // 255 took the place of 5
  coder.New(5, 254);  // and 254 the place of 255
  coder.Old(5);
  coder.Old(255);
  coder.New(97, 'a');
  coder.New(98, 'b');
  coder.New(99, 'c');
  coder.Match(9, 2);   // abcabcabc
  coder.Match(4, 5);   // abca, from six bytes back
  coder.New(65, 'A');  // and 146 more: 147 bytes A
  coder.Match(146, 0);
  coder.Match(100, 0);  // a length with raw bits
  FillWith(coder, 66, 'B', kJarBlockSize - 268);
  Block expected = {5, 255, 254, 5, 255};
  for (const char* text : {"abc", "abcabcabc", "abca"})
    expected.insert(expected.end(), text, text + std::strlen(text));
  expected.insert(expected.end(), 247, 'A');
  expected.resize(kJarBlockSize, 'B');
  const std::vector<std::uint8_t> coded = coder.Finish();
  EXPECT_EQ(Decoded(coded), expected);

  // The same stream cut short never reads past its end.
  for (const std::size_t keep :
       {std::size_t{1}, std::size_t{4}, coded.size() / 2, coded.size() - 2}) {
    EXPECT_TRUE(
        Fails(std::vector<std::uint8_t>(coded.begin(), coded.begin() + static_cast<long>(keep))))
        << keep;
  }
}

TEST(JarCodec, MatchOutsideItsSegmentFails) {
  {
    SCOPED_TRACE("a match reaching before the first byte");
    HandCoder coder(2);
    coder.Segment();
    coder.New(65, 'A');
    coder.Match(146, 1);
    FillWith(coder, 66, 'B', kJarBlockSize - 147);
    EXPECT_TRUE(Fails(coder.Finish(), "RepDecode: match before the segment"));
  }
  {
    SCOPED_TRACE("a match running past the segment's end");
    HandCoder coder(2);
    coder.Segment();
    FillWith(coder, 66, 'B', kJarBlockSize - 2);
    coder.Match(3, 0);
    EXPECT_TRUE(Fails(coder.Finish(), "RepDecode: BUG"));
  }
  {
    SCOPED_TRACE("a mask segment reaching back into the value bytes before it");
    HandCoder coder(5);
    coder.Rows({0});
    coder.Raw(16, 64);
    coder.Literals(Block(64, 'v'));
    coder.Segment();
    coder.Match(8, 0);
    EXPECT_TRUE(Fails(coder.Finish(), "RepDecode: match before the segment"));
  }
}

// The run-length form of method 3: 0xEF k v is k + 31 bytes v, 0xE0..0xEE v
// one to fifteen, any other byte itself.
std::vector<std::uint8_t> RunLengthSample() {
  std::vector<std::uint8_t> form = {0xEF, 0xFF, 'v', 0xE0, 'w', 0xE4, 'x', 'y'};
  for (int i = 0; i < 113; ++i)
    form.insert(form.end(), {0xEF, 0xFF, 'z'});
  form.insert(form.end(), {0xEF, 157 - 31, 'z'});
  return form;
}

std::vector<std::uint8_t> RunLengthBlock(const std::vector<std::uint8_t>& form, int claimed) {
  HandCoder coder(3);
  coder.Raw(16, static_cast<std::uint32_t>(claimed));
  coder.Literals(form);
  return coder.Finish();
}

TEST(JarCodec, RunLengthForm) {
  const std::vector<std::uint8_t> form = RunLengthSample();
  Block expected(286, 'v');
  expected.push_back('w');
  expected.insert(expected.end(), 5, 'x');
  expected.push_back('y');
  expected.resize(kJarBlockSize, 'z');
  EXPECT_EQ(Decoded(RunLengthBlock(form, static_cast<int>(form.size()))), expected);

  std::vector<std::uint8_t> oneShort = form;
  oneShort.erase(oneShort.begin() + 7);  // the lone 'y'
  EXPECT_TRUE(
      Fails(RunLengthBlock(oneShort, static_cast<int>(oneShort.size())), "ExpandRle: size BUG"));
  std::vector<std::uint8_t> oneOver = form;
  oneOver.insert(oneOver.begin() + 7, 'y');
  EXPECT_TRUE(
      Fails(RunLengthBlock(oneOver, static_cast<int>(oneOver.size())), "ExpandRle: size BUG"));
  std::vector<std::uint8_t> cutCode = form;
  cutCode.resize(cutCode.size() - 2);  // ends in 0xEF and its count
  EXPECT_TRUE(
      Fails(RunLengthBlock(cutCode, static_cast<int>(cutCode.size())), "ExpandRle: size BUG"));
  EXPECT_TRUE(Fails(RunLengthBlock(form, kJarBlockSize + 1)));
  EXPECT_TRUE(Fails(RunLengthBlock(form, 65535)));
}

// Method 4: k frequent bytes as flags beside the other bytes.
std::vector<std::uint8_t> FrequentBlock(int k, const std::vector<int>& symbols, int others,
                                        const std::vector<std::uint8_t>& otherBytes,
                                        const std::vector<std::uint8_t>& flagForm) {
  HandCoder coder(4);
  coder.Raw(2, static_cast<std::uint32_t>(k));
  for (const int s : symbols)
    coder.Raw(8, static_cast<std::uint32_t>(s));
  coder.Raw(16, static_cast<std::uint32_t>(others));
  coder.Raw(16, static_cast<std::uint32_t>(flagForm.size()));
  coder.Literals(otherBytes);
  coder.Literals(flagForm);
  return coder.Finish();
}

// Run-length form of `count` bytes 0xFF after the given first bytes.
std::vector<std::uint8_t> FlagsForm(std::vector<std::uint8_t> first, int count) {
  for (; count >= 31; count -= std::min(count, 286)) {
    first.insert(first.end(), {0xEF, static_cast<std::uint8_t>(std::min(count, 286) - 31), 0xFF});
  }
  for (; count > 0; --count)
    first.push_back(0xFF);
  return first;
}

TEST(JarCodec, FrequentBytes) {
  // k = 1: flag byte 0xFF gives eight copies of the frequent byte.
  EXPECT_EQ(Decoded(FrequentBlock(1, {0x77}, 0, {}, FlagsForm({}, 4096))), Filled(0x77));
  // k = 3: the fields of 0xE4 from the low end are 0, 1, 2, 3.
  Block expected = {'o', 10, 20, 30};
  expected.resize(kJarBlockSize, 30);
  const auto flags = FlagsForm({0xE0, 0xE4}, 8191);
  EXPECT_EQ(Decoded(FrequentBlock(3, {10, 20, 30}, 1, {'o'}, flags)), expected);

  EXPECT_TRUE(Fails(FrequentBlock(0, {}, 0, {}, FlagsForm({}, 4096))));
  EXPECT_TRUE(Fails(FrequentBlock(3, {10, 20, 30}, 0, {}, flags)));          // too few others
  EXPECT_TRUE(Fails(FrequentBlock(3, {10, 20, 30}, 2, {'o', 'p'}, flags)));  // one left over
  EXPECT_TRUE(Fails(FrequentBlock(1, {0x77}, 0, {}, FlagsForm({}, 4095))));  // flags short
  EXPECT_TRUE(Fails(FrequentBlock(2, {10, 20}, 1, {'o'}, flags)));           // field 3 with k = 2
  EXPECT_TRUE(Fails(FrequentBlock(1, {0x77}, 40000, {}, FlagsForm({}, 4096))));
}

// Rows 3 and 1 listed in that order; row 1 repeats row 3 but in column 0.
struct RowSample {
  Block values;
  Block columnMask;
  Block rowMask;
  Block rowsBlock;
};

RowSample TwoRows() {
  RowSample s;
  s.values = {0, 9};
  for (int c = 1; c < 64; ++c)
    s.values.push_back(static_cast<std::uint8_t>(c % 4));
  s.columnMask = Block(16, 0xAA);
  s.columnMask[0] = 0xA8;
  s.rowMask = Block(16, 0xFF);
  std::fill(s.rowMask.begin(), s.rowMask.begin() + 8, 0);
  s.rowMask[8] = 0xFE;
  s.rowsBlock = Filled(0xFF);
  for (int c = 0; c < 64; ++c) {
    s.rowsBlock[static_cast<std::size_t>(64 * 3 + c)] = static_cast<std::uint8_t>(c % 4);
    s.rowsBlock[static_cast<std::size_t>(64 * 1 + c)] =
        c == 0 ? 9 : static_cast<std::uint8_t>(c % 4);
  }
  return s;
}

std::vector<std::uint8_t> RowsBlock(int method, const std::vector<int>& rows, int valueCount,
                                    const Block& values, const Block& mask) {
  HandCoder coder(method);
  coder.Rows(rows);
  coder.Raw(16, static_cast<std::uint32_t>(valueCount));
  coder.Literals(values);
  coder.Literals(mask);
  return coder.Finish();
}

TEST(JarCodec, RowMethods) {
  for (int method = 5; method <= 8; ++method) {
    SCOPED_TRACE(method);
    EXPECT_EQ(Decoded(RowsBlock(method, {}, 0, {}, {})), Filled(0xFF));
  }
  const RowSample s = TwoRows();
  Block flipped = Filled(0xFF);
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 64; ++c)
      flipped[static_cast<std::size_t>(64 * c + r)] =
          s.rowsBlock[static_cast<std::size_t>(64 * r + c)];
  }
  EXPECT_EQ(Decoded(RowsBlock(5, {3, 1}, 65, s.values, s.columnMask)), s.rowsBlock);
  EXPECT_EQ(Decoded(RowsBlock(6, {3, 1}, 65, s.values, s.rowMask)), s.rowsBlock);
  EXPECT_EQ(Decoded(RowsBlock(7, {3, 1}, 65, s.values, s.columnMask)), flipped);
  EXPECT_EQ(Decoded(RowsBlock(8, {3, 1}, 65, s.values, s.rowMask)), flipped);

  Block fewer = s.values;
  fewer.pop_back();
  EXPECT_TRUE(Fails(RowsBlock(6, {3, 1}, 64, fewer, s.rowMask), "SubDecode: too few value bytes"));
  Block more = s.values;
  more.push_back(1);
  EXPECT_TRUE(Fails(RowsBlock(6, {3, 1}, 66, more, s.rowMask), "SubDecode: value bytes left over"));
  EXPECT_TRUE(Fails(RowsBlock(6, {3, 3}, 65, s.values, s.rowMask), "SubDecode: row listed twice"));
  // 32761 value bytes and the 8 mask bytes of one row do not fit the buffer.
  EXPECT_TRUE(Fails(RowsBlock(6, {0}, 32761, {}, {}), "SubDecode: row segments too long"));
  HandCoder tooMany(5);
  tooMany.Raw(10, 513);
  EXPECT_TRUE(Fails(tooMany.Finish(), "SubDecode: more rows than the block"));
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
        // Noise never codes below 32768 bytes and is stored; bytes of no
        // frequent value, or whose run-length form is longer than the block,
        // go to method 2.
        EXPECT_EQ(coded[0], shape.methodUsed[static_cast<std::size_t>(method - 1)]);
        Block back(kJarBlockSize, 0x5A);
        ASSERT_TRUE(SubDecode(coded, back.data())) << JarLastMessage();
        EXPECT_TRUE(back == block);
      }
    }
  }
}

}  // namespace
}  // namespace qv::tb

namespace qv::tb {
namespace {

TEST(JarCodec, MethodFlagsChooseTheMethodAndParse) {
  std::mt19937 random(99);
  const Block block = Shapes()[3].make(random);  // a value table: every method applies
  const struct {
    unsigned flags;
    int method;
    bool costParse;
  } cases[] = {
      {0, 4, false},
      {kJarMethod3, 3, false},
      {kJarMethod2, 2, false},
      {kJarMethod5, 5, false},
      {kJarMethod6, 6, false},
      {kJarMethod7, 7, false},
      {kJarMethod8, 8, false},
      {kJarMethod3 | kJarMethod8, 8, false},  // the last flag present wins
      {kJarMethod2 | kJarMethod5, 5, false},
      {kJarCostParse, 4, true},
      {kJarCostParse | kJarMethod6, 6, true},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> coded = EncodeBlock(block.data(), c.flags);
    ASSERT_FALSE(coded.empty());
    EXPECT_EQ(coded[0], c.method) << c.flags;
    EXPECT_TRUE(coded == SubEncode(block.data(), c.method, c.costParse)) << c.flags;
  }
}

// Best of: methods 4 to 8 with the fast parse, the smallest coded again with
// the cost parse.
TEST(JarCodec, BestOfTakesTheSmallestFastCodingAndCodesItWithTheCostParse) {
  std::mt19937 random(5);
  const struct {
    const char* shape;
    int winner;
  } cases[] = {{"value_table", 4}, {"repeating_rows", 6}};
  for (const auto& c : cases) {
    const auto shape = std::find_if(Shapes().begin(), Shapes().end(), [&](const BlockShape& s) {
      return std::string(s.name) == c.shape;
    });
    const Block block = shape->make(random);
    std::size_t smallest = SubEncode(block.data(), c.winner, false).size();
    for (int method = 4; method <= 8; ++method) {
      if (method == c.winner) continue;
      EXPECT_LT(smallest, SubEncode(block.data(), method, false).size()) << c.shape << method;
    }
    const std::vector<std::uint8_t> best = EncodeBlock(block.data(), kJarBestOf);
    EXPECT_EQ(best[0], c.winner);
    EXPECT_TRUE(best == SubEncode(block.data(), c.winner, true)) << c.shape;
    Block back(kJarBlockSize);
    ASSERT_TRUE(SubDecode(best, back.data()));
    EXPECT_TRUE(back == block);
  }
}

}  // namespace
}  // namespace qv::tb

namespace qv::tb {
namespace {

// The tablebase generator codes its tables on several threads at once, and
// the probe may decode beside it; no thread may see another's blocks.
TEST(JarCodec, ThreadsCodeTheirOwnBlocksAtOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      std::mt19937 random(static_cast<unsigned>(t));
      std::vector<std::pair<Block, std::vector<std::uint8_t>>> blocks;
      for (int method = 3; method <= 8; ++method) {
        Block block = Shapes()[static_cast<std::size_t>(3 + (t + method) % 2)].make(random);
        std::vector<std::uint8_t> coded = SubEncode(block.data(), method, method % 2 == 0);
        blocks.emplace_back(std::move(block), std::move(coded));
      }
      Block back(kJarBlockSize);
      for (int round = 0; round < 40; ++round) {
        for (const auto& [block, coded] : blocks) {
          if (!SubDecode(coded, back.data()) || back != block) ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace qv::tb
