#include "gui/media_standins.h"

namespace qv {
namespace {

bool g_soundRunning = false;

}  // namespace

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
