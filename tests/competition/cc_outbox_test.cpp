// The correspondence outbox: its file read back exactly and refused when
// damaged, entries kept across a restart until the host answers, sent one
// at a time in order, a failed request sent again after a growing pause,
// and a refusal handed back for the user to see.
#include "competition/cc_outbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace qv {
namespace {

namespace fs = std::filesystem;
using Kind = CCOutboxEntry::Kind;

CCOutboxEntry Move(int game, int ply, const char* text, bool draw = false) {
  CCOutboxEntry e;
  e.kind = Kind::kMove;
  e.gameId = game;
  e.ply = ply;
  e.move = text;
  e.offerDraw = draw;
  return e;
}

CCOutboxEntry Signal(int game, int event) {
  CCOutboxEntry e;
  e.kind = Kind::kSignal;
  e.gameId = game;
  e.event = event;
  return e;
}

TEST(CCOutboxFile, EntriesComeBackExactlyAndADamagedFileIsRefused) {
  const std::vector<CCOutboxEntry> entries = {Move(7, 0, "e2-e4"), Move(7, 2, "e7-e8=Q+", true),
                                              Signal(7, 11), Signal(12, 0)};
  std::vector<CCOutboxEntry> back;
  ASSERT_TRUE(ReadCCOutbox(WriteCCOutbox(entries), back));
  EXPECT_EQ(back, entries);
  EXPECT_TRUE(ReadCCOutbox("", back));
  EXPECT_TRUE(back.empty());

  const std::string head = "QVCCOUTBOX 1\n";
  const char* damaged[] = {
      "QVCCOUTBOX 2\nS 1 10\n",     // another format
      "M 1 0 0 e2-e4\n",            // no head
      "QVCCOUTBOX 1\nM 1 0 e2-e4",  // a field short
      "QVCCOUTBOX 1\nM 1 0 2 e2-e4",
      "QVCCOUTBOX 1\nM 0 0 0 e2-e4",  // no game
      "QVCCOUTBOX 1\nM 1 -1 0 e2-e4",
      "QVCCOUTBOX 1\nM 1 x 0 e2-e4",
      "QVCCOUTBOX 1\nS 1 99999999999\n",
      "QVCCOUTBOX 1\nX 1 2\n",
  };
  for (const char* text : damaged)
    EXPECT_FALSE(ReadCCOutbox(text, back)) << text;
  EXPECT_FALSE(ReadCCOutbox(head + "M 1 0 0 " + std::string(40, 'a') + "\n", back));
  std::string many = head;
  for (std::size_t i = 0; i <= kCCOutboxMaxEntries; ++i)
    many += "S 1 10\n";
  EXPECT_FALSE(ReadCCOutbox(many, back));
  EXPECT_EQ(back.size(), kCCOutboxMaxEntries);
}

class CCOutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("qv_cc_outbox_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = (folder / "ccoutbox.txt").string();
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
  std::string path;
};

TEST_F(CCOutboxTest, AnEntryIsKeptAcrossARestartUntilTheHostAnswersAndGoesInOrder) {
  {
    CCOutbox box(path);
    ASSERT_TRUE(box.Load());  // no file yet
    ASSERT_TRUE(box.Add(Move(3, 4, "Ng1-f3", true)));
    ASSERT_TRUE(box.Add(Signal(3, 19)));
    const CCOutboxEntry* due = box.Due(0);
    ASSERT_NE(due, nullptr);
    EXPECT_EQ(*due, Move(3, 4, "Ng1-f3", true));
    box.MarkSent(0);
    EXPECT_EQ(box.Due(0), nullptr);  // one at a time: the signal waits
    // The program ends here, the answer never heard.
  }
  CCOutbox box(path);
  ASSERT_TRUE(box.Load());
  ASSERT_EQ(box.Entries().size(), 2u);
  EXPECT_TRUE(box.HasMove(3));
  EXPECT_FALSE(box.HasMove(4));

  // A failed request: the same entry again, after 2 s, then 4 s.
  box.MarkSent(1000);
  EXPECT_EQ(box.OnAnswer(-1, 1000), CCOutbox::Answer::kRetry);
  EXPECT_EQ(box.Due(2999), nullptr);
  ASSERT_NE(box.Due(3000), nullptr);
  box.MarkSent(3000);
  EXPECT_EQ(box.OnAnswer(-1, 3000), CCOutbox::Answer::kRetry);
  EXPECT_EQ(box.Due(6999), nullptr);
  ASSERT_NE(box.Due(7000), nullptr);
  EXPECT_EQ(box.Due(7000)->kind, Kind::kMove);

  box.MarkSent(7000);
  EXPECT_EQ(box.OnAnswer(1765000000, 7000), CCOutbox::Answer::kConfirmed);
  ASSERT_NE(box.Due(7000), nullptr);  // no pause after a confirmation
  EXPECT_EQ(*box.Due(7000), Signal(3, 19));
  CCOutbox reread(path);
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.Entries(), std::vector<CCOutboxEntry>{Signal(3, 19)});

