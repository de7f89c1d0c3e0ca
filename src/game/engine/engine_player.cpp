#include "game/engine/engine_player.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

#include "app/app_state.h"
#include "chess/fen.h"
#include "chess/language.h"
#include "chess/notation.h"
#include "game/engine/engine_answers.h"
#include "game/engine/engine_trust.h"
#include "game/engine_connection.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/personality.h"
#include "game/submit_move.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/usable_cores.h"

namespace qv {
namespace {

// How long a set-up position waits for an outside engine's features.
constexpr std::chrono::milliseconds kFeatureWait{2000};
// What an outside engine gets past its clock to answer its first "go".
constexpr std::chrono::seconds kSilentEngineGrace{10};

bool Analyses(const EngineSlot* slot) {
  return slot->timeControl.type == kTimeInfiniteAnalysis;
}

std::string Printf(const char* format, const std::string& text) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, text.c_str());
  return buffer;
}

std::string Printf(const char* format, int a, int b, int c, int d, int e) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, a, b, c, d, e);
  return buffer;
}

void Monitor(int side, const std::string& text) {
  if (TheEngineServices().appendMonitorText) TheEngineServices().appendMonitorText(side, text);
}

void AttachMonitor(int side, EngineConnection* connection, bool attached) {
  if (TheEngineServices().attachMonitorEngine)
    TheEngineServices().attachMonitorEngine(side, connection, attached);
}

