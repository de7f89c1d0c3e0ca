// A list kept in an ini file (the online room's buddies) as INI_LIST loads
// it, and an entry added to it that must read back from the file.
#include <string>

#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "gui/data/ini_list.h"
#include "platform/text_encoding.h"

namespace {

constexpr char kSection[] = "razava_buddies";
constexpr char kPrefix[] = "buddy";
constexpr char kAdded[] = "fuzz_added";

int CountEntry(const char*, void* data) {
  ++*static_cast<int*>(data);
  return 1;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string file = qv::FuzzTempFolder::Write("list.ini", data, size);
  qv::INI_LIST list(file.c_str(), kSection, kPrefix, true);
  FuzzCheck(list.HighNumber() >= 0 && list.HighNumber() <= qv::INI_LIST::kMaxNumber);

  // Entries in ascending numbers up to the high number, each a text of its own.
  int previous = 0;
  int count = 0;
  for (qv::INI_LIST_NODE* node = list.First(); node != nullptr; node = node->Next()) {
    FuzzCheck(node->Number() > previous && node->Number() <= list.HighNumber());
    previous = node->Number();
    // The reader keeps 199 characters of the file's 8-bit text; a character
    // beyond ASCII takes more than one byte in the UTF-8 the list holds.
    FuzzCheck(node->Text()[0] != '\0' && qv::ToFileText(node->Text()).size() <= 199);
    FuzzCheck(list.Find(node->Text()) != nullptr);
    ++count;
  }
  int visited = 0;
  list.ForEach(CountEntry, &visited);
  FuzzCheck(visited == count);

  list.Add(kAdded, true);
  if (list.Contains(kAdded)) {
    qv::INI_LIST again(file.c_str(), kSection, kPrefix, true);
    FuzzCheck(again.Contains(kAdded));
  }
  if (list.First() != nullptr) list.Remove(list.First()->Text(), true);
  return 0;
}
