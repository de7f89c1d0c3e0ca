// The pictures of a flat board-set pack (data/DAT/B<d>_<name>.dat) for the
// tools that draw with our sets: its twelve figures, its square colours or
// wood and its frame colour, and a board drawn from them.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "board/scene_file.h"

namespace qv::tools {

struct SetPictures {
  // Scene order: pawn, rook, knight, bishop, queen, king; black before white.
  std::array<QImage, 12> figures;
  QColor light, dark, frame;
  QImage lightWood, darkWood;  // null for plain squares
  bool ok = false;
};

inline QColor MaterialColour(std::uint32_t rgba) {
  return QColor(static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xFF),
                static_cast<int>((rgba >> 8) & 0xFF), static_cast<int>(rgba & 0xFF));
}

inline QImage MaterialImage(const SceneMaterial& material) {
  QImage image;
  if (!material.image.empty())
    image.loadFromData(reinterpret_cast<const uchar*>(material.image.data()),
                       static_cast<int>(material.image.size()));
  return image;
}

inline SetPictures LoadSetPictures(const std::string& packPath) {
  SetPictures set;
  std::ifstream in(packPath, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SceneFile scene;
  if (!ReadSceneFile(bytes, scene)) return set;
  for (int i = 0; i < 12; ++i) {
    const SceneObject* figure = scene.Find(kSceneObjectNames[i]);
    if (figure == nullptr || figure->materials.empty()) return set;
    set.figures[static_cast<std::size_t>(i)] = MaterialImage(figure->materials[0]);
  }
  const SceneObject* field = scene.Find("Field");
  const SceneObject* frame = scene.Find("Frame");
  if (field == nullptr || field->materials.size() < 2 || frame == nullptr ||
      frame->materials.empty())
    return set;
  set.light = MaterialColour(field->materials[0].colour);
  set.dark = MaterialColour(field->materials[1].colour);
  set.lightWood = MaterialImage(field->materials[0]);
  set.darkWood = MaterialImage(field->materials[1]);
  set.frame = MaterialColour(frame->materials[0].colour);
  set.ok = true;
  return set;
}

// The figure of a FEN letter ("K", "q", ...); null for anything else.
inline const QImage& FigureOf(const SetPictures& set, char letter) {
  static const QImage none;
  static constexpr std::string_view kinds = "prnbqk";
  const bool white = letter >= 'A' && letter <= 'Z';
  const std::size_t kind = kinds.find(static_cast<char>(white ? letter - 'A' + 'a' : letter));
  if (kind == std::string_view::npos) return none;
  return set.figures[kind * 2 + (white ? 1 : 0)];
}

// The square's rectangle on a board drawn into area (White at the bottom).
inline QRectF SquareRect(const QRectF& area, int file, int rank) {
  const double side = area.width() / 8.0;
  return QRectF(area.left() + file * side, area.top() + (7 - rank) * side, side, side);
}

// The board with its frame around area and the pieces of a FEN placement.
inline void DrawBoard(QPainter& p, const QRectF& area, const SetPictures& set,
                      std::string_view placement, double frameWidth) {
  p.fillRect(area.adjusted(-frameWidth, -frameWidth, frameWidth, frameWidth), set.frame);
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file) {
      const bool light = (file + rank) % 2 == 1;
      const QRectF square = SquareRect(area, file, rank);
      const QImage& wood = light ? set.lightWood : set.darkWood;
      if (!wood.isNull())
        p.drawImage(square, wood);
      else
        p.fillRect(square, light ? set.light : set.dark);
    }
  int file = 0, rank = 7;
  for (char c : placement) {
    if (c == '/') {
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
    } else if (c == ' ') {
      break;
    } else {
      if (file < 8 && rank >= 0) p.drawImage(SquareRect(area, file, rank), FigureOf(set, c));
      ++file;
    }
  }
}

}  // namespace qv::tools
