// The online-service connection's pure rules: the stored statistics block,
// the provisional loss, chat lines into game frames, the nickname clash,
// the folder choice and the account comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "online/front/chess_message_rules.h"
#include "online/front/network_message.h"
#include "online/front/px_connection.h"
#include "online/front/service_engines.h"
#include "service_account_print.h"

namespace qv {
namespace {

PlayerInfoRecord SampleRecord() {
  PlayerInfoRecord record;
  record.entries[0] = {1510, 3, 2, 1, 4, 0, 1};
  record.entries[4] = {1888, 0, 0, 0, 0, 7, 7};
  record.entryCount = 5;
  record.status = 9;
  std::snprintf(record.text17, sizeof record.text17, "X\\ tricky");
  std::snprintf(record.chatName, sizeof record.chatName, "ada");
  return record;
}

TEST(StoredBlock, RoundTripsWithItsFixedLayout) {
  const ProvisionalGame game{1, 2, 1600, 0x01020304};
  std::uint8_t block[kStoredBlockSize];
  ASSERT_TRUE(WriteStoredBlock(game, SampleRecord(), 0xCAFEF00D, block));
  EXPECT_EQ(block[4], 2);
  EXPECT_EQ(block[12], 0x04);
  EXPECT_EQ(block[15], 0x01);
  EXPECT_EQ(block[kStoredWriterOffset], 0x0D);
  EXPECT_EQ(block[kStoredWriterOffset + 3], 0xCA);
  // The record is the plain one, ratings first: the host reads them there.
  const std::uint8_t* record = block + kStoredRecordOffset;
  EXPECT_EQ(record[0] | record[1] << 8, 1510);
  EXPECT_EQ(record[8] | record[9] << 8, 4);  // row 0 lost as Black
  EXPECT_EQ(record[4 * 14] | record[4 * 14 + 1] << 8, 1888);
  EXPECT_EQ(record[70], 5);  // entryCount
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 72), "X\\ tricky");
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 90), "ada");
  EXPECT_EQ(record[100], 9);  // status

  ProvisionalGame readGame;
  PlayerInfoRecord read;
  std::uint32_t writer = 0;
  ASSERT_TRUE(ReadStoredBlock(block, kStoredBlockSize, readGame, read, writer));
  EXPECT_EQ(writer, 0xCAFEF00Du);
  EXPECT_EQ(readGame.rating, 1600);
  EXPECT_EQ(readGame.gameId, 0x01020304);
  EXPECT_EQ(read.entries[0].lossesBlack, 4);
  EXPECT_EQ(read.entries[4].rating, 1888);
  EXPECT_STREQ(read.text17, "X\\ tricky");

  // Another length, or a record counting more than five rows, is refused
  // whole; texts without their end are cut inside their fields.
  EXPECT_FALSE(ReadStoredBlock(block, kStoredBlockSize - 1, readGame, read, writer));
  std::uint8_t broken[kStoredBlockSize];
  std::memcpy(broken, block, sizeof broken);
  broken[kStoredRecordOffset + 70] = 6;
  read = PlayerInfoRecord{};
  EXPECT_FALSE(ReadStoredBlock(broken, kStoredBlockSize, readGame, read, writer));
  EXPECT_EQ(read.entries[4].rating, 0);
  std::memcpy(broken, block, sizeof broken);
  std::memset(broken + kStoredRecordOffset + 72, 'A', 17 + 1 + 10);
  ASSERT_TRUE(ReadStoredBlock(broken, kStoredBlockSize, readGame, read, writer));
  EXPECT_EQ(std::string(read.text17), std::string(16, 'A'));
  EXPECT_EQ(std::string(read.chatName), std::string(9, 'A'));

  // A record whose texts and counts hold every byte value still fits.
  PlayerInfoRecord full = SampleRecord();
  for (RatingEntry& e : full.entries)
    e = {0x5C58, 0x585C, 0x5C5C, 0x5858, 0xFFFF, 0x5C00, 0x0058};
  std::memset(full.text17, 'X', sizeof full.text17 - 1);
  std::memset(full.chatName, '\\', sizeof full.chatName - 1);
  full.extra.fill(0x5C);
  ASSERT_TRUE(WriteStoredBlock(game, full, 1, block));
  ASSERT_TRUE(ReadStoredBlock(block, kStoredBlockSize, readGame, read, writer));
  EXPECT_EQ(read.entries[3].lossesWhite, 0x5858);
  EXPECT_EQ(read.entries[4].drawsBlack, 0x0058);
  EXPECT_EQ(read.extra, full.extra);
}

