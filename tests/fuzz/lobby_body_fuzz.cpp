// The bodies of the lobby's discovery replies as a peer sends them: the
// first byte picks a session body (even) or a player body (odd), the rest is
// the body. What reads must keep its counts and texts in bounds and write
// back to a body that reads the same.
#include <cstring>
#include <vector>

#include "fuzz_entry.h"
#include "net/lobby_records.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t* body = data + 1;
  const int length = static_cast<int>(size - 1);
  if ((data[0] & 1) != 0) {
    qv::CLobbyPlayer player;
    if (player.ReadBody(body, length) != qv::kPlayerBodySize) return 0;
    FuzzCheck(std::memchr(player.name, 0, sizeof player.name) != nullptr);
    return 0;
  }
  static qv::CLobbySession session;
  session.Reset();
  const int read = session.ReadBody(body, length, 100000);
  if (read < 0) return 0;
  FuzzCheck(session.players >= 0 && session.spectators >= 0);
  FuzzCheck(session.players + session.spectators <= qv::kSessionBodyEntries);
  FuzzCheck(std::memchr(session.info, 0, sizeof session.info) != nullptr);
  static std::vector<std::uint8_t> again(qv::kSessionBodySize);
  FuzzCheck(session.WriteBody(again.data(), qv::kSessionBodySize, 100000) >= 0);
  static qv::CLobbySession back;
  back.Reset();
  FuzzCheck(back.ReadBody(again.data(), qv::kSessionBodySize, 100000) >= 0);
  FuzzCheck(back.players == session.players && back.spectators == session.spectators);
  FuzzCheck(std::strcmp(back.name, session.name) == 0);
  return 0;
}
