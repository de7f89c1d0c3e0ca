// A copy of LAN play run from a script, for the namespace lab's tests: the
// network front over the real LAN library, the session controller, and the
// game layer's games and moves, wired as the program wires them. It prints
// what a user would see (boxes, questions, results, notices), each position
// its board reaches, and the lines of its history file, one line each, so
// that a test can compare what both copies saw.
//
//   netplay_driver <folder> <script>
//
// The folder is the user's: the stored game of an interrupted session and
// the history file live there, so a copy started again on the same folder
// finds them. Commands, one a line ('#' starts a comment):
//   enter <nick>              the LAN lobby, as the room's set-up enters it
//   create <flags> <minutes> <bonus> [spectators]
//                             host a session, the host playing White
//   join <creator> [watch|lesson]
//                             join the listed session of that creator (a
//                             lesson as the rooms join it: as its student)
//   move <from><to>           a move on the board, as the user drops it
//   takeback | draw | resign | rematch
//                             the room's commands of a live game
//   answer <takeback|resign|draw|rematch> <yes|no>
//   prompt <ok|cancel|yes|no> the status box's answer
//   forge move <from><to> <ply> [board nick] | forge command <code> <colour>
//                             a raw frame to the session, as another copy
//                             could send it
//   fen                       print the board: "fen <FEN> ply <n> result <r>
//                             refused <frames refused so far>"
//   history                   print the history file's tag lines
//   stop <s>                  freeze this process (SIGSTOP) for s seconds
//   unplug <ms>               take the host's link (eth0) down for ms while
//                             this copy keeps running
//   crash                     end at once, closing nothing
//   ply <n> | over | game <k> [s]
//                             wait until the board is at ply n, the game
//                             has a result, or the k-th game has begun (for
//                             at most s seconds, 40 unless given)
//   leave | exit | wait <ms> | until <text> | next <text> | within <s> <text>
//   quit                      as closing the program: leave the game, start
//                             the exit-game task and run it to its end, then
//                             drop the connection ("quit after ...")
//   tick <ms>                 step the front and the controller every ms, as
//                             the room's timer does, and stamp moves: "sent
//                             <game> <k> <ns>" when the k-th own move of
//                             the game goes out and "shown <game> <k> <ns>"
//                             when the opponent's k-th reaches the board
//                             (CLOCK_MONOTONIC)
//   shuffle <n>               play n own moves of knights going out and back
//                             (no capture, no pawn, no threefold repetition
//                             within 20 moves each), each at a moment between
//                             two steps once it is our turn
//   ticks                     print "ticks <count> <median> <99th> <max>", the
//                             time of the steps so far in ns, and the same of
//                             the controller's tick alone as "online-ticks"
// Through the online service instead of the LAN lobby:
//   service <pxinit address>  the service's configuration address (the copy
//                             logs in where the "PX.ini" served there says)
//   trust <file>              the authorities trusted for that address's
//                             certificate (before the first log-in)
//   pin <fingerprint>         pin the router's key in the copy's settings
//   account <nick> <password> make the account: "account made" or "account
//                             refused <status>"
//   login <nick> <password>   log in and enter a folder: "logged in <folder>"
//                             or "login refused <status>"
//   room [flags minutes bonus [spectators]]
//                             open a room and wait in it: "room <id>"
//   enter room <creator> [watch|lesson]
//                             join that player's room (as a watcher, or as
//                             a lesson's student); the game follows when
//                             the room's host starts it: "entering"
//   state                     print "state <connection state> <match number>"
//   ratings                   print the own record's rating rows, each as
//                             "<rating>/<games>"
//   web <address>             the web host the copy logs in to with the
//                             service: "web logged in" or "web login refused"
// Chat, in either lobby (a player is named by his lobby name):
//   ready                     wait until lines can go out, as the lobby chat
//                             window asks: "chat ready" or, after 20 s,
//                             "chat not ready"
//   say <text>                a line to the lobby: "lobby <name>: <text>"
//                             where it arrives
//   tell <name> <text>        a private line: "window <name>" on either side
//                             when a private window opens for it, then where
//                             it arrives "tell <name>: <text>" (an
//                             information line as "info <name>: <text>")
//   draft <name> [text]       the private window's input line holds text: the
//                             typing markers follow the rules of the window,
//                             "typing <name>" where one arrives and "typing
//                             gone <name>" when the label is cleared
//   ignore <name> | befriend <name>
//                             flip the mark: "ignore <name> on|off", "friend
//                             <name> on|off"; a friend's arrival prints
//                             "friend here <name>" once a stay
//   pages | players <page> | search <text>
//                             the All Players page: "pages <n>", "players
//                             <page> <name>...", "found <name>..."
//   message <to> <text> | messages
//                             an offline message: "message sent", "message
//                             failed" or "message refused <why>"; the inbox:
//                             "inbox <n>", then "from <name>: <text>" each
// Clans, through the service's web host (its clan scripts) and the lobby
// (invitations and clan chat lines); every answer of the host is printed as
// the program shows it, "clan answer <text>":
//   clan web <url> <nick> <password>
//                             log in to the web host at the url ("clan web
//                             in"); from then on invitations are heard
//                             ("clan offer <id>") and the own clan's chat
//                             lines shown ("clan line <name>: <line>")
//   clan list                 ask the clans: "clans <id>:<name>:<members>:
//                             <manager>:<member flag> ..."; the own clan's
//                             members follow as "clan members <names>"
//   clan create <name>        found a clan
//   clan invite <nick>        the host's invitation, then the lobby's message
//                             to that player: "clan invited <nick>" or
//                             "clan answer <text>"
//   clan accept               join the clan last offered
//   clan join <id>            join a clan without an offer
//   clan say <line>           a line to the own clan's chat
//   sessions                  print each listed session as "listed <creator>
//                             reachable <0|1> quality <1..999>", then "seats
//                             <creator> playing <0|1> watchers <n>/<most>"
//   until seated <creator>    wait until the lobby knows a second player in
//                             the session of that creator
// The tournament area and tournaments, through the web host of "web" (its
// tournament scripts) and the lobby's folders:
//   area                      Join or Leave Tournament Area: the folder the
//                             front chooses for the area, or back to an
//                             ordinary one: "area <0|1> folder <id>"
//   tourney create <slots>    a round robin of 5-minute games, starting in
//                             ten minutes: "tourney created" or "tourney
//                             refused <answer>"
//   tourney join              join the newest listed tournament (waiting
//                             for one to be listed): "tourney joined" or
//                             "tourney refused <answer>"
//   tourney players <n>       wait until the newest tournament has n players
//   tourney clock <seconds>   move the host's test clock forward
//   tourney next              wait for the next scheduled game: "scheduled
//                             <round> <white> <black>" or, after 60 s, "no game"
//   as <white|black|bye> <command>
//                             the command only for that part in the first
//                             round of the scheduled game (bye: no game in it)
//   tourney play              meet the scheduled game, as Join scheduled game
//                             does: the host is told the player came; White
//                             opens the room ("tourney room"), Black waits
//                             for White's room to be listed and reachable
//                             and enters it ("entering")
//   tourney result            report the finished game's result: "tourney
//                             reported <answer>"
//   tourney standings [n]     once the host has booked n games (within 60
//                             s): "standing <name> <wins> <draws> <losses>"
//                             each
//   challenge <nick>          challenge that player into the own room; the
//                             challenged copy prints "toast <notice>"
//   click toast               click the last notification shown
//   forge challenge <nick> <text>
//                             a challenge chat action of our own text
//                             ("$session": the own room's session id)
//   forge clan <nick> <id>    a clan invitation to that player
//   listclan <id> <manager>   a listed clan and its manager
//   clans                     print "clan invitations <queued>"
// Lessons (a lesson is "create 8193 0 0 <students>"; the host teaches):
//   teach <code> [a b c d]    the teaching board's step (code -1 sends the
//                             steps not sent yet, -3 switches automatic
//                             sending); teach many <n>: n square marks
//   lesson                    print "lesson <steps> <digest> boards <n>": the
//                             steps sent (teacher) or applied (student) and
//                             how often a student's board began anew
//   quiz <correct> <seconds> <question>|<answer>|<answer>[|...]
//                             the teacher's question to every student; a
//                             student prints "quiz <question>: <answers>"
//                             and the teacher each answer as "quiz answer
//                             <name> <letter> right|wrong"
//   answer quiz <index>       a student's answer to the teacher
// Simultaneous exhibitions (the host plays White on every board; a board is
// named by its opponent's nick):
//   simul timed <opponents> <seconds>
//                             host a rated hourglass exhibition of that many seconds
//   simul result <nick> <r>   wait until that board's result is r (40 s)
//   simul host <opponents> [spectators]
//                             host an exhibition for that many opponents
//   simul start               the host's Start, once the opponents are in
//   simul show <nick>         show that board: "showing <nick>" or "switch
//                             refused <nick>"
//   simul ply <nick> <n>      wait until that board is at ply n (40 s)
//   simul boards              print "simul board <nick> ply <n> result <r>"
//                             for each board
//   simul over                wait until every board is over; the host's
//                             score is printed when it is: "simul over
//                             <wins> <draws> <losses>"
// A move the room's views are told of on a board the room does not show is
// printed as "views told of a move not shown".
// Through the service the exhibition is a room the lobby lists, opened as the
// Simultaneous Game window opens it; the web host hears of it as the window
// and the controller tell it, each answer printed as "simul news <kind>
// <answer>" (kind created, started or ended):
//   simul host <opponents>    also sends createsimulnews
//   simul start               also sends startsimulnews with the players the
//                             lobby counts; endsimulnews follows the score
//   simul joined <n>          wait until the lobby lists n opponents in the
//                             room, as the window's count shows them (40 s):
//                             "simul joined <n>/<most>"
//   simul end <as> <w> <d> <l>
//                             an endsimulnews of our own, naming the account
//                             <as> ("simul news ended <answer>")
//   news                      the web host's offline news: "news <title>:
//                             <text>" each
// A failed command ends the driver with 1, one not understood with 2.
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "competition/clan_rows.h"
#include "competition/competition_lists.h"
#include "competition/competition_replies.h"
#include "competition/simul_invitation.h"
#include "competition/tournament_rows.h"
#include "drills/quiz_record.h"
#include "online/front/web_client.h"
#include "online/front/web_reply.h"
#include "online/lesson_messages.h"
#include "online/lobby_messages.h"
#include "online/teach_lesson.h"

