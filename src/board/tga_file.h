// Targa pictures (".tga") as QImages, for the flat board's square marks and
// the tools that draw them with QPainter. The bytes are read and written by
// the headless reader of tga_image.h; this only adds the QImage on top and
// refuses pictures larger than the marks ever are.
#pragma once

#include <QImage>
#include <string>
#include <string_view>

namespace qv {

// Pictures larger than this on a side are refused as damaged.
inline constexpr int kMaxTgaSide = 4096;

// The picture (Format_ARGB32), or a null image for a file that is not a
// true-colour targa or is damaged.
QImage ReadTgaBytes(std::string_view bytes);
QImage ReadTgaFile(const std::string& path);

// The bytes of a plain 32-bit targa of the picture (converted to ARGB32).
std::string TgaBytes(const QImage& image);
bool WriteTgaFile(const std::string& path, const QImage& image);

}  // namespace qv
