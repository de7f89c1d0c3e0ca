/*
 * Round-trips the session and player records through their encoded forms, and checks the zero
 * escape, the byte stream and the listed rating beside them. The samples are loaded with 0x58 and
 * 0x5C, the codes of X and the backslash, because X ends an item in the session text and the
 * backslash begins an escape, so plain data must not be mistaken for either. Refused input must
 * leave the target record as it was, which the tests check by setting a field beforehand. The
 * rules source that Serialize consults is global and has to be reset after use.
 */
#include "online/front/session_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qv {
namespace {

std::vector<std::uint8_t> AsBytes(const std::string& s) {
  return {s.begin(), s.end()};
}

TEST(ZeroEscapeTest, EveryByteComesBackAndNoZeroIsWritten) {
  std::vector<std::uint8_t> all;
  for (int b = 0; b < 256; ++b)
    all.push_back(static_cast<std::uint8_t>(b));
  std::vector<std::uint8_t> escaped;
  EscapeZeros(all.data(), static_cast<int>(all.size()), escaped);
  // Having no zero inside is what lets escaped data travel as zero-terminated text.
  EXPECT_EQ(std::count(escaped.begin(), escaped.end(), 0), 0);
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(UnescapeZeros(escaped.data(), static_cast<int>(escaped.size()), back));
  EXPECT_EQ(back, all);

  // A backslash with nothing after it, one before a letter that is no escape, and one before the
  // digit character 0, which is not a zero byte.
  for (const std::string bad : {"\\", "a\\b", "\\0"}) {
    std::vector<std::uint8_t> out;
    const auto b = AsBytes(bad);
    EXPECT_FALSE(UnescapeZeros(b.data(), static_cast<int>(b.size()), out)) << bad;
  }
}

// Every 0x58 here equals the code of X, up to variant6 with four such bytes, and 92 is the
// backslash. address2 holds a literal X, which has to come back as text and not end its item
// early.
CSessionInfo SampleInfo() {
  CSessionInfo info(0x1200);
  info.hostColour = 0;
  info.time1 = 5;
  info.time2 = -3;
  info.time3 = 40;
  info.uid = -123456789;
  std::strcpy(info.address1, "192.168.1.88");
  std::strcpy(info.address2, "10.0.0.X");
  info.maxSpectators = 4;
  info.spectatorCount = 1;
  info.port = 17110;
  info.eventId = -1;
  info.minRating = 1200;
  info.maxRating = 1800;
  info.option1 = 1;
  info.table[0] = 0x58;
  info.table[127] = 255;
  info.gameType = 13;
  info.variant1 = 'X';
  info.variant5 = 92;  // '\'
  info.variant6 = 0x58585858;
  return info;
}

TEST(SessionInfoTest, TextFormRoundTripsEveryFieldWithXAndBackslash) {
  const CSessionInfo info = SampleInfo();
  std::uint8_t text[kSessionTextSize];
  ASSERT_TRUE(info.Serialize(text));
  const auto length = std::strlen(reinterpret_cast<const char*>(text));
  EXPECT_LT(length, 400u);  // a table of small values stays short

  CSessionInfo back;
  ASSERT_TRUE(back.Parse(text, kSessionTextSize));
  // SampleInfo does not set valid, yet the parsed record has it at 1; a refused parse leaves it at
  // 0.
  EXPECT_EQ(back.valid, 1);
  EXPECT_EQ(back.flags, 0x1200);
  EXPECT_EQ(back.hostColour, 0);
  EXPECT_EQ(back.time2, -3);
  EXPECT_EQ(back.uid, -123456789);
  EXPECT_STREQ(back.address1, "192.168.1.88");
  EXPECT_STREQ(back.address2, "10.0.0.X");
  EXPECT_EQ(back.port, 17110);
  EXPECT_EQ(back.eventId, -1);
  EXPECT_EQ(back.maxRating, 1800);
  EXPECT_EQ(back.table, info.table);
  EXPECT_EQ(back.gameType, 13);
  EXPECT_EQ(back.variant1, 'X');
  EXPECT_EQ(back.variant5, 92);
  EXPECT_EQ(back.variant6, 0x58585858);
}

TEST(SessionInfoTest, SerializeTakesTheRulesSourceAndFailsPastItsBuffer) {
  CSessionInfo info = SampleInfo();
  // While a source is set, its rules replace the record's own in the text: SampleInfo has gameType
  // 13, but 11 is read back.
  SetSessionRulesSource([] {
    SessionGameRules rules;
    rules.gameType = 11;
    rules.variant2 = 7;
    return rules;
  });
  std::uint8_t text[kSessionTextSize];
  ASSERT_TRUE(info.Serialize(text));
  // The source outlives this test unless it is cleared, and would then change the game type in the
  // texts other tests serialize.
  SetSessionRulesSource(nullptr);
  CSessionInfo back;
  ASSERT_TRUE(back.Parse(text, kSessionTextSize));
  EXPECT_EQ(back.gameType, 11);
  EXPECT_EQ(back.variant2, 7);

  // 128 values of three digits and long numbers do not fit 512 bytes.
  info.table.fill(255);
  // An entry of 255 takes four characters with its X, so the table alone needs 128 * 4 = 512 and
  // leaves no room even for the final zero.
  info.time1 = info.time2 = info.time3 = -2000000000;
  EXPECT_FALSE(info.Serialize(text));
  // A failed Serialize leaves an empty text, not a partly written one.
  EXPECT_EQ(text[0], 0);
}

TEST(SessionInfoTest, MalformedTextsAreRefusedAndLeaveTheRecord) {
  std::uint8_t good[kSessionTextSize];
  ASSERT_TRUE(SampleInfo().Serialize(good));
  const std::string text(reinterpret_cast<const char*>(good));
  const auto firstItemEnd = text.find('X');
  struct Case {
    const char* name;
    std::string bytes;
    int length;
  };
  // Length -1 stands for all of the bytes, including the zero appended as a character; the
  // unterminated case passes the size without one. For one item short, rfind starts before the
  // final X and finds the one ahead of it, so a text ending in 3X255X is cut to 3X. Four
  // characters are the length of 255X, the sample's table[127] item, and 256 is one more than a
  // byte holds.
  std::vector<Case> cases = {
      {"empty", std::string(1, '\0'), 1},
      {"unterminated", text, static_cast<int>(text.size())},
      {"one item short", text.substr(0, text.rfind('X', text.size() - 2) + 1) + '\0', -1},
      {"an item too many", text + "0X" + '\0', -1},
      {"not a number", "abc" + text.substr(firstItemEnd) + '\0', -1},
      {"lone backslash", text + "\\" + '\0', -1},
      {"long address", std::string("1X0X0X0X0X0X") + std::string(17, '1') + "X" + '\0', -1},
      {"byte out of range", text.substr(0, text.size() - 4) + "256X" + '\0', -1},
  };
  for (Case& c : cases) {
    // The 77 goes into flags and has to survive each refusal, which shows that nothing is stored
    // before the whole text has been checked.
    CSessionInfo info(77);
    const int length = c.length < 0 ? static_cast<int>(c.bytes.size()) : c.length;
    EXPECT_FALSE(info.Parse(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), length))
        << c.name;
    EXPECT_EQ(info.flags, 77) << c.name;
    EXPECT_EQ(info.valid, 0) << c.name;
  }
}

