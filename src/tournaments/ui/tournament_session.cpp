#include "tournaments/ui/tournament_session.h"

#include "app/app_state.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/pgn_writer.h"
#include "game/players/game_end_processing.h"
#include "game/players/result_recording.h"
#include "game/submit_move.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "tournaments/game_script.h"
#include "tournaments/standings.h"
#include "tournaments/tournament_file.h"
#include "tournaments/tournament_pairing.h"
#include "tournaments/tournament_play.h"
#include "tournaments/tournament_presets.h"
#include "tournaments/ui/rated_play.h"
#include "tournaments/ui/tournament_windows.h"

#include <filesystem>

namespace qv {

namespace {

constexpr int kTextFailedToAttach = 10159;
constexpr int kTextPresetName = 59750;

RandomBelowFn ProgramRandom() {
  return [](int n) { return RandomBelow(n); };
}

void Tell(const std::string& text) {
  if (const auto& message = TheTournamentSession().message) message(text);
}

void Changed() {
  if (const auto& changed = TheTournamentSession().changed) changed();
}

// The player slot of an entrant in a game of the tournament.
EngineSlot SlotOf(const Tournament& t, const TournamentPlayer& p, int role) {
  EngineSlot slot;
  slot.name = FitPlayerName(p.Name());
  slot.kind = p.IsComputer() ? kEnginePlayer : kHumanPlayer;
  slot.role = role;
  slot.rating = p.rating;
  slot.hiddenName = p.IsComputer() && t.record.hiddenOpponents != 0 ? 1 : 0;
  slot.timeControl = {t.record.timeControlKind, t.record.baseTime, t.record.secondValue,
                      t.record.suddenDeath};
  return slot;
}

// The room's previous game goes; the new one becomes the room's and current.
// False, with the game destroyed, when the room cannot take it.
bool InstallRoomGame(GameRecord* game) {
  if (GameRecord* old = GameOfRoom(kRoomTournament2)) {
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  if (!RegisterGame(game, kRoomTournament2)) {
    DestroyGame(game);
    return false;
  }
  if (CurrentRoomId() == kRoomTournament2) SetCurrentGame(game);
  return true;
}

std::function<void()>& StepPoster() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<void()> post;
  return post;
}

std::string ScriptPath() {
  const std::string folder = UserFolder();
  return folder.empty() ? std::string() : TournamentScriptPath(folder);
}

void PostScriptStep() {
  if (StepPoster()) StepPoster()();
}

// A script game between the two named players; "USER" stands for the human.
bool StartAutotestGame(const ScriptGame& g) {
  const auto slot = [&](const std::string& name, int role) {
    EngineSlot s;
    const bool human = name == kScriptUser;
    s.name = FitPlayerName(human ? CurrentUserName() : name);
    s.kind = human ? kHumanPlayer : kEnginePlayer;
    s.role = role;
    s.timeControl = {g.timeKind, g.baseTime, g.bonusTime, 0};
    return s;
  };
  const EngineSlot white = slot(g.white, kRoleWhite);
  const EngineSlot black = slot(g.black, kRoleBlack);
  Board88 start{};
  SetUpStartBoard(start, 0);
  GameRecord* game = CreateGame(kTournamentGame | kBindingClock, nullptr, &white, &black, nullptr,
                                &start, nullptr, kWhite, 1, 0);
  if (game == nullptr) return false;
  game->header.SetEventTag("AutoTest Tournament");
  if (!InstallRoomGame(game)) return false;
  if (StartGameEngines(game) == 0) {
    StopGameEngines(game);
    FinishGame(game, kGameAborted);
    Tell(LoadText(kTextFailedToAttach));
  } else {
    PublishGameEvent(game, kEventGameReplaced);
  }
  return true;
}

void AppendGamePgn(GameRecord* game) {
  TournamentSession& s = TheTournamentSession();
  // Without a user folder the games go beside the tournament file.
  std::string folder = UserFolder();
  if (folder.empty()) folder = s.path.substr(0, s.path.find_last_of('/') + 1);
  const std::string pgn = TournamentPgnPath(folder, s.path, s.scriptSeries);
  SavePgnFile(pgn, game, 1, 0);
}

// A human entrant's game counts in the user's record: a rated tournament
// changes the rating, an unrated one keeps the record against personalities.
void RecordUserResult(GameRecord* game, bool rated) {
  for (const bool white : {true, false}) {
    const EngineSlot& player = white ? game->white : game->black;
    if (player.kind != kHumanPlayer) continue;
    if (rated) {
      EndOfGame(game, 1, white ? 1 : 0);
      continue;
    }
    const std::uint32_t flags = game->flags;
    game->flags = kPlainGame;
    RecordResultVsPersonality(game, white ? 4 : 3, 0);
    game->flags = flags;
  }
}

// After a stored result: the end, or the next Swiss round.
void AfterResult() {
  TournamentSession& s = TheTournamentSession();
  const RoundStep step = AdvanceTournamentRound(s.tournament, ProgramRandom());
  SaveCurrentTournament();
  // The windows show the result before any message about it.
  Changed();
  if (step == RoundStep::kOver) {
    const UserPlace place = TournamentPlaceOfUser(s.tournament, CurrentUserName());
    UserRecord* user = CurrentUserRecord();
    if (s.currentPreset >= 0 && user != nullptr && place.place > 0) {
      // A pre-defined tournament keeps the user's best and may unlock another.
      Tell(RecordPresetResult(user->tournamentArrays, s.currentPreset, place.place, place.points));
      SaveUserRecord(*user);
    } else {
      Tell(TournamentOverMessage(place.place));
    }
  }
  if (step == RoundStep::kCannotPair)
    Tell("The next round cannot be paired: every remaining pairing repeats a game of this cycle.");
}

}  // namespace

TournamentSession& TheTournamentSession() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static TournamentSession session;
  return session;
}

