// The frames of the online service's wire and the message objects that
// write and read them.
//
//   offset 0  3 bytes  total length L, big-endian (header and body)
//   offset 3  1 byte   bits 7-6 kind (0, 1, 2), bit 5 datagram flag, 4-0 priority
//   kinds 0 and 2: offset 4 message id; offset 5 two endpoint codes (high and
//                  low nibble); body from offset 6: a typed body (px_body.h),
//                  kind 0 through the shared scrambler, kind 2 through the
//                  connection's session cipher (px_body_crypto.h)
//   kind 1:        offset 4 send target; offsets 5-6 player id, little-endian;
//                  raw payload from offset 7
//
// Frames are capped at kPxMaxFrameSize bytes: a header announcing more is
// refused, and a message whose frame would be longer does not serialize.
// Dumps never show the bodies of log-ins and account requests: they carry
// passwords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/service/px_body.h"

namespace qv {

class PxBodyCrypto;

inline constexpr int kPxHeaderSize = 6;
inline constexpr int kPxRelayHeaderSize = 7;
inline constexpr int kPxMaxFrameSize = 64 * 1024;
inline constexpr std::uint8_t kPxDatagramFlag = 0x20;

enum PxFrameKind { kPxListKind = 0, kPxRelayKind = 1, kPxSecureKind = 2 };

// Router message ids the library itself uses.
enum PxMessageId : std::uint8_t {
  kPxNewUserRequest = 1,
  kPxDatagramSession = 6,
  kPxRemoveAccount = 9,
  kPxSuccess = 38,
  kPxFail = 39,
  kPxStillAlive = 58,
  kPxUpdateFriend = 74,
  kPxAddFriend = 75,
  kPxDeleteFriend = 76,
  kPxLoginWaitModule = 77,
  kPxLoginFriends = 78,
  kPxDisconnectFriends = 92,
  kPxJoinWaitModule = 93,
  kPxModifyUser = 98,
  kPxLogin = 102,
  kPxChangeFriend = 133,
  kPxModuleMessage = 204,
  kPxLobbyMessage = 209,
  kPxKeyExchange = 219,
  kPxPasswordQuery = 222,
};

int ReadFrameLength(const std::uint8_t* header);
int ReadFrameKind(const std::uint8_t* header);
bool IsValidFrameHeader(const std::uint8_t* header, std::size_t available);

// Whether dumps hide the body of this message id.
bool PxIsPrivateMessageId(int id);

std::string PxMessageIdName(int id);
std::string PxSendTargetName(int value);
// The relay events a relayed payload's first byte names.
enum PxRelayEvent {
  kPxEventPlayerInfos = 239,
  kPxEventServerTime = 240,
  kPxEventNewMaster = 241,
  kPxEventPlayerLeft = 242,
  kPxEventNewPlayer = 243,
  kPxEventOwnId = 249,
  kPxEventRegister = 250,
};
std::string PxRelayEventName(int firstPayloadByte);

class PxWireMessage {
 public:
  virtual ~PxWireMessage() = default;
  PxWireMessage(const PxWireMessage&) = delete;
  PxWireMessage& operator=(const PxWireMessage&) = delete;

  virtual void DumpTo(std::string& out) const = 0;
  void Print() const;
  virtual bool Serialize(std::vector<std::uint8_t>& out) const = 0;
  virtual bool Parse(const std::uint8_t* frame, int length) = 0;
  // With dst missing: false, dstLength = the size the transform gives.
  virtual bool DecodeTransform(const std::uint8_t* src, int length, std::uint8_t* dst,
                               int& dstLength) const = 0;
  virtual bool EncodeTransform(const std::uint8_t* src, int length, std::uint8_t* dst,
                               int& dstLength) const = 0;
  virtual std::unique_ptr<PxWireMessage> Clone() const = 0;

  PxBodyCrypto* Crypto() const { return crypto_; }
  void SetCrypto(PxBodyCrypto* crypto) { crypto_ = crypto; }
  std::uint8_t Kind() const { return kind_; }
  std::uint8_t Id() const { return id_; }
  std::uint8_t Flags() const { return flags_; }
  void SetFlags(std::uint8_t flags) { flags_ = flags; }
  int Priority() const { return flags_ & 0x1F; }
  bool IsDatagram() const { return (flags_ & kPxDatagramFlag) != 0; }

