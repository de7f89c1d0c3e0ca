// The 3D board's pictures on the recording device: which picture each
// mini-game mark, piece icon and arrow part draws, in which order, and the
// room background as the background quad's texture.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>

#include "../board/board_squares.h"
#include "../gui/qt_test_app.h"
#include "board/board_view.h"
#include "board3d_fixture.h"
#include "chess/board.h"
#include "render3d/tga_image.h"
#include "render3d/ui/board3d_services.h"
#include "render3d/ui/display_board_3d.h"

namespace qv {
namespace {

// The pictures' names as the board loads them.
const std::string kApple = "DAT\\MG\\Vezu De Zavor\\Apple.tga";
const std::string kBlock = "DAT\\MG\\Block.tga";
const std::string kUnsafe = "DAT\\MG\\VazoRedid Iraza\\Unsafe.tga";

// The program folder with a few of the board's pictures (the others missing,
// and a damaged banana).
class PictureFolder : public Board3DFolder {
 public:
  PictureFolder() {
    const std::string picture = WriteTga(MakeTgaImage(4, 4, 0xC02020FFu));
    for (const char* relative :
         {"MG/Vezu De Zavor/Apple.tga", "MG/Block.tga", "MG/VazoRedid Iraza/Unsafe.tga",
          "MG/VazoRedid Iraza/Mine.tga", "ICO/Queen_W.tga", "ICO/Queen_W_p.tga", "ARW/Pin_H.tga",
          "ARW/Pin_B.tga", "ARW/Pin_T.tga", "ARW/Erase_H.tga", "ARW/Erase_B.tga",
          "ARW/Erase_T.tga"}) {
      const std::filesystem::path path = dat() / relative;
      std::filesystem::create_directories(path.parent_path());
      WriteBytes(path, picture);
    }
    WriteBytes(dat() / "MG" / "Vezu De Zavor" / "Banana.tga", "not a picture");
  }
};

class Board3DPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheDisplayBoardServices().create3D = Create3DDisplay;
    view_ = TestSetView();
    ASSERT_NE(Board(), nullptr);
  }
  void TearDown() override {
    view_.reset();
    TheDisplayBoardServices() = {};
  }
  DisplayBoard3D* Board() const { return dynamic_cast<DisplayBoard3D*>(view_->Display()); }
  r3d::RecordingDevice Frame() {
    r3d::RecordingDevice device;
    Board()->Invalidate();
    Board()->RenderFrame(device);
    return device;
  }
  static long Count(const r3d::RecordingDevice& d, const std::string& call) {
    return std::count(d.calls.begin(), d.calls.end(), call);
  }
  static std::ptrdiff_t First(const r3d::RecordingDevice& d, const std::string& call) {
    return std::find(d.calls.begin(), d.calls.end(), call) - d.calls.begin();
  }
  // The quad of the n-th call (of those that draw a quad).
  static const std::array<r3d::QuadVertex, 4>& QuadOfCall(const r3d::RecordingDevice& d,
                                                          std::ptrdiff_t call) {
    const auto quads = std::count_if(d.calls.begin(), d.calls.begin() + call, [](const auto& c) {
      return c.starts_with("quad ") || c.starts_with("screenquad ");
    });
    return d.quads[static_cast<std::size_t>(quads)];
  }
  static r3d::Vec3 Centre(const std::array<r3d::QuadVertex, 4>& q) {
    r3d::Vec3 c;
    for (const auto& v : q) {
      c.x += v.position.x / 4;
      c.y += v.position.y / 4;
      c.z += v.position.z / 4;
    }
    return c;
  }

  PictureFolder folder_;
  std::unique_ptr<BoardView> view_;
};

