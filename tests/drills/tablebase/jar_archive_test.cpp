#include "drills/tablebase/jar_archive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "drills/tablebase/jar_codec.h"

namespace qv::tb {
namespace {

TEST(JarArchive, WritesAndReadsBack) {
  const auto folder = std::filesystem::temp_directory_path() / "qv-jar-smoke";
  std::filesystem::create_directories(folder);
  const std::string base = (folder / "KQK____W").string();
  std::vector<std::uint8_t> stream(3 * kJarBlockSize + 100);
  for (std::size_t i = 0; i < stream.size(); ++i)
    stream[i] = static_cast<std::uint8_t>(i * 7 / 300);
  JarArchive* out = JarWopen(base, kJarBestOf);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(JarWrite(stream.data(), static_cast<std::int64_t>(stream.size()), out),
            static_cast<std::int64_t>(stream.size()));
  EXPECT_EQ(JarClose(out), 0);
  JarArchive* in = JarRopen(base);
  ASSERT_NE(in, nullptr) << JarLastMessage();
  EXPECT_EQ(JarSize(in), static_cast<std::int64_t>(stream.size()));
  std::vector<std::uint8_t> back(stream.size());
  ASSERT_EQ(JarSeek(in, 0), 0) << JarLastMessage();
  EXPECT_EQ(JarRead(back.data(), static_cast<std::int64_t>(back.size()), in),
            static_cast<std::int64_t>(back.size()));
  EXPECT_EQ(back, stream);
  EXPECT_EQ(JarClose(in), 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qv::tb
