#include "reference/opening_book_editor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "chess/move_tree.h"
#include "chess/notation.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "reference/opening_book.h"

namespace qv {

namespace {

// The details record's fields hold this many bytes of a name or comment.
constexpr std::size_t kDetailsTextBytes = 2047;
constexpr std::size_t kDetailsEcoBytes = 3;

// Cuts a text to at most max bytes between two characters.
std::string Shorten(std::string text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t length = max;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
    --length;
  text.resize(length);
  return text;
}

void WriteItemText(MoveRecord& move, const std::string& text) {
  std::memset(move.text, 0, sizeof move.text);
  std::memcpy(move.text, text.data(), std::min(text.size(), sizeof move.text - 1));
}

// The squares of a word, without its tree bits and class.
constexpr std::uint16_t kSquareBits = 0x3F3F;

}  // namespace

OpeningBookEditor::OpeningBookEditor(const std::string* path, bool readOnly)
    : path_(path != nullptr && !path->empty() ? *path : std::string(kNewBookName)),
      readOnly_(readOnly) {
  // A book that cannot be read is an empty book under its path.
  if (OpenBookFile(file_, path_) == kBookFileOk && file_.MoveCount() > 0) {
    tree_.BuildFromFile(file_);
    texts_.LoadFromFile(file_);
    tree_.ReserveKeysBelow(static_cast<std::int64_t>(texts_.LargestKey()) + 1);
  } else {
    file_ = BookFileModel{};
  }
}

std::string OpeningBookEditor::NodeText(int node, int type) const {
  std::string text;
  if (tree_.Valid(node)) texts_.GetNodeText(tree_.Node(node).textKey, type, text);
  return text;
}

bool OpeningBookEditor::PositionBefore(int node, Board88& board, int& side) const {
  SetInitialPosition(board);
  side = kWhite;
  std::vector<int> path;
  for (int at = tree_.Valid(node) ? tree_.Parent(node) : -1; at >= 0 && !tree_.IsRoot(at);
       at = tree_.Parent(at))
    path.push_back(at);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    MoveRecord move;
    if (!BookWordToMove(board, side, tree_.Word(*it), move)) return false;
    MakeMove(move, board);
    side = side == kWhite ? kBlack : kWhite;
  }
  return true;
}

bool OpeningBookEditor::BookMoveOfNode(int node, MoveRecord& out) const {
  Board88 board;
  int side = kWhite;
  if (!tree_.Valid(node) || tree_.IsRoot(node) || !PositionBefore(node, board, side)) return false;
  return BookWordToMove(board, side, tree_.Word(node), out);
}

int OpeningBookEditor::ReplayLine(int node) {
  if (game_ == nullptr || !tree_.Valid(node)) return 0;
  ClearGameMoves(game_);
  SetInitialPosition(game_->startBoard);
  game_->board = game_->startBoard;
  game_->startSide = kWhite;
  game_->sideToMove = kWhite;
  const int start = tree_.IsRoot(node) ? tree_.FirstChild(0) : tree_.MoveLineToFront(node);
  if (start < 0) return 0;
  const int depth = tree_.Depth(node);
  Board88 scratch = game_->startBoard;
  int at = start;
  for (int ply = 0; ply < depth && at >= 0; ++ply, at = tree_.FirstChild(at)) {
    const int side = tree_.IsWhiteMove(at) ? kWhite : kBlack;
    MoveRecord move;
    BookWordToMove(scratch, side, tree_.Word(at), move);
    if (move.from == move.to) return -1;
    WriteItemText(move, MoveToText(scratch, move, side, 0));
    MakeMove(move, scratch);
    move.tag = at;
    AddMove(game_, &move);
  }
  return depth;
}

void OpeningBookEditor::MakeCurrent(int node) {
  current_ = node;
  changedTexts_ = 0;
  EnsureChildItems(node);
}

void OpeningBookEditor::SelectNode(int node) {
  if (!tree_.Valid(node)) return;
  if (node != current_) {
    const bool first = current_ < 0;
    MakeCurrent(node);
    if (!(tree_.IsRoot(node) && first)) {
      ReplayLine(node);
      if (view_ != nullptr) view_->GameReplaced(false);
      depth_ = tree_.Depth(node);
      if (game_ != nullptr && GoToMove(game_, depth_, false) < 0 && view_ != nullptr)
        view_->PostSelectRefresh(node);
      ShowNodeDetails(node);
      if (view_ != nullptr) view_->RefreshHighlights();
      return;
    }
  }
  if (view_ != nullptr) view_->RefreshHighlights();
}

