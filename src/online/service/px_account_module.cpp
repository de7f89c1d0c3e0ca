/*
 * Packs account requests into list bodies for the attached link and turns the queued answers into
 * calls on the sink's slots. Without a link a request returns false and sends nothing. Handle
 * picks a handler by key, Take moves the queued message into held_, ReadAnswer matches it to the
 * request, and the handler copies out the payload before firing its slot. The payload pointer aims
 * into held_, so it is valid only until the next Take or LinkLost.
 */
#include "online/service/px_account_module.h"

#include <cstring>

#include "online/service/px_frame.h"
#include "online/service/px_proxy_login.h"

namespace qv {

// The least significant byte goes first, the reverse of PxLong's order: 258 is stored as 02 01 00
// 00.
void PxAddRawInt(PxList& list, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24)};
  list.AddBinary(bytes, sizeof bytes);
}

bool PxGetRawInt(const PxList& list, int index, std::int32_t& value) {
  std::uint8_t bytes[4] = {};
  if (!list.GetBinaryExact(index, bytes, sizeof bytes)) return false;
  // The top byte is widened to unsigned before its shift, since 0x80 or more would run into the
  // sign bit of int. FF FF FF FF gives -1.
  value = static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                    static_cast<std::uint32_t>(bytes[3]) << 24);
  return true;
}

void PxAccountModule::Attach(PxModuleClient* link, PxKeyedQueue* queue) {
  if (!link_) link_ = link;
  queue_ = queue;
}

bool PxAccountModule::Login(const char* name, const char* password, const char* gameKey,
                            std::uint8_t flag) {
  if (!link_) return false;
  PxList body;
  body.AddString(name);
  body.AddString(password);
  body.AddString(gameKey);
  // Any non-zero flag is sent as 1, so element 3 is either 0 or 1.
  const std::uint8_t normalised = flag ? 1 : 0;
  body.AddBinary(&normalised, 1);
  return link_->SendSecure(kPxLogin, 0, body);
}

bool PxAccountModule::JoinWaitModule() {
  return link_ && link_->SendRequest(kPxJoinWaitModule, 0, PxList());
}

bool PxAccountModule::LoginWaitModule(const char* name) {
  if (!link_) return false;
  PxList body;
  body.AddString(name);
  return link_->SendRequest(kPxLoginWaitModule, 0, body);
}

bool PxAccountModule::RequestPlayerInfo(const char* name) {
  if (!link_) return false;
  PxList body;
  body.AddString(name);
  return link_->SendRequest(kPxPlayerInfo, 0, body);
}

bool PxAccountModule::NewUser(const char* const texts[7]) {
  if (!link_) return false;
  PxList body;
  // A null entry goes out as an empty text so that the later ones keep their positions.
  for (int i = 0; i < 7; ++i)
    body.AddString(texts[i] ? texts[i] : "");
  return link_->SendSecure(kPxNewUserRequest, 0, body);
}

bool PxAccountModule::ModifyUser(const char* const texts[5]) {
  if (!link_) return false;
  PxList body;
  // Element 0 is a fixed empty text, which puts texts[0] at element 1 and texts[4] at element 5.
  body.AddString("");
  for (int i = 0; i < 5; ++i)
    body.AddString(texts[i] ? texts[i] : "");
  return link_->SendSecure(kPxModifyUser, 0, body);
}

bool PxAccountModule::PasswordQuery(const char* text) {
  if (!link_) return false;
  PxList body;
  body.AddString(text ? text : "");
  return link_->SendRequest(kPxPasswordQuery, 0, body);
}

bool PxAccountModule::Take(std::uint16_t key) {
  // The old message goes first, so held_ is null when no queue is attached, and earlier payload
  // pointers are dead from here.
  held_.reset();
  if (queue_) held_ = queue_->Take(key);
  return held_ != nullptr;
}

// A failure without a four-byte error code in its list is refused. A success may come with a null
// payload, so handlers that need data check for it themselves. The outputs count only when this
// returns true.
bool PxAccountModule::ReadAnswer(std::uint8_t request, int& status, int& error,
                                 const PxList*& payload) const {
  if (!held_ || (held_->id != kPxSuccess && held_->id != kPxFail)) return false;
  std::uint8_t answered = 0;
  if (!held_->body.GetBinaryExact(0, &answered, 1) || answered != request) return false;
  payload = held_->body.GetList(1);
  if (held_->id == kPxFail) {
    status = kPxAnswerFailed;
    return payload && PxGetRawInt(*payload, 0, error);
  }
  status = kPxAnswerOk;
  error = 0;
  return true;
}

