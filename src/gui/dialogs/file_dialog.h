// The program's own file dialog for opening, saving, importing, exporting,
// deleting and creating files: one folder at a time with its folder chain on
// top, the folders and the files of the chosen type with an icon per kind, a
// type list and an "Open as" list read back by the caller, cleaning of typed
// names and a new-folder command. The folder shown last stays the process's
// current folder, so a returned name resolves relative to it.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

namespace qv {

// File kinds (FileKindOf); 0 means "not listed".
enum FileKind : int {
  kFileNotListed = 0,
  kFilePlain = 1,
  kFileGameFirst = 4,  // saved games of format versions 4 to 9
  kFileGameLast = 9,
  kFileDatabase = 10,
  kFileBitmap = 11,
  kFileText = 12,
  kFilePgn = 13,
  kFileTutorial = 14,
  kFilePersonality = 15,
  kFileTournament = 16,
  kFileOpeningBook = 17,
  kFileFolder = 18,
  kFileDriveRemovable = 19,
  kFileDriveFixed = 20,
  kFileDriveRemote = 21,
  kFileDriveCdRom = 22,
  kFileDriveRam = 23,
  kFileLayout = 24,
  kFileProgram = 25,
};

// The text ids of the type list's entries (FileTypeEntries, FileTypeForChoice).
enum FileFilterText : int {
  kFilterGamesOrPgn = 358,
  kFilterTournaments = 361,
  kFilterText = 362,
  kFilterBoardPosition = 364,
  kFilterForsythPosition = 365,
  kFilterPgn = 366,
  kFilterOpeningBook = 367,
  kFilterTutorials = 368,
  kFilterPersonality = 369,
  kFilterAllFiles = 370,
  kFilterLayouts = 398,
  kFilterGames = 405,
  kFilterDatabases = 407,
  kFilterBitmaps = 418,
  kFilterEngines = 426,
};

// The text ids of the "Open as" list's entries (OpenAsEntries, OpenAsValue).
enum OpenAsText : int {
  kOpenAsAuto = 371,
  kOpenAsGame = 372,
  kOpenAsPgn = 375,
  kOpenAsBoardPosition = 377,
  kOpenAsForsyth = 378,
  kOpenAsTournament = 379,
  kOpenAsPersonality = 380,
  kOpenAsOpeningBook = 381,
  kOpenAsLayout = 397,
  kOpenAsDatabase = 406,
  kOpenAsBitmap = 417,
  kOpenAsProgram = 425,
};

// Dialog modes.
enum FileDialogMode : int {
  kFileOpen = 0,
  kFileSave = 1,
  kFileDelete = 2,
  kFileImport = 3,
  kFileExport = 4,
  kFileCreate = 5,
  kFileSaveAlt = 6,
};

// The kind of a file or folder, given by a path (absolute or relative to the
// current folder).
int FileKindOf(const std::string& path);
// Whether an entry of that kind is listed for the file type in the mode.
bool FileKindListed(int kind, int fileType, int mode);
// The extension added on Save ("" for none).
std::string SaveExtension(int fileType);
// The name with the type's extension unless it already ends in it.
std::string WithSaveExtension(const std::string& name, int fileType);
// Names of the 16 x 16 icon of a kind (normal and selected form).
std::string FileKindIconName(int kind, bool selected);

// The entries of the type list (text ids), the entry selected at start (0 for
// none) and the type that choosing an entry gives.
std::vector<int> FileTypeEntries(int fileType, int mode);
int FileTypeSelected(int fileType, int mode);
int FileTypeForChoice(int textId, int mode, int fileType);
// The "Open as" entries, the one selected and the value it gives.
std::vector<int> OpenAsEntries(int fileType);
int OpenAsSelected(int fileType);
int OpenAsValue(int textId, int currentValue);
// The dialog's texts by id.
std::string FileDialogText(int id);

// Cleaning of a typed file name. Characters that no file name may hold are
// removed (a slash becomes a hyphen), as are control characters and the
// Latin-1 symbols U+0080 to U+00BF (but not U+00A1, U+00B6, U+00BF); leading
// blanks and trailing dots and blanks go. The text is handled as UTF-8 code
// points, so letters of any script stay; bytes that are not UTF-8 are dropped.
struct CleanedName {
  std::string name;
  bool hadInvalid = false;  // one of \ / : * ? " < > | was typed
  bool reserved = false;    // the part before the first dot is a device name
  bool Usable() const { return !hadInvalid && !reserved && !name.empty(); }
};
CleanedName CleanFileNameText(std::string_view name);
// Cleans the name in place and tells the user what was wrong (owner window of
// the boxes): 1 when the name may be used.
int CleanFileName(std::string& name, QWidget* owner);

// The folder the dialog shows; it outlives the dialog. Until one is set the
// dialog starts in the default folder: the user's documents folder, else the
// home folder.
void SetFileDialogFolder(const std::string& path);
std::string FileDialogFolder();
std::string DefaultFileDialogFolder();

class FileDialog : public QDialog {
  Q_OBJECT

