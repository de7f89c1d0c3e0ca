/*
 * Builds two modal dialogs, one for the engine settings and one that registers an outside engine
 * as a personality file, and supplies the question asked before an engine program runs. The
 * settings dialog fills its controls from the stored settings when it is constructed and stores
 * the user's choices only on OK, with the threshold slider and its edit box kept in step
 * meanwhile. The import dialog checks the name and the program, builds a record from its controls,
 * writes it and only then passes the program and arguments to TrustEngine. InstallEngineSettings
 * hooks the entry points into the shared service tables and has to run before commands can reach
 * them there.
 */
#include "game/ui/engine_settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "app/app_state.h"
#include "app/text_table.h"
#include "game/engine/engine_player.h"
#include "game/engine/engine_trust.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "platform/native_path.h"
#include "platform/pipe_channel.h"
#include "platform/profile_ini.h"
#include "platform/qt/modality.h"
#include "shell/room_commands.h"

namespace qv {

namespace {

// These ids become object names in decimal text, so the slider 3024 is the child named "3024". Id
// 3 occurs in both enums, each time for a child of its own dialog.
enum SettingsControl : int {
  kTablePages = 2797,
  kThresholdSlider = 3024,
  kThresholdEdit = 3025,
  kEngineSlider = 3026,
  kPrioritySlider = 5301,
  kBlunderPrioritySlider = 5302,
  kEngineLabel = 5572,
  kPgaBox = 5617,
  kRestoreDefaults = 3,
};

enum ImportControl : int {
  kProgramEdit = 290,
  kArgumentsEdit = 291,
  kBrowse = 3,
  kBookName = 1705,
  kSelectBook = 2222,
  kNameEdit = 2310,
  kBookBox = 2314,
  kPonderingBox = 2795,
  kEndgameBox = 2799,
};

// Keys for LoadText; the two kFileType values further down go to ShowFileDialog instead.
constexpr int kTextOverwrite = 273;
constexpr int kTextBadName = 279;
constexpr int kTextNoName = 10134;
constexpr int kTextNoProgram = 10135;
constexpr int kTextRegistered = 10136;
constexpr int kTextNotWritten = 10137;
constexpr int kTextPriorityWarning = 10149;
constexpr int kTextBlunderPriorityWarning = 10170;
constexpr int kTextResourcesEngine = 60096;
constexpr int kFileTypeOpeningBook = 12;
constexpr int kFileTypeProgram = 17;

// The defaults of "Restore defaults".
constexpr int kDefaultTableMegabytes = 2;
constexpr int kDefaultThreshold = 15;  // tenths of a pawn
// Priorities are slider positions: the engine slider runs from -2 to 1 and the blunder slider from
// -2 to 0, so a default has to stay inside its slider's range.
constexpr int kDefaultEnginePriority = -1;
constexpr int kDefaultEngineVersion = 2;
// The accepted threshold in tenths, 0.5 to 3.0 pawns. The slider, the typing check and the final
// clamp share these two values, but the end labels "0.5" and "3.0" are separate literals that must
// change with them.
constexpr int kThresholdLow = 5;
constexpr int kThresholdHigh = 30;

// Limits for the edit fields, counted in UTF-16 units. The record is filled with UTF-8, where a
// non-ASCII character takes several bytes, so a text within the limit can still need more room
// than its length suggests.
constexpr int kNameChars = 31;
constexpr int kPathChars = 259;
constexpr int kBookDepthWithBook = 99;

// Accept compares against this value too, so what "Restore defaults" sets is stored without a
// warning.
int DefaultBlunderPriority() {
  return IsWindows2000() != 0 ? -1 : 0;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The engine slider allows only 1 to 3, so from the dialog the default branch stands for 2.
const char* EngineVersionName(int version) {
  switch (version) {
    case 1:
      return "Low";
    case 3:
      return "High";
    default:
      return "Medium";
  }
}

// The [engine] EngineVersion of the user's file as the settings load takes
// it: missing is the standard program, anything unknown the low one.
int NormalEngineVersion(int version) {
  // A missing key is read as 0 by the caller, so a stored 0 looks the same: 0 gives 2, 3 stays 3,
  // and 7 or -1 gives 1.
  if (version == 0) return kDefaultEngineVersion;
  return version >= 1 && version <= 3 ? version : 1;
}

// Single and page step are both 1, so a key press or a click in the groove moves by one setting.
// Out-of-range values given to setValue are clamped to low or high, which Load relies on.
QSlider* MakeSlider(QWidget* owner, int id, int low, int high) {
  auto* slider = new QSlider(Qt::Horizontal, owner);
  slider->setObjectName(QString::number(id));
  slider->setRange(low, high);
  slider->setSingleStep(1);
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  slider->setMinimumWidth(200);
  return slider;
}

QPushButton* MakeButton(QWidget* owner, int id, const char* text) {
  auto* button = new QPushButton(text, owner);
  button->setObjectName(QString::number(id));
  return button;
}

QLabel* Caption(QWidget* owner, const char* text, QWidget* buddy) {
  auto* label = new QLabel(text, owner);
  label->setBuddy(buddy);
  return label;
}

// A slider with its end names under it.
QWidget* SliderWithEnds(QWidget* owner, QSlider* slider, const char* low, const char* high) {
  auto* box = new QWidget(owner);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  // Adding the slider to this layout makes box its parent in place of the dialog, so it is no
  // longer a direct child of the dialog.
  grid->addWidget(slider, 0, 0, 1, 2);
  grid->addWidget(new QLabel(low, box), 1, 0, Qt::AlignLeft);
  grid->addWidget(new QLabel(high, box), 1, 1, Qt::AlignRight);
  return box;
}

// Closing the box or any answer other than Yes counts as a no.
bool Ask(QWidget* owner, int textId) {
  return ShowMessageBoxFor(LoadText(textId), kMbYesNo | kMbIconWarning, owner) == kIdYes;
}

void Tell(QWidget* owner, const std::string& text) {
  ShowMessageBoxFor(text, kMbOk, owner);
}

// stat follows symbolic links, so a link to a program passes. The regular-file test is needed
// because folders usually carry the execute bit as well.
bool IsExecutableFile(const std::string& path) {
  struct stat info = {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

// The engine program as the personality will name it: an absolute path
// stays; a bare name is looked for on the search path, then in the program
// folder; any other relative path is taken from the program folder (where
// "&Browse..." starts). "" when that is no program the user may run.
std::string ResolveEngineProgram(const std::string& typed) {
  if (typed.empty()) return {};
  // An absolute path is tried as it stands and never falls back to the search path or the program
  // folder.
  if (typed.front() == '/') return IsExecutableFile(typed) ? typed : std::string();
  // Only a name without a slash is searched for on PATH; "bin/engine" goes straight to the program
  // folder. An unset PATH acts like an empty one.
  if (typed.find('/') == std::string::npos) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
      const size_t colon = folders.find(':');
      const std::string_view folder = folders.substr(0, colon);
      // Empty and relative PATH entries are skipped, since what they mean depends on the current
      // folder and the personality needs a path that works from any folder.
      if (!folder.empty() && folder.front() == '/') {
        const std::string candidate = JoinPath(folder, typed);
        if (IsExecutableFile(candidate)) return candidate;
      }
      // With "/usr/bin:/opt" the colon is at 8, so 9 characters are dropped and "/opt" remains.
      // The last entry has no colon and must leave the loop here: npos + 1 wraps to 0, nothing
      // would be removed and the loop would not end.
      if (colon == std::string_view::npos) break;
      folders.remove_prefix(colon + 1);
    }
  }
  const std::string inProgramFolder = JoinPath(ProgramFolder(), typed);
  return IsExecutableFile(inProgramFolder) ? inProgramFolder : std::string();
}

// The file dialog in a folder of the caller's, leaving the dialog's own folder
// and the process's current folder as they were. 1 with the chosen name and
// its folder.
int ChooseFile(QWidget* owner, const std::string& startFolder, int fileType, std::string& name,
               std::string& folder) {
  // The error_code overloads keep a failed lookup from throwing. If the current folder can't be
  // read, current stays empty and the restore below is skipped.
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  // The dialog's folder has to be read before it is replaced, and it is put back after a cancel as
  // well as after a choice.
  const std::string previous = FileDialogFolder();
  SetFileDialogFolder(startFolder);
  folder = startFolder;
  const int chosen =
      ShowFileDialog(owner, name, &folder, kFileOpen, fileType, true, nullptr, nullptr, nullptr);
  SetFileDialogFolder(previous);
  if (!current.empty()) std::filesystem::current_path(current, error);
  // A choice with an empty name is reported as 0, so callers can use name without checking it.
  return chosen != 0 && !name.empty() ? 1 : 0;
}

// Compares the folders themselves and not their spelling, so a link or a trailing slash makes no
// difference. A folder that can't be examined gives false.
bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers in tenths

int ReadTenths(const std::string& text, int scale) {
  // Reads a decimal number and returns it times scale, cut toward zero. "1.5" with scale 10 gives
  // 1 * 10 + 5 * 10 / 10 = 15, and "0.58" gives 58 * 10 / 100 = 5. Reading stops at the first
  // character that doesn't fit, so "1,5" gives 10 and an empty text 0.
  std::string_view t(text);
  if (t.size() > 15) t = t.substr(0, 15);
  size_t i = 0;
  // The cast matters for non-ASCII input: passing a negative char to isspace or isdigit is
  // undefined.
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i])))
    ++i;
  bool negative = false;
  // The sign is kept apart until the end, because in "-0.5" the whole part is 0 and can't carry
  // it.
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  // At most 15 digits in all: whole and fraction fit 64 bits, times the scale too.
  std::int64_t whole = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
    whole = whole * 10 + (t[i++] - '0');
  std::int64_t fraction = 0;
  std::int64_t unit = 1;
  // unit grows with each fraction digit, so ".25" ends with fraction 25 and unit 100. A point
  // without digits leaves fraction 0 and unit 1, which adds nothing.
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
      fraction = fraction * 10 + (t[i++] - '0');
      unit *= 10;
    }
  }
  const std::int64_t factor = std::clamp(scale, -1000000, 1000000);
  std::int64_t value = whole * factor + fraction * factor / unit;
  if (negative) value = -value;
  // Fifteen digits times the scale can exceed an int, so the result stops at the int limits and
  // does not wrap.
  return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The inverse of ReadTenths for scale 10: 15 gives "1.5". The sign is written separately because