void OpeningBookEditor::SelectNodeQuiet(int node) {
  if (!tree_.Valid(node) || node == current_) return;
  const bool first = current_ < 0;
  MakeCurrent(node);
  depth_ = tree_.Depth(node);
  if (!(tree_.IsRoot(node) && first)) ShowNodeDetails(node);
}

void OpeningBookEditor::SelectNodeRefresh(int node) {
  if (!tree_.Valid(node)) return;
  const bool first = current_ < 0;
  MakeCurrent(node);
  if (tree_.IsRoot(node) && first) return;
  ReplayLine(node);
  if (view_ != nullptr) view_->GameReplaced(true);
  depth_ = tree_.Depth(node);
  ShowNodeDetails(node);
  if (view_ != nullptr) view_->RefreshHighlights();
}

void OpeningBookEditor::ShowNodeDetails(int node) {
  if (view_ == nullptr) return;
  if (!tree_.Valid(node) || tree_.Node(node).textKey < 0) {
    view_->ShowDetails(nullptr);
    return;
  }
  if (TreeItem(node) == 0) EnsurePathItems(node);
  BookNodeDetails details;
  details.node = node;
  details.item = TreeItem(node);
  details.eco = Shorten(NodeText(node, kBookTextEco), kDetailsEcoBytes);
  details.comment = Shorten(NodeText(node, kBookTextComment), kDetailsTextBytes);
  details.name = Shorten(NodeText(node, kBookTextName), kDetailsTextBytes);
  details.weightClass = tree_.WeightClass(node);
  view_->ShowDetails(&details);
}

void OpeningBookEditor::MakeItem(int node, const Board88& before, int side) {
  if (view_ == nullptr || TreeItem(node) != 0) return;
  BookTreeItemRecord record;
  if (BookWordToMove(before, side, tree_.Word(node), record.move))
    WriteItemText(record.move, MoveToText(before, record.move, side, 0));
  else
    WriteItemText(record.move, "ERROR");
  record.move.tag = node;
  record.parentItem = TreeItem(tree_.Parent(node));
  record.hasChildren = tree_.FirstChild(node) >= 0;
  record.weightClass = tree_.WeightClass(node);
  tree_.Node(node).treeItem = view_->InsertItem(record);
}

void OpeningBookEditor::EnsurePathItems(int node) {
  if (view_ == nullptr || !tree_.Valid(node)) return;
  std::vector<int> path;
  for (int at = node; at >= 0; at = tree_.Parent(at))
    path.push_back(at);
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  // From the root down: each node's children get their items, then the
  // node's own move is made to reach the next level.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (!tree_.IsRoot(*it)) {
      MoveRecord move;
      if (!BookWordToMove(board, side, tree_.Word(*it), move)) return;
      MakeMove(move, board);
      side = side == kWhite ? kBlack : kWhite;
    }
    if (std::next(it) == path.rend()) break;
    for (int child = tree_.FirstChild(*it); child >= 0; child = tree_.NextSibling(child))
      MakeItem(child, board, side);
  }
}

void OpeningBookEditor::EnsureChildItems(int node) {
  if (view_ == nullptr || !tree_.Valid(node)) return;
  EnsurePathItems(node);
  const int child = tree_.FirstChild(node);
  if (child < 0) return;
  Board88 board;
  int side = kWhite;
  if (!PositionBefore(child, board, side)) return;
  for (int at = child; at >= 0; at = tree_.NextSibling(at))
    MakeItem(at, board, side);
}

