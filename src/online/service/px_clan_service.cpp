/*
 * Turns the clan module's answers into events for the slots of a sink. Handle checks the envelope,
 * sorts the code with GroupOf, and then fires a bare status, a count followed by one event per
 * entry, or a single record. Reader copies fields into a PxClanRecord, so a record's indexes
 * follow the order of the reads and not the answer's field numbers. Records live on the stack of
 * the method that fires them, so a slot must copy what it wants to keep. A new clan id is stored
 * before its event is fired, so a slot can already ask for it.
 */
#include "online/service/px_clan_service.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "online/service/px_frame.h"

namespace qv {
namespace {

// The layout of an answer: kSingle has one payload, kEntries a list of them, kStatusOnly just the
// status and error, and kNothing is fired with zeros. kNone marks a code that Handle turns down.
enum Group { kNone, kSingle, kStatusOnly, kEntries, kNothing };

Group GroupOf(int code) {
  switch (code) {
    case 1795:
    case 1798:
    case 1799:
    case 1800:
    case 1803:
    case 1896:
    case 1904:
    case 1906:
      return kSingle;
    case 1796:
    case 1805:
    case 1873:
    case 1897:
    case 1905:
      return kStatusOnly;
    case 1797:
    case 1801:
    case 1802:
    case 1804:
    case 1840:
      return kEntries;
    case 1894:
      return kNothing;
    default:
      break;
  }
  // Some of these codes, such as 1872, have no case in Handle's last switch: a success must still
  // hold a payload, but Handle then returns false.
  if ((code >= 1806 && code <= 1814) || code == 1872 || (code >= 1874 && code <= 1887) ||
      (code >= 1889 && code <= 1893))
    return kSingle;
  return kNone;
}

// Reads fields of a payload in order into a record; stops at the first
// field that is missing.
class Reader {
 public:
  // Only references are kept, so the list and the record must outlive the reader.
  Reader(const PxList& list, PxClanRecord& record) : list_(list), record_(record) {}
  bool L(int index) {
    std::int32_t value = 0;
    // Once a field is missing, ok_ stays false and later reads add nothing, so a run of reads can
    // be checked once at its end.
    if (!ok_ || !list_.GetInt(index, value)) return ok_ = false;
    record_.numbers.push_back(value);
    return true;
  }
  // A string of at most size - 1 characters.
  bool S(int index, std::size_t size) {
    std::string text;
    if (!ok_ || !list_.GetStdString(index, text)) return ok_ = false;
    // A size of 33 keeps 32 characters. The size must be at least 1, or size - 1 would wrap.
    if (text.size() > size - 1) text.resize(size - 1);
    record_.texts.push_back(text);
    return true;
  }
  bool T(int index) {
    std::string text;
    if (!ok_ || !list_.GetStdString(index, text)) return ok_ = false;
    if (text.size() > 15) text.resize(15);
    // A text without leading digits reads as 0, which is the start of 1970.
    const std::time_t seconds = static_cast<std::time_t>(std::strtoll(text.c_str(), nullptr, 10));
    std::tm local{};
    if (!localtime_r(&seconds, &local)) return ok_ = false;
    // The C library counts years from 1900 and months from 0, hence the two additions.
    record_.times.push_back({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                             local.tm_min, local.tm_sec});
    return true;
  }
  // Text and Number fill a place that the answer leaves out, so that the record keeps its shape.
  void Text(const std::string& text) { record_.texts.push_back(text); }
  void Number(std::int32_t value) { record_.numbers.push_back(value); }
  bool Ok() const { return ok_; }
  const PxList& List() const { return list_; }

