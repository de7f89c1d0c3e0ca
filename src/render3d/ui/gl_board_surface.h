// The GL backend: a render device on OpenGL 3.3 core (GLSL 330) and the
// surface that shows a 3D board in its board window. The surface is a child
// of the board window covering it and lets the pointer through to the window,
// which keeps handling the mouse; it draws a frame only when asked, so an
// idle board costs nothing.
#pragma once

#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render3d/render_device.h"

class QMatrix4x4;
class QOpenGLShaderProgram;

namespace qv {

class DisplayBoard3D;

// Draws through the GL functions of the current context. Made and used only
// while that context is current.
class GlRenderDevice : public r3d::RenderDevice {
 public:
  GlRenderDevice();
  ~GlRenderDevice() override;
  // False (error set) when the context lacks what the device needs.
  bool Initialise(std::string* error);
  // Frees the GL objects; the context must be current.
  void Release();
  // Geometries whose buffers are on the card, and how many times any
  // geometry's vertices and indices were sent there since the start.
  std::size_t MeshesOnCard() const { return meshes_.size(); }
  int MeshUploads() const { return meshUploads_; }

  void BeginFrame(const r3d::Camera& camera, const std::array<float, 4>& clear) override;
  void SetActive(const r3d::Camera& camera) override;
  void DrawObject(const r3d::Object& object) override;
  void DrawQuad(const r3d::Material& material, const std::array<r3d::QuadVertex, 4>& corners,
                bool screen) override;
  void DrawQuads(const r3d::Material& material,
                 std::span<const std::array<r3d::QuadVertex, 4>> quads, bool screen) override;
  void SetDepthTest(bool on) override;
  void RenderTransparentFaces() override;
  void EndFrame() override;
  void SetRenderTarget(const std::shared_ptr<r3d::Texture>& target) override;
  void SetHighlightsOnly(bool on) override;
  void DrawBlurQuad(const r3d::Material& material, const std::array<r3d::QuadVertex, 4>& corners,
                    float texel, float shift) override;
  void SetAdditiveBlend(bool on) override;
  void DrawPictureQuad(const r3d::Material& material,
                       const std::array<r3d::QuadVertex, 4>& corners) override;
  void ClearAlpha() override;
  void BeginMirror(const r3d::Object& mirror, bool behindDrawn) override;
  void EndMirror() override;
  void SetClipPlane(const std::array<float, 4>* plane) override;
  void SetEffectShading(const r3d::EffectShading* shading) override;
  void SetCubeRenderTarget(const std::shared_ptr<r3d::Texture>& cube, int face) override;
  void SetColorMask(int mask) override;
  void ClearDepth() override;
  void SetShadowTarget(const std::shared_ptr<r3d::Texture>& target) override;
  void BeginShadowQuads(bool multiply) override;
  void EndShadowQuads() override;
  void SetReceivedShadow(const r3d::ReceivedShadow* shadow) override;
  void BeginShadowVolumes() override;
  void DrawShadowVolume(const r3d::Object& volume, int faces, bool backSide) override;
  void BeginShadowedRedraw() override;
  void EndShadowedRedraw() override;

 private:
  struct GlTexture {
    std::weak_ptr<r3d::Texture> texture;
    unsigned id = 0;
    std::uint32_t revision = 0;
    unsigned framebuffer = 0;  // a render target's, with its depth buffer
    unsigned depth = 0;
  };
  // A geometry's vertices and indices kept on the card, sent again only when
  // the geometry's revision changes; each submesh's range in the index buffer
  // (count 0: indices past the vertices, not drawn).
  struct GlMesh {
    std::weak_ptr<r3d::Geometry> geometry;
    unsigned vao = 0;
    unsigned vbo = 0;
    unsigned ibo = 0;
    std::uint32_t revision = 0;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
  };
  struct Uniforms {
    int transform = -1;
    int normalTransform = -1;
    int picture = -1;
    int materialColour = -1;
    int lit = -1;
    int lightDirection = -1;
    int model = -1;
  };
  static Uniforms UniformsOf(QOpenGLShaderProgram& program);
  struct Pending {
    const r3d::Object* object;
    float opacity;
  };
  unsigned TextureOf(const std::shared_ptr<r3d::Texture>& texture);
  // A cube texture's GL name (0 for a texture that is no square cube).
  unsigned CubeTextureOf(const std::shared_ptr<r3d::Texture>& texture);
  void ReleaseTarget(GlTexture& entry);
  void DrawNode(const r3d::Object& node, float opacity);
  void DrawNodeNow(const r3d::Object& node, float opacity);
  void UseMaterial(const r3d::Material& material, float opacity, bool lit);
  const GlMesh& MeshOf(const std::shared_ptr<r3d::Geometry>& geometry);
  void FreeMesh(GlMesh& mesh);
  void SetVertexLayout();
  void ApplyColorMask();
  // Makes the quad buffers hold at least count quads.
  void ReserveQuads(std::size_t count);
  // One screen quad through a program of the glare's (the board's program
  // bound again after it).
  // A picture program's transform, colour and texture for the material.
  void UsePicture(QOpenGLShaderProgram& program, const QMatrix4x4& transform,
                  const r3d::Material& material);
  void DrawScreenPicture(QOpenGLShaderProgram& program, const r3d::Material& material,
                         const std::array<r3d::QuadVertex, 4>& corners);
  // Puts the quads' corners into the quad buffers, bound.
  void UploadQuads(std::span<const std::array<r3d::QuadVertex, 4>> quads);

