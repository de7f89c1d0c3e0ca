/*
 * Pins down how ini documents are split, read, changed and unscrambled, and how the file layer
 * beneath them resolves names and reads bytes. Each test writes a small file into the scratch
 * folder, loads it and asks for values. Plain and scrambled files go through the same lookups and
 * must answer alike. Changes are made to the loaded document only, so the file on disk is compared
 * afterwards.
 */
#include "gui/data/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/data/file_loading.h"
#include "gui_temp_folder.h"
#include "platform/native_path.h"

namespace qv {
namespace {

class IniFileTest : public TempFolderTest {
 protected:
  // The limit of 60000 leaves room for the longest value used here, because a value that does not
  // fit is reported as missing.
  std::string Value(CIniFile& ini, const char* section, const char* key) {
    std::string out;
    EXPECT_TRUE(ini.GetString(section, key, "<none>", out, 60000)) << section << "/" << key;
    return out;
  }
  bool Has(CIniFile& ini, const char* section, const char* key) {
    std::string out;
    return ini.GetString(section, key, "", out, 60000);
  }
};

TEST_F(IniFileTest, LinesAreSplitAsWrittenWithoutTrimming) {
  Write("a.ini",
        "orphan=1\r\n"
        "[Main] x\r\n"
        "key = value\r\n"
        "a=b=c\n"
        "a=b;c=d\n"
        "pipe=one|two\n"
        "=nokey\n"
        "[a]b]\n"
        "k=v\n"
        "[broken\n"
        "k2=v2\n"
        "Empty=\n");
  CIniFile ini(Path("a.ini").c_str(), false);
  // The blanks around "=" belong to the key and the value, so the key is found only with its
  // trailing space.
  EXPECT_EQ(Value(ini, "Main", "key "), " value");
  // A line splits at its last "=", so "a=b=c" gives the key "a=b". In "a=b;c=d" the comment is cut
  // off first, which leaves the key "a" with the value "b".
  EXPECT_EQ(Value(ini, "Main", "a=b"), "c");
  EXPECT_EQ(Value(ini, "Main", "a"), "b");
  EXPECT_EQ(Value(ini, "Main", "pipe"), "one\ntwo");
  EXPECT_FALSE(Has(ini, "Main", "key"));
  EXPECT_FALSE(Has(ini, "Main", "orphan"));
  EXPECT_FALSE(Has(ini, "main", "a"));  // case-sensitive
  // A header runs to the last "]" on its line, so "[a]b]" names the section "a]b".
  EXPECT_EQ(Value(ini, "a]b", "k"), "v");
  // "[broken" is no header: the keys after it stay in "a]b".
  EXPECT_EQ(Value(ini, "a]b", "k2"), "v2");
  EXPECT_EQ(Value(ini, "a]b", "Empty"), "");
  EXPECT_FALSE(Has(ini, "", "nokey"));
}

TEST_F(IniFileTest, LeadingCommentsHideKeysBeforeTheFirstSection) {
  Write("c.ini", "; header comment\nstray=1\n[S]\n; inside\nk=v ; note\n");
  CIniFile ini(Path("c.ini").c_str(), false);
  EXPECT_FALSE(Has(ini, "S", "stray"));
  // The comment is removed from the semicolon on, but the space before it stays in the value.
  EXPECT_EQ(Value(ini, "S", "k"), "v ");
  EXPECT_STREQ(ini.PeekString("S", "k", "d"), "v ");
}

TEST_F(IniFileTest, LongLinesReadWhole) {
  std::string value(5000, 'x');
  Write("long.ini", "[S]\nbig=" + value + "\nafter=1\n");
  CIniFile ini(Path("long.ini").c_str(), false);
  EXPECT_EQ(Value(ini, "S", "big"), value);
  EXPECT_EQ(ini.GetInt("S", "after", 0), 1);  // nothing after a long line is lost
}

TEST_F(IniFileTest, LoadFailuresLeaveAnEmptyDocument) {
  CIniFile empty;
  EXPECT_FALSE(empty.Load(""));
  EXPECT_FALSE(empty.Load(nullptr));
  // A document that failed to load still answers lookups, with the default.
  EXPECT_STREQ(empty.PeekString("STRINGS", "12", "dflt"), "dflt");
  EXPECT_FALSE(empty.Load(Path("missing.ini").c_str()));
  // A folder opens but does not read: unreadable, not an empty success.
  MakeFolder("dir.ini");
  EXPECT_FALSE(empty.Load(Path("dir.ini").c_str()));

  Write("plain.ini", "[S]\nk=v\n");
  CIniFile scrambledOption(Path("plain.ini").c_str(), true);
  // Reading a plain file as scrambled finds none of its keys, so the default comes back.
  EXPECT_STREQ(scrambledOption.PeekString("S", "k", "d"), "d");
  CIniFile plain;
  EXPECT_TRUE(plain.Load(Path("plain.ini").c_str()));
  EXPECT_EQ(plain.GetInt("S", "missing", 42), 42);

  // The marker byte of a scrambled file with nothing after it is not a valid document.
  Write("short.ini", std::string(1, '\xAE'));
  CIniFile shortFile;
  EXPECT_FALSE(shortFile.Load(Path("short.ini").c_str()));
}

TEST_F(IniFileTest, NamesResolveThroughTheFileLayer) {
  MakeFolder("Sub");
  Write("Sub/Menu.ini", "[S]\nk=v\n");
  CIniFile ini;
  EXPECT_TRUE(ini.Load((root_ + "\\sub\\MENU.INI").c_str()));
  EXPECT_EQ(Value(ini, "S", "k"), "v");
  EXPECT_EQ(ini.Path(), root_ + "\\sub\\MENU.INI");  // the name is kept as given
}

TEST_F(IniFileTest, TypedReadsAndWrites) {
  Write("t.ini",
        "[S]\nint=  -42xyz\nf=2.5e1\n"
        "y1=yes\ny2=YES\nn1=1\nn2=true\n"
        "len31=1234567890123456789012345678901\n"
        "len32=12345678901234567890123456789012\n");
  CIniFile ini(Path("t.ini").c_str(), false);
  // Leading blanks are skipped and reading stops at the first character that is no digit, so "
  // -42xyz" gives -42.
  EXPECT_EQ(ini.GetInt("S", "int", 7), -42);
  EXPECT_FLOAT_EQ(ini.GetFloat("S", "f", 1.0f), 25.0f);
  EXPECT_FLOAT_EQ(ini.GetFloat("S", "none", 1.5f), 1.5f);
  EXPECT_TRUE(ini.GetBool("S", "y1", false));
  EXPECT_TRUE(ini.GetBool("S", "y2", false));
  // Only "yes", in any case, counts as true. A key that is present with another text gives false
  // and does not fall back to the default, which is true here.
  EXPECT_FALSE(ini.GetBool("S", "n1", true));
  EXPECT_FALSE(ini.GetBool("S", "n2", true));
  EXPECT_TRUE(ini.GetBool("S", "none", true));
  EXPECT_EQ(ini.GetInt("S", "len31", 0), 2147483647);  // saturates, never overflows
  EXPECT_EQ(ini.GetInt("S", "len32", 5), 5);           // 32 characters count as missing

  EXPECT_TRUE(ini.SetInt("New", "i", -3));
  EXPECT_TRUE(ini.SetFloat("New", "f", 0.5f));
  EXPECT_TRUE(ini.SetBool("New", "b", true));
  EXPECT_STREQ(ini.PeekString("New", "i", ""), "-3");
  // Floats are stored with six decimals, and a true value as "Yes".
  EXPECT_STREQ(ini.PeekString("New", "f", ""), "0.500000");
  EXPECT_STREQ(ini.PeekString("New", "b", ""), "Yes");
}

TEST_F(IniFileTest, ChangesAndDeletionsStayInMemory) {
  Write("m.ini", "[S]\nk=v\nj=w\n[T]\nx=1\n");
  CIniFile ini(Path("m.ini").c_str(), false);
  const char* before = ini.PeekString("S", "k", nullptr);
  EXPECT_FALSE(ini.SetString("S", nullptr, "v"));
  EXPECT_TRUE(ini.SetString("S", "k", "new"));
  // Values set in memory are not parsed, so separators are kept as they are in both key and value.
  EXPECT_TRUE(ini.SetString("U", "a;b", "c=d"));
  // A hundred additions make the document grow, after which the older entries must still be found.
  for (int i = 0; i < 100; ++i)
    ini.SetInt("V", std::to_string(i).c_str(), i);
  EXPECT_STREQ(ini.PeekString("U", "a;b", ""), "c=d");
  EXPECT_STREQ(ini.PeekString("S", "j", ""), "w");
  EXPECT_NE(before, nullptr);
  EXPECT_STREQ(ini.PeekString("S", "k", ""), "new");

  EXPECT_TRUE(ini.DeleteKey("S", "k"));
  EXPECT_FALSE(ini.DeleteKey("S", "k"));
  EXPECT_STREQ(ini.PeekString("S", "k", "gone"), "gone");
  EXPECT_TRUE(ini.DeleteSection("T"));
  EXPECT_FALSE(ini.DeleteSection("T"));
  EXPECT_EQ(ini.GetInt("T", "x", -1), -1);
  EXPECT_EQ(ini.GetInt("V", "99", -1), 99);
  // Nothing is written back.
  std::string text;
  // Read again from disk after all the changes and deletions above.
  ReadWholeFile(Path("m.ini"), text);
  EXPECT_EQ(text, "[S]\nk=v\nj=w\n[T]\nx=1\n");
}

TEST_F(IniFileTest, ScrambledFilesRoundTrip) {
  std::string text = "; made by the menu tool\r\n[STRINGS]\r\n12=Play|Chess ; c\r\n";
  std::string line(3000, 'q');
  text += "long=" + line + "\r\n";
  // The seeds cover both ends of the byte range and one value between them.
  for (std::uint8_t seed : {0x00, 0x5A, 0xFF}) {
    std::string file = CCfgCrypt::ScrambleFile(text, seed);
    EXPECT_EQ(static_cast<unsigned char>(file[0]), 0xAE);
    EXPECT_EQ(file.find("STRINGS"), std::string::npos);
    Write("s.ini", file);
    CIniFile ini;  // the marker alone switches scrambling on
    ASSERT_TRUE(ini.Load(Path("s.ini").c_str()));
    EXPECT_TRUE(ini.Scrambled());
    EXPECT_EQ(Value(ini, "STRINGS", "12"), "Play\nChess ");
    EXPECT_EQ(Value(ini, "STRINGS", "long"), line);
    // Peek hands out the stored form, which never holds a zero byte.
    std::string stored = ini.PeekString("STRINGS", "12", "");
    // The stored form is as long as the plain one: "Play", a line break and "Chess " make 4 + 1 +
    // 6 = 11 characters.
    EXPECT_EQ(stored.size(), 11u);
    EXPECT_NE(stored, "Play\nChess ");
    EXPECT_EQ(CCfgCrypt::FromMemory(stored), "Play\nChess ");
    // Changes in a scrambled document read back through the same forms.
    EXPECT_TRUE(ini.SetString("New", "k", "value"));
    EXPECT_EQ(Value(ini, "New", "k"), "value");
    // The value must be shorter than the limit, so 11 characters do not fit a limit of 11.
    EXPECT_FALSE(ini.GetString("STRINGS", "12", "d", stored, 11));  // too long for 11
  }
}

TEST_F(IniFileTest, AZeroByteEndsItsLineInPlainAndScrambledFilesAlike) {
  // The length is given explicitly because the text contains zero bytes, at which a plain C string
  // would end.
  const std::string text("[S]\nk=a\0b\n[T\0U]\nx=1\nname\0=2\n", 28);
  Write("plain.ini", text);
  Write("scrambled.ini", CCfgCrypt::ScrambleFile(text, 0x33));
  for (const char* file : {"plain.ini", "scrambled.ini"}) {
    CIniFile ini(Path(file).c_str(), false);
    EXPECT_EQ(Value(ini, "S", "k"), "a") << file;
    // "[T" is no header: its keys stay in S; "name" has no '=' left.
    EXPECT_EQ(Value(ini, "S", "x"), "1") << file;
    EXPECT_FALSE(Has(ini, "S", "name")) << file;
  }
}

TEST_F(IniFileTest, InMemoryFormIsAZeroFreeBijection) {
  // Holds every byte value except zero. The next step triples the 255 characters to 765, so the
  // position key wraps more than once.
  std::string all;
  for (int i = 1; i < 256; ++i)
    all += static_cast<char>(i);
  all += all + all;  // positions past 256 wrap the position key
  std::string stored = CCfgCrypt::ToMemory(all);
  EXPECT_EQ(stored.find('\0'), std::string::npos);
  EXPECT_EQ(CCfgCrypt::FromMemory(stored), all);
}

TEST_F(IniFileTest, FileLayerResolvesAndReads) {
  std::string a, b;
  // Both kinds of slash separate folders, so the two spellings must resolve to the same path.
  ASSERT_TRUE(VfsResolvePath("dir/sub\\file.txt", a));
  ASSERT_TRUE(VfsResolvePath("dir\\sub/file.txt", b));
  EXPECT_EQ(a, b);
  EXPECT_FALSE(VfsResolvePath(std::string(255, 'n'), a));
  EXPECT_FALSE(VfsResolvePath("", a));

  Write("data.bin", "0123456789");
  Write("empty.bin", "");
  std::vector<std::uint8_t> out;
  // From offset 4 only 6 of the 10 bytes remain, so the request for 100 is cut short. An offset at
  // the very end or below zero is an error, not an empty read.
  EXPECT_EQ(VfsReadFile(Path("data.bin"), 4, 100, out), 6);
  EXPECT_EQ(std::string(out.begin(), out.end()), "456789");
  EXPECT_EQ(VfsReadFile(Path("data.bin"), 10, 0, out), -1);
  EXPECT_EQ(VfsReadFile(Path("data.bin"), -1, 0, out), -1);
  EXPECT_EQ(VfsReadFile(Path("data.bin"), 2, 3, out), 3);
  // An empty file gives no value, just like a missing one.
  EXPECT_FALSE(VfsLoadFile(Path("empty.bin")).has_value());
  EXPECT_FALSE(VfsLoadFile(Path("none.bin")).has_value());
  EXPECT_EQ(VfsLoadFile(Path("DATA.BIN"))->size(), 10u);
  // A folder opens like a file but is none: nothing reads, nothing is sized
  // by the end offset its file system reports.
  EXPECT_EQ(VfsReadFile(root_, 0, 0, out), -1);
  EXPECT_FALSE(VfsLoadFile(root_).has_value());
}

}  // namespace
}  // namespace qv
