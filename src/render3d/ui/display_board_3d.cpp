#include "render3d/ui/display_board_3d.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string_view>
#include <thread>

#include "anim3d/anim_object.h"
#include "anim3d/figure_anim_player.h"
#include "anim3d/font_list.h"
#include "anim3d/menu3d_scene.h"
#include "anim3d/menu_frame.h"
#include "anim3d/menu_input.h"
#include "anim3d/mini_game_square_list.h"
#include "anim3d/win_input.h"
#include "app/app_state.h"
#include "app/room_ids.h"
#include "app/timers.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "gui/sound/sound_layer.h"
#include "minigames/mini_game.h"
#include "minigames/path_finder.h"
#include "platform/app_messages.h"
#include "platform/native_path.h"
#include "render3d/particles.h"
#include "render3d/tga_image.h"
#include "render3d/ui/gl_board_surface.h"
#include "render3d/ui/scene_objects.h"
#include "shell/main_loop.h"
#include "shell/play_rooms.h"

namespace qv {

using r3d::Vec3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kGhostOpacity = 0.5f;
// Virtual-key codes of the keyboard camera.
constexpr int kVkPageUp = 33, kVkPageDown = 34, kVkLeft = 37, kVkUp = 38, kVkRight = 39,
              kVkDown = 40;
constexpr int kVkShift = 16, kVkControl = 17, kVkAlt = 18;
// Figure name parts that choose the hop and the castling swing.
constexpr std::string_view kKnightName = "Knight";
constexpr std::string_view kRookName = "Rook";
constexpr std::uint16_t kCastlingBits = 0x10 | 0x20;
// The sprite of the held piece's square: 16 cells of 32 x 32 at 25 a second.
constexpr int kSpriteFrames = 16;
constexpr int kSpriteCell = 32;
constexpr float kSpriteFrameSeconds = 0.04f;
// The intro flight's length in the rooms and in the start room, and the start
// room's turning afterwards in radians a second.
constexpr float kIntroPeriod = 0.6f;
constexpr float kIntroPeriodStartRoom = 1.02f;
constexpr float kStartRoomSpin = 1.5f;

// The keys and buttons that end an animation: buttons and cancel, Backspace,
// Tab, Clear, Enter, Escape, Space, End, Home, 41-47, digits, letters, the
// Windows and menu keys, the numeric pad and F1-F8.
bool EndsAnimation(int vk) {
  return (vk >= 1 && vk <= 4) || vk == 8 || vk == 9 || vk == 12 || vk == 13 || vk == 27 ||
         vk == 32 || vk == 35 || vk == 36 || (vk >= 41 && vk <= 47) || (vk >= 48 && vk <= 57) ||
         (vk >= 65 && vk <= 93) || (vk >= 96 && vk <= 119);
}

// A key or button pressed since the animation began (one held from before,
// such as the Enter that played a typed move, ends nothing).
bool ChannelDown(const sWinInput& input, int vk) {
  return input.PressedSince(vk);
}

AnimationLoop MainLoopAnimation() {
  return {PumpMessagesDuringAnimation, FrameSeconds, StartProfileFrame, RenderCurrentBoard};
}

// Distance classes split the distance range in thirds.
constexpr float kNearDistance = kCamDistanceMin + (kCamDistanceMax - kCamDistanceMin) / 3;
constexpr float kFarDistance = kCamDistanceMin + (kCamDistanceMax - kCamDistanceMin) * 2 / 3;

// Texture of a pack picture; none when the bytes do not decode.
std::shared_ptr<r3d::Texture> DecodeTexture(r3d::TextureManager& textures, const std::string& name,
                                            const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  // Set textures are TGA pictures; PNG ones decode through Qt.
  TgaImage tga;
  if (ReadTga(bytes, tga))
    return textures.AddTexture(name, tga.width, tga.height, std::move(tga.rgba));
  // Naming the format spares asking every image plugin.
  const bool png = bytes.starts_with("\x89PNG");
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size()), png ? "PNG" : nullptr))
    return nullptr;
  image = image.convertToFormat(QImage::Format_RGBA8888);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width()) * image.height() * 4);
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(image.constScanLine(y), image.width() * 4,
                rgba.begin() + static_cast<std::ptrdiff_t>(y) * image.width() * 4);
  return textures.AddTexture(name, image.width(), image.height(), std::move(rgba));
}

// The texture is kept under the object's place in the pack as well as its
// name: animated sets give every figure a part of the same name ("<Body>"),
// each with its own picture.
std::shared_ptr<r3d::Material> MaterialOf(r3d::TextureManager& textures, const SceneMaterial& m,
                                          const std::string& name, std::size_t objectIndex) {
  auto material = std::make_shared<r3d::Material>();
  material->name = name;
  r3d::ColorToVector4(m.colour, material->colour, true);
  material->texture = DecodeTexture(textures, std::to_string(objectIndex) + ":" + name, m.image);
  return material;
}

// A frame as four bars around the inner rectangle, so picking the board
// itself never hits the frame.
std::shared_ptr<r3d::Geometry> FrameRing(const Vec3& outerMin, const Vec3& outerMax,
                                         const Vec3& innerMin, const Vec3& innerMax) {
  auto ring = std::make_shared<r3d::Geometry>();
  const auto addBox = [&](Vec3 a, Vec3 b) {
    if (a.x >= b.x || a.z >= b.z) return;
    auto box = r3d::Geometry::Box(a, b);
    const auto base = static_cast<std::uint32_t>(ring->positions.size());
    ring->positions.insert(ring->positions.end(), box->positions.begin(), box->positions.end());
    ring->normals.insert(ring->normals.end(), box->normals.begin(), box->normals.end());
    ring->uvs.insert(ring->uvs.end(), box->uvs.begin(), box->uvs.end());
    if (ring->meshes.empty()) ring->meshes.emplace_back();
    for (std::uint32_t i : box->meshes[0].indices)
      ring->meshes[0].indices.push_back(base + i);
  };
  addBox(outerMin, {outerMax.x, outerMax.y, innerMin.z});
  addBox({outerMin.x, outerMin.y, innerMax.z}, outerMax);
  addBox({outerMin.x, outerMin.y, innerMin.z}, {innerMin.x, outerMax.y, innerMax.z});
  addBox({innerMax.x, outerMin.y, innerMin.z}, {outerMax.x, outerMax.y, innerMax.z});
  ring->ComputeBounds();
  return ring;
}

bool IsFrameObject(const r3d::Object& object) {
  return object.Name().starts_with("Fram");
}

// How far from the centre a set may reach. Sets are some 50 units wide and the
// camera sees no farther than a few thousand units, so a point beyond this is
// a damaged number (one that would overflow the board's pixel arithmetic).
constexpr float kSetReach = 10000;

using SetObjectNames = std::array<std::string, kSetObjectCount>;

SetObjectNames NamesOfSet(bool animated, bool bracketNames) {
  SetObjectNames names;
  for (int i = 0; i < kSetObjectCount; ++i)
    names[static_cast<std::size_t>(i)] = SetObjectName(i, animated, bracketNames);
  return names;
}

// The index of a set object's name, -1 for other names.
int SetObjectIndex(std::string_view name, const SetObjectNames& names) {
  for (int i = 0; i < kSetObjectCount; ++i)
    if (!name.empty() && name == names[static_cast<std::size_t>(i)]) return i;
  return -1;
}

// The loader takes these out of the scene (figure templates, the markers'
// materials, the unused shadow and mirror, the hand's templates), and
// whatever hangs inside them leaves with them.
bool LeavesTheScene(int index) {
  return (index >= 0 && index < 12) || index == kSceneCursors || index == kSceneShadow ||
         index == kSceneMirror || index == kSceneMouse0 || index == kSceneMouse1;
}

void ForgetAnimations(const std::vector<std::shared_ptr<r3d::RuntimeInstance>>& animations) {
  std::erase_if(r3d::GlobalInstances(), [&](const auto& instance) {
    return std::find(animations.begin(), animations.end(), instance) != animations.end();
  });
}

// Every geometry of the tree its own, from the rest copy that deforming
// tracks start from (the template's own mesh).
void OwnAnimatedGeometry(r3d::Object& root) {
  r3d::WalkScene(root, [](r3d::Object& o) {
    if (o.geometry != nullptr && !o.geometry->positions.empty()) {
      if (o.geometry->rest == nullptr) o.geometry->MakeRestCopy();
      o.geometry = o.geometry->PrivateCopy();
    }
    return true;
  });
}

std::shared_ptr<r3d::Object> HandCopy(const r3d::Object& hand) {
  auto copy = hand.CloneSubHierarchy();
  OwnAnimatedGeometry(*copy);
  return copy;
}

bool WithinReach(const Vec3& p) {
  // Written so that NaN fails too.
  return std::fabs(p.x) <= kSetReach && std::fabs(p.y) <= kSetReach && std::fabs(p.z) <= kSetReach;
}

// Every corner of the object's box, seen in the world, within reach.
bool ObjectWithinReach(const r3d::Object& object) {
  if (!WithinReach(object.World().t)) return false;
  if (object.geometry == nullptr) return true;
  const Vec3& a = object.geometry->boundsMin;
  const Vec3& b = object.geometry->boundsMax;
  for (int corner = 0; corner < 8; ++corner) {
    Vec3 world;
    r3d::TransformPoint(world, object.World(),
                        {(corner & 1) != 0 ? b.x : a.x, (corner & 2) != 0 ? b.y : a.y,
                         (corner & 4) != 0 ? b.z : a.z});
    if (!WithinReach(world)) return false;
  }
  return true;
}

// What makes a built set tree unusable, empty when nothing does: a required
// object named twice, a set object inside one the loader takes out (it would
// leave the scene with it), or a point beyond the set's reach.
std::string DamageOfSetTree(r3d::Object& root, const SetObjectNames& names) {
  std::array<int, kSetObjectCount> seen{};
  std::string damage;
  r3d::WalkScene(root, [&](r3d::Object& o) {
    if (!damage.empty()) return false;
    const int index = SetObjectIndex(o.Name(), names);
    if (index >= 0) {
      if (++seen[static_cast<std::size_t>(index)] > 1 && index <= kSceneShadow)
        damage = "object " + o.Name() + " appears twice";
      for (const r3d::Object* up = o.Parent(); damage.empty() && up != nullptr; up = up->Parent())
        if (LeavesTheScene(SetObjectIndex(up->Name(), names)))
          damage = "object " + o.Name() + " lies inside " + up->Name();
    }
    if (damage.empty() && !ObjectWithinReach(o)) damage = "object " + o.Name() + " reaches too far";
    return damage.empty();
  });
  return damage;
}

}  // namespace

std::vector<std::shared_ptr<r3d::Material>> CursorSlots(
    const std::vector<std::shared_ptr<r3d::Material>>& materials) {
  // The markers' slots in the order of the "Cursors" object's materials; the
  // three result banners come last, from a "Cursors" that carries them.
  static constexpr int kOrder[kCursorSlotCount] = {4, 6, 0, 1,  2,  5,  11, 12,
                                                   7, 8, 9, 10, 13, 14, 15, 16};
  std::vector<std::shared_ptr<r3d::Material>> slots(kCursorSlotCount);
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (static_cast<std::size_t>(kOrder[i]) < materials.size())
      slots[i] = materials[static_cast<std::size_t>(kOrder[i])];
  return slots;
}

struct DisplayBoard3D::Figure : PieceFigure {
  std::shared_ptr<r3d::Object> object;
  std::shared_ptr<r3d::DynShadow> shadow;
  int index = 0;
  bool ghost = false;
};

