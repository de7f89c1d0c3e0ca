/*
 * Turns queued module messages into calls on the group client, the ladder query, the clan object,
 * the data sink and the remote-call callbacks. Start must supply a router and queue first. Locate
 * then asks the router where a module lives, and the answers lead through adding servers and
 * joining the group to the log-in, after which the module's owner is told. HandleKey picks a
 * handler by message key; the handler moves the message into held_, checks its nested lists and
 * passes the result on. Lists read from held_ are good only until the next message is taken.
 */
#include "online/service/px_service_modules.h"

#include "online/service/px_account_module.h"
#include "online/service/px_frame.h"
#include "online/service/px_socket.h"

namespace qv {
namespace {

constexpr std::size_t kOwnNameLength = 15;

// Same order as ReadTriple expects: name, then the two keys.
PxList ModuleTriple(const std::string& name, int key1, int key2) {
  PxList values;
  values.AddStdString(name);
  values.AddInt(key1);
  values.AddInt(key2);
  return values;
}

// Name and keys at the given places of a control message's fields.
bool ReadTriple(const PxList& fields, int from, std::string& name, std::int32_t& key1,
                std::int32_t& key2) {
  // One byte more than the longest name, for the terminator.
  char text[kPxModuleNameLength + 1] = {};
  if (!fields.GetTextN(from, text, sizeof text) || !fields.GetInt(from + 1, key1) ||
      !fields.GetInt(from + 2, key2))
    return false;
  // Set last, so a failed read leaves the caller's name as it was.
  name = text;
  return true;
}

}  // namespace

// Expects the body [status, [code, ...]]; on failure the inner list's second item is a list that
// starts with the error. answer.inner comes from the message's body, so the message must be kept
// while it is used.
bool PxReadModuleAnswer(const PxMessage& message, PxModuleAnswer& answer) {
  if (message.id != kPxModuleMessage) return false;
  std::int32_t status = 0;
  if (!message.body.GetInt(0, status) || (status != kPxSuccess && status != kPxFail)) return false;
  answer.inner = message.body.GetList(1);
  if (!answer.inner || !answer.inner->GetInt(0, answer.code)) return false;
  answer.status = status == kPxSuccess ? kPxAnswerOk : kPxAnswerFailed;
  answer.error = 0;
  if (status == kPxFail) {
    // The error is accepted in either of two encodings, the plain integer first and then the raw
    // one; a failure without a readable error is rejected.
    const PxList* errors = answer.inner->GetList(1);
    if (!errors || (!errors->GetInt(0, answer.error) && !PxGetRawInt(*errors, 0, answer.error)))
      return false;
  }
  return true;
}

// Reads [code, [data, length], tag] from the inner list. A failed read also returns true, with the
// error and tag filled in and no data, so the caller must look at result.status.
bool PxReadDataAnswer(const PxMessage& message, PxDataReadResult& result) {
  PxModuleAnswer answer;
  if (!PxReadModuleAnswer(message, answer) || answer.code != kPxDataRead) return false;
  result.status = answer.status;
  result.error = answer.error;
  // Read before the status is looked at, because a failed read must be matched to its request too.
  if (!answer.inner->GetInt(2, result.tag)) return false;
  result.length = 0;
  result.data.clear();
  if (answer.status != kPxAnswerOk) return true;
  const PxList* values = answer.inner->GetList(1);
  if (!values) return false;
  // A missing length counts as zero, which makes a successful read of an empty item.
  if (!values->GetInt(1, result.length)) result.length = 0;
  if (result.length < 0 || result.length > kPxMaxDataItem) return false;
  if (result.length == 0) return true;
  const PxBinary* data = values->GetBinaryValue(0);
  // The length the answer states must be the data's own.
  if (!data || data->Length() != result.length) return false;
  result.data.assign(data->Bytes().begin(), data->Bytes().end());
  // A zero byte past the end lets the data be used as text; length does not count it, so a 5-byte
  // item has length 5 and a 6-byte buffer.
  result.data.push_back(0);
  return true;
}

PxServiceModules::PxServiceModules() = default;

// The ladder's port functions reach into group_, so the ladder goes while the group still exists.
PxServiceModules::~PxServiceModules() {
  ladder_.reset();
  group_.reset();
}

// With a group already in place this changes nothing and still returns true. RouterLost keeps the
// group, so Stop must come before a Start that is to take a new router.
bool PxServiceModules::Start(PxModuleClient* router, PxKeyedQueue* queue, PxProxyListener* hooks,
                             const std::string& user, const std::string& gameKey) {
  if (!router) return false;
  if (group_) return true;
  router_ = router;
  queue_ = queue;
  user_ = user.substr(0, kOwnNameLength);
  group_ = std::make_unique<PxGroupClient>(router, hooks, user_, gameKey);
  return true;
}

// Servers are dropped while the group still exists; the queue is then emptied so that old answers
// do not reach a later session.
void PxServiceModules::Stop() {
  if (group_) group_->DropAllServers();
  group_.reset();
  if (queue_) queue_->Clear();
  held_.reset();
  router_ = nullptr;
}

// Keeps the group and forgets the router: Locate fails from here on, and HandleLoggedIn no longer
// reports to the router.
void PxServiceModules::RouterLost() {
  if (group_) group_->RouterLost();
  router_ = nullptr;
}

// The answer comes back under the same key, kPxModuleLocated, and HandleLocated goes on from there
// to join the module.
bool PxServiceModules::Locate(const std::string& name, int key1, int key2) {
  if (!router_ || !group_) return false;
  PxList body;
  body.AddInt(kPxModuleLocated);
  body.AddList(ModuleTriple(name, key1, key2));
  return router_->SendRequest(kPxModuleMessage, 0, body);
}

void PxServiceModules::CreateLadder(const std::string& name, std::int32_t word1,
                                    std::int32_t word2) {
  PxLadderPort port;
  // The port functions capture this object and look up group_ and router_ at each call, since Stop
  // can clear both while the ladder lives on. Without a group, send returns 0.
  port.send = [this](const PxList& body) {
    return group_ ? group_->SendModuleRequest(kPxLadderModule, 0, 0, kPxLadderRequest, body) : 0;
  };
  port.join = [this]() { Locate(kPxLadderModule); };
  port.leave = [this]() {
    if (group_) group_->LeaveModule(kPxLadderModule, 0, 0, true);
  };
  port.connected = [this]() { return router_ && router_->IsConnected(); };
  port.seconds = PxNowSeconds;
  ladder_ = std::make_unique<PxLadderQuery>(std::move(port));
  // Set before the query is created, so that a result reported during creation is not missed.
  ladder_->SetCallback(ladderDone_);
  ladder_->CreateQuery(name, word1, word2);
}

// Kept as well as passed on, so it may be set before or after CreateLadder and carries over to a
// new ladder.
void PxServiceModules::SetLadderCallback(PxLadderDoneFn done) {
  ladderDone_ = done;
  if (ladder_) ladder_->SetCallback(done);
}

// The texts are sent when the clan module's log-in is answered, so they must be set before then.
void PxServiceModules::SetClanLoginTexts(const std::string& text1, const std::string& text2) {
  clanText1_ = text1.substr(0, kPxClanLoginText);
  clanText2_ = text2.substr(0, kPxClanLoginText);
}

// Lets go of the previous message first, which ends the use of any list that Fields or Notice
// returned from it.
bool PxServiceModules::Take(std::uint16_t key) {
  held_.reset();
  if (queue_) held_ = queue_->Take(key);
  return held_ != nullptr;
}

// Reads the held message as an answer, [status, [key, fields]], and returns the fields, or null if
// the shape or key is wrong. On failure the error takes field 0, so callers find the other fields
// one place later than on success.
const PxList* PxServiceModules::Fields(std::uint16_t key, int& code, std::int32_t& error) const {
  if (!held_ || held_->id != kPxModuleMessage) return nullptr;
  std::int32_t status = 0;
  if (!held_->body.GetInt(0, status) || (status != kPxSuccess && status != kPxFail)) return nullptr;
  const PxList* inner = held_->body.GetList(1);
  std::int32_t answered = 0;
  if (!inner || !inner->GetInt(0, answered) || answered != key) return nullptr;
  const PxList* fields = inner->GetList(1);
  if (!fields) return nullptr;
  code = status;
  error = 0;
  if (status == kPxFail && !fields->GetInt(0, error)) return nullptr;
  return fields;
}

// A notice has its key where an answer has its status, as [key, fields], so a message that starts
// with a success or failure status is refused here.
const PxList* PxServiceModules::Notice() const {
  std::int32_t key = 0;
  if (!held_ || held_->id != kPxModuleMessage || !held_->body.GetInt(0, key) || key == kPxSuccess ||
      key == kPxFail)
    return nullptr;
  return held_->body.GetList(1);
}

bool PxServiceModules::CheckAnswer(std::uint16_t key, int& code, std::int32_t& error) const {
  return Fields(key, code, error) != nullptr;
}

// Exact keys are tried first, then the high byte picks the module family: 0x0712 >> 8 is 0x07, the
// clan. Messages nobody handles are still taken from the queue, and false reports that nothing was
// done with them.
bool PxServiceModules::HandleKey(std::uint16_t key) {
  switch (key) {
    case kPxModuleLocated:
      return HandleLocated();
    case kPxModuleGroupJoined:
      return HandleGroupJoined();
    case kPxModuleLoggedIn:
      return HandleLoggedIn();
    case kPxModuleWaitAddress:
    case kPxModuleProxyLogin:
      Take(key);
      return false;
    case kPxModuleClanNotice:
      return HandleClanNotice();
    case kPxModuleFailed:
      return HandleFailed();
    case kPxModuleGone:
      return HandleGone();
    default:
      break;
  }
  switch (key >> 8) {
    case 0x04:
    case 0x06:
      return HandleAnswer(key);
    case 0x05:
      // Take comes first in the condition, so the message leaves the queue even when the key is
      // another one or no ladder exists.
      if (!Take(key) || key != kPxLadderRequest || !ladder_) return false;
      return ladder_->HandleAnswer(*held_);
    case 0x07:
      if (!Take(key) || !clan_) return false;
      return clan_->Handle(*held_);
    default:
      Take(key);
      return false;
  }
}

bool PxServiceModules::HandleLocated() {
  if (!Take(kPxModuleLocated) || !group_) return false;
  int code = 0;
  std::int32_t error = 0;
  const PxList* fields = Fields(kPxModuleLocated, code, error);
  if (!fields) return false;
  std::string name;
  std::int32_t key1 = 0;
  std::int32_t key2 = 0;
  if (code == kPxFail) {
    // Field 0 holds the error, so the name and keys start at 1.
    if (!ReadTriple(*fields, 1, name, key1, key2)) return false;
    group_->FailModule(name, key1, key2, kPxNoSuchModule);
    return true;
  }
  const PxList* servers = fields->GetList(3);
  if (!ReadTriple(*fields, 0, name, key1, key2) || !servers) return false;
  // Servers are added as they are read: a bad entry, or one with group 0, ends the work without a
  // join, but the servers before it stay added.
  for (int i = 0; i < servers->Count(); ++i) {
    const PxList* entry = servers->GetList(i);
    std::int16_t group = 0;
    std::int16_t port = 0;
    char host[kPxWaitHostLength + 1] = {};
    if (!entry || !entry->GetShort(0, group) || !entry->GetTextN(1, host, sizeof host) ||
        !entry->GetShort(2, port) || group == 0)
      return false;
    // Group and port travel as signed 16-bit values and are unsigned in use: port 40000 arrives as
    // -25536 and the cast restores it.
    const auto id = static_cast<std::uint16_t>(group);
    group_->AddServer(id, host, static_cast<std::uint16_t>(port));
    group_->AddModule(id, name, key1, key2);
  }
  return group_->JoinModule(name, key1, key2);
}

bool PxServiceModules::HandleGroupJoined() {
  if (!Take(kPxModuleGroupJoined) || !group_) return false;
  int code = 0;
  std::int32_t error = 0;
  const PxList* fields = Fields(kPxModuleGroupJoined, code, error);
  std::int16_t group = 0;
  // The group is field 0 on success and field 1 after an error.
  if (!fields || !fields->GetShort(code == kPxSuccess ? 0 : 1, group)) return false;
  const auto id = static_cast<std::uint16_t>(group);
  // A negative state refuses answers for a server the group client does not have in hand.
  if (group_->ServerState(id) < 0) return false;
  if (code == kPxSuccess)
    group_->ServerJoined(id);
  else
    group_->FailServer(id, error);
  return true;
}

bool PxServiceModules::HandleLoggedIn() {
  if (!Take(kPxModuleLoggedIn) || !group_) return false;
  int code = 0;
  std::int32_t error = 0;
  const PxList* fields = Fields(kPxModuleLoggedIn, code, error);
  std::int16_t group = 0;
  if (!fields || !fields->GetShort(code == kPxSuccess ? 0 : 1, group)) return false;
  const auto id = static_cast<std::uint16_t>(group);
  // One log-in answers every module that asked to join through this server
  // meanwhile, not only the last one to ask.
  std::vector<std::string> names = group_->TakeWaitingModules(id);
  // With no module waiting, the log-in is taken to be for the server's current module; if there is
  // none, the answer is not handled.
  if (names.empty()) {
    std::string name;
    if (!group_->CurrentModuleName(id, name)) return false;
    names.push_back(name);
  }
  // Marked before the modules are told, because TellLoggedIn may at once send a request through
  // the group.
  if (code == kPxSuccess) group_->MarkJoined(id);
  if (router_) {
    // The router is sent [[3, id]] for a success or [[4, id]] for a failure.
    PxList told;
    told.AddInt(code == kPxSuccess ? 3 : 4);
    told.AddInt(id);
    PxList body;
    body.AddList(told);
    router_->SendRequest(kPxModuleMessage, 1, body);
  }
  // The call stands before && in the loop, so the remaining modules are still told after one of
  // them returns false.
  bool handled = true;
  for (const std::string& name : names)
    handled = TellLoggedIn(name, code, error) && handled;
  return handled;
}

// Call it only with a group in place, which HandleLoggedIn tests on entry; the clan branch uses
// group_ directly.
bool PxServiceModules::TellLoggedIn(const std::string& name, int code, std::int32_t error) {
  if (name == kPxLadderModule) {
    if (ladder_) ladder_->JoinAnswer(code == kPxSuccess);
    return true;
  }
  if (name == kPxDataModule) {
    if (sink_.connectResult) sink_.connectResult(code, error);
    return true;
  }
  if (name == kPxRemoteModule) {
    RemoteJoinAnswer(code);
    return true;
  }
  if (name == kPxClanModule) {
    // The clan module wants a log-in of its own after the server's. A result of 0 from the send
    // counts as not handled.
    PxList login;
    login.AddStdString(clanText1_);
    login.AddStdString(clanText2_);
    login.AddStdString(user_);
    return group_->SendModuleRequest(kPxClanModule, 0, 0, kPxClanLogin, login) != 0;
  }
  return false;
}

bool PxServiceModules::HandleClanNotice() {
  if (!Take(kPxModuleClanNotice)) return false;
  const PxList* fields = Notice();
  std::string name;
  std::int32_t key1 = 0;
  std::int32_t key2 = 0;
  // The notice carries a whole clan answer as field 4, behind the module's name and keys at 1 to
  // 3.
  const PxList* answer = fields ? fields->GetList(4) : nullptr;
  std::int32_t clanCode = 0;
  if (!fields || !ReadTriple(*fields, 1, name, key1, key2) || name != kPxClanModule || !answer ||
      !answer->GetInt(0, clanCode) || (clanCode >> 8) != 0x07 || !clan_)
    return false;
  // Handed on as the success answer it announces.
  PxList body;
  body.AddInt(kPxSuccess);
  body.AddList(*answer);
  return clan_->Handle(PxMessage(kPxModuleMessage, body, held_->origin));
}

// The notice holds name, two keys and error in fields 0 to 3. The module's owner hears of it much
// as of a refused log-in, except that the clan object gets the error through JoinFailed.
bool PxServiceModules::HandleFailed() {
  if (!Take(kPxModuleFailed)) return false;
  const PxList* fields = Notice();
  std::string name;
  std::int32_t key1 = 0;
  std::int32_t key2 = 0;
  std::int32_t error = 0;
  if (!fields || !ReadTriple(*fields, 0, name, key1, key2) || !fields->GetInt(3, error))
    return false;
  if (name == kPxLadderModule) {
    if (ladder_) ladder_->JoinAnswer(false);
  } else if (name == kPxDataModule) {
    if (sink_.connectResult) sink_.connectResult(kPxFail, error);
  } else if (name == kPxRemoteModule) {
    RemoteJoinAnswer(kPxFail);
  } else if (name == kPxClanModule) {
    if (!clan_) return false;
    clan_->JoinFailed(error);
  } else {
    return false;
  }
  return true;
}

bool PxServiceModules::HandleGone() {
  if (!Take(kPxModuleGone)) return false;
  const PxList* fields = Notice();
  std::string name;
  std::int32_t key1 = 0;
  std::int32_t key2 = 0;
  if (!fields || !ReadTriple(*fields, 0, name, key1, key2)) return false;
  if (name == kPxLadderModule) {
    if (ladder_) ladder_->ModuleGone();
  } else if (name == kPxDataModule) {
    if (sink_.disconnected) sink_.disconnected();
  } else if (name == kPxRemoteModule) {
    RemoteGone();
  } else if (name == kPxClanModule) {
    if (clan_) clan_->Left();
  } else {
    return false;
  }
  // The owner is told first and the group's entry goes last; an unknown name has returned before
  // this point and leaves the group alone.
  if (group_) group_->LeaveModule(name, key1, key2, false);
  return true;
}

bool PxServiceModules::HandleAnswer(std::uint16_t code) {
  switch (code) {
    case kPxDataRead:
      return HandleRead();
    case kPxDataWrite:
      return HandleWrite();
    case kPxRemoteCall:
      return HandleRemote();
    default:
      held_.reset();
      if (queue_) held_ = queue_->Take(code);
      return false;
  }
}

bool PxServiceModules::HandleRead() {
  held_.reset();
  if (queue_) held_ = queue_->Take(kPxDataRead);
  PxDataReadResult result;
  if (!held_ || !PxReadDataAnswer(*held_, result)) return false;
  // An empty item or a failed read is passed as a null pointer with length 0. The buffer belongs
  // to the local result, so the sink must copy what it wants to keep.
  if (sink_.readDone)
    sink_.readDone(result.status, result.error, result.tag,
                   result.length > 0 ? result.data.data() : nullptr, result.length);
  return true;
}

bool PxServiceModules::HandleWrite() {
  held_.reset();
  if (queue_) held_ = queue_->Take(kPxDataWrite);
  PxModuleAnswer answer;
  std::int32_t tag = 0;
  // The tag is needed for failures as well as successes, as it tells the sink which write was
  // answered.
  if (!held_ || !PxReadModuleAnswer(*held_, answer) || answer.code != kPxDataWrite ||
      !answer.inner->GetInt(2, tag))
    return false;
  if (sink_.writeDone) sink_.writeDone(answer.status, answer.error, tag);
  return true;
}

// The tag is the only link between a call and its answer. Reusing one that is still pending
// replaces the earlier entry, whose callback then never runs.
void PxServiceModules::AddRemoteCall(std::int32_t tag, PxRemoteCallback callback,
                                     std::uint32_t user, std::int32_t request) {
  pending_[tag] = PendingCall{callback, user, request};
}

bool PxServiceModules::HandleRemote() {
  held_.reset();
  if (queue_) held_ = queue_->Take(kPxRemoteCall);
  PxModuleAnswer answer;
  std::int32_t tag = 0;
  if (!held_ || !PxReadModuleAnswer(*held_, answer) || answer.code != kPxRemoteCall ||
      !answer.inner->GetInt(2, tag))
    return false;
  auto it = pending_.find(tag);
  if (it == pending_.end()) return false;
  // Copied and erased before the callback runs, so the callback may add a new call, even under the
  // same tag.
  const PendingCall call = it->second;
  pending_.erase(it);
  if (!call.callback) return true;
  if (answer.status != kPxAnswerOk) {
    // The module's error is added to the base code: error 5 arrives as kPxRemoteFailed + 5.
    call.callback(call.user, call.request,
                  kPxRemoteFailed + static_cast<std::uint32_t>(answer.error), nullptr, 0);
    return true;
  }
  // The values lie two lists down, [format, [[v0, v1, ...]]], and only format 1 is read.
  const PxList* result = answer.inner->GetList(1);
  std::int16_t format = 0;
  const PxList* outer = result ? result->GetList(1) : nullptr;
  const PxList* values = outer ? outer->GetList(0) : nullptr;
  std::vector<PxRemoteItem> items;
  bool readable = result && result->GetShort(0, format) && format == 1 && values;
  // Stops at the first value that is not an integer; the items read so far are then discarded and
  // the caller gets kPxRemoteUnreadable.
  for (int i = 0; readable && i < values->Count(); ++i) {
    PxRemoteItem item;
    readable = values->GetInt(i, item.value);
    items.push_back(item);
  }
  if (!readable) {
    call.callback(call.user, call.request, kPxRemoteUnreadable, nullptr, 0);
    return true;
  }
  // An empty value list is still a success, with a count of 0. The items live only for the length
  // of the call.
  call.callback(call.user, call.request, kPxRemoteOk, items.data(), static_cast<int>(items.size()));
  return true;
}

// Callers may pass a status from either the message or the PxModuleAnswer scale. Any value but the
// two successes also ends the pending calls.
void PxServiceModules::RemoteJoinAnswer(int status) {
  if (status == kPxAnswerOk || status == kPxSuccess)
    remoteState_ = 3;
  else
    RemoteGone();
}

void PxServiceModules::RemoteGone() {
  remoteState_ = 1;
  // The calls are moved out first, so a callback that adds a new call neither disturbs this loop
  // nor has the new call ended by it.
  auto calls = std::move(pending_);
  // A moved-from map has no guaranteed content, so it is emptied explicitly.
  pending_.clear();
  for (const auto& [tag, call] : calls)
    if (call.callback) call.callback(call.user, call.request, kPxRemoteGone, nullptr, 0);
}

}  // namespace qv
