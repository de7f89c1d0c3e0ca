// The frame scrambler of the LAN game library: obfuscation of frame bytes
// with the shared tables of frame_tables.h, so that a frame is not plain on
// the wire. It hides nothing from anyone who holds the program.
//
// Mode 0 (frames on a stream connection) changes the scrambler with every
// byte: each end keeps one instance for what it sends and one for what it
// receives, both reset when the connection starts, and frames read only in
// the order they were written. Mode 1 (datagrams) leaves the instance as it
// was, so datagrams read in any order.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

struct FrameTables;

class CSimpleCrypt {
 public:
  enum Mode { kStreamMode = 0, kDatagramMode = 1 };

  CSimpleCrypt() = default;
  virtual ~CSimpleCrypt() = default;

  void Reset();
  void Scramble(std::uint8_t* data, int length, int mode);
  void Unscramble(std::uint8_t* data, int length, int mode);

  // The tables of the process unless a test hands others.
  void UseTables(const FrameTables* tables) { tables_ = tables; }

 private:
  void XorKeys(std::uint8_t* data, int length, bool withB);
  void Permute(std::uint8_t* data, int length, bool inverse);
  const FrameTables& Tables() const;

  std::array<int, 4> positionA_{};
  std::array<int, 4> positionB_{};
  std::array<int, 4> savedA_{};
  int orderPosition_ = 0;
  const FrameTables* tables_ = nullptr;
};

}  // namespace qv
