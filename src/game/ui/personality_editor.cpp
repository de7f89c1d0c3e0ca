/*
 * Runs the modal dialog that edits one personality record and saves or deletes its file. A record
 * is read into working_, the fill methods copy it to the widgets, and each handler writes its
 * change back to working_ and calls MarkPersonalityChanged, which decides the name, the kind and
 * the button states. While refreshing_ is above zero the widgets are being filled by code and the
 * handlers must ignore their signals. Saving does not close the dialog: it records savedName_, and
 * EditPersonality hands that name to its caller once the dialog has ended.
 */
#include "game/ui/personality_editor.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "game/engine/engine_trust.h"
#include "game/personality_editing.h"
#include "game/personality_list.h"
#include "game/ui/personality_picker.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/qt/modality.h"

namespace qv {

namespace {

constexpr int kTextClose = 63;
constexpr int kTextCancel = 1001;
constexpr int kTextCannotDelete = 270;
constexpr int kTextCannotModify = 271;
constexpr int kTextDeleteFailed = 272;
constexpr int kTextOverwrite = 273;
constexpr int kTextInvalidName = 279;
constexpr int kTextConfirmDelete = 280;
constexpr int kTextCannotWrite = 305;
constexpr int kTextDamaged = 308;
constexpr int kTextReservedName = 356;
constexpr int kTextZeroBaseRating = 59735;
constexpr int kTextRatingTooHigh = 60024;
constexpr int kTextRatingZero = 60025;
// Both arrays follow the order in which the constructor fills pages_, so the Info page (1057,
// 1795) comes before the Winboard page (1055, 1794) although its numbers are higher. Reordering
// the pages means reordering both.
constexpr int kTabTexts[5] = {1052, 1053, 1054, 1057, 1055};
constexpr int kPageDialogs[5] = {1791, 1792, 1793, 1795, 1794};
// The personality shown when the caller gives no name. SavePersonality and DeletePersonality both
// refuse it, whatever the letter case.
constexpr const char* kProtectedName = "Quorvane";
// Piece words are kept in tenths, so the slider's end of 150 stands for a value of 15.
constexpr int kPieceMaximum = 150;
constexpr int kFileTypeBook = 12;
constexpr int kFileTypeProgram = 17;

PersonalityEditorDriver& Driver() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  // An empty function means no driver is set, and EditPersonality then runs the dialog modally.
  // The accessor returns a reference so that SetPersonalityEditorDriver can assign through it.
  static PersonalityEditorDriver driver;
  return driver;
}

template <typename W>
W* Named(W* widget, int id) {
  // The number becomes the Qt object name, so a widget can be found by its id. Ids are not unique
  // in the whole dialog: the Pondering and endgame boxes occur on two pages with the same id, so a
  // search for them has to start at the page.
  widget->setObjectName(QString::number(id));
  return widget;
}

// Not the exact opposite of IsOwnKind: a kind that is neither gets an enabled Delete button from
// SetUnchangedButtons, yet DeletePersonality still refuses it because it asks for an own kind.
bool IsShippedKind(std::uint32_t kind) {
  return kind == kKindFamousPlayer || kind == kKindFictional;
}
bool IsOwnKind(std::uint32_t kind) {
  return kind == kKindCustom || kind == kKindXboardEngine;
}

// The descriptor of a style word (the pieces share one per piece).
const PersonalityDescriptor& DescriptorOf(int word) {
  // Own and opposing words alternate from kOwnQueen on, so halving the distance gives one entry
  // per piece: kOwnQueen + 2 and kOwnQueen + 3 both use entry kOwnQueen + 1.
  const int index = word < kOwnQueen ? word : kOwnQueen + (word - kOwnQueen) / 2;
  return kPersonalityDescriptorTable[index];
}

std::string EditText(const QLineEdit* edit) {
  return edit->text().toStdString();
}

std::string Trimmed(std::string text) {
  TrimBlanks(text);
  return text;
}

std::string WithoutExtension(std::string text) {
  StripExtension(text);
  return text;
}

// Replaces the first "%s" of a message text by the name; the name is never
// read as a format.
std::string WithName(std::string text, const std::string& name) {
  // A text without the placeholder comes back unchanged.
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

}  // namespace

// Each word takes a step of ten ids, with a different base for each of the three groups of words.
// Word 0 gets slider 2710, and AddWordRow gives its edit box the next number, 2711.
int StyleWordSliderId(int word) {
  if (word < kOwnCentreControl) return 2710 + 10 * word;
  if (word < kOwnQueen) return 2730 + 10 * word;
  return 2330 + 10 * word;
}

void SetPersonalityEditorDriver(PersonalityEditorDriver driver) {
  Driver() = std::move(driver);
}

// Answers true only if the dialog ended with 1 and a personality was saved; otherwise *name is
// left as it was. A null or empty name opens kProtectedName, and a null name also means the saved
// name is not reported.
bool EditPersonality(QWidget* owner, std::string* name, bool selectAllowed) {
  const std::string start = name != nullptr && !name->empty() ? *name : kProtectedName;
  PersonalityEditorDialog dialog(owner, start, selectAllowed);
  int result = 0;
  if (Driver()) {
    // The result is cleared first so that a driver that returns without ending the dialog counts
    // as nothing saved.
    dialog.setResult(0);
    Driver()(dialog);
    result = dialog.result();
  } else {
    result = RunModalDialog(&dialog, true);
  }
  if (result != 1 || dialog.SavedName().empty()) return false;
  if (name != nullptr) *name = dialog.SavedName();
  return true;
}

// The order matters: the record is loaded first because it also sets name_, all pages are built
// before they are filled, and the word controls are connected only after the first fill. The
// controls connected while the pages are built rely on refreshing_ to ignore that fill.
PersonalityEditorDialog::PersonalityEditorDialog(QWidget* owner, const std::string& name,
                                                 bool selectAllowed)
    : QDialog(owner), selectAllowed_(selectAllowed), physicalMemory_(PhysicalMemoryBytes()) {
  setObjectName("1790");
  setWindowTitle("Set Up Personality");
  LoadPersonalityForEdit(name, loaded_);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  layout->addLayout(top);
  top->addWidget(new QLabel("Name:", this), 0, 0);
  nameEdit_ = Named(new QLineEdit(this), kEditorName);
  nameEdit_->setMaxLength(15);
  top->addWidget(nameEdit_, 0, 1);
  select_ = Named(new QPushButton("Select...", this), kEditorSelect);
  top->addWidget(select_, 0, 2);
  top->addWidget(new QLabel("Opening Book:", this), 1, 0);
  book_ = Named(new QLabel(this), kEditorBook);
  book_->setFrameShape(QFrame::StyledPanel);
  top->addWidget(book_, 1, 1);
  auto* bookSelect = Named(new QPushButton("Select...", this), kEditorBookSelect);
  top->addWidget(bookSelect, 1, 2);
  top->addWidget(new QLabel("Base Rating:", this), 2, 0);
  rating_ = Named(new QLineEdit(this), kEditorRating);
  rating_->setMaxLength(4);
  top->addWidget(rating_, 2, 1);

  tabs_ = Named(new QTabWidget(this), kEditorTabs);
  layout->addWidget(tabs_);
  pages_ = {BuildStylePage(), BuildPositionalPage(), BuildMaterialPage(), BuildInfoPage(),
            BuildWinboardPage()};
  for (int i = 0; i < 5; ++i) {
    pages_[i]->setObjectName(QString::number(kPageDialogs[i]));
    tabs_->addTab(pages_[i], QString::fromStdString(LoadText(kTabTexts[i])));
  }

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  save_ = Named(new QPushButton("Save", this), kEditorSave);
  delete_ = Named(new QPushButton("Delete", this), kEditorDelete);
  close_ = Named(new QPushButton(this), kEditorClose);
  buttons->addStretch();
  buttons->addWidget(save_);
  buttons->addWidget(delete_);
  buttons->addWidget(close_);

  working_ = loaded_;
  // SelectEditorTab and MarkPersonalityChanged read xboard_ rather than the kind, so it must be
  // set before the tabs are chosen.
  xboard_ = working_.kind == kKindXboardEngine;
  SelectEditorTab();
  FillMainControls();
  FillPages();
  ConnectPages();
  SetUnchangedButtons();
  select_->setEnabled(selectAllowed_);

  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { currentTab_ = index; });
  connect(nameEdit_, &QLineEdit::textEdited, this, [this] { OnNameEdited(); });
  connect(rating_, &QLineEdit::textEdited, this, [this] { OnRatingEdited(); });
  connect(select_, &QPushButton::clicked, this, [this] { SelectOther(); });
  connect(bookSelect, &QPushButton::clicked, this, [this] { OnBookSelect(); });
  connect(save_, &QPushButton::clicked, this, [this] { SavePersonality(); });
  connect(delete_, &QPushButton::clicked, this, [this] {
    // DeletePersonality resets working_, the tabs and the buttons but not the contents of the
    // controls, so they are refilled here. After a refusal nothing is refilled, and what the user
    // typed stays.
    if (!DeletePersonality()) return;
    FillMainControls();
    RefreshEditorPages();
  });
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });
}