TEST_F(Board3DPicturesTest, MarksDrawTheirPicturesAndIgnoreValuesOutsideTheirTables) {
  view_->SetMarkA(kE4, 2);   // apple
  view_->SetMarkA(kD4, 1);   // the empty first slot
  view_->SetMarkA(kC4, 3);   // the banana, whose file is damaged
  view_->SetMarkA(kF4, 24);  // past the table
  view_->SetMarkA(kG4, -7);  // before it
  view_->SetMarkC(kE5, 2);   // block
  view_->SetMarkC(kE6, 3);   // past the table
  for (int row = 0; row < 8; ++row)
    for (int file = 0; file < 8; ++file)
      view_->SetMarkB(row * 16 + file, 4);  // a minefield's start: unsafe everywhere
  view_->SetHighlight(kE2, 0x08);           // the last move's type 8, drawn over the marks
  const r3d::RecordingDevice d = Frame();
  EXPECT_EQ(Count(d, "quad " + kApple), 1);
  EXPECT_EQ(Count(d, "quad " + kBlock), 1);
  EXPECT_EQ(Count(d, "quad " + kUnsafe), 64);
  // Nothing else lies flat on the squares but the highlight.
  EXPECT_EQ(std::count_if(d.calls.begin(), d.calls.end(),
                          [](const std::string& c) { return c.starts_with("quad "); }),
            67);
  // A, C, B, then the highlights of type 8, all with the depth test off.
  const auto apple = First(d, "quad " + kApple), block = First(d, "quad " + kBlock),
             unsafe = First(d, "quad " + kUnsafe), highlight = First(d, "quad Cursors#5");
  EXPECT_LT(First(d, "depth off"), apple);
  EXPECT_LT(apple, block);
  EXPECT_LT(block, unsafe);
  EXPECT_LT(unsafe, highlight);
  EXPECT_LT(highlight, First(d, "depth on"));
  // The apple lies on e4, on the board's surface.
  r3d::Vec3 e4;
  ASSERT_TRUE(Board()->SquareCentre(kE4, 0, e4));
  const r3d::Vec3 c = Centre(QuadOfCall(d, apple));
  EXPECT_NEAR(c.x, e4.x, 1e-4f);
  EXPECT_NEAR(c.z, e4.z, 1e-4f);
  EXPECT_NEAR(c.y, e4.y, 1e-4f);

  // Hidden pieces hide the highlights of coverage, not the marks.
  view_->SetBlindfold(true);
  EXPECT_EQ(Count(Frame(), "quad " + kUnsafe), 64);
  view_->SetBlindfold(false);
  // Marks taken off draw no more.
  view_->SetMarkA(kE4, 0);
  EXPECT_EQ(Count(Frame(), "quad " + kApple), 0);
}

TEST_F(Board3DPicturesTest, IconsFollowTheOptionsSetAndTheShownFigure) {
  const auto icons = [this](const std::string& file) {
    return Count(Frame(), "quad DAT\\ICO\\" + file);
  };
  EXPECT_EQ(icons("Queen_W.tga"), 0);  // off by default
  view_->Options()->icons = 1;
  EXPECT_EQ(icons("Queen_W.tga"), 1);  // only that picture exists
  view_->Options()->icons = 2;
  EXPECT_EQ(icons("Queen_W.tga"), 0);
  EXPECT_EQ(icons("Queen_W_p.tga"), 1);
  view_->Options()->icons = 3;  // no third set
  EXPECT_EQ(icons("Queen_W_p.tga"), 0);

  view_->Options()->icons = 1;
  const r3d::RecordingDevice d = Frame();
  const auto icon = First(d, "quad DAT\\ICO\\Queen_W.tga");
  ASSERT_LT(icon, static_cast<std::ptrdiff_t>(d.calls.size()));
  r3d::Vec3 d1;
  ASSERT_TRUE(Board()->SquareCentre(kD1, 8, d1));
  const r3d::Vec3 c = Centre(QuadOfCall(d, icon));
  EXPECT_NEAR(c.x, d1.x, 1e-4f);
  EXPECT_NEAR(c.y, d1.y, 1e-4f);
  EXPECT_NEAR(c.z, d1.z, 1e-4f);
  // Icons go with the figures: none while the pieces are hidden.
  view_->SetBlindfold(true);
  EXPECT_EQ(icons("Queen_W.tga"), 0);
}

