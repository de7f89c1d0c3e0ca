// The animated change from one board set to another. When the player picks a
// new set for a board that shows one, the 3D board keeps the previous set
// beside the new one and steps this manager once per frame until it reports
// the change done; the manager moves, turns, hides and fades the two sets'
// objects and says, square by square, whose figures the board draws.
//
// Five kinds of change, by type index: 0 the board turns over between two
// flat sets, 1 it turns over while the camera swings between the flat set's
// top view and the 3D set's view, 2 the old figures spiral into the centre
// and the new ones move out, 3 the squares turn over one after another, 4 the
// old squares sink and the new ones drop in. Slot 5 is read and never runs.
// Which types run, and how long they take, comes from DAT/TRN/Trn.ini, read
// once per run; the types between 3D sets take turns from one change to the
// next. Standard library only; the GUI thread's alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "render3d/camera.h"
#include "render3d/scene.h"

namespace qv {

inline constexpr int kTransitionTypes = 6;
inline constexpr int kTransitionFlip = 0;    // flat to flat
inline constexpr int kTransitionSwing = 1;   // flat to 3D or back
inline constexpr int kTransitionSpiral = 2;  // 3D to 3D
inline constexpr int kTransitionTurnSquares = 3;
inline constexpr int kTransitionFallSquares = 4;
inline constexpr int kTransitionUnused = 5;
inline constexpr int kTransitionSetsMax = 10;  // start lists per squares type

// Five values of an easing curve at 0, 25, 50, 75 and 100 % of the time.
using EaseKeys = std::array<float, 5>;

// What Trn.ini holds, corrected as it is read.
struct TransitionSettings {
  std::array<bool, kTransitionTypes> enabled{};
  // Board turn between flat sets.
  float flipDuration = 0.4f;
  EaseKeys flipKeys{0, 0.15f, 0.5f, 0.85f, 1};
  // Board turn and camera swing between a flat and a 3D set.
  float swingFlipTime = 0.4f;
  EaseKeys swingKeys{0, 0.15f, 0.5f, 0.85f, 1};
  // Spiral: in, then out.
  float spiralInTime = 0.5f;
  float spiralOutTime = 0.2f;
  float spiralDelayShare = 0.3f;
  EaseKeys spiralInKeys{0, 0.15f, 0.5f, 0.85f, 1};
  EaseKeys spiralOutKeys{0, 0.15f, 0.5f, 0.85f, 1};
  // Squares turning over.
  float turnDuration = 0.5f;
  float turnTime = 0.15f;
  bool turnRandom = true;
  int turnSets = 1;
  // Start slot (0..63) per set and square object; direction (+1/-1) per set
  // and board-view square.
  std::array<std::array<std::uint8_t, 64>, kTransitionSetsMax> turnSlot{};
  std::array<std::array<std::int8_t, 64>, kTransitionSetsMax> turnDir{};
  // Squares falling.
  float fallOutTime = 0.08f;
  float fallSpread = 0.4f;
  float shadowFadeTime = 0.1f;
  float fallInTime = 0.2f;
  float fadeOutShare = 0.2f;
  float fadeInShare = 0.2f;
  float fallOutHeight = 12;
  float fallInHeight = 12;
  EaseKeys fallOutKeys{0, 0.15f, 0.5f, 0.85f, 1};
  EaseKeys fallInKeys{0, 0.15f, 0.5f, 0.85f, 1};
  bool fallRandom = true;
  int fallSets = 1;
  std::array<std::array<std::uint8_t, 64>, kTransitionSetsMax> fallSlot{};
};

// Reads Trn.ini; a missing file or key gives the default. Values out of range
// are corrected: durations not above 0 and keys outside 0..1 take their
// defaults, "Sets" is kept in 1..10 and start slots in 0..63.
TransitionSettings ReadTransitionSettings(const std::string& path);

// One set's objects as a change sees them. Square object i (SField i + 1)
// stands on file i mod 8 and rank i div 8; figures are by board-view square j
// (row j div 8 from rank 8 down, column j mod 8), as the board view keeps them.
struct TransitionSet {
  r3d::Object* root = nullptr;  // holds the whole set; the flat types turn it
  r3d::Object* board = nullptr;
  r3d::Object* frame = nullptr;
  r3d::Object* lettersWhite = nullptr;
  r3d::Object* lettersBlack = nullptr;
  r3d::Object* shadowField = nullptr;  // may be absent
  r3d::ParallelLight* sun = nullptr;   // may be absent
  std::array<r3d::Object*, 64> squares{};
  std::array<r3d::Object*, 64> pieces{};
  std::array<r3d::Object*, 64> ghosts{};
  r3d::Vec3 centre;  // the middle of the board's surface
  float ghostOpacity = 0.5f;
  bool flat = false;
  // What the board draws, set by each step: the set's figures at all, and
  // its squares, frame, letters and shadow field while its board is hidden.
  bool drawPieces = true;
  bool drawSquaresSeparately = false;
};

// The board a change acts on: the new set and the kept one, the camera the
// swing moves, and what of the view the step reads.
struct TransitionBoard {
  TransitionSet current;
  TransitionSet kept;
  r3d::Camera* camera = nullptr;
  float camDistance = 66.5f;
  int tiltMilli = 0;
  int rotationMilli = 0;
  bool blackOnBottom = false;
  bool coordinates = true;
  // Set by the board before the first step; the step clears it as the type
  // starts, and sets done on the frame that ends the change.
  bool firstFrame = false;
  bool done = true;
};

// How a set change goes: the type it runs, whether it runs at all, and what
// to do with the rotation of the 3D types afterwards.
struct SetChangePlan {
  int type = 0;
  bool runs = false;
  int savedType = 0;
  bool flatInvolved = false;
};

class TransitionManager {
 public:
  TransitionManager();