#include "chess/fen.h"
#include "community/chat_send_rules.h"
#include "community/offline_messages.h"
#include "community/online_list_cache.h"
#include "community/player_list_keys.h"
#include "community/player_rows.h"
#include "community/private_chat_table.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "online/chess_messages.h"
#include "online/front/lan_connection.h"
#include "online/front/network_interface.h"
#include "online/front/px_connection.h"
#include "online/front/service_lists.h"
#include "online/front/web_client.h"
#include "online/lobby_messages.h"
#include "online/net_menu_interface.h"
#include "online/service/px_chat_client.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

std::vector<std::string> printed;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  printed.push_back(line);
}

long long MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// "<name> <count> <median> <99th> <max>" of the times in ns.
std::string Spread(const char* name, std::vector<long long> times) {
  std::string line = std::string(name) + " " + std::to_string(times.size());
  if (times.empty()) return line + " 0 0 0";
  std::sort(times.begin(), times.end());
  const auto at = [&](double q) {
    return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))];
  };
  return line + " " + std::to_string(at(0.5)) + " " + std::to_string(at(0.99)) + " " +
         std::to_string(times.back());
}

// a8 = 0, a1 = 112.
bool Square(const std::string& text, std::size_t at, std::uint8_t& out) {
  if (text.size() < at + 2) return false;
  const char file = text[at];
  const char rank = text[at + 1];
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return false;
  out = static_cast<std::uint8_t>((7 - (rank - '1')) * 16 + (file - 'a'));
  return true;
}

GameQuestion QuestionOf(const std::string& word) {
  if (word == "resign") return GameQuestion::kResign;
  if (word == "draw") return GameQuestion::kDraw;
  if (word == "rematch") return GameQuestion::kRematch;
  return GameQuestion::kTakeback;
}

const char* QuestionName(GameQuestion kind) {
  static const char* const kNames[] = {"takeback", "resign", "draw", "rematch"};
  return kNames[static_cast<int>(kind)];
}

// A web answer's first field ("" when there is none).
std::string FirstField(const std::string& answer) {
  const std::vector<std::string> fields = SplitWebFields(answer);
  return fields.empty() ? std::string() : fields.front();
}

class Driver {
 public:
  explicit Driver(const std::filesystem::path& folder)
      : folder_(folder),
        front_(
            [this](int mode) -> std::unique_ptr<CNetworkConnection> {
              if (mode != kModeService) return CLANConnection::Factory(front_)(mode);
              auto connection = std::make_unique<CPXConnection>(front_, ServiceIdentity{});
              ServiceConfigInputs inputs;
              inputs.builtInAddress = serviceAddress_;
              inputs.folder = folder_.string();
              inputs.transport.caFile = caFile_;
              inputs.iniFile = iniFile_;
              connection->SetConfigInputs(inputs);
              return connection;
            },
            CNetworkInterface::LibraryGameClients()),
        controller_(front_, Hooks(), kLanRoomId) {
    front_.SetObserver(&controller_);
    SetTheNetMenu(&controller_);
    WebClientHooks web;
    web.connectionState = [this] { return front_.GetConnectionState(); };
    web.activeSessionId = [this] { return front_.GetActiveSessionInfo().uid; };
    web_.SetHooks(web);
    GameServices& game = Services();
    game.IsSessionHost = [this] { return front_.GetInGameState() != 0 && front_.IsSessionHost(); };
    game.CanLocalPlayerMove = [this](GameRecord* g) {
      return g == nullptr || (g->flags & kOnlineGame) == 0 || controller_.CanLocalPlayerMove(g);
    };
    game.SendLocalMove = [this](const MoveRecord& move) {
      if (stamping_) {
        if (sentGame_ != games_) sent_ = 0;
        sentGame_ = games_;
        Say("sent " + std::to_string(games_) + " " + std::to_string(++sent_) + " " +
            std::to_string(MonotonicNs()));
      }
      return controller_.SendLocalMove(move);
    };
    game.OnlineGameOver = [this](int code, int flag, GameRecord* g) {
      controller_.OnlineGameOver(code, flag != 0, g);
    };
    StartLessonHooks();
    // The room's views hear only of the game the room shows: a move told of
    // another game (an exhibition board not shown) is printed.
    views_ = SubscribeToGameEvents([](GameRecord* g, GameEvent event) {
      if ((event == kEventMovePlayed || event == kEventUserMovePlayed) &&
          g != GameOfRoom(kLanRoomId))
        Say("views told of a move not shown");
    });
  }
  ~Driver() {
    front_.Command(15);
    front_.Command(20);
    front_.Command(21);
    if (GameRecord* game = GameOfRoom(kLanRoomId)) controller_.DestroyRoomGame(game);
    Services() = GameServices();
    TheTeachLesson().beginBoard = nullptr;
    TheTeachLesson().applyStep = nullptr;
  }

