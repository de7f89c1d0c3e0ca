#include "menu_scene.h"

#include <array>
#include <cmath>

#include "render3d/controller.h"
#include "render3d/tga_image.h"
#include "set_meshes.h"

using qv::SceneObject;
using qv::r3d::TrackKeys;

namespace {

constexpr float kPi = 3.1415925f;
// The scene's unit in the board sets' units: the shipped boards span about
// 52 units with their frames, and the groups stand around the board.
constexpr float kUnit = 9.5f;
constexpr float kTile = 0.35f * kUnit;   // half the side of a group tile
constexpr float kChoice = 0.3f * kUnit;  // half the side of a choice tile
constexpr float kSlab = 0.06f * kUnit;   // half the thickness of a tile
// The camera, above the near side of the board and looking down at its centre.
constexpr float kCameraHeight = 4.2f * kUnit;
constexpr float kCameraBack = 7.5f * kUnit;
// An open group's choices stand in one row above the far side of the board,
// between the top of the view and the far group tiles, each facing the
// camera. The row is sized for a view at least as wide as 4:3 (the menu
// keeps that width in narrower views): the six choices of the widest group
// fill a little over half of it. A button's rectangle on the screen is the
// square around its tile's bounding sphere (1.41 times the tile), so the
// pitch leaves room for those squares and a gap between them.
constexpr float kRowHeight = 2.0f * kUnit;
constexpr float kRowDepth = 2.6f * kUnit;
constexpr float kRowPitch = 1.05f * kUnit;
// How far a group tile rises while it is open.
constexpr float kRaise = 0.4f * kUnit;

struct Group {
  int number;
  int choices;
  std::uint32_t colour;  // 0xRRGGBBAA
  float angle;           // where the group stands around the board, radians
};
// Learn, Play and Kids, as the start page's big buttons stand.
constexpr Group kGroups[] = {
    {1, 4, 0x3A7BD5FF, 30 * kPi / 180},
    {2, 6, 0xD5573AFF, 150 * kPi / 180},
    {3, 4, 0x4FB848FF, 270 * kPi / 180},
};

std::uint32_t Shade(std::uint32_t rgba, float f) {
  const auto channel = [&](int shift) {
    const float v = static_cast<float>((rgba >> shift) & 0xFF) * f;
    return static_cast<std::uint32_t>(std::fmin(255.0f, std::fmax(0.0f, v))) << shift;
  };
  return channel(24) | channel(16) | channel(8) | 0xFF;
}

std::uint32_t Grey(std::uint32_t rgba) {
  const std::uint32_t l =
      (((rgba >> 24) & 0xFF) * 3 + ((rgba >> 16) & 0xFF) * 6 + ((rgba >> 8) & 0xFF)) / 10;
  return (l << 24) | (l << 16) | (l << 8) | 0xFF;
}

// A tile's picture in one state: a rounded face in the group's colour with
// as many pips as the tile's last digit, a white rim when focused.
qv::TgaImage TilePicture(int number, std::uint32_t colour, int state) {
  constexpr int kSize = 64;
  qv::TgaImage image;
  image.width = image.height = kSize;
  image.rgba.assign(kSize * kSize * 4, 0);
  std::uint32_t face = colour;
  if (state == 0) face = Grey(colour);
  if (state == 2) face = Shade(colour, 1.35f);
  if (state == 3) face = Shade(colour, 0.6f);
  const int pips = number % 10 == 0 ? number : number % 10;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float dx = std::fabs(static_cast<float>(x) - 31.5f);
      const float dy = std::fabs(static_cast<float>(y) - 31.5f);
      const float corner = std::hypot(std::fmax(dx - 22, 0.0f), std::fmax(dy - 22, 0.0f));
      std::uint32_t pixel = corner > 9 ? 0x00000000 : face;
      if (state == 2 && corner > 6 && corner <= 9) pixel = 0xFFFFFFFF;
      for (int p = 0; p < pips; ++p) {
        const float px = 32 + 14 * std::cos(2 * kPi * static_cast<float>(p) / pips);
        const float py = 32 + 14 * std::sin(2 * kPi * static_cast<float>(p) / pips);
        if (std::hypot(static_cast<float>(x) - px, static_cast<float>(y) - py) < 4.5f)
          pixel = state == 0 ? 0xC0C0C0FF : 0xFFFFFFFF;
      }
      image.SetPixel(x, y, pixel);
    }
  return image;
}