bool HasTournament() {
  return TheTournamentSession().tournament.record.active != 0;
}

std::string TournamentFolder() {
  return UserFolder();
}

bool AdoptNewTournament(Tournament t, const std::string& path) {
  TournamentSession& s = TheTournamentSession();
  const int refused = SaveTournamentFile(path, t, -1, nullptr);
  if (refused != 0) {
    Tell(TournamentFileMessage(refused, path));
    return false;
  }
  s.tournament = std::move(t);
  s.tournament.record.active = 1;
  s.path = path;
  s.resumeGame.reset();
  s.resumePairing = -1;
  s.currentPairing = -1;
  s.currentPreset = -1;
  Changed();
  return true;
}

bool LoadTournamentPath(const std::string& path) {
  TournamentSession& s = TheTournamentSession();
  GameRecord* game = CreateGame(kTournamentGame | kBindingClock, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, kWhite, 1, 0);
  std::shared_ptr<GameRecord> held(game, [](GameRecord* g) {
    if (g != nullptr) DestroyGame(g);
  });
  Tournament loaded;
  bool hasGame = false;
  int ply = 0;
  const int refused = LoadTournamentFile(path, loaded, game, hasGame, ply);
  if (refused != 0) {
    Tell(TournamentFileMessage(refused, path));
    return false;
  }
  // The pairing that was being played when the file was saved goes on at its
  // move when the file holds its game; any other is played afresh.
  int resumeAt = -1;
  for (int k = 0; k < loaded.GamesTotal(); ++k) {
    TournamentPairing& p = loaded.pairings[static_cast<std::size_t>(k)];
    if (p.result != 0 && p.result != -1) continue;
    if (hasGame && resumeAt < 0 && p.IsPaired())
      resumeAt = k;
    else
      p.result = -2;
  }
  s.tournament = std::move(loaded);
  s.tournament.record.active = 1;
  s.tournament.record.gameInProgress = 0;
  s.tournament.record.adjourned = 0;
  s.tournament.record.resumePending = resumeAt >= 0 ? 1 : 0;
  s.resumeGame.reset();
  s.resumePairing = resumeAt;
  if (resumeAt >= 0 && game != nullptr) {
    GoToPly(game, 0);
    game->sideToMove = game->startSide;
    for (int i = 0; i < ply; ++i)
      if (StepForward(game) == nullptr) break;
    game->result = 0;
    s.resumeGame = std::move(held);
  }
  s.path = path;
  s.currentPreset = -1;
  s.currentPairing = FindNextPairing(s.tournament).pairing;
  Changed();
  return true;
}

bool SaveCurrentTournament(GameRecord* adjourned) {
  TournamentSession& s = TheTournamentSession();
  if (!HasTournament() || s.path.empty()) return false;
  // A game waiting to be resumed stays in the file until it is played.
  int pairing = s.currentPairing;
  if (adjourned == nullptr && s.tournament.record.resumePending != 0 && s.resumeGame) {
    adjourned = s.resumeGame.get();
    pairing = s.resumePairing;
  }
  const int refused = SaveTournamentFile(s.path, s.tournament, pairing, adjourned);
  if (refused != 0) Tell(TournamentFileMessage(refused, s.path));
  return refused == 0;
}

