/*
 * Moves objects, geometry and values over time with keyframe tracks and a particle emitter, and
 * handles the little-endian bytes they are stored in and a registry that finds classes by name.
 * DecodeTrackKeys turns bytes into a key set that a KeyframeController holds as shared and
 * constant; an Assign call binds one destination, Reset shows the start, and Action advances the
 * time, writes the pose and fires value keys. Playback relies on the key order and counts that
 * decoding checks, so keys given straight to the constructor must obey the same rules.
 */
#include "render3d/controller.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "render3d/scene.h"

namespace qv::r3d {

namespace {

// Holds only the descriptors' addresses. Living inside the function, the map exists by the first
// call, even one made while other static objects are still being set up. std::less<> lets a
// string_view be looked up without building a string.
std::map<std::string, const RuntimeClass*, std::less<>>& Registry() {
  static std::map<std::string, const RuntimeClass*, std::less<>> registry;
  return registry;
}

const InstanceClass<ParticleGenerator>& ParticleGeneratorClass() {
  static const InstanceClass<ParticleGenerator> descriptor("ParticleGenerator",
                                                           kParticleGeneratorClass);
  return descriptor;
}

// Shifting instead of copying memory fixes the byte order whatever the host uses: 0x01020304 goes
// out as 04 03 02 01.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutF32(std::string& out, float f) {
  PutU32(out, std::bit_cast<std::uint32_t>(f));
}

// Little-endian reads that never pass the end: a failed read sets the failed
// flag and gives 0.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  bool Failed() const { return failed_; }
  std::uint32_t U32() {
    if (!Need(4)) return 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return v;
  }
  std::uint64_t U64() {
    // The two halves are read in separate statements because inside one expression the order of
    // the calls would be open; the low half must come first, as PutU64 writes it.
    const std::uint64_t lo = U32();
    const std::uint64_t hi = U32();
    return lo | (hi << 32);
  }
  // A finite float; anything else fails the read.
  float F32() {
    const float f = std::bit_cast<float>(U32());
    if (!std::isfinite(f)) failed_ = true;
    return failed_ ? 0.0f : f;
  }
  std::string_view Bytes(std::size_t n) {
    if (!Need(n)) return {};
    const std::string_view out = bytes_.substr(pos_, n);
    pos_ += n;
    return out;
  }
  // Text up to its NUL (the NUL is consumed); fails without one.
  std::string_view CString() {
    if (failed_) return {};
    const std::size_t end = bytes_.find('\0', pos_);
    if (end == std::string_view::npos) {
      failed_ = true;
      return {};
    }
    const std::string_view out = bytes_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return out;
  }

 private:
  bool Need(std::size_t n) {
    // Once set, the flag stays, so a caller may make a run of reads and ask Failed() once at the
    // end. Comparing with Remaining() avoids adding n to the position, which could overflow.
    if (failed_ || Remaining() < n) failed_ = true;
    return !failed_;
  }
  std::string_view bytes_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

bool Fail(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

// Keys ordered by time, every time at or above 0.
template <class Key>
bool TimesInOrder(const std::vector<Key>& keys) {
  float last = 0;
  for (const Key& k : keys) {
    // Written with the negation so that a time that is not a number fails as well; equal times
    // pass.
    if (!(k.time >= last)) return false;
    last = k.time;
  }
  return true;
}

template <class Key>
float LastTime(const std::vector<Key>& keys) {
  return keys.empty() ? 0.0f : keys.back().time;
}

// The segment of keys around time t: the key at or before it and the weight
// of the next one (0..1).
template <class Key>
std::pair<std::size_t, float> Segment(const std::vector<Key>& keys, float t) {
  // Finds the first key later than t. Keys at 0, 2 and 4 with t = 3 give index 1 and weight 0.5;
  // before the first key and from the last one on, that key holds with weight 0. Of keys with
  // equal times the last one counts.
  const auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                      [](float time, const Key& k) { return time < k.time; });
  if (after == keys.begin()) return {0, 0.0f};
  const auto i = static_cast<std::size_t>(after - keys.begin()) - 1;
  if (i + 1 >= keys.size()) return {i, 0.0f};
  const float span = keys[i + 1].time - keys[i].time;
  return {i, span > 0 ? (t - keys[i].time) / span : 0.0f};
}

// Normalised linear blend of two quaternions along the shorter way.
std::array<float, 4> BlendRotation(const std::array<float, 4>& a, const std::array<float, 4>& b,
                                   float w) {
  float dot = 0;
  for (std::size_t i = 0; i < 4; ++i)
    dot += a[i] * b[i];
  // q and -q are the same rotation; flipping b when the dot product is negative avoids turning the
  // long way round.
  const float sign = dot < 0 ? -1.0f : 1.0f;
  std::array<float, 4> q{};
  float n = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    q[i] = a[i] * (1 - w) + sign * b[i] * w;
    n += q[i] * q[i];
  }
  if (n <= 0) return {0, 0, 0, 1};
  n = std::sqrt(n);
  for (float& c : q)
    c /= n;
  return q;
}

