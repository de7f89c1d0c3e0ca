// The movies: the option text, the quality levels, and real WebM clips made
// here with ffmpeg played through the player offscreen, with the sound layer
// on the null output to see the device given up and taken back.
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "gui/movie/movie_options.h"
#include "gui/movie/movie_player.h"
#include "gui/sound/sound_layer.h"
#include "gui_temp_folder.h"
#include "platform/qt/app_event.h"
#include "qt_test_app.h"

namespace qv {
namespace {

// The first tests feed fixed tables to plain functions: text to options, a score to a level, a raw
// frame to an image. The MoviePlayer tests run the player for real. StartMovie and PlayMovieFile
// come back only when the movie is over, so a timer started beforehand looks at the window from
// inside that call and leaves what it saw in the fixture's flags, which the test reads afterwards.
// The fixture also keeps a pointer to the null output it hands to the sound layer, to ask whether
// the device is released. The last test examines the program's intro file with ffprobe.
TEST(MovieOptionText, FullScreenAndSlotTextsCarryTheirOptionsAndKeepThePath) {
  const std::string path = "/home/A User/Movies/Intro Clip.WebM";
  EXPECT_EQ(FullScreenMovieOptions(path, 2),
            "/b /b /u /c /s:2 /f:\"/home/A User/Movies/Intro Clip.WebM\" ");
  EXPECT_EQ(SlotMovieOptions(path, 1),
            "/u /u /c /a /s:1 /f:\"/home/A User/Movies/Intro Clip.WebM\" ");
  // Round trip: the path has blanks and capitals, so the parser must honour the quotes and leave
  // the value's letter case alone.
  const MovieOptions full = ParseMovieOptions(FullScreenMovieOptions(path, 2));
  EXPECT_EQ(full.file, path);
  EXPECT_TRUE(full.b && full.u && full.c);
  EXPECT_FALSE(full.a || full.q || full.k || full.r);
  EXPECT_EQ(full.s, 2);
  // The player the file was made for follows its name in any letter case.
  EXPECT_NE(FullScreenMovieOptions("/m/Kids.MOV", 1).find("/q "), std::string::npos);
  // The blank at the end of the search text keeps a folder or file name that starts with the same
  // letter from passing for the option.
  EXPECT_NE(FullScreenMovieOptions("/m/intro.Bik", 1).find("/k "), std::string::npos);
  EXPECT_EQ(FullScreenMovieOptions("/m/intro.webm", 1).find("/q "), std::string::npos);
  EXPECT_EQ(FullScreenMovieOptions("/m/intro.webm", 1).find("/k "), std::string::npos);
  EXPECT_NE(SlotMovieOptions("/m/Kids.mov", 1).find("/q "), std::string::npos);
}

TEST(MovieOptionText, ReadsValuesAndSkipsWhatItCannotUse) {
  struct Case {
    const char* text;
    std::string file;
    int s;
    long long p, w;
    bool r;
  };
  // Option letters count in either case, while the path keeps its own. An unclosed quote takes the
  // rest of the text as the path. Numbers are read as far as they go: "2x" gives 2, "-5" keeps its
  // sign and an empty value gives 0. The unknown /x does not stop the /r after it from being read.
  const Case cases[] = {
      {"/F:\"/Tmp/Mixed Case/X.webm\" /S:3 /P:1500 /W:77", "/Tmp/Mixed Case/X.webm", 3, 1500, 77,
       false},
      // A value-less /s and words without "/" are skipped; an unquoted path
      // ends at its blank.
      {"junk /s /f:/a/B.webm tail /x /r", "/a/B.webm", 0, 0, 0, true},
      {"/f:\"/open quote/no end", "/open quote/no end", 0, 0, 0, false},
      {"/s:2x /p:-5 /w:", "", 2, -5, 0, false},
      {"", "", 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    const MovieOptions options = ParseMovieOptions(c.text);
    EXPECT_EQ(options.file, c.file) << c.text;
    EXPECT_EQ(options.s, c.s) << c.text;
    EXPECT_EQ(options.p, c.p) << c.text;
    EXPECT_EQ(options.w, c.w) << c.text;
    EXPECT_EQ(options.r, c.r) << c.text;
  }
}

TEST(MovieQuality, BenchmarkThresholdsDisplayDepthAndDesktop) {
  struct Case {
    std::uint32_t score;
    int depth;
    int level;
  };
  // Each threshold is tried on both sides: 1129 gives level 0 and 1130 gives 1, and likewise at
  // 2200 and 4500. Depth has its own limit: a score of 90000 reaches level 3 at 16 bits but falls
  // to 0 at 15.
  const Case cases[] = {{0, 32, 0},    {1129, 32, 0}, {1130, 32, 1},  {2199, 32, 1}, {2200, 32, 2},
                        {4499, 24, 2}, {4500, 24, 3}, {90000, 16, 3}, {90000, 15, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(MovieQualityFor(c.score, c.depth), c.level) << c.score << " " << c.depth;
  // Level 3 needs a desktop of at least 1280 by 960. One pixel short in either direction lowers it
  // to 2, and extra height does not make up for missing width. Levels 2 and 1 stay as they are
  // even at 640 by 480.
  EXPECT_EQ(IntroLevelForDesktop(3, 1280, 960), 3);
  EXPECT_EQ(IntroLevelForDesktop(3, 1280, 959), 2);
  EXPECT_EQ(IntroLevelForDesktop(3, 1279, 1024), 2);
  EXPECT_EQ(IntroLevelForDesktop(2, 640, 480), 2);
  EXPECT_EQ(IntroLevelForDesktop(1, 640, 480), 1);
}

// Frames of the decoder's YUV layouts, 4 x 2 pixels: the left half one
// colour, the right half another, in studio-range BT.601.
TEST(MovieFrames, YuvLayoutsBecomeTheirColours) {
  struct Yuv {
    int y, u, v;
  };
  struct Colour {
    Yuv yuv;
    QRgb rgb;
  };
  // In studio range Y starts at 16 for black, and 128 means no colour in U and V. The red channel
  // of this entry is about 1.164 * (81 - 16) + 1.596 * (240 - 128) = 254, not quite 255, so the
  // comparison below allows a tolerance.
  const Colour red{{81, 90, 240}, qRgb(255, 0, 0)};
  const Colour blue{{41, 240, 110}, qRgb(0, 0, 255)};
  const Colour white{{235, 128, 128}, qRgb(255, 255, 255)};
  const Colour green{{145, 54, 34}, qRgb(0, 255, 0)};
  struct Case {
    QVideoFrameFormat::PixelFormat format;
    Colour left, right;
  };
  // The halves differ in colour, so a swapped U and V or a chroma sample taken from the wrong half
  // shows up in at least one of them.
  const Case cases[] = {{QVideoFrameFormat::Format_YUV420P, red, blue},
                        {QVideoFrameFormat::Format_YV12, blue, white},
                        {QVideoFrameFormat::Format_NV12, green, red},
                        {QVideoFrameFormat::Format_NV21, white, green}};
  for (const Case& c : cases) {
    QVideoFrame frame(QVideoFrameFormat(QSize(4, 2), c.format));
    // The planes can be written only while the frame is mapped, so a failed mapping has to end the
    // test here.
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly)) << c.format;
    // Y has one byte per pixel. Rows are stepped by bytesPerLine because a row may be padded
    // beyond its 4 pixels.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        frame.bits(0)[y * frame.bytesPerLine(0) + x] =
            static_cast<uchar>((x < 2 ? c.left : c.right).yuv.y);
    // U and V are halved in both directions, so a 4 x 2 frame has a single chroma row with one
    // sample for each colour half, and no row stride is needed.
    for (int half = 0; half < 2; ++half) {
      const Yuv& yuv = (half == 0 ? c.left : c.right).yuv;
      switch (c.format) {
        case QVideoFrameFormat::Format_YUV420P:
          frame.bits(1)[half] = static_cast<uchar>(yuv.u);
          frame.bits(2)[half] = static_cast<uchar>(yuv.v);
          break;
        // Same three planes as YUV420P, but V comes before U.
        case QVideoFrameFormat::Format_YV12:
          frame.bits(1)[half] = static_cast<uchar>(yuv.v);
          frame.bits(2)[half] = static_cast<uchar>(yuv.u);
          break;
        // One plane holds U and V in turn: the right half's pair is at bytes 2 and 3. The default
        // case, NV21, has the same pairs with V first.
        case QVideoFrameFormat::Format_NV12:
          frame.bits(1)[2 * half] = static_cast<uchar>(yuv.u);
          frame.bits(1)[2 * half + 1] = static_cast<uchar>(yuv.v);
          break;
        default:
          frame.bits(1)[2 * half] = static_cast<uchar>(yuv.v);
          frame.bits(1)[2 * half + 1] = static_cast<uchar>(yuv.u);
          break;
      }
    }
    // Qt allows no second mapping beside a writable one, so this one must end before the frame can
    // be mapped for reading.
    frame.unmap();
    const QImage image = VideoFrameImage(frame);
    ASSERT_EQ(image.size(), QSize(4, 2)) << c.format;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        const QRgb want = (x < 2 ? c.left : c.right).rgb;
        const QRgb got = image.pixel(x, y);
        // Pixels 1 and 2 touch the colour edge, so the small tolerance also rules out chroma
        // blended across it.
        EXPECT_NEAR(qRed(got), qRed(want), 4) << c.format << " " << x << "," << y;
        EXPECT_NEAR(qGreen(got), qGreen(want), 4) << c.format << " " << x << "," << y;
        EXPECT_NEAR(qBlue(got), qBlue(want), 4) << c.format << " " << x << "," << y;
      }
  }
}

// The main window's part: WM_QV_RESUMESOUND takes the device back.
class Owner : public QWidget {
 public:
  // Counted rather than flagged, so that a test can tell one message from none or several.
  int resumes = 0;

