#include "gui/skin/skin_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/gui_skin.h"
#include "gui_temp_folder.h"
#include "qt_test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

QImage Picture(int w, int h, QColor colour = Qt::darkCyan) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// A frame record with a 20-pixel caption, 4-pixel edges and 16-pixel buttons.
FrameSkin SmallFrame() {
  FrameSkin skin;
  skin.caption = {Picture(6, 20), Picture(8, 20), Picture(6, 20)};
  skin.left[1] = Picture(4, 8);
  skin.right[1] = Picture(4, 8);
  skin.bottom[1] = Picture(8, 4);
  skin.buttons[2] = Picture(16, 16);  // minimise
  skin.buttons[4] = Picture(16, 16);  // maximise
  skin.buttons[6] = Picture(16, 16);  // close
  return skin;
}

constexpr unsigned kAll = kFrameClose | kFrameMinimize | kFrameMaximize;

TEST(SkinFrameLayout, EdgeAndCaptionSizesComeFromTheirPictures) {
  FrameSkin skin = SmallFrame();
  skin.left[1] = Picture(5, 8);
  skin.right[1] = QImage();
  skin.right[0] = Picture(6, 8);  // only the top piece: its width serves
  skin.bottom[1] = Picture(8, 7);
  skin.top[1] = Picture(8, 2);
  const QSize size(300, 200);
  FrameLayout l = LayoutFrame(skin, size, kAll, true, false);
  EXPECT_EQ(l.margins, QMargins(5, 22, 6, 7));
  EXPECT_EQ(l.topEdge, 2);
  EXPECT_EQ(l.captionHeight, 20);
  EXPECT_EQ(l.caption, QRect(0, 2, 300, 20));
  EXPECT_TRUE(l.resizable);

  // Maximised: no edges, the caption stays.
  l = LayoutFrame(skin, size, kAll, true, true);
  EXPECT_EQ(l.margins, QMargins(0, 20, 0, 0));
  EXPECT_FALSE(l.resizable);

  // A skin without frame pictures: 4-pixel edges, a caption sized by its font.
  FrameSkin bare;
  bare.captionFont = SkinFont("Arial", 14, 400);
  bare.captionOffsetY = 3;
  l = LayoutFrame(bare, size, kFrameClose, false, false);
  const int caption = std::max(18, QFontMetrics(bare.captionFont).height() + 6);
  EXPECT_EQ(l.margins, QMargins(4, 4 + caption, 4, 4));
  EXPECT_FALSE(l.close.isEmpty());
  EXPECT_TRUE(l.maximize.isEmpty());
  EXPECT_TRUE(l.minimize.isEmpty());
}

TEST(SkinFrameLayout, ButtonsSitByTheirOffsetsOrRightToLeft) {
  FrameSkin skin = SmallFrame();
  FrameLayout l = LayoutFrame(skin, QSize(300, 200), kAll, true, false);
  // 300 - right edge 4 - gap 2 = 294: close 278..293, maximise 260..275, minimise 242..257.
  EXPECT_EQ(l.close, QRect(278, 2, 16, 16));
  EXPECT_EQ(l.maximize, QRect(260, 2, 16, 16));
  EXPECT_EQ(l.minimize, QRect(242, 2, 16, 16));
  EXPECT_EQ(l.title.right(), 242 - 4 - 1);

  skin.closeOffsetX = 30;
  skin.closeOffsetY = 3;
  skin.minOffsetX = 80;
  skin.minOffsetY = 1;
  l = LayoutFrame(skin, QSize(300, 200), kAll, true, false);
  EXPECT_EQ(l.close, QRect(270, 3, 16, 16));
  EXPECT_EQ(l.maximize, QRect(252, 2, 16, 16));  // no offsets: left of the close button
  EXPECT_EQ(l.minimize, QRect(220, 1, 16, 16));

  // Maximised, the restore picture takes the maximise button's place.
  skin.buttons[8] = Picture(12, 12);
  l = LayoutFrame(skin, QSize(300, 200), kAll, true, true);
  EXPECT_EQ(l.maximize.size(), QSize(12, 12));
}