// The Close button, the Escape key and the window's close box all end here. The answer depends on
// savedName_ alone: after one successful save, closing answers 1 even if later edits are dropped.
void PersonalityEditorDialog::reject() {
  done(savedName_.empty() ? 0 : 1);
}

// The memory size sets the upper end of the transposition table slider, so the pages are filled
// again to apply it.
void PersonalityEditorDialog::SetPhysicalMemory(std::uint64_t bytes) {
  physicalMemory_ = bytes;
  RefreshEditorPages();
}

// Always sets name_, even when the file cannot be used. The file counts as valid only if it can be
// read and carries the expected marker and version; otherwise target gets the default personality
// and the answer is false, so target holds a complete record either way.
bool PersonalityEditorDialog::LoadPersonalityForEdit(const std::string& name, Personality& target) {
  name_ = name;
  const std::string path = PersonalityPath(PersonalitiesFolder(), name);
  Personality read;
  const bool valid = !path.empty() && ReadPersonalityFile(ResolvePathCase(path), read) &&
                     read.marker == kPersonalityMarker && read.version == kPersonalityVersion;
  if (valid) {
    target = read;
  } else {
    FillDefaultPersonality(target);
  }
  return valid;
}

// --- pages ---

PersonalityEditorDialog::WordControl& PersonalityEditorDialog::AddWordRow(
    QWidget* page, QGridLayout* grid, int row, int word, const std::string& label) {
  WordControl control;
  control.word = word;
  const int id = StyleWordSliderId(word);
  grid->addWidget(new QLabel(QString::fromStdString(label), page), row, 0);
  control.slider = Named(new QSlider(Qt::Horizontal, page), id);
  control.edit = Named(new QLineEdit(page), id + 1);
  control.edit->setMaximumWidth(60);
  grid->addWidget(control.slider, row, 1);
  grid->addWidget(control.edit, row, 2);
  // The list gets a copy of the control; the widgets themselves belong to the page. ConnectPages
  // later keeps references to these elements, so no row may be added after it has run.
  words_.push_back(control);
  return words_.back();
}

