// The NAT module's user in the lab: asks the NAT server named by the ports
// file which public address its game socket (UDP 17110) has, and prints
// "answer <address> <port>" or "no answer".
//
//   nat_lab_client <ports file> <server address>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "online/service/px_nat.h"

namespace {

// Finds the NAT port, binds the game socket, registers the server and then steps the module until
// a result or the deadline. The module works through two callbacks, one sending its packets from
// the game socket and one storing the address found. They share these globals with main without
// locking, so both must run on main's thread.
int gameSocket = -1;
bool answered = false;
qv::PxNatAddress answer;

// Addresses arrive in host byte order, hence htonl and htons.
void SendToken(int, void*, const std::uint8_t* data, int length,
               const qv::PxNatAddress* destination) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(destination->address);
  a.sin_port = htons(destination->port);
  sendto(gameSocket, data, static_cast<std::size_t>(length), 0, reinterpret_cast<sockaddr*>(&a),
         sizeof a);
}

// Other codes leave answered false, so main keeps waiting.
void NoteResult(int, std::int32_t code, void*, const qv::PxNatAddress* found) {
  if (code == qv::kPxNatDone && found) {
    answered = true;
    answer = *found;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  using Clock = std::chrono::steady_clock;
  // Both waiting loops share this one deadline, so a slow ports file leaves less time for the
  // answer.
  const auto until = Clock::now() + std::chrono::seconds(20);
  int natPort = 0;
  while (natPort == 0 && Clock::now() < until) {
    // Reopened on each pass, so a file written after this program starts is still found; a line
    // "nat 4000" gives natPort 4000.
    std::ifstream file(argv[1]);
    std::string word;
    int port = 0;
    while (file >> word >> port)
      if (word == "nat") natPort = port;
    if (natPort == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  gameSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in own{};
  own.sin_family = AF_INET;
  own.sin_port = htons(17110);
  // Binding comes before PxNatStart because the token must leave from port 17110 for its mapping
  // to be the one reported.
  if (natPort == 0 || bind(gameSocket, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
    std::printf("no lab\n");
    return 1;
  }
  qv::PxNatServer server;
  std::snprintf(server.host, sizeof server.host, "%s", argv[2]);
  server.port = static_cast<std::uint16_t>(natPort);
  if (qv::PxNatRegister(&server, 0, "lab", "chess", "0123456789abcdef0123456789abcdef", 120) !=
      qv::kPxNatDone) {
    std::printf("no connection\n");
    return 1;
  }
  int id = 0;
  qv::PxNatStart(&id, SendToken, nullptr, NoteResult, nullptr);
  while (!answered && Clock::now() < until) {
    qv::PxNatStep();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  qv::PxNatStop();
  if (!answered) {
    std::printf("no answer\n");
    return 1;
  }
  // Back to network order for inet_ntop: 0x0AE75A02 prints as 10.231.90.2.
  in_addr a{htonl(answer.address)};
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  std::printf("answer %s %u\n", text, static_cast<unsigned>(answer.port));
  return 0;
}
