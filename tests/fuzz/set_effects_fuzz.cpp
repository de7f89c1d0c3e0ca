// A board set's effect and sound settings: DAT/EFF/Eff.ini and DAT/SND/Snd.ini
// in one input, cut by the part separator (gui_fuzz_support.h). Every section
// of the effects file is read as a set's for each piece effect, and its
// background volume from the sound file.
#include <algorithm>
#include <string>
#include <vector>

#include "board/set_effects.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "gui_fuzz_support.h"
#include "platform/profile_ini.h"

namespace {

constexpr std::size_t kMaxSets = 8;

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = qv::fuzz::SplitParts(FuzzText(data, size), 2);
  const std::string eff = qv::FuzzTempFolder::Write("DAT/EFF/Eff.ini", parts[0]);
  const std::string snd =
      qv::FuzzTempFolder::Write("DAT/SND/Snd.ini", parts.size() > 1 ? parts[1] : parts[0]);

  std::vector<std::string> sets = qv::ProfileSectionNames(eff);
  sets.resize(std::min(sets.size(), kMaxSets));
  sets.push_back("No such set");
  const qv::SetEffects defaults;
  for (const std::string& set : sets) {
    for (int effect = 0; effect <= 4; ++effect) {
      const qv::SetEffects effects = qv::ReadSetEffects(eff, set, effect);
      FuzzCheck(effects.ghostOpacity >= 0.0f && effects.ghostOpacity <= 1.0f);
      // Only the piece effect's own keys count: metal for 2, glass for 3.
      for (std::size_t i = 0; i < effects.strength.size(); ++i) {
        const bool read = (i < 2 && effect == 2) || (i >= 2 && effect == 3);
        if (!read) FuzzCheck(effects.strength[i] == defaults.strength[i]);
      }
    }
    const float volume = qv::ReadBackgroundVolume(snd, set);
    FuzzCheck(volume >= 0.0f && volume <= 1.0f);
  }
  return 0;
}
