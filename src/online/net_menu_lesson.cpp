// The session controller's spectators, lessons and quiz: the late
// spectator's state sent and replayed, the teacher's steps sent to the
// students, a question passed to the quiz dialog and its answers back, and a
// side handed to a computer personality.
#include <cstring>

#include "game/game_events.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "online/front/network_interface.h"
#include "online/net_menu_interface.h"
#include "online/spectator_state.h"
#include "online/teach_lesson.h"

namespace qv {
namespace {

// Main-window command that opens the quiz dialog with the last question.
constexpr int kQuizCommand = 40234;
// The own lobby states of a watcher and of a student.
constexpr std::uint8_t kLobbyViewing = 3;
constexpr std::uint8_t kLobbyLearning = 4;

}  // namespace

void CNetMenuInterface::SetUpLessonReceivers() {
  lessonHooks_.senderContext = [this](std::uint16_t id) { return SenderContext(id); };
  lessonHooks_.countRefused = [this] { CountRefusedFrame(); };
  lessonHooks_.onSpectatorState = [this](const SpectatorState& state) { OnSpectatorState(state); };
  lessonHooks_.onTeachSteps = [this](const TeachSteps& steps) {
    if (steps.restart) {
      // A student's join is complete with the first steps; the lobby shows
      // the student as learning (after the game's begin, which shows the
      // user at the table).
      joinPending_ = false;
      front_.CompleteCommand(kCommandDone, 0, 0);
      front_.Command(13);
      BeginGame(0, 1);
      front_.SetLobbyState(kLobbyLearning);
    }
    ApplyTeachSteps(steps);
  };
  lessonHooks_.onQuiz = [this](const std::array<std::uint8_t, kQuizSize>& record) {
    lastQuiz_ = record;
    if (services_.postCommand) services_.postCommand(kQuizCommand);
  };
  lessonHooks_.onQuizAnswer = [this](std::uint16_t id, std::int32_t answer) {
    if (quizAnswerSink_) quizAnswerSink_(id, answer);
  };
  lessonHooks_.onSwitchToAI = [this](const SwitchToAI& side) { OnSwitchToAI(side); };
  spectatorInfo_ = std::make_unique<CSpectatorInfoMessage>(&lessonHooks_);
  teachMove_ = std::make_unique<CTeachMoveMessage>(&lessonHooks_);
  quiz_ = std::make_unique<CQuizMessage>(&lessonHooks_);
  quizAnswer_ = std::make_unique<CQuizAnswerMessage>(&lessonHooks_);
  switchToAI_ = std::make_unique<CSwitchToAIMessage>(&lessonHooks_);

  // The teacher's steps leave through this controller's session.
  TheTeachLesson().openQuiz = [this] {
    if (services_.postCommand) services_.postCommand(kQuizCommand);
  };
  TheTeachLesson().sendChunk = [](std::uint16_t target, std::span<const TeachStepWire> steps,
                                  int first) {
    CTeachMoveMessage message;
    message.Build(target, steps, first);
    message.Send(false);
  };
}

void CNetMenuInterface::DropLessonReceivers() {
  const CMessageReceivers& session = front_.Receivers();
  const std::pair<int, CNetworkMessage*> own[] = {
      {kMsgSpectatorInfo, spectatorInfo_.get()},
      {kMsgTeachMove, teachMove_.get()},
      {kMsgQuiz, quiz_.get()},
      {kMsgQuizAnswer, quizAnswer_.get()},
      {kMsgSwitchToAI, switchToAI_.get()},
  };
  for (const auto& [type, receiver] : own)
    if (session.SessionReceiver(type) == receiver) front_.RegisterReceiver(type, nullptr);
  TheTeachLesson().sendChunk = nullptr;
  TheTeachLesson().openQuiz = nullptr;
}

void CNetMenuInterface::BeginLessonRecords() {
  ResetTeachLesson(IsSessionHost() && !IsSpectating());
}

bool CNetMenuInterface::HasLessonBoard() const {
  return !TheTeachLesson().lessonText.empty() || (InGameState() == 2 && IsLessonSession());
}

void CNetMenuInterface::RegisterSpectatorReceivers() {
  joinPending_ = true;
  front_.RegisterReceiver(kMsgSpectatorInfo, spectatorInfo_.get());
  front_.RegisterReceiver(kMsgTeachMove, teachMove_.get());
}

void CNetMenuInterface::SendStateToSpectator(bool /*started*/, std::uint16_t playerId) {
  if (!IsSessionHost()) return;
  if (IsLessonSession()) {
    SendTeachBoard(playerId);
    return;
  }
  const bool simul = simul_ != nullptr && IsSimulSession();
  GameRecord* game = GameOfRoom(room_);
  // Before the first move the newcomer still gets the (empty) game.
  SpectatorState state;
  state.withState = true;
  if (simul)
    state = SimulSpectatorState();
  else if (game != nullptr)
    state = SpectatorStateOf(*game, spectatorMoves_, Now());
  CSpectatorInfoMessage message;
  message.SetState(state, simul);
  message.Init(playerId);
  message.Send(false);
}

void CNetMenuInterface::OnSpectatorState(const SpectatorState& state) {
  joinPending_ = false;
  if (!state.withState) {
    // The host has no game to show: the join ends.
    front_.Command(15);
    return;
  }
  // The join is complete once the state is here; the game is then locked
  // for the newcomer as for the players.
  front_.CompleteCommand(kCommandDone, 0, 0);
  front_.Command(13);
  if (IsSimulSession()) {
    // The boards are made from the host's table, then each replays its own
    // records.
    simulRows_ = state.rows;
    BeginGame(0, 1);
    ReplaySimulState(state);
    front_.SetLobbyState(kLobbyViewing);
    return;
  }
  BeginGame(0, 1);
  GameRecord* game = GameOfRoom(room_);
  if (game == nullptr) return;
  const SpectatorReplay replay = ReplaySpectatorRecords(game, state.moves);
  if (replay.illegal) CountRefusedFrame();
  if (!state.moves.empty() && replay.result == 0)
    RestoreSpectatorClock(*game, state.elapsed, state.pauseAge, Now());
  if (replay.result != 0) OnlineGameOver(replay.result, true, game);
  front_.SetLobbyState(kLobbyViewing);
}

void CNetMenuInterface::OnSwitchToAI(const SwitchToAI& side) {
  GameRecord* game = GameOfRoom(room_);
  // side 1 is White; the game's slots count White as 1, Black as 2.
  if (game != nullptr) {
    SetPlayerName(game, side.side == 1 ? 1 : 2, side.name);
    (side.side == 1 ? game->white : game->black).rating = side.rating;
    PublishGameEvent(game, kEventPlayersChanged);
  }
  computerSide_[side.side == 1 ? 0 : 1] = side.name;
  CloseQuestion(GameQuestion::kTakeback);
}

}  // namespace qv