QWidget* PersonalityEditorDialog::BuildStylePage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  int row = 0;
  for (int word : {kAttackerDefender, kStrengthOfPlay, kRandomness, kMaxSearchDepth,
                   kSelectiveSearch, kContemptForDraw, kMaterialPositional})
    AddWordRow(page, grid, row++, word, DescriptorOf(word).label);
  grid->addWidget(new QLabel("Transposition Table", page), row, 0);
  hash_ = Named(new QSlider(Qt::Horizontal, page), kEditorHashSlider);
  hashLabel_ = Named(new QLabel(page), kEditorHashLabel);
  grid->addWidget(hash_, row, 1);
  grid->addWidget(hashLabel_, row++, 2);
  pondering_[0] = Named(new QCheckBox("Pondering", page), kEditorPondering);
  endgame_[0] = Named(new QCheckBox("Use Endgame Databases", page), kEditorEndgameDatabases);
  grid->addWidget(pondering_[0], row++, 0, 1, 3);
  grid->addWidget(endgame_[0], row++, 0, 1, 3);
  // Moving the slider in FillPages also raises this signal. Without the check, merely showing a
  // personality would mark it changed and could overwrite a stored code that the slider had to
  // clip.
  connect(hash_, &QSlider::valueChanged, this, [this](int code) {
    if (refreshing_ != 0) return;
    MarkPersonalityChanged(false);
    working_.hashSizeCode = static_cast<std::uint32_t>(code);
    hashLabel_->setText(QString::fromStdString(HashSizeLabel(code)));
  });
  return page;
}

QWidget* PersonalityEditorDialog::BuildPositionalPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  for (int word = kOwnCentreControl; word <= kOppPawnWeakness; ++word)
    AddWordRow(page, grid, word - kOwnCentreControl, word, DescriptorOf(word).label);
  return page;
}

QWidget* PersonalityEditorDialog::BuildMaterialPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  for (int word = kOwnQueen; word <= kOppPawn; ++word) {
    const std::string piece = DescriptorOf(word).label;
    // Even distances from kOwnQueen are the own pieces and odd ones the opposing pieces: distance
    // 0 is the own queen and distance 1 the opposing queen, with the same label from the
    // descriptor.
    const bool own = (word - kOwnQueen) % 2 == 0;
    AddWordRow(page, grid, word - kOwnQueen, word, (own ? "Own " : "Opposing ") + piece);
  }
  return page;
}

