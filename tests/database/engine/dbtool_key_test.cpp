// dbtool key from the command line: a node of a database's key with its
// counters, and its children's moves and counters.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "test_database.h"

namespace qv::db {
namespace {

using test::Dbtool;
using test::ToolRun;

TEST(DbtoolKey, NodeWithItsChildrenAndTheirCounters) {
  test::TempFolder folder;
  const std::string keyTemplate = test::WriteTestKeyTemplate(folder.Path()).string();
  const std::string db = (folder / "games.dbg").string();
  const std::string pgn = (folder / "in.pgn").string();
  std::ofstream(pgn) << test::SampleGames()[0] << "\n" << test::SampleGames()[1] << "\n";
  ASSERT_EQ(Dbtool("create " + db + " " + keyTemplate).code, 0);
  ASSERT_EQ(Dbtool("import " + db + " " + pgn).code, 0);

  struct Case {
    std::string arguments;
    int code;
    std::string out;
  };
  const Case cases[] = {
      {"key " + db, 0,
       "node 0: A00 \"Start\" \"\"\n"
       "move (root), parent 0, children 1, all subkeys 3\n"
       "games 2, ending here 1, 1-0 1, draw 1, 0-1 0, White mean 2400, Black mean 2200\n"
       "  1 e4: games 1, ending here 0, 1-0 1, draw 0, 0-1 0, White mean 2400, Black mean 2200\n"},
      {"key " + db + " 2", 0,
       "node 2: C20 \"Open Game\" \"1.e4 e5\"\n"
       "move e5, parent 1, children 1, all subkeys 1\n"
       "games 1, ending here 0, 1-0 1, draw 0, 0-1 0, White mean 2400, Black mean 2200\n"
       "  3 Nf3: games 1, ending here 1, 1-0 1, draw 0, 0-1 0, White mean 2400, Black mean "
       "2200\n"},
      {"key " + db + " 16743", 2, "dbtool: no key node 16743 (the key has 0 to 16742)\n"},
      {"key " + db + " x", 2, "dbtool: no key node x (the key has 0 to 16742)\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Dbtool(c.arguments);
    EXPECT_EQ(run.code, c.code) << c.arguments << "\n" << run.out;
    EXPECT_EQ(run.out, c.out) << c.arguments;
  }

  // A database without its key files: the node cannot be read.
  std::filesystem::remove(folder / "games.dki");
  const ToolRun missing = Dbtool("key " + db + " 1");
  EXPECT_EQ(missing.code, 1) << missing.out;
  EXPECT_NE(missing.out.find("games.dki: node 1 cannot be read"), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace qv::db
