// Squares of the lesson scripts' 0x88 board by name: Sq("e4").
#pragma once

namespace qv {

constexpr int Sq(const char* name) {
  return (name[0] - 'a') + 16 * ('8' - name[1]);
}

}  // namespace qv
