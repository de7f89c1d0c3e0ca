/*
 * Drives the file dialog, its helper functions and the new-folder dialog against a real temporary
 * folder tree. The fixture builds the tree, points the dialogs' shared folder at it and installs
 * an observer that records the text of every message box and answers it with OK, so no test waits
 * for a user. Most tests construct a dialog, fill its fields, call its command methods directly
 * and then read the result, the shared folder and the recorded messages. ShowFileDialog itself is
 * run modally, with a timer acting as the user. The shared folder outlives any one dialog, so a
 * test sets it before constructing the next.
 */
#include "gui/dialogs/file_dialog.h"

#include "app/app_state.h"
#include "app/users.h"
#include "gui/dialogs/message_box.h"
#include "platform/qt/modality.h"
#include "qt_test_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// The assertion returns from this helper only: a failed open marks the test as failed, but the
// caller carries on. The file is flushed and closed when the local QFile goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A saved-game header of the given format version.
QByteArray GameHeader(int version) {
  // Only two bytes matter to the tests: the mark at offset 32 and the version at offset 33. The
  // rest stays zero, so a file of 32 bytes or fewer holds neither.
  QByteArray bytes(40, '\0');
  bytes[32] = 0x1A;
  bytes[33] = static_cast<char>(version);
  return bytes;
}

// A temporary tree of every kind of entry, the dialog's folder set to it.
class FileDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path();
    const QDir root(root_);
    // mkpath also creates missing parents, so "MixedCase/Inner Folder" yields both levels. The
    // root ends up with three visible folders and one hidden one.
    for (const char* folder : {"Alpha", "beta", ".dotfolder", "MixedCase/Inner Folder"}) {
      ASSERT_TRUE(root.mkpath(folder));
    }
    // All of these hold the same single byte, so the different kinds that the FileKinds test
    // expects of them cannot come from their content.
    for (const char* name : {"notes.txt", "Games.PGN", "zebra.pgn", "book.obk", "view.lay",
                             "tool.exe", "plain", "photo.bmp", "base.dbg", "people.qvp", "cup.qvt",
                             "lesson.tut", ".hidden.pgn", "long.pgnx"}) {
      WriteFile(root.filePath(name), "x");
    }
    WriteFile(root.filePath("engine"), "#!/bin/sh\n");
    // setPermissions replaces the whole set, so reading and writing are listed again beside the
    // execute bits. Those bits are what makes this file without an extension count as a program.
    QFile::setPermissions(root.filePath("engine"), QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ExeOwner | QFile::ReadUser |
                                                       QFile::ExeUser);
    // Versions 4 and 9 are expected to be recognised and version 3 is not, which pins the lower
    // limit between 3 and 4.
    WriteFile(root.filePath("v4.qvg"), GameHeader(4));
    WriteFile(root.filePath("V9.QVG"), GameHeader(9));
    WriteFile(root.filePath("v3.qvg"), GameHeader(3));
    // Twenty bytes end before the mark's offset, so the header cannot be read in full.
    WriteFile(root.filePath("short.qvg"), QByteArray(20, '\0'));
    // Version 5 lies between the accepted 4 and 9, so the cleared mark alone must make this file
    // be refused.
    QByteArray noMark = GameHeader(5);
    noMark[32] = 0;
    WriteFile(root.filePath("nomark.qvg"), noMark);
    // Dialogs change the process's current directory, so the old one is remembered before any
    // dialog exists.
    previousCwd_ = QDir::currentPath();
    SetFileDialogFolder(root_.toStdString());
    // Without the End call a message box would wait for a click. The observer captures this
    // fixture, so it must be removed before the fixture dies.
    SetMessageBoxObserver([this](MessageBoxDialog& box) {
      messages_.push_back(box.Text().toStdString());
      box.End(kIdOk);
    });
  }
  // The observer goes first because it points into this object. The current directory is put back
  // here, before the dir_ member deletes the tree in its destructor, so the process is not left
  // inside a removed folder.
  void TearDown() override {
    SetMessageBoxObserver(nullptr);
    FreeAppState();
    QDir::setCurrent(previousCwd_);
  }
  // Only joins the name to the root and does not look at the disk, so tests also use it for
  // entries that are meant to be missing.
  std::string Path(const char* name) const { return QDir(root_).filePath(name).toStdString(); }

  // Owns the tree on disk and removes it when the fixture is destroyed, after TearDown has run.
  QTemporaryDir dir_;
  QString root_;
  QString previousCwd_;
  // Texts of the message boxes in the order shown. Tests count them as well as read them, so an
  // extra box is noticed too.
  std::vector<std::string> messages_;
};

