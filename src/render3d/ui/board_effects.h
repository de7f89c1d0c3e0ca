// The piece effects of the 3D board's figures: the set's effect kind decides
// which controller each figure node gets when the figure is built (metal: a
// live reflection, glass: the board seen through it, cel: bands), the board
// steps them once a frame after noting which figures moved, and draws the
// metal and glass figures' cube faces that need it before the frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render3d/effects/effect_frame.h"
#include "render3d/render_device.h"
#include "render3d/scene.h"

namespace qv {

class BoardEffects {
 public:
  // A set was loaded: its name (the folder of its ramps below
  // <dataFolder>/DAT/ENV and its section of DAT/EFF/Eff.ini), its piece
  // effect, whether its figures are animated, and whether only the reduced
  // effects run.
  void OnSetLoaded(const std::string& setName, const std::string& dataFolder, int pieceEffect,
                   bool animatedFigures, bool reducedEffects);
  // Gives a new figure its effect controllers; answers the figure flags of
  // what it got.
  std::uint8_t Attach(r3d::Object& figure, bool black);
  // Notes which of the figures moved since the last call (the effects read
  // it), then steps their effects one frame unless their own Action does.
  // sceneLook is what else the reflections show (the letters shown, as
  // bits): when it changed, every metal figure draws all its faces again.
  void Step(const std::vector<r3d::Object*>& figures, float seconds, bool figuresStepThemselves,
            std::uint32_t sceneLook = 0);
  // Draws the metal and glass figures' cube faces that need it (those of a
  // previous set's figures too, while a change runs); the scene callback
  // draws what a figure reflects (everything but itself) with the camera
  // made active. Answers how many faces were drawn.
  using ReflectedScene =
      std::function<void(r3d::RenderDevice&, const r3d::Camera&, const r3d::Object& self)>;
  int DrawReflections(r3d::RenderDevice& device, const std::vector<r3d::Object*>& figures,
                      float zFar, const ReflectedScene& scene);
  // Whether a metal figure has cube faces waiting to be drawn.
  bool FacesPending(const std::vector<r3d::Object*>& figures) const;
  // The controller kind the figures get (0 none, 2 metal, 3 glass, 4 cel).
  int Effect() const { return effect_; }
  // Whether the figures keep live cube textures (metal or glass).
  bool HasCubes() const { return effect_ == 2 || effect_ == 3; }
  // Whether a figure of this set would carry a working effect.
  bool EffectRuns() const;
  const r3d::EffectBoardState& State() const { return state_; }
  // Faces drawn since the start.
  int FacesDrawn() const { return facesDrawn_; }

 private:
  r3d::EffectBoardState state_;
  std::string setName_;
  std::string dataFolder_;
  int effect_ = 0;
  // Metal black and white, glass refraction and Fresnel black and white.
  std::array<std::uint8_t, 6> strengths_{80, 80, 208, 208, 128, 128};
  r3d::TextureManager textures_;
  std::shared_ptr<r3d::Texture> ramp_;
  std::map<const r3d::Object*, r3d::Transform3D> lastPlaces_;
  int facesDrawn_ = 0;
  std::uint32_t sceneLook_ = 0;
};

}  // namespace qv
