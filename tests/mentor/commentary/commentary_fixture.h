// A message table for commentary tests whose every row reads
// "<id>/<key1>/<key2> %s", so that an expected text shows which rows were
// picked and what was filled into them.
#pragma once

#include <string>

#include "chess/board.h"
#include "chess/fen.h"
#include "commentary_test_support.h"
#include "mentor/commentary/message_table.h"

namespace qv::test {

inline std::string FixtureRow(int id, int key1, int key2) {
  return std::to_string(id) + "/" + std::to_string(key1) + "/" + std::to_string(key2) + " %s";
}

// Installs the fixture table for the lifetime of the object.
class FixtureTable {
 public:
  FixtureTable() {
    SetCommentaryLookup(
        [](const std::string&, int id, int k1, int k2) { return FixtureRow(id, k1, k2); });
  }
  ~FixtureTable() { SetCommentaryLookup(nullptr); }
  FixtureTable(const FixtureTable&) = delete;
  FixtureTable& operator=(const FixtureTable&) = delete;
};

inline Board88 BoardOf(const char* fen, int* side = nullptr) {
  Board88 board;
  int toMove = kWhite, number = 1;
  ParseFen(fen, board, toMove, number);
  if (side != nullptr) *side = toMove;
  return board;
}

}  // namespace qv::test
