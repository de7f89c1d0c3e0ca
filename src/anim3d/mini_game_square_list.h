// The ordered square list of a running mini-game (the snake's body, the
// path to walk), as the 3D board reads it. Standard library only.
#pragma once

#include <vector>

namespace qv {

// The ordered squares of a running mini-game, 16-bit entries (low byte the
// Board88 square).
class MiniGameSquareList {
 public:
  void Set(std::vector<unsigned short> entries) { entries_ = std::move(entries); }
  int Count() const { return static_cast<int>(entries_.size()); }
  // The index-th entry; 0 for an index outside the list.
  unsigned short At(int index) const;

 private:
  std::vector<unsigned short> entries_;
};

}  // namespace qv