// -5 / 10 is 0 and would lose it, giving "0.5" for "-0.5". Widening before the negation keeps
// INT_MIN from overflowing.
std::string ShowTenths(int value, int scale) {
  if (scale <= 0) return std::to_string(value);
  const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
  return std::string(value < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." +
         std::to_string(magnitude % scale);
}

// Physical memory less 50 MB: 262144 pages of 4096 bytes are 1024 MB, which gives 974. If the
// system won't tell, the limit is 256. The result is at least 1, so the spin box range starting at
// 1 stays valid on a very small machine.
int MentorTableLimitMegabytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 256;
  const std::int64_t megabytes =
      static_cast<std::int64_t>(pages) * static_cast<std::int64_t>(pageSize) / 1048576 - 50;
  return static_cast<int>(std::clamp<std::int64_t>(megabytes, 1, INT_MAX));
}

// ---------------------------------------------------------------------------
// Engine Settings

EngineSettingsDialog::EngineSettingsDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("164");
  setWindowTitle("Engine Settings");
  engine_ = MakeSlider(this, kEngineSlider, 1, 3);
  engineLabel_ = new QLabel(this);
  engineLabel_->setObjectName(QString::number(kEngineLabel));
  threshold_ = MakeSlider(this, kThresholdSlider, kThresholdLow, kThresholdHigh);
  thresholdEdit_ = new QLineEdit(this);
  thresholdEdit_->setObjectName(QString::number(kThresholdEdit));
  // ReadTenths looks at 15 characters at most, so everything the field accepts is read.
  thresholdEdit_->setMaxLength(15);
  thresholdEdit_->setMaximumWidth(60);
  table_ = new QSpinBox(this);
  table_->setObjectName(QString::number(kTablePages));
  // A provisional range; Load replaces the upper end with the limit for this machine.
  table_->setRange(1, 256);
  table_->setSuffix(" MB");
  priority_ = MakeSlider(this, kPrioritySlider, -2, 1);
  blunderPriority_ = MakeSlider(this, kBlunderPrioritySlider, -2, 0);
  pga_ = new QCheckBox("Post Game Analysis", this);
  pga_->setObjectName(QString::number(kPgaBox));
  auto* ok = MakeButton(this, 1, "&OK");
  auto* cancel = MakeButton(this, 2, "&Cancel");
  auto* restore = MakeButton(this, kRestoreDefaults, "Restore defaults");
  ok->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(Caption(this, "Chess Engine Used", engine_), row, 0);
  grid->addWidget(SliderWithEnds(this, engine_, "Low", "High"), row, 1, 1, 2);
  ++row;
  grid->addWidget(engineLabel_, row++, 1, 1, 2);
  grid->addWidget(Caption(this, "Blunder Alert Threshold", threshold_), row, 0);
  grid->addWidget(SliderWithEnds(this, threshold_, "0.5", "3.0"), row, 1);
  grid->addWidget(thresholdEdit_, row++, 2, Qt::AlignTop);
  grid->addWidget(Caption(this, "Mentor Transposition Table Memory", table_), row, 0);
  grid->addWidget(table_, row++, 1, 1, 2, Qt::AlignLeft);
  grid->addWidget(Caption(this, "Chess Engine Priority", priority_), row, 0);
  grid->addWidget(SliderWithEnds(this, priority_, "Lowest", "High"), row++, 1, 1, 2);
  grid->addWidget(Caption(this, "Blunder Alert Priority", blunderPriority_), row, 0);
  grid->addWidget(SliderWithEnds(this, blunderPriority_, "Lowest", "Normal"), row++, 1, 1, 2);
  grid->addWidget(pga_, row++, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(restore);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  auto* note = new QLabel(
      "Chess engine settings and post game analysis will be applied next time you start a game.",
      this);
  note->setWordWrap(true);
  layout->addWidget(note);

  // Moving the slider rewrites the edit, except while ThresholdTyped is moving it. Without
  // syncing_ the text would be reformatted under the user's cursor, for instance "2" turning into
  // "2.0".
  connect(threshold_, &QSlider::valueChanged, this, [this](int value) {
    if (!syncing_) thresholdEdit_->setText(Q(ShowTenths(value, 10)));
  });
  // textEdited fires for the user's typing only and not for setText, so the slider's update of the
  // edit doesn't come back here.
  connect(thresholdEdit_, &QLineEdit::textEdited, this, [this] { ThresholdTyped(); });
  connect(thresholdEdit_, &QLineEdit::editingFinished, this, [this] { ThresholdFinished(); });
  connect(engine_, &QSlider::valueChanged, this, [this] { ShowEngineName(); });
  connect(restore, &QPushButton::clicked, this, [this] { RestoreDefaults(); });
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  // Runs once all controls exist and are connected.
  Load();
}

