/*
 * Holds what piece effects share: common state, the loading of their resources, and the calls that
 * attach, step and draw around controllers. AttachPieceEffects walks a figure, binds a controller
 * to each suitable node and sets it up with Action(0); later Action calls step it, and
 * DrawWithRenderControllers puts Render and AfterRender around the node's drawing. The
 * capabilities, the texture serial, the camera slots and the program table are function-local
 * statics, made at first use. Cameras and programs are held there weakly, so the holders' own
 * pointers decide how long they live.
 */
#include "render3d/effects/effect_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "render3d/render_device.h"
#include "render3d/tga_image.h"

namespace qv::r3d {

// Hands out the one instance by reference, so what is written through it is seen by every later
// gate check.
EffectCaps& CurrentEffectCaps() {
  static EffectCaps caps;
  return caps;
}

bool MetalGlassGateHolds(const EffectCaps& caps, bool boardGiven, bool reducedEffects) {
  return caps.cubeMapTexEnv && caps.cubeTextures && caps.reflectionTexGen &&
         caps.textureUnits >= 2 && boardGiven && !reducedEffects;
}

bool CelGateHolds(const EffectCaps& caps) {
  return caps.reflectionTexGen && caps.textureUnits >= 2;
}

std::uint32_t& TextureSerial() {
  static std::uint32_t serial = 0;
  return serial;
}

std::string NextTextureName(std::string_view prefix, const void* owner) {
  std::uint32_t& serial = TextureSerial();
  std::ostringstream name;
  // The hex setting stays on for the serial too, so serial 26 ends the name in "_1a". The serial
  // is what separates several textures of one owner, or of a new owner at a reused address.
  name << prefix << ':' << std::hex << reinterpret_cast<std::uintptr_t>(owner) << '_' << serial;
  serial = serial >= 0xFFFFFC00u ? 0 : serial + 1;
  return name.str();
}

std::shared_ptr<Camera> SharedEffectCamera::Acquire() {
  // The slot holds only a weak pointer; locking it both tests for a living camera and takes a
  // share in it.
  if (auto camera = camera_.lock()) return camera;
  auto camera = std::make_shared<Camera>();
  camera_ = camera;
  ++made_;
  return camera;
}

SharedEffectCamera& CubeMapCamera() {
  static SharedEffectCamera slot;
  return slot;
}
SharedEffectCamera& GlassCubeCamera() {
  static SharedEffectCamera slot;
  return slot;
}
SharedEffectCamera& ShadowCamera() {
  static SharedEffectCamera slot;
  return slot;
}

std::shared_ptr<EffectProgram> AcquireEffectProgram(std::string_view name,
                                                    std::string_view source) {
  // std::less<> allows a lookup by string_view without building a string first.
  static std::map<std::string, std::weak_ptr<EffectProgram>, std::less<>> programs;
  auto it = programs.find(name);
  // While someone holds the program, the source passed in is ignored and the existing one is
  // shared. An entry whose program has gone is overwritten below.
  if (it != programs.end())
    if (auto program = it->second.lock()) return program;
  auto program = std::make_shared<EffectProgram>();
  program->name = std::string(name);
  program->source = std::string(source);
  programs[program->name] = program;
  return program;
}

namespace {

// A single path part: not empty, no separator, not "." or "..".
bool IsPlainName(const std::string& name) {
  // A NUL is refused as well, because a file name handed on as a C string would end there.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

std::shared_ptr<Texture> LoadEnvironmentTexture(TextureManager& textures,
                                                const std::string& dataFolder,
                                                const std::string& setName,
                                                const std::string& fileName) {
  if (!IsPlainName(setName) || !IsPlainName(fileName)) return nullptr;
  const std::string path = dataFolder + "/DAT/ENV/" + setName + "/" + fileName;
  // A known texture is returned without touching the file. Failures are not remembered, so a
  // missing file is tried again at the next call.
  if (auto known = textures.Find(path)) return known;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TgaImage image;
  if (!ReadTga(bytes, image)) return nullptr;
  return textures.AddTexture(path, image.width, image.height, std::move(image.rgba));
}

std::shared_ptr<Material> PrepareEffectMaterial(Object& object) {
  if (object.geometry == nullptr || object.geometry->meshes.empty()) return nullptr;
  const Geometry& g = *object.geometry;
  // Copies are made only once, so a second effect on this object gets the same material and keeps
  // earlier changes.
  if (object.ownMaterials.empty()) {
    for (const auto& m : g.materials)
      object.ownMaterials.push_back(m != nullptr ? std::make_shared<Material>(*m) : nullptr);
  }
  const int index = g.meshes.front().material;
  // Null materials keep their slot in the copy, so the mesh's index still fits; an index outside
  // the list gives null.
  if (index < 0 || static_cast<std::size_t>(index) >= object.ownMaterials.size()) return nullptr;
  return object.ownMaterials[static_cast<std::size_t>(index)];
}

// Exactly 0 means set-up, so a frame of zero length is not stepped. Frames that come before the
// set-up are ignored.
void RenderController::Action(float seconds) {
  if (seconds == 0) {
    if (setUp_) return;
    // Marked before the active test, so an inactive controller also counts as set up and turning
    // it on later does not run SetUp.
    setUp_ = true;
    if (active_) SetUp();
    return;
  }
  if (active_ && setUp_) Step(seconds);
}

void DrawWithRenderControllers(const Object& node, RenderDevice& device, const Camera& camera,
                               bool pass, const std::function<void()>& draw) {
  RenderController* rendered[8];
  std::size_t count = 0;
  for (const auto& c : node.controllers) {
    auto* effect = dynamic_cast<RenderController*>(c.get());
    // Once eight effects have accepted, the rest are not even asked, so none is set up without its
    // AfterRender.
    if (effect == nullptr || count == std::size(rendered)) continue;
    if (effect->Render(device, camera, pass)) rendered[count++] = effect;
  }
  draw();
  while (count > 0)
    rendered[--count]->AfterRender(device, camera, pass);
}

int PieceEffectOfFigures(int pieceEffect, bool animatedFigures) {
  // Animated figures turn 2 and 3 into 0 rather than falling back to cel.
  if (animatedFigures) return pieceEffect == 4 ? 4 : 0;
  return pieceEffect >= 2 && pieceEffect <= 4 ? pieceEffect : 0;
}

bool TakesEffectController(const Object& node) {
  const std::string& name = node.Name();
  if (name.starts_with("<g") || name.starts_with("R_")) return false;
  if (node.geometry == nullptr) return false;
  const Geometry& g = *node.geometry;
  if (g.positions.empty() || g.materials.empty() || g.materials.front() == nullptr) return false;
  bool faces = false;
  // One submesh with at least three indices, a single triangle, is enough.
  for (const SubMesh& m : g.meshes)
    faces = faces || m.indices.size() >= 3;
  return faces && g.materials.front()->texture != nullptr;
}

std::uint8_t AttachPieceEffects(
    Object& figure, int effect, const EffectBoardState* board,
    const std::function<std::shared_ptr<RenderController>(Object& node)>& make) {
  if (effect < 2 || effect > 4 || !make) return 0;
  bool attached = false;
  WalkScene(figure, [&](Object& node) {
    if (!TakesEffectController(node)) return true;
    auto controller = make(node);
    if (controller == nullptr) return true;
    // Assign has to come before Action(0), because SetUp reads its target and gets no second run.
    controller->Assign(&node, board);
    node.controllers.push_back(controller);
    controller->Action(0);
    attached = true;
    return true;
  });
  // A figure where no node took a controller gets no flag, even for a valid effect.
  if (!attached) return 0;
  return effect == 2 ? kFigureMetal : effect == 3 ? kFigureGlass : kFigureCel;
}

// Boxes the world positions of every geometry's eight bounds corners and puts the sphere around
// that box. It encloses the figure but is not the tightest fit. On false, centre and radius are
// left unchanged.
bool WorldSphere(const Object& object, Vec3& centre, float& radius) {
  Vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
  bool any = false;
  // The cast is there only because the walk takes a mutable object; the callback just reads.
  WalkScene(const_cast<Object&>(object), [&](Object& node) {
    if (node.geometry == nullptr || node.geometry->positions.empty()) return true;
    const Vec3& a = node.geometry->boundsMin;
    const Vec3& b = node.geometry->boundsMax;
    for (int corner = 0; corner < 8; ++corner) {
      const Vec3 p{(corner & 1) != 0 ? b.x : a.x, (corner & 2) != 0 ? b.y : a.y,
                   (corner & 4) != 0 ? b.z : a.z};
      Vec3 w;
      TransformPoint(w, node.World(), p);
      low = {std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z)};
      high = {std::max(high.x, w.x), std::max(high.y, w.y), std::max(high.z, w.z)};
    }
    any = true;
    return true;
  });
  if (!any) return false;
  centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
  Vec3 half;
  Vec3Sub(half, high, centre);
  // Half the box's diagonal: a box of 3 x 12 x 4 gives 6.5.
  radius = std::sqrt(Dot(half, half));
  return true;
}

// The first match in list order wins. The cast is needed because the list can hold controllers
// that are not render controllers.
RenderController* FindRenderController(const Object& object, std::uint32_t classId) {
  for (const auto& c : object.controllers)
    if (c != nullptr && c->IsKindOf(classId))
      if (auto* effect = dynamic_cast<RenderController*>(c.get())) return effect;
  return nullptr;
}

}  // namespace qv::r3d
