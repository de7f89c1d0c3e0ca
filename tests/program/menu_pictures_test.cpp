// The 3D menus as they are drawn over a flat board, against stored pictures:
// the lobby's start page in both skins. The page covers the whole board
// window and draws with its bitmap fonts and pictures from the program
// folder, so the pixels do not depend on this machine.
//
// QV_MENU_PICTURES_OUT=<folder> writes every picture taken there (to look at
// them, or to store new references after a deliberate change of the art).
#include <QDir>
#include <QImage>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "anim3d/root_menu.h"
#include "gui/skin/gui_skin.h"
#include "program_fixture.h"
#include "shell/main_loop.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

struct Shot {
  std::string name;
  QImage image;
};

// The RGB PSNR of two pictures of one size, in decibels (1000 when equal,
// 0 when the sizes differ).
double RgbPsnr(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      const double dr = qRed(p[col]) - qRed(q[col]);
      const double dg = qGreen(p[col]) - qGreen(q[col]);
      const double db = qBlue(p[col]) - qBlue(q[col]);
      sum += dr * dr + dg * dg + db * db;
    }
  }
  if (sum == 0) return 1000;
  const double mse = sum / (3.0 * x.width() * x.height());
  return 10 * std::log10(255.0 * 255.0 / mse);
}

// The board window as it is painted now.
QImage BoardPicture() {
  QWidget* board = WindowBySlot(kBoardSlot);
  return board != nullptr ? board->grab().toImage() : QImage();
}

// Runs the main loop until two pictures of the board window a few passes
// apart are the same (the menus' fades and slides have ended).
QImage StillBoardPicture() {
  QImage last = BoardPicture();
  for (int tries = 0; tries < 100; ++tries) {
    for (int pass = 0; pass < 3; ++pass) {
      MainLoopPass();
      WaitFor([] { return false; }, 20);
    }
    QImage now = BoardPicture();
    if (!now.isNull() && now == last) return now;
    last = std::move(now);
  }
  return last;
}

// Compares each shot with its stored reference; writes the shots where
// QV_MENU_PICTURES_OUT says.
void ExpectLikeTheReferences(const std::vector<Shot>& shots) {
  const char* out = std::getenv("QV_MENU_PICTURES_OUT");
  if (out != nullptr) QDir().mkpath(QString::fromUtf8(out));
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.name);
    if (shot.image.isNull()) {
      ADD_FAILURE() << "not drawn";
      continue;
    }
    if (out != nullptr)
      shot.image.save(QString::fromUtf8(out) + "/" + QString::fromStdString(shot.name) + ".png");
    const QImage reference(QStringLiteral(QV_MENU_PICTURES_DIR "/") +
                           QString::fromStdString(shot.name) + ".png");
    if (reference.isNull()) {
      ADD_FAILURE() << "no stored picture";
      continue;
    }
    EXPECT_EQ(shot.image.size(), reference.size());
    // The menus are drawn by the program's own painter from the same
    // pictures every time: anything under 40 dB is a changed drawing.
    EXPECT_GE(RgbPsnr(shot.image, reference), 40.0);
  }
}

using MenuPictures = RunningProgram;

TEST_F(MenuPictures, TheStartPageInBothSkins) {
  std::vector<Shot> shots;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Pictures", 1200)) return;
    if (CurrentRoomId() != kRoomLobby) SwitchRoom(kRoomLobby);
    shots.push_back({"start_page_default", StillBoardPicture()});
    if (ApplySkin("Slate_skin.ini", 1) != SkinChange::kApplied) return;
    WaitFor([] { return RootMenu() != nullptr && RootMenu()->StartPage() != nullptr; }, 5000);
    shots.push_back({"start_page_slate", StillBoardPicture()});
  }));
  ASSERT_EQ(shots.size(), 2u);
  ExpectLikeTheReferences(shots);
}

}  // namespace
}  // namespace qv
