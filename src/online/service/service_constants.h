// The values every peer of the online service must share to read the others:
// the keyless body scrambler's offset, the chat stream's cipher key, the two
// login key texts that answer the chat server's challenge and the two decimal
// name keys. They are obfuscation, not a secret: every copy of the program
// holds them. The build makes the defaults (tools/service_constants); a
// [service] section of qv.ini may replace any of them. Nothing writes them to
// a trace or a log.
//
// qv.ini keys of [service], each optional; a value that does not read as
// stated leaves that constant at its default:
//   ScramblerOffset=<0..255>
//   ChatKey=<hex, two digits a byte, 16 bytes>
//   LoginKeyA=<36 letters or digits>   LoginKeyB=<57 letters or digits>
//   NameKeyA=<74 decimal digits>       NameKeyB=<106 decimal digits>
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qv {

inline constexpr int kPxLoginKeyALength = 36;
inline constexpr int kPxLoginKeyBLength = 57;
inline constexpr int kPxNameKeyADigits = 74;
inline constexpr int kPxNameKeyBDigits = 106;

struct ServiceConstants {
  std::uint8_t scramblerOffset = 0;
  std::array<std::uint8_t, 16> chatKey{};
  std::string loginKeyA;
  std::string loginKeyB;
  std::string nameKeyA;
  std::string nameKeyB;
};

// The values the build made.
ServiceConstants DefaultServiceConstants();
// The defaults with the [service] keys of the ini file applied.
ServiceConstants ReadServiceConstants(const std::string& iniFile);

// The constants every object of the library uses; the defaults until
// InstallServiceConstants replaces them, before any connection exists.
const ServiceConstants& ActiveServiceConstants();
void InstallServiceConstants(const ServiceConstants& constants);

}  // namespace qv
