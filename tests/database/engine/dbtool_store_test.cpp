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

}  // namespace
}  // namespace qv::db
