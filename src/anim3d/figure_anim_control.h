// The controller of one piece figure on an animated board set. It knows the
// figure's section of the figure animation script and the 3D board, chooses
// what the figure plays for a request (idle, move, capture, selection, end of
// game, speech, a partner's response) and puts the figure back into its rest
// pose; Action (figure_anim_steps.cpp) plays the chosen animation's steps
// frame by frame.
//
// The controller builds on the animation control of its figure (the one that
// binds stored keyframe animations to the figure by name) and reaches the
// board, the engine's geometry and particle services and the sounds through
// two interfaces declared here: AnimPlayer and AnimBoard. The 3D board
// implements AnimBoard; the animation control is wrapped as an AnimPlayer.
// Tests put fakes in both.
//
// Three counters shared by every figure limit how many figures idle, taunt
// or celebrate at once. Random choices use the engine's generator
// (r3d::Random32, seeded by tests). GUI thread only, as the scene is.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "anim3d/figure_anim_script.h"
#include "render3d/math3d.h"
#include "render3d/scene.h"

namespace qv {

class sAnimFigureControl;

// PlayNamedAnimation's flags as the controllers use them.
inline constexpr std::uint32_t kPlayLoop = 0x1;
inline constexpr std::uint32_t kPlayExclusive = 0x2;

// The keyframe controller bound last for an animation name.
class AnimTrack {
 public:
  virtual ~AnimTrack() = default;
  virtual bool Running() const = 0;
  virtual float Time() const = 0;
  // The time of its last key (one pass at speed 1).
  virtual float Length() const = 0;
};

// What a bound track drives: kind 4 an object's transform (destination the
// r3d::Object), kind 5 a geometry's vertices (the r3d::Geometry).
struct AnimTrackLink {
  int kind = 0;
  const void* destination = nullptr;
};
inline constexpr int kLinkTransform = 4;
inline constexpr int kLinkVertices = 5;

// The animation control a figure or hand controller builds on.
class AnimPlayer {
 public:
  virtual ~AnimPlayer() = default;
  // Plays the stored animation of that name on the object (flags kPlay...);
  // nothing happens for a name with no stored animation.
  virtual void StartAnimation(const std::string& name, std::uint32_t flags, float speed) = 0;
  virtual void StopAllAnimations() = 0;
  // The controller bound last for the name; null before its first play.
  virtual AnimTrack* CurrentTrack(const std::string& name) = 0;
  // The value word of an event set ("!Event1!"); null when none was bound.
  virtual std::int32_t* EventValue(const std::string& eventName) = 0;
  // The track names of the stored animation of that name (event names
  // included); empty when there is none.
  virtual std::vector<std::string> StoredTrackNames(const std::string& name) = 0;
  // What the named set's tracks drive.
  virtual std::vector<AnimTrackLink> Links(const std::string& name) = 0;
  // One frame of the control's own event controllers.
  virtual void StepEvents(float seconds) = 0;
};

// What the figure and hand controllers need of the 3D board, the engine and
// the sounds.
class AnimBoard {
 public:
  virtual ~AnimBoard() = default;
  // The figure index (0..11) of a figure or hand object; -1 for none.
  virtual int FigureIndexOf(const r3d::Object& figure) const = 0;
  // The set's template object of a figure index (the rest pose).
  virtual r3d::Object* FigureTemplate(int index) const = 0;
  // One eighth of the board object's width (SquareSizeOf).
  virtual float SquareSize() const = 0;
  // The controller of another figure (a capture's victim); null for none.
  virtual sAnimFigureControl* FigureControlOf(const r3d::Object& figure) const = 0;
  // The centre of a square (file and rank 0..7) in the frame the figures
  // stand in (their roots' parent).
  virtual r3d::Vec3 SquareCentre(int file, int rank) const = 0;
  // The square (8 x rank + file) whose shown figure is that object; -1.
  virtual int SquareOfFigure(const r3d::Object* figure) const = 0;
  // A key or click asked to cut the running move animation short.
  virtual bool AbortRequested() const = 0;
  virtual void SetObjectOpacity(r3d::Object& object, float alpha, bool withChildren) = 0;
  virtual void StartCameraShake(int kind) = 0;
  virtual void StartSquareEffect(int kind, int square, int direction) = 0;
  virtual void StartLightFade(const std::array<float, 6>& parameters) = 0;
  virtual void FaceAllFigures() = 0;
  // The set's name ("" none) and the data folder.
  virtual std::string SetName() const = 0;
  virtual std::string DataFolder() const = 0;
  virtual void SetRedrawPending() = 0;

