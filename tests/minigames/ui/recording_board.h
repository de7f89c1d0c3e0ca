// A board view that writes down what the tutorial and the room ask of it.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "minigames/mini_game_board.h"

namespace qv {

// Holds the last value set for a square in public maps, so a test can check what was asked for
// without drawing anything. Reading a map with operator[] adds a zero entry for a square never
// set, so a test proving that no call came must use count() instead. SetPosition and the square
// labels leave no trace here.
class RecordingBoard : public MiniGameBoard {
 public:
  std::map<int, int> markA, markB, markC, pieces, highlights;
  std::map<int, bool> red, byKind;
  std::vector<std::tuple<int, int, int, bool>> arrows;
  int refreshes = 0;

  void SetMarkA(int square, int value) override { markA[square] = value; }
  void SetMarkB(int square, int value) override { markB[square] = value; }
  void SetMarkC(int square, int value) override { markC[square] = value; }
  void SetSquareLabel(int, const std::string&) override {}
  void ClearSquareLabels() override {}
  void AddArrow(int from, int to, int colour, bool knight) override {
    arrows.emplace_back(from, to, colour, knight);
  }
  void ClearArrows() override { arrows.clear(); }
  // Masks add up on a square until ClearHighlights: 16 followed by 1024 reads back as 1040.
  void Highlight(int square, int mask) override { highlights[square] |= mask; }
  void ClearHighlights() override { highlights.clear(); }
  void TransferPiece(int from, int to) override {
    // A from square without an entry puts 0 on the target, since operator[] creates the missing
    // piece first.
    pieces[to] = pieces[from];
    pieces.erase(from);
  }
  void SetPiece(int square, int piece) override { pieces[square] = piece; }
  void RemovePiece(int square) override { pieces.erase(square); }
  void MovePieceAnimated(int from, int to) override { TransferPiece(from, to); }
  int PieceShown(int square) const override {
    auto found = pieces.find(square);
    return found != pieces.end() ? found->second : 0;
  }
  void SetPosition(const Board88&) override {}
  void Refresh() override { ++refreshes; }
  void TintPieceRed(int square, bool on) override { red[square] = on; }
  void TintPieceByKind(int square, bool on) override { byKind[square] = on; }
};

}  // namespace qv
