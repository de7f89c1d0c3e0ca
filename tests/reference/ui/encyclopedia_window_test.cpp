// The encyclopedia window offscreen, on a small page tree of its own: the
// first show, links that pick a tab and item without navigating again, the
// tabs and item buttons, the timeline slider and the search tab.
#include "reference/ui/encyclopedia_window.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../../gui/qt_test_app.h"
#include "app/app_state.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder of tiny pages and .idx lists, an index built from them and one
// hidden window opened on the result. A test then drives the window through its browser, tabs,
// buttons, slider or query field and reads back the address, the caption, the list and the current
// item. SetUp has to run in its order, pages first, then index, then window, and TearDown undoes
// it from the window backwards.
class EncyclopediaWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the name has to be a writable array and not a string
    // literal.
    char name[] = "/tmp/qv-ency-XXXXXX";
    dir_ = mkdtemp(name);
    CreateAppState(dir_);
    pages_ = fs::path(dir_) / "Encyclopedia";
    Page("p/tarnovel.htm", "Players", "");
    Page("p/wc/index.htm", "World Champions", "");
    Page("p/wc/steinitz.htm", "Wilhelm Steinitz", "steinitz");
    Page("p/gm/index.htm", "Grand Masters", "");
    Page("g/a/index.htm", "A", "");
    Page("g/f/index.htm", "F", "");
    Page("g/f/fork.htm", "Fork", "fork, tactics");
    // The folder name carries the item number of the period: the tests below find t/07 as item 7
    // and t/14 as item 14.
    Page("t/03/index.htm", "1600 - 1699", "");
    Page("t/07/index.htm", "1920 - 1939", "");
    Page("t/07/fide.htm", "FIDE", "fide");
    Page("t/14/index.htm", "2000 - 2004", "");
    // An .idx line is the text to list followed by the page it opens. The two names are out of
    // order and differ in case, so a plain byte sort would put "Wilhelm" before "anatoly" and fail
    // the first test.
    Write("p/wc/wc.idx", "Wilhelm Steinitz{FILE:steinitz.htm}\nanatoly Karpov{FILE:karpov.htm}\n");
    Write("g/f/f.idx", "Fork{FILE:fork.htm}\n");
    Write("t/07/07.idx",
          "{YEAR:1927 Alekhine}{FILE:alekhine.htm}\n{YEAR:1924 FIDE founded}{FILE:fide.htm}\n"
          "Chess clubs grow{FILE:clubs.htm}\n");
    // The search test finds its hits through this index, so every page has to be on disk before it
    // is built. A failure here skips the test body, but TearDown still runs, with window_ null.
    ASSERT_TRUE(RebuildEncyclopediaIndex(Folders()));
    window_ = std::make_unique<EncyclopediaWindow>(nullptr, Folders());
  }
  void TearDown() override {
    // The window goes first, while the app state and the pages it was opened on still exist.
    window_.reset();
    FreeAppState();
    fs::remove_all(dir_);
  }

  EncyclopediaFolders Folders() const { return {pages_.string(), pages_.string()}; }
  void Write(const std::string& relative, const std::string& text) const {
    fs::create_directories((pages_ / relative).parent_path());
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read at once. An existing file is overwritten.
    std::ofstream(pages_ / relative, std::ios::binary) << text;
  }
  void Page(const std::string& relative, const std::string& title, const std::string& keywords) {
    Write(relative, "<html><head>\n<title>" + title +
                        "</title>\n<meta name=\"keywords\" content=\"" + keywords +
                        "\">\n</head><body><p>" + title + "</p></body></html>\n");
  }
  std::string Address() const { return window_->browser()->address().toStdString(); }
  bool EndsWith(const std::string& text, const std::string& end) const {
    // Without the size check a shorter text would make the subtraction wrap around, and compare
    // would throw out_of_range instead of the test simply failing.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int row = 0; row < window_->topicList()->count(); ++row)
      lines.push_back(window_->topicList()->item(row)->text().toStdString());
    return lines;
  }
  std::string Selected() const {
    QListWidgetItem* item = window_->topicList()->currentItem();
    // No selection reads as an empty string, so a test that expects a line fails on the comparison
    // instead of dereferencing null.
    return item != nullptr ? item->text().toStdString() : "";
  }

  std::string dir_;
  fs::path pages_;
  // Held by pointer because it can only be built once SetUp has written the pages, and has to be
  // gone before TearDown deletes them.
  std::unique_ptr<EncyclopediaWindow> window_;
};

