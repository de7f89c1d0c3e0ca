#include "game/engine/engine_answers.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "chess/notation.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/submit_move.h"

namespace qv {
namespace {

constexpr std::size_t kSlotTextChars = 2047;
constexpr std::uint32_t kMentorChecksMove = 0x40 | 0x80;  // blunder check, blunder explanation

GameRecord* GameOf(const GameGuid& bytes) {
  return GameByGuid(bytes);
}

EngineSlot* SlotOf(GameRecord* game, int side) {
  switch (side) {
    case kEngineWhite:
      return &game->white;
    case kEngineBlack:
      return &game->black;
    case kEngineMentor:
      return &game->mentor;
    default:
      return nullptr;
  }
}

// The game the engines play for when the current game is shown as a Memo
// Board copy.
GameRecord* CurrentBaseGame() {
  GameRecord* game = CurrentGame();
  if (game != nullptr && game->isMemoCopy != 0 && game->linkedGame != nullptr)
    return game->linkedGame;
  return game;
}

bool IsRunning(GameRecord* game) {
  return game != nullptr && game->result == 0 && !IsGameOver(game);
}

std::string Format(const char* format, const std::string& a, const std::string& b = "") {
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str());
  return buffer;
}

void Monitor(int side, const std::string& text) {
  if (TheEngineServices().appendMonitorText) TheEngineServices().appendMonitorText(side, text);
}

void TellUser(const std::string& text) {
  if (Services().ShowMessageBox) Services().ShowMessageBox(text, kMbOk);
}

// The move word of a move line: "move <m>" or "<n>. ... <m>".
std::string MoveWordOf(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size() && words.size() < 3) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
      ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  if (words.size() >= 3 && words[1] == "...") return words[2];
  return words.size() >= 2 ? words[1] : std::string();
}

// The legal move of side that the engine's answer names, or false.
bool LegalEngineMove(GameRecord* game, const EngineAnswer& answer, MoveRecord& out) {
  const CoordMove& coord = answer.output.move;
  if (coord.fromFile == 0) {
    // Given in algebraic notation: read against the game's board here, on
    // the main thread, never on the reader.
    return LegalMoveFromText(out, MoveWordOf(answer.output.text), game->board, game->sideToMove);
  }
  MoveRecord wanted;
  CoordToMove(wanted, coord);
  MoveList list;
  GenerateLegalMoves(game->board, list, game->sideToMove);
  for (const MoveRecord& m : list) {
    if (m.from != wanted.from || m.to != wanted.to) continue;
    if (m.flags & kMovePromotion) {
      // An engine that names no piece promotes to a queen.
      const int piece = coord.promotion == 0 ? 1 : coord.promotion;
      if ((m.flags & kPromotionKindMask) != piece) continue;
    }
    out = m;
    return true;
  }
  return false;
}

// Why a move answer is not played, or null when it is.
const char* StaleReason(GameRecord* game, EngineSlot* slot, const EngineAnswer& answer) {
  if (slot != SideToMoveSlot(game)) return "not this side's turn";
  if (slot->connection == nullptr || !slot->link) return "no engine";
  if (answer.generation != slot->link->generation.load()) return "from before the last set-up";
  if (!answer.programMove && IsEngineForced(slot->connection)) return "engine in force mode";
  return nullptr;
}

// The command an engine refused is one of the game's moves: it will never
// answer the position it was given.
bool RefusedAMove(const EngineAnswer& answer) {
  if (answer.output.kind == EngineLineKind::kIllegalMove) return true;
  CoordMove coord;
  return ParseCoordMove(coord, answer.output.argument, true) && answer.output.argument.size() <= 6;
}

// The mentor's answers belong to the task it was last set up for; anything
// from before that set-up (a line of the analysis it just left) is dropped.
bool FreshMentorAnswer(const GameRecord* game, const EngineAnswer& answer) {
  const EngineSlot& mentor = game->mentor;
  return mentor.connection != nullptr && mentor.link &&
         answer.generation == mentor.link->generation.load();
}

