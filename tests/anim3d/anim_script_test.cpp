// The figure and hand animation script readers: what a good script fills in,
// and every error message with the line it names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "anim3d/figure_anim_script.h"
#include "anim3d/mouse_anim_script.h"

namespace qv {
namespace {

// Sections are indexed by piece type, black on even and white on odd numbers: [PAWN_B] is 0,
// [PAWN_W] 1, [KING_B] 10. The result refers into s, so the script must outlive it.
const PieceAnimSection& Section(const FigureAnimScript& s, int index) {
  return s.sections[static_cast<std::size_t>(index)];
}

// One script mixes the layouts the reader must accept: a comment, a CRLF line end, tab and blank
// indents, blanks after an animation name, and animation lines with and without brackets.
TEST(FigureAnimScript, ReadsSectionsAnimationsAndSteps) {
  FigureAnimScript script;
  const AnimScriptResult r = ParseFigureAnimScript(script,
                                                   "# comment\n"
                                                   "[PAWN_W]\r\n"
                                                   "{\n"
                                                   "  MOVE: mRightWalk (0.5, 0.8)\n"
                                                   "  {\n"
                                                   "\tWalk (1.5), TRN_TC (1, 2.5)\n"
                                                   "  Turn , ROT_K\n"
                                                   "  NONE, PLAY, Hit\n"
                                                   "  Hop, LOOP_TC (0.5, 1, 2)\n"
                                                   "  NONE, FADE_LIGHTS (1, 2, 3, 4, 5, 6)\n"
                                                   "  Spin (2) , this is ignored\n"
                                                   "  Fade, FADE (x, 0.25)\n"
                                                   "  }\n"
                                                   "  IDLE: castleStand   \n"
                                                   "  {\n"
                                                   "  Stand\n"
                                                   "  }\n"
                                                   "}\n"
                                                   "[KING_B]\n"
                                                   "{\n"
                                                   "MOVE: mRightWalk\n"
                                                   "{\n"
                                                   "NONE, WAIT (2.5)\n"
                                                   "NONE, SET_END (1, -0.5), NONE\n"
                                                   "}\n");
  // An assertion rather than an expectation, because the checks below index into vectors that a
  // failed parse could leave empty.
  ASSERT_TRUE(r.ok) << r.message;
  const PieceAnimSection& pawn = Section(script, 1);
  EXPECT_TRUE(pawn.defined);
  // A section the script does not mention stays undefined.
  EXPECT_FALSE(Section(script, 0).defined);
  ASSERT_EQ(pawn.animations[kAnimMove].size(), 1u);
  const FigureAnimation& walk = pawn.animations[kAnimMove][0];
  EXPECT_EQ(walk.name, "mRightWalk");
  // The situation is not written in the script but derived from the start of the name: mRight
  // gives kSitRight.
  EXPECT_EQ(walk.situation, kSitRight);
  // The brackets after an animation's name hold the probability first and the volume second.
  EXPECT_FLOAT_EQ(walk.probability, 0.5f);
  EXPECT_FLOAT_EQ(walk.volume, 0.8f);
  // One step for each line between the brackets: Walk, Turn, the PLAY line, Hop, the FADE_LIGHTS
  // line, Spin and Fade.
  ASSERT_EQ(walk.steps.size(), 7u);
  EXPECT_EQ(walk.steps[0].name, "Walk");
  EXPECT_FLOAT_EQ(walk.steps[0].speed, 1.5f);
  EXPECT_EQ(walk.steps[0].function, kStepTrnTC);
  // The two values of TRN_TC (1, 2.5) land in different fields: 1 in extraCount and 2.5 in
  // fixedSquares.
  EXPECT_EQ(walk.steps[0].extraCount, 1);
  EXPECT_FLOAT_EQ(walk.steps[0].fixedSquares, 2.5f);
  EXPECT_EQ(walk.steps[1].function, kStepRotK);
  // NONE in the name's place is stored as an empty name. The word after PLAY is the response, not
  // a second animation of this figure.
  EXPECT_EQ(walk.steps[2].name, "");
  EXPECT_EQ(walk.steps[2].function, kStepPlay);
  EXPECT_EQ(walk.steps[2].response, "Hit");
  // LOOP_TC (0.5, 1, 2) gives the end offset before the start offset, an order that is easy to
  // swap by mistake.
  EXPECT_FLOAT_EQ(walk.steps[3].loopEndOffset, 0.5f);
  EXPECT_FLOAT_EQ(walk.steps[3].loopStartOffset, 1);
  EXPECT_FLOAT_EQ(walk.steps[3].squaresPerLoop, 2);
  // Checking the last of the six values shows that the list is read to its end and not shifted.
  EXPECT_FLOAT_EQ(walk.steps[4].lightParams[5], 6);
  // A blank between the speed's ")" and the comma: the rest of the line goes.
  EXPECT_EQ(walk.steps[5].function, kStepNone);
  // The speed was stored before the rest of the line was dropped, so 2 survives. After a bare name
  // the blank does no harm: "Turn , ROT_K" above keeps its function.
  EXPECT_FLOAT_EQ(walk.steps[5].speed, 2);
  // A value that is no number keeps the default.
  EXPECT_FLOAT_EQ(walk.steps[6].fadeFrom, 1);
  // The unreadable first value does not stop the list: FADE (x, 0.25) still takes its second
  // value.
  EXPECT_FLOAT_EQ(walk.steps[6].fadeTo, 0.25f);
  // Parsing leaves the variant count at -1, even for a step that has parameters.
  EXPECT_EQ(walk.steps[0].variantCount, -1);
  // The name alone decides the situation, whatever the type: castleStand is declared under IDLE:
  // and still counts as castling.
  EXPECT_EQ(pawn.animations[kAnimIdle][0].situation, kSitCastle);
  // The king reuses the name mRightWalk from the pawn's section, so a name has to be unique only
  // within its own section.
  const FigureAnimation& king = Section(script, 10).animations[kAnimMove][0];
  EXPECT_FLOAT_EQ(king.steps[0].waitTime, 2.5f);
  EXPECT_FLOAT_EQ(king.steps[1].endForward, 1);
  EXPECT_FLOAT_EQ(king.steps[1].endSideways, -0.5f);
  // No animation has been chosen yet. The index 0 could not say so, since it is a valid choice.
  EXPECT_EQ(pawn.lastChosen[kAnimMove][kSitRight], -1);
}

// A prefix counts only at the start of the name and with the right case: castleX gives 8 and
// kcastle 6, but mright finds nothing. A name without a known prefix gets 27, as does the empty
// name.
TEST(FigureAnimScript, SituationIsTheLastPrefixThatMatches) {
  const struct {
    const char* name;
    int situation;
  } cases[] = {{"mRightA", 0},      {"castleX", 8},     {"kcastle", 6},    {"Walk", 27},
               {"Qpromotion1", 21}, {"promotionX", 20}, {"aEvenHit", 14},  {"sDraw", 26},
               {"TauntA", 16},      {"mright", 27},     {"enPassant", 15}, {"", 27}};
  for (const auto& c : cases)
    EXPECT_EQ(SituationOfName(c.name), c.situation) << c.name;
}

// Wraps step lines into a section and an animation (the steps start on line 5).
std::string InAnimation(const std::string& steps) {
  // Adds the newline after the last step itself, so callers pass their steps without one. ROOK_B
  // and aOddHit are fixed because the expected messages quote the animation's name.
  return "[ROOK_B]\n{\nATTACK: aOddHit\n{\n" + steps + "\n}\n}\n";
}

TEST(FigureAnimScript, EveryMessageNamesItsLine) {
  // The entries own their text as std::string, because InAnimation returns temporaries that a
  // plain pointer would outlive.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Empty file!"},
      {"# only\n\n   # comments\n", "Empty file!"},
      {"(x\n", "Syntax error (line 1)!"},
      {"\n[PAWN]\n", "Missing piece type for current script (line 2)!"},
      {"[PAWN_B] \n", "Extra characters after [PAWN_B] (line 1)!"},
      {"[PAWN_B]\n{\nIDLE: a\n{\nx\n}\n}\n[PAWN_B]\n",
       "Piece type [PAWN_B] already defined (line 8)!"},
      {"[PAWN_B]\n{ \n", "Extra characters after { (line 2)!"},
      {"[PAWN_B]\nIDLE: a\n", "Missing { before IDLE: (line 2)!"},
      {"[PAWN_B]\n{\n{\n", "Missing } before { (line 3)!"},
      {"[PAWN_B]\n{\n}\n", "Missing animation declaration before } (line 3) !"},
      {"[PAWN_B]\n{\nWALK: a\n", "Missing animation declaration before WALK: (line 3) !"},
      {"[PAWN_B]\n{\nIDLE:\n", "Missing name for animation type IDLE: (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: (1)\n", "Missing name for animation type IDLE: (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: ROT_K\n", "ROT_K can not be a name (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: a\n{\nx\n}\nIDLE: a\n", "Animation type a already defined (line 7)!"},
      {"[PAWN_B]\n{\nIDLE: a (\n", "Missing parameters for animation a (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: a (1,\n", "Missing parameters for animation a (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: a (, 1)\n", " can not be a parameter (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: a (NONE)\n", "NONE can not be a parameter (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: a (1\n", "Missing ) (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: a (1, 2, 3)\n", "Missing ) (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: a (1) \n", "Extra characters after ) (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: a b\n", "Extra characters after a (line 3)!"},
      {"[PAWN_B]\n{\nIDLE: a\nx\n", "Missing { before x (line 4)!"},
      {"[PAWN_B]\n{\nIDLE: a\n{\n{\n", "Missing animation declaration before { (line 5) !"},
      {"[PAWN_B]\n{\nIDLE: a\n{\n}\n", "Missing step members in animation a (line 5)!"},
      {"[PAWN_B]\n{\nIDLE: a\n{\nx\n} \n", "Extra characters after } (line 6)!"},
      {InAnimation("{"), "Missing animation declaration before { (line 5) !"},
      {InAnimation("END:"), "END: can not be a name (line 5)!"},
      {InAnimation("a ("), "Missing parameters for animation a (line 5)!"},
      {InAnimation("a ()"), " can not be a parameter (line 5)!"},
      {InAnimation("a (1"), "Missing ) (line 5)!"},
      {InAnimation("a,"), "Missing step members in animation aOddHit (line 5)!"},
      {InAnimation("a, WALK"), "Unknown function code WALK (line 5)!"},
      {InAnimation("a, ROT_K (1)"),
       "Function code ROT_K doesn't need a biped and/or variation specifier (line 5)!"},
      {InAnimation("a, LOOP ("), "Missing parameters for function code LOOP (line 5)!"},
      {InAnimation("a, LOOP (1,"), "Missing parameters for function code LOOP (line 5)!"},
      {InAnimation("a, LOOP (1"), "Missing ) (line 5)!"},
      {InAnimation("a, LOOP (1, 2, 3)"), "Missing ) (line 5)!"},
      {InAnimation("a, LOOP_TC (1, 2"), "Missing parameters for animation aOddHit (line 5)!"},
      {InAnimation("a, LOOP (1, })"), "} can not be a parameter (line 5)!"},
      {InAnimation("NONE, PLAY, }"), "} can not be a name (line 5)!"},
      {InAnimation("NONE, PLAY,"), " can not be a name (line 5)!"},
      {InAnimation("NONE, PLAY, Hit "), "Extra characters after Hit (line 5)!"},
      {InAnimation("NONE"), "Function code NONE needs an animation name (line 5)!"},
      {InAnimation("NONE, TRN_TC"), "Function code TRN_TC needs an animation name (line 5)!"},
      {InAnimation("a, ROT_K, Hit"),
       "Function code ROT_K needs an animation name and NONE as response name (line 5)!"},
      {InAnimation("NONE, FADE (1, 0)"),
       "Function code FADE needs an animation name and NONE as response name (line 5)!"},
      {InAnimation("a, PLAY, Hit"),
       "Function code PLAY needs NONE as animation name and a response name (line 5)!"},
      {InAnimation("NONE, PLAY, NONE"),
       "Function code PLAY needs NONE as animation name and a response name (line 5)!"},
      {InAnimation("a, WAIT (1)"),
       "Function code WAIT matches only with NONE as animation and response name (line 5)!"},
      {InAnimation("NONE, DTH, Hit"),
       "Function code DTH matches only with NONE as animation and response name (line 5)!"},
      // Capacities a script cannot exceed.
      {InAnimation("abcdefghijabcdefghijabcdefghij12"),
       "Name abcdefghijabcdefghijabcdefghij12 is longer than 31 characters (line 5)!"},
      {InAnimation("NONE, PLAY, abcdefghijabcdefghijabcdefghij12"),
       "Name abcdefghijabcdefghijabcdefghij12 is longer than 31 characters (line 5)!"},
      {"[PAWN_B]\n{\nIDLE: abcdefghijabcdefghijabcdefghij12\n",
       "Name abcdefghijabcdefghijabcdefghij12 is longer than 31 characters (line 3)!"},
  };
  for (const auto& c : cases) {
    // A new script for each entry keeps sections read by one case from affecting the next, above
    // all the "already defined" checks.
    FigureAnimScript script;
    const AnimScriptResult r = ParseFigureAnimScript(script, c.text);
    EXPECT_FALSE(r.ok) << c.text;
    // The whole message is compared, including the blank that some messages have before their
    // exclamation mark and others do not.
    EXPECT_EQ(r.message, c.message) << c.text;
  }
}

TEST(FigureAnimScript, ValidLinesFromTheEdges) {
  // These are close neighbours of lines refused above. "a, NONE (1), NONE" may carry a number
  // where "a, ROT_K (1)" may not, LOOP_TC may leave out its brackets but not stop inside them, and
  // a closing NONE is accepted as an empty response.
  for (const char* steps : {"NONE, PLAY, Hit", "NONE, WAIT (1.5)", "a, LOOP (1, 2)", "a , TRN_TC",
                            "a (2), ROT_TC, NONE", "NONE, RESET_END , NONE", "a, NONE (1), NONE",
                            "NONE, FACE_Z1F", "a, LOOP_TC"}) {
    FigureAnimScript script;
    const AnimScriptResult r = ParseFigureAnimScript(script, InAnimation(steps));
    EXPECT_TRUE(r.ok) << steps << ": " << r.message;
  }
  // Brackets left open at the end are no error; one name under two types is.
  FigureAnimScript script;
  // Both animations are called a, which passes because their types differ; the same name twice
  // under IDLE: is refused. The text also ends inside the second animation, after its first step.
  EXPECT_TRUE(ParseFigureAnimScript(script, "[QUEEN_W]\n{\nIDLE: a\n{\nx\n}\nSAD: a\n{\ny\n").ok);
}

// Fills each list exactly or one past its limit. The error must name the line of the first entry
// that does not fit.
TEST(FigureAnimScript, RefusesMoreThanItsCapacities) {
  std::string steps;
  for (int i = 0; i < kFigureAnimSteps; ++i)
    steps += "s" + std::to_string(i) + "\n";
  FigureAnimScript full;
  // The last newline is cut off because InAnimation adds one.
  EXPECT_TRUE(ParseFigureAnimScript(full, InAnimation(steps.substr(0, steps.size() - 1))).ok);
  FigureAnimScript over;
  AnimScriptResult r = ParseFigureAnimScript(over, InAnimation(steps + "extra"));
  EXPECT_EQ(r.message, "Too many steps in animation aOddHit (line 25)!");

  std::string text = "[KNIGHT_W]\n{\n";
  // The <= writes one animation more than fits.
  for (int i = 0; i <= kFigureAnimsPerType; ++i)
    text += "DEATH: d" + std::to_string(i) + "\n{\nx\n}\n";
  FigureAnimScript many;
  r = ParseFigureAnimScript(many, text);
  EXPECT_EQ(r.message, "Too many animations of type DEATH: (line 83)!");
  // A failed parse does not empty the script: the 20 animations read before the error are still
  // there.
  EXPECT_EQ(many.sections[5].animations[kAnimDeath].size(), 20u);
}

TEST(FigureAnimScript, LongLinesAndMessagesAreCut) {
  // Characters past 255 on a line are dropped: here the comment's tail.
  FigureAnimScript script;
  // The tail must be thrown away, not read as a line of its own, or its x characters would stand
  // where a section is expected.
  std::string text = "#" + std::string(300, 'x') + "\n[PAWN_B]\n{\nIDLE: a\n{\nx\n}\n}\n";
  EXPECT_TRUE(ParseFigureAnimScript(script, text).ok);
  // With "a, " in front the line has 253 characters, so the token itself is not cut. The message,
  // 22 characters of text plus 250 of token, passes 255 before the line number is reached.
  const std::string longToken(250, 'q');
  FigureAnimScript other;
  const AnimScriptResult r = ParseFigureAnimScript(other, InAnimation("a, " + longToken));
  EXPECT_EQ(r.message.size(), 255u);
  // A search with rfind from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(r.message.rfind("Unknown function code qqq", 0), 0u);
}

// A file that does not open has no line to name, so the message stands without one.
TEST(FigureAnimScript, FileThatCannotBeOpened) {
  FigureAnimScript script;
  const AnimScriptResult r = ReadFigureAnimScript(script, "/nonexistent/qv/script.txt");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "File could not be opened!");
  EXPECT_STREQ(kFigureScriptErrorTitle, "Animation Script Error");
}

