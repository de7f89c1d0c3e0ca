/*
 * Checks start-up, switching and failure of skins, and the chooser dialog, using the two real
 * skins copied into a scratch program folder. A test starts the skin system, opens the resource
 * slot, and then switches by ini file name. The effects are read from the application's style, the
 * resource slot and the current skin's name. All of that is shared by the whole process, so the
 * fixture restores it after each test, or one skin would leak into the next test.
 */
#include "gui/skin/gui_skin.h"

#include <QLabel>
#include <QListWidget>

#include "gui/skin/skin_chooser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/settings.h"
#include "gui/data/data_slots.h"
#include "gui_temp_folder.h"
#include "platform/native_path.h"
#include "qt_test_app.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A program folder with the program's own two skins.
class GuiSkinTest : public TempFolderTest {
 protected:
  // The Data folder must exist before the copy, which creates the Skin folder but not its parents.
  // The application state is created on the scratch folder once the skins are in place, and the
  // plain style's name is noted before any skin replaces it.
  void SetUp() override {
    TempFolderTest::SetUp();
    MakeFolder("Data");
    fs::copy(fs::path(QV_SOURCE_DIR) / "data" / "Skin", Path("Data/Skin"),
             fs::copy_options::recursive);
    ASSERT_EQ(CreateAppState(root_), 1);
    ASSERT_NE(TheAppSettings(), nullptr);
    baseStyle_ = QApplication::style()->name();
    SetSkinMainIni("");
  }
  // The skin system and its slot are closed and a fresh base style installed while the state and
  // the files still exist. The base class deletes the folder last.
  void TearDown() override {
    ShutdownGui();
    CloseResourceSlot(kResourceSlot);
    SetSkinMainIni("");
    QApplication::setStyle(QStyleFactory::create(baseStyle_));
    FreeAppState();
    TempFolderTest::TearDown();
  }
  // Gives null when the application's style is not a skin, so tests use it both to read the skin
  // and to see that one is installed.
  const SkinStyle* AppSkinStyle() const {
    return qobject_cast<const SkinStyle*>(QApplication::style());
  }
  QString baseStyle_;
};

TEST_F(GuiSkinTest, StartUpTakesTheDefaultSkinAndOpensItsResourceSlot) {
  ASSERT_TRUE(InitGuiSkin());
  EXPECT_EQ(CurrentSkinFile(), "Default_skin.ini");
  ASSERT_NE(AppSkinStyle(), nullptr);
  const SkinSet& skin = AppSkinStyle()->skin();
  EXPECT_FALSE(skin.controls.button.center[kStateUp].isNull());
  EXPECT_FALSE(skin.controls.scroll.vThumbCenter[0].isNull());
  EXPECT_EQ(skin.controls.scrollArrowWidth, 16);
  EXPECT_FALSE(skin.controls.edit.bitmapBorder);
  EXPECT_EQ(skin.windows.leds.width, 12);
  EXPECT_NE(GuiResourceManager(), nullptr);
  ASSERT_TRUE(LoadStartupSkin(SkinMainIni()));
  ASSERT_TRUE(OpenSkinResourceSlot());
  QImage image;
  // The same bitmap library is asked in upper and lower case, as names are matched without regard
  // to case. A name that tries to step into another skin's folder finds nothing.
  EXPECT_EQ(LoadSkinBitmap("LBCMBUP", kResourceSlot, &image), 1);
  EXPECT_EQ(image.width(), 13);
  EXPECT_FALSE(LoadQV256Bitmap("lbcmbdn").isNull());
  EXPECT_TRUE(LoadQV256Bitmap("../Slate/lbcmbdn").isNull());
}

