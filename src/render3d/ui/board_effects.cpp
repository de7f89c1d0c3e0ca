/*
 * Chooses one effect kind per set, hangs the matching controllers on each new figure, steps them
 * and redraws the reflection cubes that ask for it. OnSetLoaded must run before Attach, which
 * reads the kind, ramp and strengths it stored. Step then fills state_.movedPieces, the list
 * handed to the controllers by pointer, before any of them acts. DrawReflections renders the faces
 * still pending.
 */
#include "render3d/ui/board_effects.h"

#include <filesystem>

#include "board/set_effects.h"
#include "render3d/effects/cel_shade.h"
#include "render3d/effects/dyn_cube_map.h"
#include "render3d/effects/dyn_glass.h"

namespace qv {

namespace {

// The live cube of a metal or glass node (glass draws its cube as metal
// does), or null.
r3d::DynCubeMap* CubeEffectOf(const r3d::Object& node) {
  if (auto* metal = r3d::FindRenderController(node, r3d::kDynCubeMapClass))
    return static_cast<r3d::DynCubeMap*>(metal);
  // A null from the lookup stays null through the cast, so callers test the result before using
  // it.
  return static_cast<r3d::DynGlass*>(r3d::FindRenderController(node, r3d::kDynGlassClass));
}

}  // namespace

void BoardEffects::OnSetLoaded(const std::string& setName, const std::string& dataFolder,
                               int pieceEffect, bool animatedFigures, bool reducedEffects) {
  setName_ = setName;
  dataFolder_ = dataFolder;
  state_.reducedEffects = reducedEffects;
  // With the moved list and the old places both emptied, the next Step counts every figure as
  // moved.
  state_.movedPieces.clear();
  lastPlaces_.clear();
  effect_ = r3d::PieceEffectOfFigures(pieceEffect, animatedFigures);
  ramp_ = effect_ == 4 ? r3d::LoadEnvironmentTexture(textures_, dataFolder_, setName_, "shd.tga")
                       : nullptr;
  // For the other kinds strengths_ keeps its former values, which Attach then does not read.
  if (effect_ == 2 || effect_ == 3)
    strengths_ =
        ReadSetEffects((std::filesystem::path(dataFolder_) / "DAT" / "EFF" / "Eff.ini").string(),
                       setName_, effect_)
            .strength;
}

// Cel shading also needs its ramp picture: a set whose shd.tga did not load answers false here, as
// do sets without an effect.
bool BoardEffects::EffectRuns() const {
  const r3d::EffectCaps& caps = r3d::CurrentEffectCaps();
  if (effect_ == 2 || effect_ == 3)
    return r3d::MetalGlassGateHolds(caps, true, state_.reducedEffects);
  return effect_ == 4 && ramp_ != nullptr && r3d::CelGateHolds(caps);
}

std::uint8_t BoardEffects::Attach(r3d::Object& figure, bool black) {
  if (effect_ == 4)
    return r3d::AttachPieceEffects(figure, effect_, &state_, [this](r3d::Object&) {
      return std::make_shared<r3d::CelShade>(ramp_);
    });
  if (effect_ == 2)
    return r3d::AttachPieceEffects(figure, effect_, &state_, [this, black](r3d::Object&) {
      return std::make_shared<r3d::DynCubeMap>(strengths_[black ? 0 : 1], true);
    });
  if (effect_ == 3) {
    const std::size_t side = black ? 0 : 1;
    // The loader captures this, so it may be called only while this object exists.
    const r3d::DynGlass::RampLoader load = [this](const std::string& file) {
      return r3d::LoadEnvironmentTexture(textures_, dataFolder_, setName_, file);
    };
    return r3d::AttachPieceEffects(figure, effect_, &state_, [&](r3d::Object&) {
      // Black reads entries 2 and 4, White (side 1) entries 3 and 5: refraction first, then
      // Fresnel.
      return std::make_shared<r3d::DynGlass>(strengths_[2 + side], strengths_[4 + side],
                                             black ? "FrnB.tga" : "FrnW.tga",
                                             black ? "ClrB.tga" : "ClrW.tga", load, true);
    });
  }
  return 0;
}

void BoardEffects::Step(const std::vector<r3d::Object*>& figures, float seconds,
                        bool figuresStepThemselves, std::uint32_t sceneLook) {
  if (sceneLook != sceneLook_ && HasCubes())
    for (r3d::Object* figure : figures)
      if (figure != nullptr)
        r3d::WalkScene(*figure, [](r3d::Object& node) {
          if (auto* metal = CubeEffectOf(node)) metal->RequestRefresh();
          return true;
        });
  sceneLook_ = sceneLook;
  state_.movedPieces.clear();
  // Built afresh on each call, so figures no longer passed in drop out of lastPlaces_.
  std::map<const r3d::Object*, r3d::Transform3D> places;
  for (r3d::Object* figure : figures) {
    if (figure == nullptr) continue;
    const r3d::Transform3D& now = figure->World();
    places[figure] = now;
    const auto it = lastPlaces_.find(figure);
    // A new figure counts as moved: the others see it arrive.
    if (it == lastPlaces_.end() || it->second.t != now.t || it->second.r != now.r)
      state_.movedPieces.push_back(figure);
  }
  lastPlaces_ = std::move(places);
  // Returning only here keeps the moved list current even when the figures step their own effects.
  if (figuresStepThemselves) return;
  for (r3d::Object* figure : figures)
    if (figure != nullptr)
      r3d::WalkScene(*figure, [seconds](r3d::Object& node) {
        // The cast yields null for controllers of other kinds, which are passed over.
        for (const auto& c : node.controllers)
          if (auto* effect = dynamic_cast<r3d::RenderController*>(c.get())) effect->Action(seconds);
        return true;
      });
}

bool BoardEffects::FacesPending(const std::vector<r3d::Object*>& figures) const {
  if (!HasCubes()) return false;
  bool pending = false;
  for (r3d::Object* figure : figures)
    if (figure != nullptr)
      r3d::WalkScene(*figure, [&pending](r3d::Object& node) {
        if (const auto* metal = CubeEffectOf(node)) pending = pending || metal->PendingFaces() != 0;
        return !pending;
      });
  return pending;
}

// HasCubes is not asked, because figures of a previous set may still have faces waiting under a
// new set without cubes.
int BoardEffects::DrawReflections(r3d::RenderDevice& device,
                                  const std::vector<r3d::Object*>& figures, float zFar,
                                  const ReflectedScene& scene) {
  int drawn = 0;
  for (r3d::Object* figure : figures) {
    if (figure == nullptr || !figure->visible) continue;
    r3d::WalkScene(*figure, [&](r3d::Object& node) {
      auto* metal = CubeEffectOf(node);
      if (metal == nullptr || metal->PendingFaces() == 0 || metal->CubeTexture() == nullptr)
        return true;
      const r3d::Vec3 eye = metal->Eye();
      for (int face = 0; face < 6; ++face) {
        // One bit per face: a mask of 5 draws faces 0 and 2.
        if ((metal->PendingFaces() & (1u << face)) == 0) continue;
        device.SetCubeRenderTarget(metal->CubeTexture(), face);
        const r3d::Camera camera = r3d::CubeFaceCamera(face, eye, zFar);
        device.SetActive(camera);
        scene(device, camera, *figure);
        // Blended faces must be flushed before the next face switches the target.
        device.RenderTransparentFaces();
        ++drawn;
      }
      // Reported once after the loop, which rereads the pending mask for each face.
      metal->FacesDrawn();
      return true;
    });
  }
  // Only the target is put back; the last face's camera stays active, so the caller must set its
  // own before drawing on.
  if (drawn > 0) device.SetRenderTarget(nullptr);
  facesDrawn_ += drawn;
  return drawn;
}

}  // namespace qv
