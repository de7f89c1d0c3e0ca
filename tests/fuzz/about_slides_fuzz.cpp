// The About box's slides: the pictures of the about archive as the box loads
// them and shows them one after another. The input is the archive's items,
// cut by the part separator (gui_fuzz_support.h), each its name on the first
// line and its bytes after it; they are packed into an archive as the
// program's tools pack one, so that every item reaches the bitmap reader.
#include <QImage>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "fuzz_widget_app.h"
#include "gui/about/about_box.h"
#include "gui/data/data_archive.h"
#include "gui_fuzz_support.h"

namespace {

constexpr std::size_t kMaxItems = 6;

const std::string& Folder() {
  static const std::string folder = qv::fuzz::ScratchFolder("about_slides");
  return folder;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureWidgetApplication();
  std::vector<qv::DataArchiveItem> items;
  for (std::string_view part : qv::fuzz::SplitParts(FuzzText(data, size), kMaxItems)) {
    const std::size_t end = part.find('\n');
    if (end == std::string_view::npos) continue;
    items.push_back({std::string(part.substr(0, end)), std::string(part.substr(end + 1))});
  }
  std::string index, archive, error;
  if (!qv::PackDataArchive(items, index, archive, error)) return 0;
  const std::string indexPath = Folder() + "/about.idx";
  const std::string dataPath = Folder() + "/about.dat";
  qv::fuzz::WriteFile(indexPath, index);
  qv::fuzz::WriteFile(dataPath, archive);
  qv::DataIndexHandle handle = qv::datLoadFileIndex(indexPath, dataPath, &error);
  FuzzCheck(handle);

  std::vector<qv::AboutSlide> slides = qv::LoadAboutSlides(*handle, dataPath);
  qv::datUnloadFileIndex(handle);
  FuzzCheck(slides.size() <= items.size());
  std::size_t plain = 0;
  for (const qv::AboutSlide& slide : slides) {
    FuzzCheck(!slide.image.isNull());
    FuzzCheck(slide.name.find(".BMP") != std::string::npos);
    FuzzCheck(std::none_of(slide.name.begin(), slide.name.end(),
                           [](char c) { return std::islower(static_cast<unsigned char>(c)); }));
    if (!slide.special) ++plain;
  }

  // The box shows a plain slide (or none) and steps through every plain one.
  qv::AboutBox box(nullptr, slides, "1.0");
  for (std::size_t step = 0; step <= slides.size(); ++step) {
    const std::string& shown = box.CurrentSlide();
    FuzzCheck(plain == 0 ? shown.empty() : !shown.empty());
    for (const qv::AboutSlide& slide : slides)
      if (slide.name == shown) FuzzCheck(!slide.special || plain == 0);
    FuzzCheck(!box.grab().isNull());
    box.NextSlide();
    box.Tick();
  }
  return 0;
}
