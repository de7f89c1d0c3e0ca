/*
 * Exercises a move tree's cursor moves, edits, merging, copying, walking, comments and node
 * storage as gtest cases. Mv turns short square strings into records, Play and SampleTree build
 * trees from them, and Lines and Stream turn a tree back into text so that its whole shape can be
 * compared with one string. Lines reads the node links directly while Stream goes through
 * TreeForEachWithLinks, so the links and the walk are checked by separate routes. Many calls act
 * relative to the tree's cursor, so the navigation before an edit is part of what a case sets up.
 */
#include "chess/move_tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

// "e2e4" -> a record from e2 to e4, with the text as its cached notation.
MoveRecord Mv(const char* uci, std::uint16_t flags = 0) {
  // Rows count down from rank 8 and columns up from file a: "e4" gives '8' - '4' = 4 and 'e' - 'a'
  // = 4, so SquareOf(4, 4). The characters are not range checked, so callers must pass valid
  // squares.
  auto square = [](const char* s) { return SquareOf('8' - s[1], s[0] - 'a'); };
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(square(uci));
  move.to = static_cast<std::uint8_t>(square(uci + 2));
  move.flags = flags;
  std::strncpy(move.text, uci, sizeof(move.text) - 1);
  return move;
}

// Null becomes "-", which lets the tables below write an expected null result as an ordinary
// string.
std::string Name(const MoveRecord* move) {
  return move != nullptr ? std::string(move->text) : std::string("-");
}

// Ties the tree to DestroyMoveTree, so a tree is released even when an ASSERT leaves a test early.
struct TreeDeleter {
  void operator()(MoveTree* tree) const { DestroyMoveTree(tree); }
};
using TreePtr = std::unique_ptr<MoveTree, TreeDeleter>;

TreePtr NewTree() {
  return TreePtr(CreateMoveTree());
}

// The stream-order walk from the first move: each node as its name, ">" when
// it has a child, "|" when a sibling follows. The cursor is put back.
std::string Stream(MoveTree* tree) {
  // An empty tree yields an empty string: TreeGoFirst fails, the walk finds nothing to visit and
  // the callback never appends.
  std::string out;
  int ply = TreeCursorPly(tree);
  MoveRecord* current = TreeCurrentMove(tree);
  // The node pointer is saved along with the ply because the ply alone cannot tell a main-line
  // move from an alternative at the same depth. TreeGoToPly would come back on the main line.
  MoveTreeNode* cursor = tree->cursor;
  TreeGoFirst(tree);
  TreeForEachWithLinks(
      tree,
      [](void* context, MoveRecord* move, MoveRecord* child, MoveRecord* sibling) {
        auto* text = static_cast<std::string*>(context);
        if (!text->empty()) *text += ' ';
        *text += Name(move) + (child != nullptr ? ">" : "") + (sibling != nullptr ? "|" : "");
        // A non-zero result tells the walk to follow this node's links; 0 would leave out its
        // sibling and its child.
        return 1;
      },
      &out);
  tree->cursor = cursor;
  tree->ply = ply;
  EXPECT_EQ(TreeCurrentMove(tree), current);
  return out;
}

// The tree in game-score form read from its links: the main move, its
// alternatives in brackets with their continuations, then the main line on.
std::string LinesFrom(const MoveTreeNode* first) {
  // Expects the first of a sibling list, since the loop prints all the later siblings.
  // Alternatives are written here by hand and only their children recurse: calling LinesFrom on an
  // alternative would list the siblings after it a second time. The recursion goes one level
  // deeper for each ply, so it suits small trees, and the very long ones below are checked by
  // counting nodes instead.
  std::string out = Name(first->move);
  for (const MoveTreeNode* alt = first->nextSibling; alt != nullptr; alt = alt->nextSibling) {
    out += " (" + Name(alt->move);
    if (alt->firstChild != nullptr) out += " " + LinesFrom(alt->firstChild);
    out += ")";
  }
  if (first->firstChild != nullptr) out += " " + LinesFrom(first->firstChild);
  return out;
}

std::string Lines(MoveTree* tree) {
  return tree->root.firstChild != nullptr ? LinesFrom(tree->root.firstChild) : std::string();
}

// Adds a line of moves from the cursor with TreeAddMove.
void Play(MoveTree* tree, std::initializer_list<const char*> moves) {
  // Each TreeAddMove steps the cursor onto the move it added, so the next one becomes its child
  // and the cursor ends on the last move. A failed ASSERT leaves only this function, not the
  // calling test.
  for (const char* uci : moves) {
    MoveRecord move = Mv(uci);
    ASSERT_NE(TreeAddMove(tree, &move), nullptr) << uci;
  }
}

// A null tree answers kTreeNull where the result is a number and null where it is a move, while a
// valid but empty tree answers kTreeNothing or 0. Callers can therefore tell a missing tree from
// one with nothing to do.
TEST(MoveTree, NullTreeAndNullMoveDoNothing) {
  MoveRecord move = Mv("e2e4");
  EXPECT_EQ(TreeCursorPly(nullptr), kTreeNull);
  EXPECT_EQ(TreeMainLineLength(nullptr), kTreeNull);
  EXPECT_EQ(TreeAlternativesAfterCursor(nullptr), kTreeNull);
  EXPECT_EQ(TreeDeleteCurrent(nullptr), kTreeNull);
  EXPECT_EQ(TreeDeleteFromPly(nullptr, 0), kTreeNull);
  EXPECT_EQ(TreeMergeMoves(nullptr, &move, 1), kTreeNull);
  EXPECT_EQ(TreeForEachWithLinks(nullptr, nullptr, nullptr), kTreeNull);
  EXPECT_EQ(TreeAddMove(nullptr, &move), nullptr);
  EXPECT_EQ(TreeGoBack(nullptr, true), nullptr);
  EXPECT_EQ(CopyMoveTree(nullptr), nullptr);
  // These three return nothing, so the check is simply that they come back without touching the
  // null pointer.
  DestroyMoveTree(nullptr);
  LockMoveTree(nullptr);
  UnlockMoveTree(nullptr);

  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  EXPECT_EQ(TreeAddMove(t, nullptr), nullptr);
  EXPECT_EQ(TreeAddVariation(t, nullptr), nullptr);
  EXPECT_EQ(TreeReplaceMove(t, nullptr), nullptr);
  EXPECT_EQ(TreeAddSibling(t, nullptr), nullptr);
  EXPECT_EQ(TreeMergeMoves(t, nullptr, 3), kTreeNothing);
  EXPECT_EQ(TreeMainLineLength(t), 0);
  EXPECT_EQ(TreeCursorPly(t), 0);
  // An empty tree: every cursor move fails and leaves ply 0.
  EXPECT_EQ(TreeGoFirst(t), nullptr);
  EXPECT_EQ(TreeGoLast(t), nullptr);
  EXPECT_EQ(TreeLastMove(t), nullptr);
  EXPECT_EQ(TreeGoNext(t), nullptr);
  EXPECT_EQ(TreeGoBack(t, false), nullptr);
  EXPECT_EQ(TreeGoToPly(t, 1), nullptr);
  EXPECT_EQ(TreeRotateAlternatives(t), nullptr);
  EXPECT_EQ(TreeSelectAlternative(t, 0), nullptr);
  EXPECT_EQ(TreeAddSibling(t, &move), nullptr);  // no children to join
  EXPECT_EQ(TreeAlternativesAfterCursor(t), kTreeNothing);
  EXPECT_EQ(TreeDeleteCurrent(t), kTreeNothing);
  EXPECT_EQ(TreeDeleteFromPly(t, 0), kTreeNothing);
  EXPECT_EQ(TreeForEachWithLinks(
                t, [](void*, MoveRecord*, MoveRecord*, MoveRecord*) { return 1; }, nullptr),
            kTreeNothing);
  EXPECT_EQ(TreeCursorPly(t), 0);
  // Storage is taken on demand: none of the failed calls above may have allocated a node block.
  EXPECT_EQ(MoveTreeBlockCount(t), 0);
}

