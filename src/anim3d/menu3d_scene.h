// The start page's 3D scene menu. A scene file ("menu.dat" under the skin's
// MENU3D folder, else the data folder's DAT/MENU3D) holds a camera object
// "<#Camera>", a reflecting surface "#Mirror" and buttons: objects named "<#"
// and a number ("<#12>", "<#12Play"). Pressing button N plays the stored
// animation "Open_N"; pressing another first closes the buttons opened at
// its depth or deeper ("Close_M", innermost first), then opens it. The scene
// enters with "EnterMenu". A speed file beside the scene ("menu.spd", lines
// "name factor") scales each animation.
//
// `Menu3D` is a menu item: its page steps it (Update) and the 3D board draws
// it. `sButton3D` is a round button that follows its scene object on the
// screen, is hit where the pointer picks its object, and draws the object
// with per-state textures (base0 .. base3 beside the object's own base1).
// What the menu needs of the program (loading the scene, textures, files,
// sounds, the user) comes through Menu3DHost; the animations play through a
// Menu3DPlayer. Standard library only; GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anim3d/circle_button.h"
#include "anim3d/menu_ini.h"
#include "platform/hook_slots.h"
#include "render3d/camera.h"
#include "render3d/scene.h"

namespace qv {

// Bounds of one scene: buttons, opened levels and speed entries beyond these
// are refused.
inline constexpr std::size_t kMenu3DButtonMax = 256;
inline constexpr std::size_t kMenu3DOpenDepthMax = 64;
inline constexpr std::size_t kMenu3DSpeedMax = 256;
// The longest animation name a speed file gives, in bytes.
inline constexpr std::size_t kMenu3DNameMax = 255;
// "EnterMenu" after the program's first scene load plays this fast.
inline constexpr float kMenu3DRepeatEntrySpeed = 100;
// Above this speed "EnterMenu" enters silently.
inline constexpr float kMenu3DSilentEntrySpeed = 10;
// Scenes are laid out for views at least this wide for their height: the
// scene's camera keeps the normal upright field of view in such views and
// widens it in narrower ones until they show the same width of the scene.
inline constexpr float kMenu3DSceneAspect = 4.0f / 3.0f;

inline constexpr char kMenu3DEnterAnimation[] = "EnterMenu";
inline constexpr char kMenu3DCameraName[] = "<#Camera>";
inline constexpr char kMenu3DMirrorName[] = "#Mirror";
inline constexpr char kMenu3DSoundStart[] = "MenuStart.wav";
inline constexpr char kMenu3DSoundExpand[] = "MenuExpand.wav";
inline constexpr char kMenu3DSoundContract[] = "MenuContract.wav";
inline constexpr char kMenu3DSoundRelease[] = "MenuButtonPress.wav";

struct SpeedEntry {
  std::string name;
  float speed = 1;
};

// The next "EnterMenu" read from a speed file is taken as written (set at
// program start); every later one is replaced by kMenu3DRepeatEntrySpeed.
bool Menu3DFirstEntry();
void SetMenu3DFirstEntry(bool first);

// A speed file's entries: whitespace-separated "name factor" pairs. A name
// without a number takes the factor of the entry before it (1 for the
// first); a number that is not finite counts as missing; names are cut to
// kMenu3DNameMax bytes; reading stops after kMenu3DSpeedMax entries. An
// "EnterMenu" entry clears firstEntry when it is set and otherwise gets
// kMenu3DRepeatEntrySpeed.
std::vector<SpeedEntry> ReadMenuSpeeds(std::string_view text, bool& firstEntry);
// The speed file of a scene path: its extension (or the end) made ".spd".
std::string MenuSpeedPath(std::string_view scenePath);
// The speed of the first entry of exactly that name; 1 when none.
float MenuAnimationSpeed(const std::vector<SpeedEntry>& speeds, std::string_view name);

// The number of a button object: the run of digits after "<#"; -1 for null,
// names of 2 characters or fewer and names not starting "<#" and a digit.
// Numbers past the int range count as -1.
int SceneButtonNumber(const r3d::Object* object);
bool IsSceneButtonObject(const r3d::Object& object);

// What the menu asks of the program; an empty entry does nothing and
// answers null, false or empty.
struct Menu3DHost {
  // The scene file at path, made into free-standing objects under one new
  // root, its textures looked up in textureFolder, its stored animations
  // made available to the player; null when nothing loads.
  std::function<std::shared_ptr<r3d::Object>(const std::string& path,
                                             const std::string& textureFolder)>
      loadScene;
  // Whether a file can be read.
  std::function<bool(const std::string& path)> fileExists;
  // A text file's contents; none when it does not read.
  std::function<std::optional<std::string>(const std::string& path)> readText;
  // A texture beside the scene's textures by file name; null when absent.
  std::function<std::shared_ptr<r3d::Texture>(const std::string& name)> loadTexture;
  // Plays a menu sound by file name (the host knows the folder and whether
  // sound is off).
  std::function<void(const std::string& name)> playSound;
  // The logged-in user's name.
  std::function<std::string()> currentUserName;
  // The data folder, with no trailing separator.
  std::string dataFolder;
};

// Plays the scene's stored animations on the scene (the program's animation
// control; a stand-in in the tests).
class Menu3DPlayer {
 public:
  virtual ~Menu3DPlayer() = default;
  // Stops what runs and starts the animation at speed; false when the scene
  // has no such animation.
  virtual bool Play(const std::string& name, float speed) = 0;
  virtual bool IsRunning(const std::string& name) const = 0;
};

class Menu3D;

// What the start page's scene asks of the current 3D board; the board's
// window library fills it (empty: no 3D board, the scene stays unloaded).
struct SceneMenuBoard {
  // The board's main camera; null without a 3D board.
  std::function<r3d::Camera*()> camera;
  // The pointer in the board's view pixels (top left).
  std::function<void(int& x, int& y)> pointer;
  // The board draws this scene menu and keeps its camera where the scene
  // puts it; null: the board is its own again.
  std::function<void(Menu3D* menu)> attach;
};
SceneMenuBoard& TheSceneMenuBoard();
void VisitSlots(const SceneMenuBoard& table, const SlotVisit& visit);
// The host the start page's scene menu is made with.
Menu3DHost& TheSceneMenuHost();

// Plays through the "AnimationControl" of the scene's first child (made
// there when it has none); null when the scene has no child.
std::unique_ptr<Menu3DPlayer> MakeAnimControlPlayer(r3d::Object& root);

class sButton3D : public sCircleButton {
 public:
  sButton3D(Menu3D* menu, r3d::Object* object, const char* description, int align, const char* name,
            std::uint32_t id, int visualState, int hotKey, bool followsFocus, int fillMode,
            const Menu3DHost& host);
  ~sButton3D() override;

