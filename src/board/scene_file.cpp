/*
 * Reads and writes the binary scene format that holds a set's objects, and maps between board
 * pieces, object indexes and object names. ReadSceneFile walks the bytes with a Reader, checking
 * each count and value as it comes, and hands over the scene only when all of it passed.
 * WriteSceneFile first runs matching checks over the whole scene and returns an empty string if
 * one fails. Three versions exist, each adding fields to the one before, and the order of the Put
 * calls must match the order of the reads. The Missing functions then tell whether a loaded scene
 * has the objects and materials a set needs.
 */
#include "board/scene_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "render3d/controller.h"

namespace qv {

// The order is a contract: the first twelve are figures in pairs, black at the even index and
// white at the odd one, and board parts follow. FigureIndexOfPiece and SetObjectName compute with
// these positions.
const char* const kSceneObjectNames[20] = {"PawnB",    "PawnW",   "RookB",   "RookW",    "KnightB",
                                           "KnightW",  "BishopB", "BishopW", "QueenB",   "QueenW",
                                           "KingB",    "KingW",   "Field",   "Frame",    "LettersW",
                                           "LettersB", "Cursors", "Shadow",  "ShdField", "Mirror"};

namespace {

// Writes the low byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void PutF32(std::string& out, float f) {
  // Copies the bit pattern, so a float comes back from F32 exactly as it was written.
  std::uint32_t v = 0;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}

// A cursor over bytes it does not own, which must outlive it. pos_ never passes the end, because
// every read compares the remaining length first; that also keeps the subtraction size() - pos_
// from wrapping. After a failed read the callers give up on the file, so nothing rewinds.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool U32(std::uint32_t& v) {
    if (bytes_.size() - pos_ < 4) return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool U16(std::uint16_t& v) {
    if (bytes_.size() - pos_ < 2) return false;
    v = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[pos_]) |
                                   (static_cast<unsigned char>(bytes_[pos_ + 1]) << 8));
    pos_ += 2;
    return true;
  }
  bool F32(float& f) {
    std::uint32_t v = 0;
    if (!U32(v)) return false;
    std::memcpy(&f, &v, 4);
    return true;
  }
  bool Bytes(std::size_t n, std::string& out) {
    if (bytes_.size() - pos_ < n) return false;
    out.assign(bytes_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  // A finite float.
  bool Finite(float& f) { return F32(f) && std::isfinite(f); }
  // True when at least n items of the given size remain, so a count read from
  // the file never sizes an allocation beyond the file itself.
  bool Holds(std::uint64_t n, std::uint64_t itemSize) const {
    // Divides instead of multiplying, so a huge n cannot overflow: with 10 bytes left and items of
    // 4, up to 2 pass. itemSize must not be 0.
    return n <= (bytes_.size() - pos_) / itemSize;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }
  bool U64(std::uint64_t& v) {
    // Low half first, as PutU64 writes it.
    std::uint32_t lo = 0, hi = 0;
    if (!U32(lo) || !U32(hi)) return false;
    v = lo | (static_cast<std::uint64_t>(hi) << 32);
    return true;
  }
  // A u16 length and that many bytes of a name (1..kSceneNameMax printable
  // bytes).
  bool Name(std::string& out) {
    std::uint16_t length = 0;
    // The cast to unsigned matters in the loop below: where char is signed, bytes from 0x80 up
    // would be negative and be refused as control characters.
    if (!U16(length) || length == 0 || length > kSceneNameMax || !Bytes(length, out)) return false;
    for (const char c : out)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Always returns false, so a caller can report and leave in one statement; error may be null when
// no text is wanted.
bool Fail(std::string* error, const char* text) {
  if (error != nullptr) *error = text;
  return false;
}

template <std::size_t N>
bool AllFinite(const std::array<float, N>& values) {
  // Refuses both infinities and NaN, which would spread through later arithmetic.
  for (float f : values)
    if (!std::isfinite(f)) return false;
  return true;
}

template <std::size_t N>
void PutFloats(std::string& out, const std::array<float, N>& values) {
  for (float f : values)
    PutF32(out, f);
}

template <std::size_t N>
bool ReadFloats(Reader& reader, std::array<float, N>& values) {
  for (float& f : values)
    if (!reader.Finite(f)) return false;
  return true;
}

void PutU64(std::string& out, std::uint64_t v) {
  PutU32(out, static_cast<std::uint32_t>(v));
  PutU32(out, static_cast<std::uint32_t>(v >> 32));
}

bool NameFits(const std::string& name) {
  // The same rule as Reader::Name, applied on the writing side.
  if (name.empty() || name.size() > kSceneNameMax) return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// The classes whose data the reader can check load it; data of other
// classes is kept as it is.
bool InstanceFits(const SceneInstance& instance) {
  if (!NameFits(instance.className) || instance.data.size() > kSceneInstanceDataMax) return false;
  // Loads the data into a temporary generator purely as a trial; the scene goes on holding the raw
  // bytes.
  if (instance.className == "ParticleGenerator")
    return r3d::ParticleGenerator().Load(instance.data);
  if (instance.className == "AnimationControl") return instance.data.empty();
  return true;
}

bool ControllerFits(const SceneController& controller) {
  // Tracks of an unknown kind are limited in size but otherwise kept as raw bytes, so they survive
  // reading and writing. Known kinds must decode, and the decoded keys are thrown away.
  if (!r3d::IsKnownTrackKind(controller.kind)) return controller.data.size() <= r3d::kTrackBytesMax;
  r3d::TrackKeys keys;
  return r3d::DecodeTrackKeys(controller.kind, controller.data, keys);
}

bool AnimationFits(const SceneAnimation& animation) {
  // Parsing serves only as a check; the block is stored and written as the original bytes.
  r3d::AnimationBlock block;
  if (!r3d::ParseAnimationBlock(animation.block, block)) return false;
  if (animation.controllers.size() > kSceneControllerMax) return false;
  for (const SceneController& controller : animation.controllers)
    if (!ControllerFits(controller)) return false;
  return true;
}

bool CameraFits(const SceneCamera& camera) {
  // Comparisons with NaN are false, so the field of view and zNear need no test of their own. An
  // infinite zNear fails because zFar cannot exceed it, but an infinite zFar would pass the
  // comparison and is tested separately. The field of view is in radians, between 0 and about pi.
  return NameFits(camera.name) && AllFinite(camera.position) && AllFinite(camera.target) &&
         camera.fieldOfView > 0 && camera.fieldOfView < 3.1415926f && camera.zNear > 0 &&
         camera.zFar > camera.zNear && std::isfinite(camera.zFar);
}

bool LightsFit(const SceneLights& lights) {
  return std::isfinite(lights.ambientIntensity) && std::isfinite(lights.sunIntensity) &&
         AllFinite(lights.sunDirection);
}

bool HasVersion3Data(const SceneFile& scene) {
  // Lets WriteSceneFile refuse an older version when lights, cameras, animations or instances
  // would be lost in it.
  if (!(scene.lights == SceneLights{}) || !scene.cameras.empty() || !scene.animations.empty())
    return true;
  for (const SceneObject& object : scene.objects)
    if (!object.instances.empty()) return true;
  return false;
}

bool HasVersion2Data(const SceneObject& object) {
  // A default-constructed object supplies the values that the first version implies, so only a
  // difference from them counts as data that needs version 2. A new field of version 2 kind must
  // be added here too.
  const SceneObject plain;
  if (object.rotation != plain.rotation || object.scale != plain.scale ||
      object.visible != plain.visible || !object.geometry.positions.empty() ||
      !object.geometry.normals.empty() || !object.geometry.texCoords.empty() ||
      !object.geometry.groups.empty())
    return true;
  for (const SceneMaterial& material : object.materials)
    if (material.flags != 0) return true;
  return false;
}

// The same checks the reader makes, so the writer never makes a file the
// reader refuses.
bool GeometryFits(const SceneObject& object) {
  // Normals and texture coordinates are either absent or one per vertex. Each group must name an
  // existing material and hold whole triangles: with 4 vertices the indexes run from 0 to 3, and a
  // group of 7 indexes is refused because 7 % 3 is 1.
  const SceneGeometry& g = object.geometry;
  const std::size_t count = g.positions.size();
  if (count > kSceneVertexMax) return false;
  if (!g.normals.empty() && g.normals.size() != count) return false;
  if (!g.texCoords.empty() && g.texCoords.size() != count) return false;
  if (g.groups.size() > kSceneGroupMax) return false;
  for (const auto& p : g.positions)
    if (!AllFinite(p)) return false;
  for (const auto& n : g.normals)
    if (!AllFinite(n)) return false;
  for (const auto& t : g.texCoords)
    if (!AllFinite(t)) return false;
  for (const SceneTriangles& group : g.groups) {
    if (group.material >= object.materials.size()) return false;
    if (group.indexes.size() > kSceneIndexMax || group.indexes.size() % 3 != 0) return false;
    for (std::uint32_t index : group.indexes)
      if (index >= count) return false;
  }
  return true;
}

// True when following parents from any object ends at a root: a loop would
// send every walk up the hierarchy round for ever.
bool ParentsEndAtRoots(const std::vector<std::int32_t>& parents) {
  // 0 unvisited, 1 on the current path, 2 known to end at a root.
  std::vector<unsigned char> state(parents.size(), 0);
  // The entries are used as indexes, so both callers check their range beforehand. Each object is
  // walked once, since a later walk stops at the first one already marked 2.
  std::vector<std::size_t> path;
  for (std::size_t start = 0; start < parents.size(); ++start) {
    std::size_t at = start;
    path.clear();
    while (state[at] == 0) {
      state[at] = 1;
      path.push_back(at);
      if (parents[at] < 0) break;
      at = static_cast<std::size_t>(parents[at]);
    }
    // Stopping on a state of 1 means either a root just reached, which is the last entry of the
    // path, or a loop. With parents {1, 0} the walk goes 0, 1 and back to 0, whose parent is not
    // negative, so the result is false. With {-1, 0} the first walk ends at root 0 and the second
    // stops there on a 2.
    if (state[at] == 1 && !(parents[at] < 0 && path.back() == at)) return false;
    for (std::size_t visited : path)
      state[visited] = 2;
  }
  return true;
}

bool ObjectFits(const SceneObject& object, std::size_t objectCount, std::uint32_t version) {
  if (object.name.empty() || object.name.size() > kSceneNameMax) return false;
  for (const char c : object.name)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  if (object.materials.size() > kSceneMaterialMax) return false;
  // -1 marks a root. An object that names itself passes here and is caught by ParentsEndAtRoots.
  if (object.parent < -1 || object.parent >= static_cast<std::int64_t>(objectCount)) return false;
  if (!AllFinite(object.position) || !AllFinite(object.boundsMin) || !AllFinite(object.boundsMax))
    return false;
  for (const SceneMaterial& material : object.materials)
    if (material.image.size() > 0x7FFFFFFF || (material.flags & ~kSceneMaterialFlagsKnown) != 0)
      return false;
  // The first version has no room for what is checked below, so such an object fits only if all of
  // that is at its defaults.
  if (version == kSceneVersionFirst) return !HasVersion2Data(object);
  if (object.instances.size() > kSceneInstanceMax) return false;
  for (const SceneInstance& instance : object.instances)
    if (!InstanceFits(instance)) return false;
  return AllFinite(object.rotation) && AllFinite(object.scale) && GeometryFits(object);
}

bool ReadGeometry(Reader& reader, SceneObject& object, std::string* error) {
  // The order is vertex count, attribute bits, positions, then normals if bit 0 is set and texture
  // coordinates if bit 1 is set, then the groups. The object's materials must have been read
  // already, because the groups are checked against them.
  SceneGeometry& g = object.geometry;
  std::uint32_t count = 0, attributes = 0;
  if (!reader.U32(count) || count > kSceneVertexMax || !reader.U32(attributes))
    return Fail(error, "bad vertex count");
  // Attributes of no vertices would not write back as the same bytes.
  if ((attributes & ~3u) != 0 || (count == 0 && attributes != 0))
    return Fail(error, "bad vertex attributes");
  // With both attributes this is 3 + 3 + 2 = 8 floats, or 32 bytes a vertex. The size is checked
  // before any resize, so a false count cannot cause a large allocation.
  const std::uint64_t floatsPerVertex = 3 + ((attributes & 1) ? 3 : 0) + ((attributes & 2) ? 2 : 0);
  if (!reader.Holds(count, floatsPerVertex * 4)) return Fail(error, "truncated geometry");
  g.positions.resize(count);
  for (auto& p : g.positions)
    if (!ReadFloats(reader, p)) return Fail(error, "bad vertex");
  if (attributes & 1) {
    g.normals.resize(count);
    for (auto& n : g.normals)
      if (!ReadFloats(reader, n)) return Fail(error, "bad normal");
  }
  if (attributes & 2) {
    g.texCoords.resize(count);
    for (auto& t : g.texCoords)
      if (!ReadFloats(reader, t)) return Fail(error, "bad texture coordinate");
  }
  std::uint32_t groups = 0;
  if (!reader.U32(groups) || groups > kSceneGroupMax) return Fail(error, "bad group count");
  g.groups.resize(groups);
  for (SceneTriangles& group : g.groups) {
    std::uint32_t indexCount = 0;
    if (!reader.U32(group.material) || !reader.U32(indexCount))
      return Fail(error, "truncated geometry");
    if (group.material >= object.materials.size()) return Fail(error, "bad material index");
    if (indexCount > kSceneIndexMax || indexCount % 3 != 0) return Fail(error, "bad index count");
    if (!reader.Holds(indexCount, 4)) return Fail(error, "truncated geometry");
    group.indexes.resize(indexCount);
    // The index must lie below the vertex count, since it will be used to address the positions.
    for (std::uint32_t& index : group.indexes)
      if (!reader.U32(index) || index >= count) return Fail(error, "bad vertex index");
  }
  return true;
}

bool ReadInstances(Reader& reader, SceneObject& object, std::string* error) {
  // The 7 bytes are a name length of 2, a name of at least 1 and a data length of 4.
  std::uint32_t count = 0;
  // An instance takes at least 7 bytes.
  if (!reader.U32(count) || count > kSceneInstanceMax || !reader.Holds(count, 7))
    return Fail(error, "bad instance count");
  object.instances.resize(count);
  for (SceneInstance& instance : object.instances) {
    std::uint32_t length = 0;
    if (!reader.Name(instance.className)) return Fail(error, "bad instance class");
    if (!reader.U32(length) || length > kSceneInstanceDataMax ||
        !reader.Bytes(length, instance.data))
      return Fail(error, "truncated instance");
    if (!InstanceFits(instance)) return Fail(error, "bad instance data");
  }
  return true;
}

bool ReadSceneExtras(Reader& reader, SceneFile& scene, std::string* error) {
  // Lights, cameras and animations come in the order in which WriteSceneFile puts them after the
  // last object.
  SceneLights& lights = scene.lights;
  if (!reader.U32(lights.ambientColour) || !reader.Finite(lights.ambientIntensity) ||
      !reader.U32(lights.sunColour) || !reader.Finite(lights.sunIntensity) ||
      !ReadFloats(reader, lights.sunDirection))
    return Fail(error, "bad lights");
  // A camera takes at least 39 bytes: 2 + 1 for the name, 24 for position and target, and 12 for
  // the three floats.
  std::uint32_t cameras = 0;
  if (!reader.U32(cameras) || cameras > kSceneCameraMax || !reader.Holds(cameras, 39))
    return Fail(error, "bad camera count");
  scene.cameras.resize(cameras);
  for (SceneCamera& camera : scene.cameras) {
    if (!reader.Name(camera.name) || !ReadFloats(reader, camera.position) ||
        !ReadFloats(reader, camera.target) || !reader.Finite(camera.fieldOfView) ||
        !reader.Finite(camera.zNear) || !reader.Finite(camera.zFar) || !CameraFits(camera))
      return Fail(error, "bad camera");
  }
  // The 8 bytes are the block's length and the controller count, both of which are there even for
  // an empty animation.
  std::uint32_t animations = 0;
  if (!reader.U32(animations) || animations > kSceneAnimationMax || !reader.Holds(animations, 8))
    return Fail(error, "bad animation count");
  scene.animations.resize(animations);
  for (SceneAnimation& animation : scene.animations) {
    std::uint32_t length = 0, controllers = 0;
    if (!reader.U32(length) || length > r3d::kAnimationBlockMax ||
        !reader.Bytes(length, animation.block))
      return Fail(error, "truncated animation block");
    r3d::AnimationBlock block;
    if (!r3d::ParseAnimationBlock(animation.block, block))
      return Fail(error, "bad animation block");
    // A stored controller takes at least 16 bytes.
    if (!reader.U32(controllers) || controllers > kSceneControllerMax ||
        !reader.Holds(controllers, 16))
      return Fail(error, "bad controller count");
    animation.controllers.resize(controllers);
    for (SceneController& controller : animation.controllers) {
      // The 16 bytes of the smallest controller are an id of 8, a kind of 4 and a size of 4, with
      // no data.
      std::uint32_t kind = 0, size = 0;
      if (!reader.U64(controller.id) || !reader.U32(kind) || !reader.U32(size) ||
          size > r3d::kTrackBytesMax || !reader.Bytes(size, controller.data))
        return Fail(error, "truncated controller");
      // The kind travels as an unsigned number and is cast back, so a negative one survives the
      // round trip.
      controller.kind = static_cast<std::int32_t>(kind);
      if (!ControllerFits(controller)) return Fail(error, "bad controller keys");
    }
  }
  return true;
}

void PutGeometry(std::string& out, const SceneGeometry& g) {
  PutU32(out, static_cast<std::uint32_t>(g.positions.size()));
  // Only the presence of normals and texture coordinates is written, not their counts; that works
  // because GeometryFits has required one per vertex.
  PutU32(out, (g.normals.empty() ? 0u : 1u) | (g.texCoords.empty() ? 0u : 2u));
  for (const auto& p : g.positions)
    PutFloats(out, p);
  for (const auto& n : g.normals)
    PutFloats(out, n);
  for (const auto& t : g.texCoords)
    PutFloats(out, t);
  PutU32(out, static_cast<std::uint32_t>(g.groups.size()));
  for (const SceneTriangles& group : g.groups) {
    PutU32(out, group.material);
    PutU32(out, static_cast<std::uint32_t>(group.indexes.size()));
    for (std::uint32_t index : group.indexes)
      PutU32(out, index);
  }
}

}  // namespace

const SceneObject* SceneFile::Find(std::string_view name) const {
  // The comparison is exact, and among equal names the first object wins. The pointer leads into
  // objects and is invalid once that vector reallocates.
  for (const SceneObject& object : objects)
    if (object.name == name) return &object;
  return nullptr;
}

std::string SquareFieldName(int index) {
  if (index < 0 || index >= kSceneSquareCount) return {};
  char name[16];
  // Squares count from 0 here but from 1 in the names: index 0 is "SField01".
  std::snprintf(name, sizeof name, "SField%02d", index + 1);
  return name;
}

std::string SetObjectName(int index, bool animated, bool bracketNames) {
  if (index < 0 || index >= kSetObjectCount) return {};
  // Sets that are not animated have names for the first 20 indexes only; a higher valid index
  // gives an empty string.
  if (!animated) return index < 20 ? kSceneObjectNames[index] : "";
  static constexpr const char* kHands[3] = {"<Mouse0>", "<Mouse1>", "<Env>"};
  if (index >= kSceneMouse0) return kHands[index - kSceneMouse0];
  const std::string plain = kSceneObjectNames[index];
  if (index >= 12) return plain;
  // "PawnB": the kind's name and its colour letter.
  const std::string kind = plain.substr(0, plain.size() - 1);
  // Index 1, "PawnW", splits into "Pawn" and 'W' and becomes "<PawnW>" with bracketNames, or
  // "<Pawn>W" without.
  const char colour = plain.back();
  return bracketNames ? "<" + kind + colour + ">" : "<" + kind + ">" + colour;
}

int AnimatedSetObjectIndex(std::string_view name, bool bracketNames) {
  // Compares the rest of the name from the given position with each set name minus its opening
  // '<', and returns the first match or -1.
  const auto tail = [&](std::size_t from) {
    for (int i = 0; i < kSetObjectCount; ++i)
      if (name.substr(from) == std::string_view(SetObjectName(i, true, bracketNames)).substr(1))
        return i;
    return -1;
  };
  // Accepts a figure name with extra characters after the '<': two when the first is from b to h,
  // three when it is p. With bracketNames "<b1KnightW>" is cut at 3 to "KnightW>", which matches
  // "<KnightW>" and gives 5. Apart from that first letter the extra characters are not checked.
  if (name.size() > 3 && name[0] == '<' && name[1] >= 'b' && name[1] <= 'h') {
    if (const int i = tail(3); i >= 0) return i;
  } else if (name.size() > 4 && name.starts_with("<p")) {
    if (const int i = tail(4); i >= 0) return i;
  }
  // Names without a prefix end up here, and so do those whose prefix looked right but whose rest
  // matched nothing.
  for (int i = 0; i < kSetObjectCount; ++i)
    if (name == SetObjectName(i, true, bracketNames)) return i;
  return -1;
}

std::string MissingAnimatedSceneParts(const SceneFile& scene, bool bracketNames) {
  // An empty result means that nothing is missing. Objects after the shadow in the index order are
  // not demanded.
  for (int i = 0; i <= kSceneShadow; ++i) {
    const std::string name = SetObjectName(i, true, bracketNames);
    if (scene.Find(name) == nullptr) return "missing object " + name;
  }
  // Find can be followed without a null test, because the loop has already returned if the object
  // was absent.
  if (scene.Find("Cursors")->materials.size() < static_cast<std::size_t>(kCursorMaterialsMin))
    return "too few cursor materials";
  if (scene.Find("Shadow")->materials.size() < static_cast<std::size_t>(kShadowMaterialsMin))
    return "too few shadow materials";
  return {};
}

std::string MissingSceneParts(const SceneFile& scene, bool flatSet) {
  // A flat set is complete with its cursors, so neither the shadow object nor its materials are
  // asked for.
  const int last = flatSet ? kSceneCursors : kSceneShadow;
  for (int i = 0; i <= last; ++i)
    if (scene.Find(kSceneObjectNames[i]) == nullptr)
      return std::string("missing object ") + kSceneObjectNames[i];
  if (scene.Find(kSceneObjectNames[kSceneCursors])->materials.size() <
      static_cast<std::size_t>(kCursorMaterialsMin))
    return "too few cursor materials";
  if (!flatSet && scene.Find(kSceneObjectNames[kSceneShadow])->materials.size() <
                      static_cast<std::size_t>(kShadowMaterialsMin))
    return "too few shadow materials";
  return {};
}

int FigureIndexOfPiece(int piece) {
  if (piece == 255 || piece == 0) return -1;
  static constexpr int kByKind[6] = {10, 8, 2, 6, 4, 0};  // K Q R B N P, black
  // The low four bits give the kind and the bits of 0x30 the colour, of which exactly one must be
  // set. 0x12 is kind 2 with 0x10, so 2 + 1 = 3, "RookW"; 0x25 is kind 5 with 0x20, so 0, "PawnB".
  const int kind = piece & 0x0F;
  if (kind > 5) return -1;
  const int colour = piece & 0x30;
  if (colour != 0x10 && colour != 0x20) return -1;
  return kByKind[kind] + (colour == 0x10 ? 1 : 0);
}

bool HasSceneMagic(std::string_view bytes) {
  // Looks at the first four bytes only, so true does not mean that ReadSceneFile will accept the
  // rest.
  Reader reader(bytes);
  std::uint32_t magic = 0;
  return reader.U32(magic) && magic == kSceneMagic;
}

std::string WriteSceneFile(const SceneFile& scene) {
  const std::uint32_t version = scene.version;
  // All checks run before the first byte is put out, so a caller gets either a complete file or an
  // empty string.
  if (version < kSceneVersionFirst || version > kSceneVersionAnimated) return {};
  if (scene.objects.size() > kSceneObjectMax) return {};
  if (version < kSceneVersionAnimated && HasVersion3Data(scene)) return {};
  if (scene.cameras.size() > kSceneCameraMax || scene.animations.size() > kSceneAnimationMax ||
      !LightsFit(scene.lights))
    return {};
  for (const SceneCamera& camera : scene.cameras)
    if (!CameraFits(camera)) return {};
  for (const SceneAnimation& animation : scene.animations)
    if (!AnimationFits(animation)) return {};
  // Collected after ObjectFits has checked each range, which the loop test below depends on.
  std::vector<std::int32_t> parents;
  for (const SceneObject& object : scene.objects) {
    if (!ObjectFits(object, scene.objects.size(), version)) return {};
    parents.push_back(object.parent);
  }
  if (!ParentsEndAtRoots(parents)) return {};
  std::string out;
  PutU32(out, kSceneMagic);
  PutU32(out, version);
  PutU32(out, static_cast<std::uint32_t>(scene.objects.size()));
  for (const SceneObject& object : scene.objects) {
    PutU16(out, static_cast<std::uint16_t>(object.name.size()));
    out += object.name;
    // A root's -1 goes out as 0xFFFFFFFF, and the reader's cast makes it -1 again.
    PutU32(out, static_cast<std::uint32_t>(object.parent));
    PutFloats(out, object.position);
    // Version 2 data stands between the older fields, not after them, so a reader must know the
    // version before the first object.
    if (version >= 2) {
      PutFloats(out, object.rotation);
      PutFloats(out, object.scale);
      PutU32(out, object.visible ? kSceneObjectVisible : 0u);
    }
    PutFloats(out, object.boundsMin);
    PutFloats(out, object.boundsMax);
    PutU32(out, static_cast<std::uint32_t>(object.materials.size()));
    for (const SceneMaterial& material : object.materials) {
      PutU32(out, material.colour);
      if (version >= 2) PutU32(out, material.flags);
      PutU32(out, static_cast<std::uint32_t>(material.image.size()));
      out += material.image;
    }
    if (version >= 2) PutGeometry(out, object.geometry);
    if (version >= 3) {
      PutU32(out, static_cast<std::uint32_t>(object.instances.size()));
      for (const SceneInstance& instance : object.instances) {
        PutU16(out, static_cast<std::uint16_t>(instance.className.size()));
        out += instance.className;
        PutU32(out, static_cast<std::uint32_t>(instance.data.size()));
        out += instance.data;
      }
    }
  }
  // Files of the first two versions end with the last object.
  if (version < 3) return out;
  PutU32(out, scene.lights.ambientColour);
  PutF32(out, scene.lights.ambientIntensity);
  PutU32(out, scene.lights.sunColour);
  PutF32(out, scene.lights.sunIntensity);
  PutFloats(out, scene.lights.sunDirection);
  PutU32(out, static_cast<std::uint32_t>(scene.cameras.size()));
  for (const SceneCamera& camera : scene.cameras) {
    PutU16(out, static_cast<std::uint16_t>(camera.name.size()));
    out += camera.name;
    PutFloats(out, camera.position);
    PutFloats(out, camera.target);
    PutF32(out, camera.fieldOfView);
    PutF32(out, camera.zNear);
    PutF32(out, camera.zFar);
  }
  PutU32(out, static_cast<std::uint32_t>(scene.animations.size()));
  for (const SceneAnimation& animation : scene.animations) {
    PutU32(out, static_cast<std::uint32_t>(animation.block.size()));
    out += animation.block;
    PutU32(out, static_cast<std::uint32_t>(animation.controllers.size()));
    for (const SceneController& controller : animation.controllers) {
      PutU64(out, controller.id);
      PutU32(out, static_cast<std::uint32_t>(controller.kind));
      PutU32(out, static_cast<std::uint32_t>(controller.data.size()));
      out += controller.data;
    }
  }
  return out;
}

bool ReadSceneFile(std::string_view bytes, SceneFile& out, std::string* error) {
  Reader reader(bytes);
  std::uint32_t magic = 0, version = 0, count = 0;
  if (!reader.U32(magic) || magic != kSceneMagic) return Fail(error, "not a scene file");
  if (!reader.U32(version) || version < kSceneVersionFirst || version > kSceneVersionAnimated)
    return Fail(error, "unknown scene file version");
  // The smallest object takes 47 bytes (more in version 2).
  if (!reader.U32(count) || count > kSceneObjectMax || !reader.Holds(count, 47))
    return Fail(error, "bad object count");
  // Everything is built in a local scene, so a failure at any point leaves the caller's out
  // untouched.
  SceneFile scene;
  scene.version = version;
  // The count is already bounded by the bytes left. The 47 per object are 2 + 1 for the name, 4
  // for the parent, 12 for the position, 24 for the bounds and 4 for the material count.
  scene.objects.reserve(count);
  std::vector<std::int32_t> parents;
  for (std::uint32_t i = 0; i < count; ++i) {
    SceneObject object;
    std::uint16_t nameLength = 0;
    if (!reader.U16(nameLength) || nameLength == 0 || nameLength > kSceneNameMax ||
        !reader.Bytes(nameLength, object.name))
      return Fail(error, "bad object name");
    for (const char c : object.name)
      if (static_cast<unsigned char>(c) < 0x20) return Fail(error, "bad object name");
    std::uint32_t parent = 0;
    if (!reader.U32(parent)) return Fail(error, "truncated object");
    object.parent = static_cast<std::int32_t>(parent);
    // Compared with the total count and not with the objects read so far, because a parent may
    // come later in the file than its child.
    if (object.parent < -1 || object.parent >= static_cast<std::int64_t>(count))
      return Fail(error, "bad parent index");
    if (!ReadFloats(reader, object.position)) return Fail(error, "bad position");
    if (version >= 2) {
      std::uint32_t flags = 0;
      if (!ReadFloats(reader, object.rotation) || !ReadFloats(reader, object.scale))
        return Fail(error, "bad transform");
      // Unknown bits are refused because only the visible bit is kept in the object; the others
      // would vanish when the scene is written again.
      if (!reader.U32(flags) || (flags & ~kSceneObjectFlagsKnown) != 0)
        return Fail(error, "bad object flags");
      object.visible = (flags & kSceneObjectVisible) != 0;
    }
    if (!ReadFloats(reader, object.boundsMin) || !ReadFloats(reader, object.boundsMax))
      return Fail(error, "bad bounds");
    std::uint32_t materials = 0;
    if (!reader.U32(materials) || materials > kSceneMaterialMax)
      return Fail(error, "bad material count");
    object.materials.resize(materials);
    for (SceneMaterial& material : object.materials) {
      std::uint32_t length = 0;
      if (!reader.U32(material.colour)) return Fail(error, "truncated material");
      if (version >= 2 &&
          (!reader.U32(material.flags) || (material.flags & ~kSceneMaterialFlagsKnown) != 0))
        return Fail(error, "bad material flags");
      if (!reader.U32(length) || length > 0x7FFFFFFF || !reader.Bytes(length, material.image))
        return Fail(error, "truncated material");
    }
    // Must follow the materials and come before the instances; ReadGeometry fills in the error
    // text itself.
    if (version >= 2 && !ReadGeometry(reader, object, error)) return false;
    if (version >= 3 && !ReadInstances(reader, object, error)) return false;
    parents.push_back(object.parent);
    scene.objects.push_back(std::move(object));
  }
  if (version >= 3 && !ReadSceneExtras(reader, scene, error)) return false;
  if (!reader.AtEnd()) return Fail(error, "bytes after the last object");
  // Can be tested only now, since a loop may run through objects anywhere in the file.
  if (!ParentsEndAtRoots(parents)) return Fail(error, "parent loop");
  out = std::move(scene);
  return true;
}

}  // namespace qv