// Two moves are the same when both squares and all flag bits agree. The two promotions on e7e8
// differ only in the low bits, 1 against 4, and must stay separate moves; a check flag on one side
// is also enough to make them differ.
TEST(MoveTree, SameMoveComparesSquaresAndTheWholeFlagsWord) {
  struct Case {
    MoveRecord a, b;
    bool same;
  } cases[] = {
      {Mv("e2e4"), Mv("e2e4"), true},
      {Mv("e2e4"), Mv("e2e3"), false},
      {Mv("d2d4"), Mv("e2e4"), false},
      {Mv("e7e8", kMovePromotion | 1), Mv("e7e8", kMovePromotion | 4), false},
      {Mv("e2e4", kMoveCheck), Mv("e2e4"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameMove(&c.a, &c.b), c.same) << c.a.text << " " << c.b.text;
  }
  // Time and tag are no part of a move's identity, so replaying a move with another clock time
  // finds the existing node.
  MoveRecord differentTime = Mv("e2e4");
  differentTime.time = 999;
  differentTime.tag = 7;
  MoveRecord e4 = Mv("e2e4");
  EXPECT_TRUE(SameMove(&e4, &differentTime));
  EXPECT_FALSE(SameMove(&e4, nullptr));
  // Two nulls do not count as equal, so a caller cannot take a missing move for a match.
  EXPECT_FALSE(SameMove(nullptr, nullptr));
}

// TreeAddMove looks among the cursor's children. A new move goes in front of them, and a known one
// is brought to the front with its whole continuation instead of being added twice.
TEST(MoveTree, AddMoveMakesTheNewMoveTheMainLineAndPromotesAKnownOne) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5"});
  EXPECT_EQ(TreeCursorPly(t), 2);
  TreeGoToPly(t, 0);
  Play(t, {"d2d4"});
  EXPECT_EQ(TreeCursorPly(t), 1);
  EXPECT_EQ(Lines(t), "d2d4 (e2e4 e7e5)");
  EXPECT_EQ(TreeMainLineLength(t), 1);

  // Entering e4 again from the root turns d4, e4 into e4, d4. Since e5 still hangs below e4, the
  // main line grows from 1 move back to 2.
  TreeGoToPly(t, 0);
  MoveRecord e4 = Mv("e2e4");
  MoveRecord* entered = TreeAddMove(t, &e4);
  EXPECT_EQ(Name(entered), "e2e4");
  EXPECT_EQ(TreeCursorPly(t), 1);
  EXPECT_EQ(Lines(t), "e2e4 (d2d4) e7e5");
  EXPECT_EQ(TreeMainLineLength(t), 2);
}

// The moves before the chosen one go to the tail in their old order. Pulling only C to the front
// would give C A B D, which this case rules out.
TEST(MoveTree, PromotionRotatesTheChildList) {
  // Children A B C D with C chosen become C D A B, whichever way C is chosen.
  for (bool byReplace : {false, true}) {
    TreePtr tree = NewTree();
    MoveTree* t = tree.get();
    for (const char* uci : {"a2a3", "b2b3", "c2c3", "d2d4"}) {
      MoveRecord move = Mv(uci);
      TreeAddVariation(t, &move);
      // TreeAddVariation enters the move it adds, so without this step the next move would become
      // a child rather than an alternative.
      TreeGoBack(t, false);
    }
    EXPECT_EQ(Lines(t), "a2a3 (b2b3) (c2c3) (d2d4)");
    MoveRecord c3 = Mv("c2c3");
    if (byReplace) {
      // TreeReplaceMove works on the alternatives of the move under the cursor, so the cursor goes
      // to ply 1 first. TreeAddMove in the other branch works on the children and stays at the
      // root.
      TreeGoFirst(t);
      EXPECT_EQ(Name(TreeReplaceMove(t, &c3)), "c2c3");
    } else {
      EXPECT_EQ(Name(TreeAddMove(t, &c3)), "c2c3");
    }
    EXPECT_EQ(Lines(t), "c2c3 (d2d4) (a2a3) (b2b3)");
    EXPECT_EQ(TreeCursorPly(t), 1);
    EXPECT_EQ(Name(TreeCurrentMove(t)), "c2c3");
  }
}

// Unlike TreeAddMove, this never reorders existing children: a new move goes to the end and a
// known one is entered where it stands. Entering d4 again leaves e4, d4, c4 as they were.
TEST(MoveTree, AddVariationEntersAKnownMoveAndAppendsANewOne) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4"});
  TreeGoBack(t, false);
  MoveRecord d4 = Mv("d2d4"), c4 = Mv("c2c4");
  EXPECT_EQ(Name(TreeAddVariation(t, &d4)), "d2d4");
  EXPECT_EQ(TreeCursorPly(t), 1);
  TreeGoBack(t, false);
  EXPECT_EQ(Name(TreeAddVariation(t, &c4)), "c2c4");
  EXPECT_EQ(Lines(t), "e2e4 (d2d4) (c2c4)");
  TreeGoBack(t, false);
  EXPECT_EQ(Name(TreeAddVariation(t, &d4)), "d2d4");
  EXPECT_EQ(Lines(t), "e2e4 (d2d4) (c2c4)");  // order unchanged
  // With no children the variation becomes the main line.
  MoveRecord d5 = Mv("d7d5");
  EXPECT_EQ(Name(TreeAddVariation(t, &d5)), "d7d5");
  EXPECT_EQ(TreeCursorPly(t), 2);
  EXPECT_EQ(Lines(t), "e2e4 (d2d4 d7d5) (c2c4)");
}

// The new move takes the first place at the same ply and the old one keeps its continuation. With
// the cursor on e5, replacing by c5 leaves Nf3 below e5, so the main line is then just e4 c5 until
// e5 is promoted again.
TEST(MoveTree, ReplaceMoveKeepsThePlyAndTheOldMoveAsAlternative) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5", "g1f3"});
  TreeGoToPly(t, 2);
  MoveRecord c5 = Mv("c7c5");
  EXPECT_EQ(Name(TreeReplaceMove(t, &c5)), "c7c5");
  EXPECT_EQ(TreeCursorPly(t), 2);
  EXPECT_EQ(Lines(t), "e2e4 c7c5 (e7e5 g1f3)");
  // Replacing with the old move promotes it back.
  MoveRecord e5 = Mv("e7e5");
  EXPECT_EQ(Name(TreeReplaceMove(t, &e5)), "e7e5");
  EXPECT_EQ(TreeCursorPly(t), 2);
  EXPECT_EQ(Lines(t), "e2e4 e7e5 (c7c5) g1f3");
}

// The root has no move to replace, so the call acts on the first moves. It must then set the ply
// to 1 to match the node it enters; a ply left at 0 would disagree with the cursor on every later
// step back.
TEST(MoveTree, ReplaceMoveFromTheRootPutsTheCursorOnPlyOne) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5"});
  TreeGoToPly(t, 0);
  MoveRecord d4 = Mv("d2d4");
  EXPECT_EQ(Name(TreeReplaceMove(t, &d4)), "d2d4");
  EXPECT_EQ(TreeCursorPly(t), 1);
  EXPECT_EQ(Lines(t), "d2d4 (e2e4 e7e5)");
  // The ply matches the cursor: going back reaches the root at ply 0.
  EXPECT_EQ(TreeGoBack(t, false), nullptr);
  EXPECT_EQ(TreeCursorPly(t), 0);
  EXPECT_EQ(TreeGoBack(t, false), nullptr);
  EXPECT_EQ(TreeCursorPly(t), 0);
}

