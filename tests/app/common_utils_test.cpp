#include "app/common_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "chess/board.h"

namespace qv {
namespace {

TEST(ScriptSquares, EveryBoardSquareAndItsNameAgree) {
  for (int rank = 1; rank <= 8; ++rank) {
    for (int file = 0; file < 8; ++file) {
      const std::string lower{static_cast<char>('a' + file), static_cast<char>('0' + rank)};
      const std::string upper{static_cast<char>('A' + file), static_cast<char>('0' + rank)};
      EXPECT_EQ(SquareFromText(lower), SquareOf(8 - rank, file)) << lower;
      EXPECT_EQ(SquareFromText(upper), SquareOf(8 - rank, file)) << upper;
    }
  }
  EXPECT_EQ(SquareFromText("a8"), kSquareA8);
  EXPECT_EQ(SquareFromText("h1"), kSquareH1);
  EXPECT_EQ(SquareFromText("e2e4"), 100);  // only the first two characters count
}

TEST(ScriptSquares, TextNamingNoSquareIsOffBoard) {
  for (const char* bad : {"", "a", "i1", "a9", "a0", "`1", "1a", "h", "{S", "e-", "z8", "@5"}) {
    EXPECT_EQ(SquareFromText(bad), kNoScriptSquare) << bad;
    EXPECT_FALSE(OnBoard(SquareFromText(bad))) << bad;
  }
}

TEST(ScriptPieces, CodesForColourAndKind) {
  const struct {
    const char* text;
    int code;
  } cases[] = {
      {"WK", 0x10}, {"WQ", 0x11}, {"WR", 0x12}, {"WB", 0x13}, {"WN", 0x14}, {"WP", 0x15},
      {"BK", 0x20}, {"BP", 0x25}, {"B-", 255},  {"W-", 255},  {"-", 255},   {"--", 255},
      {"X", 254},   {"", 254},    {"W", 254},   {"WX", 254},  {"wn", 254},  {"Bk", 254},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PieceCodeFromText(c.text), c.code) << c.text;
}

TEST(BraceCommands, SplitTextAndGroups) {
  const struct {
    const char* text;
    const char* without;
    const char* groups;
    bool found;
  } cases[] = {
      {"a{S:e2e4{x}}b", "ab", "{S:e2e4{x}}", true},
      {"plain text", "plain text", "", false},
      {"", "", "", false},
      {"{x}{y}z", "z", "{x}{y}", true},
      {"a{b{c}", "a", "{b{c}", true},  // unterminated group runs to the end
      {"a}b", "a}b", "", false},       // a stray closing brace is plain text
      {"one {D:1000} two {S:e1g1}", "one  two ", "{D:1000}{S:e1g1}", true},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(CopyWithoutBraceCommands(c.text, out), c.found) << c.text;
    EXPECT_EQ(out, c.without) << c.text;
    out = "stale";
    EXPECT_EQ(CopyBraceCommands(c.text, out), c.found) << c.text;
    EXPECT_EQ(out, c.groups) << c.text;
  }
}

TEST(BraceCommands, FindCharAtDepthZero) {
  constexpr auto npos = std::string_view::npos;
  EXPECT_EQ(FindCharOutsideBraces("a{b}c", 'c'), 4u);
  EXPECT_EQ(FindCharOutsideBraces("a{b}c", 'b'), npos);
  EXPECT_EQ(FindCharOutsideBraces("a{b}c", '}'), 3u);  // closes the top-level group
  EXPECT_EQ(FindCharOutsideBraces("a{b}c", '{'), npos);
  EXPECT_EQ(FindCharOutsideBraces("{x:y}x:z", ':'), 6u);
  EXPECT_EQ(FindCharOutsideBraces("", 'a'), npos);
}

TEST(FileNames, ReservedDeviceNames) {
  const std::string long_con = "CON." + std::string(259, 'x');  // 263 characters
  const struct {
    std::string name;
    bool reserved;
  } cases[] = {
      {"com1.txt", true},
      {"COM10", false},
      {"CONSOLE", false},
      {"nul", true},
      {"Clock$.dat", true},
      {"lpt9", true},
      {"LPT0", false},
      {"aux.tar.gz", true},
      {"prn", true},
      {"", false},
      {"con" + std::string(1, ' '), false},
      {long_con, true},
      {long_con + "x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsReservedDeviceName(c.name), c.reserved) << c.name;
}

TEST(Strings, FindTextNoCaseAndPrepend) {
  constexpr auto npos = std::string_view::npos;
  EXPECT_EQ(FindTextNoCase("Hello World", "WORLD"), 6u);
  EXPECT_EQ(FindTextNoCase("aaab", "AAB"), 1u);
  EXPECT_EQ(FindTextNoCase("abc", ""), 0u);
  EXPECT_EQ(FindTextNoCase("", ""), npos);
  EXPECT_EQ(FindTextNoCase("abc", "abcd"), npos);
  EXPECT_EQ(FindTextNoCase("abc", "x"), npos);

  std::string text = "move";
  PrependText(text, std::string(300, 'a'));  // no fixed buffer to overrun
  EXPECT_EQ(text.size(), 304u);
  EXPECT_EQ(text.substr(298), "aamove");

  const char* names[] = {"beta", "alpha", "gamma"};
  std::qsort(names, 3, sizeof names[0], CompareTextPointers);
  EXPECT_STREQ(names[0], "alpha");
  EXPECT_STREQ(names[2], "gamma");
}

TEST(LittleEndian, FieldsReadAndAppendLowByteFirst) {
  std::string bytes;
  AppendLe16(bytes, 0xBEEF);
  AppendLe32(bytes, 0x80C0FF01u);
  EXPECT_EQ(bytes, std::string("\xEF\xBE\x01\xFF\xC0\x80", 6));
  EXPECT_EQ(GetLe16(bytes, 0), 0xBEEF);
  EXPECT_EQ(GetLe32(bytes, 2), 0x80C0FF01u);  // high bytes above 0x7F stay unsigned
  EXPECT_EQ(GetLe16(bytes, 1), 0x01BE);       // any offset
}

TEST(Geometry, DivideOffsetAndListTop) {
  EXPECT_EQ(DivideOffset(10, 4, 2), 3);
  EXPECT_EQ(DivideOffset(-1, 4, 2), 0);
  EXPECT_EQ(DivideOffset(10, 4, 4), 0);
  EXPECT_EQ(DivideOffset(10, 4, -1), 0);
  EXPECT_EQ(DivideOffset(10, 0, 0), 0);  // no division by zero

  // count, top, item, client height, item height -> new top
  EXPECT_EQ(ListTopForVisibleItem(100, 10, 5, 100, 10), 5);    // above: becomes the top
  EXPECT_EQ(ListTopForVisibleItem(100, 10, 15, 100, 10), 10);  // visible: unchanged
  EXPECT_EQ(ListTopForVisibleItem(100, 10, 50, 100, 10), 41);  // below: last visible row
  EXPECT_EQ(ListTopForVisibleItem(100, 10, 50, 5, 10), 50);    // at least one row
  EXPECT_EQ(ListTopForVisibleItem(100, 10, 100, 100, 10), -1);
  EXPECT_EQ(ListTopForVisibleItem(100, 10, -1, 100, 10), -1);
  EXPECT_EQ(ListTopForVisibleItem(100, 10, 50, 100, 0), -1);
}

TEST(Geometry, FitTextLengthFindsFirstPrefixTooWide) {
  const auto measure = [](std::string_view s) { return static_cast<int>(s.size()) * 10; };
  EXPECT_EQ(FitTextLength("abcdef", 35, measure), 4);
  EXPECT_EQ(FitTextLength("abcdef", 100, measure), 6);
  EXPECT_EQ(FitTextLength("abcdef", 0, measure), 1);
  EXPECT_EQ(FitTextLength("", 10, measure), 1);
}

TEST(Geometry, PlaceRectAvoidingBoard) {
  const Rect area{0, 0, 1000, 800};
  const Rect board{200, 100, 800, 700};
  const struct {
    const char* what;
    Rect rect;
    Rect board;
    bool corner;
    Rect placed;
    bool clear;
  } cases[] = {
      {"already clear", {850, 50, 950, 150}, board, false, {850, 50, 950, 150}, true},
      {"no board", {400, 300, 600, 400}, Rect{}, false, {400, 300, 600, 400}, true},
      {"fits above", {400, 300, 600, 400}, board, false, {400, 0, 600, 100}, true},
      {"too tall for above: left", {300, 200, 450, 500}, board, false, {50, 200, 200, 500}, true},
      {"shifted into the area", {950, 50, 1050, 90}, board, false, {900, 50, 1000, 90}, true},
      {"corner after a double shift", {950, 750, 1100, 900}, board, true, {0, 0, 150, 150}, true},
      {"no room: pushed",
       {400, 300, 700, 500},
       {50, 50, 950, 750},
       false,
       {0, 600, 300, 800},
       false},
      {"no room, corner: kept",
       {400, 300, 700, 500},
       {50, 50, 950, 750},
       true,
       {400, 300, 700, 500},
       false},
  };
  for (const auto& c : cases) {
    Rect r = c.rect;
    EXPECT_EQ(PlaceRectAvoidingBoard(r, area, c.board, c.corner), c.clear) << c.what;
    EXPECT_EQ(r, c.placed) << c.what << ": " << r.left << "," << r.top << "," << r.right << ","
                           << r.bottom;
    EXPECT_EQ(r.Width(), c.rect.Width()) << c.what;
  }
}

TEST(Random, FixedSeedRepeatsAndStaysInRange) {
  std::vector<int> first;
  SeedRandomFixed(1234);
  for (int i = 0; i < 200; ++i)
    first.push_back(RandomBelow(1000));
  SeedRandomFixed(1234);
  for (int i = 0; i < 200; ++i)
    EXPECT_EQ(RandomBelow(1000), first[i]) << i;
  for (int v : first) {
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 1000);
  }
  EXPECT_EQ(RandomBelow(0), 0);
  EXPECT_EQ(RandomBelow(-5), 0);
  EXPECT_EQ(RandomBelow(1), 0);
}

TEST(Random, NoRepeatWithinOneSecond) {
  // Reseeding from the clock every 32 calls would repeat the first block.
  SeedRandom();
  std::vector<int> values;
  for (int i = 0; i < 96; ++i)
    values.push_back(RandomBelow(1 << 30));
  const std::vector<int> a(values.begin(), values.begin() + 32);
  const std::vector<int> b(values.begin() + 32, values.begin() + 64);
  const std::vector<int> c(values.begin() + 64, values.end());
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
}

TEST(Random, EveryValueComesUpFromManyThreads) {
  SeedRandomFixed(7);
  std::vector<std::thread> threads;
  std::vector<std::vector<int>> counts(4, std::vector<int>(6));
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counts, t] {
      for (int i = 0; i < 6000; ++i)
        ++counts[t][RandomBelow(6)];
    });
  }
  for (auto& th : threads)
    th.join();
  for (int v = 0; v < 6; ++v) {
    int total = 0;
    for (const auto& c : counts)
      total += c[v];
    EXPECT_GT(total, 3400) << v;  // 4000 expected
    EXPECT_LT(total, 4600) << v;
  }
}

