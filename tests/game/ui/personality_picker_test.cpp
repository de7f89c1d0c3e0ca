/*
 * Drives the personality picker dialog the way a user would, with clicks, wheel turns and scroll
 * actions, and reads back its rows, info page and result. The fixture builds a scratch data folder
 * with a one-picture archive. Each test writes personality files there and sets the global filters
 * and list options, then builds a dialog, which takes them over as it is constructed. Filters,
 * list, hooks and data slots are global state shared between tests, so they are set before and
 * reset after each one. The last test stands apart and checks the shipped personalities against
 * the shipped picture archive.
 */
#include "game/ui/personality_picker.h"

#include "../../gui/qt_test_app.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "game/personality.h"
#include "game/personality_list.h"
#include "game/ui/personality_picker_dialog.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A picture of one colour lets a test tell from a single pixel which file a row has drawn. The
// size is the one the shipped pictures are held to in the last test.
std::string SolidBmp(QColor colour) {
  QImage image(76, 97, QImage::Format_RGB888);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes.toStdString();
}

// The picture defaults to the one item packed into the test archive; naming another, as Cora does,
// gives a personality whose picture can't be found.
struct Sample {
  std::string name;
  std::uint32_t kind;
  int rating;
  int gender;
  std::string picture = "Red.BMP";
};

// Listed order (rating descending): Varek - Old, Anna, Bert, Cora, Dale, Edda.
const Sample kSix[] = {
    {"Anna", kKindFictional, 2200, 0},
    {"Bert", kKindFictional, 1800, 1},
    {"Cora", kKindFictional, 1400, 0, "None.BMP"},
    {"Dale", kKindFictional, 1000, 1},
    {"Edda", kKindFictional, 600, 0},
    {"Varek - Old", kKindFamousPlayer, 2500, 1},
};

// Base of the picker tests. The hook installed in SetUp captures the fixture, so TearDown has to
// replace it before the fixture is destroyed.
class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("qv_picker_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left a folder of this name, and its files would show up in
    // the list.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Data" / "Personalities");
    fs::create_directories(dir_ / "Data" / "TData");
    ASSERT_EQ(CreateAppState(dir_.string()), 1);
    TheAppState()->benchmarkScore = 1000;
    SetPersonalityListHooks({[this] { return room_; }});
    // Dialogs write their box states back into this global array, so each test starts with every
    // filter on.
    ThePersonalityFilters().fill(1);
    SetPersonalityListOptions(false, kNoRatingLimit);
    std::string idx, dat, error;
    ASSERT_TRUE(PackDataArchive({{"Red.BMP", SolidBmp(Qt::red)}}, idx, dat, error)) << error;
    WriteFile("Data/TData/faces.idx", idx);
    WriteFile("Data/TData/faces.dat", dat);
    // The slot is opened with backslashes, in lower case and without an extension, although the
    // files were written as Data/TData/faces.idx and faces.dat. The open has to find them all the
    // same.
    ASSERT_EQ(OpenDataSlot("data\\tdata\\faces", 1), 1);
  }
  void TearDown() override {
    CloseAllDataSlots();
    FreePersonalityList();
    SetPersonalityListHooks({});
    ThePersonalityFilters().fill(1);
    FreeAppState();
    fs::remove_all(dir_);
  }

  void WriteFile(const std::string& relative, const std::string& bytes) {
    std::ofstream(dir_ / relative, std::ios::binary) << bytes;
  }

  // Writes one personality file named after the sample, so the file name is what the list shows
  // and what the picker hands back.
  void Add(const Sample& s) {
    Personality p;
    FillDefaultPersonality(p);
    p.kind = s.kind;
    p.baseRating = s.rating;
    p.gender = s.gender;
    // All samples share this adult age group, which is why the kids list finds none of them.
    p.ageGroups = kAge25To40;
    SetFieldText(p.pictureName, s.picture);
    SetFieldText(p.shortStyle, "short " + s.name);
    SetFieldText(p.biography, "The life of " + s.name + ".");
    // Holds a "%d" to be replaced by the rating and a bare percent sign. Used as a printf format,
    // "% s" would be read as a string conversion.
    SetFieldText(p.longStyle, "Plays at %d, 100% sure.");
    ASSERT_TRUE(
        WritePersonalityFile((dir_ / "Data" / "Personalities" / (s.name + ".QVP")).string(), p));
  }
  void AddSix() {
    for (const Sample& s : kSix)
      Add(s);
  }

  // Turns the entry index -1, meaning no selection or an empty row, into an empty name, so
  // expectations can be written as plain names.
  static std::string Name(int entry) { return entry < 0 ? "" : PersonalityListEntry(entry).name; }
  static std::vector<std::string> Rows(const PersonalityPickerDialog& d) {
    std::vector<std::string> names;
    for (int row = 0; row < kPickerRows; ++row)
      names.push_back(Name(d.RowWindow(row)->EntryIndex()));
    return names;
  }
  // Looks a control up by its numeric id, which is its object name. A missing control gives
  // "<missing>", so it can't pass for an empty text.
  static QString Text(const QWidget& d, int id) {
    const QString name = QString::number(id);
    if (auto* label = d.findChild<QLabel*>(name)) return label->text();
    if (auto* edit = d.findChild<QPlainTextEdit*>(name)) return edit->toPlainText();
    return "<missing>";
  }

  fs::path dir_;
  int room_ = 1;
};