TEST(StoredBlock, AProvisionalGameCountsOneLossInItsRow) {
  const struct {
    ProvisionalGame game;
    int row;
    int lossesWhite;
    int lossesBlack;
  } cases[] = {
      {{1, 0, 1490, 7}, 0, 2, 4},  // White, row 0
      {{0, 4, 1870, 8}, 4, 0, 1},  // Black, the fifth row
  };
  for (const auto& c : cases) {
    PlayerInfoRecord record = SampleRecord();
    CountProvisionalLoss(c.game, record);
    EXPECT_EQ(record.entries[c.row].lossesWhite, c.lossesWhite);
    EXPECT_EQ(record.entries[c.row].lossesBlack, c.lossesBlack);
    EXPECT_EQ(record.entries[c.row].rating, c.game.rating);
  }
  PlayerInfoRecord record = SampleRecord();
  CountProvisionalLoss({1, 5, 1000, 9}, record);  // no such row: nothing
  CountProvisionalLoss({1, -1, 1000, 9}, record);
  EXPECT_EQ(record.entries[0].lossesWhite, 1);
}

TEST(ChatLines, EachKindMakesItsFrame) {
  std::vector<std::uint8_t> frame;
  int kind = -1;
  ASSERT_TRUE(ChatLineFrame(ChatLineKind::kGroup, "hello", frame, kind));
  EXPECT_EQ(frame.size(), 5u + 6u);
  EXPECT_EQ(frame[0], kMsgChat);
  EXPECT_EQ(kind, kKindOthers);
  EXPECT_EQ(frame.back(), 0);

  ASSERT_TRUE(ChatLineFrame(ChatLineKind::kPrivate, "psst", frame, kind));
  EXPECT_EQ(kind, kKindOne);

  ASSERT_TRUE(ChatLineFrame(ChatLineKind::kAction, "clan_invt 7", frame, kind));
  ASSERT_EQ(frame.size(), 9u);
  EXPECT_EQ(frame[0], kMsgClanInvite);
  EXPECT_EQ(frame[5], 7);

  ASSERT_TRUE(ChatLineFrame(ChatLineKind::kAction, "challenge 4096 12 -1 300 5", frame, kind));
  ASSERT_EQ(frame.size(), 517u);
  EXPECT_EQ(frame[0], kMsgChallenge);
  // The payload is the text after the word and its blank, as the challenge
  // and resume receivers read it.
  EXPECT_STREQ(reinterpret_cast<const char*>(frame.data() + 5), "4096 12 -1 300 5");
  MessageSenderContext known;
  known.senderKnown = true;
  ChallengeText challenge;
  ASSERT_EQ(DecodeChallenge(frame.data() + 5, 512, known, challenge), MessageVerdict::kAccepted);
  EXPECT_EQ(challenge.minutes, 300);

  // An over-long challenge is cut inside its payload and stays terminated.
  const std::string longChallenge = "challenge" + std::string(2000, '9');
  ASSERT_TRUE(ChatLineFrame(ChatLineKind::kAction, longChallenge.c_str(), frame, kind));
  ASSERT_EQ(frame.size(), 517u);
  EXPECT_EQ(frame.back(), 0);

  ASSERT_TRUE(ChatLineFrame(ChatLineKind::kAction, "resume_gm 1 2 3", frame, kind));
  ASSERT_EQ(frame.size(), 261u);
  EXPECT_EQ(frame[0], kMsgResumeGame);
  EXPECT_STREQ(reinterpret_cast<const char*>(frame.data() + 5), "1 2 3");
  // Neither word: resume-game data as well; shorter than the word: nothing.
  ASSERT_TRUE(ChatLineFrame(ChatLineKind::kAction, "somethingelse", frame, kind));
  EXPECT_EQ(frame[0], kMsgResumeGame);
  EXPECT_FALSE(ChatLineFrame(ChatLineKind::kAction, "short", frame, kind));
  EXPECT_FALSE(ChatLineFrame(ChatLineKind::kGroup, nullptr, frame, kind));
}