TEST(Bits, MostSignificantBitFirst) {
  std::uint8_t bits[4] = {};
  SetBit(bits, 0, true);
  SetBit(bits, 9, true);
  SetBit(bits, 31, true);
  EXPECT_EQ(bits[0], 0x80);
  EXPECT_EQ(bits[1], 0x40);
  EXPECT_EQ(bits[3], 0x01);
  EXPECT_EQ(GetBit(bits, 9), 1);
  EXPECT_EQ(GetBit(bits, 8), 0);
  SetBit(bits, 9, false);
  EXPECT_EQ(bits[1], 0x00);

  for (int i = 3; i < 12; ++i)
    SetBit(bits, i, true);
  EXPECT_TRUE(AllBitsSet(bits, 3, 12));
  EXPECT_FALSE(AllBitsSet(bits, 2, 12));
  EXPECT_FALSE(AllBitsSet(bits, 3, 13));
  EXPECT_TRUE(AllBitsSet(bits, 20, 20));
}

class ResourceFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("qv_res_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path dir_;
};

// A 1 x 1 24-bit bitmap: file header, 40-byte info header, one padded row.
std::vector<std::uint8_t> TinyBitmap() {
  std::vector<std::uint8_t> b = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                 1,   0,   0,  0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 4, 0,
                                 0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0};
  b.insert(b.end(), {0x11, 0x22, 0x33, 0x00});
  return b;
}

