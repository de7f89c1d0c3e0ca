/*
 * Builds a tree of render objects from a stored menu scene and supplies its pictures and
 * animations. A load reads and parses the scene, builds the tree, then replaces the previous
 * scene's entries in the global animation list. Pictures decoded on the way go into one texture
 * store, which later lookups by name search before reading the texture folder. That folder is set
 * by a successful load, so lookups by name return null before the first one.
 */
#include "render3d/ui/menu3d_scene_loader.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "anim3d/anim_object.h"
#include "anim3d/menu3d_scene.h"
#include "platform/native_path.h"
#include "render3d/controller.h"
#include "render3d/tga_image.h"
#include "render3d/ui/scene_objects.h"

namespace qv {
namespace {

struct MenuLoaderState {
  std::string textureFolder;
  // Also listed in r3d::GlobalInstances(); this copy records which entries there belong to the
  // menu scene.
  std::vector<std::shared_ptr<r3d::RuntimeInstance>> animations;
  r3d::TextureManager textures;
};

MenuLoaderState& MenuLoader() {
  static MenuLoaderState state;
  return state;
}

// Tries TGA first, then the formats QImage knows. Empty or undecodable bytes give null, which
// leaves the material without a texture.
std::shared_ptr<r3d::Texture> DecodeMenuPicture(r3d::TextureManager& textures,
                                                const std::string& name, const std::string& bytes) {
  if (bytes.empty()) return nullptr;
  TgaImage tga;
  if (ReadTga(bytes, tga))
    return textures.AddTexture(name, tga.width, tga.height, std::move(tga.rgba));
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                          static_cast<int>(bytes.size())))
    return nullptr;
  image = image.convertToFormat(QImage::Format_RGBA8888);
  // Rows are packed without gaps: a 2 x 3 picture takes 24 bytes, and its row 2 starts at byte 16.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(image.width()) * image.height() * 4);
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(image.constScanLine(y), image.width() * 4,
                rgba.begin() + static_cast<std::ptrdiff_t>(y) * image.width() * 4);
  return textures.AddTexture(name, image.width(), image.height(), std::move(rgba));
}

}  // namespace

std::shared_ptr<r3d::Object> BuildMenuSceneObjects(const SceneFile& scene) {
  r3d::RegisterEngineClasses();
  RegisterAnimationClasses();
  r3d::TextureManager& textures = MenuLoader().textures;
  auto root = std::make_shared<r3d::Object>("<Menu3DScene>");
  // Keeps the file's order, so that a stored parent number is also an index here.
  std::vector<std::shared_ptr<r3d::Object>> made;
  made.reserve(scene.objects.size());
  for (const SceneObject& o : scene.objects) {
    auto object = std::make_shared<r3d::Object>(o.name);
    object->local = SceneLocalTransform(o);
    object->visible = o.visible;
    object->geometry = SceneGeometryOf(o);
    // Material m of the file must end up at position m, so the list starts empty.
    object->geometry->materials.clear();
    const int button = SceneButtonNumber(object.get());
    for (std::size_t m = 0; m < o.materials.size(); ++m) {
      const SceneMaterial& stored = o.materials[m];
      auto material = std::make_shared<r3d::Material>();
      material->name = o.name + "#" + std::to_string(m);
      r3d::ColorToVector4(stored.colour, material->colour, true);
      material->mirror = (stored.flags & kSceneMaterialMirror) != 0;
      // A button's picture is its selectable look; its name leads to the
      // pictures of the other states.
      const std::string pictureName =
          button >= 0 ? "Button" + std::to_string(button) + "m" + std::to_string(m) + "1.tga"
                      : material->name;
      material->texture = DecodeMenuPicture(textures, pictureName, stored.image);
      object->geometry->materials.push_back(std::move(material));
    }
    if (object->geometry->materials.empty())
      object->geometry->materials.push_back(std::make_shared<r3d::Material>());
    for (const SceneInstance& instance : o.instances)
      AdoptSceneInstance(*object, instance);
    made.push_back(std::move(object));
  }
  // A negative or out-of-range parent number counts as no parent, which puts the object under the
  // root.
  const auto parentIndex = [&](std::size_t i) -> std::optional<std::size_t> {
    const std::int32_t parent = scene.objects[i].parent;
    if (parent < 0 || static_cast<std::size_t>(parent) >= made.size()) return std::nullopt;
    return static_cast<std::size_t>(parent);
  };
  // Linking waits until every object exists, because a parent may come later in the file than its
  // child.
  for (std::size_t i = 0; i < made.size(); ++i) {
    const std::optional<std::size_t> parent = parentIndex(i);
    bool onLoop = false;
    std::optional<std::size_t> up = parent;
    // Climbs the parents to see whether object i is its own ancestor. If 0 names 1 and 1 names 0,
    // both go under the root instead of owning each other. The step limit ends the climb for an
    // object that hangs below such a loop without being on it; that one keeps its parent.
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
  return root;
}

// Returns null if the file cannot be read or parsed or holds no objects; the previous scene's
// animations and folder then stay in place.
std::shared_ptr<r3d::Object> LoadMenuScene(const std::string& path,
                                           const std::string& textureFolder) {
  std::string bytes;
  SceneFile scene;
  if (!ReadWholeFile(path, bytes) || !ReadSceneFile(bytes, scene) || scene.objects.empty())
    return nullptr;
  auto root = BuildMenuSceneObjects(scene);
  MenuLoaderState& state = MenuLoader();
  // Must run before the list is overwritten, since it finds the old entries in the global list
  // through it.
  ForgetMenuSceneAnimations();
  state.animations = SceneAnimationsOf(scene);
  // The newest scene's animations are found first.
  r3d::GlobalInstances().insert(r3d::GlobalInstances().begin(), state.animations.begin(),
                                state.animations.end());
  state.textureFolder = textureFolder;
  return root;
}

std::shared_ptr<r3d::Texture> LoadMenuSceneTexture(const std::string& name) {
  MenuLoaderState& state = MenuLoader();
  // The name is checked before it is joined to the folder path.
  if (state.textureFolder.empty() || !IsPlainPathComponent(name)) return nullptr;
  if (auto known = state.textures.Find(name)) return known;
  std::string bytes;
  if (!ReadWholeFile(state.textureFolder + "/" + name, bytes)) return nullptr;
  TgaImage tga;
  if (!ReadTga(bytes, tga)) return nullptr;
  return state.textures.AddTexture(name, tga.width, tga.height, std::move(tga.rgba));
}

// Matches by shared pointer, so instances registered by others stay. A second call finds an empty
// list and removes nothing.
void ForgetMenuSceneAnimations() {
  auto& animations = MenuLoader().animations;
  std::erase_if(r3d::GlobalInstances(), [&](const auto& instance) {
    return std::find(animations.begin(), animations.end(), instance) != animations.end();
  });
  animations.clear();
}

}  // namespace qv