// The answers of the slot's engine from before this point are stale.
void NextGeneration(EngineSlot* slot) {
  if (slot->link) slot->link->generation.fetch_add(1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

CoordMove CoordOf(const MoveRecord& move) {
  CoordMove coord;
  MoveToCoord(coord, move);
  coord.promotion = (move.flags & kMovePromotion) ? (move.flags & kPromotionKindMask) : 0;
  return coord;
}

// An engine without a time limit analyses until it is made to move, and a
// finished analysis leaves it idle: the status line says what makes it move.
void TellAnalysingEngineWaits(GameRecord* game, const EngineSlot* slot) {
  ShowEngineWaitingHint(game, slot->name +
                                  " has no time limit: Game > Force Move (Ctrl+F) makes "
                                  "it move.");
}

// The line count of "analyze" is our own engine's: the mentor's count goes
// to it only, an outside engine gets the plain command.
int MentorLineCount(const EngineSlot* slot, const GameRecord* game) {
  return slot->role == kRoleMentor && IsOwnEngine(slot) ? game->mentorLines : 0;
}

// A piece value line item: ((word x 10) / base x 75) / S, integer steps.
int PieceItem(int word, int base, int scale) {
  return ((word * 10) / base * 75) / scale;
}

// A personality file may come from anywhere: its program runs when the user
// imported it or agrees now.
bool MayRunImportedEngine(const std::string& name, const std::string& program,
                          const std::string& arguments) {
  if (IsTrustedEngine(program, arguments)) return true;
  const auto& confirm = TheEngineServices().confirmEngineProgram;
  return confirm && confirm(name, program, arguments);
}

}  // namespace

EngineServices& TheEngineServices() {
  static EngineServices services;
  return services;
}

const char* EngineProgramName(int engineVersion, bool is64Bit) {
  if (engineVersion == 1) return kLowResourcesEngine;
  if (engineVersion == 3 && is64Bit) return kEngine64;
  return kStandardEngine;
}

int HandshakeNumber(std::int64_t unixSeconds) {
  const std::int64_t minutes = unixSeconds / 60;
  return static_cast<int>((minutes * 7919 + 104729) % 1000000);
}

GameRecord* GameOfSlot(const EngineSlot* slot) {
  if (slot == nullptr || slot->connection == nullptr) return nullptr;
  return GameByGuid(slot->connection->settings.guid);
}

EngineLevel LevelOf(const TimeControl& control) {
  EngineLevel level;
  switch (control.type) {
    case kTimeSecondsPerMove:
      level.seconds = 40 * (control.base / 1000);
      break;
    case kTimeMovesInMinutes:
    case kTimeMovesInMinutesB:
      level.moves = control.movesOrIncrement;
      level.seconds = control.base / 1000;
      level.secondPeriodSeconds = control.secondPeriod / 1000;
      break;
    default:
      level.seconds = control.base / 1000;
      level.increment = control.movesOrIncrement / 1000;
      break;
  }
  return level;
}

bool IsOwnEngine(const EngineSlot* slot) {
  return slot != nullptr && slot->kind == kEnginePlayer && slot->personality != nullptr &&
         slot->personality->kind != kKindXboardEngine;
}

int StartEnginePlayer(EngineSlot* slot, GameRecord* game) {
  if (slot == nullptr || game == nullptr || slot->kind != kEnginePlayer) return -1;
  Personality* p = slot->personality;
  if (p == nullptr) return 0;
  // A slot runs one engine: a running one is replaced.
  StopEnginePlayer(slot);

  const bool imported = p->kind == kKindXboardEngine;
  const int side = SlotSideCode(*slot);
  EngineSettings settings;
  // The program's own engines echo to the monitor only with the [debug]
  // switch dbgwnd_show of the global ini; imported engines always do.
  const bool showMonitor = GetProfileInt(GlobalIniPath(), "debug", "dbgwnd_show", 0) != 0;
  settings.quiet = !imported && !showMonitor;
  if (showMonitor && TheEngineServices().showEngineMonitor)
    TheEngineServices().showEngineMonitor(side);
  if (!imported) {
    const AppSettings* app = TheAppSettings();
    const bool is64 = app != nullptr && app->engine64Bit != 0;
    SetFieldText(p->engineProgram,
                 JoinPath(ProgramFolder(), EngineProgramName(EngineVersionSetting(), is64)));
  }
  settings.name = settings.executable = FieldText(p->engineProgram);
  // The thread count goes only to our own engine, as an argument of its own.
  settings.arguments = BuildEngineArguments(settings.executable, FieldText(p->engineArguments),
                                            EngineVersionSetting(), EngineThreads());
  settings.guid = game->guid;
  settings.side = side;
  if (imported &&
      !MayRunImportedEngine(slot->name, settings.executable, FieldText(p->engineArguments))) {
    Monitor(side, Printf(kFailedToAttachText, slot->name));
    return 1;
  }
  if (!settings.quiet) Monitor(side, Printf(kAttachingText, slot->name));

  auto link = std::make_shared<EngineLink>();
  EngineOutputFn output = [link](const EngineSettings& s, const EngineOutput& out) {
    OnEngineOutput(s, out, link->generation.load(), false);
  };
  // A move in algebraic notation is read against the game's board on the
  // main thread, when the answer is handled; the reader only passes it on.
  FallbackMoveReader fallback = [](CoordMove& out, std::string_view text, bool) {
    out = CoordMove{};
    return !text.empty();
  };
  std::unique_ptr<EngineConnection> connection =
      OpenEngineConnection(settings, output, fallback, EnginePrioritySetting());
  if (!connection) {
    if (!settings.quiet) Monitor(side, Printf(kFailedToAttachText, slot->name));
    return 1;
  }
  slot->connection = connection.release();
  slot->link = link;
  // Some outside engines lose what they are sent while they are still
  // loading: their lines go out through a writer thread of their own, one at
  // a time until they answer, and nothing here waits for them.
  if (imported) PaceEngineUntilAnswered(slot->connection);
  SendEngineXboard(slot->connection);
  // An outside engine says what it can do: a set-up position goes to it as
  // "setboard" when it knows the command (not every engine knows "edit").
  if (!IsOwnEngine(slot)) SendEngineLine(slot->connection, "protover 2");
  // The monitor's typed commands go to the engine it echoes.
  if (!settings.quiet) AttachMonitor(side, slot->connection, true);
  if (IsOwnEngine(slot)) {
    SendEngineLine(slot->connection,
                   "qv_parm opk=" + std::to_string(HandshakeNumber(std::time(nullptr))));
    if (slot->role == kRoleMentor) {
      SendEngineLine(slot->connection, "qv_parm ana=1");
      // Where the engine may run on more than one thread at all, the mentor's
      // analysis searches on every core this process may use; the engine
      // plays its own moves on one whatever it is told here.
      if (EngineVersionSetting() != 1 && EngineThreads() > 0)
        SendEngineLine(slot->connection, "cores " + std::to_string(std::max(1u, UsableCores())));
    }
  }
  SendEnginePost(slot->connection, true);
  return 0;
}

void StopEnginePlayer(EngineSlot* slot) {
  if (slot == nullptr || slot->connection == nullptr) return;
  std::unique_ptr<EngineConnection> connection(slot->connection);
  slot->connection = nullptr;
  const int side = connection->settings.side;
  AttachMonitor(side, connection.get(), false);
  CloseEngineConnection(connection);
  slot->link.reset();
  if (slot->personality != nullptr && slot->personality->kind == kKindXboardEngine)
    Monitor(side, Printf(kDetachingText, slot->name));
}

int SendPersonalityParams(EngineSlot* slot) {
  if (slot == nullptr || slot->personality == nullptr) return -1;
  EngineConnection* c = slot->connection;
  const Personality& p = *slot->personality;
  SendEngineLine(c, "qv_parm default");
  const int scale = (p.word(kMaterialPositional) + 100) / 2 + 25;
  SendEngineLine(
      c, Printf("qv_parm opp=%d opn=%d opb=%d opr=%d opq=%d", PieceItem(p.word(kOppPawn), 1, scale),
                PieceItem(p.word(kOppKnight), 3, scale), PieceItem(p.word(kOppBishop), 3, scale),
                PieceItem(p.word(kOppRook), 5, scale), PieceItem(p.word(kOppQueen), 9, scale)));
  SendEngineLine(
      c, Printf("qv_parm myp=%d myn=%d myb=%d myr=%d myq=%d", PieceItem(p.word(kOwnPawn), 1, scale),
                PieceItem(p.word(kOwnKnight), 3, scale), PieceItem(p.word(kOwnBishop), 3, scale),
                PieceItem(p.word(kOwnRook), 5, scale), PieceItem(p.word(kOwnQueen), 9, scale)));
  const int divisor = 150 - scale;
  auto term = [&](StyleWord w) { return p.word(w) * 75 / divisor; };
  SendEngineLine(c, Printf("qv_parm mycc=%d mymob=%d myks=%d mypp=%d mypw=%d",
                           term(kOwnCentreControl), term(kOwnMobility), term(kOwnKingSafety),
                           term(kOwnPassedPawns), term(kOwnPawnWeakness)));
  SendEngineLine(c, Printf("qv_parm opcc=%d opmob=%d opks=%d oppp=%d oppw=%d",
                           term(kOppCentreControl), term(kOppMobility), term(kOppKingSafety),
                           term(kOppPassedPawns), term(kOppPawnWeakness)));
  char line[256];
  std::snprintf(line, sizeof line, "qv_parm cfd=%d sop=%d avd=%d rnd=%d sel=%d md=%d",
                std::clamp(p.word(kContemptForDraw), -4000, 4000), p.word(kStrengthOfPlay),
                p.word(kAttackerDefender), p.word(kRandomness), p.word(kSelectiveSearch),
                p.word(kMaxSearchDepth));
  SendEngineLine(c, line);
  std::uint64_t bytes = TranspositionTableBytes(p);
  const int mentorMegabytes = MentorTableSize();
  if (slot->role == kRoleMentor && mentorMegabytes > 1)
    bytes = std::uint64_t{static_cast<std::uint64_t>(std::min(mentorMegabytes, 256))} * 1048576u;
  bytes = std::max<std::uint64_t>(bytes, 4096);
  SendEngineLine(c, "qv_parm tts=" + std::to_string(bytes));
  SendEngineHard(c, p.pondering != 0);
  return 0;
}

int SendPosition(EngineSlot* slot, const Board88& board, int side, int startMoveNumber) {
  if (slot == nullptr) return -1;
  EngineConnection* c = slot->connection;
  const std::string setboard = "setboard " + WriteFen(board, side, startMoveNumber, true);
  if (IsOwnEngine(slot) || (c != nullptr && c->setboard)) {
    SendEngineLine(c, setboard);
    return 0;
  }
  std::vector<std::string> edit = {"edit", "#"};
  int colour = kWhite;
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) {
      const int piece = board[SquareOf(row, file)];
      if (piece == 0 || KindOf(piece) > kPawn) continue;
      if (ColourOf(piece) != colour) {
        edit.push_back("c");
        colour = ColourOf(piece);
      }
      const char text[4] = {"KQRBNP"[KindOf(piece)], static_cast<char>('a' + file),
                            static_cast<char>('8' - row), '\0'};
      edit.push_back(text);
    }
  }
  edit.push_back(".");
  if (c != nullptr && c->writer) {
    // The engine's answer to "protover 2" may still be on its way: its
    // writer chooses the form when the position's turn comes.
    c->writer->AddPosition(setboard, std::move(edit), kFeatureWait);
    return 0;
  }
  if (!IsOwnEngine(slot) && c != nullptr && !c->featuresDone) {
    const auto end = std::chrono::steady_clock::now() + kFeatureWait;
    while (!c->featuresDone && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (c != nullptr && c->setboard) {
    SendEngineLine(c, setboard);
    return 0;
  }
  for (const std::string& line : edit)
    SendEngineLine(c, line);
  return 0;
}

int SetUpEngineGame(EngineSlot* slot, const Board88& startBoard, const MoveRecord* moves, int count,
                    int startSide) {
  if (slot == nullptr || slot->connection == nullptr) return 0;
  GameRecord* game = GameOfSlot(slot);
  if (game == nullptr) game = CurrentGame();
  if (game == nullptr) return 0;
  EngineConnection* c = slot->connection;
  NextGeneration(slot);

  SendEngineNew(c);
  const EngineLevel level = LevelOf(slot->timeControl);
  SendEngineLevel(c, level.moves, level.seconds, level.increment, level.secondPeriodSeconds);
  if (const Personality* p = slot->personality) {
    if (p->kind == kKindXboardEngine) {
      SendEngineHard(c, true);
      if (p->pondering == 0) SendEngineHard(c, false);
    } else {
      SendPersonalityParams(slot);
    }
  }
  SendEngineForce(c);
  if (!(startSide == kWhite && IsInitialPosition(&startBoard))) {
    if (startSide == kBlack) SendEngineMove(c, CoordMove{'a', '2', 'a', '3', 0});
    SendPosition(slot, startBoard, startSide, game->startMoveNumber);
  }
  for (int i = 0; moves != nullptr && i < count; ++i)
    SendEngineMove(c, CoordOf(moves[i]));
  if (Analyses(slot)) SendEngineAnalyze(c, true, MentorLineCount(slot, game));
  return 0;
}

void ForceEngine(EngineSlot* slot) {
  if (slot == nullptr || slot->connection == nullptr || Analyses(slot)) return;
  NextGeneration(slot);
  SendEngineForce(slot->connection);
}

int TellEngineMove(EngineSlot* slot, const MoveRecord* move, std::int32_t ownTime,
                   std::int32_t opponentTime) {
  if (slot == nullptr || move == nullptr) return -1;
  EngineConnection* c = slot->connection;
  if (c == nullptr) return 0;
  if (!Analyses(slot)) {
    if (slot->timeControl.type == kTimeSecondsPerMove) {
      const int forty = slot->timeControl.base / 1000 * 4000;
      SendEngineClocks(c, forty, forty);
    } else {
      // The margin is kept off the engine's own clock; a clock below the
      // margin is sent as a small positive time, never a negative one.
      SendEngineClocks(c, EngineTimeCentiseconds(ownTime), std::max(opponentTime / 10, 0));
    }
  }

  slot->pendingKind = kPendingEngineMoves;
  slot->pendingMove = MoveRecord{};
  GameRecord* game = GameOfSlot(slot);
  if (!Analyses(slot) && slot->role != kRoleMentor && game != nullptr &&
      SideToMoveSlot(game) == slot && slot->kind == kEnginePlayer && slot->personality != nullptr) {
    const EngineServices& services = TheEngineServices();
    MoveRecord found;
    const int ply = CurrentPly(game);
    const bool isWhite = slot->role == kRoleWhite;
    bool book = false;
    if (IsStandardStart(game) && slot->personality->word(kBookDepth) >= ply + 1 &&
        services.pickBookMove) {
      const std::vector<MoveRecord> line = CopyMainLine(game);
      book = services.pickBookMove(isWhite ? 2 : 1, line.data(), std::min<int>(ply, line.size()),
                                   found);
    }
    int value = 0;
    if (book) {
      slot->pendingKind = kPendingBookMove;
      slot->lastLine.ply = kBookMoveDepth;
      slot->lastLine.score = 0;
    } else if (slot->personality->useEndgameDatabases != 0 && services.tablebaseBestMove &&
               services.tablebaseBestMove(game->board, game->sideToMove, found, value)) {
      slot->pendingKind = kPendingTablebaseMove;
      slot->lastLine.ply = kTablebaseMoveDepth;
      slot->lastLine.score = value;
    }
    if (slot->pendingKind != kPendingEngineMoves) {
      SendEngineForce(c);
      slot->pendingMove = found;
    }
  }
  SendEngineMove(c, CoordOf(*move));
  return 0;
}

int PlayBookOrTablebaseMove(GameRecord* game) {
  EngineSlot* s = SideToMoveSlot(game);
  if (s == nullptr || s->kind != kEnginePlayer || s->personality == nullptr ||
      s->connection == nullptr)
    return 0;
  const bool isWhite = s->role == kRoleWhite;
  if (s->pendingKind == kPendingUndecided) {
    const EngineServices& services = TheEngineServices();
    MoveRecord found;
    int value = 0;
    const int ply = CurrentPly(game);
    bool book = false;
    if (IsStandardStart(game) && s->personality->word(kBookDepth) >= ply + 1 &&
        services.pickBookMove) {
      const std::vector<MoveRecord> line = CopyMainLine(game);
      book = services.pickBookMove(isWhite ? 2 : 1, line.data(), std::min<int>(ply, line.size()),
                                   found);
    }
    if (book) {
      s->lastLine.score = 0;
      s->lastLine.ply = kBookMoveDepth;
    } else {
      if (s->personality->useEndgameDatabases == 0 || !services.tablebaseBestMove ||
          !services.tablebaseBestMove(game->board, game->sideToMove, found, value))
        return 0;
      s->lastLine.score = value;
      s->lastLine.ply = kTablebaseMoveDepth;
    }
    s->pendingMove = found;
  }
  s->pendingKind = kPendingUndecided;
  const MoveRecord move = s->pendingMove;
  if (move.from == move.to) return 0;

  EngineOutput out;
  out.kind = EngineLineKind::kMove;
  out.move = CoordOf(move);
  out.text = "move " + FormatCoordMove(out.move);
  OnEngineOutput(s->connection->settings, out, s->link ? s->link->generation.load() : 0, true);
  // The book or database move is the slot's line in Thinking Lines ("Book" or
  // "EGDB" with its score): it replaces the engine's last line whole. The
  // move is still queued, so the board is the one the move is played on.
  s->lastLine.label.clear();
  s->lastLine.time = 1;
  s->lastLine.nodes = 0;
  {
    const ScopedNotationLanguage english(kEnglish);
    s->lastLine.pv = MoveToText(game->board, move, game->sideToMove, 0);
  }
  if (TheEngineServices().thinkingLineStored)
    TheEngineServices().thinkingLineStored(game->guid, isWhite ? kRoleWhite : kRoleBlack);
  SendEngineForce(s->connection);
  SendEngineMove(s->connection, out.move);
  return 1;
}

int EngineGo(GameRecord* game) {
  if (game == nullptr || IsGameOver(game) || !IsEngineToMove(game)) return 0;
  EngineSlot* s = SideToMoveSlot(game);
  if (!Analyses(s) && PlayBookOrTablebaseMove(game)) return 0;
  if (!IsEngineForced(s->connection)) return 1;
  if (Analyses(s)) {
    SendEngineAnalyze(s->connection, true, MentorLineCount(s, game));
    TellAnalysingEngineWaits(game, s);
  } else {
    const int whiteTime = std::max(ClockTimeLeft(*game, 1) / 10, kMinEngineTimeCs);
    const int blackTime = std::max(ClockTimeLeft(*game, 0) / 10, kMinEngineTimeCs);
    // The engine's first move is timed from when it was told to make it: its
    // start-up is not its time. An outside engine's "go" may wait in its
    // writer's queue: the clock starts again once the engine has read it.
    const bool first = !s->connection->toldGo;
    SendEngineGo(s->connection, whiteTime, blackTime, game->sideToMove == kBlack ? 1 : 0,
                 s->timeControl.type != kTimeSecondsPerMove, first ? GoMark(game) : 0);
    if (first && !IsClockPaused(*game)) RestartEngineMoveTimer(*game);
    if (first && !IsOwnEngine(s)) {
      // An outside engine gets its whole clock and a grace period to say
      // anything at all (see WatchSilentEngines).
      const std::int32_t left = ClockTimeLeft(*game, game->sideToMove == kWhite ? 1 : 0);
      s->connection->silenceDeadline = std::chrono::steady_clock::now() +
                                       std::chrono::milliseconds(std::max(left, 0)) +
                                       kSilentEngineGrace;
      s->connection->linesAtFirstGo = s->connection->linesHeard.load();
    }
    s->connection->toldGo = true;
  }
  return 1;
}

int WatchSilentEngine(GameRecord* game) {
  if (game == nullptr || game->result != 0 || IsGameOver(game) || !IsEngineToMove(game)) return 0;
  EngineSlot* s = SideToMoveSlot(game);
  EngineConnection* c = s->connection;
  if (c == nullptr || c->silenceDeadline == std::chrono::steady_clock::time_point{}) return 0;
  if (c->linesHeard.load() != c->linesAtFirstGo) {
    c->silenceDeadline = {};  // it has spoken: it is thinking, not stuck
    return 0;
  }
  if (std::chrono::steady_clock::now() < c->silenceDeadline) return 0;
  c->silenceDeadline = {};
  const int side = SlotSideCode(*s);
  const int lostOnTime = game->sideToMove == kWhite ? kWhiteLostOnTime : kBlackLostOnTime;
  if (s->restartedSilentEngine) {
    Monitor(side, Printf(kSilentEngineForfeitText, s->name));
    game->FinishGame(lostOnTime);
    return 2;
  }
  // Once per game: the same start as the first time, then the game so far.
  s->restartedSilentEngine = true;
  Monitor(side, Printf(kRestartingSilentEngineText, s->name));
  if (StartEnginePlayer(s, game) != 0 || s->connection == nullptr) {
    Monitor(side, Printf(kSilentEngineForfeitText, s->name));
    game->FinishGame(lostOnTime);
    return 2;
  }
  int ply = 0;
  const std::vector<MoveRecord> moves = CopyMainLine(game, &ply);
  SetUpEngineGame(s, game->startBoard, moves.empty() ? nullptr : moves.data(), ply,
                  game->startSide);
  EngineGo(game);
  return 1;
}

void WatchSilentEngines() {
  std::vector<GameRecord*> games;
  {
    OpenGameTable& table = OpenGames();
    std::lock_guard lock(table.lock);
    for (const OpenGameEntry& entry : table.entries)
      if (entry.game != nullptr) games.push_back(entry.game);
  }
  for (GameRecord* game : games)
    WatchSilentEngine(game);
}

int GoMark(GameRecord* game) {
  return CurrentPly(game) + 1;
}

int PrepareEngineTurn(GameRecord* game) {
  if (game == nullptr || !IsEngineToMove(game)) return 0;
  game->result = ComputeGameResult(game);
  SideToMoveSlot(game)->pendingKind = kPendingUndecided;
  ClearEngineWaitingHint();  // woken, it waits no more
  return EngineGo(game);
}

int MoveNow(GameRecord* game) {
  if (game == nullptr || !IsEngineToMove(game)) return 0;
  EngineSlot* s = SideToMoveSlot(game);
  if (Analyses(s)) {
    const std::vector<MoveRecord> line =
        ParseMoveList(s->lastLine.pv, game->board, game->sideToMove, 512, false);
    if (line.empty()) return 0;
    EngineOutput out;
    out.kind = EngineLineKind::kMove;
    out.move = CoordOf(line.front());
    out.text = "move " + FormatCoordMove(out.move);
    OnEngineOutput(s->connection->settings, out, s->link ? s->link->generation.load() : 0, true);
    SendEngineMove(s->connection, out.move);
    return 1;
  }
  if (PrepareEngineTurn(game) == 0) return 0;
  SendEngineMoveNow(s->connection);
  return 1;
}

void SendSlotStatusRequest(EngineSlot* slot) {
  if (slot == nullptr || slot->connection == nullptr) return;
  // Outside analysis an XBoard engine answers "." with an error, which the
  // status line would show every second and a half.
  if (!IsOwnEngine(slot) && !slot->connection->analyzing) return;
  SendEngineStatusRequest(slot->connection);
}

int OfferDrawToEngine(EngineSlot* slot) {
  if (slot == nullptr) return -1;
  SendEngineDraw(slot->connection);
  return 0;
}

int SendUndo(EngineSlot* slot) {
  if (slot == nullptr) return -1;
  SendEngineUndo(slot->connection);
  return 0;
}

bool IsDefaultNamedEngine(const EngineSlot* slot) {
  if (!IsOwnEngine(slot) || slot->name.size() != 8) return false;
  std::string lower = slot->name;
  for (char& ch : lower)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return lower == "quorvane";
}

int EngineAboutText(std::string& /*out*/) {
  return 0;
}

std::string EngineDescription() {
  const std::string data = DataFolder();
  std::string text;
  if (data.empty() || !ReadWholeFile(ResolveDataPath(data, "Engine/About.txt"), text)) return {};
  // A file written on another system keeps its line ends; the box wants "\n".
  std::erase(text, '\r');
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  return text;
}

void VisitSlots(const EngineServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, pickBookMove);
  QV_VISIT_SLOT(visit, table, tablebaseBestMove);
  QV_VISIT_SLOT(visit, table, appendMonitorText);
  QV_VISIT_SLOT(visit, table, showEngineMonitor);
  QV_VISIT_SLOT(visit, table, attachMonitorEngine);
  QV_VISIT_SLOT(visit, table, thinkingLineStored);
  QV_VISIT_SLOT(visit, table, engineStatsStored);
  QV_VISIT_SLOT(visit, table, confirmEngineProgram);
}

}  // namespace qv
