#include "net/frame_tables.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <string>

#include "net/server_message.h"
#include "net/simple_crypt.h"

namespace qv {
namespace {

std::string HexOf(int size, int start) {
  std::string text;
  char pair[3];
  for (int i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", (start + i) & 0xFF);
    text += pair;
  }
  return text;
}

class FrameTablesIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = ::testing::TempDir() + "frame_tables_" + std::to_string(::getpid()) + ".ini";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    InstallFrameTables(DefaultFrameTables());
  }
  void WriteIni(const std::string& text) {
    std::ofstream out(path_);
    out << text;
  }
  std::string path_;
};

TEST_F(FrameTablesIniTest, KeysOfTheLanSectionReplaceTheirConstantsAlone) {
  std::string order;
  for (int i = 0; i < kFrameBlockCount; ++i) {
    order += (i ? "," : "") + std::to_string(kFrameBlockCount - 1 - i);
  }
  WriteIni("[lan]\nFrameCheck=4660\nFrameKeyA1=" + HexOf(37, 1) + "\nFrameKeyB4=" + HexOf(55, 9) +
           "\nFramePermutation=1, 0\nFrameBlockOrder=" + order + "\n");
  const FrameTables defaults = DefaultFrameTables();
  const FrameTables tables = ReadFrameTables(path_);
  EXPECT_EQ(tables.check, 4660);
  EXPECT_EQ(tables.keyA[0][0], 1);
  EXPECT_EQ(tables.keyA[0][36], 37);
  EXPECT_EQ(tables.keyB[3][54], 9 + 54);
  EXPECT_EQ(tables.keyA[1], defaults.keyA[1]);
  EXPECT_EQ(tables.permutations[5], PermutationOfRank(5));
  EXPECT_EQ(tables.blockOrder[0], kFrameBlockCount - 1);
}

TEST_F(FrameTablesIniTest, ValuesThatDoNotReadKeepTheDefaults) {
  WriteIni("[lan]\nFrameCheck=70000\nFrameKeyA2=" + HexOf(40, 0) + "\nFrameKeyB1=" + HexOf(42, 0) +
           "zz\nFramePermutation=2,5\nFrameBlockOrder=1,2,3\n");
  const FrameTables defaults = DefaultFrameTables();
  const FrameTables tables = ReadFrameTables(path_);
  EXPECT_EQ(tables.check, defaults.check);
  EXPECT_EQ(tables.keyA[1], defaults.keyA[1]) << "one byte short";
  EXPECT_EQ(tables.keyB[0], defaults.keyB[0]) << "not hex";
  EXPECT_EQ(tables.permutationStride, defaults.permutationStride) << "an even stride repeats";
  EXPECT_EQ(tables.blockOrder, defaults.blockOrder);
  EXPECT_EQ(ReadFrameTables(path_ + ".missing").check, defaults.check);
}

TEST_F(FrameTablesIniTest, PeersWithOtherTablesCannotReadEachOther) {
  WriteIni("[lan]\nFrameCheck=1\n");
  CStaticMessage message;
  const char text[] = "e2e4";
  ASSERT_TRUE(message.Init(1, 5, kTargetAll, 0, text, 4, false));
  CSimpleCrypt crypt;
  std::uint8_t frame[64];
  int length = message.Write(frame, sizeof frame, false, crypt);
  InstallFrameTables(ReadFrameTables(path_));
  CStaticMessage read;
  EXPECT_EQ(read.Read(frame, length, false, crypt), kFrameBadCheck);
  length = message.Write(frame, sizeof frame, false, crypt);
  EXPECT_EQ(read.Read(frame, length, false, crypt), 16);
  EXPECT_EQ(read.payloadLength, 4);
}

}  // namespace
}  // namespace qv
