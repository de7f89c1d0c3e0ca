// What the piece effects share. An effect is a render controller on a piece
// (sub-)object: the frame steps it (Action: 0 once to set up, then the frame
// time), and a device calls Render just before it draws the object and
// AfterRender just after. The effects' class ids, the capability gates that
// decide whether an effect may run, the serial that names run-time textures,
// the off-screen cameras and effect programs shared by all controllers of a
// kind, the loading of a set's ramp textures and the private material an
// effect may change are here. Standard library only; main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render3d/camera.h"
#include "render3d/controller.h"
#include "render3d/scene.h"

namespace qv::r3d {

class RenderDevice;

inline constexpr std::uint32_t kDynCubeMapClass = 0x199C09FF;
inline constexpr std::uint32_t kDynGlassClass = 0xAA9C09FF;
inline constexpr std::uint32_t kCellShadeClass = 0xFF9C09AC;
inline constexpr std::uint32_t kDynShadowClass = 0x96843288;
inline constexpr std::uint32_t kNeighborInfoClass = 0x9684FF88;

// The flags a figure keeps of the effects it carries.
inline constexpr std::uint8_t kFigureMetal = 0x01;
inline constexpr std::uint8_t kFigureGlass = 0x02;
inline constexpr std::uint8_t kFigureCel = 0x04;
inline constexpr std::uint8_t kFigureBump = 0x08;
inline constexpr std::uint8_t kFigureShadow = 0x10;
inline constexpr std::uint8_t kFigureAnimated = 0x20;

// What the drawing side can do, as the effects ask it. A device fills these
// when it starts; until then nothing can run.
struct EffectCaps {
  bool cubeMapTexEnv = false;     // a texture stage can sample a cube texture
  bool cubeTextures = false;      // cube textures can be made and drawn into
  bool reflectionTexGen = false;  // coordinates can be made from normals
  int textureUnits = 0;
  bool programs = false;  // effect programs compile
  int stencilBits = 0;
};
EffectCaps& CurrentEffectCaps();

// Metal and glass need cube textures, reflection coordinates, two texture
// units, a board, and the full effects (not the reduced set).
bool MetalGlassGateHolds(const EffectCaps& caps, bool boardGiven, bool reducedEffects);
// Cel shading needs reflection coordinates and two texture units.
bool CelGateHolds(const EffectCaps& caps);

// The serial that keeps run-time texture names apart; after 0xFFFFFC00 it
// starts again at 0.
std::uint32_t& TextureSerial();
// "<prefix>:<owner>_<serial>" in lower-case hexadecimal without leading
// zeros ("env:1f2e_3"); the serial moves on.
std::string NextTextureName(std::string_view prefix, const void* owner);

// An off-screen camera shared by every controller of one kind: the first
// Acquire makes it, each holder keeps it alive, and once the last holder let
// it go the next Acquire makes a new one.
class SharedEffectCamera {
 public:
  std::shared_ptr<Camera> Acquire();
  // The camera while someone holds it, else null.
  std::shared_ptr<Camera> Current() const { return camera_.lock(); }
  // How many cameras this slot has made.
  int Made() const { return made_; }

