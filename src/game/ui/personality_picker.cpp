// The personality picker dialog and the picks the room commands use.
#include "game/ui/personality_picker.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>

#include <algorithm>

#include "app/text_table.h"
#include "game/personality.h"
#include "game/ui/avatar_pictures.h"
#include "game/ui/personality_picker_dialog.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/dialogs/window_utils.h"
#include "gui/skin/gui_skin.h"
#include "gui/skin/skin_files.h"
#include "platform/native_path.h"
#include "platform/qt/modality.h"

namespace qv {

namespace {

// Shows a modal list of personalities in a fixed set of row widgets beside a filter page and an
// info page, and hands the chosen name back to the caller. The dialog scans the personality list
// when it is built and frees it when it is destroyed. Filter boxes reduce that list to filtered_,
// a vector of indices into it; scroll_ is the place in filtered_ shown by the top row, while
// selected_ is an index into the whole list. A change of filter, selection or scroll position
// updates these first and then refreshes the rows, which read the selection back from the dialog
// when they paint. Both ways of closing store the filter boxes for the next time.
constexpr int kPicturesSlot = 1;
constexpr int kTextRatingFormat = 1299;
constexpr int kTextFiltersTab = 1056;
constexpr int kTextInfoTab = 1057;

// Decodes the text in the system's local 8-bit encoding; the explicit length means no terminating
// zero is needed.
QString Q(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

struct RowColours {
  QColor background, selectedBackground, text, selectedText, frame;
};

// The list colours of the skin, or of the palette before a skin is set.
RowColours ListColours(const QWidget* widget) {
  RowColours c;
  const QPalette& pal = widget->palette();
  c.background = pal.color(QPalette::Base);
  c.selectedBackground = pal.color(QPalette::Highlight);
  c.text = pal.color(QPalette::Text);
  c.selectedText = pal.color(QPalette::HighlightedText);
  c.frame = pal.color(QPalette::Mid);
  // The shared pointer lives as long as the if statement, so the list reference taken from it
  // stays valid while the colours are copied.
  if (std::shared_ptr<const SkinSet> skin = CurrentSkin(); skin && skin->controls.listBox.loaded) {
    const ListBoxSkin& list = skin->controls.listBox;
    c.background = ToQColor(list.background);
    c.selectedBackground = ToQColor(list.selectedBackground);
    c.text = ToQColor(list.text);
    c.selectedText = ToQColor(list.selectedText);
    c.frame = ToQColor(skin->controls.borderColor1);
  }
  return c;
}

QFont SemiBoldFont() {
  // This is a copy, so the size and weight set here leave the shared default font as it is.
  QFont font = TheGuiFonts().defaultFont;
  font.setPointSize(10);
  font.setWeight(QFont::DemiBold);
  return font;
}

}  // namespace

std::string PersonalityRatingText(int rating) {
  std::string format = LoadText(kTextRatingFormat);
  if (format.empty()) format = "Rating: %d";
  // The number replaces the first "%d" as plain text, so the loaded string never acts as a format:
  // 1200 gives "Rating: 1200" with the fallback. A text without "%d" is returned unchanged.
  const size_t at = format.find("%d");
  if (at != std::string::npos) format.replace(at, 2, std::to_string(rating));
  return format;
}

// ---- Rows -------------------------------------------------------------------

PersonalityRow::PersonalityRow(PersonalityPickerDialog* dialog, int row)
    : QWidget(dialog), dialog_(dialog), row_(row) {
  setObjectName(QStringLiteral("row%1").arg(row));
  // A row is a fixed place on the screen. Scrolling never moves the widget, it only changes the
  // entry index the row shows.
  setGeometry(0, kPickerRowHeight * row, kPickerRowWidth, kPickerRowHeight);
  setCursor(Qt::ArrowCursor);
}

void PersonalityRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    dialog_->RowClicked(row_);
    // The focus goes to the scroll bar so that the keyboard scrolls the list after a click.
    if (dialog_->scrollBar_) dialog_->scrollBar_->setFocus();
  }
  event->accept();
}

