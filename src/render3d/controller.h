// Run-time typed instances, their classes, and the controllers that move a
// scene. An instance is something the scene carries beside its objects (an
// animation, a figure record, a particle emitter, a controller); each class
// has a name and an id, and the registry finds a class by its name so that a
// scene file naming a class can have its instances made and loaded.
//
// Controllers are instances that a frame steps: an object's or a geometry's
// controller list is stepped by Object::Action. The keyframe controllers here
// drive one destination each from stored keys:
//   kind 4: an object's local transform (position, rotation, scale),
//   kind 5: vertex positions of a geometry, all of them or those a mask names,
//   kind 6: the opacity of a geometry's materials,
//   kind 7: an object's visibility,
//   kind 8: a value word (events: each key's value is written once as the
//           time passes it; the reader clears the word after acting).
// A controller runs while its running flag is set, at `speed` times the frame
// time, and ends at its last key; its follow-on link then starts the next
// controller of a chain, or (linked to itself) it loops.
// Standard library only; main thread only, as the scene is.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render3d/math3d.h"

namespace qv::r3d {

class Object;
struct Geometry;
class RuntimeInstance;

using InstanceList = std::vector<std::shared_ptr<RuntimeInstance>>;

class RuntimeInstance : public std::enable_shared_from_this<RuntimeInstance> {
 public:
  virtual ~RuntimeInstance() = default;
  virtual std::uint32_t ClassId() const = 0;
  virtual bool IsKindOf(std::uint32_t id) const { return id == ClassId(); }
  // The answer to a message; 0 for codes the instance does not know.
  virtual std::intptr_t Message(int /*code*/, const void* /*pointer*/, const void* /*argument*/) {
    return 0;
  }
  // An unbound copy (null for instances that cannot be copied).
  virtual std::shared_ptr<RuntimeInstance> Clone() const { return nullptr; }
  // Takes stored bytes; false (the instance unchanged) for bytes it refuses.
  virtual bool Load(std::string_view bytes) { return bytes.empty(); }
  // The bytes Load takes back.
  virtual std::string GetData() const { return {}; }

  std::string name;
  // The key by which a list finds the instance (a stored controller's track
  // identifier within its animation).
  std::uint64_t id = 0;
};

// The first instance of the list with that id, or of that class id; null
// when none.
RuntimeInstance* FindById(const InstanceList& list, std::uint64_t id);
RuntimeInstance* FindByClass(const InstanceList& list, std::uint32_t classId);

// A class of run-time instances. Descriptors live for the whole run; the
// registry holds them by name once registered.
class RuntimeClass {
 public:
  RuntimeClass(std::string name, std::uint32_t classId)
      : name_(std::move(name)), classId_(classId) {}
  virtual ~RuntimeClass() = default;
  RuntimeClass(const RuntimeClass&) = delete;
  RuntimeClass& operator=(const RuntimeClass&) = delete;
  const std::string& Name() const { return name_; }
  std::uint32_t ClassId() const { return classId_; }
  // A new instance of the class, appended to the list and answered.
  virtual std::shared_ptr<RuntimeInstance> CreateInstance(InstanceList& list) const = 0;
  // The registered class of that name, or null.
  static const RuntimeClass* GetRuntimeClass(std::string_view name);

 private:
  std::string name_;
  std::uint32_t classId_;
};

// The descriptor of a class whose instances are default-constructed T.
template <class T>
class InstanceClass : public RuntimeClass {
 public:
  using RuntimeClass::RuntimeClass;
  std::shared_ptr<RuntimeInstance> CreateInstance(InstanceList& list) const override {
    auto instance = std::make_shared<T>();
    list.push_back(instance);
    return instance;
  }
};

// Adds a descriptor to the registry; false (nothing changes) when a class of
// that name is there already. Unregistering a descriptor not registered does
// nothing.
bool RegisterRuntimeClass(const RuntimeClass& descriptor);
void UnregisterRuntimeClass(const RuntimeClass& descriptor);
// The engine's own classes ("ParticleGenerator"); registering twice is
// harmless.
void RegisterEngineClasses();

// The instances the loaded scenes bring (their animations), newest first: a
// set adds its own when it loads and takes them out when it goes.
InstanceList& GlobalInstances();

class Controller : public RuntimeInstance {
 public:
  // Back to the start, running.
  virtual void Reset() { running = true; }
  // No further steps until the next Reset.
  virtual void Stop() { running = false; }
  // One frame of seconds.
  virtual void Action(float /*seconds*/) {}