 protected:
  bool event(QEvent* event) override {
    // The type is compared first because the cast in the second half is valid only for an
    // AppMessageEvent.
    if (event->type() == AppMessageEvent::EventType() &&
        static_cast<AppMessageEvent*>(event)->id() == WM_QV_RESUMESOUND) {
      ++resumes;
      ReacquireSoundDriver();
      return true;
    }
    return QWidget::event(event);
  }
};

// Searches the top-level widgets by object name and accepts only a visible one. Null therefore
// means that no movie is showing: the timer then waits, and the tests use it to check that the
// window is gone after a play.
QWidget* MovieWindow() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == kMovieWindowName && window->isVisible()) return window;
  return nullptr;
}

// Googletest builds a new fixture for each test, so the flags start out false and the timer with
// its connections ends with the test.
class MoviePlayer : public TempFolderTest {
 protected:
  static void SetUpTestSuite() {
    // A backend already named in the environment wins. It has to be set before Qt Multimedia is
    // first used, as the choice is made then.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
  }
  void SetUp() override {
    TempFolderTest::SetUp();
    auto output = std::make_unique<NullSoundOutput>([] { return std::int64_t{0}; });
    // Taken before the move below, which leaves the unique_ptr empty.
    null_ = output.get();
    SoundStartupWith(std::move(output));
  }
  void TearDown() override {
    SoundShutdown();
    TempFolderTest::TearDown();
  }

