// A decoded movie frame as the movie window converts it for drawing: the
// YUV layouts and the RGB ones Qt's decoder hands over, of any size, with
// any bytes. The frame is made in memory in the layout the input picks
// (byte 0), of the width and height of bytes 1 and 2 (1 to 64 pixels wide,
// 2 to 64 high: odd sizes are where the chroma rows and columns round), its
// planes filled with the rest of the input over and over. The picture is the
// frame's size or nothing. Layouts Qt converts itself are left to Qt.
#include <QGuiApplication>
#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>

#include "fuzz_entry.h"
#include "gui/movie/movie_player.h"
#include "gui_fuzz_support.h"

namespace {

constexpr QVideoFrameFormat::PixelFormat kFormats[] = {
    QVideoFrameFormat::Format_YUV420P,  QVideoFrameFormat::Format_YV12,
    QVideoFrameFormat::Format_NV12,     QVideoFrameFormat::Format_NV21,
    QVideoFrameFormat::Format_ARGB8888, QVideoFrameFormat::Format_XRGB8888,
    QVideoFrameFormat::Format_BGRA8888, QVideoFrameFormat::Format_BGRX8888,
    QVideoFrameFormat::Format_RGBA8888, QVideoFrameFormat::Format_RGBX8888,
    QVideoFrameFormat::Format_Y8,
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureGuiApplication();
  if (size < 3) return 0;
  const QVideoFrameFormat::PixelFormat format = kFormats[data[0] % std::size(kFormats)];
  // At least two rows: Qt's own map of a planar frame it allocated itself
  // divides by the chroma rows (a decoder's frames are mapped otherwise).
  const QSize frameSize(1 + data[1] % 64, 2 + data[2] % 63);
  QVideoFrame frame(QVideoFrameFormat(frameSize, format));
  FuzzCheck(frame.map(QVideoFrame::WriteOnly));
  const std::uint8_t* fill = data + 3;
  const std::size_t fillSize = size - 3;
  for (int plane = 0; plane < frame.planeCount(); ++plane) {
    uchar* bits = frame.bits(plane);
    for (int i = 0; i < frame.mappedBytes(plane); ++i)
      bits[i] = fillSize > 0 ? fill[static_cast<std::size_t>(i) % fillSize] : 0;
  }
  frame.unmap();
  const QImage image = qv::VideoFrameImage(frame);
  if (!image.isNull()) FuzzCheck(image.size() == frameSize);
  return 0;
}
