// Two session controllers over two network fronts in one process, linked by
// hand: each front runs on a fake connection and a fake game client, and
// `Pump` carries the frames one side's client was asked to send to the other
// side (and back to the sender for "all"). Side A hosts and plays White in
// room 16, side B joins and plays Black in room 11, so that each has its own
// room game. Frames can be forged to B as if from another member.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/front/session_records.h"
// (before the fakes, whose observer reads the session record)
#include "front/fake_front.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "online/front/network_interface.h"
#include "online/net_menu_interface.h"

namespace qv::testing_lan {

using testing_front::FakeGameClient;

class PairConnection final : public CNetworkConnection {
 public:
  PairConnection(const char* nick, const char* address) {
    state_ = kConnectionOpen;
    std::strcpy(nickname, nick);
    std::strcpy(ownAddress1, address);
  }
  int Poll() override { return kEventNothing; }
  void Shutdown() override { ++shutdowns; }
  // Hosting (9) runs a game server until it is stopped (16).
  void StartOperation(int code) override {
    // A command the test answers later (CompleteCommand) stays pending.
    if (std::find(answeredLater.begin(), answeredLater.end(), code) != answeredLater.end()) {
      SetResult(kCommandPending, 0);
      return;
    }
    if (code == 9) state_ = kConnectionHosting;
    if (code == 16 && state_ == kConnectionHosting) state_ = kConnectionHostMode;
    SetResult(1, 2);
  }
  void SendLobbyFrame(bool toOne, std::uint16_t target, const std::uint8_t* frame,
                      int length) override {
    lobby.push_back({toOne ? "LobbyToPlayer" : "LobbyToOthers", target, kGameMessageOp,
                     std::vector<std::uint8_t>(frame, frame + length), true});
  }
  void AddLobbyPlayer(std::uint16_t id, const char* name, const char* address) {
    auto* p = new CLPlayer;
    p->id = id;
    std::strcpy(p->name, name);
    std::strcpy(p->externalAddress, address);
    players.AddSorted(p);
  }
  void SetOwnId(std::uint16_t id) { ownPlayerId_ = id; }
  std::vector<testing_front::SentFrame> lobby;
  std::vector<int> answeredLater;
  int shutdowns = 0;
};

struct Side {
  Side(const char* nick, const char* address, int room)
      : front(
            [this, nick, address](int) -> std::unique_ptr<CNetworkConnection> {
              auto made = std::make_unique<PairConnection>(nick, address);
              connection = made.get();
              return made;
            },
            {[this]() -> IGameClient* { return &client; }, [](IGameClient*) {}}),
        controller(front, {}, room) {
    front.SetObserver(&controller);
  }
  GameRecord* Game() { return GameOfRoom(controller.Room()); }

  FakeGameClient client;
  PairConnection* connection = nullptr;
  CNetworkInterface front;
  CNetMenuInterface controller;
  std::vector<std::string> boxes;  // what the windows were asked to show
};

class LanPair : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Both sides in a running game of the session flags (A hosts, White);
  // betweenJoinAndStart as for StartSessions.
  void StartGame(std::int32_t flags = 4, std::int32_t minutes = 5, std::int32_t bonus = 3,
                 const std::function<void()>& betweenJoinAndStart = {});
  // The same for a session made again under the uid (a resume): A hosts a
  // private session, and both sides' games begin. With first given, that
  // side's game begins and what it sends arrives before the other's begins,
  // as on a network where the two starts reach the sides at different times.
  // betweenJoinAndStart runs once both are in the session, before either
  // game begins.
  void StartSessions(std::int32_t flags, std::int32_t minutes, std::int32_t bonus, std::int32_t uid,
                     bool privateSession, Side* first = nullptr,
                     const std::function<void()>& betweenJoinAndStart = {});
  // A move on s's board whose frames are lost on the way.
  bool PlayLost(Side& s, const char* move);
  // The link between the two is lost during their game: White's copy hears
  // Black leave, Black's is told the connection went.
  void LoseTheLink();
  // Each side answers the lost link's question: wait for the opponent.
  void BothWaitForTheOpponent();
  // Acts as side s: the messages it sends go through its own front.
  void As(Side& s) { SetMessageRoute(&s.front); }
  // Carries every frame sent so far to its receivers, until none is left.
  void Pump();
  // Carries the session frames from has sent so far to the other side only,
  // once: what the other side sends to all does not come back yet.
  void CarryToTheOther(Side& from);
  // Plays a move on side s's board as its user would ("e2e4").
  bool Play(Side& s, const char* move);
  // B resigns as its user would (asks, answers yes) and every frame is
  // carried; false when B may not resign now.
  bool BlackResigns();
  // A frame that reaches B from the member senderId: 1 the host, 3 a
  // watching member (added as a spectator), any other id a stranger.
  bool Forge(std::uint16_t senderId, const std::vector<std::uint8_t>& frame);
  std::string Fen(Side& s);
  void Dispatch(Side& target, std::uint16_t senderId, const std::vector<std::uint8_t>& bytes);
  bool Shown(Side& s, const std::string& prefix) const;

  std::unique_ptr<Side> a_;
  std::unique_ptr<Side> b_;
  // The sessions' games begin in online-service mode (on the same links).
  bool serviceMode_ = false;
  Side* acting_ = nullptr;
  GameServices savedServices_;
};

std::vector<std::uint8_t> MoveFrame(std::uint8_t from, std::uint8_t to, std::uint16_t ply,
                                    std::uint16_t id = 2);
std::vector<std::uint8_t> CommandFrame(std::int32_t command, std::uint8_t colour,
                                       std::uint16_t id = 0xFFFF);

}  // namespace qv::testing_lan
