#include "shell/single_instance.h"

#include <unistd.h>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <memory>

namespace qv {
namespace {

constexpr int kAnswerWaitMs = 2000;
const char kRaiseRequest[] = "raise\n";

struct Instance {
  std::unique_ptr<QLockFile> lock;
  std::unique_ptr<QLocalServer> server;
};

Instance& TheInstance() {
  static Instance instance;
  return instance;
}

QString LockPath(const QString& name) {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(name + ".lock");
}

// Asks the running copy to come to the front; true when it answered.
bool AskRunningCopy(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  if (!socket.waitForConnected(kAnswerWaitMs)) return false;
  socket.write(kRaiseRequest);
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  if (!socket.waitForReadyRead(kAnswerWaitMs)) return false;
  return socket.readAll().startsWith("ok");
}

}  // namespace

QString DefaultInstanceName() {
  return QStringLiteral("quorvane-tidewater-%1").arg(static_cast<unsigned>(getuid()));
}

InstanceCheck CheckSingleInstance(const QString& name, std::function<void()> raise) {
  Instance& instance = TheInstance();
  auto lock = std::make_unique<QLockFile>(LockPath(name));
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    // A lock left by a copy that died is removed by tryLock itself (the
    // holder's process id no longer exists); this one belongs to a live copy.
    return AskRunningCopy(name) ? InstanceCheck::kRaisedOther : InstanceCheck::kNoAnswer;
  }
  instance.lock = std::move(lock);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(name);  // a socket file left by a crash
  if (server->listen(name)) {
    QLocalServer* raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, raise] {
      while (QLocalSocket* socket = raw->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, raise] {
          if (!socket->canReadLine()) return;
          const QByteArray request = socket->readLine();
          if (request == kRaiseRequest && raise) raise();
          socket->write("ok\n");
          socket->flush();
        });
      }
    });
    instance.server = std::move(server);
  }
  return InstanceCheck::kFirst;
}

void ReleaseSingleInstance() {
  Instance& instance = TheInstance();
  if (instance.server) instance.server->close();
  instance.server.reset();
  if (instance.lock) instance.lock->unlock();
  instance.lock.reset();
}

}  // namespace qv
