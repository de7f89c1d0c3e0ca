// The data slots' choice between a loose file of the program folder and the
// item of an archive slot, through the real slot functions. One input holds,
// cut by the part separator (gui_fuzz_support.h):
//   0  the requests, one a line (at most 32):
//        open <slot> <name>|-     OpenDataSlot (- : the stored or default name)
//        load <slot> <item>       LoadDataItem
//        locate <slot>            LocateSlotFile
//        find <name>              LocateDataFile
//        skin <name>              LoadSkinBitmap from slot 9
//        read <item> <offset> <length>   VfsReadFile of the loose file
//        close                    CloseAllDataSlots
//   1  arch.idx   2  arch.dat   (an archive in the program folder)
//   3  Item.raw   4  Face.bmp   (loose files in the program folder)
//   5  Data/Database/QVXDBase.dbg (the one data file under the data folder)
// A missing part is a missing file.
#include <charconv>
#include <string>

#include "app/app_state.h"
#include "fuzz_entry.h"
#include "gui/data/data_slots.h"
#include "gui/data/file_loading.h"
#include "gui_fuzz_support.h"
#include "platform/native_path.h"

namespace {

constexpr std::size_t kMaxRequests = 32;

const std::string& Root() {
  static const std::string root = [] {
    qv::fuzz::EnsureGuiApplication();
    const std::string folder = qv::fuzz::ScratchFolder("data_slots");
    qv::fuzz::MakeFolder(folder + "/Data/Database");
    if (qv::CreateAppState(folder) != 1) std::abort();
    return qv::ProgramFolder();
  }();
  return root;
}

// The next blank-separated word of the line.
std::string_view Word(std::string_view& line) {
  while (!line.empty() && line.front() == ' ')
    line.remove_prefix(1);
  const std::size_t end = std::min(line.find(' '), line.size());
  const std::string_view word = line.substr(0, end);
  line.remove_prefix(end);
  return word;
}

long long Number(std::string_view word) {
  long long value = 0;
  std::from_chars(word.data(), word.data() + word.size(), value);
  return value;
}

int Slot(std::string_view word) {
  const long long value = Number(word);
  return value < -1000 || value > 1000 ? -1 : static_cast<int>(value);
}

std::string_view Bytes(const std::vector<std::uint8_t>& data) {
  return std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string& root = Root();
  const std::vector<std::string_view> parts = qv::fuzz::SplitParts(FuzzText(data, size), 6);
  qv::fuzz::WritePart(root + "/arch.idx", parts, 1);
  qv::fuzz::WritePart(root + "/arch.dat", parts, 2);
  qv::fuzz::WritePart(root + "/Item.raw", parts, 3);
  qv::fuzz::WritePart(root + "/Face.bmp", parts, 4);
  qv::fuzz::WritePart(root + "/Data/Database/QVXDBase.dbg", parts, 5);

  qv::CloseAllDataSlots();
  std::string_view requests = parts[0];
  for (std::size_t n = 0; n < kMaxRequests && !requests.empty(); ++n) {
    std::string_view line = requests.substr(0, requests.find('\n'));
    requests.remove_prefix(std::min(requests.size(), line.size() + 1));
    const std::string_view verb = Word(line);
    if (verb == "open") {
      const int slot = Slot(Word(line));
      const std::string name(Word(line));
      const int loaded = qv::OpenDataSlot(name == "-" ? nullptr : name.c_str(), slot);
      FuzzCheck(loaded == qv::DataSlotLoaded(slot));
    } else if (verb == "load") {
      const int slot = Slot(Word(line));
      const std::string_view name = Word(line);
      std::vector<std::uint8_t> bytes;
      std::uint32_t type = 0, second = 0, length = 0;
      const int found = qv::LoadDataItem(name, slot, bytes, &type, &second, &length);
      if (found == 0) continue;
      FuzzCheck(qv::IsSafeItemName(name) && length == bytes.size());
      // A loose file wins over the archive, whatever the archive holds.
      if (qv::EqualsNoCase(name, "Item.raw") && parts.size() > 3) {
        FuzzCheck(Bytes(bytes) == parts[3] && type == qv::TypeCode("0000"));
      }
    } else if (verb == "locate") {
      qv::LocateSlotFile(Slot(Word(line)));
    } else if (verb == "find") {
      if (std::optional<std::string> path = qv::LocateDataFile(Word(line))) {
        // A located file lies under the program folder.
        FuzzCheck(path->compare(0, root.size() + 1, root + "/") == 0);
      }
    } else if (verb == "skin") {
      QImage image;
      qv::LoadSkinBitmap(Word(line), qv::kResourceSlot, &image);
    } else if (verb == "read") {
      const std::string_view name = Word(line);
      const long long offset = Number(Word(line));
      const long long length = Number(Word(line));
      // The reader takes paths from the program; keep them in the scratch folder.
      if (!qv::IsSafeItemName(name)) continue;
      std::vector<std::uint8_t> bytes;
      const std::int64_t count =
          qv::VfsReadFile(root + "/" + std::string(name), offset, length, bytes);
      FuzzCheck(count == -1 || (count > 0 && static_cast<std::uint64_t>(count) == bytes.size() &&
                                (length == 0 || count <= length)));
    } else if (verb == "close") {
      qv::CloseAllDataSlots();
    }
  }
  qv::CloseAllDataSlots();
  return 0;
}
