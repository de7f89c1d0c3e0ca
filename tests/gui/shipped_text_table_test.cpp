#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gui/data/text_tables.h"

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

}  // namespace
}  // namespace qv
