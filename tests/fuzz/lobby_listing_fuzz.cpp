// The lobby's discovery replies as the LAN connection lists them: the first
// byte picks a session body (even) or a player body (odd), the rest is the
// body. A session that loads lists its members within the record's table,
// counts exactly the members it lists and keeps its texts terminated; a
// player that loads has a terminated name and a record of at most five
// rating rows.
#include <cstring>

#include "fuzz_entry.h"
#include "net/lobby_records.h"
#include "online/front/network_connection.h"
#include "online/front/session.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t* body = data + 1;
  const int length = static_cast<int>(size - 1);
  if ((data[0] & 1) != 0) {
    qv::CLobbyPlayer player;
    if (player.ReadBody(body, length) != qv::kPlayerBodySize) return 0;
    qv::CLPlayer entry;
    if (!entry.LoadFromLobbyPlayer(player)) return 0;
    FuzzCheck(std::memchr(entry.name, 0, sizeof entry.name) != nullptr);
    FuzzCheck(entry.record.entryCount <= qv::kRatingEntries);
    return 0;
  }
  static qv::CLobbySession record;
  record.Reset();
  if (record.ReadBody(body, length, 100000) < 0) return 0;
  record.id = 1;
  qv::CSessionList list;
  qv::CSession* session = list.AddSession(record, 1);
  if (session == nullptr) return 0;
  FuzzCheck(list.Count() == 1);
  FuzzCheck(session->players.Count() ==
            session->params.playerCount + session->params.spectatorCount);
  FuzzCheck(session->players.Count() <= qv::kLobbyTablePlayers);
  FuzzCheck(std::memchr(session->params.name, 0, sizeof session->params.name) != nullptr);
  FuzzCheck(std::memchr(session->params.creator, 0, sizeof session->params.creator) != nullptr);
  FuzzCheck(session->info.valid == 1);
  // The same record again replaces it in place.
  FuzzCheck(list.UpdateSession(record));
  FuzzCheck(list.Count() == 1 && list.FindSession(1) != nullptr);
  return 0;
}
