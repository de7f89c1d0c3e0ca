/*
 * Tests the game header: how its setters limit and clean text, and how it is turned into a fixed
 * 788-byte image and read back. A tag is held to one character less than its image field, which
 * leaves room for a closing zero; the banner may fill its 32 bytes. FullHeader supplies the sample
 * that the image tests write, read and compare, while FieldAt looks at the raw bytes without going
 * through the reader. Remarks and start comments are not part of the image, so they must be
 * dropped before a header is compared with one read back.
 */
#include "chess/game_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qv {
namespace {

// Reads a text field of the header image straight from the bytes: up to the
// first zero inside the field.
std::string FieldAt(const std::array<std::uint8_t, kGameHeaderImageSize>& image, std::size_t offset,
                    std::size_t size) {
  // The size bound matters when a field has no zero in it: the result then ends with the field and
  // does not run on into the next one.
  std::string text;
  for (std::size_t i = offset; i < offset + size && image[i] != 0; ++i)
    text.push_back(static_cast<char>(image[i]));
  return text;
}

// The year is passed on as tm_year unchanged, while the month is turned into the zero-based
// tm_mon. So LocalDate(3, 7, 109) is March 7, 2009, as tm_year normally counts from 1900.
std::tm LocalDate(int month, int day, int yearValue) {
  std::tm date{};
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_year = yearValue;
  return date;
}

TEST(GameHeader, NewGameDefaults) {
  GameHeader header;
  // Stale values go in first, to show that InitGameHeader clears them. The ECO code is the telling
  // one, as SetEcoTag ignores an empty text and could not clear it.
  header.SetTitleTag("old title");
  header.SetEcoTag("B12");
  header.SetStartComment(3, "hidden");
  InitGameHeader(header, "Quorvane Tidewater - a banner line longer than 32 characters",
                 LocalDate(3, 7, 109));

  EXPECT_EQ(header.Banner(), "Quorvane Tidewater - a banner li");
  EXPECT_EQ(header.Version(), 9);
  EXPECT_EQ(header.DateTag(), "3-7-2009");
  for (const std::string* tag :
       {&header.TitleTag(), &header.SiteTag(), &header.EventTag(), &header.RoundTag(),
        &header.HeaderNote(), &header.EcoTag(), &header.AnnotatorTag(), &header.EloTag(1),
        &header.EloTag(0), &header.PlayerTitleTag(1), &header.CountryTag(0), &header.Remarks()})
    EXPECT_EQ(*tag, "");
  for (int set = 0; set < kStartCommentCount; ++set)
    EXPECT_FALSE(header.StartComment(set));
}

TEST(GameHeader, DateYearValuesOfSeventyOrLessCountFrom2000) {
  struct Case {
    std::tm date;
    const char* text;
  };
  // 70 and 71 sit on either side of the cut: 71 gives 1900 + 71 = 1971, while 70 gives 2000 + 70 =
  // 2070. Values past 99 still count from 1900, so 126 is 2026.
  const Case cases[] = {
      {LocalDate(12, 31, 99), "12-31-1999"},
      {LocalDate(1, 1, 71), "1-1-1971"},
      {LocalDate(6, 15, 70), "6-15-2070"},
      {LocalDate(2, 9, 126), "2-9-2026"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HeaderDateText(c.date), c.text);
}

// Every setter keeps its tag within the header field, whatever the caller gives.
TEST(GameHeader, SettersCutTextsToTheirFields) {
  struct Case {
    const char* name;
    std::size_t limit;
    std::function<void(GameHeader&, const std::string&)> set;
    std::function<const std::string&(const GameHeader&)> get;
  };
  // Two of the black rows set with side 32 or 2 and read with side 0, which works because any side
  // but 1 means Black.
  const std::vector<Case> cases = {{"title", 127, [](GameHeader& h, auto& t) { h.SetTitleTag(t); },
                                    [](const GameHeader& h) -> auto& {return h.TitleTag();
}
}  // namespace
, {"site", 127, [](GameHeader& h, auto& t) { h.SetSiteTag(t); },
   [](const GameHeader& h) -> auto& {return h.SiteTag();
}  // namespace qv
}
, {"event", 63, [](GameHeader& h, auto& t) { h.SetEventTag(t); },
   [](const GameHeader& h) -> auto& {return h.EventTag();
}
}
, {"round", 11, [](GameHeader& h, auto& t) { h.SetRoundTag(t); },
   [](const GameHeader& h) -> auto& {return h.RoundTag();
}
}
, {"date", 19, [](GameHeader& h, auto& t) { h.SetDateTag(t); },
   [](const GameHeader& h) -> auto& {return h.DateTag();
}
}
, {"note", 78, [](GameHeader& h, auto& t) { h.SetHeaderNote(t); },
   [](const GameHeader& h) -> auto& {return h.HeaderNote();
}
}
, {"annotator", 31, [](GameHeader& h, auto& t) { h.SetAnnotatorTag(t); },
   [](const GameHeader& h) -> auto& {return h.AnnotatorTag();
}
}
, {"eco", 3, [](GameHeader& h, auto& t) { h.SetEcoTag(t); },
   [](const GameHeader& h) -> auto& {return h.EcoTag();
}
}
, {"white elo", 4, [](GameHeader& h, auto& t) { h.SetEloTag(1, t); },
   [](const GameHeader& h) -> auto& {return h.EloTag(1);
}
}
, {"black elo", 4, [](GameHeader& h, auto& t) { h.SetEloTag(0, t); },
   [](const GameHeader& h) -> auto& {return h.EloTag(0);
}
}
, {"white title", 63, [](GameHeader& h, auto& t) { h.SetPlayerTitleTag(1, t); },
   [](const GameHeader& h) -> auto& {return h.PlayerTitleTag(1);
}
}
, {"black title", 63, [](GameHeader& h, auto& t) { h.SetPlayerTitleTag(32, t); },
   [](const GameHeader& h) -> auto& {return h.PlayerTitleTag(0);
}
}
, {"white country", 63, [](GameHeader& h, auto& t) { h.SetCountryTag(1, t); },
   [](const GameHeader& h) -> auto& {return h.CountryTag(1);
}
}
, {"black country", 63, [](GameHeader& h, auto& t) { h.SetCountryTag(2, t); },
   [](const GameHeader& h) -> auto& {return h.CountryTag(0);
}
}
,
}
;
for (const Case& c : cases) {
  SCOPED_TRACE(c.name);
  GameHeader header;
  // Plain letters are used, so the title's character cleaning cannot alter the text and a
  // difference can only come from cutting. For the ECO code, "aaa" is kept whole and "aaabcdef" is
  // cut back to "aaa".
  std::string exact(c.limit, 'a');
  c.set(header, exact);
  EXPECT_EQ(c.get(header), exact);
  c.set(header, exact + "bcdef");
  EXPECT_EQ(c.get(header), exact);
  // A text ends at its first zero, as it would in the file.
  c.set(header, std::string("ab\0cd", 5));
  // The length 5 in the constructor keeps the zero and "cd" in the argument; without it the string
  // would end at "ab" before the setter saw it.
  EXPECT_EQ(c.get(header), "ab");
}
}

TEST(GameHeader, EmptyEcoOrAnnotatorKeepsTheTag) {
  GameHeader header;
  header.SetEcoTag("C42");
  header.SetAnnotatorTag("Ann");
  header.SetEcoTag("");
  header.SetAnnotatorTag("");
  EXPECT_EQ(header.EcoTag(), "C42");
  EXPECT_EQ(header.AnnotatorTag(), "Ann");
  // A shorter code replaces the old one completely, with no "2" left over from "C42".
  header.SetEcoTag("A0");
  EXPECT_EQ(header.EcoTag(), "A0");
  // The other setters clear their tag with an empty text.
  header.SetSiteTag("Here");
  header.SetSiteTag("");
  EXPECT_EQ(header.SiteTag(), "");
}

TEST(GameHeader, TitleCharactersThatCannotStandInAFileNameBecomeDashes) {
  GameHeader header;
  // Each bad character becomes its own dash: the question mark and the tab side by side give two,
  // not one.
  header.SetTitleTag("Round 3: who wins?\tgame");
  EXPECT_EQ(header.TitleTag(), "Round 3- who wins--game");

  struct Case {
    unsigned char c;
    bool stays;
  };
  // A byte of 0x80 or more between two ASCII letters is not valid UTF-8, so these rows show how
  // single bytes are judged. The slash is among the characters that stay.
  const Case cases[] = {
      {'\\', false}, {':', false},  {'*', false},  {'?', false},  {'"', false},  {'<', false},
      {'>', false},  {'|', false},  {0x01, false}, {0x1F, false}, {0x80, false}, {0x89, false},
      {0x9B, false}, {0xA0, false}, {0xBE, false}, {0x8A, true},  {0x9A, true},  {0x9C, true},
      {0x9F, true},  {0xA1, true},  {0xB6, true},  {0xBF, true},  {0xC0, true},  {0xE9, true},
      {0xFF, true},  {' ', true},   {'/', true},   {'.', true},   {'~', true},   {0x7F, true},
  };
  for (const Case& c : cases) {
    const std::string text{'x', static_cast<char>(c.c), 'y'};
    header.SetTitleTag(text);
    const char expected = c.stays ? static_cast<char>(c.c) : '-';
    EXPECT_EQ(header.TitleTag(), (std::string{'x', expected, 'y'})) << "character " << int{c.c};
  }
}

// The program's text is UTF-8: a title keeps the letters of any name whole, and
// a character of the code page is judged as its byte is.
TEST(GameHeader, TitleKeepsUtf8CharactersWhole) {
  GameHeader header;
  struct Case {
    const char* title;
    const char* kept;
  };
  // In the third title the byte 0xA0 is kept as the second half of a two-byte letter, though alone
  // it would become a dash, and the three bytes E2 82 AC give a single dash. Some literals are
  // split because a hex escape takes in every hex digit that follows, such as the "a" of
  // "ahovski".
  const Case cases[] = {
      {"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m vs Corvid",
       "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m vs Corvid"},
      {"\xD0\x9C\xD0\xB8\xD1\x85\xD0\xB0\xD0\xB8\xD0\xBB: 1-0",
       "\xD0\x9C\xD0\xB8\xD1\x85\xD0\xB0\xD0\xB8\xD0\xBB- 1-0"},
      {"\xC5\xA0"
       "ahovski \xE2\x82\xAC \xC2\xBF?",
       "\xC5\xA0"
       "ahovski - \xC2\xBF-"},
      {"Caf\xC3\xA9 \xC2\xAB"
       "1\xC2\xBB",
       "Caf\xC3\xA9 -1-"},
  };
  for (const Case& c : cases) {
    header.SetTitleTag(c.title);
    EXPECT_EQ(header.TitleTag(), c.kept) << c.title;
  }
}

TEST(GameHeader, SideOneIsWhiteEveryOtherValueBlack) {
  GameHeader header;
  header.SetEloTag(1, "2100");
  header.SetEloTag(32, "1900");
  header.SetPlayerTitleTag(0, "IM");
  header.SetCountryTag(-1, "NOR");
  EXPECT_EQ(header.EloTag(1), "2100");
  EXPECT_EQ(header.EloTag(16), "1900");
  EXPECT_EQ(header.PlayerTitleTag(2), "IM");
  EXPECT_EQ(header.PlayerTitleTag(1), "");
  EXPECT_EQ(header.CountryTag(0), "NOR");
}

TEST(GameHeader, RemarksAndStartCommentsAreOwnedCopies) {
  GameHeader header;
  EXPECT_EQ(header.Remarks(), "");
  header.SetRemarks("A quiet game.");
  header.SetStartComment(4, "Opening note");
  header.SetStartComment(2, "");  // empty, which is not the same as none

  GameHeader copy;
  CopyGameHeader(copy, header);
  // Changing the source after the copy shows that the copy shares neither the remarks nor the
  // start comments with it.
  header.SetRemarks("changed");
  header.SetStartComment(4, std::nullopt);

  EXPECT_EQ(copy.Remarks(), "A quiet game.");
  ASSERT_TRUE(copy.StartComment(4));
  EXPECT_EQ(*copy.StartComment(4), "Opening note");
  ASSERT_TRUE(copy.StartComment(2));
  EXPECT_EQ(*copy.StartComment(2), "");
  EXPECT_FALSE(copy.StartComment(1));
  EXPECT_FALSE(copy.StartComment(7));

  // Despite its name, this call also empties the remarks.
  copy.FreeStartComments();
  for (int set = 0; set < kStartCommentCount; ++set)
    EXPECT_FALSE(copy.StartComment(set));
  EXPECT_EQ(copy.Remarks(), "");
}

GameHeader FullHeader() {
  GameHeader header;
  // Forty characters are cut to 32, so the banner fills its field with no zero after it. This call
  // must come before the setters, since InitGameHeader resets the tags.
  InitGameHeader(header, std::string(40, 'B'), LocalDate(11, 23, 124));
  header.SetEcoTag("E97");
  header.SetTitleTag("Club final");
  header.SetSiteTag("Bergen");
  header.SetEventTag("Autumn open");
  header.SetRoundTag("7.2");
  header.SetHeaderNote("note");
  header.SetAnnotatorTag("Hanne");
  header.SetEloTag(1, "2312");
  header.SetEloTag(0, "2287");
  header.SetPlayerTitleTag(1, "FM");
  header.SetPlayerTitleTag(0, "WGM");
  header.SetCountryTag(1, "Norway");
  header.SetCountryTag(0, "Iceland");
  header.SetRemarks("not in the image");
  return header;
}

TEST(GameHeaderImage, FieldsLieAtTheirOffsets) {
  const auto image = GameHeaderImageBytes(FullHeader());
  ASSERT_EQ(image.size(), 788u);

  EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 32), std::string(32, 'B'));
  EXPECT_EQ(image[32], 0x1A);
  EXPECT_EQ(image[33], 9);
  struct Field {
    std::size_t offset, size;
    const char* text;
  };
  // The fields lie end to end: each offset is the one before plus its size, from 34 up to 703 + 64
  // = 767. Widening one would move all those behind it.
  const Field fields[] = {
      {34, 4, "E97"},      {38, 128, "Club final"}, {166, 128, "Bergen"}, {294, 64, "Autumn open"},
      {358, 12, "7.2"},    {370, 20, "11-23-2024"}, {390, 79, "note"},    {469, 32, "Hanne"},
      {501, 5, "2312"},    {506, 5, "2287"},        {511, 64, "FM"},      {575, 64, "WGM"},
      {639, 64, "Norway"}, {703, 64, "Iceland"},
  };
  for (const Field& f : fields) {
    EXPECT_EQ(FieldAt(image, f.offset, f.size), f.text) << "offset " << f.offset;
    // The rest of the field is zero-filled.
    for (std::size_t i = f.offset + std::strlen(f.text); i < f.offset + f.size; ++i)
      ASSERT_EQ(image[i], 0) << "byte " << i;
  }
  for (std::size_t i = 767; i < 788; ++i)
    EXPECT_EQ(image[i], 0) << "byte " << i;
}