  // A VP9 clip without sound of that many seconds, in a folder with a blank:
  // YUV 4:2:0 as the intro is made, or planar RGB, which Qt 6.4 mislabels.
  std::string MakeClip(int seconds, const std::string& pixels = "yuv420p") {
    // An empty path, returned when ffmpeg is absent or the encoding fails, tells the caller to
    // skip its test.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return {};
    MakeFolder("Movie Folder");
    const std::string path = Path("Movie Folder/Clip " + pixels + ".webm");
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc=duration=" + std::to_string(seconds) +
        ":size=96x64:rate=10 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -pix_fmt " + pixels +
        " -an '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
  }

  // While the movie window is up: whether the device was given up.
  void WatchTheWindow(std::function<void(QWidget*)> action = {}) {
    watch_.setInterval(10);
    // Every call adds another connection to the same timer, so a test that watches twice must
    // disconnect in between. The action is captured by copy because it is used after this function
    // has returned.
    QObject::connect(&watch_, &QTimer::timeout, [this, action] {
      QWidget* window = MovieWindow();
      if (window == nullptr) return;
      sawWindow_ = true;
      // Overwritten at each tick, so it ends up holding the last look at the window, whereas
      // sawWindow_ and sawPicture_ stay true once set.
      releasedWhilePlaying_ = null_->Released();
      // The test clip's bars: a painted frame is far from the black ground.
      const QImage shown = window->grab().toImage();
      const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
      if (middle.lightness() > 40) sawPicture_ = true;
      fullScreen_ = window->isFullScreen() || window->windowState() & Qt::WindowFullScreen;
      if (action && !acted_) {
        // Set before the call, so that an action which itself runs events cannot be started a
        // second time by the next tick.
        acted_ = true;
        action(window);
      }
    });
    watch_.start();
  }

