// The About box "CREDITBOX": a slideshow of the about archive's pictures on
// the left and one of three texts (About, Credits, History) scrolling up on
// the right, one pixel every 40 ms, with the program's version below the
// buttons. Right-clicking four places of the "box9000.bmp" slide in order
// starts the hidden credits; Close ends them before it ends the box.
#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QTimer>

#include <array>
#include <string>
#include <vector>

#include "gui/about/credits_scroller.h"

class QLabel;
class QPushButton;

namespace qv {

struct DataIndex;

struct AboutSlide {
  std::string name;  // upper case
  QImage image;
  bool special = false;  // shown only by a text's picture row
};

// The bitmap items of an about archive, shuffled; items that do not read as
// bitmaps are left out.
std::vector<AboutSlide> LoadAboutSlides(const DataIndex& index, const std::string& dataPath);
// Data slot 8's archive ("data\tdata\about"); none when it does not open.
std::vector<AboutSlide> LoadAboutSlidesFromSlot();

// The program's version as the build states it.
std::string ProgramVersionText();

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  // Client geometry: the text area, the slide's place, the version line.
  static constexpr QRect kTextArea{QPoint(194, 5), QPoint(452, 399)};
  static constexpr QPoint kSlideAt{0, 4};
  static constexpr int kTickMs = 40;
  static constexpr int kSlideMs = 5000;
  // The places of "box9000.bmp" a right-click must hit, in this order.
  static const std::array<QRect, 4> kSecretPlaces;
  static constexpr char kSecretSlide[] = "BOX9000.BMP";

  AboutBox(QWidget* parent, std::vector<AboutSlide> slides, std::string version);

  // What the box shows (tests).
  const std::string& CurrentSlide() const;
  bool HiddenCreditsRunning() const { return hidden_; }
  int SecretHits() const { return hits_; }
  const CreditsScroller& Scroller() const { return scroller_; }
  const std::vector<std::string_view>& CurrentText() const { return text_; }

  // The slide timer's step: the next slide that is not special.
  void NextSlide();
  // One step of the 40 ms timer.
  void Tick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void ShowText(std::vector<std::string_view> text);
  void ShowPicture(const std::string& name);
  void CloseClicked();
  void FirstPlainSlide();

  std::vector<AboutSlide> slides_;
  std::size_t current_ = 0;
  CreditsScroller scroller_;
  std::vector<std::string_view> text_;
  bool hidden_ = false;
  int hits_ = 0;
  QTimer tick_;
  QTimer slideTimer_;
  QLabel* version_ = nullptr;
};

}  // namespace qv