TEST(SkinFrameLayout, HitAreas) {
  const FrameSkin skin = SmallFrame();
  const QSize size(300, 200);
  const FrameLayout resizable = LayoutFrame(skin, size, kAll, true, false);
  const FrameLayout fixed = LayoutFrame(skin, size, kFrameClose, false, false);
  struct Case {
    QPoint point;
    FrameHit resizable, fixed;
  };
  const Case cases[] = {
      {{150, 10}, FrameHit::kCaption, FrameHit::kCaption},
      {{150, 2}, FrameHit::kTop, FrameHit::kCaption},  // the caption's top strip resizes
      {{150, 100}, FrameHit::kClient, FrameHit::kClient},
      {{4, 24}, FrameHit::kClient, FrameHit::kClient},  // first client pixel
      {{2, 100}, FrameHit::kLeft, FrameHit::kBorder},
      {{297, 100}, FrameHit::kRight, FrameHit::kBorder},
      {{150, 198}, FrameHit::kBottom, FrameHit::kBorder},
      {{1, 1}, FrameHit::kTopLeft, FrameHit::kBorder},
      {{297, 5}, FrameHit::kTopRight, FrameHit::kBorder},
      {{2, 198}, FrameHit::kBottomLeft, FrameHit::kBorder},
      {{8, 198}, FrameHit::kBottomLeft, FrameHit::kBorder},  // corner zone along the bottom
      {{297, 192}, FrameHit::kBottomRight, FrameHit::kBorder},
      {{285, 10}, FrameHit::kClose, FrameHit::kClose},
      {{267, 10}, FrameHit::kMaximize, FrameHit::kCaption},
      {{249, 10}, FrameHit::kMinimize, FrameHit::kCaption},
      {{-1, 10}, FrameHit::kClient, FrameHit::kClient},  // outside the window
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HitTestFrame(resizable, size, c.point), c.resizable)
        << c.point.x() << "," << c.point.y();
    EXPECT_EQ(HitTestFrame(fixed, size, c.point), c.fixed) << c.point.x() << "," << c.point.y();
  }
}

// The program's two skins in a scratch program folder.
class SkinFrameTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    MakeFolder("Data");
    fs::copy(fs::path(QV_SOURCE_DIR) / "data" / "Skin", Path("Data/Skin"),
             fs::copy_options::recursive);
    ASSERT_EQ(CreateAppState(root_), 1);
    baseStyle_ = QApplication::style()->name();
    SetSkinMainIni("");
  }
  void TearDown() override {
    ShutdownGui();
    CloseResourceSlot(kResourceSlot);
    SetSkinMainIni("");
    QApplication::setStyle(QStyleFactory::create(baseStyle_));
    FreeAppState();
    TempFolderTest::TearDown();
  }
  static const FrameSkin& DialogRecord() { return CurrentSkin()->windows.frames[2]; }

  QString baseStyle_;
};

// A dialog that places its children by hand, at a fixed size.
struct PlacedDialog {
  PlacedDialog() {
    dialog.setWindowTitle("Notice");
    dialog.setFixedSize(200, 100);
    label = new QLabel("text", &dialog);
    label->setGeometry(10, 10, 100, 20);
  }
  QDialog dialog;
  QLabel* label;
};

// A caption point at the height y that the window title cannot cover, whatever
// the font: the title is drawn inside its room only, and the room ends four
// pixels before the caption buttons. Both skins' caption pictures are plain
// left to right there.
QPoint BesideTheTitle(const SkinFrame& frame, int y) {
  const FrameLayout& l = frame.layout();
  const QPoint point(l.title.right() + 2, y);
  EXPECT_TRUE(l.caption.contains(point));
  for (const QRect& button : {l.close, l.maximize, l.minimize})
    EXPECT_FALSE(button.contains(point));
  return point;
}

