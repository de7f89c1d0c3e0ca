// The process-wide objects that exist before the program proper starts, in
// their fixed creation order, and the table of reserved IPv4 ranges.
//
// Each subsystem hooks the creation (and, where needed, the destruction) of its
// process-wide objects into the list at the object's place; the entry point
// runs the list once before anything else and tears it down in reverse order
// at exit. Nothing in the list may read settings or files, open windows or
// start threads.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The places of the process-wide objects, in creation order.
enum StaticOrder : int {
  kStaticAnalysisSandbox = 1,
  kStaticCasualGameManager = 2,
  kStaticMaterial1 = 3,
  kStaticOnlineListCache = 4,
  kStaticNetMenuInterface = 5,
  kStaticPrintingLibrary = 6,
  kStaticLabelTextureCoords = 7,
  kStaticCameraConstants = 8,
  kStaticMaterial2 = 9,
  kStaticPieceMoveTransition = 10,
  kStaticMaterial3 = 11,
  kStaticMaterial4 = 12,
  kStaticCrazyhouseHands = 13,
  kStaticEncyclopediaDialog = 14,
  kStaticWindowInput = 15,
  kStaticMessageBox = 16,
  kStaticAccountRecord = 17,
  kStaticProfileTimer = 18,
  kStaticItemList = 19,
  kStaticWebBrowserDialog = 20,
  kStaticWebClient = 21,
  kStaticMiniGames = 22,
  kStaticCommandLineWords = 23,
  kStaticVoiceChat = 24,
  kStatic3dMenuInput = 25,
  kStatic3dMenuIni = 26,
  kStaticAnimationClasses = 27,
  kStaticNetworkInterface = 28,
  kStaticHiResTimer = 29,
  kStaticNetworkTimerList = 30,
  kStaticPlayerList = 31,
  kStaticStandardStreams = 32,
  kStaticLanClient = 33,
  kStaticMillisecondTimers = 34,
  kStaticReservedIpv4Table = 35,
  kStaticOrderCount = 35,
};

// What lives at a place ("frame profiler", ...); empty outside 1..35.
std::string_view StaticObjectName(int order);

class StaticInitList {
 public:
  // Hooks an object in at its place; objects at one place are created in the
  // order they were hooked in. `shutdown` may be empty. False (and nothing
  // hooked) for a place outside 1..35 or once the list has run.
  bool Register(int order, std::string name, std::function<void()> init,
                std::function<void()> shutdown = {});
  // Creates every hooked object in order; runs once.
  void RunInit();
  // Destroys, in reverse order of creation, the objects whose creation ran;
  // runs once.
  void RunShutdown();

  bool initialised() const { return initialised_; }
  // The names of the hooked objects in creation order.
  std::vector<std::string> Names() const;

 private:
  struct Entry {
    int order;
    std::string name;
    std::function<void()> init;
    std::function<void()> shutdown;
  };
  std::vector<Entry> entries_;  // sorted by order, stable within a place
  std::size_t created_ = 0;     // entries whose init has run
  bool initialised_ = false;
  bool shut_down_ = false;
};

// The program's list, with the shell's own objects (the frame profiler and the
// IPv4 range table) already hooked in.
StaticInitList& ProcessStaticInit();

// ---- Reserved IPv4 ranges ----------------------------------------------------

struct Ipv4Range {
  std::uint32_t address;  // host byte order
  int prefix;
};

// The reserved ranges that are not public internet space: "this
// network", private, shared, loopback, link-local, protocol assignments,
// documentation, relay anycast, benchmarking, multicast, reserved and
// broadcast.
std::span<const Ipv4Range> ReservedIpv4Ranges();
// Whether the address (host byte order) lies in one of those ranges.
bool IsReservedIpv4(std::uint32_t address);
// The same for an address in network byte order, as the socket calls give it.
bool IsReservedIpv4NetworkOrder(std::uint32_t address);
// The same for a dotted address text; false when the text is no address.
bool IsReservedIpv4Text(const std::string& dotted);

}  // namespace qv
