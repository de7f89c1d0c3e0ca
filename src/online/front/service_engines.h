// The engines of the online-service connection: one per service module it
// uses. `CEngine` is their small state machine (0 stopped, 1 started, 2
// ready): it asks its module to start, pumps it from the connection's poll
// and restarts it when it fails.
//
// - `CPSEngine` keeps the player's statistics stored on the service: read at
//   log-in, written after every change, with the game in progress kept as a
//   provisional loss until its result is known.
// - `CLadderSystemQueryEngine` asks the ladder system for the five ladder
//   rows of every player who enters the lobby folder.
// - `CChatEngine` carries the lobby chat and the lobby-level game messages
//   (challenge, clan invitation, resume game) as chat lines.
// - `CFriendsEngine` mirrors the buddy and ignore groups.
// - `CNATEngine` registers with a NAT server so that other players reach this
//   copy's game port, and carries the NAT module's datagrams.
//
// The engines reach the service library through its flat functions; the
// library calls back through plain function pointers, which find the one
// connection of the process. Everything runs on the user-interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/front/network_timer.h"
#include "online/front/session_records.h"

namespace qv {

class CPXConnection;

class CEngine {
 public:
  CEngine() = default;
  CEngine(const CEngine&) = delete;
  CEngine& operator=(const CEngine&) = delete;
  virtual ~CEngine() = default;

  virtual bool Connect() = 0;
  virtual void Disconnect() = 0;
  // 1 fine, 0 failed.
  virtual int Pump() = 0;
  virtual void RegisterCallbacks() = 0;

  // Connect; when the request went out, state 1 and the callbacks. True.
  bool Start();
  void Stop();
  // '&': ready; anything else restarts the engine.
  void OnConnectResult(int result);
  // False when stopped; a failed pump restarts the engine.
  bool Poll();
  int State() const { return state_; }

 protected:
  int state_ = 0;
};

// The game in progress, counted as a loss unless its result comes.
struct ProvisionalGame {
  std::int32_t colourFlag = 0;
  std::int32_t category = 0;
  std::int32_t rating = 0;
  std::int32_t gameId = 0;
};

inline constexpr int kStoredBlockSize = 184;
inline constexpr int kStoredRecordOffset = 16;
inline constexpr int kStoredRecordSize = 164;
inline constexpr int kStoredWriterOffset = 180;
inline constexpr std::uint32_t kStatsRetryMs = 40000;

// The stored item: the provisional game (bytes 0-15), the player record in
// its LAN byte form, zero-filled (16-179), the writer id (180-183); all
// numbers little-endian. False when the record's form does not fit.
bool WriteStoredBlock(const ProvisionalGame& game, const PlayerInfoRecord& record,
                      std::uint32_t writerId, std::uint8_t (&out)[kStoredBlockSize]);
// False for another length or a record that does not decode.
bool ReadStoredBlock(const std::uint8_t* data, int length, ProvisionalGame& game,
                     PlayerInfoRecord& record, std::uint32_t& writerId);
// The loss the provisional game stands for, counted into the record.
void CountProvisionalLoss(const ProvisionalGame& game, PlayerInfoRecord& record);

class CPSEngine final : public CEngine {
 public:
  explicit CPSEngine(CPXConnection& owner) : owner_(owner) {}
  bool Connect() override;
  void Disconnect() override;
  int Pump() override;
  void RegisterCallbacks() override;

  bool WriteStats();
  void ApplyStoredData(const std::uint8_t* block, int length);
  void ReportStored();
  std::uint32_t SetGameResult(std::int32_t colourFlag, std::int32_t category, std::int32_t rating,
                              std::int32_t gameId);

  void OnConnectAnswer(int status);
  void OnModuleLost() { moduleLost_ = true; }
  void OnWriteAnswer(int status, int requestId);
  void OnReadAnswer(int status, int error, int requestId, const std::uint8_t* data, int length);

  std::uint32_t WriterId() const { return writerId_; }
  bool RecordRead() const { return recordRead_; }
  // A write of the own record went out and is not confirmed yet (none once
  // the storage module is gone).
  bool WritePending() const { return recordRead_ && requestId_ != 0 && !moduleLost_; }
  const ProvisionalGame& Provisional() const { return provisional_; }
  // Tests set the clock.
  void SetNow(std::uint32_t (*now)()) { now_ = now; }

 private:
  bool SendRead();

  CPXConnection& owner_;
  bool recordRead_ = false;
  ProvisionalGame provisional_;
  bool moduleLost_ = false;
  int requestId_ = 0;
  std::uint32_t writerId_ = 0;
  bool inFlight_ = false;
  std::uint32_t lastFailure_ = 0;
  std::uint32_t (*now_)() = nullptr;
};

class CLadderSystemQueryEngine final : public CEngine {
 public:
  explicit CLadderSystemQueryEngine(CPXConnection& owner) : owner_(owner) {}
  ~CLadderSystemQueryEngine() override = default;
  bool Connect() override;
  void Disconnect() override;
  int Pump() override;
  void RegisterCallbacks() override;

