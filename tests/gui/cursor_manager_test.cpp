#include "gui/dialogs/cursor_manager.h"

#include "app/app_state.h"
#include "qt_test_app.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

const QString kShippedCursors = QStringLiteral(QV_SOURCE_DIR "/data/Ani");

class CursorManagerTest : public testing::Test {
 protected:
  void TearDown() override {
    DestroyCursorManager();
    SetCursorHandHooks(nullptr);
  }
};

TEST_F(CursorManagerTest, ShippedPicturesLoadWithTheirHotSpots) {
  ASSERT_TRUE(CreateCursorManager(kShippedCursors));
  EXPECT_TRUE(CreateCursorManager(QStringLiteral("/elsewhere")));  // made once
  for (int kind = 0; kind < kCursorKindCount; ++kind) {
    const CursorKindInfo& info = CursorKindTable(kind);
    const QCursor cursor = CursorOfKind(kind);
    if (info.file[0] == '\0') {
      EXPECT_FALSE(CursorKindLoaded(kind)) << kind;
      EXPECT_EQ(cursor.shape(), info.fallback) << kind;
      continue;
    }
    EXPECT_TRUE(CursorKindLoaded(kind)) << info.file;
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << info.file;
    EXPECT_EQ(cursor.hotSpot(), QPoint(info.hotX, info.hotY)) << info.file;
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << info.file;
  }
  EXPECT_EQ(CursorOfKind(kCursorArrow).shape(), Qt::ArrowCursor);
  EXPECT_EQ(CursorOfKind(kCursorSizeNS).shape(), Qt::SizeVerCursor);
  EXPECT_EQ(CursorOfKind(kCursorBlank).shape(), Qt::BlankCursor);
}

TEST_F(CursorManagerTest, DefaultFolderIsTheDataFoldersAniFolder) {
  QTemporaryDir program;
  ASSERT_TRUE(program.isValid());
  ASSERT_TRUE(QDir(program.path()).mkpath("Data/ani"));  // found without regard to case
  ASSERT_TRUE(
      QFile::copy(kShippedCursors + "/pipette.png", program.path() + "/Data/ani/pipette.png"));
  ASSERT_NE(CreateAppState(program.path().toStdString()), 0);
  ASSERT_TRUE(CreateCursorManager());
  EXPECT_TRUE(CursorKindLoaded(kCursorPipette));
  EXPECT_FALSE(CursorKindLoaded(kCursorBusy));
  FreeAppState();
}