TEST_F(PickerTest, PreselectsByNameAndRowClicksSelectAndShowInfo) {
  AddSix();
  PersonalityPickerDialog d(nullptr, "bert");  // any letter case
  EXPECT_EQ(Name(d.SelectedEntry()), "Bert");
  // Bert is entry 2 in the listed order. With six entries and four rows the furthest scroll
  // position is 6 - 4 = 2, so he just fits in the top row.
  EXPECT_EQ(d.ScrollPosition(), 2);  // the selection in the top row
  EXPECT_EQ(Rows(d), (std::vector<std::string>{"Bert", "Cora", "Dale", "Edda"}));
  EXPECT_EQ(Text(d, kPickerInfoName), "Bert");
  EXPECT_EQ(Text(d, kPickerInfoRating), "Rating: 1800");

  // Row 2 at scroll position 2 is entry 4, Dale.
  QTest::mouseClick(d.RowWindow(2), Qt::LeftButton);
  EXPECT_EQ(Name(d.SelectedEntry()), "Dale");
  EXPECT_EQ(Text(d, kPickerInfoName), "Dale");
  EXPECT_EQ(Text(d, kPickerInfoBiography), "The life of Dale.");
  // Only the "%d" is filled in; the text is never a format.
  EXPECT_EQ(Text(d, kPickerInfoStyle), "Plays at 1000, 100% sure.");

  d.OkButton()->click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.ChosenFileName(), "Dale.QVP");
}

TEST_F(PickerTest, SelectionNearTheEndShowsTheLastFullPage) {
  AddSix();
  PersonalityPickerDialog d(nullptr, "Edda");
  EXPECT_EQ(Name(d.SelectedEntry()), "Edda");
  // Scrolling to Edda's own place would leave Varek and Anna out of reach.
  EXPECT_EQ(d.ScrollPosition(), 2);
  // Edda is entry 5, but position 5 would leave three rows empty, so the position stops at 6 - 4 =
  // 2 and she appears in the bottom row.
  EXPECT_EQ(d.ScrollBar()->maximum(), 2);
  EXPECT_EQ(Rows(d).back(), "Edda");
}

TEST_F(PickerTest, APreselectionTheFiltersHideSelectsTheFirstVisibleEntry) {
  AddSix();
  // Set before the dialog is built, since the constructor takes its boxes and its first list from
  // the array. It hides Varek, Bert and Dale.
  ThePersonalityFilters()[kFilterMale] = 0;
  PersonalityPickerDialog d(nullptr, "Bert");
  EXPECT_EQ(Name(d.SelectedEntry()), "Anna");
  EXPECT_EQ(d.ScrollPosition(), 0);
  EXPECT_EQ(Rows(d), (std::vector<std::string>{"Anna", "Cora", "Edda", ""}));
  EXPECT_FALSE(d.FilterBox(1908)->isChecked());
}

