// The router account requests (log-in, wait-module log-in, player details,
// new account, account change, text request 222) and their answers. Each
// answer is a success (38) or failure (39) message whose element 0 is the
// one-byte id of the request answered; a failure carries [error code] as
// element 1, a success its payload list. The handlers take their answer by
// key from the module's queue and fire one slot of the account sink.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "online/service/px_message.h"

namespace qv {

inline constexpr int kPxAnswerOk = '&';
inline constexpr int kPxAnswerFailed = '\'';
inline constexpr std::uint8_t kPxPlayerInfo = 19;
inline constexpr std::uint8_t kPxSystemPage = 181;
inline constexpr std::size_t kPxQueryTextLength = 512;

// The player-details texts of the answer to 19, in element order, at most
// these lengths each; an answer with a longer one is refused.
inline constexpr std::size_t kPxPlayerInfoLengths[7] = {11, 15, 35, 35, 67, 131, 131};

using PxPlayerInfoFn = void (*)(int status, const char* text1, const char* text2, const char* text3,
                                const char* text4, const char* text5, const char* text0,
                                const char* text6, int error);
using PxWaitModuleFn = void (*)(int status, const char* address, int port, int error);
using PxAnswerFn = void (*)(int status, int error);
using PxSystemPageFn = void (*)(int number, const char* text);
using PxLinkLostFn = void (*)();
using PxTextQueryFn = void (*)(int status, const char* first, const char* second, int error);

// The nine slots of the account sink; an empty slot drops its event.
struct PxAccountSink {
  PxPlayerInfoFn playerInfo = nullptr;      // 0
  PxWaitModuleFn joinWaitModule = nullptr;  // 1
  PxAnswerFn login = nullptr;               // 2
  PxAnswerFn loginWaitModule = nullptr;     // 3
  PxSystemPageFn systemPage = nullptr;      // 4
  PxLinkLostFn linkLost = nullptr;          // 5
  PxAnswerFn newAccount = nullptr;          // 6
  PxAnswerFn modifyAccount = nullptr;       // 7
  PxTextQueryFn passwordQuery = nullptr;    // 8
};

class PxAccountModule {
 public:
  // A module that already has a link keeps it.
  void Attach(PxModuleClient* link, PxKeyedQueue* queue);
  void Reset() { link_ = nullptr; }
  PxModuleClient* Link() const { return link_; }
  PxAccountSink& Sink() { return sink_; }

  bool Login(const char* name, const char* password, const char* gameKey, std::uint8_t flag);
  bool JoinWaitModule();
  bool LoginWaitModule(const char* name);
  bool RequestPlayerInfo(const char* name);
  bool NewUser(const char* const texts[7]);
  bool ModifyUser(const char* const texts[5]);
  bool PasswordQuery(const char* text);

  // The handler for a key of the account pump; false when nothing was taken
  // or the message could not be read. Keys without a handler drop the
  // oldest message with that key.
  bool Handle(std::uint16_t key);
  // The link went: the held answer and any 0xFFFF-keyed message go, slot 5 fires.
  void LinkLost();

 private:
  bool Take(std::uint16_t key);
  bool ReadAnswer(std::uint8_t request, int& status, int& error, const PxList*& payload) const;
  bool HandlePlayerInfo();
  bool HandleJoinWaitModule();
  bool HandleStatusOnly(std::uint8_t request, PxAnswerFn slot);
  bool HandleSystemPage();
  bool HandlePasswordQuery();

  PxModuleClient* link_ = nullptr;
  PxKeyedQueue* queue_ = nullptr;
  std::unique_ptr<PxMessage> held_;
  PxAccountSink sink_;
};

// A four-byte binary element in the service's raw order (least significant
// byte first).
void PxAddRawInt(PxList& list, std::int32_t value);
bool PxGetRawInt(const PxList& list, int index, std::int32_t& value);

}  // namespace qv