void EngineSettingsDialog::Load() {
  // The range must come first, as setValue clamps to the range in force; a stored size above 256
  // would otherwise be cut.
  table_->setRange(1, MentorTableLimitMegabytes());
  table_->setValue(MentorTableSize());
  // The setting is in hundredths of a pawn and the slider in tenths: 150 becomes 15. A stored
  // value outside 50 to 300 ends up at the nearer end of the slider.
  threshold_->setValue(BlunderAlertThreshold() / 10);
  // Set explicitly because valueChanged is silent when the value doesn't change: a stored 50 gives
  // 5, where the slider already stands, and the edit would stay empty.
  thresholdEdit_->setText(Q(ShowTenths(threshold_->value(), 10)));
  priority_->setValue(EnginePrioritySetting());
  blunderPriority_->setValue(BlunderEnginePrioritySetting());
  // Read back from the sliders and not from the settings, so that Accept compares clamped values
  // with clamped values and an untouched slider counts as unchanged.
  priorityAtOpening_ = priority_->value();
  blunderPriorityAtOpening_ = blunderPriority_->value();
  // The user's file is the authority on the engine program.
  const int version =
      NormalEngineVersion(GetProfileInt(UserIniPath(), "engine", "EngineVersion", 0));
  // This takes effect on opening, so the setting in memory follows the user's file even if the
  // dialog is then cancelled.
  SetEngineVersionSetting(version);
  engine_->setValue(version);
  // The slider starts at 1, so loading version 1 sends no signal and the label has to be filled by
  // hand.
  ShowEngineName();
  pga_->setChecked(PgaEnabled() != 0);
}