TEST_F(EncyclopediaWindowTest, FirstShowIsTheWorldChampions) {
  EXPECT_EQ(window_->currentTab(), 3);
  EXPECT_EQ(window_->tabBar()->currentIndex(), 3);
  EXPECT_EQ(window_->caption().toStdString(), "World Champions");
  EXPECT_EQ(window_->currentItem(3), kWorldChampionsButton);
  // The list is sorted without regard to case.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"anatoly Karpov", "Wilhelm Steinitz"}));
  EXPECT_TRUE(EndsWith(Address(), "Encyclopedia/p/wc/index.htm")) << Address();
  EXPECT_FALSE(window_->tabPage(3)->isHidden());
  EXPECT_TRUE(window_->tabPage(1)->isHidden());
  // Fifteen periods of 400 steps make positions 0 to 5999, so the slider starts at the very end,
  // in the last year of period 14.
  EXPECT_EQ(window_->timelineSlider()->value(), 5999);
  EXPECT_EQ(window_->yearLabel()->text().toStdString(), "2004");
}

TEST_F(EncyclopediaWindowTest, TimelineLinkPicksThePeriodWithoutNavigatingAgain) {
  // Taken after the first show, so the page loaded by the constructor is not counted. One more
  // navigation is the link itself; a second would mean that picking the tab and item had loaded a
  // page again.
  const int before = window_->browser()->navigations();
  window_->browser()->setSource(
      QUrl::fromLocalFile(QString::fromStdString((pages_ / "t" / "07" / "fide.htm").string())));
  EXPECT_EQ(window_->browser()->navigations(), before + 1);
  EXPECT_EQ(window_->currentTab(), 1);
  EXPECT_EQ(window_->tabBar()->currentIndex(), 1);
  EXPECT_EQ(window_->currentItem(1), 7);
  EXPECT_EQ(window_->caption().toStdString(), "1920 - 1939");
  // Unlike the players' list this one keeps the order of the .idx file, 1927 before 1924. A line
  // without a year is listed with a leading space.
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"1927 Alekhine", "1924 FIDE founded", " Chess clubs grow"}));
  // A link puts the thumb in the middle of its period: 7 * 400 + 200 = 3000, halfway through 1920
  // - 1939, which reads 1930.
  EXPECT_EQ(window_->timelineSlider()->value(), 7 * 400 + 200);
  EXPECT_EQ(window_->yearLabel()->text().toStdString(), "1930");
  EXPECT_TRUE(EndsWith(Address(), "t/07/fide.htm")) << Address();
  EXPECT_TRUE(window_->tabPage(3)->isHidden());
  EXPECT_FALSE(window_->tabPage(1)->isHidden());
}

TEST_F(EncyclopediaWindowTest, TimelineFilterFindsYearsAndLinesWithoutAYear) {
  window_->browser()->setSource(
      QUrl::fromLocalFile(QString::fromStdString((pages_ / "t" / "07" / "index.htm").string())));
  window_->FilterTyped("1924");
  EXPECT_EQ(Selected(), "1924 FIDE founded");
  // The match ignores both the case and the leading space of a line without a year.
  window_->FilterTyped("chess");
  EXPECT_EQ(Selected(), " Chess clubs grow");
  // Choosing a line copies its text to the query field without that leading space.
  window_->ListLineChosen(2);
  EXPECT_EQ(window_->queryEdit()->text().toStdString(), "Chess clubs grow");
  window_->OpenListLine(1);
  EXPECT_TRUE(EndsWith(Address(), "t/07/fide.htm")) << Address();
}

