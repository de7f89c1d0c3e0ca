// The small 3D set pack of the set-pack fuzz entry and its corpus maker: every
// object a 3D set needs as a box (twelve figures on a 16 x 16 board with a
// frame, the letters, the markers' materials and the shadow's), and what the
// corpus maker varies on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "board/scene_file.h"

namespace qv::fuzz {

inline SceneObject PackBox(const std::string& name, std::array<float, 3> min,
                           std::array<float, 3> max, int materials, std::uint32_t colour) {
  SceneObject o;
  o.name = name;
  o.boundsMin = min;
  o.boundsMax = max;
  for (int m = 0; m < materials; ++m)
    o.materials.push_back(SceneMaterial{colour, {}, 0});
  return o;
}

inline SceneFile SmallSetPack() {
  SceneFile scene;
  scene.version = kSceneVersionFirst;
  for (int i = 0; i < 12; ++i) {
    const float top = 1.0f + 0.25f * static_cast<float>(i / 2);
    scene.objects.push_back(PackBox(kSceneObjectNames[i], {-0.6f, 0, -0.6f}, {0.6f, top, 0.6f}, 1,
                                    i % 2 == 0 ? 0x202020FFu : 0xF0E8D8FFu));
  }
  scene.objects.push_back(PackBox("Field", {-8, -0.4f, -8}, {8, 0, 8}, 2, 0xD0B890FFu));
  scene.objects.back().materials[1].colour = 0x684828FFu;
  scene.objects.push_back(PackBox("Frame", {-9, -0.4f, -9}, {9, 0.2f, 9}, 1, 0x503018FFu));
  scene.objects.push_back(PackBox("LettersW", {-8, 0, -9}, {8, 0.25f, -8}, 1, 0xF0F0F0FFu));
  scene.objects.push_back(PackBox("LettersB", {-8, 0, 8}, {8, 0.25f, 9}, 1, 0xF0F0F0FFu));
  scene.objects.push_back(
      PackBox("Cursors", {0, 0, 0}, {0, 0, 0}, kCursorMaterialsMin, 0x40C040A0u));
  scene.objects.push_back(
      PackBox("Shadow", {0, 0, 0}, {0, 0, 0}, kShadowMaterialsMin, 0x00000080u));
  return scene;
}

// The pack's object of that name (the first), or null.
inline SceneObject* PackObject(SceneFile& scene, const std::string& name) {
  for (SceneObject& o : scene.objects)
    if (o.name == name) return &o;
  return nullptr;
}

inline std::int32_t PackIndex(const SceneFile& scene, const std::string& name) {
  for (std::size_t i = 0; i < scene.objects.size(); ++i)
    if (scene.objects[i].name == name) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace qv::fuzz
