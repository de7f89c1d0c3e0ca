#include "mentor/ui/coach/colour_picker.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/room_background.h"

namespace qv {
namespace {

constexpr const char* kChannelNames[3] = {"Red", "Green", "Blue"};
// Each scale bar runs from a dark to the full value of its own channel.
constexpr std::uint32_t kScaleFrom[3] = {0x000010, 0x001000, 0x100000};
constexpr std::uint32_t kScaleTo[3] = {0x0000FF, 0x00FF00, 0xFF0000};

int ChannelOf(std::uint32_t colour, int channel) {
  return static_cast<int>((colour >> (8 * channel)) & 0xFF);
}

// A channel as typed: not a number or negative is 0, 256 or more is 255.
int TypedChannel(const QString& text, bool& rewrite) {
  bool ok = false;
  const long long value = text.trimmed().toLongLong(&ok);
  const int channel = ok ? static_cast<int>(std::clamp<long long>(value, 0, 255)) : 0;
  rewrite = !ok || value != channel;
  return channel;
}

// A plain painted area: the mixed colour or a channel's scale.
class PaintedBox : public QWidget {
 public:
  PaintedBox(QWidget* parent, std::function<void(QPainter&, const QRect&)> paint)
      : QWidget(parent), paint_(std::move(paint)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paint_(p, rect());
  }

 private:
  std::function<void(QPainter&, const QRect&)> paint_;
};

void FillHorizontalGradient(QPainter& p, const QRect& r, std::uint32_t left, std::uint32_t right) {
  QLinearGradient gradient(r.topLeft(), r.topRight());
  gradient.setColorAt(0, ColorFromColorRef(left));
  gradient.setColorAt(1, ColorFromColorRef(right));
  p.fillRect(r, gradient);
}

}  // namespace

ColourPickerDialog::ColourPickerDialog(QWidget* parent, std::uint32_t colour)
    : QDialog(parent), colour_(colour) {
  setObjectName("COLOR_SELECT");
  setWindowTitle("Select Color");
  auto* grid = new QGridLayout;
  for (int c = 0; c < 3; ++c) {
    grid->addWidget(new QLabel(kChannelNames[c], this), c * 2, 0);
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, 255);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setValue(ChannelOf(colour, c));
    slider->setMinimumWidth(200);
    sliders_[static_cast<std::size_t>(c)] = slider;
    grid->addWidget(slider, c * 2, 1);
    auto* field = new QLineEdit(QString::number(ChannelOf(colour, c)), this);
    field->setFixedWidth(48);
    fields_[static_cast<std::size_t>(c)] = field;
    grid->addWidget(field, c * 2, 2);
    auto* scale = new PaintedBox(this, [c](QPainter& p, const QRect& r) {
      FillHorizontalGradient(p, r, kScaleFrom[c], kScaleTo[c]);
    });
    scale->setFixedHeight(6);
    grid->addWidget(scale, c * 2 + 1, 1);
    connect(slider, &QSlider::valueChanged, this, [this, c] { SliderMoved(c); });
    connect(field, &QLineEdit::textChanged, this, [this, c] { FieldEdited(c); });
  }
  swatch_ = new PaintedBox(this, [this](QPainter& p, const QRect& r) {
    p.fillRect(r, ColorFromColorRef(colour_));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(r.adjusted(0, 0, -1, -1));
  });
  swatch_->setFixedSize(49, 49);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* top = new QHBoxLayout;
  top->addLayout(grid, 1);
  top->addWidget(swatch_, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
}

void ColourPickerDialog::SetChannel(int channel, int value) {
  const int shift = 8 * channel;
  // A colour mixed here carries nothing in its top byte.
  colour_ =
      (colour_ & 0xFFFFFFu & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value) << shift);
  swatch_->update();
}

void ColourPickerDialog::SliderMoved(int channel) {
  if (writing_) return;
  writing_ = true;
  const int value = Slider(channel)->value();
  Field(channel)->setText(QString::number(value));
  writing_ = false;
  SetChannel(channel, value);
}

void ColourPickerDialog::FieldEdited(int channel) {
  if (writing_) return;
  writing_ = true;
  QLineEdit* field = Field(channel);
  bool rewrite = false;
  const int value = TypedChannel(field->text(), rewrite);
  if (rewrite) {
    field->setText(QString::number(value));
    // Selected, the next key typed replaces the corrected value.
    field->selectAll();
  }
  Slider(channel)->setValue(value);
  writing_ = false;
  SetChannel(channel, value);
}

int ChooseColour(QWidget* owner, std::uint32_t& colour) {
  ColourPickerDialog dialog(owner != nullptr ? owner : TheMainFrame(), colour);
  if (RunModalDialog(&dialog, false) != QDialog::Accepted) return 0;
  colour = dialog.Colour();
  return 1;
}

}  // namespace qv
