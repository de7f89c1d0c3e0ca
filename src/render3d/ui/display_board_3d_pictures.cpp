// The 3D board's pictures from the data folder: the mini-game marks and the
// piece icons lying on the squares, the arrows in their styles' pictures,
// and the room background behind the scene.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/app_state.h"
#include "board/board_view.h"
#include "board/flat_display_board.h"
#include "platform/native_path.h"
#include "render3d/board_pictures.h"
#include "render3d/tga_image.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {

using r3d::Vec3;

namespace {

// The largest background texture side made.
constexpr int kBackgroundSideMax = 2048;
constexpr const char* kArrowPartSuffix[3] = {"_H.tga", "_B.tga", "_T.tga"};

// The Board88 square of a view record index (row x 8 + file, row 0 = rank 8).
int SquareOfRecord(int i) {
  return (i / 8) * 16 + i % 8;
}

// The slot of a mark value in its table (value v in slot v - 1); null for a
// value outside the table or an empty slot.
template <std::size_t N>
const r3d::Material* MarkMaterial(const std::array<std::shared_ptr<r3d::Material>, N>& table,
                                  std::int32_t value) {
  if (value < 1 || value > static_cast<std::int32_t>(N)) return nullptr;
  return table[static_cast<std::size_t>(value - 1)].get();
}

}  // namespace

std::shared_ptr<r3d::Material> DisplayBoard3D::PictureMaterial(const std::string& relative) {
  if (relative.empty()) return nullptr;
  std::string bytes;
  TgaImage picture;
  if (!ReadWholeFile(ResolveDataPath(DataFolder(), relative), bytes) || !ReadTga(bytes, picture))
    return nullptr;
  auto material = std::make_shared<r3d::Material>();
  material->name = relative;
  material->texture =
      pictureTextures_.AddTexture(relative, picture.width, picture.height, std::move(picture.rgba));
  return material;
}

void DisplayBoard3D::LoadPictureMaterials() {
  for (int v = 1; v <= static_cast<int>(markAMaterials_.size()); ++v)
    markAMaterials_[static_cast<std::size_t>(v - 1)] =
        PictureMaterial(MarkPicturePath(SquareMark::kA, v));
  for (int v = 1; v <= static_cast<int>(markBMaterials_.size()); ++v)
    markBMaterials_[static_cast<std::size_t>(v - 1)] =
        PictureMaterial(MarkPicturePath(SquareMark::kB, v));
  for (int v = 1; v <= static_cast<int>(markCMaterials_.size()); ++v)
    markCMaterials_[static_cast<std::size_t>(v - 1)] =
        PictureMaterial(MarkPicturePath(SquareMark::kC, v));
  for (int set = 0; set < 2; ++set)
    for (int figure = 0; figure < 12; ++figure)
      iconMaterials_[static_cast<std::size_t>(set)][static_cast<std::size_t>(figure)] =
          PictureMaterial("DAT\\ICO\\" + r3d::PieceIconFile(set, figure));
  for (int style = 0; style < r3d::kArrowStyleCount; ++style)
    for (int part = 0; part < 3; ++part)
      arrowMaterials_[static_cast<std::size_t>(style)][static_cast<std::size_t>(part)] =
          PictureMaterial(std::string("DAT\\ARW\\") + r3d::ArrowStyleName(style) +
                          kArrowPartSuffix[part]);
}

// --- marks and icons ---

void DisplayBoard3D::DrawMiniGameMarks(r3d::RenderDevice& device) {
  // A, then C over it, then B: the square's state on top.
  const bool turned = BlackOnBottom();
  for (int i = 0; i < 64; ++i)
    if (const r3d::Material* m = MarkMaterial(markAMaterials_, markA_[static_cast<std::size_t>(i)]))
      DrawSquareQuad(device, *m, SquareOfRecord(i), 0, turned);
  for (int i = 0; i < 64; ++i)
    if (const r3d::Material* m = MarkMaterial(markCMaterials_, markC_[static_cast<std::size_t>(i)]))
      DrawSquareQuad(device, *m, SquareOfRecord(i), 0, turned);
  for (int i = 0; i < 64; ++i)
    if (const r3d::Material* m = MarkMaterial(markBMaterials_, markB_[static_cast<std::size_t>(i)]))
      DrawSquareQuad(device, *m, SquareOfRecord(i), 0, turned);
}

void DisplayBoard3D::DrawPieceIcons(r3d::RenderDevice& device) {
  if (view_ == nullptr) return;
  // Option 1 and 2 choose the icon set; other values show none.
  const int set = view_->Options()->icons - 1;
  if (set < 0 || set >= static_cast<int>(iconMaterials_.size())) return;
  const auto& icons = iconMaterials_[static_cast<std::size_t>(set)];
  for (int i = 0; i < 64; ++i) {
    const BoardSquare& record = view_->Squares()[static_cast<std::size_t>(i)];
    const int index = ShownFigureIndex(record);
    if (index < 0 || index >= static_cast<int>(icons.size())) continue;
    if (const auto& icon = icons[static_cast<std::size_t>(index)])
      DrawSquareQuad(device, *icon, SquareOfRecord(i), 8, BlackOnBottom());
  }
}

// --- arrows ---

