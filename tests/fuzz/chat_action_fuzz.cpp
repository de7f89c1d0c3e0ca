// A chat server's line as the chat engine turns it into a game frame.
#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "online/front/network_message.h"
#include "online/front/service_engines.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto kind = static_cast<qv::ChatLineKind>(data[0] % 3);
  const std::string text(FuzzText(data + 1, size - 1));
  std::vector<std::uint8_t> frame;
  int target = 0;
  qv::IsNicknameClash(text.c_str(), "ada");
  if (!qv::ChatLineFrame(kind, text.c_str(), frame, target)) return 0;
  qv::GameMessageFrame read;
  FuzzCheck(qv::GameMessageFrame::Read(frame.data(), static_cast<int>(frame.size()), read));
  // Every frame ends inside its fixed size, and text payloads stay terminated.
  FuzzCheck(frame.size() <= 5 + 512 || kind != qv::ChatLineKind::kAction);
  if (read.type != qv::kMsgClanInvite) FuzzCheck(frame.back() == 0);
  return 0;
}
