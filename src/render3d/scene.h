// Our scene layer: named, reference-counted objects in a hierarchy with local
// and world transforms, their geometry (triangles per material), materials,
// textures kept by a texture manager under their names, an ambient light and
// parallel lights. Shared pointers are the reference counts: a texture lives
// while a material holds it, a geometry while an object (or a clone) does.
// Walks over a hierarchy use a growable stack, so no depth or size limit.
// Standard library only; the devices in render_device.h draw it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render3d/controller.h"
#include "render3d/math3d.h"

namespace qv::r3d {

struct Texture {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width x height x 4, top row first
  std::uint32_t revision = 0;      // bumped when the pixels change
  bool renderTarget = false;       // drawn into by a device, no pixels here
  // Six square faces (+x, -x, +y, -y, +z, -z), their pixels one after the
  // other in rgba.
  bool cube = false;
};

// Textures by name; an entry goes when its last holder lets it go.
class TextureManager {
 public:
  // The texture of that name, made (and filled with the pixels) when absent.
  std::shared_ptr<Texture> AddTexture(const std::string& name, int width, int height,
                                      std::vector<std::uint8_t> rgba);
  std::shared_ptr<Texture> Find(const std::string& name) const;
  std::size_t LiveCount() const;

 private:
  mutable std::map<std::string, std::weak_ptr<Texture>> textures_;
};

struct Material {
  std::string name;
  float colour[4] = {1, 1, 1, 1};
  std::shared_ptr<Texture> texture;
  bool mirror = false;  // drawn in its mirror state (the board under a reflection)
};

struct SubMesh {
  int material = 0;
  std::vector<std::uint32_t> indices;  // triangles
};

struct Geometry {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<float> uvs;  // two per vertex, may be empty
  std::vector<SubMesh> meshes;
  std::vector<std::shared_ptr<Material>> materials;
  Vec3 boundsMin;
  Vec3 boundsMax;
  // Bumped when vertices or triangles change in place: a device keeps a
  // geometry's buffers until then.
  std::uint32_t revision = 0;
  // The unanimated mesh an animated copy deforms from and returns to (null
  // for geometry nothing deforms).
  std::shared_ptr<const Geometry> rest;
  // Controllers driving the vertices or materials (stepped by the owning
  // object's Action).
  std::vector<std::shared_ptr<Controller>> controllers;
  // What effects keep per geometry (shared by every object drawing it); not
  // copied.
  InstanceList instances;
  void ComputeBounds();
  // Smooth normals from the triangles (one per vertex, area weighted).
  void ComputeNormals();
  // Keeps a copy of the current vertices, bounds and normals as the rest copy.
  void MakeRestCopy();
  // The vertices, normals and bounds of the rest copy back (nothing without
  // one, or when the vertex count differs).
  void RestoreRest();
  // A copy owning its own arrays and materials (no controllers), with the
  // same rest copy.
  std::shared_ptr<Geometry> PrivateCopy() const;
  // A box spanning the bounds, one submesh for material 0.
  static std::shared_ptr<Geometry> Box(const Vec3& min, const Vec3& max);
  // A closed cylinder standing on y = 0 around the y axis.
  static std::shared_ptr<Geometry> Cylinder(float radius, float height, int sides);
};

class Object : public std::enable_shared_from_this<Object> {
 public:
  explicit Object(std::string name = {}) : name_(std::move(name)) {}
  virtual ~Object() = default;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Object* Parent() const { return parent_; }
  const std::vector<std::shared_ptr<Object>>& Children() const { return children_; }
  void AddChild(std::shared_ptr<Object> child);
  // The child leaves this object; answers it (null when it was not a child).
  std::shared_ptr<Object> RemoveChild(Object* child);
  // The first object of that name in this subtree (this included), or null.
  Object* FindByName(std::string_view name);

  Transform3D local;
  const Transform3D& World() const { return world_; }
  // Recomputes the world transforms of this subtree from the parent's.
  void UpdateMatrix();

  std::shared_ptr<Geometry> geometry;
  bool visible = true;
  std::uint8_t renderOptions = 0;
  float opacity = 1;
  // Per-object material copies (tints); empty: the geometry's materials.
  std::vector<std::shared_ptr<Material>> ownMaterials;
  // What the program hangs on an object (figure records); not cloned.
  std::shared_ptr<void> userData;
  std::uint32_t userTag = 0;
  // The controllers a frame steps (animation tracks, animation controls,
  // emitters); Action steps them over the whole subtree.
  std::vector<std::shared_ptr<Controller>> controllers;
  // The controllers of this subtree (and their geometries'), parents first,
  // then the world transforms again.
  void Action(float seconds);

  // A copy of this subtree sharing geometry and materials, with unbound
  // copies of the controllers that can be copied; user data stays behind.
  std::shared_ptr<Object> CloneSubHierarchy() const;

 private:
  std::string name_;
  Object* parent_ = nullptr;
  std::vector<std::shared_ptr<Object>> children_;
  Transform3D world_;
};

// Visits a subtree depth first, parents before children; the visitor answers
// false to skip an object's children.
void WalkScene(Object& root, const std::function<bool(Object&)>& visit);

struct AmbientLight {
  float colour[3] = {0.3f, 0.3f, 0.3f};
};

class ParallelLight : public Object {
 public:
  using Object::Object;
  float colour[3] = {1, 1, 1};
  float intensity = 1;
  // The direction the light shines along, in the world (its z axis).
  Vec3 Direction() const;
};

}  // namespace qv::r3d