Transform3D KeyTransform(const Vec3& p, const std::array<float, 4>& q, const Vec3& s) {
  Transform3D m;
  const float x = q[0], y = q[1], z = q[2], w = q[3];
  m.r = {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
  const float scale[3] = {s.x, s.y, s.z};
  for (auto& row : m.r)
    for (std::size_t c = 0; c < 3; ++c)
      row[c] *= scale[c];
  m.t = p;
  return m;
}

// Lists the vertex numbers a track moves, ascending, one for each entry of a key's positions. Mask
// bits count from the lowest: bytes 0x05 and 0x01 give vertices 0, 2 and 8.
std::vector<std::uint32_t> AnimatedVertices(const TrackKeys& keys) {
  std::vector<std::uint32_t> out;
  if (keys.vertexMask.empty()) {
    out.resize(keys.vertexCount);
    for (std::uint32_t i = 0; i < keys.vertexCount; ++i)
      out[i] = i;
    return out;
  }
  for (std::size_t byte = 0; byte < keys.vertexMask.size(); ++byte)
    for (int bit = 0; bit < 8; ++bit)
      if ((keys.vertexMask[byte] >> bit) & 1)
        out.push_back(static_cast<std::uint32_t>(byte * 8 + bit));
  return out;
}

void PutVec3(std::string& out, const Vec3& v) {
  PutF32(out, v.x);
  PutF32(out, v.y);
  PutF32(out, v.z);
}
Vec3 ReadVec3(ByteReader& in) {
  Vec3 v;
  v.x = in.F32();
  v.y = in.F32();
  v.z = in.F32();
  return v;
}

}  // namespace

RuntimeInstance* FindById(const InstanceList& list, std::uint64_t id) {
  for (const auto& instance : list)
    if (instance != nullptr && instance->id == id) return instance.get();
  return nullptr;
}

RuntimeInstance* FindByClass(const InstanceList& list, std::uint32_t classId) {
  for (const auto& instance : list)
    if (instance != nullptr && instance->IsKindOf(classId)) return instance.get();
  return nullptr;
}

const RuntimeClass* RuntimeClass::GetRuntimeClass(std::string_view name) {
  const auto& registry = Registry();
  const auto it = registry.find(name);
  return it == registry.end() ? nullptr : it->second;
}

// A name already taken keeps its first descriptor and the call returns false. The descriptor must
// outlive its entry, as only its address is stored.
bool RegisterRuntimeClass(const RuntimeClass& descriptor) {
  return Registry().emplace(descriptor.Name(), &descriptor).second;
}

void UnregisterRuntimeClass(const RuntimeClass& descriptor) {
  auto& registry = Registry();
  const auto it = registry.find(descriptor.Name());
  // Comparing the address keeps a descriptor that was refused at registration from removing the
  // one that holds the name.
  if (it != registry.end() && it->second == &descriptor) registry.erase(it);
}

void RegisterEngineClasses() {
  RegisterRuntimeClass(ParticleGeneratorClass());
}

InstanceList& GlobalInstances() {
  static InstanceList list;
  return list;
}

void StepControllers(const std::vector<std::shared_ptr<Controller>>& list, float seconds) {
  // By index and holding each: a step may add controllers to the list.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::shared_ptr<Controller> controller = list[i];
    if (controller != nullptr) controller->Action(seconds);
  }
}

bool IsKnownTrackKind(std::int32_t kind) {
  return kind >= kTransformTrack && kind <= kValueTrack;
}

