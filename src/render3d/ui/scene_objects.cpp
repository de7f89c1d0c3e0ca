#include "render3d/ui/scene_objects.h"

#include <cmath>

#include "anim3d/anim_object.h"
#include "render3d/controller.h"

namespace qv {

r3d::Transform3D SceneLocalTransform(const SceneObject& o) {
  const float x = o.rotation[0], y = o.rotation[1], z = o.rotation[2], w = o.rotation[3];
  const float n = std::sqrt(x * x + y * y + z * z + w * w);
  r3d::Transform3D m;
  if (n > 0 && std::isfinite(n)) {
    const float qx = x / n, qy = y / n, qz = z / n, qw = w / n;
    m.r = {{{1 - 2 * (qy * qy + qz * qz), 2 * (qx * qy - qz * qw), 2 * (qx * qz + qy * qw)},
            {2 * (qx * qy + qz * qw), 1 - 2 * (qx * qx + qz * qz), 2 * (qy * qz - qx * qw)},
            {2 * (qx * qz - qy * qw), 2 * (qy * qz + qx * qw), 1 - 2 * (qx * qx + qy * qy)}}};
  }
  for (auto& row : m.r)
    for (std::size_t c = 0; c < 3; ++c)
      row[c] *= o.scale[c];
  m.t = {o.position[0], o.position[1], o.position[2]};
  return m;
}

std::shared_ptr<r3d::Geometry> SceneGeometryOf(const SceneObject& o) {
  if (o.geometry.Empty())
    return r3d::Geometry::Box({o.boundsMin[0], o.boundsMin[1], o.boundsMin[2]},
                              {o.boundsMax[0], o.boundsMax[1], o.boundsMax[2]});
  auto g = std::make_shared<r3d::Geometry>();
  for (const auto& p : o.geometry.positions)
    g->positions.push_back({p[0], p[1], p[2]});
  for (const auto& p : o.geometry.normals)
    g->normals.push_back({p[0], p[1], p[2]});
  for (const auto& t : o.geometry.texCoords)
    g->uvs.insert(g->uvs.end(), {t[0], t[1]});
  for (const SceneTriangles& group : o.geometry.groups)
    g->meshes.push_back({static_cast<int>(group.material), group.indexes});
  g->ComputeBounds();
  return g;
}

void AdoptSceneInstance(r3d::Object& object, const SceneInstance& stored) {
  const r3d::RuntimeClass* descriptor = r3d::RuntimeClass::GetRuntimeClass(stored.className);
  if (descriptor == nullptr) return;
  r3d::InstanceList made;
  const std::shared_ptr<r3d::RuntimeInstance> instance = descriptor->CreateInstance(made);
  if (instance == nullptr || !instance->Load(stored.data)) return;
  auto controller = std::dynamic_pointer_cast<r3d::Controller>(instance);
  if (controller == nullptr) return;
  if (auto* control = dynamic_cast<sAnimControl*>(controller.get())) control->SetTarget(&object);
  object.controllers.push_back(std::move(controller));
}

std::vector<std::shared_ptr<r3d::RuntimeInstance>> SceneAnimationsOf(const SceneFile& scene) {
  std::vector<std::shared_ptr<r3d::RuntimeInstance>> out;
  for (const SceneAnimation& stored : scene.animations) {
    auto animation = std::make_shared<sAnimObject>();
    if (!animation->Load(stored.block)) continue;
    for (const SceneController& c : stored.controllers) {
      r3d::TrackKeys keys;
      if (!r3d::DecodeTrackKeys(c.kind, c.data, keys)) continue;
      auto controller = std::make_shared<r3d::KeyframeController>(std::move(keys));
      controller->id = c.id;
      animation->controllers.push_back(std::move(controller));
    }
    out.push_back(std::move(animation));
  }
  return out;
}

}  // namespace qv
