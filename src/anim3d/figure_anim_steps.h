// The step engine of the figure controller: sAnimFigureControl::Action plays
// the current animation's steps one after the other, moves and turns the
// figure toward its target, fires the events stored in the keyframe
// animations (the partner's response, camera shakes, square effects,
// particle bursts, sounds), puts the figure back at rest when an animation
// ends and chooses idle animations when nothing else plays.
//
// Events are value words of the figure's animation control, polled each
// frame and cleared after use: "!Event1!" (a byte: 1 and 2 the partner's
// response and the castling rook's cue, 3..5 camera shakes, 6 and 7 square
// effects), "!FX!", "!FX1!", "!FX2!" (a byte N: burst the emitters under
// "<pNN" + the root's name without its first character), "!sound!",
// "!sound1!", "!sound2!" and "!sndvar0!".."!sndvar9!" (sound file N of the
// set's sound folder; a step plays one variant, chosen per step so that no
// figure but a king repeats one, kings going through theirs in order) and
// "!nosound!" (stops sound N). GUI thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "anim3d/figure_anim_script.h"
#include "render3d/math3d.h"

namespace qv {

// Figure indexes by kind (black even, white odd).
inline bool IsPawnIndex(int index) {
  return index == 0 || index == 1;
}
inline bool IsKnightIndex(int index) {
  return index == 4 || index == 5;
}
inline bool IsBishopIndex(int index) {
  return index == 6 || index == 7;
}
inline bool IsQueenIndex(int index) {
  return index == 8 || index == 9;
}
inline bool IsKingIndex(int index) {
  return index == 10 || index == 11;
}
// Rooks, bishops and queens: the figures that count their squares.
inline bool IsLongMoverIndex(int index) {
  return index == 2 || index == 3 || (index >= 6 && index <= 9);
}
inline constexpr float kDiagonalFactor = 1.4142135f;
// An orientation's axis i (0 side, 1 up, 2 front) in its parent's frame.
inline r3d::Vec3 AxisOf(const r3d::Transform3D& m, int i) {
  const auto c = static_cast<std::size_t>(i);
  return {m.r[0][c], m.r[1][c], m.r[2][c]};
}
inline float SignOf(float v) {
  return v >= 0 ? 1.0f : -1.0f;
}

inline constexpr const char* kEventName = "!Event1!";
inline constexpr std::array<const char*, 3> kFxEventNames = {"!FX!", "!FX1!", "!FX2!"};
inline constexpr std::array<const char*, 13> kSoundEventNames = {
    "!sound!",   "!sound1!",  "!sound2!",  "!sndvar0!", "!sndvar1!", "!sndvar2!", "!sndvar3!",
    "!sndvar4!", "!sndvar5!", "!sndvar6!", "!sndvar7!", "!sndvar8!", "!sndvar9!"};
inline constexpr const char* kNoSoundEventName = "!nosound!";

// The sound variants a stored animation's track names offer ("!sndvarD!"
// with a digit D), at most ten; other names are skipped.
void FindSoundVariants(FigureAnimStep& step, const std::vector<std::string>& trackNames);
// The variant a step plays this time (-1 none), keeping the step's pool.
int ChooseSoundVariant(FigureAnimStep& step, bool king);

// The orientation that faces forward with up as near to straight up as it
// can (the third axis forward; for knights the first); false, nothing
// written, when forward is zero or along up.
bool FaceAlong(r3d::Transform3D& m, const r3d::Vec3& forward, const r3d::Vec3& up,
               bool knight = false);
// The orientation turned about its own second (vertical) axis by angle, the
// sign as the turn angles of the steps measure it.
void TurnAboutUp(r3d::Transform3D& m, float angle);
// The same about its own first axis (the death tumble).
void TurnAboutSide(r3d::Transform3D& m, float angle);

}  // namespace qv
