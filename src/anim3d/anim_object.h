// Stored animations and the control that plays them on a 3D object.
//
// An animation (`sAnimObject`, class "AnimationObject") is a named block
// listing tracks by the name of what they drive, each with the identifier of
// its stored keyframe controller in the animation's own instance list. A
// track named "!X!" is an event track whose controller writes values into a
// word; any other name X drives the first sub-object whose name contains
// "<X>" (render3d/controller.h: kinds 4 and 7 drive the object, 5 and 6 its
// geometry; other kinds are not bound).
//
// `sAnimControl` (class "AnimationControl") sits in an object's controller
// list and binds animations to that object by name: the first play of a name
// clones the stored controllers into a named track set, later plays restart
// or queue those clones. The figure and hand controls build on it.
// Animations are looked up among r3d::GlobalInstances() (newest first).
// Standard library only; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render3d/controller.h"
#include "render3d/scene.h"

namespace qv {

inline constexpr std::uint32_t kAnimObjectClassId = 2000;
inline constexpr std::uint32_t kAnimControlClassId = 2001;
inline constexpr std::uint32_t kFigureAnimControlClassId = 2002;
inline constexpr std::uint32_t kMouseAnimControlClassId = 2003;

// PlayNamedAnimation's flags.
inline constexpr std::uint32_t kAnimLoop = 0x1;          // the tracks loop
inline constexpr std::uint32_t kAnimExclusive = 0x2;     // stop what conflicts and restart
inline constexpr std::uint32_t kAnimKeepFollowOn = 0x4;  // leave the follow-on link as it is

// The messages of sAnimControl::Message.
inline constexpr int kAnimMessagePlay = 1;        // pointer: name or null; argument: AnimPlayArgs
inline constexpr int kAnimMessageController = 2;  // pointer: name; answers the set's controller

struct AnimPlayArgs {
  std::int32_t flags = 0;
  float speed = 1;
};

// Track names longer than this are not bound.
inline constexpr std::size_t kAnimTrackNameMax = 97;

class sAnimObject : public r3d::RuntimeInstance {
 public:
  std::uint32_t ClassId() const override { return kAnimObjectClassId; }
  // Keeps a copy of the block and takes its name; a damaged block (see
  // r3d::ParseAnimationBlock) is refused and the instance left as it was.
  bool Load(std::string_view bytes) override;
  // A copy of the block.
  std::string GetData() const override { return data_; }
  const std::vector<r3d::AnimationTrackEntry>& Tracks() const { return tracks_; }
  // The stored controllers, found by their track identifiers.
  r3d::InstanceList controllers;

 private:
  std::string data_;
  std::vector<r3d::AnimationTrackEntry> tracks_;
};

class sAnimControl : public r3d::Controller {
 public:
  // A named set of bound tracks, made on the first play of its name.
  struct TrackSet {
    struct Link {
      std::shared_ptr<r3d::KeyframeController> controller;
      // What the clone drives: an object (kinds 4, 7), a geometry (5, 6), or
      // for an event track the control itself.
      const void* destination = nullptr;
      // The controller list the clone sits in.
      std::vector<std::shared_ptr<r3d::Controller>>* list = nullptr;
    };
    std::string name;
    // The controller bound last (an event set: its event's controller).
    std::shared_ptr<r3d::KeyframeController> currentController;
    // An event set's word: the event's controller writes its values here;
    // the reader clears it after acting.
    std::int32_t value = 0;
    std::vector<Link> links;
  };

  sAnimControl();
  ~sAnimControl() override;
  std::uint32_t ClassId() const override { return kAnimControlClassId; }
  // Code 1: PlayNamedAnimation (pointer: the name as a NUL-terminated text or
  // null; argument: an AnimPlayArgs), answering 1 or 0. Code 2: the
  // currentController (an r3d::KeyframeController*) of the set of that name,
  // 0 when no such set was made. Other codes: 0.
  std::intptr_t Message(int code, const void* pointer, const void* argument) override;

  // The object the control animates (null: none; plays answer 0).
  void SetTarget(r3d::Object* object) { target_ = object; }
  r3d::Object* Target() const { return target_; }

  // Null name: stops every set whose first controller runs (exclusive:
  // Stop; otherwise each ends after its current pass). A name: binds it on
  // first use, then starts or queues its tracks at speed. 0 without a target
  // or without a stored animation of that name.
  int PlayNamedAnimation(const char* name, std::uint32_t flags, float speed);
  // With kAnimExclusive everything stops first.
  int StartAnimation(const char* name, std::uint32_t flags, float speed);
  void StopAllAnimations();
  bool IsAnimationRunning(std::string_view name) const;

  // The set of that name, or null (made by a play, never by a look-up).
  TrackSet* FindTrackSet(std::string_view name) const;
  const std::vector<std::unique_ptr<TrackSet>>& TrackSets() const { return trackSets_; }

  // Steps the event controllers (the tracks are stepped by the objects they
  // drive).
  void Action(float seconds) override;

 private:
  TrackSet& MakeTrackSet(std::string_view name);
  bool Bind(TrackSet& set, const sAnimObject& animation);
  r3d::Object* target_ = nullptr;
  std::vector<std::unique_ptr<TrackSet>> trackSets_;
  // The event controllers' own list.
  std::vector<std::shared_ptr<r3d::Controller>> eventControllers_;
};

// The first stored animation of that exact name among r3d::GlobalInstances().
const sAnimObject* FindAnimation(std::string_view name);

// The walk the figure and hand controls key their per-sub-object flags by:
// an object, then its children from the last to the first, depth first.
std::vector<r3d::Object*> FigureWalkOrder(r3d::Object& root);
// The first object of the subtree (the root first, children first to last,
// depth first) whose name contains text; null when none.
r3d::Object* FindSubObjectContaining(r3d::Object& root, std::string_view text);

// Sets redrawPending when an emitter ("<p" objects with a ParticleGenerator)
// of the subtree still has live particles; nothing when the flag is already
// set, the object is null or no particle class is registered.
void MarkRedrawIfParticlesActive(const r3d::Object* object, bool& redrawPending);

// The descriptors of "AnimationObject" and "AnimationControl", registered
// into the run-time class registry (again: harmless).
void RegisterAnimationClasses();

}  // namespace qv
