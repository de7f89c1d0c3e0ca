// Answers of the service modules that keep data for the player, as they
// arrive in the persistent-data queue: module envelopes (id 204)
//   [N status, [N code, inner 1, inner 2...]]
// with status 38 (success) or 39 (failure, inner 1 = [error code]). The
// code's high byte names the module: 0x04 stored data (1025 read, 1026
// write), 0x06 remote algorithm (1537). A read answer's data must be as long
// as the length it states and at most kPxMaxDataItem bytes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "online/service/px_message.h"

namespace qv {

inline constexpr int kPxDataRead = 1025;
inline constexpr int kPxDataWrite = 1026;
inline constexpr int kPxRemoteCall = 1537;
inline constexpr std::int32_t kPxMaxDataItem = 60 * 1024;

inline constexpr std::uint32_t kPxRemoteOk = 0x02230000;
inline constexpr std::uint32_t kPxRemoteFailed = 0x82230000;
inline constexpr std::uint32_t kPxRemoteUnreadable = 0x8223FFFF;
inline constexpr std::uint32_t kPxRemoteGone = 0x82236214;

struct PxDataSink {
  void (*connectResult)(int status, int error) = nullptr;
  void (*disconnected)() = nullptr;
  void (*writeDone)(int status, int error, int tag) = nullptr;
  // The data is the library's, zero-terminated, valid during the call.
  void (*readDone)(int status, int error, int tag, const std::uint8_t* data, int length) = nullptr;
};

struct PxRemoteItem {
  std::int32_t reserved = 0;
  std::int32_t value = 0;
};
using PxRemoteCallback = void (*)(std::uint32_t user, std::int32_t request, std::uint32_t result,
                                  const PxRemoteItem* items, int count);

// The parts of a module envelope; false when it is not one.
struct PxModuleAnswer {
  int status = 0;
  std::int32_t code = 0;
  std::int32_t error = 0;
  const PxList* inner = nullptr;
};
bool PxReadModuleAnswer(const PxMessage& message, PxModuleAnswer& answer);

struct PxDataReadResult {
  int status = 0;
  std::int32_t error = 0;
  std::int32_t tag = 0;
  std::vector<std::uint8_t> data;  // with one zero byte past the length
  std::int32_t length = 0;
};
// A read answer (1025); false when it is malformed or its data's length is
// not the one it states or over the cap.
bool PxReadDataAnswer(const PxMessage& message, PxDataReadResult& result);

class PxServiceModules {
 public:
  PxDataSink& Sink() { return sink_; }
  void SetQueue(PxKeyedQueue* queue) { queue_ = queue; }

  // Takes the answer with the code from the queue and reports it; false when
  // nothing was delivered (codes of other modules or unknown codes are taken
  // and dropped).
  bool HandleAnswer(std::uint16_t code);

  void AddRemoteCall(std::int32_t tag, PxRemoteCallback callback, std::uint32_t user,
                     std::int32_t request);
  void RemoteJoinAnswer(int status);
  // The remote module went away: every pending call hears so.
  void RemoteGone();
  int RemoteState() const { return remoteState_; }
  int PendingRemoteCalls() const { return static_cast<int>(pending_.size()); }

 private:
  bool HandleRead();
  bool HandleWrite();
  bool HandleRemote();

  struct PendingCall {
    PxRemoteCallback callback;
    std::uint32_t user;
    std::int32_t request;
  };
  PxKeyedQueue* queue_ = nullptr;
  std::unique_ptr<PxMessage> held_;
  PxDataSink sink_;
  int remoteState_ = 1;
  std::map<std::int32_t, PendingCall> pending_;
};

}  // namespace qv
