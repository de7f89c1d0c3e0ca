// The least the start-up needs of the media services until they are built:
// the skin's ini with its "QV256Data" section and a
// silent sound layer. Each function carries the name of the service it stands for.
#pragma once

#include <string>

#include "gui/skin/board_set_catalogue.h"

namespace qv {

// The skin: its control files are named in the skin ini; nonzero when the ini
// reads and, for LoadSkinSection, holds the section.
int LoadSkinControlFiles(const std::string& skinPath);
int LoadSkinSection(const std::string& section, const std::string& skinPath);
void ApplySkin(const std::string& skinFile, int recreate3DMenu);
void StartGuiLibrary();
void StopGuiLibrary();

// A sound layer that plays nothing.
int StartSoundLayer(int option);
void StopSoundLayer();
void PauseSoundOutput();
int ResumeSoundOutput();
void LoadEventSounds();
void PlayEventSound(int event);
bool SoundLayerRunning();

}  // namespace qv
