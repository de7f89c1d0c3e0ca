// Scene files in both versions: the bytes the writer makes against an encoder
// written out here field by field, damaged files refused without touching the
// caller's scene, and what a set needs before it can be shown.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "board/scene_file.h"
#include "render3d/controller.h"

namespace qv {
namespace {

// Little-endian bytes, built by hand.
struct Bytes {
  std::string s;
  // Shifting the value puts the low byte first whatever the host's own byte order: 0x1234 becomes
  // 0x34, 0x12. Returning the object lets a record be chained in file order.
  Bytes& u16(unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
    return *this;
  }
  Bytes& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Bytes& f32(float f) {
    // The bit pattern is copied unchanged, so NaN and infinity reach the reader as such, and going
    // through u32 gives floats the same low-byte-first order.
    std::uint32_t v = 0;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Bytes& text(const std::string& t) {
    s += t;
    return *this;
  }
};

// The parts of a one-object version 2 file that the damage cases change.
struct V2Fields {
  // The defaults describe a sound file. They must stay in step with Triangle(), because the
  // version 2 test compares the writer's bytes for that object with this encoding.
  std::uint32_t version = 2;
  std::uint32_t objectCount = 1;
  // All bits set, -1 as a signed number, marks an object without a parent; other values are
  // indexes into the object list.
  std::uint32_t parent = 0xFFFFFFFF;
  float positionX = 1.0f;
  std::uint32_t objectFlags = 1;
  std::uint32_t materialCount = 2;
  std::uint32_t materialFlags = kSceneMaterialMirror;
  std::uint32_t imageLength = 3;
  std::uint32_t vertexCount = 3;
  // Bit 1 announces normals and bit 2 texture coordinates, so 3 means that both follow the
  // positions.
  std::uint32_t attributes = 3;
  std::uint32_t groupCount = 1;
  // Materials are counted from zero, so 1 is the second of the two.
  std::uint32_t groupMaterial = 1;
  std::uint32_t indexCount = 3;
  std::uint32_t lastIndex = 2;
  std::string tail;  // bytes after the object
};

// "Tri": one triangle with normals and texture coordinates, drawn with its
// second material; the first material carries a three-byte picture.
std::string EncodeV2(const V2Fields& f) {
  // Counts come from the fields, but the body keeps its size: three positions, three indexes and
  // "abc" are written whatever vertexCount, indexCount and imageLength say. The damage cases rely
  // on that mismatch. An indexCount of 6, for example, asks for 24 bytes where only 12 remain.
  Bytes b;
  b.u32(0x716D0DA4).u32(f.version).u32(f.objectCount);
  b.u16(3).text("Tri").u32(f.parent);
  b.f32(f.positionX).f32(2).f32(3);
  b.f32(0).f32(0.6f).f32(0).f32(0.8f);  // rotation
  b.f32(2).f32(2).f32(2);               // scale
  b.u32(f.objectFlags);
  b.f32(0).f32(0).f32(0).f32(1).f32(1).f32(0);  // bounds
  b.u32(f.materialCount);
  b.u32(0x11223344).u32(f.materialFlags).u32(f.imageLength).text("abc");
  // Leaving the second material out keeps a file with materialCount 1 well formed up to its group,
  // so the group's reference to material 1 is the only thing wrong with it.
  if (f.materialCount > 1) b.u32(0xFFFFFFFF).u32(0).u32(0);
  b.u32(f.vertexCount).u32(f.attributes);
  // The bit arithmetic gives the corners (0,0,0), (1,0,0) and (0,1,0) for v = 0, 1, 2.
  for (std::uint32_t v = 0; v < 3; ++v)
    b.f32(static_cast<float>(v & 1)).f32(static_cast<float>(v >> 1)).f32(0);
  if (f.attributes & 1)
    for (int v = 0; v < 3; ++v)
      b.f32(0).f32(0).f32(1);
  if (f.attributes & 2)
    for (int v = 0; v < 3; ++v)
      b.f32(0.5f * static_cast<float>(v)).f32(1);
  b.u32(f.groupCount);
  if (f.groupCount > 0) b.u32(f.groupMaterial).u32(f.indexCount).u32(0).u32(1).u32(f.lastIndex);
  b.s += f.tail;
  return b.s;
}

// The in-memory twin of EncodeV2's defaults. Fields not set here rely on the defaults of
// SceneObject, which must encode as no parent, visible and a lower bound of zero for the byte
// comparison to hold.
SceneObject Triangle() {
  SceneObject o;
  o.name = "Tri";
  o.position = {1, 2, 3};
  o.rotation = {0, 0.6f, 0, 0.8f};
  o.scale = {2, 2, 2};
  o.boundsMax = {1, 1, 0};
  o.materials = {SceneMaterial{0x11223344, "abc", kSceneMaterialMirror},
                 SceneMaterial{0xFFFFFFFF, "", 0}};
  o.geometry.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  o.geometry.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  o.geometry.texCoords = {{0, 1}, {0.5f, 1}, {1, 1}};
  o.geometry.groups = {SceneTriangles{1, {0, 1, 2}}};
  return o;
}

TEST(SceneFileVersions, VersionTwoBytesAreTheDocumentedLayout) {
  SceneFile scene;
  scene.objects.push_back(Triangle());
  const std::string bytes = WriteSceneFile(scene);
  // Comparing with bytes encoded independently catches a layout mistake that the writer and the
  // reader share; the round trip below would pass with it.
  EXPECT_EQ(bytes, EncodeV2({}));
  SceneFile back;
  ASSERT_TRUE(ReadSceneFile(bytes, back));
  EXPECT_EQ(back, scene);
  EXPECT_EQ(back.version, 2u);
  // An invisible object without normals or texture coordinates, as a child.
  scene.objects.push_back(Triangle());
  scene.objects[1].name = "Child";
  scene.objects[1].parent = 0;
  scene.objects[1].visible = false;
  // With both lists empty the attribute bits must be clear, and the reader must not expect the
  // missing data. A list is therefore either empty or as long as the positions.
  scene.objects[1].geometry.normals.clear();
  scene.objects[1].geometry.texCoords.clear();
  ASSERT_TRUE(ReadSceneFile(WriteSceneFile(scene), back));
  EXPECT_EQ(back, scene);
}

TEST(SceneFileVersions, VersionOneFilesReadWithDefaultsAndWriteBackUnchanged) {
  Bytes b;
  // Version 1 opens with the same number as version 2, so the version field alone tells the
  // layouts apart. An object here has no rotation, scale, flags or geometry, and its material has
  // no flags between colour and image length.
  b.u32(0x716D0DA4).u32(1).u32(2);
  b.u16(5).text("Field").u32(0xFFFFFFFF).f32(0.5f).f32(0).f32(0);
  // The six bounds are 0 to 5, lower corner first, which is why boundsMax[2] is expected to be 5.
  for (int i = 0; i < 6; ++i)
    b.f32(static_cast<float>(i));
  b.u32(1).u32(0x808080FF).u32(2).text("xy");
  b.u16(5).text("Frame").u32(0).f32(0).f32(0).f32(0);
  for (int i = 0; i < 6; ++i)
    b.f32(0);
  b.u32(0);
  SceneFile scene;
  ASSERT_TRUE(ReadSceneFile(b.s, scene));
  EXPECT_EQ(scene.version, 1u);
  ASSERT_EQ(scene.objects.size(), 2u);
  const SceneObject& field = scene.objects[0];
  EXPECT_EQ(field.position[0], 0.5f);
  EXPECT_EQ(field.boundsMax[2], 5.0f);
  EXPECT_EQ(field.materials[0].image, "xy");
  EXPECT_EQ(field.materials[0].flags, 0u);
  // The quaternion keeps its w part last, so this is no rotation at all.
  EXPECT_EQ(field.rotation, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(field.scale, (std::array<float, 3>{1, 1, 1}));
  EXPECT_TRUE(field.visible);
  EXPECT_TRUE(field.geometry.Empty());
  EXPECT_EQ(scene.objects[1].parent, 0);
  // The version read from the file stays with the scene, and the writer uses it to pick the
  // layout. Loading and saving an old file therefore does not upgrade it.
  EXPECT_EQ(WriteSceneFile(scene), b.s);

  // What version 1 cannot hold is never written as version 1.
  const std::vector<std::function<void(SceneObject&)>> version2Only = {
      [](SceneObject& o) { o.visible = false; },
      [](SceneObject& o) { o.scale[1] = 3; },
      [](SceneObject& o) {
        o.rotation = {1, 0, 0, 0};
      },
      [](SceneObject& o) { o.materials[0].flags = kSceneMaterialTwoSided; },
      [](SceneObject& o) {
        o.geometry.positions.push_back({0, 0, 0});
      },
  };
  // Each change is tried on a fresh copy in both versions. Refusal as version 1 followed by
  // success as version 2 shows that the old layout is the obstacle, not the change itself; an
  // empty string is how the writer reports refusal.
  for (std::size_t i = 0; i < version2Only.size(); ++i) {
    SceneFile changed = scene;
    version2Only[i](changed.objects[0]);
    EXPECT_TRUE(WriteSceneFile(changed).empty()) << i;
    changed.version = 2;
    EXPECT_FALSE(WriteSceneFile(changed).empty()) << i;
  }
}

TEST(SceneFileVersions, DamagedFilesAreRefusedAndTheSceneKept) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(V2Fields&)> change;
  };
  // Most cases change one field of a sound file, so that field must be the cause of the refusal.
  // The limits are probed at their edge: with one object parent 1 is already too high, with two
  // materials so is group material 2, and with three vertices so is index 3. Version 3 is a
  // version the reader knows, but the body behind the number here still has the version 2 layout.
  const Case cases[] = {
      {"version 3", [](V2Fields& f) { f.version = 3; }},
      {"version 0", [](V2Fields& f) { f.version = 0; }},
      {"more objects than bytes", [](V2Fields& f) { f.objectCount = 4000; }},
      {"parent is itself", [](V2Fields& f) { f.parent = 0; }},
      {"parent past the end", [](V2Fields& f) { f.parent = 1; }},
      {"parent -2", [](V2Fields& f) { f.parent = 0xFFFFFFFE; }},
      {"NaN position", [nan](V2Fields& f) { f.positionX = nan; }},
      {"infinite position",
       [](V2Fields& f) { f.positionX = std::numeric_limits<float>::infinity(); }},
      {"unknown object flag", [](V2Fields& f) { f.objectFlags = 3; }},
      {"unknown material flag", [](V2Fields& f) { f.materialFlags = 0x80; }},
      {"image past the end", [](V2Fields& f) { f.imageLength = 0x7FFFFFF0; }},
      {"image length over 2 GB", [](V2Fields& f) { f.imageLength = 0xFFFFFFFF; }},
      {"vertex count past the bytes", [](V2Fields& f) { f.vertexCount = 1000; }},
      {"vertex count over the limit", [](V2Fields& f) { f.vertexCount = kSceneVertexMax + 1; }},
      {"unknown attribute", [](V2Fields& f) { f.attributes = 7; }},
      {"group count over the limit", [](V2Fields& f) { f.groupCount = kSceneGroupMax + 1; }},
      {"group past the material count", [](V2Fields& f) { f.groupMaterial = 2; }},
      {"group of the only material's neighbour",
       [](V2Fields& f) {
         f.materialCount = 1;
         f.groupMaterial = 1;
       }},
      {"index count not a multiple of 3", [](V2Fields& f) { f.indexCount = 2; }},
      {"index count past the bytes", [](V2Fields& f) { f.indexCount = 6; }},
      {"index past the vertices", [](V2Fields& f) { f.lastIndex = 3; }},
      {"bytes after the last object", [](V2Fields& f) { f.tail = "x"; }},
  };
  // This holds no NaN, which matters because NaN never equals itself and would make the comparison
  // after each refusal fail.
  const SceneFile before{{Triangle()}};
  for (const Case& c : cases) {
    V2Fields fields;
    c.change(fields);
    // The target starts filled, so a reader that cleared or partly overwrote it before finding the
    // damage would be noticed.
    SceneFile scene = before;
    std::string error;
    EXPECT_FALSE(ReadSceneFile(EncodeV2(fields), scene, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(scene, before) << c.what;
  }
  // Every cut of a good file is refused.
  const std::string good = EncodeV2({});
  SceneFile scene;
  ASSERT_TRUE(ReadSceneFile(good, scene));
  // The lengths run from zero to one byte short of the whole, so the empty file is covered and a
  // cut falls inside each field as well as between fields.
  for (std::size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(ReadSceneFile(std::string_view(good).substr(0, cut), scene)) << cut;
}

TEST(SceneFileVersions, ParentLoopsAreRefused) {
  SceneFile scene;
  for (const char* name : {"A", "B", "C", "D"}) {
    SceneObject o;
    o.name = name;
    scene.objects.push_back(o);
  }
  // A tree written in any order is fine: D is the root, C hangs below A.
  scene.objects[0].parent = 3;
  // Both A and B hang from D, which comes last in the list. Parents may follow their children, so
  // the reader cannot judge a parent index by the objects read so far.
  scene.objects[1].parent = 3;
  scene.objects[2].parent = 0;
  const std::string good = WriteSceneFile(scene);
  SceneFile back;
  ASSERT_TRUE(ReadSceneFile(good, back));
  EXPECT_EQ(back, scene);

  // A -> D -> C -> A loops; B hangs from the loop.
  scene.objects[3].parent = 2;
  // Each parent index is in range on its own here; only following the chain from object to object
  // shows that it never reaches a root.
  EXPECT_TRUE(WriteSceneFile(scene).empty());
  scene.version = 1;
  EXPECT_TRUE(WriteSceneFile(scene).empty());
  // The same loop written by hand into the good file: D's parent field.
  std::string looped = good;
  // Counted back from the end, D's record holds the group count, attributes, vertex count and
  // material count (4 bytes each), bounds 24, flags 4, scale 12, rotation 16, position 12 and the
  // parent 4, 88 bytes in all. A field added to the version 2 object changes this sum; the check
  // on the next line finds the name's last letter just before the field.
  const std::size_t dParent = looped.size() - 4 - 4 - 4 - 4 - 24 - 4 - 12 - 16 - 12 - 4;
  ASSERT_EQ(looped.substr(dParent - 1, 1), "D");
  // The low byte comes first, so 2, 0, 0, 0 makes C the parent of D, replacing the four 0xFF bytes
  // of a root.
  looped[dParent] = 2;
  looped[dParent + 1] = looped[dParent + 2] = looped[dParent + 3] = 0;
  std::string error;
  EXPECT_FALSE(ReadSceneFile(looped, back, &error));
  // The exact text is compared so that a refusal for some other reason, such as a patch at the
  // wrong place, does not pass.
  EXPECT_EQ(error, "parent loop");
}

TEST(SceneFileVersions, WriterRefusesWhatTheReaderWould) {
  const std::vector<std::pair<const char*, std::function<void(SceneObject&)>>> cases = {
      {"index past the vertices", [](SceneObject& o) { o.geometry.groups[0].indexes[2] = 3; }},
      {"half a triangle", [](SceneObject& o) { o.geometry.groups[0].indexes.pop_back(); }},
      {"material past the list", [](SceneObject& o) { o.geometry.groups[0].material = 2; }},
      {"normals short", [](SceneObject& o) { o.geometry.normals.pop_back(); }},
      {"texture coordinates long",
       [](SceneObject& o) {
         o.geometry.texCoords.push_back({0, 0});
       }},
      {"NaN vertex",
       [](SceneObject& o) {
         o.geometry.positions[1][2] = std::numeric_limits<float>::quiet_NaN();
       }},
      {"NaN scale", [](SceneObject& o) { o.scale[0] = std::numeric_limits<float>::quiet_NaN(); }},
      {"control byte in the name", [](SceneObject& o) { o.name = "A\nB"; }},
      {"unknown material flag", [](SceneObject& o) { o.materials[0].flags = 0x100; }},
  };
  // Every case starts from a new Triangle(), which the writer accepts unchanged in the version 2
  // test, so the refusal must come from the one change made.
  for (const auto& [what, change] : cases) {
    SceneFile scene{{Triangle()}};
    change(scene.objects[0]);
    EXPECT_TRUE(WriteSceneFile(scene).empty()) << what;
  }
}

// A version 3 scene carrying one of everything version 3 adds.
SceneFile AnimatedScene() {
  SceneFile scene{{Triangle()}};
  scene.version = kSceneVersionAnimated;
  r3d::ParticleGenerator emitter;
  emitter.rate = 5;
  // The three instances differ in how their data is treated: the emitter's must have the right
  // form, AnimationControl must have none, and a class the program does not know keeps its bytes
  // as they are.
  scene.objects[0].instances = {{"ParticleGenerator", emitter.GetData()},
                                {"AnimationControl", ""},
                                {"SomeoneElsesClass", "opaque"}};
  scene.lights = {0x202020FF, 0.5f, 0xFFEEDDFF, 0.9f, {1, -1, 0}};
  scene.cameras = {{"Cam", {0, 10, -20}, {0, 0, 0}, 0.9f, 0.5f, 500}};
  r3d::TrackKeys slide;
  // The track moves one unit along x between times 0 and 1, with rotation and scale at rest.
  slide.kind = r3d::kTransformTrack;
  slide.transforms = {{0, {}, {0, 0, 0, 1}, {1, 1, 1}}, {1, {1, 0, 0}, {0, 0, 0, 1}, {1, 1, 1}}};
  r3d::TrackKeys events;
  events.kind = r3d::kValueTrack;
  events.steps = {{0.5f, 3}, {1, 4}};
  // The block names the targets of controllers 1 and 2 only. Controller 3 has no entry there and
  // an unknown kind, and must still survive the round trip with its bytes untouched.
  scene.animations = {{r3d::WriteAnimationBlock({0, "Walk", {{1, "Tri"}, {2, "!Event1!"}}}),
                       {{1, r3d::kTransformTrack, r3d::EncodeTrackKeys(slide)},
                        {2, r3d::kValueTrack, r3d::EncodeTrackKeys(events)},
                        {3, 42, "a kind no one binds"}}}};
  return scene;
}

TEST(SceneFileVersions, VersionThreeCarriesAnimationsLightsCamerasAndInstances) {
  const SceneFile scene = AnimatedScene();
  const std::string bytes = WriteSceneFile(scene);
  ASSERT_FALSE(bytes.empty());
  SceneFile back;
  std::string error;
  ASSERT_TRUE(ReadSceneFile(bytes, back, &error)) << error;
  EXPECT_EQ(back, scene);
  // Writing the scene again gives identical bytes, so nothing that equality might overlook is lost
  // or reordered by loading.
  EXPECT_EQ(WriteSceneFile(back), bytes);
  // Older versions cannot hold any of it: the writer refuses.
  for (std::uint32_t older : {kSceneVersionFirst, kSceneVersion}) {
    SceneFile downgraded = scene;
    downgraded.version = older;
    EXPECT_TRUE(WriteSceneFile(downgraded).empty()) << older;
  }
  // A version 3 file with nothing new is a version 2 one plus the defaults.
  SceneFile plain{{Triangle()}};
  // The lights are always part of version 3, so the reader must hand back the same values a
  // default SceneLights has when none were set.
  plain.version = kSceneVersionAnimated;
  ASSERT_TRUE(ReadSceneFile(WriteSceneFile(plain), back));
  EXPECT_EQ(back.lights, SceneLights{});
  EXPECT_TRUE(back.animations.empty());
}

TEST(SceneFileVersions, DamagedVersionThreeFilesAreRefusedAndTheSceneKept) {
  const SceneFile good = AnimatedScene();
  // The indexes refer to AnimatedScene(): instance 0 is the emitter, 1 the control without data, 2
  // the unknown class; controller 0 holds transform keys and 1 the value keys. The camera's near
  // distance is 0.5, so a far distance of 0.1 lies in front of it.
  const std::vector<std::pair<const char*, std::function<void(SceneFile&)>>> damages = {
      {"emitter settings short", [](SceneFile& s) { s.objects[0].instances[0].data.pop_back(); }},
      {"data for a control that takes none",
       [](SceneFile& s) { s.objects[0].instances[1].data = "x"; }},
      {"empty class name", [](SceneFile& s) { s.objects[0].instances[2].className.clear(); }},
      {"too many instances",
       [](SceneFile& s) {
         s.objects[0].instances.resize(kSceneInstanceMax + 1, {"X", ""});
       }},
      {"block without its name's NUL",
       [](SceneFile& s) { s.animations[0].block = std::string("\0\0\0\0Walk", 8); }},
      {"keys cut short", [](SceneFile& s) { s.animations[0].controllers[0].data.pop_back(); }},
      {"key times going back",
       [](SceneFile& s) {
         r3d::TrackKeys k;
         k.kind = r3d::kValueTrack;
         k.steps = {{1, 1}, {0.5f, 2}};
         s.animations[0].controllers[1].data = r3d::EncodeTrackKeys(k);
       }},
      {"camera with no field of view", [](SceneFile& s) { s.cameras[0].fieldOfView = 0; }},
      {"camera far before near", [](SceneFile& s) { s.cameras[0].zFar = 0.1f; }},
      {"NaN light", [](SceneFile& s) { s.lights.sunDirection[1] = std::nanf(""); }},
  };
  for (const auto& [what, damage] : damages) {
    SceneFile damaged = good;
    damage(damaged);
    EXPECT_TRUE(WriteSceneFile(damaged).empty()) << what;
  }
  // The reader refuses the same damage patched into good bytes (a field
  // swapped for one of the same size) and leaves the caller's scene alone.
  const std::string goodBytes = WriteSceneFile(good);
  // Equal sizes keep the length fields elsewhere in the file true, and the search must match
  // exactly once. Otherwise the file could be refused for a broken length, or for a patch that hit
  // a different field.
  const auto patched = [&goodBytes](const std::string& from, const std::string& to) {
    EXPECT_EQ(from.size(), to.size());
    const std::size_t at = goodBytes.find(from);
    EXPECT_NE(at, std::string::npos);
    EXPECT_EQ(goodBytes.find(from, at + 1), std::string::npos);
    return goodBytes.substr(0, at) + to + goodBytes.substr(at + from.size());
  };
  r3d::TrackKeys backwards;
  backwards.kind = r3d::kValueTrack;
  // The values 3 and 4 are those of the good track with the two times exchanged, so the encoded
  // size stays the same and only the order of the keys is wrong.
  backwards.steps = {{1, 3}, {0.5f, 4}};
  r3d::ParticleGenerator deadEmitter;
  // The rate must equal the one in AnimatedScene() so that the patched data differs in the life
  // alone.
  deadEmitter.rate = 5;
  deadEmitter.life = -1;
  const std::string hand[] = {
      patched(good.animations[0].controllers[1].data, r3d::EncodeTrackKeys(backwards)),
      patched(good.objects[0].instances[0].data, deadEmitter.GetData()),
      patched(std::string("!Event1!\0", 9), "!Event1!!"),  // the last name runs off the end
  };
  SceneFile scene = good;
  for (const std::string& bytes : hand) {
    std::string error;
    EXPECT_FALSE(ReadSceneFile(bytes, scene, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(scene, good);
  // Steps of 7 keep the number of reads down; since 7 is odd, the cuts fall at changing offsets
  // within the 4-byte fields.
  for (std::size_t cut = 0; cut < goodBytes.size(); cut += 7)
    EXPECT_FALSE(ReadSceneFile(std::string_view(goodBytes).substr(0, cut), scene)) << cut;
  EXPECT_FALSE(ReadSceneFile(goodBytes + "x", scene));
  EXPECT_EQ(scene, good);
}

// The smallest set of each kind that can be shown.
SceneFile SetScene(bool withShadow, int cursorMaterials, int shadowMaterials) {
  SceneFile scene;
  // The shadow is the last name in the list, so stopping there leaves out that object alone.
  // Cursors and shadow get the requested number of materials, every other object one.
  for (int i = 0; i <= kSceneShadow; ++i) {
    if (i == kSceneShadow && !withShadow) break;
    SceneObject o;
    o.name = kSceneObjectNames[i];
    const int count =
        i == kSceneCursors ? cursorMaterials : (i == kSceneShadow ? shadowMaterials : 1);
    o.materials.resize(static_cast<std::size_t>(count));
    scene.objects.push_back(o);
  }
  return scene;
}

TEST(SceneFileVersions, WhatASetNeedsBeforeItCanBeShown) {
  struct Case {
    bool shadow;
    int cursors, shadows;
    bool flat;
    std::string missing;
  };
  // The limits lie between neighbouring cases: 14 cursor materials pass and 13 fail, 6 shadow
  // materials pass and 5 fail. A flat view drops both demands on the shadow, the object and its
  // materials, but not the one on the cursors.
  const Case cases[] = {
      {true, 14, 6, false, ""},
      {false, 14, 0, true, ""},
      {false, 14, 0, false, "missing object Shadow"},
      {true, 13, 6, false, "too few cursor materials"},
      {true, 13, 6, true, "too few cursor materials"},
      {true, 14, 5, false, "too few shadow materials"},
      {true, 14, 5, true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MissingSceneParts(SetScene(c.shadow, c.cursors, c.shadows), c.flat), c.missing)
        << c.shadow << " " << c.cursors << " " << c.shadows << " " << c.flat;
  SceneFile noKing = SetScene(true, 14, 6);
  // Entry 11 of the name list is the white king, and SetScene adds objects in list order, so the
  // position is the same here.
  noKing.objects.erase(noKing.objects.begin() + 11);
  EXPECT_EQ(MissingSceneParts(noKing, false), "missing object KingW");
}

// The index counts from 0 and the name from 1 with two digits, so 8, the first square of the
// second row, gives SField09. Indexes outside 0 to 63 give an empty name.
TEST(SceneFileVersions, SquareObjectNamesCountAlongTheRanks) {
  const std::pair<int, const char*> cases[] = {{0, "SField01"},  {7, "SField08"}, {8, "SField09"},
                                               {63, "SField64"}, {-1, ""},        {64, ""}};
  for (const auto& [index, name] : cases)
    EXPECT_EQ(SquareFieldName(index), name) << index;
}

}  // namespace
}  // namespace qv
