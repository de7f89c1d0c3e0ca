// Scene files of the board-set packs (DAT/<pack>.dat). Little-endian:
//   u32 magic 0x716D0DA4, u32 version (1), u32 object count, then per object
//   u16 name length, name bytes; i32 parent index (-1 none);
//   f32 position x, y, z; f32 bounds min x, y, z, max x, y, z;
//   u32 material count, then per material u32 colour 0xRRGGBBAA,
//   u32 image length and the image bytes (PNG, may be empty).
// The flat board reads the objects it needs by name; the 3D board reads the
// same files. Readers check every length against the bytes that remain.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::uint32_t kSceneMagic = 0x716D0DA4;
inline constexpr std::uint32_t kSceneVersion = 1;
inline constexpr std::size_t kSceneNameMax = 63;
inline constexpr std::uint32_t kSceneObjectMax = 4096;
inline constexpr std::uint32_t kSceneMaterialMax = 64;

struct SceneMaterial {
  std::uint32_t colour = 0xFFFFFFFF;  // 0xRRGGBBAA
  std::string image;                  // encoded picture bytes, empty for none
  bool operator==(const SceneMaterial&) const = default;
};

struct SceneObject {
  std::string name;
  std::int32_t parent = -1;
  std::array<float, 3> position{};
  std::array<float, 3> boundsMin{};
  std::array<float, 3> boundsMax{};
  std::vector<SceneMaterial> materials;
  bool operator==(const SceneObject&) const = default;
};

struct SceneFile {
  std::vector<SceneObject> objects;
  // The first object of that exact name, or null.
  const SceneObject* Find(std::string_view name) const;
  bool operator==(const SceneFile&) const = default;
};

// The scene's bytes; empty when an object breaks the limits above.
std::string WriteSceneFile(const SceneFile& scene);
// False (and an error text) for a damaged or foreign file.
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
inline constexpr int kCursorMaterialsMin = 14;
// The figure index of a Board88 piece code (colour | kind), -1 for none.
int FigureIndexOfPiece(int piece);

}  // namespace qv