void PersonalityRow::mouseDoubleClickEvent(QMouseEvent* event) {
  // Qt delivers the second press as this event instead of a mouse press, so the row selects here
  // again before it accepts.
  if (event->button() == Qt::LeftButton) dialog_->RowDoubleClicked(row_);
  event->accept();
}

void PersonalityRow::wheelEvent(QWheelEvent* event) {
  dialog_->WheelRows(event->angleDelta().y());
  event->accept();
}

void PersonalityRow::paintEvent(QPaintEvent*) {
  // An index of -1 marks a row past the end of the filtered entries; such a row paints nothing.
  // The index counts in the whole list, not in filtered_.
  if (entry_ < 0 || entry_ >= PersonalityListCount()) return;
  const PersonalityEntry& e = PersonalityListEntry(entry_);
  const bool selected = entry_ == dialog_->SelectedEntry();
  const RowColours colours = ListColours(this);
  QPainter p(this);
  if (selected) p.fillRect(QRect(2, 3, width() - 4, height() - 3), colours.selectedBackground);

  const QRect picture(8, 8, kAvatarWidth, kAvatarHeight);
  const QImage image = LoadAvatarBitmap(e.pictureName, e.name, selected ? 1 : 0);
  if (!image.isNull()) {
    p.drawImage(picture.topLeft(), image);
  } else {
    // No picture for this personality: a plain placeholder of the same size.
    p.fillRect(picture, colours.background.darker(115));
    p.setPen(colours.frame);
    // With a one pixel pen drawRect reaches one pixel beyond the rectangle's width and height, so
    // the size is reduced by one to keep the frame on the placeholder.
    p.drawRect(picture.adjusted(0, 0, -1, -1));
  }

  // A rectangle made from two points includes both corners: x 88 to 241 is 154 pixels wide, y 8 to
  // 105 is 98 high.
  const QRect box(QPoint(88, 8), QPoint(241, 105));
  p.setPen(colours.frame);
  p.drawRect(box);
  // The frame just drawn runs along x 88 and 242 and y 8 and 106. Moving only the left and top
  // edges in by one fills exactly the area between, 89 to 241 and 9 to 105.
  p.fillRect(box.adjusted(1, 1, 0, 0), selected ? colours.selectedBackground : colours.background);
  p.setFont(TheGuiFonts().defaultFont);
  p.setPen(selected ? colours.selectedText : colours.text);
  p.setBackgroundMode(Qt::TransparentMode);
  const QRect inside = box.adjusted(2, 2, -2, -2);
  int y = inside.top();
  p.drawText(QRect(inside.left(), y, inside.width(), 16), Qt::AlignLeft | Qt::TextSingleLine,
             Q(e.name).toUpper());
  y += 16;
  // Famous players get no rating line, but y advances all the same, so the style text starts at
  // the same height in every row: 10 + 16 + 20 = 46.
  if (e.kind != static_cast<std::int32_t>(kKindFamousPlayer))
    p.drawText(QRect(inside.left(), y, inside.width(), 16), Qt::AlignLeft | Qt::TextSingleLine,
               Q(PersonalityRatingText(e.rating)));
  y += 20;
  p.drawText(QRect(inside.left(), y, inside.width(), inside.bottom() - y),
             Qt::AlignLeft | Qt::TextWordWrap, Q(e.shortStyle));

  if (selected) {
    QPen focus(colours.text, 1, Qt::DotLine);
    p.setPen(focus);
    p.setBrush(Qt::NoBrush);
    // The sizes are one less than those of the selection fill above because drawRect adds a pixel;
    // the dotted frame thus lies on the fill's outermost pixels.
    p.drawRect(QRect(2, 3, width() - 5, height() - 4));
  }
}

// ---- Dialog -----------------------------------------------------------------

