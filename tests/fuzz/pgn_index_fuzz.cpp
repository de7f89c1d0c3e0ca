// A PGN file with an index file beside it, both as they lie on the disk. The
// first byte gives the index file's length in its low seven bits (the index
// file follows it, the PGN file makes up the rest); its high bit makes the
// index file older than the games. The index is taken or the file scanned,
// and the games are listed and read as the game list does it.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "fuzz_entry.h"
#include "pgn_fuzz_support.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const std::string pgnPath = [] {
    qv::SetPgnIndexFolder(FuzzFolder());
    return FuzzFolder() + "/indexed.pgn";
  }();
  static const std::string idxPath = qv::PgnIndexPath(pgnPath);
  if (size == 0) return 0;
  const std::size_t idxSize = std::min<std::size_t>(data[0] & 0x7F, size - 1);
  const bool stale = (data[0] & 0x80) != 0;
  const std::uint8_t* idx = data + 1;
  const std::uint8_t* pgn = idx + idxSize;
  const std::size_t pgnSize = size - 1 - idxSize;
  WriteFuzzFile(pgnPath, pgn, pgnSize);
  WriteFuzzFile(idxPath, idx, idxSize);
  struct stat written {};
  FuzzCheck(stat(pgnPath.c_str(), &written) == 0);
  // Written after the games, the index is not older; a stale one is made a
  // second older than them.
  if (stale) {
    const timespec times[2] = {{0, UTIME_OMIT},
                               {written.st_mtim.tv_sec - 1, written.st_mtim.tv_nsec}};
    FuzzCheck(utimensat(AT_FDCWD, idxPath.c_str(), times, 0) == 0);
  }
  int count = 0;
  FuzzCheck(qv::OpenPgnIndex(pgnPath, count) == qv::kPgnReadOk);
  if (qv::OpenPgnIndexState().UsedIndexFile()) FuzzCheck(!stale && count * 8u == idxSize);
  ReadEveryIndexedGame(pgnSize);
  qv::ClosePgnIndex();
  // The index file beside the games is only ever read.
  struct stat after {};
  FuzzCheck(stat(idxPath.c_str(), &after) == 0 &&
            static_cast<std::size_t>(after.st_size) == idxSize);
  return 0;
}
