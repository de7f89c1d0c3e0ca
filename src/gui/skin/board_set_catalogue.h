// The catalogue of board and piece set packs: one entry per ".dat" file in the
// data folder's DAT folder, named <L><d>[R]_<display name>.dat, sorted by
// display name. Rebuilt at start-up, at every room switch and whenever the set
// chooser opens. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kMaxBoardSets = 128;
inline constexpr std::size_t kBoardSetNameMax = 31;
inline constexpr std::size_t kBoardSetFileMax = 127;

// Set kinds (prefix letter A..D).
inline constexpr int kSetClassic3D = 0;
inline constexpr int kSetFlat2D = 1;
inline constexpr int kSetAnimated = 2;
inline constexpr int kSetAnimatedBracketed = 3;

struct BoardSetInfo {
  std::string displayName;  // at most 31 characters
  std::string datFile;      // the pack's file name as found, no folder
  std::string bitmapName;   // display name + ".bmp" (in DAT/BMP)
  std::string scriptName;   // display name + ".scp" (in DAT/SCP)
  int kind = kSetClassic3D;
  int materialClass = 0;
  bool rFlag = false;  // never set for flat sets

  bool operator==(const BoardSetInfo&) const = default;
};

// The catalogue entry a pack file name gives; false for a name that is no
// pack (no ".dat" ending, empty display name, a name too long for the record).
bool ParseBoardSetFileName(std::string_view fileName, BoardSetInfo& out);

// True when the catalogue holds at least one set.
bool CreateDatCatalogue();
void ScanDatCatalogue();
// 1 when a catalogue was freed.
int FreeDatCatalogue();
// Scans another folder (the DAT folder itself); for tests and tools.
void ScanDatCatalogueIn(const std::string& datFolder);

bool FindBoardSet(BoardSetInfo& out, std::string_view displayName);
bool DatCatalogueEntry(BoardSetInfo& out, int index);
int BoardSetIndex(std::string_view displayName);
int DatCatalogueCount();

// The pack folder: the data folder's DAT folder, whatever its letter case.
std::string DatFolder();

// The start-up's name for CreateDatCatalogue: 1 when a set was found.
int BuildDatCatalogue();

}  // namespace qv
