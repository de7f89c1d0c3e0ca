// The figure controller's choices: the chooser's cycles, the situation of a
// move, the END limits, resets; with the engine's generator seeded.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "anim3d/figure_anim_control.h"
#include "anim_fakes.h"
#include "render3d/math3d.h"

namespace qv {
namespace {

using test::Anim;
using test::FakeBoard;
using test::FakePlayer;
using test::Rig;
using test::Section;

// A situation's animations are played in cycles. Leaving out the one that ended the last cycle
// makes two alternate strictly, and keeps three or more from repeating across the border between
// cycles.
TEST(FigureChooser, TwoAlternateThreeCycleWithoutRepeats) {
  r3d::RandomSeed(7);
  FigureAnimScript script;
  ASSERT_TRUE(
      ParseFigureAnimScript(
          script, Section("[ROOK_W]", Anim("MOVE:", "mOddA") + Anim("MOVE:", "mOddB") +
                                          Anim("MOVE:", "mEvenA") + Anim("MOVE:", "mEvenB") +
                                          Anim("MOVE:", "mEvenC")))
          .ok);
  // A reference, not a copy, since the chooser keeps its state in the section: the candidates left
  // and the last choice.
  PieceAnimSection& section = script.sections[3];
  int previous = -1;
  for (int i = 0; i < 50; ++i) {
    const int chosen = ChooseFigureAnimation(section, kAnimMove, kSitOdd);
    // Choices are indices into the whole MOVE: list, not into the matching ones: the odd
    // animations are 0 and 1, the even ones 2 to 4.
    ASSERT_TRUE(chosen == 0 || chosen == 1);
    EXPECT_NE(chosen, previous);
    previous = chosen;
  }
  // Three: a cycle plays each of its candidates once; the first cycle has
  // all three, later ones leave out the animation that ended the last cycle.
  previous = -1;
  std::array<int, 5> plays{};
  for (int cycle = 0; cycle < 300; ++cycle) {
    std::set<int> seen;
    // The candidate count is 0 between cycles and is filled by the first choice, so it can be
    // tested only after choosing.
    do {
      const int chosen = ChooseFigureAnimation(section, kAnimMove, kSitEven);
      ASSERT_GE(chosen, 2);
      // The previous choice is carried over from the last cycle, so this also covers the border
      // between two cycles.
      EXPECT_NE(chosen, previous) << "cycle " << cycle;
      EXPECT_TRUE(seen.insert(chosen).second) << "cycle " << cycle;
      ++plays[static_cast<std::size_t>(chosen)];
      previous = chosen;
    } while (section.candidateCount[kAnimMove][kSitEven] > 0);
    EXPECT_EQ(seen.size(), cycle == 0 ? 3u : 2u);
  }
  // The first cycle plays three and the other 299 two each, 601 in all or about 200 for each
  // animation. The bound of 150 leaves room for chance but catches one that is neglected.
  for (int i = 2; i < 5; ++i)
    EXPECT_GT(plays[static_cast<std::size_t>(i)], 150);
  // A situation without animations gives -1 and leaves no trace in the last choice.
  EXPECT_EQ(ChooseFigureAnimation(section, kAnimMove, kSitRight), -1);
  EXPECT_EQ(section.lastChosen[kAnimMove][kSitRight], -1);
}

// With a single animation, each call is a cycle of its own. It is played again straight after
// itself, as there is nothing to alternate with, and its probability decides whether the call
// picks it or nothing.
TEST(FigureChooser, ProbabilityIsTheShareOfCyclesTaken) {
  r3d::RandomSeed(12345);
  FigureAnimScript script;
  ASSERT_TRUE(
      ParseFigureAnimScript(script, Section("[PAWN_B]", Anim("HAPPY:", "Jump", " (0.25)"))).ok);
  int taken = 0;
  const int cycles = 10000;
  for (int i = 0; i < cycles; ++i)
    if (ChooseFigureAnimation(script.sections[0], kAnimHappy, kSitNone) == 0) ++taken;
  // Five standard deviations of the binomial (10,000, 0.25): 216.5.
  EXPECT_NEAR(taken, 2500, 217);
}

// Pawns, knights and kings are sorted by side: the second flag of the geometry picks right or
// left. Rooks, bishops and queens go by distance, where one square, and two in an attack, come
// before odd and even. A pawn's quiet move of two squares is a start, but an attack of the same
// shape goes by side.
TEST(FigureSituation, FromTheGeometryOfTheMove) {
  const struct {
    int index;
    bool attack;
    MoveGeometry move;
    int situation;
  } cases[] = {
      {1, false, {false, true, 2}, kSitStart},
      {1, true, {false, true, 2}, kSitAttackRight},
      {1, false, {false, false, 1}, kSitLeft},
      {3, false, {false, true, 2}, kSitEven},
      {3, true, {false, true, 2}, kSitAttackTwoSquares},
      {6, false, {true, true, 1}, kSitOneSquare},
      {6, true, {true, true, 1}, kSitAttackOneSquare},
      {8, false, {false, true, 3}, kSitOdd},
      {9, true, {false, true, 5}, kSitAttackOdd},
      {2, true, {false, true, 4}, kSitAttackEven},
      {4, false, {false, false, 2}, kSitLeft},
      {5, true, {false, true, 2}, kSitAttackRight},
      {11, false, {false, true, 1}, kSitRight},
      {10, true, {true, false, 1}, kSitAttackLeft},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MoveSituation(c.index, c.attack, c.move), c.situation) << c.index;
}

TEST(FigureSituation, MovesOnTheBoardPickTheirAnimations) {
  r3d::RandomSeed(3);
  Rig rig(Section("[ROOK_W]", Anim("MOVE:", "mOddGo") + Anim("MOVE:", "mEvenGo") +
                                  Anim("MOVE:", "m1SquareGo") + Anim("MOVE:", "castleGo") +
                                  Anim("ATTACK:", "Hit")) +
          Section("[KNIGHT_W]", Anim("MOVE:", "mLeftHop") + Anim("MOVE:", "mRightHop")) +
          Section("[PAWN_W]", Anim("MOVE:", "promotionGo") + Anim("MOVE:", "QpromotionGo") +
                                  Anim("ATTACK:", "enPassantHit")));
  auto& rook = rig.Add(3, 0, 0);
  // From a1, the move to a4 is three squares, a5 four and a2 one. The castling move to d1 is also
  // three squares, so its flag must come before the distance, or it would play mOddGo.
  const struct {
    char file, rank;
    int flags;
    const char* name;
  } rookCases[] = {{'a', '4', 0, "mOddGo"},
                   {'a', '5', 0, "mEvenGo"},
                   {'a', '2', 0, "m1SquareGo"},
                   {'d', '1', kFigureMoveQueenCastle, "castleGo"}};
  for (const auto& c : rookCases) {
    // A reset after a move leaves the figure on its target: back to a1.
    rook.control.ResetToRest();
    rook.object->local.t = rig.board.SquareCentre(0, 0);
    // A figure that is already playing a move ignores the next request, so each case needs the
    // reset above.
    rook.control.PlayMoveAnimation(nullptr, c.file, c.rank, c.flags);
    ASSERT_NE(rook.control.Animation(), nullptr) << c.name;
    EXPECT_EQ(rook.control.Animation()->name, c.name);
    EXPECT_EQ(rook.control.Type(), kAnimMove);
  }
  // A capture whose situation has no animation takes the one without.
  auto victim = test::MakeFigure("<victim>");
  rook.control.ResetToRest();
  rook.object->local.t = rig.board.SquareCentre(0, 0);
  // Passing a victim makes the move an attack. Two squares would ask for an animation of that
  // distance; the rook has only Hit, whose name carries no situation.
  rook.control.PlayMoveAnimation(victim.get(), 'a', '3', 0);
  ASSERT_NE(rook.control.Animation(), nullptr);
  EXPECT_EQ(rook.control.Animation()->name, "Hit");
  EXPECT_EQ(rook.control.Situation(), kSitNone);
  // Asked again while it plays a move: nothing changes.
  rook.control.PlayMoveAnimation(nullptr, 'a', '4', 0);
  EXPECT_EQ(rook.control.Animation()->name, "Hit");

  // A knight faces along its first axis: here up the board, so a3 and c3
  // lie on opposite sides of it.
  auto& knight = rig.Add(5, 1, 0);
  knight.object->local.r = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  knight.control.PlayMoveAnimation(nullptr, 'a', '3', 0);
  ASSERT_NE(knight.control.Animation(), nullptr);
  // The name is copied because the next move changes the current animation. The test asks only
  // that the two moves differ, not which one is left.
  const std::string toA3 = knight.control.Animation()->name;
  knight.control.ResetToRest();
  // The reset also sets the root's rotation, so the facing has to be given again.
  knight.object->local.r = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  knight.control.PlayMoveAnimation(nullptr, 'c', '3', 0);
  ASSERT_NE(knight.control.Animation(), nullptr);
  EXPECT_NE(knight.control.Animation()->name, toA3);
  r3d::Transform3D b1;
  b1.t = rig.board.SquareCentre(1, 0);
  const MoveGeometry jump = MeasureMove(b1, rig.board.SquareCentre(2, 2), 3, 5);
  // One file and two ranks are no true diagonal, but count as one with a length of 2.
  EXPECT_TRUE(jump.diagonal);
  EXPECT_EQ(jump.squares, 2);

  auto& pawn = rig.Add(1, 4, 6);
  // The number added to the promotion flag selects the animation: 1 plays QpromotionGo, 4 the
  // plain promotionGo.
  pawn.control.PlayMoveAnimation(nullptr, 'e', '8', kFigureMovePromotion | 1);
  EXPECT_EQ(pawn.control.Animation()->name, "QpromotionGo");
  pawn.control.ResetToRest();
  pawn.control.PlayMoveAnimation(nullptr, 'e', '8', kFigureMovePromotion | 4);
  EXPECT_EQ(pawn.control.Animation()->name, "promotionGo");
  pawn.control.ResetToRest();
  // There is no victim to pass here, so the flag alone has to turn the move into an attack.
  pawn.control.PlayMoveAnimation(nullptr, 'd', '8', kFigureMoveEnPassant);
  EXPECT_EQ(pawn.control.Type(), kAnimAttack);
  EXPECT_EQ(pawn.control.Animation()->name, "enPassantHit");
}

// The number of celebrating figures is shared by all controllers. The test sets it before each
// choice to place a figure just below or at its limit.
TEST(FigureEnd, CelebratingFiguresAreLimited) {
  Rig rig(Section("[QUEEN_W]", Anim("END:", "eWinA")) + Section("[KING_W]", Anim("END:", "eWinK")));
  auto& queen = rig.Add(9, 3, 0);
  auto& king = rig.Add(11, 4, 0);
  // Others: seven at most (a non-king may also sit one choice out by chance).
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    // Whether the queen plays depends on chance, so many seeds are tried. A run in which she sits
    // out proves nothing about the counter and is passed over.
    r3d::RandomSeed(seed);
    EndFigureCount = 6;
    queen.control.PlayAnimation(kAnimEnd, kSitWin);
    if (queen.control.Animation() != nullptr) {
      // A figure that starts to celebrate takes a place: 6 becomes 7.
      EXPECT_EQ(EndFigureCount, 7);
    }
    queen.control.ResetToRest();
    EndFigureCount = 7;
    queen.control.PlayAnimation(kAnimEnd, kSitWin);
    EXPECT_EQ(queen.control.Animation(), nullptr);
    // A refused figure still changes its type to END; only the animation is missing.
    EXPECT_EQ(queen.control.Type(), kAnimEnd);
    queen.control.ResetToRest();
  }
  // Kings go up to nine, and always choose.
  EndFigureCount = 8;
  // At 8 a queen would be refused, but a king takes the ninth place.
  king.control.PlayAnimation(kAnimEnd, kSitWin);
  ASSERT_NE(king.control.Animation(), nullptr);
  EXPECT_TRUE(king.control.Ready());
  EXPECT_EQ(EndFigureCount, 9);
  EndFigureCount = 9;
  king.control.ResetToRest();  // a reset without a track leaves the count
  king.control.PlayAnimation(kAnimEnd, kSitWin);
  EXPECT_EQ(king.control.Animation(), nullptr);
  EXPECT_EQ(EndFigureCount, 9);
}

TEST(FigureReset, IdleWaitOnlyEndsAndAResetRestoresTheRestPose) {
  Rig rig(Section("[BISHOP_B]", Anim("MOVE:", "Walk") + Anim("SAD:", "Cry")));
  auto tmpl = test::MakeFigure("<tmpl>");
  // The part's place in the template differs from the one set on the figure below, so the check
  // can tell a restored part from an untouched one.
  tmpl->Children()[0]->local.t = {0, 5, 0};
  rig.board.templates[6] = tmpl.get();
  auto& bishop = rig.Add(6, 2, 7);
  // No idle animations: the first choice finds none and the figure waits.
  bishop.control.Action(0.1f);
  EXPECT_FALSE(bishop.control.Ready());
  const int restoredBefore = rig.board.restored;
  bishop.control.ResetToRest();
  EXPECT_TRUE(bishop.control.Ready());
  // Nothing has moved while the figure waited, so the reset only ends the wait: no pose is
  // restored and the player is not stopped.
  EXPECT_EQ(rig.board.restored, restoredBefore);
  EXPECT_EQ(bishop.player.stops, 0);

  // A move puts the root on its target, turned for black; parts copy the template.
  bishop.control.PlayMoveAnimation(nullptr, 'e', '5', 0);
  ASSERT_NE(bishop.control.Animation(), nullptr);
  // Stands for a pose left behind by an animation.
  bishop.object->Children()[0]->local.t = {9, 9, 9};
  bishop.control.ResetToRest();
  const r3d::Vec3 e5 = rig.board.SquareCentre(4, 4);
  // The reset completes the move: the figure rests on e5, not on the square it came from. Board
  // indices start at 0, so e5 is (4, 4).
  EXPECT_EQ(bishop.object->local.t, e5);
  // A half turn about the upright axis makes the first element -1.
  EXPECT_FLOAT_EQ(bishop.object->local.r[0][0], -1);
  EXPECT_EQ(bishop.object->Children()[0]->local.t, (r3d::Vec3{0, 5, 0}));
  EXPECT_EQ(bishop.control.Type(), kAnimIdle);
  EXPECT_EQ(bishop.control.Animation(), nullptr);
  EXPECT_GE(bishop.player.stops, 1);
  EXPECT_TRUE(rig.board.redraw);
}

TEST(FigureReset, ResponseFindsItsAnimationByName) {
  Rig rig(Section("[QUEEN_B]", Anim("IDLE:", "Look") + Anim("SAD:", "Ouch")));
  auto& queen = rig.Add(8, 3, 7);
  // Only a name is given, so the types are searched for it. Ouch is found under SAD:, and the
  // control takes over that type with the direction.
  queen.control.PlayResponse("Ouch", {0, 0, 1}, true);
  ASSERT_NE(queen.control.Animation(), nullptr);
  EXPECT_EQ(queen.control.Type(), kAnimSad);
  EXPECT_TRUE(queen.control.Responding());
  EXPECT_EQ(queen.control.Direction(), (r3d::Vec3{0, 0, 1}));
  // A name the section does not have is ignored, and the current animation goes on.
  queen.control.PlayResponse("Nothing", {1, 0, 0}, false);
  EXPECT_EQ(queen.control.Animation()->name, "Ouch");
}

// The controller must size its data by the figure, not by a fixed number of parts: 150 parts and
// the root make 151.
TEST(FigureFlags, SizedToTheFigure) {
  Rig rig(Section("[PAWN_W]", Anim("IDLE:", "Look")));
  auto big = test::MakeFigure("<big>", 150);
  rig.board.indexOf[big.get()] = 1;
  sAnimFigureControl control;
  FakePlayer player;
  control.Attach(big.get(), &rig.script.sections[1], &rig.board, &player);
  EXPECT_EQ(control.SubObjectCount(), 151u);
  // The walk takes children from last to first. Data stored by position in the walk depends on
  // this order.
  EXPECT_EQ(AnimWalkOrder(*big)[1], big->Children().back().get());
}

TEST(FigureBounds, BoxOverVisiblePartsInTheRootFrame) {
  auto root = test::MakeFigure("<r>", 2);
  root->Children()[1]->local.t = {4, 0, 0};
  // The part named <hLight> is left out. Its box of 50 each way would otherwise outweigh
  // everything else.
  auto hidden = std::make_shared<r3d::Object>("<hLight>");
  hidden->geometry = r3d::Geometry::Box({-50, -50, -50}, {50, 50, 50});
  root->AddChild(hidden);
  root->local.t = {10, 0, 0};
  // Runs after the parts and the root are placed, so that the matrices match those positions.
  root->UpdateMatrix();
  FigureBounds b;
  ASSERT_TRUE(ComputeFigureBounds(*root, b));
  // The root stands at x = 10, but the box is measured from the root itself, so it starts at -1
  // and not at 9.
  EXPECT_FLOAT_EQ(b.min.x, -1);
  EXPECT_FLOAT_EQ(b.max.x, 4.5f);
  EXPECT_FLOAT_EQ(b.max.y, 3);
  // The box is 5.5 wide, and a radius that covers it must be more than half of that, 2.75.
  EXPECT_GT(b.radius, 2.75f);
  r3d::Object lone("lone");
  // An object without any geometry has no box, which the result reports.
  EXPECT_FALSE(ComputeFigureBounds(lone, b));
  EXPECT_FLOAT_EQ(SquareSizeOf(nullptr), 3);
}

TEST(FigureSections, BlackFallsBackOnWhite) {
  FigureAnimScript script;
  ASSERT_TRUE(ParseFigureAnimScript(script, Section("[ROOK_W]", Anim("IDLE:", "Look")) +
                                                Section("[PAWN_B]", Anim("IDLE:", "Look")))
                  .ok);
  // The black rook, 2, has no section of its own and takes the white one at 3.
  EXPECT_EQ(SectionForFigure(script, 2), &script.sections[3]);
  EXPECT_EQ(SectionForFigure(script, 3), &script.sections[3]);
  EXPECT_EQ(SectionForFigure(script, 0), &script.sections[0]);
  // The fallback goes one way only: the white pawn gets nothing although the black pawn's section
  // exists.
  EXPECT_EQ(SectionForFigure(script, 1), nullptr);
  EXPECT_EQ(SectionForFigure(script, 10), nullptr);
  // Figures are numbered 0 to 11, so 12 is past the end and must give null instead of being used
  // as an index.
  EXPECT_EQ(SectionForFigure(script, 12), nullptr);
  // A kind 3 set's black figures play only their own sections.
  EXPECT_EQ(SectionForFigure(script, 2, false), nullptr);
  // Without the fallback, a black figure that has its own section still gets it.
  EXPECT_EQ(SectionForFigure(script, 0, false), &script.sections[0]);
  EXPECT_EQ(SectionForFigure(script, 3, false), &script.sections[3]);
}

}  // namespace
}  // namespace qv
