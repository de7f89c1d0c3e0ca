// A web host's reply as the web client receives it, judged after every
// split of the bytes, and the answer's fields.
#include "fuzz_entry.h"
#include "online/front/web_reply.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = FuzzText(data, size);
  std::string answer;
  const qv::WebReplyState whole = qv::ReadWebReply(bytes, true, answer);
  // A closed reply is never left waiting, and an answer lies inside the bytes.
  FuzzCheck(whole != qv::WebReplyState::kIncomplete);
  if (whole == qv::WebReplyState::kAnswer) FuzzCheck(bytes.find(answer) != std::string_view::npos);
  // A prefix that is judged final is judged the same once more bytes come.
  const std::size_t cut = size / 2;
  std::string early;
  const qv::WebReplyState first = qv::ReadWebReply(bytes.substr(0, cut), false, early);
  if (first == qv::WebReplyState::kAnswer) {
    std::string later;
    FuzzCheck(qv::ReadWebReply(bytes, false, later) == first && later == early);
  }
  // Fields escape back to an answer that splits the same way.
  const auto fields = qv::SplitWebFields(answer);
  std::string again;
  for (const std::string& field : fields)
    again += qv::EscapeWebField(field) + "#";
  FuzzCheck(qv::SplitWebFields(again) == fields);
  return 0;
}
