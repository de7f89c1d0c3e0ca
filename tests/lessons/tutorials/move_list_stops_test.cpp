// The commentary stops of an annotated game: where they begin and end, what
// the list shows of them, the resume entry, and the Course text however long
// the commentary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "lessons/tutorials/move_list_stops.h"

namespace qv {
namespace {

// plies moves; a clip at each ply of clipPlies (from 1), a text on each.
std::vector<MoveCommentary> Game(int plies, const std::vector<int>& clipPlies) {
  std::vector<MoveCommentary> moves(static_cast<std::size_t>(plies));
  for (int ply = 1; ply <= plies; ++ply)
    moves[static_cast<std::size_t>(ply - 1)].text = "ply " + std::to_string(ply);
  for (int ply : clipPlies)
    moves[static_cast<std::size_t>(ply - 1)].script = "{W:clip" + std::to_string(ply) + "}{S:e2e4}";
  return moves;
}

TEST(MoveListStopsTest, AVoiceClipIsFoundInEveryFormTheVoiceSpeaks) {
  const struct {
    const char* script;
    const char* clip;
  } cases[] = {
      {"{W:intro01}", "intro01"},
      {"{D:500}{w:late}{S:e2e4}", "late"},
      {"{Z:other}", "other"},
      {"{W name}", "name"},
      {"{W:clip:extra}", "clip"},
      {"{S:e2e4}{A:Re2e4}", ""},
      {"plain words, no group", ""},
      {"{W:}", ""},
      {"{", ""},
      {"{Q:which?{W:q1}}", "q1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FirstVoiceClip(c.script), c.clip) << c.script;
}

TEST(MoveListStopsTest, APgnCommentCarriesBothTheTextAndTheScript) {
  const MoveCommentary both =
      SplitMoveCommentary("  The knight jumps in. {W:k01}{S:g1f3}\r\n", nullptr);
  EXPECT_EQ(both.text, "The knight jumps in.");
  EXPECT_EQ(both.script, "{W:k01}{S:g1f3}");
  const MoveCommentary own = SplitMoveCommentary("Words {H:e4}", "{W:own}{A:Re2e4}");
  EXPECT_EQ(own.text, "Words");
  EXPECT_EQ(own.script, "{W:own}{A:Re2e4}");
  EXPECT_EQ(SplitMoveCommentary(nullptr, nullptr).script, "");
}

TEST(MoveListStopsTest, StopsCoverThePliesUpToTheNextStop) {
  MoveListStops stops(Game(10, {3, 6, 9}));
  ASSERT_EQ(stops.StopCount(), 3);
  const struct {
    int ply;
    int stop;
  } owners[] = {{1, 2}, {2, 2}, {3, 0}, {5, 0}, {6, 1}, {8, 1}, {9, 2}, {10, 2}};
  for (const auto& o : owners)
    EXPECT_EQ(stops.StopOfPly(o.ply), o.stop) << "ply " << o.ply;

  const struct {
    int current;
    int visibleEnd;
    int framedFirst;
  } views[] = {{-1, 2, 3}, {0, 5, 3}, {1, 8, 6}, {2, 10, 9}};
  for (const auto& v : views) {
    stops.SetCurrent(v.current);
    EXPECT_EQ(stops.VisibleEnd(), v.visibleEnd) << "stop " << v.current;
    EXPECT_EQ(stops.FramedFirst(), v.framedFirst) << "stop " << v.current;
  }
}

TEST(MoveListStopsTest, StepsStayWithinTheStops) {
  MoveListStops stops(Game(10, {3, 6, 9}));
  EXPECT_EQ(stops.Current(), -1);
  EXPECT_TRUE(stops.Next());
  EXPECT_TRUE(stops.Next());
  EXPECT_TRUE(stops.Next());
  EXPECT_FALSE(stops.Next());
  EXPECT_EQ(stops.Current(), 2);
  stops.SetCurrent(0);
  stops.Previous();
  stops.Previous();
  EXPECT_EQ(stops.Current(), -1);
  stops.SetCurrent(40);
  EXPECT_EQ(stops.Current(), 2);
}

TEST(MoveListStopsTest, AGameWithoutClipsHasNoStopsAndShowsEveryMove) {
  MoveListStops stops(Game(7, {}));
  EXPECT_EQ(stops.StopCount(), 0);
  EXPECT_EQ(stops.VisibleEnd(), 7);
  EXPECT_EQ(stops.StopOfPly(4), -1);
  EXPECT_FALSE(stops.Next());
  EXPECT_EQ(stops.Current(), -1);
  EXPECT_TRUE(stops.AllVisited());
}

TEST(MoveListStopsTest, EveryStopIsKeptPastAHundred) {
  std::vector<int> clips;
  for (int ply = 1; ply <= 250; ++ply)
    clips.push_back(ply);
  MoveListStops stops(Game(250, clips));
  ASSERT_EQ(stops.StopCount(), 250);
  EXPECT_EQ(stops.FirstPly(249), 250);
  EXPECT_EQ(stops.StopOfPly(201), 200);
  stops.SetCurrent(180);
  EXPECT_EQ(stops.VisibleEnd(), 181);
  EXPECT_EQ(stops.StopScript(180), "{W:clip181}{S:e2e4}");
  for (int stop = 0; stop < 249; ++stop)
    stops.MarkVisited(stop);
  EXPECT_FALSE(stops.AllVisited());
  stops.MarkVisited(249);
  EXPECT_TRUE(stops.AllVisited());
}

TEST(MoveListStopsTest, TheStoredStopIsPlayedAgainOnResume) {
  MoveListStops stops(Game(12, {2, 4, 6, 8, 10}));
  const struct {
    int entry;
    int current;
  } cases[] = {{3, 2}, {1, 0}, {0, -1}, {-1, -1}, {99, 4}};
  for (const auto& c : cases) {
    stops.Resume(c.entry);
    EXPECT_EQ(stops.Current(), c.current) << "entry " << c.entry;
  }
  // Stored at close, resumed at the next open, one step on: the same stop.
  stops.SetCurrent(3);
  MoveListStops again(Game(12, {2, 4, 6, 8, 10}));
  again.Resume(stops.ResumeEntry());
  again.Next();
  EXPECT_EQ(again.Current(), 3);
}

TEST(MoveListStopsTest, TheCourseTextJoinsTheStopsCommentaryWhateverItsLength) {
  MoveListStops stops(Game(10, {3, 6, 9}));
  stops.SetCurrent(0);
  EXPECT_EQ(stops.CourseText(), "ply 3\r\nply 4\r\nply 5");
  EXPECT_EQ(stops.CourseScripts(), "{W:clip3}{S:e2e4}");
  stops.SetCurrent(-1);
  EXPECT_EQ(stops.CourseText(), "ply 1\r\nply 2");

  std::vector<MoveCommentary> longGame(2000);
  longGame[0].script = "{W:only}";
  for (auto& move : longGame)
    move.text = std::string(120, 'x');
  longGame.back().text += "  \r\n ";
  MoveListStops big(std::move(longGame));
  big.SetCurrent(0);
  const std::string text = big.CourseText();
  EXPECT_EQ(text.size(), 2000u * 120u + 1999u * 2u);
  EXPECT_EQ(text.find("ERROR"), std::string::npos);
  EXPECT_EQ(text.back(), 'x');
}

TEST(MoveListStopsTest, AnAnnotatedPgnGameGivesItsStops) {
  const char* pgn =
      "[Event \"Lesson\"]\n[White \"A\"]\n[Black \"B\"]\n[Result \"*\"]\n\n"
      "1. e4 {The centre. {W:g01}{A:Ge2e4}} e5 2. Nf3 {Plain words only.} Nc6 "
      "3. Bb5 {The bishop pins nothing yet. {D:300}{W:g02}{H:c6}} *\n";
  GameRecord* game =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(game, nullptr);
  ASSERT_EQ(ReadPgnText(pgn, game), 0);
  MoveListStops stops(ReadGameCommentary(game));
  DestroyGame(game);
  ASSERT_EQ(stops.PlyCount(), 5);
  ASSERT_EQ(stops.StopCount(), 2);
  EXPECT_EQ(stops.FirstPly(0), 1);
  EXPECT_EQ(stops.FirstPly(1), 5);
  stops.SetCurrent(0);
  EXPECT_EQ(stops.CourseText(), "The centre.\r\nPlain words only.");
  EXPECT_EQ(stops.StopScript(1), "{D:300}{W:g02}{H:c6}");
}

}  // namespace
}  // namespace qv