TEST(ChatLines, OnlyANumeric433NamingUsIsAClash) {
  const struct {
    const char* line;
    bool clash;
  } cases[] = {
      {"433 * ada Nickname is already in use", true},
      {"433 ada ada Nickname is already in use", true},
      {"433 * bob Nickname is already in use", false},
      {"PRIVMSG #LobbyGrp1.1 ada%0%0%0%0%x% ada Nickname is already in use", false},
      {"4330 * ada Nickname is already in use", false},
      {"433 * adam Nickname is already in use", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsNicknameClash(c.line, "ada"), c.clash) << c.line;
  EXPECT_FALSE(IsNicknameClash(nullptr, "ada"));
  EXPECT_EQ(AlternateChatName("bob"), "aob");
  EXPECT_EQ(AlternateChatName(""), "");
}

TEST(ServiceFolders, TheAutomaticChoicePrefersAFullerFolderWithRoomToSpare) {
  const auto folder = [](std::uint8_t kind, std::int32_t id, std::int32_t capacity,
                         std::int32_t members) {
    ServiceFolder f;
    f.kind = kind;
    f.groupId = id;
    f.capacity = capacity;
    f.members = members;
    return f;
  };
  const struct {
    std::vector<ServiceFolder> folders;
    std::uint8_t kind;
    std::int32_t chosen;
  } cases[] = {
      {{}, 0, -1},
      {{folder(0, 1, 10, 10)}, 0, -1},                        // full
      {{folder(0, 1, 100, 0), folder(0, 2, 100, 90)}, 0, 2},  // 10 free < 100
      {{folder(0, 1, 100, 0), folder(0, 2, 100, 96)}, 0, 1},  // 4 free: too few
      {{folder(0, 1, 100, 0), folder(1, 2, 100, 90)}, 0, 1},  // other kind
      {{folder(1, 1, 100, 0), folder(1, 2, 100, 90)}, 1, 2},  // tournament
      {{folder(0, 1, 10, 9), folder(0, 2, 100, 20), folder(0, 3, 100, 93)}, 0, 1},  // first wins
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseFolder(c.folders, c.kind), c.chosen);
}

// A folder's index counts only the folders of its own kind before it.
TEST(ServiceFolders, AFoldersIndexCountsTheFoldersOfItsKindBeforeIt) {
  const auto folder = [](std::uint8_t kind, std::int32_t id) {
    ServiceFolder f;
    f.kind = kind;
    f.groupId = id;
    return f;
  };
  const std::vector<ServiceFolder> folders = {folder(0, 1), folder(1, 3), folder(0, 2),
                                              folder(1, 5), folder(1, 4)};
  const struct {
    std::int32_t groupId;
    int index;
  } cases[] = {{1, 0}, {2, 1}, {3, 0}, {5, 1}, {4, 2}, {9, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(FolderIndexInKind(folders, c.groupId), c.index) << c.groupId;
  EXPECT_EQ(FolderIndexInKind({}, 3), 0);
}

TEST(ServiceAccounts, CountryCaseIsIgnoredAndTheCodeIsTakenFromItsBrackets) {
  const ServiceAccount a{"Ada", "King", "ada@example.org", "GB"};
  ServiceAccount b = a;
  b.country = "gb";
  EXPECT_FALSE(AccountsDiffer(a, b));
  // Every other text counts exactly, the names as much as the e-mail.
  const struct {
    const char* what;
    void (*change)(ServiceAccount&);
  } changes[] = {
      {"e-mail", [](ServiceAccount& c) { c.email = "ADA@example.org"; }},
      {"first name", [](ServiceAccount& c) { c.firstName = "ada"; }},
      {"last name", [](ServiceAccount& c) { c.lastName = "Lovelace"; }},
  };
  for (const auto& c : changes) {
    ServiceAccount changed = a;
    c.change(changed);
    EXPECT_TRUE(AccountsDiffer(a, changed)) << c.what;
  }
  EXPECT_EQ(CountryCode("United Kingdom (GB)"), "GB");
  EXPECT_EQ(CountryCode("Congo (Rep.) (CG)"), "CG");
  EXPECT_EQ(CountryCode("GB"), "GB");
  EXPECT_EQ(CountryCode("broken (GB"), "broken (GB");
}

// The requests carry country, first name, e-mail, last name; the answer's
// texts read back in the same places give the same account.
TEST(ServiceAccounts, TheTextsTakeTheirPlacesInTheRequestsAndComeBackTheSame) {
  const ServiceAccount a{"Ada", "King", "ada@example.org", "GB"};
  const ServiceAccountTexts texts = AccountTexts(a);
  EXPECT_STREQ(texts[0], "GB");
  EXPECT_STREQ(texts[1], "Ada");
  EXPECT_STREQ(texts[2], "ada@example.org");
  EXPECT_STREQ(texts[3], "King");
  EXPECT_EQ(AccountFromTexts(texts[0], texts[1], texts[2], texts[3]), a);
  EXPECT_EQ(AccountFromTexts(nullptr, nullptr, nullptr, nullptr), ServiceAccount{});
}

}  // namespace
}  // namespace qv
