// Online-service frames as a router's stream delivers them: the bytes are
// cut into frames by their length fields the way the message connection
// reads them, and each frame goes through its kind's reader (kind 0 through
// the scrambler, kind 2 through a session cipher keyed 1..16). Whatever
// reads must dump, and write back into a frame that reads the same.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "online/service/px_body_crypto.h"
#include "online/service/px_frame.h"
#include "online/service/px_socket.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size > 300000) return 0;
  static qv::PxBodyCrypto* crypto = [] {
    auto* c = new qv::PxBodyCrypto(1);
    std::uint8_t key[16];
    for (int i = 0; i < 16; ++i)
      key[i] = static_cast<std::uint8_t>(i + 1);
    c->SetSessionKey(key, sizeof key);
    return c;
  }();
  qv::PxByteQueue in;
  in.SetLimit(qv::kPxStreamBufferLimit);
  if (!in.Append(data, static_cast<int>(size))) return 0;
  while (in.Count() >= qv::kPxHeaderSize) {
    std::uint8_t header[qv::kPxRelayHeaderSize];
    const int have =
        in.Count() >= qv::kPxRelayHeaderSize ? qv::kPxRelayHeaderSize : qv::kPxHeaderSize;
    in.Peek(have, header);
    if (!qv::IsValidFrameHeader(header, static_cast<std::size_t>(have))) break;
    const int length = qv::ReadFrameLength(header);
    FuzzCheck(length >= qv::kPxHeaderSize && length <= qv::kPxMaxFrameSize);
    if (in.Count() < length) break;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(length));
    in.Read(length, frame.data());
    auto message = qv::PxReadFrame(crypto, frame.data(), length);
    if (!message) continue;
    std::string dump;
    message->DumpTo(dump);
    FuzzCheck(!dump.empty());
    std::vector<std::uint8_t> again;
    if (message->Serialize(again)) {
      FuzzCheck(static_cast<int>(again.size()) <= qv::kPxMaxFrameSize);
      auto back = qv::PxReadFrame(crypto, again.data(), static_cast<int>(again.size()));
      FuzzCheck(back != nullptr);
      std::string dumpAgain;
      back->DumpTo(dumpAgain);
      FuzzCheck(dumpAgain == dump);
    }
  }
  return 0;
}
