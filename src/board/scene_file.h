// Scene files of the board-set packs (DAT/<pack>.dat). Little-endian:
//   u32 magic 0x716D0DA4, u32 version (1, 2 or 3), u32 object count, then per
//   object:
//     u16 name length, name bytes; i32 parent index (-1 none);
//     f32 position x, y, z;
//     version 2 only: f32 rotation quaternion x, y, z, w; f32 scale x, y, z;
//                     u32 object flags (bit 0 visible);
//     f32 bounds min x, y, z, max x, y, z;
//     u32 material count, then per material u32 colour 0xRRGGBBAA,
//       version 2 only: u32 material flags (kSceneMaterial...),
//       u32 image length and the image bytes (PNG or TGA, may be empty);
//     version 2 only, the geometry:
//       u32 vertex count, u32 vertex attributes (bit 0 normals, bit 1
//       texture coordinates); f32 x, y, z per vertex; when present f32 x, y, z
//       per vertex of normals; when present f32 u, v per vertex;
//       u32 group count, then per group u32 material index (below the
//       object's material count), u32 index count (a multiple of 3) and that
//       many u32 vertex indexes, three per triangle, counter-clockwise seen
//       from the front;
//     version 3 only, the object's instance list: u32 count, then per
//       instance u16 class name length, the class name, u32 data length and
//       the data the class loads ("ParticleGenerator": its settings,
//       "AnimationControl": none).
//   Version 3 only, after the objects:
//     lights: u32 ambient colour 0xRRGGBBAA, f32 ambient intensity, u32 sun
//       colour, f32 sun intensity, f32 sun direction x, y, z;
//     u32 camera count, then per camera u16 name length, name, f32 position
//       x, y, z, f32 target x, y, z, f32 field of view (radians, 0..pi),
//       f32 near and far distances (0 < near < far);
//     u32 animation count, then per animation u32 block length and the
//       stored animation block (render3d/controller.h), u32 controller
//       count, then per stored controller u64 track identifier, i32 kind,
//       u32 data length and the kind's keys (render3d/controller.h; data of
//       kinds the keyframe controllers do not know is kept as it is).
// An object's local transform is translate(position) * rotate(rotation) *
// scale(scale); its parent's world transform applies on top. Texture
// coordinates have v = 0 at the top row of the picture. Version 1 files carry
// neither transforms nor geometry: they read with an identity rotation, unit
// scale, visible flag set and no vertices.
// Sets are modelled with y up; files a..h run along +x and ranks 1..8 along
// +z over the bounds of "Field", whose top is the surface the figures stand on.
// The frame is left-handed: seen from White's side (looking along +z, y up)
// x runs to the right, so a renderer with a right-handed view mirrors one axis.
// The flat board reads the objects it needs by name; the 3D board reads the
// same files. Readers check every length against the bytes that remain and
// refuse non-finite numbers, parent loops, indexes past the vertex count and
// material indexes past the material count.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::uint32_t kSceneMagic = 0x716D0DA4;
inline constexpr std::uint32_t kSceneVersion = 2;  // what new scenes are written as
inline constexpr std::uint32_t kSceneVersionFirst = 1;
inline constexpr std::uint32_t kSceneVersionAnimated = 3;  // animations, lights, cameras
inline constexpr std::uint32_t kSceneInstanceMax = 16;     // per object
inline constexpr std::size_t kSceneInstanceDataMax = 1u << 20;
inline constexpr std::uint32_t kSceneCameraMax = 16;
inline constexpr std::uint32_t kSceneAnimationMax = 4096;
inline constexpr std::uint32_t kSceneControllerMax = 256;  // per animation
inline constexpr std::size_t kSceneNameMax = 63;
inline constexpr std::uint32_t kSceneObjectMax = 4096;
inline constexpr std::uint32_t kSceneMaterialMax = 64;
inline constexpr std::uint32_t kSceneVertexMax = 1u << 20;  // per object
inline constexpr std::uint32_t kSceneIndexMax = 3u << 20;   // per group
inline constexpr std::uint32_t kSceneGroupMax = 64;         // per object

// Object flags.
inline constexpr std::uint32_t kSceneObjectVisible = 0x01;
inline constexpr std::uint32_t kSceneObjectFlagsKnown = kSceneObjectVisible;
// Material flags.
inline constexpr std::uint32_t kSceneMaterialMirror = 0x01;    // the surface mirrors the figures
inline constexpr std::uint32_t kSceneMaterialTwoSided = 0x02;  // drawn without back-face culling
inline constexpr std::uint32_t kSceneMaterialFlagsKnown = 0x03;

struct SceneMaterial {
  std::uint32_t colour = 0xFFFFFFFF;  // 0xRRGGBBAA
  std::string image;                  // encoded picture bytes, empty for none
  std::uint32_t flags = 0;            // kSceneMaterial...; version 1 files carry none
  bool operator==(const SceneMaterial&) const = default;
};

// The triangles of one material of an object.
struct SceneTriangles {
  std::uint32_t material = 0;          // index into the object's materials
  std::vector<std::uint32_t> indexes;  // three vertex indexes per triangle
  bool operator==(const SceneTriangles&) const = default;
};

struct SceneGeometry {
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;    // empty or one per position
  std::vector<std::array<float, 2>> texCoords;  // empty or one per position
  std::vector<SceneTriangles> groups;
  bool Empty() const { return positions.empty(); }
  bool operator==(const SceneGeometry&) const = default;
};