// The mentor's move for its tasks: legal in the game's position when it can
// be, else the squares the engine named.
void HandMentorMove(EngineAnswer& answer) {
  GameRecord* game = GameOf(answer.guid);
  if (game == nullptr || !FreshMentorAnswer(game, answer)) return;
  MoveRecord move;
  if (!LegalEngineMove(game, answer, move)) {
    move = MoveRecord{};
    if (answer.output.move.fromFile != 0) CoordToMove(move, answer.output.move);
  }
  OnMentorMove(game->guid, move);
}

}  // namespace

void OnEngineOutput(const EngineSettings& settings, const EngineOutput& output,
                    std::uint32_t generation, bool programMove) {
  if (output.kind == EngineLineKind::kLog) {
    if (!settings.quiet) Monitor(settings.side, output.text);
    return;
  }
  if (GameOf(settings.guid) == nullptr) return;
  EngineAnswer answer;
  answer.guid = settings.guid;
  answer.side = settings.side;
  answer.output = output;
  answer.generation = generation;
  answer.programMove = programMove;
  if (!QueueEngineAnswer(std::move(answer)))
    Monitor(settings.side, "-> answer lost: no answer queue\r\n");
}

int ScoreForSide(GameRecord* game, int side, int score) {
  if (game == nullptr) return score;
  const bool blackToMove = game->sideToMove == kBlack;
  switch (side) {
    case kEngineMentor:
      return blackToMove ? -score : score;
    case kEngineWhite:
      return game->white.timeControl.type == kTimeInfiniteAnalysis && blackToMove ? -score : score;
    case kEngineBlack: {
      const bool analyses = game->black.timeControl.type == kTimeInfiniteAnalysis;
      return !analyses || blackToMove ? -score : score;
    }
    default:
      return score;
  }
}

int DispatchEngineOutput(EngineAnswer& answer) {
  const EngineLineKind kind = answer.output.kind;
  if (kind == EngineLineKind::kMove && answer.side != kEngineMentor) {
    GameRecord* base = CurrentBaseGame();
    if (base != nullptr && (base->mentorTasks & kMentorChecksMove) != 0) {
      // The mentor checks the last move first; the answer waits its turn.
      QueueEngineAnswer(answer);
      return 1;
    }
  }
  switch (kind) {
    case EngineLineKind::kMove:
      OnEngineMove(answer);
      return 0;
    case EngineLineKind::kThinking:
      OnEngineThinking(answer);
      return 1;
    case EngineLineKind::kStats:
      OnEngineStats(answer);
      return 1;
    case EngineLineKind::kEnded:
      OnEngineEnded(answer);
      return 1;
    case EngineLineKind::kGoRead:
      OnEngineGoRead(answer);
      return 1;
    case EngineLineKind::kLog:
      return 1;
    default:
      OnEngineText(answer);
      return 1;
  }
}