  NullSoundOutput* null_ = nullptr;
  QTimer watch_;
  bool sawWindow_ = false;
  bool sawPicture_ = false;
  bool releasedWhilePlaying_ = false;
  bool fullScreen_ = false;
  bool acted_ = false;
};

TEST_F(MoviePlayer, AClipPlaysToItsEndWithTheSoundGivenUpMeanwhile) {
  const std::string clip = MakeClip(1);
  if (clip.empty()) GTEST_SKIP() << "ffmpeg cannot make a VP9 clip here";
  Owner owner;
  WatchTheWindow();
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(StartMovie(&owner, clip, 2), 1);
  const qint64 elapsed = clock.elapsed();
  EXPECT_TRUE(sawWindow_);
  EXPECT_TRUE(sawPicture_);
  EXPECT_TRUE(fullScreen_);
  EXPECT_TRUE(releasedWhilePlaying_);
  // The clip lasts one second: a much shorter play would mean it was cut off, and the upper bound
  // leaves time for a slow start.
  EXPECT_GE(elapsed, 700);
  EXPECT_LT(elapsed, 6000);
  EXPECT_EQ(MovieWindow(), nullptr);
  // The device comes back through the owner's message, not before.
  EXPECT_TRUE(null_->Released());
  // Delivers what is waiting for the owner right here, without an event loop, so Owner::event has
  // run when the next line reads the count.
  QCoreApplication::sendPostedEvents(&owner);
  EXPECT_EQ(owner.resumes, 1);
  EXPECT_FALSE(null_->Released());
}

TEST_F(MoviePlayer, FramesLabelledWithTheWrongLayoutAreDroppedNotReadPast) {
  const std::string clip = MakeClip(1, "gbrp");
  if (clip.empty()) GTEST_SKIP() << "ffmpeg cannot make a VP9 clip here";
  WatchTheWindow();
  QElapsedTimer clock;
  clock.start();
  // Dropped frames do not count as a failed play, so the result is still 1. sawPicture_ is not
  // checked, as there may be nothing to paint.
  EXPECT_EQ(PlayMovieFile(FullScreenMovieOptions(clip, 2)), 1);
  EXPECT_TRUE(sawWindow_);
  EXPECT_LT(clock.elapsed(), 9000);
  EXPECT_EQ(MovieWindow(), nullptr);
}