TEST_F(FileDialogTest, FileKinds) {
  // A recognised game file reports its header version as its kind, such as 4 or 9. Zero covers
  // hidden entries, missing files and game files whose header is refused.
  const struct {
    const char* name;
    int kind;
  } cases[] = {
      {"Alpha", kFileFolder},
      {".dotfolder", 0},
      {".hidden.pgn", 0},
      {"notes.txt", kFileText},
      {"Games.PGN", kFilePgn},
      {"book.obk", kFileOpeningBook},
      {"view.lay", kFileLayout},
      {"tool.exe", kFileProgram},
      {"engine", kFileProgram},  // an executable file, as programs are here
      {"plain", kFilePlain},
      {"photo.bmp", kFileBitmap},
      {"base.dbg", kFileDatabase},
      {"people.qvp", kFilePersonality},
      {"cup.qvt", kFileTournament},
      {"lesson.tut", kFileTutorial},
      {"long.pgnx", kFilePlain},
      {"v4.qvg", 4},
      {"V9.QVG", 9},
      {"v3.qvg", 0},
      {"short.qvg", 0},
      {"nomark.qvg", 0},
      {"missing.txt", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileKindOf(Path(c.name)), c.kind) << c.name;
  // The icon does not simply repeat the kind's number: version 9 maps to "game8000". Both calls
  // that pass true expect a name ending in "s".
  EXPECT_EQ(FileKindIconName(9, false), "game8000");
  EXPECT_EQ(FileKindIconName(4, true), "game400s");
  EXPECT_EQ(FileKindIconName(kFileFolder, false), "clsfile");
  EXPECT_EQ(FileKindIconName(kFilePlain, true), "gen_fils");
}

TEST_F(FileDialogTest, CleaningTypedNames) {
  // A slash turns into a dash, while the other forbidden characters are dropped, and both set the
  // invalid flag. Trimming outer spaces and dots, or dropping a tab, does not set it. A name is
  // reserved by the part before its extension, in any case: "con.txt" is, but "COM10.pgn" and
  // "lpt0" are not.
  const struct {
    const char* typed;
    const char* name;
    bool invalid;
    bool reserved;
  } cases[] = {
      {"a/b", "a-b", true, false},
      {"  report. .", "report", false, false},
      {"con.txt", "con.txt", false, true},
      {"COM1", "COM1", false, true},
      {"COM10.pgn", "COM10.pgn", false, false},
      {"lpt0", "lpt0", false, false},
      {"Clock$.old", "Clock$.old", false, true},
      {"a\\b:c*d?e\"f<g>h|i", "abcdefghi", true, false},
      {"tab\there", "tabhere", false, false},
      // Names in UTF-8 keep every letter; Latin-1 symbols and bad bytes go.
      {"Jürgen – Ωμέγα 象棋.pgn", "Jürgen – Ωμέγα 象棋.pgn", false, false},
      {"¿Qué? ¡Sí! price ¢5 ¶", "¿Qué ¡Sí! price 5 ¶", true, false},
      {"bad\xff\xc3name", "badname", false, false},
      {"..", "", false, false},
  };
  for (const auto& c : cases) {
    const CleanedName cleaned = CleanFileNameText(c.typed);
    EXPECT_EQ(cleaned.name, c.name) << c.typed;
    EXPECT_EQ(cleaned.hadInvalid, c.invalid) << c.typed;
    EXPECT_EQ(cleaned.reserved, c.reserved) << c.typed;
  }

  // CleanFileName edits the string in place and returns 1 only if nothing had to be reported.
  // "a/b" becomes "a-b" yet still gives 0, so the user sees the altered name before it is used;
  // "a-b" then passes.
  std::string name = "con.txt";
  EXPECT_EQ(CleanFileName(name, nullptr), 0);
  std::string slash = "a/b";
  EXPECT_EQ(CleanFileName(slash, nullptr), 0);
  EXPECT_EQ(slash, "a-b");
  std::string fine = "a-b";
  EXPECT_EQ(CleanFileName(fine, nullptr), 1);
  // Three calls but two messages: the acceptable name must pass silently.
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[0], "'con.txt' is a reserved device name.\nPlease choose another name.");
  EXPECT_EQ(messages_[1], "File names may not contain \\ / : * ? \" <> |\n\nI will remove them.");
}