float CameraDistanceOfSize(int size, float upper) {
  size = std::clamp(size, kBoardSizeMin, kBoardSizeMax);
  return kCamDistanceMin + static_cast<float>(size - kBoardSizeMin) /
                               static_cast<float>(kBoardSizeMax - kBoardSizeMin) *
                               (upper - kCamDistanceMin);
}

int HighlightKindOfMask(std::uint32_t mask, bool lightSquare) {
  const std::uint32_t masked = mask & ~0x7C0u;
  if (masked == 0) return 0;
  if (masked == 0x08 || masked == 0x20) return 8;
  if ((masked & 0x28) != 0) {
    if ((masked & 0x02) != 0) return lightSquare ? 12 : 10;
    return lightSquare ? 40 : 24;
  }
  if ((masked & 0x02) != 0) return lightSquare ? 4 : 2;
  return lightSquare ? 32 : 16;
}

int CursorMarkOfMask(std::uint32_t mask) {
  for (int i = 0; i < 4; ++i)
    if ((mask & (0x40u << i)) != 0) return i + 1;
  return 0;
}

DisplayBoard3D::DisplayBoard3D(BoardView* view) : view_(view), loop_(MainLoopAnimation()) {
  camDistance_ = CameraDistanceOfSize(boardSize_);
  backgroundMaterial_ = std::make_shared<r3d::Material>();
  backgroundMaterial_->name = "Background";
  arrowMaterial_ = std::make_shared<r3d::Material>();
  arrowMaterial_->name = "Arrow";
  r3d::ColorToVector4(0x0000FFFFu, arrowMaterial_->colour, true);
  // The transitions' settings serve every board of the run: read once.
  TransitionManager& transitions = TheTransitionManager();
  if (!transitions.SettingsLoaded())
    transitions.LoadTransitionSettings(
        (std::filesystem::path(DatFolder()) / "TRN" / "Trn.ini").string());
  figureBoard_ = MakeFigureBoard(*this);
  hand_.SetRedrawFlag(&redrawPending_);
  Start3D();
}

DisplayBoard3D::~DisplayBoard3D() {
  // The surface is a child of the board window: a window that went first
  // (the rooms are freed after their windows at the program's end) took the
  // surface with it.
  if (*surfaceGone_) (void)surface_.release();
  if (endSound_ != 0) StopSoundEffect(endSound_);
  StopBackgroundMusic();
  Shutdown3D();
  ForgetAnimations(animations_);
}

bool DisplayBoard3D::LoadScene(const SceneFile& scene, std::string* error) {
  const auto fail = [error](const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
  };
  const bool flat = pendingFlat_;
  const bool animated = pendingAnimated_;
  const bool bracketNames = pendingBracketNames_;
  pendingFlat_ = pendingAnimated_ = pendingBracketNames_ = false;
  if (changing_) return fail("another set change is under way");
  if (const std::string missing = animated ? MissingAnimatedSceneParts(scene, bracketNames)
                                           : MissingSceneParts(scene, false);
      !missing.empty())
    return fail(missing);
  const SetObjectNames names = NamesOfSet(animated, bracketNames);
  r3d::RegisterEngineClasses();
  RegisterAnimationClasses();
  RegisterFigureAnimationClass();
  RegisterMouseAnimationClass();

  r3d::TextureManager textures;
  auto root = std::make_shared<r3d::Object>("<Scene>");
  std::vector<std::shared_ptr<r3d::Object>> made;
  made.reserve(scene.objects.size());
  for (const SceneObject& o : scene.objects) {
    const std::size_t objectIndex = made.size();
    auto object = std::make_shared<r3d::Object>(o.name);
    object->local = SceneLocalTransform(o);
    object->visible = o.visible;
    object->geometry = SceneGeometryOf(o);
    object->geometry->materials.clear();
    for (std::size_t m = 0; m < o.materials.size(); ++m) {
      auto material =
          MaterialOf(textures, o.materials[m], o.name + "#" + std::to_string(m), objectIndex);
      material->mirror = (o.materials[m].flags & kSceneMaterialMirror) != 0;
      object->geometry->materials.push_back(std::move(material));
    }
    if (object->geometry->materials.empty())
      object->geometry->materials.push_back(std::make_shared<r3d::Material>());
    for (const SceneInstance& instance : o.instances)
      AdoptSceneInstance(*object, instance);
    made.push_back(std::move(object));
  }
  // Parents come from the pack. An object whose parent index is out of range
  // hangs under the root, and so does every object on a loop of parents (its
  // children stay with it).
  const auto parentIndex = [&](std::size_t i) -> std::optional<std::size_t> {
    const std::int32_t parent = scene.objects[i].parent;
    if (parent < 0 || static_cast<std::size_t>(parent) >= made.size()) return std::nullopt;
    return static_cast<std::size_t>(parent);
  };
  for (std::size_t i = 0; i < made.size(); ++i) {
    const std::optional<std::size_t> parent = parentIndex(i);
    bool onLoop = false;
    std::optional<std::size_t> up = parent;
    for (std::size_t steps = 0; up && !onLoop && steps < made.size(); ++steps) {
      onLoop = *up == i;
      up = parentIndex(*up);
    }
    if (parent && !onLoop)
      made[*parent]->AddChild(made[i]);
    else
      root->AddChild(made[i]);
  }
  root->UpdateMatrix();
  if (const std::string damage = DamageOfSetTree(*root, names); !damage.empty())
    return fail(damage);

  r3d::Object* field = root->FindByName("Field");
  r3d::Object* frame = root->FindByName("Frame");
  // The squares' area in the world: the field's box moved with it.
  Vec3 fmin, fmax;
  r3d::TransformPoint(fmin, field->World(), field->geometry->boundsMin);
  r3d::TransformPoint(fmax, field->World(), field->geometry->boundsMax);
  if (fmin.x > fmax.x) std::swap(fmin.x, fmax.x);
  if (fmin.z > fmax.z) std::swap(fmin.z, fmax.z);
  if (!(fmax.x - fmin.x > 0) || !(fmax.z - fmin.z > 0)) return fail("the board has no extent");
  fmin.y = fmax.y = std::max(fmin.y, fmax.y);
  if (scene.Find("Frame")->geometry.Empty()) {
    // A frame known only by its box: four bars around the squares.
    auto materials = frame->geometry->materials;
    Vec3 innerMin, innerMax;
    r3d::InverseTransformPoint(innerMin, frame->World(), fmin);
    r3d::InverseTransformPoint(innerMax, frame->World(), fmax);
    frame->geometry =
        FrameRing(frame->geometry->boundsMin, frame->geometry->boundsMax, innerMin, innerMax);
    frame->geometry->materials = std::move(materials);
  }
  // Squares: the pack's own when it has them, else 64 tiles over the board in
  // the field's first two materials.
  if (root->FindByName(SquareFieldName(0)) == nullptr && field->geometry->positions.size() <= 24) {
    const auto& fieldMaterials = field->geometry->materials;
    const float w = (fmax.x - fmin.x) / 8, d = (fmax.z - fmin.z) / 8;
    for (int file = 0; file < 8; ++file)
      for (int rank = 0; rank < 8; ++rank) {
        auto tile = std::make_shared<r3d::Object>(SquareFieldName(rank * 8 + file));
        const Vec3 a{fmin.x + w * static_cast<float>(file), fmax.y,
                     fmin.z + d * static_cast<float>(rank)};
        tile->geometry = r3d::Geometry::Box(a, {a.x + w, fmax.y + 0.02f, a.z + d});
        const bool dark = (file + rank) % 2 == 0;
        const std::size_t which = dark && fieldMaterials.size() > 1 ? 1 : 0;
        tile->geometry->materials = {fieldMaterials[which]};
        // Tiles ride on the field: their local transform undoes the field's.
        r3d::TransformComposeInverse(tile->local, r3d::Transform3D::Identity(), field->World());
        field->AddChild(std::move(tile));
      }
  }
  boardMin_ = fmin;
  boardMax_ = fmax;

  std::array<std::shared_ptr<r3d::Object>, 12> templates;
  for (int i = 0; i < 12; ++i) {
    r3d::Object* t = root->FindByName(names[static_cast<std::size_t>(i)]);
    templates[static_cast<std::size_t>(i)] = t->Parent()->RemoveChild(t);
    templates[static_cast<std::size_t>(i)]->local.t = {};
  }
  r3d::Object* cursors = root->FindByName("Cursors");
  std::vector<std::shared_ptr<r3d::Material>> cursorObjectMaterials = cursors->geometry->materials;
  const std::vector<std::shared_ptr<r3d::Material>> cursorMaterials =
      CursorSlots(cursorObjectMaterials);
  cursors->Parent()->RemoveChild(cursors);
  // The mirror stands apart, where the pack put it; the blob shadows' carrier
  // only lends its pictures.
  std::shared_ptr<r3d::Object> mirror;
  if (r3d::Object* o = root->FindByName("Mirror")) {
    const r3d::Transform3D world = o->World();
    mirror = o->Parent()->RemoveChild(o);
    mirror->local = world;
    mirror->UpdateMatrix();
  }
  std::vector<std::shared_ptr<r3d::Material>> blobs;
  if (r3d::Object* o = root->FindByName("Shadow")) {
    if (o->geometry != nullptr) blobs = o->geometry->materials;
    o->Parent()->RemoveChild(o);
  }
  // An animated set's hand: its templates leave the scene; the hand is the
  // first and four copies of the second, each deforming on its own.
  std::array<std::shared_ptr<r3d::Object>, 5> hands{};
  r3d::Object* environment = nullptr;
  std::vector<std::shared_ptr<r3d::RuntimeInstance>> animations;
  std::array<std::shared_ptr<r3d::Object>, 12> templateHolders{};
  std::array<std::shared_ptr<r3d::Object>, 2> handTemplates{};
  if (animated) {
    const auto takeOut = [&](int index) -> std::shared_ptr<r3d::Object> {
      r3d::Object* o = root->FindByName(names[static_cast<std::size_t>(index)]);
      return o != nullptr ? o->Parent()->RemoveChild(o) : nullptr;
    };
    const std::shared_ptr<r3d::Object> mouse0 = takeOut(kSceneMouse0);
    const std::shared_ptr<r3d::Object> mouse1 = takeOut(kSceneMouse1);
    handTemplates = {mouse0, mouse1};
    if (mouse0 != nullptr) {
      hands[0] = HandCopy(*mouse0);
      for (std::size_t k = 1; k < hands.size() && mouse1 != nullptr; ++k)
        hands[k] = HandCopy(*mouse1);
    }
    // The templates' meshes are the rest shape every figure returns to.
    for (const auto& t : templates)
      r3d::WalkScene(*t, [](r3d::Object& o) {
        if (o.geometry != nullptr && !o.geometry->positions.empty() && o.geometry->rest == nullptr)
          o.geometry->MakeRestCopy();
        return true;
      });
    environment = root->FindByName(names[static_cast<std::size_t>(kSceneEnv)]);
    animations = SceneAnimationsOf(scene);
    for (std::size_t i = 0; i < templates.size(); ++i) {
      auto holder = std::make_shared<r3d::Object>(kSceneObjectNames[i]);
      holder->AddChild(templates[i]->CloneSubHierarchy());
      holder->UpdateMatrix();
      templateHolders[i] = std::move(holder);
    }
  }

  // The new set replaces the old: the view rebuilds its figures, when this is
  // its display already (a new display gets them when the view takes it).
  const bool shown = view_ != nullptr && view_->Display() == this;
  // A change the view asks for keeps the shown set for its transition.
  const bool change = shown && root_ != nullptr && view_->TransitionFlag();
  if (change)
    KeepScene();
  else if (shown)
    view_->DropPieceObjects(true);
  figures_.clear();
  if (change) {
    kept_->animations = std::move(animations_);
    kept_->scripts = std::move(figureScripts_);
    kept_->templateHolders = templateHolders_;
  } else {
    ForgetAnimations(animations_);
  }
  // The new set's figure scripts, its counters and a clean result state.
  figureScripts_ = animated ? std::move(pendingScripts_) : nullptr;
  pendingScripts_.reset();
  hand_.ClearPath();
  if (handInFrame_ != nullptr) handFrame_->RemoveChild(handInFrame_);
  handInFrame_ = nullptr;
  handTemplates_ = handTemplates;
  setName_ = animated ? pendingSetName_ : std::string();
  templateHolders_ = templateHolders;
  missingAnimations_.Clear();
  ResetFigureAnimCounters();
  if (endSound_ != 0) StopSoundEffect(endSound_);
  endSound_ = 0;
  StopBackgroundMusic();
  gameOverShown_ = resultPending_ = false;
  animations_ = std::move(animations);
  // The newest set's animations are found first.
  r3d::GlobalInstances().insert(r3d::GlobalInstances().begin(), animations_.begin(),
                                animations_.end());
  flatSet_ = flat;
  animatedSet_ = animated;
  bracketNames_ = animated && bracketNames;
  handObjects_ = std::move(hands);
  environment_ = environment;
  mouseScripts_ = animated ? std::move(pendingMouseScripts_) : nullptr;
  pendingMouseScripts_.reset();
  if (animated) SetUpHand();
  if (environment_ != nullptr) {
    // The emitters start with the set.
    const r3d::RuntimeClass* particles = r3d::RuntimeClass::GetRuntimeClass("ParticleGenerator");
    r3d::WalkScene(*environment_, [particles](r3d::Object& o) {
      if (o.Name().starts_with("<p"))
        for (const auto& c : o.controllers)
          if (c != nullptr && particles != nullptr && c->IsKindOf(particles->ClassId())) c->Reset();
      return true;
    });
  }
  root_ = std::move(root);
  root_->UpdateMatrix();
  field_ = root_->FindByName("Field");
  frame_ = root_->FindByName("Frame");
  lettersWhite_ = root_->FindByName("LettersW");
  lettersBlack_ = root_->FindByName("LettersB");
  shadowField_ = root_->FindByName("ShdField");
  looseSquares_.clear();
  for (int i = 0; i < kSceneSquareCount; ++i) {
    r3d::Object* square = root_->FindByName(SquareFieldName(i));
    const r3d::Object* up = square;
    while (up != nullptr && up != field_)
      up = up->Parent();
    if (square != nullptr && up == nullptr) looseSquares_.push_back(square);
  }
  templates_ = std::move(templates);
  AdoptMirror(std::move(mirror));
  blobMaterials_ = std::move(blobs);
  cursorMaterials_ = cursorMaterials;
  cursorObjectMaterials_ = std::move(cursorObjectMaterials);
  dropMaterial_ = cursorMaterials_[kCursorDropTarget];
  textures_ = std::move(textures);
  active_ = true;
  dropTarget_ = 255;
  dropTargetShown_ = false;
  if (shown) view_->RebuildPieceObjects();
  MarkSquaresDirty();
  UpdateCamera(0xFFFFFF);
  if (change) RunSetChange();
  if (animated) StartBackgroundMusic();
  return true;
}

