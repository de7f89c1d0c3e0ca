// The skin resource index ("NAME=file" lines) as CreateResourceManager reads
// it from the skin folder, and the bitmaps getDIBByName loads through it. The
// index's folder holds two small bitmaps (a.bmp, b.bmp) for names to find.
#include <string>

#include "fuzz_entry.h"
#include "gui/data/resource_manager.h"
#include "gui_fuzz_support.h"
#include "platform/native_path.h"

namespace {

const std::string& IndexPath() {
  static const std::string path = [] {
    qv::fuzz::EnsureGuiApplication();
    const std::string folder = qv::fuzz::ScratchFolder("resource_index") + "/Skin";
    qv::fuzz::MakeFolder(folder);
    qv::fuzz::WriteFile(folder + "/a.bmp", qv::fuzz::TinyBitmap());
    qv::fuzz::WriteFile(folder + "/B.bmp", qv::fuzz::TinyBitmap());
    return folder + "/gui.idx";
  }();
  return path;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string& path = IndexPath();
  qv::fuzz::WriteFile(path, FuzzText(data, size));
  std::shared_ptr<qv::ResourceManager> manager = qv::CreateResourceManager(path);
  FuzzCheck(manager != nullptr);  // a file that reads always gives a library
  // Every file the library names is one plain name of the index's folder.
  for (const auto& [name, file] : manager->bitmaps)
    FuzzCheck(qv::IsPlainPathComponent(file));
  // The first few names load their pictures (or nothing); a name the index
  // does not hold never finds one.
  std::size_t loads = 0;
  for (const auto& entry : manager->bitmaps) {
    if (++loads > 4) break;
    qv::getDIBByName(manager.get(), entry.first);
  }
  FuzzCheck(qv::getDIBByName(manager.get(), std::string_view("\n")).isNull());
  qv::DeleteResourceManager(manager);
  return 0;
}
