#include "shell/single_instance.h"
#include "platform/gui_thread.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

namespace qv {
namespace {

constexpr int kAnswerWaitMs = 2000;
// A copy that has just taken the lock listens a moment later.
constexpr int kConnectRetryMs = 100;
constexpr int kDisplayTagChars = 40;
const char kRaiseRequest[] = "raise\n";
// Requests are one short line; a connection that sends more than this without
// ending its line is closed rather than buffered without end.
constexpr qint64 kLongestRequest = 64;

struct Instance {
  int lockFd = -1;
  QString lockPath;
  QString socketPath;
  std::unique_ptr<QLocalServer> server;
};

Instance& TheInstance() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static Instance instance;
  return instance;
}

// The two file names as plain bytes, for the crash filter: a signal handler
// may only unlink what is already there.
char g_lockFile[4096];
char g_socketFile[4096];

void Remember(char (&out)[4096], const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  if (bytes.size() >= static_cast<qsizetype>(sizeof out)) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, bytes.constData(), static_cast<std::size_t>(bytes.size()) + 1);
}

QString RuntimeFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder;
}

enum class LockResult { kTaken, kHeldByOther, kUnavailable };

// Opens the lock file and takes the kernel's lock on it. The lock goes with
// the process, so a file left by a copy that died is simply taken over.
LockResult TakeLock(const QString& path, int& fd) {
  const QByteArray name = QFile::encodeName(path);
  for (int attempt = 0; attempt < 3; ++attempt) {
    fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return LockResult::kUnavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      fd = -1;
      return error == EWOULDBLOCK ? LockResult::kHeldByOther : LockResult::kUnavailable;
    }
    // A copy that ended between our open and our lock has removed the file:
    // this lock is then on a file that nobody else finds. Open it again.
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      // The process id, for a person looking at the file.
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
        // Only informative; the lock is what counts.
      }
      return LockResult::kTaken;
    }
    ::close(fd);
    fd = -1;
  }
  return LockResult::kUnavailable;
}

// Asks the running copy to come to the front; true when it answered.
bool AskRunningCopy(const QString& socketPath) {
  QElapsedTimer clock;
  clock.start();
  QLocalSocket socket;
  for (;;) {
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(kAnswerWaitMs)) break;
    if (clock.elapsed() >= kAnswerWaitMs) return false;
    QThread::msleep(kConnectRetryMs);
  }
  socket.write(kRaiseRequest);
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) return false;
  if (!socket.waitForReadyRead(kAnswerWaitMs)) return false;
  return socket.readAll().startsWith("ok");
}

void Listen(Instance& instance, std::function<void()> raise) {
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a copy that died; ours now, as the lock is.
  QLocalServer::removeServer(instance.socketPath);
  if (!server->listen(instance.socketPath)) return;
  QLocalServer* raw = server.get();
  QObject::connect(raw, &QLocalServer::newConnection, raw, [raw, raise] {
    while (QLocalSocket* socket = raw->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, raise] {
        if (!socket->canReadLine()) {
          if (socket->bytesAvailable() > kLongestRequest) socket->abort();
          return;
        }
        const QByteArray request = socket->readLine(kLongestRequest + 1);
        if (!request.endsWith('\n')) {
          socket->abort();
          return;
        }
        if (request == kRaiseRequest && raise) raise();
        socket->write("ok\n");
        socket->flush();
      });
    }
  });
  instance.server = std::move(server);
  Remember(g_socketFile, instance.socketPath);
}

}  // namespace

QString InstanceNameFor(unsigned userId, const QString& display) {
  // The display's own name without a path or a screen number (":0" and
  // ":0.0" are one session), in characters a file name takes.
  QString tag = display.section(QLatin1Char('/'), -1);
  const qsizetype colon = tag.lastIndexOf(QLatin1Char(':'));
  if (colon >= 0) {
    const qsizetype dot = tag.indexOf(QLatin1Char('.'), colon);
    if (dot >= 0) tag.truncate(dot);
  }
  QString clean;
  for (const QChar c : tag) {
    const bool plain = c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-'));
    clean += plain ? c : QLatin1Char('_');
  }
  while (clean.startsWith(QLatin1Char('_')))
    clean.remove(0, 1);
  while (clean.endsWith(QLatin1Char('_')))
    clean.chop(1);
  clean.truncate(kDisplayTagChars);
  QString name = QStringLiteral("quorvane-tidewater-%1").arg(userId);
  if (!clean.isEmpty()) name += QLatin1Char('-') + clean;
  return name;
}

QString DefaultInstanceName() {
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
  return InstanceNameFor(static_cast<unsigned>(::getuid()), display);
}

QString InstanceLockPath(const QString& name) {
  return QDir(RuntimeFolder()).filePath(name + QStringLiteral(".lock"));
}

QString InstanceSocketPath(const QString& name) {
  return QDir(RuntimeFolder()).filePath(name + QStringLiteral(".socket"));
}

InstanceCheck CheckSingleInstance(const QString& name, std::function<void()> raise) {
  Instance& instance = TheInstance();
  const QString lockPath = InstanceLockPath(name);
  const QString socketPath = InstanceSocketPath(name);
  QDir().mkpath(QFileInfo(lockPath).absolutePath());
  int fd = -1;
  switch (TakeLock(lockPath, fd)) {
    case LockResult::kHeldByOther:
      return AskRunningCopy(socketPath) ? InstanceCheck::kRaisedOther : InstanceCheck::kNoAnswer;
    case LockResult::kUnavailable:
      // No lock can be made here at all: the program runs as if it had none.
      return InstanceCheck::kFirst;
    case LockResult::kTaken:
      break;
  }
  instance.lockFd = fd;
  instance.lockPath = lockPath;
  instance.socketPath = socketPath;
  Remember(g_lockFile, lockPath);
  Listen(instance, std::move(raise));
  return InstanceCheck::kFirst;
}

void ReleaseSingleInstance() {
  Instance& instance = TheInstance();
  g_socketFile[0] = '\0';
  g_lockFile[0] = '\0';
  if (instance.server) {
    instance.server->close();
    QFile::remove(instance.socketPath);
  }
  instance.server.reset();
  if (instance.lockFd >= 0) {
    // Removed while still locked, so a copy that starts now makes a new one.
    QFile::remove(instance.lockPath);
    ::close(instance.lockFd);
  }
  instance.lockFd = -1;
  instance.lockPath.clear();
  instance.socketPath.clear();
}

void RemoveSingleInstanceFilesAfterCrash() {
  if (g_socketFile[0] != '\0') ::unlink(g_socketFile);
  if (g_lockFile[0] != '\0') ::unlink(g_lockFile);
}

}  // namespace qv