// The values mix bytes that need escaping: 0x5C00 has a backslash next to a zero, and 0x58000058
// has two zeros between two X codes. Row 4 is filled although entryCount is 2, to see whether rows
// past the count travel too.
PlayerInfoRecord SamplePlayer() {
  PlayerInfoRecord r;
  r.state = 5;
  std::strcpy(r.text17, "Alex X-ray");
  r.chatPresence = 1;
  std::strcpy(r.chatName, "XAVIER");
  r.status = 0x5858;
  r.stat1 = 88;
  r.stat2 = 0x5C00;
  r.stat3 = 0x58;
  r.port = 0x58000058;
  r.value = 0x58;
  r.extra[0] = 'X';
  r.extra[47] = '\\';
  r.entryCount = 2;
  r.entries[0] = {1500, 0x58, 2, 3, 4, 5, 6};
  r.entries[4] = {2999, 1, 1, 1, 1, 1, 0x5858};
  return r;
}

TEST(PlayerInfoRecordTest, BothFormsRoundTripNamesWithXAndBytes0x58) {
  const PlayerInfoRecord r = SamplePlayer();
  for (const PlayerFormMode mode : {PlayerFormMode::kLan, PlayerFormMode::kService}) {
    std::uint8_t block[kPlayerBlockSize];
    ASSERT_TRUE(r.Encode(block, kPlayerBlockSize, mode));
    const auto length = std::strlen(reinterpret_cast<const char*>(block));
    // Escaping can only lengthen a form, so its plain size is the lower bound. strlen getting that
    // far also shows that no zero stands inside.
    EXPECT_GE(length, static_cast<std::size_t>(mode == PlayerFormMode::kLan ? kPlayerFormLan
                                                                            : kPlayerFormService));
    PlayerInfoRecord back;
    ASSERT_TRUE(back.Decode(block, kPlayerBlockSize, mode));
    EXPECT_STREQ(back.text17, "Alex X-ray");
    EXPECT_STREQ(back.chatName, "XAVIER");
    EXPECT_EQ(back.status, 0x5858);
    EXPECT_EQ(back.stat1, 88);
    EXPECT_EQ(back.stat2, 0x5C00);
    EXPECT_EQ(back.stat3, 0x58);
    EXPECT_EQ(back.port, 0x58000058u);
    EXPECT_EQ(back.value, 0x58);
    EXPECT_EQ(back.extra, r.extra);
    if (mode == PlayerFormMode::kLan) {
      EXPECT_EQ(back.entryCount, 2);
      EXPECT_EQ(back.entries[0].winsWhite, 0x58);
      // Row 4 lies past entryCount and still comes back: the LAN form carries all five rows
      // whatever the count says.
      EXPECT_EQ(back.entries[4].drawsBlack, 0x5858);
    } else {
      EXPECT_EQ(back.entryCount, 0);
    }
  }
}