  // Engine services on the figure's objects.
  // Steps every controller of the subtree by seconds, then its matrices.
  virtual void AdvanceObject(r3d::Object& root, float seconds) = 0;
  // Bounds, normals and draw list of an object's animated geometry again.
  virtual void RefreshGeometry(r3d::Object& object) = 0;
  // The rest vertices back (when the geometry keeps a rest copy), then
  // normals, bounds (from the rest copy or the partner's geometry) and draw
  // list; a geometry without vertices gets an empty box.
  virtual void RestoreRestGeometry(r3d::Object& object, const r3d::Object* partner) = 0;
  // A "<p" object carrying a particle generator.
  virtual bool IsEmitter(const r3d::Object& object) const = 0;
  // A running emitter advanced until its particles die out.
  virtual void FlushEmitter(r3d::Object& emitter) = 0;
  // Restarts the generators of the object and its "<p" sub-objects but
  // those of except.
  virtual void BurstEmitters(r3d::Object& object, const r3d::Object* except) = 0;
  virtual void RestartEmitter(r3d::Object& emitter) = 0;
  virtual void MarkRedrawIfParticlesActive(const r3d::Object* object) = 0;

  // Sounds: the piece-sounds setting (2 plays them), and samples by handle.
  virtual int PieceSoundsSetting() const = 0;
  virtual std::int32_t PlaySound(const std::string& path, float volume) = 0;
  virtual void StopSound(std::int32_t handle) = 0;
  virtual bool IsSoundPlaying(std::int32_t handle) const = 0;

  // A step names an animation the figure has not stored; the board logs it
  // once per name and set (MissingAnimationLog).
  virtual void ReportMissingAnimation(const std::string& animation, const std::string& object) = 0;
};

// The board's record of missing animations: each name is told once until
// the next set load clears it.
class MissingAnimationLog {
 public:
  // The text to log ("Missing animation %s for object %s!"), or "" when the
  // name was told already.
  std::string Note(const std::string& animation, const std::string& object);
  void Clear() { told_.clear(); }

 private:
  std::set<std::string> told_;
};

// One eighth of the x extent of the board object's bounds; 3 without one.
float SquareSizeOf(const r3d::Object* boardObject);

// Shared by all figure controllers (GUI thread): figures playing an idle
// (at most 7), figures playing an END animation (at most 9), and per figure
// index whether one of its figures taunts.
inline constexpr int kIdleFiguresMax = 7;
inline constexpr int kEndFiguresMax = 9;     // kings may go up to here
inline constexpr int kEndFiguresOthers = 7;  // other figures up to here
extern int IdleFigureCount;
extern int EndFigureCount;
extern std::array<std::uint8_t, kFigureIndexCount> TauntingFigures;
void ResetFigureAnimCounters();

// PlayMoveAnimation's flags.
inline constexpr int kFigureMoveEnPassant = 0x08;
inline constexpr int kFigureMoveQueenCastle = 0x10;
inline constexpr int kFigureMoveKingCastle = 0x20;
inline constexpr int kFigureMovePromotion = 0x40;  // kind in bits 0..2: 1 Q, 2 R, 3 B, 4 N

// The chooser: one animation of (type, situation) from the section's cycle;
// -1 when none. Every candidate plays once per cycle in random order, and a
// cycle never starts with the one that ended the previous cycle.
int ChooseFigureAnimation(PieceAnimSection& section, int type, int situation);

// The script section a figure plays: its own, or for a black figure whose
// section the script leaves out the white one of its kind (unless
// borrowWhite is false, as in kind 3 sets); null when neither is there.
PieceAnimSection* SectionForFigure(FigureAnimScript& script, int figureIndex,
                                   bool borrowWhite = true);

// The situation of a plain move or capture from its geometry.
struct MoveGeometry {
  bool diagonal = false;
  bool right = false;
  int squares = 0;  // n
};
MoveGeometry MeasureMove(const r3d::Transform3D& root, const r3d::Vec3& target, float squareSize,
                         int figureIndex);
int MoveSituation(int figureIndex, bool attack, const MoveGeometry& move);

struct FigureBounds {
  r3d::Vec3 min, max, centre;
  float radius = 0;
};
// The box and sphere of a figure in its root's frame, over its visible
// geometry but "<g", "<h" and "<p" objects; false when the root has no
// geometry or children (or its start object none).
bool ComputeFigureBounds(const r3d::Object& root, FigureBounds& out);

class sAnimFigureControl {
 public:
  sAnimFigureControl();

  // Binds the controller to its figure (the section may be null: the
  // controller then does nothing). The player is the figure's animation
  // control; board and player are not owned.
  void Attach(r3d::Object* figure, PieceAnimSection* section, AnimBoard* board, AnimPlayer* player);
  const PieceAnimSection* Section() const { return section_; }
  void ResetToRest();
  void PlayAnimation(int type, int situation);
  // file 'a'..'h', rank '1'..'8'; victim the captured figure or null;
  // flags kMove....
  void PlayMoveAnimation(r3d::Object* victim, char file, char rank, int flags);
  void PlayResponse(const std::string& name, const r3d::Vec3& direction, bool asResponse);
  void RecomputeFigureBounds();
  // One frame (figure_anim_steps.cpp).
  void Action(float seconds);

