// A hand animation script (DAT/SCP/Mouse) as the board-set loader reads one:
// whatever the text, no type holds more than ten animations and every name
// fits; the choosers answer only animations the type has.
#include "anim3d/mouse_anim_control.h"
#include "anim3d/mouse_anim_script.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::MouseAnimScript script;
  const qv::AnimScriptResult r = qv::ParseMouseAnimScript(script, FuzzText(data, size));
  FuzzCheck(r.ok == r.message.empty());
  FuzzCheck(r.message.size() <= 255);
  for (int t = 0; t < qv::kMouseAnimTypes; ++t) {
    const int count = script.count[static_cast<std::size_t>(t)];
    FuzzCheck(count >= 0 && count <= qv::kMouseAnimsPerType);
    for (int i = 0; i < count; ++i) {
      const std::string& name =
          script.animations[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)].name;
      FuzzCheck(!name.empty() && name.size() <= qv::kAnimNameMax);
    }
  }
  for (int t = 0; t < qv::kMouseAnimTypes; ++t)
    for (int round = 0; round < 3; ++round) {
      const int chosen = qv::ChooseMouseAnimation(script, t);
      FuzzCheck(chosen < script.count[static_cast<std::size_t>(t)]);
    }
  for (const float r : {0.0f, 0.25f, 0.5f, 0.999f})
    FuzzCheck(qv::ChooseWeightedIdle(script, r) < script.count[qv::kHandIdle]);
  return 0;
}
