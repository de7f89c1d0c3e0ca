/*
 * Runs a game server on its own thread, from Host until Stop ends it or Finished finds that it
 * ended by itself. Both join the thread before Close frees the server that Run polls.
 */
#include "online/front/lan_game_host.h"

#include <chrono>

#include "online/front/active_session.h"

namespace qv {

CLanGameHost::CLanGameHost(ServerFactory servers) : servers_(std::move(servers)) {
  if (!servers_) servers_ = [] { return std::make_unique<CGameServer>(); };
}

bool CLanGameHost::Host(const SessionParams& params, const CSessionInfo& info, bool serviceMode) {
  if (server_ != nullptr) return false;
  std::uint8_t text[kSessionTextSize];
  if (!info.Serialize(text)) return false;
  server_ = servers_();
  if (server_ == nullptr) return false;
  controller_ = std::make_unique<CMyGameServerController>(info.uid);
  controller_->AttachServer(server_.get());
  if (!server_->Start(true, !serviceMode) ||
      !server_->CreateSession(params.name, params.creator, true, params.maxPlayers,
                              params.maxSpectators, params.password, kSessionVersion,
                              reinterpret_cast<const char*>(text), false)) {
    // Undoes the partial start, so a later Host finds no server and can try again.
    Close();
    return false;
  }
  stop_ = false;
  // Set before the thread starts; set afterwards, it could overwrite the false of a Run that ended
  // at once.
  running_ = true;
  thread_ = std::thread(&CLanGameHost::Run, this);
  return true;
}

void CLanGameHost::Run() {
  while (!stop_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!server_->Poll()) break;
  }
  running_ = false;
}

void CLanGameHost::Stop() {
  if (server_ == nullptr) return;
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  Close();
}

bool CLanGameHost::Finished() {
  if (server_ == nullptr || running_) return false;
  // Run has left its loop, so this join is short. Close then clears server_, so the end is
  // reported once.
  if (thread_.joinable()) thread_.join();
  Close();
  return true;
}

void CLanGameHost::Close() {
  if (server_ != nullptr) server_->Stop();
  // The controller lets go of the server before either is destroyed.
  if (controller_ != nullptr) controller_->DetachServer();
  controller_.reset();
  server_.reset();
  stop_ = false;
}

}  // namespace qv