// A move that is already an alternative returns null rather than the existing node, which differs
// from TreeAddVariation. The cursor stays on e5 throughout, so several alternatives can be added
// in a row.
TEST(MoveTree, AddSiblingAppendsWithoutMovingTheCursor) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5"});
  MoveRecord c5 = Mv("c7c5"), e5 = Mv("e7e5"), e6 = Mv("e7e6");
  EXPECT_EQ(Name(TreeAddSibling(t, &c5)), "c7c5");
  EXPECT_EQ(TreeAddSibling(t, &e5), nullptr);  // already there
  EXPECT_EQ(TreeAddSibling(t, &c5), nullptr);
  EXPECT_EQ(Name(TreeAddSibling(t, &e6)), "e7e6");
  EXPECT_EQ(Name(TreeCurrentMove(t)), "e7e5");
  EXPECT_EQ(TreeCursorPly(t), 2);
  EXPECT_EQ(Lines(t), "e2e4 e7e5 (c7c5) (e7e6)");
  // From the root the siblings are first moves.
  TreeGoToPly(t, 0);
  MoveRecord d4 = Mv("d2d4");
  EXPECT_EQ(Name(TreeAddSibling(t, &d4)), "d2d4");
  EXPECT_EQ(TreeCursorPly(t), 0);
  EXPECT_EQ(TreeCurrentMove(t), nullptr);
  EXPECT_EQ(Lines(t), "e2e4 (d2d4) e7e5 (c7c5) (e7e6)");
}

// The first child goes to the end and the cursor enters the new first one, so e5 c5 e6 becomes c5
// e6 e5. Three calls in a row bring a list of three back to its starting order.
TEST(MoveTree, RotateAlternativesCyclesTheFirstChild) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5"});
  MoveRecord c5 = Mv("c7c5"), e6 = Mv("e7e6");
  TreeAddSibling(t, &c5);
  TreeAddSibling(t, &e6);
  EXPECT_EQ(Name(TreeRotateAlternatives(t)), "c7c5");
  EXPECT_EQ(Lines(t), "e2e4 c7c5 (e7e6) (e7e5)");
  EXPECT_EQ(TreeCursorPly(t), 2);
  EXPECT_EQ(Name(TreeRotateAlternatives(t)), "e7e6");
  EXPECT_EQ(Name(TreeRotateAlternatives(t)), "e7e5");
  EXPECT_EQ(Lines(t), "e2e4 e7e5 (c7c5) (e7e6)");
  // Only the first child with a sibling rotates.
  TreeSelectAlternative(t, 1);
  EXPECT_EQ(TreeRotateAlternatives(t), nullptr);
  TreeGoToPly(t, 1);
  EXPECT_EQ(TreeRotateAlternatives(t), nullptr);  // e4 has no sibling
  EXPECT_EQ(Lines(t), "e2e4 e7e5 (c7c5) (e7e6)");
}

// e4 e5 (c5 Nf3) (e6) Nf3 Nc6; d4 as an alternative to e4.
TreePtr SampleTree() {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5", "g1f3", "b8c6"});
  TreeGoToPly(t, 2);
  MoveRecord c5 = Mv("c7c5"), e6 = Mv("e7e6"), nf3 = Mv("g1f3"), d4 = Mv("d2d4");
  TreeAddSibling(t, &c5);
  TreeAddSibling(t, &e6);
  // Enters c5 so that the next move is added below it. The main line is not affected, because c5
  // itself stays second in its list.
  TreeSelectAlternative(t, 1);
  TreeAddMove(t, &nf3);
  // Back on e4, d4 is appended as its sibling, which keeps e4 as the main first move.
  TreeGoToPly(t, 1);
  TreeAddSibling(t, &d4);
  TreeGoToPly(t, 0);
  return tree;
}

// After a node come its later siblings with everything below them, and only then its own child.
// From e5 the walk sees c5 and e6, then the Nf3 of c5, then the Nf3 of e5. The first g1f3 in the
// expected text is therefore the one without ">".
TEST(MoveTree, TheWalkGoesNodeThenSiblingsThenChildrenFromTheCursor) {
  TreePtr tree = SampleTree();
  MoveTree* t = tree.get();
  EXPECT_EQ(Stream(t), "e2e4>| d2d4 e7e5>| c7c5>| e7e6 g1f3 g1f3> b8c6");
  struct Case {
    int ply, alternative;
    const char* stream;
  } cases[] = {
      {2, 0, "e7e5>| c7c5>| e7e6 g1f3 g1f3> b8c6"},
      {2, 1, "c7c5>| e7e6 g1f3"},  // the earlier alternative e5 is not reached
      {3, 0, "g1f3> b8c6"},
      {4, 0, "b8c6"},
  };
  for (const Case& c : cases) {
    // TreeGoToPly returns to the main line first, so each row starts from a known place even
    // though the previous one may have ended in a variation.
    TreeGoToPly(t, c.ply);
    TreeSelectAlternative(t, c.alternative);
    std::string seen;
    TreeForEachWithLinks(
        t,
        [](void* context, MoveRecord* move, MoveRecord* child, MoveRecord* sibling) {
          auto* text = static_cast<std::string*>(context);
          if (!text->empty()) *text += ' ';
          *text += Name(move) + (child != nullptr ? ">" : "") + (sibling != nullptr ? "|" : "");
          return 1;
        },
        &seen);
    EXPECT_EQ(seen, c.stream) << c.ply << " " << c.alternative;
  }
}

