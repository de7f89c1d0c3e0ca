// The room's texts with their values, and the settings in the user's ini
// and in a layout file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app_state.h"
#include "database/ui/database_messages.h"
#include "database/ui/database_settings.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

// These tests run FormatDbText over texts with values, and then carry DatabaseSettings through an
// ini file and a layout file on disk. The first two need no setup. The rest use a fixture that
// gives each test its own folder and app state. They write keys or fields, read them into a fresh
// settings object and compare, and some look at the stored file as well.
TEST(DatabaseTexts, ValuesGoInByNumberOrInOrder) {
  struct Case {
    const char* text;
    DbTextValues values;
    const char* out;
  };
  const Case cases[] = {
      {"Finished importing %1!u! games.", {std::int64_t{40}}, "Finished importing 40 games."},
      {"A new database has been created: %1",
       {std::string("games.dbg")},
       "A new database has been created: games.dbg"},
      {"%2 then %1", {std::string("a"), std::string("b")}, "b then a"},
      {"Games %lu Found %lu Selected %lu",
       {std::int64_t{120}, std::int64_t{7}, std::int64_t{2}},
       "Games 120 Found 7 Selected 2"},
      {"Error while opening database %s.",
       {std::string("x.dbg")},
       "Error while opening database x.dbg."},
      {"100%% done", {}, "100% done"},
      // A value that is missing or of the other kind never reaches the text.
      {"Games %lu Found %lu", {std::int64_t{120}}, "??"},
      {"Writing file %s", {std::int64_t{3}}, "??"},
      {"Imported %ld games.", {std::string("%s%s%s")}, "??"},
      {"%3", {std::string("a")}, "??"},
      {"%1!u", {std::int64_t{1}}, "??"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDbText(c.text, c.values), c.out) << c.text;
}

TEST(DatabaseTexts, ALongValueIsKeptWhole) {
  // The full stop behind the 600 characters shows that the text goes on after a long value.
  const std::string path(600, 'p');
  EXPECT_EQ(FormatDbText("Error while opening database %s.", {path}),
            "Error while opening database " + path + ".");
}

class DatabaseSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("qv_dbsettings_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    // The default database test writes a file in this folder, and an ofstream does not create
    // folders.
    std::filesystem::create_directories(dir_ / "Data" / "Database");
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    SetProgramFolder(dir_.string());
    // Only the name is set here. The ini file does not exist until a test writes a key.
    ini_ = (dir_ / "user.ini").string();
  }
  void TearDown() override {
    FreeAppState();
    // With an error_code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path dir_;
  std::string ini_;
};

TEST_F(DatabaseSettingsTest, TheUserIniGivesTheDatabaseButNeverTakesIt) {
  WriteProfileString(ini_, kDatabaseSection, "DBFile", "/games/mine.dbg");
  WriteProfileInt(ini_, kDatabaseSection, "ShowDeleted", 1);
  // The 4 in the file is read as 1, which is what makes the settings differ from the file below.
  WriteProfileInt(ini_, kDatabaseSection, "Notation", 4);
  DatabaseSettings settings;
  ReadDatabaseSettings(settings, ini_);
  EXPECT_EQ(settings.path, "/games/mine.dbg");
  EXPECT_EQ(settings.showDeleted, 1);
  EXPECT_EQ(settings.showComments, 0);
  EXPECT_EQ(settings.notation, 1);
  // Notation differs from the file, so a save writes; DBFile stays as it was.
  EXPECT_TRUE(DatabaseSettingsChanged(settings, ini_));
  // The save succeeds and stores Notation 1, yet the new path does not reach DBFile.
  settings.path = "/games/other.dbg";
  EXPECT_TRUE(WriteDatabaseSettings(settings, ini_));
  EXPECT_EQ(GetProfileString(ini_, kDatabaseSection, "DBFile", ""), "/games/mine.dbg");
  EXPECT_EQ(GetProfileInt(ini_, kDatabaseSection, "Notation", 0), 1);
  // Notation now agrees with the file, and a path that differs only in the case of its letters
  // does not count as a change.
  settings.path = "/GAMES/MINE.DBG";
  EXPECT_FALSE(DatabaseSettingsChanged(settings, ini_));
}

TEST_F(DatabaseSettingsTest, AnEmptyDbFileFindsTheDefaultDatabase) {
  const std::string fallback = (dir_ / "Data" / "Database" / kDefaultDatabaseName).string();
  DatabaseSettings settings;
  // No ini file has been written, so DBFile is missing. The default path is given although that
  // database does not exist yet.
  ReadDatabaseSettings(settings, ini_);
  EXPECT_EQ(settings.path, fallback);
  std::ofstream(fallback) << "x";
  // A path that ends in a slash names a folder and no file, so it is replaced by the default.
  settings.path = (dir_ / "folder").string() + "/";
  FindDefaultDatabase(settings);
  EXPECT_EQ(settings.path, fallback);
  // A path with a file name is kept, even though the test never creates that file.
  settings.path = "/games/mine.dbg";
  FindDefaultDatabase(settings);
  EXPECT_EQ(settings.path, "/games/mine.dbg");
}

TEST_F(DatabaseSettingsTest, ALayoutFileKeepsColumnsTopPaneAndSplitter) {
  const std::string layout = (dir_ / "user.lay").string();
  DatabaseSettings settings;
  settings.columns = ColumnsFromSelection({1, 2});
  settings.topPane = 1;
  settings.splitter = 123;
  ASSERT_TRUE(WriteDatabaseLayout(settings, layout));
  std::ifstream file(layout);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Each group is id, format, width and order: the status column 21 comes first, then White 5 and
  // Black 6. The blank after the last number and the CR LF are part of what is written.
  EXPECT_NE(text.find("Columns=21 2 20 0 5 0 125 1 6 0 125 2 \r\n"), std::string::npos) << text;
  DatabaseSettings read;
  ReadDatabaseLayout(read, layout);
  EXPECT_EQ(read.columns, settings.columns);
  EXPECT_EQ(read.splitter, 123);
  EXPECT_EQ(read.topPane, 1);
  // Without the keys: the default columns, and TopPane 0.
  DatabaseSettings bare;
  ReadDatabaseLayout(bare, (dir_ / "none.lay").string());
  EXPECT_EQ(bare.columns, DefaultColumns());
  EXPECT_EQ(bare.topPane, 0);
}

}  // namespace
}  // namespace qv
