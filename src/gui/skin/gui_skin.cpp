/*
 * Loads the current skin and hands it to the application, and holds it with its resource library
 * and the GUI fonts in one state for the GUI thread. Start-up and a switch take the same path: the
 * main ini is set first, because the loaders find their files through it, then a complete new skin
 * set is built aside. Only when that works does it replace the one in use and reach the widgets as
 * palette and style. The fonts must be registered before a load, which copies them into the skin.
 */
#include "gui/skin/gui_skin.h"

#include <QApplication>
#include <QFontDatabase>
#include <QString>
#include <QWidget>

#include <filesystem>

#include "app/app_state.h"
#include "app/settings.h"
#include "gui/data/data_slots.h"
#include "gui/skin/skin_frame.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"

namespace qv {
namespace {

struct GuiSkinState {
  GuiFonts fonts;
  std::shared_ptr<const SkinSet> skin;
  std::shared_ptr<ResourceManager> resources;
  // Negative while the program's font file is not loaded.
  int fontId = -1;
  Menu3DRebuild rebuildMenu3D;
};

GuiSkinState& State() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static GuiSkinState state;
  return state;
}

// The "QV256Data" library as data slot 9 names it: relative to the program folder.
std::string ResourceSlotName() {
  // The cut is purely textual and needs no disk access: with the program folder "/p",
  // "/p/skins/blue/QV256Data" becomes "skins/blue/QV256Data".
  const std::string path = SkinFilePath("QV256Data");
  if (ProgramFolder().empty()) return path;
  return std::filesystem::path(path).lexically_relative(ProgramFolder()).string();
}

// Loads the skin of the current main ini; null when one of its libraries does
// not open. The GUI resource library comes back through `resources`.
std::shared_ptr<SkinSet> LoadCurrentSkin(std::shared_ptr<ResourceManager>& resources) {
  std::string text;
  // The text itself is not used; the read only proves that the main ini can be opened.
  if (!ReadWholeFile(ResolvePathCase(SkinMainIni()), text)) return nullptr;
  resources = CreateResourceManager(SkinFilePath("GUIResources"));
  if (!resources) return nullptr;
  const std::string slotName = ResourceSlotName();
  // The library opened here is dropped at once. This is a test, so that ApplySkin can refuse a
  // skin before it touches the open data slot.
  if (!LocateDataFile(slotName) || !CreateResourceManager(SkinFilePath("QV256Data")))
    return nullptr;
  auto skin = std::make_shared<SkinSet>();
  skin->mainIni = SkinMainIni();
  LoadWindowSkinDefaults(skin->windows);
  LoadStatusBarSkin(skin->windows.statusBar, &State().fonts.status);
  LoadControlSkinData(skin->controls);
  // Set after the control files are read, so this font replaces whatever they gave the button.
  skin->controls.button.font = State().fonts.defaultFont;
  return skin;
}

void StoreSkinFile(const std::string& skinFile) {
  if (AppSettings* settings = TheAppSettings()) settings->skinFile = skinFile;
}

}  // namespace

// The reference stays good across RegisterGuiFonts, which assigns to the same object.
const GuiFonts& TheGuiFonts() {
  return State().fonts;
}

void RegisterGuiFonts() {
  GuiFonts& f = State().fonts;
  f.status = SkinFont("Arial", 12, 600);
  f.defaultFont = SkinFont("Arial", 10, 600);
  f.chess = SkinFont("QuorvaneX", 10, 600);
  f.large = SkinFont("Arial", 20, 600);
  // The id keeps a second call from adding the file twice; a failed load leaves it at -1 and is
  // tried again on the next call.
  if (State().fontId < 0 && !ProgramFolder().empty()) {
    const std::string font = ResolvePathCase(JoinPath(ProgramFolder(), "qvx.ttf"));
    std::error_code error;
    if (std::filesystem::is_regular_file(font, error))
      State().fontId = QFontDatabase::addApplicationFont(QString::fromStdString(font));
  }
}

std::shared_ptr<const SkinSet> CurrentSkin() {
  return State().skin;
}

// Borrowed from the state, which lets go of the library on a switch and at shutdown, so fetch it
// anew instead of keeping it.
ResourceManager* GuiResourceManager() {
  return State().resources.get();
}

// The skin is stored even when there is no widget application; only the steps for the widgets are
// skipped then.
void InstallSkin(std::shared_ptr<const SkinSet> skin) {
  State().skin = skin;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || !skin) return;
  // The palette first, then the style, whose polish builds on the palette.
  QApplication::setPalette(SkinPalette(*skin));
  // Widgets with a palette of their own keep it. The others get an empty one, so that they inherit
  // the new application palette.
  for (QWidget* widget : QApplication::allWidgets()) {
    if (!widget->testAttribute(Qt::WA_SetPalette)) widget->setPalette(QPalette());
  }
  // The application takes ownership of the style and deletes the one it replaces.
  QApplication::setStyle(new SkinStyle(skin));
  RefreshSkinFrames();
}

