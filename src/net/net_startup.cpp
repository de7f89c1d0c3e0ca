#include "net/net_startup.h"

#include <mutex>
#include <thread>

#include "net/frame_tables.h"
#include "net/server_message.h"

namespace qv {

namespace {

// Networking start-up state; NetStartup and NetShutdown run on the main thread.
struct StartupState {
  int users = 0;
  std::atomic<bool> stop{false};
  std::thread thread;
  std::atomic<std::uint16_t> port{17110};
  std::function<std::string()> iniSource;
};

StartupState& State() {
  static StartupState state;
  return state;
}

// Stops the poll thread and closes the layer it polls, where they run.
void StopPollThread() {
  StartupState& state = State();
  if (UdpMuxLayer* layer = RegisteredMuxLayer()) {
    state.stop = true;
    layer->Wake();
    if (state.thread.joinable()) state.thread.join();
    layer->Close();
    RegisterMuxLayer(nullptr);
  }
}

}  // namespace

UdpMuxLayer& TheUdpMuxLayer() {
  static UdpMuxLayer layer;
  return layer;
}

std::uint16_t NetMuxPort() {
  return State().port.load();
}
void SetNetMuxPort(std::uint16_t port) {
  State().port.store(port);
}
int NetUserCount() {
  return State().users;
}
void SetNetIniSource(std::function<std::string()> source) {
  State().iniSource = std::move(source);
}

int NetPollThread(UdpMuxLayer* layer, const std::atomic<bool>* stop) {
  if (layer == nullptr) return 0;
  while (!stop->load()) {
    layer->WaitForWork(10);
    if (stop->load()) break;
    layer->Poll();
  }
  return 0;
}

std::int16_t NetStartup(bool withThread) {
  StartupState& state = State();
  // No connection exists before the first user: the constants change only here.
  if (state.users == 0) {
    SeedFrameRandom();
    InstallFrameTables(ReadFrameTables(state.iniSource ? state.iniSource() : std::string()));
  }
  if (state.users > 0 && (!withThread || RegisteredMuxLayer() != nullptr)) {
    ++state.users;
    return 0;
  }
  if (!withThread) {
    ++state.users;
    return 0;
  }
  UdpMuxLayer& layer = TheUdpMuxLayer();
  CInetAddr address;
  address.SetAddress(0, NetMuxPort());
  RegisterMuxLayer(&layer);
  state.stop = false;
  if (layer.Open(address) != 0) {
    RegisterMuxLayer(nullptr);
    return kNetStartupFailed;
  }
  // A user that never shut down (the program quitting with a connection
  // still open) must not leave the poll thread running into the exit
  // handlers: a joinable thread there aborts the program, and the layer it
  // polls goes first. Made after the layer, this is undone before it.
  static struct StopAtExit {
    ~StopAtExit() { StopPollThread(); }
  } stopAtExit;
  try {
    state.thread = std::thread(NetPollThread, &layer, &state.stop);
  } catch (...) {
    layer.Close();
    RegisterMuxLayer(nullptr);
    return kNetStartupFailed;
  }
  ++state.users;
  return 0;
}

std::int16_t NetShutdown() {
  StartupState& state = State();
  --state.users;
  if (state.users > 0) return 0;
  if (state.users < 0) {
    state.users = 0;
    return 0;
  }
  StopPollThread();
  return 0;
}

}  // namespace qv
