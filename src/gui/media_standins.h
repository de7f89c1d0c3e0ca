// The least the start-up needs of the media services until they are built:
// data slots that remember their folder or file, the skin's ini with its
// "QV256Data" section, the text tables (NAME.CEL and NAME.STR) and a silent
// sound layer. Each function carries the name of the service it stands for.
#pragma once

#include <string>

namespace qv {

inline constexpr int kDataSlotCount = 15;

void CloseAllDataSlots();
// Nonzero when the folder or file exists (a slot without a path opens empty).
int OpenDataSlot(const std::string& path, int slot, int option);
std::string DataSlotPath(int slot);
int BuildDatCatalogue();
void ScanDatCatalogue();
void FreeDatCatalogue();

// The skin: its control files are named in the skin ini; nonzero when the ini
// reads and, for LoadSkinSection, holds the section.
int LoadSkinControlFiles(const std::string& skinPath);
int LoadSkinSection(const std::string& section, const std::string& skinPath);
int OpenSkinSlot(const std::string& skinPath, int slot);
void ApplySkin(const std::string& skinFile, int recreate3DMenu);
void StartGuiLibrary();
void StopGuiLibrary();

// Text tables, read from the current folder.
int LoadTextTable(const std::string& name);
void SelectTextTable(const std::string& name);
void FreeTextTables();
// The text of (id, key1, key2) in the current table; "" when none.
std::string GetTableText(int id, int key1, int key2);
int TextTableCount();

// A sound layer that plays nothing.
int StartSoundLayer(int option);
void StopSoundLayer();
void PauseSoundOutput();
int ResumeSoundOutput();
void LoadEventSounds();
void PlayEventSound(int event);
bool SoundLayerRunning();

}  // namespace qv
