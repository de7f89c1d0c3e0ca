// The numbers of the rooms whose tutorial panels and lesson results the
// curriculum tests ask about.
#pragma once

namespace qv {

inline constexpr int kPlayRoom = 1;
inline constexpr int kKidsAcademy = 3;
inline constexpr int kAcademy = 4;

}  // namespace qv
