// A board set's effect and sound settings: its section (named by the set's
// display name) of DAT/EFF/Eff.ini and DAT/SND/Snd.ini. A missing file,
// section or key leaves the default. The strengths are bytes: numbers outside
// 0..255 are clamped (300 gives 255), never wrapped.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

// Strength slots: metal reflection black and white, glass refraction black and
// white, glass Fresnel black and white.
struct SetEffects {
  std::array<std::uint8_t, 6> strength{80, 80, 208, 208, 128, 128};
  float ghostOpacity = 0.6f;  // GHOST_OPACITY, 0..1
  bool operator==(const SetEffects&) const = default;
};

// The metal keys are read for piece effect 2, the glass keys for 3; the ghost
// opacity always.
SetEffects ReadSetEffects(const std::string& effIniPath, const std::string& setName,
                          int pieceEffect);
// BACKG_VOL, 0..1, default 1.
float ReadBackgroundVolume(const std::string& sndIniPath, const std::string& setName);

}  // namespace qv