std::string TournamentTitle() {
  const TournamentSession& s = TheTournamentSession();
  const std::filesystem::path file(s.path);
  int preset = s.currentPreset;
  // A pre-defined tournament's file is "<n>.dat" in the user's "tdata" folder,
  // however it was opened.
  if (preset < 0 && file.extension() == ".dat" && file.parent_path().filename() == "tdata") {
    const std::string stem = file.stem().string();
    if (!stem.empty() && stem.size() <= 2 &&
        stem.find_first_not_of("0123456789") == std::string::npos && std::stoi(stem) < kPresetCount)
      preset = std::stoi(stem);
  }
  if (preset >= 0 && preset < kPresetCount) {
    const std::string name = LoadText(kTextPresetName + preset);
    if (!name.empty()) return name;
  }
  return file.stem().string();
}

int PendingPairing() {
  const TournamentSession& s = TheTournamentSession();
  const TournamentRecord& r = s.tournament.record;
  if (r.adjourned != 0) return s.currentPairing;
  if (r.resumePending != 0 && s.resumeGame) return s.resumePairing;
  return -1;
}

bool IsPlayablePairing(int pairing) {
  const Tournament& t = TheTournamentSession().tournament;
  if (!HasTournament() || pairing < 0 || pairing >= t.GamesTotal()) return false;
  const TournamentPairing& p = t.pairings[static_cast<std::size_t>(pairing)];
  if (!p.IsPaired() || t.record.gameInProgress != 0) return false;
  // The adjourned game is finished before another starts, so that the file
  // never loses it.
  if (const int pending = PendingPairing(); pending >= 0) return pairing == pending;
  return p.result == -2;
}

bool IsComputerPairing(int pairing) {
  const Tournament& t = TheTournamentSession().tournament;
  if (pairing < 0 || pairing >= t.GamesTotal()) return false;
  const TournamentPairing& p = t.pairings[static_cast<std::size_t>(pairing)];
  const TournamentPlayer* w = FindTournamentPlayer(t, p.white);
  const TournamentPlayer* b = FindTournamentPlayer(t, p.black);
  return w && b && w->IsComputer() && b->IsComputer();
}

bool StartPairingGame(int pairing) {
  TournamentSession& s = TheTournamentSession();
  Tournament& t = s.tournament;
  if (!IsPlayablePairing(pairing)) return false;
  const TournamentPairing& p = t.pairings[static_cast<std::size_t>(pairing)];
  const TournamentPlayer* w = FindTournamentPlayer(t, p.white);
  const TournamentPlayer* b = FindTournamentPlayer(t, p.black);
  if (w == nullptr || b == nullptr) return false;
  const EngineSlot white = SlotOf(t, *w, kRoleWhite);
  const EngineSlot black = SlotOf(t, *b, kRoleBlack);
  Board88 start{};
  SetUpStartBoard(start, 0);
  std::uint32_t flags = kTournamentGame | kBindingClock;
  if (t.record.rated != 0) flags |= kRatedGame;
  // A resumed game carries its header, moves and used time over; CreateGame
  // replays its moves up to the stored one.
  const std::shared_ptr<GameRecord> from =
      t.record.resumePending != 0 && pairing == s.resumePairing ? s.resumeGame : nullptr;
  GameRecord* game =
      from ? CreateGame(flags, &from->header, &white, &black, nullptr, &from->startBoard,
                        from->tree, from->startSide, from->startMoveNumber, 0)
           : CreateGame(flags, nullptr, &white, &black, nullptr, &start, nullptr, kWhite, 1, 0);
  if (game == nullptr) return false;
  if (!from) {
    const std::size_t slash = s.path.find_last_of('/');
    game->header.SetEventTag(slash == std::string::npos ? s.path : s.path.substr(slash + 1));
    game->header.SetRoundTag(RoundTagText(t, pairing));
  }
  if (!InstallRoomGame(game)) return false;
  s.resumeGame.reset();
  s.resumePairing = -1;
  s.currentPairing = pairing;
  // The board takes the players' moves again, whatever held it between games.
  if (const RoomInfo* room = RoomByIndex(kRoomTournament2); room != nullptr && room->boardView)
    room->boardView->SetEventHandler(nullptr, 0);
  t.record.startingGame = 0;
  t.record.gameInProgress = 1;
  t.record.adjourned = 0;
  t.record.resumePending = 0;
  if (StartGameEngines(game) == 0) {
    StopGameEngines(game);
    FinishGame(game, kGameAborted);
    Tell(LoadText(kTextFailedToAttach));
  } else {
    PublishGameEvent(game, kEventGameReplaced);
  }
  // The user sees the board from the side of the human entrant (White's when
  // only computers play), and steps through the moves once the game is over.
  const bool whiteAtBottom = white.kind == kHumanPlayer || black.kind != kHumanPlayer;
  if (const auto& whiteOnBottom = TheRoomCommandServices().isWhiteOnBottom;
      whiteOnBottom && whiteOnBottom() != whiteAtBottom)
    BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  if (const auto& navigation = GameEndHooks().EnableMoveNavigation) navigation(false);
  Changed();
  return true;
}