TEST_F(MoviePlayer, AKeyOrAClickEndsTheMovieEarly) {
  // A long clip, so that ending far before its end shows the key or click
  // ended it even on a slow, busy machine.
  const std::string clip = MakeClip(30);
  if (clip.empty()) GTEST_SKIP() << "ffmpeg cannot make a VP9 clip here";
  for (bool key : {true, false}) {
    // Left at true by the first round, it would keep the second round's action from running.
    acted_ = false;
    WatchTheWindow([key](QWidget* window) {
      // The delay lets the movie run for a moment before the input arrives. With the window as
      // context, the call is dropped if the window is destroyed first.
      QTimer::singleShot(300, window, [window, key] {
        if (key)
          QTest::keyClick(window, Qt::Key_Space);
        else
          QTest::mouseClick(window, Qt::RightButton);
      });
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(PlayMovieFile(FullScreenMovieOptions(clip, 3)), 1) << key;
    EXPECT_LT(clock.elapsed(), 20000) << key;
    EXPECT_TRUE(acted_) << key;
    // Without this the key round's handler, connected first, would also fire in the click round,
    // set acted_ and send the key again, and the click would never be tried.
    watch_.disconnect();
    // PlayMovieFile is given no owner to send the resume message to, so the test takes the device
    // back itself before the next round.
    ReacquireSoundDriver();
  }
}

TEST_F(MoviePlayer, AMissingOrDamagedFileReturnsAtOnceWithTheSoundBack) {
  Owner owner;
  // Missing: skipped before the device is touched, and nothing is posted.
  EXPECT_EQ(StartMovie(&owner, Path("none.webm"), 2), 0);
  EXPECT_EQ(PlayMovieFile(FullScreenMovieOptions(Path("none.webm"), 2)), 0);
  EXPECT_FALSE(null_->Released());
  QCoreApplication::sendPostedEvents(&owner);
  EXPECT_EQ(owner.resumes, 0);
  // Damaged: the player fails and the device is taken back at once.
  Write("Broken.webm", std::string("\x1a\x45\xdf\xa3") + " this is no movie at all");
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(PlayMovieFile(FullScreenMovieOptions(Path("Broken.webm"), 2)), 0);
  EXPECT_LT(clock.elapsed(), 5000);
  // No posted events are delivered by the test here: the device must already be back when the call
  // returns.
  EXPECT_FALSE(null_->Released());
  EXPECT_EQ(MovieWindow(), nullptr);
}

TEST(ShippedIntroMovie, IsAboutSixSecondsOfVp9WithoutSound) {
  const std::string movie = std::string(QV_PROGRAM_DIR) + "/" + kIntroMovieFile;
  if (!std::ifstream(movie).good()) GTEST_SKIP() << "built without ffmpeg: no " << movie;
  // Runs ffprobe and collects its output. The csv=p=0 form leaves out the section names, so a
  // stream comes back as bare values and a line end. If the pipe cannot be opened the answer is
  // empty.
  auto probe = [&](const std::string& what) {
    const std::string command = "ffprobe -v error " + what + " -of csv=p=0 '" + movie + "'";
    std::string answer;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        answer += buffer;
      pclose(pipe);
    }
    return answer;
  };
  EXPECT_EQ(probe("-select_streams v -show_entries stream=codec_name,width,height"),
            "vp9,640,480\n");
  // Empty means there is no audio stream; the check above has shown that ffprobe can read the
  // file.
  EXPECT_EQ(probe("-select_streams a -show_entries stream=codec_name"), "");
  // An answer that is no number becomes 0 and fails the lower bound.
  const double seconds = std::atof(probe("-show_entries format=duration").c_str());
  EXPECT_GT(seconds, 5.5);
  EXPECT_LT(seconds, 6.5);
}

}  // namespace
}  // namespace qv