TEST_F(SkinFrameTest, FramesFollowTheSkinAndKeepTheClientArea) {
  PlacedDialog placed;
  SkinFrame* frame = ApplySkinFrame(&placed.dialog, FrameKind::kDialog);
  EXPECT_EQ(ApplySkinFrame(&placed.dialog, FrameKind::kDialog), frame);
  EXPECT_EQ(SkinFrameOf(&placed.dialog), frame);
  // No skin yet: the system's frame.
  EXPECT_FALSE(frame->skinned());
  EXPECT_FALSE(placed.dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(placed.dialog.contentsMargins(), QMargins());

  // Start-up: the Default skin's frame (26-pixel caption, 5-pixel edges).
  ASSERT_TRUE(InitGuiSkin());
  ASSERT_TRUE(OpenSkinResourceSlot());
  placed.dialog.show();
  EXPECT_TRUE(frame->skinned());
  EXPECT_TRUE(placed.dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
  const QMargins defaults(5, 26, 5, 5);
  EXPECT_EQ(placed.dialog.contentsMargins(), defaults);
  EXPECT_EQ(placed.label->pos(), QPoint(15, 36));
  EXPECT_EQ(placed.dialog.size(), QSize(210, 131));
  const QImage before = placed.dialog.grab().toImage();
  const QPoint inCaption = BesideTheTitle(*frame, 26 / 2);
  EXPECT_EQ(before.pixelColor(inCaption), DialogRecord().caption[1].pixelColor(4, 13));

  // Slate: a 2-pixel top edge over a 22-pixel caption, 3-pixel edges.
  ASSERT_EQ(ApplySkin("Slate_skin.ini", 0), SkinChange::kApplied);
  const QMargins slate(3, 24, 3, 3);
  EXPECT_EQ(placed.dialog.contentsMargins(), slate);
  EXPECT_EQ(frame->layout().margins, slate);
  EXPECT_EQ(placed.label->pos(), QPoint(13, 34));
  EXPECT_EQ(placed.dialog.size(), QSize(206, 127));
  const QImage after = placed.dialog.grab().toImage();
  const QPoint inSlateCaption = BesideTheTitle(*frame, 2 + 11);
  EXPECT_EQ(after.pixelColor(inSlateCaption), DialogRecord().caption[1].pixelColor(4, 11));
  EXPECT_NE(after.pixelColor(inSlateCaption), before.pixelColor(inCaption));

  // A skin that cannot be used leaves the frame alone.
  EXPECT_EQ(ApplySkin("Gone_skin.ini", 1), SkinChange::kBroken);
  EXPECT_EQ(placed.dialog.contentsMargins(), slate);
  EXPECT_EQ(placed.label->pos(), QPoint(13, 34));
}

TEST_F(SkinFrameTest, LaidOutWindowsGetTheirMarginsFromTheLayout) {
  ASSERT_TRUE(InitGuiSkin());
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* body = new QLabel("body", &dialog);
  layout->addWidget(body);
  ApplySkinFrame(&dialog, FrameKind::kDialog);
  dialog.resize(240, 120);
  dialog.show();
  // The layout keeps its contents inside the frame.
  EXPECT_EQ(body->geometry(), QRect(5, 26, 230, 89));
}

TEST_F(SkinFrameTest, TheMessageBoxWearsTheDialogFrameAroundItsTemplate) {
  const QString text =
      "A notice long enough to take two lines of the box, so that the box "
      "grows to fit it before the frame goes round it.";
  // The box as the system frames it.
  QSize plainSize;
  std::map<QString, QRect> plainPlaces;
  {
    MessageBoxDialog plain(text, kMbYesNoCancel, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
    plainSize = plain.size();
    for (QWidget* child : plain.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      plainPlaces[child->objectName()] = child->geometry();
  }
  ASSERT_TRUE(InitGuiSkin());
  MessageBoxDialog skinned(text, kMbYesNoCancel, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
  const SkinFrame* frame = SkinFrameOf(&skinned);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->kind(), FrameKind::kDialog);
  ASSERT_TRUE(frame->skinned());
  // The same client area inside the frame, every control in it, the buttons centred.
  const QRect client = skinned.contentsRect();
  EXPECT_EQ(client.size(), plainSize);
  const QList<QPushButton*> buttons = skinned.findChildren<QPushButton*>();
  int left = client.right(), right = client.left();
  for (QWidget* child : skinned.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isHidden()) continue;
    EXPECT_TRUE(client.contains(child->geometry())) << child->objectName().toStdString();
    ASSERT_EQ(plainPlaces.count(child->objectName()), 1u);
    EXPECT_EQ(child->geometry().translated(-client.topLeft()), plainPlaces[child->objectName()])
        << child->objectName().toStdString();
  }
  for (QPushButton* button : buttons) {
    if (button->isHidden()) continue;
    left = std::min(left, button->geometry().left());
    right = std::max(right, button->geometry().right());
  }
  EXPECT_LE(std::abs((left - client.left()) - (client.right() - right)), 1);
}

TEST_F(SkinFrameTest, TheMessageBoxCaptionOffersACloseButtonOnlyWhereClosingAnswers) {
  // A close button that does nothing for the boxes whose close request is
  // ignored (a yes/no question) would mislead; a notice and a question with
  // Cancel close with it. The system's frame and the skin's agree.
  const struct {
    unsigned set;
    bool close;
  } kSets[] = {{kMbOk, true}, {kMbYesNo, false}, {kMbYesNoCancel, true}};
  for (const auto& c : kSets) {
    MessageBoxDialog plain("Notice", c.set, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
    EXPECT_EQ(plain.windowFlags().testFlag(Qt::WindowCloseButtonHint), c.close) << c.set;
    EXPECT_TRUE(plain.windowFlags().testFlag(Qt::WindowTitleHint)) << c.set;
  }
  ASSERT_TRUE(InitGuiSkin());
  for (const auto& c : kSets) {
    MessageBoxDialog box("Notice", c.set, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
    const SkinFrame* skinned = SkinFrameOf(&box);
    ASSERT_NE(skinned, nullptr);
    ASSERT_TRUE(skinned->skinned());
    EXPECT_EQ(skinned->buttons(), c.close ? unsigned{kFrameClose} : 0u) << c.set;
  }
  MessageBoxDialog box("Notice", kMbYesNo, nullptr, 0, MessageBoxProc::kMain, true, nullptr);
  const SkinFrame* frame = SkinFrameOf(&box);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->layout().close.isEmpty());
  EXPECT_TRUE(frame->layout().minimize.isEmpty());
  EXPECT_TRUE(frame->layout().maximize.isEmpty());
  // Other dialogs keep their close button.
  QDialog dialog;
  EXPECT_EQ(ApplySkinFrame(&dialog, FrameKind::kDialog)->buttons(), kFrameClose);
}

class FrameMouse {
 public:
  explicit FrameMouse(QWidget* window) : window_(window) {}
  void Press(QPoint at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
  void Move(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
  void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

 private:
  // Positions are taken in the window as it was at the press, like a real drag
  // whose global position runs on while the window follows.
  void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    if (type == QEvent::MouseButtonPress) origin_ = window_->geometry().topLeft();
    const QPoint global = origin_ + at;
    const QPoint local = global - window_->geometry().topLeft();
    QMouseEvent event(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window_, &event);
  }
  QWidget* window_;
  QPoint origin_;
};

TEST_F(SkinFrameTest, TheCaptionMovesTheEdgesResizeTheButtonsAct) {
  ASSERT_TRUE(InitGuiSkin());
  QWidget window;
  window.setWindowTitle("Board");
  ApplySkinFrame(&window, FrameKind::kMain);
  window.setGeometry(100, 100, 400, 300);
  window.show();
  const SkinFrame* frame = SkinFrameOf(&window);
  ASSERT_NE(frame, nullptr);
  FrameMouse mouse(&window);

  // Drag by the caption.
  mouse.Press({150, 10});
  mouse.Move({170, 30});
  mouse.Move({190, 50});
  mouse.Release({190, 50});
  EXPECT_EQ(window.geometry(), QRect(140, 140, 400, 300));

  // A fixed size has no resize edges; freeing it brings them back.
  window.setFixedSize(400, 300);
  mouse.Press({398, 150});
  mouse.Move({448, 150});
  mouse.Release({448, 150});
  EXPECT_EQ(window.geometry(), QRect(140, 140, 400, 300));
  window.setMinimumSize(0, 0);
  window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

  // Resize by the right edge and by the top-left corner; the minimum size holds.
  mouse.Press({398, 150});
  mouse.Move({448, 150});
  mouse.Release({448, 150});
  EXPECT_EQ(window.geometry(), QRect(140, 140, 450, 300));
  window.setMinimumSize(200, 150);
  mouse.Press({1, 1});
  mouse.Move({-20, 300});
  mouse.Release({-20, 300});
  EXPECT_EQ(window.geometry(), QRect(119, 290, 471, 150));

  // A press on the client area is the window's own.
  mouse.Press({200, 100});
  EXPECT_EQ(frame->pressed(), FrameHit::kClient);
  mouse.Release({200, 100});

  // A button acts when released over itself only.
  const QPoint close = frame->layout().close.center();
  mouse.Press(close);
  EXPECT_EQ(frame->pressed(), FrameHit::kClose);
  mouse.Release({close.x() - 60, close.y()});
  EXPECT_TRUE(window.isVisible());
  mouse.Press(close);
  mouse.Release(close);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace qv
