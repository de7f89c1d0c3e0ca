// qvservice's web host: the web API's scripts over HTTP or HTTPS, answering
// between "<::start::>" and "<::end::>" with '#'-closed fields, and
// "pxinit.php", which serves the service configuration "PX.ini".
//
// login.php takes the account's name and password by POST only and issues a
// session token; every later request but the offline news and the
// configuration carries it ("Authorization: Bearer <token>"), and its
// "username=" or "player=" must be the token's account. Every request carries
// a verification pair the host checks. The host computes the ratings: a live
// game is counted once, when both of its players report the same result.
//
// The community scripts: the lobby announcements, the offline messages (a
// player lists, and deletes, only his own; a message goes only to a
// registered player), the players directory by page of at most 50 rows or
// by a search on part of a name, its page count and a player's profile.
// Directory rows are cut by the client on runs of '#', so no field of
// theirs is ever empty. Lists that could pass the client's answer limit
// are cut after the last whole group that fits.
//
// The correspondence scripts (addcorrespondancegame, addccprivategame,
// getccgames, getccchallanges, getnumpages, joingame, getmovesstring,
// submitmove, signalend) act on the host's own record of the games
// (cc_store.h) on the host's clock. submitmove takes two keys of its own
// besides the move: "ply", the plies the game had when the move was made,
// which makes a sent-again move land once, and "draw=1", a draw offer that
// travels with its move; its answer is the time and 1 (landed) or 2 (had
// it already).
//
// The ladder scripts (createladder, joinladder, getladders, getladderinfo,
// getladderplayerinfo, updateladder, updategloballadder) act on the host's
// own record of the ladders (ladder_store.h) on the host's clock. A ladder
// game counts when both its players report the same result with
// updateladder (its answer: 1 waiting for the other, 2 booked, 3 the reports
// differ, 0 refused); the ranking in getladderinfo is the host's.
// updategloballadder books nothing: the global rating moves with the agreed
// storegamepoints reports. storegame of a ladder game (type 1) is taken only
// for a ladder both players belong to, and of a tournament game (type 2)
// only for a game the host scheduled.
//
// The tournament scripts (createtournament, jointournament, gettournaments,
// gettournamentplayers, gettournamentschedule, getnextgame,
// sendtournamentgamestart, sendtournamentresult) act on the host's own
// record (tournament_store.h) on the host's clock: the schedule, the
// absences and the results are the host's. A tournament password travels in
// a POST body only (a GET carrying one is refused with HTTP 405); a
// tournament created with a password is private. sendtournamentresult
// answers the time and 1 (waiting for the other player), 2 (booked) or 3
// (the reports differ), or 0.
//
// The clan scripts (requests/clans/: createclan, getclans, getclaninfo,
// joinclan, leaveclan, modifyclan, changemanager, banishplayer, and
// inviteclan, the manager's invitation of a player) act on the host's own
// record (clan_store.h), whose rules decide: only the manager invites,
// banishes, hands on and edits; a clan with members is joined only on its
// manager's invitation. A success answers the time and the player status
// (createclan then the clan's id and name, joinclan the clan's name); a
// refusal its code alone. A counted rated game between members of two
// clans books league points.
//
// A test switch makes the host misbehave in one way for every answer;
// another serves "test/advanceclock.php?seconds=N", which moves the host's
// clock forward.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "qvservice/clan_store.h"
#include "qvservice/ladder_store.h"
#include "qvservice/seeded_players.h"

namespace qv {

enum class WebFault {
  kNone,
  kNoStart,   // answers lack the start marker
  kSplit,     // answers come in two parts, 200 ms apart
  kNoEnd,     // answers lack the end marker
  kOversize,  // answers pass 16384 bytes before their end marker
  kRefuse,    // every request is refused (HTTP 503)
};
bool ParseWebFault(std::string_view text, WebFault& out);

struct WebHostOptions {
  std::string dataFolder;
  std::string address = "127.0.0.1";
  std::uint16_t port = 0;  // 0: a free port
  std::string certFile;    // with keyFile: HTTPS
  std::string keyFile;
  std::string pxIniFile;  // served by pxinit.php
  WebFault fault = WebFault::kNone;
  int tokenLifetimeSeconds = 12 * 3600;
  bool testClock = false;  // serves test/advanceclock.php
  LadderStoreOptions ladders;
  ClanStoreOptions clans;
  SeededPlayers seededPlayers;  // test only: raise the creation checks' games and rating
};

class WebHost {
 public:
  explicit WebHost(WebHostOptions options);
  ~WebHost();
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Opens the store, binds and starts serving on a thread of its own.
  bool Start(std::string& error);
  void Stop();
  std::uint16_t Port() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace qv
