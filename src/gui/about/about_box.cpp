/*
 * Runs the About box: one timer changes the slide, another scrolls the text, and paintEvent draws
 * both from the current state. The text also steers the pictures, as a picture row calls
 * ShowPicture through the scroller's callback while it is being decoded. The hidden_ flag marks
 * the hidden credits: it stops the slideshow, so that only the text changes the picture, and gives
 * the Close button its other meaning. The index current_ equals the number of slides when there is
 * none to show, and readers test for that.
 */
#include "gui/about/about_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <random>

#include "gui/about/about_texts.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/window_utils.h"
#include "gui/skin/gui_skin.h"

#ifndef QV_PROGRAM_VERSION
// Stands in when the build does not define the version.
#define QV_PROGRAM_VERSION "0"
#endif

namespace qv {
namespace {

constexpr int kAboutSlot = 8;
constexpr char kAboutArchive[] = "data\\tdata\\about";
// Lives as long as the program, so CurrentSlide can answer a reference to it when there is no
// slide.
const std::string kNoSlide;

std::string Upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for negative values other than EOF,
  // which a char above 127 can be.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The comparison is exact and the table is in upper case, so the name has to be converted first.
bool IsPortrait(const std::string& upperName) {
  return std::find(std::begin(kPortraitSlides), std::end(kPortraitSlides), upperName) !=
         std::end(kPortraitSlides);
}

}  // namespace

// Each place is 44 pixels square, in the box's own coordinates: the first covers x 8 to 51 and y
// 12 to 55.
const std::array<QRect, 4> AboutBox::kSecretPlaces = {
    QRect(8, 12, 44, 44), QRect(134, 12, 44, 44), QRect(134, 340, 44, 44), QRect(8, 340, 44, 44)};

std::string ProgramVersionText() {
  return QV_PROGRAM_VERSION;
}

std::vector<AboutSlide> LoadAboutSlides(const DataIndex& index, const std::string& dataPath) {
  std::vector<AboutSlide> slides;
  for (const DataArchiveEntry& entry : index.entries) {
    std::string name = Upper(entry.name);
    if (name.find(".BMP") == std::string::npos) continue;
    std::vector<std::uint8_t> bytes;
    DataItemInfo info;
    if (!datLoadBitmap(dataPath, entry.name, index, bytes, info)) continue;
    QImage image;
    if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP")) continue;
    // Worked out before the push below, which moves the name away.
    const bool special = IsPortrait(name);
    slides.push_back(AboutSlide{std::move(name), std::move(image), special});
  }
  std::shuffle(slides.begin(), slides.end(), std::mt19937(std::random_device{}()));
  return slides;
}

std::vector<AboutSlide> LoadAboutSlidesFromSlot() {
  // A slot that is loaded already is used as it is; otherwise it is opened here and stays open
  // afterwards.
  if (!DataSlotLoaded(kAboutSlot) && OpenDataSlot(kAboutArchive, kAboutSlot) == 0) return {};
  const DataSlot* slot = DataSlotRecord(kAboutSlot);
  if (slot == nullptr || !slot->index) return {};
  return LoadAboutSlides(*slot->index, slot->dataPath);
}

AboutBox::AboutBox(QWidget* parent, std::vector<AboutSlide> slides, std::string version)
    : QDialog(parent), slides_(std::move(slides)) {
  setObjectName(QStringLiteral("CREDITBOX"));
  setWindowTitle(QStringLiteral("About Quorvane: Tidewater Edition"));
  setFont(TheGuiFonts().defaultFont);
  // The version and the callback are set before the timer starts, because the scroller uses them
  // when it decodes a row.
  scroller_.version = "Version " + version;
  scroller_.onPicture = [this](const std::string& name) { ShowPicture(name); };

  auto* about = new QPushButton(QStringLiteral("&About"), this);
  auto* credits = new QPushButton(QStringLiteral("C&redits"), this);
  auto* history = new QPushButton(QStringLiteral("&History"), this);
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  about->setObjectName(QStringLiteral("about"));
  credits->setObjectName(QStringLiteral("credits"));
  history->setObjectName(QStringLiteral("history"));
  close->setObjectName(QStringLiteral("close"));
  // Keeps the Enter key from pressing one of these buttons as the dialog's default.
  for (QPushButton* button : {about, credits, history, close})
    button->setAutoDefault(false);
  version_ = new QLabel(QString::fromStdString(scroller_.version), this);
  version_->setObjectName(QStringLiteral("version"));
  version_->setAlignment(Qt::AlignCenter);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(about);
  buttons->addWidget(credits);
  buttons->addWidget(history);
  buttons->addWidget(close);
  auto* column = new QVBoxLayout;
  column->addLayout(buttons);
  column->addWidget(version_);
  auto* layout = new QVBoxLayout(this);
  // The margins keep the layout clear of the painted parts: with the text area ending at x 452 and
  // y 399, the buttons start at x 194 and y 407 in a box of 460 by 479.
  layout->setContentsMargins(kTextArea.left(), kTextArea.bottom() + 8, 8, 8);
  layout->addLayout(column);
  setFixedSize(kTextArea.right() + 8, kTextArea.bottom() + 80);

  connect(about, &QPushButton::clicked, this, [this] { ShowText(AboutText()); });
  connect(credits, &QPushButton::clicked, this, [this] { ShowText(CreditsText()); });
  connect(history, &QPushButton::clicked, this, [this] { ShowText(HistoryText()); });
  connect(close, &QPushButton::clicked, this, &AboutBox::CloseClicked);

  FirstPlainSlide();
  ShowText(AboutText());
  tick_.setInterval(kTickMs);
  connect(&tick_, &QTimer::timeout, this, &AboutBox::Tick);
  tick_.start();
  slideTimer_.setInterval(kSlideMs);
  connect(&slideTimer_, &QTimer::timeout, this, &AboutBox::NextSlide);
  slideTimer_.start();
  if (parent != nullptr) CenterWindow(this, parent);
}

const std::string& AboutBox::CurrentSlide() const {
  return current_ < slides_.size() ? slides_[current_].name : kNoSlide;
}

void AboutBox::FirstPlainSlide() {
  // Stays at this value, meaning no slide, when the list is empty or holds special slides only.
  current_ = slides_.size();
  for (std::size_t i = 0; i < slides_.size(); ++i)
    if (!slides_[i].special) {
      current_ = i;
      break;
    }
}

void AboutBox::NextSlide() {
  if (hidden_ || slides_.empty()) return;
  // Tries each slide once, beginning after the current one and wrapping round: with three slides
  // and current_ at 2, the order is 0, 1, 2. If all are special, current_ stays as it is.
  for (std::size_t step = 1; step <= slides_.size(); ++step) {
    const std::size_t next = (current_ + step) % slides_.size();
    if (!slides_[next].special) {
      current_ = next;
      break;
    }
  }
  update(0, 0, kTextArea.left(), kTextArea.bottom() + 1);
}

// Finds special slides too, unlike the slideshow. An unknown name leaves the present slide up.
void AboutBox::ShowPicture(const std::string& name) {
  const std::string upper = Upper(name);
  for (std::size_t i = 0; i < slides_.size(); ++i)
    if (slides_[i].name == upper) {
      current_ = i;
      update(0, 0, kTextArea.left(), kTextArea.bottom() + 1);
      return;
    }
}

void AboutBox::ShowText(std::vector<std::string_view> text) {
  // Copied first, as the move below empties the argument. Only the views are copied, so the
  // characters must outlive the box's use of them.
  text_ = text;
  scroller_.SetText(std::move(text));
  update(kTextArea.adjusted(-1, -1, 1, 1));
}

void AboutBox::Tick() {
  scroller_.Tick();
  // Only the text area is repainted; if the step reached a picture row, ShowPicture has asked for
  // the slide's part itself.
  update(kTextArea);
}

void AboutBox::CloseClicked() {
  if (!hidden_) {
    done(1);
    return;
  }
  hidden_ = false;
  hits_ = 0;
  ShowText(AboutText());
  // The hidden credits may have left a portrait up, so the slideshow starts again from a plain
  // slide.
  FirstPlainSlide();
  update();
}

void AboutBox::mousePressEvent(QMouseEvent* event) {
  // Other clicks go to the base class and leave hits_ alone, so a sequence that was begun survives
  // a change of slide.
  if (event->button() != Qt::RightButton || hidden_ || CurrentSlide() != kSecretSlide) {
    QDialog::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  // hits_ is also the index of the place expected next and stays within 0 to 3. A miss clears it
  // without being counted afresh: after two hits, a click on the first place gives 0, not 1.
  if (!kSecretPlaces[static_cast<std::size_t>(hits_)].contains(point)) {
    hits_ = 0;
    return;
  }
  if (++hits_ < static_cast<int>(kSecretPlaces.size())) return;
  hits_ = 0;
  hidden_ = true;
  ShowText(HiddenCreditsText());
}

void AboutBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  const QColor frame = colours.color(QPalette::Dark);
  // The slide with its frame.
  if (current_ < slides_.size()) {
    const QImage& image = slides_[current_].image;
    painter.drawImage(kSlideAt, image);
    painter.setPen(frame);
    painter.drawRect(QRect(kSlideAt, image.size()).adjusted(-1, -1, 0, 0));
  }
  // The text area: 19 rows from the scroller's offset, clipped to the area.
  painter.fillRect(kTextArea, colours.color(QPalette::Base));
  painter.setPen(frame);
  // drawRect's outline lies one pixel beyond the rectangle's right and bottom edges, so only the
  // left and top are moved: the frame runs at x 193 and 453, just outside the area.
  painter.drawRect(kTextArea.adjusted(-1, -1, 0, 0));
  painter.save();
  painter.setClipRect(kTextArea);
  painter.setPen(colours.color(QPalette::Text));
  painter.setFont(font());
  const auto& lines = scroller_.Lines();
  for (int row = 0; row < CreditsScroller::kVisibleRows; ++row) {
    const CreditsLine& line = lines[static_cast<std::size_t>(row)];
    if (line.text.empty()) continue;
    // The rows still fill the area at the lowest offset: at -21 the last one starts at y 5 - 21 +
    // 396 = 380 and ends at 401, past the area's bottom at 399.
    QRect place(kTextArea.left() + 4,
                kTextArea.top() + scroller_.Offset() + CreditsScroller::kRowHeight * row,
                kTextArea.width() - 8, CreditsScroller::kRowHeight);
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    switch (line.align) {
      case CreditsAlign::kCentre:
        flags |= Qt::AlignHCenter;
        break;
      case CreditsAlign::kRight:
        flags |= Qt::AlignRight;
        break;
      case CreditsAlign::kTab:
        // Only the left edge moves: the width of 259 gives 51, so the text starts at x 245.
        place.setLeft(kTextArea.left() + kTextArea.width() / 5);
        flags |= Qt::AlignLeft | Qt::TextExpandTabs;
        break;
      case CreditsAlign::kLeft:
        flags |= Qt::AlignLeft;
        break;
    }
    painter.drawText(place, flags, QString::fromStdString(line.text));
  }
  painter.restore();
}

}  // namespace qv
