// The boards of a simultaneous exhibition played over a session: the host
// plays one side against several opponents, one board per opponent, and sees
// one board at a time (the shown board, cursor 0 of the board list); moves,
// draw offers and results for the other boards are played or held on those
// boards until the host comes to them.
//
// Boards are keyed by the session player id of the host's opponent at that
// board. A received move names its board; it is played only when the board
// exists, its game runs, and the sender sits at that board (the host or that
// board's opponent) with its colour to move. Everything else is dropped.
//
// The session controller owns one `SimulExhibition` per running exhibition
// and tells it what arrived; the exhibition calls back through `SimulHooks`
// for what only the room and the network can do (show a game, send the board
// switch, play a move with the legality check, end a game, start an engine).
// The rotation timer is polled with the caller's clock, so a test drives it
// with a fake one. Main thread only; no Qt.
//
// Clocks: each board's clocks run for that board's side to move, except the
// host's: the host's clock of a board runs only while the host plays that
// board (the board marked current by the host's switch). A board the host
// leaves with the host to move has that clock brought up to date and
// paused; the board the host comes to has it running again. A board that
// has no move yet keeps the clock it was made with (paused until the host's
// first move there).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"
#include "tournaments/simul_board_list.h"

namespace qv {

struct GameRecord;

enum class SimulRole { kHost, kOpponent, kSpectator };

// Board id meaning "the next unfinished board" (the rotation's switch).
inline constexpr std::uint16_t kNextSimulBoard = 0xFFFF;
// The rotation's interval while the computer plays for the host.
inline constexpr std::uint32_t kSimulTimerIntervalMs = 2000;
// A held move whose flags carry this is a draw offer waiting on its board.
inline constexpr std::uint16_t kSimulDrawOfferFlag = 0x800;
// A board's held result once it has been applied to the board's game.
inline constexpr std::int32_t kSimulResultApplied = -1;

struct SimulHooks {
  // The board's game becomes the room's shown game.
  std::function<void(GameRecord* game)> showGame;
  // The host tells every member which board it now plays.
  std::function<void(std::uint16_t boardId)> sendSwitch;
  // The boxes of the board being left close: its questions and its result.
  std::function<void()> closeQuestions;
  // The draw offer held on the board just shown is asked again.
  std::function<void(GameRecord* game)> askDraw;
  // A board's opponent moved while a draw offer waited there: the offer is
  // taken as refused (the controller says so in the game's chat).
  std::function<void(std::uint16_t boardId)> drawRefusedByMove;
  // Plays a move on a board's game, checking it is legal there; false when
  // it is not (nothing was played).
  std::function<bool(GameRecord* game, const MoveRecord& move)> playMove;
  // Ends a board's game with a result code.
  std::function<void(GameRecord* game, int result)> endGame;
  // The computer playing for the host starts thinking on this game.
  std::function<void(GameRecord* game)> engineGo;
  // Every board is over: the host's wins, draws and losses.
  std::function<void(const SimulCounts& counts)> allOver;
};

// A board whose side to move ran out of time.
struct SimulOverdue {
  std::uint16_t boardId = 0;
  bool white = false;  // the side whose time ran out
};

// What became of a received move.
enum class SimulMoveRoute {
  kDropped,       // unknown board, a sender not seated there, not its turn, or illegal
  kShownBoard,    // for the shown board: the caller plays it as an ordinary move
  kPlayedHidden,  // played on a board that is not shown
};

// A finished board's points for the web host: each board is its own rated
// game between the players seated there, with their ratings.
struct SimulPoints {
  std::string white, black;
  int whiteRating = 0;
  int blackRating = 0;
  int result = 0;
  bool rated = false;  // the board counts for the player's rating
  bool simul = false;  // reported by the exhibition's host
};
// The points the local user reports for a board's finished game: only a
// player seated at that board (ownName is White or Black), only for a
// decided game; the host reports the board as its exhibition's (rated as
// the session is), its opponent as a rated game.
std::optional<SimulPoints> SimulBoardPoints(GameRecord& game, std::string_view ownName, bool host,
                                            bool ratedSession);

class SimulExhibition {
 public:
  // hostPlaysWhite: the host's side on every board; ownId: the local
  // player's session id; hostId: the host's.
  SimulExhibition(SimulRole role, bool hostPlaysWhite, std::uint16_t ownId, std::uint16_t hostId,
                  SimulHooks hooks);
  SimulExhibition(const SimulExhibition&) = delete;
  SimulExhibition& operator=(const SimulExhibition&) = delete;
  ~SimulExhibition();