TEST_F(CursorManagerTest, MissingOrBrokenPicturesFallBackToVisibleCursors) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile broken(QDir(dir.path()).filePath("busy.png"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  ASSERT_TRUE(CreateCursorManager(dir.path()));
  for (int kind = 0; kind < kCursorKindCount; ++kind) {
    EXPECT_FALSE(CursorKindLoaded(kind));
    EXPECT_EQ(CursorOfKind(kind).shape(), CursorKindTable(kind).fallback) << kind;
    if (kind != kCursorBlank) {
      EXPECT_NE(CursorOfKind(kind).shape(), Qt::BlankCursor) << kind;
    }
  }
  EXPECT_EQ(CursorOfKind(kCursorBusy).shape(), Qt::WaitCursor);
  EXPECT_EQ(CursorOfKind(kCursorMoveBoard).shape(), Qt::SizeAllCursor);
  EXPECT_EQ(CursorOfKind(kCursorSmallGrab).shape(), Qt::ClosedHandCursor);
}

TEST_F(CursorManagerTest, HotSpotsStayOnTheirPictures) {
  // The busy cursor is drawn 32 x 32 with its spot at (15, 15).
  const struct {
    QSize size;
    const char* x;  // the text keys, null for none
    const char* y;
    QPoint spot;
  } cases[] = {
      {{32, 32}, "3", "30", {3, 30}},          // the file's own spot
      {{32, 32}, nullptr, nullptr, {15, 15}},  // the table's
      {{32, 32}, "40", "2", {15, 15}},         // off the picture: the table's
      {{16, 16}, "x1", "-3", {15, 15}},        // not numbers
      {{2, 2}, nullptr, nullptr, {1, 1}},      // the table's, moved onto a small picture
      {{40, 8}, nullptr, nullptr, {15, 7}},    // moved on one axis only
      {{1, 1}, "5", "5", {0, 0}},              // a one-pixel picture
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(c.size, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    if (c.x != nullptr) {
      picture.setText(QStringLiteral("HotSpotX"), QString::fromUtf8(c.x));
      picture.setText(QStringLiteral("HotSpotY"), QString::fromUtf8(c.y));
    }
    ASSERT_TRUE(picture.save(QDir(dir.path()).filePath("busy.png"), "PNG"));
    ASSERT_TRUE(CreateCursorManager(dir.path()));
    ASSERT_TRUE(CursorKindLoaded(kCursorBusy));
    EXPECT_EQ(CursorOfKind(kCursorBusy).hotSpot(), c.spot)
        << c.size.width() << "x" << c.size.height();
    DestroyCursorManager();
  }
}

TEST_F(CursorManagerTest, PicturesLargerThanACursorAreRefusedBeforeDecoding) {
  const struct {
    QSize size;
    bool loads;
  } cases[] = {{{256, 256}, true}, {{257, 8}, false}, {{8, 4000}, false}};
  for (const auto& c : cases) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(c.size, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    ASSERT_TRUE(picture.save(QDir(dir.path()).filePath("busy.png"), "PNG"));
    ASSERT_TRUE(CreateCursorManager(dir.path()));
    EXPECT_EQ(CursorKindLoaded(kCursorBusy), c.loads) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(CursorOfKind(kCursorBusy).shape(), c.loads ? Qt::BitmapCursor : Qt::WaitCursor);
    DestroyCursorManager();
  }
}

TEST_F(CursorManagerTest, APictureWhoseChunksRunPastTheFileIsRefused) {
  QImage picture(QSize(16, 16), QImage::Format_ARGB32);
  picture.fill(Qt::black);
  picture.setText(QStringLiteral("HotSpotX"), QStringLiteral("3"));
  QByteArray png;
  {
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
  }
  const qsizetype text = png.indexOf("tEXt");
  ASSERT_GT(text, 4);
  const struct {
    const char* what;
    QByteArray bytes;
    bool loads;
  } cases[] = {
      {"whole", png, true},
      {"a text chunk claiming 16 MB",
       png.left(text - 4) + QByteArray("\x01\x00\x00\x00", 4) + png.mid(text), false},
      {"cut before its end", png.left(png.size() - 20), false},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(QDir(dir.path()).filePath("busy.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    ASSERT_TRUE(CreateCursorManager(dir.path()));
    EXPECT_EQ(CursorKindLoaded(kCursorBusy), c.loads) << c.what;
    DestroyCursorManager();
  }
}

TEST_F(CursorManagerTest, WindowKeepsItsKindUntilChangedBehindTheManager) {
  ASSERT_TRUE(CreateCursorManager(kShippedCursors));
  QWidget board;
  EXPECT_EQ(CursorKindOfWindow(&board), -1);
  SetCursorKind(&board, 20);
  EXPECT_EQ(CursorKindOfWindow(&board), 20);
  EXPECT_EQ(board.cursor().hotSpot(), QPoint(0, 0));
  SetCursorKind(&board, 99);  // outside the table: no change
  EXPECT_EQ(CursorKindOfWindow(&board), 20);
  SetCursorKind(&board, kCursorArrow);
  EXPECT_EQ(CursorKindOfWindow(&board), kCursorArrow);
  board.setCursor(Qt::IBeamCursor);
  EXPECT_EQ(CursorKindOfWindow(&board), -1);

  const struct {
    int size;
    bool grabbing;
    int kind;
  } hands[] = {{0, false, 3}, {0, true, 4}, {1, false, 5}, {1, true, 6},
               {2, false, 7}, {2, true, 8}, {7, false, 5}};
  for (const auto& hand : hands) {
    SetBoardHandCursor(&board, hand.size, hand.grabbing);
    EXPECT_EQ(CursorKindOfWindow(&board), hand.kind) << hand.size << hand.grabbing;
  }
}

class FakeHand : public CursorHandHooks {
 public:
  bool HasBoardView() override { return hasView; }
  bool DisplayRunning() override { return running; }
  int HandAction() override { return action; }
  void AnimateHand(int a, int speed, int frame) override {
    EXPECT_EQ(speed, 5);
    EXPECT_EQ(frame, 255);
    calls.push_back(a);
    action = a;
  }
  bool hasView = true;
  bool running = true;
  int action = 0;
  std::vector<int> calls;
};

TEST_F(CursorManagerTest, BoardHandFollowsTheGestures) {
  ASSERT_TRUE(CreateCursorManager(kShippedCursors));
  FakeHand hand;
  SetCursorHandHooks(&hand);
  SetCursorKind(nullptr, kCursorMoveBoard);
  SetCursorKind(nullptr, kCursorSizeBoard);
  SetCursorKind(nullptr, kCursorRotateBoardLR);
  SetCursorKind(nullptr, kCursorBusy);
  EXPECT_EQ(hand.calls, (std::vector<int>{8, 10, 9, 11}));
  SetCursorKind(nullptr, kCursorArrow);  // resets the hand from 11
  SetCursorKind(nullptr, kCursorArrow);  // the hand is at rest: not called
  SetCursorKind(nullptr, 40);            // outside the table: still "any other"
  EXPECT_EQ(hand.calls, (std::vector<int>{8, 10, 9, 11, 0}));
  QWidget board;
  SetBoardHandCursor(&board, 1, false);
  SetBoardHandCursor(&board, 1, true);
  EXPECT_EQ(hand.calls.back(), 7);
  EXPECT_EQ(hand.calls.size(), 6u);

  hand.calls.clear();
  hand.hasView = false;
  SetCursorKind(nullptr, kCursorBusy);
  EXPECT_TRUE(hand.calls.empty());
}

}  // namespace
}  // namespace qv
