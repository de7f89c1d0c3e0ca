// The file set: paths, the name tables' find-or-append, creating and
// deleting a whole database.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "database/engine/database.h"
#include "database/engine/store_files.h"
#include "test_database.h"

namespace qv::db {
namespace {

using test::TempFolder;
using test::TestDatabase;

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DatabaseFileSet, SetExtension) {
  struct Case {
    const char* path;
    const char* extension;
    bool replace;
    const char* expected;
  };
  const Case cases[] = {
      {"games.pgn", ".dbg", true, "games.dbg"},
      {"games.pgn", ".dbg", false, "games.pgn"},
      {"games", ".dbg", true, "games.dbg"},
      {"/data/v1.2/games", ".dbh", true, "/data/v1.2/games.dbh"},
      {"C:\\v1.2\\games", ".dbh", true, "C:\\v1.2\\games.dbh"},
      {"/data/games.x.dbg", ".dbm", true, "/data/games.x.dbm"},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    DbSetExtension(path, c.extension, c.replace);
    EXPECT_EQ(path, c.expected) << c.path;
  }
}

TEST(DatabaseFileSet, CreateWritesTheEighteenFiles) {
  TestDatabase t;
  for (const char* extension : kDatabaseExtensions)
    EXPECT_TRUE(std::filesystem::exists(t.File(extension))) << extension;
  // The results table: "½-½" in the files' code page, then 1-0, 0-1, *.
  std::vector<std::uint8_t> results(32, 0);
  const std::uint8_t rows[4][3] = {{0xBD, 0x2D, 0xBD}, {'1', '-', '0'}, {'0', '-', '1'}, {'*'}};
  for (int r = 0; r < 4; ++r)
    std::copy(rows[r], rows[r] + (r == 3 ? 1 : 3), results.begin() + r * 8);
  EXPECT_EQ(FileBytes(t.File(".dbf")), results);
  std::vector<std::uint8_t> initial(kPositionRecordSize);
  StorePosition(initial.data(), InitialPositionRecord());
  EXPECT_EQ(FileBytes(t.File(".dbp")), initial);
  EXPECT_EQ(FileBytes(t.Main()), std::vector<std::uint8_t>(kMainHeaderSize, 0));
  for (const char* empty : {".dbh", ".dbm", ".dbj", ".dbt", ".dba"})
    EXPECT_EQ(std::filesystem::file_size(t.File(empty)), 0u) << empty;
  // The key files are the template's three parts.
  const std::vector<std::uint8_t> image = FileBytes(t.KeyTemplate());
  EXPECT_EQ(FileBytes(t.File(".dki")),
            std::vector<std::uint8_t>(image.begin(), image.begin() + kTemplateMoveOffset));
  EXPECT_EQ(FileBytes(t.File(".dkp")),
            std::vector<std::uint8_t>(image.begin() + kTemplatePositionOffset, image.end()));
  EXPECT_EQ(t.Db().GameCount(), 0u);
}

TEST(DatabaseFileSet, FailedCreateLeavesNothingBehind) {
  TempFolder folder;
  // A template one byte short of the key.
  const std::filesystem::path shortTemplate = folder / "short.dat";
  std::ofstream(shortTemplate, std::ios::binary) << std::string(kTemplateSize - 1, '\0');
  DbError error;
  EXPECT_FALSE(DbCreate(folder / "a.dbg", shortTemplate, &error));
  EXPECT_EQ(error.file, shortTemplate.string());
  // A file that cannot be made: the name of the ".dkm" is taken by a folder.
  const std::filesystem::path keyTemplate = test::WriteTestKeyTemplate(folder.Path());
  std::filesystem::create_directory(folder / "b.dkm");
  EXPECT_FALSE(DbCreate(folder / "b.dbg", keyTemplate, &error));
  EXPECT_EQ(error.file, (folder / "b.dkm").string());
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Newbase.dat", "b.dkm", "short.dat"}));
}

TEST(DatabaseFileSet, DeleteRemovesEveryFileIgnoresMissingNamesTheLeft) {
  TestDatabase t;
  t.Db().Close();
  std::filesystem::remove(t.File(".dkm"));
  std::vector<std::string> left;
  EXPECT_TRUE(DbDelete(t.Main(), &left));
  EXPECT_TRUE(left.empty());
  for (const char* extension : kDatabaseExtensions)
    EXPECT_FALSE(std::filesystem::exists(t.File(extension))) << extension;

  // A file that cannot be removed (here a folder with something in it) is
  // named, and every other file still goes.
  TestDatabase u;
  u.Db().Close();
  std::filesystem::remove(u.File(".dbt"));
  std::filesystem::create_directory(u.File(".dbt"));
  std::ofstream(u.File(".dbt") / "inside") << "x";
  left.clear();
  EXPECT_FALSE(DbDelete(u.Main(), &left));
  EXPECT_EQ(left, std::vector<std::string>{u.File(".dbt").string()});
  EXPECT_FALSE(std::filesystem::exists(u.File(".dkp")));
  EXPECT_FALSE(std::filesystem::exists(u.Main()));
}

TEST(DatabaseFileSet, PutRowFindsOrAppendsExactRows) {
  TestDatabase t;
  Database& db = t.Db();
  EXPECT_EQ(DbPutRow(db, kRounds, "1", false), 0);
  EXPECT_EQ(DbPutRow(db, kRounds, "2", false), 1);
  EXPECT_EQ(DbPutRow(db, kRounds, "1", false), 0);
  EXPECT_EQ(std::filesystem::file_size(t.File(".dbr")), 2 * kRounds.rowLength);
  // Exact and case-sensitive: "a" and "A" are two rows.
  EXPECT_EQ(DbPutRow(db, kRounds, "a", false), 2);
  EXPECT_EQ(DbPutRow(db, kRounds, "A", false), 3);
  // A row that fills its width without a NUL still matches itself; a longer
  // one is cut to the width and matches the cut row.
  const std::string full(kRounds.rowLength, 'x');
  EXPECT_EQ(DbPutRow(db, kRounds, full, false), 4);
  EXPECT_EQ(DbPutRow(db, kRounds, full + "yz", false), 4);
  EXPECT_EQ(DbGetRow(db, kRounds, 4, false), full);
  // Past the end reads zeroes; appending returns the byte offset.
  EXPECT_EQ(DbGetRow(db, kRounds, 99, false), std::string(kRounds.rowLength, '\0'));
  EXPECT_EQ(DbPutRow(db, kRounds, "raw", true), std::int64_t(5 * kRounds.rowLength));

  // Another Database finds the rows already in the file (its index is built
  // from the file), and a torn row at the end is written over.
  t.Db().Close();
  {
    std::ofstream torn(t.File(".dbr"), std::ios::binary | std::ios::app);
    torn << "half";
  }
  t.Reopen();
  EXPECT_EQ(DbPutRow(t.Db(), kRounds, "2", false), 1);
  EXPECT_EQ(DbPutRow(t.Db(), kRounds, "new", false), 6);
  EXPECT_EQ(std::filesystem::file_size(t.File(".dbr")), 7 * kRounds.rowLength);
  EXPECT_EQ(DbGetRow(t.Db(), kRounds, 6, false).substr(0, 4), std::string("new\0", 4));
}

TEST(DatabaseFileSet, ProbeAndReadOnlyOpen) {
  TestDatabase t;
  EXPECT_EQ(DbProbeFileStatus(t.Main()), 0);
  EXPECT_EQ(DbProbeFileStatus(t.Folder() / "missing.dbg"), 2);
  std::filesystem::permissions(t.Main(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(DbProbeFileStatus(t.Main()), 2);
  t.Reopen(true);
  EXPECT_TRUE(t.Db().IsReadOnly());
  EXPECT_EQ(DbPutRow(t.Db(), kEvents, "x", false), -1);
  test::GamePtr game = test::GameFromPgn(test::SampleGames()[1]);
  EXPECT_EQ(DbAppendGame(t.Db(), game.get()), -1);
}

// A file opened read-only is read by position through a page window: every
// offset and length, page-crossing, at the very end and past it, gives the
// bytes a read-write open gives, and bytes another writer appends are read
// once the size is looked up again.
TEST(DatabaseFileSet, ReadOnlyReadsMatchTheFileEverywhere) {
  TempFolder folder;
  const std::filesystem::path path = folder.Path() / "bytes.dbh";
  std::vector<std::uint8_t> bytes(3 * 4096 + 123);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 8));
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  SetFile reader, writer;
  ASSERT_TRUE(reader.Open(path, false));
  ASSERT_TRUE(writer.Open(path, true));
  const std::size_t size = bytes.size();
  const struct {
    std::uint64_t offset;
    std::size_t length;
  } cases[] = {{0, 80},      {80, 80},  {4090, 12},     {4096, 1}, {100, 2048},
               {8000, 4000}, {0, size}, {size - 1, 1},  {size, 0}, {4095, 2049},
               {12000, 300}, {60, 80},  {size - 80, 80}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> got(c.length, 0xEE), want(c.length, 0xDD);
    ASSERT_TRUE(reader.ReadAt(c.offset, got.data(), c.length)) << c.offset << "+" << c.length;
    ASSERT_TRUE(writer.ReadAt(c.offset, want.data(), c.length));
    EXPECT_EQ(got, want) << c.offset << "+" << c.length;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + std::ptrdiff_t(c.offset)));
  }
  std::uint8_t spare[8];
  EXPECT_FALSE(reader.ReadAt(size - 4, spare, 8));
  EXPECT_FALSE(reader.ReadAt(size + 1, spare, 0));
  // Another writer appends: the window holding the old end gives way.
  const std::uint8_t tail[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(writer.WriteAt(size, tail, sizeof tail));
  ASSERT_TRUE(writer.Flush());
  std::uint8_t got[12];
  ASSERT_TRUE(reader.ReadAt(size - 4, got, sizeof got));
  EXPECT_TRUE(std::equal(got, got + 4, bytes.end() - 4));
  EXPECT_TRUE(std::equal(got + 4, got + 12, tail));
}

}  // namespace
}  // namespace qv::db
