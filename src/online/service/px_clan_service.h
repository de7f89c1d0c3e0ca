// The clan service module's answers ("clanservice", codes 1795 to 1906):
// each module envelope [38 or 39, [code, ...]] is read into a record and
// handed to one slot of the clan sink. The payload sits at inner[1][1][0]
// for single records, at inner[1][1] for lists of entries, and nothing is
// read on failure. Numbers are decimal texts; time stamps are decimal
// seconds since 1970, handed on as local calendar fields. Texts are cut to
// their field's size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "online/service/px_message.h"

namespace qv {

inline constexpr int kPxClanLogin = 1896;

struct PxClanTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One answer's or entry's fields in the order the answer lists them.
struct PxClanRecord {
  std::vector<std::int32_t> numbers;
  std::vector<std::string> texts;
  std::vector<PxClanTime> times;
  std::vector<std::uint8_t> data;
  std::int64_t seconds = 0;  // the log-in answer's 64-bit time
};

// What one slot hears: the status and error, and the value, text, count or
// record the slot's answer carries.
struct PxClanEvent {
  int slot = 0;
  int status = 0;
  std::int32_t error = 0;
  std::int32_t value = 0;
  std::string text;
  int count = 0;
  const PxClanRecord* record = nullptr;
};

inline constexpr int kPxClanSlots = 34;

// The clan sink: one function per slot; an empty slot drops its event.
struct PxClanSink {
  void (*slots[kPxClanSlots])(const PxClanEvent& event) = {};
};

class PxClanService {
 public:
  PxClanSink& Sink() { return sink_; }
  // Called when a failed log-in answer means the module is to be left.
  void SetLeave(std::function<void()> leave) { leave_ = std::move(leave); }
  void SetLoginMode(std::int32_t mode) { loginMode_ = mode; }
  void SetConnected(bool connected) { connected_ = connected; }
  std::int32_t ClanId() const { return clanId_; }

  // The module's join failed (slot 0 with the clan id -1) or it was left (slot 1).
  void JoinFailed(std::int32_t error);
  void Left();
  // One clan answer; false when it was taken without reaching a slot.
  bool Handle(const PxMessage& message);

 private:
  void Fire(PxClanEvent event) const;
  bool HandleEvents(int status, std::int32_t error, const PxList* entries);

  PxClanSink sink_;
  std::function<void()> leave_;
  std::int32_t clanId_ = 0;
  std::int32_t loginMode_ = 0;
  bool connected_ = true;
};

}  // namespace qv
