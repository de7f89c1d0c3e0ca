// The evaluation's weight table and the tuner's pieces that decide what it
// becomes: the table file written and read back, the names that tie the file
// to the engine, and the logistic error the tuner makes small.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "corvid/eval.h"
#include "corvid/eval_weights.h"
#include "texel.h"

namespace corvid_tune {
namespace {

using corvid::kWeightCount;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(CorvidWeights, EveryWeightHasItsOwnName) {
  std::set<std::string> names;
  for (int i = 0; i < kWeightCount; ++i) {
    const std::string name = corvid::WeightName(i);
    EXPECT_FALSE(name.empty()) << "weight " << i;
    EXPECT_TRUE(names.insert(name).second) << name << " twice";
  }
  EXPECT_STREQ(corvid::WeightName(corvid::kWPassedEg + 6), "passed_eg[6]");
  EXPECT_STREQ(corvid::WeightName(corvid::kWTempo), "tempo");
}

// The engine's table file is exactly what the tool writes for it, so a tuned
// table replaces it whole and a hand edit shows in review.
TEST(CorvidWeights, TheSourceFileIsTheToolsTable) {
  const std::string text = ReadText(std::string(QV_SOURCE_DIR) + "/src/corvid/eval_weights.cpp");
  ASSERT_FALSE(text.empty());
  std::vector<int> read;
  ASSERT_TRUE(ReadWeightTable(text, read));
  EXPECT_EQ(read, BuiltInWeights());
  EXPECT_EQ(WriteWeightTable(BuiltInWeights()), text);
}

TEST(CorvidWeights, TableRoundTripAndDamagedTables) {
  std::vector<int> weights = BuiltInWeights();
  for (int i = 0; i < kWeightCount; ++i)
    weights[size_t(i)] = (i * 37 % 201) - 100;  // negative, zero and three-digit values
  std::vector<int> read;
  ASSERT_TRUE(ReadWeightTable(WriteWeightTable(weights), read));
  EXPECT_EQ(read, weights);

  const std::string good = WriteWeightTable(weights);
  const std::string tail = "// tempo\n";
  const size_t lineEnd = good.find(tail) + tail.size();
  const size_t lineStart = good.rfind('\n', good.find(tail)) + 1;
  struct Damaged {
    const char* what;
    std::string text;
  };
  const Damaged damaged[] = {
      {"one number short", good.substr(0, lineStart) + good.substr(lineEnd)},
      {"one number more", good.substr(0, lineStart) + "    1,\n" + good.substr(lineStart)},
      {"a word for a number",
       good.substr(0, lineStart) + "    x,  // tempo\n" + good.substr(lineEnd)},
      {"no table", "const int kOther[3] = {1, 2, 3};\n"},
      {"no end", good.substr(0, good.find("};"))},
  };
  for (const Damaged& d : damaged) {
    std::vector<int> out = {7};
    EXPECT_FALSE(ReadWeightTable(d.text, out)) << d.what;
    EXPECT_EQ(out, std::vector<int>{7}) << d.what;
  }
}

Sample MakeSample(const char* fen, double result) {
  Sample s;
  EXPECT_TRUE(ParseSample(std::string(fen) + ";" +
                              (result == 1   ? "1"
                               : result == 0 ? "0"
                                             : "0.5"),
                          s));
  return s;
}

TEST(CorvidWeights, SamplesAreReadOnlyWithAResult) {
  Sample s;
  EXPECT_TRUE(ParseSample("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;0.5", s));
  EXPECT_EQ(s.result, 0.5);
  for (const char* bad : {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;1/2",
                          "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;", "8/8/8/8/8/8/8/8 w - - 0 1;1"})
    EXPECT_FALSE(ParseSample(bad, s)) << bad;
}

// White a queen up: the error is small when White won and large when it lost,
// the same seen from either colour, and does not depend on the threads.
TEST(CorvidWeights, LogisticErrorFollowsTheResults) {
  EXPECT_DOUBLE_EQ(ExpectedScore(0, 1.2), 0.5);
  EXPECT_NEAR(ExpectedScore(400, 1.0), 10.0 / 11.0, 1e-12);
  EXPECT_NEAR(ExpectedScore(-150, 1.1) + ExpectedScore(150, 1.1), 1.0, 1e-12);

  const char* whiteUp = "4k3/pppp4/8/8/8/8/PPPP4/3QK3 w - - 0 1";
  const char* blackUp = "3qk3/pppp4/8/8/8/8/PPPP4/4K3 b - - 0 1";  // the colours swapped
  const std::vector<int> w = BuiltInWeights();
  const double won = MeanError({MakeSample(whiteUp, 1)}, w, 1.0, 1);
  const double lost = MeanError({MakeSample(whiteUp, 0)}, w, 1.0, 1);
  EXPECT_LT(won, 0.01);
  EXPECT_GT(lost, 0.9);
  EXPECT_NEAR(MeanError({MakeSample(blackUp, 0)}, w, 1.0, 1), won, 1e-15);
  EXPECT_DOUBLE_EQ(MeanError({MakeSample(whiteUp, 1), MakeSample(whiteUp, 0)}, w, 1.0, 1),
                   (won + lost) / 2);

  std::vector<Sample> many;
  for (int i = 0; i < 7; ++i) {
    many.push_back(MakeSample(whiteUp, i % 3 == 0 ? 0.5 : 1));
    many.push_back(MakeSample("r3k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", i % 2 ? 0.5 : 0));
  }
  EXPECT_NEAR(MeanError(many, w, 0.8, 1), MeanError(many, w, 0.8, 3), 1e-12);

  // The fitted scale is at the bottom of the error curve.
  const double k = FitScale(many, w, 2);
  EXPECT_LE(MeanError(many, w, k, 1), MeanError(many, w, k * 1.2, 1));
  EXPECT_LE(MeanError(many, w, k, 1), MeanError(many, w, k / 1.2, 1));
}

// A table whose pawns are worth little mispredicts games won by a pawn; the
// tuner raises them back and the error falls.
TEST(CorvidWeights, TuningLowersTheErrorOfABadTable) {
  std::vector<Sample> samples;
  const char* pawnUp[] = {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", "4k3/8/8/8/2P5/8/8/3K4 b - - 0 1",
                          "3k4/8/8/8/5P2/8/8/5K2 w - - 0 1", "5k2/8/8/8/8/1P6/8/1K6 b - - 0 1"};
  for (const char* fen : pawnUp)
    samples.push_back(MakeSample(fen, 1));
  samples.push_back(MakeSample("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0.5));
  std::vector<int> weights = BuiltInWeights();
  weights[corvid::kWMaterialEg] = 10;  // the pawn, first of the run
  const double before = MeanError(samples, weights, 1.0, 1);
  TuneOptions options;
  options.passes = 2;
  const double after = Tune(samples, weights, options);
  EXPECT_LT(after, before);
  EXPECT_GT(weights[corvid::kWMaterialEg], 10);
}

// The ridge penalty: without it the bad pawn value is raised; with a heavy one
// no weight leaves the table it started from (its prior), however the data
// pulls.
TEST(CorvidWeights, ARidgePenaltyHoldsTheWeightsAtTheirPrior) {
  std::vector<Sample> samples;
  for (const char* fen : {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", "3k4/8/8/8/5P2/8/8/5K2 w - - 0 1"})
    samples.push_back(MakeSample(fen, 1));
  std::vector<int> start = BuiltInWeights();
  start[corvid::kWMaterialEg] = 10;
  struct Case {
    double l2;
    bool moves;
  };
  for (const Case c : {Case{0.0, true}, Case{1.0, false}}) {
    std::vector<int> weights = start;
    TuneOptions options;
    options.passes = 2;
    options.l2 = c.l2;
    Tune(samples, weights, options);
    EXPECT_EQ(weights[corvid::kWMaterialEg] > 10, c.moves) << c.l2;
    if (!c.moves) {
      EXPECT_EQ(weights, start);
    }
  }
}

// A line met again, in the same file or a later one, is read once; a line
// without a result is no sample and no repeat.
TEST(CorvidWeights, RepeatedLinesAreReadOnce) {
  const std::string a = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;0.5",
                    b = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1;1",
                    c = "4k3/8/8/3P4/8/8/8/4K3 b - - 0 1;0";
  std::unordered_set<std::string> seen;
  std::vector<Sample> out;
  std::istringstream first(a + "\n" + b + "\n" + a + "\nnot a sample\nnot a sample\n");
  EXPECT_EQ(ReadSamples(first, out, seen), 1u);
  std::istringstream second(b + "\n" + c + "\n" + a + "\n");
  EXPECT_EQ(ReadSamples(second, out, seen), 2u);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].result, 0.5);
  EXPECT_EQ(out[1].result, 1);  // the same position with another result is another sample
  EXPECT_EQ(out[2].result, 0);
}

// Whole runs of lines go to the held-out set, one run in ten.
TEST(CorvidWeights, EveryTenthRunOfLinesIsHeldOut) {
  std::vector<Sample> all;
  for (int i = 0; i < 40; ++i)  // the lines that should be held out are marked as wins
    all.push_back(MakeSample("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", i % 20 >= 18 ? 1 : 0));
  std::vector<Sample> fit, heldOut;
  SplitHeldOut(all, fit, heldOut, 2);
  ASSERT_EQ(heldOut.size(), 4u);
  ASSERT_EQ(fit.size(), 36u);
  for (const Sample& s : heldOut)
    EXPECT_EQ(s.result, 1);
  for (const Sample& s : fit)
    EXPECT_EQ(s.result, 0);
}

// Fitted positions that say a pawn up loses pull the pawn's value down, but
// held-out positions say it wins: their error rises after the first pass, so
// the run stops and hands back the table that predicted them best, the one it
// started from.
TEST(CorvidWeights, AFitThatWorsensTheHeldOutPositionsIsUndone) {
  const char* pawnUp[] = {"4k3/8/8/3P4/8/8/8/4K3 w - - 0 1", "3k4/8/8/8/5P2/8/8/5K2 w - - 0 1",
                          "5k2/8/8/8/8/1P6/8/1K6 b - - 0 1"};
  std::vector<Sample> misleading, heldOut;
  for (const char* fen : pawnUp) {
    misleading.push_back(MakeSample(fen, 0));
    heldOut.push_back(MakeSample(fen, 1));
  }
  misleading.push_back(MakeSample("4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0.5));
  const std::vector<int> start = BuiltInWeights();

  std::vector<int> unchecked = start;
  TuneOptions options;
  options.passes = 3;
  Tune(misleading, unchecked, options);
  EXPECT_LT(unchecked[corvid::kWMaterialEg], start[corvid::kWMaterialEg]);

  std::vector<int> checked = start;
  options.heldOut = &heldOut;
  std::vector<std::string> lines;
  options.log = [&lines](const std::string& line) { lines.push_back(line); };
  Tune(misleading, checked, options);
  EXPECT_EQ(checked, start);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("held-out error rose"), std::string::npos) << lines.back();
}

}  // namespace
}  // namespace corvid_tune
