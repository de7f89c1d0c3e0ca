// The retrograde solver behind maketb: exact distance to mate for every
// position of a material class, both sides to move, en-passant positions
// included; captures and promotions leave the class and are looked up in the
// smaller classes solved before it.
//
// A class is solved in a plain index of its own (side to move and one square
// per man, no symmetry folded), then written out as the probe's tables: one
// per side that has material besides its king and per side to move, each
// position at the offset the probe computes (VazeIndex), so that the tables
// can only be read the way they were written. Every symmetric copy of a
// position lands on the same entry; the writer checks that they agree.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv::tbgen {

// A material class: the non-king men of White and of Black as letters in the
// order Q R B N P ("QR" and "" is king, queen and rook against the bare king).
struct MaterialClass {
  std::string white;
  std::string black;
  std::string Name() const { return "K" + white + "K" + black; }
  int Men() const { return 2 + static_cast<int>(white.size() + black.size()); }
  int Pawns() const;
};

// Every class of `men` men that a table is made for, each once (the colour
// swap of a class is the same class): KQK, ..., KQRK, KQKR, KPKP, ...
std::vector<MaterialClass> ClassesOfMen(int men);

// One table file: its name (KQKR___W), signature and value bytes.
struct TableImage {
  std::string name;
  std::int32_t signature = 0;
  std::vector<std::uint8_t> bytes;
};

// The solved classes, kept for the lookups of the classes that follow them.
class SolvedClasses {
 public:
  // The value of a position of a solved class from the side to move's view:
  // 0 draw, else plies to mate + 1 (odd plies: the side to move wins).
  // `white`/`black` hold kind letters with squares; side 0 White, 1 Black.
  struct Man {
    char letter;  // K Q R B N P
    int square;   // 0..63, a1 = 0
  };
  int Value(const std::vector<Man>& white, const std::vector<Man>& black, int side) const;

  // Where the men of a position land in the index of their solved class:
  // worked out once per kind of move out of a class (which man is captured,
  // which pawn promotes to what), then used for every position. `square` of
  // each Man is the man's number in the caller's list.
  struct Route {
    const std::uint8_t* values = nullptr;  // null: two bare kings, a draw
    bool flip = false;                     // the class is solved with colours swapped
    int men = 0;
    int source[8] = {};  // for each man of the solved class, the caller's man
  };
  Route RouteOf(const std::vector<Man>& white, const std::vector<Man>& black) const;

  struct Solved;
  void Add(const MaterialClass& material, std::vector<std::uint8_t> values);
  bool Has(const MaterialClass& material) const;
  ~SolvedClasses();
  SolvedClasses();

 private:
  std::map<std::string, std::unique_ptr<Solved>> classes_;
};

struct SolveReport {
  std::uint64_t positions = 0;   // legal positions of the class (plain index)
  int longestWin = 0;            // plies
  std::uint64_t mismatches = 0;  // symmetric positions with different values (0!)
};

// Solves one class (its smaller classes must be in `solved`), returns its
// plain-index values for `solved` and the table images it makes.
std::vector<std::uint8_t> SolveClass(const MaterialClass& material, const SolvedClasses& solved,
                                     std::vector<TableImage>& tables, SolveReport& report);

}  // namespace qv::tbgen
