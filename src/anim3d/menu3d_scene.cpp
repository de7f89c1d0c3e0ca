/*
 * Loads a 3D scene once, finds the objects named "<#" and a number in it, and lays a menu button
 * over each. Every frame Update sets the camera, starts a waiting animation if none plays, picks
 * the object under the pointer and moves the buttons to where their objects appear. Message only
 * records the animation a press asks for; a later Update opens that button, first closing what is
 * in its way. openPath holds the open buttons, outermost first. Draw swaps in the buttons' state
 * materials and puts the scene's own back, while RenderScene draws the mirror and the board's
 * reflection in it.
 */
#include "anim3d/menu3d_scene.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "anim3d/anim_object.h"
#include "render3d/math3d.h"

namespace qv {

namespace {

// Shared by all menus of the process. ReadMenuSpeeds clears it at the first enter animation it
// reads, so later scenes enter at the repeat speed unless SetMenu3DFirstEntry sets it again.
bool gMenu3DFirstEntry = true;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next whitespace-separated word from pos on; empty at the end.
std::string_view NextWord(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && IsSpace(text[pos]))
    ++pos;
  const std::size_t start = pos;
  while (pos < text.size() && !IsSpace(text[pos]))
    ++pos;
  return text.substr(start, pos - start);
}

// The whole word has to be a finite number: "1.5" gives 1.5, while "1.5x", "inf" and "nan" give
// nothing and so count as names. The copy is there because strtof needs a terminating zero, which
// a view does not have.
std::optional<float> WordAsNumber(std::string_view word) {
  if (word.empty() || word.size() > 64) return std::nullopt;
  const std::string copy(word);
  char* end = nullptr;
  const float value = std::strtof(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Parent steps from the object up to the root.
int DepthOf(const r3d::Object* object, const r3d::Object* root) {
  // The root itself has depth 0 and its direct child 1. Update compares these depths to decide
  // between opening and closing.
  int depth = 0;
  for (const r3d::Object* o = object; o != nullptr && o != root; o = o->Parent())
    ++depth;
  return depth;
}

// The texture name split at its first "." (the extension keeps the dot),
// a "1" at the end of the base dropped.
void SplitStateName(const std::string& name, std::string& base, std::string& extension) {
  // "door1.bmp" becomes "door" and ".bmp", so the state digits put between them give "door0.bmp",
  // "door2.bmp" and "door3.bmp". A name without a dot has an empty extension.
  const std::size_t dot = name.find('.');
  base = name.substr(0, dot);
  extension = dot == std::string::npos ? std::string() : name.substr(dot);
  if (!base.empty() && base.back() == '1') base.pop_back();
}

class AnimControlPlayer : public Menu3DPlayer {
 public:
  explicit AnimControlPlayer(std::shared_ptr<sAnimControl> control)
      : control_(std::move(control)) {}
  bool Play(const std::string& name, float speed) override {
    return control_->PlayNamedAnimation(name.c_str(), kAnimExclusive, speed) != 0;
  }
  bool IsRunning(const std::string& name) const override {
    return control_->IsAnimationRunning(name);
  }

 private:
  std::shared_ptr<sAnimControl> control_;
};

}  // namespace

SceneMenuBoard& TheSceneMenuBoard() {
  static SceneMenuBoard board;
  return board;
}

void VisitSlots(const SceneMenuBoard& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, camera);
  QV_VISIT_SLOT(visit, table, pointer);
  QV_VISIT_SLOT(visit, table, attach);
}

Menu3DHost& TheSceneMenuHost() {
  static Menu3DHost host;
  return host;
}

// Plays on the root's first child only. An animation control already attached there is reused,
// otherwise one is made by its class name, which can be found only once the animation classes are
// registered. Null means that nothing can be played.
std::unique_ptr<Menu3DPlayer> MakeAnimControlPlayer(r3d::Object& root) {
  if (root.Children().empty()) return nullptr;
  r3d::Object& child = *root.Children().front();
  for (const auto& c : child.controllers)
    if (auto control = std::dynamic_pointer_cast<sAnimControl>(c))
      return std::make_unique<AnimControlPlayer>(std::move(control));
  RegisterAnimationClasses();
  const r3d::RuntimeClass* cls = r3d::RuntimeClass::GetRuntimeClass("AnimationControl");
  if (cls == nullptr) return nullptr;
  r3d::InstanceList made;
  auto control = std::dynamic_pointer_cast<sAnimControl>(cls->CreateInstance(made));
  if (control == nullptr) return nullptr;
  control->SetTarget(&child);
  // The child's controller list and the player share ownership of the control, so it outlives
  // whichever of the two goes first.
  child.controllers.push_back(control);
  return std::make_unique<AnimControlPlayer>(std::move(control));
}

bool Menu3DFirstEntry() {
  return gMenu3DFirstEntry;
}
void SetMenu3DFirstEntry(bool first) {
  gMenu3DFirstEntry = first;
}

std::vector<SpeedEntry> ReadMenuSpeeds(std::string_view text, bool& firstEntry) {
  std::vector<SpeedEntry> entries;
  // Declared outside the loop, so a name without a number keeps the speed of the entry before it:
  // "A 2 B C 3" gives A 2, B 2 and C 3.
  SpeedEntry entry;
  std::size_t pos = 0;
  while (entries.size() < kMenu3DSpeedMax) {
    const std::string_view name = NextWord(text, pos);
    if (name.empty()) break;
    // Names are matched byte for byte: cut as bytes.
    entry.name = std::string(name.substr(0, kMenu3DNameMax));
    // A number belongs to the name; anything else is the next name.
    std::size_t after = pos;
    // The word is read ahead with a position of its own. pos moves past it only if it is a number,
    // otherwise the next pass reads the same word again as a name.
    if (const auto speed = WordAsNumber(NextWord(text, after))) {
      entry.speed = *speed;
      pos = after;
    }
    if (entry.name == kMenu3DEnterAnimation) {
      if (firstEntry)
        firstEntry = false;
      else
        entry.speed = kMenu3DRepeatEntrySpeed;
    }
    entries.push_back(entry);
  }
  return entries;
}

std::string MenuSpeedPath(std::string_view scenePath) {
  const std::size_t slash = scenePath.find_last_of("/\\");
  // A dot counts only after the last slash, so a folder's dot is left alone: "a.b/scene" becomes
  // "a.b/scene.spd", and "a/scene.x" becomes "a/scene.spd".
  const std::size_t dot = scenePath.find_last_of('.');
  const std::size_t end =
      dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)
          ? dot
          : scenePath.size();
  return std::string(scenePath.substr(0, end)) + ".spd";
}

