// The least the start-up needs of the media services until they are built:
// a silent sound layer. Each function carries the name of the service it stands for.
#pragma once

#include <string>

#include "gui/skin/board_set_catalogue.h"

namespace qv {

// A sound layer that plays nothing.
int StartSoundLayer(int option);
void StopSoundLayer();
void PauseSoundOutput();
int ResumeSoundOutput();
void LoadEventSounds();
void PlayEventSound(int event);
bool SoundLayerRunning();

}  // namespace qv
