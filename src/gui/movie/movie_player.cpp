#include "gui/movie/movie_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "gui/data/data_slots.h"
#include "gui/movie/movie_options.h"
#include "gui/sound/sound_layer.h"
#include "platform/app_messages.h"
#include "platform/native_path.h"
#include "platform/qt/app_event.h"

namespace qv {
namespace {

// A file that never reaches its first frame counts as one that does not play.
constexpr int kLoadTimeoutMs = 8000;

std::uint8_t Clamp(int value) {
  return static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// One pixel of studio-range BT.601 YUV in RGB32.
QRgb YuvPixel(int y, int u, int v) {
  const int c = 298 * (y - 16);
  const int d = u - 128;
  const int e = v - 128;
  return qRgb(Clamp((c + 409 * e + 128) >> 8), Clamp((c - 100 * d - 208 * e + 128) >> 8),
              Clamp((c + 516 * d + 128) >> 8));
}

// Black, no cursor, over everything; ends on a key or a mouse button.
class MovieWindow : public QWidget {
 public:
  MovieWindow(const MovieOptions& options, std::function<void()> ended)
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
        options_(options),
        ended_(std::move(ended)) {
    setObjectName(kMovieWindowName);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::BlankCursor);
    setFocusPolicy(Qt::StrongFocus);
  }

  void ShowFrame(const QVideoFrame& frame) {
    if (!frame.isValid()) return;
    QImage image = VideoFrameImage(frame);
    if (image.isNull()) return;
    frame_ = std::move(image);
    ++frames_;
    update();
  }
  int Frames() const { return frames_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (frame_.isNull()) return;
    // Low quality scales fast; the others smoothly, keeping the picture's
    // shape, centred.
    const QSize size = frame_.size().scaled(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, options_.s != 1);
    painter.drawImage(target, frame_);
  }
  void keyPressEvent(QKeyEvent*) override { ended_(); }
  void mousePressEvent(QMouseEvent*) override { ended_(); }

 private:
  MovieOptions options_;
  std::function<void()> ended_;
  QImage frame_;
  int frames_ = 0;
};

QRect ParentScreenRect() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry() : QRect(0, 0, 640, 480);
}

}  // namespace

QImage VideoFrameImage(const QVideoFrame& source) {
  QVideoFrame frame(source);
  const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
  const bool planar =
      format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12;
  const bool semiPlanar =
      format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21;
  const QImage::Format direct = QVideoFrameFormat::imageFormatFromPixelFormat(format);
  // Anything else goes through Qt's own conversion.
  if (!planar && !semiPlanar && direct == QImage::Format_Invalid) return frame.toImage();
  if (!frame.map(QVideoFrame::ReadOnly)) return {};
  const int width = frame.width();
  const int height = frame.height();
  // Whether the plane holds rows of that many bytes: frames whose planes are
  // smaller than their format needs are dropped, never read past.
  auto holds = [&frame](int plane, int rows, int rowBytes) {
    const int line = frame.bytesPerLine(plane);
    return frame.bits(plane) != nullptr && line >= rowBytes &&
           static_cast<qint64>(frame.mappedBytes(plane)) >=
               static_cast<qint64>(line) * (rows - 1) + rowBytes;
  };
  QImage image;
  if (width <= 0 || height <= 0) {
    // nothing to show
  } else if (direct != QImage::Format_Invalid) {
    const int pixelBytes = QImage::toPixelFormat(direct).bitsPerPixel() / 8;
    if (frame.planeCount() >= 1 && holds(0, height, width * pixelBytes))
      image = QImage(frame.bits(0), width, height, frame.bytesPerLine(0), direct)
                  .convertToFormat(QImage::Format_RGB32);
  } else if (frame.planeCount() >= (planar ? 3 : 2) && holds(0, height, width) &&
             holds(1, (height + 1) / 2, planar ? (width + 1) / 2 : 2 * ((width + 1) / 2)) &&
             (!planar || holds(2, (height + 1) / 2, (width + 1) / 2))) {
    image = QImage(width, height, QImage::Format_RGB32);
    const uchar* luma = frame.bits(0);
    const int lumaLine = frame.bytesPerLine(0);
    const uchar* first = frame.bits(1);
    const int firstLine = frame.bytesPerLine(1);
    const uchar* second = planar ? frame.bits(2) : nullptr;
    const int secondLine = planar ? frame.bytesPerLine(2) : 0;
    const bool swapped =
        format == QVideoFrameFormat::Format_YV12 || format == QVideoFrameFormat::Format_NV21;
    for (int y = 0; y < height; ++y) {
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
      const uchar* lumaRow = luma + y * lumaLine;
      const uchar* firstRow = first + (y / 2) * firstLine;
      const uchar* secondRow = planar ? second + (y / 2) * secondLine : nullptr;
      for (int x = 0; x < width; ++x) {
        int a, b;
        if (planar) {
          a = firstRow[x / 2];
          b = secondRow[x / 2];
        } else {
          a = firstRow[(x / 2) * 2];
          b = firstRow[(x / 2) * 2 + 1];
        }
        out[x] = swapped ? YuvPixel(lumaRow[x], b, a) : YuvPixel(lumaRow[x], a, b);
      }
    }
  }
  frame.unmap();
  return image;
}