TEST(PlayerInfoRecordTest, FormsThatDoNotFitOrDoNotMatchAreRefused) {
  PlayerInfoRecord full = SamplePlayer();
  // X codes grow when escaped, so filling the extra bytes and all the rating rows with them pushes
  // the form past the block. Encode then fails and leaves an empty text.
  full.extra.fill('X');
  for (RatingEntry& e : full.entries)
    e = {0x5858, 0x5858, 0x5858, 0x5858, 0x5858, 0x5858, 0x5858};
  std::uint8_t block[kPlayerBlockSize];
  EXPECT_FALSE(full.Encode(block, kPlayerBlockSize, PlayerFormMode::kLan));
  EXPECT_EQ(block[0], 0);

  ASSERT_TRUE(SamplePlayer().Encode(block, kPlayerBlockSize, PlayerFormMode::kLan));
  const int length = static_cast<int>(std::strlen(reinterpret_cast<const char*>(block)));
  PlayerInfoRecord target;
  // One target serves all four refusals below, so the final check that state is still 9 covers
  // each of them.
  target.state = 9;
  // The LAN form read as the shorter service form, a cut form, an
  // unterminated one and one with too many rating entries.
  EXPECT_FALSE(target.Decode(block, kPlayerBlockSize, PlayerFormMode::kService));
  // The last three bytes go and a zero is put back, so the form is refused for its lost end and
  // not for want of a terminator.
  std::vector<std::uint8_t> cut(block, block + length - 3);
  cut.push_back(0);
  EXPECT_FALSE(target.Decode(cut.data(), static_cast<int>(cut.size()), PlayerFormMode::kLan));
  // length comes from strlen and excludes the zero, so within it the form has no end.
  EXPECT_FALSE(target.Decode(block, length, PlayerFormMode::kLan));
  PlayerInfoRecord many = SamplePlayer();
  // Encode lets a count of 6 through; it is Decode that holds the count to the five rows.
  many.entryCount = 6;
  ASSERT_TRUE(many.Encode(block, kPlayerBlockSize, PlayerFormMode::kLan));
  EXPECT_FALSE(target.Decode(block, kPlayerBlockSize, PlayerFormMode::kLan));
  EXPECT_EQ(target.state, 9);
}

TEST(ByteStreamTest, ReadsStopAtTheWrittenEnd) {
  ByteStream s;
  s.WriteU16(0x1234);
  // The length is given as 5, so the zero in the middle and the two letters after it are written
  // as well.
  s.Write("ab\0cd", 5);
  std::uint16_t v = 0;
  ASSERT_TRUE(s.ReadU16(v));
  EXPECT_EQ(v, 0x1234);
  char text[8];
  // A failed read consumes nothing, which is why the next call, with a larger limit, still finds
  // ab from its start.
  EXPECT_FALSE(s.ReadText(text, 2));  // no 0 within two bytes
  ASSERT_TRUE(s.ReadText(text, 8));
  EXPECT_STREQ(text, "ab");
  EXPECT_FALSE(s.ReadText(text, 8));  // "cd" is unterminated
  std::uint32_t w = 0;
  EXPECT_FALSE(s.ReadU32(w));
  // The c and d are left: neither the unterminated text nor the four-byte read moved the position.
  EXPECT_EQ(s.Remaining(), 2);
}

// A listed player's rating by category: his row's rating, or the starting
// rating while the row reads 0 (no rated game yet); a category outside the
// five rows takes the nearest.
TEST(ListedRatingTest, ANewPlayerStandsAtTheStartingRating) {
  PlayerInfoRecord record;
  record.entries[1].rating = 1450;
  record.entries[4].rating = 1610;
  const struct {
    int category, shown;
  } cases[] = {{0, 1200}, {1, 1450}, {2, 1200}, {4, 1610}, {-1, 1200}, {9, 1610}};
  // Category -1 takes row 0, which reads 0 and so shows 1200, while 9 takes row 4 and shows its
  // 1610.
  for (const auto& c : cases)
    EXPECT_EQ(ListedRating(record, c.category), c.shown) << "category " << c.category;
}

}  // namespace
}  // namespace qv