bool QuickResult(int pairing) {
  TournamentSession& s = TheTournamentSession();
  if (!IsPlayablePairing(pairing) || !IsComputerPairing(pairing)) return false;
  s.currentPairing = pairing;
  // A decided game needs its adjourned part no more.
  s.resumeGame.reset();
  s.resumePairing = -1;
  s.tournament.record.resumePending = 0;
  s.tournament.record.adjourned = 0;
  RecordTournamentResult(s.tournament, pairing,
                         SimulatedResultCode(s.tournament, pairing, ProgramRandom()));
  AfterResult();
  return true;
}

void FinishTournamentGame(GameRecord* game) {
  TournamentSession& s = TheTournamentSession();
  if (game == nullptr || (s.tournament.record.gameInProgress == 0 && !s.scriptSeries)) return;
  StopGameEngines(game);
  if (const auto& navigation = GameEndHooks().EnableMoveNavigation) navigation(true);
  AppendGamePgn(game);
  // The tournament's PGN file keeps its games: none asks to be saved.
  game->unsavedMoves = false;
  if (s.scriptSeries) {
    WriteNextScriptResult(ScriptPath(), game->result);
    PostScriptStep();
    return;
  }
  // An adjourned game waits in the tournament file; continuing the tournament
  // reads it back and plays it on from its move.
  if (game->result == kGameAdjourned) {
    s.tournament.record.gameInProgress = 0;
    s.tournament.record.adjourned = 1;
    Changed();
    return;
  }
  RecordTournamentResult(s.tournament, s.currentPairing, game->result);
  RecordUserResult(game, s.tournament.record.rated != 0);
  AfterResult();
  // The schedule offers the next game (or the announcement starts it).
  StartNextTournamentGame();
}

void CloseAdjournedTournamentGame() {
  TournamentSession& s = TheTournamentSession();
  if (s.tournament.record.gameInProgress == 0) return;
  s.tournament.record.gameInProgress = 0;
  s.tournament.record.adjourned = 1;
  if (const auto& navigation = GameEndHooks().EnableMoveNavigation) navigation(true);
  Changed();
}

void SetScriptStepPoster(std::function<void()> post) {
  StepPoster() = std::move(post);
}

std::string TournamentRoomScriptPath() {
  return ScriptPath();
}

void PostTournamentScriptStep() {
  PostScriptStep();
}

bool StartScriptSeriesIfAny() {
  TheTournamentSession().scriptSeries = false;
  const std::string path = ScriptPath();
  if (path.empty() || !FileExists(path)) return false;
  PostScriptStep();
  return true;
}

void RunTournamentRoomScript() {
  TournamentSession& s = TheTournamentSession();
  s.scriptSeries = true;
  const std::string path = ScriptPath();
  const int type = path.empty() ? -1 : GetProfileInt(path, "Script", "Type", -1);
  // Test games against the user are rated games of the ranked-play room.
  if (type == 0 && CurrentRoomId() == kRoomTournament) {
    const int count = ScriptGameCount(path);
    for (int n = 1; n <= count; ++n) {
      if (GetProfileInt(path, "Game" + std::to_string(n), "Result", 0) != 0) continue;
      if (StartScriptGame(n) == 0) s.scriptSeries = false;
      return;
    }
    s.scriptSeries = false;
    Tell("All test games have been completed.\r\nThanks for playing!");
    return;
  }
  if (type != 1 || CurrentRoomId() != kRoomTournament2) {
    s.scriptSeries = false;
    return;
  }
  const int count = ScriptGameCount(path);
  for (int i = 0; i < count; ++i) {
    ScriptGame game;
    const bool plain = ReadScriptGame(path, i, game);
    if (game.result != 0) continue;
    if (!plain) {
      // A game whose names are not plain personality names is not played.
      WriteScriptResult(path, i, kGameAborted);
      continue;
    }
    if (!StartAutotestGame(game)) s.scriptSeries = false;
    return;
  }
  s.scriptSeries = false;
  Tell("All autotest games have been completed");
}

bool IsTournamentGameRunning() {
  const int room = CurrentRoomId();
  if (room != kRoomTournament2 && room != kRoomTournament) return false;
  const GameRecord* game = GameOfRoom(room);
  if (game == nullptr || (game->flags & kClocksStopped) != 0) return false;
  // The ranked-play room's rated game runs on its own; the tournament room's
  // game runs while the tournament has a game in progress.
  return room == kRoomTournament || TheTournamentSession().tournament.record.gameInProgress != 0;
}

}  // namespace qv
