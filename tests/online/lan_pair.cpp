/*
 * Drives two controllers through hosting, joining and play, and moves the bytes each fake client
 * recorded into the other side's receivers. Sending only queues a frame; nothing arrives until
 * Pump, CarryToTheOther or Dispatch hands it over. Two pieces of shared state say who is acting:
 * the global message route, set by As before a side does anything that may send, and acting_,
 * which tells the game layer's hook whose local move it has. SetUp installs those hooks in the
 * global services and TearDown puts the old ones back.
 */
#include "lan_pair.h"

#include "chess/fen.h"
#include "game/game_result.h"
#include "online/front/active_session.h"

namespace qv::testing_lan {

namespace {

// a8 = 0, a1 = 112.
std::uint8_t Square(const char* text) {
  // Rows are 16 apart with rank 8 first, so "e2" gives (7 - 1) * 16 + 4 = 100 and "e4" gives 68.
  // The text is not checked; it must hold a file a to h and a rank 1 to 8.
  return static_cast<std::uint8_t>((7 - (text[1] - '1')) * 16 + (text[0] - 'a'));
}

std::vector<std::uint8_t> Frame(std::uint8_t type, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> frame;
  GameMessageFrame::Build(type, 1000, payload.data(), static_cast<int>(payload.size()), frame);
  return frame;
}

// The side whose room holds the game, for the game layer's calls.
Side* OwnerOf(Side* a, Side* b, GameRecord* game) {
  // The null test comes first because a side without a room game also returns null from Game() and
  // would otherwise count as the owner.
  if (game != nullptr && game == a->Game()) return a;
  if (game != nullptr && game == b->Game()) return b;
  return nullptr;
}

}  // namespace

std::vector<std::uint8_t> MoveFrame(std::uint8_t from, std::uint8_t to, std::uint16_t ply,
                                    std::uint16_t id) {
  // Write gets a bare pointer, so the buffer must already have the full wire size.
  std::vector<std::uint8_t> payload(kMoveWireSize);
  MoveWire wire;
  wire.from = from;
  wire.to = to;
  wire.ply = ply;
  wire.id = id;
  wire.Write(payload.data());
  return Frame(kMsgMove, payload);
}

std::vector<std::uint8_t> CommandFrame(std::int32_t command, std::uint8_t colour,
                                       std::uint16_t id) {
  std::vector<std::uint8_t> payload(8);
  // Low byte first: command 300 becomes 44, 1, 0, 0. The id below is stored the same way, and byte
  // 5 stays zero.
  for (int i = 0; i < 4; ++i)
    payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(command >> (8 * i));
  payload[4] = colour;
  payload[6] = static_cast<std::uint8_t>(id);
  payload[7] = static_cast<std::uint8_t>(id >> 8);
  return Frame(kMsgChessGame, payload);
}

void LanPair::SetUp() {
  savedServices_ = Services();
  a_ = std::make_unique<Side>("anna", "10.0.0.1", kLanRoomId);
  b_ = std::make_unique<Side>("bert", "10.0.0.2", kOnlineRoomId);
  for (Side* s : {a_.get(), b_.get()}) {
    // Each hook appends one line with a fixed leading word; Shown searches by that prefix, so
    // changing a word here breaks the tests that look for it.
    NetMenuServices& hooks = s->controller.Hooks();
    hooks.openStatusBox = [s](const std::string& text, int) { s->boxes.push_back("box " + text); };
    hooks.openQuestion = [s](GameQuestion kind, const std::string&) {
      s->boxes.push_back("question " + std::to_string(static_cast<int>(kind)));
    };
    hooks.closeQuestion = [s](GameQuestion kind) {
      s->boxes.push_back("closed " + std::to_string(static_cast<int>(kind)));
    };
    hooks.openResultBox = [s](const std::string& text, bool rematch) {
      s->boxes.push_back(std::string("result ") + (rematch ? "rematch " : "") + text);
    };
    hooks.disableResultBoxActions = [s] { s->boxes.push_back("result actions disabled"); };
    hooks.showChatLine = [s](const std::string& text) { s->boxes.push_back("chat " + text); };
    hooks.clearGameLines = [s] { s->boxes.push_back("lines cleared"); };
    hooks.showTimedNotice = [s](const std::string& text, int) {
      s->boxes.push_back("notice " + text);
    };
  }
  // The game layer hands local moves and game ends to the side that owns
  // the game.
  Services().SendLocalMove = [this](const MoveRecord& move) {
    // With no side acting there is no controller to send through, and the move is answered with
    // -1.
    return acting_ != nullptr ? acting_->controller.SendLocalMove(move) : -1;
  };
  Services().OnlineGameOver = [this](int code, int flag, GameRecord* game) {
    // The owner is found by the game's pointer, not by acting_, so an end reported outside a
    // carried frame still reaches the right side. A game of neither side is ignored.
    if (Side* s = OwnerOf(a_.get(), b_.get(), game))
      s->controller.OnlineGameOver(code, flag != 0, game);
  };
}

void LanPair::TearDown() {
  // The route points into one side's front, so it is cleared before the sides are destroyed. The
  // room games go next, while their controllers still exist.
  SetMessageRoute(nullptr);
  for (Side* s : {a_.get(), b_.get()}) {
    if (GameRecord* game = s->Game()) s->controller.DestroyRoomGame(game);
  }
  b_.reset();
  a_.reset();
  // The installed hooks capture this fixture, so they must not outlive it.
  Services() = savedServices_;
}

void LanPair::StartGame(std::int32_t flags, std::int32_t minutes, std::int32_t bonus,
                        const std::function<void()>& betweenJoinAndStart) {
  As(*a_);
  a_->front.SetMode(kModeLan);
  a_->front.Command(1);
  ASSERT_NE(a_->connection, nullptr);
  a_->connection->AddLobbyPlayer(2, "bert", "10.0.0.2");
  As(*b_);
  b_->front.SetMode(kModeLan);
  b_->front.Command(1);
  ASSERT_NE(b_->connection, nullptr);
  b_->connection->AddLobbyPlayer(1, "anna", "10.0.0.1");
  // Ids 1 for A and 2 for B, given to the lobby players above, are used again for the session
  // players and for lobby frames in Pump.
  StartSessions(flags, minutes, bonus, 0, false, nullptr, betweenJoinAndStart);
}

void LanPair::StartSessions(std::int32_t flags, std::int32_t minutes, std::int32_t bonus,
                            std::int32_t uid, bool privateSession, Side* first,
                            const std::function<void()>& betweenJoinAndStart) {
  // A hosts.
  As(*a_);
  a_->front.CreateGameSession(2, 0, privateSession, flags, 1, minutes, bonus, 0, -1, 0, 0, uid, 0);
  CActiveSession& hs = a_->front.ActiveSession();
  hs.StartStep(kStepHost);
  hs.StepCompleted(kStepDone, kNoLeaveReason, 0);
  // The third argument is true for a side's own player: player 1 here, player 2 when B fills its
  // session below.
  hs.AddPlayer(1, "anna", true, "10.0.0.1", "10.0.0.1");
  hs.OnNewMaster(1);
  hs.AddPlayer(2, "bert", false, "10.0.0.2", "10.0.0.2");
  hs.OnPlayerReady(1, true);
  hs.OnPlayerReady(2, true);
  hs.OnMasterEnabled(true);
  hs.OnGameStarted(true);
  ASSERT_EQ(hs.InGameState(), 2);
  ASSERT_TRUE(a_->controller.IsSessionHost());

  // B joins the listed session.
  As(*b_);
  // A second call, as for a resume, would otherwise leave the earlier session listed beside the
  // new one.
  b_->connection->sessions.RemoveAll();
  auto listed = std::make_unique<CSession>();
  // B joins a copy of the host's own parameters, so the id it looks for and the game settings
  // agree with A's.
  listed->params = hs.params;
  listed->info = hs.info;
  b_->connection->sessions.AddSession(std::move(listed));
  b_->front.SetJoinSessionId(hs.params.id);
  CActiveSession& cs = b_->front.ActiveSession();
  cs.StartStep(kStepJoin);
  cs.StepCompleted(kStepDone, kNoLeaveReason, 0);
  cs.AddPlayer(1, "anna", false, "10.0.0.1", "10.0.0.1");
  cs.OnNewMaster(1);
  cs.AddPlayer(2, "bert", true, "10.0.0.2", "10.0.0.2");
  cs.OnGameStarted(true);
  ASSERT_EQ(cs.InGameState(), 2);
  ASSERT_FALSE(b_->controller.IsSessionHost());
  if (betweenJoinAndStart) betweenJoinAndStart();
  if (serviceMode_) {
    a_->front.SetMode(kModeService);
    b_->front.SetMode(kModeService);
  }

  // Session frames queued by the setup and by betweenJoinAndStart are dropped here; only those
  // sent from BeginGame on are carried. Lobby frames are kept.
  for (Side* s : {a_.get(), b_.get()})
    s->client.sent.clear();
  // With first null the order is A then B and the Pump inside the loop never runs, so both games
  // exist before any frame arrives. With first set to B, B begins, its frames reach A, and only
  // then does A begin.
  Side* second = first == b_.get() ? a_.get() : b_.get();
  for (Side* s : {first != nullptr ? first : a_.get(), second}) {
    As(*s);
    s->controller.BeginGame(0, 1);
    ASSERT_NE(s->Game(), nullptr);
    if (s == first) Pump();
  }
  ASSERT_TRUE(a_->controller.LocalPlaysWhite());
  ASSERT_FALSE(b_->controller.LocalPlaysWhite());
  Pump();
}

void LanPair::LoseTheLink() {
  As(*a_);
  // Nothing is pumped here, so whatever the sides send in response waits in their queues.
  a_->controller.OnPlayersChanged(1007, 0, 2, {});
  As(*b_);
  b_->controller.SetStatus(38, 6);
}

void LanPair::BothWaitForTheOpponent() {
  for (Side* s : {a_.get(), b_.get()}) {
    As(*s);
    s->front.Command(15);
    s->controller.OnStatusBoxResult(kAnswerYes);
  }
}

void LanPair::Dispatch(Side& target, std::uint16_t senderId,
                       const std::vector<std::uint8_t>& bytes) {
  // Replies made while handling the frame must leave through the target's front, and local moves
  // must count as its own. acting_ stays set on return; the callers clear it.
  As(target);
  acting_ = &target;
  CActiveSession& session = target.front.ActiveSession();
  // Only players are searched, so a spectator or stranger yields null and the frame is dispatched
  // without a move receiver.
  const CPlayer* sender = session.players.FindById(senderId);
  target.front.Receivers().DispatchSession(senderId, bytes.data(), static_cast<int>(bytes.size()),
                                           sender != nullptr ? sender->moveReceiver : nullptr);
}

void LanPair::CarryToTheOther(Side& from) {
  Side& to = &from == a_.get() ? *b_ : *a_;
  std::vector<testing_front::SentFrame> frames;
  // Taking the queue first means no frame is carried twice; the replies gather in the other side's
  // queue.
  frames.swap(from.client.sent);
  const std::uint16_t senderId = from.front.GetOwnSessionPlayerId();
  for (const auto& frame : frames)
    Dispatch(to, senderId, frame.bytes);
  acting_ = nullptr;
}

void LanPair::Pump() {
  // A reply from B to A's frame is carried in the same round, A's answer to that in the next. The
  // limit of 50 stops two sides that keep answering each other from hanging the test.
  for (int round = 0; round < 50; ++round) {
    bool any = false;
    for (Side* from : {a_.get(), b_.get()}) {
      Side* to = from == a_.get() ? b_.get() : a_.get();
      std::vector<testing_front::SentFrame> frames;
      // Dispatching can add to this same queue, since a frame to all comes back to its sender, so
      // the loop walks a detached copy and new frames wait for the next round.
      frames.swap(from->client.sent);
      const std::uint16_t senderId = from->front.GetOwnSessionPlayerId();
      for (const auto& frame : frames) {
        any = true;
        std::vector<Side*> targets = {to};
        if (frame.call == "SendToAll") targets.push_back(from);
        for (Side* target : targets)
          Dispatch(*target, senderId, frame.bytes);
      }
      if (from->connection == nullptr) continue;
      std::vector<testing_front::SentFrame> lobby;
      lobby.swap(from->connection->lobby);
      // Lobby frames go to the other side only, whether addressed to one player or to the others.
      const std::uint16_t lobbyId = from == a_.get() ? 1 : 2;
      for (const auto& frame : lobby) {
        any = true;
        As(*to);
        acting_ = to;
        if (to->connection != nullptr)
          to->connection->receivers.DispatchLobby(lobbyId, frame.bytes.data(),
                                                  static_cast<int>(frame.bytes.size()));
      }
    }
    if (!any) break;
  }
  acting_ = nullptr;
}

// Unlike Play, this does not ask whether the side may move, so the caller must give a side with a
// game and a move that is legal now.
bool LanPair::PlayLost(Side& s, const char* move) {
  GameRecord* game = s.Game();
  MoveRecord record;
  record.from = Square(move);
  record.to = Square(move + 2);
  CompleteMoveFlags(game->board, game->sideToMove, &record, 1);
  As(s);
  acting_ = &s;
  const bool played = SubmitMove(game, &record, false, true) == 0;
  acting_ = nullptr;
  // This drops everything still queued for the side, including frames from before the move; pump
  // first if those matter.
  s.client.sent.clear();
  return played;
}

bool LanPair::Play(Side& s, const char* move) {
  GameRecord* game = s.Game();
  if (game == nullptr || !s.controller.CanLocalPlayerMove(game)) return false;
  MoveRecord record;
  record.from = Square(move);
  record.to = Square(move + 2);
  CompleteMoveFlags(game->board, game->sideToMove, &record, 1);
  // A move whose flags come back as 0xFFFF is turned down before SubmitMove, so the board stays as
  // it was and nothing is sent.
  if (record.flags == 0xFFFF) return false;
  As(s);
  acting_ = &s;
  const bool played = SubmitMove(game, &record, false, true) == 0;
  acting_ = nullptr;
  Pump();
  return played;
}

bool LanPair::BlackResigns() {
  As(*b_);
  if (!b_->controller.AskResign()) return false;
  b_->controller.OnQuestionAnswer(GameQuestion::kResign, kAnswerYes);
  Pump();
  return true;
}

// Returns what the dispatch reports for the frame. B's replies are not pumped, so a test can
// inspect them in B's queue first.
bool LanPair::Forge(std::uint16_t senderId, const std::vector<std::uint8_t>& frame) {
  CActiveSession& session = b_->front.ActiveSession();
  // The watching member is added on first use only, so repeated forgeries do not list it twice.
  if (senderId == 3 && session.spectators.FindById(3) == nullptr)
    session.AddSpectator(3, "mallory", false, "10.0.0.3", "10.0.0.3");
  As(*b_);
  acting_ = b_.get();
  const CPlayer* sender = session.players.FindById(senderId);
  const bool run =
      b_->front.Receivers().DispatchSession(senderId, frame.data(), static_cast<int>(frame.size()),
                                            sender != nullptr ? sender->moveReceiver : nullptr);
  acting_ = nullptr;
  return run;
}

std::string LanPair::Fen(Side& s) {
  GameRecord* game = s.Game();
  // A side without a game gives an empty string, which equals no real position.
  return game != nullptr ? WriteFen(game->board, game->sideToMove, 1, true) : "";
}

bool LanPair::Shown(Side& s, const std::string& prefix) const {
  // Searching backwards from position 0 can match only at the start: "box " finds "box text" but
  // not "result box text". Lines from earlier in the test count too.
  for (const std::string& line : s.boxes)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace qv::testing_lan
