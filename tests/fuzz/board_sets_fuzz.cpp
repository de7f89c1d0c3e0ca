// Board-set pack names as the set catalogue reads them from the DAT folder.
// Each input line is a file name: it goes through ParseBoardSetFileName, and
// then (when the file system can hold the name) becomes an empty file of the
// scratch data folder's DAT folder, which ScanDatCatalogue reads as the
// program does. A line starting with '/' makes a folder of the rest of the
// line instead, which the catalogue must pass over. The folder holds the names
// of one input only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "app/app_state.h"
#include "fuzz_entry.h"
#include "gui/skin/board_set_catalogue.h"
#include "gui_fuzz_support.h"

namespace {

constexpr std::size_t kMaxLines = 160;  // a few more than the catalogue's limit

const std::string& DatFolderPath() {
  static const std::string folder = [] {
    const std::string root = qv::fuzz::ScratchFolder("board_sets");
    qv::fuzz::MakeFolder(root + "/Data/dat");
    if (qv::CreateAppState(root) != 1) std::abort();
    return qv::DatFolder();
  }();
  return folder;
}

bool CanBeFileName(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

void CheckParsed(std::string_view name, const qv::BoardSetInfo& info) {
  FuzzCheck(info.datFile == name && name.size() <= qv::kBoardSetFileMax);
  FuzzCheck(!info.displayName.empty() && info.displayName.size() <= qv::kBoardSetNameMax);
  FuzzCheck(info.bitmapName == info.displayName + ".bmp");
  FuzzCheck(info.scriptName == info.displayName + ".scp");
  FuzzCheck(info.kind >= qv::kSetClassic3D && info.kind <= qv::kSetAnimatedBracketed);
  FuzzCheck(info.materialClass >= 0 && info.materialClass <= 5);
  FuzzCheck(!(info.kind == qv::kSetFlat2D && info.rFlag));
  // The display name is the file name's own text, between the prefix and ".dat".
  FuzzCheck(name.size() >= info.displayName.size() + 4 &&
            name.substr(name.size() - 4 - info.displayName.size(), info.displayName.size()) ==
                info.displayName);
}

// The DAT folder holds exactly the wanted names (true: a folder). Names that
// stay from one input to the next stay on disk: the campaign's inputs are
// mostly small changes of each other, and creating and removing a hundred
// files per input would be most of its time.
void SyncFolder(const std::string& folder, const std::map<std::string, bool>& wanted) {
  static std::map<std::string, bool> present;
  for (auto it = present.begin(); it != present.end();) {
    const auto want = wanted.find(it->first);
    if (want != wanted.end() && want->second == it->second) {
      ++it;
      continue;
    }
    const std::string path = folder + "/" + it->first;
    it->second ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    it = present.erase(it);
  }
  for (const auto& [name, isFolder] : wanted) {
    if (present.count(name) != 0) continue;
    const std::string path = folder + "/" + name;
    if (isFolder) {
      if (::mkdir(path.c_str(), 0755) != 0) continue;
    } else {
      const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd < 0) continue;
      ::close(fd);
    }
    present.emplace(name, isFolder);
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = DatFolderPath();
  std::string_view text = FuzzText(data, size);
  std::map<std::string, bool> wanted;
  for (std::size_t n = 0; n < kMaxLines && !text.empty(); ++n) {
    const std::string_view line = text.substr(0, text.find('\n'));
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    qv::BoardSetInfo info;
    if (qv::ParseBoardSetFileName(line, info)) CheckParsed(line, info);
    const bool isFolder = !line.empty() && line.front() == '/';
    const std::string_view name = isFolder ? line.substr(1) : line;
    if (CanBeFileName(name)) wanted.emplace(std::string(name), isFolder);
  }
  SyncFolder(folder, wanted);

  qv::ScanDatCatalogue();
  const int count = qv::DatCatalogueCount();
  FuzzCheck(count >= 0 && count <= qv::kMaxBoardSets);
  qv::BoardSetInfo previous;
  for (int i = 0; i < count; ++i) {
    qv::BoardSetInfo entry;
    FuzzCheck(qv::DatCatalogueEntry(entry, i));
    // Each entry is what its file name gives, the list sorted by display name.
    qv::BoardSetInfo parsed;
    FuzzCheck(qv::ParseBoardSetFileName(entry.datFile, parsed) && parsed == entry);
    struct stat st;
    FuzzCheck(::stat((folder + "/" + entry.datFile).c_str(), &st) == 0 && S_ISREG(st.st_mode));
    FuzzCheck(i == 0 || !(entry.displayName < previous.displayName));
    const int found = qv::BoardSetIndex(entry.displayName);
    FuzzCheck(found >= 0 && found <= i);
    previous = entry;
  }
  qv::BoardSetInfo none;
  FuzzCheck(!qv::DatCatalogueEntry(none, -1) && !qv::DatCatalogueEntry(none, count));
  qv::FreeDatCatalogue();
  return 0;
}
