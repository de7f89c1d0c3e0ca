// pxclient: one player of the online service, driven by line commands on
// stdin and reporting what the service answers on stdout. Everything goes
// through the library's px* facade and its callback slots; the loop pumps
// the router, friends, lobby, chat, stored data, ladders and NAT between
// lines.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "online/service/px_chat_client.h"
#include "online/service/px_facade.h"
#include "online/service/px_nat.h"

namespace {

using namespace qv;

// The account, log-in and NAT registration calls in Command share this one key, so a change here
// reaches all three.
const char kGameKey[] = "0123456789abcdef0123456789abcdef";
const char kGameNames[] = "chess";

// The ports stay 0 until ReadPorts fills them. Without router and chat main stops before the
// client is made, while a zero nat only makes the nat command refuse. The host serves for the
// router, the chat and the NAT server alike, and lobbyServer goes along with the folder, room and
// channel requests.
struct Options {
  std::string host = "127.0.0.1";
  std::uint16_t router = 0;
  std::uint16_t chat = 0;
  std::int32_t lobbyServer = 1;
  std::uint16_t nat = 0;
};

// Holds the name given to the last login command. The chat and nat commands pass it on to their
// own modules and refuse to start while it is empty.
std::string me;
// Set by the quit command, and by main when stdin ends or fails. Only the outer loop tests it, so
// complete lines already buffered still run and one last round of pumps follows.
bool quitting = false;

std::string Status(int status) {
  return status == kPxAnswerOk ? "ok" : "failed";
}

// std::endl flushes after each line, so a program reading stdout through a pipe gets every report
// at once instead of when a buffer fills.
void Say(const std::string& line) {
  std::cout << "* " << line << std::endl;
}

// The error number is printed only on failure: "login" with a failing status and error 5 gives "*
// login failed (error 5)", while success gives "* login ok" whatever the error holds. The lobby
// callbacks pass their codes here too, so those are also measured against kPxAnswerOk.
void SayAnswer(const std::string& what, int status, int error) {
  Say(what + " " + Status(status) +
      (status == kPxAnswerOk ? "" : " (error " + std::to_string(error) + ")"));
}

// Account and log-in.
void OnLogin(int status, int error) {
  SayAnswer("login", status, error);
}
void OnNewAccount(int status, int error) {
  SayAnswer("account created", status, error);
}
void OnLinkLost() {
  Say("the router link is gone");
}
void OnSystemPage(int, const char* text) {
  Say(std::string("service: ") + text);
}

// Friends.
void OnFriendsLogin(int status, int error) {
  SayAnswer("friends service", status, error);
}
void OnFriendAdded(int status, int error, const char* name) {
  SayAnswer(std::string("befriend ") + name, status, error);
}
void OnFriendRemoved(int status, int error, const char* name) {
  SayAnswer(std::string("unfriend ") + name, status, error);
}
// The note is tested by its first character, so it must point at a string, and an empty one drops
// the brackets. A friend "ann" online with the note "hi" and flags 0 prints "* friend ann is
// online (hi) flags 0".
void OnFriendUpdate(const char* name, std::int32_t online, const char* note, std::int32_t flags,
                    std::int32_t, const char*) {
  Say(std::string("friend ") + name + (online ? " is online" : " is away") +
      (note[0] ? std::string(" (") + note + ")" : "") + " flags " + std::to_string(flags));
}

// The ignore calls answer with an unsigned result of their own and no error number, which is why
// they compare with kPxIgnoreOk here and do not go through SayAnswer.
void OnIgnored(std::uint32_t result, const char* name) {
  Say(std::string("ignore ") + name + (result == kPxIgnoreOk ? " ok" : " failed"));
}
void OnUnignored(std::uint32_t result, const char* name) {
  Say(std::string("unignore ") + name + (result == kPxIgnoreOk ? " ok" : " failed"));
}
// Reports on the list as a whole; the names come one per call through OnIgnoreEntry.
void OnIgnoreList(std::uint32_t result) {
  Say(result == kPxIgnoreOk ? "end of the ignore list" : "ignore list failed");
}
void OnIgnoreEntry(const char* name) {
  Say(std::string("ignoring ") + name);
}

// Lobby.
void OnLobbyLogin(int code, int error) {
  SayAnswer("lobby", code, error);
}
void OnLobbyLost() {
  Say("the lobby is gone");
}
void OnGroupJoined(int code, int error, const char* name, std::int32_t id, std::int32_t) {
  SayAnswer("join folder " + std::to_string(id) + " " + name, code, error);
}
void OnRoomJoined(int code, int error, const char* name, std::int32_t id, std::int32_t) {
  SayAnswer("enter room " + std::to_string(id) + " " + name, code, error);
}
void OnRoomCreated(int code, int error, const char* name, std::int32_t id, std::int32_t) {
  SayAnswer("room " + std::to_string(id) + " " + name + " made", code, error);
}
// Shared by three lobby slots, so nothing in the output tells which of them fired; IsGroup alone
// decides between "folder" and "room".
void OnRecord(const PxLobbyRecord& r) {
  Say(std::string(r.IsGroup() ? "folder " : "room ") + std::to_string(r.id) + " " + r.name +
      (r.description.empty() ? "" : " - " + r.description) + ", " + std::to_string(r.members) +
      " in it");
}
void OnMember(const PxLobbyMember& m) {
  std::string where;
  // The comma goes before each id but the first, so the ids 1 and 7 become "1,7" with no trailing
  // comma.
  for (std::size_t i = 0; i < m.ids.size(); ++i)
    where += (i ? "," : "") + std::to_string(m.ids[i]);
  Say((m.joined ? "came: " : "member: ") + m.name + " in " + where);
}
void OnMemberLeft(const char* name, std::int32_t id, std::int32_t) {
  Say(std::string("went: ") + name + " from " + std::to_string(id));
}
void OnGone(std::int32_t id, std::int32_t) {
  Say("room " + std::to_string(id) + " has ended");
}
void OnLeft(int code, int error, std::int32_t id, std::int32_t) {
  SayAnswer("leave " + std::to_string(id), code, error);
}
void OnRefreshFailed(int code, int error, std::int32_t id) {
  SayAnswer("folder " + std::to_string(id), code, error);
}

// Stored data: requests wait for the module to be joined.
std::vector<std::function<void()>> waitingForData;
// True only between a successful OnDataJoined and the next OnDataGone or failed join. Command
// reads it to choose between sending a request now and queueing it.
bool dataReady = false;

void OnDataJoined(int status, int error) {
  SayAnswer("stored data", status, error);
  dataReady = status == kPxAnswerOk;
  // The queue is moved into a local before anything runs, so a request that queued another could
  // not upset the loop below. The clear afterwards matters because a moved-from vector is not
  // promised to be empty. When the join failed, the local list is dropped with its requests, and
  // the failure line above is their only report.
  auto waiting = std::move(waitingForData);
  waitingForData.clear();
  if (dataReady)
    for (auto& request : waiting)
      request();
}
// Once the flag is down, the next read or write takes the queueing or opening path in Command
// instead of being sent straight to a module that has gone.
void OnDataGone() {
  dataReady = false;
  Say("stored data: the module is gone");
}
void OnDataWritten(int status, int error, int tag) {
  SayAnswer("write " + std::to_string(tag), status, error);
}
void OnDataRead(int status, int error, int tag, const std::uint8_t* data, int length) {
  SayAnswer("read " + std::to_string(tag), status, error);
  // The text is built from pointer and length, so stored bytes may include zeros without cutting
  // the output short. A null data pointer is replaced by an empty string, because std::string must
  // not be given null; that holds only if the length is then 0.
  if (status == kPxAnswerOk)
    Say("data (" + std::to_string(length) + " bytes): " +
        std::string(
            reinterpret_cast<const char*>(data ? data : reinterpret_cast<const std::uint8_t*>("")),
            static_cast<std::size_t>(length)));
}
void OnLadder(int status, int error, int query) {
  SayAnswer("ladder " + std::to_string(query), status, error);
  int count = 0;
  if (status != kPxAnswerOk || !pxLadderGetRowCount(query, &count)) return;
  Say(std::to_string(count) + " rows");
  // The query number ties the count, the rows and the release to one result. pxLadderFirstRow puts
  // the result on the given row before the two getters read from it, and the loop ends early if
  // that fails. A row lacking either ALIAS or RATING is passed over, so fewer lines than the
  // announced count may follow.
  for (int row = 0; row < count && pxLadderFirstRow(query, row); ++row) {
    char alias[kPxLadderValueLength + 1];
    std::int32_t rating = 0;
    if (pxLadderGetText(query, "ALIAS", alias) && pxLadderGetLong(query, "RATING", &rating))
      Say(std::string("  ") + alias + " " + std::to_string(rating));
  }
  // The release comes last, since the row count and the getters above still read from the result
  // of this query.
  pxLadderReleaseResult(query);
}

// NAT: the token goes out from the game's own socket.
int gameSocket = -1;
// PxNatAddress carries the address and port in host byte order, while sockaddr_in wants network
// order, hence htonl and htons. Sending from gameSocket is the point: the service can only observe
// the address of the socket the token came from.
void SendNatToken(int, void*, const std::uint8_t* data, int length,
                  const PxNatAddress* destination) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(destination->address);
  a.sin_port = htons(destination->port);
  ::sendto(gameSocket, data, static_cast<std::size_t>(length), 0, reinterpret_cast<sockaddr*>(&a),
           sizeof a);
}
// Success needs both kPxNatDone and an answer, as the pointer is read right after. The address is
// turned to network order only for inet_ntop; the port is printed as it stands, because it is
// already in host order.
void OnNatResult(int, std::int32_t result, void*, const PxNatAddress* answer) {
  if (result != kPxNatDone || !answer) {
    Say("nat failed (" + std::to_string(result) + ")");
    return;
  }
  in_addr address{};
  address.s_addr = htonl(answer->address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  Say(std::string("nat: seen as ") + text + ":" + std::to_string(answer->port));
}

// Chat.
void OnChatConnected() {
  Say("chat: logged in");
}
void OnChatError(const char* text) {
  Say(std::string("chat: ") + text);
}
void OnChatJoin(const char* nick, int, int group) {
  Say(std::string("chat: ") + nick + " joined folder " + std::to_string(group));
}
void OnChatLine(const char*, const char* name, int, int group, const char* text, int, int, int, int,
                const char*) {
  Say("chat " + std::to_string(group) + " <" + name + "> " + text);
}
void OnChatPrivate(const char*, const char* name, const char* text, int, int, int, int,
                   const char*) {
  Say(std::string("chat private <") + name + "> " + text);
}

// Runs once, after pxCreate and before the first pump, so that no answer can arrive while its slot
// is empty. The slots differ only by number, and several handlers have the same signature, so the
// compiler will not notice two of them being swapped.
void InstallCallbacks() {
  pxRouterSetCallback2(OnLogin);
  pxRouterSetCallback4(OnSystemPage);
  pxRouterSetCallback5(OnLinkLost);
  pxRouterSetCallback6(OnNewAccount);
  pxFriendsSetCallback1(OnFriendsLogin);
  pxFriendsSetCallback2(OnFriendAdded);
  pxFriendsSetCallback3(OnFriendRemoved);
  pxFriendsSetCallback10(OnFriendUpdate);
  pxFriendsSetIgnoreCallback1(OnIgnored);
  pxFriendsSetIgnoreCallback2(OnUnignored);
  pxFriendsSetIgnoreCallback3(OnIgnoreList);
  pxFriendsSetIgnoreCallback4(OnIgnoreEntry);
  pxLobbySetCallback1(OnLobbyLogin);
  pxLobbySetCallback3(OnLobbyLost);
  pxLobbySetCallback5(OnRecord);
  pxLobbySetCallback6(OnRefreshFailed);
  pxLobbySetCallback7(OnGroupJoined);
  pxLobbySetCallback8(OnRoomCreated);
  pxLobbySetCallback9(OnRecord);
  pxLobbySetCallback10(OnRoomJoined);
  pxLobbySetCallback11(OnRecord);
  pxLobbySetCallback12(OnGone);
  pxLobbySetCallback13(OnMember);
  pxLobbySetCallback15(OnMemberLeft);
  pxLobbySetCallback23(OnLeft);
  pxDataSetCallback1(OnDataJoined);
  pxDataSetCallback2(OnDataGone);
  pxDataSetCallback3(OnDataWritten);
  pxDataSetCallback4(OnDataRead);
  pxLadderSetCallback(OnLadder);
}

// Kept apart from InstallCallbacks because the chat client does not exist at start-up: the chat
// command makes it, and these slots are filled only once pxChatCreate has succeeded.
void InstallChatCallbacks() {
  pxChatSetCallback1(OnChatError);
  pxChatSetCallback4(OnChatConnected);
  pxChatSetCallback6(OnChatJoin);
  pxChatSetCallback9(OnChatLine);
  pxChatSetCallback10(OnChatPrivate);
}

const char kHelp[] =
    "commands:\n"
    "  connect                       open the router link\n"
    "  create <name> <password> [mail]  make an account\n"
    "  login <name> <password>       log in\n"
    "  friends                       join the friends service\n"
    "  befriend <name> [note]        add a friend\n"
    "  unfriend <name>               remove a friend\n"
    "  ignore [name] | unignore <name>  ignore a player (no name: list them), or stop\n"
    "  lobby                         log in to the lobby\n"
    "  folders                       list the folders with their rooms and players\n"
    "  join <folder>                 enter a folder\n"
    "  room <folder> <name>          make a room in a folder\n"
    "  enter <room>                  enter a room\n"
    "  leave <folder or room>        leave it\n"
    "  chat                          log in to the chat\n"
    "  channel <folder>              join a folder's chat channel\n"
    "  say <folder> <text>           chat in a folder's channel\n"
    "  tell <name> <text>            chat to one player\n"
    "  read <item> [player]          read a stored item (your own unless a player is named)\n"
    "  write <item> <text>           store an item\n"
    "  ladder <name> <table> [player ...]  a ladder table: the top rows, or the players named\n"
    "  nat                           learn the address the service sees our game socket at\n"
    "  quit\n";

// Takes what is left of the line after the words already read, dropping leading spaces but keeping
// inner ones: after "say 1", the remainder "  hello all" becomes "hello all". If an earlier read
// failed, as with a word where a number is due, the stream stays failed and the result is empty.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  const auto start = rest.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : rest.substr(start);
}