PersonalityPickerDialog::PersonalityPickerDialog(QWidget* parent, const std::string& preselect)
    : QDialog(parent), preselect_(preselect) {
  setObjectName(QStringLiteral("SELECT_PERSONALITY"));
  setWindowTitle(QStringLiteral("Select Personality"));
  // The busy cursor stays until the end of the constructor, as the scan and the first fill run in
  // between.
  SetCursorKind(this, kCursorBusy);
  for (int row = 0; row < kPickerRows; ++row)
    rows_[static_cast<size_t>(row)] = new PersonalityRow(this, row);

  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setObjectName(QString::number(kPickerScrollBar));
  scrollBar_->setGeometry(kPickerRowWidth + 2, 0, 17, kPickerRowHeight * kPickerRows);
  scrollBar_->setSingleStep(1);
  scrollBar_->setPageStep(kPickerRows);
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) {
    // Only moves made by the user pass on to ScrollTo. When the dialog sets the bar itself,
    // settingScroll_ is true and the signal is ignored.
    if (!settingScroll_) ScrollTo(value);
  });

  // The list must be filled before ApplyPersonalityFilters reads it further down; the destructor
  // releases it.
  ScanPersonalityFiles();

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QString::number(kPickerTabs));
  // The pages are created without a parent; addTab below hands them to the tab widget, which then
  // owns them.
  auto* filterPage = new QWidget;
  filterPage->setObjectName(QString::number(kPickerFilterPage));
  auto* infoPage = new QWidget;
  infoPage->setObjectName(QString::number(kPickerInfoPage));
  // The tab widget's frame takes a few pixels on each side of its pages.
  const int tabWidth = std::max(300, BuildFilterPage(filterPage) + 8);
  // The filter page is built before this because its measured width decides the width of the tabs,
  // and through tabsRight the button places and the dialog size.
  tabs_->setGeometry(kPickerRowWidth + 26, 6, tabWidth, kPickerRowHeight * kPickerRows - 12);
  BuildInfoPage(infoPage);
  tabs_->addTab(filterPage, Q(LoadText(kTextFiltersTab)));
  tabs_->addTab(infoPage, Q(LoadText(kTextInfoTab)));
  tabs_->setCurrentIndex(0);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("1"));
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("2"));
  const int buttonsTop = kPickerRowHeight * kPickerRows + 8;
  const int tabsRight = kPickerRowWidth + 26 + tabWidth;
  ok_->setGeometry(tabsRight - 2 * 86, buttonsTop, 80, 26);
  cancel_->setGeometry(tabsRight - 80, buttonsTop, 80, 26);
  ok_->setDefault(true);
  // Both buttons go to the overrides of this class, which store the filters and set chosen_ before
  // the dialog ends.
  connect(ok_, &QPushButton::clicked, this, &PersonalityPickerDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &PersonalityPickerDialog::reject);
  setFixedSize(tabsRight + 8, buttonsTop + 26 + 8);

  // This has to come after the scroll bar, the boxes and the OK button exist, since it sets all of
  // them. It is the only call that looks for the preselected name.
  ApplyPersonalityFilters(true);
  RefreshPersonalityRows();
  ShowPersonalityInfo();
  CenterWindow(this, parent);
  SetCursorKind(this, kCursorArrow);
}

PersonalityPickerDialog::~PersonalityPickerDialog() {
  // Entry references end with the dialog, which is why accept copies the name into chosen_.
  FreePersonalityList();
}

QCheckBox* PersonalityPickerDialog::FilterBox(int id) const {
  // boxes_ runs parallel to the filter table, so the position of the matching id is also the
  // position of the box. An id not in the table gives nullptr.
  for (int i = 0; i < kPersonalityFilterCount; ++i)
    if (kPersonalityFilterTable[static_cast<size_t>(i)].box == id)
      return boxes_[static_cast<size_t>(i)];
  return nullptr;
}