bool PxAccountModule::HandlePlayerInfo() {
  if (!Take(kPxPlayerInfo)) return false;
  int status = 0, error = 0;
  const PxList* payload = nullptr;
  if (!ReadAnswer(kPxPlayerInfo, status, error, payload)) return false;
  std::string texts[7];
  if (status == kPxAnswerOk) {
    if (!payload) return false;
    for (int i = 0; i < 7; ++i) {
      // The limits are in bytes: for element 0, 11 pass, while 12 refuse the whole answer and no
      // slot fires.
      if (!payload->GetStdString(i, texts[i]) || texts[i].size() > kPxPlayerInfoLengths[i])
        return false;
    }
  }
  // Element 0 is passed after element 5, not first. After a failed answer the texts are empty and
  // only status and error tell anything.
  if (sink_.playerInfo)
    sink_.playerInfo(status, texts[1].c_str(), texts[2].c_str(), texts[3].c_str(), texts[4].c_str(),
                     texts[5].c_str(), texts[0].c_str(), texts[6].c_str(), error);
  return true;
}

bool PxAccountModule::HandleJoinWaitModule() {
  if (!Take(kPxJoinWaitModule)) return false;
  int status = 0, error = 0;
  const PxList* payload = nullptr;
  if (!ReadAnswer(kPxJoinWaitModule, status, error, payload)) return false;
  std::string address;
  std::int32_t port = 0;
  if (status == kPxAnswerOk) {
    if (!payload || !payload->GetStdString(0, address) || address.size() > kPxWaitHostLength ||
        !PxGetRawInt(*payload, 1, port))
      return false;
  }
  if (sink_.joinWaitModule) sink_.joinWaitModule(status, address.c_str(), port, error);
  return true;
}

// A success payload is ignored. An empty slot still gives true, because the message was taken and
// understood.
bool PxAccountModule::HandleStatusOnly(std::uint8_t request, PxAnswerFn slot) {
  if (!Take(request)) return false;
  int status = 0, error = 0;
  const PxList* payload = nullptr;
  if (!ReadAnswer(request, status, error, payload)) return false;
  if (slot) slot(status, error);
  return true;
}

bool PxAccountModule::HandleSystemPage() {
  // This message carries its own id and holds its data directly in the body, so ReadAnswer does
  // not apply. Take must be tested first, as held_ may be null otherwise.
  if (!Take(kPxSystemPage) || held_->id != kPxSystemPage) return false;
  std::int32_t number = 0;
  std::string text;
  if (!held_->body.GetInt(0, number) || !held_->body.GetStdString(1, text)) return false;
  if (sink_.systemPage) sink_.systemPage(number, text.c_str());
  return true;
}

bool PxAccountModule::HandlePasswordQuery() {
  if (!Take(kPxPasswordQuery)) return false;
  int status = 0, error = 0;
  const PxList* payload = nullptr;
  if (!ReadAnswer(kPxPasswordQuery, status, error, payload)) return false;
  std::string first, second;
  if (status == kPxAnswerOk) {
    if (!payload || !payload->GetStdString(0, first) || !payload->GetStdString(1, second) ||
        first.size() > kPxQueryTextLength || second.size() > kPxQueryTextLength)
      return false;
  }
  if (sink_.passwordQuery) sink_.passwordQuery(status, first.c_str(), second.c_str(), error);
  return true;
}

bool PxAccountModule::Handle(std::uint16_t key) {
  switch (key) {
    case kPxNewUserRequest:
      return HandleStatusOnly(kPxNewUserRequest, sink_.newAccount);
    case kPxPlayerInfo:
      return HandlePlayerInfo();
    case kPxLoginWaitModule:
      return HandleStatusOnly(kPxLoginWaitModule, sink_.loginWaitModule);
    case kPxJoinWaitModule:
      return HandleJoinWaitModule();
    case kPxModifyUser:
      return HandleStatusOnly(kPxModifyUser, sink_.modifyAccount);
    case kPxLogin:
      return HandleStatusOnly(kPxLogin, sink_.login);
    case kPxSystemPage:
      return HandleSystemPage();
    case kPxPasswordQuery:
      return HandlePasswordQuery();
    default:
      if (queue_) queue_->Take(key);
      return false;
  }
}

// link_ is not cleared here, so Reset must run before Attach accepts another link.
void PxAccountModule::LinkLost() {
  held_.reset();
  if (queue_) queue_->Take(kPxKeyNone);
  if (sink_.linkLost) sink_.linkLost();
}

}  // namespace qv