bool ControlKeyHeld() {
  return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

int MovieQuality() {
  const std::uint32_t score = CpuBenchmarkScore();
  if (ControlKeyHeld())
    QMessageBox::information(nullptr, QStringLiteral("Movie Playback Speed"),
                             QStringLiteral("CPU Benchmark: %1").arg(score));
  QScreen* screen = QGuiApplication::primaryScreen();
  return MovieQualityFor(score, screen != nullptr ? screen->depth() : 0);
}

int PlayMovie(const std::string& optionText) {
  const MovieOptions options = ParseMovieOptions(optionText);
  if (options.file.empty() || !FileExists(options.file)) return 0;

  QMediaPlayer player;
  if (!player.isAvailable()) return 0;
  QVideoSink sink;
  player.setVideoSink(&sink);
  // Without an output device the player is given no audio output at all:
  // playing a file with sound to one that has no device crashes some Qt
  // versions.
  std::unique_ptr<QAudioOutput> audio;
  if (!QMediaDevices::audioOutputs().isEmpty()) {
    audio = std::make_unique<QAudioOutput>();
    player.setAudioOutput(audio.get());
  }

  QEventLoop loop;
  bool ended = false;
  bool failed = false;
  auto end = [&] {
    ended = true;
    loop.quit();
  };
  MovieWindow window(options, end);
  QObject::connect(&sink, &QVideoSink::videoFrameChanged, &window,
                   [&window](const QVideoFrame& frame) { window.ShowFrame(frame); });
  QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop,
                   [&](QMediaPlayer::MediaStatus status) {
                     if (status == QMediaPlayer::InvalidMedia) failed = true;
                     if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                       end();
                   });
  QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop,
                   [&](QMediaPlayer::Error error, const QString&) {
                     if (error == QMediaPlayer::NoError) return;
                     failed = true;
                     end();
                   });
  QTimer loadTimeout;
  loadTimeout.setSingleShot(true);
  QObject::connect(&loadTimeout, &QTimer::timeout, &loop, [&] {
    if (window.Frames() == 0) {
      failed = true;
      end();
    }
  });

  window.setGeometry(ParentScreenRect());
  player.setSource(QUrl::fromLocalFile(QString::fromStdString(options.file)));
  if (options.p > 0) player.setPosition(options.p);
  if (!ended) {
    window.showFullScreen();
    window.raise();
    window.activateWindow();
    window.setFocus();
    player.play();
    loadTimeout.start(kLoadTimeoutMs);
    if (!ended) loop.exec();
  }
  player.stop();
  window.hide();
  // A file that broke off after some frames still played.
  return failed && window.Frames() == 0 ? 0 : 1;
}

int PlayMovieFile(const std::string& optionText) {
  ReleaseSoundDriver();
  const int played = PlayMovie(optionText);
  if (played == 0) ReacquireSoundDriver();
  return played;
}

namespace {

int StartWith(QWidget* owner, const std::string& path, const std::string& options) {
  if (ControlKeyHeld() || !FileExists(path)) return 0;
  PlayMovieFile(options);
  PostAppMessage(owner, WM_QV_RESUMESOUND);
  return 1;
}

}  // namespace

int StartMovie(QWidget* owner, const std::string& path, int level) {
  return StartWith(owner, path, FullScreenMovieOptions(path, level));
}

int StartSlotMovie(QWidget* owner, const std::string& path, int level) {
  return StartWith(owner, path, SlotMovieOptions(path, level));
}

void PlayIntroMovie(QWidget* owner, int /*value*/) {
  int level = MovieQuality();
  if (level == 0) return;
  const QRect desktop = ParentScreenRect();
  level = IntroLevelForDesktop(level, desktop.width(), desktop.height());
  StartMovie(owner, JoinPath(ProgramFolder(), kIntroMovieFile), level);
}

void PlayKidsRoomMovie(QWidget* owner, int /*value*/) {
  const int level = MovieQuality();
  if (level == 0) return;
  if (std::optional<std::string> path = LocateSlotFile(11)) StartSlotMovie(owner, *path, level);
}

}  // namespace qv
