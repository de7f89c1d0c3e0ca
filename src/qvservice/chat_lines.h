// The chat server's side of the enciphered line stream: frames of a 16-bit
// big-endian length and a Blowfish-enciphered run of lines, each line at
// most 510 characters and its CRLF; and the answer a client gives to the
// log-in challenge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_crypto.h"

namespace qv {

inline constexpr std::size_t kHostChatLineLimit = 510;
inline constexpr std::size_t kHostChatInputLimit = 16 * 1024;

// One parsed line: the command word and up to 15 parameters (a last one
// after ':' takes the rest of the line).
struct HostChatLine {
  std::string command;
  std::vector<std::string> params;
};
bool ParseHostChatLine(const std::string& text, HostChatLine& line);

class HostChatFramer {
 public:
  HostChatFramer();
  // False when the bytes pass the input limit.
  bool Append(const std::uint8_t* bytes, std::size_t size);
  // Deciphers the whole frames held into lines; false on a frame that does
  // not decipher or a line over the limit.
  bool TakeLines(std::vector<std::string>& lines);
  // One frame carrying the line and its CRLF; false when it does not fit.
  bool Frame(const std::string& line, std::vector<std::uint8_t>& out);

 private:
  std::unique_ptr<PxCipher> cipher_;
  std::vector<std::uint8_t> buffer_;
  std::string partial_;
};

// The IAM answer to "AUTH n" for the nick and user name.
std::string HostChatAnswer(const std::string& nick, const std::string& user,
                           std::uint32_t challenge);

}  // namespace qv
