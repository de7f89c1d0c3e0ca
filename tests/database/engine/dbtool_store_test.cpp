// dbtool's store commands from the command line: what each prints and its
// exit code.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "test_database.h"

namespace qv::db {
namespace {

using test::Dbtool;
using test::ToolRun;

TEST(DbtoolStore, CreateImportExportDeleteCompactCheck) {
  test::TempFolder folder;
  const std::string keyTemplate = test::WriteTestKeyTemplate(folder.Path()).string();
  const std::string db = (folder / "games.dbg").string();
  const std::string pgn = (folder / "in.pgn").string();
  {
    std::ofstream out(pgn, std::ios::binary);
    out << test::SampleGames()[1] << "\n"
        << "[Event \"Bad\"]\n[White \"X\"]\n[Black \"Y\"]\n[Result \"*\"]\n\n"
        << "1. e4 e5 2. Nf3 Ke5 *\n\n"
        << test::SampleGames()[0] << "\n";
  }
  struct Step {
    std::string arguments;
    int code;
    std::string out;
  };
  const Step steps[] = {
      {"create " + db + " " + keyTemplate, 0, "created " + db + "\n"},
      {"import " + db + " " + pgn, 0,
       "imported 2 games, skipped 1\n"
       "first error: game 2, line 16, character 19: 1. e4 e5 2. Nf3 Ke5 * (code 4)\n"},
      {"export " + db + " " + (folder / "out.pgn").string() + " 2", 0, "exported 1 games\n"},
      {"export " + db + " " + (folder / "out.pgn").string() + " 3", 2,
       "dbtool: no game 3 (the database holds 2)\n"},
      {"delete " + db + " 1", 0, "marked 1 games deleted\n"},
      {"check " + db, 0, "2 games, 0 faults\n"},
      {"compact " + db, 0, "kept 1 of 2 games\n"},
      {"check " + db, 0, "1 games, 0 faults\n"},
  };
  for (const Step& step : steps) {
    const ToolRun run = Dbtool(step.arguments);
    EXPECT_EQ(run.code, step.code) << step.arguments << "\n" << run.out;
    EXPECT_EQ(run.out, step.out) << step.arguments;
  }
  std::ifstream exported(folder / "out.pgn");
  std::string first;
  std::getline(exported, first);
  EXPECT_EQ(first, "[Event \"Spring Open\"]");

  // Damage is named; a delete removes every file.
  std::filesystem::resize_file(folder / "games.dkp", 100);
  const ToolRun damaged = Dbtool("check " + db);
  EXPECT_EQ(damaged.code, 1);
  EXPECT_NE(damaged.out.find((folder / "games.dkp").string() + ": is shorter than the opening key"),
            std::string::npos)
      << damaged.out;
  const ToolRun removed = Dbtool("delete " + db);
  EXPECT_EQ(removed.code, 0) << removed.out;
  for (const char* extension : kDatabaseExtensions)
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string("games") + extension)));
}

// Without a template named, create takes the program folder's, whose path the
// program spells "Data\\TData\\Newbase.dat" and finds in any letter case: the
// build makes it as Data/tdata/Newbase.dat.
TEST(DbtoolStore, CreateFindsTheProgramFoldersKeyTemplate) {
  test::TempFolder folder;
  const std::string db = (folder / "games.dbg").string();
  const ToolRun created = Dbtool("create " + db);
  EXPECT_EQ(created.code, 0) << created.out;
  EXPECT_EQ(created.out, "created " + db + "\n");
  const ToolRun checked = Dbtool("check " + db);
  EXPECT_EQ(checked.code, 0) << checked.out;
  EXPECT_EQ(checked.out, "0 games, 0 faults\n");
}

// An existing file is never extended: export refuses it and leaves it as it
// was, unless --replace asks for a new file in its place.
TEST(DbtoolStore, ExportWritesOverAnExistingFileOnlyWhenAsked) {
  test::TempFolder folder;
  const std::string db = (folder / "games.dbg").string();
  ASSERT_EQ(Dbtool("create " + db + " " + test::WriteTestKeyTemplate(folder.Path()).string()).code,
            0);
  const std::filesystem::path pgn = folder / "in.pgn";
  std::ofstream(pgn, std::ios::binary) << test::SampleGames()[0] << "\n"
                                       << test::SampleGames()[2] << "\n";
  ASSERT_EQ(Dbtool("import " + db + " " + pgn.string()).code, 0);

  const std::filesystem::path out = folder / "mine.pgn";
  const std::string mine = "my own notes\n";
  std::ofstream(out, std::ios::binary) << mine;
  auto text = [&]() {
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const ToolRun refused = Dbtool("export " + db + " " + out.string() + " 1");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.out,
            "dbtool: " + out.string() + " already exists (export --replace writes over it)\n");
  EXPECT_EQ(text(), mine);

  for (const char* flagged : {" --replace 2", " 2 --replace"}) {
    const ToolRun replaced = Dbtool("export " + db + " " + out.string() + flagged);
    EXPECT_EQ(replaced.code, 0) << replaced.out;
    EXPECT_EQ(replaced.out, "exported 1 games\n");
    const std::string written = text();
    EXPECT_EQ(written.rfind("[Event \"Club\"]", 0), 0u) << written;
    EXPECT_EQ(written.find("[Event", 1), std::string::npos) << "one game only:\n" << written;
  }
  // No scratch file is left beside it.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    files += entry.path().filename().string().rfind("mine.pgn", 0) == 0 ? 1 : 0;
  EXPECT_EQ(files, 1u);
}

// A copy of dbtool in a folder of its own finds the template beside itself or
// in the program folder ../bin, whatever the letter case of each part.
TEST(DbtoolStore, CreateFindsTheKeyTemplateInAnyLetterCase) {
  struct Layout {
    const char* tool;     // dbtool's place in the folder
    const char* keyFile;  // the template file; a name other than Newbase.dat is none
    int code;
  };
  const Layout layouts[] = {
      {"tools/dbtool", "bin/Data/TData/Newbase.dat", 0},
      {"tools/dbtool", "bin/data/tdata/newbase.DAT", 0},
      {"bin/dbtool", "bin/DATA/TDATA/NEWBASE.DAT", 0},
      {"bin/dbtool", "bin/Data/tdata/Newbase.dat", 0},
      {"tools/dbtool", "bin/Data/TData/Other.dat", 1},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(std::string(layout.tool) + " " + layout.keyFile);
    test::TempFolder folder;
    const std::filesystem::path tool = folder / layout.tool;
    const std::filesystem::path key = folder / layout.keyFile;
    std::filesystem::create_directories(tool.parent_path());
    std::filesystem::create_directories(key.parent_path());
    std::filesystem::copy_file(QV_DBTOOL, tool);
    std::filesystem::rename(test::WriteTestKeyTemplate(key.parent_path()), key);
    const std::string db = (folder / "games.dbg").string();
    const ToolRun created = test::RunDbtoolAt(tool.string(), "create " + db);
    EXPECT_EQ(created.code, layout.code) << created.out;
    EXPECT_EQ(std::filesystem::exists(db), layout.code == 0);
    if (layout.code != 0) continue;
    const ToolRun checked = test::RunDbtoolAt(tool.string(), "check " + db);
    EXPECT_EQ(checked.out, "0 games, 0 faults\n");
  }
}

}  // namespace
}  // namespace qv::db