int PersonalityPickerDialog::BuildFilterPage(QWidget* page) {
  // Three columns: kind and gender, age bands, rating bands. The adult and the
  // kids' age boxes share their places; one set shows at a time. Each column
  // is as wide as its widest box, so that no label is cut.
  const PersonalityFilters& stored = ThePersonalityFilters();
  const bool kids = PersonalityListIsKids();
  std::array<int, 3> columnWidth{};
  std::array<int, kPersonalityFilterCount> columnOf{};
  std::array<int, kPersonalityFilterCount> lineOf{};
  // The first pass creates and measures the boxes, the second places them, because a column's left
  // edge depends on the final widths of the columns before it.
  for (int i = 0; i < kPersonalityFilterCount; ++i) {
    const PersonalityFilterInfo& info = kPersonalityFilterTable[static_cast<size_t>(i)];
    auto* box = new QCheckBox(QString::fromUtf8(info.label), page);
    box->setObjectName(QString::number(info.box));
    box->setChecked(stored[static_cast<size_t>(i)] != 0);
    // Filters outside the age and rating ranges stay in the first column with their table index as
    // line, so they have to stand at the start of the table to begin at the top.
    int column = 0;
    int line = i;
    if (i >= kFilterAge6To18 && i <= kFilterAgeOver40) {
      column = 1;
      line = i - kFilterAge6To18;
    } else if (i >= kFilterAge6To8 && i <= kFilterAge15To18) {
      column = 1;
      line = i - kFilterAge6To8;
    } else if (i >= kFilterRating0To500) {
      column = 2;
      line = i - kFilterRating0To500;
    }
    columnOf[static_cast<size_t>(i)] = column;
    lineOf[static_cast<size_t>(i)] = line;
    int& width = columnWidth[static_cast<size_t>(column)];
    width = std::max(width, box->sizeHint().width());
    boxes_[static_cast<size_t>(i)] = box;
    // The order matters: filtering may change filtered_, scroll_ and selected_, which the rows and
    // the info page then show.
    connect(box, &QCheckBox::clicked, this, [this] {
      ApplyPersonalityFilters(false);
      RefreshPersonalityRows();
      ShowPersonalityInfo();
    });
  }
  constexpr int kLeft = 6;
  constexpr int kGap = 8;
  const std::array<int, 3> columnLeft = {kLeft, kLeft + columnWidth[0] + kGap,
                                         kLeft + columnWidth[0] + columnWidth[1] + 2 * kGap};
  for (int i = 0; i < kPersonalityFilterCount; ++i) {
    const auto column = static_cast<size_t>(columnOf[static_cast<size_t>(i)]);
    boxes_[static_cast<size_t>(i)]->setGeometry(
        columnLeft[column], 8 + lineOf[static_cast<size_t>(i)] * 26, columnWidth[column], 22);
  }
  for (int i = kFilterAge6To18; i <= kFilterAgeOver40; ++i)
    boxes_[static_cast<size_t>(i)]->setVisible(!kids);
  for (int i = kFilterAge6To8; i <= kFilterAge15To18; ++i)
    boxes_[static_cast<size_t>(i)]->setVisible(kids);
  // These three stay visible for the kids' list but cannot be switched there; their stored state
  // is kept.
  for (int i : {kFilterFamous, kFilterCustom, kFilterXboardEngines})
    boxes_[static_cast<size_t>(i)]->setEnabled(!kids);
  // The result is the right edge of the last column plus a margin, the width the page needs to
  // show every label.
  return columnLeft[2] + columnWidth[2] + kLeft;
}

void PersonalityPickerDialog::BuildInfoPage(QWidget* page) {
  const QFont semiBold = SemiBoldFont();
  infoName_ = new QLabel(page);
  infoName_->setObjectName(QString::number(kPickerInfoName));
  infoName_->setFont(semiBold);
  // The fields of this page end at 8 + 280 = 288, which fits the minimum tab width of 300 set in
  // the constructor.
  infoName_->setGeometry(8, 6, 280, 20);
  infoRating_ = new QLabel(page);
  infoRating_->setObjectName(QString::number(kPickerInfoRating));
  infoRating_->setGeometry(8, 28, 280, 20);
  auto* biographyLabel = new QLabel(QStringLiteral("Biography"), page);
  biographyLabel->setObjectName(QString::number(kPickerBiographyLabel));
  biographyLabel->setFont(semiBold);
  biographyLabel->setGeometry(8, 54, 280, 20);
  infoBiography_ = new QPlainTextEdit(page);
  infoBiography_->setObjectName(QString::number(kPickerInfoBiography));
  infoBiography_->setReadOnly(true);
  infoBiography_->setFont(TheGuiFonts().status);
  infoBiography_->setGeometry(8, 76, 280, 140);
  auto* styleLabel = new QLabel(QStringLiteral("Style"), page);
  styleLabel->setObjectName(QString::number(kPickerStyleLabel));
  styleLabel->setFont(semiBold);
  styleLabel->setGeometry(8, 222, 280, 20);
  infoStyle_ = new QPlainTextEdit(page);
  infoStyle_->setObjectName(QString::number(kPickerInfoStyle));
  infoStyle_->setReadOnly(true);
  infoStyle_->setFont(TheGuiFonts().status);
  infoStyle_->setGeometry(8, 244, 280, 140);
}