void OnEngineMove(EngineAnswer& answer) {
  if (answer.side == kEngineMentor) {
    HandMentorMove(answer);
    return;
  }
  GameRecord* game = CurrentBaseGame();
  // The engines of a simultaneous exhibition play on a board the user may not
  // be looking at; the simul decides what becomes of their moves.
  const auto& simulMove = Services().SimulEngineMove;
  if (game == nullptr || game->guid != answer.guid) {
    GameRecord* board = GameOf(answer.guid);
    game = board != nullptr && (board->flags & kSimulGame) != 0 && simulMove ? board : nullptr;
  }
  if (game == nullptr || !IsRunning(game)) return;
  EngineSlot* slot = SlotOf(game, answer.side);
  if (const char* reason = StaleReason(game, slot, answer)) {
    Monitor(answer.side, "-> " + answer.output.text + " <- dropped: " + reason + "\r\n");
    return;
  }
  MoveRecord move;
  if (!LegalEngineMove(game, answer, move)) {
    Monitor(answer.side, "-> " + answer.output.text + " <- " + kUnreadableMoveText + "\r\n");
    return;
  }
  // The engine's time ends when its answer arrived, not when it is handled.
  const auto lag = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - answer.received)
                       .count();
  const std::int64_t used = std::int64_t{MoveTimeElapsed(*game)} - lag;
  move.time = used > 0 ? static_cast<std::uint32_t>(used) : 0;
  SideToMoveSlot(game)->hintMove.text[0] = '\0';
  if ((game->flags & kSimulGame) != 0 && simulMove) {
    simulMove(game, move);
    return;
  }
  // While the player tries moves on the game's memo copy, the move is played
  // on the game itself: the Memo Board goes back to the game for it, brings
  // its copy up to date when asked to, and returns to the copy unless asked
  // to stay with the game (an ended game stays shown).
  GameRecord* shown = CurrentGame();
  const bool memoShown =
      shown != nullptr && shown != game && shown->isMemoCopy != 0 && shown->linkedGame == game;
  if (memoShown) SendToWindowSlot(kMemoBoardSlot, kToolWindowCommand, kMemoSwitchCommand, 0);
  SubmitMove(game, &move, true, false);
  if (!memoShown || GameByGuid(answer.guid) != game) return;
  const bool ended = game->result != 0 || IsGameOver(game);
  if (game->autoUpdate != 0 || ended)
    SendToWindowSlot(kMemoBoardSlot, kToolWindowCommand, kMemoUpdateCommand, 0);
  if (game->autoSwitch == 0 && !ended)
    SendToWindowSlot(kMemoBoardSlot, kToolWindowCommand, kMemoSwitchCommand, 0);
}

void OnEngineGoRead(EngineAnswer& answer) {
  GameRecord* game = GameOf(answer.guid);
  if (game == nullptr || answer.side == kEngineMentor || !IsRunning(game)) return;
  EngineSlot* slot = SlotOf(game, answer.side);
  // Only the "go" of the move still to be made counts; the engine may have
  // moved before this notice is handled.
  if (slot == nullptr || StaleReason(game, slot, answer) != nullptr ||
      answer.output.mark != GoMark(game))
    return;
  if (!IsClockPaused(*game)) RestartEngineMoveTimer(*game);
}

void OnEngineThinking(EngineAnswer& answer) {
  GameRecord* game = GameOf(answer.guid);
  EngineSlot* slot = game != nullptr ? SlotOf(game, answer.side) : nullptr;
  if (slot == nullptr) return;
  const bool mentor = answer.side == kEngineMentor;
  if (mentor && !FreshMentorAnswer(game, answer)) return;
  const ThinkingLine& in = answer.output.thinking;
  ThinkingLine& line = slot->lastLine;
  line.label = in.label.substr(0, 7);
  line.ply = in.ply;
  line.score = ScoreForSide(game, answer.side, in.score);
  line.time = in.time;
  line.nodes = in.nodes;
  line.pv = in.pv.substr(0, kSlotTextChars);
  if (mentor)
    OnMentorThinking(game, line);
  else if (TheEngineServices().thinkingLineStored)
    TheEngineServices().thinkingLineStored(game->guid, answer.side == kEngineWhite ? 1 : 0);
  // Every stored line, the mentor's too, may be the Visual Thinking window's.
  if (GameOf(answer.guid) != nullptr)
    SendToWindowSlot(kVisualThinkingSlot, kToolWindowCommand, kNewThinkingLineCommand, 0);
}

void OnEngineStats(EngineAnswer& answer) {
  GameRecord* game = GameOf(answer.guid);
  EngineSlot* slot = game != nullptr ? SlotOf(game, answer.side) : nullptr;
  if (slot == nullptr) return;
  const bool mentor = answer.side == kEngineMentor;
  if (mentor && !FreshMentorAnswer(game, answer)) return;
  slot->lastStats = answer.output.stats;
  slot->lastStats.moveText = slot->lastStats.moveText.substr(0, kSlotTextChars);
  if (mentor) {
    OnMentorStats(game, slot->lastStats);
    return;
  }
  if (TheEngineServices().engineStatsStored)
    TheEngineServices().engineStatsStored(game->guid, answer.side == kEngineWhite ? 1 : 0);
}