namespace {

std::shared_ptr<r3d::Material>* FirstMaterial(r3d::Object* object) {
  if (object == nullptr || object->geometry == nullptr || object->geometry->materials.empty())
    return nullptr;
  return &object->geometry->materials.front();
}

}  // namespace

void DisplayBoard3D::AdoptMirror(std::shared_ptr<r3d::Object> mirror) {
  // A set mirrors when it has a mirror and both its board and its frame are
  // marked to mirror. The materials of the board's surface are then their
  // own, drawn plainly, and switched to their mirror state over the
  // reflection: the frame's first, every one of the field (its light and
  // dark squares) and each square's first, for the squares are drawn with
  // the field whether they hang inside it or stand on their own.
  const auto marked = [](r3d::Object* o) {
    std::shared_ptr<r3d::Material>* m = FirstMaterial(o);
    return m != nullptr && (*m)->mirror;
  };
  mirror_.reset();
  mirrorMaterials_.clear();
  if (mirror == nullptr || !marked(field_) || !marked(frame_)) return;
  const auto own = [this](std::shared_ptr<r3d::Material>& m) {
    if (m == nullptr) return;
    m = std::make_shared<r3d::Material>(*m);
    m->mirror = false;
    mirrorMaterials_.push_back(m);
  };
  for (auto& m : field_->geometry->materials)
    own(m);
  own(*FirstMaterial(frame_));
  for (int i = 0; i < kSceneSquareCount; ++i)
    if (std::shared_ptr<r3d::Material>* m = FirstMaterial(root_->FindByName(SquareFieldName(i))))
      own(*m);
  mirror_ = std::move(mirror);
  mirror_->visible = true;  // drawn by the mirror pass alone
}

void DisplayBoard3D::KeepScene() {
  auto kept = std::make_unique<KeptSet>();
  const auto& squares = view_->Squares();
  for (std::size_t j = 0; j < squares.size() && j < 64; ++j) {
    const BoardSquare& record = squares[j];
    kept->pieces[j] = FigureObject(record.pieceFigure);
    kept->ghosts[j] = FigureObject(record.ghostFigure);
    kept->shown[j] = FigureObject(record.ghostShown != 0 ? record.ghostFigure : record.pieceFigure);
  }
  // The view forgets the figures without releasing them: they stay ours.
  view_->DropPieceObjects(false);
  for (auto& figure : figures_)
    kept->figures.push_back(std::move(figure));
  figures_.clear();
  kept->root = std::move(root_);
  kept->field = field_;
  kept->frame = frame_;
  kept->lettersWhite = lettersWhite_;
  kept->lettersBlack = lettersBlack_;
  kept->shadowField = shadowField_;
  kept->looseSquares = looseSquares_;
  kept->centre = {(boardMin_.x + boardMax_.x) / 2, boardMax_.y, (boardMin_.z + boardMax_.z) / 2};
  kept->flat = IsFlatSet();
  kept->animated = animatedSet_;
  kept->blobMaterials = blobMaterials_;
  const int effect = r3d::PieceEffectOfFigures(pieceEffect_, animatedSet_);
  kept->cubes = !kept->flat && (effect == 2 || effect == 3);
  kept_ = std::move(kept);
}

// A switch from one 3D set to another: a pack that cannot be loaded is
// refused with the reason shown, and the set on the board stays.
bool DisplayBoard3D::LoadBoardSet(const BoardSetInfo& set) {
  std::string why;
  if (LoadBoardSet(set, &why)) return true;
  const DisplayBoardServices& services = TheDisplayBoardServices();
  if (services.report3DFailure && !scriptError_.empty())
    services.report3DFailure(std::string(kFigureScriptErrorTitle) + "\n\n" + scriptError_);
  else if (services.report3DFailure)
    services.report3DFailure("The board set \"" + set.displayName + "\" cannot be loaded: " + why +
                             ".");
  return false;
}

bool DisplayBoard3D::LoadBoardSet(const BoardSetInfo& set, std::string* error) {
  // The figures the load builds take the new set's effects.
  BoardEffects previous = effects_;
  effects_.OnSetLoaded(set.displayName, std::filesystem::path(DatFolder()).parent_path().string(),
                       set.kind == kSetFlat2D ? 0 : set.materialClass,
                       set.kind == kSetAnimated || set.kind == kSetAnimatedBracketed,
                       reducedEffects_);
  if (!LoadSetPack(set, error)) {
    effects_ = std::move(previous);
    return false;
  }
  pieceEffect_ = set.materialClass;
  // The chain game shows every figure in its kind's colour.
  if (view_ != nullptr && CurrentMiniGameType() == kMiniGameChainReactions)
    for (int row = 0; row < 8; ++row)
      for (int file = 0; file < 8; ++file)
        view_->TintPieceByKind(row * 16 + file, true);
  return true;
}

bool DisplayBoard3D::LoadSetPack(const BoardSetInfo& set, std::string* error) {
  scriptError_.clear();
  const auto fail = [error](const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
  };
  if (set.datFile.empty() || set.datFile.find('/') != std::string::npos ||
      set.datFile.find('\\') != std::string::npos || set.datFile.find("..") != std::string::npos)
    return fail("the pack's file name is not a plain name");
  const std::string path = (std::filesystem::path(DatFolder()) / set.datFile).string();
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return fail("the pack cannot be read");
  SceneFile scene;
  std::string damage;
  if (!ReadSceneFile(bytes, scene, &damage)) return fail(damage);
  if (set.kind == kSetFlat2D) {
    if (const std::string missing = MissingSceneParts(scene, true); !missing.empty())
      return fail(missing);
    // As large from above as the flat board draws it: the smaller side of
    // the view, less as the board size grows.
    const float share =
        std::clamp(2720.0f / static_cast<float>(std::max(boardSize_, 1)), 0.35f, 1.0f);
    const float across = viewWidth_ > 0 && viewHeight_ > 0
                             ? static_cast<float>(std::min(viewWidth_, viewHeight_)) /
                                   static_cast<float>(viewHeight_)
                             : 1.0f;
    scene = FlatSetAsScene(scene, 0.98f * share * across * camDistance_ * r3d::kNormalTanHalfFov);
    pendingFlat_ = true;
  }
  pendingAnimated_ = set.kind == kSetAnimated || set.kind == kSetAnimatedBracketed;
  pendingBracketNames_ = set.kind == kSetAnimatedBracketed;
  // An animated set's figure script is read first: a script the reader
  // refuses keeps the set shown.
  if (pendingAnimated_ && !ReadFigureScripts(set, error)) {
    pendingFlat_ = pendingAnimated_ = pendingBracketNames_ = false;
    return false;
  }
  return LoadScene(scene, error);
}

DisplayCapabilities DisplayBoard3D::Capabilities() const {
  DisplayCapabilities caps;
  // The settings' "OpenGL" switch: the reduced effects, which draw neither
  // shadow pictures nor volumes.
  caps.openGL = reducedEffects_;
  caps.glare = HasGlareResources();
  caps.reflections = CanReflect();
  // Stereo draws each eye into its own colour channels: any 3D set can.
  caps.stereo = true;
  caps.effectKind = pieceEffect_;
  caps.pieceShadows = HasBoard() && !flatSet_;
  caps.stencilShadows = r3d::CurrentEffectCaps().stencilBits != 0;
  return caps;
}

// --- figures ---

DisplayBoard3D::Figure* DisplayBoard3D::AsFigure(PieceFigure* figure) const {
  for (const auto& f : figures_)
    if (f.get() == figure) return f.get();
  return nullptr;
}

int DisplayBoard3D::ShownFigureIndex(const BoardSquare& record) const {
  const Figure* f = AsFigure(record.ghostShown != 0 ? record.ghostFigure : record.pieceFigure);
  return f != nullptr ? f->index : -1;
}

r3d::Object* DisplayBoard3D::FigureObject(PieceFigure* figure) const {
  Figure* f = AsFigure(figure);
  return f != nullptr ? f->object.get() : nullptr;
}