QWidget* PersonalityEditorDialog::BuildInfoPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("Short Playing Style", page));
  shortStyle_ = Named(new QLineEdit(page), kEditorShortStyle);
  shortStyle_->setMaxLength(99);
  layout->addWidget(shortStyle_);
  layout->addWidget(new QLabel("Biography", page));
  biography_ = Named(new QPlainTextEdit(page), kEditorBiography);
  layout->addWidget(biography_);
  layout->addWidget(new QLabel("Long Playing Style", page));
  longStyle_ = Named(new QPlainTextEdit(page), kEditorLongStyle);
  layout->addWidget(longStyle_);
  connect(shortStyle_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (refreshing_ != 0) return;
    SetFieldText(working_.shortStyle, text.toStdString());
    MarkPersonalityChanged(false);
  });
  // QPlainTextEdit has no signal for typed changes alone, as QLineEdit has with textEdited. Its
  // textChanged also fires when FillPages sets the text, and the check keeps that from being
  // copied back into the record.
  const auto copyText = [this](QPlainTextEdit* edit, std::array<char, 1000>& field) {
    if (refreshing_ != 0) return;
    SetFieldText(field, edit->toPlainText().toStdString());
    MarkPersonalityChanged(false);
  };
  connect(biography_, &QPlainTextEdit::textChanged, this,
          [this, copyText] { copyText(biography_, working_.biography); });
  connect(longStyle_, &QPlainTextEdit::textChanged, this,
          [this, copyText] { copyText(longStyle_, working_.longStyle); });
  return page;
}

QWidget* PersonalityEditorDialog::BuildWinboardPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  useBook_ = Named(new QCheckBox("Use Quorvane Opening Book", page), kEditorUseBook);
  grid->addWidget(useBook_, 0, 0, 1, 2);
  grid->addWidget(new QLabel("Winboard Engine Filename:", page), 1, 0, 1, 2);
  engineProgram_ = Named(new QLineEdit(page), kEditorEngineProgram);
  engineProgram_->setMaxLength(259);
  grid->addWidget(engineProgram_, 2, 0);
  auto* browse = Named(new QPushButton("&Browse...", page), kEditorBrowse);
  grid->addWidget(browse, 2, 1);
  grid->addWidget(new QLabel("Command Line Parameters:", page), 3, 0, 1, 2);
  engineArguments_ = Named(new QLineEdit(page), kEditorEngineArguments);
  engineArguments_->setMaxLength(259);
  grid->addWidget(engineArguments_, 4, 0, 1, 2);
  pondering_[1] = Named(new QCheckBox("Pondering", page), kEditorPondering);
  endgame_[1] = Named(new QCheckBox("Use Endgame Databases", page), kEditorEndgameDatabases);
  grid->addWidget(pondering_[1], 5, 0, 1, 2);
  grid->addWidget(endgame_[1], 6, 0, 1, 2);
  grid->setRowStretch(7, 1);
  // clicked is raised by the user only, not by setChecked, so FillPages can set the box without
  // running OnUseBookToggled.
  connect(useBook_, &QCheckBox::clicked, this, [this](bool on) { OnUseBookToggled(on); });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowseEngine(); });
  connect(engineProgram_, &QLineEdit::textEdited, this, [this](const QString& text) {
    SetFieldText(working_.engineProgram, text.toStdString());
    MarkPersonalityChanged(false);
  });
  connect(engineArguments_, &QLineEdit::textEdited, this, [this](const QString& text) {
    SetFieldText(working_.engineArguments, text.toStdString());
    MarkPersonalityChanged(false);
  });
  return page;
}

// Copies working_ to every page without changing it. It can run at any time after the pages are
// built, since refreshing_ silences the handlers that the setters below would trigger.
void PersonalityEditorDialog::FillPages() {
  ++refreshing_;
  for (WordControl& control : words_) {
    const PersonalityDescriptor& d = DescriptorOf(control.word);
    const int stored = working_.styleWords[static_cast<size_t>(control.word)];
    QSlider* slider = control.slider;
    if (control.word >= kOwnQueen) {
      // The range must be set before the value: a new QSlider ends at 99 and would clip a piece
      // word of 120.
      slider->setRange(0, kPieceMaximum);
      slider->setSingleStep(kPersonalityDescriptorTable[kOwnQueen].line);
      slider->setPageStep(kPersonalityDescriptorTable[kOwnQueen].page);
      slider->setValue(stored);
      control.edit->setText(QString::fromStdString(FormatTenths(stored, 10)));
    } else if (control.word == kContemptForDraw) {
      slider->setRange(d.min, d.max);
      slider->setSingleStep(d.line);
      slider->setPageStep(d.page);
      // The slider works in smaller units than the record: contempt is stored multiplied, so it is
      // divided by the descriptor's scale and clipped to the range. The stored word itself stays
      // as it is until the user changes it.
      const int position = std::clamp(stored / d.scale, d.min, d.max);
      slider->setValue(position);
      control.edit->setText(QString::fromStdString(FormatTenths(position, d.divisor)));
    } else {
      slider->setRange(d.min, d.max);
      slider->setSingleStep(d.line);
      slider->setPageStep(d.page);
      slider->setValue(stored);
      control.edit->setText(QString::number(stored));
    }
  }
  hash_->setRange(0, LargestHashCode(physicalMemory_));
  hash_->setSingleStep(1);
  hash_->setPageStep(1);
  // A stored code above the range set for this machine leaves the slider at its end, while the
  // label and the record keep the stored code until the slider is moved.
  hash_->setValue(static_cast<int>(working_.hashSizeCode));
  hashLabel_->setText(
      QString::fromStdString(HashSizeLabel(static_cast<int>(working_.hashSizeCode))));
  for (int i = 0; i < 2; ++i) {
    pondering_[i]->setChecked(working_.pondering != 0);
    endgame_[i]->setChecked(working_.useEndgameDatabases != 0);
  }
  shortStyle_->setText(QString::fromStdString(FieldText(working_.shortStyle)));
  biography_->setPlainText(QString::fromStdString(FieldText(working_.biography)));
  // The text shown is built by FormatLongStyle from the record and its rating and may differ from
  // the stored field. It reaches the field only once the user edits it.
  longStyle_->setPlainText(QString::fromStdString(FormatLongStyle(working_, working_.baseRating)));
  useBook_->setChecked(working_.styleWords[kBookDepth] != 0);
  engineProgram_->setText(QString::fromStdString(FieldText(working_.engineProgram)));
  engineArguments_->setText(QString::fromStdString(FieldText(working_.engineArguments)));
  --refreshing_;
}