// The year stands below the trackbar, inside the window (the tab control
// ends above it), and only while the timeline is shown.
TEST_F(EncyclopediaWindowTest, TheYearLabelShowsWholeBelowTheTrackbarOnTheTimelineOnly) {
  // isVisible() is false for a child of a hidden window, so the window has to be shown before the
  // label's own state can be told.
  window_->show();
  QLabel* year = window_->yearLabel();
  EXPECT_FALSE(year->isVisible());
  window_->tabBar()->setCurrentIndex(1);
  ASSERT_EQ(window_->currentTab(), 1);
  ASSERT_TRUE(year->isVisible());
  EXPECT_TRUE(window_->rect().contains(year->geometry())) << year->y();
  QSlider* slider = window_->timelineSlider();
  // The slider's own geometry is relative to its parent, so it is mapped to the window's
  // coordinates before it is compared with the label's.
  const QRect track(slider->mapTo(window_.get(), QPoint(0, 0)), slider->size());
  // Both ends and the middle: the label must stay within the track's width even at 0 and 5999.
  for (const int position : {0, 3000, 5999}) {
    slider->setValue(position);
    EXPECT_GE(year->y(), track.bottom() - 10) << position;
    EXPECT_GE(year->x(), track.left()) << position;
    EXPECT_LE(year->geometry().right(), track.right()) << position;
    // The visible region shrinks where the label is clipped or covered, so equal sizes mean that
    // the whole label shows.
    EXPECT_EQ(year->visibleRegion().boundingRect().size(), year->size()) << position;
  }
  window_->tabBar()->setCurrentIndex(0);
  EXPECT_FALSE(year->isVisible());
  window_->hide();
}

TEST_F(EncyclopediaWindowTest, ReleasingTheThumbInAnotherPeriodLeavesItThere) {
  window_->tabBar()->setCurrentIndex(1);
  ASSERT_EQ(window_->currentTab(), 1);
  EXPECT_EQ(window_->currentItem(1), 14);
  QSlider* slider = window_->timelineSlider();
  // Opening the timeline moves the thumb from 5999 to the middle of period 14, which is 5800.
  EXPECT_EQ(slider->value(), 14 * 400 + 200);
  // setSliderDown stands in for the mouse: true starts a drag, and false ends it and emits
  // sliderReleased.
  slider->setSliderDown(true);
  slider->setValue(1234);
  // The label follows during the drag: 1234 is 34 steps into period 3, which starts at 1200, and
  // 34 of 400 steps into 1600 - 1699 is about 1608.
  EXPECT_EQ(window_->yearLabel()->text().toStdString(), "1608");
  slider->setSliderDown(false);
  EXPECT_EQ(window_->currentItem(1), 3);
  EXPECT_EQ(window_->caption().toStdString(), "1600 - 1699");
  // A release keeps the exact position, where a link would have centred the thumb at 3 * 400 + 200
  // = 1400.
  EXPECT_EQ(slider->value(), 1234);
  EXPECT_EQ(window_->thumbPosition(3), 1234);
  EXPECT_TRUE(EndsWith(Address(), "t/03/index.htm")) << Address();
  // Within the same period the position is only remembered.
  slider->setSliderDown(true);
  // 1300 / 400 is still 3, so neither the item nor its page has to change.
  slider->setValue(1300);
  slider->setSliderDown(false);
  EXPECT_EQ(window_->currentItem(1), 3);
  EXPECT_EQ(window_->thumbPosition(3), 1300);
}