 public:
  FileDialog(QWidget* owner, int mode, int fileType, bool mustExist, bool withOpenAs,
             bool withReadOnly, const std::string& name);

  int Mode() const { return mode_; }
  int FileType() const { return fileType_; }
  int OpenAs() const { return openAs_; }
  bool ReadOnly() const { return readOnlyState_; }
  const std::string& FileName() const { return fileName_; }
  const std::string& ChosenFolder() const { return chosenFolder_; }

  // The controls, by their ids.
  QComboBox* FolderList() const { return folders_; }           // 404
  QListWidget* FileList() const { return files_; }             // 405
  QLineEdit* NameField() const { return nameField_; }          // 406
  QComboBox* TypeList() const { return types_; }               // 407
  QComboBox* OpenAsList() const { return openAsList_; }        // 408, null in the save form
  QToolButton* UpButton() const { return upButton_; }          // 403
  QToolButton* NewFolderButton() const { return newFolder_; }  // 409, null in the open form
  QPushButton* ActionButton() const { return action_; }        // 401 or 402
  QCheckBox* ReadOnlyBox() const { return readOnly_; }         // 411

  // The listed names in order (folders first), without their kinds.
  std::vector<std::string> ListedNames() const;
  // Lists the current folder again; answers the number of entries.
  int FillFileList();
  void FillFolderList();
  // The commands of the dialog. A typed path is taken apart: the folder
  // (absolute, relative to the folder shown, or under "~") becomes the
  // dialog's when it exists, and only the file name behind it is cleaned; a
  // typed folder is opened; a full path into a missing folder is reported.
  void LoadCommand();  // 401
  void SaveCommand();  // 402
  bool GoUp();         // 403
  bool OpenFolder(const std::string& name);
  void ChooseType(int index);
  void ChooseOpenAs(int index);
  void ChooseFolderEntry(int index);
  void ActivateEntry(QListWidgetItem* item);
  // Runs the new-folder dialog; true when it made a folder.
  bool NewFolderCommand();

 private:
  void FillTypeList();
  void FillOpenAsList();
  void Refresh();
  void EntrySelected();
  void Finish();
  bool MakeCurrent(const std::string& path);
  enum class TypedPath { kName, kFolder, kMissingFolder };
  // Goes to the folder of a typed path (see LoadCommand): kFolder when the
  // text named a folder and nothing is left to choose, kMissingFolder after
  // telling the user that the folder of a full path does not exist, else kName
  // with the typed text cut to its file name when a folder was taken from it.
  TypedPath TakeTypedFolder(std::string& typed);

  int mode_;
  int fileType_;
  int openAs_ = 0;
  bool mustExist_;
  bool readOnlyState_ = false;
  std::string fileName_;
  std::string chosenFolder_;
  bool filling_ = false;
  bool typedSinceSelection_ = false;  // the user typed a name after choosing an entry

  QComboBox* folders_ = nullptr;
  QListWidget* files_ = nullptr;
  QLineEdit* nameField_ = nullptr;
  QComboBox* types_ = nullptr;
  QComboBox* openAsList_ = nullptr;
  QToolButton* upButton_ = nullptr;
  QToolButton* newFolder_ = nullptr;
  QPushButton* action_ = nullptr;
  QCheckBox* readOnly_ = nullptr;
};

// The "New Directory" dialog: makes <current folder>/<name> from a cleaned name.
class NewFolderDialog : public QDialog {
  Q_OBJECT

 public:
  explicit NewFolderDialog(QWidget* owner);
  QLineEdit* NameField() const { return field_; }
  void Accept();

 private:
  QLineEdit* field_;
};

// Shows the dialog; 1 when the user chose a file: name gets the file name and
// folder (when given) its folder without a trailing separator. The type and
// open-as results are written whatever the outcome; the read-only result only
// when a file is chosen through Load.
int ShowFileDialog(QWidget* owner, std::string& name, std::string* folder, int mode, int fileType,
                   bool mustExist, int* fileTypeResult, int* openAsResult, int* readOnlyResult);
// The same with an extension step that adds the caller's controls (the
// wallpaper chooser's preview) to the dialog before it runs.
int ShowFileDialogWithTemplate(QWidget* owner, std::string& name, std::string* folder, int mode,
                               int fileType, bool mustExist, int* fileTypeResult, int* openAsResult,
                               int* readOnlyResult, const std::function<void(FileDialog&)>& extend);

// Test hooks. A queued answer ends the next dialog without running it: chosen
// false is Cancel; otherwise the name is returned and the folder (the
// dialog's own folder when empty). A type or open-as value of -1 leaves the
// dialog's own. The observer sees every dialog once it is set up, before a
// queued answer ends it.
struct FileDialogAnswer {
  bool chosen = true;
  std::string name;
  std::string folder;
  int fileType = -1;
  int openAs = -1;
};
void AnswerNextFileDialog(FileDialogAnswer answer);
void ClearFileDialogAnswers();
void SetFileDialogObserver(std::function<void(FileDialog&)> observer);

}  // namespace qv
