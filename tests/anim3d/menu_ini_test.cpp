// The skin's menu description: the key scheme, fractions in float keys,
// colours with their alpha byte, the description alignment's first digit,
// numbered series, a missing file, and the controls the readers build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "anim3d/menu_ini.h"
#include "render3d/tga_image.h"

namespace qv {
namespace {

// Writes a small skin folder before a test and deletes it afterwards, so the tests can open it by
// path without depending on the skins in the source tree.
class MenuIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test programs that run at the same time from writing into,
    // or deleting, one another's folder.
    folder_ =
        std::filesystem::temp_directory_path() / ("qv_menu_ini_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // test opens it. Some entries are wrong on purpose: a colour that is a word, a width that is
    // not a number, an empty alignment, and a pressed picture for which no file is written.
    std::ofstream(folder_ / "MainPage.ini") << R"([global]
AlignX1=12
AlignY3=-7
x-Join=12.5
y-Join=40
dx-Join=80
dy-Join=24
Selectable-Join=JoinUp
Pressed-Join=JoinDown
x-OnlineText=3
color-OnlineText=0x102030C0
color-Hidden=ff000000
color-Bad=purple
DescAlign-A=3rd
DescAlign-B=
Width=abc

[startroom]
Img-BackGround=Back
dx-BackGround=640
dy-BackGround=448
color-PlayTxt0=0x000000FF
color-PlayTxt5=0xFFFFFF80

[clock]
tga-Hand=Back
localx-Hand=4
localy-Hand=60
screenx-Hand=100
screeny-Hand=200
texcoordsU2-Hand=16
texcoordsV3-Hand=8
dx-Hand=64
dy-Hand=8
)";
    // Opened in binary so that no picture byte is changed as a line ending. The 32 by 16 size
    // matters to the rotating bitmap test, which expects its texture coordinates as fractions of
    // it.
    std::ofstream(folder_ / "Back.tga", std::ios::binary)
        << WriteTga(MakeTgaImage(32, 16, 0x808080FF));
    std::ofstream(folder_ / "JoinUp.tga", std::ios::binary)
        << WriteTga(MakeTgaImage(8, 8, 0xFFFFFFFF));
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

TEST_F(MenuIniTest, ValuesFollowTheKeySchemeAndTheirDefaults) {
  const MenuIni ini(folder_.string());
  ASSERT_TRUE(ini.Loaded());
  // This form joins prefix and name into the key x-Join and gives 0 when the key is absent. The
  // form with a number takes the whole key and a default of the caller's choice.
  EXPECT_EQ(ini.Float("global", "x-", "Join"), 12.5f);
  EXPECT_EQ(ini.Float("global", "x-", "Missing"), 0);
  // The default of 5 stands in for an absent key. A key that is present but unreadable gives 0
  // instead, as the next check shows by contrast.
  EXPECT_EQ(ini.Float("global", "Width", 5), 0);  // not a number
  EXPECT_EQ(ini.Float("global", "Missing", 5), 5);
  EXPECT_EQ(ini.GlobalInt("AlignX1"), 12);
  EXPECT_EQ(ini.GlobalIntAsFloat("AlignY3"), -7.0f);
  EXPECT_EQ(ini.GlobalInt("AlignX4"), 0);
  EXPECT_EQ(ini.HexColour("global", "color-OnlineText"), 0x102030C0u);
  // The 0x prefix is optional. A word that is not hexadecimal is treated like a missing key, and
  // both give the default colour.
  EXPECT_EQ(ini.HexColour("global", "color-Hidden"), 0xFF000000u);
  EXPECT_EQ(ini.HexColour("global", "color-Bad"), kMenuDefaultColour);
  EXPECT_EQ(ini.HexColour("global", "color-Missing"), kMenuDefaultColour);
  EXPECT_EQ(ini.ImageFile("Back"), (folder_ / "Back.tga").string());
}

TEST_F(MenuIniTest, OnlyTheFirstCharacterOfDescAlignCounts) {
  const MenuIni ini(folder_.string());
  // The digit is taken from the first character, so "3rd" gives 3, and an empty value gives 0.
  EXPECT_EQ(DescAlignOf(ini.Text("global", "DescAlign-", "A")), 3);
  EXPECT_EQ(DescAlignOf(ini.Text("global", "DescAlign-", "B")), 0);
  // The character's distance from '0' is returned without a range check, here 120 - 48 = 72. A
  // caller therefore has to compare the result with the smallest and largest alignment.
  EXPECT_EQ(DescAlignOf("x"), 'x' - '0');  // outside 1..5: no box is drawn for it
}

TEST_F(MenuIniTest, TextsTakeTheirColourAndAlphaFromTheColourKey) {
  const MenuIni ini(folder_.string());
  sMenuItem root(nullptr, "root", 1);
  sStaticText* online = ReadMenuText(&root, ini, "global", "OnlineText", 0x77);
  EXPECT_EQ(online->Id(), 0x77u);
  EXPECT_EQ(online->x, 3);
  // The lowest byte of 0x102030C0 is the alpha, C0 or 192, and the highest is red, 10 or 16. Both
  // are divided by 255.
  EXPECT_FLOAT_EQ(online->alpha, 192.0f / 255);
  EXPECT_FLOAT_EQ(online->colour[0], 16.0f / 255);
  EXPECT_STREQ(online->text, "no user");
  // In ff000000 the red byte is full but the alpha byte is zero, so the text exists and is
  // invisible.
  EXPECT_EQ(ReadMenuText(&root, ini, "global", "Hidden", 1)->alpha, 0);

  sStaticText* series[6] = {};
  // Ids count up from the one passed in, so the sixth text gets 0x20000008. The array must have
  // room for as many entries as the count says.
  ReadTextSeries(&root, series, 6, ini, "startroom", "PlayTxt", 0x20000003);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(series[i]->Id(), 0x20000003u + static_cast<std::uint32_t>(i));
  EXPECT_EQ(series[0]->alpha, 1);
  EXPECT_FLOAT_EQ(series[5]->alpha, 128.0f / 255);
  EXPECT_EQ(series[3]->alpha, 1);  // no colour key: opaque white
  EXPECT_EQ(SeriesName("Play", 5), "Play5");
}

TEST_F(MenuIniTest, ButtonsAndBitmapsGetTheirRectangleAndPictures) {
  const MenuIni ini(folder_.string());
  sMenuItem root(nullptr, "root", 1);
  sButton* join = ReadPushButton(&root, ini, "global", "Join", 0x40000001);
  EXPECT_EQ(join->x, 12.5f);
  EXPECT_EQ(join->width, 80);
  // The description names no key for the button, so 13 comes from the reader.
  EXPECT_EQ(join->hotKey, 13);
  // Pictures are indexed by visual state: 1 is the selectable one and 3 the pressed one.
  ASSERT_TRUE(join->images[1]->texture);
  EXPECT_EQ(join->images[1]->texture->width, 8);
  // The material is there even when its picture is not, and just the texture pointer is empty.
  // Code that reads a button's pictures has to test the texture.
  EXPECT_FALSE(join->images[3]->texture);  // named but absent: drawn without it
  EXPECT_FALSE(join->images[0]->texture);  // not named

  sStaticBitmap* back = ReadMenuBitmap(&root, ini, "startroom", "BackGround");
  EXPECT_EQ(back->width, 640);
  EXPECT_EQ(back->fillMode, 0);
  EXPECT_EQ(back->alpha, 1);
  ASSERT_TRUE(back->material->texture);
  // The rectangle of 640 by 448 comes from the description, while the texture keeps the size of
  // its file. Neither is adjusted to the other.
  EXPECT_EQ(back->material->texture->height, 16);

  sRotationBitmap* hand = ReadRotatingBitmap(&root, ini, "clock", "Hand");
  EXPECT_EQ(hand->x, 100);
  EXPECT_EQ(hand->pivotY, 60);
  EXPECT_EQ(hand->width, 64);
  // The description gives texture coordinates in pixels, and they are stored as fractions of the
  // picture's width and height.
  EXPECT_EQ(hand->corners[1].u, 0.5f);  // 16 of 32 pixels
  EXPECT_EQ(hand->corners[2].v, 0.5f);  // 8 of 16
}

TEST(MenuIni, AMissingFileGivesEveryDefault) {
  const MenuIni ini("/no/such/skin/MenuData");
  EXPECT_FALSE(ini.Loaded());
  sMenuItem root(nullptr, "root", 1);
  // The reader still returns a control when there is no description, with a rectangle of zero
  // size, so its callers need no null check for that case.
  sButton* join = ReadPushButton(&root, ini, "global", "Join", 1);
  EXPECT_EQ(join->x, 0);
  EXPECT_EQ(join->width, 0);
  EXPECT_EQ(ini.GlobalInt("WinMoveX2"), 0);
}

TEST(CutUtf8, NeverSplitsACharacter) {
  // The limit counts bytes, not characters. The third text is four bytes long and a limit of 3
  // would keep half of its last character, so the cut moves back to 2. Two three-byte characters
  // with a limit of 5 leave just the first.
  const struct {
    const char* text;
    std::size_t max;
    const char* cut;
  } cases[] = {{"abc", 5, "abc"},
               {"abcdef", 3, "abc"},
               {"ab\xC3\xA9", 3, "ab"},
               {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
               {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
               {"x", 0, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(CutUtf8(c.text, c.max), c.cut) << c.text << " " << c.max;
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The skins' own descriptions: every section the menus read, and pictures
// that load for the buttons they name.
TEST(MenuIniSkins, EverySkinDescribesEverySectionWithPicturesThatLoad) {
  // The number is how many Play buttons the section holds. It is checked from both sides: for 8,
  // Play7 must load and Play8 must have no x- key. Adding or removing a shortcut in a skin
  // therefore means changing the number here too.
  const std::pair<const char*, int> shortcuts[] = {
      {"Shortcuts-Training", 8},     {"Shortcuts-Expert", 5},          {"Shortcuts-SetupBoard", 8},
      {"Shortcuts-Tournament", 4},   {"Shortcuts-NetLobby", 9},        {"Shortcuts-NetLobbyLan", 8},
      {"Shortcuts-Academy", 3},      {"Shortcuts-Famous", 3},          {"Shortcuts-Kids", 5},
      {"Shortcuts-Puzzle", 2},       {"Shortcuts-KidsMiniGames", 1},   {"Shortcuts-KidsAcademy", 5},
      {"Shortcuts-NetTraining", 13}, {"Shortcuts-NetTrainingLan", 10}, {"Shortcuts-NetExpert", 6}};
  for (const char* skin : {"Default", "Slate"}) {
    // Adds the skin's name to failure messages, which would otherwise look the same for both
    // passes of the loop.
    SCOPED_TRACE(skin);
    const MenuIni ini(std::string(QV_SOURCE_DIR) + "/data/Skin/" + skin + "/MenuData");
    ASSERT_TRUE(ini.Loaded());
    sMenuItem root(nullptr, "root", 1);
    // Builds the button as the menus' reader does and accepts it when all its state pictures have
    // a texture and its rectangle is not empty. A file that is named but absent shows up here as
    // an empty texture.
    const auto loads = [&](std::string_view section, std::string_view name) {
      sButton* button = ReadPushButton(&root, ini, section, name, 2);
      for (const auto& image : button->images)
        if (!image->texture) return false;
      return button->width > 0 && button->height > 0;
    };
    EXPECT_TRUE(loads("global", "Join"));
    for (const char* name : {"MainPlay", "Play5", "Learn3", "Kids3", "In0", "Out", "Min", "Max"})
      EXPECT_TRUE(loads("startroom", name)) << name;
    EXPECT_TRUE(ReadMenuBitmap(&root, ini, "startroom", "BackGround")->material->texture);
    for (const char* nav : {"Navigation", "Navigation-Kids"}) {
      for (const char* name : {"Icon0", "Icon2", "ArrowUp", "ArrowLeft", "ArrowRight", "Play0"})
        EXPECT_TRUE(loads(nav, name)) << nav << " " << name;
      EXPECT_TRUE(ReadMenuBitmap(&root, ini, nav, "Back")->material->texture);
      EXPECT_FALSE(ini.Text(nav, "Desc-", "Icon1").empty());
    }
    for (const auto& [section, count] : shortcuts) {
      EXPECT_TRUE(loads(section, SeriesName("Play", count - 1))) << section;
      // Text gives an empty string for an absent key, which is how the end of the series is
      // recognised.
      EXPECT_EQ(ini.Text(section, "x-", SeriesName("Play", count)), "") << section;
      EXPECT_TRUE(ReadMenuBitmap(&root, ini, section, "Back")->material->texture) << section;
    }
    EXPECT_FALSE(ini.Text("startroom", "Desc-", "Play0").empty());
    // DescAlignOf does not limit its result, so the range is checked here.
    const int align = DescAlignOf(ini.Text("startroom", "DescAlign-", "Play0"));
    EXPECT_TRUE(align >= kDescAlignMin && align <= kDescAlignMax);
    for (const char* name : {"CoachBack", "GameStatusBack", "GameStatusFace"})
      EXPECT_TRUE(ReadMenuBitmap(&root, ini, "kidsroom", name)->material->texture) << name;
    EXPECT_TRUE(loads("kidsroom", "Out"));
    EXPECT_GT(ini.Float("kidsroom", "dx-", "ClockText"), 0);
  }
}

// The start page's and the navigation bar's choices tell where they lead by
// their pictures: no two choices of a skin share a picture, and a button's
// greyed, normal, focused and pressed pictures all differ.
TEST(MenuIniSkins, EachChoiceHasAPictureOfItsOwnInFourStates) {
  for (const char* skin : {"Default", "Slate"}) {
    SCOPED_TRACE(skin);
    const MenuIni ini(std::string(QV_SOURCE_DIR) + "/data/Skin/" + skin + "/MenuData");
    ASSERT_TRUE(ini.Loaded());
    sMenuItem root(nullptr, "root", 1);
    for (const char* section : {"startroom", "Navigation", "Navigation-Kids"}) {
      SCOPED_TRACE(section);
      // Collected anew for each section, so a picture may appear again in another section but not
      // twice within the same one.
      std::vector<std::pair<std::string, std::vector<std::uint8_t>>> normal;
      for (const auto& [group, count] : {std::pair{"Play", 6}, {"Learn", 4}, {"Kids", 4}})
        for (int i = 0; i < count; ++i) {
          const std::string name = SeriesName(group, i);
          sButton* button = ReadPushButton(&root, ini, section, name, 2);
          std::vector<std::vector<std::uint8_t>> states;
          for (const auto& image : button->images) {
            // Stops the test at once, because the next line reads the pixels through this pointer
            // and the comparisons below need state 1 to be present.
            ASSERT_TRUE(image->texture) << name;
            states.push_back(image->texture->rgba);
          }
          // Starting the inner loop at a + 1 compares each pair once and never a picture with
          // itself. Four states give six comparisons.
          for (std::size_t a = 0; a < states.size(); ++a)
            for (std::size_t b = a + 1; b < states.size(); ++b)
              EXPECT_NE(states[a], states[b]) << name << " states " << a << " and " << b;
          // Compares the normal picture with those of the choices before it. Its own entry is
          // added afterwards, since otherwise it would match itself.
          for (const auto& [other, pixels] : normal)
            EXPECT_NE(pixels, states[1]) << name << " looks like " << other;
          normal.emplace_back(name, states[1]);
        }
    }
  }
}

}  // namespace
}  // namespace qv