// The lambdas hold references to the elements of words_, so that list must not grow or be rebuilt
// while the dialog lives. Call this once only, or each change would be handled twice.
void PersonalityEditorDialog::ConnectPages() {
  for (WordControl& control : words_) {
    connect(control.slider, &QSlider::valueChanged, this,
            [this, &control](int position) { OnSliderMoved(control, position); });
    connect(control.edit, &QLineEdit::textEdited, this,
            [this, &control] { OnWordEdited(control); });
    connect(control.edit, &QLineEdit::editingFinished, this, [this, &control] {
      // A typed value is shown in the slider's form once the user leaves it.
      const int stored = working_.styleWords[static_cast<size_t>(control.word)];
      if (control.word == kContemptForDraw || control.word >= kOwnQueen) {
        // A contempt word is ten times its slider position: a stored 30 becomes 3 and is formatted
        // with divisor 10. Piece words are already in tenths.
        const int tenths = control.word == kContemptForDraw ? stored / 10 : stored;
        control.edit->setText(QString::fromStdString(FormatTenths(tenths, 10)));
      } else {
        control.edit->setText(QString::number(stored));
      }
    });
  }
  for (int i = 0; i < 2; ++i) {
    connect(pondering_[i], &QCheckBox::clicked, this, [this](bool on) {
      working_.pondering = on ? 1 : 0;
      // The box exists on the Style page and on the Winboard page, and both must show the same
      // state. setChecked does not raise clicked, so this does not call itself again.
      for (QCheckBox* box : pondering_)
        box->setChecked(on);
      MarkPersonalityChanged(false);
    });
    connect(endgame_[i], &QCheckBox::clicked, this, [this](bool on) {
      working_.useEndgameDatabases = on ? 1 : 0;
      for (QCheckBox* box : endgame_)
        box->setChecked(on);
      MarkPersonalityChanged(false);
    });
  }
}

void PersonalityEditorDialog::RefreshEditorPages() {
  FillPages();
}

void PersonalityEditorDialog::OnSliderMoved(WordControl& control, int position) {
  if (refreshing_ != 0) return;
  MarkPersonalityChanged(false);
  // A reference into working_, so the assignments below change the record directly. Contempt
  // position 5 is stored as 50, piece positions are stored as they are within 0 to 150, and the
  // other words equal their slider position.
  int& word = working_.styleWords[static_cast<size_t>(control.word)];
  if (control.word == kContemptForDraw) {
    word = position * 10;
    control.edit->setText(QString::fromStdString(FormatTenths(position, 10)));
  } else if (control.word >= kOwnQueen) {
    word = std::clamp(position, 0, kPieceMaximum);
    control.edit->setText(QString::fromStdString(FormatTenths(word, 10)));
  } else {
    word = position;
    control.edit->setText(QString::number(position));
  }
}

// Runs on every keystroke. For pieces and positional words a text that cannot be read is replaced
// by the last good value, and neither the word nor the changed state is touched. Style words have
// no such refusal: the value ReadStyleValue answers is taken.
void PersonalityEditorDialog::OnWordEdited(WordControl& control) {
  if (refreshing_ != 0) return;
  const std::string text = EditText(control.edit);
  int& word = working_.styleWords[static_cast<size_t>(control.word)];
  const PersonalityDescriptor& d = DescriptorOf(control.word);
  int position = 0;
  if (control.word >= kOwnQueen) {
    if (!ReadPieceValue(text, position)) {
      control.edit->setText(QString::fromStdString(FormatTenths(word, 10)));
      return;
    }
    word = position;
  } else if (control.word >= kOwnCentreControl) {
    if (!ReadPositionalValue(text, d.min, d.max, position)) {
      control.edit->setText(QString::number(word));
      return;
    }
    word = position;
  } else {
    const bool contempt = control.word == kContemptForDraw;
    position = ReadStyleValue(text, d.min, d.max, contempt);
    word = contempt ? position * 10 : position;
  }
  MarkPersonalityChanged(false);
  // Without the blocker, moving the slider would call OnSliderMoved, which would rewrite the edit
  // box in the middle of the user's typing.
  const QSignalBlocker quiet(control.slider);
  control.slider->setValue(position);
}