  void AddPlayer(const char* name);
  // The ladder (0-4) the query asks about, 255 for none.
  int QueryIndexOf(int queryId) const;
  // True when the query was the entry's last (the entry is gone).
  bool ClearQuery(int queryId, std::string* name = nullptr);
  void OnAnswer(int status, int error, int queryId);
  int EntryCount() const { return static_cast<int>(entries_.size()); }

 private:
  struct Entry {
    std::string name;
    std::array<int, 5> queries{};
    int open = 0;
  };
  CPXConnection& owner_;
  std::vector<Entry> entries_;
};

// The frame a chat line makes for a lobby receiver: type, 4-byte stamp 0,
// payload. Kinds of line below.
enum class ChatLineKind { kGroup, kPrivate, kAction };
// False when the line makes no frame. Action lines beginning "challenge"
// make a challenge (type 10, 512-byte payload, the text cut to 511 bytes),
// "clan_invt" a clan invitation (type 12, 32-bit id), any other a resume
// game (type 14, 256-byte payload, the text after its first 9 bytes).
bool ChatLineFrame(ChatLineKind kind, const char* text, std::vector<std::uint8_t>& frame,
                   int& targetKind);
// The alternate chat name: the first character one code point lower.
std::string AlternateChatName(const std::string& name);
// A raw server line that reports the name taken: numeric 433 naming it.
bool IsNicknameClash(const char* line, const char* name);

class CNetworkMessage;

class CChatEngine final : public CEngine {
 public:
  explicit CChatEngine(CPXConnection& owner);
  ~CChatEngine() override;
  bool Connect() override;
  void Disconnect() override;
  int Pump() override;
  void RegisterCallbacks() override {}

  void SetChatName(const char* name);
  void OnNicknameInUse();
  bool SendGameMessage(CNetworkMessage& message);
  int ChatState() const { return chatState_; }
  const char* ChatName() const { return chatName_; }

  // Chat callbacks.
  void OnRawLine(const char* line);
  void OnConnected();
  void OnGroupJoin(const char* nick);
  void OnLine(ChatLineKind kind, const char* name, const char* text);

 private:
  class RelogTimer final : public CNetworkTimer {
   public:
    explicit RelogTimer(CChatEngine& owner) : owner_(owner) {}
    bool OnTimer() override;

   private:
    CChatEngine& owner_;
  };
  void Arm(CNetworkTimer& timer);
  void Disarm(CNetworkTimer& timer);
  void DisarmBoth();

  CPXConnection& owner_;
  char chatName_[30] = {};
  char alternateName_[30] = {};
  int chatState_ = 0;
  RelogTimer relogTimer_{*this};
  RelogTimer connectTimer_{*this};
  bool reconnectRequested_ = false;
  bool nicknameClash_ = false;
};

inline constexpr int kFriendsCapacity = 100;

class CFriendsEngine final : public CEngine {
 public:
  explicit CFriendsEngine(CPXConnection& owner) : owner_(owner) {}
  bool Connect() override;
  void Disconnect() override;
  int Pump() override;
  void RegisterCallbacks() override;

  bool IsBuddy(const char* name) const;
  bool IsIgnored(const char* name) const;
  bool AddBuddy(const char* name);
  bool AddIgnored(const char* name);
  bool RemoveBuddy(const char* name);
  bool RemoveIgnored(const char* name);
  void AddBuddyLocal(const char* name) { AddLocal(buddies_, 1015, name); }
  void AddIgnoredLocal(const char* name) { AddLocal(ignored_, 1016, name); }
  bool RemoveBuddyLocal(const char* name) { return RemoveLocal(buddies_, 1015, name); }
  bool RemoveIgnoredLocal(const char* name) { return RemoveLocal(ignored_, 1016, name); }
  int BuddyCount() const { return static_cast<int>(buddies_.size()); }
  int IgnoredCount() const { return static_cast<int>(ignored_.size()); }
  const std::vector<std::string>& Buddies() const { return buddies_; }
  const std::vector<std::string>& Ignored() const { return ignored_; }

  void OnRemoved(int status, const char* name);
  void OnUpdate(const char* name, const char* group);

 private:
  void AddLocal(std::vector<std::string>& group, int event, const char* name);
  bool RemoveLocal(std::vector<std::string>& group, int event, const char* name);
  bool MoveTo(const char* name, const char* group, bool inOther);

  CPXConnection& owner_;
  std::vector<std::string> buddies_;
  std::vector<std::string> ignored_;
};

inline constexpr std::uint16_t kNatGamePort = 17110;

class CNATEngine final : public CEngine {
 public:
  explicit CNATEngine(CPXConnection& owner) : owner_(owner) {}
  bool Connect() override;
  void Disconnect() override;
  int Pump() override;
  void RegisterCallbacks() override {}

  void OnResult(int clientId, std::int32_t result, std::uint16_t answerPort);
  std::uint32_t GamePort() const { return gamePort_; }
  int ClientId() const { return clientId_; }

 private:
  bool StartClient();

  CPXConnection& owner_;
  std::uint32_t gamePort_ = kNatGamePort;
  int clientId_ = -1;
};

}  // namespace qv
