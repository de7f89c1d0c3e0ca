#include "tournaments/ui/tournament_session.h"

#include "app/app_state.h"
#include "app/shell_utils.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/pgn_writer.h"
#include "game/submit_move.h"
#include "platform/profile_ini.h"
#include "shell/room_system.h"
#include "tournaments/game_script.h"
#include "tournaments/standings.h"
#include "tournaments/tournament_file.h"
#include "tournaments/tournament_pairing.h"
#include "tournaments/tournament_play.h"
#include "tournaments/tournament_presets.h"
#include "tournaments/ui/rated_play.h"

namespace qv {

namespace {

constexpr int kTextFailedToAttach = 10159;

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
void InstallRoomGame(GameRecord* game) {
  if (GameRecord* old = GameOfRoom(kRoomTournament2)) {
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  if (!RegisterGame(game, kRoomTournament2)) return;
  if (CurrentRoomId() == kRoomTournament2) SetCurrentGame(game);
}

std::function<void()>& StepPoster() {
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
  InstallRoomGame(game);
  if (StartGameEngines(game) == 0) {
    StopGameEngines(game);
    FinishGame(game, kGameAborted);
    Tell(LoadText(kTextFailedToAttach));
  } else {
    BroadcastToPanels(WM_QV_GAMECHANGED, 0, reinterpret_cast<std::intptr_t>(game), false);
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
  s.currentPairing = -1;
  s.currentPreset = -1;
  Changed();
  return true;
}

bool LoadTournamentPath(const std::string& path) {
  TournamentSession& s = TheTournamentSession();
  GameRecord* game = CreateGame(kTournamentGame | kBindingClock, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, kWhite, 1, 0);
  Tournament loaded;
  bool hasGame = false;
  int ply = 0;
  const int refused = LoadTournamentFile(path, loaded, game, hasGame, ply);
  if (game != nullptr) DestroyGame(game);
  if (refused != 0) {
    Tell(TournamentFileMessage(refused, path));
    return false;
  }
  s.tournament = std::move(loaded);
  s.tournament.record.active = 1;
  s.tournament.record.gameInProgress = 0;
  s.tournament.record.adjourned = 0;
  // An adjourned game is played again from its start.
  for (TournamentPairing& p : s.tournament.pairings)
    if (p.result == 0 || p.result == -1) p.result = -2;
  s.path = path;
  s.currentPreset = -1;
  s.currentPairing = FindNextPairing(s.tournament).pairing;
  Changed();
  return true;
}

bool SaveCurrentTournament(GameRecord* adjourned) {
  TournamentSession& s = TheTournamentSession();
  if (!HasTournament() || s.path.empty()) return false;
  const int refused = SaveTournamentFile(s.path, s.tournament, s.currentPairing, adjourned);
  if (refused != 0) Tell(TournamentFileMessage(refused, s.path));
  return refused == 0;
}

bool IsPlayablePairing(int pairing) {
  const Tournament& t = TheTournamentSession().tournament;
  if (!HasTournament() || pairing < 0 || pairing >= t.GamesTotal()) return false;
  const TournamentPairing& p = t.pairings[static_cast<std::size_t>(pairing)];
  return p.IsPaired() && p.result == -2 && t.record.gameInProgress == 0;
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
  GameRecord* game =
      CreateGame(flags, nullptr, &white, &black, nullptr, &start, nullptr, kWhite, 1, 0);
  if (game == nullptr) return false;
  const std::size_t slash = s.path.find_last_of('/');
  game->header.SetEventTag(slash == std::string::npos ? s.path : s.path.substr(slash + 1));
  game->header.SetRoundTag(RoundTagText(t, pairing));
  s.currentPairing = pairing;
  InstallRoomGame(game);
  t.record.startingGame = 0;
  t.record.gameInProgress = 1;
  t.record.adjourned = 0;
  t.record.resumePending = 0;
  if (StartGameEngines(game) == 0) {
    StopGameEngines(game);
    FinishGame(game, kGameAborted);
    Tell(LoadText(kTextFailedToAttach));
  } else {
    BroadcastToPanels(WM_QV_GAMECHANGED, 0, reinterpret_cast<std::intptr_t>(game), false);
  }
  Changed();
  return true;
}

bool QuickResult(int pairing) {
  TournamentSession& s = TheTournamentSession();
  if (!IsPlayablePairing(pairing) || !IsComputerPairing(pairing)) return false;
  s.currentPairing = pairing;
  RecordTournamentResult(s.tournament, pairing,
                         SimulatedResultCode(s.tournament, pairing, ProgramRandom()));
  AfterResult();
  return true;
}

void FinishTournamentGame(GameRecord* game) {
  TournamentSession& s = TheTournamentSession();
  if (game == nullptr || (s.tournament.record.gameInProgress == 0 && !s.scriptSeries)) return;
  StopGameEngines(game);
  AppendGamePgn(game);
  if (s.scriptSeries) {
    WriteNextScriptResult(ScriptPath(), game->result);
    PostScriptStep();
    return;
  }
  // An adjourned game stays unplayed: it is played again from the schedule.
  if (game->result == kGameAdjourned) {
    s.tournament.record.gameInProgress = 0;
    s.tournament.record.adjourned = 1;
    Changed();
    return;
  }
  RecordTournamentResult(s.tournament, s.currentPairing, game->result);
  AfterResult();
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
