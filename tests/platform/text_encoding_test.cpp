#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// The program's texts and what a file holds of them.
TEST(TextEncodingTest, ProgramTextAndFileText) {
  struct Case {
    const char* what;
    std::string text;    // the program's UTF-8
    std::string stored;  // the file's bytes
  };
  const Case cases[] = {
      {"ASCII stays", "Anna Schmidt", "Anna Schmidt"},
      {"Latin letters become code-page bytes", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m",
       "Zo\xEB \xC5ngstr\xF6m"},
      {"the code page's own characters above 0x7F",
       "\xE2\x82\xAC 5 \xE2\x80\x93 \xC5\xA0"
       "ahovski",
       "\x80 5 \x96 \x8A"
       "ahovski"},
      {"a character the code page lacks keeps the text in UTF-8", "\xC5\x81ukasz Zo\xC3\xAB",
       "\xC5\x81ukasz Zo\xC3\xAB"},
      {"other scripts stay UTF-8", "\xD0\x9C\xD0\xB8\xD1\x85\xD0\xB0\xD0\xB8\xD0\xBB",
       "\xD0\x9C\xD0\xB8\xD1\x85\xD0\xB0\xD0\xB8\xD0\xBB"},
      // Its code-page bytes C3 A9 would read back as the UTF-8 of one "e acute".
      {"code-page bytes that read as UTF-8 are written as UTF-8", "\xC3\x83\xC2\xA9",
       "\xC3\x83\xC2\xA9"},
      {"a chess-font code is kept as it is",
       "\x87"
       "f3",
       "\x87"
       "f3"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToFileText(c.text), c.stored) << c.what;
    if (IsWellFormedUtf8(c.text)) {
      EXPECT_EQ(FromFileText(c.stored), c.text) << c.what;
    }
  }
}

TEST(TextEncodingTest, FilesOfOtherWritersRead) {
  struct Case {
    const char* what;
    std::string stored;
    std::string text;
  };
  const Case cases[] = {
      {"code page 1252", "Jos\xE9 Ra\xFAl Capablanca", "Jos\xC3\xA9 Ra\xC3\xBAl Capablanca"},
      {"the undefined code-page bytes stand for themselves", "a\x81z", "a\xC2\x81z"},
      // What an earlier version wrote: the program's UTF-8 as it stood.
      {"UTF-8", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m"},
      {"UTF-8 cut short by a field", "Zo\xC3\xAB \xC3", "Zo\xC3\xAB "},
      {"a code-page text ending in a letter is no cut UTF-8", "Jos\xE9", "Jos\xC3\xA9"},
      {"an overlong form is no UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"a surrogate is no UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FromFileText(c.stored), c.text) << c.what;
}

// Long plain runs are taken eight bytes at a time: a fault just before,
// inside or after such a run is still found, and a sequence across the
// run's edge still reads.
TEST(TextEncodingTest, WellFormedUtf8AroundLongAsciiRuns) {
  struct Case {
    const char* what;
    std::string text;
    bool wellFormed;
  };
  const Case cases[] = {
      {"only ASCII, longer than a run", "Capablanca, Jose Raul", true},
      {"a letter after a whole run", "Capablan\xC3\xA9", true},
      {"a letter across the run's edge", "Capabla\xC3\xA9nca Jose", true},
      {"a cut sequence after a whole run", "Capablan\xC3", false},
      {"a stray byte inside the first eight", "Capa\xFFlanca Jose", false},
      {"a stray byte as the ninth", "Capablan\x80 Jose", false},
      {"a stray byte as the last of sixteen", "Capablanca Jose\x80", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsWellFormedUtf8(c.text), c.wellFormed) << c.what;
}

// Every code-page byte reads and writes back as it was, so a file written by
// the code page keeps its bytes when the program saves it again.
TEST(TextEncodingTest, EveryCodePageByteKeepsItsValue) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const std::string stored = std::string("x") + static_cast<char>(byte) + "y";
    const std::string text = FromFileText(stored);
    EXPECT_TRUE(IsWellFormedUtf8(text)) << byte;
    EXPECT_EQ(ToFileText(text), stored) << byte;
    EXPECT_EQ(Cp1252ByteOf(CharacterAt(text, 1).code), byte) << byte;
  }
}

TEST(TextEncodingTest, FieldsKeepWholeCharacters) {
  const std::string zoe = "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m";  // 12 characters, 15 bytes
  const std::string lukasz = "\xC5\x81ukasz";                   // stored as UTF-8
  struct Case {
    const char* what;
    std::string text;
    std::size_t room;
    std::string kept;
  };
  const Case cases[] = {
      {"the code page holds all 12 characters in 12 bytes", zoe, 12, zoe},
      {"cut between characters", zoe, 5, "Zo\xC3\xAB \xC3\x85"},
      {"a UTF-8 text is cut between its characters", lukasz, 2, "\xC5\x81"},
      {"a character that does not fit whole is left out", lukasz, 1, ""},
      {"a text that fits stays", "abc", 31, "abc"},
  };
  for (const Case& c : cases) {
    const std::string kept = FitFileText(c.text, c.room);
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_LE(ToFileText(kept).size(), c.room) << c.what;
    EXPECT_EQ(FromFileText(ToFileText(kept)), kept) << c.what;
  }
  EXPECT_EQ(Utf8Prefix(zoe, 3), "Zo");
  EXPECT_EQ(Utf8Prefix(zoe, 4), "Zo\xC3\xAB");
  EXPECT_EQ(Utf8Prefix("\x87"
                       "f3",
                       2),
            "\x87"
            "f");
}

TEST(TextEncodingTest, ShowableTextKeepsCharactersAndCodeValues) {
  EXPECT_EQ(ShowableUtf8("Zo\xC3\xAB"), "Zo\xC3\xAB");
  // A figurine code of a move text: its value as a character, not a broken sequence.
  EXPECT_EQ(ShowableUtf8("\x87"
                         "f3"),
            "\xC2\x87"
            "f3");
  EXPECT_TRUE(IsWellFormedUtf8(ShowableUtf8("Zo\xC3\xAB\x87\xFF")));
}

}  // namespace
}  // namespace qv
