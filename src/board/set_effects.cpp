/*
 * Reads one board set's numbers from profile files, a key at a time, and clamps each before
 * storing it, so callers get values in range whatever the text holds.
 */
#include "board/set_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/profile_ini.h"

namespace qv {

namespace {

// A "%f" read: the leading number of the text, or `fallback` when there is
// none (or it is not finite), clamped to 0..1.
float UnitFloat(const std::string& text, float fallback) {
  const char* start = text.c_str();
  char* end = nullptr;
  const float value = std::strtof(start, &end);
  // When strtof finds no number it leaves end at start. It also accepts "nan" and "inf", which the
  // finite test turns away, as a clamp would let a NaN through. "7" gives 1.
  if (end == start || !std::isfinite(value)) return fallback;
  return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

SetEffects ReadSetEffects(const std::string& effIniPath, const std::string& setName,
                          int pieceEffect) {
  static const char* const kKeys[6] = {"DYN_METAL_REFL_B", "DYN_METAL_REFL_W", "DYN_GLASS_REFR_B",
                                       "DYN_GLASS_REFR_W", "DYN_GLASS_FRES_B", "DYN_GLASS_FRES_W"};
  SetEffects effects;
  for (int i = 0; i < 6; ++i) {
    // Slots 0 and 1 go with piece effect 2 and slots 2 to 5 with 3. Another effect reads none, so
    // the six defaults stay.
    const bool read = (i < 2 && pieceEffect == 2) || (i >= 2 && pieceEffect == 3);
    if (!read) continue;
    const std::string text = GetProfileString(effIniPath, setName, kKeys[i], "");
    if (text.empty()) continue;
    effects.strength[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(std::clamp(ParseProfileInt(text), 0, 255));
  }
  effects.ghostOpacity = UnitFloat(GetProfileString(effIniPath, setName, "GHOST_OPACITY", "0.6"),
                                   effects.ghostOpacity);
  return effects;
}

float ReadBackgroundVolume(const std::string& sndIniPath, const std::string& setName) {
  return UnitFloat(GetProfileString(sndIniPath, setName, "BACKG_VOL", "1.0"), 1.0f);
}

}  // namespace qv
