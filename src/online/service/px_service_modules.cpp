#include "online/service/px_service_modules.h"

#include "online/service/px_account_module.h"
#include "online/service/px_frame.h"

namespace qv {

bool PxReadModuleAnswer(const PxMessage& message, PxModuleAnswer& answer) {
  if (message.id != kPxModuleMessage) return false;
  std::int32_t status = 0;
  if (!message.body.GetInt(0, status) || (status != kPxSuccess && status != kPxFail)) return false;
  answer.inner = message.body.GetList(1);
  if (!answer.inner || !answer.inner->GetInt(0, answer.code)) return false;
  answer.status = status == kPxSuccess ? kPxAnswerOk : kPxAnswerFailed;
  answer.error = 0;
  if (status == kPxFail) {
    const PxList* errors = answer.inner->GetList(1);
    if (!errors || (!errors->GetInt(0, answer.error) && !PxGetRawInt(*errors, 0, answer.error)))
      return false;
  }
  return true;
}

bool PxReadDataAnswer(const PxMessage& message, PxDataReadResult& result) {
  PxModuleAnswer answer;
  if (!PxReadModuleAnswer(message, answer) || answer.code != kPxDataRead) return false;
  result.status = answer.status;
  result.error = answer.error;
  if (!answer.inner->GetInt(2, result.tag)) return false;
  result.length = 0;
  result.data.clear();
  if (answer.status != kPxAnswerOk) return true;
  const PxList* values = answer.inner->GetList(1);
  if (!values) return false;
  if (!values->GetInt(1, result.length)) result.length = 0;
  if (result.length < 0 || result.length > kPxMaxDataItem) return false;
  if (result.length == 0) return true;
  const PxBinary* data = values->GetBinaryValue(0);
  // The length the answer states must be the data's own.
  if (!data || data->Length() != result.length) return false;
  result.data.assign(data->Bytes().begin(), data->Bytes().end());
  result.data.push_back(0);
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
  if (!held_ || !PxReadModuleAnswer(*held_, answer) || answer.code != kPxDataWrite ||
      !answer.inner->GetInt(2, tag))
    return false;
  if (sink_.writeDone) sink_.writeDone(answer.status, answer.error, tag);
  return true;
}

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
  const PendingCall call = it->second;
  pending_.erase(it);
  if (!call.callback) return true;
  if (answer.status != kPxAnswerOk) {
    call.callback(call.user, call.request,
                  kPxRemoteFailed + static_cast<std::uint32_t>(answer.error), nullptr, 0);
    return true;
  }
  const PxList* result = answer.inner->GetList(1);
  std::int16_t format = 0;
  const PxList* outer = result ? result->GetList(1) : nullptr;
  const PxList* values = outer ? outer->GetList(0) : nullptr;
  std::vector<PxRemoteItem> items;
  bool readable = result && result->GetShort(0, format) && format == 1 && values;
  for (int i = 0; readable && i < values->Count(); ++i) {
    PxRemoteItem item;
    readable = values->GetInt(i, item.value);
    items.push_back(item);
  }
  if (!readable) {
    call.callback(call.user, call.request, kPxRemoteUnreadable, nullptr, 0);
    return true;
  }
  call.callback(call.user, call.request, kPxRemoteOk, items.data(), static_cast<int>(items.size()));
  return true;
}

void PxServiceModules::RemoteJoinAnswer(int status) {
  if (status == kPxAnswerOk || status == kPxSuccess)
    remoteState_ = 3;
  else
    RemoteGone();
}

void PxServiceModules::RemoteGone() {
  remoteState_ = 1;
  auto calls = std::move(pending_);
  pending_.clear();
  for (const auto& [tag, call] : calls)
    if (call.callback) call.callback(call.user, call.request, kPxRemoteGone, nullptr, 0);
}

}  // namespace qv