int OpeningBookEditor::AddGameMove(MoveRecord& move) {
  const int parent = tree_.Valid(current_) ? current_ : 0;
  const int from = BookSquareOfBoardSquare(move.from);
  const int to = BookSquareOfBoardSquare(move.to);
  const std::uint16_t squares = MakeBookWord(from, to, 0, false, false);
  int node = -1;
  for (int child = tree_.FirstChild(parent); child >= 0 && node < 0;
       child = tree_.NextSibling(child))
    if ((tree_.Word(child) & kSquareBits) == squares) node = child;
  if (node < 0) {
    const int weightClass = tree_.FirstChild(parent) < 0 ? 3 : 1;
    int refused = 0;
    node = tree_.Add(-1, MakeBookWord(from, to, weightClass, true, true), parent,
                     tree_.Depth(parent) % 2 == 0, &refused);
    if (node < 0) {
      if (view_ != nullptr)
        view_->ShowMessage(refused, refused == kTextBookTooDeep
                                        ? "The maximum depth of an opening book is 60 moves."
                                        : "The Opening Book has already reached its maximum "
                                          "size; you must delete moves to added more.");
      return -1;
    }
    modified_ = true;
    Board88 board;
    int side = kWhite;
    if (PositionBefore(node, board, side)) {
      EnsurePathItems(parent);
      MakeItem(node, board, side);
    }
  }
  move.tag = node;
  if (view_ != nullptr) view_->SelectItemOfMove(move);
  return node;
}

void OpeningBookEditor::DeleteBranch(int node) {
  if (!tree_.Valid(node) || tree_.IsRoot(node)) return;
  const int parent = tree_.Parent(node);
  std::vector<std::int32_t> keys;
  tree_.DeleteBranch(node, &keys);
  for (std::int32_t key : keys)
    texts_.RemoveNodeTexts(key);
  if (!tree_.Valid(current_)) {
    current_ = parent;
    depth_ = tree_.Depth(parent);
  }
  modified_ = true;
}

void OpeningBookEditor::SetTexts(const std::string* eco, const std::string* comment,
                                 const std::string* name, int weightClass) {
  if (!tree_.Valid(current_) || tree_.IsRoot(current_)) return;
  tree_.MarkEdited(current_);
  modified_ = true;
  const std::int32_t key = tree_.Node(current_).textKey;
  if (eco != nullptr) texts_.ReplaceNodeText(key, kBookTextEco, *eco);
  if (comment != nullptr) texts_.ReplaceNodeText(key, kBookTextComment, *comment);
  if (name != nullptr) texts_.ReplaceNodeText(key, kBookTextName, *name);
  if (weightClass >= 0) tree_.SetWeightClass(current_, weightClass);
}

namespace {
int TextBit(int type) {
  switch (type) {
    case kBookTextName:
      return 1;
    case kBookTextComment:
      return 2;
    case kBookTextEco:
      return 4;
    case 0:
      return 7;
    default:
      return 0;
  }
}
}  // namespace

void OpeningBookEditor::MarkTextChanged(int type) {
  if (current_ < 0) return;
  changedTexts_ |= TextBit(type);
  modified_ = true;
}

bool OpeningBookEditor::IsTextChanged(int type) const {
  return (changedTexts_ & TextBit(type)) != 0;
}

void OpeningBookEditor::MarkCurrentEdited() {
  if (tree_.Valid(current_)) tree_.MarkEdited(current_);
  modified_ = true;
}

void OpeningBookEditor::OnMoveTakenBack() {
  if (jumping_ || !tree_.Valid(current_)) return;
  const int parent = tree_.Parent(current_);
  if (parent >= 0) {
    current_ = parent;
    depth_ = tree_.Depth(parent);
  }
}

void OpeningBookEditor::OnMoveForward() {
  if (jumping_ || !tree_.Valid(current_)) return;
  const int child = tree_.FirstChild(current_);
  if (child >= 0) SelectNodeRefresh(child);
}

void OpeningBookEditor::OnJumpEnded() {
  jumping_ = false;
  int node = 0;
  if (game_ != nullptr) {
    const MoveRecord* move = TreeCurrentMove(game_->tree);
    if (move != nullptr && tree_.Valid(move->tag)) node = move->tag;
  }
  current_ = node;
  depth_ = tree_.Depth(node);
  ShowNodeDetails(node);
}

int OpeningBookEditor::Save(const std::string* path, BookSaveError* error) {
  const std::string& target = path != nullptr && !path->empty() ? *path : path_;
  if (modified_) {
    // A model short of memory is never written: it would replace the book
    // with a part of it.
    BookFileModel written;
    if (WriteBookTree(tree_, texts_, written) != kBookFileOk) {
      if (error != nullptr) *error = BookSaveError{0, "Cannot allocate memory."};
      return -1;
    }
    return SaveBookFile(written, target, error);
  }
  if (target != path_) return SaveBookFile(file_, target, error);
  return 0;
}

}  // namespace qv
