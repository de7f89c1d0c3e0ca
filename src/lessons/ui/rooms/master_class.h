// The Master Class dialog: the children's progress certificate. It shows the
// player's name, the total of the four star counters the kids lessons earn,
// a row of stars for three of them, and offers to print a certificate once
// the total reaches 10, 25, 50 or 100.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <array>

class QLabel;
class QPushButton;

namespace qv {

// The certificate buttons' thresholds, lowest first.
inline constexpr std::array<int, 4> kCertificateThresholds = {10, 25, 50, 100};

// The one certificate a total allows (its threshold), 0 for none.
int CertificateForTotal(int total);

// Copies the star count times into the background across the area's width
// (left, top, right): side by side, or squeezed to fit when count stars of
// full width would not. Answers the x for the counter's label, the area's
// left when there are no stars.
int DrawStars(const QImage& star, QImage& background, const QRect& area, int count);

class MasterClassDialog : public QDialog {
  Q_OBJECT
 public:
  // counters: the user's four star counters.
  MasterClassDialog(QWidget* owner, const std::string& name, const std::array<int, 4>& counters);

  QPushButton* certificateButton(int threshold) const;
  QLabel* counterLabel(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  QLabel* totalLabel() const { return total_; }
  const QImage& background() const { return background_; }
  int total() const { return totalValue_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void printCertificate();

  QImage background_;
  std::array<QPushButton*, 4> buttons_{};
  std::array<QLabel*, 3> rows_{};
  QLabel* total_ = nullptr;
  std::string name_;
  int totalValue_ = 0;
};

// Runs the dialog for the current user, the current game's clock paused.
void ShowMasterClass(QWidget* owner);

}  // namespace qv
