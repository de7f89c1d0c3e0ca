/*
 * Checks the labels of key moves and the page that shows a key as a tree with fields and a board.
 * FakeKey stands in for the key source and derives its data from the key number, so a field or a
 * square tells which key is shown. KeyInfoPageTest hands it to the page and collects the queries
 * the page starts. The tests then select keys in two ways, through the tree as a user does and
 * through NotifyKeyPosition as the game view does, and the keyMode flag decides whether a
 * selection also searches.
 */
#include "database/ui/key_tree_page.h"

#include "../../gui/qt_test_app.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/text_table.h"
#include "database/ui/sboard.h"

#include "../db_square.h"

namespace qv {
namespace {

using db::test::Sq;

// A key move record: piece 0 pawn .. 5 king; ordinary moves show the
// from-square part d, special ones are d = 0 O-O, 1 O-O-O, 2 e.p., 3 promotion.
db::KeyMove KeyMoveOf(const char* from, const char* to, int piece, bool ordinary, int d,
                      bool capture = false, int end = 0) {
  // The word holds the from square in bits 0-5, the to square in bits 6-11, the capture in bit 12
  // and the piece from bit 13. The flags hold ordinary in bit 0, d in bits 2-3 and end from bit 4.
  // Qxf7# has ordinary 1, d 0 and end 3, so its flags are 1 + 48 = 49; Nbd2 has d 1, so 1 + 4 = 5.
  db::KeyMove move;
  move.word = static_cast<std::uint16_t>(Sq(from) | (Sq(to) << 6) | (capture ? 1 << 12 : 0) |
                                         (piece << 13));
  move.flags = static_cast<std::uint8_t>((ordinary ? 1 : 0) | (d << 2) | (end << 4));
  return move;
}

TEST(KeyMoveLabel, EveryKindOfMove) {
  // For ordinary piece moves d = 1 shows the file (Nbd2) and d = 2 the rank (R1a3). A capturing
  // pawn shows its file even with d = 0, as in exd5. An end of 1 prints "+" and 3 prints "#", and
  // an empty record gives an empty label.
  const struct {
    db::KeyMove move;
    const char* text;
  } kCases[] = {
      {KeyMoveOf("e2", "e4", 0, true, 0), "e4"},
      {KeyMoveOf("g1", "f3", 1, true, 0), "Nf3"},
      {KeyMoveOf("b1", "d2", 1, true, 1), "Nbd2"},
      {KeyMoveOf("a1", "a3", 3, true, 2), "R1a3"},
      {KeyMoveOf("e4", "d5", 0, true, 0, true), "exd5"},
      {KeyMoveOf("e1", "g1", 5, false, 0), "0-0"},
      {KeyMoveOf("e8", "c8", 5, false, 1), "0-0-0"},
      {KeyMoveOf("e5", "d6", 0, false, 2, true), "exd6ep"},
      {KeyMoveOf("h5", "f7", 4, true, 0, true, 3), "Qxf7#"},
      {KeyMoveOf("f1", "b5", 2, true, 0, false, 1), "Bb5+"},
      {db::KeyMove{}, ""},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(KeyMoveLabel(c.move, false), c.text) << c.text;
  EXPECT_EQ(KeyMoveLabel(KeyMoveOf("g1", "f3", 1, true, 0), true), "\u2658f3");
}

// A key of its own: node 0 with 300 children (1..300), node 7 with the
// child 301, which has the child 302.
class FakeKey : public KeySource {
 public:
  bool Node(std::uint32_t key, db::KeyNode& out) override {
    out = db::KeyNode{};
    out.id = key;
    // The count comes with the node, so the tree can tell that a key has children before it reads
    // them. Keys 7 and 301 have one each, which makes the chain 0, 7, 301, 302.
    out.childCount = key == 0 ? 300 : (key == 7 || key == 301) ? 1 : 0;
    out.eco = "C" + std::to_string(key % 100);
    out.name = "Line " + std::to_string(key);
    // Different factors keep the two fields apart: key 302 gives 906 wins and 1510 games.
    out.whiteWins = key * 3;
    out.gamesThrough = key * 5;
    // The record is filled in any case; the result alone says whether the key exists, and 302 is
    // the last one.
    return key <= 302;
  }
  bool Move(std::uint32_t key, db::KeyMove& out) override {
    out = key == 0 ? db::KeyMove{} : KeyMoveOf("e2", "e4", 0, true, 0);
    return key != 0;
  }
  bool Position(std::uint32_t key, db::PositionRecord& out) override {
    out = db::InitialPositionRecord();
    // Writes a value made from the key into the last square, so the board shows whose position it
    // has: 302 % 15 = 2, and the root gives 0.
    out.squares[63] = static_cast<std::uint8_t>(key % 15);
    return true;
  }
  std::vector<std::uint32_t> Children(std::uint32_t key, std::size_t max) override {
    // Counts the reads, so a test can prove that expanding a node twice asks the source once.
    ++childReads;
    std::vector<std::uint32_t> children;
    if (key == 0) {
      // Stops at max, so the root hands out fewer than its 300 children when the caller wants
      // fewer.
      for (std::uint32_t k = 1; k <= 300 && children.size() < max; ++k)
        children.push_back(k);
    } else if (key == 7) {
      children.push_back(301);
    } else if (key == 301) {
      children.push_back(302);
    }
    return children;
  }
  std::uint32_t Parent(std::uint32_t key) override {
    if (key == 302) return 301;
    if (key == 301) return 7;
    // Any other key names the root as its parent, even 999, which Children(0) never lists; that is
    // how the search for a key outside the tree is tested.
    return 0;
  }
  int childReads = 0;
};

class KeyInfoPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto source = std::make_unique<FakeKey>();
    // Taken before the page receives ownership, to read childReads later. Don't rely on it once a
    // test has given the page another source.
    key = source.get();
    KeyInfoHooks hooks;
    // Read through the fixture at each call, so a test switches the mode by assigning keyMode.
    hooks.keyMode = [this] { return keyMode; };
    hooks.runQuery = [this](const db::QueryRecord& query) { queries.push_back(query); };
    hooks.includeDeleted = [] { return true; };
    page.SetHooks(hooks);
    page.SetSource(std::move(source));
    page.resize(900, 600);
    page.show();
  }

