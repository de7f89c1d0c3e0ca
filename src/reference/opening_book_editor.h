// The book editor's core: one open book joined to one game of the library
// room and to the editor window. Selecting a node replays its line into the
// game, so that the board shows its position; a move played on the board adds
// a node under the current node; the window's fields edit the current node's
// ECO code, name, comment and weight; the core saves the book.
//
// The core runs on the main thread and reaches its window only through a
// BookEditorView: the window answers WM_QV_BOOKEDITOR (the view's calls) and
// calls the core back. Tests give it a view of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "chess/board.h"
#include "reference/book_editor_model.h"

namespace qv {

struct GameRecord;

// The editor window's message and its codes (wParam).
inline constexpr std::uint32_t WM_QV_BOOKEDITOR = 0x810B;
inline constexpr int kBookEditorClose = 0;
inline constexpr int kBookEditorInsertItem = 1;
inline constexpr int kBookEditorShowDetails = 2;
inline constexpr int kBookEditorNothing = 6;
inline constexpr int kBookEditorSelectRefresh = 7;

// The name of a book that has no file yet.
inline constexpr const char* kNewBookName = "New.obk";

// What code 1 carries: the new item's parent item, the node's move (its text
// written, its tag the node's slot), whether it has children, and its class.
struct BookTreeItemRecord {
  std::uintptr_t parentItem = 0;
  MoveRecord move;
  bool hasChildren = false;
  std::uintptr_t item = 0;  // filled in by the window
  int weightClass = 0;
};

// What code 2 carries.
struct BookNodeDetails {
  std::uintptr_t item = 0;
  int node = -1;
  std::string comment;  // at most 2047 bytes
  std::string name;     // at most 2047 bytes
  std::string eco;      // at most 3 characters
  int weightClass = 0;
};

class BookEditorView {
 public:
  virtual ~BookEditorView() = default;
  // Code 1: makes the tree item; its handle, 0 when none was made.
  virtual std::uintptr_t InsertItem(BookTreeItemRecord& record) = 0;
  // Code 2: null when no node is shown.
  virtual void ShowDetails(const BookNodeDetails* details) = 0;
  // Code 7, posted: select the node again with a full refresh, later.
  virtual void PostSelectRefresh(int node) = 0;
  // Selects the tree item of the move's node (tag).
  virtual void SelectItemOfMove(const MoveRecord& move) = 0;
  // The board's book marks.
  virtual void RefreshHighlights() = 0;
  // The replayed game is shown anew (board, move list, status line).
  virtual void GameReplaced(bool full) = 0;
  // A refusal or an error, by text id; the text in English as a fallback.
  virtual void ShowMessage(int textId, const std::string& text) = 0;
};

class OpeningBookEditor {
 public:
  // Opens the book (an empty book when there is none or it cannot be read);
  // a null path is a new book "New.obk".
  OpeningBookEditor(const std::string* path, bool readOnly);

  void SetView(BookEditorView* view) { view_ = view; }
  void SetGame(GameRecord* game) { game_ = game; }

  // Replays the node's line into the game (making it the main line first).
  // The number of moves replayed, 0 when there is nothing, -1 when a word is
  // no legal move (the moves before it stay).
  int ReplayLine(int node);

  void SelectNode(int node);         // from the user
  void SelectNodeQuiet(int node);    // the tree changed its selection by program
  void SelectNodeRefresh(int node);  // with a full refresh

  // Adds the move under the current node (or finds the child that has it)
  // and returns that node; -1 when refused (the view was told why).
  int AddGameMove(MoveRecord& move);
  // Removes the node and its subtree with their texts.
  void DeleteBranch(int node);

  // For the current node; null texts and a class of -1 are left as they are,
  // an empty text removes it.
  void SetTexts(const std::string* eco, const std::string* comment, const std::string* name,
                int weightClass);
  // 128, 129, 130, or 0 for all three.
  void MarkTextChanged(int type);
  bool IsTextChanged(int type) const;
  void MarkCurrentEdited();

  // The game's events.
  void OnMoveTakenBack();
  void OnMoveForward();
  void OnJumpBegins() { jumping_ = true; }
  void OnJumpEnded();

  // Saves to the path (null: the book's own). Only a modified book is written
  // from the tree; an unchanged one is copied to another path and not
  // written to its own. 0 when saved (or nothing had to be), -1 when not.
  int Save(const std::string* path, BookSaveError* error = nullptr);

  // The node's move in the position before it (its line replayed).
  bool BookMoveOfNode(int node, MoveRecord& out) const;
  // Makes the tree items of the node's children (and of its path).
  void EnsureChildItems(int node);
  void ShowNodeDetails(int node);

  int CurrentNode() const { return current_; }
  int CurrentDepth() const { return depth_; }
  const std::string& Path() const { return path_; }
  GameRecord* Game() const { return game_; }
  bool ReadOnly() const { return readOnly_; }
  bool Modified() const { return modified_; }
  void SetModified() { modified_ = true; }
  BookTree& Tree() { return tree_; }
  const BookTree& Tree() const { return tree_; }
  BookTextStore& Texts() { return texts_; }
  const BookFileModel& FileModel() const { return file_; }
  std::uintptr_t TreeItem(int node) const {
    return tree_.Valid(node) ? tree_.Node(node).treeItem : 0;
  }
  void SetRootItem(std::uintptr_t item) { tree_.Node(0).treeItem = item; }
  // The node's text of the type, "" when none.
  std::string NodeText(int node, int type) const;

 private:
  // The board before the node's move, and the side to play it.
  bool PositionBefore(int node, Board88& board, int& side) const;
  void MakeItem(int node, const Board88& before, int side);
  void EnsurePathItems(int node);
  void MakeCurrent(int node);

  BookEditorView* view_ = nullptr;
  std::string path_;
  GameRecord* game_ = nullptr;
  BookFileModel file_;
  BookTree tree_;
  BookTextStore texts_;
  int current_ = -1;
  int depth_ = 0;
  int changedTexts_ = 0;
  bool readOnly_ = false;
  bool jumping_ = false;
  bool modified_ = false;
};

}  // namespace qv
