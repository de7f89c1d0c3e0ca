/*
 * Keeps a table of module servers and the module entries on each, and turns what happens to them
 * into module envelopes. JoinModule asks the router for a server; ServerJoined then logs in
 * through that server's proxy link, which Step pumps. PxDataAnswerHooks puts proxy answers into
 * its queue, while failures, leaves and locally made answers wait in outgoing_ until TakeOutgoing.
 * A server and then its modules must be added before a join can find them.
 */
#include "online/service/px_group_client.h"

#include "online/service/px_frame.h"

namespace qv {
namespace {

bool StatusOf(int id, int& status) {
  if (id != kPxSuccess && id != kPxFail) return false;
  status = id;
  return true;
}

}  // namespace

// Copies the answer so the server id can go last without touching the caller's list. An empty
// success answer from server 7 to a log-in becomes [38, [kPxLogin, [7]]]; an id that is neither
// success nor failure posts nothing.
void PxDataAnswerHooks::PostLogin(int answered, std::uint16_t server, int id,
                                  const PxList& answer) {
  int status = 0;
  if (!queue_ || !StatusOf(id, status)) return;
  PxList values(answer);
  values.AddInt(server);
  PxList wrapped;
  wrapped.AddInt(answered);
  wrapped.AddList(values);
  PxList body;
  body.AddInt(status);
  body.AddList(wrapped);
  queue_->Push(std::make_unique<PxMessage>(kPxModuleMessage, body, server));
}

void PxDataAnswerHooks::OnLoginAnswer(std::uint16_t server, int id, const PxList& answer) {
  PostLogin(kPxLogin, server, id, answer);
}

void PxDataAnswerHooks::OnJoinWaitModuleAnswer(std::uint16_t server, int id, const PxList& answer) {
  PostLogin(kPxJoinWaitModule, server, id, answer);
}

void PxDataAnswerHooks::OnLoginWaitModuleAnswer(std::uint16_t server, int id,
                                                const PxList& answer) {
  PostLogin(kPxLoginWaitModule, server, id, answer);
}

// Puts the value third in the inner list, where PxLadderQuery::HandleAnswer reads its tag. For
// request 1281 and value 3, the list ["&", 5] becomes [38, [1281, [5], 3]].
void PxDataAnswerHooks::OnModuleMessage(std::uint16_t server, std::int16_t request,
                                        std::int32_t value, std::unique_ptr<PxList> list) {
  if (!queue_ || !list) return;
  // The status leads the answer: the character itself or its number.
  int status = 0;
  std::string text;
  std::int32_t number = 0;
  if (list->GetStdString(0, text) && (text == "&" || text == "'"))
    status = text[0];
  else if (list->GetInt(0, number))
    status = number;
  if (status != kPxSuccess && status != kPxFail) return;
  // The answer's values (element 1) stand where the module readers look:
  // a list as it is, a single value as a list of one.
  PxList inner;
  if (!list->GetListCopy(1, inner))
    if (const PxValue* element = list->Item(1)) inner.AddValue(element->Clone());
  PxList wrapped;
  wrapped.AddInt(request);
  wrapped.AddList(inner);
  wrapped.AddInt(value);
  PxList body;
  body.AddInt(status);
  body.AddList(wrapped);
  queue_->Push(std::make_unique<PxMessage>(kPxModuleMessage, body, server));
}

// The router and hooks are held as plain pointers and not owned, so they must outlive the client's
// use of them.
PxGroupClient::PxGroupClient(PxModuleClient* router, PxProxyListener* hooks,
                             const std::string& user, const std::string& gameKey)
    : router_(router), hooks_(hooks), user_(user.substr(0, 15)), gameKey_(gameKey.substr(0, 32)) {}

PxGroupClient::~PxGroupClient() {
  RouterLost();
  DropAllServers();
  outgoing_.clear();
}

PxGroupClient::Server* PxGroupClient::Find(std::uint16_t server) {
  auto it = servers_.find(server);
  return it == servers_.end() ? nullptr : &it->second;
}

const PxGroupClient::Server* PxGroupClient::Find(std::uint16_t server) const {
  auto it = servers_.find(server);
  return it == servers_.end() ? nullptr : &it->second;
}

// Returns 0 for no match, so 0 cannot serve as a server id. If several servers list the module,
// the lowest id wins because the map is ordered.
std::uint16_t PxGroupClient::FindServer(const std::string& name, int key1, int key2) const {
  for (const auto& [id, server] : servers_)
    if (EntryNumber(id, name, key1, key2) != 0) return id;
  return 0;
}

// Active covers kJoinAsked as well as kJoined, so a module can be stepped while its server's
// log-in is still under way.
std::uint16_t PxGroupClient::FindActiveServer(const std::string& name, int key1, int key2) const {
  for (const auto& [id, server] : servers_)
    if (server.state != kNotJoined && EntryNumber(id, name, key1, key2) != 0) return id;
  return 0;
}

std::uint16_t PxGroupClient::EntryNumber(std::uint16_t server, const std::string& name, int key1,
                                         int key2) const {
  const Server* s = Find(server);
  if (!s) return 0;
  // Cut as AddModule cuts the stored name; without this a 40-character name would never match its
  // 32-character entry.
  const std::string cut = name.substr(0, kPxModuleNameLength);
  for (const auto& [number, module] : s->modules)
    if (module.name == cut && module.key1 == key1 && module.key2 == key2) return number;
  return 0;
}

bool PxGroupClient::CurrentModuleName(std::uint16_t server, std::string& name) const {
  const Server* s = Find(server);
  if (!s) return false;
  // The current entry is the one JoinModule last asked for; it may have been removed since, so it
  // is looked up again.
  auto it = s->modules.find(s->current);
  if (it == s->modules.end()) return false;
  name = it->second.name;
  return true;
}

std::vector<std::string> PxGroupClient::TakeWaitingModules(std::uint16_t server) {
  std::vector<std::string> names;
  Server* s = Find(server);
  if (!s) return names;
  // Names come out in entry-number order, the order AddModule made them. Clearing the flag makes a
  // second call return nothing until another JoinModule.
  for (auto& [number, module] : s->modules)
    if (module.waiting) {
      module.waiting = false;
      names.push_back(module.name);
    }
  return names;
}

// True from the moment JoinModule accepted the request, not from the server's answer; false
// whenever the server is not active.
bool PxGroupClient::ModuleJoinedFlag(const std::string& name, int key1, int key2) const {
  const std::uint16_t server = FindActiveServer(name, key1, key2);
  if (server == 0) return false;
  return Find(server)->modules.at(EntryNumber(server, name, key1, key2)).joined;
}

bool PxGroupClient::AnyServerJoined() const {
  for (const auto& [id, server] : servers_)
    if (server.state == kJoined) return true;
  return false;
}

int PxGroupClient::ServerState(std::uint16_t server) const {
  const Server* s = Find(server);
  return s ? s->state : -1;
}

bool PxGroupClient::AddServer(std::uint16_t server, const std::string& host, std::uint16_t port) {
  // A known server keeps its first host, port and link, and the new values are ignored.
  if (Find(server)) return true;
  Server& s = servers_[server];
  s.host = host.substr(0, 127);
  s.port = port;
  s.proxy = std::make_unique<PxProxyLogin>(s.host, port, hooks_, nullptr, server);
  return true;
}

bool PxGroupClient::AddModule(std::uint16_t server, const std::string& name, int key1, int key2) {
  Server* s = Find(server);
  if (!s || EntryNumber(server, name, key1, key2) != 0) return false;
  Module module;
  module.name = name.substr(0, kPxModuleNameLength);
  module.key1 = key1;
  module.key2 = key2;
  // The counter is shared by all servers and raised before use, so numbering starts at 1 and
  // leaves 0 to mean no entry. The first module on one server gets 1, the next on another server
  // 2.
  s->modules[++nextEntry_] = module;
  return true;
}

// Changes only the state. Call it once the proxy link is logged in, because Step treats a joined
// server with a link in any other state as lost.
void PxGroupClient::MarkJoined(std::uint16_t server) {
  if (Server* s = Find(server)) s->state = kJoined;
}

// Unlike LeaveModule, this keeps the server and its link even when its last entry goes.
void PxGroupClient::RemoveModule(std::uint16_t server, std::uint16_t entry) {
  if (Server* s = Find(server)) s->modules.erase(entry);
}

// Destroys the Server object, so references into it, its modules included, are dead afterwards.
void PxGroupClient::DropServer(std::uint16_t server) {
  Server* s = Find(server);
  if (!s) return;
  if (s->proxy) s->proxy->Disconnect();
  servers_.erase(server);
}

void PxGroupClient::DropAllServers() {
  for (auto& [id, server] : servers_)
    if (server.proxy) server.proxy->Disconnect();
  servers_.clear();
}

void PxGroupClient::Post(std::uint16_t server, int id, const PxList& body) {
  outgoing_.push_back(std::make_unique<PxMessage>(id, body, server));
}

std::unique_ptr<PxMessage> PxGroupClient::TakeOutgoing() {
  if (outgoing_.empty()) return nullptr;
  std::unique_ptr<PxMessage> message = std::move(outgoing_.front());
  outgoing_.pop_front();
  return message;
}

// Posted under server 0; the receiver tells modules apart by name and keys. An unknown module "a"
// with keys 1 and 2 gives [200, ["a", 1, 2, 55]].
void PxGroupClient::PostJoinFailed(const Module& module, std::int32_t code) {
  PxList values;
  values.AddStdString(module.name);
  values.AddInt(module.key1);
  values.AddInt(module.key2);
  values.AddInt(code);
  PxList body;
  body.AddInt(kPxModuleJoinFailed);
  body.AddList(values);
  Post(0, kPxModuleMessage, body);
}

void PxGroupClient::PostLeft(const Module& module) {
  PxList values;
  values.AddStdString(module.name);
  values.AddInt(module.key1);
  values.AddInt(module.key2);
  PxList body;
  body.AddInt(kPxModuleLeft);
  body.AddList(values);
  Post(0, kPxModuleMessage, body);
}

int PxGroupClient::SendModuleRequest(const std::string& name, int key1, int key2, int request,
                                     const PxList& body) {
  const std::uint16_t server = FindActiveServer(name, key1, key2);
  if (server == 0) return 0;
  return Find(server)->proxy->QueueModuleMessage(static_cast<std::int16_t>(request), body);
}

// Marks the entry as joined and waiting; success here means the request was accepted, and the
// outcome arrives later as an envelope.
bool PxGroupClient::JoinModule(const std::string& name, int key1, int key2) {
  const std::uint16_t server = FindServer(name, key1, key2);
  if (server == 0) {
    Module missing;
    missing.name = name.substr(0, kPxModuleNameLength);
    missing.key1 = key1;
    missing.key2 = key2;
    PostJoinFailed(missing, kPxNoSuchModule);
    return false;
  }
  Server& s = *Find(server);
  // Only the first module on a server asks the router; later ones find kJoinAsked and share its
  // answer. If the send fails, the state and flags stay unchanged, so the join can be tried again.
  if (s.state == kNotJoined) {
    PxList inner;
    inner.AddInt(server);
    PxList body;
    body.AddInt(2);
    body.AddList(inner);
    if (!router_ || !router_->SendRequest(kPxModuleMessage, 0, body)) return false;
    s.state = kJoinAsked;
  }
  const std::uint16_t entry = EntryNumber(server, name, key1, key2);
  s.current = entry;
  s.modules[entry].joined = true;
  s.modules[entry].waiting = true;
  // The server has already answered its log-in, so no further answer would reach this module. One
  // is made up in the shape PostLogin gives an empty success answer.
  if (s.state == kJoined) {
    PxList serverId;
    serverId.AddInt(server);
    PxList answer;
    answer.AddInt(kPxLoginWaitModule);
    answer.AddList(serverId);
    PxList body;
    body.AddInt(kPxSuccess);
    body.AddList(answer);
    Post(server, kPxModuleMessage, body);
  }
  return true;
}

// The state stays as it was when the log-in starts; MarkJoined raises it later.
void PxGroupClient::ServerJoined(std::uint16_t server) {
  Server* s = Find(server);
  if (!s) return;
  if (!s->proxy->Login(user_, gameKey_)) FailServer(server, kPxProxyLoginFailed);
}

// Works from the name and keys alone, so it needs no entry and changes no state.
void PxGroupClient::FailModule(const std::string& name, int key1, int key2, std::int32_t code) {
  Module module;
  module.name = name.substr(0, kPxModuleNameLength);
  module.key1 = key1;
  module.key2 = key2;
  PostJoinFailed(module, code);
}

void PxGroupClient::FailServer(std::uint16_t server, std::int32_t code) {
  Server* s = Find(server);
  if (!s) return;
  // Back to not joined, so the next JoinModule asks the router again. The modules' joined flags
  // are left set.
  s->state = kNotJoined;
  for (const auto& [number, module] : s->modules)
    if (module.joined) PostJoinFailed(module, code);
}

void PxGroupClient::Step(const std::string& name, int key1, int key2, int budgetMs) {
  const std::uint16_t server = FindActiveServer(name, key1, key2);
  if (server == 0) return;
  Server& s = *Find(server);
  // Before the join completes, pumping carries the log-in forward. Once joined, a link no longer
  // logged in means all joined modules on that server are posted as left, not just the named one.
  if (s.state != kJoined || s.proxy->State() == PxProxyLogin::kLoggedIn) {
    s.proxy->Pump(budgetMs);
    return;
  }
  for (const auto& [number, module] : s.modules)
    if (module.joined) PostLeft(module);
}

void PxGroupClient::LeaveModule(const std::string& name, int key1, int key2, bool notify) {
  const std::uint16_t server = FindActiveServer(name, key1, key2);
  if (server == 0) return;
  Server& s = *Find(server);
  const std::uint16_t entry = EntryNumber(server, name, key1, key2);
  Module& module = s.modules[entry];
  // The entry survives a notified leave, so a later call without notify is what removes it. A
  // module that never joined is removed at once, even with notify.
  if (notify && module.joined) {
    PostLeft(module);
    return;
  }
  s.modules.erase(entry);
  // Must stay the last step, since dropping the server invalidates s.
  if (s.modules.empty()) DropServer(server);
}

// Posts the leaves only; entries, server states and proxy links are untouched.
void PxGroupClient::RouterLost() {
  for (const auto& [id, server] : servers_)
    for (const auto& [number, module] : server.modules)
      if (module.joined) PostLeft(module);
}

}  // namespace qv