// The kind itself is not written; GetData puts it in front. The layout must match DecodeTrackKeys
// field by field, and an unknown kind gives an empty string.
std::string EncodeTrackKeys(const TrackKeys& keys) {
  std::string out;
  switch (keys.kind) {
    case kTransformTrack:
      PutU32(out, static_cast<std::uint32_t>(keys.transforms.size()));
      for (const TransformKey& k : keys.transforms) {
        PutF32(out, k.time);
        PutVec3(out, k.position);
        for (float c : k.rotation)
          PutF32(out, c);
        PutVec3(out, k.scale);
      }
      break;
    case kVertexTrack:
      PutU32(out, keys.vertexCount);
      PutU32(out, static_cast<std::uint32_t>(keys.vertexMask.size()));
      out.append(keys.vertexMask.begin(), keys.vertexMask.end());
      PutU32(out, static_cast<std::uint32_t>(keys.vertices.size()));
      // No count is stored per key: each must hold exactly vertexCount positions, or everything
      // after it is read back shifted.
      for (const VertexKey& k : keys.vertices) {
        PutF32(out, k.time);
        for (const Vec3& p : k.positions)
          PutVec3(out, p);
      }
      break;
    case kOpacityTrack:
      PutU32(out, static_cast<std::uint32_t>(keys.scalars.size()));
      for (const ScalarKey& k : keys.scalars) {
        PutF32(out, k.time);
        PutF32(out, k.value);
      }
      break;
    case kVisibilityTrack:
    case kValueTrack:
      PutU32(out, static_cast<std::uint32_t>(keys.steps.size()));
      for (const StepKey& k : keys.steps) {
        PutF32(out, k.time);
        PutU32(out, static_cast<std::uint32_t>(k.value));
      }
      break;
    default:
      break;
  }
  return out;
}

// Builds the keys in a local and moves them to out only after every check, so a failed call leaves
// out unchanged.
bool DecodeTrackKeys(std::int32_t kind, std::string_view bytes, TrackKeys& out,
                     std::string* error) {
  if (!IsKnownTrackKind(kind)) return Fail(error, "unknown track kind");
  if (bytes.size() > kTrackBytesMax) return Fail(error, "track too large");
  ByteReader in(bytes);
  TrackKeys keys;
  keys.kind = kind;
  // Each count is checked against the bytes left before anything is sized.
  const auto keyCount = [&](std::size_t keyBytes) -> std::uint32_t {
    const std::uint32_t n = in.U32();
    // Dividing the bytes left avoids a product that could overflow: 100 bytes with 44-byte keys
    // allow at most 2. UINT32_MAX marks a refusal.
    if (in.Failed() || n > kTrackKeyMax || n > in.Remaining() / keyBytes) return UINT32_MAX;
    return n;
  };
  switch (kind) {
    case kTransformTrack: {
      const std::uint32_t n = keyCount(44);
      if (n == UINT32_MAX) return Fail(error, "bad key count");
      keys.transforms.resize(n);
      for (TransformKey& k : keys.transforms) {
        k.time = in.F32();
        k.position = ReadVec3(in);
        for (float& c : k.rotation)
          c = in.F32();
        k.scale = ReadVec3(in);
      }
      break;
    }
    case kVertexTrack: {
      keys.vertexCount = in.U32();
      const std::uint32_t maskBytes = in.U32();
      // vertexCount is bounded before it enters the key size below. A mask byte covers eight
      // vertices, hence the limit of kTrackVertexMax / 8.
      if (in.Failed() || keys.vertexCount == 0 || keys.vertexCount > kTrackVertexMax ||
          maskBytes > kTrackVertexMax / 8 || maskBytes > in.Remaining())
        return Fail(error, "bad vertex count or mask");
      const std::string_view mask = in.Bytes(maskBytes);
      keys.vertexMask.assign(mask.begin(), mask.end());
      if (!keys.vertexMask.empty()) {
        std::uint32_t set = 0;
        for (std::uint8_t b : keys.vertexMask)
          set += static_cast<std::uint32_t>(std::popcount(b));
        // Apply walks the mask's vertices and a key's positions side by side; more bits than
        // positions would read past the end.
        if (set != keys.vertexCount) return Fail(error, "mask does not match the vertex count");
      }
      const std::uint32_t n = keyCount(4 + std::size_t{12} * keys.vertexCount);
      if (n == UINT32_MAX) return Fail(error, "bad key count");
      keys.vertices.resize(n);
      for (VertexKey& k : keys.vertices) {
        k.time = in.F32();
        k.positions.resize(keys.vertexCount);
        for (Vec3& p : k.positions)
          p = ReadVec3(in);
      }
      break;
    }
    case kOpacityTrack: {
      const std::uint32_t n = keyCount(8);
      if (n == UINT32_MAX) return Fail(error, "bad key count");
      keys.scalars.resize(n);
      for (ScalarKey& k : keys.scalars) {
        k.time = in.F32();
        k.value = in.F32();
      }
      break;
    }
    default: {
      const std::uint32_t n = keyCount(8);
      if (n == UINT32_MAX) return Fail(error, "bad key count");
      keys.steps.resize(n);
      for (StepKey& k : keys.steps) {
        k.time = in.F32();
        k.value = static_cast<std::int32_t>(in.U32());
      }
      break;
    }
  }
  if (in.Failed()) return Fail(error, "track cut short or not a number");
  if (in.Remaining() != 0) return Fail(error, "bytes after the keys");
  // The lists of the other kinds are empty and count as ordered. The binary search in Segment
  // depends on this order.
  const bool ordered = TimesInOrder(keys.transforms) && TimesInOrder(keys.vertices) &&
                       TimesInOrder(keys.scalars) && TimesInOrder(keys.steps);
  if (!ordered) return Fail(error, "key times out of order");
  out = std::move(keys);
  return true;
}

