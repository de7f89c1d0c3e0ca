/*
 * Reads and edits INI files on disk and compares results down to the exact bytes. WriteText lays
 * down a known file, the profile functions act on it, and ReadText shows what a write left behind.
 * Section and key names match without case throughout, and an edit is expected to leave the lines
 * it does not concern untouched. The last test makes its edits on a ProfileDocument in memory,
 * where nothing reaches the file until Save.
 */
#include "platform/profile_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/native_path.h"
#include "temp_folder.h"

namespace qv {
namespace {

using testing::TempFolder;

// The temporary stream is closed when the statement ends, so the next call sees the whole text.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The result of the read is ignored: a failed read leaves text empty, which then shows up as a
// mismatch in the caller.
std::string ReadText(const std::string& path) {
  std::string text;
  ReadWholeFile(path, text);
  return text;
}

// One file exercises the reading rules; each row is one call and its answer.
TEST(ProfileIni, ReadsWithTheWindowsRules) {
  TempFolder dir;
  std::string file = dir.File("rules.ini");
  WriteText(file,
            "top=before any section\r\n"
            "[Settings]\r\n"
            "  Name  =  padded value  \r\n"
            "quoted=\"in quotes\"\r\n"
            "single='single'\r\n"
            "mixed=\"not closed'\r\n"
            "lonequote=\"\r\n"
            "empty=\r\n"
            "bare line\r\n"
            "; comment=hidden\r\n"
            "dup=first\r\n"
            "DUP=second\r\n"
            "Number= -42xyz\r\n"
            "plus=+7\r\n"
            "letters=abc\r\n"
            "big=4294967295\r\n"
            "[ spaced section ]\r\n"
            "k=v\r\n"
            "[settings]\r\n"
            "later=in the second copy\r\n"
            "[unclosed\r\n"
            "x=1\n");
  struct Row {
    const char* section;
    const char* key;
    const char* def;
    std::size_t max;
    const char* expected;
  };
  // Quotes are removed only as a matching pair, so a lone or mismatched one stays in the value. A
  // key with nothing after "=" gives "", but a line without "=" gives the default. The limit
  // applies to the cleaned value: "padded value" cut to 6 is "padded", and a limit of 0 leaves
  // nothing.
  const Row rows[] = {
      {"settings", "name", "d", kProfileUnlimited, "padded value"},
      {"SETTINGS", "NAME", "d", 6, "padded"},
      {"settings", "quoted", "d", kProfileUnlimited, "in quotes"},
      {"settings", "single", "d", kProfileUnlimited, "single"},
      {"settings", "mixed", "d", kProfileUnlimited, "\"not closed'"},
      {"settings", "lonequote", "d", kProfileUnlimited, "\""},
      {"settings", "empty", "d", kProfileUnlimited, ""},
      {"settings", "bare line", "d", kProfileUnlimited, "d"},
      {"settings", "; comment", "d", kProfileUnlimited, "d"},
      {"settings", "dup", "d", kProfileUnlimited, "first"},
      {"settings", "later", "d", kProfileUnlimited, "d"},  // only the first section counts
      {"settings", "missing", "trailing blanks   ", kProfileUnlimited, "trailing blanks"},
      {"nosection", "name", "def", kProfileUnlimited, "def"},
      {"spaced section", "K", "d", kProfileUnlimited, "v"},
      {"", "top", "d", kProfileUnlimited, "d"},
      {"settings", "name", "d", 0, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(GetProfileString(file, row.section, row.key, row.def, row.max), row.expected)
        << row.section << "/" << row.key;
  }
  EXPECT_EQ(GetProfileString(dir.File("absent.ini"), "a", "b", "default"), "default");

  struct IntRow {
    const char* key;
    int def;
    int expected;
  };
  // Reading stops at the first character that is no digit, so -42xyz gives -42 and abc gives 0. An
  // empty value gives the default instead of 0. 4294967295 is one less than 2 to the 32nd and
  // wraps to -1.
  const IntRow ints[] = {{"number", 5, -42}, {"plus", 5, 7}, {"letters", 5, 0},  {"empty", 5, 5},
                         {"missing", 5, 5},  {"big", 5, -1}, {"bare line", 9, 9}};
  for (const IntRow& row : ints) {
    EXPECT_EQ(GetProfileInt(file, "settings", row.key, row.def), row.expected) << row.key;
  }

  // Section names keep their spelling and file order but lose outer blanks. The second copy of a
  // section is listed again, though lookups never reach it, and the unclosed bracket starts no
  // section.
  EXPECT_EQ(ProfileSectionNames(file),
            (std::vector<std::string>{"Settings", "spaced section", "settings"}));
  // Names come from the first matching section only. The line without "=" is listed although it
  // has no value to read, both spellings of dup appear, and the comment line is left out.
  EXPECT_EQ(
      ProfileKeyNames(file, "settings"),
      (std::vector<std::string>{"Name", "quoted", "single", "mixed", "lonequote", "empty",
                                "bare line", "dup", "DUP", "Number", "plus", "letters", "big"}));
}

TEST(ProfileIni, WritesKeepTheRestOfTheFile) {
  TempFolder dir;
  std::string file = dir.File("keep.ini");
  const std::string original =
      "; header comment\r\n"
      "[One]\r\n"
      "Alpha = 1\r\n"
      "beta=2\r\n"
      "\r\n"
      "[Two]\r\n"
      "gamma=3\r\n";
  WriteText(file, original);

  // Replacing keeps the key's spelling and position, the other lines and CR LF.
  ASSERT_TRUE(WriteProfileString(file, "one", "ALPHA", "10"));
  // The blanks around "=" are not kept: "Alpha = 1" becomes "Alpha=10".
  EXPECT_EQ(ReadText(file),
            "; header comment\r\n[One]\r\nAlpha=10\r\nbeta=2\r\n\r\n[Two]\r\ngamma=3\r\n");

  // A new key goes after the section's last key, before its blank separator.
  ASSERT_TRUE(WriteProfileInt(file, "One", "delta", -4));
  EXPECT_EQ(ReadText(file),
            "; header comment\r\n[One]\r\nAlpha=10\r\nbeta=2\r\ndelta=-4\r\n\r\n[Two]\r\n"
            "gamma=3\r\n");

  // A new section goes at the end after a blank line.
  ASSERT_TRUE(WriteProfileString(file, "Three", "k", "\"quoted\""));
  // The quotes are stored as given and removed on reading, so the file and the returned value
  // differ.
  EXPECT_EQ(GetProfileString(file, "three", "K", ""), "quoted");
  EXPECT_NE(ReadText(file).find("gamma=3\r\n\r\n[Three]\r\nk=\"quoted\"\r\n"), std::string::npos);

  ASSERT_TRUE(DeleteProfileKey(file, "ONE", "beta"));
  EXPECT_EQ(GetProfileString(file, "One", "beta", "gone"), "gone");
  ASSERT_TRUE(DeleteProfileSection(file, "two"));
  EXPECT_EQ(ProfileSectionNames(file), (std::vector<std::string>{"One", "Three"}));
  // The header stands before the first section and belongs to none, so deleting a section leaves
  // it alone.
  EXPECT_NE(ReadText(file).find("; header comment\r\n"), std::string::npos);

  // Deleting what is not there changes nothing and succeeds.
  std::string before = ReadText(file);
  EXPECT_TRUE(DeleteProfileKey(file, "nothere", "x"));
  EXPECT_TRUE(DeleteProfileKey(dir.File("absent.ini"), "a", "b"));
  EXPECT_EQ(ReadText(file), before);
  // Deleting from an absent file must not create it.
  EXPECT_FALSE(::access(dir.File("absent.ini").c_str(), F_OK) == 0);
}

// Values are the file's 8-bit text and the program's UTF-8 outside: the code
// page where it has the letters, UTF-8 where it has not, and lines of other
// keys keep their bytes.
TEST(ProfileIni, ValuesAreCodePageTextInTheFile) {
  TempFolder dir;
  const std::string ini = dir.File("qv.ini");
  const std::string zoe = "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m";
  const std::string lukasz = "\xC5\x81ukasz";
  // The file starts with both encodings: Old holds its letter as two UTF-8 bytes, Other as the
  // single byte E9. Neither line may change when other keys are written.
  WriteText(ini, "[settings]\r\nOld=Zo\xC3\xAB\r\nOther=Jos\xE9\r\n");
  ASSERT_TRUE(WriteProfileString(ini, "settings", "LastUser", zoe));
  ASSERT_TRUE(WriteProfileString(ini, "users", "second", lukasz));
  // The encoding is chosen per value. The letters of the first name fit the code page, so C3 AB is
  // stored as EB; the first letter of the second name does not, so that value stays UTF-8.
  EXPECT_EQ(ReadText(ini),
            "[settings]\r\nOld=Zo\xC3\xAB\r\nOther=Jos\xE9\r\nLastUser=Zo\xEB \xC5ngstr\xF6m\r\n"
            "\r\n[users]\r\nsecond=\xC5\x81ukasz\r\n");
  struct Row {
    const char* section;
    const char* key;
    std::size_t maxChars;
    std::string expected;
  };
  // The limit counts characters as stored in the file, not bytes of the returned text: three
  // stored bytes come back as four. A letter stored as two bytes is dropped whole when only one
  // fits.
  const Row rows[] = {
      {"settings", "LastUser", 31, zoe},
      {"settings", "LastUser", 3, "Zo\xC3\xAB"},  // three characters of the file
      {"users", "second", 31, lukasz},
      {"users", "second", 1, ""},                // no room for the whole first character
      {"settings", "Old", 31, "Zo\xC3\xAB"},     // written in UTF-8 by an earlier version
      {"settings", "Other", 31, "Jos\xC3\xA9"},  // another program's code-page text
  };
  for (const Row& row : rows)
    EXPECT_EQ(GetProfileString(ini, row.section, row.key, "", row.maxChars), row.expected)
        << row.key << " " << row.maxChars;
  // A default is cut the same way.
  EXPECT_EQ(GetProfileString(ini, "settings", "missing", zoe, 4), "Zo\xC3\xAB ");
}

TEST(ProfileIni, NewFilesGetCrLfAndLfFilesStayLf) {
  TempFolder dir;
  std::string fresh = dir.File("fresh.ini");
  ASSERT_TRUE(WriteProfileString(fresh, "settings", "LastUser", "Anna"));
  // The first section of a new file gets no blank line before it.
  EXPECT_EQ(ReadText(fresh), "[settings]\r\nLastUser=Anna\r\n");

  std::string unix = dir.File("unix.ini");
  WriteText(unix, "[a]\nx=1");  // no line end after the last line
  ASSERT_TRUE(WriteProfileString(unix, "a", "y", "2"));
  // The missing line end is supplied first; otherwise the new key would run on as "x=1y=2".
  EXPECT_EQ(ReadText(unix), "[a]\nx=1\ny=2\n");
  ASSERT_TRUE(WriteProfileString(unix, "A", "X", "3"));
  EXPECT_EQ(ReadText(unix), "[a]\nx=3\ny=2\n");
}

TEST(ProfileIni, RefusesWritesThatWouldLoseTheFile) {
  TempFolder dir;
  std::string file = dir.File("guard.ini");
  WriteText(file, "[a]\r\nx=1\r\n");
  // A line break in the value would turn its second half into a separate line of the file.
  EXPECT_FALSE(WriteProfileString(file, "a", "x", "two\nlines"));
  EXPECT_FALSE(WriteProfileString(file, "", "x", "1"));
  // A key made only of blanks counts as empty, as blanks around names are not significant.
  EXPECT_FALSE(WriteProfileString(file, "a", "  ", "1"));
  EXPECT_EQ(ReadText(file), "[a]\r\nx=1\r\n");
  // A folder that cannot be written: the write fails and nothing appears.
  std::string missing = dir.File("no/such/folder.ini");
  // The missing folders are not created on the way.
  EXPECT_FALSE(WriteProfileString(missing, "a", "b", "c"));
}

TEST(ProfileIni, FileNamesMatchWithoutCase) {
  TempFolder dir;
  ::mkdir(dir.File("Data").c_str(), 0755);
  WriteText(dir.File("Data/QVDEFAULT.INI"), "[Settings]\r\nskin=Blue.ini\r\n");
  EXPECT_EQ(GetProfileString(dir.File("data/qvdefault.ini"), "settings", "skin", ""), "Blue.ini");
  // Backslashes and another spelling still lead to the existing file, so the write changes it
  // instead of adding a second one beside it.
  ASSERT_TRUE(WriteProfileString(dir.File("DATA\\QvDefault.ini"), "settings", "skin", "Red.ini"));
  EXPECT_EQ(ReadText(dir.File("Data/QVDEFAULT.INI")), "[Settings]\r\nskin=Red.ini\r\n");
  // No lower-case folder was made by the lookups; this can be told only on a file system that
  // respects case.
  EXPECT_NE(::access(dir.File("data").c_str(), F_OK), 0);
}

TEST(ProfileIni, DocumentBatchesEditsIntoOneSave) {
  TempFolder dir;
  std::string file = dir.File("batch.ini");
  ProfileDocument doc;
  // Load reports the missing file, yet the document stays usable as an empty one.
  EXPECT_FALSE(doc.Load(file));
  for (int i = 0; i < 50; ++i)
    doc.WriteInt("room" + std::to_string(i % 5), "k" + std::to_string(i), i);
  // Answered from memory, before anything is saved. Key 13 is in room3 because 13 % 5 is 3.
  EXPECT_EQ(doc.GetInt("ROOM3", "K13", -1), 13);
  ASSERT_TRUE(doc.Save(file));
  EXPECT_EQ(GetProfileInt(file, "room4", "k49", -1), 49);
  // Fifty keys over five rooms make ten in each, so fewer here would mean that edits were lost.
  EXPECT_EQ(ProfileKeyNames(file, "room0").size(), 10u);
}

}  // namespace
}  // namespace qv
