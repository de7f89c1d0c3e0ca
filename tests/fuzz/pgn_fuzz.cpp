// A PGN file as the user opens it: the file is indexed (no index file beside
// it, so the games are found by scanning), the game list reads every game's
// title, and every game is read as when it is picked from the list. A game
// that reads saves as PGN that reads back to the same moves. Every game is
// also read as the database import reads it, without its tree, which must
// agree with the reading with the tree.
#include "fuzz_entry.h"
#include "pgn_fuzz_support.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    qv::SetPgnIndexFolder(FuzzFolder());
    return FuzzFolder() + "/games.pgn";
  }();
  WriteFuzzFile(path, data, size);
  int count = 0;
  FuzzCheck(qv::OpenPgnIndex(path, count) == qv::kPgnReadOk);
  FuzzCheck(!qv::OpenPgnIndexState().UsedIndexFile());
  ReadEveryIndexedGame(size);
  qv::ClosePgnIndex();
  return 0;
}
