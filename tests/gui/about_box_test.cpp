// The About box: slides from a small archive, the scrolling texts and the
// hidden credits' click sequence.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <set>
#include <string>

#include "gui/about/about_box.h"
#include "gui/about/about_texts.h"
#include "gui/about/credits_scroller.h"
#include "gui/data/data_archive.h"
#include "gui_temp_folder.h"
#include "qt_test_app.h"

namespace qv {
namespace {

// A one-colour bitmap of 186 by 392, the size the slides are expected to have.
std::string BitmapBytes(QColor colour) {
  QImage image(186, 392, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

// Supplies slides the way the program gets them: items are packed, written to the temporary folder
// as an index and a data file, loaded again and turned into slides.
class AboutSlides : public TempFolderTest {
 protected:
  // An archive of three plain slides, two portraits, a text and an item
  // named like a bitmap that is none.
  std::vector<AboutSlide> Slides(bool withOthers = true) {
    // Without the others, box9000.bmp is the only plain slide, so a box built from the result has
    // to open on it.
    std::vector<DataArchiveItem> items;
    auto add = [&](const char* name, std::string bytes) {
      items.push_back(DataArchiveItem{name, std::move(bytes), TypeCode("0000"), 0});
    };
    add("box9000.bmp", BitmapBytes(Qt::darkBlue));
    if (withOthers) {
      add("Walnut.bmp", BitmapBytes(Qt::darkYellow));
      add("harbor.BMP", BitmapBytes(Qt::cyan));
      add("notes.txt", "not a picture");
      // Begins like a bitmap but can't be decoded, so it has to be dropped although its name fits.
      add("broken.bmp", "BM but nothing more");
    }
    add("portrait_king.bmp", BitmapBytes(Qt::red));
    add("Portrait_Queen.BMP", BitmapBytes(Qt::magenta));
    std::string index, data, error;
    EXPECT_TRUE(PackDataArchive(items, index, data, error)) << error;
    Write("about.idx", index);
    Write("about.dat", data);
    DataIndexHandle loaded = datLoadFileIndex(Path("about.idx"), Path("about.dat"), &error);
    EXPECT_TRUE(loaded) << error;
    // A failed load has been reported by now; the empty list spares the caller a null index.
    return loaded ? LoadAboutSlides(*loaded, Path("about.dat")) : std::vector<AboutSlide>{};
  }
};

TEST_F(AboutSlides, TheSlideshowShowsEveryPlainSlideAndNeverAPortrait) {
  std::vector<AboutSlide> slides = Slides();
  std::set<std::string> names, special;
  for (const AboutSlide& slide : slides) {
    names.insert(slide.name);
    if (slide.special) special.insert(slide.name);
    EXPECT_EQ(slide.image.size(), QSize(186, 392)) << slide.name;
  }
  // Names come back in upper case however they were packed. The text and the broken bitmap are
  // absent, which leaves five of the seven items.
  EXPECT_EQ(names, (std::set<std::string>{"BOX9000.BMP", "WALNUT.BMP", "HARBOR.BMP",
                                          "PORTRAIT_KING.BMP", "PORTRAIT_QUEEN.BMP"}));
  EXPECT_EQ(special, (std::set<std::string>{"PORTRAIT_KING.BMP", "PORTRAIT_QUEEN.BMP"}));

  // The slides are moved into the box, so the names had to be collected before this.
  AboutBox box(nullptr, std::move(slides), "1.2.3");
  std::set<std::string> shown{box.CurrentSlide()};
  for (int i = 0; i < 20; ++i) {
    // Twenty steps go round the three plain slides several times, enough for a portrait in the
    // rotation to turn up.
    box.NextSlide();
    shown.insert(box.CurrentSlide());
  }
  EXPECT_EQ(shown, (std::set<std::string>{"BOX9000.BMP", "WALNUT.BMP", "HARBOR.BMP"}));
}

TEST_F(AboutSlides, WithoutAnArchiveTheBoxStillScrollsItsText) {
  AboutBox box(nullptr, {}, "1.2.3");
  EXPECT_EQ(box.CurrentSlide(), "");
  // With no slides there is nothing to step to, and the call must do no harm.
  box.NextSlide();
  for (int i = 0; i < 22 * 3; ++i)
    box.Tick();
  // A row comes in at the bottom every 22 steps, so 66 steps bring three. The first has then
  // climbed two places, to the third row from the bottom, with the version line right below it.
  EXPECT_EQ(box.Scroller().Lines()[CreditsScroller::kVisibleRows - 3].text,
            "Quorvane: Tidewater Edition");
  EXPECT_EQ(box.Scroller().Lines()[CreditsScroller::kVisibleRows - 2].text, "Version 1.2.3");
}

// Checks the archive in the program folder, not a made-up one, against the names the code relies
// on: the portrait list, the slide that opens the hidden credits, and the picture rows of their
// text.
TEST(ShippedAboutArchive, HoldsSixToEightSlidesWithTheBoxAndTheFivePortraits) {
  const std::string base = std::string(QV_PROGRAM_DIR) + "/Data/tdata/about";
  std::string error;
  DataIndexHandle index = datLoadFileIndex(base + ".idx", base + ".dat", &error);
  ASSERT_TRUE(index) << error;
  std::set<std::string> plain, special;
  for (const AboutSlide& slide : LoadAboutSlides(*index, base + ".dat")) {
    (slide.special ? special : plain).insert(slide.name);
    EXPECT_EQ(slide.image.size(), QSize(186, 392)) << slide.name;
  }
  EXPECT_EQ(special.size(), std::size(kPortraitSlides));
  for (std::string_view portrait : kPortraitSlides)
    EXPECT_EQ(special.count(std::string(portrait)), 1u) << portrait;
  EXPECT_GE(plain.size(), 6u);
  EXPECT_LE(plain.size(), 8u);
  EXPECT_EQ(plain.count(AboutBox::kSecretSlide), 1u);
  // Every picture row of the hidden credits names a portrait that is there.
  for (std::string_view row : HiddenCreditsText()) {
    if (!row.empty() && (row[0] == 'P' || row[0] == 'p')) {
      // A picture row is the code letter, one blank and the slide's name, so the name starts at
      // the third character.
      EXPECT_EQ(special.count(std::string(row.substr(2))), 1u) << row;
    }
  }
}

// The first letter, in either case, picks how a row is shown, and blanks after it are skipped. A
// version row ignores the rest of its text, a picture row gives an empty line and reports the
// name, and a row with an unknown letter is kept whole and set left.
TEST(CreditsRows, CodesChooseTheAlignmentVersionAndPictures) {
  CreditsScroller scroller;
  // Set before decoding, because a version row takes its text from here.
  scroller.version = "Version 9";
  std::vector<std::string> pictures;
  scroller.onPicture = [&](const std::string& name) { pictures.push_back(name); };
  struct Case {
    const char* row;
    CreditsLine line;
  };
  const Case cases[] = {
      {"C   Centred", {"Centred", CreditsAlign::kCentre}},
      {"c centred", {"centred", CreditsAlign::kCentre}},
      {"L Left", {"Left", CreditsAlign::kLeft}},
      {"r Right", {"Right", CreditsAlign::kRight}},
      {"T Tabbed in", {"Tabbed in", CreditsAlign::kTab}},
      {"V", {"Version 9", CreditsAlign::kCentre}},
      {"v ignored", {"Version 9", CreditsAlign::kCentre}},
      {"P PORTRAIT_ROOK.BMP", {}},
      {"x whole row", {"x whole row", CreditsAlign::kLeft}},
      {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scroller.DecodeRow(c.row), c.line) << c.row;
  // One picture row in the table means exactly one call, so no other row may report a picture.
  EXPECT_EQ(pictures, std::vector<std::string>{"PORTRAIT_ROOK.BMP"});
}

// The bottom row's text after each step.
std::string Bottom(const CreditsScroller& scroller) {
  return scroller.Lines()[CreditsScroller::kVisibleRows - 1].text;
}

// Steps through two passes of a three-row text. Rows arrive at 22, 44 and 66, then again at 506,
// 528 and 550; a third pass would begin at 550 + 440 = 990, beyond the 900 steps, so the four
// states listed at the end are complete.
TEST(CreditsScrolling, ANewRowEveryTwentyTwoStepsAndTheTextStartsAgainAfterItsLastRow) {
  CreditsScroller scroller;
  scroller.SetText({"C one", "C two", "C three"});
  EXPECT_EQ(scroller.State(), CreditsScroller::kRestarting);
  std::vector<std::pair<int, std::string>> arrivals;  // step, row that came in
  std::vector<int> states;
  for (int step = 1; step <= 900; ++step) {
    const std::string before = Bottom(scroller);
    scroller.Tick();
    // Counts a row only when the bottom text changes to something not empty. This works because
    // the three rows differ from each other.
    if (Bottom(scroller) != before && !Bottom(scroller).empty())
      arrivals.emplace_back(step, Bottom(scroller));
    // Notes a state only when it changes, which reduces 900 steps to the order of the states.
    if (states.empty() || states.back() != scroller.State()) states.push_back(scroller.State());
    // The offset stays above minus one row height: once a full row has been scrolled, the lines
    // move up and the offset starts again.
    EXPECT_GT(scroller.Offset(), -CreditsScroller::kRowHeight);
    EXPECT_LE(scroller.Offset(), 0);
  }
  ASSERT_GE(arrivals.size(), 6u);
  EXPECT_EQ(arrivals[0], (std::pair<int, std::string>{22, "one"}));
  EXPECT_EQ(arrivals[1], (std::pair<int, std::string>{44, "two"}));
  EXPECT_EQ(arrivals[2], (std::pair<int, std::string>{66, "three"}));
  // "three" climbs the 18 rows to the top and leaves it; then the text comes
  // back from its first row, 22 steps a row again.
  EXPECT_EQ(arrivals[3], (std::pair<int, std::string>{66 + 20 * 22, "one"}));
  EXPECT_EQ(arrivals[4].first - arrivals[3].first, 22);
  EXPECT_EQ(arrivals[4].second, "two");
  EXPECT_EQ(states, (std::vector<int>{CreditsScroller::kRestarting, CreditsScroller::kRunning,
                                      CreditsScroller::kRestarting, CreditsScroller::kRunning}));
}

TEST(CreditsScrolling, AnEmptyTextStopsAfterItsFirstTwentySteps) {
  CreditsScroller scroller;
  scroller.SetText({});
  for (int i = 0; i < 19; ++i)
    scroller.Tick();
  // One step short of the change, which pins it to exactly the twentieth step.
  EXPECT_EQ(scroller.State(), CreditsScroller::kRestarting);
  scroller.Tick();
  EXPECT_EQ(scroller.State(), CreditsScroller::kStopped);
  const int offset = scroller.Offset();
  scroller.Tick();
  // A stopped scroller ignores further steps, so the offset stays put.
  EXPECT_EQ(scroller.Offset(), offset);
}

// Adds the right clicks that make up the secret sequence, each aimed at the middle of one of the
// places.
class HiddenCredits : public AboutSlides {
 protected:
  void RightClick(AboutBox& box, int place) {
    QTest::mouseClick(&box, Qt::RightButton, {}, AboutBox::kSecretPlaces[place].center());
  }
};

TEST_F(HiddenCredits, FourPlacesInOrderStartThemAndAWrongOneStartsTheCountAgain) {
  AboutBox box(nullptr, Slides(false), "1");
  box.show();
  // The sequence is tried on this slide, and with a single plain slide the box is sure to open on
  // it.
  ASSERT_EQ(box.CurrentSlide(), AboutBox::kSecretSlide);
  RightClick(box, 0);
  RightClick(box, 1);
  EXPECT_EQ(box.SecretHits(), 2);
  // Place 2 was due after places 0 and 1, so place 3 drops the count from 2 to 0.
  RightClick(box, 3);  // out of turn
  EXPECT_EQ(box.SecretHits(), 0);
  RightClick(box, 2);
  RightClick(box, 3);
  // Places 2 and 3 would have completed the sequence if the first two hits still counted.
  EXPECT_FALSE(box.HiddenCreditsRunning());
  // Outside every place.
  RightClick(box, 0);
  QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(300, 200));
  EXPECT_EQ(box.SecretHits(), 0);
  // A left click is no part of it.
  QTest::mouseClick(&box, Qt::LeftButton, {}, AboutBox::kSecretPlaces[0].center());
  // The count was 0 before the click and the place is the first one due, so a left click that
  // counted would make it 1.
  EXPECT_EQ(box.SecretHits(), 0);
  for (int place = 0; place < 4; ++place)
    RightClick(box, place);
  EXPECT_TRUE(box.HiddenCreditsRunning());
  EXPECT_EQ(box.CurrentText(), HiddenCreditsText());
}

TEST_F(HiddenCredits, TheirPortraitsShowAndCloseEndsThemBeforeTheBox) {
  AboutBox box(nullptr, Slides(), "1");
  box.show();
  // There are three plain slides here and the box may open on another one, so it is stepped on
  // until the right one shows.
  for (int i = 0; i < 3 && box.CurrentSlide() != AboutBox::kSecretSlide; ++i)
    box.NextSlide();
  ASSERT_EQ(box.CurrentSlide(), AboutBox::kSecretSlide);
  for (int place = 0; place < 4; ++place)
    RightClick(box, place);
  ASSERT_TRUE(box.HiddenCreditsRunning());
  // The picture rows bring up the portraits; the slideshow stands still, so
  // no other plain slide shows.
  std::set<std::string> seen;
  // 880 steps bring in 40 rows, far enough for both portraits in the test archive to appear.
  for (int i = 0; i < 22 * 40; ++i) {
    box.Tick();
    // Asks for the next slide now and then; while the hidden credits run this must not bring up
    // WALNUT.BMP or HARBOR.BMP.
    if (i % 100 == 0) box.NextSlide();
    seen.insert(box.CurrentSlide());
  }
  EXPECT_EQ(seen,
            (std::set<std::string>{"BOX9000.BMP", "PORTRAIT_KING.BMP", "PORTRAIT_QUEEN.BMP"}));
  auto* close = box.findChild<QPushButton*>("close");
  ASSERT_NE(close, nullptr);
  close->click();
  // The first click on Close only ends the hidden credits and returns to the normal text; the
  // second closes the box with result 1.
  EXPECT_TRUE(box.isVisible());
  EXPECT_FALSE(box.HiddenCreditsRunning());
  EXPECT_EQ(box.CurrentText(), AboutText());
  // Searching backwards from position 0 can match only at the start, so this says the slide's name
  // does not begin with PORTRAIT.
  EXPECT_EQ(box.CurrentSlide().rfind("PORTRAIT", 0), std::string::npos) << box.CurrentSlide();
  close->click();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), 1);
}

TEST_F(HiddenCredits, TheButtonsSwitchTheText) {
  AboutBox box(nullptr, {}, "1");
  struct Case {
    const char* button;
    std::vector<std::string_view> text;
  };
  const Case cases[] = {
      {"credits", CreditsText()}, {"history", HistoryText()}, {"about", AboutText()}};
  for (const Case& c : cases) {
    // Thirty steps go past the 22 that bring in a row, so each click finds a text already under
    // way and the checks for a fresh start mean something.
    for (int i = 0; i < 30; ++i)
      box.Tick();
    box.findChild<QPushButton*>(c.button)->click();
    EXPECT_EQ(box.CurrentText(), c.text) << c.button;
    // Switching starts the new text at its first row with an empty bottom line, as if it had just
    // been set.
    EXPECT_EQ(box.Scroller().NextRow(), 0u) << c.button;
    EXPECT_EQ(box.Scroller().State(), CreditsScroller::kRestarting) << c.button;
    EXPECT_EQ(Bottom(box.Scroller()), "") << c.button;
  }
}

}  // namespace
}  // namespace qv