TEST_F(EncyclopediaWindowTest, TabsAndButtonsRememberTheirPages) {
  window_->browser()->setSource(
      QUrl::fromLocalFile(QString::fromStdString((pages_ / "p" / "wc" / "steinitz.htm").string())));
  window_->tabBar()->setCurrentIndex(0);
  EXPECT_EQ(window_->currentTab(), 0);
  EXPECT_EQ(window_->caption().toStdString(), "A");
  // Leaving a tab stores the page last read on it, not the first page of its item.
  EXPECT_TRUE(EndsWith(window_->tabPath(3).toStdString(), "p/wc/steinitz.htm"));
  EXPECT_TRUE(EndsWith(Address(), "g/a/index.htm")) << Address();

  // Item buttons are found by object name, "item" and the command number; the letters count from A
  // = 0, so F is 5.
  auto* letterF = window_->findChild<QPushButton*>(QString("item%1").arg(kFirstLetterButton + 5));
  ASSERT_NE(letterF, nullptr);
  letterF->click();
  EXPECT_EQ(window_->caption().toStdString(), "F");
  EXPECT_EQ(Lines(), std::vector<std::string>{"Fork"});
  EXPECT_TRUE(EndsWith(Address(), "g/f/index.htm")) << Address();
  window_->OpenListLine(0);
  EXPECT_TRUE(EndsWith(Address(), "g/f/fork.htm")) << Address();

  // Back to the players: the champions' page last read there comes back.
  window_->tabBar()->setCurrentIndex(3);
  EXPECT_EQ(window_->caption().toStdString(), "World Champions");
  EXPECT_TRUE(EndsWith(Address(), "p/wc/steinitz.htm")) << Address();
  // And to the glossary: its letter F, on the page read there.
  window_->tabBar()->setCurrentIndex(0);
  EXPECT_EQ(window_->caption().toStdString(), "F");
  EXPECT_TRUE(EndsWith(Address(), "g/f/fork.htm")) << Address();
}

TEST_F(EncyclopediaWindowTest, SearchShowsResultsAndASecondSearchReplacesThem) {
  window_->queryEdit()->setText("FORK");
  window_->Command(kEncyclopediaSearchAll);
  EXPECT_EQ(window_->currentTab(), 5);
  EXPECT_EQ(window_->tabBar()->currentIndex(), 5);
  EXPECT_TRUE(window_->caption().isEmpty());
  EXPECT_EQ(window_->topicList()->count(), 0);
  EXPECT_TRUE(EndsWith(Address(), "s/sres0.htm")) << Address();
  // The players tab keeps its own page; the results page belongs to tab 5 alone.
  EXPECT_TRUE(EndsWith(window_->tabPath(3).toStdString(), "p/wc/index.htm"));
  EXPECT_TRUE(window_->browser()->toPlainText().contains("1. Fork"));

  window_->queryEdit()->setText("fide");
  window_->Command(kEncyclopediaSearchAll);
  // Each search gets a page name of its own, sres0 and then sres1, so the second result has a new
  // address to navigate to.
  EXPECT_TRUE(EndsWith(Address(), "s/sres1.htm")) << Address();
  EXPECT_TRUE(EndsWith(window_->tabPath(3).toStdString(), "p/wc/index.htm"));
  EXPECT_TRUE(EndsWith(window_->tabPath(5).toStdString(), "s/sres1.htm"));

  // The result's link leads to its page and its tab; back returns.
  window_->browser()->setSource(
      QUrl::fromLocalFile(QString::fromStdString((pages_ / "t" / "07" / "fide.htm").string())));
  EXPECT_EQ(window_->currentTab(), 1);
  window_->Command(kEncyclopediaBack);
  EXPECT_TRUE(EndsWith(Address(), "s/sres1.htm")) << Address();
  // Back restores the tab along with the page, since the tab is picked from the address.
  EXPECT_EQ(window_->currentTab(), 5);
}

