// The payloads of the program's private messages that carry more than two
// numbers, each read through the accessor of its message: null when the event
// is another message or carries no payload of that type.
#pragma once

#include <array>
#include <string>

#include "platform/app_messages.h"
#include "platform/qt/app_event.h"

namespace qv {

// WM_QV_LAYOUT's size request (lParam 1): the window writes the height of its
// compact form into [1] and answers 1 when it has one.
using LayoutSizeRequest = std::array<int, 2>;
inline LayoutSizeRequest* LayoutSizeRequestOf(AppMessageEvent& event) {
  return MessagePayload<LayoutSizeRequest>(event, WM_QV_LAYOUT);
}

// WM_QV_SETROOMRECT: the room area the room window takes.
inline const MessageRect* RoomAreaOf(AppMessageEvent& event) {
  return MessagePayload<const MessageRect>(event, WM_QV_SETROOMRECT);
}

// WM_QV_GETROOMRECT: the rectangle the frame fills with the room's.
inline MessageRect* RoomRectRequestOf(AppMessageEvent& event) {
  return MessagePayload<MessageRect>(event, WM_QV_GETROOMRECT);
}

// WM_QV_SHOWTEXT: the text of the status line wParam.
inline const std::string* StatusTextOf(AppMessageEvent& event) {
  return MessagePayload<const std::string>(event, WM_QV_SHOWTEXT);
}

}  // namespace qv