void EngineSettingsDialog::ShowEngineName() {
  engineLabel_->setText(
      Q(std::string(EngineVersionName(engine_->value())) + " " + LoadText(kTextResourcesEngine)));
}

// Runs on each edit by the user. Values out of range are ignored here without correction, because
// typing passes through them: the "0" on the way to "0.8" reads as 0. ThresholdFinished deals with
// what is left.
void EngineSettingsDialog::ThresholdTyped() {
  const int value = ReadTenths(thresholdEdit_->text().toStdString(), 10);
  if (value < kThresholdLow || value > kThresholdHigh) return;
  syncing_ = true;
  threshold_->setValue(value);
  syncing_ = false;
}

// Runs when the edit loses focus or Enter is pressed, and again from Accept. "3.1" reads as 31 and
// becomes "3.0"; "1.55" reads as 15 and is in range, so the text stays while the slider goes to
// 15.
void EngineSettingsDialog::ThresholdFinished() {
  const int value = ReadTenths(thresholdEdit_->text().toStdString(), 10);
  // The edit keeps what was typed inside the range; outside it, the nearer end.
  if (value > kThresholdHigh) {
    // The text is set directly because the slider may already be at this end and would then send
    // no signal.
    thresholdEdit_->setText(Q(ShowTenths(kThresholdHigh, 10)));
    threshold_->setValue(kThresholdHigh);
  } else if (value < kThresholdLow) {
    thresholdEdit_->setText(Q(ShowTenths(kThresholdLow, 10)));
    threshold_->setValue(kThresholdLow);
  } else {
    ThresholdTyped();
  }
}

