// The moves of one game with all their variations, and the cursor that marks
// the move last played on the game's board.
//
// The first child of a node is the main-line continuation; its next siblings
// are the alternatives at that ply (the variations). The root stands for the
// start position and has no move. The cursor standing at the root is kept as
// a null cursor; every operation treats it as ply 0 with no current move.
//
// Nodes come from blocks of kMoveTreeBlockNodes and are never freed or reused
// one by one; a deleted node only loses its move (its record is cleared and
// its comment texts freed). A MoveRecord pointer handed out by the tree stays
// readable until the tree is destroyed.
//
// Comments: the MoveRecords in a tree hold comment ids (0 = none) into the
// tree's own CommentStore (MoveTreeComments). Every id belongs to exactly one
// node. Read and write texts with TreeMoveComment and TreeSetMoveComment (or
// the helpers of chess/move_record.h on MoveTreeComments). A node's texts are
// freed when the node is deleted, all texts when the tree is destroyed.
// CopyMoveTree gives the copy its own texts. Records handed to the adding
// operations carry comment ids of the store passed as `comments` (which may be
// the tree's own one); their texts are copied into the tree. With a null
// store the incoming ids are ignored and the new node starts without comments.
//
// Locking: the tree's lock is a recursive mutex. TreeForEachWithLinks holds it
// for its whole walk and CopyMoveTree holds the source's lock while it copies.
// LockMoveTree/UnlockMoveTree let other walkers (move-list copies on worker
// threads) hold it too, and such a holder may call TreeForEachWithLinks or
// CopyMoveTree. The cursor, reading and editing operations and the comment
// accessors do not take it: they run on the main thread, and a worker touches
// the tree only while it holds the lock.
//
// Results: a MoveRecord pointer (null when nothing applies) or an integer code:
// kTreeNull (-3) null tree, kTreeNothing (-1) nothing to do, kTreeInconsistent
// (-4) a node is not among its parent's children, kTreeDone (0).
#pragma once

#include <cstdint>
#include <mutex>

#include "chess/board.h"
#include "chess/move_record.h"

namespace qv {

constexpr int kTreeDone = 0;
constexpr int kTreeNothing = -1;
constexpr int kTreeNull = -3;
constexpr int kTreeInconsistent = -4;

constexpr int kMoveTreeBlockNodes = 4096;

struct MoveTreeNode {
  MoveTreeNode* parent = nullptr;
  MoveTreeNode* nextSibling = nullptr;
  MoveTreeNode* firstChild = nullptr;
  MoveRecord* move = nullptr;  // &record while the node is in the tree; null for the root
  MoveRecord record;
};

struct MoveTreeBlock {
  MoveTreeNode nodes[kMoveTreeBlockNodes];
  int used = 0;
  MoveTreeBlock* next = nullptr;  // the next older block
};

struct MoveTree {
  MoveTreeNode root;
  MoveTreeNode* cursor = nullptr;  // null: at the root
  int ply = 0;
  MoveTreeBlock* blocks = nullptr;  // newest first
  std::recursive_mutex lock;
  CommentStore comments;
};

// Creation and copying.
MoveTree* CreateMoveTree();
// Deep copy (same sibling and child order, comment texts copied into the
// copy's store); the copy's cursor goes to the source cursor's ply on the main
// line. Null for a null source or when memory runs out.
MoveTree* CopyMoveTree(MoveTree* source);
void DestroyMoveTree(MoveTree* tree);
void LockMoveTree(MoveTree* tree);
void UnlockMoveTree(MoveTree* tree);

// Cursor and reading.
int TreeCursorPly(const MoveTree* tree);
MoveRecord* TreeCurrentMove(MoveTree* tree);
MoveRecord* TreeGoFirst(MoveTree* tree);
MoveRecord* TreeGoLast(MoveTree* tree);
MoveRecord* TreeLastMove(MoveTree* tree);
MoveRecord* TreeGoToPly(MoveTree* tree, int ply);
MoveRecord* TreeMainLineMove(MoveTree* tree, int ply);
int TreeMainLineLength(const MoveTree* tree);
MoveRecord* TreeGoNext(MoveTree* tree);
MoveRecord* TreeNextMove(MoveTree* tree);
// Steps the cursor back to the parent; returns the new cursor's move (null at
// the root). With carry, the stepped-over move's comment of set 0 is appended
// to the new cursor move's comment 0 after CR LF (the move keeps its own copy);
// from a first-ply move it goes to the game's start comment through the
// registered MoveAnnotationHandler (index 0, mode 1) and the move's own comment
// is then freed. Without a handler the move keeps its comment.
MoveRecord* TreeGoBack(MoveTree* tree, bool carry);
int TreeAlternativesAfterCursor(const MoveTree* tree);
MoveRecord* TreeSelectAlternative(MoveTree* tree, int n);
MoveRecord* TreeAlternativeMove(MoveTree* tree, int n);

// Editing.
MoveRecord* TreeAddMove(MoveTree* tree, const MoveRecord* move,
                        const CommentStore* comments = nullptr);
MoveRecord* TreeAddVariation(MoveTree* tree, const MoveRecord* move,
                             const CommentStore* comments = nullptr);
MoveRecord* TreeReplaceMove(MoveTree* tree, const MoveRecord* move,
                            const CommentStore* comments = nullptr);
MoveRecord* TreeAddSibling(MoveTree* tree, const MoveRecord* move,
                           const CommentStore* comments = nullptr);
MoveRecord* TreeRotateAlternatives(MoveTree* tree);
int TreeDeleteCurrent(MoveTree* tree);
int TreeDeleteFromPly(MoveTree* tree, int ply);
// Makes the sequence the main line from the start position, keeping every
// move that was there as a variation. The cursor ends on the last move of the
// sequence. kTreeNull for a null tree, kTreeNothing for a null array with a
// positive count or when memory runs out (the moves merged so far stay).
int TreeMergeMoves(MoveTree* tree, const MoveRecord* moves, int count,
                   const CommentStore* comments = nullptr);

// Visits the nodes from the cursor's node in stream order: the node, then its
// next-sibling subtree, then its first-child subtree. The callback gets the
// node's move and its first child's and next sibling's moves (or null); when
// it returns 0 that node's sibling and child subtrees are skipped. The
// callback may change the records but not the links. Holds the tree's lock;
// iterative, so any depth is safe. kTreeNull for a null tree or
// callback, kTreeNothing when the cursor is at the root, else kTreeDone.
using MoveTreeVisitor = int (*)(void* context, MoveRecord* move, MoveRecord* firstChild,
                                MoveRecord* nextSibling);
int TreeForEachWithLinks(MoveTree* tree, MoveTreeVisitor callback, void* context);

// Comments of the tree's moves (see the top of this file).
CommentStore* MoveTreeComments(MoveTree* tree);
const char* TreeMoveComment(const MoveTree* tree, const MoveRecord* move, int index);
MoveRecord* TreeSetMoveComment(MoveTree* tree, MoveRecord* move, const char* text, int index,
                               bool append);

// Number of node blocks the tree holds.
int MoveTreeBlockCount(const MoveTree* tree);

// The annotation service that receives the start-position comment carried back
// by TreeGoBack (text, comment index, mode). Registered by the layer that owns
// the games; null (the default) means nobody takes it.
using MoveAnnotationHandler = void (*)(const char* text, int index, int mode);
void SetMoveAnnotationHandler(MoveAnnotationHandler handler);

}  // namespace qv