TEST(GameHeaderImage, FullFieldsKeepTheirClosingZero) {
  GameHeader header;
  header.SetTitleTag(std::string(200, 't'));
  header.SetEloTag(1, "123456");
  header.SetHeaderNote(std::string(100, 'n'));
  const auto image = GameHeaderImageBytes(header);
  EXPECT_EQ(FieldAt(image, 38, 128), std::string(127, 't'));
  EXPECT_EQ(image[38 + 127], 0);
  EXPECT_EQ(FieldAt(image, 501, 5), "1234");
  EXPECT_EQ(image[505], 0);
  EXPECT_EQ(FieldAt(image, 390, 79), std::string(78, 'n'));
  EXPECT_EQ(image[468], 0);
}

TEST(GameHeaderImage, ReadsBackWhatWasWritten) {
  const GameHeader written = FullHeader();
  const auto image = GameHeaderImageBytes(written);
  GameHeader read;
  ASSERT_TRUE(ReadGameHeaderImage(image, read));
  // FullHeader sets remarks, which the image does not carry; freeing the start comments clears
  // them from the expected header too.
  GameHeader expected = written;
  expected.FreeStartComments();  // the start comments travel outside the image
  EXPECT_EQ(read, expected);

  // A version 7 header (784 bytes) reads the same.
  GameHeader fromV7;
  // The four bytes left out belong to the zero tail behind the last text field, so no text is
  // lost.
  ASSERT_TRUE(ReadGameHeaderImage(std::span(image).first(kGameHeaderImageSizeV7), fromV7));
  EXPECT_EQ(fromV7, expected);
}

