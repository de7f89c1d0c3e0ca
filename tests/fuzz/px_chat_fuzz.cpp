// Lines from the lobby chat server. The input is the deciphered text: it is
// sealed with the chat stream key into length-prefixed frames (cut wherever
// the input's first byte says) and read back the way the client's stream
// does, so that every line reaches the parser and every callback; the raw
// input then goes through the frame reader as well, as a hostile stream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "online/service/px_chat_client.h"
#include "online/service/px_socket.h"
#include "online/service/service_constants.h"

namespace {

void Text(const char* text) {
  FuzzCheck(std::strlen(text) < 100000);
}
void Pair(const char* a, const char* b) {
  FuzzCheck(std::strlen(a) + std::strlen(b) < 100000);
}
void Ids(const char* nick, int, int) {
  Text(nick);
}
void Leave(const char* nick, int, int, const char* reason) {
  Pair(nick, reason);
}
void Members(int, int, const char* const* names, int count) {
  FuzzCheck(count >= 0 && count <= qv::kPxChatBatchSize);
  for (int i = 0; i < count; ++i)
    FuzzCheck(std::strlen(names[i]) <= qv::kPxChatMemberLength);
}
void Group(const char* nick, const char* name, int, int, const char* text, int, int, int, int,
           const char* font) {
  FuzzCheck(std::strlen(name) < 64 && std::strlen(font) < 132);
  Pair(nick, text);
}
void Private(const char* nick, const char* name, const char* text, int, int, int, int,
             const char* font) {
  Group(nick, name, 0, 0, text, 0, 0, 0, 0, font);
}
void Connected() {}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 100000) return 0;
  static bool made = [] {
    qv::pxChatCreate("Fuzz");
    qv::pxChatLogin("me", "user", "Fuzz");
    qv::pxChatSetCallback1(Text);
    qv::pxChatSetCallback2(Pair);
    qv::pxChatSetCallback3(Text);
    qv::pxChatSetCallback4(Connected);
    qv::pxChatSetCallback5(Pair);
    qv::pxChatSetCallback6(Ids);
    qv::pxChatSetCallback7(Leave);
    qv::pxChatSetCallback8(Members);
    qv::pxChatSetCallback9(Group);
    qv::pxChatSetCallback10(Private);
    qv::pxChatSetCallback11(Group);
    qv::pxChatSetCallback12(Private);
    qv::pxChatSetCallback13(Pair);
    return true;
  }();
  (void)made;
  qv::PxChatClient* client = qv::pxChatClient();
  const auto& key = qv::ActiveServiceConstants().chatKey;
  auto cipher = qv::PxCipher::Create(qv::kPxBlowfish, key.data(), key.size());
  const std::size_t piece = 64 + data[0] * 16u;
  qv::PxByteQueue sealed;
  for (std::size_t at = 1; at < size; at += piece) {
    const int n = static_cast<int>(std::min(piece, size - at));
    int length = 0;
    cipher->Encrypt(data + at, n, nullptr, length);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(length) + 2);
    if (!cipher->Encrypt(data + at, n, frame.data() + 2, length)) continue;
    frame[0] = static_cast<std::uint8_t>(length >> 8);
    frame[1] = static_cast<std::uint8_t>(length);
    sealed.Append(frame.data(), length + 2);
  }
  client->ProcessFrames(sealed);
  qv::PxByteQueue raw;
  raw.Append(data, static_cast<int>(size));
  client->ProcessFrames(raw);
  return 0;
}
