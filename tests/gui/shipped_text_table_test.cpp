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

TEST_F(TextTableTest, TheShippedTableGivesTheProgressFormatAndAnalysisTexts) {
  ASSERT_EQ(LoadTextTable("ENGMESS"), 1);
  EXPECT_EQ(GetTableText(146, 0, 0), "%d%%");
  EXPECT_EQ(GetTableText(146, 1, 0), "");  // no such key
  // The mentor's analysis comment: key 1 of 151 is the loss of less than a pawn.
  EXPECT_EQ(GetTableText(150, 0, 0), "Book move.");
  EXPECT_EQ(GetTableText(151, 0, 0), "Score %d.%02d");
  EXPECT_EQ(GetTableText(151, 1, 0), "Score -0.%02d");
  EXPECT_EQ(GetTableText(152, 0, 0), "(%d:%02d, depth %d/%d)");
  EXPECT_EQ(GetTableText(145, 0, 0), "");  // no entry for the id
  EXPECT_EQ(GetTableText(60000, 0, 0), "");
  SelectTextTable("OTHER");  // not loaded: nothing is current
  EXPECT_EQ(GetTableText(146, 0, 0), "");
  EXPECT_EQ(LoadTextTable("MISSING"), 0);
}

}  // namespace
}  // namespace qv
