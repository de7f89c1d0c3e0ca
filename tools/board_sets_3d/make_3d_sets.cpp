// make_3d_sets <data folder> [font file]
// Writes the modelled board sets <data>/DAT/A0_<name>.dat with their previews
// <data>/DAT/BMP/<name>.bmp, their sections of <data>/DAT/EFF/Eff.ini and
// <data>/DAT/SND/Snd.ini, and the 57 arrow pictures of <data>/DAT/ARW. The
// coordinate letters and the result banners are drawn from the font file
// (DejaVu Sans Bold unless another is given).
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "board/scene_file.h"
#include "render3d/tga_image.h"
#include "set_meshes.h"
#include "set_textures.h"

namespace {

namespace fs = std::filesystem;
using qv::SceneFile;
using qv::SceneMaterial;
using qv::SceneObject;
using qv::TgaImage;
using namespace qv::sets3d;

struct SetLook {
  const char* fileName;
  const char* display;
  Surface light, dark, frame, whiteFigure, blackFigure;
  std::uint32_t letters;  // the letters' colour
  float backgroundVolume;
  bool mirrors;  // polished: the figures show in the squares
};

const SetLook kSets[] = {
    {"A0_Oakwood.dat",
     "Oakwood",
     {Surface::kWood, 0xE2C28EFF, 0xB88A52FF, 11, 1.3f},
     {Surface::kWood, 0x7A4A26FF, 0x4A2A14FF, 12, 1.1f},
     {Surface::kWood, 0x5A341AFF, 0x2E180AFF, 13, 0.9f},
     {Surface::kWood, 0xF0DDB4FF, 0xC9A56FFF, 14, 0.8f},
     {Surface::kWood, 0x3A2416FF, 0x1A0E06FF, 15, 0.8f},
     0xF2E2C0FF,
     0.8f,
     false},
    {"A0_Marble.dat",
     "Marble",
     {Surface::kMarble, 0xEEEEEAFF, 0x9A9A9EFF, 21, 1.2f},
     {Surface::kMarble, 0x3C5A4CFF, 0x0E1E16FF, 22, 1.4f},
     {Surface::kMarble, 0x4A4A50FF, 0x1A1A1EFF, 23, 2.0f},
     {Surface::kMarble, 0xF4F2ECFF, 0xB0AEA8FF, 24, 1.0f},
     {Surface::kMarble, 0x2A2A30FF, 0x70707AFF, 25, 1.0f},
     0xE0E0E0FF,
     0.7f,
     true},
    // Metal figures (piece effect 2): they mirror the board around them.
    {"A2_Chrome.dat",
     "Chrome",
     {Surface::kMarble, 0xD8DCE0FF, 0xA8ACB4FF, 31, 1.0f},
     {Surface::kMarble, 0x4A5058FF, 0x2A2E34FF, 32, 1.2f},
     {Surface::kMarble, 0x30343AFF, 0x181A1EFF, 33, 1.6f},
     {Surface::kMarble, 0xE8ECF0FF, 0xC0C4CCFF, 34, 0.6f},
     {Surface::kMarble, 0x3A3E46FF, 0x5A606AFF, 35, 0.6f},
     0xF0F0F0FF,
     0.7f,
     false},
    // Glass figures (piece effect 3): the board seen through them, tinted
    // at the edges by DAT/ENV/Crystal's ramps.
    {"A3_Crystal.dat",
     "Crystal",
     {Surface::kMarble, 0xE4ECF2FF, 0xB4C4D0FF, 36, 1.0f},
     {Surface::kMarble, 0x34424EFF, 0x1A242CFF, 37, 1.2f},
     {Surface::kMarble, 0x28323AFF, 0x12181EFF, 38, 1.6f},
     {Surface::kMarble, 0xF4F8FCFF, 0xD8E4ECFF, 39, 0.4f},
     {Surface::kMarble, 0x3A4450FF, 0x58646EFF, 40, 0.4f},
     0xF0F4F8FF,
     0.7f,
     false},
    // Cel figures (piece effect 4): drawn in bands by DAT/ENV/Cartoon/shd.tga.
    {"A4_Cartoon.dat",
     "Cartoon",
     {Surface::kWood, 0xF6E7B0FF, 0xE8D490FF, 41, 0.6f},
     {Surface::kWood, 0x5C9A5AFF, 0x467E44FF, 42, 0.6f},
     {Surface::kWood, 0x8A4E2AFF, 0x6A3A1AFF, 43, 0.6f},
     {Surface::kWood, 0xFFF4DCFF, 0xF0E0C0FF, 44, 0.3f},
     {Surface::kWood, 0xD04030FF, 0xB03020FF, 45, 0.3f},
     0x202020FF,
     0.8f,
     false},
};

// The cel ramp: across, three bands from shade to full light; down, how
// squarely the point faces the eye, its last rows the dark outline.
TgaImage CelRamp() {
  TgaImage ramp = qv::MakeTgaImage(64, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) {
      const float v = (static_cast<float>(y) + 0.5f) / 16;
      const std::uint32_t grey = v > 0.8f ? 0x18 : x < 24 ? 0x70 : x < 48 ? 0xB8 : 0xFF;
      ramp.SetPixel(x, y, grey << 24 | grey << 16 | grey << 8 | 0xFF);
    }
  return ramp;
}

// The glass ramps, across by the cosine between the view ray and the
// surface (0 grazing, 1 facing): how much is mirrored there (Schlick's
// approximation for glass in air, raised so that the edges read). The
// Fresnel ramp says it in grey; the colour ramp tints the glass (smoke for
// black, a faint blue for white) and says it in its alpha.
float GlassMirrored(float cosine) {
  constexpr float kFacing = 0.0426f;  // ((1.52 - 1) / (1.52 + 1))^2
  const float f = kFacing + (1 - kFacing) * std::pow(1 - cosine, 5.0f);
  return std::min(1.0f, 0.15f + 1.2f * f);
}
TgaImage GlassRamp(bool colour, bool black) {
  TgaImage ramp = qv::MakeTgaImage(64, 4);
  for (int x = 0; x < 64; ++x) {
    const float c = (static_cast<float>(x) + 0.5f) / 64;
    const auto byte = [](float v) {
      return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    const std::uint32_t mirrored = byte(GlassMirrored(c));
    std::uint32_t pixel = mirrored << 24 | mirrored << 16 | mirrored << 8 | 0xFF;
    if (colour) {
      // The tint deepens where the ray runs longer through the glass.
      const float depth = 1 - c;
      const float r = black ? 0.55f - 0.2f * depth : 0.96f - 0.06f * depth;
      const float g = black ? 0.58f - 0.2f * depth : 0.98f - 0.04f * depth;
      const float b = black ? 0.64f - 0.2f * depth : 1.0f;
      pixel = byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | mirrored;
    }
    for (int y = 0; y < 4; ++y)
      ramp.SetPixel(x, y, pixel);
  }
  return ramp;
}

QImage ToQImage(const TgaImage& picture) {
  QImage image(reinterpret_cast<const uchar*>(picture.rgba.data()), picture.width, picture.height,
               picture.width * 4, QImage::Format_RGBA8888);
  return image.copy();
}

std::string Png(const TgaImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  ToQImage(picture).save(&buffer, "PNG", 9);
  return bytes.toStdString();
}

bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The pictures the preview samples, by object and material.
using PictureBook = std::map<std::pair<std::string, std::uint32_t>, TgaImage>;

SceneMaterial Material(SceneObject& object, PictureBook& book, const TgaImage& picture,
                       std::uint32_t colour = 0xFFFFFFFF) {
  book[{object.name, static_cast<std::uint32_t>(object.materials.size())}] = picture;
  return SceneMaterial{colour, Png(picture), 0};
}

SceneObject Named(const std::string& name) {
  SceneObject object;
  object.name = name;
  return object;
}

// A square tile: its top from (x0, z0) to (x0 + side, z0 + side) at y = 0,
// the picture's top row towards +z, `thickness` deep.
Mesh Tile(float x0, float z0, float side, float thickness, Vec2 uv0, float uvSide) {
  Mesh mesh;
  const float x1 = x0 + side, z1 = z0 + side, y0 = -thickness;
  const Vec2 a{uv0[0], uv0[1] + uvSide}, b{uv0[0] + uvSide, uv0[1] + uvSide};
  const Vec2 c{uv0[0] + uvSide, uv0[1]}, d{uv0[0], uv0[1]};
  mesh.AddQuad({x0, 0, z0}, {x1, 0, z0}, {x1, 0, z1}, {x0, 0, z1}, {0, 1, 0}, {a, b, c, d});
  if (thickness <= 0) return mesh;
  mesh.AddQuad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
  mesh.AddQuad({x0, y0, z0}, {x1, y0, z0}, {x1, 0, z0}, {x0, 0, z0}, {0, 0, -1});
  mesh.AddQuad({x0, y0, z1}, {x1, y0, z1}, {x1, 0, z1}, {x0, 0, z1}, {0, 0, 1});
  mesh.AddQuad({x0, y0, z0}, {x0, y0, z1}, {x0, 0, z1}, {x0, 0, z0}, {-1, 0, 0});
  mesh.AddQuad({x1, y0, z0}, {x1, y0, z1}, {x1, 0, z1}, {x1, 0, z0}, {1, 0, 0});
  return mesh;
}

// The frame round the squares: four mitred slats, their outer and inner
// walls and the bottom under the whole board.
Mesh FrameMesh() {
  Mesh mesh;
  const float in = kBoardHalf, out = kBoardHalf + kFrameWidth, top = kFrameTop;
  const float bottom = kBoardBottom;
  for (int side = 0; side < 4; ++side) {
    Mesh slat;
    // The slat along -z, then turned into place.
    const float length = 2 * out;
    slat.AddQuad({-out, top, -out}, {out, top, -out}, {in, top, -in}, {-in, top, -in}, {0, 1, 0},
                 {{{0, 0}, {length / 8, 0}, {(length - 4) / 8, 0.25f}, {0.5f, 0.25f}}});
    slat.AddQuad({-out, bottom, -out}, {out, bottom, -out}, {out, top, -out}, {-out, top, -out},
                 {0, 0, -1}, {{{0, 0.3f}, {length / 8, 0.3f}, {length / 8, 0.5f}, {0, 0.5f}}});
    slat.AddQuad({-in, 0, -in}, {in, 0, -in}, {in, top, -in}, {-in, top, -in}, {0, 0, 1},
                 {{{0, 0.6f}, {1, 0.6f}, {1, 0.62f}, {0, 0.62f}}});
    slat.TurnY(static_cast<float>(side) * 3.14159265f / 2);
    mesh.Append(slat);
  }
  mesh.AddQuad({-out, bottom, -out}, {out, bottom, -out}, {out, bottom, out}, {-out, bottom, out},
               {0, -1, 0});
  return mesh;
}

TgaImage ToTga(const QImage& image) {
  TgaImage picture = qv::MakeTgaImage(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      picture.SetPixel(x, y,
                       (static_cast<std::uint32_t>(qRed(p)) << 24) |
                           (static_cast<std::uint32_t>(qGreen(p)) << 16) |
                           (static_cast<std::uint32_t>(qBlue(p)) << 8) |
                           static_cast<std::uint32_t>(qAlpha(p)));
    }
  return picture;
}

// The result banners of "Cursors" (White won, Black won, drawn), shown at
// their own size at the top of the view when a game ends: the program's own
// words on a dark plate with a gold rim, the winner's side in a disc before
// them.
constexpr int kBannerWidth = 384;
constexpr int kBannerHeight = 80;

TgaImage BannerPicture(const QRawFont& font, int result) {
  static const char* const kWords[3] = {"White wins!", "Black wins!", "Game is Drawn"};
  QImage banner(kBannerWidth, kBannerHeight, QImage::Format_RGBA8888);
  banner.fill(Qt::transparent);
  QPainter painter(&banner);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF plate(3, 3, kBannerWidth - 6, kBannerHeight - 6);
  QLinearGradient shade(plate.topLeft(), plate.bottomLeft());
  shade.setColorAt(0, QColor(44, 40, 52, 230));
  shade.setColorAt(1, QColor(16, 14, 22, 230));
  painter.setPen(QPen(QColor(214, 176, 92), 3));
  painter.setBrush(shade);
  painter.drawRoundedRect(plate, 16, 16);
  // The side's disc: white, black, or half of each for a draw.
  const QRectF disc(22, (kBannerHeight - 40) / 2.0, 40, 40);
  painter.setPen(QPen(QColor(214, 176, 92), 2));
  painter.setBrush(result == 1 ? QColor(20, 20, 24) : QColor(246, 242, 230));
  painter.drawEllipse(disc);
  if (result == 2) {
    painter.setBrush(QColor(20, 20, 24));
    painter.drawPie(disc, 90 * 16, 180 * 16);
  }
  // The words, centred in the room right of the disc.
  const QString text = kWords[result];
  const QList<quint32> glyphs = font.glyphIndexesForString(text);
  const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
  double width = 0;
  for (const QPointF& a : advances)
    width += a.x();
  const double left = disc.right() + (kBannerWidth - disc.right() - 12 - width) / 2;
  const double baseline = (kBannerHeight + font.ascent() - font.descent()) / 2 - 1;
  QPainterPath path;
  double pen = left;
  for (int i = 0; i < glyphs.size(); ++i) {
    path.addPath(font.pathForGlyph(glyphs[i]).translated(pen, baseline));
    pen += advances[i].x();
  }
  painter.fillPath(path, QColor(246, 236, 204));
  painter.end();
  return ToTga(banner);
}

// "abcdefgh12345678" in white on transparency, one 32 x 32 cell each.
TgaImage LetterAtlas(const QRawFont& font) {
  QImage atlas(16 * kLetterCell, kLetterCell, QImage::Format_RGBA8888);
  atlas.fill(Qt::transparent);
  QPainter painter(&atlas);
  painter.setRenderHint(QPainter::Antialiasing);
  const QString text = "abcdefgh12345678";
  for (int i = 0; i < 16; ++i) {
    const QList<quint32> glyphs = font.glyphIndexesForString(text.mid(i, 1));
    if (glyphs.isEmpty()) continue;
    QPainterPath path = font.pathForGlyph(glyphs.first());
    const QRectF box = path.boundingRect();
    const double scale = kLetterCell * 0.62 / std::max(box.height(), box.width() * 0.9);
    QTransform t;
    t.translate(i * kLetterCell + kLetterCell / 2.0, kLetterCell / 2.0);
    t.scale(scale, scale);
    t.translate(-box.center().x(), -box.center().y());
    painter.fillPath(t.map(path), Qt::white);
  }
  painter.end();
  return ToTga(atlas);
}

// The letters lying on the frame, read from White's side (-z) or Black's.
Mesh LettersMesh(bool black) {
  Mesh mesh;
  const float h = 0.55f, y = kFrameTop + 0.005f, edge = kBoardHalf + kFrameWidth / 2;
  const float cellU = 1.0f / 16;
  // A glyph centred at (x, z), its top towards `up` (+z for White).
  auto glyph = [&](int cell, float x, float z) {
    const float s = black ? -1.0f : 1.0f;
    const float u0 = cellU * static_cast<float>(cell), u1 = u0 + cellU;
    // Corners from the glyph's bottom left, counter-clockwise seen from above.
    mesh.AddQuad({x - s * h, y, z - s * h}, {x + s * h, y, z - s * h}, {x + s * h, y, z + s * h},
                 {x - s * h, y, z + s * h}, {0, 1, 0}, {{{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}}});
  };
  for (int i = 0; i < 8; ++i) {
    const float along = -kBoardHalf + kSquareSide * (static_cast<float>(i) + 0.5f);
    if (!black) {
      glyph(i, along, -edge);      // files on White's edge
      glyph(8 + i, -edge, along);  // ranks on White's left
    } else {
      glyph(i, along, edge);
      glyph(8 + i, edge, along);
    }
  }
  return mesh;
}

std::uint32_t Seeded(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

// ---- The preview: the start position drawn by a small z-buffered rasteriser.

struct Camera {
  Vec3 eye, right, up, forward;
  float focal;
};

Camera LookAt(Vec3 eye, Vec3 target, float fovDegrees) {
  auto norm = [](Vec3 v) {
    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return Vec3{v[0] / l, v[1] / l, v[2] / l};
  };
  const Vec3 f = norm({target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]});
  const Vec3 r = norm({f[2], 0, -f[0]});
  // The sets' world is left-handed: looking along +z with y up, x runs right.
  const Vec3 u{f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2], f[0] * r[1] - f[1] * r[0]};
  return {eye, r, u, f, 1 / std::tan(fovDegrees * 3.14159265f / 360)};
}

class Preview {
 public:
  explicit Preview(int side) : side_(side), colour_(side, side, QImage::Format_RGB888) {
    depth_.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 1e30f);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const int shade = 70 + 60 * y / side;
        colour_.setPixel(x, y, qRgb(shade / 2, shade / 2 + 8, shade));
      }
  }

  void Draw(const SceneObject& object, const PictureBook& book, const Camera& camera,
            const Vec3& offset) {
    const auto& g = object.geometry;
    for (const auto& group : g.groups) {
      const auto found = book.find({object.name, group.material});
      const TgaImage* picture = found == book.end() ? nullptr : &found->second;
      const std::uint32_t tint = object.materials[group.material].colour;
      for (std::size_t t = 0; t + 2 < group.indexes.size(); t += 3)
        Triangle(g, {group.indexes[t], group.indexes[t + 1], group.indexes[t + 2]}, picture, tint,
                 camera, offset);
    }
  }

  QImage Picture() const { return colour_; }

 private:
  struct Projected {
    float x, y, w;  // screen position and view depth
  };

  void Triangle(const qv::SceneGeometry& g, std::array<std::uint32_t, 3> v, const TgaImage* picture,
                std::uint32_t tint, const Camera& c, const Vec3& offset) {
    Projected p[3];
    for (int i = 0; i < 3; ++i) {
      const Vec3& world = g.positions[v[i]];
      const Vec3 d{world[0] + offset[0] - c.eye[0], world[1] + offset[1] - c.eye[1],
                   world[2] + offset[2] - c.eye[2]};
      const float z = d[0] * c.forward[0] + d[1] * c.forward[1] + d[2] * c.forward[2];
      if (z < 0.5f) return;
      const float x = d[0] * c.right[0] + d[1] * c.right[1] + d[2] * c.right[2];
      const float y = d[0] * c.up[0] + d[1] * c.up[1] + d[2] * c.up[2];
      p[i] = {(x * c.focal / z + 1) * 0.5f * static_cast<float>(side_),
              (1 - y * c.focal / z) * 0.5f * static_cast<float>(side_), z};
    }
    const float area =
        (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    if (std::fabs(area) < 1e-6f) return;
    const Vec3 light{-0.35f, 0.85f, -0.4f};
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    const int x1 =
        std::min(side_ - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    const int y1 =
        std::min(side_ - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        float b[3];
        for (int i = 0; i < 3; ++i) {
          const Projected &a = p[(i + 1) % 3], &e = p[(i + 2) % 3];
          b[i] = ((e.x - a.x) * (py - a.y) - (e.y - a.y) * (px - a.x)) / area;
        }
        if (b[0] < 0 || b[1] < 0 || b[2] < 0) continue;
        // Perspective-correct weights.
        float wsum = 0, pw[3];
        for (int i = 0; i < 3; ++i) {
          pw[i] = b[i] / p[i].w;
          wsum += pw[i];
        }
        const float depth = 1 / wsum;
        std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(side_) +
                         static_cast<std::size_t>(x);
        if (depth >= depth_[at]) continue;
        float u = 0, tv = 0;
        Vec3 n{0, 0, 0};
        for (int i = 0; i < 3; ++i) {
          const float k = pw[i] / wsum;
          if (!g.texCoords.empty()) {
            u += g.texCoords[v[i]][0] * k;
            tv += g.texCoords[v[i]][1] * k;
          }
          if (!g.normals.empty())
            for (int j = 0; j < 3; ++j)
              n[j] += g.normals[v[i]][j] * k;
        }
        std::uint32_t texel = 0xFFFFFFFF;
        if (picture != nullptr) {
          auto wrap = [](float f, int size) {
            const int i =
                static_cast<int>(std::floor((f - std::floor(f)) * static_cast<float>(size)));
            return std::clamp(i, 0, size - 1);
          };
          texel = picture->Pixel(wrap(u, picture->width), wrap(tv, picture->height));
        }
        const float alpha =
            static_cast<float>(texel & 0xFF) / 255 * static_cast<float>(tint & 0xFF) / 255;
        if (alpha < 0.4f) continue;
        const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const float lit =
            nl > 0 ? 0.45f + 0.55f * std::max(
                                         0.0f,
                                         (n[0] * light[0] + n[1] * light[1] + n[2] * light[2]) / nl)
                   : 1.0f;
        auto channel = [&](int shift) {
          const float t = static_cast<float>((texel >> shift) & 0xFF) / 255;
          const float k = static_cast<float>((tint >> shift) & 0xFF) / 255;
          return std::clamp(static_cast<int>(t * k * lit * 255), 0, 255);
        };
        depth_[at] = depth;
        colour_.setPixel(x, y, qRgb(channel(24), channel(16), channel(8)));
      }
  }

  int side_;
  QImage colour_;
  std::vector<float> depth_;
};

QImage DrawPreview(const SceneFile& scene, const PictureBook& book) {
  Preview preview(384);
  const Camera camera = LookAt({0, 30, -36}, {0, -2, 0.5f}, 42);
  for (const char* name : {"Field", "Frame", "LettersW"})
    if (const SceneObject* object = scene.Find(name))
      preview.Draw(*object, book, camera, {0, 0, 0});
  // The start position: back ranks rook, knight, bishop, queen, king, bishop,
  // knight, rook; pawns before them.
  const int back[8] = {1, 2, 3, 4, 5, 3, 2, 1};
  for (int file = 0; file < 8; ++file)
    for (int rank : {0, 1, 6, 7}) {
      const int kind = rank == 0 || rank == 7 ? back[file] : 0;
      const bool white = rank < 2;
      const SceneObject& figure =
          scene.objects[static_cast<std::size_t>(kind * 2 + (white ? 1 : 0))];
      const Vec3 at{-kBoardHalf + kSquareSide * (static_cast<float>(file) + 0.5f), 0,
                    -kBoardHalf + kSquareSide * (static_cast<float>(rank) + 0.5f)};
      preview.Draw(figure, book, camera, at);
    }
  return preview.Picture().scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// ---- The set.

SceneFile BuildSet(const SetLook& look, const TgaImage& letters,
                   const std::array<TgaImage, 3>& banners, PictureBook& book) {
  SceneFile scene;
  // The twelve figures, black before white.
  for (int kind = 0; kind < 6; ++kind)
    for (const bool white : {false, true}) {
      SceneObject figure = Named(qv::kSceneObjectNames[kind * 2 + (white ? 1 : 0)]);
      Mesh mesh = FigureMesh(kind);
      if (kind == 2 && !white) mesh.TurnY(3.14159265f);  // Black's knights look towards White
      Surface surface = white ? look.whiteFigure : look.blackFigure;
      surface.seed += static_cast<std::uint32_t>(kind) * 31u;
      figure.materials.push_back(Material(figure, book, SurfacePicture(surface, 64)));
      PutMesh(mesh, 0, figure);
      FitBounds(figure);
      scene.objects.push_back(std::move(figure));
    }

  // The board: each square shows a window of the light or dark picture, and
  // the square objects carry the same window as their own picture.
  constexpr int kBoardPicture = 256;
  constexpr float kWindow = 0.25f;
  const TgaImage light = SurfacePicture(look.light, kBoardPicture);
  const TgaImage dark = SurfacePicture(look.dark, kBoardPicture);
  SceneObject field = Named("Field");
  field.materials.push_back(Material(field, book, light));
  field.materials.push_back(Material(field, book, dark));
  std::vector<SceneObject> squares;
  std::uint32_t random = look.light.seed * 977u;
  for (int index = 0; index < qv::kSceneSquareCount; ++index) {
    const int file = index % 8, rank = index / 8;
    const bool isDark = (file + rank) % 2 == 0;  // a1 is dark
    const Vec2 window{static_cast<float>(Seeded(random) % 1000) / 1000 * (1 - kWindow),
                      static_cast<float>(Seeded(random) % 1000) / 1000 * (1 - kWindow)};
    const float x0 = -kBoardHalf + kSquareSide * static_cast<float>(file);
    const float z0 = -kBoardHalf + kSquareSide * static_cast<float>(rank);
    PutMesh(Tile(x0, z0, kSquareSide, 0, window, kWindow), isDark ? 1 : 0, field);
    SceneObject square = Named(qv::SquareFieldName(index));
    const Surface& surface = isDark ? look.dark : look.light;
    square.materials.push_back(Material(
        square, book, SurfacePicture(surface, kBoardPicture / 4, window[0], window[1], kWindow)));
    PutMesh(Tile(x0, z0, kSquareSide, 0.2f, {0, 0}, 1), 0, square);
    FitBounds(square);
    squares.push_back(std::move(square));
  }
  FitBounds(field);
  scene.objects.push_back(std::move(field));

  SceneObject frame = Named("Frame");
  frame.materials.push_back(Material(frame, book, SurfacePicture(look.frame, 128)));
  PutMesh(FrameMesh(), 0, frame);
  FitBounds(frame);
  scene.objects.push_back(std::move(frame));

  for (const bool black : {false, true}) {
    SceneObject object = Named(black ? "LettersB" : "LettersW");
    object.materials.push_back(Material(object, book, letters, look.letters));
    object.materials.back().flags = qv::kSceneMaterialTwoSided;
    PutMesh(LettersMesh(black), 0, object);
    FitBounds(object);
    scene.objects.push_back(std::move(object));
  }

  SceneObject cursors = Named("Cursors");
  for (int m = 0; m < qv::kCursorMaterialsMin; ++m)
    cursors.materials.push_back(Material(cursors, book, CursorPicture(m)));
  for (const TgaImage& banner : banners)
    cursors.materials.push_back(Material(cursors, book, banner));
  cursors.visible = false;
  scene.objects.push_back(std::move(cursors));

  SceneObject shadow = Named("Shadow");
  for (int m = 0; m < qv::kShadowMaterialsMin; ++m)
    shadow.materials.push_back(Material(shadow, book, ShadowPicture(m)));
  shadow.visible = false;
  scene.objects.push_back(std::move(shadow));

  SceneObject table = Named("ShdField");
  table.materials.push_back(Material(table, book, TableShadowPicture()));
  const float reach = kBoardHalf + kFrameWidth + 2.5f;
  Mesh under;
  under.AddQuad({-reach, kBoardBottom - 0.02f, -reach}, {reach, kBoardBottom - 0.02f, -reach},
                {reach, kBoardBottom - 0.02f, reach}, {-reach, kBoardBottom - 0.02f, reach},
                {0, 1, 0});
  PutMesh(under, 0, table);
  FitBounds(table);
  scene.objects.push_back(std::move(table));

  for (SceneObject& square : squares)
    scene.objects.push_back(std::move(square));

  if (look.mirrors) {
    // The figures show in the squares: the board and the frame are marked to
    // mirror, and the mirror covers the squares at the surface's height.
    for (const char* name : {"Field", "Frame"})
      for (SceneObject& object : scene.objects)
        if (object.name == name) object.materials.front().flags |= qv::kSceneMaterialMirror;
    SceneObject mirror = Named("Mirror");
    mirror.materials.push_back(SceneMaterial{0xFFFFFFFF, "", 0});
    Mesh surface;
    surface.AddQuad({-kBoardHalf, 0, -kBoardHalf}, {kBoardHalf, 0, -kBoardHalf},
                    {kBoardHalf, 0, kBoardHalf}, {-kBoardHalf, 0, kBoardHalf}, {0, 1, 0});
    PutMesh(surface, 0, mirror);
    FitBounds(mirror);
    mirror.visible = false;  // drawn only into the mirror's mask
    scene.objects.push_back(std::move(mirror));
  }
  return scene;
}

// The sets are modelled with squares kSquareSide wide and packed larger by
// this much: the 3D board's camera stands 36.9 to 150 units from the board
// centre as the board size goes from 1100 to 5000, and a board whose frame
// spans about 52 units, seen from the rooms' usual angle, shows about as wide
// as the flat board of the same size.
constexpr float kPackScale = 1.75f;

SceneFile Scaled(SceneFile scene, float k) {
  const auto scale = [k](std::array<float, 3>& p) {
    for (float& c : p)
      c *= k;
  };
  for (SceneObject& o : scene.objects) {
    scale(o.position);
    scale(o.boundsMin);
    scale(o.boundsMax);
    for (auto& p : o.geometry.positions)
      scale(p);
  }
  return scene;
}

// One section per set, named by its display name.
std::string IniSections(const std::function<std::string(const SetLook&)>& body) {
  std::string text;
  for (const SetLook& look : kSets)
    text += std::string("[") + look.display + "]\r\n" + body(look) + "\r\n";
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_3d_sets <data folder> [font file]\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const fs::path data = argv[1];
  const QString fontFile = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                    : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  const QRawFont font(fontFile, 64);
  if (!font.isValid()) {
    std::fprintf(stderr, "cannot read the font %s\n", qPrintable(fontFile));
    return 1;
  }
  const fs::path dat = data / "DAT";
  for (const char* folder : {"BMP", "ARW", "EFF", "SND"})
    fs::create_directories(dat / folder);

  const TgaImage letters = LetterAtlas(font);
  const QRawFont bannerFont(fontFile, 34);
  const std::array<TgaImage, 3> banners{BannerPicture(bannerFont, 0), BannerPicture(bannerFont, 1),
                                        BannerPicture(bannerFont, 2)};
  for (const SetLook& look : kSets) {
    PictureBook book;
    const SceneFile scene = BuildSet(look, letters, banners, book);
    const std::string missing = qv::MissingSceneParts(scene, false);
    const std::string bytes = qv::WriteSceneFile(Scaled(scene, kPackScale));
    if (!missing.empty() || bytes.empty()) {
      std::fprintf(stderr, "the set %s does not hold together: %s\n", look.display,
                   missing.empty() ? "limits broken" : missing.c_str());
      return 1;
    }
    if (!WriteFile(dat / look.fileName, bytes)) return 1;
    if (std::string(look.fileName).starts_with("A4_")) {
      fs::create_directories(dat / "ENV" / look.display);
      if (!WriteFile(dat / "ENV" / look.display / "shd.tga", qv::WriteTga(CelRamp(), true)))
        return 1;
    }
    if (std::string(look.fileName).starts_with("A3_")) {
      const fs::path env = dat / "ENV" / look.display;
      fs::create_directories(env);
      for (const bool black : {true, false}) {
        const std::string side = black ? "B.tga" : "W.tga";
        if (!WriteFile(env / ("Frn" + side), qv::WriteTga(GlassRamp(false, black), true)) ||
            !WriteFile(env / ("Clr" + side), qv::WriteTga(GlassRamp(true, black), true)))
          return 1;
      }
    }
    const QImage preview = DrawPreview(scene, book).convertToFormat(QImage::Format_RGB888);
    if (!preview.save(
            QString::fromStdString((dat / "BMP" / (std::string(look.display) + ".bmp")).string()),
            "BMP"))
      return 1;
  }

  for (int style = 0; style < kArrowStyles; ++style)
    for (int part = 0; part < 3; ++part) {
      static const char* const kSuffix[3] = {"_H.tga", "_B.tga", "_T.tga"};
      const fs::path path = dat / "ARW" / (std::string(ArrowStyleName(style)) + kSuffix[part]);
      if (!WriteFile(path, qv::WriteTga(ArrowPicture(style, part), true))) return 1;
    }

  const std::string effects = IniSections([](const SetLook& look) {
    // The metal set shows its reflections strongly, the others keep the
    // defaults.
    // The glass set lets more through its white figures than its black ones.
    const bool metal = std::string(look.fileName).starts_with("A2_");
    const bool glass = std::string(look.fileName).starts_with("A3_");
    return std::string(metal ? "DYN_METAL_REFL_B=150\r\nDYN_METAL_REFL_W=170\r\n"
                             : "DYN_METAL_REFL_B=80\r\nDYN_METAL_REFL_W=80\r\n") +
           std::string(glass ? "DYN_GLASS_REFR_B=176\r\nDYN_GLASS_REFR_W=232\r\n"
                               "DYN_GLASS_FRES_B=150\r\nDYN_GLASS_FRES_W=112\r\n"
                             : "DYN_GLASS_REFR_B=208\r\nDYN_GLASS_REFR_W=208\r\n"
                               "DYN_GLASS_FRES_B=128\r\nDYN_GLASS_FRES_W=128\r\n") +
           "GHOST_OPACITY=0.6\r\n";
  });
  const std::string sounds = IniSections([](const SetLook& look) {
    char line[64];
    std::snprintf(line, sizeof line, "BACKG_VOL=%.2f\r\n",
                  static_cast<double>(look.backgroundVolume));
    return std::string(line);
  });
  if (!WriteFile(dat / "EFF" / "Eff.ini", effects) || !WriteFile(dat / "SND" / "Snd.ini", sounds))
    return 1;
  return 0;
}
