#include "render3d/particles.h"

#include <algorithm>

#include "render3d/controller.h"

namespace qv::r3d {

namespace {

// The material an emitter colours its particles with: its own tint first,
// then its geometry's first material.
const Material* EmitterMaterial(const Object& emitter) {
  if (!emitter.ownMaterials.empty() && emitter.ownMaterials.front() != nullptr)
    return emitter.ownMaterials.front().get();
  if (emitter.geometry != nullptr && !emitter.geometry->materials.empty())
    return emitter.geometry->materials.front().get();
  return nullptr;
}

}  // namespace

std::vector<std::array<QuadVertex, 4>> ParticleQuads(const Object& emitter,
                                                     const ParticleGenerator& generator,
                                                     const Camera& camera, float size) {
  std::vector<std::array<QuadVertex, 4>> quads;
  const auto& particles = generator.Particles();
  quads.reserve(particles.size());
  Vec3 right, up;
  RotateVector(right, camera.transform, {1, 0, 0});
  RotateVector(up, camera.transform, {0, 1, 0});
  Vec3Scale(right, right, size / 2);
  Vec3Scale(up, up, size / 2);
  // Corners counter-clockwise from the bottom left, as the marker quads.
  static constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  static constexpr float kUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (const ParticleGenerator::Particle& p : particles) {
    Vec3 centre;
    TransformPoint(centre, emitter.World(), p.position);
    const float left = generator.life > 0 ? std::clamp(1 - p.age / generator.life, 0.0f, 1.0f) : 0;
    std::array<QuadVertex, 4> quad;
    for (std::size_t i = 0; i < 4; ++i) {
      Vec3 along, across;
      Vec3Scale(along, right, kCorners[i][0]);
      Vec3Scale(across, up, kCorners[i][1]);
      Vec3Add(quad[i].position, centre, along);
      Vec3Add(quad[i].position, quad[i].position, across);
      quad[i].colour = {1, 1, 1, left};
      quad[i].u = kUv[i][0];
      quad[i].v = kUv[i][1];
    }
    quads.push_back(quad);
  }
  return quads;
}

std::size_t DrawParticles(RenderDevice& device, const Object& root, const Camera& camera,
                          float size, const Material& fallback) {
  std::size_t drawn = 0;
  WalkScene(const_cast<Object&>(root), [&](Object& o) {
    if (!o.visible) return false;
    for (const auto& c : o.controllers) {
      const auto* generator = dynamic_cast<const ParticleGenerator*>(c.get());
      if (generator == nullptr || generator->Particles().empty()) continue;
      const Material* material = EmitterMaterial(o);
      if (material == nullptr) material = &fallback;
      const auto quads = ParticleQuads(o, *generator, camera, size);
      device.DrawQuads(*material, quads, false);
      drawn += quads.size();
    }
    return true;
  });
  return drawn;
}

}  // namespace qv::r3d
