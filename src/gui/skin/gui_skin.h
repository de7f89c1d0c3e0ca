// The skin of the running program: chosen at start-up from the last user's
// settings, switched while the program runs. A switch checks the new skin
// first and keeps the current one when the new one cannot be used.
#pragma once

#include <QFont>
#include <QImage>

#include <functional>
#include <memory>
#include <string>

#include "gui/data/resource_manager.h"
#include "gui/skin/skin_style.h"

namespace qv {

struct GuiFonts {
  QFont defaultFont;  // Arial 10
  QFont chess;        // QuorvaneX 10
  QFont status;       // Arial 12
  QFont large;        // Arial 20
};

const GuiFonts& TheGuiFonts();
void RegisterGuiFonts();

// The skin in use, null before the first one is set.
std::shared_ptr<const SkinSet> CurrentSkin();
// The skin's GUI resource library ("GUIResources"), null before start-up.
ResourceManager* GuiResourceManager();

// Start-up: the last user's skin (else "Default_skin.ini") becomes current and
// is handed to the widgets. False when its GUI resource library does not open;
// the fonts are registered all the same.
bool InitGuiSkin();
// The start-up's second look at the skin: makes the skin main ini at that path
// current (loading it when it is another one); false when it cannot be used.
bool LoadStartupSkin(const std::string& mainIniPath);
// Opens data slot 9 from the current skin's "QV256Data" library.
bool OpenSkinResourceSlot();

enum class SkinChange { kApplied, kSameSkin, kBroken };

// Switches to the skin file (relative to the skin folder). The same skin (in any
// letter case) changes nothing. A skin whose main ini, GUI resource library or
// 256-colour library cannot be opened is refused: the current skin, its stored
// name and data slot 9 stay as they were. After a switch every skinned frame is
// measured and drawn again, and with the rebuild flag the 3D start menu is
// rebuilt through its registered rebuild.
SkinChange ApplySkin(const std::string& skinFile, int rebuild3DMenu);

// The 3D start menu's rebuild for a new skin (the menu reads its pages from the
// skin's MenuData folder): the 3D menus register it when they create the menu;
// an empty function removes it. Called once per applied switch with the flag.
using Menu3DRebuild = std::function<void()>;
void SetMenu3DRebuild(Menu3DRebuild rebuild);

// The book editor's weight icons are taken from the skin: after a switch they
// are built again through this hook (empty: nothing).
void SetBookEditorIconsReload(std::function<void()> reload);
// The curriculum window's pictures (its marks, list buttons and tab
// background) likewise.
void SetCurriculumImagesReload(std::function<void()> reload);

// Hands the skin to the widgets: a new style and palette for the application,
// so that every existing widget is polished again.
void InstallSkin(std::shared_ptr<const SkinSet> skin);

// A loose bitmap of the 256-colour library's folder; null when missing.
QImage LoadQV256Bitmap(const std::string& name);

void ShutdownGui();

}  // namespace qv