float MenuAnimationSpeed(const std::vector<SpeedEntry>& speeds, std::string_view name) {
  // With the same name listed twice the first entry wins; a name not listed plays at speed 1.
  for (const SpeedEntry& e : speeds)
    if (e.name == name) return e.speed;
  return 1;
}

int SceneButtonNumber(const r3d::Object* object) {
  if (object == nullptr) return -1;
  const std::string& name = object->Name();
  if (name.size() <= 2 || name[0] != '<' || name[1] != '#' ||
      !std::isdigit(static_cast<unsigned char>(name[2])))
    return -1;
  // Digits are read up to the first other character, so "<#12>" gives 12. The limit is checked
  // after each digit, which keeps n far from overflowing; a number above the int range makes the
  // object no button at all.
  long long n = 0;
  for (std::size_t i = 2; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i]));
       ++i) {
    n = n * 10 + (name[i] - '0');
    if (n > 0x7FFFFFFF) return -1;
  }
  return static_cast<int>(n);
}

bool IsSceneButtonObject(const r3d::Object& object) {
  return SceneButtonNumber(&object) >= 0;
}

// --- sButton3D ---

sButton3D::sButton3D(Menu3D* menu, r3d::Object* object, const char* description, int align,
                     const char* name, std::uint32_t id, int visual, int key, bool follows,
                     int fill, const Menu3DHost& host)
    : sCircleButton(menu, name, id, visual, key, follows, fill),
      sceneObject(object),
      number(SceneButtonNumber(object)),
      menu_(menu) {
  if (description != nullptr && description[0] != '\0')
    SetDescription(description, align);
  else
    descriptionBoxEnabled = false;
  if (object == nullptr || object->geometry == nullptr) return;
  // The scene's own list, kept so that RestoreMaterials can put it back after each draw.
  geometryMaterials = object->geometry->materials;
  for (const auto& material : geometryMaterials) {
    std::array<std::shared_ptr<r3d::Material>, 4> states;
    const auto withTexture = [&](std::shared_ptr<r3d::Texture> texture) {
      auto copy =
          std::make_shared<r3d::Material>(material != nullptr ? *material : r3d::Material{});
      copy->texture = std::move(texture);
      return copy;
    };
    const std::shared_ptr<r3d::Texture> own = material != nullptr ? material->texture : nullptr;
    // Indexed by visual state. State 1 keeps the scene's texture, and states 0 and 2 fall back to
    // it when their picture does not load. State 3 falls back to whatever state 2 ended up with,
    // so the order of the loads matters.
    std::array<std::shared_ptr<r3d::Texture>, 4> textures{own, own, own, own};
    if (own != nullptr && !own->name.empty()) {
      std::string base, extension;
      SplitStateName(own->name, base, extension);
      const auto load = [&](char state) -> std::shared_ptr<r3d::Texture> {
        return host.loadTexture ? host.loadTexture(base + state + extension) : nullptr;
      };
      if (auto t = load('0')) textures[0] = std::move(t);
      if (auto t = load('2')) textures[2] = std::move(t);
      auto pressed = load('3');
      textures[3] = pressed != nullptr ? std::move(pressed) : textures[2];
    }
    for (std::size_t s = 0; s < 4; ++s)
      states[s] = withTexture(textures[s]);
    stateMaterials.push_back(std::move(states));
  }
}

