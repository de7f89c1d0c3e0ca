// The correspondence outbox file of the user folder: whatever it holds, the
// entries read are at most the outbox's bound, each a move with a plain
// text or a signal, and written again they read back the same.
#include <string>
#include <vector>

#include "competition/cc_outbox.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string text(FuzzText(data, size));
  std::vector<qv::CCOutboxEntry> entries;
  const bool whole = qv::ReadCCOutbox(text, entries);
  FuzzCheck(entries.size() <= qv::kCCOutboxMaxEntries);
  for (const qv::CCOutboxEntry& e : entries) {
    FuzzCheck(e.gameId > 0);
    FuzzCheck(e.kind == qv::CCOutboxEntry::Kind::kSignal || (!e.move.empty() && e.ply >= 0));
  }
  std::vector<qv::CCOutboxEntry> again;
  FuzzCheck(qv::ReadCCOutbox(qv::WriteCCOutbox(entries), again));
  FuzzCheck(again == entries);
  (void)whole;
  return 0;
}
