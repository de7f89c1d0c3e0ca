// The figure step engine frame by frame: where steps leave the figure, the
// events stored in the animations, sounds and their variants, the shared
// limits on idling figures, and the guards against empty or odd steps.
#include <gtest/gtest.h>

#include <cmath>

#include "anim3d/figure_anim_control.h"
#include "anim3d/figure_anim_steps.h"
#include "anim_fakes.h"
#include "render3d/math3d.h"

namespace qv {
namespace {

using test::Anim;
using test::Rig;
using test::Section;

// One frame at sixty a second, about 0.017 s. It is short against the stored tracks of 0.5 and 1
// s, so one such call starts or finishes a step without playing a noticeable part of it.
constexpr float kFrame = 1.0f / 60;

bool Finite(const r3d::Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Allows 1e-4 per component for rounding in rotations and sums. Tests that demand a figure be
// exactly on a square compare the vectors with EXPECT_EQ instead.
void ExpectNear(const r3d::Vec3& a, const r3d::Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// An animation with the given step lines.
std::string Steps(const std::string& type, const std::string& name, const std::string& lines) {
  // Steps("SAD:", "Back", "Turn, ROT_K") gives "SAD: Back", then the step line between braces on
  // lines of their own. The type must bring its own colon, and several steps are passed as one
  // string with line feeds between them.
  return type + " " + name + "\n{\n" + lines + "\n}\n";
}

// Squares are given as column and row from zero, so (0, 0) is a1 and (0, 3) is a4. The rook's move
// has a target and must cover the distance to it; the pawn's idle uses the same kind of step
// without one.
TEST(FigureSteps, TranslationEndsExactlyOnTheSquareCentre) {
  Rig rig(Section("[ROOK_W]", Steps("MOVE:", "mOddWalk", "Walk, TRN_TC")) +
          Section("[PAWN_W]", Steps("IDLE:", "Fidget", "Walk, TRN_TC (1)")));
  auto& rook = rig.Add(3, 0, 0);
  rook.player.Store("Walk", 1.0f);
  rook.control.PlayMoveAnimation(nullptr, 'a', '4', 0);
  rook.control.Action(kFrame);  // starts the step
  ASSERT_FALSE(rook.control.StepDone());
  EXPECT_EQ(rook.player.started.back().first, "Walk");
  // Two calls of 0.3 s leave the one-second track at about 0.6, so the rook must be somewhere
  // between a1 and a4.
  rook.control.Action(0.3f);
  rook.control.Action(0.3f);
  const r3d::Vec3 a1 = rig.board.SquareCentre(0, 0), a4 = rig.board.SquareCentre(0, 3);
  EXPECT_GT(rook.object->local.t.z, a1.z);
  EXPECT_LT(rook.object->local.t.z, a4.z);
  // The track ends 0.013 s before the frame does. The comparison after it is exact, so the surplus
  // time must not carry the rook past the centre of a4.
  rook.player.Track("Walk").End(0.013f);
  rook.control.Action(kFrame);
  EXPECT_EQ(rook.object->local.t, a4);

  // An idle has no target: the figure walks on the spot, even with an extra
  // square asked for.
  auto& pawn = rig.Add(1, 4, 1);
  pawn.player.Store("Walk", 1.0f);
  const r3d::Vec3 e2 = pawn.object->local.t;
  // No animation was asked for: the first call to Action picks the pawn's only IDLE entry by
  // itself.
  pawn.control.Action(kFrame);
  ASSERT_NE(pawn.control.Animation(), nullptr);
  pawn.control.Action(0.5f);
  pawn.player.Track("Walk").End();
  pawn.control.Action(kFrame);
  pawn.control.Action(kFrame);
  EXPECT_EQ(pawn.object->local.t, e2);
}

// The direction given to PlayResponse is where the figure must face at the end of the turn. Half
// turn, quarter turn and missing direction are run on the same pawn, with ResetToRest between
// them.
TEST(FigureSteps, TurnsStraightBackWithoutATrackAndOthersReachTheirEnd) {
  Rig rig(Section("[PAWN_W]", Steps("SAD:", "Back", "Turn, ROT_K")));
  auto& pawn = rig.Add(1, 4, 1);
  pawn.player.Store("Turn", 1.0f);
  pawn.control.PlayResponse("Back", {0, 0, -1}, true);
  pawn.control.Action(kFrame);
  // No track starts for a half turn, yet the figure is not ready after this frame; the step needs
  // a second call to finish.
  EXPECT_TRUE(pawn.player.started.empty());
  EXPECT_FALSE(pawn.control.Ready());
  pawn.control.Action(kFrame);  // the turn's end, at once
  ExpectNear(AxisOf(pawn.object->local, 2), {0, 0, -1});
  // The up axis matters too: half a turn about the x axis would also point the figure to -z, but
  // leave it upside down.
  ExpectNear(AxisOf(pawn.object->local, 1), {0, 1, 0});

  // A quarter turn plays the track and ends where the track's end puts it.
  pawn.control.ResetToRest();
  // Facing +z again makes the next request, towards +x, exactly a quarter turn.
  pawn.object->local.r = r3d::Transform3D::Identity().r;
  pawn.control.PlayResponse("Back", {1, 0, 0}, true);
  pawn.control.Action(kFrame);
  ASSERT_EQ(pawn.player.started.size(), 1u);
  // Half of the one-second track is 45 degrees, where the facing axis has x = sin 45 = 0.707. The
  // tolerance of 0.05 leaves room for the starting frame.
  pawn.control.Action(0.5f);
  const r3d::Vec3 half = AxisOf(pawn.object->local, 2);
  EXPECT_NEAR(half.x, std::sqrt(0.5f), 0.05f);
  // The time now sums to 1.1 s, past the end of the track, and the turn must stop at +x instead of
  // running on.
  pawn.control.Action(0.6f);
  ExpectNear(AxisOf(pawn.object->local, 2), {1, 0, 0});

  // Played without a direction (not as a response) the turn does nothing.
  pawn.control.ResetToRest();
  // The list of started tracks still holds the quarter turn's, so the test compares its size
  // before and after rather than expecting it empty.
  const std::size_t starts = pawn.player.started.size();
  const r3d::Transform3D before = pawn.object->local;
  pawn.control.PlayAnimation(kAnimSad, kSitNone);
  pawn.control.Action(kFrame);
  pawn.control.Action(kFrame);
  EXPECT_EQ(pawn.player.started.size(), starts);
  ExpectNear(AxisOf(pawn.object->local, 2), AxisOf(before, 2));
}

TEST(FigureSteps, AtMostSevenIdleAndOneTaunterPerIndex) {
  // A fixed seed makes the random choices repeat from run to run.
  r3d::RandomSeed(1);
  Rig rig(Section("[PAWN_W]", Steps("IDLE:", "Look", "Look")) +
          Section("[ROOK_W]", Steps("IDLE:", "TauntWave", "Wave")) +
          Section("[ROOK_B]", Steps("IDLE:", "TauntWave", "Wave")));
  for (int i = 0; i < 8; ++i) {
    auto& pawn = rig.Add(1, i, 1);
    pawn.player.Store("Look");
  }
  // Every figure gets one frame in turn. The first seven take the shared idle places, and the
  // eighth finds none left.
  for (auto& p : rig.pieces)
    p->control.Action(kFrame);
  int idling = 0;
  for (auto& p : rig.pieces)
    idling += p->control.Animation() != nullptr ? 1 : 0;
  // Counted once from the figures and once from the shared counter; the two must agree, or places
  // would be lost or given twice.
  EXPECT_EQ(idling, 7);
  EXPECT_EQ(IdleFigureCount, 7);
  // The one left out waits four seconds, then tries again.
  Rig::Piece& waiting = *rig.pieces.back();
  EXPECT_FALSE(waiting.control.Ready());
  // 3.9 s is just short of the four-second wait; the 0.2 s that follow bring it to 4.1 and over.
  waiting.control.Action(3.9f);
  EXPECT_FALSE(waiting.control.Ready());
  waiting.control.Action(0.2f);
  EXPECT_TRUE(waiting.control.Ready());

  // The pawns still hold their places in the shared counters, which outlive any single figure.
  // Clearing them lets the rooks start from zero.
  ResetFigureAnimCounters();
  auto& first = rig.Add(3, 0, 0);
  auto& second = rig.Add(3, 7, 0);
  auto& black = rig.Add(2, 0, 7);
  // The order decides the result: the first white rook takes the only taunting place of index 3,
  // so the second is refused. The black rook has index 2 and with it a place of its own.
  for (auto* p : {&first, &second, &black}) {
    p->player.Store("Wave");
    p->control.Action(kFrame);
  }
  ASSERT_NE(first.control.Animation(), nullptr);
  EXPECT_EQ(first.control.Situation(), kSitTaunt);
  EXPECT_EQ(second.control.Animation(), nullptr);
  EXPECT_NE(black.control.Animation(), nullptr);
  // Once the taunter is reset, its index may taunt again.
  first.control.ResetToRest();
  EXPECT_EQ(TauntingFigures[3], 0);
  // The refused rook has to sit out its wait first; only the frame after that picks an animation
  // again.
  second.control.Action(4.1f);
  second.control.Action(kFrame);
  ASSERT_NE(second.control.Animation(), nullptr);
  EXPECT_EQ(TauntingFigures[3], 1);
}

// When a track ends inside a frame, the time left over belongs to the next track. Dropping it
// would make a chain of steps lag a little at each joint.
TEST(FigureSteps, OvershootCarriesIntoTheNextTrack) {
  Rig rig(Section("[QUEEN_W]", Steps("HAPPY:", "Cheer", "Up\nDown")));
  auto& queen = rig.Add(9, 3, 0);
  queen.player.Store("Up", 0.5f);
  queen.player.Store("Down", 0.5f);
  queen.control.PlayAnimation(kAnimHappy, kSitNone);
  queen.control.Action(kFrame);
  // "Up" ended 0.02 s ago, so the next frame must start "Down" and move it on by those 0.02 s.
  queen.player.Track("Up").End(0.02f);
  queen.control.Action(kFrame);
  EXPECT_EQ(queen.player.started.back().first, "Down");
  ASSERT_EQ(rig.board.advanced.size(), 1u);
  EXPECT_NEAR(rig.board.advanced[0], 0.02f, 1e-6f);
  // The carried time is spent once it has been handed on; if it stayed, the following track would
  // be advanced by it again.
  EXPECT_EQ(queen.control.CarryTime(), 0);
}

// The value stored in the event picks the action: 1 cues another figure, 3 to 5 shake the board, 6
// asks for an effect on a square. The third field of a step line names the animation the cued
// figure plays.
TEST(FigureSteps, EventOneCuesTheVictimOrWaitsForTheRook) {
  Rig rig(Section("[KING_W]", Steps("MOVE:", "kcastleGo", "Walk, TRN_TC, Rook")) +
          Section("[ROOK_W]", Steps("ATTACK:", "aOddHit", "Hit, NONE, Ouch")) +
          Section("[PAWN_B]", Steps("SAD:", "Ouch", "Fall")));
  auto& king = rig.Add(11, 4, 0);
  king.player.Store("Walk", 1, {"!Event1!"});
  king.control.PlayMoveAnimation(nullptr, 'g', '1', kFigureMoveKingCastle);
  king.control.Action(kFrame);
  // No rook stands on the board yet, so there is nobody to cue. The event keeps its 1 and can be
  // tried again in a later frame, where the handled events below are set to 0.
  king.player.events["!Event1!"] = 1;
  king.control.Action(kFrame);
  EXPECT_EQ(king.player.events["!Event1!"], 1);

  auto& rook = rig.Add(3, 0, 0);
  auto& pawn = rig.Add(0, 0, 3);
  // Square 24 is row 3 times 8 plus column 0, which is a4. It returns as the middle number of the
  // square effect below.
  rig.board.squareOf[pawn.object.get()] = 24;
  rook.player.Store("Hit", 1, {"!Event1!"});
  pawn.player.Store("Fall");
  rook.control.PlayMoveAnimation(pawn.object.get(), 'a', '4', 0);
  rook.control.Action(kFrame);
  // The shake numbers do not rise with the event values, so each pair is listed; computing value
  // minus 3 would give 0, 1, 2 instead of 1, 0, 2.
  const struct {
    int value;
    int shake;
  } shakes[] = {{3, 1}, {4, 0}, {5, 2}};
  for (const auto& s : shakes) {
    rook.player.events["!Event1!"] = s.value;
    rook.control.Action(kFrame);
    EXPECT_EQ(rig.board.shakes.back(), s.shake);
    // A handled event is put back to 0. Left standing, it would shake the board again in every
    // following frame.
    EXPECT_EQ(rook.player.events["!Event1!"], 0);
  }
  rook.player.events["!Event1!"] = 6;
  rook.control.Action(kFrame);
  ASSERT_EQ(rig.board.squareEffects.size(), 1u);
  EXPECT_EQ(rig.board.squareEffects[0], (std::array<int, 3>{0, 24, 1}));
  rook.player.events["!Event1!"] = 2;  // no queen-side castling: cleared
  rook.control.Action(kFrame);
  EXPECT_EQ(rook.player.events["!Event1!"], 0);
  // With a victim on the board the same value 1 is acted on at once: the pawn plays "Ouch" from
  // its own section and the event is cleared.
  rook.player.events["!Event1!"] = 1;
  rook.control.Action(kFrame);
  EXPECT_EQ(rook.player.events["!Event1!"], 0);
  ASSERT_NE(pawn.control.Animation(), nullptr);
  EXPECT_EQ(pawn.control.Animation()->name, "Ouch");
  // A figure cued by the event is not marked as responding, unlike one cued by a PLAY step.
  EXPECT_FALSE(pawn.control.Responding());
  // The pawn on a4 is turned towards the rook on a1, which lies in the direction of falling z.
  ExpectNear(pawn.control.Direction(), {0, 0, -1});
}

TEST(FigureSteps, SoundVariantsKingsInOrderOthersNeverRepeat) {
  FigureAnimStep king;
  // Only names with a digit in the variant's place count: "Body" and "!sndvarX!" are passed over,
  // which leaves 2, 5 and 7.
  FindSoundVariants(king, {"!sndvar2!", "Body", "!sndvar5!", "!sndvarX!", "!sndvar7!"});
  ASSERT_EQ(king.variantCount, 3);
  // The second round shows that the order starts over with 2 after 7.
  for (int round = 0; round < 2; ++round)
    for (const int expected : {2, 5, 7})
      EXPECT_EQ(ChooseSoundVariant(king, true), expected);

  r3d::RandomSeed(99);
  // The copy takes over the variants found, but also how far the king's rounds had got. Both state
  // fields are cleared so that the random choice starts fresh.
  FigureAnimStep pawn = king;
  pawn.remainingVariants = 0;
  pawn.lastVariant = -1;
  int previous = -1;
  // With three variants a plain random pick would repeat about one time in three, so 300 draws
  // would show a repeat almost for certain.
  for (int i = 0; i < 300; ++i) {
    const int v = ChooseSoundVariant(pawn, false);
    EXPECT_NE(v, previous);
    previous = v;
  }
  FigureAnimStep many;
  std::vector<std::string> names;
  // Twelve names are offered, the digits running 0 to 9 and then 0 and 1 again, to show that the
  // list stops at its limit.
  for (int i = 0; i < 12; ++i)
    names.push_back("!sndvar" + std::to_string(i % 10) + "!");
  FindSoundVariants(many, names);
  EXPECT_EQ(many.variantCount, kSoundVariantsMax);
  // With no variants the answer is -1 and the remembered last variant stays -1, so callers must
  // check before using the number.
  FigureAnimStep none;
  FindSoundVariants(none, {});
  EXPECT_EQ(ChooseSoundVariant(none, false), -1);
  EXPECT_EQ(none.lastVariant, -1);
}

TEST(FigureSteps, SoundsPlayTheChosenVariantAndStopOnNoSound) {
  Rig rig(Section("[KING_B]", Steps("SPEECH:", "sLoseTalk (1, 0.5)", "Talk")));
  auto& king = rig.Add(10, 4, 7);
  // Sounds are asked for through the track's events: the value of an event is the number of the
  // sound file, and the digit in a variant's name tells the variants apart.
  king.player.Store("Talk", 1, {"!sound!", "!sndvar2!", "!sndvar5!", "!nosound!"});
  king.control.PlayAnimation(kAnimSpeech, kSitSpeechLose);
  king.control.Action(kFrame);
  EXPECT_EQ(king.control.SoundVariant(), 3);  // variant 2
  // All three events are set, but variant 2 was chosen at the start. So 4.wav and 8.wav play,
  // while sound 9 of variant 5 is cleared unheard.
  king.player.events["!sndvar5!"] = 9;
  king.player.events["!sndvar2!"] = 8;
  king.player.events["!sound!"] = 4;
  king.control.Action(kFrame);
  ASSERT_EQ(rig.board.played.size(), 2u);
  EXPECT_EQ(rig.board.played[0].first, "/data/DAT/SND/Set/4.wav");
  EXPECT_EQ(rig.board.played[1].first, "/data/DAT/SND/Set/8.wav");
  // The volume comes from the second number after the animation's name, 0.5.
  EXPECT_FLOAT_EQ(rig.board.played[1].second, 0.5f);
  EXPECT_EQ(king.player.events["!sndvar5!"], 0);
  // The 8 matches the number of the second sound: one of the two playing sounds is stopped and the
  // other stays in the list.
  king.player.events["!nosound!"] = 8;
  king.control.Action(kFrame);
  EXPECT_EQ(rig.board.stopped.size(), 1u);
  EXPECT_EQ(king.control.Sounds().size(), 1u);
  // With this setting at 1 no sound starts, but the event is still cleared, so it cannot go off
  // late when the setting changes.
  rig.board.pieceSounds = 1;
  king.player.events["!sound!"] = 4;
  king.control.Action(kFrame);
  EXPECT_EQ(rig.board.played.size(), 2u);
  EXPECT_EQ(king.player.events["!sound!"], 0);
}

TEST(FigureSteps, MissingAnimationIsToldOncePerNameAndTheStepsGoOn) {
  Rig rig(Section("[PAWN_W]", Steps("HAPPY:", "Cheer", "Ghost\nJump")));
  auto& pawn = rig.Add(1, 0, 1);
  pawn.player.Store("Jump");
  // In each round the first frame meets "Ghost", which is not stored, and the second starts "Jump"
  // as step 1. A missing track must not hold up the steps behind it.
  for (int round = 0; round < 2; ++round) {
    pawn.control.PlayAnimation(kAnimHappy, kSitNone);
    pawn.control.Action(kFrame);
    pawn.control.Action(kFrame);
    EXPECT_EQ(pawn.player.started.back().first, "Jump");
    EXPECT_EQ(pawn.control.StepIndex(), 1);
  }
  // Two rounds asked for the missing name, yet it was reported once. Note answers an empty text
  // for a name already told, and Clear makes it forget.
  ASSERT_EQ(rig.board.missing.size(), 1u);
  EXPECT_EQ(rig.board.missing[0], "Missing animation Ghost for object <F0>!");
  rig.board.missingLog.Clear();  // the next set load
  EXPECT_FALSE(rig.board.missingLog.Note("Ghost", "<F0>").empty());
}

TEST(FigureSteps, LoopsWithNothingToCoverStayFinite) {
  Rig rig(Section("[PAWN_W]", Steps("SAD:", "Hops", "Hop, LOOP (1, 2)") +
                                  Steps("MOVE:", "mStartHop", "Hop, LOOP_TC (1, 2, 1)") +
                                  Steps("HAPPY:", "Still", "Hop (0), TRN_TC (1)")));
  auto& pawn = rig.Add(1, 4, 1);
  pawn.player.Store("Hop", 0.5f);
  const r3d::Vec3 e2 = pawn.object->local.t;
  // No target, two extra loops: both play on the spot.
  pawn.control.PlayResponse("Hops", {0, 0, 1}, true);
  int starts = 0;
  // Each track is ended right after its frame, so the next call goes on to the following loop. The
  // bound of ten frames keeps a loop that never finishes from hanging the test.
  for (int frame = 0; frame < 10 && pawn.control.Animation() != nullptr; ++frame) {
    const std::size_t before = pawn.player.started.size();
    pawn.control.Action(kFrame);
    starts += static_cast<int>(pawn.player.started.size() - before);
    pawn.player.Track("Hop").End();
  }
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(pawn.object->local.t, e2);

  // Two squares with the start offset at two: the path runs to the target.
  pawn.control.PlayMoveAnimation(nullptr, 'e', '4', 0);
  ASSERT_EQ(pawn.control.Animation()->name, "mStartHop");
  // Six calls make 1.8 s, enough for more than three plays of the half-second track. Checking each
  // frame catches a division by zero as it happens, not only at the end.
  for (int frame = 0; frame < 6; ++frame) {
    pawn.control.Action(0.3f);
    EXPECT_TRUE(Finite(pawn.object->local.t));
  }
  ExpectNear(pawn.object->local.t, rig.board.SquareCentre(4, 3));

  // Speed 0: no division, the step is done at once.
  pawn.control.ResetToRest();
  pawn.control.PlayAnimation(kAnimHappy, kSitNone);
  pawn.control.Action(kFrame);
  pawn.control.Action(kFrame);
  EXPECT_TRUE(Finite(pawn.object->local.t));
}

TEST(FigureSteps, AbortResetsMovesButNotTheDead) {
  Rig rig(Section("[ROOK_W]", Steps("MOVE:", "mOddWalk", "Walk, TRN_TC")) +
          Section("[PAWN_B]", Steps("DEATH:", "Die", "NONE, DTH")));
  auto& rook = rig.Add(3, 0, 0);
  rook.player.Store("Walk");
  rook.control.PlayMoveAnimation(nullptr, 'a', '4', 0);
  rook.control.Action(kFrame);
  // The flag is read by the next call to Action, which drops the move in progress and returns the
  // figure to idle with no animation.
  rig.board.abort = true;
  rook.control.Action(kFrame);
  EXPECT_EQ(rook.control.Type(), kAnimIdle);
  EXPECT_EQ(rook.control.Animation(), nullptr);
  rig.board.abort = false;

  auto& pawn = rig.Add(0, 3, 3);
  pawn.control.PlayResponse("Die", {0, 0, 1}, false);
  // Ninety frames are 1.5 s, a bound above the length of the fall. The loop stops at the first
  // frame that finds the pawn dead.
  for (int frame = 0; frame < 90 && !pawn.control.Dead(); ++frame)
    pawn.control.Action(kFrame);
  ASSERT_TRUE(pawn.control.Dead());
  const r3d::Vec3 fallen = pawn.object->local.t;
  EXPECT_GT(fallen.y, 10);  // 1.5 a frame up and back for about a second
  // A dead figure must not follow the reset: it would spring back to life in the middle of the
  // game. Two frames are run, and the position must stay exactly the same.
  rig.board.abort = true;
  pawn.control.Action(kFrame);
  pawn.control.Action(kFrame);
  EXPECT_TRUE(pawn.control.Dead());
  EXPECT_EQ(pawn.object->local.t, fallen);
  EXPECT_EQ(pawn.control.Animation(), nullptr);
}

TEST(FigureSteps, ParticleBurstsByName) {
  Rig rig(Section("[PAWN_W]", Steps("HAPPY:", "Sparkle", "Glow")));
  auto& pawn = rig.Add(1, 0, 1);
  pawn.object->SetName("<PawnW>");
  // The burst's name is built from the event value in two digits and the figure's name: 3 and
  // "<PawnW>" make "<p03PawnW>".
  auto emitter = std::make_shared<r3d::Object>("<p03PawnW>");
  // The emitter hangs below the figure's first child, so looking only at the figure's direct
  // children would miss it.
  pawn.object->Children()[0]->AddChild(emitter);
  pawn.player.Store("Glow", 1, {"!FX!", "!FX2!"});
  pawn.control.PlayAnimation(kAnimHappy, kSitNone);
  pawn.control.Action(kFrame);
  pawn.player.events["!FX!"] = 3;
  // There is no emitter for number 4. The event bursts nothing, but is cleared like the other.
  pawn.player.events["!FX2!"] = 4;
  pawn.control.Action(kFrame);
  EXPECT_EQ(rig.board.bursts, (std::vector<std::string>{"<p03PawnW>"}));
  EXPECT_EQ(pawn.player.events["!FX!"], 0);
  EXPECT_EQ(pawn.player.events["!FX2!"], 0);
}

TEST(FigureSteps, RootTracksArePlacedAtTheFigure) {
  Rig rig(Section("[BISHOP_W]", Steps("HAPPY:", "Spin", "Spin")));
  auto tmpl = test::MakeFigure("<tmpl>");
  rig.board.templates[7] = tmpl.get();
  auto& bishop = rig.Add(7, 2, 0);
  bishop.player.Store("Spin");
  // This link lets the track write the figure's root transform, which would otherwise throw the
  // bishop to the place stored in the track.
  bishop.player.links["Spin"] = {{kLinkTransform, bishop.object.get()}};
  const r3d::Vec3 c1 = bishop.object->local.t;
  bishop.control.PlayAnimation(kAnimHappy, kSitNone);
  bishop.control.Action(kFrame);
  // The track writes the template's own placement plus a lift.
  bishop.object->local = r3d::Transform3D::Identity();
  // The test plays the track's part by writing the transform itself. The next frame must add the
  // square's place: the lift of 2 stays in y, while x and z come from c1.
  bishop.object->local.t = {0, 2, 0};
  bishop.control.Action(kFrame);
  ExpectNear(bishop.object->local.t, {c1.x, 2, c1.z});
}

TEST(FigureSteps, KingsRepeatTheirEndAnimations) {
  r3d::RandomSeed(4);
  Rig rig(Section("[KING_W]", Steps("END:", "eWinDance", "Dance")));
  auto& king = rig.Add(11, 4, 0);
  king.player.Store("Dance");
  king.control.PlayAnimation(kAnimEnd, kSitWin);
  EXPECT_EQ(EndFigureCount, 1);
  // Ending the track makes the next call start it again within the same frame, so the number of
  // starts equals the round. The shared count stays at 1, since a repeat is not another figure.
  for (int round = 1; round <= 3; ++round) {
    king.control.Action(kFrame);
    EXPECT_EQ(king.player.started.size(), static_cast<std::size_t>(round));
    king.player.Track("Dance").End();
  }
  EXPECT_EQ(king.control.Type(), kAnimEnd);
  EXPECT_EQ(EndFigureCount, 1);
}

TEST(FigureSteps, TargetShiftsWaitsFadesAndBoardCues) {
  Rig rig(Section("[QUEEN_W]", Steps("MOVE:", "mOddGo",
                                     "NONE, SET_END (1, 2)\n"
                                     "NONE, RESET_END\n"
                                     "NONE, WAIT (0.5)\n"
                                     "Fade, FADE (1, 0.25)\n"
                                     "NONE, FADE_LIGHTS (1, 2, 3, 4, 5, 6)\n"
                                     "NONE, FACE_Z1F")));
  auto& queen = rig.Add(9, 3, 0);
  queen.player.Store("Fade", 1);
  queen.control.PlayMoveAnimation(nullptr, 'd', '4', 0);
  const r3d::Vec3 d4 = rig.board.SquareCentre(3, 3);
  queen.control.Action(kFrame);  // SET_END: one square on, two to the side
  // Squares are 3 units wide and the queen moves towards +z: one square on adds 3 to z, two to the
  // side add 6 to x.
  ExpectNear(queen.control.Target(), {d4.x + 6, 0, d4.z + 3});
  queen.control.Action(kFrame);  // RESET_END
  EXPECT_EQ(queen.control.Target(), d4);
  queen.control.Action(kFrame);  // WAIT starts
  // 0.3 s is less than the wait of 0.5, so step 2 holds; the next 0.3 s bring it to 0.6 and end
  // it.
  queen.control.Action(0.3f);
  EXPECT_EQ(queen.control.StepIndex(), 2);
  queen.control.Action(0.3f);    // the wait is over
  queen.control.Action(kFrame);  // FADE starts its track
  queen.control.Action(0.5f);
  ASSERT_FALSE(rig.board.opacity.empty());
  // Halfway through the track the opacity is halfway from 1 to 0.25, which is 0.625. The end must
  // then be set to 0.25 exactly, however the frames fall.
  EXPECT_NEAR(rig.board.opacity.back().second, 0.625f, 1e-4f);
  queen.player.Track("Fade").End();
  queen.control.Action(kFrame);
  EXPECT_FLOAT_EQ(rig.board.opacity.back().second, 0.25f);
  // The two calls run the last two steps: the lights' fade with its six numbers in order, then the
  // turn of the faces.
  queen.control.Action(kFrame);
  queen.control.Action(kFrame);
  ASSERT_EQ(rig.board.lightFades.size(), 1u);
  EXPECT_EQ(rig.board.lightFades[0], (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(rig.board.faceAll, 1);
}

TEST(FigureSteps, PlayStepSendsTheResponseAndANewRequestRaisesTheDead) {
  Rig rig(Section("[BISHOP_W]", Steps("ATTACK:", "aOddStrike", "NONE, PLAY, Die")) +
          Section("[KNIGHT_B]", Steps("DEATH:", "Die", "NONE, DTH") + Steps("SAD:", "Up", "Rise")));
  auto& bishop = rig.Add(7, 2, 0);
  auto& knight = rig.Add(4, 5, 3);
  bishop.control.PlayMoveAnimation(knight.object.get(), 'f', '4', 0);
  ASSERT_NE(bishop.control.Animation(), nullptr);
  bishop.control.Action(kFrame);
  ASSERT_NE(knight.control.Animation(), nullptr);
  EXPECT_EQ(knight.control.Animation()->name, "Die");
  // A PLAY step marks the victim as responding, and the type comes from the entry in the victim's
  // own section.
  EXPECT_TRUE(knight.control.Responding());
  EXPECT_EQ(knight.control.Type(), kAnimDeath);
  for (int frame = 0; frame < 90 && !knight.control.Dead(); ++frame)
    knight.control.Action(kFrame);
  ASSERT_TRUE(knight.control.Dead());
  // The dead keep their pose through the attacker's reset, until asked anew.
  bishop.control.ResetToRest();
  EXPECT_TRUE(knight.control.Dead());
  // The request itself clears the dead state, before any frame has run.
  knight.control.PlayResponse("Up", {0, 0, 1}, false);
  EXPECT_FALSE(knight.control.Dead());
  EXPECT_EQ(knight.control.Animation()->name, "Up");
}

}  // namespace
}  // namespace qv
