// The personality editor, "Set Up Personality": a copy of one personality on
// five pages (style, positional and material words, the texts, the engine of
// an imported XBoard engine). The first change of a shipped personality turns
// the copy into a custom one under a new numbered name; saves write the
// custom file, shipped files and "Quorvane" are never written or deleted.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/personality.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;

namespace qv {

// Control ids of the dialog and its pages (also the widgets' object names;
// a slider's edit is the slider's id plus 1).
enum PersonalityEditorControl : int {
  kEditorClose = 2,
  kEditorSave = 2302,
  kEditorDelete = 2304,
  kEditorName = 2310,
  kEditorSelect = 2311,
  kEditorBook = 2312,
  kEditorBookSelect = 2313,
  kEditorRating = 2315,
  kEditorTabs = 2321,
  kEditorPondering = 2795,
  kEditorHashSlider = 2796,
  kEditorHashLabel = 2797,
  kEditorEndgameDatabases = 2799,
  kEditorUseBook = 2314,
  kEditorEngineProgram = 290,
  kEditorEngineArguments = 291,
  kEditorBrowse = 3,
  kEditorShortStyle = 1796,
  kEditorBiography = 1797,
  kEditorLongStyle = 1798,
};
enum PersonalityEditorTab : int {
  kTabStyle = 0,
  kTabPositional = 1,
  kTabMaterial = 2,
  kTabInfo = 3,
  kTabWinboard = 4,
};
// The slider of a style word: 2710 + 10k on the Style page (k 0..7 but the
// book depth), 2730 + 10k on the Positional page, 2330 + 10k for the pieces.
int StyleWordSliderId(int word);

// Opens the editor on the named personality ("Quorvane" when name is null)
// and runs it modally with the game paused. True when the user saved: name
// (when given) then receives the personality saved last.
bool EditPersonality(QWidget* owner, std::string* name, bool selectAllowed);

class PersonalityEditorDialog;
// Tests and scripted runs: called with the open dialog instead of running it
// modally; the dialog ends with what the driver's clicks leave.
using PersonalityEditorDriver = std::function<void(PersonalityEditorDialog& dialog)>;
void SetPersonalityEditorDriver(PersonalityEditorDriver driver);

class PersonalityEditorDialog : public QDialog {
  Q_OBJECT

 public:
  PersonalityEditorDialog(QWidget* owner, const std::string& name, bool selectAllowed);

  const std::string& Name() const { return name_; }
  const Personality& Working() const { return working_; }
  bool Changed() const { return changed_; }
  bool XboardMode() const { return xboard_; }
  // The name of the last successful save, "" without one.
  const std::string& SavedName() const { return savedName_; }
  QTabWidget* Tabs() const { return tabs_; }
  // The physical memory the transposition slider is sized for (tests).
  void SetPhysicalMemory(std::uint64_t bytes);

  // Reads the named file into target: valid with marker 26 and version 16;
  // otherwise target gets the defaults. The editor's name becomes the name.
  bool LoadPersonalityForEdit(const std::string& name, Personality& target);
  // Every change reports here; the first gives the copy its name and kind.
  void MarkPersonalityChanged(bool typedName);
  // Save and Delete; true when the file was written or deleted.
  bool SavePersonality();
  bool DeletePersonality();
  // The "Select..." button next to the name.
  void SelectOther();
  // Fills every page from the working record without counting changes.
  void RefreshEditorPages();
  void SelectEditorTab();

 protected:
  // Closing the window ends as the close button does.
  void reject() override;

 private:
  struct WordControl {
    int word = 0;
    QSlider* slider = nullptr;
    QLineEdit* edit = nullptr;
  };

  QWidget* BuildStylePage();
  QWidget* BuildPositionalPage();
  QWidget* BuildMaterialPage();
  QWidget* BuildInfoPage();
  QWidget* BuildWinboardPage();
  WordControl& AddWordRow(QWidget* page, QGridLayout* grid, int row, int word,
                          const std::string& label);
  void FillPages();
  // The word controls' connections, made once all pages exist.
  void ConnectPages();
  void FillMainControls();
  void SetUnchangedButtons();
  void OnNameEdited();
  void OnRatingEdited();
  void OnBookSelect();
  void OnBrowseEngine();
  void OnSliderMoved(WordControl& control, int position);
  void OnWordEdited(WordControl& control);
  void OnUseBookToggled(bool on);
  // Rules shared by save and delete: an entry of the room's opponent list
  // with this name that is no custom or engine personality.
  bool ShippedNameInOpponentList(const std::string& name) const;
  int Message(int textId, unsigned flags);
  void Beep();

  std::string name_;
  bool changed_ = false;
  bool xboard_ = false;
  bool selectAllowed_ = false;
  int currentTab_ = -1;
  int refreshing_ = 0;
  Personality loaded_;
  Personality working_;
  std::string savedName_;
  std::uint64_t physicalMemory_ = 0;

  QLineEdit* nameEdit_ = nullptr;
  QPushButton* select_ = nullptr;
  QLabel* book_ = nullptr;
  QLineEdit* rating_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QPushButton* close_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* delete_ = nullptr;
  std::array<QWidget*, 5> pages_{};
  std::vector<WordControl> words_;
  QSlider* hash_ = nullptr;
  QLabel* hashLabel_ = nullptr;
  std::array<QCheckBox*, 2> pondering_{};  // Style and Winboard pages
  std::array<QCheckBox*, 2> endgame_{};
  QLineEdit* shortStyle_ = nullptr;
  QPlainTextEdit* biography_ = nullptr;
  QPlainTextEdit* longStyle_ = nullptr;
  QCheckBox* useBook_ = nullptr;
  QLineEdit* engineProgram_ = nullptr;
  QLineEdit* engineArguments_ = nullptr;
};

}  // namespace qv