PieceFigure* DisplayBoard3D::CreatePieceFigure(BoardSquare& record, int square, bool ghost) {
  if (!HasBoard()) return nullptr;
  record.ghostShown = 0;
  const int index = FigureIndexOfPiece(ghost ? record.ghost : record.piece);
  if (index < 0) return nullptr;
  auto figure = std::make_unique<Figure>();
  // The copy of the set's figure hangs under a holder that the board moves
  // and turns, so the figure keeps its own turn and scale.
  figure->object = std::make_shared<r3d::Object>(kSceneObjectNames[index]);
  auto copy = templates_[static_cast<std::size_t>(index)]->CloneSubHierarchy();
  // Animated figures deform their own meshes.
  if (animatedSet_) OwnAnimatedGeometry(*copy);
  figure->object->AddChild(std::move(copy));
  if (!flatSet_) {
    effects_.Attach(*figure->object, (index & 1) == 0);
    // Every 3D figure casts a shadow; a new figure draws it afresh.
    figure->shadow = std::make_shared<r3d::DynShadow>();
    figure->shadow->Assign(figure->object.get(), &effects_.State());
    figure->object->controllers.push_back(figure->shadow);
    figure->shadow->Action(0);
  }
  figure->index = index;
  figure->ghost = ghost;
  figure->object->opacity = ghost ? kGhostOpacity : 1.0f;
  figures_.push_back(std::move(figure));
  PlaceFigureOnSquare(figures_.back().get(), square);
  // The figure's controller, when that class is there: its script section
  // drives it from now on.
  if (animatedSet_) AttachFigureControl(*figures_.back());
  return figures_.back().get();
}

void DisplayBoard3D::ReleasePieceFigure(PieceFigure* figure) {
  // Every figure is ours: releasing one deletes it.
  std::erase_if(figures_, [figure](const auto& f) { return f.get() == figure; });
  redrawPending_ = true;
}

void DisplayBoard3D::SetSquarePieceHidden(BoardSquare& record, int keepPiece) {
  record.ghostShown = 0;
  if (record.pieceFigure != nullptr) {
    if (record.piece != 255 && record.ghost != 255 && keepPiece == 0) record.ghostShown = 1;
  } else if (record.ghostFigure != nullptr) {
    record.ghostShown = 1;
  }
  redrawPending_ = true;
}

void DisplayBoard3D::PlaceFigureOnSquare(PieceFigure* figure, int square) {
  Figure* f = AsFigure(figure);
  Vec3 centre;
  if (f == nullptr || !SquareCentre(square, 0, centre)) return;
  f->object->local.t = centre;
  // Figures face the side they belong to; a flat set's pictures face the
  // viewer.
  if (flatSet_)
    f->object->local.SetRotation(0, BlackOnBottom() ? kPi : 0, 0);
  else
    f->object->local.SetRotation(0, (f->index & 1) != 0 ? 0 : kPi, 0);
  f->object->UpdateMatrix();
  redrawPending_ = true;
}

void DisplayBoard3D::SetObjectOpacity(PieceFigure* figure, float opacity) {
  if (Figure* f = AsFigure(figure)) f->object->opacity = std::clamp(opacity, 0.0f, 1.0f);
  redrawPending_ = true;
}

void DisplayBoard3D::AnimateMove(PieceFigure* moving, PieceFigure* met, int to, std::uint16_t flags,
                                 bool animate, int speed) {
  Figure* f = AsFigure(moving);
  if (!HasBoard() || f == nullptr) return;
  abortRequested_ = false;
  moveAnimating_ = true;
  WinInput().ClearPresses();
  SwitchFrameProfiler(3);
  // Figures with animation scripts play the move themselves; put at once,
  // they stand at rest on the square.
  if (animatedSet_) {
    if (animate) {
      PlayFigureMove(moving, met, to, flags);
      moveAnimating_ = false;
      SwitchFrameProfiler(9);
      hand_.Animate(kHandIdle, 5, 255);
      redrawPending_ = true;
      return;
    }
    if (FigureAnimationControl* control = ControlOf(f)) control->Figure().ResetToRest();
  }
  Vec3 target;
  r3d::FigureMotion motion;
  const float factor = static_cast<float>(speed) / 100.0f;
  const std::string& name = f->object->Name();
  const bool hop = name.find(kKnightName) != std::string::npos;
  const bool castlingRook =
      name.find(kRookName) != std::string::npos && (flags & kCastlingBits) != 0;
  if (!animate || !SquareCentre(to, 0, target) ||
      !motion.Start(f->object->local.t, target, hop, castlingRook, factor)) {
    PlaceFigureOnSquare(moving, to);
  } else {
    SwitchFrameProfiler(3);
    bool ended = false;
    while (HasBoard() && !ended) {
      const float seconds = NextFrameSeconds();
      if (!HasBoard()) break;
      if (AsFigure(moving) != f) break;  // released meanwhile
      Vec3 position;
      ended = !motion.Step(seconds, position);
      if (abortRequested_) {
        position = target;
        ended = true;
      }
      f->object->local.t = position;
      f->object->UpdateMatrix();
      redrawPending_ = true;
      if (loop_.startFrame) loop_.startFrame();
      AnimationFrameStep(seconds);
      if (loop_.render) loop_.render();
      if (abortRequested_) {
        f->object->local.t = target;
        f->object->UpdateMatrix();
        ControlFrame(seconds);
        break;
      }
    }
    if (AsFigure(moving) == f) PlaceFigureOnSquare(moving, to);
  }
  moveAnimating_ = false;
  SwitchFrameProfiler(9);
  if (animatedSet_) hand_.Animate(kHandIdle, 5, 255);
  redrawPending_ = true;
}