  // Reads the settings and sets the current 3D type to the first one enabled.
  void LoadTransitionSettings(const std::string& path);
  // The settings as a test or the first board gives them.
  void ApplySettings(const TransitionSettings& settings);
  bool SettingsLoaded() const { return settingsLoaded_; }
  const TransitionSettings& Settings() const { return settings_; }
  bool IsEnabled(int type) const;
  bool Any3DTypeEnabled() const { return any3D_; }

  int CurrentType() const { return currentType_; }
  void SetCurrentType(int type) { currentType_ = type; }
  // The next enabled type between 3D sets; the spiral only every fourth time
  // it comes up while another 3D type is enabled.
  void NextTransitionType();
  int TurnSet() const { return turnSet_; }
  int FallSet() const { return fallSet_; }

  // The type of a change from a set (flat or 3D) to another, made current;
  // whether it runs (enabled, and the view's transitions option on).
  SetChangePlan PlanSetChange(bool wasFlat, bool isFlat, bool transitionsOption);
  // After the change, run or not: a change with a flat set puts the saved
  // type back, one between 3D sets moves the rotation on.
  void FinishSetChange(const SetChangePlan& plan);

  void SetBoard(TransitionBoard* board) { board_ = board; }
  TransitionBoard* Board() const { return board_; }
  // One frame of the running change.
  void Step(float seconds);

  // Whether the board draws the new or the kept set's figure on a board-view
  // square while a change runs.
  bool NewSquareShown(int j) const { return newShown_[static_cast<std::size_t>(j & 63)] != 0; }
  bool KeptSquareShown(int j) const { return keptShown_[static_cast<std::size_t>(j & 63)] != 0; }

  // The easing curve through the five keys.
  static float Ease(float t, const EaseKeys& keys);

 private:
  struct SpiralSquare {
    r3d::Vec3 newPiece;
    r3d::Vec3 newGhost;
    r3d::Vec3 keptPieceDir;
    float keptPieceDistance = 0;
    r3d::Vec3 keptGhostDir;
    float keptGhostDistance = 0;
    float delay = 0;
    float lastProgress = 0;
  };
  struct TimedSquare {
    float start = 0;
    bool finished = false;
  };
  // Where the squares and figures stood when the change began.
  struct RestPose {
    std::array<r3d::Transform3D, 64> square;
    std::array<r3d::Vec3, 64> squareCentre;
    std::array<r3d::Vec3, 64> piece;
    std::array<r3d::Vec3, 64> ghost;
  };

  void ShowNewOnly();
  void ShowKeptOnly();
  static void Hide(TransitionSet& set);
  void ResetVisibility();
  void CameraPose(float yaw, float tilt);
  void AimLights(float yaw);
  void StepFlip(float seconds);
  void StepSwing(float seconds);
  void StepSpiral(float seconds);
  void StepTurnSquares(float seconds);
  void StepFallSquares(float seconds);
  static void TakeRestPose(const TransitionSet& set, RestPose& pose);
  // The square object turned about its own middle by angle (first axis)
  // and raised by height, from where it stood.
  static void PoseSquare(r3d::Object* square, const RestPose& pose, int i, float angle,
                         float height);

  TransitionSettings settings_;
  bool settingsLoaded_ = false;
  bool any3D_ = false;
  int currentType_ = 0;
  int spiralSkipCount_ = 0;
  int turnSet_ = 0;
  int fallSet_ = 0;
  TransitionBoard* board_ = nullptr;
  std::array<std::uint8_t, 64> newShown_{};
  std::array<std::uint8_t, 64> keptShown_{};

  float flipElapsed_ = 0;
  float flipSign_ = 1;

  float swingTotal_ = 0;
  float swingExtraTime_ = 0;
  float swingHalfPoint_ = 0;
  float swingSplit_ = 0;
  float swingElapsed_ = 0;
  float swingStartYaw_ = 0, swingEndYaw_ = 0, swingYawTravel_ = 0, swingSign_ = 1;
  float swingStartTilt_ = 0, swingEndTilt_ = 0;
  bool swingBoardTurned_ = false;

  float spiralElapsed_ = 0;
  std::array<SpiralSquare, 64> spiral_{};

  float turnElapsed_ = 0;
  std::array<TimedSquare, 64> turnSquares_{};

  float fallElapsed_ = 0;
  std::array<TimedSquare, 64> fallSquares_{};

  RestPose newRest_;
  RestPose keptRest_;
};

// The one manager, for the GUI thread only.
TransitionManager& TheTransitionManager();

}  // namespace qv
