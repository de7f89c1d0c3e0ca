#include "gui/data/text_tables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "gui/data/text_table_source.h"
#include "gui_temp_folder.h"

namespace qv {
namespace {

class TextTablesTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    FreeTextTables();
    SetTableWildcard(0);
  }
  void TearDown() override {
    FreeTextTables();
    SetTableWildcard(0);
    TempFolderTest::TearDown();
  }

  CompiledTextTable Compile(const std::string& source) {
    CompiledTextTable table;
    std::string error;
    EXPECT_TRUE(CompileTextTableSource(source, table, error)) << error;
    return table;
  }

  // Writes the table's files under base (a path without extension).
  void Put(const std::string& base, const CompiledTextTable& t) {
    Write(base + ".CEL", t.cel);
    Write(base + ".STR", t.str);
  }

  std::string Base(const std::string& name) { return Path(name); }
};

constexpr const char* kSource =
    "# id key1 key2: text\n"
    "17 0 0: takes\n"
    "191 4 0: knight\r\n"
    "191 4 1: Knight\n"
    "191 5 0: bishop\n"
    "191 5 7: Bishop\\n\\\\\n"
    "  500 12 0: first\n"
    "500 12 0: second\n"
    "500 12 0: third\n"
    "\n"
    "600 0 0:  blank kept\n";

TEST_F(TextTablesTest, LookupsFindEveryEntry) {
  Put("ENGMESS", Compile(kSource));
  ASSERT_EQ(LoadTextTable(Base("ENGMESS")), 1);
  EXPECT_EQ(TextTableCount(), 601);
  EXPECT_EQ(GetTableText(17, 0, 0), "takes");
  EXPECT_EQ(GetTableText(191, 4, 0), "knight");
  EXPECT_EQ(GetTableText(191, 4, 1), "Knight");
  EXPECT_EQ(GetTableText(191, 5, 0), "bishop");
  EXPECT_EQ(GetTableText(191, 5, 7), "Bishop\n\\");
  EXPECT_EQ(GetTableText(600, 0, 0), " blank kept");
  // Missing ids, keys and ids past the end.
  EXPECT_EQ(GetTableText(18, 0, 0), "");
  EXPECT_EQ(GetTableText(191, 6, 0), "");
  EXPECT_EQ(GetTableText(191, 4, 2), "");
  EXPECT_EQ(GetTableText(601, 0, 0), "");
  EXPECT_EQ(GetTableText(-1, 0, 0), "");
  EXPECT_EQ(FindTableText(601, 0, 0), kTextNotFound);
}

TEST_F(TextTablesTest, ReadsAHandMadeTable) {
  // N = 2; id 0 has no entry, id 1 starts at node 0: key1 3, key2 4, two variants
  // (node 0 at offset 3, node 1 at offset 0), node 0 linked to node 1.
  std::string cel("\x02\x00\xFF\xFF\x00\x00", 6);
  cel += std::string("\x03\x04\x02\x03\x00\x00\x00\x01\x00\xFF\xFF\xFF\xFF", 13);
  cel += std::string("\x03\x04\x01\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF", 13);
  Write("HAND.CEL", cel);
  Write("HAND.STR", std::string("hi\0yo\0", 6));
  ASSERT_EQ(LoadTextTable(Base("HAND")), 1);
  EXPECT_EQ(TextTableCount(), 2);
  EXPECT_EQ(GetTableText(0, 3, 4), "");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i)
    seen.insert(GetTableText(1, 3, 4));
  EXPECT_EQ(seen, (std::set<std::string>{"hi", "yo"}));
  EXPECT_EQ(GetTableText(1, 3, 5), "");
}

TEST_F(TextTablesTest, VariantsArePickedAtRandom) {
  Put("T", Compile(kSource));
  ASSERT_EQ(LoadTextTable(Base("T")), 1);
  std::set<std::string> seen;
  for (int i = 0; i < 300; ++i)
    seen.insert(GetTableText(500, 12, 0));
  EXPECT_EQ(seen, (std::set<std::string>{"first", "second", "third"}));
}

TEST_F(TextTablesTest, WildcardMatchesAnyKeyForAWantedZero) {
  Put("T", Compile(kSource));
  ASSERT_EQ(LoadTextTable(Base("T")), 1);
  EXPECT_EQ(GetTableText(191, 0, 0), "");
  EXPECT_EQ(GetTableText(191, 5, 0), "bishop");
  SetTableWildcard(1);
  EXPECT_EQ(GetTableText(191, 0, 0), "knight");  // the first alternatives
  EXPECT_EQ(GetTableText(191, 5, 0), "bishop");
  EXPECT_EQ(GetTableText(191, 0, 7), "");  // key2 7 only exists under key1 5
  EXPECT_EQ(GetTableText(191, 5, 7), "Bishop\n\\");
}