KeyframeController::KeyframeController(TrackKeys keys)
    : keys_(std::make_shared<const TrackKeys>(std::move(keys))) {
  if (keys_->kind == kVertexTrack) animated_ = AnimatedVertices(*keys_);
}

std::shared_ptr<RuntimeInstance> KeyframeController::Clone() const {
  auto copy = std::make_shared<KeyframeController>();
  // The keys are shared: clones differ only in time, binding and chain.
  copy->keys_ = keys_;
  copy->animated_ = animated_;
  copy->name = name;
  copy->id = id;
  copy->speed = speed;
  return copy;
}

bool KeyframeController::Load(std::string_view bytes) {
  if (bytes.size() < 4) return false;
  const std::int32_t kind = static_cast<std::int32_t>(ByteReader(bytes).U32());
  TrackKeys keys;
  if (!DecodeTrackKeys(kind, bytes.substr(4), keys)) return false;
  // A new key set replaces the pointer instead of changing the old one, so clones that share the
  // old keys play on unchanged.
  keys_ = std::make_shared<const TrackKeys>(std::move(keys));
  animated_ = keys_->kind == kVertexTrack ? AnimatedVertices(*keys_) : std::vector<std::uint32_t>{};
  // A new kind may not fit the old destination.
  object_ = nullptr;
  geometry_ = nullptr;
  word_ = nullptr;
  time_ = 0;
  return true;
}

std::string KeyframeController::GetData() const {
  std::string out;
  PutU32(out, static_cast<std::uint32_t>(keys_->kind));
  return out + EncodeTrackKeys(*keys_);
}

float KeyframeController::LastKeyTime() const {
  const TrackKeys& k = *keys_;
  return std::max(
      {LastTime(k.transforms), LastTime(k.vertices), LastTime(k.scalars), LastTime(k.steps)});
}

// A track of the wrong kind keeps its old binding and returns false; a null object also returns
// false but clears the binding. Setting one destination drops the other two, so at most one is set
// at a time.
bool KeyframeController::AssignObject(Object* object) {
  if (keys_->kind != kTransformTrack && keys_->kind != kVisibilityTrack) return false;
  object_ = object;
  geometry_ = nullptr;
  word_ = nullptr;
  return object != nullptr;
}

bool KeyframeController::AssignGeometry(Geometry* geometry) {
  if (keys_->kind != kVertexTrack && keys_->kind != kOpacityTrack) return false;
  // animated_ is ascending, so its last entry is the largest and one comparison covers them all.
  // Opacity tracks touch no vertices and skip the test.
  if (geometry != nullptr && keys_->kind == kVertexTrack && !animated_.empty() &&
      animated_.back() >= geometry->positions.size())
    return false;
  object_ = nullptr;
  geometry_ = geometry;
  word_ = nullptr;
  return geometry != nullptr;
}

bool KeyframeController::AssignValue(std::int32_t* word) {
  if (keys_->kind != kValueTrack) return false;
  object_ = nullptr;
  geometry_ = nullptr;
  word_ = word;
  return word != nullptr;
}

const void* KeyframeController::Destination() const {
  if (object_ != nullptr) return object_;
  if (geometry_ != nullptr) return geometry_;
  return word_;
}

void KeyframeController::Reset() {
  running = true;
  time_ = 0;
  Apply();
  // FireValues leaves out its lower bound, so -1 is needed to catch a key at time 0.
  FireValues(-1, 0);
}