void SetMenu3DRebuild(Menu3DRebuild rebuild) {
  State().rebuildMenu3D = std::move(rebuild);
}

bool InitGuiSkin() {
  RegisterGuiFonts();
  std::string skinFile;
  if (const AppSettings* settings = TheAppSettings(); settings && !settings->lastUser.empty())
    skinFile = UserSkinFile(settings->lastUser);
  if (skinFile.empty()) skinFile = kDefaultSkin;
  StoreSkinFile(skinFile);
  // Must come before the load, which reads every path through the main ini.
  SetSkinMainIni(ResolveDataPath(SkinFolder(), skinFile));
  std::shared_ptr<ResourceManager> resources;
  std::shared_ptr<SkinSet> skin = LoadCurrentSkin(resources);
  if (!skin) return false;
  State().resources = std::move(resources);
  InstallSkin(std::move(skin));
  return true;
}

bool LoadStartupSkin(const std::string& mainIniPath) {
  // An unchanged path needs no work only if a skin is in use; after a failed first load the same
  // path is loaded again.
  if (!SetSkinMainIni(mainIniPath) && State().skin) return true;
  std::shared_ptr<ResourceManager> resources;
  std::shared_ptr<SkinSet> skin = LoadCurrentSkin(resources);
  if (!skin) return false;
  State().resources = std::move(resources);
  InstallSkin(std::move(skin));
  return true;
}

// The slot is closed before the new library is tried, so on false it no longer holds the old one.
// ApplySkin reopens that itself.
bool OpenSkinResourceSlot() {
  CloseResourceSlot(kResourceSlot);
  return OpenResourceSlot(ResourceSlotName().c_str(), kResourceSlot) != 0;
}

namespace {
std::function<void()>& BookEditorIconsReload() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<void()> reload;
  return reload;
}
}  // namespace

void SetBookEditorIconsReload(std::function<void()> reload) {
  BookEditorIconsReload() = std::move(reload);
}

namespace {
std::function<void()>& CurriculumImagesReload() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<void()> reload;
  return reload;
}
}  // namespace

void SetCurriculumImagesReload(std::function<void()> reload) {
  CurriculumImagesReload() = std::move(reload);
}

// Everything that can fail runs first, and each failure puts the previous main ini back. Settings,
// state and widgets change only after the last check.
SkinChange ApplySkin(const std::string& skinFile, int rebuild3DMenu) {
  const std::string previous = SkinMainIni();
  if (!SetSkinMainIni(ResolveDataPath(SkinFolder(), skinFile))) return SkinChange::kSameSkin;
  std::shared_ptr<ResourceManager> resources;
  std::shared_ptr<SkinSet> skin = LoadCurrentSkin(resources);
  if (!skin) {
    SetSkinMainIni(previous);
    return SkinChange::kBroken;
  }
  // Copied by value now, because opening the new library closes this slot.
  const std::string previousSlot = DataSlotRecord(kResourceSlot) != nullptr
                                       ? DataSlotRecord(kResourceSlot)->name
                                       : std::string();
  if (!OpenSkinResourceSlot()) {
    // Checked above; should the library vanish in between, the old one returns.
    if (!previousSlot.empty()) OpenResourceSlot(previousSlot.c_str(), kResourceSlot);
    SetSkinMainIni(previous);
    return SkinChange::kBroken;
  }
  StoreSkinFile(skinFile);
  State().resources = std::move(resources);
  InstallSkin(std::move(skin));
  // The hooks run after the install, so CurrentSkin and the resource library are already the new
  // ones when they fetch their pictures.
  if (BookEditorIconsReload()) BookEditorIconsReload()();
  if (CurriculumImagesReload()) CurriculumImagesReload()();
  if (rebuild3DMenu != 0 && State().rebuildMenu3D) {
    // A copy: the rebuild may register the new menu's own rebuild.
    const Menu3DRebuild rebuild = State().rebuildMenu3D;
    rebuild();
  }
  return SkinChange::kApplied;
}

QImage LoadQV256Bitmap(const std::string& name) {
  // A name with folder parts is refused, which keeps the lookup inside the library's folder.
  if (!IsPlainPathComponent(name)) return {};
  std::string folder = SkinFilePath("QV256Data");
  // Drops the last path part: "skins/blue/QV256Data" gives "skins/blue", and the name "board" then
  // leads to "skins/blue/board.bmp".
  const std::string::size_type slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
  return QImage(QString::fromStdString(ResolvePathCase(JoinPath(folder, name + ".bmp"))));
}

void ShutdownGui() {
  State().skin.reset();
  State().resources.reset();
  if (State().fontId >= 0) QFontDatabase::removeApplicationFont(State().fontId);
  // Back to -1, so a second shutdown removes nothing and RegisterGuiFonts can load the file again.
  State().fontId = -1;
}

}  // namespace qv