sButton3D::~sButton3D() = default;

bool sButton3D::HitTest(float px, float py) const {
  // The button's area is the object's shape as the last pick saw it; the circle decides only for a
  // button without a menu.
  if (menu_ != nullptr) return menu_->IsPicked(sceneObject);
  return sCircleButton::HitTest(px, py);
}

void sButton3D::Place(const r3d::Camera& camera) {
  if (sceneObject == nullptr) return;
  // Set before the early returns below, so a hidden object's button goes inactive even when it
  // cannot be placed.
  state = sceneObject->visible ? kItemActive : kItemInactive;
  const r3d::Geometry* geometry = sceneObject->geometry.get();
  if (geometry == nullptr) return;
  r3d::Transform3D toCamera;
  r3d::TransformComposeInverse(toCamera, sceneObject->World(), camera.transform);
  const r3d::Vec3 mid{(geometry->boundsMin.x + geometry->boundsMax.x) / 2,
                      (geometry->boundsMin.y + geometry->boundsMax.y) / 2,
                      (geometry->boundsMin.z + geometry->boundsMax.z) / 2};
  r3d::Vec3 half;
  r3d::Vec3Sub(half, geometry->boundsMax, mid);
  // Half the diagonal of the bounds, so the square around the middle covers the object however it
  // is turned: half sizes of 1, 2 and 2 give 3.
  const float r = std::sqrt(r3d::Dot(half, half));
  r3d::Vec3 c;
  r3d::TransformPoint(c, toCamera, mid);
  const auto p1 = camera.ProjectCameraPoint({c.x - r, c.y - r, c.z});
  const auto p2 = camera.ProjectCameraPoint({c.x + r, c.y + r, c.z});
  // A corner that cannot be projected leaves the button at its last place.
  if (!p1 || !p2) return;
  // View pixels count down from the top; menu pixels up from the bottom.
  const float h = static_cast<float>(camera.viewHeight);
  // p1 is the lower left corner and p2 the upper right. In a view 600 high, p2.y = 100 and p1.y =
  // 200 give top 500 and bottom 400, so a height of 100.
  const float left = p1->x, top = h - p2->y, bottom = h - p1->y;
  SetHomeRect(left, top, p2->x - p1->x, top - bottom, 0);
  SetRadius(std::max(width, height) / 2);
}

void sButton3D::UseStateMaterials() {
  if (sceneObject == nullptr || sceneObject->geometry == nullptr) return;
  auto& slots = sceneObject->geometry->materials;
  // The index is clamped because stateMaterials holds exactly four entries for each material. The
  // change is made in the scene's geometry itself, so each call needs a RestoreMaterials after the
  // drawing.
  const int visual = std::clamp(visualState, 0, 3);
  for (std::size_t i = 0; i < stateMaterials.size() && i < slots.size(); ++i)
    slots[i] = stateMaterials[i][static_cast<std::size_t>(visual)];
}

void sButton3D::RestoreMaterials() {
  if (sceneObject == nullptr || sceneObject->geometry == nullptr) return;
  auto& slots = sceneObject->geometry->materials;
  for (std::size_t i = 0; i < geometryMaterials.size() && i < slots.size(); ++i)
    slots[i] = geometryMaterials[i];
}

// --- Menu3D ---