using Quaternion = std::array<float, 4>;

Quaternion AboutY(float turn) {
  return {0, std::sin(turn / 2), 0, std::cos(turn / 2)};
}
Quaternion AboutX(float tilt) {
  return {std::sin(tilt / 2), 0, 0, std::cos(tilt / 2)};
}

qv::r3d::TransformKey At(float time, const qv::r3d::Vec3& position, const Quaternion& rotation,
                         float scale = 1) {
  qv::r3d::TransformKey k;
  k.time = time;
  k.position = position;
  k.rotation = rotation;
  k.scale = {scale, scale, scale};
  return k;
}

qv::r3d::TransformKey At(float time, const qv::r3d::Vec3& position, float turn = 0,
                         float scale = 1) {
  return At(time, position, AboutY(turn), scale);
}

struct Animation {
  qv::r3d::AnimationBlock block;
  std::vector<qv::SceneController> controllers;
  explicit Animation(const std::string& name) { block.name = name; }
  void Add(const std::string& track, const TrackKeys& keys) {
    const std::uint64_t id = controllers.size() + 1;
    block.tracks.push_back({id, track});
    controllers.push_back({id, keys.kind, qv::r3d::EncodeTrackKeys(keys)});
  }
  qv::SceneAnimation Stored() const { return {qv::r3d::WriteAnimationBlock(block), controllers}; }
};

TrackKeys Moves(std::vector<qv::r3d::TransformKey> keys) {
  TrackKeys t;
  t.kind = qv::r3d::kTransformTrack;
  t.transforms = std::move(keys);
  return t;
}

TrackKeys Shown(float time, bool shown) {
  TrackKeys t;
  t.kind = qv::r3d::kVisibilityTrack;
  t.steps = {{0, shown ? 0 : 1}, {time, shown ? 1 : 0}};
  return t;
}

// A square slab of half side `half` whose top shows the picture.
SceneObject Tile(const std::string& name, std::int32_t parent, const qv::r3d::Vec3& at, float half,
                 const qv::TgaImage& picture) {
  SceneObject o;
  o.name = name;
  o.parent = parent;
  o.position = {at.x, at.y, at.z};
  o.materials = {qv::SceneMaterial{0xFFFFFFFF, qv::WriteTga(picture), 0}};
  qv::sets3d::PutMesh(qv::sets3d::Box({-half, -kSlab, -half}, {half, kSlab, half}), 0, o);
  qv::sets3d::FitBounds(o);
  return o;
}

}  // namespace

