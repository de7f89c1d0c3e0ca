// A copy of the network front on a LAN, run from a script, for the namespace
// lab's tests: it enters the LAN lobby, creates or joins a session, leaves,
// and prints what the front tells its observer and the lobby chat lines it
// receives, one line each, so that a test can compare what each copy saw.
//
//   front_lab_peer <script>
//
// Commands, one a line ('#' starts a comment):
//   enter <nick>          mode LAN, open, start the lobby, wait for it
//   create <players>      create a session of this user and host it
//   join <creator>        join the listed session of that creator
//   members               print the session's players, by name
//   say <nick> <text>     a lobby chat line to that player
//   shout <text>          a lobby chat line to everybody
//   leave                 leave the session (and stop hosting)
//   exit                  leave the lobby and close the connection
//   crash                 end at once, closing nothing (a broken link)
//   wait <ms>             keep the front running for ms
//   until <text>          run until a printed line contains text (40 s)
//   next <text>           the same, for a line printed from now on
//   within <s> <text>     the same, from now on, failing after s seconds
// A failed command ends the peer with 1, one not understood with 2.
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net/lobby_records.h"
#include "online/front/lan_connection.h"
#include "online/front/network_interface.h"

namespace {

using namespace qv;
using Clock = std::chrono::steady_clock;

std::vector<std::string> printed;

void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  printed.push_back(line);
}

std::string Field(const char* text, std::size_t size) {
  return std::string(text, strnlen(text, size));
}

class Observer final : public INetMenuInterface {
 public:
  CNetworkInterface* front = nullptr;

  bool SetStatus(int code, int) override {
    Say("status " + std::to_string(code));
    return true;
  }
  void ServiceErrorText(int, const char*, int) override {}
  void ResetStatus() override {}
  void RequestRefresh(bool) override {}
  void OnTaskCompleted() override {
    Say("completed " + std::to_string(front->LastCommandStatus()) + " " +
        std::to_string(front->ResultCode()));
  }
  void CloseDialogs(bool) override {}
  int TimeControlCategory(int, int, int) override { return 1; }
  void OnPlayersChanged(int event, std::intptr_t data, std::intptr_t,
                        const LobbyListChange& change) override {
    const CLobbyPlayer* player = change.player;
    const CLobbySession* session = change.session;
    switch (event) {
      case 1001:
      case 1002:
      case 1003: {
        static const char* const kWhat[] = {"new", "gone", "changed"};
        std::string line = std::string("player ") + kWhat[event - 1001];
        if (player != nullptr)
          line += " " + Field(player->name, sizeof player->name);
        else if (const CLPlayer* listed = front->GetPlayer(static_cast<std::uint16_t>(data)))
          line += " " + std::string(listed->name);
        Say(line);
        return;
      }
      case 1004:
      case 1005:
      case 1006: {
        static const char* const kWhat[] = {"new", "gone", "changed"};
        std::string line = std::string("session ") + kWhat[event - 1004];
        if (session != nullptr) {
          line += " " + Field(session->master, sizeof session->master) + " " +
                  std::to_string(session->players);
        } else if (const SessionParams* listed =
                       front->GetSessionParams(static_cast<std::int32_t>(data))) {
          line += " " + std::string(listed->creator) + " " + std::to_string(listed->playerCount);
        }
        Say(line);
        return;
      }
      case 1021:
      case 1023: {
        const CPlayer* member = front->FindSessionPlayer(static_cast<std::uint16_t>(data));
        Say(std::string(event == 1021 ? "joined " : "left ") +
            (member != nullptr ? member->name : std::to_string(data)));
        return;
      }
      case 1007:
        Say("opponent left");
        return;
      case 1020:
        Say("registered");
        return;
      case 1024:
        Say("session closed");
        return;
      default:
        return;
    }
  }
  void SendStateToSpectator(bool, std::uint16_t) override {}
  void ToggleLadderColour() override {}
  void BeginGame(int, int) override {}
  void OnConnectionEvent(int, std::uint16_t, const char*) override {}
  void CopyProfileToUser() override {}
  bool StatusWindowOpen() override { return false; }
  void PostStartOnlineGame() override {}
  void SendChallenge(std::uint16_t) override {}
  void ShowInvitation(const CSessionInfo&, std::uint16_t) override {}
  void EnableSimulWindow() override {}
  bool SelectSessionRow(const CSessionInfo&, bool) override { return false; }
  void SetUpSession() override {}
  void UploadPlayerStats() override {}
  bool IsRefreshPending() override { return false; }
  std::uint8_t OnlineFlag() override { return 0; }
  void OnGameFinished() override {}
  void SendResumeGame(std::uint16_t, int) override {}
  void StoredNames(char*, int, char*, int) override {}
  void LoginAndSetUp() override {}
  void SearchUser(const char*) override {}
  const char* LanguageCode() override { return "en-US"; }
};