float DisplayBoard3D::NextFrameSeconds() {
  for (;;) {
    if (loop_.pump) loop_.pump();
    const float seconds = loop_.frameSeconds ? loop_.frameSeconds() : kFrameCap * 2;
    if (seconds > kFrameCap || !HasBoard()) return seconds;
    // Not yet time for a frame: a short wait keeps the processor free.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void DisplayBoard3D::AnimationFrameStep(float seconds) {
  ControlFrame(seconds);
  abortRequested_ = false;
  const sWinInput& input = WinInput();
  bool abort = false;
  for (int vk = 1; vk < 255 && !abort; ++vk)
    abort = EndsAnimation(vk) && ChannelDown(input, vk);
  // The left button with a modifier is a camera drag, not an end.
  if (abort && ChannelDown(input, kChannelLeftButton) &&
      (input.Value(kVkShift) != 0 || input.Value(kVkControl) != 0 || input.Value(kVkAlt) != 0))
    abort = false;
  WinInput().ClearPresses();
  if (!abort) return;
  abortRequested_ = true;
  EndEffectsNow();
}

void DisplayBoard3D::EndEffectsNow() {
  if (shake_.Running()) {
    shake_.Abort(camera_.transform);
    redrawPending_ = true;
  }
  if (squareEffect_.Running()) {
    squareEffect_.Abort(squareEffectSaved_);
    if (squareEffectObject_ != nullptr) {
      squareEffectObject_->local = squareEffectSaved_;
      squareEffectObject_->UpdateMatrix();
    }
    redrawPending_ = true;
  }
  if (lightsDimmed_ || lightFade_.Running()) {
    lightFade_.Abort();
    RestoreLights();
  }
}

void DisplayBoard3D::RestoreLights() {
  lights_ = LightLevels{};
  lightsDimmed_ = false;
  redrawPending_ = true;
}

// --- effects ---

void DisplayBoard3D::StartCameraShake(int preset) {
  if (HasBoard() && shake_.Start(preset)) redrawPending_ = true;
}

r3d::Object* DisplayBoard3D::SquareObject(int index) const {
  if (!HasBoard() || index < 0 || index >= kSceneSquareCount) return nullptr;
  return root_->FindByName(SquareFieldName(index));
}

void DisplayBoard3D::StartSquareEffect(int kind, int index, float direction) {
  if (!HasBoard() || (kind != 0 && kind != 1)) return;
  // A running effect's square goes back first.
  if (squareEffect_.Running()) EndEffectsNow();
  squareEffectObject_ = SquareObject(index);
  squareEffectSaved_ =
      squareEffectObject_ != nullptr ? squareEffectObject_->local : r3d::Transform3D{};
  squareEffect_.Start(kind, direction, squareEffectSaved_.t);
  redrawPending_ = true;
}

void DisplayBoard3D::StartLightFade(float in, float hold, float out, float ambient, float sun,
                                    float colour) {
  if (!HasBoard()) return;
  lightFade_.Start(in, hold, out, ambient, sun, colour);
  lightsDimmed_ = true;
  redrawPending_ = true;
}

void DisplayBoard3D::StartIntroCamera() {
  introElapsed_ = 0;
  introFov_ = kIntroStartFov;
  introStartRotation_ = 0;
  introRunning_ = true;
}

void DisplayBoard3D::StepSquareEffect(float seconds) {
  if (!squareEffect_.Running()) return;
  redrawPending_ = true;
  if (squareEffectObject_ == nullptr || squareEffectObject_->geometry == nullptr) {
    r3d::Transform3D unused;
    squareEffect_.Step(seconds, 0, unused);
    return;
  }
  const r3d::Geometry& g = *squareEffectObject_->geometry;
  r3d::Transform3D anim = squareEffectSaved_;
  const bool ended = squareEffect_.Step(seconds, g.boundsMax.z - g.boundsMin.z, anim);
  if (ended) {
    squareEffectObject_->local = squareEffectSaved_;
  } else {
    // The square turns about its own middle.
    const Vec3 c{(g.boundsMin.x + g.boundsMax.x) / 2, (g.boundsMin.y + g.boundsMax.y) / 2,
                 (g.boundsMin.z + g.boundsMax.z) / 2};
    Vec3 turned;
    r3d::RotateVector(turned, anim, c);
    squareEffectObject_->local.r = anim.r;
    squareEffectObject_->local.t = {anim.t.x + c.x - turned.x, anim.t.y + c.y - turned.y,
                                    anim.t.z + c.z - turned.z};
  }
  squareEffectObject_->UpdateMatrix();
}

void DisplayBoard3D::StepLightFade(float seconds) {
  if (!lightFade_.Running()) {
    if (lights_.ambient != 1 || lights_.sun != 1 || lights_.colour != 1) RestoreLights();
    lightsDimmed_ = false;
    return;
  }
  lightFade_.Step(seconds, lights_.ambient, lights_.sun, lights_.colour);
  redrawPending_ = true;
}

// --- square sprites ---

void DisplayBoard3D::SetSquareHighlight(int square, int types) {
  if ((square & 0x88) != 0 || square < 0 || square > 119) return;
  const std::size_t i = static_cast<std::size_t>((square >> 4) * 8 + (square & 7));
  if (highlightKinds_[i] == types) return;
  highlightKinds_[i] = static_cast<std::uint8_t>(types);
  redrawPending_ = true;
  if (types != 1) return;
  SquareSprite& sprite = sprites_[i];
  sprite.frameTime = 0;
  sprite.frameDuration = kSpriteFrameSeconds;
  const bool held =
      view_ != nullptr && view_->DragMode() == 4 && view_->HeldPieceSquare() == square;
  sprite.frameCount = held ? kSpriteFrames : 1;
  sprite.frame = held ? 0 : kSpriteFrames - 1;
}

int DisplayBoard3D::SquareSpriteFrame(int square) const {
  if ((square & 0x88) != 0 || square < 0 || square > 119) return 0;
  return sprites_[static_cast<std::size_t>((square >> 4) * 8 + (square & 7))].frame;
}

void DisplayBoard3D::StepSquareSprites(float seconds) {
  for (std::size_t i = 0; i < 64; ++i) {
    if ((highlightKinds_[i] & 1) == 0) continue;
    SquareSprite& sprite = sprites_[i];
    if (sprite.frameCount <= 1) continue;
    sprite.frameTime += seconds;
    if (sprite.frameTime > sprite.frameDuration) {
      const int whole = static_cast<int>(sprite.frameTime / sprite.frameDuration);
      sprite.frame += whole;
      sprite.frameTime = std::fmod(sprite.frameTime, sprite.frameDuration);
      if (sprite.frame >= sprite.frameCount) sprite.frame %= sprite.frameCount;
      redrawPending_ = true;
    }
  }
}

bool DisplayBoard3D::SquareCentre(int square, float hundredths, Vec3& out) const {
  if (!HasBoard() || (square & 0x88) != 0 || square < 0 || square > 119) return false;
  const int file = square & 7, rank = 7 - (square >> 4);
  const float w = (boardMax_.x - boardMin_.x) / 8, d = (boardMax_.z - boardMin_.z) / 8;
  out = {boardMin_.x + w * (static_cast<float>(file) + 0.5f), boardMax_.y + hundredths / 100,
         boardMin_.z + d * (static_cast<float>(rank) + 0.5f)};
  return true;
}

void DisplayBoard3D::FileAndRank(const Vec3& hit, int& file, int& rank) const {
  // A ray grazing the board plane meets it very far out: such a point is one
  // file or rank past the edge, which is all the callers need to know.
  const auto cell = [](float along) {
    const float index = std::floor(along);
    if (!(index >= -1)) return -1;
    return index >= 8 ? 8 : static_cast<int>(index);
  };
  file = cell((hit.x - boardMin_.x) * 8 / (boardMax_.x - boardMin_.x));
  rank = cell((hit.z - boardMin_.z) * 8 / (boardMax_.z - boardMin_.z));
}

// --- square states ---

void DisplayBoard3D::MarkSquaresDirty() {
  squaresDirty_ = true;
  redrawPending_ = true;
}

void DisplayBoard3D::FollowHeldSquare() {
  if (view_ == nullptr) return;
  const int held = view_->DragMode() == 4 ? view_->HeldPieceSquare() : 255;
  if (held == heldSquare_) return;
  heldSquare_ = held;
  MarkSquaresDirty();
}

void DisplayBoard3D::UpdateSquareStates() {
  FollowHeldSquare();
  if (!squaresDirty_ || view_ == nullptr) return;
  // The change that made the squares dirty already asked for its frame.
  const bool redraw = redrawPending_;
  const auto& squares = view_->Squares();
  for (int i = 0; i < 64; ++i) {
    const int row = i / 8, file = i % 8;
    const std::uint32_t mask = squares[static_cast<std::size_t>(i)].highlight;
    // The square of a dragged piece shows the animated sprite (type 1) in
    // place of the lifted piece's last-move marker.
    const int kind =
        row * 16 + file == heldSquare_ ? 1 : HighlightKindOfMask(mask, (row + file) % 2 == 0);
    SetSquareHighlight(row * 16 + file, kind);
    cursorMarks_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(CursorMarkOfMask(mask));
    targetMarks_[static_cast<std::size_t>(i)] = (mask & 0x400) != 0 ? 1 : 0;
    markA_[static_cast<std::size_t>(i)] = squares[static_cast<std::size_t>(i)].markA;
    markB_[static_cast<std::size_t>(i)] = squares[static_cast<std::size_t>(i)].markB;
    markC_[static_cast<std::size_t>(i)] = squares[static_cast<std::size_t>(i)].markC;
  }
  redrawPending_ = redraw;
  squaresDirty_ = false;
}

int DisplayBoard3D::HighlightKindAt(int square) const {
  if ((square & 0x88) != 0 || square < 0 || square > 119) return 0;
  return highlightKinds_[static_cast<std::size_t>((square >> 4) * 8 + (square & 7))];
}

// --- camera ---

void DisplayBoard3D::SetCameraViewport() {
  camera_.viewWidth = std::max(viewWidth_, 1);
  camera_.viewHeight = std::max(viewHeight_, 1);
}

int DisplayBoard3D::MeasureCentringShift() const {
  if (!HasBoard() || viewWidth_ <= 0 || viewHeight_ <= 0) return 0;
  r3d::Camera probe = camera_;
  probe.viewWidth = viewWidth_;
  probe.viewHeight = viewHeight_;
  probe.centreX = probe.centreY = 0;
  const Vec3 corner{boardMax_.x, boardMax_.z, camDistance_};
  const auto projected = probe.ProjectCameraPoint(corner);
  if (!projected) return 0;
  // A set within its reach projects far inside this; the bound only keeps the
  // conversion defined.
  const float shift = projected->x - static_cast<float>(viewWidth_) * 0.5f;
  return std::isfinite(shift) ? static_cast<int>(std::clamp(shift, -1e6f, 1e6f)) : 0;
}

void DisplayBoard3D::SetBoardOffset(int x, int y, bool centred) {
  if (!HasBoard()) return;
  if (centred) {
    const int shift = MeasureCentringShift();
    x -= shift;
    y -= shift;
  }
  offsetX_ = x;
  offsetY_ = y;
  offsetPlaced_ = true;
  redrawPending_ = true;
}

void DisplayBoard3D::GetBoardOffset(int& x, int& y, bool centred) const {
  x = offsetX_ + (centred ? centringShift_ : 0);
  y = offsetY_ + (centred ? centringShift_ : 0);
}

void DisplayBoard3D::SetBoardSize(int size) {
  if (!HasBoard()) return;
  size = std::clamp(size, kBoardSizeMin, kBoardSizeMax);
  camDistance_ = CameraDistanceOfSize(size);
  boardSize_ = size;
  // The board keeps its centre on the screen as it grows or shrinks.
  const int shift = MeasureCentringShift();
  offsetX_ -= shift - centringShift_;
  offsetY_ -= shift - centringShift_;
  redrawPending_ = true;
}

void DisplayBoard3D::SetTilt(int milli) {
  tilt_ = ClampedTilt(milli);
  tiltMilli_ = static_cast<int>(tilt_ * 1000);
  redrawPending_ = true;
}

void DisplayBoard3D::SetRotation(int milli) {
  const float r = WrappedRotation(milli);
  const int m = static_cast<int>(r * 1000);
  if (m == rotationMilli_) return;
  rotation_ = r;
  rotationMilli_ = m;
  redrawPending_ = true;
}

void DisplayBoard3D::SetRotationRadians(float r) {
  rotation_ = r;
  rotationMilli_ = static_cast<int>(r * 1000);
  redrawPending_ = true;
}

int DisplayBoard3D::DistanceClass() const {
  if (camDistance_ < kNearDistance) return 2;
  if (camDistance_ > kFarDistance) return 0;
  return 1;
}

void DisplayBoard3D::Resize(const QRect* rect) {
  if (rect != nullptr) {
    viewWidth_ = rect->width();
    viewHeight_ = rect->height();
  } else if (view_ != nullptr && view_->Window() != nullptr) {
    viewWidth_ = view_->Window()->width();
    viewHeight_ = view_->Window()->height();
  }
  if (surface_ != nullptr) surface_->FitToBoardWindow();
  UpdateCamera(0x8000);
  redrawPending_ = true;
}

QRect DisplayBoard3D::BoardScreenRect() const {
  return QRect(QPoint(offsetX_ - 10, offsetY_ - 10),
               QPoint(offsetX_ + 2 * centringShift_ + 10, offsetY_ + 2 * centringShift_ + 10));
}

bool DisplayBoard3D::BlackOnBottom() const {
  return view_ != nullptr && view_->Options()->blackOnBottom != 0;
}

bool DisplayBoard3D::PiecesHidden() const {
  return view_ != nullptr && view_->Blindfold();
}

void DisplayBoard3D::UpdateCamera(std::uint32_t flags) {
  if (!HasBoard()) return;
  if (viewWidth_ > 0 && viewHeight_ > 0) {
    SetCameraViewport();
    centringShift_ = MeasureCentringShift();
    if (!offsetPlaced_) {
      // A new board stands in the middle of its view.
      offsetX_ = viewWidth_ / 2 - centringShift_;
      offsetY_ = viewHeight_ / 2 - centringShift_;
      offsetPlaced_ = true;
    }
    offsetX_ = std::clamp(offsetX_, -centringShift_, viewWidth_ - centringShift_);
    offsetY_ = std::clamp(offsetY_, -centringShift_, viewHeight_ - centringShift_);
    // A flat set is seen from straight above, White or Black at the bottom.
    float theta = (flatSet_ ? 0 : rotation_) - kPi / 2;
    if (BlackOnBottom()) theta += kPi;
    const float t = flatSet_ ? 0 : tilt_, d = camDistance_;
    const Vec3 position{d * std::cos(theta) * std::sin(t), d * std::cos(t),
                        d * std::sin(theta) * std::sin(t)};
    const Vec3 up = t == 0 ? Vec3{-std::cos(theta), 0, -std::sin(theta)} : Vec3{0, 1, 0};
    if (!cameraLocked_)
      camera_.transform = r3d::LookAlong(position, {-position.x, -position.y, -position.z}, up);
    if (cameraLocked_) {
      // The scene's camera looks through the middle of the window: the
      // board's own offset would push the whole scene aside.
      camera_.centreX = camera_.centreY = 0;
    } else {
      camera_.centreX =
          2.0f * static_cast<float>(offsetX_ + centringShift_) / static_cast<float>(viewWidth_) - 1;
      camera_.centreY = 1 - 2.0f * static_cast<float>(offsetY_ + centringShift_) /
                                static_cast<float>(viewHeight_);
    }
    camera_.zNear = 1;
    camera_.zFar = d * 4 + 100;
    if ((flags & 0x101) != 0) squaresDirty_ = true;
  }
  // The letters along the side nearer the viewer show when coordinates are on.
  const bool coordinates = view_ != nullptr && view_->Options()->coordinates != 0;
  if (lettersWhite_ != nullptr) lettersWhite_->visible = coordinates && !BlackOnBottom();
  if (lettersBlack_ != nullptr) lettersBlack_->visible = coordinates && BlackOnBottom();
  redrawPending_ = true;
}

// --- drags ---

bool DisplayBoard3D::DragRotate(int x, int y, bool begin) {
  if (!HasBoard()) return false;
  if (begin) return anchor_.Begin(view_, x, y);
  const int dx = anchor_.x - x, dy = anchor_.y - y;
  if (dx == 0 && dy == 0) return false;
  if (dy != 0) {
    tilt_ += static_cast<float>(dy) * kDragRadiansPerPixel;
    SetTilt(static_cast<int>(tilt_ * 1000));
  }
  if (dx != 0) {
    rotation_ += static_cast<float>(dx) * kDragRadiansPerPixel;
    SetRotation(static_cast<int>(rotation_ * 1000));
  }
  UpdateCamera(0x8000);
  Refresh(false);
  anchor_.x = x;
  anchor_.y = y;
  return false;
}

bool DisplayBoard3D::DragZoom(int x, int y, bool begin) {
  if (!HasBoard()) return false;
  if (begin) return anchor_.Begin(view_, x, y);
  SetBoardSize(boardSize_ + 2 * anchor_.ZoomDelta(x, y));
  UpdateCamera(0x8000);
  Refresh(false);
  anchor_.x = x;
  anchor_.y = y;
  return false;
}

bool DisplayBoard3D::DragPan(int x, int y, bool begin) {
  if (!HasBoard()) return false;
  if (begin) return anchor_.Begin(view_, x, y);
  SetBoardOffset(x + offsetX_ - anchor_.x, y + offsetY_ - anchor_.y, false);
  anchor_.x = x;
  anchor_.y = y;
  UpdateCamera(0x8000);
  Refresh(false);
  return false;
}

// --- picking ---

std::optional<Vec3> DisplayBoard3D::BoardHit(int x, int y) const {
  const auto ray = camera_.WorldRay(static_cast<float>(x), static_cast<float>(y));
  if (!ray || ray->direction.y == 0) return std::nullopt;
  const float along = -ray->origin.y / ray->direction.y;
  if (along < 0) return std::nullopt;
  return Vec3{ray->origin.x + ray->direction.x * along, 0,
              ray->origin.z + ray->direction.z * along};
}

int DisplayBoard3D::BoardSquareAtPoint(int x, int y, bool exact) const {
  if (!HasBoard()) return 255;
  const auto hit = BoardHit(x, y);
  if (!hit) return 255;
  int file = 0, rank = 0;
  FileAndRank(*hit, file, rank);
  if (!exact) {
    file = std::clamp(file, 0, 7);
    rank = std::clamp(rank, 0, 7);
  }
  if (file < 0 || file > 7 || rank < 0 || rank > 7) return 255;
  return (7 - rank) * 16 + file;
}

bool DisplayBoard3D::IsBeyondBoardCorner(int x, int y) const {
  return HasBoard() && BoardSquareAtPoint(x, y, true) == 255;
}

void DisplayBoard3D::SetDropTarget(int square) {
  if (square == dropTarget_) return;
  const bool hover = view_ == nullptr || view_->HoverHighlight();
  if (hover) redrawPending_ = true;
  dropTarget_ = square;
  dropTargetShown_ = false;
  Vec3 centre;
  if (square == 255 || !SquareCentre(square, 2, centre)) return;
  const int file = square & 7, rank = 7 - (square >> 4);
  const bool dark = (file + rank) % 2 == 0;
  // The marker of a dark square, else of a light one.
  const std::size_t which = dark ? 4 : 3;
  if (cursorObjectMaterials_.size() > which) dropMaterial_ = cursorObjectMaterials_[which];
  dropTargetShown_ = hover;
}

int DisplayBoard3D::PickSquare(int x, int y, int* out) {
  if (out != nullptr) *out = 255;
  if (!HasBoard()) return 255;
  // The frame counts when nothing of the board lies before it: a ray through
  // a square meets the frame's far side below the board too.
  int square = BoardSquareAtPoint(x, y, true);
  float frameDistance = 0;
  if (camera_.Pick(*root_, static_cast<float>(x), static_cast<float>(y), IsFrameObject,
                   &frameDistance) != nullptr) {
    const auto hit = BoardHit(x, y);
    r3d::Vec3 along;
    if (hit) r3d::Vec3Sub(along, *hit, camera_.transform.t);
    if (square == kPickNone || !hit || frameDistance < std::sqrt(r3d::Dot(along, along)))
      square = kPickFrame;
  }
  int piece = 255;
  if (square == kPickFrame || square == kPickNone) {
    SetDropTarget(255);
  } else {
    if (view_ != nullptr) {
      piece = view_->PieceAt(square);
      view_->SetHover(square & 7, 7 - (square >> 4));
    }
    SetDropTarget(square);
    if (view_ != nullptr && !view_->HoverHighlight()) piece = 255;
  }
  if (out != nullptr) *out = square;
  return piece;
}

bool DisplayBoard3D::DragPiece(int x, int y, int code) {
  if (!HasBoard()) return false;
  if (code == 255) {
    SetDropTarget(255);
    redrawPending_ = true;
    return false;
  }
  const auto hit = BoardHit(x, y);
  if (!hit || view_ == nullptr) return true;
  const int square = view_->HeldPieceSquare();
  if (square == 255) return true;
  Figure* f = AsFigure(view_->PieceObjectAt(square));
  if (f == nullptr) return true;
  f->object->local.t = {hit->x, boardMax_.y + 0.3f, hit->z};
  f->object->UpdateMatrix();
  int file = 0, rank = 0;
  FileAndRank(*hit, file, rank);
  if (file < 0 || file > 7 || rank < 0 || rank > 7) {
    SetDropTarget(255);
  } else {
    view_->SetHover(file, rank);
    SetDropTarget((7 - rank) * 16 + file);
  }
  redrawPending_ = true;
  Refresh(false);
  return true;
}

void DisplayBoard3D::OnMouseMove(int x, int y) {
  pointerX_ = x;
  pointerY_ = y;
  // A long move of the pointer wakes the hand's sparkle.
  if (std::abs(x - wakeX_) + std::abs(y - wakeY_) >= 50) {
    wakeX_ = x;
    wakeY_ = y;
    if (animatedSet_) hand_.Wake();
  }
}

// --- frames ---

void DisplayBoard3D::Refresh(bool render) {
  redrawPending_ = true;
  if (render && surface_ != nullptr) surface_->DrawNow();
}

void DisplayBoard3D::ControlFrame(float seconds) {
  SwitchFrameProfiler(3);
  if (!HasBoard() || view_ == nullptr) return;
  // The menus' input and the menu tree; an attached scene moves the camera
  // and plays its animations in this step.
  const r3d::Transform3D cameraBefore = camera_.transform;
  const float fieldBefore = camera_.tanHalfFov;
  const bool sceneWasPlaying = menu3D_ != nullptr && !menu3D_->Idle();
  if (StepMenu3D(seconds)) redrawPending_ = true;
  const int room = view_->RoomId();
  if (room == 14 || room == 8) return;
  UpdateSquareStates();
  cameraMoved_ = false;
  cameraChanged_ = false;
  ChooseRenderOptions();
  if (cameraLocked_) {
    // The scene placed the camera in this frame's menu step: a still scene
    // under a still camera is drawn already.
    const bool cameraMoved =
        !(camera_.transform.r == cameraBefore.r && camera_.transform.t == cameraBefore.t) ||
        camera_.tanHalfFov != fieldBefore;
    if (cameraMoved || sceneWasPlaying || (menu3D_ != nullptr && !menu3D_->Idle()))
      redrawPending_ = true;
  } else if (view_->IsBoardShown()) {
    if ((introRunning_ && view_->Options()->transitions != 0) || InStartRoom())
      IntroFlight(seconds);
    else
      KeyboardControl(seconds);
  }
  // The camera is rebuilt only when something moved it: an idle board asks
  // for no frames.
  if (cameraMoved_ || cameraChanged_) UpdateCamera(0xFFFFFF);
  if (shake_.Running()) {
    shake_.Step(seconds, camera_.transform);
    redrawPending_ = true;
  }
  StepSquareEffect(seconds);
  if (gameOverShown_ && bannerVisible_) {
    bannerTime_ += seconds;
    if (bannerTime_ > 3) {
      bannerTime_ = 3;
      bannerVisible_ = false;
    }
    redrawPending_ = true;
  }
  StepLightFade(seconds);
  // The result shows once no king speaks (at once without figure scripts).
  if (resultPending_ && !KingsSpeaking()) {
    resultPending_ = false;
    ShowGameOver();
  }
  StepSquareSprites(seconds);
  if (animatedSet_) StepAnimatedObjects(seconds);
  StepFigureEffects(seconds);
}

void DisplayBoard3D::ForEachFigureControl(r3d::Object& figure,
                                          const std::function<void(r3d::Controller&)>& fn) {
  for (const auto& c : figure.controllers)
    if (c != nullptr && c->IsKindOf(kFigureAnimControlClassId)) fn(*c);
}

void DisplayBoard3D::StepAnimatedObjects(float seconds) {
  if (root_ == nullptr) return;
  root_->Action(seconds);
  for (const auto& figure : figures_)
    figure->object->Action(seconds);
  // The hand follows the pointer; its copies step on their own.
  if (handObjects_[0] != nullptr) {
    const std::optional<Vec3> ray =
        camera_.PointerDirection(static_cast<float>(pointerX_), static_cast<float>(pointerY_));
    hand_.Update(seconds, ray.value_or(Vec3{0, 0, 1}));
  }
  for (std::size_t i = 1; i < handObjects_.size(); ++i)
    if (handObjects_[i] != nullptr) handObjects_[i]->Action(seconds);
  MarkRedrawIfParticlesActive(environment_, redrawPending_);
}

FrameRenderOptions ChooseFrameRenderOptions(const RenderOptionInputs& in) {
  FrameRenderOptions out;
  if (in.startRoom) {
    out.shadowType = 1;
    out.glare = in.glarePossible;
    out.mirror = in.canMirror;
    return out;
  }
  out.shadowType = in.shadowOption;
  // Cel-shaded animated figures cast no volumes: their shadows are drawn.
  if (in.animatedFigures && in.pieceEffect == 4 && out.shadowType == 3) out.shadowType = 2;
  out.glare = in.glarePossible && in.glareSetting;
  out.mirror = in.canMirror && in.reflectOption;
  return out;
}

void DisplayBoard3D::ChooseRenderOptions() {
  RenderOptionInputs in;
  in.startRoom = InStartRoom();
  in.shadowOption = view_->Options()->shadowType;
  in.reflectOption = view_->Options()->piecesCanReflect != 0;
  in.animatedFigures = HasAnimatedFigures();
  in.pieceEffect = pieceEffect_;
  in.canMirror = CanReflect();
  in.glarePossible = HasGlareResources() && !PiecesHidden();
  in.glareSetting = qv::GlareOn() != 0;
  const FrameRenderOptions chosen = ChooseFrameRenderOptions(in);
  // Stereo and the statistics switched on or off show at once too, not with
  // the next change.
  const bool stereo = StereoOn() != 0, statistics = FrameStatisticsShown();
  if (chosen.glare != glareOn_ || chosen.mirror != mirrorOn_ || chosen.shadowType != shadowType_ ||
      stereo != stereoShown_ || statistics != statisticsShown_)
    redrawPending_ = true;
  stereoShown_ = stereo;
  statisticsShown_ = statistics;
  shadowType_ = chosen.shadowType;
  glareOn_ = chosen.glare;
  mirrorOn_ = chosen.mirror;
}

bool DisplayBoard3D::InStartRoom() const {
  return view_ != nullptr && view_->RoomId() == kRoomStart && IsStartRoomReady();
}

void DisplayBoard3D::IntroFlight(float seconds) {
  // The start room flies in more slowly and then keeps the board turning.
  const bool startRoom = InStartRoom();
  const float period = startRoom ? kIntroPeriodStartRoom : kIntroPeriod;
  if (introElapsed_ == 0) introStartRotation_ = static_cast<float>(rotationMilli_) * 0.001f;
  if (introElapsed_ > period) {
    if (startRoom) {
      introElapsed_ -= period;
    } else {
      introElapsed_ = period;
      SetRotation(static_cast<int>(introStartRotation_ * 1000));
    }
    introRunning_ = false;
  }
  const float u = r3d::EvaluateKeySpline(introElapsed_ / period,
                                         IsFlatSet() ? r3d::kIntroKeysFlat : r3d::kIntroKeys3D);
  // The view opens from a very wide angle to the normal one as the board
  // flies in.
  introFov_ = introRunning_ ? r3d::LerpF(kIntroStartFov, kNormalFov, u) : kNormalFov;
  camera_.tanHalfFov = std::tan(introFov_ / 2);
  if (introRunning_) {
    // Two full turns that end where the board stood.
    const float target = introStartRotation_;
    SetRotationRadians(
        std::fmod(r3d::LerpF(target - 4 * r3d::kPiF, target, u) + 8 * r3d::kPiF, r3d::kTwoPiF));
  } else if (startRoom) {
    SetRotationRadians(std::fmod(rotation_ + kStartRoomSpin * seconds, r3d::kTwoPiF));
  }
  introElapsed_ += seconds;
  cameraMoved_ = true;
  redrawPending_ = true;
  introWasRunning_ = true;
}

void DisplayBoard3D::KeyboardControl(float seconds) {
  introRunning_ = false;
  if (introWasRunning_) {
    redrawPending_ = true;
    introWasRunning_ = false;
    introFov_ = kNormalFov;
    camera_.tanHalfFov = r3d::kNormalTanHalfFov;
    cameraMoved_ = true;
  }
  const float step = seconds * r3d::kPiF / 2;
  const sWinInput& input = WinInput();
  r3d::CameraKeys keys;
  keys.left = input.Value(kVkLeft) != 0;
  keys.right = input.Value(kVkRight) != 0;
  keys.up = input.Value(kVkUp) != 0;
  keys.down = input.Value(kVkDown) != 0;
  keys.pageUp = input.Value(kVkPageUp) != 0;
  keys.pageDown = input.Value(kVkPageDown) != 0;
  const bool flat = IsFlatSet();
  const r3d::KeyboardTurn::Frame t = turn_.Triggers(keys, flat);
  const bool turnKeys = t.leftTrigger || t.rightTrigger || keys.up || keys.down;
  const auto cameraFree = [this] {
    return view_->IsActive() && view_->HeldPiece() == 255 && !view_->IsCameraDragging();
  };
  if (!turnKeys && (keys.pageUp || keys.pageDown)) {
    if (cameraFree() && view_->BeginZoomDrag(0, 0)) {
      int amount = static_cast<int>(step * 1000);
      if (view_->WheelPending()) amount *= std::max(1, std::abs(view_->WheelSteps()));
      if (keys.pageUp != keys.pageDown)
        SetBoardSize(boardSize_ + (keys.pageDown ? amount : -amount));
    }
    if (view_->WheelPending()) {
      view_->ClearWheel();
      WinInput().SetInputValue(kVkPageUp, 0);
      WinInput().SetInputValue(kVkPageDown, 0);
    }
    view_->EndDrag();
    cameraMoved_ = true;
  }
  if (turnKeys) {
    if (cameraFree() && view_->BeginRotateDrag(0, 0)) {
      const int amount = static_cast<int>(step * 1000);
      if (t.leftTrigger != t.rightTrigger) {
        if (flat)
          BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, true);
        else
          SetRotation(rotationMilli_ + (t.leftTrigger ? amount : -amount));
      }
      if (keys.up != keys.down && !flat) SetTilt(tiltMilli_ + (keys.up ? amount : -amount));
    }
    view_->EndDrag();
    cameraMoved_ = true;
  }
  if (!flat) {
    float r = rotation_;
    if (turn_.Settle(keys, seconds, r)) {
      SetRotationRadians(r);
      cameraChanged_ = true;
    }
  }
  turn_.EndFrame(keys);
}

