/*
 * Runs path conversion, case-blind lookup, whole-file reads and writes and the registry store
 * against real folders. Each test that touches the disk makes its own TempFolder and builds its
 * paths with File, so no test depends on files left by another. Expected paths come from the same
 * folder object as the inputs, which keeps the comparisons free of its actual location. The
 * registry tests check both directions: values written by one store and read by a second, and
 * hand-written text read by a store.
 */
#include "platform/native_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/registry_store.h"
#include "temp_folder.h"

namespace qv {
namespace {

using testing::TempFolder;

// A join gives one separator whether the base ends in one or the tail begins with one. An empty
// base adds none, so the result stays relative.
TEST(NativePath, ConvertsAndJoins) {
  EXPECT_EQ(NativePath("Data\\Users\\x.usr"), "Data/Users/x.usr");
  EXPECT_EQ(JoinPath("/p", "Data\\Skin"), "/p/Data/Skin");
  EXPECT_EQ(JoinPath("/p/", "\\Data"), "/p/Data");
  EXPECT_EQ(JoinPath("", "a\\b"), "a/b");
}

TEST(NativePath, ResolvesEachComponentWithoutCase) {
  TempFolder dir;
  ::mkdir(dir.File("Data").c_str(), 0755);
  ::mkdir(dir.File("Data/Opening Books").c_str(), 0755);
  // The temporary stream closes at the end of the statement, so the file exists before the lookups
  // start.
  std::ofstream(dir.File("Data/Opening Books/Mentor.obk")) << "x";
  EXPECT_EQ(ResolveDataPath(dir.File(""), "DATA\\opening books\\MENTOR.OBK"),
            dir.File("Data/Opening Books/Mentor.obk"));
  // Past the first missing component the rest is kept as given.
  EXPECT_EQ(ResolveDataPath(dir.File(""), "data\\New Folder\\File.txt"),
            dir.File("Data/New Folder/File.txt"));
  EXPECT_EQ(ResolvePathCase(dir.File("data/opening books")), dir.File("Data/Opening Books"));
}

// Dots are refused only when they are the whole component: "x..y" is a plain name, ".." is not.
TEST(NativePath, PlainComponentsOnly) {
  for (const char* good : {"Anna", "no user", "a.b", "x..y"}) {
    EXPECT_TRUE(IsPlainPathComponent(good)) << good;
  }
  // The length 3 matters: without it the string would stop at the zero byte and become "a", which
  // is a good name.
  for (const std::string& bad :
       std::vector<std::string>{"", ".", "..", "a/b", "a\\b", "/abs", std::string("a\0b", 3)}) {
    EXPECT_FALSE(IsPlainPathComponent(bad)) << bad;
  }
}

TEST(NativePath, AtomicWriteKeepsTheOldFileOnFailure) {
  TempFolder dir;
  std::string file = dir.File("f.bin");
  // Seven bytes: three, the zero byte, three. A write or read that stopped at the zero would
  // return only "one".
  ASSERT_TRUE(WriteFileAtomic(file, std::string("one\0two", 7)));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(file, bytes));
  EXPECT_EQ(bytes, std::string("one\0two", 7));
  // The parent folder is missing, and the write does not create it.
  EXPECT_FALSE(WriteFileAtomic(dir.File("missing/f.bin"), "x"));
  // A target that is a folder cannot be replaced; the folder stays.
  ::mkdir(dir.File("folder").c_str(), 0755);
  // Nor is a folder read as an empty file.
  bytes = "kept";
  EXPECT_FALSE(ReadWholeFile(dir.File("folder"), bytes));
  EXPECT_EQ(bytes, "kept");
  EXPECT_FALSE(WriteFileAtomic(dir.File("folder"), "x"));
  struct stat st;
  // Asserted, because st holds nothing meaningful unless stat succeeded.
  ASSERT_EQ(::stat(dir.File("folder").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(RegistryStore, KeepsStringsAndNumbers) {
  TempFolder dir;
  // The cfg folder does not exist yet, so the first successful write has to create it.
  RegistryStore store(dir.File("cfg/registry.ini"));
  const char* key = "Software\\Quorvane\\Tidewater";
  EXPECT_FALSE(store.ReadString(key, "Directory").has_value());
  ASSERT_TRUE(store.WriteString(key, "Directory", "/opt/qv"));
  ASSERT_TRUE(store.WriteDword(key, "Version", 0x90000u));
  // A second store on the same file, opened while the first is still alive, so each write must
  // have reached the disk by the time it returned.
  RegistryStore again(dir.File("cfg/registry.ini"));
  EXPECT_EQ(again.ReadString("software\\quorvane\\tidewater", "directory"), "/opt/qv");
  EXPECT_EQ(again.ReadDword(key, "Version"), 0x90000u);
  EXPECT_FALSE(again.ReadDword(key, "Directory").has_value());
  EXPECT_FALSE(again.WriteString(key, "Bad", "two\nlines"));
  ASSERT_TRUE(again.DeleteValue(key, "Directory"));
  EXPECT_FALSE(again.ReadString(key, "Directory").has_value());
  // An absent value and an empty one are different answers: nullopt here, "" once the empty string
  // has been written.
  EXPECT_EQ(again.ReadString(key, "Empty"), std::nullopt);
  ASSERT_TRUE(again.WriteString(key, "Empty", ""));
  EXPECT_EQ(again.ReadString(key, "Empty"), "");
}

// Digits may be in either case and leading zeros are fine, but the prefix must be lower-case
// "dword:" with a digit right after it. Signs, blanks, "0x" and a ninth digit make the whole value
// no number, rather than being skipped or cut off.
TEST(RegistryStore, ANumberIsDwordAndOneToEightHexDigits) {
  TempFolder dir;
  const std::string file = dir.File("registry.ini");
  std::ofstream(file) << "[Numbers]\n"
                         "max=dword:ffffffff\n"
                         "upper=dword:00A0bC01\n"
                         "short=dword:7\n"
                         "empty=dword:\n"
                         "nine=dword:123456789\n"
                         "minus=dword:-1\n"
                         "plus=dword:+1\n"
                         "blank=dword: 1\n"
                         "hexmark=dword:0x1\n"
                         "letter=dword:12g4\n"
                         "prefix=DWORD:10\n"
                         "text=10\n";
  const RegistryStore store(file);
  const struct {
    const char* name;
    std::optional<std::uint32_t> value;
  } kCases[] = {
      {"max", 0xffffffffu},     {"upper", 0x00a0bc01u},   {"short", 7u},
      {"empty", std::nullopt},  {"nine", std::nullopt},   {"minus", std::nullopt},
      {"plus", std::nullopt},   {"blank", std::nullopt},  {"hexmark", std::nullopt},
      {"letter", std::nullopt}, {"prefix", std::nullopt}, {"text", std::nullopt},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(store.ReadDword("Numbers", c.name), c.value) << c.name;
}

}  // namespace
}  // namespace qv
