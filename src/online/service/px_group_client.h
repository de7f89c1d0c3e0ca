// The client's side of the module servers that keep data for the player
// ("persistantdata", "ladderquery", ...): the servers the router named, each
// with its proxy link and state, the module entries the program uses on
// each, and the answers made up locally (all as module envelopes, id 204).
// PxDataAnswerHooks turns the proxy links' answers into module envelopes in
// the persistent-data queue.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_message.h"
#include "online/service/px_proxy_login.h"

namespace qv {

inline constexpr std::int32_t kPxModuleJoinFailed = 200;
inline constexpr std::int32_t kPxModuleLeft = 201;
inline constexpr std::int32_t kPxNoSuchModule = 55;
inline constexpr std::int32_t kPxProxyLoginFailed = 58;
inline constexpr std::size_t kPxModuleNameLength = 32;

// Posts the proxy links' answers into a queue as module envelopes:
//   log-in answers   [N status, [N 102|93|77, [answer..., N server id]]]
//   module answers   [N status, [N request, values, N value]]
// where values is element 1 of the answer (a single value as a list of one)
// and nothing unless the status is '&' or '\''.
class PxDataAnswerHooks : public PxProxyListener {
 public:
  explicit PxDataAnswerHooks(PxKeyedQueue* queue) : queue_(queue) {}
  void OnLoginAnswer(std::uint16_t server, int id, const PxList& answer) override;
  void OnJoinWaitModuleAnswer(std::uint16_t server, int id, const PxList& answer) override;
  void OnLoginWaitModuleAnswer(std::uint16_t server, int id, const PxList& answer) override;
  void OnModuleMessage(std::uint16_t server, std::int16_t request, std::int32_t value,
                       std::unique_ptr<PxList> list) override;

 private:
  void PostLogin(int answered, std::uint16_t server, int id, const PxList& answer);
  PxKeyedQueue* queue_;
};

class PxGroupClient {
 public:
  enum ServerState { kNotJoined = 0, kJoinAsked = 1, kJoined = 2 };

  PxGroupClient(PxModuleClient* router, PxProxyListener* hooks, const std::string& user,
                const std::string& gameKey);
  ~PxGroupClient();
  PxGroupClient(const PxGroupClient&) = delete;
  PxGroupClient& operator=(const PxGroupClient&) = delete;

  std::uint16_t FindServer(const std::string& name, int key1, int key2) const;
  std::uint16_t FindActiveServer(const std::string& name, int key1, int key2) const;
  std::uint16_t EntryNumber(std::uint16_t server, const std::string& name, int key1,
                            int key2) const;
  bool CurrentModuleName(std::uint16_t server, std::string& name) const;
  // The modules that asked to join through the server and have not yet heard
  // its log-in answer, in the order they asked; each is heard from now on.
  // Several modules may share one server and ask before its one answer comes.
  std::vector<std::string> TakeWaitingModules(std::uint16_t server);
  bool ModuleJoinedFlag(const std::string& name, int key1, int key2) const;
  bool AnyServerJoined() const;
  int ServerState(std::uint16_t server) const;
  int ServerCount() const { return static_cast<int>(servers_.size()); }

  bool AddServer(std::uint16_t server, const std::string& host, std::uint16_t port);
  bool AddModule(std::uint16_t server, const std::string& name, int key1, int key2);
  void MarkJoined(std::uint16_t server);
  void RemoveModule(std::uint16_t server, std::uint16_t entry);
  void DropServer(std::uint16_t server);
  void DropAllServers();

  void Post(std::uint16_t server, int id, const PxList& body);
  std::unique_ptr<PxMessage> TakeOutgoing();
  // The proxy link's sequence number, 0 when the module has no active server.
  int SendModuleRequest(const std::string& name, int key1, int key2, int request,
                        const PxList& body);

  bool JoinModule(const std::string& name, int key1, int key2);
  // The router let us join the server: log in through its proxy link.
  void ServerJoined(std::uint16_t server);
  void FailServer(std::uint16_t server, std::int32_t code);
  // Posts a module failure (200) with the code for the module.
  void FailModule(const std::string& name, int key1, int key2, std::int32_t code);
  void Step(const std::string& name, int key1, int key2, int budgetMs);
  // With notify, a joined module is answered as left instead of removed.
  void LeaveModule(const std::string& name, int key1, int key2, bool notify);
  void RouterLost();

 private:
  struct Module {
    std::string name;
    int key1 = 0;
    int key2 = 0;
    bool joined = false;
    bool waiting = false;  // asked to join, the log-in answer not yet heard
  };
  struct Server {
    std::string host;
    std::uint16_t port = 0;
    int state = kNotJoined;
    std::unique_ptr<PxProxyLogin> proxy;
    std::map<std::uint16_t, Module> modules;
    std::uint16_t current = 0;
  };
  void PostJoinFailed(const Module& module, std::int32_t code);
  void PostLeft(const Module& module);
  Server* Find(std::uint16_t server);
  const Server* Find(std::uint16_t server) const;

  PxModuleClient* router_;
  PxProxyListener* hooks_;
  std::uint16_t nextEntry_ = 0;
  std::list<std::unique_ptr<PxMessage>> outgoing_;
  std::string user_;
  std::string gameKey_;
  std::map<std::uint16_t, Server> servers_;
};

}  // namespace qv