TEST_F(FileDialogTest, TypeListsByTypeAndMode) {
  // The same file type offers different entries in different modes: type 2 has a single entry for
  // import and three for opening.
  EXPECT_EQ(FileTypeEntries(2, kFileImport), std::vector<int>{366});
  EXPECT_EQ(FileTypeEntries(2, kFileOpen), (std::vector<int>{358, 362, 370}));
  EXPECT_EQ(FileTypeEntries(0, kFileSave), (std::vector<int>{405, 366, 364, 365}));
  EXPECT_EQ(FileTypeEntries(3, kFileCreate), (std::vector<int>{405, 364, 365}));
  // The selected entry is also found by mode, and 0 stands for no selection.
  EXPECT_EQ(FileTypeSelected(2, kFileSaveAlt), 366);
  EXPECT_EQ(FileTypeSelected(10, kFileSave), 364);
  EXPECT_EQ(FileTypeSelected(3, kFileSave), 0);  // not in the list: nothing selected
  // The way back depends on the mode as well: entry 364 means type 3 when opening but type 10 when
  // saving. In the third call the current type, 7, comes back unchanged.
  EXPECT_EQ(FileTypeForChoice(364, kFileOpen, 2), 3);
  EXPECT_EQ(FileTypeForChoice(364, kFileSave, 2), 10);
  EXPECT_EQ(FileTypeForChoice(368, kFileOpen, 7), 7);
  EXPECT_EQ(OpenAsEntries(17), (std::vector<int>{371, 425}));
  EXPECT_EQ(OpenAsValue(397, 13), 13);  // "Layout" changes nothing
  // A foreign extension is kept and the right one is appended after it, so "game.old" becomes
  // "game.old.QVG". An extension that is already right is recognised in any case, and type 0
  // appends nothing.
  EXPECT_EQ(WithSaveExtension("game.old", 2), "game.old.QVG");
  EXPECT_EQ(WithSaveExtension("GAME.qvg", 2), "GAME.qvg");
  EXPECT_EQ(WithSaveExtension("noext", 0), "noext");
}