Menu3D::Menu3D(sMenuItem* parentItem, const std::string& folder, const std::string& file,
               const MenuIni* iniFile, const std::string& section, const std::string& prefix,
               std::uint32_t id, Menu3DHost host)
    : sMenuItem(parentItem, file.c_str(), id),
      sceneFile(file),
      menuFolder(folder),
      ini(iniFile),
      iniSection(section),
      keyPrefix(prefix),
      host_(std::move(host)) {}

Menu3D::~Menu3D() {
  Sound(kMenu3DSoundRelease);
  openTarget = nullptr;
  player.reset();
  cameraObject = nullptr;
  pickedObject = nullptr;
  sunLightObject = nullptr;
  mirror.reset();
  // The buttons are children and go with the item; they point into the
  // scene, which goes after them.
  buttons.clear();
  openPath.clear();
  speeds.clear();
}

void Menu3D::LoadScene() {
  if (loaded) return;
  // Set before the attempt, so a scene that fails to load is not tried again every frame.
  loaded = true;
  const std::string skinPath = menuFolder + "MENU3D/" + sceneFile;
  std::string path = skinPath;
  std::string textures = menuFolder + "MENU3D/Tex";
  // The menu folder's scene comes first and the data folder's is the fallback. The textures folder
  // switches with it, so a scene never gets the textures of the other place.
  if (!host_.fileExists || !host_.fileExists(skinPath)) {
    path = host_.dataFolder + "/DAT/MENU3D/" + sceneFile;
    textures = host_.dataFolder + "/DAT/MENU3D/Tex";
  }
  root = host_.loadScene ? host_.loadScene(path, textures) : nullptr;
  if (root != nullptr) {
    LoadSpeeds(path);
    if (!ScanSceneObjects()) root.reset();
  }
  if (root == nullptr) {
    // No scene: nothing enters, and the page keeps its own buttons.
    usable = false;
    pendingAnimation.clear();
    return;
  }
  if (mirror != nullptr && mirror->Parent() != nullptr) {
    // The world transform is read while the mirror still has its parent and then becomes its local
    // one, so the mirror stays where it was after leaving the tree. From here on root->Action and
    // drawing the root no longer reach it, and both are done for it separately.
    const r3d::Transform3D world = mirror->World();
    mirror->Parent()->RemoveChild(mirror.get());
    mirror->local = world;
    mirror->UpdateMatrix();
  }
  root->UpdateMatrix();
  if (makePlayer) player = makePlayer(*root);
}

void Menu3D::LoadSpeeds(const std::string& scenePath) {
  speeds.clear();
  if (!host_.readText) return;
  if (const auto text = host_.readText(MenuSpeedPath(scenePath)))
    speeds = ReadMenuSpeeds(*text, gMenu3DFirstEntry);
}

bool Menu3D::ScanSceneObjects() {
  std::vector<r3d::Object*> found;
  bool tooMany = false;
  r3d::Object* mirrorObject = nullptr;
  r3d::WalkScene(*root, [&](r3d::Object& o) {
    if (auto* sun = dynamic_cast<r3d::ParallelLight*>(&o)) {
      sunLightObject = sun;
      return true;
    }
    const std::string& name = o.Name();
    if (name.size() > 2 && name.starts_with("<#")) {
      if (name == kMenu3DCameraName) {
        cameraObject = &o;
      } else if (std::isdigit(static_cast<unsigned char>(name[2])) && SceneButtonNumber(&o) >= 0) {
        if (found.size() == kMenu3DButtonMax)
          tooMany = true;
        else
          found.push_back(&o);
      }
    } else if (name == kMenu3DMirrorName) {
      mirrorObject = &o;
    }
    return true;
  });
  // Checked before any button is made, so a refused scene leaves no buttons behind. The pointers
  // are cleared because LoadScene drops the root they point into.
  if (tooMany) {
    sunLightObject = nullptr;
    cameraObject = nullptr;
    return false;
  }
  if (mirrorObject != nullptr && mirrorObject->Parent() != nullptr) {
    // Held by the menu from now on.
    for (const auto& child : mirrorObject->Parent()->Children())
      if (child.get() == mirrorObject) mirror = child;
  }
  for (r3d::Object* o : found) {
    const int n = SceneButtonNumber(o);
    std::string description;
    int align = 3;
    if (ini != nullptr) {
      const std::string key = keyPrefix + std::to_string(n);
      description = ini->Text(iniSection, "Desc-", key);
      // Only a digit places the box; anything else leaves it where the
      // menus put boxes by default.
      const std::string place = ini->Text(iniSection, "DescAlign-", key);
      if (!place.empty() && std::isdigit(static_cast<unsigned char>(place[0])))
        align = place[0] - '0';
    }
    // The button's id is the menu's id plus its number, which Message subtracts again: with a menu
    // id of 2000, "<#7>" answers to 2007.
    buttons.push_back(new sButton3D(this, o, description.c_str(), align, nullptr,
                                    Id() + static_cast<std::uint32_t>(n), kVisualSelectable, 13,
                                    true, 3, host_));
  }
  return true;
}

