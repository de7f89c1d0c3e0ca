// A small opening-book writer for the tests: lines of coordinate moves make a
// tree (children in the order they were first added), each node may carry a
// name, a comment and an ECO code, and Bytes() writes the ".OBK" image in
// either form the way the book editor does: words in pre-order, then each
// node's records in the order ECO code, name, comment, texts over 255 bytes
// split into several records. It also knows each node's parent and siblings,
// so the tests can hold the reader's navigation against it.
#pragma once

#include <cstdint>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board.h"
#include "reference/opening_book.h"

namespace qv::testing {

// "e2e4" (a promotion's piece letter, if any, is ignored) to a book square pair.
inline bool BookSquares(const std::string& move, int& from, int& to) {
  if (move.size() < 4) return false;
  auto square = [](char file, char rank) { return (file - 'a') + 8 * (rank - '1'); };
  from = square(move[0], move[1]);
  to = square(move[2], move[3]);
  return from >= 0 && from < 64 && to >= 0 && to < 64;
}

class TestBook {
 public:
  struct Node {
    std::string move;
    int weightClass = 1;
    std::string name, comment, eco;
    int parent = -1;
    std::vector<int> children;
    int index = -1;  // the node's number in the written book
  };

  // The node of the line's last move; nodes on the way are added with class 1.
  Node& Add(const std::string& line, int weightClass = 1) {
    std::istringstream words(line);
    std::string move;
    int parent = -1;
    int at = -1;
    while (words >> move) {
      at = -1;
      for (int child : ChildrenOf(parent))
        if (nodes_[static_cast<std::size_t>(child)].move == move) at = child;
      if (at < 0) {
        at = static_cast<int>(nodes_.size());
        nodes_.push_back(Node{});
        nodes_.back().move = move;
        nodes_.back().parent = parent;
        ChildrenOf(parent).push_back(at);
      }
      parent = at;
    }
    Node& node = nodes_[static_cast<std::size_t>(at)];
    node.weightClass = weightClass;
    return node;
  }

  // The nodes in the written (pre-order) order.
  std::vector<const Node*> PreOrder() {
    std::vector<const Node*> order;
    std::vector<int> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
      const int n = stack.back();
      stack.pop_back();
      Node& node = nodes_[static_cast<std::size_t>(n)];
      node.index = static_cast<int>(order.size());
      order.push_back(&node);
      for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
        stack.push_back(*it);
    }
    return order;
  }

  // The written number of the line's last node, -1 when the line is not there.
  int IndexOf(const std::string& line) {
    PreOrder();
    std::istringstream words(line);
    std::string move;
    int at = -1;
    while (words >> move) {
      int found = -1;
      for (int child : ChildrenOf(at))
        if (nodes_[static_cast<std::size_t>(child)].move == move) found = child;
      if (found < 0) return -1;
      at = found;
    }
    return at < 0 ? -1 : nodes_[static_cast<std::size_t>(at)].index;
  }

  // The written numbers of a node's parent, previous and next sibling (-1 none).
  struct Links {
    int parent = -1, prev = -1, next = -1;
  };
  std::vector<Links> AllLinks() {
    const std::vector<const Node*> order = PreOrder();
    std::vector<Links> links(order.size());
    for (const Node* node : order) {
      Links& l = links[static_cast<std::size_t>(node->index)];
      if (node->parent >= 0) l.parent = nodes_[static_cast<std::size_t>(node->parent)].index;
      const std::vector<int>& siblings =
          node->parent < 0 ? roots_ : nodes_[static_cast<std::size_t>(node->parent)].children;
      for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (&nodes_[static_cast<std::size_t>(siblings[i])] != node) continue;
        if (i > 0) l.prev = nodes_[static_cast<std::size_t>(siblings[i - 1])].index;
        if (i + 1 < siblings.size())
          l.next = nodes_[static_cast<std::size_t>(siblings[i + 1])].index;
      }
    }
    return links;
  }

  // shortForm: "UGWS" with 2-byte counts and keys. sizeZero: the text size
  // field holds 0 (the editor writes that for 64 KB of texts and more).
  std::string Bytes(bool shortForm = false, bool sizeZero = false) {
    const std::vector<const Node*> order = PreOrder();
    std::string words;
    std::string texts;
    for (const Node* node : order) {
      int from = 0, to = 0;
      BookSquares(node->move, from, to);
      const std::vector<int>& siblings =
          node->parent < 0 ? roots_ : nodes_[static_cast<std::size_t>(node->parent)].children;
      const bool last = &nodes_[static_cast<std::size_t>(siblings.back())] == node;
      Put(words, MakeBookWord(from, to, node->weightClass, last, node->children.empty()), 2);
    }
    const int keyWidth = shortForm ? 2 : 4;
    for (const Node* node : order) {
      AddText(texts, keyWidth, node->index + 1, kBookTextEco, node->eco);
      AddText(texts, keyWidth, node->index + 1, kBookTextName, node->name);
      AddText(texts, keyWidth, node->index + 1, kBookTextComment, node->comment);
    }
    std::string book = shortForm ? "UGWS" : "BOO!";
    const int width = shortForm ? 2 : 4;
    Put(book, static_cast<std::uint32_t>(order.size()), width);
    const bool zero = sizeZero || texts.size() >= 65536;
    Put(book, zero ? 0 : static_cast<std::uint32_t>(texts.size()), width);
    return book + words + texts;
  }

  static void Put(std::string& out, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
      out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  // One text as records of at most 255 bytes each.
  static void AddText(std::string& out, int keyWidth, int key, int type, const std::string& text) {
    for (std::size_t at = 0; at < text.size(); at += 255) {
      const std::string piece = text.substr(at, 255);
      Put(out, static_cast<std::uint32_t>(key), keyWidth);
      out += static_cast<char>(piece.size());
      out += static_cast<char>(type);
      out += piece;
    }
  }

 private:
  std::vector<int>& ChildrenOf(int parent) {
    return parent < 0 ? roots_ : nodes_[static_cast<std::size_t>(parent)].children;
  }

  std::deque<Node> nodes_;
  std::vector<int> roots_;
};

// The legal moves of a line of coordinate moves from the initial position
// ("e7e8n" promotes to a knight); stops the test when one is not legal.
inline std::vector<MoveRecord> Line(const std::string& text) {
  std::vector<MoveRecord> moves;
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    int from = 0, to = 0;
    if (!BookSquares(word, from, to)) return {};
    int kind = 0;
    if (word.size() > 4) kind = std::string("?qrbn").find(word[4]);
    MoveList legal;
    GenerateLegalMoves(board, legal, side);
    bool found = false;
    for (const MoveRecord& m : legal) {
      if (m.from != BoardSquareOfBookSquare(from) || m.to != BoardSquareOfBookSquare(to)) continue;
      if ((m.flags & kMovePromotion) && (m.flags & kPromotionKindMask) != kind) continue;
      moves.push_back(m);
      MakeMove(moves.back(), board);
      found = true;
      break;
    }
    if (!found) return {};
    side = OtherSide(side);
  }
  return moves;
}

}  // namespace qv::testing
