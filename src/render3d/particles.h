// Drawing the particles of the scenes' emitters: every live particle of a
// "ParticleGenerator" in a subtree becomes one square facing the camera,
// coloured by its emitter's first material and fading out as it ages. The
// squares go to the render device in one batch per emitter, so the recording
// device sees them as one "quads <material> <count>" call. Standard library
// only.
#pragma once

#include <array>
#include <vector>

#include "render3d/camera.h"
#include "render3d/controller.h"
#include "render3d/render_device.h"
#include "render3d/scene.h"

namespace qv::r3d {

// The squares of one emitter's live particles, side `size` in world units,
// centred on each particle (emitter space through the emitter's world
// transform) and spanned by the camera's right and up directions. A
// particle's alpha is the share of its life still to come (the device
// multiplies in its material's colour).
std::vector<std::array<QuadVertex, 4>> ParticleQuads(const Object& emitter,
                                                     const ParticleGenerator& generator,
                                                     const Camera& camera, float size);

// Draws the live particles of every visible emitter in root's subtree (an
// invisible object hides its subtree's particles too); answers how many.
// An emitter without a material of its own draws in `fallback`.
std::size_t DrawParticles(RenderDevice& device, const Object& root, const Camera& camera,
                          float size, const Material& fallback);

}  // namespace qv::r3d
