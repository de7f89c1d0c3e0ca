// The modelled sets shipped in data/DAT hold everything the 3D board adopts
// from a set, with pictures that decode; the arrow pictures and the effect
// and sound sections are there for every set.
#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/settings.h"
#include "board/scene_file.h"
#include "gui/skin/board_set_catalogue.h"
#include "render3d/tga_image.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Points into the source tree, so the tests read the data as it is kept there and not a copy in
// the program folder.
const fs::path kDat = fs::path(QV_SOURCE_DIR) / "data" / "DAT";

// Binary mode keeps the bytes unchanged on every platform. A file that can't be opened gives an
// empty string, so it shows up later as a failed read or a section not found.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<BoardSetInfo> ModelledSets() {
  std::vector<BoardSetInfo> sets;
  for (const auto& entry : fs::directory_iterator(kDat)) {
    BoardSetInfo info;
    // The kind is looked at only after the name has parsed, since parsing is what fills the info.
    // Other files and the flat sets are passed over. The order of the result is whatever the
    // directory gives.
    if (entry.is_regular_file() && ParseBoardSetFileName(entry.path().filename().string(), info) &&
        info.kind == kSetClassic3D)
      sets.push_back(info);
  }
  return sets;
}

TEST(Shipped3dSets, EverySetHoldsWhatTheBoardAdopts) {
  const std::vector<BoardSetInfo> sets = ModelledSets();
  // Without this an empty folder would let the loop below pass with nothing checked.
  ASSERT_GE(sets.size(), 2u);
  const std::string effects = Slurp(kDat / "EFF" / "Eff.ini");
  const std::string sounds = Slurp(kDat / "SND" / "Snd.ini");
  for (const BoardSetInfo& set : sets) {
    SCOPED_TRACE(set.displayName);
    SceneFile scene;
    std::string error;
    ASSERT_TRUE(ReadSceneFile(Slurp(kDat / set.datFile), scene, &error)) << error;
    // An empty string means that no part is missing; otherwise the failure shows the returned
    // text.
    EXPECT_EQ(MissingSceneParts(scene, false), "");
    const SceneObject* field = scene.Find("Field");
    ASSERT_NE(field, nullptr);
    // The board's top is the surface the figures stand on, centred on the axis.
    EXPECT_FLOAT_EQ(field->boundsMax[1], 0);
    EXPECT_FLOAT_EQ(field->boundsMin[0], -field->boundsMax[0]);
    EXPECT_FLOAT_EQ(field->boundsMin[2], -field->boundsMax[2]);
    for (int i = 0; i < 12; ++i) {
      const SceneObject* figure = scene.Find(kSceneObjectNames[i]);
      ASSERT_NE(figure, nullptr);
      EXPECT_FALSE(figure->geometry.Empty()) << figure->name;
      // Every vertex position needs its own texture coordinate.
      EXPECT_EQ(figure->geometry.texCoords.size(), figure->geometry.positions.size());
      // The feet stand at height 0, the same height as the top of the board checked above, so a
      // figure neither floats nor sinks in.
      EXPECT_FLOAT_EQ(figure->boundsMin[1], 0) << figure->name;
      ASSERT_FALSE(figure->materials.empty());
      EXPECT_FALSE(figure->materials[0].image.empty()) << figure->name;
    }
    for (int square = 0; square < kSceneSquareCount; ++square) {
      const SceneObject* object = scene.Find(SquareFieldName(square));
      ASSERT_NE(object, nullptr) << square;
      ASSERT_EQ(object->materials.size(), 1u);
      // SField01 is a1, SField09 a2: each on its own square of the board.
      const float side = (field->boundsMax[0] - field->boundsMin[0]) / 8;
      // Squares count from 0 along the x axis, eight to a row. Square 8 is SField09: 8 % 8 = 0
      // puts it in the first column and 8 / 8 = 1 in the second row, one side further along z. The
      // tolerance allows for float rounding.
      EXPECT_NEAR(object->boundsMin[0], field->boundsMin[0] + side * (square % 8), 1e-4);
      EXPECT_NEAR(object->boundsMin[2], field->boundsMin[2] + side * (square / 8), 1e-4);
    }
    EXPECT_FALSE(scene.Find("Cursors")->visible);
    EXPECT_NE(scene.Find("ShdField"), nullptr);
    EXPECT_NE(scene.Find("LettersW"), nullptr);
    EXPECT_NE(scene.Find("LettersB"), nullptr);
    // Every picture decodes.
    for (const SceneObject& object : scene.objects)
      for (const SceneMaterial& material : object.materials) {
        // A material may come without a picture; only those that carry one are decoded.
        if (material.image.empty()) continue;
        const QImage picture =
            QImage::fromData(reinterpret_cast<const uchar*>(material.image.data()),
                             static_cast<int>(material.image.size()));
        EXPECT_FALSE(picture.isNull()) << object.name;
      }
    const QImage preview(QString::fromStdString((kDat / "BMP" / set.bitmapName).string()));
    // An image that failed to load has size 0 by 0, so this also catches a missing preview.
    EXPECT_EQ(preview.size(), QSize(128, 128));
    // With the brackets only a whole section header matches, not a name that is part of a longer
    // one.
    EXPECT_NE(effects.find("[" + set.displayName + "]"), std::string::npos);
    EXPECT_NE(sounds.find("[" + set.displayName + "]"), std::string::npos);
  }
}