// The steps share one tree and run in order, each starting where the one before left the cursor.
// Inserting, removing or moving a row changes what the following rows should expect.
TEST(MoveTree, CursorMovesFollowTheirRules) {
  TreePtr tree = SampleTree();
  MoveTree* t = tree.get();
  EXPECT_EQ(Lines(t), "e2e4 (d2d4) e7e5 (c7c5 g1f3) (e7e6) g1f3 b8c6");
  EXPECT_EQ(TreeMainLineLength(t), 4);
  EXPECT_EQ(Name(TreeLastMove(t)), "b8c6");
  EXPECT_EQ(TreeCursorPly(t), 0);

  struct Step {
    const char* what;
    // Each operation is wrapped in a lambda without captures, which converts to a plain function
    // pointer, so calls with and without an extra argument fit in one table.
    MoveRecord* (*op)(MoveTree*);
    const char* result;  // "-" for null
    int ply;
    const char* current;
  } steps[] = {
      {"next from the root", [](MoveTree* t) { return TreeGoNext(t); }, "e2e4", 1, "e2e4"},
      {"next", [](MoveTree* t) { return TreeGoNext(t); }, "e7e5", 2, "e7e5"},
      {"alternative 1", [](MoveTree* t) { return TreeSelectAlternative(t, 1); }, "c7c5", 2, "c7c5"},
      {"main line move 2 in a variation", [](MoveTree* t) { return TreeMainLineMove(t, 2); },
       "c7c5", 2, "c7c5"},
      {"main line move 3 from a variation", [](MoveTree* t) { return TreeMainLineMove(t, 3); },
       "g1f3", 2, "c7c5"},
      {"next move in a variation", [](MoveTree* t) { return TreeNextMove(t); }, "g1f3", 2, "c7c5"},
      {"alternative 5 of 3 stops on the last",
       [](MoveTree* t) { return TreeSelectAlternative(t, 5); }, "-", 2, "e7e6"},
      {"no next after e6", [](MoveTree* t) { return TreeGoNext(t); }, "-", 2, "e7e6"},
      {"alternative move 0", [](MoveTree* t) { return TreeAlternativeMove(t, 0); }, "e7e5", 2,
       "e7e6"},
      {"alternative move 3", [](MoveTree* t) { return TreeAlternativeMove(t, 3); }, "-", 2, "e7e6"},
      {"back", [](MoveTree* t) { return TreeGoBack(t, false); }, "e2e4", 1, "e2e4"},
      {"last", [](MoveTree* t) { return TreeGoLast(t); }, "b8c6", 4, "b8c6"},
      {"to ply 5 fails", [](MoveTree* t) { return TreeGoToPly(t, 5); }, "-", 4, "b8c6"},
      {"to ply -1 fails", [](MoveTree* t) { return TreeGoToPly(t, -1); }, "-", 4, "b8c6"},
      {"main line move 0", [](MoveTree* t) { return TreeMainLineMove(t, 0); }, "-", 4, "b8c6"},
      {"main line move 5", [](MoveTree* t) { return TreeMainLineMove(t, 5); }, "-", 4, "b8c6"},
      {"to ply 3", [](MoveTree* t) { return TreeGoToPly(t, 3); }, "g1f3", 3, "g1f3"},
      {"first", [](MoveTree* t) { return TreeGoFirst(t); }, "e2e4", 1, "e2e4"},
      {"alternative 1 at ply 1", [](MoveTree* t) { return TreeSelectAlternative(t, 1); }, "d2d4", 1,
       "d2d4"},
      {"back to the root", [](MoveTree* t) { return TreeGoBack(t, false); }, "-", 0, "-"},
      {"back at the root", [](MoveTree* t) { return TreeGoBack(t, false); }, "-", 0, "-"},
      {"alternative at the root", [](MoveTree* t) { return TreeSelectAlternative(t, 0); }, "-", 0,
       "-"},
      {"to ply 0", [](MoveTree* t) { return TreeGoToPly(t, 0); }, "-", 0, "-"},
  };
  // The returned move and the current move are checked apart because lookups do not move the
  // cursor: main line move 3 returns g1f3 while c5 stays current. Nor does null always mean that
  // the cursor stayed, since alternative 5 of 3 returns null and still lands on e6.
  for (const Step& step : steps) {
    EXPECT_EQ(Name(step.op(t)), step.result) << step.what;
    EXPECT_EQ(TreeCursorPly(t), step.ply) << step.what;
    EXPECT_EQ(Name(TreeCurrentMove(t)), step.current) << step.what;
  }
}

// At the root the answer is kTreeNothing, while a move with no later sibling gives 0. Siblings
// before the cursor are not counted: e5, c5 and e6 give 2, 1 and 0.
TEST(MoveTree, AlternativesAfterCursorCountsLaterSiblings) {
  TreePtr tree = SampleTree();
  MoveTree* t = tree.get();
  EXPECT_EQ(TreeAlternativesAfterCursor(t), kTreeNothing);
  TreeGoToPly(t, 2);
  EXPECT_EQ(TreeAlternativesAfterCursor(t), 2);
  TreeSelectAlternative(t, 1);
  EXPECT_EQ(TreeAlternativesAfterCursor(t), 1);
  TreeSelectAlternative(t, 2);
  EXPECT_EQ(TreeAlternativesAfterCursor(t), 0);
  TreeGoToPly(t, 4);
  EXPECT_EQ(TreeAlternativesAfterCursor(t), 0);
}

// Deleting a move takes everything below it, here the Nf3 after c5, and puts the cursor on the
// parent. Alternatives beside the deleted move survive.
TEST(MoveTree, DeleteCurrentRemovesTheSubtreeAndStepsBack) {
  TreePtr tree = SampleTree();
  MoveTree* t = tree.get();
  TreeGoToPly(t, 2);
  TreeSelectAlternative(t, 1);  // c5, which has Nf3 after it
  EXPECT_EQ(TreeDeleteCurrent(t), kTreeDone);
  EXPECT_EQ(TreeCursorPly(t), 1);
  EXPECT_EQ(Name(TreeCurrentMove(t)), "e2e4");
  EXPECT_EQ(Lines(t), "e2e4 (d2d4) e7e5 (e7e6) g1f3 b8c6");
  // The first child goes: its next sibling takes its place.
  TreeGoFirst(t);
  EXPECT_EQ(TreeDeleteCurrent(t), kTreeDone);
  EXPECT_EQ(TreeCursorPly(t), 0);
  EXPECT_EQ(TreeCurrentMove(t), nullptr);
  EXPECT_EQ(Lines(t), "d2d4");
  EXPECT_EQ(TreeDeleteCurrent(t), kTreeNothing);
}

// The ply is the number of main-line moves to keep, and the move after them is deleted with its
// subtree. For ply 1 that is e5 with Nf3 and Nc6; c5 moves up with its own Nf3, giving a main line
// of 3. Ply 4 keeps all four moves, so there is nothing to delete.
TEST(MoveTree, DeleteFromPlyKeepsTheFirstMoves) {
  // After the cut the next alternative at that ply, if any, continues the main line.
  struct Case {
    int ply;
    int result;
    const char* lines;
    int cursorPly;
    int length;
  } cases[] = {
      {0, kTreeDone, "d2d4", 0, 1},
      {1, kTreeDone, "e2e4 (d2d4) c7c5 (e7e6) g1f3", 1, 3},
      {2, kTreeDone, "e2e4 (d2d4) e7e5 (c7c5 g1f3) (e7e6)", 2, 2},
      {3, kTreeDone, "e2e4 (d2d4) e7e5 (c7c5 g1f3) (e7e6) g1f3", 3, 3},
      {4, kTreeNothing, "e2e4 (d2d4) e7e5 (c7c5 g1f3) (e7e6) g1f3 b8c6", 2, 4},
      {-1, kTreeNothing, "e2e4 (d2d4) e7e5 (c7c5 g1f3) (e7e6) g1f3 b8c6", 2, 4},
  };
  for (const Case& c : cases) {
    TreePtr tree = SampleTree();
    MoveTree* t = tree.get();
    TreeGoToPly(t, 2);
    // The cursor starts on c5 to show that the cut follows the first children from the root and
    // not the variation under the cursor. Cutting at ply 2 removes the Nf3 after e5 and keeps the
    // one after c5.
    TreeSelectAlternative(t, 1);
    EXPECT_EQ(TreeDeleteFromPly(t, c.ply), c.result) << c.ply;
    EXPECT_EQ(TreeCursorPly(t), c.cursorPly) << c.ply;
    if (c.result == kTreeDone) {
      EXPECT_EQ(t->cursor, c.ply == 0 ? nullptr : t->cursor);
      // The expected move is looked up after the cut, when the cursor should already stand on the
      // last kept move.
      EXPECT_EQ(TreeCurrentMove(t), c.ply == 0 ? nullptr : TreeMainLineMove(t, c.ply));
    } else {
      EXPECT_EQ(Name(TreeCurrentMove(t)), "c7c5");  // untouched
    }
    EXPECT_EQ(TreeMainLineLength(t), c.length) << c.ply;
    EXPECT_EQ(Lines(t), c.lines) << c.ply;
  }
}