PersonalityFilters PersonalityPickerDialog::Boxes() const {
  PersonalityFilters f{};
  // Hidden and disabled boxes are read too, so the settings of the age set not on show survive
  // when the filters are stored.
  for (int i = 0; i < kPersonalityFilterCount; ++i)
    f[static_cast<size_t>(i)] = boxes_[static_cast<size_t>(i)]->isChecked() ? 1 : 0;
  return f;
}

void PersonalityPickerDialog::ApplyPersonalityFilters(bool preselect) {
  const std::vector<PersonalityEntry>& entries = PersonalityListEntries();
  filtered_ = FilterPersonalityEntries(entries, Boxes(), PersonalityListIsKids(),
                                       PersonalityListRoom() == kRoomKids);
  if (preselect) {
    // Only entries that pass the filters can be preselected. The comparison ignores case, and
    // among several matches the last one wins.
    for (int index : filtered_)
      if (EqualsNoCase(entries[static_cast<size_t>(index)].name, preselect_)) selected_ = index;
  }
  const int count = static_cast<int>(filtered_.size());
  // The highest top place that still fills all rows. With three entries more than rows it is 3: a
  // selection at place 1 scrolls to 1, one at place 3 or later to 3.
  const int lastTop = std::max(0, count - kPickerRows);
  const auto at = std::find(filtered_.begin(), filtered_.end(), selected_);
  if (selected_ >= 0 && at != filtered_.end()) {
    // The selection goes to the top row where it can; near the end the last
    // full page shows, so that no entry falls out of the scroll bar's reach.
    scroll_ = std::min(static_cast<int>(at - filtered_.begin()), lastTop);
  } else {
    scroll_ = 0;
    // A selection that was filtered away falls to the first remaining entry, or to -1 when nothing
    // remains.
    selected_ = filtered_.empty() ? -1 : filtered_.front();
  }
  // Changing the range can clamp the bar's value and emit valueChanged, so the guard covers
  // setRange as well as setValue.
  settingScroll_ = true;
  // This counts the whole list. When the list is long but few entries pass, lastTop is 0 and the
  // bar cannot move either.
  if (PersonalityListCount() < kPickerRows + 1) {
    scrollBar_->setRange(0, 0);
    scrollBar_->setPageStep(0);
  } else {
    scrollBar_->setRange(0, lastTop);
    scrollBar_->setPageStep(kPickerRows);
  }
  scrollBar_->setValue(scroll_);
  settingScroll_ = false;
  ok_->setEnabled(!filtered_.empty());
}

void PersonalityPickerDialog::RefreshPersonalityRows() {
  for (int row = 0; row < kPickerRows; ++row) {
    const size_t place = static_cast<size_t>(scroll_ + row);
    rows_[static_cast<size_t>(row)]->SetEntryIndex(place < filtered_.size() ? filtered_[place]
                                                                            : -1);
  }
  for (PersonalityRow* row : rows_)
    row->update();
}

void PersonalityPickerDialog::ShowPersonalityInfo() {
  if (selected_ < 0 || selected_ >= PersonalityListCount()) {
    ClearPersonalityInfo();
    return;
  }
  const PersonalityEntry& e = PersonalityListEntry(selected_);
  infoName_->setText(Q(e.name));
  infoRating_->setText(Q(PersonalityRatingText(e.rating)));
  infoBiography_->setPlainText(Q(e.biography));
  // The style text is shown with the rating in place of its "%d"; it is never
  // used as a format.
  Personality p;
  // The formatter takes a personality record, so a temporary one carries just the style text.
  SetFieldText(p.longStyle, e.longStyle);
  infoStyle_->setPlainText(Q(FormatLongStyle(p, e.rating)));
}