  int ClassId() const override { return kClassButton3D; }
  bool IsKindOf(int classId) const override {
    return classId == kClassButton3D || sCircleButton::IsKindOf(classId);
  }
  // Hit where the menu picked this button's object.
  bool HitTest(float px, float py) const override;

  // Follows the scene object: inactive while it is hidden, its rectangle
  // the projection of its bounding sphere (menu pixels, y up).
  void Place(const r3d::Camera& camera);
  // The object's materials for the button's visual state, and back.
  void UseStateMaterials();
  void RestoreMaterials();

  r3d::Object* sceneObject = nullptr;
  int number = -1;
  // Per material of the object's geometry, one material per visual state.
  std::vector<std::array<std::shared_ptr<r3d::Material>, 4>> stateMaterials;
  std::vector<std::shared_ptr<r3d::Material>> geometryMaterials;

 private:
  Menu3D* menu_;
};

class Menu3D : public sMenuItem {
 public:
  Menu3D(sMenuItem* parent, const std::string& menuFolder, const std::string& sceneFile,
         const MenuIni* ini, const std::string& iniSection, const std::string& keyPrefix,
         std::uint32_t id, Menu3DHost host = {});
  ~Menu3D() override;

  int ClassId() const override { return kClassMenu3D; }
  bool IsKindOf(int classId) const override { return classId == kClassMenu3D; }
  int Message(std::uint32_t code, std::uint32_t id, int argument) override;
  // The scene with each button in the material of its state (only while
  // the board draws the menu); the buttons draw nothing of their own.
  void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override;
  // The scene's floor ("#Mirror") with the board seen in it, drawn under
  // the board: drawBoard draws the board and this menu with the camera it
  // is handed, the camera mirrored in the floor; only what stands above the
  // floor shows there, and only where the floor is. Without reflection the
  // floor alone. Nothing without a mirror. With boardDepthDrawn the board's
  // depth is already there: the floor and its reflection are drawn only
  // where the board leaves them to be seen.
  void RenderScene(r3d::RenderDevice& device, const r3d::Camera& camera,
                   const std::function<void(const r3d::Camera& mirrored)>& drawBoard,
                   bool boardDepthDrawn = false);
  // The height of the floor's top in the world (0 without a mirror).
  float MirrorHeight() const;

