// What the 3D board asks of whatever draws: a frame begins with a clear, the
// camera is made active, objects are drawn with their subtrees, marker and
// background quads are drawn with a material, depth testing goes off and on,
// and every batch ends with the transparent faces. The GL backend draws;
// the recording device writes down the calls, so the order of the passes can
// be checked without a window. Standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "render3d/camera.h"
#include "render3d/effects/effect_frame.h"
#include "render3d/scene.h"

namespace qv::r3d {

// Another piece's shadow falling on what is drawn: the picture is looked up
// at (s, v) = (planeS . p + planeS[3], planeT . p + planeT[3]) of each world
// point p and, inside 0..1 both ways, darkens the point: a blob by its
// alpha, a shadow picture by multiplying.
struct ReceivedShadow {
  std::shared_ptr<Texture> texture;
  std::array<float, 4> planeS{};
  std::array<float, 4> planeT{};
  bool blob = false;
};

// The way the sun shines on the board (not normalised).
inline constexpr Vec3 kSunShines{0.3f, -1, 0.45f};

struct QuadVertex {
  Vec3 position;
  std::array<float, 4> colour{1, 1, 1, 1};
  float u = 0, v = 0;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  virtual void BeginFrame(const Camera& camera, const std::array<float, 4>& clear) = 0;
  virtual void SetActive(const Camera& camera) = 0;
  // Draws the object and its visible subtree with its world transforms.
  virtual void DrawObject(const Object& object) = 0;
  // A quad in world space, or with screen set in view pixels (y down).
  virtual void DrawQuad(const Material& material, const std::array<QuadVertex, 4>& corners,
                        bool screen) = 0;
  // Many quads with one material in one go (a line of text).
  virtual void DrawQuads(const Material& material, std::span<const std::array<QuadVertex, 4>> quads,
                         bool screen) {
    for (const auto& corners : quads)
      DrawQuad(material, corners, screen);
  }
  virtual void SetDepthTest(bool on) = 0;
  // Draws the blended faces collected since the last call.
  virtual void RenderTransparentFaces() = 0;
  virtual void EndFrame() = 0;

  // Glare: the scene's highlights drawn into a texture, blurred there and
  // added over the frame. A device that cannot draw into textures ignores
  // these calls.
  // Draws into the texture from now on (cleared); null: into the view again.
  virtual void SetRenderTarget(const std::shared_ptr<Texture>& /*target*/) {}
  // Objects draw only their highlights, strengthened, and quads nothing;
  // what they draw is opaque.
  virtual void SetHighlightsOnly(bool /*on*/) {}
  // The material's texture averaged over four taps around each point, one
  // texel apart, after the point is moved by shift texels; the quad's
  // pixels replace what lay under them.
  virtual void DrawBlurQuad(const Material& material, const std::array<QuadVertex, 4>& corners,
                            float texel, float shift) {
    (void)texel;
    (void)shift;
    DrawQuad(material, corners, true);
  }
  // A screen quad of the material's picture as it is (nothing lit): the
  // glare's own passes.
  virtual void DrawPictureQuad(const Material& material, const std::array<QuadVertex, 4>& corners) {
    DrawQuad(material, corners, true);
  }
  // Adds colours to what is drawn instead of blending them over it.
  virtual void SetAdditiveBlend(bool /*on*/) {}

  // The mirror: from BeginMirror on, drawing shows faintly and only where the
  // mirror object covers the view, over a cleared depth; EndMirror draws
  // everywhere again over a cleared depth. A material in its mirror state
  // keeps what lies under it and gives its depth only. With behindDrawn the
  // mirror counts only where it lies behind nothing drawn so far (by the
  // depth): what stands in front of it is never shaded in the reflection to
  // be drawn over later. A device without a stencil ignores these calls.
  virtual void BeginMirror(const Object& /*mirror*/, bool /*behindDrawn*/ = false) {}
  virtual void EndMirror() {}
  // Keeps only what lies on the positive side of a world plane (a, b, c, d:
  // a x + b y + c z + d >= 0) from now on; null: everything again. A
  // device that cannot clip ignores these calls.
  virtual void SetClipPlane(const std::array<float, 4>* /*plane*/) {}
  // A piece effect for the objects drawn from now on (null: plain again). A
  // device that cannot draw an effect draws plainly.
  virtual void SetEffectShading(const EffectShading* /*shading*/) {}
  // Draws into one face (0..5) of a cube texture from now on (cleared);
  // SetRenderTarget (null) goes back to the view.
  virtual void SetCubeRenderTarget(const std::shared_ptr<Texture>& /*cube*/, int /*face*/) {}

