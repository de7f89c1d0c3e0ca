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
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_clan_service.h"
#include "online/service/px_group_client.h"
#include "online/service/px_ladder_query.h"
#include "online/service/px_message.h"

namespace qv {

inline constexpr int kPxDataRead = 1025;
inline constexpr int kPxDataWrite = 1026;
inline constexpr int kPxRemoteCall = 1537;
inline constexpr std::int32_t kPxMaxDataItem = 60 * 1024;
// The error of a read whose item was never written (a player new to the
// service has no stored data yet).
inline constexpr std::int32_t kPxNoSuchData = 20;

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

inline constexpr char kPxDataModule[] = "persistantdata";
inline constexpr char kPxLadderModule[] = "ladderquery";
inline constexpr char kPxRemoteModule[] = "remotealgorithm";
inline constexpr char kPxClanModule[] = "clanservice";
inline constexpr std::size_t kPxClanLoginText = 32;

// The control keys of the module protocol, besides the answer codes.
enum PxModuleKey : std::uint16_t {
  kPxModuleLocated = 1,
  kPxModuleGroupJoined = 2,
  kPxModuleLoggedIn = 77,
  kPxModuleWaitAddress = 93,
  kPxModuleProxyLogin = 102,
  kPxModuleClanNotice = 103,
  kPxModuleFailed = 200,
  kPxModuleGone = 201,
};

class PxServiceModules {
 public:
  PxServiceModules();
  ~PxServiceModules();
  PxServiceModules(const PxServiceModules&) = delete;
  PxServiceModules& operator=(const PxServiceModules&) = delete;

  PxDataSink& Sink() { return sink_; }
  void SetQueue(PxKeyedQueue* queue) { queue_ = queue; }

  // Links the module client to the router: false without a router link;
  // true at once when it is already started. The name is cut to 15
  // characters.
  bool Start(PxModuleClient* router, PxKeyedQueue* queue, PxProxyListener* hooks,
             const std::string& user, const std::string& gameKey);
  void Stop();
  bool Started() const { return group_ != nullptr; }
  PxGroupClient* Group() { return group_.get(); }
  const std::string& UserName() const { return user_; }
  // Asks the router where a module runs (its answer is key 1).
  bool Locate(const std::string& name, int key1 = 0, int key2 = 0);
  void RouterLost();

  // Handles the oldest queued message with the key: a control key, or an
  // answer code handed to its module. False when nothing was delivered.
  bool HandleKey(std::uint16_t key);
  // The held message is a 204 answer to the key: its status (38/39) and, on
  // failure, its error.
  bool CheckAnswer(std::uint16_t key, int& code, std::int32_t& error) const;

  // The ladder query made by the last open, or none.
  PxLadderQuery* Ladder() { return ladder_.get(); }
  void CreateLadder(const std::string& name, std::int32_t word1, std::int32_t word2);
  void SetLadderCallback(PxLadderDoneFn done);
  // The clan service answering through this client, or none.
  void SetClan(PxClanService* clan) { clan_ = clan; }
  void SetClanLoginTexts(const std::string& text1, const std::string& text2);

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
  const PxList* Fields(std::uint16_t key, int& code, std::int32_t& error) const;
  // The fields of a held unsolicited message [key, fields].
  const PxList* Notice() const;
  bool Take(std::uint16_t key);
  bool HandleLocated();
  bool HandleGroupJoined();
  bool HandleLoggedIn();
  bool TellLoggedIn(const std::string& name, int code, std::int32_t error);
  bool HandleClanNotice();
  bool HandleFailed();
  bool HandleGone();

  PxModuleClient* router_ = nullptr;
  std::unique_ptr<PxGroupClient> group_;
  std::unique_ptr<PxLadderQuery> ladder_;
  PxLadderDoneFn ladderDone_ = nullptr;
  PxClanService* clan_ = nullptr;
  std::string user_;
  std::string clanText1_;
  std::string clanText2_;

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