  // Takes the boards (and their games); an opponent is shown its own board.
  void TakeBoards(SimulBoardList* list);
  SimulBoardList* Boards() { return list_; }
  const SimulBoardList* Boards() const { return list_; }
  SimulRole Role() const { return role_; }
  // The board at cursor 0, kNextSimulBoard when there is none.
  std::uint16_t CurrentBoardId() const;
  GameRecord* ShownGame() const;
  SimulBoard* Find(std::uint16_t boardId) const;

  // The computer plays the host's side (the host left the exhibition).
  void SetComputerPlaysHost(bool on) { computerPlaysHost_ = on; }
  bool ComputerPlaysHost() const { return computerPlaysHost_; }

  // Shows another board: a board id picked by the user, or kNextSimulBoard
  // for the rotation's next unfinished board. drawQuestionOpen: the draw
  // question is up on the board being left (it is asked again on return).
  // True only for a rotation that lands on a board where the host is to
  // move. A refused switch changes nothing.
  bool Switch(std::uint16_t boardId, bool drawQuestionOpen = false);

  // A move arrived for boardId from senderId.
  SimulMoveRoute OnMove(std::uint16_t boardId, std::uint16_t senderId, const MoveRecord& move);
  // The opponent at boardId offers a draw; true when the board is shown (the
  // caller asks at once), else the offer waits on the board.
  bool OnDrawOffer(std::uint16_t boardId);
  // The host's board switch arrived (every member): that board is marked
  // as the one the host plays, and the host's clocks follow (above).
  void OnSwitchCommand(std::uint16_t boardId);
  // After a move was played on the shown board (sent or received): the
  // host's clock stands still there unless the host plays that board.
  void AfterShownMove();
  // The host's clock of this board runs (the host plays it and is to move).
  bool HostClockRuns(std::uint16_t boardId) const;

  // The host offered a draw on the shown board; only the answer of that
  // board's opponent to such an offer counts (once), and a move there
  // withdraws it.
  void NoteHostDrawOffer();
  bool TakeHostDrawOffer(std::uint16_t boardId);

  // The host's watch over every board's running clock at nowMs: the host's
  // own run out, an opponent's run over by more than allowanceMs (its moves
  // reach the host late). Each board is named once.
  std::vector<SimulOverdue> OverdueClocks(std::uint32_t nowMs, std::int32_t allowanceMs);
  // The host decided a board's result: applied now on the shown board, held
  // for a hidden one until it is shown. Unknown boards and boards already
  // decided are ignored.
  void OnResult(std::uint16_t boardId, int result);

  // A board's game ended by itself (mate, stalemate, a draw by the rules):
  // nothing is held for it any more, and the end of the exhibition is
  // checked.
  void OnGameEnded(std::uint16_t boardId);

  // The host's score: results applied or held count alike. When a move,
  // a result or a switch leaves every board over, the held results are
  // applied and allOver is called, once.
  SimulCounts Counts() const;
  bool AllOver() const;

  // The rotation timer (only on a host whose side the computer plays).
  void ArmTimer(std::uint32_t nowMs);
  void DisarmTimer() { timerArmed_ = false; }
  bool TimerArmed() const { return timerArmed_; }
  // Runs every rotation step due by nowMs; a step that lands on a board
  // where the host is to move removes the timer.
  void PollTimer(std::uint32_t nowMs);

 private:
  bool HostToMove(const GameRecord* game) const;
  void MarkHostAt(SimulBoard* board);
  // Pauses the host's clock of a board the host does not play.
  void HoldHostClockIfAway(SimulBoard& board);
  std::int32_t EffectiveResult(const SimulBoard& board) const;
  void CheckAllOver();

  SimulRole role_;
  bool hostPlaysWhite_;
  std::uint16_t ownId_;
  std::uint16_t hostId_;
  SimulHooks hooks_;
  SimulBoardList* list_ = nullptr;
  bool computerPlaysHost_ = false;
  bool timerArmed_ = false;
  std::uint32_t timerDue_ = 0;
  bool overReported_ = false;
  // Boards with the host's draw offer open; boards whose time-out was sent.
  std::vector<std::uint16_t> hostOffers_;
  std::vector<std::uint16_t> timeOutSent_;
};

}  // namespace qv