TEST_F(FileDialogTest, ListingFollowsTypeAndMode) {
  FileDialog open(nullptr, kFileOpen, 2, false, true, false, "");
  open.FillFileList();
  // Folders come first, then files, each group sorted without regard to case: by byte value
  // "V9.QVG" would stand before "v4.qvg". The hidden game and the three files with refused headers
  // are left out.
  EXPECT_EQ(open.ListedNames(), (std::vector<std::string>{"Alpha", "beta", "MixedCase", "Games.PGN",
                                                          "v4.qvg", "V9.QVG", "zebra.pgn"}));
  // Listing also makes the shown folder the process's current directory.
  EXPECT_EQ(QDir::currentPath(), root_);
  EXPECT_EQ(open.OpenAs(), 0);

  FileDialog import(nullptr, kFileImport, 2, false, true, false, "");
  import.FillFileList();
  // The listing and the type box need not agree: this import lists only the .qvg games, although
  // its one type entry names PGN.
  EXPECT_EQ(import.ListedNames(),
            (std::vector<std::string>{"Alpha", "beta", "MixedCase", "v4.qvg", "V9.QVG"}));
  ASSERT_EQ(import.TypeList()->count(), 1);
  EXPECT_EQ(import.TypeList()->itemText(0), "PGN Game Files (*.PGN)");

  // Choosing "Text Files" in the open mode lists text files and refills "Open as".
  const int text = open.TypeList()->findText("Text Files (*.TXT)");
  // findText gives -1 when the entry is absent, which must not reach ChooseType as an index.
  ASSERT_GE(text, 0);
  open.ChooseType(text);
  EXPECT_EQ(open.FileType(), 3);
  // No further FillFileList call is needed, as choosing a type refills the list itself.
  EXPECT_EQ(open.ListedNames(),
            (std::vector<std::string>{"Alpha", "beta", "MixedCase", "notes.txt"}));
  EXPECT_EQ(open.OpenAsList()->currentText(), "Forsyth Board Position");
  EXPECT_EQ(open.OpenAs(), 11);

  FileDialog all(nullptr, kFileOpen, 0, false, true, false, "");
  all.FillFileList();
  // Of the 14 one-byte files 13 are visible; "engine" and the two good game files bring that to
  // 16. The games with refused headers have kind 0 and stay out even when every type is listed.
  EXPECT_EQ(all.ListedNames().size(), 19u);  // 3 folders and 16 listed files

  // Programs: the executable files, whatever their name.
  FileDialog programs(nullptr, kFileOpen, 17, true, false, false, "");
  programs.FillFileList();
  // "engine" qualifies through its execute permission, while "tool.exe" was written without one
  // and qualifies through its name.
  EXPECT_EQ(programs.ListedNames(),
            (std::vector<std::string>{"Alpha", "beta", "MixedCase", "engine", "tool.exe"}));
}

TEST_F(FileDialogTest, FolderChainKeepsCaseAndMovesUp) {
  const std::string inner = (root_ + "/MixedCase/Inner Folder").toStdString();
  // Set before the dialog is constructed, so the dialog starts deep enough to have a chain of
  // parents.
  SetFileDialogFolder(inner);
  FileDialog dialog(nullptr, kFileSave, 2, false, false, false, "");
  QComboBox* chain = dialog.FolderList();
  // Also protects the lookup at currentIndex() - 1 below. Each folder stands directly after its
  // parent, with the root first.
  ASSERT_GE(chain->count(), 3);
  EXPECT_EQ(chain->currentText(), "Inner Folder");
  EXPECT_EQ(chain->itemText(chain->currentIndex() - 1), "MixedCase");
  EXPECT_EQ(chain->itemText(0).left(1), "/");
  EXPECT_TRUE(dialog.UpButton()->isEnabled());

  EXPECT_TRUE(dialog.GoUp());
  // Moving up changes the shared folder, the current directory and the listing together, so all
  // three are checked.
  EXPECT_EQ(FileDialogFolder(), (root_ + "/MixedCase").toStdString());
  EXPECT_EQ(QDir::currentPath(), root_ + "/MixedCase");
  EXPECT_EQ(dialog.ListedNames(), std::vector<std::string>{"Inner Folder"});

  // Choosing an entry of the chain goes to that folder.
  EXPECT_TRUE(dialog.OpenFolder("Inner Folder"));
  // By default findText matches the whole text and its case, so finding the entry also shows that
  // the folder's spelling was kept.
  const int mixed = chain->findText("MixedCase");
  ASSERT_GE(mixed, 0);
  dialog.ChooseFolderEntry(mixed);
  EXPECT_EQ(FileDialogFolder(), (root_ + "/MixedCase").toStdString());

  // A folder that went away changes nothing.
  EXPECT_FALSE(dialog.OpenFolder("vanished"));
  EXPECT_EQ(FileDialogFolder(), (root_ + "/MixedCase").toStdString());

  // The root has no parent: the button is disabled, and a direct call to GoUp is refused as well.
  SetFileDialogFolder("/");
  FileDialog atRoot(nullptr, kFileOpen, 0, false, true, false, "");
  EXPECT_FALSE(atRoot.UpButton()->isEnabled());
  EXPECT_FALSE(atRoot.GoUp());
}

