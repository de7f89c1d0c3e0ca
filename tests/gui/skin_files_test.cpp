/*
 * Checks how skin text files and bitmaps become colours, fonts, sizes and images. The fixture
 * builds a skin folder in a scratch program folder, and each test there writes small ini files and
 * solid bitmaps into it. Most then make one file the main ini, whose entries lead the loaders to
 * the control files, and compare the filled records with the written values. The chosen main ini
 * is state shared by the whole process, so it must be set before a loader runs and cleared between
 * tests.
 */
#include "gui/skin/skin_files.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <string>

#include "app/app_state.h"
#include "gui/skin/control_skin.h"
#include "gui_temp_folder.h"

namespace qv {
namespace {

// Hex text is read as red, green, blue but stored with red in the lowest byte, so "123456" becomes
// 0x00563412. The decimal form needs three numbers followed by RGB, and each number keeps its low
// eight bits: 300 gives 0x2C and 256 gives 0. Hex digits above the lowest six are dropped too, and
// unreadable text gives 0, the same value as black.
TEST(SkinColorTest, ValueTable) {
  struct Case {
    const char* text;
    SkinColor expected;
  } cases[] = {
      {"ff0000", 0x000000FF},
      {"0xFF0000", 0x000000FF},
      {"0x00ff00", 0x0000FF00},
      {"0000FF", 0x00FF0000},
      {"123456", 0x00563412},
      {"0", 0},
      {"", 0},
      {"zz", 0},
      {"10 20 30 RGB", 0x001E140A},
      {"300 256 1 RGB", 0x0001002C},
      {"RGB 10 20 30", 0},
      {"10 20 RGB", 0},
      {"0x1FF0000", 0x000000FF},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the printed text
  // tells which row failed.
  for (const Case& c : cases)
    EXPECT_EQ(ParseSkinColor(c.text), c.expected) << c.text;
}

// An unknown style gives 0 rather than the normal weight 400, so a capital letter in a skin file
// is enough to lose the bold.
TEST(SkinColorTest, FontWeightIsCaseSensitive) {
  EXPECT_EQ(FontWeightFromStyle("bold"), 600);
  EXPECT_EQ(FontWeightFromStyle("normal"), 400);
  EXPECT_EQ(FontWeightFromStyle("Bold"), 0);
  EXPECT_EQ(FontWeightFromStyle(""), 0);
}

class SkinFilesTest : public TempFolderTest {
 protected:
  // The folders must exist before a bitmap is saved into them. The skin folder is asked for only
  // once the application state has been created on the scratch root.
  void SetUp() override {
    TempFolderTest::SetUp();
    MakeFolder("Data/Skin/gui/frames");
    MakeFolder("Data/Skin/gui/MenuData");
    ASSERT_EQ(CreateAppState(root_), 1);
    skin_ = SkinFolder();
    ASSERT_FALSE(skin_.empty());
    SetSkinMainIni("");
  }
  // Undoes SetUp in reverse order, so that no later test inherits a main ini path into this
  // scratch folder.
  void TearDown() override {
    SetSkinMainIni("");
    FreeAppState();
    TempFolderTest::TearDown();
  }
  // Saves a solid bitmap whose size is what the tests recognise it by. QImage does not create
  // folders, so the target folder must already be there. A failed ASSERT leaves only this helper,
  // and the calling test runs on.
  void Bitmap(const std::string& relative, int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(Path("Data/Skin/" + relative)), "BMP"));
  }
  // Writes a main ini and makes it the current one. A second call within a test should use another
  // file name, because a name equal but for case does not count as a change.
  void Use(const std::string& mainIni, const std::string& text) {
    Write("Data/Skin/" + mainIni, text);
    SetSkinMainIni(skin_ + "/" + mainIni);
  }
  std::string skin_;
};

// SetSkinMainIni returns whether the name changed. The configured name keeps its backslash as
// written, while the full path is joined to the skin folder with forward slashes.
TEST_F(SkinFilesTest, MainIniComparesWithoutCaseAndMissingKeysReadNoneIni) {
  Use("A_skin.ini", "[configuration files]\nbutton=gui\\button.ini\n");
  EXPECT_FALSE(SetSkinMainIni(skin_ + "/a_SKIN.ini"));
  EXPECT_EQ(SkinConfigFileName("button"), "gui\\button.ini");
  EXPECT_EQ(SkinConfigFileName("edit"), "none.ini");
  EXPECT_EQ(SkinFilePath("button"), skin_ + "/gui/button.ini");
  EXPECT_TRUE(SetSkinMainIni(skin_ + "/other.ini"));
}

// The name frames\top is looked up beside thick.ini, in gui, and gets its .bmp ending from the
// loader.
TEST_F(SkinFilesTest, FrameBitmapsAreRelativeToTheControlFile) {
  Bitmap("gui/frames/top.bmp", 7, 5);
  Write("Data/Skin/gui/thick.ini",
        "[resources]\ntop_center_frame=frames\\top\nclose_up=missing\n"
        "[colors]\nactive_caption_text_color=0x102030\n"
        "[dimensions]\ncaption_offset_x=4\nminimized_window_size=abc\n");
  Use("S.ini", "[configuration files]\nthick_frame=gui\\thick.ini\napp_frame=gui\\thick.ini\n");
  FrameSkin frame;
  frame.minOffsetX = 99;  // a reload starts from a clear record
  // Loading succeeds although the close_up picture does not exist; only that image stays null.
  ASSERT_TRUE(LoadFrameSkin(SkinFilePath("thick_frame"), frame));
  EXPECT_TRUE(frame.loaded);
  EXPECT_EQ(frame.top[1].size(), QSize(7, 5));
  EXPECT_TRUE(frame.buttons[6].isNull());
  EXPECT_EQ(frame.activeCaptionText, 0x00302010u);
  EXPECT_EQ(frame.captionOffsetX, 4);
  // A size that is not a number reads as 0.
  EXPECT_EQ(frame.minimizedWindowSize, 0);
  EXPECT_EQ(frame.minOffsetX, 0);
  EXPECT_TRUE(frame.ownFrame);
  // Both keys name the same file, so the differing ownFrame comes from the loader and not from the
  // skin's contents.
  FrameSkin main;
  LoadMainFrameSkin(main);
  EXPECT_FALSE(main.ownFrame);
  EXPECT_FALSE(main.top[1].isNull());
}

// The main ini named here does not exist. A frame still counts as loaded then, so its pictures
// must be tested one by one. Not every default is zero: the tab border is 1.
TEST_F(SkinFilesTest, MissingSkinGivesDefaultsEverywhere) {
  SetSkinMainIni(skin_ + "/nothing.ini");
  WindowSkinDefaults windows;
  LoadWindowSkinDefaults(windows);
  ControlSkinData controls;
  LoadControlSkinData(controls);
  EXPECT_TRUE(windows.frames[0].loaded);
  EXPECT_TRUE(windows.frames[0].top[1].isNull());
  EXPECT_EQ(windows.menu.textUp, 0u);
  EXPECT_EQ(windows.leds.width, 0);
  EXPECT_EQ(windows.capturedPieces.pawnWidth, 0);
  EXPECT_EQ(controls.scrollArrowWidth, 0);
  EXPECT_EQ(controls.tab.borderWidth, 1);
  EXPECT_EQ(controls.edit.borderWidth, 0);
  EXPECT_FALSE(controls.edit.bitmapBorder);
}

// Each bitmap has its own size, so a wrong number shows which picture it was taken from. The
// pawn's size comes from its bitmap, while the captured pieces' width comes from the ini file.
TEST_F(SkinFilesTest, MenuFontsAndSizesFromBitmaps) {
  Write("Data/Skin/gui/menu.ini",
        "[resources]\nmenu_font_name=Arial\nmenu_font_size=13\nmenu_font_style=bold\n"
        "popupmenu_font_name=Arial\npopupmenu_font_size=12\npopupmenu_font_style=Bold\n"
        "[colors]\nmenu_text_color_up=10 20 30 RGB\nborder_color=ABCDEF\n");
  Bitmap("gui/pawn.bmp", 11, 13);
  Write("Data/Skin/gui/captured.ini",
        "[resources]\npawn_white=pawn\n[dimensions]\nwidth=20\nheight=22\n");
  Bitmap("gui/MenuData/led_off.bmp", 9, 4);
  Bitmap("gui/MenuData/wnd.bmp", 30, 31);
  // Unlike the other two entries, MenuData names a folder, in which the pictures are found by
  // fixed names.
  Use("S.ini",
      "[configuration files]\nmenu=gui\\menu.ini\ncaptured_pieces=gui\\captured.ini\n"
      "MenuData=gui\\MenuData\n");
  WindowSkinDefaults w;
  LoadWindowSkinDefaults(w);
  EXPECT_EQ(w.menu.fontFace, "Arial");
  EXPECT_EQ(w.menu.fontSize, 13);
  EXPECT_EQ(w.menu.barFont.weight(), 600);
  EXPECT_EQ(w.menu.barFont.pixelSize(), 13);
  EXPECT_EQ(w.menu.popupFont.pixelSize(), 12);
  // The style "Bold" with a capital is not recognised, so the popup font must not get the 600 of
  // the menu bar font.
  EXPECT_NE(w.menu.popupFont.weight(), 600);
  EXPECT_EQ(w.menu.textUp, 0x001E140Au);
  EXPECT_EQ(w.menu.border, 0x00EFCDABu);
  EXPECT_EQ(w.capturedPieces.pawnWidth, 11);
  EXPECT_EQ(w.capturedPieces.pawnHeight, 13);
  EXPECT_EQ(w.capturedPieces.width, 20);
  EXPECT_EQ(w.leds.width, 9);
  EXPECT_TRUE(w.leds.on.isNull());
  EXPECT_EQ(w.knights.width, 30);
  EXPECT_EQ(w.knights.height, 31);
}

// A key left out, such as the white player's name colour, reads as 0. The border colours sit in
// the same global file but are loaded by a separate call into the control record.
TEST_F(SkinFilesTest, PanelColoursByKey) {
  Write("Data/Skin/gui/global.ini",
        "[colors]\nwhite_clock_on_color=FF0000\nblack_clock_on_color=0000FF\n"
        "pers_borderBkColor=00FF00\ngame_chart_axis_color=1 2 3 RGB\n"
        "border_color1=112233\n");
  Use("S.ini", "[configuration files]\nglobal=gui\\global.ini\n");
  PanelColors panel;
  LoadPanelColors(panel);
  EXPECT_EQ(panel.white.clockOn, 0xFFu);
  EXPECT_EQ(panel.black.clockOn, 0xFF0000u);
  EXPECT_EQ(panel.white.name, 0u);
  EXPECT_EQ(panel.persBorderBack, 0xFF00u);
  EXPECT_EQ(panel.chartAxis, 0x030201u);
  ControlSkinData controls;
  LoadBorderColors(controls);
  EXPECT_EQ(controls.borderColor1, 0x332211u);
}

TEST_F(SkinFilesTest, ControlFileRules) {
  Bitmap("gui/eleft.bmp", 3, 10);
  Bitmap("gui/vtop.bmp", 16, 17);
  Bitmap("gui/vtrack.bmp", 16, 2);
  Bitmap("gui/vtrackdown.bmp", 16, 3);
  Bitmap("gui/bl.bmp", 6, 22);
  Write("Data/Skin/gui/edit.ini",
        "[resources]\nborder_left=eleft\n[dimensions]\nborder_width=7\n"
        "[colors]\nbackground_color=FFFFFF\n");
  Write("Data/Skin/gui/edit2.ini", "[dimensions]\nborder_width=2\n");
  Write("Data/Skin/gui/scroll.ini",
        "[resources]\nv_top_button_up=vtop\nv_track_up=vtrack\nv_track_down=vtrackdown\n"
        "h_track_up=vtrack\nh_track_down=vtrackdown\n");
  Write("Data/Skin/gui/button.ini",
        "[resources]\nbutton_left_up=bl\nbutton_left_disabled=bl\n"
        "[colors]\ntext_color_down=00FF00\ngroup_text_color_disabled=0000FF\n"
        "[dimensions]\ntext_offset_x_down=1\ntext_offset_y_disable_check=2\n");
  Write("Data/Skin/gui/tab.ini", "[dimensions]\ndown_offset_y=2\n");
  Use("S.ini",
      "[configuration files]\nedit=gui\\edit.ini\nscroll=gui\\scroll.ini\n"
      "button=gui\\button.ini\ntab=gui\\tab.ini\n");
  ControlSkinData c;
  LoadControlSkinData(c);
  EXPECT_TRUE(c.edit.bitmapBorder);
  // The left border bitmap is 3 pixels wide and overrides the border_width of 7 in the file.
  EXPECT_EQ(c.edit.borderWidth, 3);
  EXPECT_EQ(c.edit.background, 0xFFFFFFu);
  EXPECT_EQ(c.scrollArrowWidth, 16);
  EXPECT_EQ(c.scrollArrowHeight, 17);
  // The vertical track uses the up image, 2 pixels high, for all its states and ignores
  // v_track_down. The horizontal track does take its down image, which is 3 high.
  for (const QImage& image : c.scroll.vTrack)
    EXPECT_EQ(image.height(), 2);
  EXPECT_EQ(c.scroll.hTrack[2].height(), 3);
  EXPECT_TRUE(c.scroll.vTop[2].isNull());  // the pressed image, which is missing
  EXPECT_EQ(c.scroll.vTopPlain[1].height(), 17);
  EXPECT_FALSE(c.button.left[kStateUp].isNull());
  EXPECT_TRUE(c.button.left[kStateDown].isNull());
  EXPECT_FALSE(c.button.left[kStateDisabled].isNull());
  EXPECT_EQ(c.button.text[kStateDown], 0xFF00u);
  EXPECT_EQ(c.button.groupText[kStateDisabled], 0xFF0000u);
  EXPECT_EQ(c.button.textOffsetX[1], 1);
  EXPECT_EQ(c.button.textOffsetY[5], 2);
  EXPECT_EQ(c.tab.borderWidth, 1);
  EXPECT_EQ(c.tab.offsetY[kStateDown], 2);

  // The same record is loaded again from a file without border pictures. The edit part must be
  // reset first, or the old bitmap border would outlive the change; now border_width=2 counts.
  Use("T.ini", "[configuration files]\nedit=gui\\edit2.ini\n");
  LoadEditSkin(c);
  EXPECT_FALSE(c.edit.bitmapBorder);
  EXPECT_EQ(c.edit.borderWidth, 2);
  EXPECT_TRUE(c.edit.border[7].isNull());
}

// What matters is where a path ends after its parent steps are resolved, not whether it leaves the
// folder on the way.
TEST_F(SkinFilesTest, NamesMayWalkAboutButNeverEndOutsideTheSkinFolder) {
  // A file and a bitmap just outside the skin folder, and their twins inside.
  Write("Data/outside.ini", "[colors]\ntext_color=FF0000\n");
  // The parent step puts this bitmap in Data, beside the skin folder. It really exists, so a null
  // image later means the name was refused and not that the file was absent.
  Bitmap("../outside.bmp", 4, 4);
  Write("Data/Skin/gui/inside.ini", "[colors]\ntext_color=00FF00\n");
  Bitmap("gui/frames/inside.bmp", 5, 5);
  Write("Data/Skin/gui/frames/frame.ini",
        "[resources]\ntop_center_frame=..\\..\\..\\outside\n"
        "top_left_frame=..\\..\\gui\\frames\\inside\n"
        "top_right_frame=..\\frames\\..\\..\\..\\Skin\\gui\\frames\\inside\n");
  Use("S.ini",
      "[configuration files]\nstatic=..\\outside.ini\nthick_frame=gui\\frames\\frame.ini\n"
      "edit=gui\\..\\gui\\inside.ini\nMenuData=..\\..\\Data\\Skin\\gui\\MenuData\n");
  // A refused control file is replaced by none.ini inside the skin folder, so its colours read as
  // 0 instead of the red in the outside file.
  EXPECT_EQ(SkinFilePath("static"), skin_ + "/none.ini");
  EXPECT_EQ(SkinFilePath("MenuData"), skin_ + "/gui/MenuData");
  // From gui, two steps up end in Data, which gives an empty path; one step up ends in the skin
  // folder itself. P.ini is never written here, so the check does not depend on the file existing.
  EXPECT_EQ(SkinFolderFile("gui\\..\\..\\P.ini"), "");
  EXPECT_EQ(SkinFolderFile("gui\\..\\P.ini"), skin_ + "/P.ini");
  ControlSkinData c;
  LoadStaticSkin(c);
  EXPECT_EQ(c.staticText.text, 0u);
  EXPECT_EQ(ReadSkinColor(SkinFilePath("edit"), "text_color"), 0xFF00u);
  FrameSkin frame;
  LoadFrameSkin(SkinFilePath("thick_frame"), frame);
  EXPECT_TRUE(frame.top[1].isNull());
  EXPECT_EQ(frame.top[0].size(), QSize(5, 5));
  // Out through the data folder and back in ends inside.
  EXPECT_EQ(frame.top[2].size(), QSize(5, 5));
}

// Properties are read from the file named in the call, with no main ini chosen. A missing key and
// a missing file both give empty text, so a caller cannot tell them apart.
TEST_F(SkinFilesTest, SkinPropertyReadsRelativeToTheSkinFolder) {
  Write("Data/Skin/P.ini", "[properties]\nname=Plain\npreviewbmp=gui\\p\n");
  EXPECT_EQ(ReadSkinProperty("P.ini", "name"), "Plain");
  EXPECT_EQ(ReadSkinProperty("P.ini", "lobby_wallpaper"), "");
  EXPECT_EQ(ReadSkinProperty("missing.ini", "name"), "");
}

}  // namespace
}  // namespace qv