TEST(Shipped3dSets, AllArrowPicturesRead) {
  const char* const styles[] = {"White",         "Black",        "Legal",        "Capture",
                                "Capture_Thick", "Pin",          "Check",        "Check_Thick",
                                "Black_Thick",   "Legal_Thick",  "Pin_Thick",    "White_Thick",
                                "Yellow",        "Yellow_Thick", "Skewer",       "Skewer_Thick",
                                "Erase",         "Defense",      "Defense_Thick"};
  int count = 0;
  for (const char* style : styles)
    for (const char* part : {"_H.tga", "_B.tga", "_T.tga"}) {
      TgaImage image;
      std::string error;
      EXPECT_TRUE(ReadTga(Slurp(kDat / "ARW" / (std::string(style) + part)), image, &error))
          << style << part << ": " << error;
      // Adds 1 for each picture that has a width, so one that reads without error but is empty
      // still lowers the total.
      count += image.width > 0;
    }
  // 19 styles with 3 parts each make 57.
  EXPECT_EQ(count, 57);
}

// The default layouts name a modelled set for the 2D/3D switch and a flat one
// to start on: no Last_set, so no room starts on the modelled set, but for
// the lobby's start room, which opens on it under its scene menu.
TEST(Shipped3dSets, DefaultLayoutsNameAModelledAndAFlatSet) {
  const std::vector<BoardSetInfo> modelled = ModelledSets();
  for (const char* name : {"Default800x600.LAY", "Default1024x768.LAY", "Default1280x1024.LAY",
                           "Default1600x1200.LAY"}) {
    const std::string file = std::string(QV_SOURCE_DIR) + "/data/Layouts/" + name;
    for (int room = 0; room < kRoomCount; ++room) {
      // These two rooms are not checked for set names.
      if (room == kRoomLobby || room == kRoomDatabase) continue;
      SCOPED_TRACE(std::string(name) + " room " + std::to_string(room));
      const BoardSetNames names = ReadBoardSetNames(file, room, false);
      EXPECT_TRUE(std::any_of(modelled.begin(), modelled.end(), [&](const BoardSetInfo& set) {
        return set.displayName == names.set;
      })) << names.set;
      BoardSetInfo flat;
      // Parsing comes first because it fills in the file name that is then looked up. A flat set
      // called Neon, for example, is sought under B0_Neon.dat.
      EXPECT_TRUE(ParseBoardSetFileName("B0_" + names.set2d + ".dat", flat) &&
                  fs::exists(kDat / flat.datFile))
          << names.set2d;
      // With true the call gives the set a room starts on. It is empty for each room checked
      // except the start room, where it equals the modelled set read above.
      EXPECT_EQ(ReadBoardSetNames(file, room, true).set, room == kRoomStart ? names.set : "");
    }
  }
}

}  // namespace
}  // namespace qv
