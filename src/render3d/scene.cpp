/*
 * Builds and walks a tree of scene objects, and makes or alters the geometry they draw. Parents
 * own their children through shared pointers while a child points back with a raw parent_, so
 * AddChild and RemoveChild change both sides together. Searching, stepping and transform updates
 * go through WalkScene, whose parents-first order lets UpdateMatrix build a child's world
 * transform on its parent's new one. Textures are found by name through weak pointers, which don't
 * keep them alive.
 */
#include "render3d/scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::r3d {

std::shared_ptr<Texture> TextureManager::AddTexture(const std::string& name, int width, int height,
                                                    std::vector<std::uint8_t> rgba) {
  // A live texture of this name wins, and the size and pixels passed in are then ignored.
  if (auto existing = Find(name)) return existing;
  auto texture = std::make_shared<Texture>();
  texture->name = name;
  // The byte count must match the size exactly: 2 x 2 needs 16. Otherwise the texture is still
  // made and registered, but as 0 x 0 without pixels.
  const bool sized =
      width > 0 && height > 0 && rgba.size() == static_cast<std::size_t>(width) * height * 4;
  texture->width = sized ? width : 0;
  texture->height = sized ? height : 0;
  if (sized) texture->rgba = std::move(rgba);
  textures_[name] = texture;
  return texture;
}

std::shared_ptr<Texture> TextureManager::Find(const std::string& name) const {
  const auto it = textures_.find(name);
  if (it == textures_.end()) return nullptr;
  auto texture = it->second.lock();
  // An expired entry is dropped on sight, so even this const lookup can change the map.
  if (!texture) textures_.erase(it);
  return texture;
}

std::size_t TextureManager::LiveCount() const {
  std::erase_if(textures_, [](const auto& entry) { return entry.second.expired(); });
  return textures_.size();
}

void Geometry::ComputeBounds() {
  if (positions.empty()) {
    boundsMin = boundsMax = {};
    return;
  }
  boundsMin = boundsMax = positions.front();
  for (const Vec3& p : positions) {
    boundsMin = {std::min(boundsMin.x, p.x), std::min(boundsMin.y, p.y),
                 std::min(boundsMin.z, p.z)};
    boundsMax = {std::max(boundsMax.x, p.x), std::max(boundsMax.y, p.y),
                 std::max(boundsMax.z, p.z)};
  }
}

void Geometry::ComputeNormals() {
  normals.assign(positions.size(), Vec3{});
  for (const SubMesh& mesh : meshes)
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
      // A triangle pointing past the vertices is skipped whole, which keeps the array accesses
      // below in range.
      if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
      Vec3 ab, ac;
      Vec3Sub(ab, positions[b], positions[a]);
      Vec3Sub(ac, positions[c], positions[a]);
      // Unnormalised: larger triangles weigh more.
      const Vec3 n = VectorialProduct(ab, ac);
      for (std::uint32_t v : {a, b, c})
        Vec3Add(normals[v], normals[v], n);
    }
  for (Vec3& n : normals)
    Normalize(n);
}

// Leaves out uvs and triangles, as RestoreRest doesn't put them back. A geometry sharing the
// earlier rest copy through PrivateCopy keeps that one.
void Geometry::MakeRestCopy() {
  auto copy = std::make_shared<Geometry>();
  copy->positions = positions;
  copy->normals = normals;
  copy->boundsMin = boundsMin;
  copy->boundsMax = boundsMax;
  rest = std::move(copy);
}

void Geometry::RestoreRest() {
  if (rest == nullptr || rest->positions.size() != positions.size()) return;
  positions = rest->positions;
  // Normals of another count are left out, so a rest copy taken before normals existed doesn't
  // wipe the current ones.
  if (rest->normals.size() == positions.size()) normals = rest->normals;
  boundsMin = rest->boundsMin;
  boundsMax = rest->boundsMax;
  ++revision;
}