  // One step on the room timer's schedule: the front, then the controller.
  // Until the step is due, what the network layer receives is taken as it
  // arrives, as the room's socket notifier does.
  void Turn() {
    for (;;) {
      const auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(nextStep_ - Clock::now());
      if (wait.count() <= 0) break;
      pollfd arrival{CNetworkInterface::ArrivalHandle(), POLLIN, 0};
      if (::poll(&arrival, arrival.fd >= 0 ? 1 : 0, static_cast<int>(wait.count())) <= 0) break;
      front_.ReceiveArrivals();
      ReportBoard();
    }
    nextStep_ = Clock::now() + std::chrono::milliseconds(period_);
    const long long start = MonotonicNs();
    front_.Update();
    const long long updated = MonotonicNs();
    controller_.OnlineTick();
    const long long end = MonotonicNs();
    webLogin_.Step(web_, front_.IsServiceMode() && front_.GetConnectionState() >= kWebLoggedInState,
                   nick_, password_);
    web_.PollRequests();
    TypingSteps();
    if (stamping_) {
      steps_.push_back(end - start);
      onlineTicks_.push_back(end - updated);
    }
    ReportBoard();
  }
  void RunFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
      Turn();
  }
  int Until(const std::string& text, std::size_t from, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (std::size_t seen = from;;) {
      for (; seen < printed.size(); ++seen)
        if (printed[seen].find(text) != std::string::npos) return 0;
      if (Clock::now() > end) return 1;
      Turn();
    }
  }
  int Settle() {
    const auto end = Clock::now() + std::chrono::seconds(45);
    while (front_.LastCommandStatus() == kCommandPending && Clock::now() < end)
      Turn();
    return front_.LastCommandStatus();
  }

  // Where the session stood, for a failed line: what the game's start
  // needs on this side (its state, both players, the master) and the resume.
  void SaySession() { Say(SessionState()); }

  std::string SessionState() {
    const CActiveSession& session = front_.ActiveSession();
    return "session state " + std::to_string(session.InGameState()) + " players " +
           std::to_string(session.players.Count()) + " master " +
           std::to_string(session.MasterId()) + " own " + std::to_string(session.OwnId()) +
           " step " + std::to_string(session.PendingStep()) + " resume pending " +
           std::to_string(controller_.IsResumePending() ? 1 : 0) + " games " +
           std::to_string(games_);
  }

  int Run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (command.empty() || command[0] == '#') return 0;
    if (command == "as") {
      std::istringstream parts(rest);
      std::string part, inner;
      parts >> part;
      std::getline(parts >> std::ws, inner);
      return part == Part() ? Run(inner) : 0;
    }
    if (command == "enter" && rest.rfind("room ", 0) != 0) {
      nick_ = rest;
      chats_.SetLanMode(true);
      controller_.SetUpOnlineSession();
      if (front_.Connection() == nullptr) return 1;
      if (Settle() != kCommandDone || front_.GetConnectionState() != kConnectionHostMode) return 1;
      Say("entered " + rest);
      if (controller_.StoredGame())
        Say("stored game against " + controller_.StoredGame()->opponentName);
      return 0;
    }
    if (command == "service") {
      serviceAddress_ = rest;
      front_.SetMode(kModeService);
      return 0;
    }
    if (command == "trust") {
      caFile_ = rest;
      return 0;
    }
    if (command == "pin") {
      // The user's settings pin the router's key.
      iniFile_ = (folder_ / "qv.ini").string();
      std::ofstream(iniFile_) << "[service]\nRouterKeyFingerprint=" << rest << "\n";
      return 0;
    }
    if (command == "account" || command == "login") {
      std::istringstream args(rest);
      std::string nick, password;
      args >> nick >> password;
      if (front_.Connection() == nullptr || front_.GetConnectionState() == kConnectionClosed) {
        front_.Command(1);
        if (front_.Connection() == nullptr || front_.LastCommandStatus() != kCommandDone) return 1;
      }
      auto* service = dynamic_cast<CPXConnection*>(front_.Connection());
      if (service == nullptr) return 1;
      nick_ = nick;
      front_.SetOwnUserName(nick.c_str());
      service->SetLoginPassword(password);
      if (command == "account") {
        service->SetAccount({nick, "Tester", nick + "@example.org", "United Kingdom (GB)"}, true);
        front_.Command(32);
        if (Settle() == kCommandDone)
          Say("account made");
        else
          Say("account refused " + std::to_string(service->LastStatus()));
        return 0;
      }
      front_.Command(2);
      if (Settle() != kCommandDone) {
        Say("login refused " + std::to_string(service->LastStatus()));
        return 0;
      }
      Say("logged in " + std::to_string(service->GroupId()));
      if (!webAddress_.empty()) {
        // The web client logs in by itself, as the program's online step has it.
        password_ = password;
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (!web_.HasSessionToken() && Clock::now() < end)
          Turn();
        Say(web_.HasSessionToken() ? "web logged in" : "web login refused");
      }
      return 0;
    }
    if (command == "room") {
      std::istringstream args(rest);
      int flags = 4, minutes = 5, bonus = 3, spectators = 0;
      args >> flags >> minutes >> bonus >> spectators;
      auto* service = dynamic_cast<CPXConnection*>(front_.Connection());
      if (service == nullptr) return 1;
      front_.CreateGameSession(2, spectators, false, flags, 1, minutes, bonus, 0, -1, 0, 0, 0, 0);
      front_.Command(6);
      if (Settle() != kCommandDone) return 1;
      Say("room " + std::to_string(service->RoomId()));
      return 0;
    }
    if (command == "enter" && rest.rfind("room ", 0) == 0) {
      std::istringstream args(rest.substr(5));
      std::string creator, how;
      args >> creator >> how;
      const CSessionList& sessions = front_.Connection()->sessions;
      for (int i = 0; i < sessions.Count(); ++i) {
        const auto* session = static_cast<const CSession*>(sessions.GetAt(i));
        if (strcasecmp(session->params.creator, creator.c_str()) != 0) continue;
        if (!how.empty()) return EnterRoomToWatch(*session, how == "watch");
        return EnterRoomToPlay(*session);
      }
      return 1;
    }
    if (command == "ratings") {
      // The own record's rating rows: "ratings <rating>/<games> ..."
      if (front_.Connection() == nullptr) return 1;
      std::string line = "ratings";
      for (const RatingEntry& e : front_.Connection()->ownRecord.entries)
        line += " " + std::to_string(e.rating) + "/" +
                std::to_string(e.winsWhite + e.winsBlack + e.lossesWhite + e.lossesBlack +
                               e.drawsWhite + e.drawsBlack);
      if (auto* service = dynamic_cast<CPXConnection*>(front_.Connection()))
        line += std::string(" stored ") + (service->Stats().RecordRead() ? "read" : "unread");
      Say(line);
      // Each played row in full: rating, won, lost and drawn with each colour.
      const auto& rows = front_.Connection()->ownRecord.entries;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const RatingEntry& e = rows[i];
        if (e.winsWhite + e.winsBlack + e.lossesWhite + e.lossesBlack + e.drawsWhite +
                e.drawsBlack ==
            0)
          continue;
        std::string row = "row " + std::to_string(i);
        for (const int v : {e.rating, e.winsWhite, e.winsBlack, e.lossesWhite, e.lossesBlack,
                            e.drawsWhite, e.drawsBlack})
          row += " " + std::to_string(v);
        Say(row);
      }
      return 0;
    }
    if (command == "web") {
      webAddress_ = rest;
      return web_.SetHost(rest) ? 0 : 1;
    }
    if (command == "ready") {
      const auto end = Clock::now() + std::chrono::seconds(20);
      while (!front_.IsChatReady() && Clock::now() < end)
        Turn();
      Say(front_.IsChatReady() ? "chat ready" : "chat not ready");
      return 0;
    }
    if (command == "say") {
      controller_.SendLobbyChatLine(rest);
      return 0;
    }
    if (command == "tell" || command == "draft") {
      std::istringstream args(rest);
      std::string name, text;
      args >> name >> std::ws;
      std::getline(args, text);
      const CLPlayer* peer = PlayerNamed(name);
      if (peer == nullptr) return 1;
      const PrivateChatTable::Binding binding =
          chats_.Bind(peer->id, peer->name, SecondName(*peer), Connected());
      const int slot = binding.slot;
      if (slot < 0) return 1;
      if (binding.fresh) {
        chatState_[slot] = ChatState{};
        Say("window " + std::string(peer->name));
      }
      if (command == "draft") {
        chatState_[slot].draft = text;
        return 0;
      }
      // The window sends the line and empties its input line.
      chatState_[slot].draft.clear();
      controller_.SendPrivateChatLine(peer->id, 1, text);
      return 0;
    }
    if (command == "ignore" || command == "befriend") {
      const bool ignore = command == "ignore";
      const CLPlayer* peer = PlayerNamed(rest);
      const std::string address = peer != nullptr ? SecondName(*peer) : std::string();
      const bool was = ignore ? IsIgnored(rest, address) : IsFriend(rest, address);
      if (front_.IsServiceMode()) {
        if (!(ignore ? ToggleServiceIgnore(front_, rest) : ToggleServiceFriend(front_, rest)))
          return 1;
        // The service's answer changes the list.
        const auto end = Clock::now() + std::chrono::seconds(20);
        while ((ignore ? IsIgnored(rest, address) : IsFriend(rest, address)) == was) {
          if (Clock::now() > end) return 1;
          Turn();
        }
      } else {
        std::set<std::string>& list = ignore ? lanIgnored_ : lanFriends_;
        const std::string key = PlayerListKey(rest, address);
        if (was) {
          list.erase(key);
        } else {
          list.insert(key);
          // A friend is never ignored and an ignored player never a friend.
          (ignore ? lanFriends_ : lanIgnored_).erase(key);
        }
      }
      // A new friend who is here already is not announced as arriving.
      if (!ignore && !was && peer != nullptr) announced_.insert(peer->id);
      Say(std::string(ignore ? "ignore " : "friend ") + rest + (was ? " off" : " on"));
      return 0;
    }
    if (command == "pages") {
      const std::string reply =
          AskWeb([&](WebClient::Callback cb) { web_.GetNumPages("players", nick_, 10, cb); });
      cache_.OnPlayersPageCountReply(1, reply);
      Say("pages " + std::to_string(cache_.PageCountOf("players")));
      return 0;
    }
    if (command == "players" || command == "search") {
      const std::string reply = AskWeb([&](WebClient::Callback cb) {
        if (command == "players")
          web_.GetPlayers(std::atoi(rest.c_str()), 10, cb);
        else
          web_.SearchUser(rest, cb);
      });
      cache_.OnPlayersReply(2, reply);
      std::string line = command == "players" ? "players " + rest : "found";
      for (const WebPlayerEntry& entry : cache_.players())
        line += " " + entry.name;
      Say(line);
      return 0;
    }
    if (command == "message") {
      std::istringstream args(rest);
      std::string to, text;
      args >> to >> std::ws;
      std::getline(args, text);
      if (const auto refused = CheckOfflineDraft(to, text)) {
        Say("message refused " + std::string(*refused));
        return 0;
      }
      const std::string reply =
          AskWeb([&](WebClient::Callback cb) { web_.SendMessage(nick_, to, text, cb); });
      Say(ReadSendMessageReply(reply) == SendMessageResult::kSent ? "message sent"
                                                                  : "message failed");
      return 0;
    }
    if (command == "news") {
      const std::vector<std::string> fields =
          SplitWebFields(AskWeb([&](WebClient::Callback cb) { web_.GetOfflineNews(0, cb); }));
      // The count, then time, title and text of each item.
      for (std::size_t i = 1; i + 2 < fields.size(); i += 3)
        Say("news " + fields[i + 1] + ": " + fields[i + 2]);
      return 0;
    }
    if (command == "messages") {
      const auto inbox = ReadOfflineMessagesReply(
          AskWeb([&](WebClient::Callback cb) { web_.GetMessages(nick_, cb); }));
      if (!inbox) {
        Say("inbox unread");
        return 0;
      }
      Say("inbox " + std::to_string(inbox->messages.size()));
      for (const OfflineMessage& message : inbox->messages)
        Say("from " + message.from + ": " + message.text);
      return 0;
    }
    if (command == "clan") return RunClan(rest);
    if (command == "tourney") return RunTournament(rest);
    if (command == "area") {
      // The toggle of the online room's command, with the yes already given:
      // the game at the table is left first, as the yes does.
      controller_.LeaveOnlineGame();
      const bool inArea = front_.InTournamentArea() != 0;
      const std::int32_t target = front_.TournamentOrLobbyId(!inArea);
      if (target == -1) return 1;
      front_.SetLobbyToJoin(target);
      front_.Command(19);
      if (Settle() != kCommandDone) return 1;
      Say("area " + std::to_string(front_.InTournamentArea()) + " folder " +
          std::to_string(front_.GetCurrentLobbyGroup()));
      return 0;
    }
    if (command == "sessions") {
      if (front_.Connection() == nullptr) return 1;
      const CSessionList& sessions = front_.Connection()->sessions;
      for (int i = 0; i < sessions.Count(); ++i) {
        const auto* session = static_cast<const CSession*>(sessions.GetAt(i));
        Say(std::string("listed ") + session->params.creator + " reachable " +
            std::to_string(front_.IsSessionReachable(session->info.uid) ? 1 : 0) + " quality " +
            std::to_string(front_.SessionPinger().Quality(session->params.id)));
        // What the Online Games page's Join and Watch go by: a second player
        // in the game, and the room left for watchers.
        Say(std::string("seats ") + session->params.creator + " playing " +
            std::to_string(front_.FindSessionOpponent(session->params.id) != nullptr ? 1 : 0) +
            " watchers " + std::to_string(session->params.spectatorCount) + "/" +
            std::to_string(session->params.maxSpectators));
      }
      return 0;
    }
    if (command == "challenge") {
      const std::uint16_t id = front_.FindPlayerId(rest.c_str(), "");
      return id != kNoPlayer && front_.ChallengePlayer(id) != nullptr ? 0 : 1;
    }
    if (command == "click" && rest == "toast") {
      Say(std::string("clicked ") +
          (controller_.OnChallengeToastResult(toastSession_) ? "joining" : "refused"));
      return 0;
    }
    if (command == "listclan") {
      std::istringstream args(rest);
      std::int32_t id = 0;
      std::string manager;
      args >> id >> manager;
      listedClans_[id] = manager;
      LobbyMessageHooks& h = controller_.ClanInvitationHooks();
      h.clanListed = [this](std::int32_t clan) { return listedClans_.count(clan) != 0; };
      h.clanManager = [this](std::int32_t clan) {
        const auto listed = listedClans_.find(clan);
        return listed != listedClans_.end() ? listed->second : std::string();
      };
      return 0;
    }
    if (command == "clans") {
      Say("clan invitations " + std::to_string(controller_.QueuedClanInvitations()));
      return 0;
    }
    if (command == "state") {
      auto* service = dynamic_cast<CPXConnection*>(front_.Connection());
      Say("state " + std::to_string(front_.GetConnectionState()) + " " +
          std::to_string(service != nullptr ? service->MatchNumber() : 0));
      return 0;
    }
    if (command == "create") {
      std::istringstream args(rest);
      int flags = 4, minutes = 5, bonus = 3, spectators = 0;
      args >> flags >> minutes >> bonus >> spectators;
      front_.CreateGameSession(2, spectators, false, flags, 1, minutes, bonus, 0, -1, 0, 0, 0, 0);
      return OpenCreatedSession();
    }
    if (command == "join") {
      std::istringstream args(rest);
      std::string creator, how;
      args >> creator >> how;
      const CSessionList& sessions = front_.Connection()->sessions;
      for (int i = 0; i < sessions.Count(); ++i) {
        const auto* session = static_cast<const CSession*>(sessions.GetAt(i));
        if (strcasecmp(session->params.creator, creator.c_str()) != 0) continue;
        if (how == "lesson") {
          if (!controller_.SelectSessionRow(session->info, false)) return 1;
          if (Settle() != kCommandDone) return 1;
          Say("joined");
          return 0;
        }
        front_.SetSpectator(how == "watch");
        if (how == "watch") controller_.RegisterSpectatorReceivers();
        front_.SetJoinSessionId(session->params.id);
        front_.Command(11);
        if (Settle() != kCommandDone) return 1;
        Say("joined");
        return 0;
      }
      return 1;
    }
    if (command == "move") {
      GameRecord* game = GameOfRoom(kLanRoomId);
      MoveRecord move;
      if (game == nullptr || !Square(rest, 0, move.from) || !Square(rest, 2, move.to)) return 1;
      if (!controller_.CanLocalPlayerMove(game)) {
        Say("refused " + rest);
        return 0;
      }
      CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
      if (move.flags == 0xFFFF) return 1;
      return SubmitMove(game, &move, false, true) == 0 ? 0 : 1;
    }
    if (command == "tick") {
      period_ = std::max(1, std::atoi(rest.c_str()));
      stamping_ = true;
      return 0;
    }
    if (command == "shuffle") return Shuffle(std::atoi(rest.c_str()));
    if (command == "ticks") {
      Say(Spread("ticks", steps_));
      Say(Spread("online-ticks", onlineTicks_));
      return 0;
    }
    if (command == "takeback") return Said("takeback", controller_.RequestTakeback());
    if (command == "draw") return Said("draw", controller_.OfferDraw());
    if (command == "rematch") return Said("rematch", controller_.RequestRematch());
    if (command == "resign") {
      if (!controller_.AskResign()) return Said("resign", false);
      controller_.OnQuestionAnswer(GameQuestion::kResign, kAnswerYes);
      return 0;
    }
    if (command == "simul") return RunSimul(rest);
    if (command == "teach" || command == "lesson" || command == "quiz" ||
        (command == "answer" && rest.rfind("quiz ", 0) == 0))
      return RunLesson(command, rest);
    if (command == "answer") {
      std::istringstream args(rest);
      std::string which, value;
      args >> which >> value;
      const GameQuestion kind = QuestionOf(which);
      if (!controller_.QuestionOpen(kind)) return 1;
      controller_.OnQuestionAnswer(kind, value == "yes" ? kAnswerYes : kAnswerNo);
      return 0;
    }
    if (command == "prompt") {
      const int answer = rest == "ok"    ? kAnswerOk
                         : rest == "yes" ? kAnswerYes
                         : rest == "no"  ? kAnswerNo
                                         : kAnswerCancel;
      controller_.OnStatusBoxResult(answer);
      return 0;
    }
    if (command == "forge") return Forge(rest);
    if (command == "fen") {
      GameRecord* game = GameOfRoom(kLanRoomId);
      if (game == nullptr) return 1;
      Say("fen " + WriteFen(game->board, game->sideToMove, 1, true) + " ply " +
          std::to_string(game->CursorPly()) + " result " + std::to_string(game->result) +
          " refused " + std::to_string(controller_.RefusedFrames()));
      return 0;
    }
    if (command == "history") {
      std::ifstream in(folder_ / kOnlineHistoryFile);
      for (std::string tag; std::getline(in, tag);)
        if (tag.rfind("[White ", 0) == 0 || tag.rfind("[Black ", 0) == 0 ||
            tag.rfind("[Result ", 0) == 0)
          Say("history " + tag);
      return 0;
    }
    if (command == "stop") {
      // A child wakes the frozen copy again; nothing of it runs meanwhile.
      const int seconds = std::atoi(rest.c_str());
      const pid_t self = ::getpid();
      if (::fork() == 0) {
        ::sleep(static_cast<unsigned>(seconds));
        ::kill(self, SIGCONT);
        ::_exit(0);
      }
      Say("stopping");
      ::raise(SIGSTOP);
      Say("woken");
      return 0;
    }
    if (command == "unplug") {
      if (std::system("ip link set dev eth0 down") != 0) return 1;
      Say("unplugged");
      RunFor(std::atoi(rest.c_str()));
      if (std::system("ip link set dev eth0 up") != 0) return 1;
      // The link's routes went with it; the lab's limited broadcast has one
      // of its own (the subnet's comes back with the address).
      if (std::system("ip route replace 255.255.255.255/32 dev eth0") != 0) return 1;
      Say("plugged");
      return 0;
    }
    if (command == "leave") {
      controller_.LeaveOnlineGame();
      Say("left");
      return 0;
    }
    if (command == "exit") {
      front_.Command(20);
      front_.Command(21);
      Say("closed");
      return 0;
    }
    if (command == "quit") {
      // What closing the program does during a game: the game is left, the
      // exit-game task started, and with nothing stepping the front any more
      // the task runs to its end before the connection goes.
      controller_.LeaveOnlineGame();
      front_.StartTask(kTaskExitGame);
      const auto start = Clock::now();
      const bool finished = controller_.FinishExit();
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      Say(std::string(finished ? "quit" : "quit gave up") + " after " +
          (ms < 5000 ? "less than 5 s" : std::to_string(ms / 1000) + " s"));
      front_.DropConnection();
      return 0;
    }
    if (command == "crash") {
      std::fflush(stdout);
      ::_exit(0);
    }
    if (command == "wait") {
      RunFor(std::atoi(rest.c_str()));
      return 0;
    }
    if (command == "ply" || command == "over" || command == "game") {
      std::istringstream args(rest);
      int n = 0, seconds = 40;
      args >> n >> seconds;
      const auto end = Clock::now() + std::chrono::seconds(seconds);
      std::string lastState;
      for (;;) {
        GameRecord* game = GameOfRoom(kLanRoomId);
        if (command == "ply" && game != nullptr && game->CursorPly() == n) return 0;
        if (command == "over" && game != nullptr && game->result != 0) return 0;
        if (command == "game" && games_ >= n) return 0;
        // While waiting for a game to begin, each change of where the session
        // stands is told, so a start that never comes shows what it lacked.
        if (command == "game") {
          std::string state = SessionState();
          if (state != lastState) {
            Say(state);
            lastState = std::move(state);
          }
        }
        if (Clock::now() > end) return 1;
        Turn();
      }
    }
    if (command == "until" && rest.rfind("seated ", 0) == 0) {
      // A newcomer to the lobby may hear of a session's second player some
      // time after the session itself: wait for it.
      const std::string creator = rest.substr(7);
      const auto end = Clock::now() + std::chrono::seconds(40);
      for (;;) {
        if (front_.Connection() != nullptr) {
          const CSessionList& sessions = front_.Connection()->sessions;
          for (int i = 0; i < sessions.Count(); ++i) {
            const auto* session = static_cast<const CSession*>(sessions.GetAt(i));
            if (creator == session->params.creator &&
                front_.FindSessionOpponent(session->params.id) != nullptr)
              return 0;
          }
        }
        if (Clock::now() > end) return 1;
        Turn();
      }
    }
    if (command == "until") return Until(rest, 0, 40);
    if (command == "next") return Until(rest, printed.size(), 40);
    if (command == "within") {
      std::istringstream args(rest);
      int seconds = 0;
      std::string text;
      args >> seconds >> std::ws;
      std::getline(args, text);
      return Until(text, printed.size(), seconds);
    }
    return 2;
  }

 private:
  NetMenuServices Hooks() {
    NetMenuServices s;
    // The web host's live-game record and points, sent as the program's
    // bindings send them; each answer is told when it comes.
    s.liveGameStarted = [this](const std::string& white, const std::string& black,
                               std::uint32_t liveId, const std::string& sessionText) {
      if (!front_.IsServiceMode()) return;
      const std::string game = white + " " + black;
      web_.SendLiveGameStart(nick_, white, black, liveId, sessionText,
                             [game](int, const std::string& answer) {
                               Say("live start " + game + " " + FirstField(answer));
                             });
    };
    s.liveMovePlayed = [this](std::uint32_t liveId, std::uint8_t fromSq, std::uint8_t toSq,
                              std::uint32_t timeMs, std::uint16_t flags, const std::string& fen,
                              int ply) {
      if (!front_.IsServiceMode()) return;
      web_.SendLiveMove(nick_, liveId, fromSq, toSq, timeMs, flags, fen, ply,
                        [ply](int, const std::string& answer) {
                          Say("live move " + std::to_string(ply) + " " + FirstField(answer));
                        });
    };
    s.liveGameEnded = [this](std::uint32_t liveId, int result) {
      if (!front_.IsServiceMode()) return;
      web_.SendLiveGameEnd(nick_, liveId, static_cast<std::uint32_t>(result),
                           [result](int, const std::string& answer) {
                             Say("live end " + std::to_string(result) + " " + FirstField(answer));
                           });
    };
    s.storeSimulPoints = [this](const std::string& white, int whiteRating, const std::string& black,
                                int blackRating, int result, bool rated, bool simul) {
      if (!front_.IsServiceMode()) return;
      const std::string game = white + " " + black;
      web_.StoreGamePoints(
          nick_, white, whiteRating, black, blackRating, result, rated ? 1 : 0, simul ? 1 : 0,
          [game](int, const std::string& answer) {
            const std::vector<std::string> fields = SplitWebFields(answer);
            Say("points " + game + " " + (fields.size() > 1 ? fields[1] : std::string("0")));
          });
    };
    // The Simultaneous Game window's wait for an exhibition's start.
    s.enterSimulSession = [] { Say("simul waiting window"); };
    s.openStatusBox = [this](const std::string& text, int) {
      // The code follows in service mode, where several share a text.
      Say("box " + text +
          (front_.IsServiceMode() ? " (" + std::to_string(controller_.Status()) + ")" : ""));
    };
    s.updateStatusBox = [](const std::string&, int) {};
    s.closeStatusBox = [] { Say("box closed"); };
    s.openQuestion = [](GameQuestion kind, const std::string&) {
      Say(std::string("question ") + QuestionName(kind));
    };
    s.closeQuestion = [](GameQuestion kind) {
      Say(std::string("question closed ") + QuestionName(kind));
    };
    s.openResultBox = [](const std::string& text, bool rematch) {
      std::string line = text;
      for (char& c : line)
        if (c == '\n') c = ' ';
      Say(std::string("result ") + (rematch ? "rematch " : "") + line);
    };
    s.showTimedNotice = [](const std::string& text, int) { Say("notice " + text); };
    s.showChatLine = [](const std::string& text) { Say("chat " + text); };
    s.showLobbyChatLine = [this](const ChatLineEvent& line) { OnLobbyLine(line); };
    s.listChanged = [this](int event, std::intptr_t data, std::intptr_t, const LobbyListChange&) {
      if (event == 1001 || event == 1002) {
        const auto id = static_cast<std::uint16_t>(data);
        if (const CLPlayer* p = front_.GetPlayer(id)) {
          Say(std::string(event == 1001 ? "player new " : "player gone ") + p->name);
          if (event == 1001) lobbyNames_[id] = p->name;
          // The Player List's toast: a friend's arrival, once a stay.
          if (event == 1001 && IsFriend(p->name, SecondName(*p)) && announced_.insert(id).second)
            Say(std::string("friend here ") + p->name);
        } else if (event == 1002 && lobbyNames_.count(id) != 0) {
          // The list may have let him go before telling.
          Say("player gone " + lobbyNames_[id]);
        }
        if (event == 1002) {
          announced_.erase(id);
          lobbyNames_.erase(id);
        }
      } else if (event == 1004 || event == 1006) {
        if (const SessionParams* p = front_.GetSessionParams(static_cast<std::int32_t>(data)))
          Say(std::string("session ") + p->creator + " " + std::to_string(p->playerCount));
      } else if (event == 1008) {
        Say("watcher joined");
      } else if (event == 1021) {
        if (const CPlayer* p = front_.FindSessionPlayer(static_cast<std::uint16_t>(data)))
          Say(std::string("member ") + p->name);
      }
    };
    s.showChallengeToast = [this](std::int32_t session, const std::string& text) {
      toastSession_ = session;
      Say("toast " + text);
    };
    s.updateMenus = [this](bool atTable) {
      // BeginGame and a shown result both go to the table.
      Say(atTable ? "table" : "lobby");
    };
    // The quiz command of the room: a student's copy shows the question.
    s.postCommand = [this](int command) {
      QuizRecord quiz;
      if (command != 40234 || !ReadQuizRecord(controller_.LastQuiz(), quiz)) return;
      std::string line = "quiz " + quiz.question + ":";
      for (const std::string& answer : quiz.answers)
        if (!answer.empty()) line += " " + answer;
      Say(line);
    };
    s.userName = [this] { return nick_; };
    s.userFolder = [this] { return folder_; };
    s.tickCount = [] {
      return static_cast<std::uint32_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
              .count());
    };
    return s;
  }

  // --- chat ---

  struct ChatState {
    TypingIndicator indicator;
    std::string draft;
    bool labelShown = false;
  };

  static std::int64_t NowMs() { return MonotonicNs() / 1000000; }

  // On a LAN the address tells two players of one name apart; with the
  // service only the name counts.
  std::string SecondName(const CLPlayer& player) const {
    return front_.IsServiceMode() ? std::string() : std::string(player.externalAddress);
  }
  const CLPlayer* PlayerNamed(const std::string& name) const {
    const CNetworkConnection* connection = front_.Connection();
    if (connection == nullptr) return nullptr;
    for (int i = 0; i < connection->players.Count(); ++i) {
      const auto* player = static_cast<const CLPlayer*>(connection->players.GetAt(i));
      if (player != nullptr && CompareNoCase(player->name, name) == 0) return player;
    }
    return nullptr;
  }
  PrivateChatTable::IsConnected Connected() {
    return [this](std::uint16_t id) { return front_.GetPlayer(id) != nullptr; };
  }
  bool IsIgnored(const std::string& name, const std::string& address) const {
    if (front_.IsServiceMode()) return IsServiceIgnored(front_, name);
    return lanIgnored_.count(PlayerListKey(name, address)) != 0;
  }
  bool IsFriend(const std::string& name, const std::string& address) const {
    if (front_.IsServiceMode()) return IsServiceFriend(front_, name);
    return lanFriends_.count(PlayerListKey(name, address)) != 0;
  }

  // A lobby line or a private tell as the chat windows take it.
  void OnLobbyLine(const ChatLineEvent& line) {
    if (!line.privateTell) {
      if (!IsIgnored(line.name, line.secondName)) Say("lobby " + line.name + ": " + line.text);
      return;
    }
    const int open = chats_.SlotOfPeer(line.senderId, line.name, line.secondName);
    switch (ClassifyPrivateTell(line.text, line.info, IsIgnored(line.name, line.secondName),
                                open >= 0)) {
      case PrivateTellAction::kAnswerIgnored:
        Say("answered " + line.name);
        controller_.SendPrivateChatLine(line.senderId, 2, kMessageIgnoredText);
        return;
      case PrivateTellAction::kDrop:
        Say("dropped " + line.name);
        return;
      case PrivateTellAction::kTypingMarker:
        chatState_[open].indicator.MarkerSeen(NowMs());
        chatState_[open].labelShown = true;
        Say("typing " + line.name);
        return;
      case PrivateTellAction::kLine:
        break;
    }
    const PrivateChatTable::Binding binding =
        chats_.Bind(line.senderId, line.name, line.secondName, Connected());
    if (binding.slot < 0) {
      Say("too many chats");
      return;
    }
    if (binding.fresh) {
      chatState_[binding.slot] = ChatState{};
      Say("window " + line.name);
    }
    chatState_[binding.slot].indicator.LineSeen(NowMs());
    Say(std::string(line.info ? "info " : "tell ") + line.name + ": " + line.text);
  }

  // The private windows' typing timer, every 100 ms.
  void TypingSteps() {
    const std::int64_t now = NowMs();
    if (now - lastTypingStep_ < 100) return;
    lastTypingStep_ = now;
    for (auto& [slot, state] : chatState_) {
      const std::uint16_t peer =
          chats_.PeerOf(slot, Connected(), [this](const std::string& name, const std::string&) {
            const CLPlayer* p = PlayerNamed(name);
            return p != nullptr ? p->id : kNoChatPeer;
          });
      if (peer == kNoChatPeer) continue;
      const TypingIndicator::StepResult step = state.indicator.Step(now, state.draft);
      if (step.clearLabel && state.labelShown) {
        state.labelShown = false;
        Say("typing gone " + chats_.Slot(slot).name);
      }
      if (step.sendMarker) controller_.SendPrivateChatLine(peer, 2, kTypingMarkerText);
    }
  }

  // A web request's answer, stepping the copy meanwhile ("-1" when none
  // came in 30 s).
  std::string AskWeb(const std::function<void(WebClient::Callback)>& send) {
    std::string answer = "-1";
    bool heard = false;
    send([&](int, const std::string& text) {
      answer = text;
      heard = true;
    });
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!heard && Clock::now() < end)
      Turn();
    return answer;
  }

  // Knights out and back: White's 4 moves and Black's 6 each pass through
  // placings all different, so a position comes back only every 12 moves and
  // 20 moves each repeat none three times.
  int Shuffle(int moves) {
    static const char* const kWhite[] = {"g1f3", "b1c3", "f3g1", "c3b1"};
    static const char* const kBlack[] = {"b8c6", "c6b4", "g8f6", "b4c6", "c6b8", "f6g8"};
    const bool white = controller_.LocalPlaysWhite();
    for (int i = 0; i < moves; ++i) {
      const int ply = 2 * i + (white ? 0 : 1);
      const auto end = Clock::now() + std::chrono::seconds(40);
      for (;;) {
        GameRecord* game = GameOfRoom(kLanRoomId);
        if (game == nullptr || game->result != 0) return 1;
        if (game->CursorPly() == ply && controller_.CanLocalPlayerMove(game)) break;
        if (Clock::now() > end) return 1;
        Turn();
      }
      // The user drops the piece at some moment between two steps.
      ::poll(nullptr, 0, static_cast<int>(reaction_() % static_cast<unsigned>(period_)));
      const std::string move = white ? kWhite[i % 4] : kBlack[i % 6];
      if (Run("move " + move) != 0) return 1;
    }
    return 0;
  }

  int Said(const char* what, bool done) {
    Say(std::string(what) + (done ? " asked" : " refused"));
    return 0;
  }

  // Each new position of the room's game, and its end.
  void ReportBoard() {
    GameRecord* game = GameOfRoom(kLanRoomId);
    if (game == nullptr) return;
    const std::string fen = WriteFen(game->board, game->sideToMove, 1, true);
    if (game == lastGame_ && fen == lastFen_ && game->result == lastResult_) return;
    if (game != lastGame_) {
      ++games_;
      shown_ = 0;
    }
    // The opponent's move has reached the board.
    if (stamping_ && game == lastGame_ && game->CursorPly() > lastPly_ &&
        (game->CursorPly() % 2 == 1) != controller_.LocalPlaysWhite())
      Say("shown " + std::to_string(games_) + " " + std::to_string(++shown_) + " " +
          std::to_string(MonotonicNs()));
    lastPly_ = game->CursorPly();
    lastGame_ = game;
    lastFen_ = fen;
    lastResult_ = game->result;
    Say("board " + fen + " ply " + std::to_string(game->CursorPly()) + " result " +
        std::to_string(game->result));
  }

  int Forge(const std::string& rest) {
    std::istringstream args(rest);
    std::string kind;
    args >> kind;
    if (kind == "move") {
      std::string squares;
      int ply = 0;
      args >> squares >> ply;
      MoveWire wire;
      if (!Square(squares, 0, wire.from) || !Square(squares, 2, wire.to)) return 1;
      wire.ply = static_cast<std::uint16_t>(ply);
      wire.id = front_.GetOwnSessionPlayerId();
      // In an exhibition, a move named for another player's board.
      std::string board;
      if (args >> board) wire.id = SessionPlayerId(board);
      CMoveMessage message;
      message.SetMove(wire);
      message.Init(kNoPlayer);
      return message.Send(false) ? 0 : 1;
    }
    if (kind == "challenge" || kind == "clan") {
      // As another copy could send it: straight to the player's chat name.
      std::string nick;
      args >> nick >> std::ws;
      std::string text;
      std::getline(args, text);
      const std::uint16_t id = front_.FindPlayerId(nick.c_str(), "");
      const CLPlayer* player = front_.GetPlayer(id);
      if (player == nullptr) return 1;
      if (kind == "clan") {
        CClanInviteMessage message;
        message.SetClanId(std::atoi(text.c_str()));
        message.Init(id);
        return message.Send(true) ? 0 : 1;
      }
      // "$session" stands for the own room's session.
      const auto at = text.find("$session");
      if (at != std::string::npos)
        text.replace(at, 8, std::to_string(front_.GetActiveSessionInfo().uid));
      const std::string line = "challenge " + text;
      return pxChatActionPrivate(player->record.chatName, line.c_str()) ? 0 : 1;
    }
    if (kind == "command") {
      int code = 0, colour = 0;
      args >> code >> colour;
      CChessGameMessage message;
      message.SetCommand(code, static_cast<std::uint8_t>(colour), kNoPlayer);
      message.Init(kNoPlayer);
      return message.Send(false) ? 0 : 1;
    }
    return 2;
  }

  // A service room entered as a player: "entering".
  int EnterRoomToPlay(const CSession& session) {
    front_.SetSpectator(false);
    front_.SetJoinSessionId(session.params.id);
    front_.Command(7);
    if (front_.LastCommandStatus() == kCommandFailed) return 1;
    Say("entering");
    return 0;
  }

  // A service room entered as its watcher or, in a lesson, its student: the
  // way the Games list does it, through the lobby.
  int EnterRoomToWatch(const CSession& session, bool watch) {
    if (!controller_.SelectSessionRow(session.info, watch)) return 1;
    if (front_.LastCommandStatus() == kCommandFailed) return 1;
    Say("entering");
    return 0;
  }

  // --- lessons ---

  // The steps and their digest (FNV-1a over the five bytes of each).
  static std::string StepsText(const std::vector<TeachStepWire>& steps) {
    std::uint32_t digest = 2166136261U;
    for (const TeachStepWire& step : steps)
      for (const std::uint8_t byte : {static_cast<std::uint8_t>(step.action), step.data[0],
                                      step.data[1], step.data[2], step.data[3]})
        digest = (digest ^ byte) * 16777619U;
    return std::to_string(steps.size()) + " " + std::to_string(digest);
  }

  // A student's board, as the teaching board window would keep it: the
  // steps applied since it began.
  void StartLessonHooks() {
    TeachLessonSession& lesson = TheTeachLesson();
    lesson.beginBoard = [this] {
      applied_.clear();
      ++boardsBegun_;
    };
    lesson.applyStep = [this](const TeachStepWire& step) { applied_.push_back(step); };
    controller_.SetQuizAnswerSink([this](std::uint16_t id, std::int32_t answer) {
      const auto index = static_cast<std::size_t>(std::clamp(answer, 0, 3));
      if (!answers_.Store(static_cast<std::int16_t>(id), answer)) {
        Say("quiz answer refused " + std::to_string(answer));
        return;
      }
      const CPlayer* player = front_.FindSessionPlayer(id);
      Say(std::string("quiz answer ") + (player != nullptr ? player->name : "?") + " " +
          QuizLetter(answer) + (answer == asked_.correct ? " right" : " wrong") + " " +
          asked_.answers[index]);
    });
  }

  // Opens the session just created for others to join: "hosting".
  int OpenCreatedSession() {
    front_.Command(9);
    if (front_.LastCommandStatus() != kCommandDone) return 1;
    front_.Command(10);
    if (Settle() != kCommandDone) return 1;
    Say("hosting");
    return 0;
  }

  // The session player of that nick, kNoPlayer when none.
  std::uint16_t SessionPlayerId(const std::string& nick) {
    const CPlayerList& players = front_.ActiveSession().players;
    for (int i = 0; i < players.Count(); ++i) {
      const CPlayer* p = players.At(i);
      if (p != nullptr && strcasecmp(p->name, nick.c_str()) == 0) return p->id;
    }
    return kNoPlayer;
  }

  // The host's score at the exhibition's end; through the service the
  // program's binding tells the web host the score.
  void HearSimulOver() {
    controller_.Hooks().simulOver = [this](int wins, int draws, int losses) {
      Say("simul over " + std::to_string(wins) + " " + std::to_string(draws) + " " +
          std::to_string(losses));
      if (front_.IsServiceMode())
        web_.EndSimulNews(nick_, wins, draws, losses, [](int, const std::string& answer) {
          Say("simul news ended " + FirstField(answer));
        });
    };
  }

  // The exhibition's clocks: a rated exhibition with a few seconds a move,
  // and the wait for one board's result.
  int RunSimulClocks(const std::string& verb, std::istringstream& args) {
    if (verb == "timed") {
      int opponents = 0, seconds = 0;
      args >> opponents >> seconds;
      HearSimulOver();
      front_.CreateGameSession(opponents + 1, 0, false,
                               kSessionExhibition | kSessionRated | kKindHourglass, 1, seconds, 0,
                               0, -1, 0, 0, 0, 0);
      return OpenCreatedSession();
    }
    // result <nick> <code>: wait until that board's game has the result.
    std::string nick;
    int code = 0;
    args >> nick >> code;
    const std::uint16_t id = SessionPlayerId(nick);
    const auto end = Clock::now() + std::chrono::seconds(40);
    for (;;) {
      SimulExhibition* simul = controller_.Simul();
      const SimulBoard* board = simul != nullptr ? simul->Find(id) : nullptr;
      const int result = board == nullptr || board->game == nullptr ? 0
                         : board->game->result != 0                 ? board->game->result
                                                                    : board->heldResult;
      if (result == code) return 0;
      if (Clock::now() > end) return 1;
      Turn();
    }
  }

  int RunSimul(const std::string& rest) {
    std::istringstream args(rest);
    std::string verb, nick;
    args >> verb;
    if (verb == "timed" || verb == "result") return RunSimulClocks(verb, args);
    args >> nick;
    if (verb == "host") {
      const int opponents = std::atoi(nick.c_str());
      int spectators = 0;
      args >> spectators;
      HearSimulOver();
      if (front_.IsServiceMode()) {
        // The room the window opens, rated, 5 minutes a game.
        const CreateSessionArgs a = SimulSessionArgs(opponents, 0, 5, {0, 3000});
        front_.CreateGameSession(a.maxPlayers, a.spectatorLimit, a.isPrivate,
                                 static_cast<std::int32_t>(a.flags), a.hostPlaysWhite, a.minutes,
                                 a.bonus, a.chatMode, a.competitionId, a.lowestRating,
                                 a.highestRating, 0, static_cast<std::uint16_t>(a.port));
        front_.Command(6);
        if (Settle() != kCommandDone) return 1;
        Say("simul news created " + FirstField(AskWeb([&](WebClient::Callback cb) {
              web_.CreateSimulNews(nick_, opponents, cb);
            })));
        Say("hosting");
        return 0;
      }
      front_.CreateGameSession(opponents + 1, spectators, false, kSessionExhibition | 4, 1, 5, 3, 0,
                               -1, 0, 0, 0, 0);
      return OpenCreatedSession();
    }
    if (verb == "start") {
      if (front_.IsServiceMode()) {
        // The players the lobby lists for the room, the host among them.
        const SessionParams* params = front_.GetSessionParamsOf(front_.GetActiveSessionInfo().uid);
        const int players = params != nullptr ? params->playerCount : 0;
        Say("simul news started " + FirstField(AskWeb([&](WebClient::Callback cb) {
              web_.StartSimulNews(nick_, players, cb);
            })));
      }
      front_.Command(SimulStartCommand(front_.IsServiceMode()));
      return Settle() == kCommandDone ? 0 : 1;
    }
    if (verb == "joined") {
      const int wanted = std::atoi(nick.c_str());
      const auto end = Clock::now() + std::chrono::seconds(40);
      for (;;) {
        const SessionParams* params = front_.GetSessionParamsOf(front_.GetActiveSessionInfo().uid);
        if (params != nullptr && params->playerCount - 1 == wanted) {
          Say("simul joined " + std::to_string(wanted) + "/" +
              std::to_string(params->maxPlayers - 1));
          return 0;
        }
        if (Clock::now() > end) return 1;
        Turn();
      }
    }
    if (verb == "end") {
      int w = 0, d = 0, l = 0;
      args >> w >> d >> l;
      Say("simul news ended " + FirstField(AskWeb([&](WebClient::Callback cb) {
            web_.EndSimulNews(nick, w, d, l, cb);
          })));
      return 0;
    }
    SimulExhibition* simul = controller_.Simul();
    if (verb == "show") {
      const std::uint16_t id = SessionPlayerId(nick);
      if (simul == nullptr || id == kNoPlayer) return 1;
      const bool shown = simul->CurrentBoardId() == id;
      if (!shown) controller_.SwitchSimulBoard(id);
      Say((simul->CurrentBoardId() == id ? "showing " : "switch refused ") + nick);
      return 0;
    }
    if (verb == "ply") {
      int n = 0;
      args >> n;
      const std::uint16_t id = SessionPlayerId(nick);
      const auto end = Clock::now() + std::chrono::seconds(40);
      for (;;) {
        const SimulBoard* board = simul != nullptr ? simul->Find(id) : nullptr;
        if (board != nullptr && board->game != nullptr && board->game->CursorPly() == n) return 0;
        if (Clock::now() > end) return 1;
        Turn();
        simul = controller_.Simul();
      }
    }
    if (verb == "boards") {
      if (simul == nullptr) return 1;
      SimulListForEach(simul->Boards(), [this](SimulBoard& board) {
        const CPlayer* p = front_.FindSessionPlayer(board.boardId);
        const std::string name =
            p != nullptr ? std::string(p->name, strnlen(p->name, sizeof p->name)) : "?";
        const int ply = board.game != nullptr ? board.game->CursorPly() : -1;
        const int result = board.game != nullptr && board.game->result != 0 ? board.game->result
                                                                            : board.heldResult;
        Say("simul board " + name + " ply " + std::to_string(ply) + " result " +
            std::to_string(result));
      });
      return 0;
    }
    if (verb == "over") {
      const auto end = Clock::now() + std::chrono::seconds(40);
      while (controller_.Simul() == nullptr || !controller_.Simul()->AllOver()) {
        if (Clock::now() > end) return 1;
        Turn();
      }
      return 0;
    }
    return 2;
  }

  int RunLesson(const std::string& command, const std::string& rest) {
    std::istringstream args(rest);
    if (command == "teach") {
      std::string first;
      args >> first;
      if (first == "many") {
        int n = 0;
        args >> n;
        // Square marks of the two kinds over the 64 squares (0x88 numbers).
        for (int i = 0; i < n; ++i) {
          const std::uint8_t mark[4] = {static_cast<std::uint8_t>((i % 64 / 8) * 16 + i % 8),
                                        static_cast<std::uint8_t>(i % 2 == 0 ? 2 : 4), 0, 0};
          TeachBoardStepCallback(8, mark, nullptr);
        }
        return 0;
      }
      std::uint8_t bytes[4] = {};
      for (std::uint8_t& byte : bytes) {
        int value = 0;
        if (args >> value) byte = static_cast<std::uint8_t>(value);
      }
      TeachBoardStepCallback(std::atoi(first.c_str()), bytes, nullptr);
      return 0;
    }
    if (command == "lesson") {
      if (controller_.IsSessionHost()) {
        std::vector<TeachStepWire> sent;
        for (const TeachStep& step : TheTeachLesson().sent)
          sent.push_back({static_cast<std::int8_t>(step[0]), {step[1], step[2], step[3], step[4]}});
        Say("lesson " + StepsText(sent) + " boards " + std::to_string(boardsBegun_));
      } else {
        Say("lesson " + StepsText(applied_) + " boards " + std::to_string(boardsBegun_));
      }
      return 0;
    }
    if (command == "quiz") {
      int correct = 0, seconds = 0;
      args >> correct >> seconds >> std::ws;
      std::string text;
      std::getline(args, text);
      QuizRecord quiz;
      std::istringstream parts(text);
      std::getline(parts, quiz.question, '|');
      for (std::string& answer : quiz.answers)
        std::getline(parts, answer, '|');
      quiz.correct = correct;
      quiz.seconds = seconds;
      asked_ = quiz;
      std::vector<QuizPlayer> players;
      CActiveSession& session = front_.ActiveSession();
      for (CPlayerList* list : {&session.players, &session.spectators})
        for (int i = 0; CPlayer* p = list->At(i); ++i)
          if (p->id != session.MasterId())
            players.push_back({static_cast<std::int16_t>(p->id), p->name});
      answers_.Reset(players, quiz.correct);
      CQuizMessage message;
      message.SetRecord(WriteQuizRecord(quiz));
      message.Init(kNoPlayer);
      return message.Send(false) ? 0 : 1;
    }
    // answer quiz <index>: to the session's host.
    std::string word;
    int index = 0;
    args >> word >> index;
    CQuizAnswerMessage message;
    message.SetAnswer(index);
    message.Init(front_.ActiveSession().MasterId());
    return message.Send(false) ? 0 : 1;
  }

  std::vector<TeachStepWire> applied_;  // a student's steps since the board began
  int boardsBegun_ = 0;
  QuizRecord asked_;
  QuizAnswerTable answers_;

  // --- clans ---

  // Sends one web request and steps the driver until its answer; "" when
  // none came within 20 s.
  std::string AskClanHost(const std::function<void(WebClient::Callback)>& send) {
    std::string answer;
    bool heard = false;
    send([&](int, const std::string& text) {
      answer = text;
      heard = true;
    });
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!heard && Clock::now() < end) {
      clanWeb_->PollRequests();
      if (!heard) Turn();
    }
    return answer;
  }

  void StartClanWeb() {
    LobbyMessageHooks& h = clanHooks_;
    h.senderContext = [this](std::uint16_t id) { return controller_.SenderContext(id); };
    h.findPlayer = [this](std::uint16_t id, std::string& name, std::string& second) {
      const CLPlayer* p = front_.GetPlayer(id);
      if (p == nullptr) return false;
      name = p->name;
      second = p->externalAddress;
      return true;
    };
    h.ownClanId = [this] { return OwnClanIdOf(clans_); };
    h.clanListed = [this](std::int32_t id) { return clans_.FindById(id) != nullptr; };
    h.clanManager = [this](std::int32_t id) {
      const ClanRecord* clan = clans_.FindById(id);
      return clan != nullptr ? clan->manager : std::string();
    };
    h.offerClan = [this](std::int32_t id) {
      offeredClan_ = id;
      Say("clan offer " + std::to_string(id));
      return true;
    };
    h.addTimer = [](CNetworkTimer*) { return kNoTimer; };
    clanInvite_ = std::make_unique<CClanInviteMessage>(&clanHooks_);
    front_.RegisterLobbyReceiver(kMsgClanInvite, clanInvite_.get());
    // Clan chat lines for the own clan are the clan's; the lobby shows none.
    auto lobbyLine = controller_.Hooks().showLobbyChatLine;
    controller_.Hooks().showLobbyChatLine = [this, lobbyLine](const ChatLineEvent& line) {
      if (!line.privateTell && IsClanChatText(line.text)) {
        if (const auto text = ClanChatLineFor(line.text, OwnClanIdOf(clans_)))
          Say("clan line " + line.name + ": " + *text);
        return;
      }
      if (lobbyLine) lobbyLine(line);
    };
  }

  // A clan action's answer as the program shows it; the list asked again.
  int ClanAnswer(ClanAction action, const std::string& answer, const std::string& named) {
    const ClanRecord* own = clans_.FindById(OwnClanIdOf(clans_));
    const ClanActionOutcome out =
        ReadClanActionReply(action, answer, true, named, own != nullptr ? own->name : "");
    Say("clan answer " + out.text);
    return ClanList(false);
  }

  int ClanList(bool print) {
    const std::string answer = AskClanHost([&](auto cb) { clanWeb_->GetClans(nick_, cb); });
    std::optional<ClansReply> read = ReadClansReply(answer);
    if (!read) return 1;
    clans_.Merge(std::move(read->clans));
    const std::int32_t own = OwnClanIdOf(clans_);
    if (own >= 0) {
      const std::optional<ClanInfoReply> info =
          ReadClanInfoReply(AskClanHost([&](auto cb) { clanWeb_->GetClanInfo(nick_, own, cb); }));
      if (info) TakeClanMembers(clans_, *info);
    }
    if (!print) return 0;
    std::string line = "clans";
    for (std::size_t i = 0; i < clans_.Count(); ++i) {
      const ClanRecord& c = *clans_.GetAt(i);
      line += " " + std::to_string(c.id) + ":" + c.name + ":" + std::to_string(c.memberCount) +
              ":" + c.manager + ":" + (c.isMember ? "1" : "0");
    }
    Say(line);
    if (const ClanRecord* mine = clans_.FindById(own)) {
      std::string members = "clan members";
      for (const ClanMemberEntry& m : mine->members)
        members += " " + m.name;
      Say(members);
    }
    return 0;
  }

  int RunClan(const std::string& rest) {
    std::istringstream words(rest);
    std::string verb;
    words >> verb;
    std::string arg;
    std::getline(words >> std::ws, arg);
    if (verb == "web") {
      std::istringstream args(arg);
      std::string url, nick, password;
      args >> url >> nick >> password;
      clanWeb_ = std::make_unique<WebClient>();
      WebClientHooks hooks;
      hooks.connectionState = [] { return 5; };
      clanWeb_->SetHooks(hooks);
      if (!clanWeb_->SetHost(url)) return 1;
      if (AskClanHost([&](auto cb) { clanWeb_->Login(nick, password, cb); }) != "1") return 1;
      StartClanWeb();
      Say("clan web in");
      return ClanList(false);
    }
    if (clanWeb_ == nullptr) return 1;
    const std::int32_t own = OwnClanIdOf(clans_);
    if (verb == "list") return ClanList(true);
    if (verb == "create") {
      const std::string name = ClanTextToSend(arg, kClanNameMax);
      return ClanAnswer(ClanAction::kCreate,
                        AskClanHost([&](auto cb) { clanWeb_->CreateClan(nick_, name, "", cb); }),
                        "");
    }
    if (verb == "invite") {
      const std::string answer =
          AskClanHost([&](auto cb) { clanWeb_->InviteToClan(nick_, own, arg, cb); });
      if (std::atoi(answer.c_str()) <= 0) return ClanAnswer(ClanAction::kJoin, answer, arg);
      const std::uint16_t id = front_.FindPlayerId(arg.c_str(), "");
      if (id == kNoPlayer) return 1;
      CClanInviteMessage message;
      message.SetClanId(own);
      message.Init(id);
      if (!message.Send(true)) return 1;
      Say("clan invited " + arg);
      return 0;
    }
    if (verb == "accept" || verb == "join") {
      const int clan = verb == "accept" ? offeredClan_ : std::atoi(arg.c_str());
      return ClanAnswer(ClanAction::kJoin,
                        AskClanHost([&](auto cb) { clanWeb_->JoinClan(nick_, clan, cb); }), "");
    }
    if (verb == "say") {
      if (own < 0) return 1;
      controller_.SendLobbyChatLine(ClanChatText(own, arg));
      return 0;
    }
    return 2;
  }

  int RunTournament(const std::string& rest) {
    std::istringstream words(rest);
    std::string verb;
    int number = 0;
    words >> verb >> number;
    if (verb == "create") {
      const std::string answer = AskWeb([&](WebClient::Callback cb) {
        web_.CreateTournament(nick_, nick_ + " cup", 0, 0, 5, 600, 1000, 1400, number, -1, "", cb);
      });
      Say(std::atoi(answer.c_str()) > 0 ? "tourney created" : "tourney refused " + answer);
      return 0;
    }
    if (verb == "join") {
      const int id = NewestTournament();
      if (id == 0) return 1;
      const std::string answer =
          AskWeb([&](WebClient::Callback cb) { web_.JoinTournament(nick_, id, "", cb); });
      Say(std::atoi(answer.c_str()) > 0 ? "tourney joined" : "tourney refused " + answer);
      return 0;
    }
    if (verb == "clock") {
      const std::string answer = AskWeb([&](WebClient::Callback cb) {
        web_.SendRequest("test/advanceclock.php", "seconds=" + std::to_string(number), cb);
      });
      return answer == "nothing" || answer == "-1" ? 1 : 0;
    }
    if (verb == "players") {
      const int id = NewestTournament();
      const auto end = Clock::now() + std::chrono::seconds(40);
      while (id != 0 && Clock::now() < end) {
        const auto players = ReadTournamentPlayersReply(
            AskWeb([&](WebClient::Callback cb) { web_.GetTournamentPlayers(nick_, id, cb); }));
        if (players && static_cast<int>(players->players.size()) >= number) return 0;
        RunFor(500);
      }
      return 1;
    }
    if (verb == "next") {
      const auto end = Clock::now() + std::chrono::seconds(60);
      do {
        match_ = ScheduledMatchState{};
        const std::string answer =
            AskWeb([&](WebClient::Callback cb) { web_.GetNextGame(nick_, -1, cb); });
        TakeNextGame(match_, answer, nick_);
        if (match_.tournamentId == 0) RunFor(500);
      } while (match_.tournamentId == 0 && Clock::now() < end);
      if (match_.tournamentId == 0)
        Say("no game");
      else
        Say("scheduled " + std::to_string(match_.round) + " " + match_.whiteName + " " +
            match_.blackName);
      return 0;
    }
    if (verb == "play") {
      if (match_.tournamentId == 0 || front_.InTournamentArea() == 0) return 1;
      // The host's record of who came decides an absence: said first.
      AskWeb([&](WebClient::Callback cb) {
        web_.SendTournamentGameStart(nick_, match_.tournamentId, match_.round, match_.whiteName,
                                     match_.blackName, 0, cb);
      });
      if (strcasecmp(match_.whiteName.c_str(), nick_.c_str()) == 0) {
        front_.CreateGameSession(2, 0, false, kTournamentFlags, 1, 5, 0, 0, match_.tournamentId, 0,
                                 0, 0, 0);
        front_.Command(6);
        if (Settle() != kCommandDone) return 1;
        Say("tourney room");
        return 0;
      }
      const auto end = Clock::now() + std::chrono::seconds(40);
      while (Clock::now() < end) {
        const CSessionList& sessions = front_.Connection()->sessions;
        for (int i = 0; i < sessions.Count(); ++i) {
          const auto* session = static_cast<const CSession*>(sessions.GetAt(i));
          if (strcasecmp(session->params.creator, match_.whiteName.c_str()) != 0) continue;
          // A room is joined once its game answers, as the Online Games page
          // offers it: a join before White's copy hosts it finds no game.
          if (!front_.IsSessionReachable(session->info.uid)) continue;
          return EnterRoomToPlay(*session);
        }
        Turn();
      }
      return 1;
    }
    if (verb == "result") {
      const GameRecord* game = GameOfRoom(kLanRoomId);
      if (game == nullptr || match_.tournamentId == 0) return 1;
      const bool white = strcasecmp(match_.whiteName.c_str(), nick_.c_str()) == 0;
      const std::string answer = AskWeb([&](WebClient::Callback cb) {
        web_.SendTournamentResult(nick_, match_.tournamentId, match_.round, match_.whiteName,
                                  match_.blackName, TournamentResultToReport(game->result, white),
                                  cb);
      });
      Say("tourney reported " + answer);
      return 0;
    }
    if (verb == "standings") {
      const int id = NewestTournament();
      if (id == 0) return 1;
      // Waiting until the host has booked that many games (each counts for
      // both of its players).
      const auto end = Clock::now() + std::chrono::seconds(60);
      std::optional<TournamentPlayersReply> players;
      for (;;) {
        players = ReadTournamentPlayersReply(
            AskWeb([&](WebClient::Callback cb) { web_.GetTournamentPlayers(nick_, id, cb); }));
        int counted = 0;
        for (const TournamentPlayerEntry& p :
             players ? players->players : std::vector<TournamentPlayerEntry>{})
          counted += p.wins + p.draws + p.losses;
        if ((players && counted >= 2 * number) || Clock::now() >= end) break;
        RunFor(500);
      }
      if (!players) return 1;
      for (const TournamentPlayerEntry& p : players->players)
        Say("standing " + p.name + " " + std::to_string(p.wins) + " " + std::to_string(p.draws) +
            " " + std::to_string(p.losses));
      return 0;
    }
    return 2;
  }

  // The newest listed tournament's id, waiting up to 30 s for one; 0 none.
  int NewestTournament() {
    const auto end = Clock::now() + std::chrono::seconds(30);
    for (;;) {
      const std::string answer =
          AskWeb([&](WebClient::Callback cb) { web_.GetTournaments(nick_, cb); });
      const auto list = ReadTournamentsReply(answer);
      if (list && !list->tournaments.empty()) return list->tournaments[0].id;  // newest first
      if (Clock::now() >= end) {
        Say("tourney list " + answer + " " + web_.LastError());
        return 0;
      }
      RunFor(500);
    }
  }

  // The own part in the first round of the scheduled game.
  std::string Part() const {
    if (match_.tournamentId == 0 || match_.round != 1) return "bye";
    return strcasecmp(match_.whiteName.c_str(), nick_.c_str()) == 0 ? "white" : "black";
  }

  // A tournament game: rated, of the tournament, 5 minutes a game.
  static constexpr std::uint32_t kTournamentFlags = 0x902;
  ScheduledMatchState match_;

  std::unique_ptr<WebClient> clanWeb_;
  CClanList clans_;
  LobbyMessageHooks clanHooks_;
  std::unique_ptr<CClanInviteMessage> clanInvite_;
  std::int32_t offeredClan_ = -1;

  std::filesystem::path folder_;
  std::string nick_ = "player";
  std::string serviceAddress_;
  std::string webAddress_;
  std::string caFile_;   // the authorities trusted for the configuration host
  std::string iniFile_;  // the settings file, once a router key is pinned
  std::map<std::int32_t, std::string> listedClans_;  // listed clans and their managers
  std::int32_t toastSession_ = -1;                   // the last notification's session
  CNetworkInterface front_;
  CNetMenuInterface controller_;
  WebClient web_;
  WebLoginKeeper webLogin_;
  std::string password_;  // of the service log-in, for the web host's
  OnlineListCache cache_;
  PrivateChatTable chats_{false};
  std::map<int, ChatState> chatState_;  // by the table's slot
  std::set<std::string> lanFriends_;    // entry texts, as in the user ini
  std::set<std::string> lanIgnored_;
  std::set<std::uint16_t> announced_;  // friends whose arrival was told
  std::map<std::uint16_t, std::string> lobbyNames_;
  std::int64_t lastTypingStep_ = 0;
  GameRecord* lastGame_ = nullptr;
  std::string lastFen_;
  int lastResult_ = -1;
  int lastPly_ = 0;
  int sent_ = 0;  // own moves sent in game sentGame_
  int sentGame_ = 0;
  int shown_ = 0;  // the opponent's moves shown in this game
  int games_ = 0;
  int period_ = 20;
  bool stamping_ = false;
  Clock::time_point nextStep_ = Clock::now();
  std::minstd_rand reaction_{20240613};
  std::vector<long long> steps_;
  std::vector<long long> onlineTicks_;
  GameEventSubscription views_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: netplay_driver <folder> <script>\n");
    return 2;
  }
  std::ifstream file(argv[2]);
  if (!file) {
    std::fprintf(stderr, "netplay_driver: cannot read %s\n", argv[2]);
    return 2;
  }
  std::vector<std::string> script;
  for (std::string line; std::getline(file, line);)
    script.push_back(line);
  std::filesystem::create_directories(argv[1]);
  int code = 0;
  {
    Driver driver(argv[1]);
    for (const std::string& line : script) {
      code = driver.Run(line);
      if (code != 0) {
        Say("FAIL " + line);
        driver.SaySession();
        break;
      }
    }
  }
  return code;
}