void PersonalityEditorDialog::OnUseBookToggled(bool on) {
  // The check box is stored as the book depth: 99 for on, 0 for off, and FillPages shows any depth
  // other than 0 as on. Turning it off leaves the book file in place; turning it on supplies the
  // default only if no book is shown.
  working_.styleWords[kBookDepth] = on ? 99 : 0;
  if (on && book_->text().isEmpty()) {
    SetFieldText(working_.bookFile, kDefaultBookFile);
    book_->setText(kDefaultBookFile);
  }
  MarkPersonalityChanged(false);
}

void PersonalityEditorDialog::OnBrowseEngine() {
  std::string file;
  std::string folder;
  if (ShowFileDialog(this, file, &folder, kFileOpen, kFileTypeProgram, true, nullptr, nullptr,
                     nullptr) != 1)
    return;
  const std::string path = folder.empty() ? file : JoinPath(folder, file);
  SetFieldText(working_.engineProgram, path);
  // The box is filled from the record's field rather than from path, so it shows what was really
  // stored.
  engineProgram_->setText(QString::fromStdString(FieldText(working_.engineProgram)));
  MarkPersonalityChanged(false);
}

// --- main controls ---

void PersonalityEditorDialog::FillMainControls() {
  ++refreshing_;
  nameEdit_->setText(QString::fromStdString(name_));
  book_->setText(QString::fromStdString(WithoutExtension(FieldText(working_.bookFile))));
  rating_->setText(QString::number(static_cast<std::uint32_t>(working_.baseRating)));
  // Only own kinds can have their rating typed directly. For the others, another edit must first
  // turn the record into an own one through MarkPersonalityChanged, which unlocks the box.
  rating_->setReadOnly(!IsOwnKind(working_.kind));
  --refreshing_;
}

// Sets the state for a freshly loaded record: nothing to save, and Delete available unless the
// kind is a shipped one. Clearing changed_ lets the next edit go through the whole of
// MarkPersonalityChanged again.
void PersonalityEditorDialog::SetUnchangedButtons() {
  save_->setEnabled(false);
  close_->setText(QString::fromStdString(LoadText(kTextClose)));
  delete_->setEnabled(!IsShippedKind(working_.kind));
  changed_ = false;
}

// Winboard engines get only the Winboard and Info tabs, all others everything but Winboard. A user
// who was on an allowed tab stays there; coming from the Winboard tab leads to Style.
void PersonalityEditorDialog::SelectEditorTab() {
  int target = kTabStyle;
  if (xboard_)
    target = kTabWinboard;
  else if (currentTab_ >= 0 && currentTab_ != kTabWinboard)
    target = currentTab_;
  // All tabs are enabled first and the target made current before any is disabled. Qt chooses
  // another tab by itself when the current one is disabled, and that choice would also land in
  // currentTab_.
  for (int i = 0; i < 5; ++i)
    tabs_->setTabEnabled(i, true);
  tabs_->setCurrentIndex(target);
  currentTab_ = target;
  for (int i = kTabStyle; i <= kTabMaterial; ++i)
    tabs_->setTabEnabled(i, !xboard_);
  tabs_->setTabEnabled(kTabWinboard, xboard_);
  tabs_->setTabEnabled(kTabInfo, true);
}

// Turns the record into an own one at the first edit and arms Save. Later calls return early, so
// the name and kind are decided once until a save, a load or an emptied name clears changed_.
// typedName tells that the user is editing the name, which must then not be replaced.
void PersonalityEditorDialog::MarkPersonalityChanged(bool typedName) {
  if (refreshing_ != 0) return;
  const std::string text = Trimmed(EditText(nameEdit_));
  const std::uint32_t ownKind = xboard_ ? kKindXboardEngine : kKindCustom;
  if (text.empty()) {
    changed_ = false;
    working_.kind = ownKind;
    save_->setEnabled(false);
    delete_->setEnabled(false);
    close_->setText(QString::fromStdString(LoadText(kTextClose)));
    return;
  }
  if (changed_) return;
  std::string name = text;
  // An edit to a shipped personality goes to a numbered name instead of the shipped one. The kind
  // must be tested here, before it is overwritten below, or the edited copy would keep the shipped
  // name.
  if (!typedName && IsShippedKind(working_.kind))
    name = NumberedPersonalityName(PersonalitiesFolder(), text);
  StripExtension(name);
  name_ = name;
  working_.kind = ownKind;
  if (!typedName) {
    // The name box shows the name the record will be saved under. When the user is typing it, the
    // box is left alone so that the cursor does not jump.
    ++refreshing_;
    nameEdit_->setText(QString::fromStdString(name_));
    --refreshing_;
  }
  rating_->setReadOnly(false);
  save_->setEnabled(true);
  delete_->setEnabled(true);
  close_->setText(QString::fromStdString(LoadText(kTextCancel)));
  changed_ = true;
}