// Changes the controls only; nothing is stored until OK, and Cancel still drops it all.
void EngineSettingsDialog::RestoreDefaults() {
  table_->setValue(kDefaultTableMegabytes);
  threshold_->setValue(kDefaultThreshold);
  // Needed even though the slider normally updates the edit: after typing "9" the slider can still
  // be at 15, and setting it to 15 again would leave the "9" standing.
  thresholdEdit_->setText(Q(ShowTenths(kDefaultThreshold, 10)));
  priority_->setValue(kDefaultEnginePriority);
  blunderPriority_->setValue(DefaultBlunderPriority());
  pga_->setChecked(true);
  engine_->setValue(kDefaultEngineVersion);
  ShowEngineName();
}

void EngineSettingsDialog::Accept() {
  // Takes over a number typed into the spin box that has not been committed yet, so that value()
  // below returns it.
  table_->interpretText();
  // Must come before the threshold is read, so that the edit holds a value between 0.5 and 3.0.
  ThresholdFinished();
  SetMentorTableSize(table_->value());
  // Stored in hundredths of a pawn: the edit's 1.5 is 150.
  SetBlunderAlertThreshold(ReadTenths(thresholdEdit_->text().toStdString(), 10) * 10);
  // The warning appears only for a priority that was changed and is not the default. A no skips
  // this one setting: the old priority stays, and the rest is still stored and the dialog closes.
  const int priority = priority_->value();
  if (priority == priorityAtOpening_ || priority == kDefaultEnginePriority ||
      Ask(this, kTextPriorityWarning))
    SetEnginePriority(priority);
  // The same rule as above, with the default that depends on the system.
  const int blunderPriority = blunderPriority_->value();
  if (blunderPriority == DefaultBlunderPriority() || blunderPriority == blunderPriorityAtOpening_ ||
      Ask(this, kTextBlunderPriorityWarning))
    SetBlunderEnginePriority(blunderPriority);
  SetPgaEnabled(pga_->isChecked() ? 1 : 0);
  // Without application settings the engine version is stored neither in the file nor in memory,
  // while the settings above have already been set.
  if (TheAppSettings() != nullptr) {
    WriteProfileInt(UserIniPath(), "engine", "EngineVersion", engine_->value());
    // The next game starts the chosen program.
    SetEngineVersionSetting(engine_->value());
  }
  accept();
}

// The result of the dialog is not needed, since Accept has stored everything before it returns.
void ShowEngineSettings() {
  EngineSettingsDialog dialog(MainWindow());
  CenterWindow(&dialog, MainWindow());
  RunModalDialog(&dialog, true);
}

// ---------------------------------------------------------------------------
// Import Winboard Engine

std::string ImportNameProblem(const std::string& name) {
  // Returns the first problem as text for the user, or an empty string for a usable name. Accept
  // rejects blank names before calling this.
  const CleanedName cleaned = CleanFileNameText(name);
  if (cleaned.reserved) {
    std::string message = FileDialogText(356);
    // The message has to contain "%s": without it find returns npos and replace throws.
    message.replace(message.find("%s"), 2, name);
    return message;
  }
  // On Unix-like systems a leading dot makes a file hidden.
  if (!name.empty() && name.front() == '.') return "A name may not begin with a dot.";
  if (name.find("..") != std::string::npos) return "A name may not contain \"..\".";
  // Comparing with the cleaned name catches whatever the cleaning would change, so the file is
  // named exactly as typed and never silently renamed.
  if (cleaned.hadInvalid || cleaned.name != name || !IsPlainPersonalityName(name))
    return "A name may not contain \\ / : * ? \" < > | or control characters, nor begin or end "
           "with a blank or end with a dot.";
  return {};
}

