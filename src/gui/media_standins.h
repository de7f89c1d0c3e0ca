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
// Plays a ".wav" file on the sound layer (volume 0..1, loop count); answers 1
// when it started. The silent layer starts nothing.
int PlaySoundEffect(const std::string& path, float volume, int loops);
// Deletes the temporary speech files "stream_*.wav" of a folder (any letter
// case; names beginning with '.' and anything but plain files are left).
// Answers the number deleted.
int DeleteSpeechStreamFiles(const std::string& folder);

}  // namespace qv