// Speaks only when a call was turned down on the spot. A request that went out prints nothing
// here, and its outcome is reported later by one of the callbacks.
void Refused(const std::string& what, bool sent) {
  if (!sent) Say(what + ": not sent (not connected or not logged in)");
}

// Handles one line without its newline; a blank line does nothing. Arguments are not checked here:
// a missing name goes on as an empty string and a missing number as 0. Most branches only start a
// request, so the answers turn up on stdout later and in the order the service gives them.
void Command(const std::string& line, const Options& options) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word)) return;
  if (word == "help") {
    std::cout << kHelp << std::flush;
  } else if (word == "quit") {
    quitting = true;
  } else if (word == "connect") {
    Say(pxRouterConnect(options.host.c_str(), options.router) ? "connected to the router"
                                                              : "cannot reach the router");
  } else if (word == "create") {
    std::string name, password, mail;
    in >> name >> password >> mail;
    if (mail.empty()) mail = name + "@example.org";
    Refused("create", pxRouterCreateAccount(kGameKey, name.c_str(), password.c_str(), "", "en",
                                            mail.c_str(), ""));
  } else if (word == "login") {
    std::string password;
    in >> me >> password;
    Refused("login", pxRouterLogin(me.c_str(), password.c_str(), kGameKey, 1));
  } else if (word == "friends") {
    Refused("friends", pxFriendsConnect(1, 0));
  } else if (word == "befriend") {
    std::string name;
    in >> name;
    Refused("befriend", pxFriendsAdd(name.c_str(), Rest(in).c_str(), 0));
  } else if (word == "unfriend") {
    std::string name;
    in >> name;
    Refused("unfriend", pxFriendsRemove(name.c_str()));
  } else if (word == "ignore" || word == "unignore") {
    std::string name;
    in >> name;
    // No name means the list is wanted, and this is tested before the word itself, so a bare
    // "unignore" asks for the list as well.
    if (name.empty())
      Refused("ignore", pxFriendsRequestIgnoreList());
    else if (word == "ignore")
      Refused("ignore", pxFriendsAddIgnore(name.c_str()));
    else
      Refused("unignore", pxFriendsRemoveIgnore(name.c_str()));
  } else if (word == "lobby") {
    Refused("lobby", pxLobbyConnect(kGameNames, 1, 0));
  } else if (word == "folders") {
    const std::int32_t parts = kPxListOwnRecord | kPxListContents | kPxListMembers;
    // The folder numbers are fixed, and each folder is a request of its own, so "not sent" can
    // appear twice for one command.
    for (std::int32_t folder : {1, 2})
      Refused("folders", pxLobbyRefreshGroup(folder, options.lobbyServer, parts));
  } else if (word == "join") {
    std::int32_t folder = 0;
    in >> folder;
    Refused("join", pxLobbyJoinGroup(folder, options.lobbyServer, "", 0));
  } else if (word == "room") {
    std::int32_t folder = 0;
    in >> folder;
    const std::string name = Rest(in);
    Refused("room", pxLobbyCreateRoom(folder, options.lobbyServer, name.c_str(), "", 0, 0, 0,
                                      nullptr, 0, nullptr, 0, "", "1.0", ""));
  } else if (word == "enter") {
    std::int32_t room = 0;
    in >> room;
    Refused("enter", pxLobbyJoinRoom(room, options.lobbyServer, "", false, "1.0", 0));
  } else if (word == "leave") {
    std::int32_t id = 0;
    in >> id;
    Refused("leave", pxLobbyLeaveGroup(id, options.lobbyServer));
  } else if (word == "chat") {
    if (me.empty()) {
      Say("chat: log in first");
      return;
    }
    // A second chat command finds the client already there and goes straight on to connecting,
    // with its callbacks still in place.
    if (!pxChatClient() && pxChatCreate(me.c_str())) InstallChatCallbacks();
    // The && keeps the order: the log-in is only tried when the connection call has succeeded.
    const bool sent = pxChatConnect(options.host.c_str(), options.chat) &&
                      pxChatLogin(me.c_str(), me.c_str(), me.c_str());
    Refused("chat", sent);
  } else if (word == "channel") {
    int folder = 0;
    in >> folder;
    Refused("channel", pxChatJoinGroup(folder, options.lobbyServer));
  } else if (word == "say") {
    int folder = 0;
    in >> folder;
    Refused("say", pxChatSayGroup(folder, options.lobbyServer, Rest(in).c_str()));
  } else if (word == "tell") {
    std::string name;
    in >> name;
    Refused("tell", pxChatSayPrivate(name.c_str(), Rest(in).c_str()));
  } else if (word == "read" || word == "write") {
    std::string item;
    in >> item;
    // The remainder of the line has two meanings: for read it is the player whose item is wanted,
    // with null passed when none is named, and for write it is the text to store. Its size is
    // passed along, so no terminating zero is stored.
    const std::string rest = Rest(in);
    std::function<void()> request;
    // The strings are captured by copy because the request may run from OnDataJoined, long after
    // this call and its locals are gone.
    if (word == "read")
      request = [item, rest] {
        Refused("read", pxDataRead(item.c_str(), 0, 0, rest.empty() ? nullptr : rest.c_str()) != 0);
      };
    else
      request = [item, rest] {
        Refused("write",
                pxDataWrite(item.c_str(), 0, 0, reinterpret_cast<const std::uint8_t*>(rest.data()),
                            static_cast<int>(rest.size())) != 0);
      };
    // A joined module gets the request at once. One that is opened but not yet joined only queues
    // it, so the module is not opened again, and otherwise the module is opened first. Thus "write
    // a x" followed quickly by "read a" opens once, queues both, and OnDataJoined runs them in
    // that order.
    if (dataReady) {
      request();
    } else if (pxClient() && pxClient()->DataOpened()) {
      waitingForData.push_back(request);
    } else if (pxDataOpen("", 0, 0)) {
      waitingForData.push_back(request);
    } else {
      Refused(word, false);
    }
  } else if (word == "ladder") {
    std::string name;
    std::int32_t table = 0;
    in >> name >> table;
    std::vector<std::string> players;
    for (std::string player; in >> player;)
      players.push_back(player);
    if (!pxDataOpen(name.c_str(), 0, table)) {
      Refused("ladder", false);
      return;
    }
    // These pointers lead into the strings of players, so they are gathered only after that vector
    // is complete; adding to it later could move the strings and leave the pointers dangling.
    std::vector<const char*> names;
    for (const std::string& player : players)
      names.push_back(player.c_str());
    // Names are set before the query goes out. With no players on the line this step is skipped,
    // and the query asks for the top rows instead.
    if (!names.empty()) pxLadderSetNames(names.data(), static_cast<int>(names.size()), 1, 0);
    const int query = pxLadderSendQuery();
    Refused("ladder", query != 0);
    if (query != 0) Say("ladder query " + std::to_string(query) + " sent");
  } else if (word == "nat") {
    if (me.empty() || options.nat == 0) {
      Say("nat: log in first (and the ports file must name the NAT port)");
      return;
    }
    // The socket is made at the first nat command and kept until main ends, so repeated commands
    // ask about the same local port. The zeroed address means any interface and a port picked by
    // the system.
    if (gameSocket < 0) {
      gameSocket = ::socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in any{};
      any.sin_family = AF_INET;
      ::bind(gameSocket, reinterpret_cast<sockaddr*>(&any), sizeof any);
    }
    PxNatServer server;
    std::snprintf(server.host, sizeof server.host, "%s", options.host.c_str());
    server.port = options.nat;
    // Registration happens once; later nat commands find the instance and only start a new
    // exchange.
    if (!PxNatInstance() &&
        PxNatRegister(&server, 0, me.c_str(), kGameNames, kGameKey, 120) != kPxNatDone) {
      Say("nat: the NAT server cannot be reached");
      return;
    }
    int clientId = 0;
    Refused("nat",
            PxNatStart(&clientId, SendNatToken, nullptr, OnNatResult, nullptr) == kPxNatDone);
  } else {
    Say("unknown command " + word + " (try help)");
  }
}

