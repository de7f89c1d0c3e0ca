// The service configuration "PX.ini" as the web host sends it.
#include "fuzz_entry.h"
#include "online/front/web_reply.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::PxServerLists lists;
  std::string error;
  if (!qv::ParsePxIni(FuzzText(data, size), lists, error)) {
    FuzzCheck(!error.empty());
    return 0;
  }
  // Never more than ten of a kind, each a short address without blanks and
  // ports in range.
  for (const auto* kind : {&lists.routers, &lists.chatServers, &lists.natServers}) {
    FuzzCheck(kind->size() <= static_cast<std::size_t>(qv::kMaxServersOfKind));
    for (const qv::PxServer& server : *kind) {
      FuzzCheck(!server.host.empty() && server.host.size() <= 127);
      FuzzCheck(server.host.find(' ') == std::string::npos);
      FuzzCheck(server.port >= 0 && server.port <= 65535);
      FuzzCheck(server.launcherPort >= 0 && server.launcherPort <= 65535);
    }
  }
  return 0;
}
