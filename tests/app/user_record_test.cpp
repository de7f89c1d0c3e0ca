// The ".usr" file: an independent reader of the layout table checks what the
// writer puts where; round trips and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "app/users.h"
#include "app_fixture.h"

namespace qv {
namespace {

// Reads the file by the offsets of the layout table, nothing shared with the writer.
struct TableReader {
  // A reference, not a copy: the encoded string must outlive the reader.
  const std::string& b;
  // Puts a little-endian word together byte by byte: F1 06 00 00 gives 0xF1 + (0x06 << 8) = 1777.
  // The casts to uint8_t stop a negative char from spreading its sign over the higher bytes, and
  // the top byte is widened first so that the shift by 24 stays unsigned. at() throws when an
  // offset lies past the end.
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint8_t>(b.at(at)) | static_cast<std::uint8_t>(b.at(at + 1)) << 8 |
           static_cast<std::uint8_t>(b.at(at + 2)) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b.at(at + 3))) << 24;
  }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b.at(at)) |
                                      static_cast<std::uint8_t>(b.at(at + 1)) << 8);
  }
  std::uint8_t U8(std::size_t at) const { return static_cast<std::uint8_t>(b.at(at)); }
  float F32(std::size_t at) const {
    // The bits are copied rather than converted, since the file holds the float's own
    // representation.
    std::uint32_t bits = U32(at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  // A NUL-padded text field.
  std::string Text(std::size_t at, std::size_t width) const {
    std::string field = b.substr(at, width);
    // With no NUL in the field, find returns npos and the full width is kept, so a name that fills
    // its field still reads correctly.
    return field.substr(0, field.find('\0'));
  }
  bool AllZero(std::size_t at, std::size_t width) const {
    for (std::size_t i = 0; i < width; ++i) {
      if (b.at(at + i) != '\0') return false;
    }
    return true;
  }
};

// A record with a distinct value in every field the table names.
UserRecord MarkedRecord() {
  // Long arrays are marked in their first and last elements, so a wrong length or element size
  // shows up at one of the two offsets. A new field in the file needs a mark here and a check in
  // the layout test.
  UserRecord r;
  SetFixedText(r.name, "Marked");
  SetFixedText(r.extraText, "extra");
  r.overallRating = 1777;
  r.lessonMarks[0] = 11;
  r.lessonMarks[799] = 12;
  r.tutorialRecords[0] = {10000, 13, {}};
  // The first and last of the 32 page bytes, with opposite end bits set, so that swapped bytes or
  // reversed bits would be noticed.
  r.tutorialRecords[159].pagesSeen[0] = 0x80;
  r.tutorialRecords[159].pagesSeen[31] = 0x01;
  r.lessonResumePoints[0] = 14;
  r.lessonResumePoints[799] = 15;
  r.beginnerTutorialsDone = 16;
  r.beginnerDrillsDone = 17;
  r.kidsGamePoints = 18;
  r.lessonPoints = 19;
  r.ratedGames = 20;
  for (int i = 0; i < 3; ++i) {
    RatingCategory& c = r.categories[static_cast<std::size_t>(i)];
    // The tens tell the counters apart and the i tells the categories apart, so swapping either
    // gives a wrong number.
    c.rating = 1000 + i;
    c.bestRating = 1100 + i;
    SetFixedText(c.bestRatingDate, "01/02/03 04:05:06");
    c.winsAsWhite = 21 + i;
    c.winsAsBlack = 31 + i;
    c.drawsAsBlack = 41 + i;
    c.rest[12] = 51 + i;
  }
  r.onlineWord = 60;
  r.onlineRatings[0].rating = 1200;
  r.onlineRatings[8].rest[12] = 61;
  r.onlineValue = 1200;
  SetFixedText(r.onlineAccountName, "marked_online");
  // Set only so that the tests can show it never reaches the file.
  SetFixedText(r.onlinePassword, "hunter2");
  r.rememberPassword = 1;
  r.onlineAccountSet = 1;
  r.resultHistory[0] = -1;
  r.resultHistory[99] = 1;
  r.longestWinStreak = 62;
  r.longestLossStreak = 63;
  r.longestDrawStreak = 64;
  r.currentStreak = 65;
  SetFixedText(r.bestWinName, "BestWin");
  r.bestWinRating = 66;
  SetFixedText(r.worstLossName, "WorstLoss");
  r.worstLossRating = -1;
  SetFixedText(r.lastRatedWinName, "Rated");
  r.lastRatedWinCount = 67;
  r.lastRatedWinRating = 68;
  SetFixedText(r.lastCasualWinName, "Casual");
  r.lastCasualWinCount = 69;
  r.lastCasualWinRating = 70;
  r.tournamentArrays[0][0] = 71;
  r.tournamentArrays[3][60] = 72;
  r.tournamentWords = {-1, 73, 74};
  r.avatarIndex = 75;
  r.tutorialPartsDone[0] = 76;
  r.tutorialPartsDone[909] = 77;
  r.proposalCycleDone = 1;
  r.guidedTutorials = 1;
  r.VezuDeZavorLevel = 1;
  r.MinefieldChessLevel = 2;
  r.PathFinderLevel = 3;
  r.VezuDeZavorDifficulty = 0.5f;
  r.MinefieldChessDifficulty = 1.5f;
  r.PathFinderDifficulty = 2.5f;
  r.ChainReactionsLevel = 4;
  r.ChainReactionsDifficulty = 3.5f;
  return r;
}

TEST(UserRecordFile, EmptyListsMatchTheLayoutTable) {
  const std::string bytes = EncodeUserRecord(MarkedRecord());
  // With both lists empty, the parts add up to 13816 up to the online block, 1408 for that block,
  // 2204 for the tail and 4 for the marker: 17432.
  ASSERT_EQ(bytes.size(), 17432u);
  TableReader t{bytes};
  EXPECT_EQ(t.Text(0, 32), "Marked");
  EXPECT_EQ(t.Text(32, 512), "extra");
  EXPECT_EQ(t.I32(544), 1777);
  EXPECT_EQ(t.I32(548), 11);
  // The last of 800 words: 548 + 3196 = 3744, directly before the tutorial records at 3748.
  EXPECT_EQ(t.I32(548 + 799 * 4), 12);
  EXPECT_EQ(t.I32(3748), 10000);
  EXPECT_EQ(t.I32(3752), 13);
  // A tutorial record takes 40 bytes, two words and then 32 page bytes, so 160 of them end at
  // 10148, where the resume points begin.
  EXPECT_EQ(t.U8(3748 + 159 * 40 + 8), 0x80);
  EXPECT_EQ(t.U8(3748 + 159 * 40 + 8 + 31), 0x01);
  EXPECT_EQ(t.I32(10148), 14);
  EXPECT_EQ(t.I32(10148 + 799 * 4), 15);
  EXPECT_EQ(t.I32(13348), 16);
  EXPECT_EQ(t.I32(13352), 17);
  EXPECT_EQ(t.I32(13356), 18);
  EXPECT_EQ(t.I32(13360), 19);
  EXPECT_EQ(t.I32(13364), 20);
  for (int i = 0; i < 3; ++i) {
    // Each category takes 148 bytes; three of them end at 13368 + 444 = 13812, the place of the
    // opponent count.
    const std::size_t c = 13368 + 148 * static_cast<std::size_t>(i);
    EXPECT_EQ(t.I32(c), 1000 + i);
    EXPECT_EQ(t.I32(c + 4), 1100 + i);
    EXPECT_EQ(t.Text(c + 8, 64), "01/02/03 04:05:06");
    EXPECT_EQ(t.I32(c + 72), 21 + i);  // wins as White
    EXPECT_EQ(t.I32(c + 76), 31 + i);  // wins as Black
    EXPECT_EQ(t.I32(c + 92), 41 + i);  // draws as Black
    EXPECT_EQ(t.I32(c + 144), 51 + i);
  }
  EXPECT_EQ(t.I32(13812), 0);  // N
  // B is the start of the online block. It follows the opponent list, so it stands at 13816 only
  // while that list is empty.
  const std::size_t B = 13816;
  EXPECT_EQ(t.I32(B), 60);
  EXPECT_EQ(t.I32(B + 4), 1200);
  // Online ratings have the same 148-byte form as the categories. Nine of them after the leading
  // word end at 4 + 1332 = 1336.
  EXPECT_EQ(t.I32(B + 4 + 8 * 148 + 144), 61);
  // This value takes only two bytes, so the account name follows at 1338 with no padding. Writing
  // it as a full word would shift everything after it.
  EXPECT_EQ(t.U16(B + 1336), 1200);
  EXPECT_EQ(t.Text(B + 1338, 32), "marked_online");
  // The field keeps its 32 bytes, so leaving the password out does not move the later offsets.
  EXPECT_TRUE(t.AllZero(B + 1370, 32)) << "the password must not be stored";
  EXPECT_EQ(t.U8(B + 1402), 1);
  EXPECT_EQ(t.U8(B + 1403), 1);
  EXPECT_EQ(t.I32(B + 1404), 0);  // M
  // C is the start of the tail, after the second list, whose entries would push it further back.
  const std::size_t C = B + 1408;
  EXPECT_EQ(C, 15224u);
  // Results take one signed byte each, so -1 is stored as 0xFF.
  EXPECT_EQ(t.U8(C), 0xFF);
  EXPECT_EQ(t.U8(C + 99), 1);
  EXPECT_EQ(t.I32(C + 100), 62);
  EXPECT_EQ(t.I32(C + 104), 63);
  EXPECT_EQ(t.I32(C + 108), 64);
  EXPECT_EQ(t.I32(C + 112), 65);
  EXPECT_EQ(t.Text(C + 116, 32), "BestWin");
  EXPECT_EQ(t.I32(C + 148), 66);
  EXPECT_EQ(t.Text(C + 152, 32), "WorstLoss");
  EXPECT_EQ(t.I32(C + 184), -1);
  EXPECT_EQ(t.Text(C + 188, 32), "Rated");
  EXPECT_EQ(t.I32(C + 220), 67);
  EXPECT_EQ(t.I32(C + 224), 68);
  EXPECT_EQ(t.Text(C + 228, 32), "Casual");
  EXPECT_EQ(t.I32(C + 260), 69);
  EXPECT_EQ(t.I32(C + 264), 70);
  EXPECT_EQ(t.I32(C + 268), 71);
  // Four arrays of 61 words make 976 bytes; the last word, [3][60], ends right where
  // tournamentWords begins at C + 1244.
  EXPECT_EQ(t.I32(C + 268 + 976 - 4), 72);
  EXPECT_EQ(t.I32(C + 1244), -1);
  EXPECT_EQ(t.I32(C + 1248), 73);
  EXPECT_EQ(t.I32(C + 1252), 74);
  EXPECT_EQ(t.I32(C + 1256), 75);
  EXPECT_EQ(t.U8(C + 1260), 76);
  // 910 single bytes, ending at C + 2170, where the two flags follow.
  EXPECT_EQ(t.U8(C + 1260 + 909), 77);
  EXPECT_EQ(t.U8(C + 2170), 1);
  EXPECT_EQ(t.U8(C + 2171), 1);
  EXPECT_EQ(t.I32(C + 2172), 1);
  EXPECT_EQ(t.I32(C + 2180), 3);
  EXPECT_FLOAT_EQ(t.F32(C + 2184), 0.5f);
  EXPECT_FLOAT_EQ(t.F32(C + 2192), 2.5f);
  // The fourth game's level and difficulty come after the block of three levels and three
  // difficulties, not inside it.
  EXPECT_EQ(t.I32(C + 2196), 4);
  EXPECT_FLOAT_EQ(t.F32(C + 2200), 3.5f);
  EXPECT_EQ(bytes.substr(C + 2204), "QVXI");
}

TEST(UserRecordFile, ListsMoveTheLaterOffsetsAndRoundTrip) {
  UserRecord r = MarkedRecord();
  OpponentRecord a;
  SetFixedText(a.name, "Quorvane");
  a.wins = 3;
  a.ratedWins = {1, 2, 3};
  a.casualDraws = {7, 8, 9};
  OpponentRecord b;
  SetFixedText(b.name, "Orlin");
  b.losses = 5;
  r.opponents = {a, b};
  r.secondList = {b};
  const std::string bytes = EncodeUserRecord(r);
  // A list entry takes 116 bytes, a 32-byte name and 21 words. Two opponents and one entry in the
  // second list add 348, for 17780 in all.
  ASSERT_EQ(bytes.size(), 17432u + 3 * 116);
  TableReader t{bytes};
  EXPECT_EQ(t.I32(13812), 2);
  EXPECT_EQ(t.Text(13816, 32), "Quorvane");
  EXPECT_EQ(t.I32(13816 + 32), 3);
  EXPECT_EQ(t.I32(13816 + 44), 1);        // rated wins, first slot
  EXPECT_EQ(t.I32(13816 + 112), 9);       // casual draws, last slot
  const std::size_t B = 13816 + 2 * 116;  // 14048
  EXPECT_EQ(t.I32(B), 60);
  EXPECT_EQ(t.I32(B + 1404), 1);
  EXPECT_EQ(t.Text(B + 1408, 32), "Orlin");
  // The tail moves with both lists: 14048 + 1408 + 116 = 15572.
  const std::size_t C = B + 1408 + 116;
  EXPECT_EQ(t.I32(C + 1256), 75);
  EXPECT_EQ(bytes.substr(C + 2204), "QVXI");

  UserRecord back;
  ASSERT_TRUE(DecodeUserRecord(bytes, back));
  EXPECT_EQ(back.opponents, r.opponents);
  EXPECT_EQ(back.secondList, r.secondList);
  EXPECT_EQ(back.categories, r.categories);
  // The password is lost in a round trip by design of the format, so a loaded record cannot be
  // compared whole with the one that was saved.
  EXPECT_EQ(FixedText(back.onlinePassword), "");
  // Encoding again and comparing bytes also covers the stored fields that are not compared one by
  // one above.
  EXPECT_EQ(EncodeUserRecord(back), bytes);
  // Copies are deep: changing the copy's list leaves the original alone.
  UserRecord copy = back;
  copy.opponents[0].wins = 99;
  EXPECT_EQ(back.opponents[0].wins, 3);
}

TEST(UserRecordFile, DamagedFilesFailCleanly) {
  UserRecord r = MarkedRecord();
  r.opponents.resize(1);
  const std::string good = EncodeUserRecord(r);
  // Returns a damaged copy with one little-endian word replaced, so each row starts from the same
  // good bytes.
  auto withWord = [&](std::size_t at, std::uint32_t value) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i)
      bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  // The second count sits behind the one opponent in this file, at 15336 instead of 15220.
  const std::size_t mAt = 13816 + 116 + 1404;
  struct Row {
    const char* what;
    std::string bytes;
  };
  // The counts are read from the file and must be checked against its length before they are used.
  // A count of 40 is plausible in itself, but 40 * 116 = 4640 bytes from 13816 would reach 18456
  // in a file of 17548.
  const Row rows[] = {
      {"empty", ""},
      {"shorter than the fixed part", good.substr(0, 13000)},
      {"cut in the tail", good.substr(0, good.size() - 1)},
      {"huge opponent count", withWord(13812, 0x7FFFFFFF)},
      {"negative opponent count", withWord(13812, 0xFFFFFFFF)},
      {"count past the end", withWord(13812, 40)},
      {"huge second count", withWord(mAt, 0x10000000)},
      {"negative second count", withWord(mAt, 0x80000000)},
  };
  for (const Row& row : rows) {
    UserRecord out = MarkedRecord();
    EXPECT_FALSE(DecodeUserRecord(row.bytes, out)) << row.what;
    EXPECT_EQ(out.overallRating, 1777) << row.what << ": the record must stay as it was";
  }
  UserRecord out;
  // The unchanged bytes decode, so the refusals above come from the damage alone.
  EXPECT_TRUE(DecodeUserRecord(good, out));
}