void PersonalityPickerDialog::ClearPersonalityInfo() {
  infoName_->clear();
  infoRating_->clear();
  infoBiography_->clear();
  infoStyle_->clear();
}

void PersonalityPickerDialog::RowClicked(int row) {
  const size_t place = static_cast<size_t>(scroll_ + row);
  // A click on an empty row clears the selection: no row is painted as selected and the info page
  // is emptied.
  selected_ = place < filtered_.size() ? filtered_[place] : -1;
  RefreshPersonalityRows();
  ShowPersonalityInfo();
}

void PersonalityPickerDialog::RowDoubleClicked(int row) {
  RowClicked(row);
  // The check keeps a double click on an empty row from closing the dialog.
  if (selected_ >= 0) accept();
}

void PersonalityPickerDialog::WheelRows(int angleDelta) {
  constexpr int kNotch = 120;
  // Fine wheels send less than a notch at a time, so the rest is carried over: three deltas of 50
  // give 150, one notch, and leave 30. Division truncates towards zero, so -150 gives -1 and
  // leaves -30.
  wheelRemainder_ += angleDelta;
  const int notches = wheelRemainder_ / kNotch;
  wheelRemainder_ -= notches * kNotch;
  // A positive delta, the wheel turned away from the user, moves towards the top of the list,
  // hence the subtraction.
  if (notches != 0) ScrollTo(scroll_ - notches);
}

void PersonalityPickerDialog::ScrollTo(int position) {
  const int count = static_cast<int>(filtered_.size());
  // Any position is allowed as input and is limited to the reachable range; the selection is left
  // alone and may scroll out of view.
  position = std::clamp(position, 0, std::max(0, count - kPickerRows));
  if (position == scroll_) return;
  scroll_ = position;
  settingScroll_ = true;
  scrollBar_->setValue(scroll_);
  settingScroll_ = false;
  RefreshPersonalityRows();
}

void PersonalityPickerDialog::StorePersonalityFilters() {
  ThePersonalityFilters() = Boxes();
}

void PersonalityPickerDialog::accept() {
  StorePersonalityFilters();
  // Without a selection OK ends like Cancel, with an empty name, so the caller never receives an
  // entry that does not exist.
  if (selected_ < 0) {
    chosen_.clear();
    done(QDialog::Rejected);
    return;
  }
  chosen_ = PersonalityListEntry(selected_).name + kPersonalityExtension;
  done(QDialog::Accepted);
}

void PersonalityPickerDialog::reject() {
  // Escape and closing the window arrive here too, so the filter boxes are kept even when the
  // choice is dropped.
  StorePersonalityFilters();
  chosen_.clear();
  done(QDialog::Rejected);
}

// ---- Entry points -----------------------------------------------------------

int SelectPersonality(QWidget* owner, std::string& name, bool kidsList, int maximumRating) {
  // The rows show the pictures of data slot 1.
  if (!LocateSlotFile(kPicturesSlot)) return 0;
  // The options have to be set before the dialog is constructed, because its constructor already
  // scans and filters the list.
  SetPersonalityListOptions(kidsList, maximumRating);
  PersonalityPickerDialog dialog(owner, name);
  if (RunModalDialog(&dialog, false) != QDialog::Accepted) return 0;
  std::string chosen = dialog.ChosenFileName();
  if (chosen.empty()) return 0;
  const size_t dot = chosen.rfind('.');
  // Only the part from the last dot is cut, so earlier dots in a name stay; dot > 0 prevents the
  // cut from leaving an empty name.
  if (dot != std::string::npos && dot > 0) chosen.erase(dot);
  // On entry name is the personality to preselect; it is overwritten only here, so every return of
  // 0 leaves it as it was.
  name = chosen;
  return 1;
}

void PickPersonalityByRating(int minimum, int maximum, std::string& name) {
  // No dialog is involved, and the previous content of name plays no part in the pick.
  name = PickPersonalityNameByRating(minimum, maximum);
}

void PickRandomFamousPlayer(std::string& name) {
  name = PickFamousPlayerName();
}

}  // namespace qv