  // What a board and the tests read.
  int Type() const { return type_; }
  int Situation() const { return situation_; }
  int AnimationIndex() const { return animationIndex_; }
  int StepIndex() const { return stepIndex_; }
  const FigureAnimation* Animation() const { return animation_; }
  const FigureAnimStep* Step() const { return step_; }
  bool Ready() const { return ready_; }
  bool StepDone() const { return stepDone_; }
  bool Dead() const { return dead_; }
  bool Responding() const { return responding_; }
  int SoundVariant() const { return soundVariant_; }
  const r3d::Vec3& Target() const { return target_; }
  const r3d::Vec3& Direction() const { return direction_; }
  float CarryTime() const { return carryTime_; }
  std::size_t SubObjectCount() const { return walk_.size(); }
  const std::vector<std::pair<int, std::int32_t>>& Sounds() const { return sounds_; }
  r3d::Object* Figure() const { return figure_; }

 private:
  friend class FigureStepEngine;
  int FigureIndex() const;
  void ClearPlayState();
  void ClearEvents();
  void ClearFlags();
  void RestPose(bool withRootReset);
  void Walk();
  bool HasAnimationWithSituation(int type, int situation) const;

  // Step working state.
  float turnElapsed_ = 0, turnDuration_ = 0, turnRate_ = 0, turnAngle_ = 0;
  r3d::Transform3D turnStart_, turnEnd_;
  int loopsLeft_ = 0, loopsTotal_ = 0;
  r3d::Vec3 loopStart_, loopEnd_;
  float moveElapsed_ = 0, moveDuration_ = 0, moveRate_ = 0;
  r3d::Vec3 moveStart_, moveEnd_;
  float spinElapsed_ = 0, spinDuration_ = 0, spinRate_ = 0, spinAngle_ = 0;
  r3d::Transform3D spinStart_, spinEnd_;
  float deathElapsed_ = 0;
  r3d::Vec3 deathDirection_;
  int pathLoopsLeft_ = 0;
  float pathElapsed_ = 0, pathDuration_ = 0, pathRate_ = 0;
  r3d::Vec3 pathStart_, pathEnd_;
  float waitElapsed_ = 0, waitDuration_ = 0;
  float fadeStart_ = 0, fadeEnd_ = 0, fadeElapsed_ = 0, fadeDuration_ = 0, fadeRate_ = 0;
  r3d::Vec3 savedTarget_;

  // Animation state.
  int type_ = kAnimIdle;
  int situation_ = kSitNone;
  int animationIndex_ = -1;
  int stepIndex_ = -1;
  r3d::Object* figure_ = nullptr;
  AnimBoard* board_ = nullptr;
  AnimPlayer* player_ = nullptr;
  PieceAnimSection* section_ = nullptr;
  FigureAnimation* animation_ = nullptr;
  FigureAnimStep* step_ = nullptr;
  AnimTrack* track_ = nullptr;
  sAnimFigureControl* linked_ = nullptr;
  std::int32_t* eventController_ = nullptr;
  std::array<std::int32_t*, 3> fxControllers_{};
  std::array<std::int32_t*, 13> soundControllers_{};
  std::int32_t* noSoundController_ = nullptr;
  int soundVariant_ = 0;
  bool stepDone_ = true;
  bool ready_ = true;
  r3d::Object* victim_ = nullptr;
  r3d::Vec3 target_;
  r3d::Vec3 direction_;
  float distance_ = 0;
  int moveFlags_ = 0;
  r3d::Transform3D rootBase_;
  // Per sub-object in walk order (an object, then its children from the
  // last to the first), sized to the figure.
  std::vector<r3d::Object*> walk_;
  std::vector<std::uint8_t> transformAnimated_;
  std::vector<std::uint8_t> geometryAnimated_;
  std::vector<std::uint8_t> visibilityCache_;
  float carryTime_ = 0;
  float idleTimer_ = 0;
  float endTimer_ = 0;
  std::string soundFolder_;
  bool diagonal_ = false;
  bool dead_ = false;
  bool responding_ = false;
  bool endMoved_ = false;
  // (sound number, sample handle), at most kFigureSoundsMax.
  std::vector<std::pair<int, std::int32_t>> sounds_;
};

inline constexpr std::size_t kFigureSoundsMax = 40;

// The walk order the controllers key their flags by.
std::vector<r3d::Object*> AnimWalkOrder(r3d::Object& root);

}  // namespace qv