void OnEngineText(EngineAnswer& answer) {
  GameRecord* game = GameOf(answer.guid);
  EngineSlot* slot = game != nullptr ? SlotOf(game, answer.side) : nullptr;
  if (slot == nullptr) return;
  const bool mentor = answer.side == kEngineMentor;
  const bool current = game == CurrentBaseGame();
  switch (answer.output.kind) {
    case EngineLineKind::kHint: {
      CoordMove coord;
      MoveRecord move;
      EngineAnswer asMove = answer;
      if (!ParseCoordMove(coord, answer.output.argument, game->sideToMove == kWhite)) {
        slot->hintMove.text[0] = '\0';
        return;
      }
      if (mentor) return;
      asMove.output.move = coord;
      if (!LegalEngineMove(game, asMove, move)) {
        CoordToMove(move, coord);
        slot->hintMove = move;
        slot->hintMove.text[0] = '\0';
        return;
      }
      slot->hintMove = move;
      SetMoveText(slot->hintMove, MoveToText(game->board, move, game->sideToMove, 0));
      return;
    }
    case EngineLineKind::kResign:
      if (current && !mentor && IsRunning(game))
        FinishGame(game, answer.side == kEngineWhite ? kWhiteResigned : kBlackResigned);
      return;
    case EngineLineKind::kOfferDraw: {
      if (!current || mentor || !IsRunning(game)) return;
      const EngineSlot& opponent = answer.side == kEngineWhite ? game->black : game->white;
      if (opponent.kind != kHumanPlayer) {
        OfferDraw(game);
        return;
      }
      const std::string name = PlayerName(game, answer.side == kEngineWhite ? 1 : 0);
      const int reply = Services().ShowMessageBox
                            ? Services().ShowMessageBox(Format(kEngineOffersDrawText, name),
                                                        kMbYesNo | kMbIconQuestion)
                            : kIdNo;
      AnswerDrawOffer(reply, game);
      return;
    }
    case EngineLineKind::kSolveDone:
      // A solving that searched nothing has not ended yet.
      if (mentor && current && FreshMentorAnswer(game, answer) && slot->lastLine.ply != 0)
        OnMentorSolveDone(game);
      return;
    case EngineLineKind::kIllegalMove:
    case EngineLineKind::kError: {
      if (mentor) return;
      const std::string name = PlayerName(game, answer.side == kEngineWhite ? 1 : 0);
      if (RefusedAMove(answer) && IsRunning(game)) {
        // The engine's position is no longer the game's: it would never
        // answer, so the game ends here and the user is told why.
        TellUser(Format(kEngineRefusedMoveText, name, answer.output.text));
        StopEnginePlayer(slot);
        FinishGame(game, kGameAborted);
        return;
      }
      if (Services().ShowStatusText)
        Services().ShowStatusText(0, Format(kEngineErrorText, name, answer.output.text));
      return;
    }
    default:
      return;
  }
}

void OnEngineEnded(EngineAnswer& answer) {
  GameRecord* game = GameOf(answer.guid);
  EngineSlot* slot = game != nullptr ? SlotOf(game, answer.side) : nullptr;
  if (slot == nullptr || slot->connection == nullptr) return;
  // Only the slot's own engine counts: one stopped on purpose has no
  // connection any more, and a replaced one has a channel still open.
  const PipeChannel* channel = slot->connection->channel.get();
  if (channel == nullptr || !channel->ended()) return;
  const std::string name = answer.side == kEngineMentor
                               ? slot->name
                               : PlayerName(game, answer.side == kEngineWhite ? 1 : 0);
  StopEnginePlayer(slot);
  if (answer.side == kEngineMentor) {
    OnMentorEnded(game);
    return;
  }
  if (!IsRunning(game)) return;
  TellUser(Format(kEngineEndedText, name));
  FinishGame(game, kGameAborted);
}

void AnswerDrawOffer(int answer, GameRecord* game) {
  if (answer == kIdYes && IsRunning(game)) FinishGame(game, kDrawAgreement);
}

}  // namespace qv
