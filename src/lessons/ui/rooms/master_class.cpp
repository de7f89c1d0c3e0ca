#include "lessons/ui/rooms/master_class.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/users.h"
#include "game/chess_clock.h"
#include "game/game_record.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/gui_skin.h"
#include "platform/qt/modality.h"
#include "shell/game/printing.h"
#include "shell/main_frame.h"

namespace qv {
namespace {

constexpr int kWidth = 578;
constexpr int kHeight = 433;
constexpr int kTextNoPrinter = 243;

// The rows of stars: which counter, the area's left, top and right, and the
// y of the counter's label.
struct StarRow {
  int counter;
  int left;
  int top;
  int right;
  int labelY;
};
constexpr StarRow kStarRows[] = {
    {2, 128, 143, 515, 148},
    {0, 128, 215, 515, 220},
    {1, 128, 273, 515, 278},
};

// The colour a star picture keeps transparent, by its depth: the first
// palette entry of an indexed picture, magenta of a true-colour one.
QRgb TransparentKey(const QImage& star) {
  switch (star.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return star.colorCount() > 0 ? star.color(0) : qRgb(0, 0, 0);
    case QImage::Format_RGB16:
    case QImage::Format_RGB555:
      return qRgb(0xF8, 0x80, 0xF8);  // 0xFC1F as a 5-5-5 colour
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return qRgb(0xFF, 0xFF, 0xFF);
    default:
      return qRgb(0xFF, 0x00, 0xFF);
  }
}

std::array<int, 4> UserCounters() {
  std::array<int, 4> counters{};
  if (const UserRecord* user = CurrentUserRecord())
    counters = {user->beginnerTutorialsDone, user->beginnerDrillsDone, user->kidsGamePoints,
                user->lessonPoints};
  return counters;
}

}  // namespace

int CertificateForTotal(int total) {
  for (auto it = kCertificateThresholds.rbegin(); it != kCertificateThresholds.rend(); ++it)
    if (total >= *it) return *it;
  return 0;
}

int DrawStars(const QImage& star, QImage& background, const QRect& area, int count) {
  const int left = area.left();
  if (count <= 0 || star.isNull()) return left;
  const int width = area.right() - area.left();
  const int starWidth = star.width();
  const int step = starWidth * count > width ? (width - starWidth) / count : starWidth;
  QImage key = star.convertToFormat(QImage::Format_ARGB32);
  const QRgb transparent = TransparentKey(star) & 0xFFFFFF;
  for (int y = 0; y < key.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(key.scanLine(y));
    for (int x = 0; x < key.width(); ++x)
      if ((line[x] & 0xFFFFFF) == transparent) line[x] = 0;
  }
  QPainter painter(&background);
  for (int i = 0; i < count; ++i)
    painter.drawImage(QPoint(left + step * i, area.top()), key);
  return left + step * (count - 1) + starWidth + 10;
}

MasterClassDialog::MasterClassDialog(QWidget* owner, const std::string& name,
                                     const std::array<int, 4>& counters)
    : QDialog(owner), name_(name) {
  setObjectName("masterClass");
  setWindowTitle("Master Class");
  setFixedSize(kWidth, kHeight);
  long long sum = 0;
  for (int counter : counters)
    sum += counter;
  totalValue_ = static_cast<int>(std::clamp<long long>(sum, 0, 1'000'000'000));

  const int allowed = CertificateForTotal(totalValue_);
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const int threshold = kCertificateThresholds[i];
    auto* button = new QPushButton(QString::number(threshold), this);
    button->setObjectName(QStringLiteral("certificate%1").arg(threshold));
    button->setGeometry(150 + static_cast<int>(i) * 70, 350, 56, 28);
    button->setEnabled(threshold == allowed);
    connect(button, &QPushButton::clicked, this, &MasterClassDialog::printCertificate);
    buttons_[i] = button;
  }
  auto* close = new QPushButton("X", this);
  close->setObjectName("close");
  close->setGeometry(kWidth - 40, 8, 28, 24);
  connect(close, &QPushButton::clicked, this, [this] { done(0); });

  background_ = LoadQV256Bitmap("MASTER_CLASS_BACKGROUND");
  if (!background_.isNull()) background_ = background_.convertToFormat(QImage::Format_RGB32);
  const QImage star = LoadQV256Bitmap("MASTER_CLASS_STAR");

  // Dark ink on the certificate's paper, whatever the skin's text colour.
  setStyleSheet("QLabel { color: #3C2810; background: transparent; font-weight: bold; }");
  auto* nameLabel = new QLabel(QString::fromStdString(name), this);
  nameLabel->setObjectName("name");
  nameLabel->setGeometry(128, 60, 320, 24);
  total_ = new QLabel(QString::number(totalValue_), this);
  total_->setObjectName("total");
  total_->setGeometry(128, 96, 80, 24);
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    const StarRow& r = kStarRows[row];
    const int count = counters[static_cast<std::size_t>(r.counter)];
    int labelX = r.left;
    if (!background_.isNull())
      labelX =
          DrawStars(star, background_, QRect(QPoint(r.left, r.top), QPoint(r.right, r.top)), count);
    auto* label = new QLabel(count != 0 ? QString::number(count) : QString(), this);
    label->setObjectName(QStringLiteral("counter%1").arg(row));
    label->setGeometry(labelX, r.labelY, 40, 20);
    rows_[row] = label;
  }
}

QPushButton* MasterClassDialog::certificateButton(int threshold) const {
  for (std::size_t i = 0; i < buttons_.size(); ++i)
    if (kCertificateThresholds[i] == threshold) return buttons_[i];
  return nullptr;
}

void MasterClassDialog::paintEvent(QPaintEvent* event) {
  if (!background_.isNull()) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), background_);
  }
  QDialog::paintEvent(event);
}

void MasterClassDialog::printCertificate() {
  if (!DefaultPrinterExists()) {
    ShowMessageBox(LoadText(kTextNoPrinter), kMbOk);
    return;
  }
  PrintCertificate(TheMainFrame(), name_, true, totalValue_);
}

void ShowMasterClass(QWidget* owner) {
  GameRecord* game = CurrentGame();
  const bool pause = game != nullptr && !IsClockPaused(*game);
  if (pause) PauseClock(*game);
  const UserRecord* user = CurrentUserRecord();
  MasterClassDialog dialog(owner != nullptr ? owner : TheMainFrame(),
                           user != nullptr ? UserDisplayName(*user) : std::string(),
                           UserCounters());
  RunModalDialog(&dialog, false);
  // The dialog may have outlived the game (a room change from its owner).
  if (pause && CurrentGame() == game) ResumeClock(*game);
}

}  // namespace qv
