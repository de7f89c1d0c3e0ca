// A scratch folder in /tmp for the data-layer tests, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace qv {

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so it needs a writable array and not a
    // string literal.
    char pattern[] = "/tmp/qv-guidata-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  std::string Path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  // Creates one level at a time: "a/b" makes "a" and then "a/b". The results of mkdir are ignored,
  // so levels that already exist do no harm.
  void MakeFolder(std::string_view relative) const {
    std::string path = root_;
    std::string rest(relative);
    std::size_t start = 0;
    while (start <= rest.size()) {
      std::size_t end = rest.find('/', start);
      if (end == std::string::npos) end = rest.size();
      path += "/" + rest.substr(start, end - start);
      ::mkdir(path.c_str(), 0755);
      start = end + 1;
    }
  }

  // The temporary stream closes at the end of the statement, so a test can load the file at once.
  // The parent folder must already exist.
  void Write(std::string_view relative, std::string_view bytes) const {
    std::ofstream(Path(relative), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string root_;
};

}  // namespace qv