TEST(GameHeaderImage, ReaderStaysInsideItsFieldsAndTheImage) {
  std::array<std::uint8_t, kGameHeaderImageSize> image{};
  // With no zero to stop at, the reader must end a tag one character before its field does: 127
  // for the 128-byte title, 4 for the 5-byte rating. The banner is the exception and takes all 32.
  std::fill(image.begin(), image.end(), std::uint8_t{'x'});  // no zero anywhere
  image[33] = 7;
  GameHeader read;
  ASSERT_TRUE(ReadGameHeaderImage(image, read));
  EXPECT_EQ(read.Banner(), std::string(32, 'x'));
  EXPECT_EQ(read.Version(), 7);
  EXPECT_EQ(read.EcoTag(), "xxx");
  EXPECT_EQ(read.TitleTag(), std::string(127, 'x'));
  EXPECT_EQ(read.RoundTag(), std::string(11, 'x'));
  EXPECT_EQ(read.HeaderNote(), std::string(78, 'x'));
  EXPECT_EQ(read.EloTag(0), "xxxx");
  EXPECT_EQ(read.CountryTag(0), std::string(63, 'x'));

  // A stored title is taken as it is, not cleaned again.
  image[38] = ':';
  ASSERT_TRUE(ReadGameHeaderImage(image, read));
  // SetTitleTag would have turned this colon into a dash.
  EXPECT_EQ(read.TitleTag()[0], ':');

  GameHeader untouched = FullHeader();
  // 767 bytes are just enough for every text field, yet that length is refused, and the header
  // must be left as it was.
  EXPECT_FALSE(ReadGameHeaderImage(std::span(image).first(767), untouched));
  EXPECT_EQ(untouched, FullHeader());
}

}  // namespace
}  // namespace qv
