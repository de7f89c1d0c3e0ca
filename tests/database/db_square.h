// Square names for the database's own square numbering.
#pragma once

namespace qv::db::test {

// Squares a1 = 0 .. h8 = 63.
constexpr int Sq(const char* name) {
  return (name[0] - 'a') + 8 * (name[1] - '1');
}

}  // namespace qv::db::test