// A lobby chat line: its text is the payload.
class ChatLine final : public CNetworkMessage {
 public:
  explicit ChatLine(CNetworkInterface& front) : front_(front) {
    SetStorage(text_, sizeof text_ - 1, 0);
  }
  void SetText(const std::string& text) {
    const std::size_t length = std::min(text.size(), sizeof text_ - 1);
    std::memcpy(text_, text.data(), length);
    SetPayloadLength(static_cast<int>(length));
  }
  void Init(std::uint16_t target) override {
    SetHeader(target, kMsgChat, false, target == kNoPlayer ? kKindOthers : kKindOne);
  }
  void Execute() override {
    const CLPlayer* from = front_.GetPlayer(SenderPlayerId());
    Say(std::string("chat ") + (from != nullptr ? from->name : "?") + " " +
        std::to_string(TargetKind()) + " " +
        std::string(reinterpret_cast<const char*>(Payload()),
                    static_cast<std::size_t>(PayloadLength())));
  }

 private:
  CNetworkInterface& front_;
  std::uint8_t text_[128] = {};
};

class Peer {
 public:
  Peer() : front_(CLANConnection::Factory(front_), CNetworkInterface::LibraryGameClients()) {
    observer_.front = &front_;
    front_.SetObserver(&observer_);
  }
  ~Peer() {
    front_.Command(16);
    front_.Command(20);
    front_.Command(21);
  }

  void Turn() {
    front_.Update();
    ::poll(nullptr, 0, 20);
  }
  void RunFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
      Turn();
  }
  // from: the first printed line to look at.
  int Until(const std::string& text, std::size_t from, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (std::size_t seen = from;;) {
      for (; seen < printed.size(); ++seen)
        if (printed[seen].find(text) != std::string::npos) return 0;
      if (Clock::now() > end) return 1;
      Turn();
    }
  }
  // Runs the front until the pending command completes; its status.
  int Settle() {
    const auto end = Clock::now() + std::chrono::seconds(45);
    while (front_.LastCommandStatus() == kCommandPending && Clock::now() < end)
      Turn();
    return front_.LastCommandStatus();
  }

  // 0 done, 1 failed, 2 not understood.
  int Run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words >> std::ws, rest);
    if (command.empty() || command[0] == '#') return 0;
    if (command == "enter") {
      front_.SetMode(kModeLan);
      front_.Command(1);
      if (front_.Connection() == nullptr || front_.LastCommandStatus() == kCommandFailed) return 1;
      front_.SetOwnUserName(rest.c_str());
      front_.Command(2);
      if (Settle() != kCommandDone || front_.GetConnectionState() != kConnectionHostMode) return 1;
      // Entering a lobby clears its receivers.
      if (!front_.RegisterLobbyReceiver(kMsgChat, &chat_)) return 1;
      Say("entered " + rest);
      return 0;
    }
    if (command == "create") {
      const int players = std::atoi(rest.c_str());
      front_.CreateGameSession(players, 0, false, 0, 1, 300, 0, 0, -1, 0, 0, 0, 0);
      front_.Command(9);
      if (front_.LastCommandStatus() != kCommandDone) return 1;
      front_.Command(10);
      if (Settle() != kCommandDone) return 1;
      Say("hosting " + std::string(front_.GetActiveSessionParams().name));
      return 0;
    }
    if (command == "join") {
      const CSessionList& sessions = front_.Connection()->sessions;
      for (int i = 0; i < sessions.Count(); ++i) {
        const auto* session = static_cast<const CSession*>(sessions.GetAt(i));
        if (strcasecmp(session->params.creator, rest.c_str()) != 0) continue;
        front_.SetJoinSessionId(session->params.id);
        front_.Command(11);
        if (Settle() != kCommandDone) return 1;
        Say("in " + std::string(front_.GetActiveSessionParams().name));
        return 0;
      }
      return 1;
    }
    if (command == "members") {
      std::vector<std::string> names;
      for (int i = 0; CPlayer* member = front_.GetSessionPlayerAt(i); ++i)
        names.emplace_back(member->name);
      std::sort(names.begin(), names.end());
      std::string out = "members";
      for (const std::string& name : names)
        out += " " + name;
      Say(out);
      return 0;
    }
    if (command == "say" || command == "shout") {
      std::uint16_t target = kNoPlayer;
      std::string text = rest;
      if (command == "say") {
        const std::size_t space = rest.find(' ');
        if (space == std::string::npos) return 1;
        target = front_.Connection()->players.FindIdByName(rest.substr(0, space).c_str());
        if (target == 0xFFFF) return 1;
        text = rest.substr(space + 1);
      }
      ChatLine line(front_);
      line.SetText(text);
      line.Init(target);
      return line.Send(true) ? 0 : 1;
    }
    if (command == "leave") {
      front_.Command(front_.IsHosting() ? 16 : 15);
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
  Observer observer_;
  CNetworkInterface front_;
  ChatLine chat_{front_};
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: front_lab_peer <script>\n");
    return 2;
  }
  std::ifstream file(argv[1]);
  if (!file) {
    std::fprintf(stderr, "front_lab_peer: cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<std::string> script;
  for (std::string line; std::getline(file, line);)
    script.push_back(line);
  int code = 0;
  {
    Peer peer;
    for (const std::string& line : script) {
      code = peer.Run(line);
      if (code != 0) {
        Say("FAIL " + line);
        break;
      }
    }
  }
  return code;
}