TEST_F(FileDialogTest, SaveCleansTheNameThenAddsTheExtension) {
  FileDialog dialog(nullptr, kFileSave, 2, false, false, false, "");
  dialog.NameField()->setText("a/b");
  // The first save only cleans the name and reports it, leaving the dialog open with "a-b" in the
  // field. The second finds nothing to clean, appends the extension and accepts.
  dialog.SaveCommand();
  // A QDialog reports 0 until it is accepted, so 0 here means that the dialog has not taken the
  // name.
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(dialog.NameField()->text(), "a-b");
  ASSERT_EQ(messages_.size(), 1u);
  dialog.SaveCommand();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.FileName(), "a-b.QVG");
  EXPECT_EQ(dialog.ChosenFolder(), root_.toStdString());

  FileDialog empty(nullptr, kFileSave, 2, false, false, false, "");
  // Spaces are trimmed away, so this counts as an empty name and is refused with its own message.
  empty.NameField()->setText("  ");
  empty.SaveCommand();
  EXPECT_EQ(empty.result(), 0);
  EXPECT_EQ(messages_.back(), "A file name is required.");
}

// Types into the name field as the user does.
void Type(FileDialog& dialog, const char* text) {
  // keyClicks sends key events, so the field reports an edit by the user, which setText would not
  // do. Tests that weigh typing against a choice in the list depend on that.
  dialog.NameField()->clear();
  QTest::keyClicks(dialog.NameField(), QString::fromUtf8(text));
}

TEST_F(FileDialogTest, LoadChecksTheFileExists) {
  FileDialog dialog(nullptr, kFileOpen, 0, true, true, true, "");
  Type(dialog, "missing.pgn");
  dialog.LoadCommand();
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(messages_.back(),
            "File does not exist, or it is corrupt, or it is the wrong type for this operation.");
  // The same dialog is used again: a failed load must leave it open and able to accept a better
  // name.
  Type(dialog, "zebra.pgn");
  dialog.ReadOnlyBox()->setChecked(true);
  dialog.LoadCommand();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.FileName(), "zebra.pgn");
  EXPECT_TRUE(dialog.ReadOnly());
}

TEST_F(FileDialogTest, LoadOpensASelectedFolderUnlessANameWasTypedSince) {
  FileDialog dialog(nullptr, kFileOpen, 0, true, true, false, "");
  dialog.FillFileList();
  Type(dialog, "zebra.pgn");
  dialog.FileList()->setCurrentRow(0);  // the folder Alpha, chosen after typing
  dialog.LoadCommand();
  // The folder was chosen last, so loading enters it and the typed name is not used. The dialog
  // stays open.
  EXPECT_EQ(FileDialogFolder(), (root_ + "/Alpha").toStdString());
  EXPECT_EQ(dialog.result(), 0);

  // Going up lists the root again, so row 0 is once more the folder Alpha.
  dialog.GoUp();
  dialog.FileList()->setCurrentRow(0);
  Type(dialog, "zebra.pgn");  // typed after choosing the folder: the name wins
  dialog.LoadCommand();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.FileName(), "zebra.pgn");
}

