// The scene menu's speed file ("menu.spd") as the menu reads it: whatever the
// text, the table keeps within its bounds, every name fits and every speed
// is a finite number.
#include <cmath>

#include "anim3d/menu3d_scene.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = FuzzText(data, size);
  for (bool first : {true, false}) {
    bool firstEntry = first;
    const std::vector<qv::SpeedEntry> speeds = qv::ReadMenuSpeeds(text, firstEntry);
    FuzzCheck(speeds.size() <= qv::kMenu3DSpeedMax);
    bool sawEntry = false;
    for (const qv::SpeedEntry& e : speeds) {
      FuzzCheck(!e.name.empty() && e.name.size() <= qv::kMenu3DNameMax);
      FuzzCheck(std::isfinite(e.speed));
      if (e.name == qv::kMenu3DEnterAnimation) {
        // Only the first entry animation of the program's first read keeps
        // its own speed.
        if (!first || sawEntry) FuzzCheck(e.speed == qv::kMenu3DRepeatEntrySpeed);
        sawEntry = true;
      }
    }
    FuzzCheck(firstEntry == (first && !sawEntry));
  }
  return 0;
}
