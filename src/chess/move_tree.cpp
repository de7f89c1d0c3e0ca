#include "chess/move_tree.h"

#include <atomic>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace qv {
namespace {

std::atomic<MoveAnnotationHandler> g_annotationHandler{nullptr};

// One block of a destroyed tree is kept for the next tree that needs one:
// games read one after another (an import, a PGN file's index) then do not
// clear a fresh block of kMoveTreeBlockNodes nodes each, only the nodes the
// last game used. Shared by all threads through one exchange.
std::atomic<MoveTreeBlock*> g_spareBlock{nullptr};

// A block is an aggregate of plain nodes, so the storage a new block comes in
// is one already (its lifetime starts with the allocation). Its nodes are
// made one by one as the tree takes them and those past `used` are never
// read: a new block is not cleared, and no page of it is touched before a
// node on it is taken (a game of a hundred moves touches a few pages, not
// 4096 nodes' worth).
static_assert(std::is_aggregate_v<MoveTreeBlock> &&
              std::is_trivially_destructible_v<MoveTreeBlock>);

MoveTreeBlock* NewBlock() {
  if (MoveTreeBlock* spare = g_spareBlock.exchange(nullptr)) return spare;
  auto* block = static_cast<MoveTreeBlock*>(::operator new(sizeof(MoveTreeBlock), std::nothrow));
  if (block == nullptr) return nullptr;
  block->used = 0;
  block->next = nullptr;
  return block;
}

void ReleaseBlock(MoveTreeBlock* block) {
  for (int i = 0; i < block->used; ++i)
    block->nodes[i] = MoveTreeNode{};
  block->used = 0;
  block->next = nullptr;
  MoveTreeBlock* none = nullptr;
  if (!g_spareBlock.compare_exchange_strong(none, block)) delete block;
}

MoveTreeNode* AllocateNode(MoveTree* tree) {
  if (tree->blocks == nullptr || tree->blocks->used >= kMoveTreeBlockNodes) {
    MoveTreeBlock* block = NewBlock();
    if (block == nullptr) return nullptr;
    block->next = tree->blocks;
    tree->blocks = block;
  }
  return new (&tree->blocks->nodes[tree->blocks->used++]) MoveTreeNode();
}

// A new unlinked node holding a copy of move whose comment ids name texts in
// comments (ignored when null). Null when memory runs out.
MoveTreeNode* MakeNode(MoveTree* tree, const MoveRecord* move, const CommentStore* comments) {
  MoveRecord record = *move;
  if (comments != nullptr) {
    std::optional<MoveRecord> copy = DuplicateMoveRecord(move, *comments, tree->comments);
    if (!copy) return nullptr;
    record = *copy;
  } else {
    for (std::uint32_t& id : record.comment)
      id = 0;
  }
  MoveTreeNode* node = AllocateNode(tree);
  if (node == nullptr) {
    FreeMoveRecord(&record, tree->comments);
    return nullptr;
  }
  node->record = record;
  node->move = &node->record;
  return node;
}

void FreeNode(MoveTree* tree, MoveTreeNode* node) {
  FreeMoveRecord(&node->record, tree->comments);
  node->record = MoveRecord{};
  node->move = nullptr;
  node->parent = node->nextSibling = node->firstChild = nullptr;
}

MoveTreeNode* Anchor(MoveTree* tree) {
  return tree->cursor != nullptr ? tree->cursor : &tree->root;
}

MoveTreeNode* ParentAnchor(MoveTree* tree) {
  return tree->cursor != nullptr ? tree->cursor->parent : &tree->root;
}

MoveTreeNode* FindChild(MoveTreeNode* anchor, const MoveRecord* move) {
  for (MoveTreeNode* child = anchor->firstChild; child != nullptr; child = child->nextSibling) {
    if (SameMove(child->move, move)) return child;
  }
  return nullptr;
}

MoveTreeNode* LastSibling(MoveTreeNode* node) {
  while (node->nextSibling != nullptr)
    node = node->nextSibling;
  return node;
}

// Rotates the anchor's children so that child comes first: A B C D with C
// chosen become C D A B.
void PromoteChild(MoveTreeNode* anchor, MoveTreeNode* child) {
  if (anchor->firstChild == child) return;
  MoveTreeNode* before = anchor->firstChild;
  while (before->nextSibling != child)
    before = before->nextSibling;
  LastSibling(child)->nextSibling = anchor->firstChild;
  before->nextSibling = nullptr;
  anchor->firstChild = child;
}

void AppendChild(MoveTreeNode* anchor, MoveTreeNode* node) {
  node->parent = anchor;
  node->nextSibling = nullptr;
  if (anchor->firstChild == nullptr) {
    anchor->firstChild = node;
  } else {
    LastSibling(anchor->firstChild)->nextSibling = node;
  }
}

void PushFirstChild(MoveTreeNode* anchor, MoveTreeNode* node) {
  node->parent = anchor;
  node->nextSibling = anchor->firstChild;
  anchor->firstChild = node;
}

MoveTreeNode* MainLineNode(MoveTree* tree, int ply) {
  if (ply <= 0) return nullptr;
  MoveTreeNode* node = tree->root.firstChild;
  for (int i = 1; node != nullptr && i < ply; ++i)
    node = node->firstChild;
  return node;
}

MoveTreeNode* LastMainLineNode(MoveTree* tree, int* length) {
  MoveTreeNode* last = nullptr;
  int count = 0;
  for (MoveTreeNode* node = tree->root.firstChild; node != nullptr; node = node->firstChild) {
    last = node;
    ++count;
  }
  if (length != nullptr) *length = count;
  return last;
}

// Deletes node with its whole subtree: the children one after the other, each
// with its subtree, deepest first, then the node itself. Iterative: descends
// along first children and deletes a leaf as its parent's first child, so any
// depth is safe and nothing but the nodes' moves is touched.
int DeleteSubtree(MoveTree* tree, MoveTreeNode* node) {
  MoveTreeNode* parent = node->parent;
  if (parent == nullptr) return kTreeInconsistent;
  MoveTreeNode* before = nullptr;
  if (parent->firstChild != node) {
    before = parent->firstChild;
    while (before != nullptr && before->nextSibling != node)
      before = before->nextSibling;
    if (before == nullptr) return kTreeInconsistent;
  }
  MoveTreeNode* current = node;
  for (;;) {
    while (current->firstChild != nullptr)
      current = current->firstChild;
    if (current == node) break;
    MoveTreeNode* up = current->parent;
    up->firstChild = current->nextSibling;
    FreeNode(tree, current);
    current = up;
  }
  if (before == nullptr) {
    parent->firstChild = node->nextSibling;
  } else {
    before->nextSibling = node->nextSibling;
  }
  FreeNode(tree, node);
  return kTreeDone;
}

void FreeBlocks(MoveTree* tree) {
  while (tree->blocks != nullptr) {
    MoveTreeBlock* next = tree->blocks->next;
    ReleaseBlock(tree->blocks);
    tree->blocks = next;
  }
}

}  // namespace