TEST_F(FileDialogTest, ATypedPathOpensItsFolderAndOnlyTheNameIsCleaned) {
  const std::string alpha = Path("Alpha");
  const std::string inner = Path("MixedCase/Inner Folder");
  const std::string invalid =
      "File names may not contain \\ / : * ? \" <> |\n\nI will remove them.";
  // The case starting with "~" is resolved through HOME, which therefore points at the test tree
  // until the end of this test.
  const QByteArray home = qgetenv("HOME");
  qputenv("HOME", root_.toUtf8());
  struct Case {
    const char* what;
    int mode;
    std::string typed;
    int result;           // 0: the dialog stays
    std::string folder;   // the folder shown afterwards
    std::string field;    // the name field afterwards
    std::string chosen;   // the file name handed back when accepted
    std::string message;  // the one message shown, "" for none
  };
  const Case cases[] = {
      {"full path of a file", kFileOpen, Path("zebra.pgn"), QDialog::Accepted, root_.toStdString(),
       "zebra.pgn", "zebra.pgn", ""},
      {"relative path", kFileOpen, "../Games.PGN", QDialog::Accepted, root_.toStdString(),
       "Games.PGN", "Games.PGN", ""},
      {"under home", kFileSave, "~/MixedCase/Inner Folder/new game", QDialog::Accepted, inner,
       "new game.QVG", "new game.QVG", ""},
      {"a folder with a slash", kFileOpen, inner + "/", 0, inner, "", "", ""},
      {"a folder without one", kFileSave, "../MixedCase", 0, Path("MixedCase"), "", "", ""},
      // Only the name is cleaned: the folder is taken, the colon goes.
      {"bad name in a folder", kFileSave, Path("beta") + "/new:game", 0, Path("beta"), "newgame",
       "", invalid},
      // A full path into a missing folder is reported and left as typed.
      {"missing folder", kFileSave, Path("gone") + "/x.pgn", 0, alpha, Path("gone") + "/x.pgn", "",
       "Cannot find the folder " + Path("gone") + "."},
      // Without such a folder a slash is part of the name, as ever.
      {"no folder a", kFileSave, "a/b", 0, alpha, "a-b", "", invalid},
  };
  // Every case starts in Alpha, so "../Games.PGN" leads to the root and "../MixedCase" to a
  // sibling. A path's folder part is entered even if the name after it must still be cleaned, as
  // with "new:game" in beta, but a missing folder leaves both the place and the text alone.
  for (const Case& c : cases) {
    SetFileDialogFolder(alpha);
    messages_.clear();
    FileDialog dialog(nullptr, c.mode, 2, true, false, false, "");
    dialog.NameField()->setText(QString::fromStdString(c.typed));
    // Mode and command must match, as only saving cleans the name and appends the extension.
    if (c.mode == kFileOpen)
      dialog.LoadCommand();
    else
      dialog.SaveCommand();
    EXPECT_EQ(dialog.result(), c.result) << c.what;
    EXPECT_EQ(FileDialogFolder(), c.folder) << c.what;
    // After a successful save the field holds the finished name, extension included. After a path
    // that names just a folder it is empty.
    EXPECT_EQ(dialog.NameField()->text().toStdString(), c.field) << c.what;
    if (c.result == QDialog::Accepted) {
      EXPECT_EQ(dialog.FileName(), c.chosen) << c.what;
      EXPECT_EQ(dialog.ChosenFolder(), c.folder) << c.what;
    }
    // Comparing the whole list catches a second message as well as a wrong one.
    EXPECT_EQ(messages_,
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.what;
  }
  qputenv("HOME", home);
}

TEST_F(FileDialogTest, WithoutAFolderSetTheDialogStartsInTheDocumentsFolder) {
  const QByteArray home = qgetenv("HOME");
  // The user's own configuration could name another documents folder, so the variable is
  // redirected for this test and its old value kept.
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", root_.toUtf8());
  qputenv("XDG_CONFIG_HOME", (root_ + "/config").toUtf8());  // no user-dirs file there
  SetFileDialogFolder("");
  {
    // Constructing the dialog is enough to replace the empty shared folder with a starting folder;
    // nothing has to be listed or run.
    FileDialog dialog(nullptr, kFileOpen, 0, true, false, false, "");
    EXPECT_EQ(FileDialogFolder(), root_.toStdString());  // no Documents folder: home
  }
  ASSERT_TRUE(QDir(root_).mkdir("Documents"));
  // The first dialog stored the home folder, so the setting must be emptied again before the new
  // Documents folder can be picked up.
  SetFileDialogFolder("");
  {
    FileDialog dialog(nullptr, kFileSave, 2, false, false, false, "");
    EXPECT_EQ(FileDialogFolder(), Path("Documents"));
  }
  // A folder once set stays the dialog's.
  SetFileDialogFolder(Path("beta"));
  FileDialog dialog(nullptr, kFileOpen, 0, true, false, false, "");
  EXPECT_EQ(FileDialogFolder(), Path("beta"));
  qputenv("HOME", home);
  // qgetenv gives an empty value for a variable that was not set, and such a variable is removed
  // again instead of being left behind as empty.
  if (config.isEmpty())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", config);
}

// The keys go where the user will type: to the list when it has entries (the
// first one chosen), to the name field in a folder with nothing to choose,
// where a typed name or path would otherwise be lost.
TEST_F(FileDialogTest, TheFocusStartsInTheListOrInAnEmptyFoldersNameField) {
  {
    FileDialog dialog(nullptr, kFileOpen, 2, false, true, false, "");
    // Delivers queued events before the focus is read. focusWidget() names the child that would
    // get the keys, so the dialog need not be visible.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.focusWidget(), dialog.FileList());
    EXPECT_EQ(dialog.FileList()->currentRow(), 0);
  }
  ASSERT_TRUE(QDir(root_).mkdir("Empty"));
  SetFileDialogFolder(Path("Empty"));
  for (int mode : {kFileOpen, kFileSave}) {
    FileDialog dialog(nullptr, mode, 2, false, true, false, "");
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog.FileList()->count(), 0) << mode;
    EXPECT_EQ(dialog.focusWidget(), dialog.NameField()) << mode;
  }
}