TEST_F(PickerTest, FilterClicksRefilterAndAnEmptyListDisablesOk) {
  AddSix();
  PersonalityPickerDialog d(nullptr, "Edda");
  d.FilterBox(1904)->click();  // famous players off
  // Only Varek is a famous player, so five of the six remain.
  EXPECT_EQ(d.FilteredEntries().size(), 5u);
  EXPECT_EQ(Name(d.SelectedEntry()), "Edda");  // still shown, so kept
  d.FilterBox(1909)->click();                  // women off
  EXPECT_EQ(Name(d.SelectedEntry()), "Bert");  // Edda gone: first visible
  EXPECT_EQ(Rows(d), (std::vector<std::string>{"Bert", "Dale", "", ""}));
  EXPECT_TRUE(d.OkButton()->isEnabled());

  d.FilterBox(1905)->click();  // characters off: nothing left
  EXPECT_TRUE(d.FilteredEntries().empty());
  EXPECT_EQ(d.SelectedEntry(), -1);
  EXPECT_FALSE(d.OkButton()->isEnabled());
  EXPECT_EQ(Text(d, kPickerInfoName), "");
  EXPECT_EQ(Text(d, kPickerInfoStyle), "");
  QTest::mouseClick(d.RowWindow(0), Qt::LeftButton);  // an empty row selects nothing
  EXPECT_EQ(d.SelectedEntry(), -1);

  // OK without a selection ends as Cancel; either way the boxes are kept.
  d.accept();
  // Calling accept() directly goes round the disabled button, so the dialog itself has to refuse
  // when nothing is selected.
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(d.ChosenFileName(), "");
  EXPECT_EQ(ThePersonalityFilters()[kFilterFamous], 0);
  EXPECT_EQ(ThePersonalityFilters()[kFilterFemale], 0);
  EXPECT_EQ(ThePersonalityFilters()[kFilterFictional], 0);
  EXPECT_EQ(ThePersonalityFilters()[kFilterMale], 1);
}

TEST_F(PickerTest, ScrollingStaysInRangeAndFewEntriesGiveNoRange) {
  AddSix();
  {
    // An empty name preselects nobody, so the first entry, Varek, is selected and the list starts
    // at the top.
    PersonalityPickerDialog d(nullptr, "");
    EXPECT_EQ(d.ScrollPosition(), 0);
    d.ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(d.ScrollPosition(), 2);
    EXPECT_EQ(Rows(d), (std::vector<std::string>{"Bert", "Cora", "Dale", "Edda"}));
    d.ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(d.ScrollPosition(), 1);
    // Positions from outside are clamped at both ends: 40 becomes 2 and -3 becomes 0.
    d.ScrollTo(40);
    EXPECT_EQ(d.ScrollPosition(), 2);
    d.ScrollTo(-3);
    EXPECT_EQ(d.ScrollPosition(), 0);
    // The selection stays where it was while the rows move.
    EXPECT_EQ(Name(d.SelectedEntry()), "Varek - Old");
  }
  // Removing two files leaves four entries for four rows, so the scroll range is 4 - 4 = 0. The
  // next dialog has to read the folder again to see this.
  for (const char* name : {"Varek - Old", "Anna"})
    fs::remove(dir_ / "Data" / "Personalities" / (std::string(name) + ".QVP"));
  PersonalityPickerDialog d(nullptr, "Edda");
  EXPECT_EQ(d.ScrollBar()->maximum(), 0);
  EXPECT_EQ(d.ScrollPosition(), 0);
  EXPECT_EQ(Rows(d), (std::vector<std::string>{"Bert", "Cora", "Dale", "Edda"}));
}

TEST_F(PickerTest, TheWheelOverTheRowsScrollsThemANotchARow) {
  AddSix();
  PersonalityPickerDialog d(nullptr, "");
  // Sends the event straight to a row, not to the scroll bar, so the rows have to pass it on. Qt
  // counts 120 units for one notch, and a negative value turns towards the user.
  const auto wheel = [&](int delta) {
    const QPointF at(20, 20);
    QWheelEvent event(at, d.RowWindow(1)->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(d.RowWindow(1), &event);
  };
  wheel(-120);  // towards the user: down the list
  EXPECT_EQ(d.ScrollPosition(), 1);
  EXPECT_EQ(d.ScrollBar()->value(), 1);
  wheel(-60);  // half a notch waits for the other half
  EXPECT_EQ(d.ScrollPosition(), 1);
  wheel(-60);
  EXPECT_EQ(d.ScrollPosition(), 2);
  wheel(-360);  // the last full page stays the end
  EXPECT_EQ(d.ScrollPosition(), 2);
  // Two notches up from 2 give 0. Had the three notches turned past the end been remembered, the
  // list would still stand at its end here.
  wheel(240);
  EXPECT_EQ(d.ScrollPosition(), 0);
  EXPECT_EQ(Rows(d), (std::vector<std::string>{"Varek - Old", "Anna", "Bert", "Cora"}));
}

TEST_F(PickerTest, ADoubleClickChoosesTheRowAndAnEmptyRowNothing) {
  AddSix();
  {
    PersonalityPickerDialog d(nullptr, "");
    // At scroll position 0 the third row is entry 2. The double click both selects it and accepts,
    // without the OK button.
    QTest::mouseDClick(d.RowWindow(2), Qt::LeftButton);  // Bert
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.ChosenFileName(), "Bert.QVP");
  }
  // Only two are left by the filters: the third row is empty.
  ThePersonalityFilters()[kFilterMale] = 0;
  ThePersonalityFilters()[kFilterFamous] = 0;
  // The band after 0 to 500 takes in Edda's 600. Dale's 1000 needs no band of its own, as the male
  // filter has already hidden him.
  ThePersonalityFilters()[kFilterRating0To500 + 1] = 0;  // Edda
  PersonalityPickerDialog d(nullptr, "");
  ASSERT_EQ(Rows(d), (std::vector<std::string>{"Anna", "Cora", "", ""}));
  QTest::mouseDClick(d.RowWindow(2), Qt::LeftButton);
  EXPECT_EQ(d.result(), 0);
  EXPECT_EQ(d.ChosenFileName(), "");
}