  KeyInfoPage page;
  FakeKey* key = nullptr;
  bool keyMode = false;
  std::vector<db::QueryRecord> queries;
};

TEST_F(KeyInfoPageTest, TheRootShowsTwoHundredOfItsChildren) {
  KeyTreeModel* model = page.Model();
  QModelIndex root = model->index(0, 0);
  EXPECT_EQ(model->data(root, Qt::DisplayRole).toString().toStdString(), LoadText(1028));
  // The node says 300 children, but the tree holds 200 rows. Rows count from 0 and keys from 1, so
  // row 199 is key 200.
  EXPECT_EQ(model->rowCount(root), 200);
  EXPECT_EQ(model->KeyOf(model->index(199, 0, root)), 200u);
  EXPECT_EQ(model->data(model->index(0, 0, root), Qt::DisplayRole).toString(), "e4");
  // Children are read once, when first expanded.
  QModelIndex seven = model->index(6, 0, root);
  EXPECT_TRUE(model->hasChildren(seven));
  EXPECT_FALSE(model->hasChildren(model->index(5, 0, root)));
  // hasChildren is already true from the count in the node, while the rows appear when the node is
  // expanded.
  EXPECT_EQ(model->rowCount(seven), 0);
  int reads = key->childReads;
  page.Tree()->expand(seven);
  page.Tree()->collapse(seven);
  page.Tree()->expand(seven);
  EXPECT_EQ(model->rowCount(seven), 1);
  EXPECT_EQ(key->childReads, reads + 1);
}

// A database opened while the page shows (a new key source) has its root
// selected and shown at once, searching nothing, also in key mode; no key
// empties the page.
TEST_F(KeyInfoPageTest, ANewKeyShowsItsRootAtOnce) {
  for (const bool mode : {false, true}) {
    // Off during the move to key 302, because in key mode NotifyKeyPosition leaves the selection
    // alone and the page would still show the root.
    keyMode = false;
    page.NotifyKeyPosition(302);
    ASSERT_EQ(page.Field(2114)->text(), "Line 302");
    keyMode = mode;
    page.SetSource(std::make_unique<FakeKey>());
    EXPECT_EQ(page.SelectedKey(), 0u);
    EXPECT_EQ(page.Field(2114)->text(), "Line 0");
    // This is the child count of the node, 300, and not the 200 rows the tree holds.
    EXPECT_EQ(page.Field(2189)->text(), "300");
    EXPECT_EQ(page.Field(2121)->text(), "0");
    EXPECT_EQ(page.Board()->Position()[63], 0);
    // A second square shows that the whole position is drawn; square 63 alone would also read 0 on
    // an empty board.
    EXPECT_EQ(page.Board()->Position()[60], db::InitialPositionRecord().squares[60]);
    EXPECT_TRUE(queries.empty());
  }
  page.SetSource(nullptr);
  EXPECT_TRUE(page.Field(2114)->text().isEmpty());
  EXPECT_TRUE(page.Field(2189)->text().isEmpty());
}

TEST_F(KeyInfoPageTest, FindingADeepKeyOpensItsAncestors) {
  // No node below the root has been expanded yet. The way to 302 goes through its parents 301 and
  // 7, whose children have to be read before the key has a row in the tree.
  page.NotifyKeyPosition(302);
  KeyTreeModel* model = page.Model();
  QModelIndex found = page.Tree()->currentIndex();
  ASSERT_TRUE(found.isValid());
  EXPECT_EQ(model->KeyOf(found), 302u);
  EXPECT_EQ(model->KeyOf(found.parent()), 301u);
  EXPECT_EQ(model->KeyOf(found.parent().parent()), 7u);
  EXPECT_TRUE(page.Tree()->isExpanded(found.parent()));
  EXPECT_TRUE(page.Tree()->isExpanded(found.parent().parent()));
  // The cursor's key is shown, and nothing is searched.
  EXPECT_EQ(page.Field(2114)->text(), "Line 302");
  EXPECT_EQ(page.Field(2121)->text(), "906");
  EXPECT_EQ(page.Field(2119)->text(), "1510");
  EXPECT_EQ(page.Board()->Position()[63], 302 % 15);
  EXPECT_TRUE(queries.empty());
  // A key that is not in the tree finds nothing.
  EXPECT_FALSE(model->FindKey(999).isValid());
}

TEST_F(KeyInfoPageTest, KeyModeListsTheGamesOfTheKeyTheUserSelects) {
  keyMode = true;
  page.Tree()->setFocus();
  QModelIndex root = page.Model()->index(0, 0);
  // Row 2 under the root is key 3. It has no children, so the Down key below goes to its sibling,
  // key 4.
  page.Tree()->setCurrentIndex(page.Model()->index(2, 0, root));
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0].type, db::kQueryKey);
  EXPECT_EQ(queries[0].keyNode, 3u);
  EXPECT_EQ(queries[0].includeDeleted, 1u);
  QTest::keyClick(page.Tree(), Qt::Key_Down);
  ASSERT_EQ(queries.size(), 2u);
  EXPECT_EQ(queries[1].keyNode, 4u);

  // In key mode the game view's cursor leaves the user's key alone.
  page.NotifyKeyPosition(9);
  EXPECT_EQ(page.SelectedKey(), 4u);
  EXPECT_EQ(queries.size(), 2u);

  // Key mode off lists all games again; the cursor then moves the selection
  // without a search.
  keyMode = false;
  page.KeyModeChanged(false);
  ASSERT_EQ(queries.size(), 3u);
  // Type 0 is the query without a condition, where the earlier ones had kQueryKey.
  EXPECT_EQ(queries[2].type, 0u);
  page.NotifyKeyPosition(9);
  EXPECT_EQ(page.SelectedKey(), 9u);
  EXPECT_EQ(queries.size(), 3u);
}

TEST_F(KeyInfoPageTest, TheGameKeysAreBoldUntilTheNextGame) {
  KeyTreeModel* model = page.Model();
  page.MarkGameKeys({0, 7, 301});
  QModelIndex deep = model->FindKey(301);
  EXPECT_TRUE(model->data(deep, Qt::FontRole).value<QFont>().bold());
  // The new set replaces the old one and isn't added to it, so 301 loses its bold font while its
  // index remains usable.
  page.MarkGameKeys({5});
  EXPECT_FALSE(model->data(deep, Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(model->BoldKeys(), (std::set<std::uint32_t>{5}));
  page.SetSource(nullptr);
  // Without a source even the root row goes.
  EXPECT_EQ(model->rowCount(), 0);
  EXPECT_TRUE(page.Field(2114)->text().isEmpty());
}

}  // namespace
}  // namespace qv