void Menu3D::Play() {
  const float speed = AnimationSpeed(currentAnimation);
  // A scene that cannot play the animation does not hold the menu up.
  if (player == nullptr || !player->Play(currentAnimation, speed)) currentAnimation.clear();
}

void Menu3D::Sound(const char* name) const {
  if (host_.playSound) host_.playSound(name);
}

void Menu3D::Open() {
  // Without a target, as for an animation that belongs to no button, nothing is added to openPath.
  if (openTarget != nullptr) {
    if (openPath.size() == kMenu3DOpenDepthMax) {
      // Deeper than the menu keeps track of: the press is dropped.
      openTarget = nullptr;
      pendingAnimation.clear();
      return;
    }
    openPath.push_back(openTarget);
    openTarget = nullptr;
  }
  currentAnimation = std::move(pendingAnimation);
  pendingAnimation.clear();
  // Copied because Play clears currentAnimation when the animation cannot start, and the choice of
  // sound still needs the name.
  const std::string name = currentAnimation;
  const float speed = AnimationSpeed(name);
  Play();
  const std::string user = host_.currentUserName ? host_.currentUserName() : std::string();
  if (EqualsNoCase(user, "no user") || EqualsNoCase(user, "aucun utilisateur")) return;
  const bool entry = EqualsNoCase(name, kMenu3DEnterAnimation);
  if (entry && speed > kMenu3DSilentEntrySpeed) return;
  Sound(entry ? kMenu3DSoundStart : kMenu3DSoundExpand);
}

void Menu3D::Close() {
  // Needs a non-empty openPath, which Update makes sure of. Only the innermost button is closed
  // and pendingAnimation stays, so Update comes back for the next level or the opening once this
  // animation has ended.
  const int n = SceneButtonNumber(openPath.back());
  openPath.pop_back();
  currentAnimation = "Close_" + std::to_string(n);
  Play();
  Sound(kMenu3DSoundContract);
}

void Menu3D::Update(float seconds, r3d::Camera& camera, int pointerX, int pointerY) {
  LoadScene();
  if (root == nullptr) return;
  if (cameraObject != nullptr) {
    camera.transform = cameraObject->World();
  } else {
    camera.transform = r3d::Transform3D::Identity();
    camera.transform.t = {0, 2, -5};
  }
  // A square or tall window would otherwise cut the sides of the scene.
  camera.tanHalfFov = r3d::kNormalTanHalfFov * std::max(1.0f, kMenu3DSceneAspect / camera.Aspect());
  // One animation at a time. With buttons 1 and 3 open, 3 inside 1, a press on 2 at the level of 1
  // plays Close_3, Close_1 and then Open_2, because a target opens directly only if it lies deeper
  // than the innermost open button.
  if (currentAnimation.empty() && !pendingAnimation.empty()) {
    if (openPath.empty() || (openTarget != nullptr && DepthOf(openTarget, root.get()) >
                                                          DepthOf(openPath.back(), root.get())))
      Open();
    else
      Close();
  }
  root->Action(seconds);
  if (mirror != nullptr) mirror->Action(seconds);
  if (!currentAnimation.empty()) {
    if (player == nullptr || !player->IsRunning(currentAnimation)) currentAnimation.clear();
    // Picking and placing below rely on the bounds, which moving vertices leave out of date. The
    // walk also runs in the step that ends the animation, so the final pose is measured too.
    r3d::WalkScene(*root, [](r3d::Object& o) {
      if (o.Name().size() > 1 && o.Name()[0] == '<' && o.geometry != nullptr &&
          !o.geometry->positions.empty())
        o.geometry->ComputeBounds();
      return true;
    });
  }
  // A new button under the pointer is taken up by the menu input's next
  // step: a still scene asks for that step.
  r3d::Object* const picked = camera.Pick(*root, static_cast<float>(pointerX),
                                          static_cast<float>(pointerY), IsSceneButtonObject);
  if (picked != pickedObject) MenuRedraw();
  pickedObject = picked;
  for (sButton3D* b : buttons)
    b->Place(camera);
}