TEST_F(ResourceFolder, ResourcesAreCopies) {
  Write("engine.txt", {'a', 'b', 'c'});
  Write("piece.bmp", TinyBitmap());
  auto data = LoadRcData(dir_.string(), "engine.txt");
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, (std::vector<std::uint8_t>{'a', 'b', 'c'}));

  auto bits = LoadBitmapResourceBits(dir_.string(), "piece");
  ASSERT_TRUE(bits);
  ASSERT_EQ(bits->size(), 44u);  // the bitmap without its file header
  EXPECT_EQ((*bits)[0], 40);
  (*bits)[40] = 0xFF;  // the caller's copy is writable; the next load is unchanged
  EXPECT_EQ((*LoadBitmapResourceBits(dir_.string(), "piece"))[40], 0x11);

  EXPECT_FALSE(LoadRcData(dir_.string(), "missing"));
  EXPECT_FALSE(LoadRcData(dir_.string(), "../engine.txt"));
  EXPECT_FALSE(LoadBitmapResourceBits(dir_.string(), "missing"));
}

TEST_F(ResourceFolder, DamagedBitmapsAreRefused) {
  auto short_file = TinyBitmap();
  short_file.resize(20);
  Write("short.bmp", short_file);
  auto bad_offset = TinyBitmap();
  bad_offset[10] = 200;  // pixels beyond the end
  Write("offset.bmp", bad_offset);
  auto bad_info = TinyBitmap();
  bad_info[14] = 0xFF;  // info header larger than the file
  bad_info[15] = 0xFF;
  Write("info.bmp", bad_info);
  Write("magic.bmp", {'X', 'Y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (const char* name : {"short", "offset", "info", "magic"}) {
    EXPECT_FALSE(LoadBitmapResourceBits(dir_.string(), name)) << name;
  }
}

TEST_F(ResourceFolder, OpenFileHandleDispositions) {
  const std::string path = (dir_ / "f.bin").string();
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(OpenFileHandle(path, kFileRead, kOpenExisting), -1);
  int fd = OpenFileHandle(path, kFileWrite, kCreateNew);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(OpenFileHandle(path, kFileWrite, kCreateNew), -1);
  fd = OpenFileHandle(path, kFileRead | kFileWrite, kOpenAlways);
  ASSERT_GE(fd, 0);
  ::close(fd);
}

}  // namespace
}  // namespace qv