bool DisplayBoard3D::WantsFrames() const {
  if (redrawPending_) return true;
  if (!HasBoard()) return false;
  // The start room's board never stops turning, unless the start page's
  // scene holds the camera: then frames are wanted while the scene plays.
  if (menu3D_ != nullptr && !menu3D_->Idle()) return true;
  if (InStartRoom() && view_->IsBoardShown() && !cameraLocked_) return true;
  const sWinInput& input = WinInput();
  for (int vk : {kVkPageUp, kVkPageDown, kVkLeft, kVkUp, kVkRight, kVkDown})
    if (input.Value(vk) != 0) return true;
  return shake_.Running() || squareEffect_.Running() || lightFade_.Running() ||
         (gameOverShown_ && bannerVisible_) || resultPending_;
}

void DisplayBoard3D::SetSurface(std::unique_ptr<GlBoardSurface> surface) {
  if (*surfaceGone_) (void)surface_.release();
  surface_ = std::move(surface);
  // Whether the surface's window deleted it: the flag outlives this board.
  surfaceGone_ = std::make_shared<bool>(false);
  if (surface_ != nullptr)
    QObject::connect(surface_.get(), &QObject::destroyed, [gone = surfaceGone_] { *gone = true; });
  redrawPending_ = true;
}

void DisplayBoard3D::RenderFrame(r3d::RenderDevice& device) {
  redrawPending_ = false;
  device.counts = {};
  const std::array<float, 4> clear{0.18f, 0.2f, 0.24f, 1};
  device.BeginFrame(camera_, clear);
  // The start screen's background goes under the board, the menus over it.
  DrawMenu3DBackground(device, camera_);
  const r3d::RenderDevice::DrawCounts before = device.counts;
  const int cubeFaces = DrawFigureReflections(device);
  TheFrameStats().rendererCounters[0] += static_cast<std::uint32_t>(cubeFaces);
  TheFrameStats().rendererCounters[1] += device.counts.faces - before.faces;
  // The frame's shadows are the same for both eyes of a stereo pair; their
  // pictures are drawn before either eye's mask is set.
  PrepareFrameShadows(device);
  // The stereo pair's eyes see the same background: it is drawn once, in
  // every channel, and each eye draws the board over it.
  backgroundShared_ = StereoOn() != 0 && HasBoard();
  if (backgroundShared_) {
    device.SetActive(camera_);
    DrawBackground(device);
    device.RenderTransparentFaces();
  }
  DrawForEachEye(device, [this, &device] { RenderBoard(device); });
  backgroundShared_ = false;
  if (glareOn_ && HasBoard()) RenderGlare(device);
  DrawMenu3D(device, camera_);
  frameShadows_.prepared = false;
  if (FrameStatisticsShown()) DrawFrameStatistics(device);
  device.EndFrame();
}

