// Pictures of one colour for the panel tests: as an image, and as the bytes
// of a picture file.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>

namespace qv {

// The bytes of a 24-bit picture file of one colour (a bitmap unless another
// format is named).
inline std::string BitmapBytes(int width, int height, QColor colour, const char* format = "BMP") {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

// A square image of one colour.
inline QImage Solid(int size, QColor colour) {
  QImage image(size, size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

}  // namespace qv
