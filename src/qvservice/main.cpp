// qvservice --data <folder> [--listen <address>] [--ports-file <file>]
// The service host: its router listens on the address (127.0.0.1 unless
// told) at port 7700, or at a free port with --listen <address>:0; the
// ports file names the router's and the module server's ports.
// With --web <address>:<port> the web host serves there too (HTTPS with
// --web-cert and --web-key; --web-px-ini names the served "PX.ini";
// --web-fault makes it misbehave for tests: nostart, split, noend, oversize,
// refuse); --web-test-clock on serves the test control that moves the host's
// clock forward; --web-ladder-experience <games>:<rating> sets what a player
// needs to create a ladder (50:1200 unless told); --web-clan-experience
// <games> what he needs to create a clan (100 unless told).
// --test-seed-player <name>:<games>:<rating> (repeatable, for walk-throughs
// and tests only) shows the player's record with at least that many games
// and that rating (seeded_players.h).
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "qvservice/service_host.h"
#include "qvservice/web_host.h"

namespace {

volatile sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
  stopRequested = 1;
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: qvservice --data <folder> [--listen <address>[:<port>]] "
      "[--ports-file <file>] [--web <address>:<port>] [--web-cert <file>] "
      "[--web-key <file>] [--web-px-ini <file>] [--web-fault <kind>] [--web-test-clock on] "
      "[--web-ladder-experience <games>:<rating>] [--web-clan-experience <games>] "
      "[--test-seed-player <name>:<games>:<rating>]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qv::HostOptions options;
  options.routerPort = 7700;
  qv::WebHostOptions web;
  bool withWeb = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    if (arg == "--data") {
      options.dataFolder = value;
    } else if (arg == "--listen") {
      const auto colon = value.rfind(':');
      options.listenAddress = value.substr(0, colon);
      if (colon != std::string::npos) {
        char* end = nullptr;
        const long port = std::strtol(value.c_str() + colon + 1, &end, 10);
        if (*end != '\0' || port < 0 || port > 65535) return Usage();
        options.routerPort = static_cast<std::uint16_t>(port);
      }
    } else if (arg == "--ports-file") {
      options.portsFile = value;
    } else if (arg == "--web") {
      const auto colon = value.rfind(':');
      if (colon == std::string::npos) return Usage();
      char* end = nullptr;
      const long port = std::strtol(value.c_str() + colon + 1, &end, 10);
      if (*end != '\0' || port <= 0 || port > 65535) return Usage();
      web.address = value.substr(0, colon);
      web.port = static_cast<std::uint16_t>(port);
      withWeb = true;
    } else if (arg == "--web-cert") {
      web.certFile = value;
    } else if (arg == "--web-key") {
      web.keyFile = value;
    } else if (arg == "--web-px-ini") {
      web.pxIniFile = value;
    } else if (arg == "--web-fault") {
      if (!qv::ParseWebFault(value, web.fault)) return Usage();
    } else if (arg == "--web-test-clock") {
      if (value != "on") return Usage();
      web.testClock = true;
    } else if (arg == "--web-ladder-experience") {
      int games = 0;
      int rating = 0;
      char tail = 0;
      if (std::sscanf(value.c_str(), "%d:%d%c", &games, &rating, &tail) != 2 || games < 0 ||
          rating < 0)
        return Usage();
      web.ladders.experienceGames = games;
      web.ladders.experienceRating = rating;
    } else if (arg == "--web-clan-experience") {
      int games = 0;
      char tail = 0;
      if (std::sscanf(value.c_str(), "%d%c", &games, &tail) != 1 || games < 0) return Usage();
      web.clans.experienceGames = games;
    } else if (arg == "--test-seed-player") {
      if (!qv::ParseSeededPlayer(value, options.seededPlayers)) return Usage();
      web.seededPlayers = options.seededPlayers;
    } else {
      return Usage();
    }
  }
  if (options.dataFolder.empty()) return Usage();
  std::error_code made;
  std::filesystem::create_directories(options.dataFolder, made);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTERM, OnStopSignal);
  signal(SIGINT, OnStopSignal);
  qv::ServiceHost host(options);
  std::string error;
  if (!host.Start(error)) {
    std::fprintf(stderr, "qvservice: %s\n", error.c_str());
    return 1;
  }
  web.dataFolder = options.dataFolder;
  qv::WebHost webHost(web);
  if (withWeb && !webHost.Start(error)) {
    std::fprintf(stderr, "qvservice: web host: %s\n", error.c_str());
    return 1;
  }
  while (!stopRequested)
    host.Step(200);
  return 0;
}
