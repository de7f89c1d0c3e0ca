// Data slots 0..14: the archives (0-8), the skin resource library (9) and the
// single data files (10-14) the program opens once and then reads item by item,
// with the table that says where each known data file lives and the locator that
// turns a data-file name into an existing path. Item and clip names never leave
// their folder: a name with a separator, "." or ".." is refused before any file
// is touched. Names are matched without regard to case; paths keep their case.
// The slots belong to the GUI thread: every function here is called on it.
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/data/data_archive.h"
#include "gui/data/resource_manager.h"

namespace qv {

inline constexpr int kDataSlotCount = 15;
inline constexpr int kResourceSlot = 9;

struct DataSlot {
  int loaded = 0;
  DataIndexHandle index;                       // archive slots 0-8
  std::shared_ptr<ResourceManager> resources;  // slot 9
  std::string name;                            // "" when the slot has none
  std::string dataPath;
  std::string indexPath;
};

struct DataFileLocation {
  const char* fileName;
  const char* subFolder;
  int slot;
};

// The 15 rows of the location table (row i belongs to slot i).
const DataFileLocation* DataFileLocations();

// The slot's record; null outside 0..14.
const DataSlot* DataSlotRecord(int slot);

// Opens the slot by its kind with the base name (archives), file name (single
// files) or, for null, the stored or default name. Answers the loaded flag.
int OpenDataSlot(const char* name, int slot);
int DataSlotLoaded(int slot);
ResourceManager* DataSlotResources(int slot);
// The resource manager of slot 9 while it is open, else null.
ResourceManager* Slot9Resources();
std::optional<std::string> LocateSlotFile(int slot);

// A loose file of that name in the program folder first (type "0000"), then the
// slot's archive. The second length is only set from the archive.
int LoadDataItem(std::string_view name, int slot, std::vector<std::uint8_t>& data,
                 std::uint32_t* type, std::uint32_t* secondLength, std::uint32_t* length);
int LoadSkinBitmap(std::string_view name, int source, QImage* out);

void CloseAllDataSlots();
int OpenResourceSlot(const char* fileName, int slot);
void CloseResourceSlot(int slot);

// The located path: <program folder>[/<sub-folder>]/<name>, then
// <data folder>/<sub-folder>/<name> for rows with a sub-folder.
std::optional<std::string> LocateDataFile(std::string_view name);

// True for a name that may name an item inside a slot or a clip folder.
bool IsSafeItemName(std::string_view name);

}  // namespace qv
