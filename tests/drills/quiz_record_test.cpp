// The lesson quiz's record, the teacher's packing of the answers, the answer
// table's limits and the summary.
#include "drills/quiz_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Leaves the correct index and the seconds at the record's defaults, because PackQuizAnswers takes
// both as separate arguments. The default question is the text that the summary test later expects
// to see printed.
QuizRecord Written(std::array<std::string, 4> answers, std::string question = "Best move?") {
  QuizRecord r;
  r.question = std::move(question);
  r.answers = std::move(answers);
  return r;
}

TEST(QuizRecord, TheTeachersAnswersArePackedToTheFront) {
  // The checked index counts the four slots as typed, while correct counts the packed ones. With A
  // and C filled and C checked, 2 becomes 1, since only one filled slot stands before it. With
  // none checked (-1), correct comes out as 0.
  struct Case {
    const char* name;
    std::array<std::string, 4> answers;
    int checked;
    int seconds;
    std::array<std::string, 4> sent;
    int correct;
    int sentSeconds;
  };
  // Holds 25 characters, so the cut to 19 is visible.
  const std::string long20(25, 'x');
  const Case cases[] = {
      {"A and C, C right", {"Nf3", "", "e4", ""}, 2, 30, {"Nf3", "e4", "", ""}, 1, 30},
      {"B and D, D right", {"", "d4", "", "c4"}, 3, 10, {"d4", "c4", "", ""}, 1, 10},
      {"all four, B right", {"a", "b", "c", "d"}, 1, 60, {"a", "b", "c", "d"}, 1, 60},
      {"none checked", {"a", "b", "", ""}, -1, 20, {"a", "b", "", ""}, 0, 20},
      {"a countdown of 0 sends 5", {"a", "b", "", ""}, 0, 0, {"a", "b", "", ""}, 0, 5},
      {"a countdown above 60", {"a", "b", "", ""}, 0, 600, {"a", "b", "", ""}, 0, 60},
      {"long answers are cut",
       {long20, "b", "", ""},
       0,
       5,
       {std::string(19, 'x'), "b", "", ""},
       0,
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QuizRecord sent = PackQuizAnswers(Written(c.answers), c.checked, c.seconds);
    EXPECT_EQ(sent.answers, c.sent);
    EXPECT_EQ(sent.correct, c.correct);
    EXPECT_EQ(sent.seconds, c.sentSeconds);
  }
  // The question is cut too: 99 characters are kept of 150.
  EXPECT_EQ(PackQuizAnswers(Written({"a", "b", "", ""}, std::string(150, 'q')), 0, 5).question,
            std::string(99, 'q'));
}

// Sending needs a question, at least two filled answers and a checked slot that is itself filled.
// Gaps between the answers are allowed, since packing closes them.
TEST(QuizRecord, SendIsOfferedOnlyForACompleteQuestion) {
  EXPECT_TRUE(QuizSendable(Written({"a", "", "c", ""}), 2));
  EXPECT_FALSE(QuizSendable(Written({"a", "", "", ""}), 0));       // one answer
  EXPECT_FALSE(QuizSendable(Written({"a", "b", "", ""}), -1));     // none checked
  EXPECT_FALSE(QuizSendable(Written({"a", "b", "", ""}), 2));      // checked one empty
  EXPECT_FALSE(QuizSendable(Written({"a", "b", "", ""}, ""), 0));  // no question
}

TEST(QuizRecord, WrittenRecordsReadBackAndDamagedOnesAreRefused) {
  // Slot 3 is checked, but the empty second slot drops out, so Pawn is packed at index 2.
  QuizRecord q = PackQuizAnswers(Written({"Knight", "", "Rook", "Pawn"}), 3, 25);
  q.question = std::string(120, 'q');  // longer than the field: cut when written
  const QuizRecordBytes bytes = WriteQuizRecord(q);
  EXPECT_EQ(bytes[180], 2);  // the correct index, little-endian
  EXPECT_EQ(bytes[184], 25);
  QuizRecord read;
  ASSERT_TRUE(ReadQuizRecord(bytes, read));
  EXPECT_EQ(read.question, std::string(99, 'q'));
  // The extra parentheses keep the macro from splitting its argument at the commas inside the
  // braces.
  EXPECT_EQ(read.answers, (std::array<std::string, 4>{"Knight", "Rook", "Pawn", ""}));
  EXPECT_EQ(read.correct, 2);

  struct Damage {
    const char* name;
    std::size_t at;
    std::uint8_t value;
  };
  // The question fills bytes 0 to 99 and the first answer 100 to 119. The correct index starts at
  // 180 with its lowest byte, so 0x80 at 183 sets the sign bit. Index 3 is in range but names the
  // slot that packing left empty.
  const Damage damages[] = {
      {"question without its terminator", 99, 'x'},
      {"answer without its terminator", 119, 'x'},
      {"correct index 4", 180, 4},
      {"correct index negative", 183, 0x80},
      {"correct answer empty", 180, 3},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    QuizRecordBytes damaged = bytes;
    if (d.at == 99) std::fill(damaged.begin(), damaged.begin() + 100, 'x');
    // Changing byte 119 alone would not do: the zeros after "Knight" would still end the text, so
    // the whole field is filled.
    if (d.at == 119) std::fill(damaged.begin() + 100, damaged.begin() + 120, 'x');
    damaged[d.at] = d.value;
    // Starts from the good record, so that a refused read which had already written some fields
    // would show up below.
    QuizRecord out = read;
    EXPECT_FALSE(ReadQuizRecord(damaged, out));
    EXPECT_EQ(out, read);  // left alone
  }
  // A buffer that is too short is refused as well.
  EXPECT_FALSE(ReadQuizRecord(std::span(bytes).first(187), read));
}

TEST(QuizAnswers, TheTableIsCutNeverOverflowedAndTakesOnlySoundAnswers) {
  std::vector<QuizPlayer> players;
  for (int i = 0; i < 150; ++i)
    players.push_back(
        {static_cast<std::int16_t>(i + 10), std::string(40, 'a') + std::to_string(i)});
  // Both entries now have id 10, and the id 11 is gone.
  players[1].id = players[0].id;  // the first match takes the answer
  QuizAnswerTable table;
  table.Reset(players, 1);
  // An assertion that stops the test, because the lines below index into the entries.
  ASSERT_EQ(table.Entries().size(), kQuizMaxPlayers);
  EXPECT_EQ(table.Entries()[0].name, std::string(29, 'a'));

  EXPECT_TRUE(table.Store(10, 1));
  EXPECT_TRUE(table.Entries()[0].correct);
  EXPECT_EQ(table.Entries()[1].answer, -1);
  // A wrong answer is still stored; only its correct flag stays false. The refused values 4 and -1
  // must then leave this 3 in place.
  EXPECT_TRUE(table.Store(12, 3));
  EXPECT_FALSE(table.Entries()[2].correct);
  EXPECT_FALSE(table.Store(12, 4));
  EXPECT_FALSE(table.Store(12, -1));
  EXPECT_EQ(table.Entries()[2].answer, 3);
  EXPECT_FALSE(table.Store(200, 0));  // a player past the cut, or never asked
}

TEST(QuizAnswers, TheSummaryCountsThoseWhoAnswered) {
  const QuizRecord q = PackQuizAnswers(Written({"e4", "d4", "c4", ""}), 0, 20);
  const std::vector<QuizPlayer> players = {{3, "Ann"}, {4, "Bob"}, {5, "Cy"}};
  QuizAnswerTable table;
  table.Reset(players, q.correct);
  const std::string rule(48, '-');

  // Taken before any answer is stored: each player counts as expired, and the shares print as
  // 0.00% although nobody answered.
  std::vector<std::string> none = table.Summary(q);
  const std::vector<std::string> expectedNone = {rule,
                                                 "Question:",
                                                 "Best move?",
                                                 " ",
                                                 "Correct answer:",
                                                 "A [e4]",
                                                 " ",
                                                 "Ann's time has expired.",
                                                 "Bob's time has expired.",
                                                 "Cy's time has expired.",
                                                 " ",
                                                 "Answer percentages:",
                                                 "A: 0.00%, B:0.00%, C:0.00%, D: 0.00%",
                                                 rule};
  EXPECT_EQ(none, expectedNone);

  table.Store(3, 0);
  table.Store(5, 2);
  const std::vector<std::string> some = table.Summary(q);
  // Seven fixed lines come before the players, so their lines start at index 7; with three players
  // the percentages land at 12.
  EXPECT_EQ(some[7], "Ann's answer was A. Correct!");
  EXPECT_EQ(some[8], "Bob's time has expired.");
  EXPECT_EQ(some[9], "Cy's answer was C. ");
  // Shares are taken of the two who answered, not of the three asked, so one answer gives 50.00%
  // and Bob's silence does not count.
  EXPECT_EQ(some[12], "A: 50.00%, B:0.00%, C:50.00%, D: 0.00%");
}

}  // namespace
}  // namespace qv