  // Which colour channels drawing writes: 8 red, 4 green, 2 blue, 1 alpha
  // (15 all). Stereo draws one eye in red, the other in green and blue.
  virtual void SetColorMask(int /*mask*/) {}
  // Forgets the depth and stencil drawn so far (what is drawn next lies
  // over it): the second eye draws over the first, the board over a floor.
  virtual void ClearDepth() {}
  // Every pixel opaque again, its colours kept.
  virtual void ClearAlpha() {}

  // Piece shadows. SetShadowTarget: the objects drawn from now on go into
  // the texture (cleared white) as a silhouette, dark grey at the bottom of
  // the picture lightening towards its top, without their effects and
  // without parts whose names begin "R_", "<p", "<g" or "<h";
  // SetRenderTarget (null) goes back to the view.
  virtual void SetShadowTarget(const std::shared_ptr<Texture>& /*target*/) {}
  // Quads drawn from now on are shadows lying on the board: they show over
  // the surface they lie on and leave the depth alone; multiply: the
  // picture darkens what lies under it (white keeps it), else it is blended
  // by its alpha.
  virtual void BeginShadowQuads(bool /*multiply*/) {}
  virtual void EndShadowQuads() {}
  // Shadow volumes: BeginShadowVolumes clears the stencil and turns colour
  // and depth writes off; each volume is drawn once with its front side
  // (adding one where it passes the depth test) and once with its back side
  // (taking one away), its first `faces` faces only. BeginShadowedRedraw:
  // what is drawn from now on shows only where the count is not 0, at the
  // depth already there, with the sun at half strength; EndShadowedRedraw
  // goes back to normal drawing. A device without a stencil ignores these
  // calls.
  // The shadow falling on the objects drawn from now on (null: none).
  virtual void SetReceivedShadow(const ReceivedShadow* /*shadow*/) {}
  virtual void BeginShadowVolumes() {}
  virtual void DrawShadowVolume(const Object& /*volume*/, int /*faces*/, bool /*backSide*/) {}
  virtual void BeginShadowedRedraw() {}
  virtual void EndShadowedRedraw() {}