std::shared_ptr<Geometry> Geometry::PrivateCopy() const {
  auto copy = std::make_shared<Geometry>();
  copy->positions = positions;
  copy->normals = normals;
  copy->uvs = uvs;
  copy->meshes = meshes;
  // Null slots stay null, so the material numbers in the submeshes still fit. Textures remain
  // shared.
  for (const auto& m : materials)
    copy->materials.push_back(m != nullptr ? std::make_shared<Material>(*m) : nullptr);
  copy->boundsMin = boundsMin;
  copy->boundsMax = boundsMax;
  copy->rest = rest;
  return copy;
}

std::shared_ptr<Geometry> Geometry::Box(const Vec3& min, const Vec3& max) {
  auto g = std::make_shared<Geometry>();
  // Six faces of four corners each, so every face has its own normal.
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  SubMesh mesh;
  for (const Vec3& n : normals) {
    // Two axes across the face.
    const Vec3 u = n.x != 0 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 v = VectorialProduct(n, u);
    // The sum on each axis is 0 or 2, and halving it gives the 0 or 1 that picks min or max. On
    // the +x face, corner (-1, -1) has cx = 0.5 * (1 + 1) = 1 and cy = 0.5 * (1 - 1) = 0, so it
    // lies at max.x and min.y.
    const auto corner = [&](float su, float sv) {
      const float cx = 0.5f * (1 + n.x + su * u.x + sv * v.x);
      const float cy = 0.5f * (1 + n.y + su * u.y + sv * v.y);
      const float cz = 0.5f * (1 + n.z + su * u.z + sv * v.z);
      return Vec3{min.x + (max.x - min.x) * cx, min.y + (max.y - min.y) * cy,
                  min.z + (max.z - min.z) * cz};
    };
    const auto base = static_cast<std::uint32_t>(g->positions.size());
    const float s[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : s) {
      g->positions.push_back(corner(c[0], c[1]));
      g->normals.push_back(n);
      g->uvs.push_back((c[0] + 1) / 2);
      g->uvs.push_back((c[1] + 1) / 2);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
      mesh.indices.push_back(base + i);
  }
  g->meshes.push_back(std::move(mesh));
  g->materials.push_back(std::make_shared<Material>());
  g->ComputeBounds();
  return g;
}

std::shared_ptr<Geometry> Geometry::Cylinder(float radius, float height, int sides) {
  auto g = std::make_shared<Geometry>();
  sides = std::max(sides, 3);
  SubMesh mesh;
  // One column more than there are sides: the last lies on the first but carries u = 1, so the
  // texture doesn't run backwards across the seam. Three sides give vertices 0 to 7.
  for (int i = 0; i <= sides; ++i) {
    const float a =
        2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(sides);
    const float c = std::cos(a), s = std::sin(a);
    g->positions.push_back({radius * c, 0, radius * s});
    g->positions.push_back({radius * c, height, radius * s});
    g->normals.push_back({c, 0, s});
    g->normals.push_back({c, 0, s});
    g->uvs.insert(g->uvs.end(), {static_cast<float>(i) / static_cast<float>(sides), 1,
                                 static_cast<float>(i) / static_cast<float>(sides), 0});
  }
  for (int i = 0; i < sides; ++i) {
    // Even vertices form the bottom ring and odd ones the top, so side i uses 2i to 2i + 3.
    const auto b = static_cast<std::uint32_t>(2 * i);
    for (std::uint32_t k : {b, b + 1, b + 2, b + 1, b + 3, b + 2})
      mesh.indices.push_back(k);
  }
  // The top cap: a fan around its centre.
  const auto centre = static_cast<std::uint32_t>(g->positions.size());
  g->positions.push_back({0, height, 0});
  g->normals.push_back({0, 1, 0});
  g->uvs.insert(g->uvs.end(), {0.5f, 0.5f});
  for (int i = 0; i < sides; ++i) {
    // The fan reuses the top ring. With 3 sides the centre is vertex 8 and the first triangle is
    // 8, 3, 1.
    const auto b = static_cast<std::uint32_t>(2 * i + 1);
    for (std::uint32_t k : {centre, b + 2, b})
      mesh.indices.push_back(k);
  }
  g->meshes.push_back(std::move(mesh));
  g->materials.push_back(std::make_shared<Material>());
  g->ComputeBounds();
  return g;
}

void Object::AddChild(std::shared_ptr<Object> child) {
  if (!child || child.get() == this) return;
  // An object has one parent at most, so it leaves the old one first; the child parameter keeps it
  // alive meanwhile. Adding it again to the same parent moves it to the end of the list.
  if (child->parent_ != nullptr) child->parent_->RemoveChild(child.get());
  child->parent_ = this;
  children_.push_back(std::move(child));
}

std::shared_ptr<Object> Object::RemoveChild(Object* child) {
  const auto it = std::find_if(children_.begin(), children_.end(),
                               [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::shared_ptr<Object> kept = std::move(*it);
  children_.erase(it);
  kept->parent_ = nullptr;
  return kept;
}

Object* Object::FindByName(std::string_view name) {
  Object* found = nullptr;
  WalkScene(*this, [&](Object& o) {
    // Answering false only stops the descent. Siblings already on the stack are still visited, so
    // the check on found is what keeps the first match.
    if (found == nullptr && o.Name() == name) found = &o;
    return found == nullptr;
  });
  return found;
}

void Object::Action(float seconds) {
  WalkScene(*this, [seconds](Object& o) {
    StepControllers(o.controllers, seconds);
    if (o.geometry != nullptr && !o.geometry->controllers.empty())
      StepControllers(o.geometry->controllers, seconds);
    return true;
  });
  UpdateMatrix();
}

// The top object composes with its parent's stored world transform, which isn't refreshed here.
// After changes higher up, start from the highest changed object.
void Object::UpdateMatrix() {
  WalkScene(*this, [](Object& o) {
    if (o.parent_ != nullptr)
      TransformCompose(o.world_, o.local, o.parent_->world_);
    else
      o.world_ = o.local;
    return true;
  });
}

std::shared_ptr<Object> Object::CloneSubHierarchy() const {
  // Pairs of (original, copy) still to be filled with their children.
  std::vector<std::pair<const Object*, Object*>> pending;
  auto root = std::make_shared<Object>(name_);
  const auto copyFields = [](const Object& from, Object& to) {
    to.local = from.local;
    to.world_ = from.world_;
    to.geometry = from.geometry;
    to.visible = from.visible;
    to.renderOptions = from.renderOptions;
    to.opacity = from.opacity;
    to.ownMaterials = from.ownMaterials;
    // Controllers that can be copied come along unbound (an emitter gets
    // its own particles).
    for (const auto& c : from.controllers)
      if (c != nullptr)
        if (auto copy = std::dynamic_pointer_cast<Controller>(c->Clone()))
          to.controllers.push_back(copy);
  };
  copyFields(*this, *root);
  pending.emplace_back(this, root.get());
  while (!pending.empty()) {
    auto [from, to] = pending.back();
    pending.pop_back();
    for (const auto& child : from->children_) {
      auto copy = std::make_shared<Object>(child->name_);
      copyFields(*child, *copy);
      // Taken before the move empties copy; it stays valid because the new parent now owns the
      // object.
      Object* raw = copy.get();
      to->AddChild(std::move(copy));
      pending.emplace_back(child.get(), raw);
    }
  }
  return root;
}

void WalkScene(Object& root, const std::function<bool(Object&)>& visit) {
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    if (!visit(*o)) continue;
    // Read after the visit, so changes the visitor makes to this list count. The stack holds raw
    // pointers, so objects waiting on it must stay alive.
    const auto& children = o->Children();
    // Pushed last to first so that the first child is popped first: A with children B and C, and D
    // under B, gives A, B, D, C.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      stack.push_back(it->get());
  }
}

// Uses the stored world transform, so call UpdateMatrix or Action after changing local.
Vec3 ParallelLight::Direction() const {
  Vec3 d;
  RotateVector(d, World(), {0, 0, 1});
  Normalize(d);
  return d;
}

}  // namespace qv::r3d