 protected:
  PxWireMessage(PxBodyCrypto* crypto, std::uint8_t kind, std::uint8_t id, std::uint8_t flags)
      : crypto_(crypto), kind_(kind), id_(id), flags_(flags) {}

  PxBodyCrypto* crypto_;
  std::uint8_t kind_;
  std::uint8_t id_;  // the send target for kind 1
  std::uint8_t flags_;
};

class PxListMessage : public PxWireMessage {
 public:
  explicit PxListMessage(PxBodyCrypto* crypto = nullptr);
  PxListMessage(PxBodyCrypto* crypto, std::uint8_t id, std::uint8_t flags, std::uint8_t firstCode,
                std::uint8_t secondCode, const PxList* body);

  void DumpTo(std::string& out) const override;
  bool Serialize(std::vector<std::uint8_t>& out) const override;
  bool Parse(const std::uint8_t* frame, int length) override;
  bool DecodeTransform(const std::uint8_t* src, int length, std::uint8_t* dst,
                       int& dstLength) const override;
  bool EncodeTransform(const std::uint8_t* src, int length, std::uint8_t* dst,
                       int& dstLength) const override;
  std::unique_ptr<PxWireMessage> Clone() const override;

  std::uint8_t FirstCode() const { return firstCode_; }
  std::uint8_t SecondCode() const { return secondCode_; }
  PxList& Body() { return *body_; }
  const PxList& Body() const { return *body_; }

 protected:
  PxListMessage(PxBodyCrypto* crypto, std::uint8_t kind, std::uint8_t id, std::uint8_t flags,
                std::uint8_t firstCode, std::uint8_t secondCode, const PxList* body);
  int Selector() const;

  std::uint8_t firstCode_;
  std::uint8_t secondCode_;
  std::unique_ptr<PxList> body_;
};

class PxSecureListMessage : public PxListMessage {
 public:
  explicit PxSecureListMessage(PxBodyCrypto* crypto = nullptr);
  PxSecureListMessage(PxBodyCrypto* crypto, std::uint8_t id, std::uint8_t flags,
                      std::uint8_t firstCode, std::uint8_t secondCode, const PxList* body);
  std::unique_ptr<PxWireMessage> Clone() const override;
};

class PxRelayMessage : public PxWireMessage {
 public:
  explicit PxRelayMessage(PxBodyCrypto* crypto = nullptr);
  PxRelayMessage(PxBodyCrypto* crypto, std::int16_t playerId, std::uint8_t target,
                 std::uint8_t flags, const std::uint8_t* payload, std::size_t length);

  void DumpTo(std::string& out) const override;
  bool Serialize(std::vector<std::uint8_t>& out) const override;
  bool Parse(const std::uint8_t* frame, int length) override;
  bool DecodeTransform(const std::uint8_t* src, int length, std::uint8_t* dst,
                       int& dstLength) const override;
  bool EncodeTransform(const std::uint8_t* src, int length, std::uint8_t* dst,
                       int& dstLength) const override;
  std::unique_ptr<PxWireMessage> Clone() const override;

  std::uint8_t Target() const { return id_; }
  std::int16_t PlayerId() const { return playerId_; }
  const std::vector<std::uint8_t>& Payload() const { return payload_; }
  void SetPayload(std::vector<std::uint8_t> payload) { payload_ = std::move(payload); }

 private:
  std::vector<std::uint8_t> payload_;
  std::int16_t playerId_ = 0;
};

// The empty message object for a frame of the given kind (for Parse), or
// none for kind 3.
std::unique_ptr<PxWireMessage> PxMakeMessage(int kind, PxBodyCrypto* crypto);
// A whole frame read into its message object, or none when it does not read.
std::unique_ptr<PxWireMessage> PxReadFrame(PxBodyCrypto* crypto, const std::uint8_t* frame,
                                           int length);

}  // namespace qv