void DisplayBoard3D::DrawArrow(r3d::RenderDevice& device, const BoardArrow& arrow) {
  const int style = r3d::ArrowStyleOfCode(arrow.Colour());
  const r3d::Material* parts[3] = {arrowMaterial_.get(), arrowMaterial_.get(),
                                   arrowMaterial_.get()};
  if (style >= 0)
    for (std::size_t p = 0; p < 3; ++p)
      if (const auto& m = arrowMaterials_[static_cast<std::size_t>(style)][p]) parts[p] = m.get();
  Vec3 from, to;
  if (!SquareCentre(arrow.from, 3, from) || !SquareCentre(arrow.to, 3, to)) return;
  // The ends stop short of the figures standing there, by a quarter of a
  // pawn's width (or a share of the board without one).
  float gap = (boardMax_.x - boardMin_.x) * 0.0375f;
  if (const auto& pawn = templates_[0]) {
    const r3d::Geometry* g = pawn->geometry.get();
    if ((g == nullptr || g->positions.empty()) && !pawn->Children().empty())
      g = pawn->Children().front()->geometry.get();
    if (g != nullptr && !g->positions.empty()) gap = (g->boundsMax.x - g->boundsMin.x) * 0.25f;
  }
  const float gapFrom = view_->PieceObjectAt(arrow.from) != nullptr ? gap : 0;
  const float gapTo = view_->PieceObjectAt(arrow.to) != nullptr ? gap : 0;
  const r3d::ArrowQuads q =
      r3d::MakeArrowQuads(from, to, gapFrom, gapTo, r3d::ArrowBodyRepeats(arrow.Colour()));
  const auto quad = [](const std::array<Vec3, 4>& corners, float farV) {
    std::array<r3d::QuadVertex, 4> out;
    const float uv[4][2] = {{0, 0}, {0, farV}, {1, farV}, {1, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
      out[i].position = corners[i];
      out[i].u = uv[i][0];
      out[i].v = uv[i][1];
    }
    return out;
  };
  device.DrawQuad(*parts[1], quad(q.body, q.bodyV), false);
  device.DrawQuad(*parts[0], quad(q.head, 1), false);
  device.DrawQuad(*parts[2], quad(q.tail, 1), false);
}

void DisplayBoard3D::DrawArrows(r3d::RenderDevice& device) {
  if (view_ == nullptr) return;
  const ArrowTable* arrows = view_->Arrows();
  std::vector<int> colours(std::size(arrows->slots), -1);
  for (std::size_t i = 0; i < colours.size(); ++i)
    if (arrows->slots[i].inUse != 0) colours[i] = arrows->slots[i].Colour();
  for (int slot : r3d::ArrowDrawOrder(colours))
    DrawArrow(device, arrows->slots[static_cast<std::size_t>(slot)]);
}

// --- background ---

void DisplayBoard3D::OnBackgroundChanged() {
  backgroundDirty_ = true;
  redrawPending_ = true;
}

void DisplayBoard3D::UpdateBackgroundTexture() {
  backgroundDirty_ = false;
  backgroundMaterial_->texture.reset();
  backgroundPictureWidth_ = backgroundPictureHeight_ = 0;
  if (view_ == nullptr || view_->Background().isNull()) return;
  // The picture as a bitmap holds it: 24-bit rows, blue first.
  const QImage bgr = view_->Background().convertToFormat(QImage::Format_BGR888);
  r3d::BackgroundTexture texture = r3d::MakeBackgroundTexture(
      bgr.constBits(), static_cast<std::size_t>(bgr.sizeInBytes()), bgr.width(), bgr.height(),
      static_cast<int>(bgr.bytesPerLine()), kBackgroundSideMax);
  if (texture.rgba.empty()) return;
  // Each picture gets a name of its own, so a texture still held elsewhere
  // under the old name is never refilled.
  char name[48];
  std::snprintf(name, sizeof name, "Bkg:%x_%x", static_cast<unsigned>(view_->RoomId()),
                NextTextureSerial());
  backgroundMaterial_->texture =
      pictureTextures_.AddTexture(name, texture.width, texture.height, std::move(texture.rgba));
  backgroundPictureWidth_ = bgr.width();
  backgroundPictureHeight_ = bgr.height();
}

void DisplayBoard3D::DrawBackground(r3d::RenderDevice& device) {
  if (backgroundDirty_) UpdateBackgroundTexture();
  std::array<r3d::QuadVertex, 4> quad;
  const float w = static_cast<float>(viewWidth_), h = static_cast<float>(viewHeight_);
  const Vec3 corners[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
  for (std::size_t i = 0; i < 4; ++i)
    quad[i].position = corners[i];
  if (backgroundMaterial_->texture) {
    const r3d::BackgroundUv uv = r3d::BackgroundQuadUv(
        backgroundPictureWidth_, backgroundPictureHeight_, backgroundMaterial_->texture->width,
        backgroundMaterial_->texture->height, viewWidth_, viewHeight_, 0);
    quad[1].u = quad[2].u = uv.u1;
    quad[0].v = quad[1].v = uv.vTop;
    quad[2].v = quad[3].v = uv.vBottom;
  } else {
    for (std::size_t i = 0; i < 4; ++i) {
      // A vertical gradient, lighter at the top.
      const float grey = i < 2 ? 0.34f : 0.16f;
      quad[i].colour = {grey, grey, grey + 0.04f, 1};
    }
  }
  // A light fade of the figure scripts dims the background with the scene.
  for (r3d::QuadVertex& corner : quad)
    for (std::size_t c = 0; c < 3; ++c)
      corner.colour[c] *= lights_.colour;
  device.DrawQuad(*backgroundMaterial_, quad, true);
}

}  // namespace qv
