#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gui/data/text_table_source.h"
#include "gui/data/text_tables.h"
#include "platform/native_path.h"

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
  EXPECT_EQ(GetTableText(147, 0, 0), "");  // no entry for the id
  EXPECT_EQ(GetTableText(60000, 0, 0), "");
  SelectTextTable("OTHER");  // not loaded: nothing is current
  EXPECT_EQ(GetTableText(146, 0, 0), "");
  EXPECT_EQ(LoadTextTable("MISSING"), 0);
}

// The shipped table is its source compiled with the voice clips, byte for
// byte: an edited row cannot ship without the table (and its clips) made anew.
TEST_F(TextTableTest, TheShippedTableIsItsSourceCompiled) {
  std::string source;
  ASSERT_TRUE(
      ReadWholeFile(std::string(QV_SOURCE_DIR) + "/tools/startup_data/ENGMESS.txt", source));
  CompiledTextTable compiled;
  std::vector<VoiceClip> clips;
  std::string error;
  ASSERT_TRUE(CompileTextTableSource(source, compiled, error, &clips)) << error;
  std::string cel, str;
  ASSERT_TRUE(ReadWholeFile("ENGMESS.CEL", cel));
  ASSERT_TRUE(ReadWholeFile("ENGMESS.STR", str));
  EXPECT_TRUE(cel == compiled.cel) << "rebuild data/program/ENGMESS (tools/startup_data)";
  EXPECT_TRUE(str == compiled.str) << "rebuild data/program/ENGMESS (tools/startup_data)";
  EXPECT_GT(clips.size(), 500u);

  // The rows other writers format stay silent; the commentary's are spoken.
  ASSERT_EQ(LoadTextTable("ENGMESS"), 1);
  EXPECT_EQ(GetTableText(150, 0, 0), "Book move.");
  const std::string knight = GetTableText(191, 4, 1);
  ASSERT_EQ(knight.rfind("{W:v", 0), 0u) << knight;
  EXPECT_EQ(knight.substr(knight.find('}') + 1), "knight");
}

TEST(TextTableSourceTest, SpokenRowsGetAClipBeforeEachFragmentOfWords) {
  std::vector<VoiceClip> clips;
  const std::string row = AddVoiceGroups("The %s is pinned{A:Wb5c6}, so %s. ", clips);
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[0].text, "The");
  EXPECT_EQ(clips[1].text, "is pinned");
  EXPECT_EQ(clips[2].text, ", so");
  EXPECT_EQ(row, "{W:" + clips[0].name + "}The %s{W:" + clips[1].name +
                     "} is pinned{A:Wb5c6}{W:" + clips[2].name + "}, so %s. ");
  // The same words (in any case) share their clip; a run without words gets none.
  EXPECT_EQ(AddVoiceGroups("the", clips), "{W:" + clips[0].name + "}the");
  EXPECT_EQ(AddVoiceGroups(", %s. ", clips), ", %s. ");
  EXPECT_EQ(clips.size(), 3u);
  for (const VoiceClip& clip : clips)
    EXPECT_EQ(clip.name.find_first_of(":{}/\\ "), std::string::npos) << clip.name;

  // Only the rows between @spoken and @silent are given clips.
  CompiledTextTable table;
  std::string error;
  std::vector<VoiceClip> listed;
  ASSERT_TRUE(CompileTextTableSource("1 0 0: plain\n@spoken\n2 0 0: said\n@silent\n3 0 0: again\n",
                                     table, error, &listed))
      << error;
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].text, "said");
  EXPECT_NE(table.str.find("plain"), std::string::npos);
  EXPECT_NE(table.str.find("{W:" + listed[0].name + "}said"), std::string::npos);
  EXPECT_EQ(table.str.find("{W:" + listed[0].name + "}again"), std::string::npos);
}

}  // namespace
}  // namespace qv