  // What was drawn since the counts were last set to zero: the frame
  // statistics show them.
  struct DrawCounts {
    std::uint32_t vertices = 0;
    std::uint32_t faces = 0;
    std::uint32_t objects = 0;
    std::uint32_t renderControllers = 0;
    std::uint32_t batches = 0;  // transparent-face flushes
  };
  DrawCounts counts;
};

// Writes each call as one line: "begin", "active", "object <name>",
// "quad <material name>", "screenquad <material name>", "quads <material
// name> <count>", "screenquads <material name> <count>", "depth on|off",
// "flush", "end", "target <texture name>|view", "highlights on|off",
// "blur <material name>", "blend add|normal", "mirror <object name>|end"
// (after "mirror behind drawn" when only the mirror's uncovered part counts),
// "shading plain|reflect|cel|glass", "cubeface <texture name> <face>",
// "mask <channels>", "clear depth", "clip <a> <b> <c> <d>|off" (%g),
// "shadowtarget <texture name>", "shadowquads multiply|blend", "shadowquads
// end", "received <texture name>|none", "volumes begin", "volume front|back
// <faces>", "shadowed begin", "shadowed end". Objects in a drawn subtree are
// written as "object <name>" for the root only.
class RecordingDevice : public RenderDevice {
 public:
  void BeginFrame(const Camera&, const std::array<float, 4>&) override { calls.push_back("begin"); }
  void SetActive(const Camera&) override { calls.push_back("active"); }
  void DrawObject(const Object& object) override {
    calls.push_back("object " + object.Name());
    ++counts.objects;
  }
  void DrawQuad(const Material& material, const std::array<QuadVertex, 4>& corners,
                bool screen) override {
    calls.push_back((screen ? "screenquad " : "quad ") + material.name);
    quads.push_back(corners);
  }
  void DrawQuads(const Material& material, std::span<const std::array<QuadVertex, 4>> batch,
                 bool screen) override {
    calls.push_back((screen ? "screenquads " : "quads ") + material.name + " " +
                    std::to_string(batch.size()));
    quads.insert(quads.end(), batch.begin(), batch.end());
  }
  void SetDepthTest(bool on) override { calls.push_back(on ? "depth on" : "depth off"); }
  void RenderTransparentFaces() override {
    calls.push_back("flush");
    ++counts.batches;
  }
  void EndFrame() override { calls.push_back("end"); }
  void SetRenderTarget(const std::shared_ptr<Texture>& target) override {
    calls.push_back(target ? "target " + target->name : "target view");
  }
  void SetHighlightsOnly(bool on) override {
    calls.push_back(on ? "highlights on" : "highlights off");
  }
  void DrawBlurQuad(const Material& material, const std::array<QuadVertex, 4>& corners, float,
                    float) override {
    calls.push_back("blur " + material.name);
    quads.push_back(corners);
  }
  void SetAdditiveBlend(bool on) override { calls.push_back(on ? "blend add" : "blend normal"); }
  void BeginMirror(const Object& mirror, bool behindDrawn) override {
    if (behindDrawn) calls.push_back("mirror behind drawn");
    calls.push_back("mirror " + mirror.Name());
  }
  void EndMirror() override { calls.push_back("mirror end"); }
  void SetClipPlane(const std::array<float, 4>* plane) override {
    if (plane == nullptr) {
      calls.push_back("clip off");
      return;
    }
    char text[96];
    std::snprintf(text, sizeof text, "clip %g %g %g %g", static_cast<double>((*plane)[0]),
                  static_cast<double>((*plane)[1]), static_cast<double>((*plane)[2]),
                  static_cast<double>((*plane)[3]));
    calls.push_back(text);
  }
  void SetCubeRenderTarget(const std::shared_ptr<Texture>& cube, int face) override {
    calls.push_back("cubeface " + (cube ? cube->name : std::string()) + " " + std::to_string(face));
  }
  void SetColorMask(int mask) override { calls.push_back("mask " + std::to_string(mask)); }
  void ClearDepth() override { calls.push_back("clear depth"); }
  void ClearAlpha() override { calls.push_back("clear alpha"); }
  void SetEffectShading(const EffectShading* shading) override {
    static constexpr const char* kModes[] = {"plain", "reflect", "cel", "glass"};
    calls.push_back(std::string("shading ") + kModes[shading != nullptr ? shading->mode : 0]);
  }

  void SetShadowTarget(const std::shared_ptr<Texture>& target) override {
    calls.push_back("shadowtarget " + (target ? target->name : std::string()));
  }
  void BeginShadowQuads(bool multiply) override {
    calls.push_back(multiply ? "shadowquads multiply" : "shadowquads blend");
  }
  void EndShadowQuads() override { calls.push_back("shadowquads end"); }
  void SetReceivedShadow(const ReceivedShadow* shadow) override {
    calls.push_back("received " +
                    (shadow != nullptr && shadow->texture ? shadow->texture->name : "none"));
  }
  void BeginShadowVolumes() override { calls.push_back("volumes begin"); }
  void DrawShadowVolume(const Object&, int faces, bool backSide) override {
    calls.push_back(std::string(backSide ? "volume back " : "volume front ") +
                    std::to_string(faces));
  }
  void BeginShadowedRedraw() override { calls.push_back("shadowed begin"); }
  void EndShadowedRedraw() override { calls.push_back("shadowed end"); }

  std::vector<std::string> calls;
  std::vector<std::array<QuadVertex, 4>> quads;
};

}  // namespace qv::r3d
