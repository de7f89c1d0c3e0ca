// The teacher's board steps as they arrive at a student (first byte: who
// sent them and whether the student's join is pending), into the receiver.
#include <vector>

#include "fuzz_entry.h"
#include "online/lesson_messages.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto sender = static_cast<std::uint16_t>(data[0] & 3);
  const bool joining = (data[0] & 4) != 0;
  qv::LessonMessageHooks hooks;
  hooks.senderContext = [joining](std::uint16_t id) {
    qv::MessageSenderContext c;
    c.senderKnown = id != 0;
    c.senderIsHost = id == 1;
    c.senderId = id;
    c.joinPending = joining;
    return c;
  };
  bool heard = false;
  qv::TeachSteps steps;
  hooks.onTeachSteps = [&](const qv::TeachSteps& t) {
    heard = true;
    steps = t;
  };
  std::vector<std::uint8_t> frame;
  if (!qv::GameMessageFrame::Build(qv::kMsgTeachMove, 0, data + 1, static_cast<int>(size - 1),
                                   frame))
    return 0;
  qv::CTeachMoveMessage receiver(&hooks);
  receiver.Receive(sender, frame.data(), static_cast<int>(frame.size()));
  if (!heard) return 0;
  FuzzCheck(sender == 1);
  FuzzCheck(steps.steps.size() <= static_cast<std::size_t>(qv::kMaxTeachSteps));
  FuzzCheck(3 + 5 * steps.steps.size() == size - 1);
  FuzzCheck(!steps.restart || joining);
  return 0;
}