// Reads pairs of a word and a number, such as "router 7001", and skips over words it does not
// know. Reading stops at the end or at the first pair that does not parse. A port outside 1 to
// 65535 rejects the whole file, which also keeps the casts from cutting a number short. Only
// router and chat are required.
bool ReadPorts(const std::string& path, Options& options) {
  std::ifstream file(path);
  std::string word;
  int port = 0;
  while (file >> word >> port) {
    if (port <= 0 || port > 0xFFFF) return false;
    if (word == "router") options.router = static_cast<std::uint16_t>(port);
    if (word == "chat") options.chat = static_cast<std::uint16_t>(port);
    if (word == "nat") options.nat = static_cast<std::uint16_t>(port);
  }
  return options.router != 0 && options.chat != 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string ports;
  // Flags are taken in pairs with their values, so a last flag without a value is ignored rather
  // than read past the end of argv.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--ports-file") ports = argv[i + 1];
    if (flag == "--host") options.host = argv[i + 1];
  }
  if (ports.empty() || !ReadPorts(ports, options)) {
    std::fprintf(stderr,
                 "usage: pxclient --ports-file <qvservice's ports file> [--host <address>]\n");
    return 2;
  }
  if (!pxCreate()) {
    std::fprintf(stderr, "pxclient: the client could not be made\n");
    return 1;
  }
  InstallCallbacks();
  std::cout << "pxclient: type help for the commands" << std::endl;
  std::string pending;
  while (!quitting) {
    // The wait is at most 30 milliseconds, so the modules are still pumped when nobody types.
    // Input is taken with read and not std::cin, whose own buffer could hold lines that poll
    // cannot see.
    pollfd input{0, POLLIN, 0};
    if (poll(&input, 1, 30) > 0) {
      char buffer[1024];
      const ssize_t got = read(0, buffer, sizeof buffer);
      if (got <= 0) {
        quitting = true;
      } else {
        pending.append(buffer, static_cast<std::size_t>(got));
      }
      std::size_t end;
      // One read may bring several lines or only part of one. Complete lines run in turn, and an
      // unfinished tail stays in pending until its newline arrives; at the end of input such a
      // tail is dropped.
      while ((end = pending.find('\n')) != std::string::npos) {
        Command(pending.substr(0, end), options);
        pending.erase(0, end + 1);
      }
    }
    pxRouterPump(20, 20);
    pxFriendsPump(20, 20);
    pxLobbyPump(20, 20);
    // Chat and NAT are made on demand by their commands, so these two are pumped only once they
    // exist.
    if (pxChatClient()) pxChatPump();
    pxDataPump(20, 20);
    pxLadderPump(20, 20);
    if (PxNatInstance()) PxNatStep();
  }
  // NAT stops before its socket is closed, because SendNatToken sends through that socket. The
  // chat client is likewise taken down before pxDestroy ends the library.
  PxNatStop();
  if (gameSocket >= 0) ::close(gameSocket);
  if (pxChatClient()) {
    pxChatQuit("bye");
    pxChatDestroy();
  }
  pxDestroy();
  return 0;
}