void PersonalityEditorDialog::OnNameEdited() {
  if (refreshing_ != 0) return;
  // name_ is set here because MarkPersonalityChanged leaves it alone once changed_ is set; without
  // this, later keystrokes would not reach the name used for saving.
  name_ = Trimmed(EditText(nameEdit_));
  if (IsShippedKind(working_.kind)) working_.kind = kKindCustom;
  MarkPersonalityChanged(true);
}

void PersonalityEditorDialog::OnRatingEdited() {
  if (refreshing_ != 0) return;
  const std::string text = EditText(rating_);
  // Read as an unsigned number: anything but digits reads as 0.
  unsigned long value = 0;
  // Reading stops at the first character that is not a digit, so "12a" gives 12 and "a12" gives 0.
  // The box holds at most four characters, so value cannot pass 9999.
  for (char ch : text) {
    if (ch < '0' || ch > '9') break;
    value = value * 10 + static_cast<unsigned long>(ch - '0');
  }
  if (value >= 1 && value <= static_cast<unsigned long>(kMaxPersonalityRating)) {
    working_.baseRating = static_cast<std::int32_t>(value);
    MarkPersonalityChanged(false);
    return;
  }
  Message(value == 0 ? kTextRatingZero : kTextRatingTooHigh, kMbOk);
  ++refreshing_;
  // The refused text gives way to the last accepted rating; emptying the box counts as 0 and is
  // refused too.
  rating_->setText(QString::number(static_cast<std::uint32_t>(working_.baseRating)));
  --refreshing_;
}

void PersonalityEditorDialog::OnBookSelect() {
  const std::string previousFolder = FileDialogFolder();
  SetFileDialogFolder(OpeningBooksFolder());
  std::string file = FieldText(working_.bookFile);
  std::string folder;
  const int chosen = ShowFileDialog(this, file, &folder, kFileOpen, kFileTypeBook, true, nullptr,
                                    nullptr, nullptr);
  // The dialog folder is shared with other file dialogs, so it is put back before the early return
  // below, whether or not a book was chosen.
  SetFileDialogFolder(previousFolder);
  // The book is named relative to the books folder: only a plain name is kept.
  if (chosen != 1 || !IsPlainPathComponent(file)) return;
  // Compared before the field is overwritten. A name that differs only in letter case is stored
  // but does not mark the personality as changed.
  const bool different = !EqualsNoCase(file, FieldText(working_.bookFile));
  SetFieldText(working_.bookFile, file);
  book_->setText(QString::fromStdString(WithoutExtension(file)));
  if (different) MarkPersonalityChanged(false);
}

void PersonalityEditorDialog::SelectOther() {
  std::string name = name_;
  if (SelectPersonality(this, name, false, kNoRatingLimit) == 0) return;
  if (!LoadPersonalityForEdit(name, working_)) {
    Message(kTextDamaged, kMbOk);
    return;
  }
  xboard_ = working_.kind == kKindXboardEngine;
  SelectEditorTab();
  FillMainControls();
  SetUnchangedButtons();
  RefreshEditorPages();
}

// --- save and delete ---

int PersonalityEditorDialog::Message(int textId, unsigned flags) {
  return ShowMessageBoxFor(LoadText(textId), flags, this);
}

void PersonalityEditorDialog::Beep() {
  QApplication::beep();
}

bool PersonalityEditorDialog::ShippedNameInOpponentList(const std::string& name) const {
  // Every personality counts, whatever the room: a shipped file must never be
  // shadowed by a custom one whose name differs only in letter case.
  ScanPersonalities(false);
  // The loop runs to its end instead of returning at a match, so the list is always freed. Every
  // kind that is not an own one counts as shipped here.
  bool shipped = false;
  for (const PersonalityEntry& entry : PersonalityListEntries())
    if (EqualsNoCase(entry.name, name) && !IsOwnKind(static_cast<std::uint32_t>(entry.kind)))
      shipped = true;
  FreePersonalityList();
  return shipped;
}