// With no alternative to the first move, cutting at 0 leaves an empty tree. Ply 3 equals the
// length of the line, so that call changes nothing.
TEST(MoveTree, DeleteFromPlyZeroEmptiesTheMainLine) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5", "g1f3"});
  EXPECT_EQ(TreeDeleteFromPly(t, 3), kTreeNothing);
  EXPECT_EQ(TreeDeleteFromPly(t, 0), kTreeDone);
  EXPECT_EQ(TreeCursorPly(t), 0);
  EXPECT_EQ(TreeCurrentMove(t), nullptr);
  EXPECT_EQ(TreeMainLineLength(t), 0);
  EXPECT_EQ(tree->comments.Count(), 0u);
}

// A node is unlinked through its parent's child list. The stray parent has no children, so e5 is
// not found there, and the delete must give up before changing the tree or the cursor.
TEST(MoveTree, DeletingANodeThatIsNotAmongItsParentsChildrenIsRefused) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5"});
  MoveTreeNode* e5 = t->cursor;
  MoveTreeNode stray;
  e5->parent = &stray;  // corrupt the links
  EXPECT_EQ(TreeDeleteCurrent(t), kTreeInconsistent);
  EXPECT_EQ(t->cursor, e5);
  EXPECT_EQ(TreeCursorPly(t), 2);
  // The link is restored because the stray node is declared after the tree and goes out of scope
  // first; e5 would otherwise point to a dead object while the tree is being destroyed.
  e5->parent = t->root.firstChild;
}

// Gives the moves as one contiguous array, the form TreeMergeMoves takes together with a count.
std::vector<MoveRecord> Line(std::initializer_list<const char*> moves) {
  std::vector<MoveRecord> line;
  for (const char* uci : moves)
    line.push_back(Mv(uci));
  return line;
}

