// A late spectator's game state as the host sends it (first byte: whether
// the session is a simultaneous exhibition and who sent it), into the
// receiver, and an accepted state's records replayed on a fresh game.
#include <vector>

#include "fuzz_entry.h"
#include "game/game_record.h"
#include "online/lesson_messages.h"
#include "online/online_game.h"
#include "online/spectator_state.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool simul = (data[0] & 1) != 0;
  const auto sender = static_cast<std::uint16_t>((data[0] >> 1) & 3);
  qv::LessonMessageHooks hooks;
  hooks.senderContext = [simul](std::uint16_t id) {
    qv::MessageSenderContext c;
    c.senderKnown = id != 0;
    c.senderIsHost = id == 1;
    c.senderId = id;
    c.joinPending = true;
    c.simul = simul;
    return c;
  };
  bool heard = false;
  qv::SpectatorState state;
  hooks.onSpectatorState = [&](const qv::SpectatorState& s) {
    heard = true;
    state = s;
  };
  std::vector<std::uint8_t> frame;
  if (!qv::GameMessageFrame::Build(qv::kMsgSpectatorInfo, 0, data + 1, static_cast<int>(size - 1),
                                   frame))
    return 0;
  qv::CSpectatorInfoMessage receiver(&hooks);
  receiver.Receive(sender, frame.data(), static_cast<int>(frame.size()));
  if (!heard) return 0;
  FuzzCheck(sender == 1);
  FuzzCheck(state.moves.size() <= static_cast<std::size_t>(qv::kMaxSpectatorMoves));
  FuzzCheck(state.elapsed >= 0 && state.pauseAge >= -1);
  if (state.withState && simul) FuzzCheck(state.rows.size() == state.boardCount);
  // What was accepted builds the same payload again.
  FuzzCheck(qv::BuildSpectatorPayload(state, simul).size() == size - 1);
  if (!simul && !state.moves.empty()) {
    qv::GameRecord* game = qv::CreateGameFromDescription(qv::LobbyGameDescription());
    const qv::SpectatorReplay replay = qv::ReplaySpectatorRecords(game, state.moves);
    FuzzCheck(replay.played <= static_cast<int>(state.moves.size()));
    FuzzCheck(game->CursorPly() == replay.played);
    qv::DestroyGame(game);
  }
  return 0;
}