void KeyframeController::Action(float seconds) {
  if (!running) return;
  const float step = seconds * speed;
  // A speed of 0 (or a negative or broken one) holds the controller where it is.
  if (!(step > 0) || !std::isfinite(step)) return;
  const float length = LastKeyTime();
  const float from = time_;
  time_ += step;
  if (time_ < length) {
    Apply();
    FireValues(from, time_);
    return;
  }
  // The rest of the track fires before the time wraps or stops, or keys near the end would be
  // lost. With length 2, a step from 1.5 to 2.3 fires the keys in (1.5, 2]; a looping track then
  // goes on at 0.3 and fires those from 0 to 0.3.
  FireValues(from, length);
  const std::shared_ptr<KeyframeController> next = followOn_.lock();
  if (next.get() == this) {
    // Looping: a track of length 0 stays on its one key.
    time_ = length > 0 ? std::fmod(time_ - length, length) : 0.0f;
    Apply();
    FireValues(-1, time_);
    return;
  }
  // Clamped so that the last key is shown exactly. The follow-on starts at its own time 0, without
  // the time left over from this step.
  time_ = length;
  Apply();
  running = false;
  if (next != nullptr) next->Reset();
}

// Writes the state at time_ into the destination; without one or without keys it does nothing.
// Value tracks have no pose to write and go through FireValues alone.
void KeyframeController::Apply() {
  const TrackKeys& k = *keys_;
  switch (k.kind) {
    case kTransformTrack: {
      if (object_ == nullptr || k.transforms.empty()) return;
      const auto [i, w] = Segment(k.transforms, time_);
      const TransformKey& a = k.transforms[i];
      // On the last key this is the same key again, with weight 0, instead of one past the end.
      const TransformKey& b = k.transforms[std::min(i + 1, k.transforms.size() - 1)];
      Vec3 p, s;
      Vec3Lerp(p, a.position, b.position, w);
      Vec3Lerp(s, a.scale, b.scale, w);
      object_->local = KeyTransform(p, BlendRotation(a.rotation, b.rotation, w), s);
      return;
    }
    case kVertexTrack: {
      if (geometry_ == nullptr || k.vertices.empty()) return;
      const auto [i, w] = Segment(k.vertices, time_);
      const VertexKey& a = k.vertices[i];
      const VertexKey& b = k.vertices[std::min(i + 1, k.vertices.size() - 1)];
      for (std::size_t v = 0; v < animated_.size(); ++v) {
        const std::uint32_t index = animated_[v];
        if (index < geometry_->positions.size())
          Vec3Lerp(geometry_->positions[index], a.positions[v], b.positions[v], w);
      }
      if (!geometry_->normals.empty()) geometry_->ComputeNormals();
      ++geometry_->revision;
      return;
    }
    case kOpacityTrack: {
      if (geometry_ == nullptr || k.scalars.empty()) return;
      const auto [i, w] = Segment(k.scalars, time_);
      // Decoding accepts any finite value, so the clamp is what keeps the materials' fourth colour
      // component within 0..1.
      const float value = std::clamp(
          LerpF(k.scalars[i].value, k.scalars[std::min(i + 1, k.scalars.size() - 1)].value, w),
          0.0f, 1.0f);
      for (const auto& material : geometry_->materials)
        if (material != nullptr) material->colour[3] = value;
      return;
    }
    case kVisibilityTrack: {
      if (object_ == nullptr || k.steps.empty()) return;
      // Only the key index counts: visibility switches at a key and is not blended. Before the
      // first key, the first key's value applies.
      object_->visible = k.steps[Segment(k.steps, time_).first].value != 0;
      return;
    }
    default:
      return;
  }
}

// Fires the keys in (from, to], so steps that join end to end fire each key once. A value of 0
// writes nothing, and of several keys in one step the last wins: value 3 at 0.5 and 7 at 1 leave 7
// after a step from 0.4 to 1.
void KeyframeController::FireValues(float from, float to) {
  if (word_ == nullptr) return;
  for (const StepKey& key : keys_->steps)
    if (key.time > from && key.time <= to && key.value != 0) *word_ = key.value;
}

bool TracksConflict(const KeyframeController& running, const KeyframeController& added) {
  if (&running == &added) return true;
  if (running.Destination() == nullptr || running.Destination() != added.Destination())
    return false;
  if (running.Kind() != kVertexTrack || added.Kind() != kVertexTrack) return true;
  if (!running.HasVertexMask() || !added.HasVertexMask()) return true;
  const auto& a = running.Keys().vertexMask;
  const auto& b = added.Keys().vertexMask;
  // Vertices past the end of the shorter mask belong to one track at most. Masks 0x0F and 0xF0
  // share no bit and can run together.
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if ((a[i] & b[i]) != 0) return true;
  return false;
}