// A merge starts at the root wherever the cursor is, promotes the moves it finds and adds those it
// does not. For a known move the siblings rotate, so e5 c5 e6 with e6 chosen becomes e6 e5 c5. For
// a new move the old siblings follow it starting from their last: e5 c5 e6 becomes d5 e6 e5 c5.
TEST(MoveTree, MergeMakesTheSequenceTheMainLineAndKeepsTheRest) {
  struct Case {
    const char* what;
    std::vector<MoveRecord> sequence;
    const char* lines;
    int ply;
  } cases[] = {
      {"the main line itself", Line({"e2e4", "e7e5", "g1f3", "b8c6"}),
       "e2e4 (d2d4) e7e5 (c7c5 g1f3) (e7e6) g1f3 b8c6", 4},
      {"a prefix", Line({"e2e4", "e7e5"}), "e2e4 (d2d4) e7e5 (c7c5 g1f3) (e7e6) g1f3 b8c6", 2},
      {"past the end", Line({"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}),
       "e2e4 (d2d4) e7e5 (c7c5 g1f3) (e7e6) g1f3 b8c6 f1b5", 5},
      {"into the second alternative", Line({"e2e4", "e7e6", "d2d4"}),
       "e2e4 (d2d4) e7e6 (e7e5 g1f3 b8c6) (c7c5 g1f3) d2d4", 3},
      {"into a variation's line", Line({"e2e4", "c7c5", "g1f3", "d7d6"}),
       "e2e4 (d2d4) c7c5 (e7e6) (e7e5 g1f3 b8c6) g1f3 d7d6", 4},
      {"a new move", Line({"e2e4", "d7d5"}), "e2e4 (d2d4) d7d5 (e7e6) (e7e5 g1f3 b8c6) (c7c5 g1f3)",
       2},
      {"the alternative first move", Line({"d2d4", "d7d5"}),
       "d2d4 (e2e4 e7e5 (c7c5 g1f3) (e7e6) g1f3 b8c6) d7d5", 2},
  };
  for (Case& c : cases) {
    TreePtr tree = SampleTree();
    MoveTree* t = tree.get();
    // Starting from ply 3 shows that the sequence is not added after the cursor.
    TreeGoToPly(t, 3);
    EXPECT_EQ(TreeMergeMoves(t, c.sequence.data(), static_cast<int>(c.sequence.size())), kTreeDone)
        << c.what;
    EXPECT_EQ(TreeCursorPly(t), c.ply) << c.what;
    EXPECT_TRUE(SameMove(TreeCurrentMove(t), &c.sequence.back())) << c.what;
    // Main-line moves are numbered from 1 and the sequence from 0, hence the i + 1.
    for (int i = 0; i < static_cast<int>(c.sequence.size()); ++i) {
      EXPECT_TRUE(SameMove(TreeMainLineMove(t, i + 1), &c.sequence[i])) << c.what << " " << i;
    }
    EXPECT_EQ(Lines(t), c.lines) << c.what;
  }
}

// The first four moves are shared. At the fifth, f1c4 goes in front of f1b5, which keeps a7a6 and
// b5a4 below it, and f8c5 then follows f1c4, so the main line has 6 moves instead of 7.
TEST(MoveTree, MergeThatLeavesTheMainLineAtPlyFiveKeepsTheOldMovesAsAlternatives) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4"});
  std::vector<MoveRecord> italian = Line({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5"});
  EXPECT_EQ(TreeMergeMoves(t, italian.data(), 6), kTreeDone);
  EXPECT_EQ(Lines(t), "e2e4 e7e5 g1f3 b8c6 f1c4 (f1b5 a7a6 b5a4) f8c5");
  EXPECT_EQ(TreeMainLineLength(t), 6);
  EXPECT_EQ(TreeCursorPly(t), 6);
  // Merging into an empty tree builds the line.
  TreePtr empty = NewTree();
  EXPECT_EQ(TreeMergeMoves(empty.get(), italian.data(), 6), kTreeDone);
  EXPECT_EQ(Lines(empty.get()), "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5");
  // A count of zero succeeds and puts the cursor at the root, whereas a null array, as tested
  // above, gives kTreeNothing.
  EXPECT_EQ(TreeMergeMoves(empty.get(), italian.data(), 0), kTreeDone);
  EXPECT_EQ(TreeCursorPly(empty.get()), 0);
}

TEST(MoveTree, ForEachSkipsTheLinksOfANodeWhoseCallbackSaysSo) {
  TreePtr tree = SampleTree();
  MoveTree* t = tree.get();
  TreeGoToPly(t, 2);
  struct Walk {
    std::vector<std::string> seen;
  } walk;
  auto visit = [](void* context, MoveRecord* move, MoveRecord*, MoveRecord*) {
    auto* w = static_cast<Walk*>(context);
    w->seen.push_back(move->text);
    // Returning 0 holds back only the links of this node. The child of e5 was already due before
    // c5 was visited, so it still comes, and the walk as a whole reports kTreeDone.
    return std::strcmp(move->text, "c7c5") == 0 ? 0 : 1;
  };
  // From e5: e5, its sibling c5 (whose sibling e6 and line are skipped), then e5's line.
  EXPECT_EQ(TreeForEachWithLinks(t, visit, &walk), kTreeDone);
  EXPECT_EQ(walk.seen, (std::vector<std::string>{"e7e5", "c7c5", "g1f3", "b8c6"}));
}

// The lock must be re-entrant for its owner, since the walk takes it again while this thread
// already holds it.
TEST(MoveTree, ForEachHoldsTheLockAndMayBeCalledUnderIt) {
  TreePtr tree = SampleTree();
  MoveTree* t = tree.get();
  TreeGoFirst(t);
  struct Probe {
    MoveTree* tree;
    int visits = 0;
    bool otherThreadGotLock = false;
  } probe{t};
  LockMoveTree(t);  // a walker holding the lock may still walk
  EXPECT_EQ(TreeForEachWithLinks(
                t,
                [](void* context, MoveRecord*, MoveRecord*, MoveRecord*) {
                  auto* p = static_cast<Probe*>(context);
                  if (p->visits++ == 0) {
                    // The probe needs a second thread, because the owner of a re-entrant lock
                    // would succeed in taking it again. It uses try_lock, which does not wait, so
                    // joining the thread inside the callback cannot deadlock.
                    std::thread([p] {
                      if (p->tree->lock.try_lock()) {
                        p->otherThreadGotLock = true;
                        p->tree->lock.unlock();
                      }
                    }).join();
                  }
                  return 1;
                },
                &probe),
            kTreeDone);
  UnlockMoveTree(t);
  EXPECT_EQ(probe.visits, 8);
  EXPECT_FALSE(probe.otherThreadGotLock);
  bool freeAfter = false;
  // Tested from another thread for the same reason. It succeeds only if the walk released as many
  // locks as it took; one left over would keep the tree locked after UnlockMoveTree.
  std::thread([&] {
    freeAfter = t->lock.try_lock();
    if (freeAfter) t->lock.unlock();
  }).join();
  EXPECT_TRUE(freeAfter);
}

// The copy has its own nodes and its own comment store, and its cursor goes to the source's ply
// counted along the main line.
TEST(MoveTree, CopyIsDeepAndPutsTheCursorOnTheMainLine) {
  TreePtr source = SampleTree();
  MoveTree* s = source.get();
  // The cursor call is evaluated for its result, the record to annotate, and leaves the cursor on
  // that move. The next line relies on this to select c5 beside e5.
  TreeSetMoveComment(s, TreeGoToPly(s, 2), "central", kCommentPlayer, false);
  TreeSetMoveComment(s, TreeSelectAlternative(s, 1), "sharp", kCommentAnnotation, false);
  TreeGoToPly(s, 3);
  TreePtr copy(CopyMoveTree(s));
  ASSERT_NE(copy, nullptr);
  MoveTree* c = copy.get();
  EXPECT_EQ(Stream(c), Stream(s));
  EXPECT_EQ(TreeCursorPly(c), 3);
  EXPECT_EQ(Name(TreeCurrentMove(c)), "g1f3");
  EXPECT_EQ(c->comments.Count(), 2u);
  // Editing the copy leaves the source alone, and each keeps its own texts.
  TreeGoToPly(c, 2);
  EXPECT_STREQ(TreeMoveComment(c, TreeCurrentMove(c), kCommentPlayer), "central");
  EXPECT_NE(TreeCurrentMove(c), TreeMainLineMove(s, 2));
  TreeSetMoveComment(c, TreeCurrentMove(c), "solid", kCommentPlayer, false);
  // Deleting e4 from the copy leaves d4 alone there, while the source must still have both of its
  // texts.
  TreeDeleteFromPly(c, 0);
  EXPECT_STREQ(TreeMoveComment(s, TreeMainLineMove(s, 2), kCommentPlayer), "central");
  TreeGoToPly(s, 2);
  EXPECT_STREQ(TreeMoveComment(s, TreeSelectAlternative(s, 1), kCommentAnnotation), "sharp");
  // The copy is read after its source is gone, so a node or text still shared between them would
  // show up here.
  source.reset();
  EXPECT_EQ(Lines(c), "d2d4");

  // A cursor inside a variation deeper than the main line: the copy stays at the root.
  TreePtr deep = NewTree();
  Play(deep.get(), {"e2e4"});
  TreeGoBack(deep.get(), false);
  MoveRecord d4 = Mv("d2d4");
  TreeAddVariation(deep.get(), &d4);
  Play(deep.get(), {"d7d5"});
  TreePtr deepCopy(CopyMoveTree(deep.get()));
  // The source cursor is at ply 2, but the main line e2e4 has one ply, so the copy has no
  // main-line move to put its cursor on.
  EXPECT_EQ(TreeCursorPly(deepCopy.get()), 0);
  EXPECT_EQ(Lines(deepCopy.get()), "e2e4 (d2d4 d7d5)");
}

// The last argument chooses between appending and replacing. Appending to nothing stores the text
// alone, and appending to "A" joins the two with "\r\n". A null text changes nothing when
// appending and removes the comment when replacing.
TEST(MoveTree, CommentsBelongToTheirNodes) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5"});
  MoveRecord* e5 = TreeCurrentMove(t);
  EXPECT_EQ(TreeSetMoveComment(t, e5, "A", kCommentPlayer, true), e5);
  EXPECT_STREQ(TreeMoveComment(t, e5, kCommentPlayer), "A");
  TreeSetMoveComment(t, e5, "B", kCommentPlayer, true);
  EXPECT_STREQ(TreeMoveComment(t, e5, kCommentPlayer), "A\r\nB");
  TreeSetMoveComment(t, e5, "C", kCommentPlayer, false);
  EXPECT_STREQ(TreeMoveComment(t, e5, kCommentPlayer), "C");
  TreeSetMoveComment(t, e5, nullptr, kCommentPlayer, true);
  EXPECT_STREQ(TreeMoveComment(t, e5, kCommentPlayer), "C");
  TreeSetMoveComment(t, e5, nullptr, kCommentPlayer, false);
  EXPECT_EQ(TreeMoveComment(t, e5, kCommentPlayer), nullptr);
  // A set outside 0 to kCommentSetCount - 1, or a null move, is refused with null and stores
  // nothing.
  EXPECT_EQ(TreeSetMoveComment(t, e5, "x", kCommentSetCount, false), nullptr);
  EXPECT_EQ(TreeSetMoveComment(t, e5, "x", -1, false), nullptr);
  EXPECT_EQ(TreeSetMoveComment(t, nullptr, "x", 0, false), nullptr);
  // The count also shows that replaced texts are freed and do not pile up in the store.
  EXPECT_EQ(t->comments.Count(), 0u);

  // One text in every set of e5 and one on e4 make 6, so deleting e5 must free all of its own and
  // leave 1.
  for (int set = 0; set < kCommentSetCount; ++set) {
    TreeSetMoveComment(t, e5, ("set " + std::to_string(set)).c_str(), set, false);
  }
  TreeSetMoveComment(t, TreeMainLineMove(t, 1), "first", kCommentHidden, false);
  EXPECT_EQ(t->comments.Count(), 6u);
  EXPECT_EQ(TreeDeleteCurrent(t), kTreeDone);
  EXPECT_EQ(t->comments.Count(), 1u);
  // The deleted node's record is cleared but stays readable.
  EXPECT_EQ(e5->comment[kCommentOpening], 0u);

  // Incoming comments: copied from the named store, ignored without one.
  CommentStore outside;
  MoveRecord d5 = Mv("d7d5");
  d5.comment[kCommentAnalysis] = outside.Add("from a file");
  d5.comment[kCommentPlayer] = 12345;  // not in the store: dropped
  MoveRecord* added = TreeAddMove(t, &d5, &outside);
  EXPECT_STREQ(TreeMoveComment(t, added, kCommentAnalysis), "from a file");
  EXPECT_EQ(added->comment[kCommentPlayer], 0u);
  TreeGoBack(t, false);
  MoveRecord c5 = d5;  // shares the outside ids, which no store is named for
  // Row 3, column 2 is c5. Changing the target square makes this a different move, so a new node
  // is added and d7d5 is not simply entered again.
  c5.to = static_cast<std::uint8_t>(SquareOf(3, 2));
  MoveRecord* bare = TreeAddMove(t, &c5);
  for (std::uint32_t id : bare->comment)
    EXPECT_EQ(id, 0u);
  // A record of the tree itself re-added with its own store gets its own texts.
  TreeGoBack(t, false);
  MoveRecord again = *added;
  again.to = static_cast<std::uint8_t>(SquareOf(4, 2));
  // Source and destination are the same store here. The twin must still get an id of its own, or
  // deleting one of the two moves would free the other's text.
  MoveRecord* twin = TreeAddVariation(t, &again, MoveTreeComments(t));
  EXPECT_NE(twin->comment[kCommentAnalysis], added->comment[kCommentAnalysis]);
  // The three texts are "first" on e4 and "from a file" on each of the two moves below it. The
  // outside store keeps its one text to the end because adding a move copies from it and never
  // takes.
  EXPECT_EQ(t->comments.Count(), 3u);
  EXPECT_EQ(TreeDeleteFromPly(t, 0), kTreeDone);
  EXPECT_EQ(t->comments.Count(), 0u);
  EXPECT_EQ(outside.Count(), 1u);
}

// The copy's ids belong to the second store. Of the entries set in the source, just "good" and
// "King's Pawn" arrive, so that store counts 2, and the other ids become 0.
TEST(MoveTree, DuplicateMoveRecordCopiesTextsAndDropsEmptyOnes) {
  CommentStore a, b;
  MoveRecord move = Mv("e2e4");
  move.time = 1500;
  move.comment[0] = a.Add("good");
  move.comment[1] = a.Add("");  // empty: no id at all
  move.comment[2] = 77;         // unknown
  move.comment[4] = a.Add("King's Pawn");
  std::optional<MoveRecord> copy = DuplicateMoveRecord(&move, a, b);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->time, 1500u);
  EXPECT_TRUE(SameMove(&*copy, &move));
  EXPECT_STREQ(b.Text(copy->comment[0]), "good");
  EXPECT_EQ(copy->comment[1], 0u);
  EXPECT_EQ(copy->comment[2], 0u);
  EXPECT_STREQ(b.Text(copy->comment[4]), "King's Pawn");
  EXPECT_EQ(b.Count(), 2u);
  FreeMoveRecord(&*copy, b);
  EXPECT_EQ(b.Count(), 0u);
  FreeMoveRecord(&*copy, b);  // ids cleared: nothing to free twice
  // A null record gives a zeroed record and not an empty optional.
  std::optional<MoveRecord> zero = DuplicateMoveRecord(nullptr, a, b);
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(zero->from, 0);
  EXPECT_EQ(zero->tag, 0);
}

// The annotation handler receives no context pointer, so it reaches the running test through these
// globals. The tree pointer does not own the tree and is good only while that test runs.
MoveTree* g_annotatedTree = nullptr;
std::vector<std::string> g_annotations;

// Stepping back with carry appends the player comment to the previous move's own. The text is
// copied: after the first step Nf3 still has "develops" while e5 reads "old" and then "develops".
// The annotation set is not carried.
TEST(MoveTree, GoBackWithCarryMovesTheFirstCommentBack) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  Play(t, {"e2e4", "e7e5", "g1f3"});
  TreeSetMoveComment(t, TreeMainLineMove(t, 2), "old", kCommentPlayer, false);
  TreeSetMoveComment(t, TreeMainLineMove(t, 3), "develops", kCommentPlayer, false);
  TreeSetMoveComment(t, TreeMainLineMove(t, 3), "other set", kCommentAnnotation, false);
  TreeSetMoveComment(t, TreeMainLineMove(t, 1), "opens", kCommentPlayer, false);

  EXPECT_EQ(Name(TreeGoBack(t, true)), "e7e5");
  EXPECT_STREQ(TreeMoveComment(t, TreeMainLineMove(t, 2), kCommentPlayer), "old\r\ndevelops");
  EXPECT_STREQ(TreeMoveComment(t, TreeMainLineMove(t, 3), kCommentPlayer), "develops");
  EXPECT_STREQ(TreeMoveComment(t, TreeMainLineMove(t, 1), kCommentPlayer), "opens");
  EXPECT_EQ(Name(TreeGoBack(t, true)), "e2e4");
  EXPECT_STREQ(TreeMoveComment(t, TreeMainLineMove(t, 1), kCommentPlayer),
               "opens\r\nold\r\ndevelops");

  // From a first-ply move without a handler nothing takes the text: it stays.
  SetMoveAnnotationHandler(nullptr);
  // The step itself still happens and the ply becomes 0. Only the text stays where it was, since
  // freeing it with no taker would lose it.
  EXPECT_EQ(TreeGoBack(t, true), nullptr);
  EXPECT_EQ(TreeCursorPly(t), 0);
  EXPECT_STREQ(TreeMoveComment(t, TreeMainLineMove(t, 1), kCommentPlayer),
               "opens\r\nold\r\ndevelops");

  // With a handler the text goes to the start comment (index 0, mode 1) and
  // the move's own comment is freed.
  g_annotatedTree = t;
  g_annotations.clear();
  SetMoveAnnotationHandler([](const char* text, int index, int mode) {
    g_annotations.push_back(std::string(text) + "/" + std::to_string(index) + "/" +
                            std::to_string(mode));
    // The handler sees the cursor already at the root.
    EXPECT_EQ(TreeCursorPly(g_annotatedTree), 0);
  });
  // The cursor is at the root after the previous step, so it has to enter the first move again
  // before it can step back with the handler in place.
  TreeGoFirst(t);
  EXPECT_EQ(TreeGoBack(t, true), nullptr);
  // The handler is set without naming a tree, so it is cleared here to keep later steps and other
  // tests from calling into this one.
  SetMoveAnnotationHandler(nullptr);
  EXPECT_EQ(g_annotations, (std::vector<std::string>{"opens\r\nold\r\ndevelops/0/1"}));
  EXPECT_EQ(TreeMoveComment(t, TreeMainLineMove(t, 1), kCommentPlayer), nullptr);
  // Without carry nothing moves.
  TreeGoToPly(t, 3);
  TreeGoBack(t, false);
  EXPECT_STREQ(TreeMoveComment(t, TreeMainLineMove(t, 2), kCommentPlayer), "old\r\ndevelops");
  // The three left are the two texts on Nf3 and the combined one on e5; the text of e4 was freed
  // when the handler took it.
  EXPECT_EQ(t->comments.Count(), 3u);
}