TEST_F(PickerTest, EveryFilterBoxShowsItsWholeLabelInsideThePage) {
  for (bool kids : {false, true}) {
    // The options decide which age boxes the dialog offers, so they are set before it is built,
    // once for each kind of list.
    SetPersonalityListOptions(kids, kNoRatingLimit);
    PersonalityPickerDialog d(nullptr, "");
    const auto* tabs = d.findChild<QTabWidget*>("1926");
    ASSERT_NE(tabs, nullptr);
    std::vector<QRect> shown;
    for (const PersonalityFilterInfo& info : kPersonalityFilterTable) {
      const QCheckBox* box = d.FilterBox(info.box);
      ASSERT_NE(box, nullptr);
      // The dialog is never shown, so isVisible() would be false for each box. isHidden() tells
      // apart the ones this list leaves out.
      if (box->isHidden()) continue;
      EXPECT_GE(box->width(), box->sizeHint().width()) << info.label;
      EXPECT_LE(box->geometry().right(), tabs->width() - 4) << info.label;
      // Comparing with the boxes seen so far covers each pair once.
      for (const QRect& other : shown)
        EXPECT_FALSE(box->geometry().intersects(other)) << info.label;
      shown.push_back(box->geometry());
    }
    // The buttons stay under the pages and inside the dialog.
    EXPECT_LE(d.CancelButton()->geometry().right(), d.width());
    EXPECT_GE(d.width(), tabs->geometry().right());
  }
}

TEST_F(PickerTest, KidsListOffersTheChildrensAgeBoxesOnly) {
  AddSix();
  SetPersonalityListOptions(true, kNoRatingLimit);
  PersonalityPickerDialog d(nullptr, "");
  for (int id : {1958, 1959, 1960, 1961})
    EXPECT_FALSE(d.FilterBox(id)->isHidden()) << id;
  for (int id : {1962, 1955, 1956, 1957})
    EXPECT_TRUE(d.FilterBox(id)->isHidden()) << id;
  for (int id : {1904, 1906, 1907})
    EXPECT_FALSE(d.FilterBox(id)->isEnabled()) << id;
  EXPECT_TRUE(d.FilterBox(1905)->isEnabled());
  // The one enabled kind box does not help: the six samples are all in the 25 to 40 group, so the
  // list is empty and OK is off.
  EXPECT_FALSE(d.OkButton()->isEnabled());  // no child-aged personality here
}

TEST_F(PickerTest, RowsShowThePictureFromTheArchiveOrTheLooseFile) {
  AddSix();
  // A loose picture in the personalities folder wins over the archive.
  QImage blue(76, 97, QImage::Format_RGB888);
  blue.fill(Qt::blue);
  // The loose file goes by the personality's name, not by her picture name, which is Red.BMP just
  // like Bert's. Blue in her row therefore proves that the loose file was taken.
  ASSERT_TRUE(blue.save(
      QString::fromStdString((dir_ / "Data" / "Personalities" / "Anna.bmp").string()), "BMP"));
  PersonalityPickerDialog d(nullptr, "Anna");
  const auto pixel = [&](int row) {
    // The middle of a 76 by 97 picture whose top left corner lies at (8, 8) in the row.
    return d.RowWindow(row)->grab().toImage().pixelColor(8 + 38, 8 + 48);
  };
  EXPECT_EQ(pixel(0), QColor(Qt::blue));  // Anna
  EXPECT_EQ(pixel(1), QColor(Qt::red));   // Bert, from the archive
  // Cora's picture is not in the archive: a placeholder, neither picture.
  EXPECT_NE(pixel(2), QColor(Qt::red));
  EXPECT_NE(pixel(2), QColor(Qt::blue));
}