  bool running = false;
  float speed = 1;
};

// Steps each controller of a list once (controllers a step adds to the list
// are stepped too).
void StepControllers(const std::vector<std::shared_ptr<Controller>>& list, float seconds);

inline constexpr std::uint32_t kKeyframeControllerClass = 20;
inline constexpr std::uint32_t kParticleGeneratorClass = 30;
inline constexpr std::uint32_t kParticleActivityMessage = 1000;

enum TrackKind : std::int32_t {
  kTransformTrack = 4,
  kVertexTrack = 5,
  kOpacityTrack = 6,
  kVisibilityTrack = 7,
  kValueTrack = 8,
};

struct TransformKey {
  float time = 0;
  Vec3 position;
  std::array<float, 4> rotation{0, 0, 0, 1};  // quaternion x, y, z, w
  Vec3 scale{1, 1, 1};
  bool operator==(const TransformKey&) const = default;
};
struct VertexKey {
  float time = 0;
  std::vector<Vec3> positions;  // one per animated vertex
  bool operator==(const VertexKey&) const = default;
};
struct ScalarKey {
  float time = 0;
  float value = 0;
  bool operator==(const ScalarKey&) const = default;
};
struct StepKey {
  float time = 0;
  std::int32_t value = 0;
  bool operator==(const StepKey&) const = default;
};

// The keys of one track; which vector is used depends on the kind.
struct TrackKeys {
  std::int32_t kind = kTransformTrack;
  std::vector<TransformKey> transforms;
  std::vector<VertexKey> vertices;
  std::vector<ScalarKey> scalars;  // opacity
  std::vector<StepKey> steps;      // visibility and values
  // Vertex tracks: bit i set (byte i / 8, bit i % 8) animates vertex i; an
  // empty mask animates vertices 0..count - 1.
  std::vector<std::uint8_t> vertexMask;
  std::uint32_t vertexCount = 0;  // animated vertices
  bool operator==(const TrackKeys&) const = default;
};

// Limits of stored tracks.
inline constexpr std::uint32_t kTrackKeyMax = 4096;
inline constexpr std::uint32_t kTrackVertexMax = 1u << 16;
inline constexpr std::size_t kTrackBytesMax = 16u << 20;

class KeyframeController : public Controller {
 public:
  KeyframeController() = default;
  explicit KeyframeController(TrackKeys keys);
  std::uint32_t ClassId() const override { return kKeyframeControllerClass; }
  std::shared_ptr<RuntimeInstance> Clone() const override;
  // The stored form: the kind's keys (see TrackKeys), little-endian.
  bool Load(std::string_view bytes) override;
  std::string GetData() const override;

  std::int32_t Kind() const { return keys_->kind; }
  const TrackKeys& Keys() const { return *keys_; }
  // The time of the last key: one pass takes LastKeyTime / speed seconds.
  float LastKeyTime() const;
  float Time() const { return time_; }
  bool HasVertexMask() const { return !keys_->vertexMask.empty(); }

  // The destination (one at a time; a new one replaces the old). The kind
  // decides which fits: false, nothing bound, for one that does not, or for
  // a vertex track whose vertices the geometry lacks.
  bool AssignObject(Object* object);        // kinds 4 and 7
  bool AssignGeometry(Geometry* geometry);  // kinds 5 and 6
  bool AssignValue(std::int32_t* word);     // kind 8
  // What the controller drives (an Object, a Geometry or a value word).
  const void* Destination() const;

