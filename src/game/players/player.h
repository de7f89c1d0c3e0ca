// The player of one side of a game, whoever it is: the person at this
// computer (HumanPlayer), an engine (ComputerPlayer), a player at another
// computer (RemotePlayer), and the two that take over all of a game's moves
// while they run: the analysis sandbox (SandboxPlayer) and a mini-game
// (MiniGamePlayer). SubmitMove, the take-backs, the replay and the engine
// control ask the player of a side what it does, instead of testing the
// slot's kind or the game's mode.
//
// A game's two players are those of its White and Black slots: PlayerOfSlot
// seats one by the slot's kind (the field the saved game keeps, and which
// rooms, dialogs and loaders set) and the game's mode. Players hold no state:
// what a side keeps between moves (its engine, its last line, its clock)
// stays in its EngineSlot and the game.
//
// A new kind of player is a class deriving from Player that answers what
// differs from the defaults below, a PlayerKind value for its slots
// (engine_slot.h), and its line in SeatPlayer (player.cpp). Main thread only.
#pragma once

#include <optional>

#include "chess/board.h"

namespace qv {

struct GameRecord;
struct EngineSlot;

class Player {
 public:
  Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  virtual ~Player() = default;

  // --- who plays ---
  // Its moves come from the board at this computer: a person. A person's move
  // ends the blunder check of the move before and, in a simultaneous
  // exhibition, moves on to the next board.
  virtual bool MovesByBoard() const { return false; }
  // It thinks and answers: it hears every move of the game and is made to
  // move when its turn comes.
  virtual bool Thinks() const { return false; }
  // It plays at this computer (a person or an engine): its moves are sent to
  // a remote opponent.
  virtual bool PlaysHere() const { return false; }
  // Its moves come from another computer: they get no time comment here.
  virtual bool MovesFromAfar() const { return false; }

  // --- moves ---
  // A player that runs the game's moves itself takes a submitted move whole
  // and answers SubmitMove's code; the others leave the move to the game.
  virtual std::optional<int> TakeOverMove(GameRecord& /*game*/, const MoveRecord& /*move*/) const {
    return std::nullopt;
  }
  // The opponent's move was played and this player (of `slot`) is to move;
  // answer: it may start thinking (not while a mate is being solved).
  virtual void HearOpponentMove(GameRecord& /*game*/, EngineSlot& /*slot*/,
                                const MoveRecord& /*move*/, bool /*answer*/) const {}
  // A move made at this computer reaches it: true when it took the move (a
  // remote player sends it on).
  virtual bool ReceiveLocalMove(const MoveRecord& /*move*/) const { return false; }
  // A move was replayed and this player is to move; lineEnds: no move of the
  // game follows, so the game goes on from here.
  virtual void HearReplayedMove(GameRecord& /*game*/, const MoveRecord& /*move*/,
                                bool /*lineEnds*/) const {}

  // --- turns, take-backs, pauses ---
  // The game's engines start: 1 when this player's engine failed to start.
  virtual int Start(GameRecord& /*game*/, EngineSlot& /*slot*/) const { return 0; }
  // Its turn begins after a start, a resume or a pause ended; 1 when it
  // started thinking.
  virtual int TakeTurn(GameRecord& /*game*/) const { return 0; }
  // Around a take-back of the player to move.
  virtual void BeforeTakeBack(GameRecord& /*game*/) const {}
  virtual void AfterTakeBack(GameRecord& /*game*/) const {}
  // A take-back left it to move: it waits for the user to wake it.
  virtual void WaitAfterTakeBack(GameRecord& /*game*/) const {}
  // Its moves are timed by the game's clocks, so deleting a move or going
  // back to the start sets the clocks back too.
  virtual bool TimedByGameClocks() const { return true; }
};

// The player of a slot of the game (White's or Black's).
const Player& PlayerOfSlot(GameRecord& game, const EngineSlot& slot);
// side kWhite or kBlack.
const Player& PlayerOfSide(GameRecord& game, int side);
// The player of the side to move (the sandbox's side while it runs).
const Player& PlayerToMove(GameRecord& game);
// The player of a slot kind, whatever the game's mode.
const Player& SeatPlayer(int kind);

}  // namespace qv
