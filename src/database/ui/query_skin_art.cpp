#include "database/ui/query_skin_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

#include "gui/data/data_slots.h"
#include "gui/data/resource_manager.h"

namespace qv {

namespace {

constexpr int kSize = 18;

QImage FromSkin(const char* name) {
  ResourceManager* library = Slot9Resources();
  return library != nullptr ? getDIBByName(library, name) : QImage();
}

QImage DrawSwitch(bool on) {
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(70, 70, 70), 1.2));
  p.setBrush(on ? QColor(70, 170, 80) : QColor(200, 200, 200));
  p.drawRoundedRect(QRectF(1.5, 5.5, 15, 7), 3.5, 3.5);
  p.setBrush(QColor(250, 250, 250));
  p.drawEllipse(QRectF(on ? 9.5 : 1.5, 4.5, 7, 9));
  return image;
}

QImage DrawStar(bool on) {
  QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath star;
  for (int i = 0; i < 10; ++i) {
    double radius = i % 2 == 0 ? 8.0 : 3.4;
    double angle = -M_PI / 2 + i * M_PI / 5;
    QPointF point(9 + radius * std::cos(angle), 9.5 + radius * std::sin(angle));
    if (i == 0) {
      star.moveTo(point);
    } else {
      star.lineTo(point);
    }
  }
  star.closeSubpath();
  p.setPen(QPen(on ? QColor(150, 100, 0) : QColor(120, 120, 120), 1.0));
  p.setBrush(on ? QColor(250, 200, 40) : QColor(235, 235, 235));
  p.drawPath(star);
  return image;
}

QIcon TwoFaces(const char* offName, const char* onName, QImage (*draw)(bool)) {
  QImage off = FromSkin(offName);
  QImage on = FromSkin(onName);
  if (off.isNull()) off = draw(false);
  if (on.isNull()) on = draw(true);
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(off), QIcon::Normal, QIcon::Off);
  icon.addPixmap(QPixmap::fromImage(on), QIcon::Normal, QIcon::On);
  return icon;
}

}  // namespace

QIcon QueryLevelSwitchIcon() {
  return TwoFaces("QUERY_SWITCH_OFF", "QUERY_SWITCH_ON", DrawSwitch);
}

QIcon QueryLevelStarIcon() {
  return TwoFaces("QUERY_STAR_OFF", "QUERY_STAR_ON", DrawStar);
}

}  // namespace qv
