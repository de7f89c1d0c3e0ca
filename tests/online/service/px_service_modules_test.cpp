// Stored-data and remote-algorithm answers from the persistent-data queue:
// the read answer's stated length against its data, failures with their
// error code, unknown codes dropped, and the remote calls' results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/service/px_service_modules.h"

namespace qv {
namespace {

std::vector<std::string> reported;

void OnRead(int status, int error, int tag, const std::uint8_t* data, int length) {
  std::string entry = std::string(1, static_cast<char>(status)) + " " + std::to_string(error) +
                      " " + std::to_string(tag) + " " + std::to_string(length);
  if (data) {
    entry += " " + std::string(reinterpret_cast<const char*>(data));
    EXPECT_EQ(data[length], 0);
  }
  reported.push_back(entry);
}
void OnWrite(int status, int error, int tag) {
  reported.push_back("write " + std::string(1, static_cast<char>(status)) + " " +
                     std::to_string(error) + " " + std::to_string(tag));
}
void OnRemote(std::uint32_t user, std::int32_t request, std::uint32_t result,
              const PxRemoteItem* items, int count) {
  std::string entry = "remote " + std::to_string(user) + " " + std::to_string(request) + " " +
                      std::to_string(result);
  for (int i = 0; i < count; ++i)
    entry += " " + std::to_string(items[i].value);
  reported.push_back(entry);
}

// [N status, [N code, inner 1, N tag]]
std::unique_ptr<PxMessage> Envelope(int status, int code, const PxList& first, int tag) {
  PxList inner;
  inner.AddInt(code);
  inner.AddList(first);
  inner.AddInt(tag);
  PxList body;
  body.AddInt(status);
  body.AddList(inner);
  return std::make_unique<PxMessage>(204, body, 0);
}

PxList ReadValues(const std::string& data, int statedLength) {
  PxList values;
  values.AddBinary(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
  values.AddInt(statedLength);
  return values;
}

PxList ErrorList(int code) {
  PxList list;
  list.AddInt(code);
  return list;
}

class ServiceModules : public ::testing::Test {
 protected:
  void SetUp() override {
    reported.clear();
    modules.SetQueue(&queue);
    modules.Sink().readDone = OnRead;
    modules.Sink().writeDone = OnWrite;
  }
  // Dispatches every queued answer as the pump does.
  void Pump() {
    for (std::uint16_t key; (key = queue.Peek()) != 0;)
      modules.HandleAnswer(key);
  }
  PxKeyedQueue queue;
  PxServiceModules modules;
};

TEST_F(ServiceModules, ReadAnswersMustStateTheirDataLength) {
  queue.Push(Envelope(38, kPxDataRead, ReadValues("record", 6), 11));
  queue.Push(Envelope(38, kPxDataRead, ReadValues("", 0), 12));
  queue.Push(Envelope(38, kPxDataRead, ReadValues("record", 600), 13));  // states more
  queue.Push(Envelope(38, kPxDataRead, ReadValues("record", 3), 14));    // states less
  queue.Push(Envelope(38, kPxDataRead,
                      ReadValues(std::string(kPxMaxDataItem + 1, 'x'), kPxMaxDataItem + 1), 15));
  queue.Push(Envelope(39, kPxDataRead, ErrorList(4), 16));
  queue.Push(Envelope(38, 1027, PxList(), 17));  // no such answer: dropped
  queue.Push(Envelope(38, kPxDataWrite, PxList(), 18));
  queue.Push(Envelope(39, kPxDataWrite, ErrorList(9), 19));
  Pump();
  EXPECT_EQ(reported, (std::vector<std::string>{"& 0 11 6 record", "& 0 12 0", "' 4 16 0",
                                                "write & 0 18", "write ' 9 19"}));
  EXPECT_EQ(queue.Count(), 0);
}

TEST_F(ServiceModules, RemoteCallsHearTheirResultOnce) {
  modules.AddRemoteCall(1, OnRemote, 100, 7);
  modules.AddRemoteCall(2, OnRemote, 200, 8);
  modules.AddRemoteCall(3, OnRemote, 300, 9);
  modules.AddRemoteCall(4, OnRemote, 400, 10);
  PxList items;
  items.AddInt(5);
  items.AddInt(-6);
  PxList holder;
  holder.AddList(items);
  PxList good;
  good.AddInt(1);
  good.AddList(holder);
  PxList otherFormat = good;
  otherFormat.Clear();
  otherFormat.AddInt(2);
  otherFormat.AddList(holder);
  queue.Push(Envelope(38, kPxRemoteCall, good, 1));
  queue.Push(Envelope(38, kPxRemoteCall, otherFormat, 2));
  queue.Push(Envelope(39, kPxRemoteCall, ErrorList(5), 3));
  queue.Push(Envelope(38, kPxRemoteCall, good, 99));  // nobody asked
  Pump();
  modules.RemoteJoinAnswer('&');
  EXPECT_EQ(modules.RemoteState(), 3);
  modules.RemoteGone();
  EXPECT_EQ(modules.RemoteState(), 1);
  EXPECT_EQ(modules.PendingRemoteCalls(), 0);
  EXPECT_EQ(reported, (std::vector<std::string>{
                          "remote 100 7 " + std::to_string(kPxRemoteOk) + " 5 -6",
                          "remote 200 8 " + std::to_string(kPxRemoteUnreadable),
                          "remote 300 9 " + std::to_string(kPxRemoteFailed + 5),
                          "remote 400 10 " + std::to_string(kPxRemoteGone),
                      }));
}

}  // namespace
}  // namespace qv
