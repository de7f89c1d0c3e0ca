// Module answers in the persistent-data queue: the input is a typed body
// that becomes a module envelope (id 204) and goes to the handler its key
// names, with every callback set, as the data pump dispatches it; then the
// same body as a control message of a started module client.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_entry.h"
#include "online/service/px_body.h"
#include "online/service/px_clan_service.h"
#include "online/service/px_ladder_query.h"
#include "online/service/px_service_modules.h"

namespace {

void Read(int, int, int, const std::uint8_t* data, int length) {
  FuzzCheck(length >= 0 && length <= qv::kPxMaxDataItem);
  FuzzCheck((data == nullptr) == (length == 0));
  if (data) FuzzCheck(data[length] == 0);
}
void Write(int, int, int) {}
void Remote(std::uint32_t, std::int32_t, std::uint32_t, const qv::PxRemoteItem* items, int count) {
  FuzzCheck(count >= 0);
  for (int i = 0; i < count; ++i)
    FuzzCheck(items[i].reserved == 0);
}

void Clan(const qv::PxClanEvent& event) {
  FuzzCheck(event.count >= 0 && event.text.size() <= 1024);
  if (event.record)
    for (const std::string& text : event.record->texts)
      FuzzCheck(text.size() <= 1024);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size > 100000) return 0;
  qv::PxList body;
  if (!qv::DecodeFromBuffer(body, data, size)) return 0;
  qv::PxKeyedQueue queue;
  qv::PxServiceModules modules;
  modules.SetQueue(&queue);
  modules.Sink().readDone = Read;
  modules.Sink().writeDone = Write;
  for (int tag = 0; tag < 4; ++tag)
    modules.AddRemoteCall(tag, Remote, 1, tag);
  queue.Push(std::make_unique<qv::PxMessage>(204, body, 0));
  queue.Push(std::make_unique<qv::PxMessage>(204, body, 0));
  for (std::uint16_t key; (key = queue.Peek()) != 0;)
    modules.HandleAnswer(key);
  FuzzCheck(queue.Count() == 0);
  // The same envelope as a ladder answer to one of four queries.
  int tag = 0;
  qv::PxLadderQuery ladder(qv::PxLadderPort{[&tag](const qv::PxList&) { return ++tag; }, nullptr,
                                            nullptr, nullptr, nullptr});
  ladder.CreateQuery("ladder", 0, 1);
  ladder.JoinAnswer(true);
  for (int i = 0; i < 4; ++i)
    ladder.Submit();
  if (ladder.HandleAnswer(qv::PxMessage(204, body, 0))) {
    for (int id = 0; id < 5; ++id) {
      int rows = 0;
      if (!ladder.RowCount(id, rows)) continue;
      for (int row = 0; row < rows && row < 8; ++row) {
        FuzzCheck(ladder.SeekRow(id, row));
        char text[qv::kPxLadderValueLength + 1];
        if (ladder.GetText(id, "ALIAS", text) == qv::kPxLadderFieldOk)
          FuzzCheck(std::strlen(text) <= qv::kPxLadderValueLength);
        std::int32_t number = 0;
        ladder.GetNumber(id, "RATING", number);
      }
    }
  }
  // And as a clan answer, every slot set.
  qv::PxClanService clan;
  for (auto& slot : clan.Sink().slots)
    slot = Clan;
  clan.Handle(qv::PxMessage(204, body, 0));
  qv::PxDataReadResult result;
  qv::PxMessage message(204, body, 0);
  if (qv::PxReadDataAnswer(message, result) && result.length > 0)
    FuzzCheck(static_cast<int>(result.data.size()) == result.length + 1);

  // As a control message of a started module client (its router link never
  // connected) whose group 4 carries the four modules: every key is taken.
  qv::PxModuleClient router;
  qv::PxKeyedQueue controls;
  qv::PxServiceModules client;
  client.SetClan(&clan);
  client.Sink().readDone = Read;
  client.Sink().writeDone = Write;
  FuzzCheck(client.Start(&router, &controls, nullptr, "fuzz", "key"));
  client.CreateLadder("ladder", 0, 1);
  qv::PxGroupClient& group = *client.Group();
  group.AddServer(4, "127.0.0.1", 9);
  for (const char* name :
       {qv::kPxDataModule, qv::kPxLadderModule, qv::kPxRemoteModule, qv::kPxClanModule})
    group.AddModule(4, name, 0, 0);
  group.MarkJoined(4);
  group.JoinModule(qv::kPxDataModule, 0, 0);
  while (auto made = group.TakeOutgoing())
    controls.Push(std::move(made));
  controls.Push(std::make_unique<qv::PxMessage>(204, body, 0));
  controls.Push(std::make_unique<qv::PxMessage>(204, body, 0));
  for (std::uint16_t key; (key = controls.Peek()) != 0;)
    client.HandleKey(key);
  FuzzCheck(controls.Count() == 0);
  client.Stop();
  return 0;
}
