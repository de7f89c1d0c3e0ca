// The wallpapers the build draws into the program folder: every room's
// default and one per shipped set, each a 24-bit bitmap the rooms accept;
// the tiles join their neighbours without a seam. And the two flat reward
// sets that make the locks show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "board/board_set_chooser.h"
#include "gui/data/bitmap_file.h"
#include "gui/skin/board_set_catalogue.h"

namespace qv {
namespace {

const std::string kWallpapers = std::string(QV_PROGRAM_DIR) + "/Data/Wallpaper/";

// Mean difference of the channels between two columns (x0, x1) of a picture.
double ColumnStep(const QImage& image, int x0, int x1) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb a = image.pixel(x0, y), b = image.pixel(x1, y);
    sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
  }
  return sum / (3.0 * image.height());
}

TEST(ShippedWallpapers, EveryRoomDefaultIsASeamlessTwentyFourBitTile) {
  for (const char* name :
       {"Pawns", "Kings", "MarbleLightBrown", "Wood", "WoodTile", "Burl", "Varek", "Space"}) {
    const BitmapFile file = ReadBitmapFile(kWallpapers + name + ".bmp");
    ASSERT_EQ(file.status, BitmapStatus::kOk) << name;
    if (std::string(name) == "Space") {
      // The one picture large enough to be stretched.
      EXPECT_EQ(file.image.size(), QSize(1024, 768));
      continue;
    }
    ASSERT_EQ(file.image.size(), QSize(256, 256)) << name;
    // Across the edge (and, turned, top to bottom) the picture changes no
    // more than it does between any two columns inside it.
    const QImage turned = file.image.transformed(QTransform().rotate(90));
    for (const QImage* picture : {&file.image, &turned}) {
      double inside = 0;
      for (int x = 0; x + 1 < 256; ++x)
        inside = std::max(inside, ColumnStep(*picture, x, x + 1));
      EXPECT_LE(ColumnStep(*picture, 255, 0), inside * 1.2 + 2) << name;
    }
  }
}

TEST(ShippedWallpapers, EveryShippedSetHasItsOwnWallpaperAndTwoFlatRewardSetsShip) {
  ScanDatCatalogueIn(std::string(QV_PROGRAM_DIR) + "/Data/DAT");
  ASSERT_GT(DatCatalogueCount(), 0);
  BoardSetInfo info;
  for (int i = 0; DatCatalogueEntry(info, i); ++i)
    EXPECT_EQ(ReadBitmapFile(kWallpapers + info.displayName + ".bmp").status, BitmapStatus::kOk)
        << info.displayName;
  for (const char* reward : {"Neon", "Steel"}) {
    ASSERT_TRUE(FindBoardSet(info, reward)) << reward;
    EXPECT_EQ(info.kind, kSetFlat2D) << reward;
  }
  EXPECT_STREQ(RewardSetForVictories(15), "Neon");
  EXPECT_STREQ(RewardSetForVictories(50), "Steel");
  FreeDatCatalogue();
}

}  // namespace
}  // namespace qv