void DisplayBoard3D::DrawSquareQuad(r3d::RenderDevice& device, const r3d::Material& material,
                                    int square, float hundredths, bool turned,
                                    const SpriteCellUv* cell) {
  Vec3 c;
  if (!SquareCentre(square, hundredths, c)) return;
  const float b = (boardMax_.x - boardMin_.x) / 16;
  std::array<r3d::QuadVertex, 4> quad;
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  if (cell != nullptr) {
    const float u[2] = {cell->u0, cell->u1}, v[2] = {cell->v0, cell->v1};
    for (auto& corner : uv) {
      corner[0] = u[corner[0] > 0 ? 1 : 0];
      corner[1] = v[corner[1] > 0 ? 1 : 0];
    }
  }
  for (int i = 0; i < 4; ++i) {
    const int k = turned ? (i + 2) % 4 : i;
    quad[static_cast<std::size_t>(i)].position = {c.x + b * corners[k][0], c.y,
                                                  c.z + b * corners[k][1]};
    quad[static_cast<std::size_t>(i)].u = uv[i][0];
    quad[static_cast<std::size_t>(i)].v = uv[i][1];
  }
  device.DrawQuad(material, quad, false);
}

void DisplayBoard3D::DrawMarkers(r3d::RenderDevice& device) {
  const auto highlightMaterial = [this](int type) -> const r3d::Material* {
    static constexpr int kTypes[] = {1, 2, 4, 8, 16};
    int slot = 5;
    for (int i = 0; i < 5; ++i)
      if (kTypes[i] == type) slot = i;
    const std::size_t index = static_cast<std::size_t>(kCursorHighlightFirst + slot);
    return index < cursorMaterials_.size() ? cursorMaterials_[index].get() : nullptr;
  };
  const auto drawType = [&](int type, float height) {
    const r3d::Material* material = highlightMaterial(type);
    const r3d::Material* sprite =
        cursorMaterials_.size() > static_cast<std::size_t>(kCursorHeldSprite)
            ? cursorMaterials_[kCursorHeldSprite].get()
            : nullptr;
    const int held = view_ != nullptr && view_->DragMode() == 4 ? view_->HeldPieceSquare() : 255;
    for (int i = 0; i < 64; ++i) {
      if ((highlightKinds_[static_cast<std::size_t>(i)] & type) == 0) continue;
      const int square = (i / 8) * 16 + i % 8;
      SpriteCellUv uv;
      if (type == 1 && square == held && sprite != nullptr && sprite->texture) {
        // The held piece's square shows the sprite's current cell.
        if (SpriteCell(sprite->texture->width, sprite->texture->height, kSpriteCell, kSpriteCell,
                       sprites_[static_cast<std::size_t>(i)].frame, uv))
          DrawSquareQuad(device, *sprite, square, height, false, &uv);
      } else if (material != nullptr) {
        DrawSquareQuad(device, *material, square, height, false);
      }
    }
  };
  device.SetDepthTest(false);
  const bool hidden = PiecesHidden();
  if (!hidden)
    for (int type : {2, 4, 16, 32})
      drawType(type, 1);
  if (dropTargetShown_ && dropMaterial_ && dropTarget_ != 255)
    DrawSquareQuad(device, *dropMaterial_, dropTarget_, 2, false);
  if (!hidden) {
    DrawArrows(device);
    if (cursorMaterials_[kCursorTargetMark] != nullptr)
      for (int i = 0; i < 64; ++i)
        if (targetMarks_[static_cast<std::size_t>(i)] != 0)
          DrawSquareQuad(device, *cursorMaterials_[kCursorTargetMark], (i / 8) * 16 + i % 8, 4,
                         false);
  }
  // The mini-games' marks show even while the pieces are hidden.
  DrawMiniGameMarks(device);
  for (int type : {1, 8})
    drawType(type, 5);
  if (!hidden) {
    for (int i = 0; i < 64; ++i) {
      const int mark = cursorMarks_[static_cast<std::size_t>(i)];
      const std::size_t slot = static_cast<std::size_t>(kCursorMarkFirst + mark - 1);
      if (mark > 0 && slot < cursorMaterials_.size() && cursorMaterials_[slot] != nullptr)
        DrawSquareQuad(device, *cursorMaterials_[slot], (i / 8) * 16 + i % 8, 7, false);
    }
    DrawPieceIcons(device);
    DrawSquareLabels(device);
  }
  device.SetDepthTest(true);
  device.RenderTransparentFaces();
}

namespace {

// Square labels: the second menu font, centred both ways, unclipped, black.
constexpr int kLabelFont = 1;
constexpr std::uint16_t kLabelFlags = kTextCentre | kTextMiddle | kTextNoClip;
constexpr std::uint32_t kLabelColour = 0x000000FF;

}  // namespace

void DisplayBoard3D::DrawSquareLabels(r3d::RenderDevice& device) {
  if (view_ == nullptr) return;
  FontList* fonts = MenuFontList();
  const CFontTGA* font = fonts != nullptr ? fonts->Font(kLabelFont) : nullptr;
  if (font == nullptr || !font->Loaded()) return;
  // A box four line heights wide mapped onto the square.
  const float half = (boardMax_.x - boardMin_.x) * 0.0625f;
  const float h = static_cast<float>(font->MaxHeight() + font->LineGap()) * 4;
  if (h <= 0) return;
  const float scale = half * 2 / h;
  // Only a flat set turns its board for Black; on a 3D set the camera goes
  // round instead and the text stays as it lies.
  const bool turned = IsFlatSet() && BlackOnBottom();
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 64; ++i) {
    const std::string& label = view_->Squares()[static_cast<std::size_t>(i)].label;
    if (label.empty()) continue;
    Vec3 c;
    if (!SquareCentre((i / 8) * 16 + i % 8, 9, c)) continue;
    std::array<Vec3, 4> quad;
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t from = turned ? (k + 2) % 4 : k;
      quad[k] = {c.x + half * corners[from][0], c.y, c.z + half * corners[from][1]};
    }
    Vec3 axisX, axisY;
    r3d::Vec3Sub(axisX, quad[2], quad[3]);
    r3d::Vec3Sub(axisY, quad[3], quad[0]);
    r3d::Normalize(axisX);
    r3d::Normalize(axisY);
    font->DrawText3D(device, quad[3], axisX, axisY, h, h, scale, scale, FontText(label),
                     kLabelFlags, kLabelColour, 1.0f, 1.0f, false, nullptr, nullptr, 0);
  }
}

