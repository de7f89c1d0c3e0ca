// The render device of the flat boards: draws the screen quads of the 3D
// menus (pictures, text, plain boxes) with a QPainter, so the menus show on
// boards that have no OpenGL. Textured quads are filled with the texture as
// a repeating brush mapped onto the quad, tinted by the vertex colour; the
// scene's objects are not drawn. GUI thread only.
#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <tuple>

#include "render3d/render_device.h"

class QPainter;

namespace qv {

class PainterDevice : public r3d::RenderDevice {
 public:
  explicit PainterDevice(QPainter& painter) : painter_(painter) {}

  void BeginFrame(const r3d::Camera&, const std::array<float, 4>&) override {}
  void SetActive(const r3d::Camera&) override {}
  void DrawObject(const r3d::Object&) override {}
  void DrawQuad(const r3d::Material& material, const std::array<r3d::QuadVertex, 4>& corners,
                bool screen) override;
  void SetDepthTest(bool) override {}
  void RenderTransparentFaces() override {}
  void EndFrame() override {}

 private:
  bool DrawUpright(const std::array<r3d::QuadVertex, 4>& corners, const QImage& image, float alpha);
  // Whether large pieces may be drawn once and copied from then on.
  bool CanUseCachedPieces() const;
  // The texture's pixels tinted by the colour (white: the pixels as they are).
  const QImage& Image(const r3d::Texture& texture, std::uint32_t tint);

  QPainter& painter_;
};

// Forgets the images made from textures (a texture at a reused address
// might otherwise show an old picture) and the large pieces drawn from them.
void ClearPainterDeviceImages();

}  // namespace qv
