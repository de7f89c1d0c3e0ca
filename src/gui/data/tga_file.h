// Targa pictures (".tga") as the board's square marks use them: true-colour
// pictures of 24 or 32 bits, stored plain (image type 2) or run-length coded
// (type 10), either row order. The header, the image id and every run are
// checked against the bytes given: a damaged or truncated file is refused and
// never read past its end. The writer stores 32-bit pictures plain, top row
// first.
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