std::intptr_t ParticleGenerator::Message(int code, const void* /*pointer*/,
                                         const void* /*argument*/) {
  if (code == static_cast<int>(kParticleActivityMessage))
    return static_cast<std::intptr_t>(particles_.size());
  return 0;
}

std::shared_ptr<RuntimeInstance> ParticleGenerator::Clone() const {
  auto copy = std::make_shared<ParticleGenerator>();
  copy->name = name;
  copy->id = id;
  copy->rate = rate;
  copy->life = life;
  copy->launchSpeed = launchSpeed;
  copy->spread = spread;
  copy->gravity = gravity;
  return copy;
}

bool ParticleGenerator::Load(std::string_view bytes) {
  if (bytes.size() != 20) return false;
  ByteReader in(bytes);
  // The order is that of GetData. All five are read and checked before the first is stored, so
  // refused bytes leave the generator as it was.
  const float r = in.F32(), l = in.F32(), s = in.F32(), sp = in.F32(), g = in.F32();
  if (in.Failed() || r < 0 || r > 1000 || l < 0 || l > 60 || std::fabs(s) > 1000 || sp < 0 ||
      sp > 1 || std::fabs(g) > 1000)
    return false;
  rate = r;
  life = l;
  launchSpeed = s;
  spread = sp;
  gravity = g;
  return true;
}

std::string ParticleGenerator::GetData() const {
  std::string out;
  for (float f : {rate, life, launchSpeed, spread, gravity})
    PutF32(out, f);
  return out;
}

void ParticleGenerator::Reset() {
  running = true;
  particles_.clear();
  due_ = 0;
}

void ParticleGenerator::Action(float seconds) {
  if (!(seconds > 0)) return;
  // Particles in flight age and fall even after the emission stopped.
  std::erase_if(particles_, [&](Particle& p) {
    p.age += seconds;
    if (p.age >= life) return true;
    // The speed changes before the position: with an upward speed of 5, gravity -10 and a step of
    // 0.1, the speed becomes 4 and the particle rises 0.4.
    p.velocity.y += gravity * seconds;
    Vec3 moved;
    Vec3Scale(moved, p.velocity, seconds);
    Vec3Add(p.position, p.position, moved);
    return false;
  });
  if (!running || life <= 0) return;
  // due_ carries the fraction of a particle over to the next step: a rate of 30 at 1/60 second
  // adds 0.5, so one leaves every second step. The cap limits the burst after a long step.
  due_ = std::min(due_ + rate * seconds, static_cast<float>(kParticleMax));
  while (due_ >= 1 && particles_.size() < kParticleMax) {
    due_ -= 1;
    Particle p;
    // The upward part is fixed at 1, so the direction can never have length 0.
    Vec3 direction{EngineRandomFloat(-spread, spread), 1, EngineRandomFloat(-spread, spread)};
    Normalize(direction);
    Vec3Scale(p.velocity, direction, launchSpeed);
    particles_.push_back(p);
  }
}

bool ParseAnimationBlock(std::string_view bytes, AnimationBlock& out, std::string* error) {
  if (bytes.size() > kAnimationBlockMax) return Fail(error, "animation block too large");
  ByteReader in(bytes);
  AnimationBlock block;
  block.word = in.U32();
  block.name = std::string(in.CString());
  if (in.Failed()) return Fail(error, "animation block cut short");
  // No count is stored; entries run to the end of the block. Each takes at least 9 bytes, an id
  // and a NUL, or fails, so the loop ends.
  while (in.Remaining() > 0) {
    AnimationTrackEntry entry;
    entry.id = in.U64();
    entry.name = std::string(in.CString());
    if (in.Failed()) return Fail(error, "track entry cut short");
    block.tracks.push_back(std::move(entry));
  }
  out = std::move(block);
  return true;
}

// Names must hold no NUL, or ParseAnimationBlock would take the rest of the name for the next
// entry.
std::string WriteAnimationBlock(const AnimationBlock& block) {
  std::string out;
  PutU32(out, block.word);
  out += block.name;
  out.push_back('\0');
  for (const AnimationTrackEntry& entry : block.tracks) {
    PutU64(out, entry.id);
    out += entry.name;
    out.push_back('\0');
  }
  return out;
}

}  // namespace qv::r3d