// The hand script is looser than the figure script: type words have no colon, text after an entry
// is ignored, blanks may stand inside brackets, and a type may be opened twice.
TEST(MouseAnimScript, ReadsTypesWeightsAndSpeeds) {
  MouseAnimScript script;
  const AnimScriptResult r = ParseMouseAnimScript(script,
                                                  "IDLE  \n"
                                                  "{\n"
                                                  "Wave (0.5, 1.2) anything\n"
                                                  "Tap\n"
                                                  "Rest ( 0.25 ) \n"
                                                  "}\n"
                                                  "WAIT\n{\nHold extra words\n}\n"
                                                  "IDLE\n{\nMore\n}\n");
  ASSERT_TRUE(r.ok) << r.message;
  // The second IDLE block adds to the first instead of replacing it: three entries plus one.
  ASSERT_EQ(script.count[kHandIdle], 4);
  EXPECT_FLOAT_EQ(script.animations[kHandIdle][0].weight, 0.5f);
  EXPECT_FLOAT_EQ(script.animations[kHandIdle][0].speed, 1.2f);
  // Tap has no brackets and gets the default weight of 1.
  EXPECT_FLOAT_EQ(script.animations[kHandIdle][1].weight, 1);
  EXPECT_FLOAT_EQ(script.animations[kHandIdle][2].weight, 0.25f);
  EXPECT_EQ(script.animations[kHandIdle][3].name, "More");
  // Only the first word is the name; "extra words" is dropped.
  EXPECT_EQ(script.animations[kHandWait][0].name, "Hold");
  EXPECT_EQ(script.lastChosen[kHandWait], -1);
}