namespace {

// The first object of a figure that has geometry; null for a figure without.
r3d::Object* FirstGeometry(r3d::Object& figure) {
  r3d::Object* found = nullptr;
  r3d::WalkScene(figure, [&found](r3d::Object& o) {
    if (found == nullptr && o.geometry != nullptr && !o.geometry->materials.empty()) found = &o;
    return found == nullptr;
  });
  return found;
}

// The snake of the path game: its squares, head first.
MiniGameSquareList SnakeSquares() {
  MiniGameSquareList list;
  std::vector<unsigned short> squares;
  for (const SnakeSegment& segment : ThePathFinder().Body)
    squares.push_back(segment.square);
  list.Set(std::move(squares));
  return list;
}

}  // namespace

void DisplayBoard3D::DrawFigures(r3d::RenderDevice& device) {
  if (view_ == nullptr || PiecesHidden()) return;
  // The path game's snake faces the viewer and thins towards its tail; in
  // the chain game bishops show white on a1's colour and grey on the other.
  const int miniGame = CurrentMiniGameType();
  const MiniGameSquareList snake =
      miniGame == kMiniGamePathFinder ? SnakeSquares() : MiniGameSquareList();
  const auto& squares = view_->Squares();
  for (std::size_t i = 0; i < squares.size(); ++i) {
    const BoardSquare& record = squares[i];
    PieceFigure* shown = record.ghostShown != 0 ? record.ghostFigure : record.pieceFigure;
    Figure* f = AsFigure(shown);
    if (f == nullptr) continue;
    const int square = static_cast<int>((i / 8) * 16 + i % 8);
    int place = -1;
    for (int k = 0; k < snake.Count() && place < 0; ++k)
      if ((snake.At(k) & 0xFF) == square) place = k;
    if (place >= 0) {
      const r3d::Transform3D kept = f->object->local;
      const float scale = 1 - 0.5f * static_cast<float>(place) / static_cast<float>(snake.Count());
      f->object->local.SetRotation(0, BlackOnBottom() ? kPi : 0, 0);
      for (auto& row : f->object->local.r)
        for (float& v : row)
          v *= scale;
      f->object->UpdateMatrix();
      device.DrawObject(*f->object);
      f->object->local = kept;
      f->object->UpdateMatrix();
      continue;
    }
    if (miniGame == kMiniGameChainReactions) {
      r3d::Object* body = FirstGeometry(*f->object);
      if (body == nullptr) continue;
      if (f->index == 6 || f->index == 7) {
        const auto kept = body->ownMaterials;
        const auto& source = kept.empty() ? body->geometry->materials : kept;
        auto first = std::make_shared<r3d::Material>(*source.front());
        const int row = square >> 4, file = square & 7;
        const bool dark = (row + file) % 2 == 1;  // a1 (row 7, file 0) is dark
        const float grey = dark ? 1.0f : 0.3f;
        first->colour[0] = first->colour[1] = first->colour[2] = grey;
        first->colour[3] = 1;
        body->ownMaterials = source;
        body->ownMaterials.front() = std::move(first);
        device.DrawObject(*f->object);
        body->ownMaterials = kept;
        continue;
      }
    }
    r3d::ReceivedShadow received;
    if (receivingShadows_ && FrameReceivedShadow(*f, received)) {
      device.SetReceivedShadow(&received);
      device.DrawObject(*f->object);
      // Blended figures are drawn with the batch's end.
      device.RenderTransparentFaces();
      device.SetReceivedShadow(nullptr);
      continue;
    }
    device.DrawObject(*f->object);
  }
  device.RenderTransparentFaces();
}

void DisplayBoard3D::RenderBoard(r3d::RenderDevice& device) {
  if (!HasBoard()) return;
  if (change_ != nullptr) {
    RenderBoardTransition(device);
    return;
  }
  UpdateSquareStates();
  root_->UpdateMatrix();
  device.SetActive(camera_);
  if (!backgroundShared_) DrawBackground(device);
  device.RenderTransparentFaces();
  // Under the scene's floor the board's depth goes first: most of the floor
  // and its reflection lie behind the board and are never shaded. Stereo
  // eyes keep their own channels, so they draw the floor whole.
  const bool boardDepth =
      menu3D_ != nullptr && StereoOn() == 0 && (view_ == nullptr || view_->IsBoardShown());
  if (boardDepth) {
    device.SetColorMask(0);
    DrawBoardObjects(device, false);
    device.RenderTransparentFaces();
    device.SetColorMask(15);
  }
  DrawSceneMenuFloor(device, boardDepth);
  if (view_ == nullptr || view_->IsBoardShown()) {
    if (shadowField_ != nullptr) {
      device.DrawObject(*shadowField_);
      device.RenderTransparentFaces();
    }
  }
  const bool mirror = mirrorOn_ && mirror_ != nullptr && !PiecesHidden() &&
                      (view_ == nullptr || view_->IsBoardShown());
  if (mirror) {
    DrawBoardObjects(device, false);
    MirrorPass(device);
  }
  DrawBoardObjects(device, mirror);
  if (lettersWhite_ != nullptr && lettersWhite_->visible) device.DrawObject(*lettersWhite_);
  if (lettersBlack_ != nullptr && lettersBlack_->visible) device.DrawObject(*lettersBlack_);
  device.RenderTransparentFaces();
  // The start screen's board shows no markers.
  if (!InStartRoom()) DrawMarkers(device);
  PrepareFrameShadows(device);
  DrawShadowQuads(device);
  receivingShadows_ = shadowType_ == 1 || shadowType_ == 2;
  DrawFigures(device);
  receivingShadows_ = false;
  StencilShadowPass(device, mirror);
  DrawEnvironment(device);
  DrawHand(device);
  DrawResultBanner(device);
  DrawSceneMenu(device, camera_);
}

void DisplayBoard3D::AttachSceneMenu(Menu3D* menu) {
  if (menu == menu3D_ && cameraLocked_ == (menu != nullptr)) return;
  menu3D_ = menu;
  cameraLocked_ = menu != nullptr;
  // The scene fits the field of view to the window; the board's own view
  // has the normal one (the intro flight sets its own each frame).
  if (menu == nullptr) camera_.tanHalfFov = r3d::kNormalTanHalfFov;
  // The scene's camera and, without the scene, the board's own come back.
  UpdateCamera(0xFFFFFF);
  redrawPending_ = true;
}

void DisplayBoard3D::DrawSceneMenuFloor(r3d::RenderDevice& device, bool boardDepthDrawn) {
  if (menu3D_ == nullptr) return;
  menu3D_->RenderScene(
      device, camera_,
      [this, &device](const r3d::Camera& mirrored) { DrawMirroredBoard(device, mirrored); },
      boardDepthDrawn);
}

void DisplayBoard3D::DrawSceneMenu(r3d::RenderDevice& device, const r3d::Camera& camera) {
  if (menu3D_ == nullptr) return;
  menu3D_->SetDrawnByBoard(true);
  menu3D_->Draw(device, camera);
  menu3D_->SetDrawnByBoard(false);
}

void DisplayBoard3D::DrawMirroredBoard(r3d::RenderDevice& device, const r3d::Camera& mirrored) {
  const int room = view_ != nullptr ? view_->RoomId() : 0;
  if ((view_ == nullptr || view_->IsBoardShown()) && room != 14 && room != 8) {
    DrawBoardLettersAndFigures(device);
  }
  DrawSceneMenu(device, mirrored);
}

namespace {

// A particle's side against a square's: sparks, not snowballs.
constexpr float kParticleShare = 0.12f;
// The hand's particles, in the camera's frame where the hand hangs about two
// units before the eye.
constexpr float kHandParticleSize = 0.05f;

}  // namespace

void DisplayBoard3D::DrawEnvironment(r3d::RenderDevice& device) {
  if (environment_ == nullptr || !environment_->visible) return;
  device.DrawObject(*environment_);
  const float square = (boardMax_.x - boardMin_.x) / 8;
  r3d::DrawParticles(device, *environment_, camera_, square * kParticleShare, particleMaterial_);
  device.RenderTransparentFaces();
}

void DisplayBoard3D::DrawHand(r3d::RenderDevice& device) {
  if (!animatedSet_ || hand_.NodeCount() == 0) return;
  // The hand lives in the camera's frame.
  handFrame_->local = camera_.transform;
  handFrame_->UpdateMatrix();
  if (hand_.Shown()) {
    for (int i = 0; i < hand_.NodeCount(); ++i)
      if (r3d::Object* o = hand_.NodeAt(i).object) {
        device.DrawObject(*o);
        r3d::DrawParticles(device, *o, camera_, kHandParticleSize, particleMaterial_);
      }
  } else if (r3d::Object* sparkle = hand_.LoneEmitter()) {
    // Hidden, its last sparks still show.
    device.DrawObject(*sparkle);
    r3d::DrawParticles(device, *sparkle, camera_, kHandParticleSize, particleMaterial_);
  }
  device.RenderTransparentFaces();
}

void DisplayBoard3D::DrawBoardObjects(r3d::RenderDevice& device, bool mirror) {
  const auto switchMirror = [this](bool on) {
    for (const auto& m : mirrorMaterials_)
      m->mirror = on;
  };
  if (mirror) switchMirror(true);
  device.DrawObject(*field_);
  for (r3d::Object* square : looseSquares_)
    device.DrawObject(*square);
  device.DrawObject(*frame_);
  if (!mirror) return;
  device.RenderTransparentFaces();
  switchMirror(false);
}

void DisplayBoard3D::DrawBoardLettersAndFigures(r3d::RenderDevice& device) {
  DrawBoardObjects(device, false);
  device.RenderTransparentFaces();
  if (lettersWhite_ != nullptr && lettersWhite_->visible) device.DrawObject(*lettersWhite_);
  if (lettersBlack_ != nullptr && lettersBlack_->visible) device.DrawObject(*lettersBlack_);
  device.RenderTransparentFaces();
  DrawFigures(device);
}

void DisplayBoard3D::MirrorPass(r3d::RenderDevice& device) {
  if (view_ == nullptr || mirror_ == nullptr || IsFlatSet() || PiecesHidden()) return;
  device.BeginMirror(*mirror_);
  // The camera seen in the board's surface: its heights turned about the
  // surface's height.
  r3d::Camera reflected = camera_;
  for (float& c : reflected.transform.r[1])
    c = -c;
  reflected.transform.t.y = 2 * boardMax_.y - reflected.transform.t.y;
  device.SetActive(reflected);
  for (const BoardSquare& record : view_->Squares())
    if (record.ghostShown == 0)
      if (const Figure* f = AsFigure(record.pieceFigure)) device.DrawObject(*f->object);
  device.RenderTransparentFaces();
  device.EndMirror();
  device.SetActive(camera_);
}

void DisplayBoard3D::DrawResultBanner(r3d::RenderDevice& device) {
  if (!gameOverShown_ || !bannerVisible_) return;
  const int which = gameResult_ == 1 ? 0 : gameResult_ == -1 ? 1 : 2;
  const r3d::Material* banner =
      cursorMaterials_[static_cast<std::size_t>(kCursorBannerFirst + which)].get();
  if (banner == nullptr || !banner->texture || banner->texture->width <= 0 ||
      banner->texture->height <= 0)
    return;
  // The picture at its own size, centred at the top of the view.
  const float w = static_cast<float>(banner->texture->width);
  const float h = static_cast<float>(banner->texture->height);
  const float left = std::floor((static_cast<float>(viewWidth_) - w) / 2);
  std::array<r3d::QuadVertex, 4> quad;
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    quad[i].position = {left + w * corners[i][0], h * corners[i][1], 0};
    quad[i].u = corners[i][0];
    quad[i].v = corners[i][1];
  }
  device.DrawQuad(*banner, quad, true);
  device.RenderTransparentFaces();
}

}  // namespace qv
