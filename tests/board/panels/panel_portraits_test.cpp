/*
 * Checks how a player's portrait is chosen and then loaded: ChoosePortrait turns a slot, avatar
 * key, hidden flag and room into a key, file and name, and the loaders turn a key or names into a
 * 76 by 97 picture. The loading tests write solid pictures of different colours into a temporary
 * program folder, so the colour at the centre of a result tells which file it came from. The last
 * test opens the shipped faces archive instead and looks up the picture names in use.
 */
#include "board/panels/panel_portraits.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "../../gui/gui_temp_folder.h"
#include "../../gui/qt_test_app.h"
#include "app/app_state.h"
#include "game/engine_slot.h"
#include "game/personality.h"
#include "gui/data/data_slots.h"
#include "test_pictures.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Makes a white picture that can have the right size but the wrong depth, since a BMP saved from
// an indexed image keeps 8 bits per pixel. White is used for no other test picture, so taking it
// by mistake would show.
std::string EightBitBytes(int width, int height) {
  QImage image(width, height, QImage::Format_Indexed8);
  image.setColorCount(2);
  image.setColor(0, qRgb(0, 0, 0));
  image.setColor(1, qRgb(255, 255, 255));
  image.fill(1);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

QColor Centre(const QImage& image) {
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

class PanelPortraitsTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    MakeFolder("Data");
    // The state is made for root_ first, because PersonalitiesFolder and AvatarsFolder take no
    // argument and are asked for their paths right after.
    ASSERT_EQ(CreateAppState(root_), 1);
    fs::create_directories(PersonalitiesFolder());
    fs::create_directories(AvatarsFolder());
  }
  void TearDown() override {
    // Slots a test opened are closed while the program state and the folder still exist.
    CloseAllDataSlots();
    FreeAppState();
    TempFolderTest::TearDown();
  }
  void WriteAt(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void WritePersonality(const std::string& name, const std::string& picture) {
    Personality p;
    SetFieldText(p.pictureName, picture);
    ASSERT_TRUE(WritePersonalityFile(PersonalityPath(PersonalitiesFolder(), name), p));
  }
};

// The cases fix which rule wins: the famous room beats even avatar 5, hiding beats the engine's
// personality, key 3 is passed on with no file or name, -1 asks for the player's own personality
// and 0 gives the default user.
TEST_F(PanelPortraitsTest, ChoiceFollowsRoomPlayerKindAndAvatar) {
  WritePersonality("Ann", "Ann_Face.BMP");
  auto engine = std::make_unique<Personality>();
  SetFieldText(engine->pictureName, "Orlin.BMP");
  EngineSlot withPersonality;
  withPersonality.kind = kEnginePlayer;
  withPersonality.name = "Orlin";
  // The slot holds a plain pointer from here on, so the test deletes it at the end.
  withPersonality.personality = engine.release();
  EngineSlot bareEngine;
  bareEngine.kind = kEnginePlayer;
  bareEngine.name = "Unnamed";
  EngineSlot ann;
  ann.name = "Ann";
  EngineSlot zed;
  zed.name = "Zed";

  struct Case {
    const char* what;
    const EngineSlot* slot;
    int avatar;
    bool hidden;
    int room;
    PortraitChoice expected;
  } cases[] = {
      {"engine", &withPersonality, 0, false, 1, {0, "Orlin.BMP", "Orlin"}},
      {"engine without personality", &bareEngine, 0, false, 1, {0, "", "Unnamed"}},
      // Hidden: never the engine's own picture, which would give it away.
      {"hidden engine", &withPersonality, 0, true, 1, {0, "Hidden.bmp", ""}},
      {"famous games, engine", &withPersonality, 0, false, kRoomFamous, {0, "master.bmp", "Orlin"}},
      {"famous games, human", &ann, 5, false, kRoomFamous, {0, "master.bmp", "Ann"}},
      {"avatar key", &ann, 3, false, 1, {3, "", ""}},
      {"own personality", &ann, -1, false, 1, {0, "Ann_Face.BMP", "Ann"}},
      {"own personality missing", &zed, -1, false, 1, {0, "User_created.BMP", "Zed"}},
      {"default user", &zed, 0, false, 1, {0, "User.BMP", "User"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChoosePortrait(*c.slot, c.avatar, c.hidden, c.room), c.expected) << c.what;
  delete withPersonality.personality;
  withPersonality.personality = nullptr;
}

// The second name is tried first, as a picture in the personalities folder, and is taken only at
// 76 by 97 and not at 8 bits; otherwise the first name decides. Green therefore means the own
// picture and red the fallback.
TEST_F(PanelPortraitsTest, OwnPictureOnlyWhenItHasTheAvatarSize) {
  Write("Face.bmp", BitmapBytes(76, 97, Qt::red));  // loose item beside the program
  WriteAt(PersonalitiesFolder() + "/Ann.bmp", BitmapBytes(76, 97, Qt::green));
  WriteAt(PersonalitiesFolder() + "/Bob.bmp", BitmapBytes(40, 40, Qt::blue));
  WriteAt(PersonalitiesFolder() + "/Cid.bmp", EightBitBytes(76, 97));

  EXPECT_EQ(Centre(LoadAvatarPicture("Face.bmp", "Ann")), QColor(Qt::green));
  EXPECT_EQ(Centre(LoadAvatarPicture("Face.bmp", "Bob")), QColor(Qt::red));  // wrong size
  EXPECT_EQ(Centre(LoadAvatarPicture("Face.bmp", "Cid")), QColor(Qt::red));  // 8 bits
  EXPECT_EQ(Centre(LoadAvatarPicture("Face.bmp", "")), QColor(Qt::red));
  EXPECT_TRUE(LoadAvatarPicture("Missing.bmp", "Nobody").isNull());
  EXPECT_TRUE(LoadAvatarPicture("", "").isNull());
  // Names never reach outside their folders.
  EXPECT_TRUE(LoadAvatarPicture("../Face.bmp", "../Ann").isNull());
}

// A key is looked up in Avatars.ini and its value names a bitmap in the avatars folder: key 1
// gives Fox and so yellow. A key that fails on the way ends at the gray User.BMP, not at a null
// image.
TEST_F(PanelPortraitsTest, AvatarKeysReadTheAvatarList) {
  Write("User.BMP", BitmapBytes(76, 97, Qt::gray));
  WriteAt(AvatarsFolder() + "/Avatars.ini", "[Avatars]\r\n1=Fox\r\n2=Tiny\r\n3=..\\Fox\r\n");
  WriteAt(AvatarsFolder() + "/Fox.bmp", BitmapBytes(76, 97, Qt::yellow));
  WriteAt(AvatarsFolder() + "/Tiny.bmp", BitmapBytes(20, 20, Qt::yellow));

  EXPECT_EQ(Centre(LoadAvatarPictureByKey(1)), QColor(Qt::yellow));
  for (int key : {2, 3, 9, 0})  // wrong size, unsafe name, no key, no avatar
    EXPECT_EQ(Centre(LoadAvatarPictureByKey(key)), QColor(Qt::gray)) << key;
}

TEST_F(PanelPortraitsTest, NicknameTableIsCaseSensitive) {
  EXPECT_EQ(OpponentPortraitFile("Orlin"), "Orlin.BMP");
  EXPECT_EQ(OpponentPortraitFile("orlin"), "");
  EXPECT_EQ(OpponentPortraitFile(""), "");
}

// Every picture a shipped personality, the nickname table or the panels name
// is in the shipped faces archive, at the avatar size; each personality has
// its own.
TEST_F(PanelPortraitsTest, ShippedFacesHoldEveryNamedPicture) {
  MakeFolder("data/tdata");
  const fs::path shipped = fs::path(QV_SOURCE_DIR) / "data" / "tdata";
  fs::copy_file(shipped / "faces.idx", Path("data/tdata/faces.idx"));
  fs::copy_file(shipped / "faces.dat", Path("data/tdata/faces.dat"));
  // The temporary folder holds no loose pictures here, so what loads below has to come from this
  // archive.
  ASSERT_EQ(OpenDataSlot("data\\tdata\\faces", 1), 1);

  std::set<std::string> names = {"User.BMP", "Hidden.bmp", "master.bmp", "User_created.BMP"};
  // Every shipped personality has a face of its own: none is the silhouette
  // of a player made without a picture, and no two share one.
  std::set<std::string> personalityPictures;
  int personalities = 0;
  for (const auto& entry :
       fs::directory_iterator(fs::path(QV_SOURCE_DIR) / "data" / "Personalities")) {
    Personality p;
    ASSERT_TRUE(ReadPersonalityFile(entry.path().string(), p)) << entry.path();
    const std::string picture = FieldText(p.pictureName);
    EXPECT_NE(picture, "User_created.BMP") << entry.path().filename();
    ++personalities;
    personalityPictures.insert(picture);
    names.insert(picture);
  }
  // The set drops duplicates, so two personalities sharing a picture would make it one smaller
  // than the count.
  EXPECT_EQ(personalityPictures.size(), static_cast<std::size_t>(personalities));
  // A nickname missing from the table would add an empty name, which loads as a null image and
  // fails the size check below.
  for (const char* nick : {"Bram", "Cassius", "Dorian", "Hollis", "Ilse", "Jory", "Maud", "Nell",
                           "Orlin", "Pellam", "Saffi", "Tamsin"})
    names.insert(OpponentPortraitFile(nick));
  for (const std::string& name : names) {
    const QImage picture = LoadAvatarPicture(name, "");
    EXPECT_EQ(picture.size(), QSize(76, 97)) << name;
  }
}

}  // namespace
}  // namespace qv