ImportXboardDialog::ImportXboardDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("IDD_IMPORT_XBOARD");
  setWindowTitle("Import Winboard Engine");
  auto edit = [this](int id, int limit) {
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::number(id));
    field->setMaxLength(limit);
    return field;
  };
  auto box = [this](int id, const char* text) {
    auto* check = new QCheckBox(text, this);
    check->setObjectName(QString::number(id));
    return check;
  };
  name_ = edit(kNameEdit, kNameChars);
  useBook_ = box(kBookBox, "Use Quorvane Opening Book");
  bookName_ = new QLabel(this);
  bookName_->setObjectName(QString::number(kBookName));
  auto* select = MakeButton(this, kSelectBook, "&Select...");
  program_ = edit(kProgramEdit, kPathChars);
  program_->setMinimumWidth(320);
  auto* browse = MakeButton(this, kBrowse, "&Browse...");
  arguments_ = edit(kArgumentsEdit, kPathChars);
  pondering_ = box(kPonderingBox, "Pondering");
  endgame_ = box(kEndgameBox, "Use Endgame Databases");
  auto* ok = MakeButton(this, 1, "&OK");
  auto* cancel = MakeButton(this, 2, "&Cancel");
  ok->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(Caption(this, "Name", name_), 0, 0);
  grid->addWidget(name_, 0, 1);
  grid->addWidget(useBook_, 1, 0, 1, 2);
  auto* bookRow = new QHBoxLayout;
  bookRow->addWidget(new QLabel("Book Name:", this));
  bookRow->addWidget(bookName_, 1);
  bookRow->addWidget(select);
  grid->addLayout(bookRow, 2, 0, 1, 3);
  grid->addWidget(Caption(this, "Winboard Engine Filename", program_), 3, 0);
  grid->addWidget(program_, 3, 1);
  grid->addWidget(browse, 3, 2);
  grid->addWidget(Caption(this, "Command Line Parameters", arguments_), 4, 0);
  grid->addWidget(arguments_, 4, 1, 1, 2);
  grid->addWidget(pondering_, 5, 0, 1, 3);
  grid->addWidget(endgame_, 6, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // The default book is filled in only when no book is named yet, so a selected one survives
  // unticking and ticking again. Unticking leaves the name on display, but Record then ignores it.
  connect(useBook_, &QCheckBox::toggled, this, [this](bool on) {
    if (on && bookName_->text().isEmpty()) bookName_->setText(kDefaultBookFile);
  });
  connect(select, &QPushButton::clicked, this, [this] { SelectBook(); });
  connect(browse, &QPushButton::clicked, this, [this] { BrowseProgram(); });
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Collects the controls into a record without checking them. The program goes in as typed here;
// Accept replaces it with the resolved path before writing.
Personality ImportXboardDialog::Record() const {
  Personality p;  // zeros but for the marker and the version
  SetFieldText(p.title, kPersonalityTitle);
  p.kind = kKindXboardEngine;
  SetFieldText(p.pictureName, "Winboard.BMP");
  if (useBook_->isChecked()) {
    p.word(kBookDepth) = kBookDepthWithBook;
    SetFieldText(p.bookFile, bookName_->text().toStdString());
  }
  p.pondering = pondering_->isChecked() ? 1 : 0;
  p.useEndgameDatabases = endgame_->isChecked() ? 1 : 0;
  SetFieldText(p.engineProgram, program_->text().toStdString());
  SetFieldText(p.engineArguments, arguments_->text().toStdString());
  return p;
}

void ImportXboardDialog::Accept() {
  // The name is kept untrimmed and trimmed only for the blank test, so " Bob" is reported by
  // ImportNameProblem and not quietly altered. The program, by contrast, is trimmed.
  const std::string name = name_->text().toStdString();
  if (name_->text().trimmed().isEmpty()) {
    Tell(this, LoadText(kTextNoName));
    name_->setFocus();
    return;
  }
  const std::string typedProgram = program_->text().trimmed().toStdString();
  if (typedProgram.empty()) {
    Tell(this, LoadText(kTextNoProgram));
    program_->setFocus();
    return;
  }
  if (const std::string problem = ImportNameProblem(name); !problem.empty()) {
    Tell(this, LoadText(kTextBadName) + "\r\n\r\n" + problem);
    name_->setFocus();
    return;
  }
  // The personality names its program by a full path that runs from anywhere.
  const std::string program = ResolveEngineProgram(typedProgram);
  Personality p = Record();
  SetFieldText(p.engineProgram, program);
  // The path is read back from the record to make sure it fitted: a shortened path would name
  // another file or none. Both cases show the same message and leave the dialog open.
  if (program.empty() || FieldText(p.engineProgram) != program) {
    Tell(this, LoadText(kTextNoProgram));
    program_->setFocus();
    return;
  }
  const std::string folder = PersonalitiesFolder();
  std::error_code error;
  // An error here is not reported on its own; without the folder, writing the file below fails and
  // that is reported.
  std::filesystem::create_directories(folder, error);
  // An existing file of the name in another letter case is the same personality.
  const std::string path = ResolvePathCase(PersonalityPath(folder, name));
  // lstat looks at the entry itself, so even a link that points nowhere counts as existing and
  // brings up the overwrite question. Anything but OK returns to the dialog with the fields
  // intact.
  struct stat info = {};
  if (lstat(path.c_str(), &info) == 0 &&
      ShowMessageBoxFor(LoadText(kTextOverwrite), kMbOkCancel, this) != kIdOk)
    return;
  // A failed write closes the dialog with reject, so ImportXboardEngine doesn't announce success
  // and TrustEngine isn't reached.
  if (!WritePersonalityFile(path, p)) {
    Tell(this, LoadText(kTextNotWritten));
    reject();
    return;
  }
  // The user chose this program with these arguments: it runs without a question.
  TrustEngine(FieldText(p.engineProgram), FieldText(p.engineArguments));
  accept();
}

void ImportXboardDialog::SelectBook() {
  std::string name;
  std::string folder;
  const std::string books = OpeningBooksFolder();
  if (ChooseFile(this, books, kFileTypeOpeningBook, name, folder) == 0) return;
  // The personality names its book inside the opening-books folder.
  if (!SameFolder(folder, books)) {
    Tell(this, "Please choose a book from the opening books folder.");
    return;
  }
  // The label is also the storage: Record reads the book name back from it. Only the bare file
  // name is kept, which is why the folder had to match.
  bookName_->setText(Q(name));
}

void ImportXboardDialog::BrowseProgram() {
  std::string name;
  std::string folder;
  if (ChooseFile(this, ProgramFolder(), kFileTypeProgram, name, folder) == 0) return;
  // The chosen path is treated like typed text: the user can still edit it, and Accept resolves
  // and checks it again.
  program_->setText(Q(JoinPath(folder, name)));
}

void ImportXboardEngine() {
  ImportXboardDialog dialog(MainWindow());
  CenterWindow(&dialog, MainWindow());
  // Accepted means the file has been written, so the success message comes only after the dialog
  // has closed.
  if (RunModalDialog(&dialog, true) == QDialog::Accepted)
    ShowMessageBox(LoadText(kTextRegistered), kMbOk);
}

// ---------------------------------------------------------------------------
// Running outside programs

bool ConfirmEngineProgram(const std::string& playerName, const std::string& program,
                          const std::string& arguments) {
  // The arguments are joined only for display; TrustEngine gets program and arguments separately.
  const std::string command = arguments.empty() ? program : program + " " + arguments;
  const std::string text = "The personality \"" + playerName +
                           "\" runs the engine program\r\n\r\n" + command +
                           "\r\n\r\nwhich was not imported here. Run this program only if you "
                           "trust it.\r\n\r\nRun the engine program?";
  // Anything but Yes refuses and records nothing, so a refusal isn't remembered here.
  if (ShowMessageBox(text, kMbYesNo | kMbIconWarning) != kIdYes) return false;
  TrustEngine(program, arguments);
  return true;
}

// Sets plain hooks in the shared tables and shows nothing itself; calling it again just stores the
// same functions.
void InstallEngineSettings() {
  RoomCommandServices& commands = TheRoomCommandServices();
  commands.showEngineSettings = ShowEngineSettings;
  commands.importXboardEngine = ImportXboardEngine;
  TheEngineServices().confirmEngineProgram = ConfirmEngineProgram;
}

}  // namespace qv