 private:
  std::weak_ptr<Camera> camera_;
  int made_ = 0;
};
SharedEffectCamera& CubeMapCamera();
SharedEffectCamera& GlassCubeCamera();
SharedEffectCamera& ShadowCamera();

// An effect program, shared by name by every controller of a class; a device
// compiles it and writes what went wrong into error (drawn on the view
// instead of the effect).
struct EffectProgram {
  std::string name;
  std::string source;
  std::string error;
  bool compiled = false;
};
// The program of that name, made from the source when nobody holds one.
std::shared_ptr<EffectProgram> AcquireEffectProgram(std::string_view name, std::string_view source);

// A ramp texture of a set, "<dataFolder>/DAT/ENV/<set>/<file>", kept by the
// texture manager under that path; null when the set or file name is empty,
// holds a separator or "..", or the file is missing or does not decode.
std::shared_ptr<Texture> LoadEnvironmentTexture(TextureManager& textures,
                                                const std::string& dataFolder,
                                                const std::string& setName,
                                                const std::string& fileName);

// The material the object draws its first submesh with, made private to the
// object first (its own copies of the geometry's materials) so that what an
// effect changes stays on this object; null without geometry or materials.
std::shared_ptr<Material> PrepareEffectMaterial(Object& object);

// The per-draw state an effect hands the device. Plain: none. The cel bands
// follow the light the device draws the rest of the board with.
struct EffectShading {
  enum Mode { kPlain = 0, kReflect = 1, kCel = 2, kGlass = 3 };
  Mode mode = kPlain;
  std::shared_ptr<Texture> texture;  // the cube texture (cube set), or the ramp
  float strength = 1;                // reflect: how much of the cube shows (0..1)
  // Glass: the cube is seen through the figure (refraction) and, at
  // grazing angles, in it (reflection).
  struct Glass {
    // Ramp by the cosine of the angle between the view ray and the surface
    // (across, 0..1): with exact rays the colour ramp tints the glass and
    // its alpha says how much reflection shows; without, the Fresnel ramp's
    // grey says it.
    std::shared_ptr<Texture> ramp;
    float refraction = 0;  // 0..1: how much of the refracted view shows
    float fresnel = 0;     // 0..1: how much of the reflection shows
    // Rays bent per point at both surfaces of a sphere around the figure
    // (effect programs); without, the view goes straight through.
    bool exactRays = true;
    bool reflection = true;  // more than two texture units: the reflection too
    Vec3 centre;             // the sphere's centre in the world
    // air / glass, (glass / air)^2 - 1, glass / air, (air / glass)^2 - 1
    std::array<float, 4> indices{};
  } glass;
};

// The state of the board an effect reads while it runs.
struct EffectBoardState {
  bool reducedEffects = false;  // [settings] "OpenGL"
  bool inMirrorPass = false;    // the mirror pass draws
  // The figures that moved since the last frame (their roots).
  std::vector<const Object*> movedPieces;
};

// The sphere around an object's subtree in the world (its geometries'
// boxes); false when it has no geometry.
bool WorldSphere(const Object& object, Vec3& centre, float& radius);

// The base of the piece effects.
class RenderController : public Controller {
 public:
  // The object the effect is on, and the board's state (may be null: no
  // board).
  void Assign(Object* object, const EffectBoardState* board) {
    object_ = object;
    board_ = board;
  }
  Object* Target() const { return object_; }
  const EffectBoardState* Board() const { return board_; }
  // Set when the effect can run; a controller whose gate failed stays off.
  bool Active() const { return active_; }
  // 0: the one set-up (later zeros do nothing); otherwise a frame.
  void Action(float seconds) final;
  // Before the object is drawn: true when the effect set the device up for
  // it, and then AfterRender follows the drawing.
  virtual bool Render(RenderDevice& device, const Camera& camera, bool pass) = 0;
  virtual void AfterRender(RenderDevice& device, const Camera& camera, bool pass) = 0;
  bool IsSetUp() const { return setUp_; }

 protected:
  virtual void SetUp() {}
  virtual void Step(float /*seconds*/) {}
  bool active_ = false;

 private:
  Object* object_ = nullptr;
  const EffectBoardState* board_ = nullptr;
  bool setUp_ = false;
};

// Draws one object between the Render and AfterRender calls of its render
// controllers (those whose Render answered true get AfterRender, in reverse
// order).
void DrawWithRenderControllers(const Object& node, RenderDevice& device, const Camera& camera,
                               bool pass, const std::function<void()>& draw);

// Which controller a set's figures get: 2 metal, 3 glass, 4 cel; animated
// figures take cel only. 0: none.
int PieceEffectOfFigures(int pieceEffect, bool animatedFigures);
// Whether a figure node takes an effect controller: geometry with vertices,
// triangles and a first material with a texture, and a name beginning
// neither "<g" nor "R_".
bool TakesEffectController(const Object& node);
// Walks a figure and gives every node that takes one the controller the
// factory makes (null: none), binds it, sets it up; answers the figure flags
// of what was attached (kFigureMetal, kFigureGlass or kFigureCel).
std::uint8_t AttachPieceEffects(
    Object& figure, int effect, const EffectBoardState* board,
    const std::function<std::shared_ptr<RenderController>(Object& node)>& make);
// The render controllers of an object of that class, or null.
RenderController* FindRenderController(const Object& object, std::uint32_t classId);

}  // namespace qv::r3d