// Checks run from the name to the rating to existing files, and each refusal leaves the file on
// disk untouched. The dialog stays open after a save; the answer only tells whether the file was
// written.
bool PersonalityEditorDialog::SavePersonality() {
  const std::string typed = Trimmed(EditText(nameEdit_));
  // Both spellings are tested because name_ may have lost an extension that the text in the box
  // still has.
  if (EqualsNoCase(typed, kProtectedName) || EqualsNoCase(name_, kProtectedName)) {
    Message(kTextCannotModify, kMbOk);
    return false;
  }
  if (typed.empty() || !IsSavablePersonalityName(name_)) {
    Beep();
    save_->setEnabled(false);
    delete_->setEnabled(false);
    close_->setText(QString::fromStdString(LoadText(kTextClose)));
    if (!typed.empty() && IsReservedDeviceName(name_))
      ShowMessageBoxFor(WithName(LoadText(kTextReservedName), name_), kMbOk, this);
    else
      Message(kTextInvalidName, kMbOk);
    return false;
  }
  if (working_.baseRating == 0) {
    Message(kTextZeroBaseRating, kMbOk);
    return false;
  }
  if (ShippedNameInOpponentList(name_)) {
    Message(kTextCannotModify, kMbOk);
    return false;
  }
  const std::string folder = PersonalitiesFolder();
  if (PersonalityFileExists(folder, name_)) {
    if (!IsOwnKind(working_.kind)) {
      Message(kTextCannotModify, kMbOk);
      return false;
    }
    // Any answer but OK leaves the buttons as they were, so the changes can still be saved under
    // another name.
    if (Message(kTextOverwrite, kMbOkCancel) != kIdOk) return false;
  }
  const Personality record = PersonalityToSave(working_);
  save_->setEnabled(false);
  close_->setText(QString::fromStdString(LoadText(kTextClose)));
  // An existing file keeps its own spelling; a new one takes the name's.
  const std::string path = ResolvePathCase(PersonalityPath(folder, name_));
  if (!WritePersonalityFile(path, record)) {
    // The changes are still unsaved: the user may try again.
    save_->setEnabled(true);
    close_->setText(QString::fromStdString(LoadText(kTextCancel)));
    Message(kTextCannotWrite, kMbOk);
    return false;
  }
  // The engine the user named here is one the user agreed to run.
  if (record.kind == kKindXboardEngine && !FieldText(record.engineProgram).empty())
    TrustEngine(FieldText(record.engineProgram), FieldText(record.engineArguments));
  // The next edit now goes through MarkPersonalityChanged in full and arms Save again. savedName_
  // is what EditPersonality reports; a second save under another name replaces it.
  changed_ = false;
  savedName_ = name_;
  return true;
}

// Works on the name in the box, not on the record being edited. It answers true only when the file
// is gone, and the caller must then refill the controls.
bool PersonalityEditorDialog::DeletePersonality() {
  const std::string name = Trimmed(EditText(nameEdit_));
  if (name.empty()) {
    save_->setEnabled(false);
    delete_->setEnabled(false);
    close_->setText(QString::fromStdString(LoadText(kTextClose)));
    Beep();
    return false;
  }
  if (EqualsNoCase(name, kProtectedName) || ShippedNameInOpponentList(name)) {
    Message(kTextCannotModify, kMbOk);
    return false;
  }
  // The file is read into a record of its own, so the edits in working_ survive a refusal or a No.
  // name_ does take the typed name, since the loader sets it.
  Personality file;
  if (!LoadPersonalityForEdit(name, file)) {
    delete_->setEnabled(false);
    Message(kTextCannotDelete, kMbOk);
    return false;
  }
  if (!IsOwnKind(file.kind)) {
    save_->setEnabled(false);
    delete_->setEnabled(false);
    close_->setText(QString::fromStdString(LoadText(kTextClose)));
    Message(kTextCannotModify, kMbOk);
    return false;
  }
  if (Message(kTextConfirmDelete, kMbYesNo) != kIdYes) return false;
  const std::string path = ResolvePathCase(PersonalityPath(PersonalitiesFolder(), name));
  if (std::remove(path.c_str()) != 0) {
    delete_->setEnabled(false);
    Message(kTextDeleteFailed, kMbOk);
    return false;
  }
  // A deleted personality must not be reported to the caller: with savedName_ empty, closing
  // answers 0. An earlier save under a different name still counts.
  if (EqualsNoCase(savedName_, name)) savedName_.clear();
  FillDefaultPersonality(working_);
  xboard_ = false;
  SelectEditorTab();
  save_->setEnabled(false);
  // SetUnchangedButtons is not used here because it decides Delete by the kind alone and could
  // offer it again for a file that no longer exists.
  delete_->setEnabled(false);
  close_->setText(QString::fromStdString(LoadText(kTextClose)));
  changed_ = false;
  return true;
}

}  // namespace qv