TEST_F(TextTablesTest, TablesRegisterSelectAndStopAtFive) {
  Put("A", Compile("1 0 0: from A\n"));
  Put("B", Compile("1 0 0: from B\n2 0 0: two\n"));
  ASSERT_EQ(LoadTextTable(Base("A")), 1);
  ASSERT_EQ(LoadTextTable(Base("B")), 1);
  EXPECT_EQ(GetTableText(1, 0, 0), "from B");
  SelectTextTable(Base("A"));
  EXPECT_EQ(GetTableText(1, 0, 0), "from A");
  EXPECT_EQ(TextTableCount(), 2);
  SelectTextTable(Base("a"));  // names are exact
  EXPECT_EQ(GetTableText(1, 0, 0), "");
  EXPECT_EQ(TextTableCount(), 0);
  EXPECT_EQ(LoadTextTable(Base("A")), 1);  // twice: the first one answers
  EXPECT_EQ(LoadTextTable(Base("B")), 1);
  EXPECT_EQ(LoadTextTable(Base("A")), 1);
  EXPECT_EQ(LoadTextTable(Base("B")), 0);
  SelectTextTable(Base("B"));
  EXPECT_EQ(TextTableCount(), 3);
  FreeTextTables();
  EXPECT_EQ(GetTableText(1, 0, 0), "");
}

// The commentary reads its rows by the table's name while another thread may
// select a different table: a named lookup neither depends on nor changes the
// current table.
TEST_F(TextTablesTest, NamedLookupsLeaveTheCurrentTableAlone) {
  Put("A", Compile("1 0 0: from A\n2 3 4: three four\n"));
  Put("B", Compile("1 0 0: from B\n"));
  ASSERT_EQ(LoadTextTable(Base("A")), 1);
  ASSERT_EQ(LoadTextTable(Base("B")), 1);  // B is current
  EXPECT_EQ(GetNamedTableText(Base("A"), 1, 0, 0), "from A");
  EXPECT_EQ(GetNamedTableText(Base("A"), 2, 3, 4), "three four");
  EXPECT_EQ(GetTableText(1, 0, 0), "from B");
  EXPECT_EQ(GetNamedTableText(Base("A"), 2, 3, 5), "");
  EXPECT_EQ(GetNamedTableText(Base("C"), 1, 0, 0), "");
  // The wildcard belongs to current-table lookups only.
  SetTableWildcard(1);
  EXPECT_EQ(GetNamedTableText(Base("A"), 2, 0, 0), "");
  SetTableWildcard(0);

  // A thread switching tables back and forth does not disturb named lookups.
  std::atomic<bool> stop{false};
  std::thread switcher([&] {
    while (!stop) {
      SelectTextTable(Base("A"));
      SelectTextTable(Base("B"));
    }
  });
  int wrong = 0;
  for (int i = 0; i < 20000; ++i)
    wrong += GetNamedTableText(Base("A"), 1, 0, 0) != "from A";
  stop = true;
  switcher.join();
  EXPECT_EQ(wrong, 0);
}

