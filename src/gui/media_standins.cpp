#include "gui/media_standins.h"

#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

bool g_soundRunning = false;

}  // namespace

int LoadSkinControlFiles(const std::string& skinPath) {
  std::string bytes;
  return ReadWholeFile(skinPath, bytes) ? 1 : 0;
}

int LoadSkinSection(const std::string& section, const std::string& skinPath) {
  for (const std::string& name : ProfileSectionNames(skinPath))
    if (EqualsNoCase(name, section)) return 1;
  return 0;
}

void ApplySkin(const std::string& /*skinFile*/, int /*recreate3DMenu*/) {}
void StartGuiLibrary() {}
void StopGuiLibrary() {}

int StartSoundLayer(int /*option*/) {
  g_soundRunning = true;
  return 1;
}

void StopSoundLayer() {
  g_soundRunning = false;
}

void PauseSoundOutput() {}

int ResumeSoundOutput() {
  return g_soundRunning ? 1 : 0;
}

void LoadEventSounds() {}
void PlayEventSound(int /*event*/) {}

bool SoundLayerRunning() {
  return g_soundRunning;
}

}  // namespace qv