TEST(UserRecordFile, CountsAndRatingsOutOfRangeAreClamped) {
  UserRecord r = MarkedRecord();
  r.opponents.resize(1);
  std::string bytes = EncodeUserRecord(r);
  // Unlike withWord above, this edits the one buffer in place, so all the bad values end up in the
  // same file.
  auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t c = 13368 + 148 * i;
    put(c, 0x7FFFFFFF);       // rating
    put(c + 72, 0x7FFFFFFF);  // wins as White
    put(c + 76, 0x7FFFFFFF);  // wins as Black
    put(c + 80, 0x80000000);  // losses as White
  }
  put(544, 0x80000000);         // overall rating
  put(13364, 0xFFFFFFFF);       // rated games
  put(13816 + 32, 0xFFFFFFFF);  // the opponent's wins
  put(13816 + 44, 0x7FFFFFFF);  // the opponent's rated wins, first slot
  const std::size_t C = 13816 + 116 + 1408;
  put(C + 100, 0x7FFFFFFF);  // longest win streak
  put(C + 112, 0x7FFFFFFF);  // current streak
  // As a signed word this is -2. The lower bound of this field is -1, which means no loss yet, and
  // not 0 as for the counts.
  put(C + 184, 0xFFFFFFFE);  // worst loss rating below "none"
  UserRecord out;
  // Bad figures do not make a file unreadable: a wrong list count is refused, while a counter or
  // rating out of range is pulled to its nearest bound.
  ASSERT_TRUE(DecodeUserRecord(bytes, out));
  EXPECT_EQ(out.overallRating, 0);
  EXPECT_EQ(out.ratedGames, 0);
  for (const RatingCategory& c : out.categories) {
    EXPECT_EQ(c.rating, kMaxUserRating);
    EXPECT_EQ(c.winsAsWhite, kMaxGameCount);
    EXPECT_EQ(c.winsAsBlack, kMaxGameCount);
    EXPECT_EQ(c.lossesAsWhite, 0);
  }
  EXPECT_EQ(out.opponents[0].wins, 0);
  EXPECT_EQ(out.opponents[0].ratedWins[0], kMaxGameCount);
  EXPECT_EQ(out.longestWinStreak, kMaxGameCount);
  EXPECT_EQ(out.currentStreak, kMaxGameCount);
  EXPECT_EQ(out.worstLossRating, -1);
  // White and Black wins of three categories, each at the bound, make six. Draws and the
  // opponents' own counts add nothing to the total.
  EXPECT_EQ(UserProgressTotal(&out), 6 * kMaxGameCount);

  // A streak at its bound stays there.
  out.resultHistory[99] = 1;
  // The newest entry in the history is already a win, so another win would lengthen the streak if
  // it were not at its bound.
  AppendResultHistory(out, 1);
  EXPECT_EQ(out.currentStreak, kMaxGameCount);
  EXPECT_EQ(out.longestWinStreak, kMaxGameCount);

  // A record made in memory may hold anything: the figures saturate.
  UserRecord memory;
  for (RatingCategory& c : memory.categories)
    c.winsAsWhite = c.winsAsBlack = std::numeric_limits<std::int32_t>::max();
  // Six times the int32 maximum does not fit in an int, so the sum has to stop at the limit
  // instead of wrapping to a negative number.
  EXPECT_EQ(UserProgressTotal(&memory), std::numeric_limits<int>::max());
  memory.currentStreak = std::numeric_limits<std::int32_t>::max();
  AppendResultHistory(memory, 0);
  // Adding one to the int32 maximum would overflow; the append brings the streak back to the bound
  // instead.
  EXPECT_EQ(memory.currentStreak, kMaxGameCount);
}