// The root is part of the tree itself, so a full block holds exactly kMoveTreeBlockNodes moves and
// the next one opens a second block.
TEST(MoveTree, MoreThan4096NodesSpanTwoBlocks) {
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  MoveRecord a = Mv("g1f3"), b = Mv("g8f6"), c = Mv("f3g1"), d = Mv("f6g8");
  const MoveRecord* cycle[] = {&a, &b, &c, &d};
  for (int i = 0; i < kMoveTreeBlockNodes; ++i) {
    ASSERT_NE(TreeAddMove(t, cycle[i % 4]), nullptr);
    TreeSetMoveComment(t, TreeCurrentMove(t), "x", kCommentPlayer, false);
  }
  EXPECT_EQ(MoveTreeBlockCount(t), 1);
  TreeAddMove(t, &a);
  EXPECT_EQ(MoveTreeBlockCount(t), 2);
  EXPECT_EQ(TreeMainLineLength(t), kMoveTreeBlockNodes + 1);
  // Deleted nodes are not reused: new ones still come from the newest block.
  TreeDeleteFromPly(t, 0);
  EXPECT_EQ(t->comments.Count(), 0u);
  TreeAddMove(t, &a);
  // The newest block has given out two nodes: the move that overflowed the first block and the one
  // added after the deletion. The emptied nodes of the older block are not handed out again.
  EXPECT_EQ(t->blocks->used, 2);
  EXPECT_EQ(MoveTreeBlockCount(t), 2);
}