// The annotator's and the mentor's workers read the tables while the GUI
// thread loads, selects and frees them: a reader finds a table's text or
// nothing, never part of a table on its way in or out.
TEST_F(TextTablesTest, WorkersReadWhileTheTablesChange) {
  Put("A", Compile("1 0 0: from A\n2 0 0: also A\n"));
  Put("B", Compile("1 0 0: from B\n"));
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread reader([&] {
    while (!stop) {
      const std::string current = GetTableText(1, 0, 0);
      const std::string named = GetNamedTableText(Base("A"), 2, 0, 0);
      if (!current.empty() && current != "from A" && current != "from B") ++wrong;
      if (!named.empty() && named != "also A") ++wrong;
      if (TextTableCount() < 0) ++wrong;
    }
  });
  for (int round = 0; round < 200; ++round) {
    EXPECT_EQ(LoadTextTable(Base("A")), 1);
    EXPECT_EQ(LoadTextTable(Base("B")), 1);
    SelectTextTable(Base(round % 2 == 0 ? "A" : "B"));
    SetTableWildcard(round % 2);
    FreeTextTables();
  }
  stop = true;
  reader.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(TextTablesTest, FileNamesMatchWithoutCase) {
  Write("engmess.cel", Compile("3 1 1: x\n").cel);
  Write("Engmess.Str", Compile("3 1 1: x\n").str);
  ASSERT_EQ(LoadTextTable(Base("ENGMESS")), 1);
  EXPECT_EQ(GetTableText(3, 1, 1), "x");
  EXPECT_EQ(LoadTextTable(Base("NOTHERE")), 0);
}

// Writes a 16-bit value into the image.
void Poke16(std::string& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

TEST_F(TextTablesTest, DamagedTablesFindNothingAndNeverReadOutside) {
  CompiledTextTable good = Compile("0 1 1: a\n0 2 2: b\n1 0 0: c\n1 0 0: d\n");
  // Nodes: id 0 -> node 0 (1,1) -> next_key1 node 1 (2,2); id 1 -> node 2, variant node 3.
  const std::size_t nodes = 2 + 2 * 2;
  auto node = [&](int i) { return nodes + 13 * static_cast<std::size_t>(i); };

  struct Case {
    const char* what;
    std::function<void(CompiledTextTable&)> damage;
    bool loads;
  };
  const Case cases[] = {
      {"first node out of range", [&](auto& t) { Poke16(t.cel, 2, 40); }, true},
      {"next_key1 out of range", [&](auto& t) { Poke16(t.cel, node(0) + 9, 900); }, true},
      {"next_key1 loops", [&](auto& t) { Poke16(t.cel, node(0) + 9, 0); }, true},
      {"next_key2 loops", [&](auto& t) { Poke16(t.cel, node(1) + 11, 1); }, true},
      {"text offset past STR", [&](auto& t) { Poke16(t.cel, node(1) + 3, 0x7000); }, true},
      {"variant link out of range", [&](auto& t) { Poke16(t.cel, node(2) + 7, 77); }, true},
      {"variant count lies", [&](auto& t) { t.cel[node(2) + 2] = static_cast<char>(200); }, true},
      {"partial node", [&](auto& t) { t.cel.pop_back(); }, false},
      {"id count past the file", [&](auto& t) { Poke16(t.cel, 0, 5000); }, false},
      {"one byte", [&](auto& t) { t.cel.resize(1); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeTextTables();
    CompiledTextTable t = good;
    c.damage(t);
    Put("BAD", t);
    ASSERT_EQ(LoadTextTable(Base("BAD")), c.loads ? 1 : 0);
    for (int i = 0; i < 30; ++i) {
      std::string text = GetTableText(0, 2, 2) + GetTableText(0, 1, 1) + GetTableText(1, 0, 0);
      EXPECT_LE(text.size(), 3u);
    }
  }
  // Without damage every text is there.
  FreeTextTables();
  Put("OK", good);
  ASSERT_EQ(LoadTextTable(Base("OK")), 1);
  EXPECT_EQ(GetTableText(0, 2, 2), "b");
}

TEST_F(TextTablesTest, CompilerRejectsBadSourcesWithTheLine) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"1 0 0: ok\n65535 0 0: id too large\n", "line 2: text id"},
      {"1 256 0: x\n", "line 1: key1"},
      {"1 0 x: x\n", "line 1: key2"},
      {"1 0 0 x\n", "line 1: expected ':'"},
      {"1 0 0: bad \\q escape\n", "line 1: unknown escape"},
  };
  for (const Case& c : cases) {
    CompiledTextTable t;
    std::string error;
    EXPECT_FALSE(CompileTextTableSource(c.source, t, error)) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  std::string many;
  for (int i = 0; i < 256; ++i)
    many += "4 0 0: v\n";
  CompiledTextTable t;
  std::string error;
  EXPECT_FALSE(CompileTextTableSource(many, t, error));
  EXPECT_NE(error.find("line 256"), std::string::npos) << error;
}

TEST_F(TextTablesTest, NoTextStartsAtTheNotFoundOffset) {
  // Fill NAME.STR so that the second text would begin exactly at 0xFFFF.
  std::string source = "1 0 0: " + std::string(0xFFFF - 1, 'a') + "\n2 0 0: found\n";
  CompiledTextTable t = Compile(source);
  Put("BIG", t);
  ASSERT_EQ(LoadTextTable(Base("BIG")), 1);
  EXPECT_EQ(GetTableText(2, 0, 0), "found");
  EXPECT_EQ(GetTableText(1, 0, 0).size(), 0xFFFEu);
}

}  // namespace
}  // namespace qv