int Menu3D::Message(std::uint32_t code, std::uint32_t id, int argument) {
  // While the menu is not idle the message counts as handled and does not reach the parent, so a
  // press cannot replace the animation under way.
  if (!Idle()) return 1;
  if (code == kMsgButtonPressed) {
    const std::uint32_t n = id - Id();
    for (sButton3D* b : buttons) {
      if (static_cast<std::uint32_t>(b->number) != n) continue;
      // A button that is already open starts nothing, but its press still goes on to the parent
      // below.
      if (std::find(openPath.begin(), openPath.end(), b->sceneObject) == openPath.end()) {
        pendingAnimation = "Open_" + std::to_string(n);
        openTarget = b->sceneObject;
      }
      break;
    }
  }
  return parent != nullptr ? parent->Message(code, id, argument) : 0;
}

void Menu3D::Draw(r3d::RenderDevice& device, const r3d::Camera& /*camera*/) {
  if (!drawnByBoard || root == nullptr) return;
  for (sButton3D* b : buttons)
    b->UseStateMaterials();
  // The mirror gives its depth only: what lies behind it stays hidden. Seen
  // in itself it would hide everything.
  if (!inReflection_) DrawMirror(device, true);
  device.DrawObject(*root);
  // Must come before the materials are restored, so that blended faces are drawn with the buttons'
  // state textures.
  device.RenderTransparentFaces();
  for (sButton3D* b : buttons)
    b->RestoreMaterials();
}

float Menu3D::MirrorHeight() const {
  if (mirror == nullptr) return 0;
  r3d::Vec3 top{0, 0, 0};
  // The top of the mirror's bounds is its surface. With boundsMax.y = 0.5 and the mirror placed
  // unturned and unscaled at height -1, the result is -0.5.
  if (mirror->geometry != nullptr && !mirror->geometry->positions.empty())
    top.y = mirror->geometry->boundsMax.y;
  r3d::Vec3 world;
  r3d::TransformPoint(world, mirror->World(), top);
  return world.y;
}

void Menu3D::DrawMirror(r3d::RenderDevice& device, bool mirrorState) const {
  if (mirror == nullptr) return;
  if (mirror->geometry == nullptr) {
    device.DrawObject(*mirror);
    return;
  }
  // The flag is set on copies, because other objects may share these materials. The list itself is
  // put back at the end, so the geometry leaves this method unchanged.
  std::vector<std::shared_ptr<r3d::Material>> own = mirror->geometry->materials;
  for (auto& m : mirror->geometry->materials) {
    auto state = std::make_shared<r3d::Material>(m != nullptr ? *m : r3d::Material{});
    state->mirror = mirrorState;
    m = std::move(state);
  }
  device.DrawObject(*mirror);
  // Blended faces are drawn later: they keep the state they were drawn in.
  device.RenderTransparentFaces();
  mirror->geometry->materials = std::move(own);
}

void Menu3D::RenderScene(r3d::RenderDevice& device, const r3d::Camera& camera,
                         const std::function<void(const r3d::Camera& mirrored)>& drawBoard,
                         bool boardDepthDrawn) {
  if (mirror == nullptr) return;
  // The floor's own look, whatever state the scene file gives its material.
  DrawMirror(device, false);
  if (!reflectionOn || !drawBoard) {
    // The board stands on the floor, not behind it.
    device.ClearDepth();
    return;
  }
  const float h = MirrorHeight();
  device.BeginMirror(*mirror, boardDepthDrawn);
  // The camera seen in the floor: its heights turned about the floor's.
  r3d::Camera mirrored = camera;
  // Turning a height y about the floor at h gives 2h - y: the axes' y parts change sign and the
  // position is moved as well. With the floor at 0.5, a camera at height 2 goes to -1.
  for (float& c : mirrored.transform.r[1])
    c = -c;
  mirrored.transform.t.y = 2 * h - mirrored.transform.t.y;
  // What lies under the floor would show through it upside down.
  const std::array<float, 4> above{0, 1, 0, -h};
  device.SetClipPlane(&above);
  device.SetActive(mirrored);
  // Tells Draw, when drawBoard leads to it, to leave out the mirror's depth.
  inReflection_ = true;
  drawBoard(mirrored);
  inReflection_ = false;
  // Blended faces still waiting belong to the reflection, so they are drawn before the clip plane,
  // the mirror and the mirrored camera are taken away.
  device.RenderTransparentFaces();
  device.SetClipPlane(nullptr);
  device.EndMirror();
  device.SetActive(camera);
}

}  // namespace qv
