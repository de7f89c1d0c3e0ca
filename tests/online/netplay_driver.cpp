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
//   join <creator> [watch]    join the listed session of that creator
//   move <from><to>           a move on the board, as the user drops it
//   takeback | draw | resign | rematch
//                             the room's commands of a live game
//   answer <takeback|resign|draw|rematch> <yes|no>
//   prompt <ok|cancel|yes|no> the status box's answer
//   forge move <from><to> <ply> | forge command <code> <colour>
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
//   account <nick> <password> make the account: "account made" or "account
//                             refused <status>"
//   login <nick> <password>   log in and enter a folder: "logged in <folder>"
//                             or "login refused <status>"
//   room [flags minutes bonus] open a room and wait in it: "room <id>"
//   enter room <creator>      join that player's room; the game follows
//                             when the room's host starts it: "entering"
//   state                     print "state <connection state> <match number>"
//   ratings                   print the own record's rating rows, each as
//                             "<rating>/<games>"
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
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chess/fen.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "online/chess_messages.h"
#include "online/front/lan_connection.h"
#include "online/front/network_interface.h"
#include "online/front/px_connection.h"
#include "online/net_menu_interface.h"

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
              connection->SetConfigInputs(inputs);
              return connection;
            },
            CNetworkInterface::LibraryGameClients()),
        controller_(front_, Hooks(), kLanRoomId) {
    front_.SetObserver(&controller_);
    SetTheNetMenu(&controller_);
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
  }
  ~Driver() {
    front_.Command(15);
    front_.Command(20);
    front_.Command(21);
    if (GameRecord* game = GameOfRoom(kLanRoomId)) controller_.DestroyRoomGame(game);
    Services() = GameServices();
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

  int Run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (command.empty() || command[0] == '#') return 0;
    if (command == "enter" && rest.rfind("room ", 0) != 0) {
      nick_ = rest;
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
        service->SetAccount({"United Kingdom (GB)", "en", nick + "@example.org", ""}, true);
        front_.Command(32);
        if (Settle() == kCommandDone)
          Say("account made");
        else
          Say("account refused " + std::to_string(service->LastStatus()));
        return 0;
      }
      front_.Command(2);
      if (Settle() == kCommandDone)
        Say("logged in " + std::to_string(service->GroupId()));
      else
        Say("login refused " + std::to_string(service->LastStatus()));
      return 0;
    }
    if (command == "room") {
      std::istringstream args(rest);
      int flags = 4, minutes = 5, bonus = 3;
      args >> flags >> minutes >> bonus;
      auto* service = dynamic_cast<CPXConnection*>(front_.Connection());
      if (service == nullptr) return 1;
      front_.CreateGameSession(2, 0, false, flags, 1, minutes, bonus, 0, -1, 0, 0, 0, 0);
      front_.Command(6);
      if (Settle() != kCommandDone) return 1;
      Say("room " + std::to_string(service->RoomId()));
      return 0;
    }
    if (command == "enter" && rest.rfind("room ", 0) == 0) {
      const std::string creator = rest.substr(5);
      const CSessionList& sessions = front_.Connection()->sessions;
      for (int i = 0; i < sessions.Count(); ++i) {
        const auto* session = static_cast<const CSession*>(sessions.GetAt(i));
        if (strcasecmp(session->params.creator, creator.c_str()) != 0) continue;
        front_.SetSpectator(false);
        front_.SetJoinSessionId(session->params.id);
        front_.Command(7);
        if (front_.LastCommandStatus() == kCommandFailed) return 1;
        Say("entering");
        return 0;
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
      front_.Command(9);
      if (front_.LastCommandStatus() != kCommandDone) return 1;
      front_.Command(10);
      if (Settle() != kCommandDone) return 1;
      Say("hosting");
      return 0;
    }
    if (command == "join") {
      std::istringstream args(rest);
      std::string creator, how;
      args >> creator >> how;
      const CSessionList& sessions = front_.Connection()->sessions;
      for (int i = 0; i < sessions.Count(); ++i) {
        const auto* session = static_cast<const CSession*>(sessions.GetAt(i));
        if (strcasecmp(session->params.creator, creator.c_str()) != 0) continue;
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
      for (;;) {
        GameRecord* game = GameOfRoom(kLanRoomId);
        if (command == "ply" && game != nullptr && game->CursorPly() == n) return 0;
        if (command == "over" && game != nullptr && game->result != 0) return 0;
        if (command == "game" && games_ >= n) return 0;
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
    s.listChanged = [this](int event, std::intptr_t data, std::intptr_t, const LobbyListChange&) {
      if (event == 1001 || event == 1002) {
        if (const CLPlayer* p = front_.GetPlayer(static_cast<std::uint16_t>(data)))
          Say(std::string(event == 1001 ? "player new " : "player gone ") + p->name);
      } else if (event == 1004 || event == 1006) {
        if (const SessionParams* p = front_.GetSessionParams(static_cast<std::int32_t>(data)))
          Say(std::string("session ") + p->creator + " " + std::to_string(p->playerCount));
      } else if (event == 1021) {
        if (const CPlayer* p = front_.FindSessionPlayer(static_cast<std::uint16_t>(data)))
          Say(std::string("member ") + p->name);
      }
    };
    s.updateMenus = [this](bool atTable) {
      // BeginGame and a shown result both go to the table.
      Say(atTable ? "table" : "lobby");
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
      CMoveMessage message;
      message.SetMove(wire);
      message.Init(kNoPlayer);
      return message.Send(false) ? 0 : 1;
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

  std::filesystem::path folder_;
  std::string nick_ = "player";
  std::string serviceAddress_;
  CNetworkInterface front_;
  CNetMenuInterface controller_;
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
        break;
      }
    }
  }
  return code;
}
