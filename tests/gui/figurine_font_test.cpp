// Figurine notation as the user sees it: the figurine codes of a move text
// become the Unicode figures, and the font the chess font's name stands for
// is the one the build ships in the program's Data folder, which has every
// figure, whatever fonts this machine has installed.
#include "gui/skin/figurine_font.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../app/app_fixture.h"
#include "chess/notation.h"
#include "gui/skin/skin_files.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using FigurineFontTest = AppFixture;

TEST_F(FigurineFontTest, TheShippedFontDrawsEveryFigureUnderTheChessFontsName) {
  const fs::path shipped = FigurineFontFile(std::string(QV_PROGRAM_DIR) + "/Data");
  ASSERT_TRUE(fs::exists(shipped)) << "made by the figurine_font target: " << shipped;
  fs::create_directories(Path("Data/Fonts"));
  fs::copy_file(shipped, FigurineFontFile(DataFolder()));

  const QString family = LoadFigurineFont();
  ASSERT_FALSE(family.isEmpty()) << "the shipped file is a font";
  // The move list, the message boxes and the skins' chess font all ask for
  // it by the chess font's name.
  for (const QFont& font : {ChessFigureFont(10, QFont::DemiBold), SkinFont(kChessFontName, 10, 600),
                            QFont(kChessFontName, 11)}) {
    EXPECT_EQ(QFontInfo(font).family(), family);
    const QFontMetrics metrics(font);
    for (char32_t figure = 0x2654; figure <= 0x265F; ++figure)
      EXPECT_TRUE(metrics.inFontUcs4(figure)) << std::hex << static_cast<unsigned>(figure);
  }
  // A move text in figurine notation, as the windows show it.
  const QString shown =
      QString::fromStdString(FigurineTextUtf8("1. \x87"
                                              "f3 \x8B"
                                              "xe2"));
  EXPECT_EQ(shown, QString::fromUtf8("1. \u2658f3 \u2654xe2"));
  const QFontMetrics metrics(ChessFigureFont(10, QFont::DemiBold));
  for (const QChar c : shown)
    EXPECT_TRUE(metrics.inFont(c)) << static_cast<unsigned>(c.unicode());
}

}  // namespace
}  // namespace qv