MoveTree* CreateMoveTree() {
  return new (std::nothrow) MoveTree();
}

MoveTree* CopyMoveTree(MoveTree* source) {
  if (source == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(source->lock);  // a full traversal
  MoveTree* copy = CreateMoveTree();
  if (copy == nullptr) return nullptr;
  // Same order as copying node, next-sibling chain, first-child chain
  // recursively, with an explicit stack instead of the call stack.
  struct Pending {
    const MoveTreeNode* source;
    MoveTreeNode* link;  // the copy node to hang the new node on
    bool asChild;        // as link's first child, else as its next sibling
  };
  try {
    std::vector<Pending> pending;
    if (source->root.firstChild != nullptr)
      pending.push_back({source->root.firstChild, &copy->root, true});
    while (!pending.empty()) {
      Pending item = pending.back();
      pending.pop_back();
      MoveTreeNode* node = MakeNode(copy, item.source->move, &source->comments);
      if (node == nullptr) {
        DestroyMoveTree(copy);
        return nullptr;
      }
      if (item.asChild) {
        node->parent = item.link;
        item.link->firstChild = node;
      } else {
        node->parent = item.link->parent;
        item.link->nextSibling = node;
      }
      if (item.source->firstChild != nullptr)
        pending.push_back({item.source->firstChild, node, true});
      if (item.source->nextSibling != nullptr)
        pending.push_back({item.source->nextSibling, node, false});
    }
  } catch (const std::bad_alloc&) {
    DestroyMoveTree(copy);
    return nullptr;
  }
  TreeGoToPly(copy, source->ply);
  return copy;
}

void DestroyMoveTree(MoveTree* tree) {
  if (tree == nullptr) return;
  // Every node lives in the tree's blocks and every comment text in its own
  // store, which goes with it: no node needs to be unlinked or freed one by
  // one (a game read in an import is destroyed this way for every game).
  FreeBlocks(tree);
  delete tree;
}

void LockMoveTree(MoveTree* tree) {
  if (tree != nullptr) tree->lock.lock();
}

void UnlockMoveTree(MoveTree* tree) {
  if (tree != nullptr) tree->lock.unlock();
}

int TreeCursorPly(const MoveTree* tree) {
  return tree == nullptr ? kTreeNull : tree->ply;
}

MoveRecord* TreeCurrentMove(MoveTree* tree) {
  return tree != nullptr && tree->cursor != nullptr ? tree->cursor->move : nullptr;
}

MoveRecord* TreeGoFirst(MoveTree* tree) {
  if (tree == nullptr || tree->root.firstChild == nullptr) return nullptr;
  tree->cursor = tree->root.firstChild;
  tree->ply = 1;
  return tree->cursor->move;
}

MoveRecord* TreeGoLast(MoveTree* tree) {
  if (tree == nullptr) return nullptr;
  int length = 0;
  MoveTreeNode* last = LastMainLineNode(tree, &length);
  if (last == nullptr) return nullptr;
  tree->cursor = last;
  tree->ply = length;
  return last->move;
}

MoveRecord* TreeLastMove(MoveTree* tree) {
  if (tree == nullptr) return nullptr;
  MoveTreeNode* last = LastMainLineNode(tree, nullptr);
  return last != nullptr ? last->move : nullptr;
}

MoveRecord* TreeGoToPly(MoveTree* tree, int ply) {
  if (tree == nullptr || ply < 0) return nullptr;
  if (ply == 0) {
    tree->cursor = nullptr;
    tree->ply = 0;
    return nullptr;
  }
  MoveTreeNode* node = MainLineNode(tree, ply);
  if (node == nullptr) return nullptr;
  tree->cursor = node;
  tree->ply = ply;
  return node->move;
}

MoveRecord* TreeMainLineMove(MoveTree* tree, int ply) {
  if (tree == nullptr || ply <= 0) return nullptr;
  if (ply == tree->ply && tree->cursor != nullptr) return tree->cursor->move;
  MoveTreeNode* node = MainLineNode(tree, ply);
  return node != nullptr ? node->move : nullptr;
}

int TreeMainLineLength(const MoveTree* tree) {
  if (tree == nullptr) return kTreeNull;
  int length = 0;
  for (const MoveTreeNode* node = tree->root.firstChild; node != nullptr; node = node->firstChild)
    ++length;
  return length;
}

MoveRecord* TreeGoNext(MoveTree* tree) {
  if (tree == nullptr) return nullptr;
  MoveTreeNode* next = Anchor(tree)->firstChild;
  if (next == nullptr) return nullptr;
  tree->cursor = next;
  ++tree->ply;
  return next->move;
}

MoveRecord* TreeNextMove(MoveTree* tree) {
  if (tree == nullptr) return nullptr;
  MoveTreeNode* next = Anchor(tree)->firstChild;
  return next != nullptr ? next->move : nullptr;
}

MoveRecord* TreeGoBack(MoveTree* tree, bool carry) {
  if (tree == nullptr || tree->cursor == nullptr) return nullptr;
  MoveTreeNode* left = tree->cursor;
  MoveTreeNode* parent = left->parent;
  bool toRoot = parent == &tree->root;
  tree->cursor = toRoot ? nullptr : parent;
  tree->ply = toRoot ? 0 : tree->ply - 1;
  if (carry) {
    const char* text = tree->comments.Text(left->record.comment[kCommentPlayer]);
    if (text != nullptr) {
      std::string carried(text);
      if (!toRoot) {
        SetMoveComment(parent->move, tree->comments, carried.c_str(), kCommentPlayer, true);
      } else if (MoveAnnotationHandler handler = g_annotationHandler.load()) {
        handler(carried.c_str(), kCommentPlayer, 1);
        SetMoveComment(&left->record, tree->comments, nullptr, kCommentPlayer, false);
      }
    }
  }
  return TreeCurrentMove(tree);
}

int TreeAlternativesAfterCursor(const MoveTree* tree) {
  if (tree == nullptr) return kTreeNull;
  if (tree->cursor == nullptr) return kTreeNothing;
  int count = 0;
  for (const MoveTreeNode* node = tree->cursor->nextSibling; node != nullptr;
       node = node->nextSibling)
    ++count;
  return count;
}

MoveRecord* TreeSelectAlternative(MoveTree* tree, int n) {
  if (tree == nullptr || tree->cursor == nullptr || n < 0) return nullptr;
  MoveTreeNode* node = tree->cursor->parent->firstChild;
  for (int i = 0; i < n; ++i) {
    if (node->nextSibling == nullptr) {
      tree->cursor = node;
      return nullptr;
    }
    node = node->nextSibling;
  }
  tree->cursor = node;
  return node->move;
}

MoveRecord* TreeAlternativeMove(MoveTree* tree, int n) {
  if (tree == nullptr || tree->cursor == nullptr || n < 0) return nullptr;
  MoveTreeNode* node = tree->cursor->parent->firstChild;
  for (int i = 0; node != nullptr && i < n; ++i)
    node = node->nextSibling;
  return node != nullptr ? node->move : nullptr;
}

MoveRecord* TreeAddMove(MoveTree* tree, const MoveRecord* move, const CommentStore* comments) {
  if (tree == nullptr || move == nullptr) return nullptr;
  MoveTreeNode* anchor = Anchor(tree);
  MoveTreeNode* node = FindChild(anchor, move);
  if (node != nullptr) {
    PromoteChild(anchor, node);
  } else {
    node = MakeNode(tree, move, comments);
    if (node == nullptr) return nullptr;
    PushFirstChild(anchor, node);
  }
  tree->cursor = node;
  ++tree->ply;
  return node->move;
}

MoveRecord* TreeAddVariation(MoveTree* tree, const MoveRecord* move, const CommentStore* comments) {
  if (tree == nullptr || move == nullptr) return nullptr;
  MoveTreeNode* anchor = Anchor(tree);
  MoveTreeNode* node = FindChild(anchor, move);
  if (node == nullptr) {
    node = MakeNode(tree, move, comments);
    if (node == nullptr) return nullptr;
    AppendChild(anchor, node);
  }
  tree->cursor = node;
  ++tree->ply;
  return node->move;
}

MoveRecord* TreeReplaceMove(MoveTree* tree, const MoveRecord* move, const CommentStore* comments) {
  if (tree == nullptr || move == nullptr) return nullptr;
  MoveTreeNode* anchor = ParentAnchor(tree);
  MoveTreeNode* node = FindChild(anchor, move);
  if (node != nullptr) {
    PromoteChild(anchor, node);
  } else {
    node = MakeNode(tree, move, comments);
    if (node == nullptr) return nullptr;
    PushFirstChild(anchor, node);
  }
  // From the root the cursor lands on a first move: its ply is 1, not 0.
  if (tree->cursor == nullptr) tree->ply = 1;
  tree->cursor = node;
  return node->move;
}

MoveRecord* TreeAddSibling(MoveTree* tree, const MoveRecord* move, const CommentStore* comments) {
  if (tree == nullptr || move == nullptr) return nullptr;
  MoveTreeNode* anchor = ParentAnchor(tree);
  if (anchor->firstChild == nullptr || FindChild(anchor, move) != nullptr) return nullptr;
  MoveTreeNode* node = MakeNode(tree, move, comments);
  if (node == nullptr) return nullptr;
  AppendChild(anchor, node);
  return node->move;
}

MoveRecord* TreeRotateAlternatives(MoveTree* tree) {
  if (tree == nullptr || tree->cursor == nullptr) return nullptr;
  MoveTreeNode* node = tree->cursor;
  MoveTreeNode* parent = node->parent;
  if (parent->firstChild != node || node->nextSibling == nullptr) return nullptr;
  MoveTreeNode* first = node->nextSibling;
  parent->firstChild = first;
  node->nextSibling = nullptr;
  LastSibling(first)->nextSibling = node;
  tree->cursor = first;
  return first->move;
}

int TreeDeleteCurrent(MoveTree* tree) {
  if (tree == nullptr) return kTreeNull;
  if (tree->cursor == nullptr) return kTreeNothing;
  MoveTreeNode* node = tree->cursor;
  int ply = tree->ply;
  bool toRoot = node->parent == &tree->root;
  tree->cursor = toRoot ? nullptr : node->parent;
  tree->ply = toRoot ? 0 : ply - 1;
  int result = DeleteSubtree(tree, node);
  if (result != kTreeDone) {
    tree->cursor = node;
    tree->ply = ply;
  }
  return result;
}

int TreeDeleteFromPly(MoveTree* tree, int ply) {
  if (tree == nullptr) return kTreeNull;
  if (ply < 0) return kTreeNothing;
  MoveTreeNode* node = MainLineNode(tree, ply + 1);
  if (node == nullptr) return kTreeNothing;
  TreeGoToPly(tree, ply);
  return DeleteSubtree(tree, node);
}

int TreeMergeMoves(MoveTree* tree, const MoveRecord* moves, int count,
                   const CommentStore* comments) {
  if (tree == nullptr) return kTreeNull;
  if (moves == nullptr && count > 0) return kTreeNothing;
  TreeGoToPly(tree, 0);
  for (int i = 0; i < count; ++i) {
    const MoveRecord* q = &moves[i];
    MoveRecord* next = TreeGoNext(tree);
    if (SameMove(next, q)) continue;
    if (next == nullptr) {
      if (TreeAddMove(tree, q, comments) == nullptr) return kTreeNothing;
      continue;
    }
    bool matched = false;
    int alternatives = TreeAlternativesAfterCursor(tree);
    for (int r = 0; r < alternatives && !matched; ++r) {
      matched = SameMove(TreeRotateAlternatives(tree), q);
    }
    if (!matched && TreeReplaceMove(tree, q, comments) == nullptr) return kTreeNothing;
  }
  return kTreeDone;
}

int TreeForEachWithLinks(MoveTree* tree, MoveTreeVisitor callback, void* context) {
  if (tree == nullptr || callback == nullptr) return kTreeNull;
  std::lock_guard<std::recursive_mutex> hold(tree->lock);
  if (tree->cursor == nullptr) return kTreeNothing;
  // Node, next-sibling subtree, first-child subtree: the child is pushed
  // first so that the sibling subtree comes off the stack before it.
  std::vector<MoveTreeNode*> pending{tree->cursor};
  while (!pending.empty()) {
    MoveTreeNode* node = pending.back();
    pending.pop_back();
    MoveTreeNode* child = node->firstChild;
    MoveTreeNode* sibling = node->nextSibling;
    if (callback(context, node->move, child != nullptr ? child->move : nullptr,
                 sibling != nullptr ? sibling->move : nullptr) == 0)
      continue;
    if (child != nullptr) pending.push_back(child);
    if (sibling != nullptr) pending.push_back(sibling);
  }
  return kTreeDone;
}

CommentStore* MoveTreeComments(MoveTree* tree) {
  return tree != nullptr ? &tree->comments : nullptr;
}

const char* TreeMoveComment(const MoveTree* tree, const MoveRecord* move, int index) {
  return tree != nullptr ? MoveComment(move, tree->comments, index) : nullptr;
}

MoveRecord* TreeSetMoveComment(MoveTree* tree, MoveRecord* move, const char* text, int index,
                               bool append) {
  return tree != nullptr ? SetMoveComment(move, tree->comments, text, index, append) : nullptr;
}

int MoveTreeBlockCount(const MoveTree* tree) {
  if (tree == nullptr) return kTreeNull;
  int count = 0;
  for (const MoveTreeBlock* block = tree->blocks; block != nullptr; block = block->next)
    ++count;
  return count;
}

void SetMoveAnnotationHandler(MoveAnnotationHandler handler) {
  g_annotationHandler.store(handler);
}

}  // namespace qv
