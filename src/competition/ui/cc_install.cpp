/*
 * Connects correspondence chess to the board, the web client and the pages, which reach it through
 * the callbacks that InstallCorrespondence sets. Opening a game fetches its moves, rebuilds them
 * as PGN and replaces the room's game; TheCCPlay then holds the game's details, the plies the host
 * has and the state of the user's turn. Moves, draw answers and resignations enter a per-user
 * outbox before anything is sent. PumpCCOutbox sends the entry that is due, and the host's answer,
 * arriving later, updates the shared state, the messages and the games list.
 */
#include "competition/ui/cc_install.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/message_box_ids.h"
#include "app/users.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/panels/panel_hooks.h"
#include "chess/board.h"
#include "chess/clock_image.h"
#include "community/list_cache_replies.h"
#include "competition/cc_game_pgn.h"
#include "competition/cc_outbox.h"
#include "competition/cc_play.h"
#include "competition/ui/cc_pages.h"
#include "competition/ui/competition_front.h"
#include "competition/ui/competition_list.h"
#include "game/engine_slot.h"
#include "game/game_cursor.h"
#include "game/game_engines.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/pgn_reader.h"
#include "game/take_back.h"
#include "gui/dialogs/message_box.h"
#include "online/front/web_client.h"
#include "online/front/web_reply.h"
#include "platform/app_messages.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"

