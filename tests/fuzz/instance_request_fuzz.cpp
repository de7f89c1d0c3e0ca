// The single-instance socket as a second start (or any program of the user)
// reaches it: the bytes sent on one connection, the running copy's answer
// and whether it came to the front. Only the line "raise" brings it there;
// any whole line of up to 64 bytes is answered "ok", a longer one not at all.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>

#include <cstdlib>
#include <string_view>

#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "fuzz_widget_app.h"
#include "shell/single_instance.h"

namespace {

constexpr int kAnswerWaitMs = 2000;
const QString kName = QStringLiteral("qv-fuzz");

int g_raised = 0;

// This process is the running copy, with its lock and socket in a runtime
// folder of its own.
void BecomeTheRunningCopy() {
  static const bool done = [] {
    ::setenv("XDG_RUNTIME_DIR", qv::FuzzTempFolder::Path().c_str(), 1);
    qv::fuzz::EnsureWidgetApplication();
    FuzzCheck(qv::CheckSingleInstance(kName, [] { ++g_raised; }) == qv::InstanceCheck::kFirst);
    std::atexit(qv::ReleaseSingleInstance);
    return true;
  }();
  (void)done;
}

void Pump() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  BecomeTheRunningCopy();
  const std::string_view bytes = FuzzText(data, size);
  // A first line longer than a request can be is refused: the connection ends unanswered.
  const bool wholeLine = bytes.find('\n') != std::string_view::npos && bytes.find('\n') < 64;
  const bool raise = bytes.substr(0, bytes.find('\n') + 1) == "raise\n";

  g_raised = 0;
  QLocalSocket client;
  client.connectToServer(qv::InstanceSocketPath(kName));
  FuzzCheck(client.waitForConnected(kAnswerWaitMs));
  client.write(bytes.data(), static_cast<qint64>(bytes.size()));
  client.flush();
  // A whole line is answered; without one the copy waits for the rest.
  QByteArray answer;
  QElapsedTimer clock;
  clock.start();
  for (int pass = 0; answer.isEmpty() && (wholeLine ? clock.elapsed() < kAnswerWaitMs : pass < 8);
       ++pass) {
    Pump();
    client.waitForReadyRead(1);
    answer += client.readAll();
  }
  FuzzCheck(wholeLine ? answer.startsWith("ok\n") : answer.isEmpty());
  FuzzCheck(g_raised == (raise ? 1 : 0));
  client.disconnectFromServer();
  if (client.state() != QLocalSocket::UnconnectedState) client.waitForDisconnected(kAnswerWaitMs);
  for (int pass = 0; pass < 4; ++pass) {
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return 0;
}