  // Starts again from the first key (applying it) and runs.
  void Reset() override;
  void Action(float seconds) override;
  // The controller that starts when this one ends: itself to loop, null to
  // end there.
  void SetFollowOn(const std::shared_ptr<KeyframeController>& next) { followOn_ = next; }
  std::shared_ptr<KeyframeController> FollowOn() const { return followOn_.lock(); }

 private:
  void Apply();
  // Writes the values of the event keys with from < time <= to (from < 0
  // takes the keys at 0 too).
  void FireValues(float from, float to);
  std::shared_ptr<const TrackKeys> keys_ = std::make_shared<TrackKeys>();
  std::vector<std::uint32_t> animated_;  // vertex indexes of a vertex track
  float time_ = 0;
  Object* object_ = nullptr;
  Geometry* geometry_ = nullptr;
  std::int32_t* word_ = nullptr;
  std::weak_ptr<KeyframeController> followOn_;
};

// The stored form of a track's keys; empty keys for the kind write no keys.
std::string EncodeTrackKeys(const TrackKeys& keys);
// False (and an error text) for bytes that break the format or its limits:
// counts past the bytes or the limits, key times not finite or going back,
// a mask whose set bits are not the animated vertex count.
bool DecodeTrackKeys(std::int32_t kind, std::string_view bytes, TrackKeys& out,
                     std::string* error = nullptr);
bool IsKnownTrackKind(std::int32_t kind);

// Whether a running keyframe controller and one about to start would drive
// the same thing: the same controller; the same destination unless both are
// vertex tracks on disjoint vertices (a track without a mask drives them all).
bool TracksConflict(const KeyframeController& running, const KeyframeController& added);

// A small emitter of particles for the scenes' "<p" objects: while running
// it emits `rate` particles a second that fly from the emitter's origin and
// live `life` seconds; Stop ends the emission and the particles in flight
// die out. Message kParticleActivityMessage answers the live count. Random
// directions come from the engine's seeded generator.
class ParticleGenerator : public Controller {
 public:
  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
  };
  static constexpr std::size_t kParticleMax = 256;
  std::uint32_t ClassId() const override { return kParticleGeneratorClass; }
  std::intptr_t Message(int code, const void* pointer, const void* argument) override;
  std::shared_ptr<RuntimeInstance> Clone() const override;
  // Five little-endian floats: rate, life, speed, spread (0..1), gravity.
  bool Load(std::string_view bytes) override;
  std::string GetData() const override;
  void Reset() override;
  void Action(float seconds) override;
  const std::vector<Particle>& Particles() const { return particles_; }

  float rate = 20;
  float life = 1;
  float launchSpeed = 2;
  float spread = 0.3f;
  float gravity = -4;

 private:
  std::vector<Particle> particles_;
  float due_ = 0;  // particles owed to the rate
};

// The stored animation block of an "AnimationObject": a 32-bit word, the
// animation's name with its NUL, then entries to the end, each an 8-byte
// track identifier and the track's name with its NUL.
struct AnimationTrackEntry {
  std::uint64_t id = 0;
  std::string name;
  bool operator==(const AnimationTrackEntry&) const = default;
};
struct AnimationBlock {
  std::uint32_t word = 0;
  std::string name;
  std::vector<AnimationTrackEntry> tracks;
  bool operator==(const AnimationBlock&) const = default;
};
inline constexpr std::size_t kAnimationBlockMax = 1u << 20;
// False (and an error text) for a block shorter than its word, a name or
// entry running past the end, or one over kAnimationBlockMax bytes.
bool ParseAnimationBlock(std::string_view bytes, AnimationBlock& out, std::string* error = nullptr);
std::string WriteAnimationBlock(const AnimationBlock& block);

}  // namespace qv::r3d