TEST(MouseAnimScript, EveryMessageNamesItsLine) {
  std::string ten = "CLICK\n{\n";
  for (int i = 0; i <= kMouseAnimsPerType; ++i)
    ten += "c" + std::to_string(i) + "\n";
  // Type words are reserved, so PICK cannot be a name nor TAUNT a parameter. Trailing text is
  // tolerated after an entry, but after a bracket even a single blank is an error.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"#x\n", "Empty file!"},
      {",\n", "Syntax error (line 1)!"},
      {"HOP\n", "Missing animation type declaration before HOP (line 1) !"},
      {"{\n", "Missing animation type declaration before { (line 1) !"},
      {"IDLE x\n", "Extra characters after IDLE (line 1)!"},
      {"IDLE\n{ \n", "Extra characters after { (line 2)!"},
      {"IDLE\n{\n{\n", "Missing animation type declaration before { (line 3) !"},
      {"IDLE\nWave\n", "Missing { before Wave (line 2)!"},
      {"IDLE\n{\n} \n", "Extra characters after } (line 3)!"},
      {"IDLE\n{\nWave\nWave\n", "Animation Wave already defined (line 4)!"},
      {"IDLE\n{\nPICK\n", "PICK can not be a name (line 3)!"},
      {"IDLE\n{\nWave (\n", "Missing parameters for animation Wave (line 3)!"},
      {"IDLE\n{\nWave (1,\n", "Missing parameters for animation Wave (line 3)!"},
      {"IDLE\n{\nWave ()\n", " can not be a parameter (line 3)!"},
      {"IDLE\n{\nWave (1, {)\n", "{ can not be a parameter (line 3)!"},
      {"IDLE\n{\nWave (TAUNT)\n", "TAUNT can not be a parameter (line 3)!"},
      {"IDLE\n{\nWave (1 2)\n", "Missing ) (line 3)!"},
      {"IDLE\n{\nWave (1, 2, 3)\n", "Missing ) (line 3)!"},
      {ten, "Too many animations of type CLICK (line 13)!"},
      {"IDLE\n{\nabcdefghijabcdefghijabcdefghij12\n",
       "Name abcdefghijabcdefghijabcdefghij12 is longer than 31 characters (line 3)!"},
  };
  for (const auto& c : cases) {
    // Since repeated types add up, a script shared between entries could fail on names left from
    // an earlier one.
    MouseAnimScript script;
    const AnimScriptResult r = ParseMouseAnimScript(script, c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
  }
}

TEST(MouseAnimScript, FileThatCannotBeOpenedHasNoMessage) {
  MouseAnimScript script;
  const AnimScriptResult r = ReadMouseAnimScript(script, "/nonexistent/qv/mouse.txt");
  EXPECT_FALSE(r.ok);
  // Unlike the figure reader, this one gives no text, so a caller has to test ok and cannot take
  // an empty message for success.
  EXPECT_TRUE(r.message.empty());
  EXPECT_STREQ(kMouseScriptErrorTitle, "Mouse Animation Script Error");
}

}  // namespace
}  // namespace qv