TEST_F(EncyclopediaWindowTest, PagesReadWellWhateverTheSkinsColours) {
  // A skin for dark windows gives pale text and links; the pages' light blue
  // ground needs their own dark text and darker links.
  const QPalette saved = QApplication::palette();
  QPalette pale = saved;
  pale.setColor(QPalette::Link, QColor(0xe8, 0xf0, 0xff));
  pale.setColor(QPalette::Text, QColor(0xf0, 0xe8, 0xd0));
  QApplication::setPalette(pale);
  window_->queryEdit()->setText("fork");
  window_->Command(kEncyclopediaSearchAll);
  // Restored before the first ASSERT, which could leave the test early and hand the pale palette
  // to the tests after it. The results page has been built by now, so its colours are the ones
  // under test.
  QApplication::setPalette(saved);
  ASSERT_TRUE(EndsWith(Address(), ".htm")) << Address();

  // Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted.
  auto luminance = [](const QColor& colour) {
    auto channel = [](double c) {
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
  };
  const double ground = luminance(QColor(0xa2, 0xc3, 0xe4));  // the pages' bgcolor
  int links = 0;
  int texts = 0;
  const QTextDocument* document = window_->browser()->document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      const QString text = it.fragment().text().trimmed();
      if (text.isEmpty()) continue;
      // Text without a colour of its own would read as black here and fail below, so the page has
      // to set its colours explicitly.
      const QColor colour = format.foreground().color();
      if (!format.isAnchor() || format.anchorHref().isEmpty()) {
        // Headings, descriptions and named anchors: the pages' text colour.
        ++texts;
        EXPECT_EQ(colour.name().toStdString(), "#3d5378") << text.toStdString();
        continue;
      }
      ++links;
      const double link = luminance(colour);
      const double contrast = (std::max(ground, link) + 0.05) / (std::min(ground, link) + 0.05);
      // The ground's luminance is about 0.52, so even pure white reaches only 1.05 / 0.57, about
      // 1.8. Just dark links, up to a luminance of about 0.077, get to 4.5.
      EXPECT_GE(contrast, 4.5) << text.toStdString() << " " << colour.name().toStdString();
    }
  }
  // An empty document would pass the loop without a single check; these minimums rule that out.
  EXPECT_GE(texts, 3);
  EXPECT_GE(links, 2);  // the section link and the result's
}

TEST_F(EncyclopediaWindowTest, LayoutFollowsTheScreenClass) {
  const struct {
    int width, height;
    QSize size;
    // Both sizes fit a base of 950 by 560: times 1.25 it is 1187 by 700 with the half pixel
    // dropped, times 1.5 it is 1425 by 840.
    QPoint place;
  } cases[] = {{1400, 1050, {1187, 700}, {46, 85}}, {1920, 1200, {1425, 840}, {87, 100}}};
  for (const auto& c : cases) {
    DisplayMetrics metrics;
    metrics.screenWidth = c.width;
    metrics.screenHeight = c.height;
    SetDisplayMetrics(metrics);
    window_->LayoutEncyclopedia();
    EXPECT_EQ(window_->size(), c.size) << c.width;
    EXPECT_EQ(window_->pos(), c.place) << c.width;
  }
  // At 1.25: the list and, on their pages, the last letter and the last
  // players button and the slider.
  DisplayMetrics metrics;
  // The loop ended on the 1920 by 1200 metrics, so the smaller screen has to be set again before
  // the geometry is read.
  metrics.screenWidth = 1400;
  metrics.screenHeight = 1050;
  SetDisplayMetrics(metrics);
  window_->LayoutEncyclopedia();
  EXPECT_EQ(window_->topicList()->geometry(), QRect(8, 187, 172, 400));
  auto* letterZ = window_->findChild<QPushButton*>(QString("item%1").arg(kFirstLetterButton + 25));
  ASSERT_NE(letterZ, nullptr);
  // Z is the 26th letter, so 25 steps of 37 pixels put it at x = 925.
  EXPECT_EQ(letterZ->geometry(), QRect(25 * 37, 577, 23, 23));
  auto* women = window_->findChild<QPushButton*>(QString("item%1").arg(kFirstPlayersButton + 3));
  ASSERT_NE(women, nullptr);
  EXPECT_EQ(women->geometry(), QRect(3 * 255, 577, 200, 23));
  EXPECT_EQ(window_->timelineSlider()->geometry(), QRect(0, 567, 967, 28));
}

TEST_F(EncyclopediaWindowTest, EscapeKeepsTheWindowAndShowingStartsTheRefresh) {
  window_->show();
  // QDialog calls reject() for Escape, and by default that would hide the window.
  window_->reject();
  EXPECT_TRUE(window_->isVisible());
  window_->StartRefreshTimer();
  EXPECT_TRUE(window_->refreshTimer()->isActive());
  // A single-shot timer fires once per start, so a further refresh needs another start.
  EXPECT_TRUE(window_->refreshTimer()->isSingleShot());
}

}  // namespace
}  // namespace qv
