// Reference-counted start and stop of networking. Every part of the program
// that uses a socket calls NetStartup first and NetShutdown when done; the
// first call that asks for the thread opens the one global UDP mux layer (on
// the mux port, 17110 unless set otherwise) and starts `NetPollThread`, and
// the NetShutdown that brings the count to 0 stops both.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "net/udp_mux_layer.h"

namespace qv {

inline constexpr std::int16_t kNetStartupFailed = -1000;

// 0, or -1000 when the layer cannot be opened or the thread not started. The
// first user also seeds the frame random values and installs the frame
// constants, from the [lan] section of the network ini file (frame_tables.h).
std::int16_t NetStartup(bool withThread);
// Always 0.
std::int16_t NetShutdown();

// The UDP port of the mux layer; read by the NetStartup that opens it.
std::uint16_t NetMuxPort();
void SetNetMuxPort(std::uint16_t port);
int NetUserCount();
// Where the first NetStartup finds the ini file it reads the frame constants
// from, asked at that moment (the program's folder is known by then); none
// (the defaults) until the program names its own.
void SetNetIniSource(std::function<std::string()> source);

// The process's one mux layer.
UdpMuxLayer& TheUdpMuxLayer();

// Runs until stop is set: polls the layer whenever a datagram or queued work
// arrives, and at least every 10 ms. Returns 0.
int NetPollThread(UdpMuxLayer* layer, const std::atomic<bool>* stop);

}  // namespace qv
