// The 3D board's start and stop, and its glare: the bright highlights of the
// board and figures drawn again into a texture, shrunk, blurred and added
// over the frame, so that shining spots bleed into their surroundings.
#include <cstdio>

#include "app/app_state.h"
#include "board/board_view.h"
#include "gui/sound/sound_layer.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {

namespace {

constexpr int kGlareSceneSide = 1024;
constexpr int kGlareBlurSide = 256;
constexpr int kGlareBlurPasses = 6;

// A square quad over side x side view pixels, its texture upright.
std::array<r3d::QuadVertex, 4> ScreenQuad(float width, float height) {
  std::array<r3d::QuadVertex, 4> quad;
  const float corners[4][2] = {{0, 0}, {width, 0}, {width, height}, {0, height}};
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    quad[i].position = {corners[i][0], corners[i][1], 0};
    quad[i].u = uv[i][0];
    quad[i].v = uv[i][1];
  }
  return quad;
}

}  // namespace

std::uint32_t NextTextureSerial() {
  // The GUI thread's alone (checked in the check build); the piece effects
  // name their textures from the same serial.
  QV_ASSERT_GUI_THREAD();
  std::uint32_t& serial = r3d::TextureSerial();
  const std::uint32_t answer = serial;
  serial = serial >= 0xFFFFFC00u ? 0 : serial + 1;
  return answer;
}

void DisplayBoard3D::Start3D() {
  if (started_) return;
  started_ = true;
  reducedEffects_ = GetProfileInt(GlobalIniPath(), "settings", "OpenGL", 0) != 0;
  LoadPictureMaterials();
  if (reducedEffects_) return;
  for (std::size_t i = 0; i < glareMaterials_.size(); ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "gtex%zu:%zx_%x", i, reinterpret_cast<std::uintptr_t>(this),
                  NextTextureSerial());
    const int side = i == 0 ? kGlareSceneSide : kGlareBlurSide;
    // Sized here: a target holds no pixels on this side.
    auto texture = pictureTextures_.AddTexture(name, 0, 0, {});
    texture->width = texture->height = side;
    texture->renderTarget = true;
    auto material = std::make_shared<r3d::Material>();
    material->name = "Glare" + std::to_string(i);
    material->texture = std::move(texture);
    glareMaterials_[i] = std::move(material);
  }
}

void DisplayBoard3D::Shutdown3D() {
  if (!started_) return;
  started_ = false;
  // Everything the start made goes, and no pointer to it stays behind.
  for (auto& m : glareMaterials_)
    m.reset();
  glareOn_ = false;
  for (auto& m : markAMaterials_)
    m.reset();
  for (auto& m : markBMaterials_)
    m.reset();
  for (auto& m : markCMaterials_)
    m.reset();
  for (auto& set : iconMaterials_)
    for (auto& m : set)
      m.reset();
  for (auto& style : arrowMaterials_)
    for (auto& m : style)
      m.reset();
  backgroundMaterial_->texture.reset();
  backgroundDirty_ = true;
  if (endSound_ != 0) StopSoundEffect(endSound_);
  endSound_ = 0;
  StopBackgroundMusic();
  menu3D_ = nullptr;
  cameraLocked_ = false;
  active_ = false;
  redrawPending_ = true;
}

void DisplayBoard3D::RenderGlare(r3d::RenderDevice& device) {
  if (!HasGlareResources()) return;
  const auto& [scene, blurA, blurB] = glareMaterials_;
  // The board and figures as seen by the main camera, their highlights only.
  device.SetRenderTarget(scene->texture);
  device.SetActive(camera_);
  device.SetHighlightsOnly(true);
  // Each eye's highlights in its own channels, as the frame itself.
  DrawForEachEye(device, [this, &device] {
    if (view_ == nullptr || view_->IsBoardShown()) {
      DrawBoardLettersAndFigures(device);
    }
    // The hand shines as the figures do.
    DrawHand(device);
  });
  device.SetHighlightsOnly(false);

  // Shrunk into the small buffer, then blurred there back and forth.
  r3d::Camera small = camera_;
  small.viewWidth = small.viewHeight = kGlareBlurSide;
  const auto square = ScreenQuad(kGlareBlurSide, kGlareBlurSide);
  const float texel = 1.0f / kGlareBlurSide;
  device.SetDepthTest(false);
  device.SetRenderTarget(blurA->texture);
  device.SetActive(small);
  device.DrawPictureQuad(*scene, square);
  for (int pass = 0; pass < kGlareBlurPasses; ++pass) {
    device.SetRenderTarget(blurB->texture);
    device.DrawBlurQuad(*blurA, square, texel, 0.5f);
    device.SetRenderTarget(blurA->texture);
    device.DrawBlurQuad(*blurB, square, texel, -0.5f);
  }

  // Added over the frame.
  device.SetRenderTarget(nullptr);
  device.SetActive(camera_);
  device.SetAdditiveBlend(true);
  device.DrawPictureQuad(
      *blurA, ScreenQuad(static_cast<float>(viewWidth_), static_cast<float>(viewHeight_)));
  device.SetAdditiveBlend(false);
  device.SetDepthTest(true);
}

}  // namespace qv