// An entry of an object's instance list (version 3).
struct SceneInstance {
  std::string className{};
  std::string data{};
  bool operator==(const SceneInstance&) const = default;
};

struct SceneController {
  std::uint64_t id = 0;  // the track identifier the block names it by
  std::int32_t kind = 0;
  std::string data{};
  bool operator==(const SceneController&) const = default;
};

struct SceneAnimation {
  std::string block{};  // the stored animation block
  std::vector<SceneController> controllers{};
  bool operator==(const SceneAnimation&) const = default;
};

struct SceneLights {
  std::uint32_t ambientColour = 0x404040FF;
  float ambientIntensity = 1;
  std::uint32_t sunColour = 0xFFFFFFFF;
  float sunIntensity = 1;
  std::array<float, 3> sunDirection{0.0f, -1.0f, 1.0f};
  bool operator==(const SceneLights&) const = default;
};

struct SceneCamera {
  std::string name{};
  std::array<float, 3> position{};
  std::array<float, 3> target{0.0f, 0.0f, 1.0f};
  float fieldOfView = 0.8f;
  float zNear = 1;
  float zFar = 1000;
  bool operator==(const SceneCamera&) const = default;
};

struct SceneObject {
  std::string name;
  std::int32_t parent = -1;
  std::array<float, 3> position{};
  std::array<float, 3> boundsMin{};
  std::array<float, 3> boundsMax{};
  std::vector<SceneMaterial> materials;
  // Version 2 only; version 1 files read as these defaults.
  std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f};  // unit quaternion x, y, z, w
  std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
  bool visible = true;
  SceneGeometry geometry{};
  std::vector<SceneInstance> instances{};  // version 3 only
  bool operator==(const SceneObject&) const = default;
};

struct SceneFile {
  std::vector<SceneObject> objects;
  // The version WriteSceneFile writes; ReadSceneFile keeps the file's, so a
  // read scene writes back as the same bytes.
  std::uint32_t version = kSceneVersion;
  // Version 3 only; older files read as these defaults.
  SceneLights lights{};
  std::vector<SceneCamera> cameras{};
  std::vector<SceneAnimation> animations{};
  // The first object of that exact name, or null.
  const SceneObject* Find(std::string_view name) const;
  bool operator==(const SceneFile&) const = default;
};

// The scene's bytes in scene.version; empty when an object breaks the limits
// above, or when an older version cannot hold what the scene carries.
std::string WriteSceneFile(const SceneFile& scene);
// False (and an error text) for a damaged or foreign file; `out` is then
// left as it was.
bool ReadSceneFile(std::string_view bytes, SceneFile& out, std::string* error = nullptr);
// True when the first four bytes are the magic number.
bool HasSceneMagic(std::string_view bytes);

// The 20 names of the objects a set may carry, by index: figures 0..11 (pawn,
// rook, knight, bishop, queen, king; black before white), then "Field",
// "Frame", "LettersW", "LettersB", "Cursors", "Shadow", "ShdField", "Mirror".
extern const char* const kSceneObjectNames[20];
inline constexpr int kSceneField = 12;
inline constexpr int kSceneFrame = 13;
inline constexpr int kSceneLettersW = 14;
inline constexpr int kSceneLettersB = 15;
inline constexpr int kSceneCursors = 16;
inline constexpr int kSceneShadow = 17;
inline constexpr int kSceneShdField = 18;
inline constexpr int kSceneMirror = 19;
// The animated sets' three more: the hand's two templates and the
// environment with its particle emitters.
inline constexpr int kSceneMouse0 = 20;
inline constexpr int kSceneMouse1 = 21;
inline constexpr int kSceneEnv = 22;
inline constexpr int kSetObjectCount = 23;
// A set object's name by index 0..22: kSceneObjectNames for 3D and flat sets
// (empty past 19); animated sets name their figures "<Pawn>B" (kind 2) or
// "<PawnB>" (kind 3, bracketNames) and carry "<Mouse0>", "<Mouse1>" and
// "<Env>". Empty outside 0..22.
std::string SetObjectName(int index, bool animated, bool bracketNames);
// The set object an animated set's scene object stands for, by the adoption
// rules of those sets: a name "<" + a letter b..h + one more character, then
// the rest of a table name after its "<" (a part carried along: "<b_Pawn>B"
// is a part of the black pawn in a kind 2 set); a name "<p" + two more
// characters, then the rest of a table name (an emitter: "<p01Env>"); else
// the exact name. -1 when none.
int AnimatedSetObjectIndex(std::string_view name, bool bracketNames);
inline constexpr int kCursorMaterialsMin = 14;
inline constexpr int kShadowMaterialsMin = 6;
inline constexpr int kSceneSquareCount = 64;
// The square objects "SField01".."SField64" by index 0..63, counted along
// the ranks: index rank x 8 + file, so "SField01" is a1, "SField08" h1 and
// "SField09" a2. Empty outside 0..63.
std::string SquareFieldName(int index);
// What a set still lacks to be shown: the first missing required object
// (figures, "Field" .. "Cursors", and "Shadow" unless flat), a "Cursors" with
// fewer than 14 materials or a "Shadow" with fewer than 6; empty when none.
std::string MissingSceneParts(const SceneFile& scene, bool flatSet);
// The same for an animated set: its figure names, and a "Shadow" always.
std::string MissingAnimatedSceneParts(const SceneFile& scene, bool bracketNames);
// The figure index of a Board88 piece code (colour | kind), -1 for none.
int FigureIndexOfPiece(int piece);

}  // namespace qv
