#include "shell/splash.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSplashScreen>

#include "app/text_table.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

QPointer<QSplashScreen>& Splash() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<QSplashScreen> splash;
  return splash;
}

QPixmap SplashPicture() {
  QPixmap picture(480, 280);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, picture.height());
  gradient.setColorAt(0, QColor(18, 52, 70));
  gradient.setColorAt(1, QColor(6, 16, 24));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(QColor(196, 170, 110));
  painter.drawRect(picture.rect().adjusted(6, 6, -7, -7));
  QFont title = painter.font();
  title.setPointSize(20);
  title.setBold(true);
  painter.setFont(title);
  painter.setPen(QColor(236, 226, 200));
  painter.drawText(picture.rect().adjusted(0, 0, 0, -40), Qt::AlignCenter,
                   QString::fromStdString(LoadText(1)));
  QFont line = painter.font();
  line.setPointSize(10);
  line.setBold(false);
  painter.setFont(line);
  painter.setPen(QColor(170, 190, 200));
  painter.drawText(picture.rect().adjusted(0, 60, 0, 0), Qt::AlignCenter, "Loading...");
  return picture;
}

}  // namespace

bool StartSplash() {
  if (Splash()) return true;
  if (QGuiApplication::primaryScreen() == nullptr) return false;
  auto* splash = new QSplashScreen(SplashPicture());
  splash->setCursor(Qt::BusyCursor);
  splash->show();
  Splash() = splash;
  PumpSplash();
  return true;
}

void PumpSplash() {
  if (Splash()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int EndSplash() {
  QSplashScreen* splash = Splash();
  if (splash == nullptr) return 0;
  Splash() = nullptr;
  splash->close();
  delete splash;
  return 1;
}

QSplashScreen* TheSplash() {
  return Splash();
}

}  // namespace qv