TEST_F(GuiSkinTest, SwitchingRepolishesExistingWidgets) {
  ASSERT_TRUE(InitGuiSkin());
  ASSERT_TRUE(OpenSkinResourceSlot());
  // The widgets are built and shown before the switch, because the point is that existing ones
  // take on the new style and palette.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  auto* button = new QPushButton("OK", &window);
  layout->addWidget(edit);
  layout->addWidget(button);
  window.show();
  const QColor oldBase = edit->palette().color(QPalette::Base);
  const QColor oldText = button->palette().color(QPalette::ButtonText);

  // The file name is compared without regard to case, so this is the current skin and no work is
  // done.
  EXPECT_EQ(ApplySkin("default_SKIN.ini", 1), SkinChange::kSameSkin);
  ASSERT_EQ(ApplySkin("Slate_skin.ini", 1), SkinChange::kApplied);
  EXPECT_EQ(CurrentSkinFile(), "Slate_skin.ini");
  ASSERT_NE(AppSkinStyle(), nullptr);
  EXPECT_EQ(edit->style(), QApplication::style());
  EXPECT_EQ(button->style(), QApplication::style());
  EXPECT_NE(edit->palette().color(QPalette::Base), oldBase);
  EXPECT_NE(button->palette().color(QPalette::ButtonText), oldText);
  EXPECT_EQ(edit->palette().color(QPalette::Base),
            ToQColor(AppSkinStyle()->skin().controls.edit.background));
  EXPECT_TRUE(AppSkinStyle()->skin().controls.edit.bitmapBorder);
  EXPECT_EQ(AppSkinStyle()->skin().controls.edit.borderWidth, 3);
  // The resource slot follows the skin.
  ASSERT_NE(DataSlotRecord(kResourceSlot), nullptr);
  EXPECT_NE(DataSlotRecord(kResourceSlot)->name.find("Slate"), std::string::npos);

  // A button drawn by the two skins looks different.
  auto grab = [button] { return button->grab().toImage(); };
  // Each grab renders the same button again, so the two images can differ only through the skin.
  const QImage slate = grab();
  ASSERT_EQ(ApplySkin("Default_skin.ini", 0), SkinChange::kApplied);
  EXPECT_NE(grab(), slate);
}

TEST_F(GuiSkinTest, ABrokenSkinKeepsTheCurrentOne) {
  ASSERT_TRUE(InitGuiSkin());
  ASSERT_TRUE(OpenSkinResourceSlot());
  const std::string mainIni = SkinMainIni();
  // Compared by address below: a failed switch must keep the very same style object, not build an
  // equal one.
  const SkinStyle* before = AppSkinStyle();
  ASSERT_NE(before, nullptr);

  // No GUI resource library; then no 256-colour library; then no main ini.
  Write("Data/Skin/NoGui_skin.ini",
        "[properties]\nname=NoGui\n[configuration files]\nGUIResources=Slate\\missing.idx\n"
        "QV256Data=Slate\\qv256.idx\n");
  Write("Data/Skin/No256_skin.ini",
        "[properties]\nname=No256\n[configuration files]\nGUIResources=Slate\\gui.idx\n"
        "QV256Data=Slate\\missing.idx\n");
  // Each file fails at a different stage, and the last one was never written. Everything is
  // checked again after each failure, so a half-finished switch would show up.
  for (const char* file : {"NoGui_skin.ini", "No256_skin.ini", "Gone_skin.ini"}) {
    EXPECT_EQ(ApplySkin(file, 1), SkinChange::kBroken) << file;
    EXPECT_EQ(CurrentSkinFile(), "Default_skin.ini") << file;
    EXPECT_EQ(SkinMainIni(), mainIni) << file;
    EXPECT_EQ(AppSkinStyle(), before) << file;
    EXPECT_EQ(DataSlotLoaded(kResourceSlot), 1) << file;
    EXPECT_NE(GuiResourceManager(), nullptr) << file;
  }
  // What the next start reads: the user's stored skin is still the working one.
  EXPECT_TRUE(LoadStartupSkin(ResolveDataPath(SkinFolder(), CurrentSkinFile())));
  EXPECT_TRUE(OpenSkinResourceSlot());
  // And a good skin still switches afterwards.
  EXPECT_EQ(ApplySkin("Slate_skin.ini", 1), SkinChange::kApplied);
}

