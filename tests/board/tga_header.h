// The 18-byte header of a targa file, for tests that lay files out by hand.
#pragma once

#include <string>

namespace qv {

// Image type, size, bits per pixel and descriptor; by default no id and no
// colour map.
inline std::string TgaHeader(int type, int width, int height, int depth, int descriptor,
                             int idLength = 0, int mapType = 0, int mapLength = 0,
                             int mapBits = 0) {
  std::string h(18, '\0');
  h[0] = static_cast<char>(idLength);
  h[1] = static_cast<char>(mapType);
  h[2] = static_cast<char>(type);
  h[5] = static_cast<char>(mapLength & 0xFF);
  h[6] = static_cast<char>(mapLength >> 8);
  h[7] = static_cast<char>(mapBits);
  h[12] = static_cast<char>(width & 0xFF);
  h[13] = static_cast<char>(width >> 8);
  h[14] = static_cast<char>(height & 0xFF);
  h[15] = static_cast<char>(height >> 8);
  h[16] = static_cast<char>(depth);
  h[17] = static_cast<char>(descriptor);
  return h;
}

}  // namespace qv
