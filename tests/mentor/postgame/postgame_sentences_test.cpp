// The sentence tables and the typed formatter that fills them.
#include "mentor/postgame/postgame_sentences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Every cell of every table receives an argument of the right kind for each
// of its conversions, and nothing of a conversion is left in the text.
TEST(PostGameSentences, EveryConversionOfEveryCellGetsItsArgument) {
  const std::string name = "Pellam";
  int cells = 0;
  for (const CourseTable table : kAllCourseTables) {
    const int timings = IsLostTable(table) ? 4 : 1;
    for (int band = 0; band < 5; ++band)
      for (int timing = 0; timing < timings; ++timing)
        for (int variant = 0; variant < 3; ++variant) {
          const char* sentence = CourseSentence(table, band, timing, variant);
          ASSERT_NE(sentence, nullptr);
          EXPECT_GT(std::string(sentence).size(), 10u);
          const auto args = CourseArguments(table, band, timing, variant, name, 1234, 1567);
          EXPECT_TRUE(SentenceFitsArguments(sentence, args))
              << static_cast<int>(table) << " [" << band << "][" << timing << "][" << variant
              << "] " << sentence;
          const std::string text = FormatSentence(sentence, args);
          EXPECT_EQ(text.find("%s"), std::string::npos) << text;
          EXPECT_EQ(text.find("%d"), std::string::npos) << text;
          ++cells;
        }
  }
  EXPECT_EQ(cells, 4 * 15 + 4 * 60 + 4 * 15);
  for (const HistoryTable table : kAllHistoryTables)
    for (int band = 0; band < 5; ++band) {
      const std::vector<SentenceArg> args = {HistoryTableTakesNumber(table) ? SentenceArg(7)
                                                                            : SentenceArg(name)};
      EXPECT_TRUE(SentenceFitsArguments(HistorySentence(table, band), args))
          << HistorySentence(table, band);
    }
  for (const StreakTable table : kAllStreakTables)
    for (int variant = 0; variant < 3; ++variant) {
      const std::vector<SentenceArg> args = {7};
      EXPECT_TRUE(SentenceFitsArguments(StreakSentence(table, variant), args))
          << StreakSentence(table, variant);
      EXPECT_NE(FormatSentence(StreakSentence(table, variant), args).find('7'), std::string::npos);
    }
}

TEST(PostGameSentences, CellsWithTheirOwnArgumentsReadNumbersAndNames) {
  const struct {
    CourseTable table;
    int band, timing, variant;
    const char* text;
  } cases[] = {
      {CourseTable::kWonBalanced, 2, 0, 2,
       "You won - an expected result, as you out-rank Pellam by 333 points."},
      {CourseTable::kLostBalanced, 4, 2, 1,
       "You tried to resist, all right. Still, the 1234-rated Pellam played on even terms with "
       "you."},
      {CourseTable::kLostBlunder, 4, 1, 2,
       "Pellam's rating is 1234. Your is 1567. You were supposed to win, but you didn't. The "
       "beauty of chess, eh?"},
      {CourseTable::kStalemate, 4, 0, 0,
       "Careless play. You were supposed to win comfortably against a 1234-rated player and you "
       "ended in stalemate."},
      {CourseTable::kWonDisputed, 1, 0, 1,
       "Pellam is rated 1234, you 1567 - and still you won this see-saw battle. Great!"},
  };
  for (const auto& c : cases) {
    const auto args = CourseArguments(c.table, c.band, c.timing, c.variant, "Pellam", 1234, 1567);
    EXPECT_EQ(FormatSentence(CourseSentence(c.table, c.band, c.timing, c.variant), args), c.text);
  }
}

TEST(PostGameSentences, TheFormatterNeverTakesTableTextAsAFormat) {
  const std::vector<SentenceArg> args = {std::string("Ann"), 42};
  const struct {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"%s has %d points", "Ann has 42 points"},
      {"%d%% of %s", "% of "},  // kinds swapped: both left out
      {"100%% sure, %s", "100% sure, Ann"},
      {"%n%x%p %s", "%n%x%p Ann"},  // no other conversion is read
      {"%s %d %s %d", "Ann 42  "},  // more conversions than arguments
      {"trailing %", "trailing %"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatSentence(c.pattern, args), c.text) << c.pattern;
  }
  EXPECT_TRUE(SentenceFitsArguments("%s has %d", args));
  EXPECT_FALSE(SentenceFitsArguments("%d has %s", args));
  EXPECT_FALSE(SentenceFitsArguments("%s %d %d", args));
  EXPECT_TRUE(SentenceFitsArguments("no conversion, 100%%", args));
}

TEST(PostGameSentences, FixedRemarksFollowTheirCodes) {
  EXPECT_EQ(std::string(ResignationRemark(4)), "OK, resigning here seemed a logical choice.");
  EXPECT_NE(std::string(ResignationRemark(1)).find("in your favor"), std::string::npos);
  EXPECT_NE(std::string(ResignationRemark(2)).find("balanced"), std::string::npos);
  EXPECT_EQ(std::string(ResignationRemark(3)), "");
  EXPECT_EQ(std::string(AgreementRemark(3)), AgreementRemark(4));
  EXPECT_EQ(std::string(AgreementRemark(0)), "");
}

}  // namespace
}  // namespace qv