TEST_F(GuiSkinTest, TheChoosersSwitchesRebuildThe3DMenuOncePerSwitch) {
  ASSERT_TRUE(InitGuiSkin());
  ASSERT_TRUE(OpenSkinResourceSlot());
  // The callback stores the skin's name as it is at that moment, which shows whether it ran before
  // or after the switch.
  std::vector<std::string> rebuilds;  // the skin each rebuild saw
  SetMenu3DRebuild([&rebuilds] { rebuilds.push_back(CurrentSkinFile()); });
  struct Step {
    const char* file;
    int flag;
    SkinChange change;
    std::size_t rebuilds;
  };
  // The last column is a running total: only an applied switch with flag 1 adds to it, giving 1,
  // 1, 1, 1 and then 2.
  const Step steps[] = {
      {"Slate_skin.ini", 1, SkinChange::kApplied, 1},
      {"SLATE_skin.ini", 1, SkinChange::kSameSkin, 1},
      {"Gone_skin.ini", 1, SkinChange::kBroken, 1},
      {"Default_skin.ini", 0, SkinChange::kApplied, 1},  // a room switch rebuilds nothing
      {"Slate_skin.ini", 1, SkinChange::kApplied, 2},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(ApplySkin(step.file, step.flag), step.change) << step.file;
    EXPECT_EQ(rebuilds.size(), step.rebuilds) << step.file;
  }
  // The rebuild runs once the new skin is in place.
  EXPECT_EQ(rebuilds, (std::vector<std::string>{"Slate_skin.ini", "Slate_skin.ini"}));
  // Removes the callback, which refers to a local vector. Switching must also work without one, so
  // the count stays at 2.
  SetMenu3DRebuild({});
  EXPECT_EQ(ApplySkin("Default_skin.ini", 1), SkinChange::kApplied);
  EXPECT_EQ(rebuilds.size(), 2u);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(GuiSkinTest, ChooserListsNamedSkinsAndShowsThePreview) {
  ASSERT_TRUE(InitGuiSkin());
  Write("Data/Skin/Unnamed.ini", "[properties]\n");
  // The list shows the name stored inside the file, so this one appears as a second "Slate"
  // whatever its file is called.
  Write("Data/Skin/Twin_skin.ini", "[properties]\nname=Slate\n");
  Write("Data/Skin/SlateDark_skin.ini", "[properties]\nname=SlateDark\npreviewbmp=none.bmp\n");
  ASSERT_EQ(ApplySkin("Slate_skin.ini", 1), SkinChange::kApplied);
  // Constructed only after the extra files are written and Slate is applied, so that its list and
  // its starting row reflect both.
  SkinChooserDialog dialog(nullptr);
  QListWidget* list = dialog.list();
  ASSERT_EQ(list->count(), 4);  // Default, Slate, Slate, SlateDark; the unnamed one is no skin
  EXPECT_EQ(list->item(0)->text(), "Default");
  // The search by prefix starts at the second row: one of the two "Slate" rows.
  EXPECT_EQ(list->currentItem()->text(), "Slate");
  EXPECT_FALSE(dialog.preview()->pixmap().isNull());
  EXPECT_EQ(dialog.preview()->pixmap().width(), 136);
  // Row 3 is SlateDark, whose preview bitmap does not exist: the preview turns black instead of
  // keeping the previous picture.
  list->setCurrentRow(3);
  EXPECT_EQ(dialog.chosenSkin(), "SlateDark_skin.ini");
  EXPECT_EQ(dialog.preview()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::black));
  list->setCurrentRow(0);
  EXPECT_EQ(dialog.chosenSkin(), "Default_skin.ini");
  EXPECT_NE(dialog.preview()->pixmap().toImage().pixelColor(5, 40), QColor(Qt::black));
}

}  // namespace
}  // namespace qv
