// Shared read-only mappings: one mapping for a file that stays as it was,
// a fresh one for a file appended to, replaced or changed, none for a file
// that has gone.
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "temp_folder.h"

namespace qv {
namespace {

void Write(const std::filesystem::path& path, const std::string& text,
           std::ios::openmode mode = std::ios::trunc) {
  std::ofstream out(path, std::ios::binary | std::ios::out | mode);
  out << text;
}

std::string Bytes(const std::shared_ptr<const MappedFile>& file) {
  return file ? std::string(reinterpret_cast<const char*>(file->Data()), file->Size()) : "(none)";
}

TEST(MapShared, OneMappingWhileTheFileStaysAndAFreshOneOnceItChanges) {
  testing::TempFolder folder;
  const std::filesystem::path path = std::filesystem::path(folder.Path()) / "games.dbh";
  Write(path, "first");
  const auto a = MapShared(path);
  const auto b = MapShared(path);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Bytes(b), "first");

  const struct {
    const char* what;
    std::function<void()> change;
    const char* bytes;
  } cases[] = {
      {"appended", [&] { Write(path, "+more", std::ios::app); }, "first+more"},
      {"replaced by a rename",
       [&] {
         Write(path.string() + ".new", "other file");
         std::filesystem::rename(path.string() + ".new", path);
       },
       "other file"},
      {"written in place",
       [&] {
         std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
         out.seekp(0);
         out << "OTHER";
       },
       "OTHER file"},
  };
  std::shared_ptr<const MappedFile> last = b;
  for (const auto& c : cases) {
    c.change();
    const auto now = MapShared(path);
    EXPECT_EQ(Bytes(now), c.bytes) << c.what;
    // The one mapped before stays mapped for whoever still holds it.
    EXPECT_FALSE(Bytes(last).empty()) << c.what;
    EXPECT_EQ(MapShared(path), now) << c.what;
    last = now;
  }
  std::filesystem::remove(path);
  EXPECT_EQ(MapShared(path), nullptr);
}

}  // namespace
}  // namespace qv
