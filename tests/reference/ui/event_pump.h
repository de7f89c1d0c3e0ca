// Runs the Qt event loop of a window test for a while, deferred deletions
// included.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <chrono>

namespace qv {

// Handles the pending events, then keeps handling them for ms milliseconds.
inline void Pump(int ms = 0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  } while (std::chrono::steady_clock::now() < end);
}

}  // namespace qv
