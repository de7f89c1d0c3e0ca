#include "gui/movie/movie_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QElapsedTimer>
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
#include "app/shell_utils.h"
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
    frame_ = frame.toImage();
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