  // The frame step: loads the scene on the first call, moves the camera to
  // "<#Camera>" and fits its field of view to the view (kMenu3DSceneAspect),
  // plays what is pending, advances the scene, picks the button under the
  // pointer (view pixels, top left) and places the buttons.
  void Update(float seconds, r3d::Camera& camera, int pointerX, int pointerY);
  // Loads the scene (once); the player comes from makePlayer with the root.
  void LoadScene();

  // The board sets this around its call of the menu's draw.
  void SetDrawnByBoard(bool on) { drawnByBoard = on; }
  bool DrawnByBoard() const { return drawnByBoard; }
  // Whether the scene draws the board's reflection; on for a new menu.
  void SetReflection(bool on) { reflectionOn = on; }
  bool GetReflection() const { return reflectionOn; }
  bool IsPicked(const r3d::Object* object) const {
    return object != nullptr && object == pickedObject;
  }
  bool Idle() const { return currentAnimation.empty() && pendingAnimation.empty(); }
  float AnimationSpeed(std::string_view name) const { return MenuAnimationSpeed(speeds, name); }

  // How the animations are played on a loaded root (MakeAnimControlPlayer
  // unless replaced).
  std::function<std::unique_ptr<Menu3DPlayer>(r3d::Object& root)> makePlayer =
      MakeAnimControlPlayer;

  std::string sceneFile;
  std::string menuFolder;
  const MenuIni* ini = nullptr;
  std::string iniSection;
  std::string keyPrefix;
  bool loaded = false;
  bool drawnByBoard = false;
  bool reflectionOn = true;
  // False when the scene broke a bound (too many buttons): the page shows
  // its big buttons instead.
  bool usable = true;
  std::shared_ptr<r3d::Object> root;
  std::shared_ptr<r3d::Object> mirror;
  r3d::ParallelLight* sunLightObject = nullptr;
  r3d::Object* cameraObject = nullptr;
  r3d::Object* pickedObject = nullptr;
  std::vector<sButton3D*> buttons;
  std::vector<r3d::Object*> openPath;
  r3d::Object* openTarget = nullptr;
  std::unique_ptr<Menu3DPlayer> player;
  std::string currentAnimation;
  std::string pendingAnimation = kMenu3DEnterAnimation;
  std::vector<SpeedEntry> speeds;

 private:
  void LoadSpeeds(const std::string& scenePath);
  bool ScanSceneObjects();
  void Open();
  void Close();
  void Play();
  void Sound(const char* name) const;
  // The floor drawn with its materials in their mirror state (its depth
  // only) or not.
  void DrawMirror(r3d::RenderDevice& device, bool mirrorState) const;
  Menu3DHost host_;
  // The scene is being drawn as its floor mirrors it.
  bool inReflection_ = false;
};

}  // namespace qv
