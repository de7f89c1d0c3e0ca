// A session-ping datagram as a pinger or a responder reads it.
#include "fuzz_entry.h"
#include "online/front/session_ping.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::SessionProbe probe;
  if (!qv::ReadProbe(data, static_cast<int>(size), probe)) return 0;
  FuzzCheck(size == static_cast<std::size_t>(qv::kProbeSize));
  FuzzCheck(probe.kind == qv::kProbeRequest || probe.kind == qv::kProbeAnswer);
  std::uint8_t again[qv::kProbeSize];
  qv::WriteProbe(probe, again);
  for (int i = 0; i < qv::kProbeSize; ++i)
    FuzzCheck(again[i] == data[i]);
  return 0;
}