TEST_F(PickerTest, FamousPlayersShowNoRatingLine) {
  AddSix();
  PersonalityPickerDialog d(nullptr, "");
  ASSERT_EQ(Rows(d)[0], "Varek - Old");
  ASSERT_EQ(Rows(d)[1], "Anna");
  // The colours found where the rating line goes, below the name.
  const auto ratingLineColours = [&](int row) {
    const QImage image = d.RowWindow(row)->grab().toImage();
    std::set<QRgb> colours;
    // The area starts right of the picture, which ends at 8 + 76 = 84. Text drawn there adds
    // colours to the fill, so a count of one means nothing was written.
    for (int y = 27; y < 41; ++y)
      for (int x = 90; x < 200; ++x)
        colours.insert(image.pixel(x, y));
    return colours.size();
  };
  EXPECT_EQ(ratingLineColours(0), 1u);  // only the box's fill
  EXPECT_GT(ratingLineColours(1), 1u);
}

TEST_F(PickerTest, SelectPersonalityRunsTheDialogAndHandsBackTheName) {
  AddSix();
  std::string name = "Cora";
  // Click the third row and OK once the dialog runs.
  QTimer::singleShot(0, [] {
    // The zero timer fires inside the dialog's own event loop, since SelectPersonality doesn't
    // return until the dialog closes.
    auto* d = dynamic_cast<PersonalityPickerDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->RowWindow(2), Qt::LeftButton);  // rows: Bert, Cora, Dale, Edda
    d->OkButton()->click();
  });
  // Cora is entry 3 and the position stops at 2, so the third row is Dale. The name comes back
  // without its .QVP ending.
  EXPECT_EQ(SelectPersonality(nullptr, name, false, kNoRatingLimit), 1);
  EXPECT_EQ(name, "Dale");
  EXPECT_EQ(PersonalityListCount(), 0);  // freed with the dialog

  // Cancel leaves the name alone; a rating limit leaves the stronger out.
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<PersonalityPickerDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FilteredEntries().size(), 3u);  // Cora, Dale, Edda
    d->CancelButton()->click();
  });
  // The limit of 1500 drops Varek (2500), Anna (2200) and Bert (1800), while the filters are still
  // all on.
  EXPECT_EQ(SelectPersonality(nullptr, name, false, 1500), 0);
  EXPECT_EQ(name, "Dale");

  // Without the pictures' data slot the picker does not open.
  CloseAllDataSlots();
  // No timer is set this time: a dialog that did open would have nobody to close it, and the test
  // would hang here.
  EXPECT_EQ(SelectPersonality(nullptr, name, false, kNoRatingLimit), 0);
  EXPECT_EQ(name, "Dale");
}

TEST(ShippedPictures, EveryShippedPersonalityHasItsPictureInTheFacesArchive) {
  const std::string data = std::string(QV_SOURCE_DIR) + "/data";
  const std::string base = data + "/tdata/faces";
  DataIndexHandle index = datLoadFileIndex(base + ".idx", base + ".dat");
  ASSERT_TRUE(index);
  // These names are checked whether or not a personality file refers to them.
  std::vector<std::string> names = {"User.BMP", "User_created.BMP", "Winboard.BMP"};
  for (const auto& file : fs::directory_iterator(data + "/Personalities")) {
    Personality p;
    // Each entry of the folder has to read as a personality, so a stray file there fails the test.
    ASSERT_TRUE(ReadPersonalityFile(file.path().string(), p)) << file.path();
    names.push_back(FieldText(p.pictureName));
  }
  for (const std::string& name : names) {
    std::vector<std::uint8_t> bytes;
    DataItemInfo info;
    ASSERT_TRUE(datLoadItem(base + ".dat", name, *index, bytes, info)) << name;
    QImage image;
    // Finding the item isn't enough; its bytes have to decode as a bitmap of the expected size
    // too.
    ASSERT_TRUE(image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "BMP")) << name;
    EXPECT_EQ(image.size(), QSize(76, 97)) << name;
  }
}

}  // namespace
}  // namespace qv