  // A refusal is final: the entry leaves and comes back for the message.
  box.MarkSent(7000);
  CCOutboxEntry refused;
  EXPECT_EQ(box.OnAnswer(-4, 7000, &refused), CCOutbox::Answer::kRefused);
  EXPECT_EQ(refused, Signal(3, 19));
  EXPECT_TRUE(box.Entries().empty());
  ASSERT_TRUE(reread.Load());
  EXPECT_TRUE(reread.Entries().empty());
  // An answer with nothing on its way changes nothing.
  EXPECT_EQ(box.OnAnswer(1, 7000), CCOutbox::Answer::kRetry);
}

TEST_F(CCOutboxTest, ASendThatIsNeverAnsweredIsMadeAgainAndItsLateAnswerIsIgnored) {
  CCOutbox box(path);
  ASSERT_TRUE(box.Add(Move(5, 0, "e2-e4")));
  ASSERT_TRUE(box.Add(Signal(5, 18)));
  const int first = box.MarkSent(1000);
  // The answer was dropped (the connection reset): the outbox is not held.
  EXPECT_EQ(box.Due(1000 + kCCOutboxAnswerWaitMs - 1), nullptr);
  const CCOutboxEntry* again = box.Due(1000 + kCCOutboxAnswerWaitMs);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(*again, Move(5, 0, "e2-e4"));
  const int second = box.MarkSent(1000 + kCCOutboxAnswerWaitMs);
  EXPECT_NE(first, second);
  // The first send's answer turns up after all: it is not the second's.
  EXPECT_EQ(box.OnAnswer(1, 200000, nullptr, first), CCOutbox::Answer::kStale);
  EXPECT_EQ(box.Entries().size(), 2u);
  EXPECT_EQ(box.Due(200000), nullptr);  // the second send is still on its way
  CCOutboxEntry answered;
  EXPECT_EQ(box.OnAnswer(2, 200000, &answered, second), CCOutbox::Answer::kConfirmed);
  EXPECT_EQ(answered, Move(5, 0, "e2-e4"));
  ASSERT_NE(box.Due(200000), nullptr);
  EXPECT_EQ(*box.Due(200000), Signal(5, 18));
}

TEST_F(CCOutboxTest, AnUnwritableFileKeepsNothingAndADamagedOneIsReported) {
  CCOutbox nowhere((folder / "missing" / "ccoutbox.txt").string());
  EXPECT_FALSE(nowhere.Add(Move(1, 0, "e2-e4")));
  EXPECT_TRUE(nowhere.Entries().empty());
  CCOutbox box(path);
  EXPECT_FALSE(box.Add(Move(1, 0, "e2 e4")));  // a blank would split the line
  std::ofstream(path) << "QVCCOUTBOX 1\nS 2 10\nM bad\n";
  EXPECT_FALSE(box.Load());
  EXPECT_EQ(box.Entries(), std::vector<CCOutboxEntry>{Signal(2, 10)});
}

TEST(CCOutboxFile, EntriesAreSentWithTheirPlyDrawOfferOrEvent) {
  EXPECT_EQ(CCOutboxQuery(Move(7, 4, "Ng1-f3", true), "a&b"),
            "player=a%26b&gid=7&move=Ng1-f3&ply=4&draw=1");
  EXPECT_EQ(CCOutboxQuery(Move(7, 0, "e7-e8=Q+"), "al"), "player=al&gid=7&move=e7-e8%3DQ%2B&ply=0");
  EXPECT_EQ(CCOutboxQuery(Signal(9, 11), "al"), "player=al&gid=9&event=11");
}

TEST(CCRefusalText, EveryRefusalHasAText) {
  for (int code : {-1, -2, -3, -4, -5, -6, -25, -77}) {
    const std::string text = CCRefusalText(code);
    EXPECT_FALSE(text.empty()) << code;
  }
  EXPECT_NE(CCRefusalText(-77).find("-77"), std::string::npos);
  EXPECT_NE(CCRefusalText(-5), CCRefusalText(-4));
}

}  // namespace
}  // namespace qv