using UserRecordStore = AppFixture;

TEST_F(UserRecordStore, SaveLoadAndMissingOrDamagedFiles) {
  ::mkdir(Path("Data/Users/Marked").c_str(), 0755);
  UserRecord r = MarkedRecord();
  // Saving answers 1 for success and needs the user's folder to exist already; the NoFolder case
  // below shows the failure.
  ASSERT_EQ(SaveUserRecord(r), 1);
  const std::string path = Path("Data/Users/Marked/Marked.usr");
  EXPECT_EQ(SlurpFile(path).size(), 17432u);
  EXPECT_EQ(IsUserFile(path), 1);

  SetFixedText(CurrentUserRecord()->name, "Current");
  CurrentUserRecord()->avatarIndex = 5;
  UserRecord loaded;
  // Loading answers the other way round from saving: 0 means the record came from its file, 1 that
  // it was filled from the current user.
  EXPECT_EQ(LoadUserRecord("Marked", loaded), 0);
  EXPECT_EQ(loaded.avatarIndex, 75);
  // No file was saved for this name. The data comes from memory, and the avatar is kept because
  // the name is the current user's own.
  EXPECT_EQ(LoadUserRecord("Current", loaded), 1);
  EXPECT_EQ(loaded.avatarIndex, 5);
  // No file: the current user's data with avatar 0 (its name tells the caller).
  EXPECT_EQ(LoadUserRecord("Nobody", loaded), 1);
  EXPECT_EQ(FixedText(loaded.name), "Current");
  EXPECT_EQ(loaded.avatarIndex, 0);
  // A damaged file is treated like a missing one.
  PutFile(path, SlurpFile(path).substr(0, 14000));
  EXPECT_EQ(LoadUserRecord("Marked", loaded), 1);
  EXPECT_EQ(FixedText(loaded.name), "Current");

  // A failed write answers 0 and leaves the old file as it was.
  ASSERT_EQ(SaveUserRecord(r), 1);
  const std::string before = SlurpFile(path);
  ::mkdir(Path("Data/Users/Ghost").c_str(), 0755);
  ::mkdir(Path("Data/Users/Ghost/Ghost.usr").c_str(), 0755);
  UserRecord ghost;
  SetFixedText(ghost.name, "Ghost");
  // A directory already stands where the file should go, so the write must fail even though the
  // user's folder exists.
  EXPECT_EQ(SaveUserRecord(ghost), 0);
  SetFixedText(ghost.name, "NoFolder");
  EXPECT_EQ(SaveUserRecord(ghost), 0);
  EXPECT_EQ(SlurpFile(path), before);
  // The name becomes part of a path, so an empty name, a parent reference or a separator is
  // refused before it can lead outside the user's folder.
  for (const char* bad : {"", "..", "a/b"}) {
    SetFixedText(ghost.name, bad);
    EXPECT_EQ(SaveUserRecord(ghost), 0) << bad;
  }

  // IsUserFile looks only at the marker.
  PutFile(Path("Data/Users/x.usr"), "QVXI");
  // Four bytes are enough for a yes, so this answer does not promise that DecodeUserRecord will
  // accept the file.
  EXPECT_EQ(IsUserFile(Path("Data/Users/x.usr")), 1);
  PutFile(Path("Data/Users/x.usr"), "QVX");
  EXPECT_EQ(IsUserFile(Path("Data/Users/x.usr")), 0);
  EXPECT_EQ(IsUserFile(Path("Data/Users/none.usr")), 0);
}

}  // namespace
}  // namespace qv
