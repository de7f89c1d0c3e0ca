// make_intro_movie --ffmpeg <ffmpeg> --sets <DAT folder> --out <file.webm>
// Draws the intro movie frame by frame: the Walnut board on a tide of waves,
// the first moves of an opening played on it, and the program's name rising
// in; then hands the frames to ffmpeg, which encodes them as VP9 without
// sound.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "about_slides/set_pictures.h"

namespace {

using qv::tools::FigureOf;
using qv::tools::SetPictures;
using qv::tools::SquareRect;

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// 25 frames a second over 6.0 seconds give 150 frames, with times running from 0 to 5.96.
constexpr int kFps = 25;
constexpr double kSeconds = 6.0;
const QRectF kBoard(50, 110, 288, 288);

struct Move {
  int from, to;  // 0 = a1 .. 63 = h8
};
constexpr int Sq(char file, int rank) {
  // Squares count along the ranks from a1, so e2 is (2 - 1) * 8 + 4 = 12 and e4 is 28. Frame()
  // takes them apart again with % 8 for the file and / 8 for the rank.
  return (rank - 1) * 8 + (file - 'a');
}
constexpr Move kMoves[] = {{Sq('e', 2), Sq('e', 4)},
                           {Sq('e', 7), Sq('e', 5)},
                           {Sq('g', 1), Sq('f', 3)},
                           {Sq('b', 8), Sq('c', 6)},
                           {Sq('f', 1), Sq('b', 5)}};
// Move i starts at kFirstMove + i * kMoveEvery, so the fifth runs from 3.7 to 4.2 seconds, well
// before the closing fade at 5.4. kMoveTakes must stay below kMoveEvery, because Frame() can show
// only one piece in flight.
constexpr double kFirstMove = 0.5;  // seconds
constexpr double kMoveEvery = 0.8;
constexpr double kMoveTakes = 0.5;

// An ease curve with no slope at either end: 0.25 gives about 0.16, 0.5 gives 0.5. The clamp lets
// callers pass times before the start or after the end, and it makes the result exactly 1.0 once a
// motion is over, which Frame() tests for.
double Smooth(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

// Uses the numbering of Sq(): White's pieces in capitals from index 0, Black's in small letters up
// to 63, and 0 for an empty square.
std::array<char, 64> StartPosition() {
  std::array<char, 64> board{};
  const char* back = "RNBQKBNR";
  for (int f = 0; f < 8; ++f) {
    board[static_cast<std::size_t>(f)] = back[f];
    board[static_cast<std::size_t>(8 + f)] = 'P';
    board[static_cast<std::size_t>(48 + f)] = 'p';
    board[static_cast<std::size_t>(56 + f)] = static_cast<char>(back[f] - 'A' + 'a');
  }
  return board;
}

void Waves(QPainter& p, double t) {
  for (int band = 0; band < 5; ++band) {
    QPainterPath path;
    // Each band lies 14 pixels lower than the one before and is more opaque, with alpha going from
    // 50 to 170. The lowest crest reaches at most 466 + 4 + 6 = 476, still inside the picture.
    const double y0 = 410 + band * 14 + 4 * std::sin(t * 1.3 + band);
    path.moveTo(0, kHeight);
    path.lineTo(0, y0);
    for (int x = 0; x <= kWidth; x += 8)
      path.lineTo(x, y0 + 6 * std::sin(x / 45.0 + t * (1.6 + band * 0.3) + band * 1.7));
    path.lineTo(kWidth, kHeight);
    path.closeSubpath();
    p.fillPath(path, QColor(0x4F, 0xA8, 0xD8, 50 + band * 30));
  }
}

// Builds the picture for time t from nothing but t and the set, so no state passes from one frame
// to the next. The painting order is the layering: sky, waves, board, standing pieces, travelling
// piece, text, fade.
QImage Frame(const SetPictures& set, double t) {
  QImage image(kWidth, kHeight, QImage::Format_RGB888);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(0x0D, 0x3B, 0x5C));
  sky.setColorAt(1, QColor(0x03, 0x12, 0x20));
  // A new QImage holds undefined pixels; this fill covers all of them.
  p.fillRect(image.rect(), sky);
  Waves(p, t);

  // The board rises out of the tide during the first half second.
  const double rise = (1.0 - Smooth(t / 0.5)) * 60;
  const QRectF board = kBoard.translated(0, rise);
  // The board is drawn empty, since the pieces are placed below, where one of them can be left out
  // while it travels.
  qv::tools::DrawBoard(p, board, set, "8/8/8/8/8/8/8/8", 10);
  std::array<char, 64> position = StartPosition();
  int moving = -1;
  QPointF movingAt;
  // Replays the opening from the start for every frame. At t = 1.5 the first move is finished and
  // applied; the second began at 1.3, so it is 0.4 of the way in time and Smooth() puts it at
  // about 0.35 of the distance.
  for (std::size_t i = 0; i < std::size(kMoves); ++i) {
    const double start = kFirstMove + static_cast<double>(i) * kMoveEvery;
    if (t < start) break;
    const Move m = kMoves[i];
    const double done = Smooth((t - start) / kMoveTakes);
    if (done < 1.0) {
      moving = m.from;
      const QPointF a = SquareRect(board, m.from % 8, m.from / 8).topLeft();
      const QPointF b = SquareRect(board, m.to % 8, m.to / 8).topLeft();
      movingAt = a + (b - a) * done;
      // The piece stays on its from square in the position, because the drawing below looks its
      // letter up there.
      break;
    }
    position[static_cast<std::size_t>(m.to)] = position[static_cast<std::size_t>(m.from)];
    position[static_cast<std::size_t>(m.from)] = 0;
  }
  for (int square = 0; square < 64; ++square) {
    const char piece = position[static_cast<std::size_t>(square)];
    // The travelling piece is drawn after this loop, so that it passes over the others.
    if (piece == 0 || square == moving) continue;
    p.drawImage(SquareRect(board, square % 8, square / 8), FigureOf(set, piece));
  }
  if (moving >= 0) {
    // Only the size of this square is used.
    const QRectF square = SquareRect(board, 0, 0);
    // Lifted: a little larger while it travels.
    const QRectF lifted(movingAt - QPointF(3, 3), square.size() + QSizeF(6, 6));
    p.drawImage(lifted, FigureOf(set, position[static_cast<std::size_t>(moving)]));
  }

  // The name rises in beside the board.
  const double name = Smooth((t - 1.2) / 1.4);
  QFont big(QStringLiteral("DejaVu Sans"));
  big.setBold(true);
  big.setPixelSize(50);
  QFont small(QStringLiteral("DejaVu Sans"));
  small.setPixelSize(32);
  p.setOpacity(name);
  p.setPen(Qt::white);
  p.setFont(big);
  // The lower line starts 40 pixels down and this one 30, so the two draw together as they rise.
  p.drawText(QRectF(350, 170 + (1 - name) * 30, 280, 60), Qt::AlignCenter,
             QStringLiteral("Quorvane"));
  p.setPen(QColor(0x9F, 0xD8, 0xF0));
  p.setFont(small);
  p.drawText(QRectF(350, 232 + (1 - name) * 40, 280, 44), Qt::AlignCenter,
             QStringLiteral("Tidewater"));
  // Without this the fade below would take on the text's opacity and vanish while the name is
  // still hidden.
  p.setOpacity(1.0);

  // Fade in from black and out again at the end.
  const double black = std::max(1.0 - Smooth(t / 0.4), Smooth((t - (kSeconds - 0.6)) / 0.6));
  // The last frame, at 5.96 seconds, gets an alpha of 251, which is almost black.
  if (black > 0) p.fillRect(image.rect(), QColor(0, 0, 0, static_cast<int>(black * 255)));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  std::string ffmpeg, sets, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--ffmpeg") ffmpeg = argv[i + 1];
    if (option == "--sets") sets = argv[i + 1];
    if (option == "--out") out = argv[i + 1];
  }
  if (ffmpeg.empty() || sets.empty() || out.empty()) {
    std::fprintf(stderr,
                 "usage: make_intro_movie --ffmpeg <ffmpeg> --sets <DAT folder> --out <file>\n");
    return 2;
  }
  // Qt reads this when the application object is built, so it must be set first; it lets the tool
  // run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const SetPictures set = qv::tools::LoadSetPictures(sets + "/B0_Walnut.dat");
  if (!set.ok) {
    std::fprintf(stderr, "make_intro_movie: cannot read %s/B0_Walnut.dat\n", sets.c_str());
    return 1;
  }
  QProcess encoder;
  encoder.setProcessChannelMode(QProcess::ForwardedChannels);
  const QString size = QStringLiteral("%1x%2").arg(kWidth).arg(kHeight);
  // ffmpeg applies options to the file that follows them: those before "-i" describe the raw
  // frames on its standard input, those after it the encoded output. Size, rate and rgb24 must
  // agree with what Frame() draws.
  encoder.start(QString::fromStdString(ffmpeg), {"-v",
                                                 "error",
                                                 "-y",
                                                 "-f",
                                                 "rawvideo",
                                                 "-pix_fmt",
                                                 "rgb24",
                                                 "-s",
                                                 size,
                                                 "-r",
                                                 QString::number(kFps),
                                                 "-i",
                                                 "-",
                                                 "-c:v",
                                                 "libvpx-vp9",
                                                 "-b:v",
                                                 "0",
                                                 "-crf",
                                                 "34",
                                                 "-deadline",
                                                 "good",
                                                 "-cpu-used",
                                                 "4",
                                                 "-row-mt",
                                                 "1",
                                                 "-threads",
                                                 "2",
                                                 "-pix_fmt",
                                                 "yuv420p",
                                                 "-an",
                                                 QString::fromStdString(out)});
  if (!encoder.waitForStarted()) {
    std::fprintf(stderr, "make_intro_movie: cannot start %s\n", ffmpeg.c_str());
    return 1;
  }
  const int frames = static_cast<int>(kSeconds * kFps);
  for (int i = 0; i < frames; ++i) {
    const QImage image = Frame(set, static_cast<double>(i) / kFps);
    // Rows go out one by one because QImage pads scan lines to a multiple of four bytes, while
    // ffmpeg expects them packed.
    for (int y = 0; y < kHeight; ++y)
      encoder.write(reinterpret_cast<const char*>(image.constScanLine(y)), kWidth * 3);
    // Drains each frame of 921600 bytes before the next is drawn, so that the frames do not pile
    // up in memory.
    while (encoder.bytesToWrite() > 0)
      if (!encoder.waitForBytesWritten(30000)) break;
  }
  // The end of its input tells ffmpeg that no more frames come; without it the wait below would
  // run into its timeout.
  encoder.closeWriteChannel();
  if (!encoder.waitForFinished(300000) || encoder.exitStatus() != QProcess::NormalExit ||
      encoder.exitCode() != 0) {
    std::fprintf(stderr, "make_intro_movie: ffmpeg could not encode %s\n", out.c_str());
    return 1;
  }
  return 0;
}
