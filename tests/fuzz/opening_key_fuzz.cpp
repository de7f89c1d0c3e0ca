// The opening key's files as a damaged database may hold them. The bytes are
// at once:
//   - the ".dki" file (usually far shorter than the key): the node records
//     read from it, the counter update of one game walking the parent chain
//     of a node the first two bytes name, with the ratings of bytes 3-10;
//   - the ".dkm" file: each 3-byte record read and written as a move text;
//   - the ".dkp" file, repeated to the key's full size so that the position
//     index is built, and the key path of a game whose move words are the
//     bytes from the start (the fast replay of any move word on any board).
#include <string>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/key_files.h"
#include "database/engine/records.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"

namespace {

using namespace qv::db;

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
      bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = FuzzText(data, size);
  const std::string dki = qv::FuzzTempFolder::Write("key.dki", bytes);
  const std::string dkm = qv::FuzzTempFolder::Write("key.dkm", bytes);

  // Records and the moves' texts.
  const std::uint32_t node = size >= 2 ? LoadU16(data) : 0;
  std::uint8_t record[kKeyNodeSize];
  for (std::uint32_t n : {0u, 1u, node, node + 1, kKeyNodeCount - 1}) {
    ReadKeyRecord(dki, false, KeyPart::kNodes, n, record);
    ReadKeyRecord(dki, true, KeyPart::kPositions, n, record);
  }
  for (std::uint32_t n = 0; n < 64 && n * kKeyMoveSize < size; ++n) {
    if (!ReadKeyRecord(dkm, false, KeyPart::kMoves, n, record)) break;
    KeyMove move;
    LoadKeyMove(record, move);
    FuzzCheck(KeyMoveSan(move).empty() == !move.IsMove());
  }

  // The counters of one game: a damaged chain changes nothing.
  const std::string whiteRating(bytes.substr(std::min<std::size_t>(size, 3), 4));
  const std::string blackRating(bytes.substr(std::min<std::size_t>(size, 7), 4));
  const int delta = size >= 3 && (data[2] & 1) ? -1 : +1;
  const int result = size >= 3 ? (data[2] >> 1) & 3 : 0;
  const int answer = UpdateKeyCountersInFile(dki, node, result, whiteRating, blackRating, delta);
  const std::string after = ReadWhole(dki);
  FuzzCheck(answer == 0 || answer == -4);
  FuzzCheck(after.size() == size);
  if (answer == -4) FuzzCheck(after == bytes);

  // The position index and a game's key path over it.
  if (size == 0) return 0;
  // Kept from run to run: only the bytes change, not the storage.
  static std::string positions;
  static KeyPositionIndex index;
  const std::size_t full = std::size_t(kKeyNodeCount) * kPositionRecordSize;
  positions.reserve(2 * full);
  positions.assign(bytes);
  while (positions.size() < full)
    positions.append(positions);
  index.Assign(positions);
  DbCurrentGame game;
  for (std::size_t i = 0; i + 1 < size && game.moves.size() < 120; i += 2)
    game.moves.push_back(LoadU16(data + i));
  std::vector<std::uint32_t> path;
  const int found = FindKeyPath(index, path, 100, game, 0);
  FuzzCheck(found >= 0 && std::size_t(found) <= path.size());
  if (found > 0) FuzzCheck(path[std::size_t(found) - 1] < kKeyNodeCount);
  FindKeyPath(index, path, 100, game, int(size % 130));
  return 0;
}