TEST_F(Board3DPicturesTest, ArrowsDrawTheirStylesPartsInOrder) {
  ArrowTable table;
  const auto put = [&table](int slot, int colour, int from, int to) {
    BoardArrow& a = table.slots[slot];
    a.inUse = 1;
    a.style = ArrowStyle(colour, kArrowOrdinary);
    a.from = static_cast<std::uint8_t>(from);
    a.to = static_cast<std::uint8_t>(to);
    ++table.count;
  };
  put(1, 0, kE2, kE5);    // pin: its own pictures
  put(3, 20, kD1, kD4);   // an eraser
  put(7, 20, kD1, kE2);   // a second eraser: not drawn
  put(9, 2, kC4, kE4);    // a code without a style
  put(11, 10, kC4, kE6);  // check: its pictures are missing
  view_->SetArrows(&table);
  const r3d::RecordingDevice d = Frame();
  std::vector<std::string> arrows;
  std::vector<std::ptrdiff_t> at;
  for (std::size_t i = 0; i < d.calls.size(); ++i)
    if (d.calls[i].starts_with("quad DAT\\ARW\\") || d.calls[i] == "quad Arrow") {
      arrows.push_back(d.calls[i].substr(5));
      at.push_back(static_cast<std::ptrdiff_t>(i));
    }
  const std::vector<std::string> expected = {
      "Arrow",
      "Arrow",
      "Arrow",  // slot 11
      "Arrow",
      "Arrow",
      "Arrow",  // slot 9
      "DAT\\ARW\\Pin_B.tga",
      "DAT\\ARW\\Pin_H.tga",
      "DAT\\ARW\\Pin_T.tga",  // slot 1
      "DAT\\ARW\\Erase_B.tga",
      "DAT\\ARW\\Erase_H.tga",
      "DAT\\ARW\\Erase_T.tga",  // slot 3
  };
  EXPECT_EQ(arrows, expected);

  // The pin from e2 (a pawn stands there) to e5 (empty): its head's tip
  // edge reaches the centre of e5, its tail stops short of e2's pawn.
  r3d::Vec3 e2, e5;
  ASSERT_TRUE(Board()->SquareCentre(kE2, 3, e2));
  ASSERT_TRUE(Board()->SquareCentre(kE5, 3, e5));
  const auto& body = QuadOfCall(d, at[6]);
  const auto& head = QuadOfCall(d, at[7]);
  const auto& tail = QuadOfCall(d, at[8]);
  EXPECT_NEAR((head[0].position.z + head[3].position.z) / 2, e5.z, 1e-4f);
  EXPECT_NEAR((head[0].position.x + head[3].position.x) / 2, e5.x, 1e-4f);
  EXPECT_NEAR(std::fabs(head[0].position.x - head[3].position.x), 0.75f, 1e-4f);
  EXPECT_NEAR(head[0].position.y, e5.y, 1e-5f);
  const float gap = e2.z < e5.z ? tail[1].position.z - e2.z : e2.z - tail[1].position.z;
  EXPECT_NEAR(gap, 0.4f, 1e-4f);  // a quarter of the test pawn's 1.6 width
  // The pin's body repeats its picture every quarter unit.
  const float bodyLength = std::fabs(body[1].position.z - body[0].position.z);
  EXPECT_NEAR(body[1].v, bodyLength / 0.25f, 1e-3f);
  EXPECT_FLOAT_EQ(head[1].v, 1);

  // With the pieces hidden no arrow shows.
  view_->SetBlindfold(true);
  EXPECT_EQ(Count(Frame(), "quad Arrow"), 0);
}

TEST_F(Board3DPicturesTest, TheRoomBackgroundBecomesTheBackgroundTexture) {
  EXPECT_EQ(Board()->BackgroundTexture(), nullptr);
  const std::uint32_t gradient[2] = {0xFFFFFF, 0};
  // A small picture: a power-of-two texture repeated at the picture's size.
  QImage small(100, 50, QImage::Format_RGB32);
  small.fill(QColor(200, 100, 50));
  small.setPixelColor(0, 0, QColor(10, 20, 30));
  view_->SetBackground(&small, 1, "", gradient);
  EXPECT_TRUE(Board()->RedrawPending());
  r3d::RecordingDevice d = Frame();
  const r3d::Texture* t = Board()->BackgroundTexture();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->width, 128);
  EXPECT_EQ(t->height, 64);
  const TgaImage pixels{t->width, t->height, t->rgba};
  EXPECT_EQ(pixels.Pixel(0, 0), 0x0A141EFFu);
  EXPECT_EQ(pixels.Pixel(127, 63), 0xC86432FFu);
  const auto background = First(d, "screenquad Background");
  const auto& quad = QuadOfCall(d, background);
  EXPECT_FLOAT_EQ(quad[1].u, 8);  // 800 pixels wide: eight pictures
  EXPECT_FLOAT_EQ(quad[2].v - quad[1].v, 12);
  EXPECT_EQ(quad[0].colour, (std::array<float, 4>{1, 1, 1, 1}));
  // A large one is stretched over the view.
  QImage large(600, 400, QImage::Format_RGB32);
  large.fill(Qt::darkGreen);
  view_->SetBackground(&large, 1, "", gradient);
  d = Frame();
  ASSERT_NE(Board()->BackgroundTexture(), nullptr);
  EXPECT_EQ(Board()->BackgroundTexture()->width, 1024);
  EXPECT_EQ(Board()->BackgroundTexture()->height, 512);
  const auto& stretched = QuadOfCall(d, First(d, "screenquad Background"));
  EXPECT_FLOAT_EQ(stretched[1].u, 1);
  EXPECT_FLOAT_EQ(stretched[0].v, -1);
  EXPECT_FLOAT_EQ(stretched[3].v, 0);
  // No picture: the gradient again.
  view_->SetBackground(nullptr, 0, "", gradient);
  d = Frame();
  EXPECT_EQ(Board()->BackgroundTexture(), nullptr);
  const auto& plain = QuadOfCall(d, First(d, "screenquad Background"));
  EXPECT_GT(plain[0].colour[0], plain[3].colour[0]);
}

}  // namespace
}  // namespace qv