namespace qv::sets3d {

MenuScene BuildMenuScene() {
  MenuScene out;
  qv::SceneFile& scene = out.scene;
  scene.version = qv::kSceneVersionAnimated;
  scene.lights.ambientColour = 0x505860FF;
  scene.lights.sunColour = 0xFFF4E0FF;
  scene.lights.sunDirection = {0.3f, -1.0f, 0.6f};

  SceneObject menu;
  menu.name = "<Menu>";
  scene.objects.push_back(menu);
  // The camera above the near side of the board, looking down at its centre.
  SceneObject camera;
  camera.name = "<#Camera>";
  camera.parent = 0;
  camera.position = {0, kCameraHeight, -kCameraBack};
  camera.rotation = AboutX(std::atan2(kCameraHeight, kCameraBack));
  scene.objects.push_back(camera);
  scene.cameras.push_back(
      {"<#Camera>", {0, kCameraHeight, -kCameraBack}, {0, 0, 0}, 0.8f, 0.1f * kUnit, 100 * kUnit});

  // The floor lies a little below the board, which floats above it.
  SceneObject mirror;
  mirror.name = "#Mirror";
  mirror.parent = 0;
  mirror.position = {0, -0.25f * kUnit, 0};
  mirror.materials = {qv::SceneMaterial{0x20283080, {}, qv::kSceneMaterialMirror}};
  qv::sets3d::PutMesh(
      qv::sets3d::Box({-4 * kUnit, -0.02f * kUnit, -4 * kUnit}, {4 * kUnit, 0, 4 * kUnit}), 0,
      mirror);
  qv::sets3d::FitBounds(mirror);
  scene.objects.push_back(mirror);

  Animation enter("EnterMenu");
  std::vector<qv::SceneAnimation> animations;
  for (const Group& g : kGroups) {
    const qv::r3d::Vec3 home{3.2f * kUnit * std::cos(g.angle), 0.5f * kUnit,
                             3.2f * kUnit * std::sin(g.angle)};
    const std::string name = "#" + std::to_string(g.number);
    const auto index = static_cast<std::int32_t>(scene.objects.size());
    scene.objects.push_back(
        Tile("<" + name + ">", 0, home, kTile, TilePicture(g.number, g.colour, 1)));
    for (int s : {0, 2, 3})
      out.textures.emplace_back(
          "Button" + std::to_string(g.number) + "m0" + std::to_string(s) + ".tga",
          qv::WriteTga(TilePicture(g.number, g.colour, s)));
    enter.Add(name, Moves({At(0, {home.x, -1.5f * kUnit, home.z}, -kPi, 0.2f), At(1.2f, home)}));

    // Opening, the group tile rises and its row of choices flies out of it
    // into place; closing, the row flies back into the tile and the choices
    // hide. The row is an object of its own between the group tile and its
    // choices: a track that moves a choice and one that shows it would drive
    // the same object, and an animation that plays them together stops the
    // one it started first.
    Animation open("Open_" + std::to_string(g.number));
    Animation close("Close_" + std::to_string(g.number));
    const qv::r3d::Vec3 raised{home.x, home.y + kRaise, home.z};
    open.Add(name, Moves({At(0, home), At(0.5f, raised)}));
    close.Add(name, Moves({At(0, raised), At(0.5f, home)}));
    // The row's place under the group tile as it stands raised.
    const qv::r3d::Vec3 rowAt{-raised.x, kRowHeight - raised.y, kRowDepth - raised.z};
    const std::string rowName = "Row" + std::to_string(g.number);
    SceneObject row;
    row.name = "<" + rowName + ">";
    row.parent = index;
    row.position = {rowAt.x, rowAt.y, rowAt.z};
    const auto rowIndex = static_cast<std::int32_t>(scene.objects.size());
    scene.objects.push_back(row);
    // Tilted about x so that the pictures face the camera.
    const Quaternion facing =
        AboutX(std::atan2(kCameraHeight - kRowHeight, kCameraBack + kRowDepth) - kPi / 2);
    for (int c = 0; c < g.choices; ++c) {
      const int number = g.number * 10 + c + 1;
      const std::string choice = "#" + std::to_string(number);
      const qv::r3d::Vec3 spot{
          (static_cast<float>(c) - static_cast<float>(g.choices - 1) / 2) * kRowPitch, 0, 0};
      SceneObject tile =
          Tile("<" + choice + ">", rowIndex, spot, kChoice, TilePicture(number, g.colour, 1));
      tile.rotation = facing;
      tile.visible = false;
      scene.objects.push_back(tile);
      for (int s : {0, 2, 3})
        out.textures.emplace_back(
            "Button" + std::to_string(number) + "m0" + std::to_string(s) + ".tga",
            qv::WriteTga(TilePicture(number, g.colour, s)));
      open.Add(choice, Shown(0.05f, true));
      close.Add(choice, Shown(0.45f, false));
      // Pressed, a choice dips; closed, it swells a moment.
      Animation press("Open_" + std::to_string(number));
      press.Add(choice,
                Moves({At(0, spot, facing), At(0.15f, {spot.x, -0.15f * kUnit, 0}, facing, 0.9f),
                       At(0.3f, spot, facing)}));
      Animation release("Close_" + std::to_string(number));
      release.Add(choice, Moves({At(0, spot, facing), At(0.1f, spot, facing, 1.1f),
                                 At(0.2f, spot, facing)}));
      animations.push_back(press.Stored());
      animations.push_back(release.Stored());
    }
    // The menu takes an animation to run as long as its last track runs:
    // the row's, as long as the group tile's, comes last.
    open.Add(rowName, Moves({At(0, {0, 0, 0}, 0, 0.2f), At(0.5f, rowAt)}));
    close.Add(rowName, Moves({At(0, rowAt), At(0.5f, {0, 0, 0}, 0, 0.2f)}));
    animations.push_back(open.Stored());
    animations.push_back(close.Stored());
  }
  scene.animations.push_back(enter.Stored());
  scene.animations.insert(scene.animations.end(), animations.begin(), animations.end());
  return out;
}

}  // namespace qv::sets3d