 private:
  const PxList& list_;
  PxClanRecord& record_;
  bool ok_ = true;
};

// The fields of a single-record answer; false when one is missing.
bool ReadSingle(int code, const PxList& p, PxClanRecord& r) {
  Reader f(p, r);
  switch (code) {
    case 1795:
    case 1798:
    case 1799:
    case 1800:
    case 1807:
    case 1812:
    case 1814:
      return f.L(0);
    case 1803: {
      f.S(1, 33), f.S(2, 33), f.L(3), f.S(4, 33), f.S(5, 5), f.S(6, 257), f.S(7, 1025), f.L(8),
          f.L(9), f.T(10), f.T(11), f.L(12), f.L(13);
      if (!f.Ok()) return false;
      const PxBinary* data = p.GetBinaryValue(14);
      // Field 13 is the last number read, so back() is the byte count that the data in field 14
      // must match exactly.
      const std::int32_t length = r.numbers.back();
      if (!data || length < 0 || data->Length() != length) return false;
      r.data = data->Bytes();
      return true;
    }
    case 1806:
    case 1808:
    case 1811:
      return f.L(0) && f.S(1, 33);
    case 1809:
      return f.L(0) && f.L(1);
    case 1813:
      return f.S(1, 33);
    case 1896: {
      f.L(0), f.L(1), f.L(3), f.L(4), f.L(5), f.S(6, 33), f.S(7, 5), f.S(8, 16);
      if (!f.Ok()) return false;
      // The last text is field 8. It is read again as a 64-bit number, because L would give only
      // 32 bits.
      r.seconds = std::strtoll(r.texts.back().c_str(), nullptr, 10);
      return true;
    }
    case 1904:
      return f.L(1) && f.S(2, 33) && f.S(3, 33) && f.S(4, 5) && f.L(5) && f.L(6) && f.L(7);
    case 1906:
      return f.L(1) && f.S(2, 33) && f.S(3, 5) && f.L(4) && f.L(5);
    default:
      return true;  // located, nothing read
  }
}

// Reads one list entry; a false return makes Handle stop at that entry.
bool ReadEntry(int code, const PxList& e, PxClanRecord& r) {
  Reader f(e, r);
  switch (code) {
    case 1797:
      return f.L(1) && f.T(2) && f.S(3, 257);
    case 1801: {
      if (!(f.L(1) && f.L(2) && f.L(3) && f.T(4) && f.T(5) && f.S(6, 33))) return false;
      // Fields 1, 2 and 3 were read first, so indexes 1 and 2 hold fields 2 and 3.
      const std::int32_t kind = r.numbers[1];
      const std::int32_t other = r.numbers[2];
      // Either way the record ends up with two texts and four numbers. Kind 42 with other 53 takes
      // both from fields 7 and 8; kind 10 with other 50 gets "None" and 0.
      if (kind >= 42 && kind <= 47) {
        if (!f.S(7, 33)) return false;
      } else {
        f.Text("None");
      }
      if (other == 53 || other == 54) return f.L(8);
      f.Number(0);
      return true;
    }
    case 1802:
      return f.S(1, 33) && f.L(2) && f.S(3, 33) && f.S(4, 5) && f.L(5) && f.L(6);
    case 1804:
      return f.L(1) && f.S(2, 1025) && f.L(3) && f.L(4) && f.L(5) && f.T(6) && f.T(7) && f.L(8);
    default:
      return false;
  }
}

// Slots: the count slot and the entry slot of each list answer.
struct ListSlots {
  int code, count, entry;
};
// For code 1797 the count goes to slot 10 and each entry to slot 11.
constexpr ListSlots kListSlots[] = {
    {1797, 10, 11}, {1801, 7, 8}, {1802, 18, 19}, {1804, 16, 17}, {1840, 28, -1}};

}  // namespace

void PxClanService::Fire(PxClanEvent event) const {
  if (event.slot >= 0 && event.slot < kPxClanSlots && sink_.slots[event.slot])
    sink_.slots[event.slot](event);
}

void PxClanService::JoinFailed(std::int32_t error) {
  PxClanEvent event;
  // Slot 0 also hears the 1896 answer. That one carries a record even on failure, while here the
  // record is null.
  event.slot = 0;
  event.status = kPxFail;
  event.error = error;
  event.value = -1;
  Fire(event);
}

void PxClanService::Left() {
  PxClanEvent event;
  event.slot = 1;
  event.status = kPxSuccess;
  Fire(event);
}

bool PxClanService::HandleEvents(int status, std::int32_t error, const PxList* entries) {
  const int total = entries ? entries->Count() : 0;
  // The total goes out before the entries, and is 0 on failure or when there is no list.
  Fire({28, status, error, 0, "", status == kPxSuccess ? total : 0, nullptr});
  if (status != kPxSuccess) return true;
  for (int i = 0; i < total; ++i) {
    const PxList* e = entries->GetList(i);
    if (!e) return true;
    PxClanRecord r;
    Reader f(*e, r);
    // An entry that cannot be read ends the walk, and so does one whose class and kind match no
    // slot below. Events already fired stand, and the answer still counts as handled.
    if (!(f.L(1) && f.L(2) && f.L(3) && f.L(4) && f.L(5) && f.S(6, 33) && f.L(8))) return true;
    const std::int32_t eventClass = r.numbers[0];
    const std::int32_t kind = r.numbers[1];
    // For class 73 with kind 27 or 33 the second text comes from field 10 instead of field 9.
    const bool nameFrom10 = eventClass == 73 && (kind == 27 || kind == 33);
    if (!(nameFrom10 ? f.S(10, 33) : f.S(9, 33)) || !f.S(11, 16) || !f.L(12) || !f.L(13) ||
        !f.S(14, 5) || !f.L(15) || !f.S(16, 33) || !f.S(17, 33))
      return true;
    PxClanEvent event{0, kPxSuccess, 0, 0, "", 0, &r};
    if (eventClass == 73) {
      event.slot = 31;
      if (kind == 28 || (kind >= 39 && kind <= 41)) {
        // The text is blanked, not removed, so the texts after it keep their indexes.
        r.texts[1].clear();
      } else if (kind >= 36 && kind <= 38) {
        event.status = kPxFail;
        // Fields 1 to 5 and 8 fill numbers 0 to 5, which puts field 12 at index 6.
        event.value = r.numbers[6];  // L 12 again
      } else if (!(kind == 21 || kind == 24 || kind == 27 || kind == 29 || kind == 30 ||
                   kind == 33 || kind == 42)) {
        return true;
      }
    } else if (eventClass == 74 && (kind == 21 || kind == 24 || kind == 30)) {
      event.slot = 29;
    } else if (eventClass == 75 && kind >= 22 && kind <= 32 && kind != 24 &&
               !(kind >= 27 && kind <= 30)) {
      // The kinds that get here are 22, 23, 25, 26, 31 and 32.
      event.slot = 30;
    } else {
      return true;
    }
    Fire(event);
  }
  return true;
}

bool PxClanService::Handle(const PxMessage& message) {
  if (message.id != kPxModuleMessage) return false;
  std::int32_t status = 0, code = 0, error = 0;
  const PxList* inner = message.body.GetList(1);
  if (!message.body.GetInt(0, status) || (status != kPxSuccess && status != kPxFail) || !inner ||
      !inner->GetInt(0, code))
    return false;
  const Group group = GroupOf(code);
  if (group == kNone) return false;
  const PxList* detail = inner->GetList(1);
  if (status == kPxFail) {
    // A failure without a readable error is refused, while a success may come without one.
    if (!detail || !detail->GetInt(0, error)) return false;
  } else if (detail) {
    detail->GetInt(0, error);
  }
  // A negative error keeps its low 16 bits: -1 becomes 65535, and 0x80004005 becomes 0x4005.
  if (error < 0) error &= 0xFFFF;
  if (code == 1894) {
    // While not connected, this answer is dropped and reported as not handled.
    if (connected_) Fire({26, 0, 0, 0, "", 0, nullptr});
    return connected_;
  }
  if (group == kStatusOnly) {
    // The other two codes of this group, 1873 and 1897, have no slot.
    const int slot = code == 1796 ? 3 : code == 1805 ? 9 : code == 1905 ? 32 : -1;
    if (slot < 0) return false;
    Fire({slot, status, error, 0, "", 0, nullptr});
    return true;
  }
  const PxList* located = detail ? detail->GetList(1) : nullptr;
  if (group == kEntries) {
    // Events choose a slot entry by entry, so they cannot go through the table.
    if (code == 1840) return HandleEvents(status, error, located);
    for (const ListSlots& s : kListSlots) {
      if (s.code != code) continue;
      if (status != kPxSuccess) {
        // On failure only the count slot hears the error, with a count of 0.
        Fire({s.count, status, error, 0, "", 0, nullptr});
        return true;
      }
      if (!located) return false;
      Fire({s.count, kPxSuccess, error, 0, "", located->Count(), nullptr});
      for (int i = 0; i < located->Count(); ++i) {
        const PxList* entry = located->GetList(i);
        PxClanRecord r;
        // A malformed entry ends the list; the count stays as reported.
        if (!entry || !ReadEntry(code, *entry, r)) return true;
        Fire({s.entry, kPxSuccess, error, 0, "", 0, &r});
      }
      return true;
    }
    return false;
  }
  // Single records.
  PxClanRecord r;
  if (status == kPxSuccess) {
    const PxList* payload = located ? located->GetList(0) : nullptr;
    // A failure is not searched for a payload. The record then stays empty, and number and text
    // below give 0 and an empty string.
    if (!payload || !ReadSingle(code, *payload, r)) return false;
  }
  const bool ok = status == kPxSuccess;
  PxClanEvent event{0, status, error, 0, "", 0, &r};
  auto number = [&](std::size_t i) { return ok && i < r.numbers.size() ? r.numbers[i] : 0; };
  auto text = [&](std::size_t i) { return ok && i < r.texts.size() ? r.texts[i] : std::string(); };
  switch (code) {
    case 1795:
      // A successful read of this code has stored field 0, so numbers[0] exists.
      if (ok) clanId_ = r.numbers[0];
      event.slot = 2, event.value = number(0), event.record = nullptr;
      break;
    case 1798:
    case 1799:
    case 1800:
      // The three codes map to neighbouring slots: 1798 to 12, 1799 to 13 and 1800 to 14.
      event.slot = 12 + (code - 1798), event.value = number(0), event.record = nullptr;
      break;
    case 1803:
      event.slot = 15;
      break;
    case 1806:
    case 1808:
    case 1811:
      event.slot = code == 1806 ? 20 : code == 1808 ? 4 : 22;
      event.value = number(0), event.text = text(0), event.record = nullptr;
      break;
    case 1807:
    case 1812:
    case 1814:
      event.slot = code == 1807 ? 21 : code == 1812 ? 23 : 25;
      event.value = number(0), event.record = nullptr;
      break;
    case 1809:
      // Field 0 becomes the clan id only in log-in mode 1; the event carries field 1 in each mode.
      if (ok && loginMode_ == 1) clanId_ = r.numbers[0];
      event.slot = 5, event.value = number(1), event.record = nullptr;
      break;
    case 1810:
      event.slot = 6, event.record = nullptr;
      break;
    case 1813:
      event.slot = 24, event.text = text(0), event.record = nullptr;
      break;
    case 1896:
      if (ok) clanId_ = r.numbers[0];
      event.slot = 0;
      Fire(event);
      // The slot hears of the failure before the module is left. Returning here keeps the event
      // from being fired again below.
      if (!ok && leave_) leave_();
      return true;
    case 1904:
      event.slot = 27;
      break;
    case 1906:
      event.slot = 33;
      break;
    default:
      return false;  // located, but no slot
  }
  Fire(event);
  return true;
}

}  // namespace qv