  QOpenGLExtraFunctions gl_;
  std::unique_ptr<QOpenGLShaderProgram> program_;
  std::unique_ptr<QOpenGLShaderProgram> plainQuads_;  // screen quads with no effect on
  std::unique_ptr<QOpenGLShaderProgram> blurProgram_;
  std::unique_ptr<QOpenGLShaderProgram> highlightsProgram_;
  Uniforms highlightsUniforms_;
  bool highlightsOnly_ = false;
  unsigned vao_ = 0;
  unsigned vbo_ = 0;
  unsigned ibo_ = 0;
  unsigned white_ = 0;
  std::size_t quadCapacity_ = 0;
  std::vector<float> quadVertices_;
  Uniforms uniforms_;
  std::map<const r3d::Texture*, GlTexture> textures_;
  std::map<const r3d::Geometry*, GlMesh> meshes_;
  int meshUploads_ = 0;
  std::vector<Pending> transparent_;
  r3d::Camera camera_;  // the active camera
  int colourMask_ = 15;
  r3d::Mat4 viewProjection_{};
  r3d::Mat4 screen_{};
  r3d::Vec3 lightDirection_ = r3d::kSunShines;
  bool ready_ = false;
  bool silhouette_ = false;  // drawing a shadow picture
  // The full program's effects switched on now: while any is, screen quads
  // go through it.
  struct Effects {
    bool clipping = false;
    bool shading = false;
    bool receiving = false;
  } effects_;
  static constexpr float kReflectionOpacity = 0.35f;
  float reflection_ = 1;         // the opacity of what is drawn: lower in the mirror
  bool shadowedRedraw_ = false;  // redrawing what the shadow volumes hold
  unsigned viewFramebuffer_ = 0;
  int viewViewport_[4] = {0, 0, 1, 1};
};

class GlBoardSurface : public QOpenGLWidget {
 public:
  GlBoardSurface(DisplayBoard3D* board, QWidget* boardWindow);
  ~GlBoardSurface() override;

  // Covers the board window again after it changed size.
  void FitToBoardWindow();
  // Asks for a frame at the next paint, or draws it at once.
  void RequestFrame();
  void DrawNow();
  // The GL renderer's name, empty until the context started.
  const std::string& Renderer() const { return renderer_; }
  const std::string& Error() const { return error_; }
  int FramesDrawn() const { return frames_; }
  const GlRenderDevice& Device() const { return device_; }

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  DisplayBoard3D* board_;
  GlRenderDevice device_;
  std::string renderer_;
  std::string error_;
  int frames_ = 0;
};

// A GL surface makes its top-level window compose through OpenGL, and the
// window system then gets a new window for it: the tool windows that stood
// over the old one (Game Status, Thinking Lines) would be left under the new
// one and under the board. This keeps the top-level of `widget` watched: when
// its native window is replaced, its tool windows are made owned by the new
// one again and, when shown, put back over it. Answers `widget`.
QWidget* KeepToolWindowsOnTop(QWidget* widget);

// Whether OpenGL 3.3 core can be started here; false with the reason.
bool ProbeOpenGL(std::string* error);

}  // namespace qv
