// What the menu picture tests share: still pictures of the board window, the
// part of one a menu item covers, and the comparison with stored pictures.
//
// QV_MENU_PICTURES_OUT=<folder> writes every picture taken there (to look at
// them, or to store new references after a deliberate change of the art).
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "anim3d/kids_page.h"
#include "anim3d/menu3d_ops.h"
#include "anim3d/root_menu.h"
#include "board/board_view.h"
#include "program_fixture.h"
#include "render3d/ui/display_board_3d.h"
#include "render3d/ui/gl_board_surface.h"
#include "shell/main_loop.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv::menu_pictures {

struct Shot {
  std::string name;
  QImage image;
};

// The RGB PSNR of two pictures of one size, in decibels (1000 when equal,
// 0 when the sizes differ).
inline double RgbPsnr(const QImage& a, const QImage& b) {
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

// The board window as it is painted now; a 3D board's GL surface, which
// covers the window, as it draws.
inline QImage BoardPicture() {
  if (BoardView* view = CurrentBoardView())
    if (auto* board = dynamic_cast<DisplayBoard3D*>(view->Display());
        board != nullptr && board->Surface() != nullptr)
      return board->Surface()->grabFramebuffer();
  QWidget* board = WindowBySlot(kBoardSlot);
  return board != nullptr ? board->grab().toImage() : QImage();
}

// Runs the main loop until two pictures of the board window a few passes
// apart are the same (the menus' fades and slides have ended).
inline QImage StillBoardPicture() {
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

// Where an item and what it holds are drawn, in window pixels. Menu
// coordinates have y upwards from the window's bottom and an item's y is its
// top edge, so the window row is the menu screen's height less y. Only the
// leaves draw (bitmaps, texts, buttons): a group's own rectangle is where it
// takes the pointer, which may be the whole view. The subtree skipped is left
// out.
inline QRect DrawnArea(const sMenuItem* item, const sMenuItem* skip = nullptr) {
  if (item == nullptr || item == skip || item->state == kItemInactive || item->alpha < 0.01f)
    return {};
  QRect area;
  if (item->Children().empty() && item->width >= 1 && item->height >= 1) {
    float x = 0, y = 0;
    item->GetAbsolutePosition(x, y);
    area = QRect(
        static_cast<int>(std::lround(x)), static_cast<int>(std::lround(MenuScreenHeight() - y)),
        static_cast<int>(std::lround(item->width)), static_cast<int>(std::lround(item->height)));
  }
  for (const sMenuItem* child : item->Children())
    area = area.united(DrawnArea(child, skip));
  return area;
}

// The part of the picture an item covers; null when it shows nowhere.
inline QImage ItemPicture(const QImage& picture, const sMenuItem* item,
                          const sMenuItem* skip = nullptr) {
  const QRect area = DrawnArea(item, skip).intersected(picture.rect());
  return area.isEmpty() ? QImage() : picture.copy(area);
}

// The room a start choice of the lobby's start page leads to, entered as the
// page enters it.
inline bool EnterFromTheLobby(int room) {
  if (CurrentRoomId() != kRoomLobby) SwitchRoom(kRoomLobby);
  SetMenu3DShortcutPage(room);
  return WaitFor(
      [room] {
        MainLoopPass();
        return CurrentRoomId() == room;
      },
      5000);
}

// The game room's two bars, each cut from a still picture of the board
// window; the names end in the suffix.
inline void TakeBarShots(std::vector<Shot>& shots, const std::string& suffix) {
  const QImage board = StillBoardPicture();
  const sNavigationPageBase* nav = RootMenu() != nullptr ? RootMenu()->NavigationPage() : nullptr;
  const sMenuItem* bar = nav != nullptr ? nav->ShortcutBar() : nullptr;
  shots.push_back({"game_navigation_bar" + suffix, ItemPicture(board, nav, bar)});
  shots.push_back({"game_shortcut_bar" + suffix, ItemPicture(board, bar)});
}

// The kids page's coach and game-status overlays (children of the page).
inline void TakeKidsShots(std::vector<Shot>& shots) {
  constexpr std::uint32_t kCoachOverlayId = 0x40000001;
  constexpr std::uint32_t kGameStatusOverlayId = 0x40000064;
  // The status shows the side to move once the room's game is there.
  WaitFor(
      [] {
        MainLoopPass();
        const auto* kids = RootMenu() != nullptr
                               ? dynamic_cast<const sKidsPage*>(RootMenu()->KidsPage())
                               : nullptr;
        return kids != nullptr && kids->gameStatusGroup != nullptr &&
               !kids->gameStatusGroup->playerName.empty();
      },
      5000);
  const QImage board = StillBoardPicture();
  const sMenuItem* kids = RootMenu() != nullptr ? RootMenu()->KidsPage() : nullptr;
  shots.push_back(
      {"kids_coach_overlay",
       ItemPicture(board, kids != nullptr ? kids->FindChild(kCoachOverlayId) : nullptr)});
  shots.push_back(
      {"kids_game_status_overlay",
       ItemPicture(board, kids != nullptr ? kids->FindChild(kGameStatusOverlayId) : nullptr)});
}

// Compares each shot with its stored reference; writes the shots where
// QV_MENU_PICTURES_OUT says.
inline void ExpectLikeTheReferences(const std::vector<Shot>& shots) {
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

}  // namespace qv::menu_pictures
