#include "database/engine/opening_key.h"

namespace qv::db {

// Until the key is read, no game reaches a key position and the counters stay.
int DbFindKeyPath(const Database&, std::vector<std::uint32_t>& path, int, const DbCurrentGame&,
                  int) {
  path.clear();
  return 0;
}

int DbUpdateKeyCounters(Database&, int, const std::vector<std::uint32_t>&, const DbCurrentGame&,
                        int) {
  return 0;
}

}  // namespace qv::db
