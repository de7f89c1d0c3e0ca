// Challenge notifications: small captionless windows stacked upwards above
// the bottom-right corner of the main window, at most eight, each closing by
// itself after its time-out (20 s unless the caller says otherwise) or when
// clicked and its owner's callback agrees. A challenge, a lesson invitation
// and a friend coming online show one.
//
// Where a notification goes is `ToastPlacement`, a pure function of the
// main window's geometry and the notification's slot, so that the stacking
// can be checked without windows. The stack follows the main window: it is
// placed again when the main window moves or is resized and hidden while the
// program is in the background.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <functional>

class QWidget;

namespace qv {

inline constexpr int kMaxToasts = 8;
inline constexpr int kDefaultToastTimeoutMs = 20000;

struct ToastData {
  std::int32_t userValue = 0;  // the caller's own value
  std::int32_t timeoutMs = 0;  // 0: 20000
  std::array<char, 128> text{};
};

// The window and the copy of the caller's data; true closes the window.
using ToastCallback = std::function<bool(QWidget* window, const ToastData& data)>;

// Top-left corner of the notification at slot (1 the lowest): its right
// edge on the right edge of the reference area, 12 pixels above the
// area's bottom for the first, 4 pixels between notifications. The area is
// the main window's client area in screen coordinates.
QPoint ToastPlacement(const QRect& referenceArea, const QSize& window, int slot);

// Null when data is null or eight notifications are open.
QWidget* ShowChallengeToast(QWidget* owner, const ToastData* data, ToastCallback callback);
void DestroyAllToasts();
void RepositionAllToasts();
void ShowAllToasts(bool visible);
void EnableAllToasts(bool enable);
void SetToastsTopmost();
void SetToastsNotTopmost();
// Open notifications, oldest first (tests and the window bindings).
int ToastCount();
QWidget* ToastWindow(int index);

}  // namespace qv