TEST_F(FileDialogTest, DoubleClickSavesInModeOneAndLoadsOtherwise) {
  FileDialog save(nullptr, kFileSave, 4, false, false, false, "");
  save.FillFileList();
  // value(0) gives a null pointer when nothing matches, so a missing entry fails the assertion
  // below instead of indexing an empty list.
  QListWidgetItem* zebra = save.FileList()->findItems("zebra.pgn", Qt::MatchExactly).value(0);
  ASSERT_NE(zebra, nullptr);
  save.FileList()->setCurrentItem(zebra);
  // Choosing a file in the list copies its name into the field, and that is the name the
  // activation then saves. It already has its extension, so no second one is added.
  EXPECT_EQ(save.NameField()->text(), "zebra.pgn");
  save.ActivateEntry(zebra);
  EXPECT_EQ(save.FileName(), "zebra.pgn");
  EXPECT_EQ(save.result(), QDialog::Accepted);

  FileDialog exportDialog(nullptr, kFileExport, 4, true, false, false, "");
  exportDialog.FillFileList();
  QListWidgetItem* game = exportDialog.FileList()->findItems("v4.qvg", Qt::MatchExactly).value(0);
  ASSERT_EQ(game, nullptr);  // exports list PGN files only
  Type(exportDialog, "plain");
  // The item belongs to no list and its text is not used: the name comes from the field, so the
  // result is "plain" and not "x".
  QListWidgetItem any("x");
  exportDialog.ActivateEntry(&any);  // a file entry: the Load path, no extension added
  EXPECT_EQ(exportDialog.FileName(), "plain");
  EXPECT_EQ(exportDialog.result(), QDialog::Accepted);

  // Double-clicking a folder opens it.
  FileDialog open(nullptr, kFileOpen, 0, false, true, false, "");
  open.FillFileList();
  QListWidgetItem* alpha = open.FileList()->findItems("Alpha", Qt::MatchExactly).value(0);
  ASSERT_NE(alpha, nullptr);
  open.ActivateEntry(alpha);
  EXPECT_EQ(FileDialogFolder(), (root_ + "/Alpha").toStdString());
}

TEST_F(FileDialogTest, NewFolderNamesAreCleaned) {
  NewFolderDialog dialog(nullptr);
  // Slashes become dashes, so the two leading dots can no longer climb out of the shown folder. As
  // in the file dialog, the first Accept only shows the cleaned name, and the second creates the
  // folder.
  dialog.NameField()->setText("../escape/here");
  dialog.Accept();
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_EQ(dialog.NameField()->text(), "..-escape-here");
  EXPECT_FALSE(QDir(root_ + "/../escape").exists());
  dialog.Accept();
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_TRUE(QDir(root_ + "/..-escape-here").exists());

  NewFolderDialog again(nullptr);
  // This name needs no cleaning, so the first Accept goes straight to creating the folder and
  // meets the one made above.
  again.NameField()->setText("..-escape-here");
  again.Accept();  // exists already
  EXPECT_EQ(again.result(), 0);
  EXPECT_EQ(messages_.back(), "Error creating directory");
  NewFolderDialog reserved(nullptr);
  reserved.NameField()->setText("nul");
  reserved.Accept();
  EXPECT_FALSE(QDir(root_ + "/nul").exists());
}

