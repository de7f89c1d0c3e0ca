// Camera presets of the board on the F-keys 2 to 9, kept per user in the
// layout file's [Preset_F<n>] sections: F<n> brings one back, Ctrl+F<n>
// stores the current view unless the preset is locked.
#pragma once

namespace qv {

void ApplyViewPreset(int fKey, bool redraw);
void SaveViewPreset(int fKey);

}  // namespace qv
