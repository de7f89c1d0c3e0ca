#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "gui/media_standins.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

class TextTableTest : public testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(fs::path(QV_SOURCE_DIR) / "data" / "program");
  }
  void TearDown() override {
    FreeTextTables();
    fs::current_path(old_);
  }
  fs::path old_;
};

TEST_F(TextTableTest, TheShippedTableGivesTheProgressFormat) {
  ASSERT_EQ(LoadTextTable("ENGMESS"), 1);
  EXPECT_EQ(GetTableText(146, 0, 0), "%d%%");
  EXPECT_EQ(GetTableText(146, 1, 0), "");  // no such key
  EXPECT_EQ(GetTableText(145, 0, 0), "");  // no entry for the id
  EXPECT_EQ(GetTableText(60000, 0, 0), "");
  SelectTextTable("OTHER");  // not loaded: nothing is current
  EXPECT_EQ(GetTableText(146, 0, 0), "");
  EXPECT_EQ(LoadTextTable("MISSING"), 0);
}

TEST_F(TextTableTest, AnIndexCutInsideANodeIsRefused) {
  const fs::path folder = fs::temp_directory_path() / ("qv_text_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  fs::copy_file("ENGMESS.STR", folder / "CUT.STR", fs::copy_options::overwrite_existing);
  std::ifstream in("ENGMESS.CEL", std::ios::binary);
  std::string cel((std::istreambuf_iterator<char>(in)), {});
  std::ofstream(folder / "CUT.CEL", std::ios::binary) << cel.substr(0, cel.size() - 5);
  fs::current_path(folder);
  EXPECT_EQ(LoadTextTable("CUT"), 0);
  fs::current_path(old_);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace qv