namespace qv {

namespace {

constexpr int kOnlineRoom = 11;
constexpr int kOnlineTableRoom = 12;
// A record's opponentColour when the opponent has White.
constexpr int kCCOpponentWhite = 16;
constexpr std::uint32_t kRatedCCGameFlags = 0x20042430;
constexpr std::uint32_t kUnratedCCGameFlags = 0x20052400;
// The tick only looks for work: Due decides from the clock whether an entry is to be sent.
constexpr int kOutboxPumpMs = 1000;

void ShowCCText(const std::string& text) {
  ShowStatusText(0, text);
}

// The steady clock does not jump when the system time is changed, but its zero point is arbitrary:
// use these values for intervals within one run only.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The outbox of the signed-in user's folder, made on first use.
CCOutbox& Outbox() {
  static std::unique_ptr<CCOutbox> box;
  static std::string path;
  const std::string wanted = UserFolder() + "/ccoutbox.txt";
  // A change of user changes the folder, and the old box is destroyed here. References from Outbox
  // and pointers to its entries must therefore not be held until a later event; call Outbox again.
  if (!box || path != wanted) {
    path = wanted;
    box = std::make_unique<CCOutbox>(path);
    // A failed load only warns: the box stays in use with what could be read.
    if (!box->Load())
      ShowCCText("The correspondence outbox was damaged; its unreadable part was dropped.");
  }
  return *box;
}

// atoi gives 0 for text that does not start with a number.
int AnswerCode(const std::string& answer) {
  return std::atoi(answer.c_str());
}

// Drops the web client's first argument, so the receiver must judge success from the text alone.
// An empty done is allowed.
WebClient::Callback Deliver(CCReply done) {
  return [done = std::move(done)](int, const std::string& text) {
    if (done) done(text);
  };
}

// Looked up on every use instead of being kept, because the list window or its page may not be
// there; callers must expect null.
CCGamesPage* ShownCCGamesPage() {
  CompetitionListWindow* list = TheCompetitionList();
  return list != nullptr ? list->CCGames() : nullptr;
}

void EnableSubmit(bool enable) {
  if (CCGamesPage* page = ShownCCGamesPage()) page->EnableSubmit(enable);
}

// Defined in a later unnamed namespace; within one source file these blocks are the same
// namespace.
void ShowCCGameOver(int result);
bool AskCCYesNo(const char* text);

// A side of a correspondence game: a person, named and rated as the game's
// record has it, on no clock (the host keeps the time).
EngineSlot CCPlayerSlot(const std::string& name, int rating, int role) {
  EngineSlot slot;
  slot.name = FitPlayerName(name);
  slot.kind = kHumanPlayer;
  slot.role = role;
  slot.rating = rating;
  slot.timeControl.type = kTimeInfiniteAnalysis;
  return slot;
}

bool IsCCGame(GameRecord* game) {
  return game != nullptr && (game->flags & kCorrespondenceGame) != 0;
}

}  // namespace

void OpenCCGame(const CCGameRecord& record, bool reload) {
  // The answer can arrive after the caller's record has gone or changed, so the callback carries
  // its own copy.
  const CCGameRecord copy = record;
  TheWebClient().GetMovesString(copy.gameId, [copy, reload](int, const std::string& text) {
    LoadCCGameOnBoard(copy, text, reload);
  });
}

// Everything that can be checked about the reply is checked before the room's old game is touched,
// so a refusal, incomplete moves or unreadable PGN leave the board as it was.
void LoadCCGameOnBoard(const CCGameRecord& copy, const std::string& text, bool reload) {
  const std::vector<std::string> fields = SplitWebFields(text);
  // A leading '-' marks a refusal code. An empty first field is let through to the move parser
  // instead of being taken as a refusal.
  if (fields.empty() || (!fields[0].empty() && fields[0][0] == '-')) {
    ShowCCText(CCRefusalText(fields.empty() ? -1 : AnswerCode(fields[0])));
    return;
  }
  const CCGamePgn pgn = BuildCCGamePgn({WebAccountName(), copy.opponentName, copy.opponentColour},
                                       SplitCCMoves(fields[0]));
  if (!pgn.complete) {
    ShowCCText(pgn.message);
    return;
  }
  // The user may have gone to another room while the moves were on their way; the game is then
  // dropped without a message.
  const int room = CurrentRoomId();
  if (room != kOnlineRoom && room != kOnlineTableRoom) return;
  const bool opponentWhite = copy.opponentColour == kCCOpponentWhite;
  const EngineSlot own =
      CCPlayerSlot(WebAccountName(), copy.ownRating, opponentWhite ? kRoleBlack : kRoleWhite);
  const EngineSlot opponent =
      CCPlayerSlot(copy.opponentName, copy.opponentRating, opponentWhite ? kRoleWhite : kRoleBlack);
  // The White slot comes before the Black one, so own and opponent change places with the colours.
  GameRecord* game = CreateGame(copy.rated != 0 ? kRatedCCGameFlags : kUnratedCCGameFlags, nullptr,
                                opponentWhite ? &opponent : &own, opponentWhite ? &own : &opponent,
                                nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (game == nullptr) return;
  // The ply count is compared as well, so that a game read only in part is not shown as the whole.
  // The new game is not registered yet and must be destroyed here.
  if (ReadPgnText(pgn.pgn, game) != kPgnReadOk || MoveCount(game) != pgn.plies) {
    DestroyGame(game);
    ShowCCText("The correspondence game could not be read.");
    return;
  }
  // The room's game may have engines at work on it (the lobby's board):
  // they stop before it goes.
  if (GameRecord* old = GameOfRoom(room)) {
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  if (!RegisterNewGame(game, room)) return;
  SetCurrentGame(game);
  // The loop's work is in its condition: it steps to the last move, the position CheckLoadedCCGame
  // judges and the user plays on from.
  while (StepForward(game) != nullptr) {
  }
  CCPlay& play = TheCCPlay();
  CCGameInfo info;
  info.gameId = copy.gameId;
  info.opponentName = copy.opponentName;
  info.opponentColour = copy.opponentColour;
  info.opponentRating = copy.opponentRating;
  info.ownRating = copy.ownRating;
  info.status = copy.status;
  info.rated = copy.rated;
  play.current = info;
  // The count of plies the host knows of. The user's own move is ply loadedPlies + 1, and
  // submitting, resetting and leaving all measure from here.
  play.loadedPlies = MoveCount(game);
  // A move of this game still in the outbox counts as made and sent.
  play.state = Outbox().HasMove(copy.gameId) ? kCCMoveSubmitted
               : copy.status == 0            ? kCCUserToMove
                                             : kCCNotUserToMove;
  ActivateGame(game);
  // The board and the panels take the loaded game, at its last move.
  PublishGameEvent(game, kEventGameReplaced);
  // The lobby's board lifts no piece: the user's pieces lift while it is his
  // turn, and his side sits at the bottom.
  if (BoardView* view = CurrentBoardView()) {
    view->SetHoverHighlight(copy.status == 0);
    const bool userWhite = copy.opponentColour != kCCOpponentWhite;
    // The flip message toggles, so it goes out only if the user's side is not at the bottom yet: a
    // user with Black needs it just when White sits there.
    const bool whiteBottom = view->Options()->blackOnBottom == 0;
    if (userWhite != whiteBottom) BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  }
  EnableSubmit(false);
  CheckLoadedCCGame(game, copy.status, copy.opponentColour, reload);
}

void CheckLoadedCCGame(GameRecord* game, int status, int opponentColour, bool reload) {
  CCPlay& play = TheCCPlay();
  // Weighs the host's status together with the result of the position on the board, so either can
  // end the game.
  const CCGameEnd end = CheckCCGameEnd(status, opponentColour, ComputeGameResult(game));
  // Asked once: an answer still on its way is not asked for again.
  if (end.askDraw && play.current && !Outbox().HasSignal(play.current->gameId)) {
    const bool accept = AskCCYesNo("Draw requested. Do you accept?");
    CCOutboxEntry answer;
    answer.kind = CCOutboxEntry::Kind::kSignal;
    answer.gameId = play.current->gameId;
    answer.event = CCDrawAnswerStatus(status, accept);
    // Nothing changes unless the outbox has the answer; after a failed Add the request still
    // stands and can be answered at the next load.
    if (!Outbox().Add(answer)) {
      ShowCCText("The answer could not be kept for sending; it was not sent.");
    } else {
      // The agreed draw shows once the host has it.
      play.current->status = answer.event;
      // A refusal gives the user his turn at once. After an acceptance the state waits for the
      // host, whose confirmation brings the end window through PumpCCOutbox.
      if (!accept) play.state = kCCUserToMove;
      PumpCCOutbox();
    }
    return;
  }
  if (end.result == 0) return;
  // The result is set on the game before any text is shown, so that LeaveCCBoard and ResignCCGame
  // see it as finished.
  SetGameResult(game, end.result);
  play.state = kCCNotUserToMove;
  const char* text = GameResultText(end.result);
  if (reload) {
    // The host's news while the game was on the board: the end window.
    ShowCCGameOver(end.result);
  } else {
    ShowCCText(text != nullptr ? text : "");
    ShowModelessMessageBoxTimed(text != nullptr ? text : "", kMbOk, nullptr, 0, 10);
  }
}

// Cuts the line to the single new move, stores it in the outbox and only then marks it submitted.
// If it can't be stored, the state stays as it was and the user can submit again.
void SubmitCCMove() {
  GameRecord* game = CurrentGame();
  CCPlay& play = TheCCPlay();
  if (!IsCCGame(game) || !play.current) return;
  CCSubmitView view;
  view.state = play.state;
  view.mainLinePlies = MoveCount(game);
  view.cursorPly = CurrentPly(game);
  view.loadedPlies = play.loadedPlies;
  const int room = CurrentRoomId();
  view.inOnlineRoom = room == kOnlineRoom || room == kOnlineTableRoom;
  const std::string refusal = CCSubmitRefusal(view);
  if (!refusal.empty()) {
    ShowCCText(refusal);
    return;
  }
  // The move's text is made from the position before it, so the cursor goes back to the host's
  // last ply, and the side to move is read there too.
  if (!GoToPly(game, play.loadedPlies)) return;
  const int side = game->sideToMove;
  MoveRecord* next = NextTreeMove(game);
  const std::string text = next != nullptr ? CCMoveText(game->board, *next, side) : std::string();
  GoToPly(game, play.loadedPlies + 1);
  if (text.empty()) return;
  // Moves past the one sent go.
  while (MoveCount(game) > play.loadedPlies + 1 && GoToPly(game, MoveCount(game)) &&
         TakeBackAndDeleteMove(game) == 0) {
  }
  // Back to the sent move before the result is computed, so that it is the position after this
  // move that is judged.
  GoToPly(game, play.loadedPlies + 1);
  const int ending = ComputeGameResult(game);
  CCOutboxEntry entry;
  entry.kind = CCOutboxEntry::Kind::kMove;
  entry.gameId = play.current->gameId;
  entry.ply = play.loadedPlies;
  entry.move = text;
  // Read before the state is overwritten below; this flag is the only thing that carries the draw
  // offer to the host.
  entry.offerDraw = play.state == kCCDrawOffered;
  if (!Outbox().Add(entry)) {
    ShowCCText("The move could not be kept for sending; it was not sent.");
    return;
  }
  play.state = kCCMoveSubmitted;
  // Kept until the host confirms the move; 0 means the move does not end the game.
  play.submittedResult = ending > 0 ? ending : 0;
  EnableSubmit(false);
  PumpCCOutbox();
}

namespace {

// The outbox's retry timer runs only while something waits in it: an idle
// program wakes for nothing.
QTimer& OutboxPumpTimer() {
  // Made on first use and never deleted, so it is not torn down among the static objects after the
  // Qt application has gone.
  static QTimer* pump = nullptr;
  if (pump == nullptr) {
    pump = new QTimer;
    pump->setInterval(kOutboxPumpMs);
    QObject::connect(pump, &QTimer::timeout, [] { PumpCCOutbox(); });
  }
  return *pump;
}

// Calling start() on a running QTimer begins its interval anew, so frequent calls would keep
// putting the tick off; hence the isActive test.
void KeepPumpingWhileQueued() {
  QTimer& pump = OutboxPumpTimer();
  if (Outbox().Entries().empty())
    pump.stop();
  else if (!pump.isActive())
    pump.start();
}

}  // namespace

// Safe to call at any time: without a due entry or a login it only sets the timer, which goes on
// ticking while entries wait and so sends them after a later login.
void PumpCCOutbox() {
  KeepPumpingWhileQueued();
  CCOutbox& box = Outbox();
  const CCOutboxEntry* due = box.Due(NowMs());
  if (due == nullptr || FrontConnectionState() < kWebLoggedInState) return;
  const std::string own = WebAccountName();
  // Copied because due points into the box, which MarkSent and later answers may change.
  const CCOutboxEntry entry = *due;
  // Numbers this attempt. The answer hands the number back, so that OnAnswer can tell a late
  // answer to an earlier attempt and call it stale.
  const int send = box.MarkSent(NowMs());
  const auto answered = [send](int, const std::string& text) {
    // Despite its name this receives the answered entry for confirmations too; the branches below
    // read its kind, event and game.
    CCOutboxEntry refused;
    const CCOutbox::Answer answer = Outbox().OnAnswer(AnswerCode(text), NowMs(), &refused, send);
    if (answer == CCOutbox::Answer::kStale) return;
    KeepPumpingWhileQueued();
    CCPlay& play = TheCCPlay();
    // The user may have opened another game or left the board since sending, so the shared state
    // changes only if the answered game is still the one shown.
    const bool onBoard = play.current && play.current->gameId == refused.gameId;
    if (answer == CCOutbox::Answer::kRefused) {
      // The host said no: the user sees why, and the game may be sent again.
      ShowCCText(CCRefusalText(AnswerCode(text)));
      // The turn comes back as an ordinary one: a draw offered with the refused move has to be
      // offered again.
      if (play.current && play.current->gameId == refused.gameId &&
          refused.kind == CCOutboxEntry::Kind::kMove)
        play.state = kCCUserToMove;
    } else if (answer == CCOutbox::Answer::kConfirmed &&
               refused.kind == CCOutboxEntry::Kind::kSignal &&
               (refused.event == 9 || refused.event == 10 || refused.event == 11) && onBoard) {
      // A resignation or an agreed draw: the end once the host has it.
      ShowCCGameOver(refused.event);
    } else if (answer == CCOutbox::Answer::kConfirmed) {
      if (onBoard && refused.kind == CCOutboxEntry::Kind::kMove) {
        ShowModelessMessageBoxTimed("The move was submitted successfully.", kMbOk, nullptr, 0, 8);
        ShowCCText("The move was submitted successfully.");
        if (refused.offerDraw) play.state = kCCNotUserToMove;
        // The move ended the game (mate, a drawn position): the host ended it too.
        if (play.submittedResult != 0) {
          SetGameResult(CurrentGame(), play.submittedResult);
          ShowCCGameOver(play.submittedResult);
          // Cleared so that the end is shown once.
          play.submittedResult = 0;
        }
      }
      // The list is asked for again even when the game is not on the board, since its row has
      // changed on the host.
      if (CCGamesPage* page = ShownCCGamesPage()) page->Request();
    }
  };
  const int serial = TheWebClient().SendRequest(
      entry.kind == CCOutboxEntry::Kind::kMove ? kCCSubmitScript : kCCSignalScript,
      CCOutboxQuery(entry, own), answered);
  // Not sent at all: tried again after the pause.
  if (serial < 0) box.OnAnswer(-1, NowMs(), nullptr, send);
}

// Both are needed: the flag belongs to the game record, while the host's id, opponent and status
// are in TheCCPlay.
bool CCGameOnBoard() {
  return IsCCGame(CurrentGame()) && TheCCPlay().current.has_value();
}

namespace {

// The box is modal but runs its own event loop, so timers and web answers can be handled before it
// returns. Closing it counts as No.
bool AskCCYesNo(const char* text) {
  return QMessageBox::question(TheMainFrame(), "Quorvane: Tidewater Edition", text) ==
         QMessageBox::Yes;
}

// The window deletes itself when closed, and QPointer then turns null by itself, so a closed
// window reads as none.
QPointer<CCGameOverWindow>& TheCCGameOverWindow() {
  static QPointer<CCGameOverWindow> window;
  return window;
}

// The end of the game, once the host has it: its text and the end window.
void ShowCCGameOver(int result) {
  const char* text = GameResultText(result);
  ShowCCText(text != nullptr ? text : "");
  TheCCPlay().state = kCCNotUserToMove;
  EnableSubmit(false);
  QPointer<CCGameOverWindow>& open = TheCCGameOverWindow();
  if (!open.isNull()) open->close();
  CCGameOverWindow* window =
      new CCGameOverWindow(TheMainFrame(), QString::fromUtf8(text != nullptr ? text : ""));
  window->setAttribute(Qt::WA_DeleteOnClose);
  // The name is copied into the rematch callback, because the game's details may be reset while
  // the window is still open.
  const std::string opponent =
      TheCCPlay().current ? TheCCPlay().current->opponentName : std::string();
  // The rematch is a challenge to this opponent alone.
  window->rematch = [opponent] { ShowCreateCCGameWindow(opponent); };
  window->saveGame = [] { PostCommand(TheMainFrame(), kCommandSaveGame); };
  window->leaveBoard = [] { PostCommand(TheMainFrame(), kCommandLeaveBoard); };
  window->show();
  TheCCGameOverWindow() = window;
}

}  // namespace

void ResetCCBoard() {
  GameRecord* game = CurrentGame();
  CCPlay& play = TheCCPlay();
  if (!CCGameOnBoard() || FrontConnectionState() < kWebLoggedInState) return;
  const int keep = CCResetKeepPlies(play.state, play.loadedPlies);
  // Moves are deleted from the end of the line, so the cursor goes there first. The loop stops at
  // the kept plies or at the first move that can't be taken back.
  GoToPly(game, MoveCount(game));
  while (MoveCount(game) > keep && TakeBackAndDeleteMove(game) == 0) {
  }
  EnableSubmit(false);
}

// False means either that no correspondence game was on the board or that the user chose to stay;
// in both cases nothing is changed.
bool LeaveCCBoard() {
  GameRecord* game = CurrentGame();
  CCPlay& play = TheCCPlay();
  if (!CCGameOnBoard()) return false;
  // Asks only about a move that would be lost: with 12 loaded plies, a 13th that was not submitted
  // in an unfinished game. A submitted move is in the outbox already and is sent after leaving
  // too.
  if (GameResultOf(game) <= 0 && MoveCount(game) == play.loadedPlies + 1 &&
      play.state != kCCMoveSubmitted && !AskCCYesNo("Leave the board without submitting the move?"))
    return false;
  if (!TheCCGameOverWindow().isNull()) TheCCGameOverWindow()->close();
  // Back to the lobby's board, whose pieces are nobody's to move.
  if (BoardView* view = CurrentBoardView()) view->SetHoverHighlight(false);
  // Queued entries are not touched: their answers find no game on the board and pass over it.
  play.current.reset();
  play.loadedPlies = 0;
  play.state = kCCNotUserToMove;
  play.submittedResult = 0;
  EnableSubmit(false);
  return true;
}

// Sends nothing by itself: it marks the state, and SubmitCCMove puts the offer into the entry of
// the next move.
void OfferCCDraw() {
  CCPlay& play = TheCCPlay();
  if (!CCGameOnBoard()) return;
  switch (play.state) {
    case kCCMoveSubmitted:
      ShowCCText("You can't offer a draw now.");
      break;
    case kCCUserToMove:
      if (play.loadedPlies == 0) {
        ShowCCText("You can't offer a draw before starting the game.");
      } else if (AskCCYesNo("Do you really want to offer a draw to opponent?\nNote: you must "
                            "submit a move in order to offer the draw.")) {
        play.state = kCCDrawOffered;
      }
      break;
    case kCCNotUserToMove:
      ShowCCText("It's not your turn. You can't offer a draw now.");
      break;
    // An offer already made ends here, without a second question.
    default:
      break;
  }
}

// Queues the resignation and leaves the game's result and state alone. The end window comes when
// the host confirms it, through the signal branch in PumpCCOutbox.
void ResignCCGame() {
  CCPlay& play = TheCCPlay();
  if (!CCGameOnBoard() || GameResultOf(CurrentGame()) > 0 ||
      !AskCCYesNo("Are you sure you wish to resign this game?"))
    return;
  CCOutboxEntry entry;
  entry.kind = CCOutboxEntry::Kind::kSignal;
  entry.gameId = play.current->gameId;
  entry.event = play.current->opponentColour == kWhite ? 11 : 10;
  if (!Outbox().Add(entry)) {
    ShowCCText("The resignation could not be kept for sending; it was not sent.");
    return;
  }
  ShowCCText("Your resignation is on its way to the server.");
  PumpCCOutbox();
}

// One window is reused for each challenge and made anew only if it has been destroyed; the main
// frame owns it.
void ShowCreateCCGameWindow(const std::string& opponent) {
  static QPointer<CreateCCGameWindow> window;
  if (window.isNull()) window = new CreateCCGameWindow(TheMainFrame(), UserIniPath());
  window->setEnabled(true);
  window->show();
  window->SetOpponent(opponent);
  window->raise();
}

// The callbacks capture nothing and look up the account, connection and outbox when called, so a
// change of user needs no new installation. It must run before the pages use them.
void InstallCorrespondence() {
  CCWebRequests& r = TheCCWebRequests();
  r.ownName = [] { return WebAccountName(); };
  r.loggedIn = [] { return FrontConnectionState() >= kWebLoggedInState; };
  r.showMessage = [](const std::string& text) { ShowCCText(text); };
  r.games = [](int page, const std::string& column, bool descending, CCReply done) {
    // What waits in the outbox (of a user who logged in since) goes first.
    PumpCCOutbox();
    TheWebClient().GetCcGames(page, kCCGamesPerPage, WebAccountName(), column,
                              descending ? "desc" : "asc", Deliver(std::move(done)));
  };
  r.challenges = [](int page, const std::string& column, bool descending, CCReply done) {
    TheWebClient().GetCcChallenges(page, kCCGamesPerPage, WebAccountName(), column,
                                   descending ? "desc" : "asc", Deliver(std::move(done)));
  };
  // Counts with the same page size as the lists above; a different one would give page numbers
  // that don't match them.
  r.pageCount = [](const std::string& table, CCReply done) {
    TheWebClient().GetNumPages(table, WebAccountName(), kCCGamesPerPage, Deliver(std::move(done)));
  };
  r.join = [](int id, CCReply done) {
    TheWebClient().JoinGame(WebAccountName(), id, Deliver(std::move(done)));
  };
  r.create = [](const std::string& opponent, int rated, int colour, int tpm, int tb, int min,
                int max, CCReply done) {
    // An empty name makes a challenge open to others, a given name a private one for that player.
    if (opponent.empty())
      TheWebClient().AddCorrespondenceGame(WebAccountName(), colour, rated, tpm, tb, min, max,
                                           Deliver(std::move(done)));
    else
      TheWebClient().AddPrivateCorrespondenceGame(WebAccountName(), opponent, colour, rated, tpm,
                                                  tb, min, max, 1, Deliver(std::move(done)));
  };
  r.openGame = [](const CCGameRecord& record, bool reload) { OpenCCGame(record, reload); };
  r.ownStatistics = [](const CCStatistics& statistics) {
    UserRecord* user = CurrentUserRecord();
    // The user's record is written only when StoreOwnCCStatistics returns true, and nothing
    // happens without a current user.
    if (user != nullptr &&
        StoreOwnCCStatistics(user->onlineRatings[static_cast<std::size_t>(kCCRatingBlock)],
                             statistics))
      SaveUserRecord(*user);
  };
  r.submitMove = [] { SubmitCCMove(); };

  // Runs for other kinds of game as well, which is why the flag and the loaded details are tested
  // before the state and the cursor are.
  Services().UpdateCorrespondenceSubmit = [](GameRecord* game) {
    const CCPlay& play = TheCCPlay();
    EnableSubmit(IsCCGame(game) && play.current &&
                 CCSubmitEnabled(play.state, CurrentPly(game), play.loadedPlies));
  };
  GamePanelHooks().correspondenceState = [] { return TheCCPlay().state; };
}

}  // namespace qv