// A destroyed tree's block is handed to the next tree, so whatever the old tree wrote in it has to
// be cleared. The old tree uses four nodes and the new one two, which leaves used nodes both below
// and beyond the new tree's end to check.
TEST(MoveTree, ANewTreeTakesOverADestroyedTreesBlockClean) {
  MoveRecord e4 = Mv("e2e4"), d4 = Mv("d2d4"), e5 = Mv("e7e5"), c5 = Mv("c7c5");
  TreePtr old = NewTree();
  MoveTree* t = old.get();
  ASSERT_NE(TreeAddMove(t, &e4), nullptr);
  ASSERT_NE(TreeAddMove(t, &e5), nullptr);
  TreeSetMoveComment(t, TreeCurrentMove(t), "open", kCommentPlayer, false);
  TreeGoBack(t, false);
  ASSERT_NE(TreeAddVariation(t, &c5), nullptr);
  TreeGoToPly(t, 0);
  ASSERT_NE(TreeAddVariation(t, &d4), nullptr);
  ASSERT_EQ(Stream(t), "e2e4>| d2d4 e7e5| c7c5");
  // Kept just to compare addresses; it is not read through once the old tree is gone.
  const MoveTreeBlock* used = t->blocks;
  old.reset();

  // The same block, its links, records and comments gone with the old tree.
  TreePtr fresh = NewTree();
  t = fresh.get();
  ASSERT_NE(TreeAddMove(t, &d4), nullptr);
  EXPECT_EQ(t->blocks, used);
  EXPECT_EQ(t->blocks->used, 1);
  ASSERT_NE(TreeAddMove(t, &c5), nullptr);
  EXPECT_EQ(Stream(t), "d2d4> c7c5");
  EXPECT_EQ(TreeMoveComment(t, TreeCurrentMove(t), kCommentPlayer), nullptr);
  // The third node is not in use by the new tree, yet it must already be blank, because the next
  // move added relies on starting without old links or comment ids.
  EXPECT_EQ(t->blocks->nodes[2].move, nullptr);
  EXPECT_EQ(t->blocks->nodes[2].firstChild, nullptr);
  EXPECT_EQ(t->blocks->nodes[2].record.comment[kCommentPlayer], 0u);
}

struct CountingWalk {
  long nodes = 0;
  long withChild = 0;
  long withSibling = 0;
};

// Each comparison adds 1 or 0. Returning 1 follows all links, so every node reachable from the
// cursor is counted once.
int CountNode(void* context, MoveRecord*, MoveRecord* child, MoveRecord* sibling) {
  auto* walk = static_cast<CountingWalk*>(context);
  ++walk->nodes;
  walk->withChild += child != nullptr;
  walk->withSibling += sibling != nullptr;
  return 1;
}

// A recursive walk, copy or delete would need a stack frame for each of the 100,000 plies, so
// finishing at all is part of the test.
TEST(MoveTree, AVeryLongMainLineIsWalkedCopiedAndDeletedWithoutRecursion) {
  constexpr int kLength = 100000;
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  MoveRecord a = Mv("g1f3"), b = Mv("g8f6"), c = Mv("f3g1"), d = Mv("f6g8");
  const MoveRecord* cycle[] = {&a, &b, &c, &d};
  for (int i = 0; i < kLength; ++i)
    ASSERT_NE(TreeAddMove(t, cycle[i % 4]), nullptr);
  TreeSetMoveComment(t, TreeCurrentMove(t), "last", kCommentPlayer, false);
  EXPECT_EQ(TreeMainLineLength(t), kLength);
  // Rounds up to whole blocks: with 4096 nodes to a block, (100000 + 4095) / 4096 gives 25.
  EXPECT_EQ(MoveTreeBlockCount(t), (kLength + kMoveTreeBlockNodes - 1) / kMoveTreeBlockNodes);

  TreePtr copy(CopyMoveTree(t));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(TreeCursorPly(copy.get()), kLength);
  EXPECT_STREQ(TreeMoveComment(copy.get(), TreeCurrentMove(copy.get()), kCommentPlayer), "last");

  CountingWalk walk;
  TreeGoFirst(copy.get());
  EXPECT_EQ(TreeForEachWithLinks(copy.get(), CountNode, &walk), kTreeDone);
  EXPECT_EQ(walk.nodes, kLength);
  // Every move but the last has a child.
  EXPECT_EQ(walk.withChild, kLength - 1);
  EXPECT_EQ(walk.withSibling, 0);

  TreeGoFirst(t);
  EXPECT_EQ(TreeDeleteCurrent(t), kTreeDone);
  EXPECT_EQ(TreeMainLineLength(t), 0);
  EXPECT_EQ(t->comments.Count(), 0u);
  copy.reset();  // destroyed with its 100,000 nodes in place
}

TEST(MoveTree, DeeplyNestedVariationsAreWalkedCopiedAndDeletedWithoutRecursion) {
  // Every level is a variation inside the previous one: a1 (b1 a2 (b2 a3 (...)))
  // and a long list of alternatives at the root.
  constexpr int kDepth = 50000;
  TreePtr tree = NewTree();
  MoveTree* t = tree.get();
  MoveRecord main = Mv("g1f3"), side = Mv("b1c3"), back = Mv("f3g1");
  // Each pass adds two nodes, a main move and b1c3 beside it, and then enters b1c3, so the next
  // pass nests one level deeper. The ply grows by one a pass and reaches kDepth.
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_NE(TreeAddMove(t, i % 2 == 0 ? &main : &back), nullptr);
    ASSERT_NE(TreeAddSibling(t, &side), nullptr);
    ASSERT_NE(TreeSelectAlternative(t, 1), nullptr);
  }
  EXPECT_EQ(TreeCursorPly(t), kDepth);
  TreeGoToPly(t, 0);
  constexpr int kWidth = 10000;
  for (int i = 0; i < kWidth; ++i) {
    MoveRecord first = Mv("a2a3");
    // The flags are part of a move's identity, so every value makes a new move. With equal flags
    // TreeAddSibling would return null from the second pass on.
    first.flags = static_cast<std::uint16_t>(i + 1);  // all different moves
    ASSERT_NE(TreeAddSibling(t, &first), nullptr);
  }

  TreeGoFirst(t);
  CountingWalk walk;
  EXPECT_EQ(TreeForEachWithLinks(t, CountNode, &walk), kTreeDone);
  EXPECT_EQ(walk.nodes, 2L * kDepth + kWidth);

  TreePtr copy(CopyMoveTree(t));
  ASSERT_NE(copy, nullptr);
  CountingWalk copied;
  TreeGoFirst(copy.get());
  TreeForEachWithLinks(copy.get(), CountNode, &copied);
  // The counts of nodes, children and siblings stand in for a full comparison, as writing out a
  // tree this deep with Lines would recurse.
  EXPECT_EQ(copied.nodes, walk.nodes);
  EXPECT_EQ(copied.withChild, walk.withChild);
  EXPECT_EQ(copied.withSibling, walk.withSibling);

  // Delete the nested variation with all its levels.
  TreeGoFirst(t);
  // The wide alternatives were appended after b1c3, so it still has index 1.
  EXPECT_EQ(Name(TreeSelectAlternative(t, 1)), "b1c3");
  EXPECT_EQ(TreeDeleteCurrent(t), kTreeDone);
  TreeGoFirst(t);
  walk = {};
  TreeForEachWithLinks(t, CountNode, &walk);
  // The subtree of b1c3 has 1 + 2 * 49999 = 99999 nodes; taken from the 110000 counted before,
  // that leaves 10001.
  EXPECT_EQ(walk.nodes, kWidth + 1);  // g1f3 and the alternatives at the root
}

}  // namespace
}  // namespace qv