// Runs the whole dialog, driving it once it is up.
int RunDialog(int mode, int fileType, std::string& name, std::string* folder, int* typeOut,
              int* openAsOut, int* readOnlyOut, std::function<void(FileDialog&)> drive) {
  // ShowFileDialog blocks in its own event loop, so the timer is queued beforehand and fires
  // inside that loop, where the dialog is the active modal widget. The callback has to end the
  // dialog, by a click or reject(), for the call below to return.
  QTimer::singleShot(0, [drive] {
    auto* dialog = qobject_cast<FileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    QCoreApplication::processEvents();
    drive(*dialog);
  });
  return ShowFileDialog(nullptr, name, folder, mode, fileType, false, typeOut, openAsOut,
                        readOnlyOut);
}

TEST_F(FileDialogTest, ShowFileDialogReturnsNameFolderAndResults) {
  // Counts the modal runs that pause the game.
  struct {
    int pauses = 0;
  } pause;
  // The hook refers to a local variable and is cleared at the end of the test. The empty function
  // it returns means that there is nothing to undo after the dialog.
  SetModalPauseHook([&pause](ModalPauseRule) {
    ++pause.pauses;
    return std::function<void()>{};
  });
  std::string name = "game.old";
  std::string folder;
  // Values the dialog is not expected to return, so each check below shows that the result was
  // really written.
  int type = -1;
  int openAs = -1;
  const int saved =
      RunDialog(kFileSave, 2, name, &folder, &type, &openAs, nullptr,
                [](FileDialog& d) { QTest::mouseClick(d.ActionButton(), Qt::LeftButton); });
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(name, "game.old.QVG");
  EXPECT_EQ(folder, root_.toStdString());
  EXPECT_EQ(type, 2);
  EXPECT_EQ(pause.pauses, 1);  // the save modes pause the game

  int readOnly = -1;
  std::string opened;
  const int loaded =
      RunDialog(kFileOpen, 4, opened, &folder, &type, &openAs, &readOnly, [](FileDialog& d) {
        EXPECT_TRUE(d.ReadOnlyBox()->isVisible());
        Type(d, "zebra.pgn");
        QTest::mouseClick(d.ActionButton(), Qt::LeftButton);
      });
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(opened, "zebra.pgn");
  // An unticked box writes 0 over the starting -1.
  EXPECT_EQ(readOnly, 0);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(openAs, 0);
  EXPECT_EQ(pause.pauses, 2);  // and so do the open modes

  std::string cancelled = "keep";
  EXPECT_EQ(RunDialog(kFileOpen, 0, cancelled, nullptr, &type, &openAs, nullptr,
                      [](FileDialog& d) { d.reject(); }),
            0);
  // Cancelling returns 0 and leaves the caller's name alone, but the "open as" result is still
  // written: it was 0 after the previous run and is now 2.
  EXPECT_EQ(cancelled, "keep");
  EXPECT_EQ(openAs, 2);
  // Mode 7 has to be refused without showing anything, as no timer is waiting here to close a
  // dialog.
  EXPECT_EQ(ShowFileDialog(nullptr, cancelled, nullptr, 7, 0, false, nullptr, nullptr, nullptr), 0);

  // The export and create modes preset the user's name.
  ASSERT_NE(CreateAppState(root_.toStdString()), 0);
  auto user = std::make_unique<UserRecord>();
  // Four characters are copied: the three letters and the terminating zero.
  std::copy_n("Ann", 4, user->name.begin());
  ASSERT_NE(SetUserRecord(user.get()), 0);
  std::string exported;
  // The name passed in is empty, so the text in the field comes from the user record plus the
  // export extension.
  RunDialog(kFileExport, 4, exported, nullptr, nullptr, nullptr, nullptr, [](FileDialog& d) {
    EXPECT_EQ(d.NameField()->text(), "Ann.PGN");
    d.reject();
  });
  SetModalPauseHook({});
}

}  // namespace
}  // namespace qv
