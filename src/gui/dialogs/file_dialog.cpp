/*
 * Runs the program's file chooser for opening, saving, importing, exporting, deleting and creating
 * files, together with the small dialog that makes a folder. A set of plain rule functions maps
 * numeric file types and modes to listed kinds, filter entries, extensions and "Open as" values,
 * and the dialog asks them again whenever the user changes the type. The folder last shown is one
 * value shared by all dialogs, and the process's current directory is moved along with it, so a
 * relative name the caller gets back resolves there. Callers enter through ShowFileDialog or its
 * extended form, which builds the dialog, lets hooks see it, and then either takes a queued answer
 * or runs it modally. Results are copied out after that, with the name and folder written just for
 * an accepted choice.
 */
#include "gui/dialogs/file_dialog.h"

#include "app/app_state.h"
#include "app/common_utils.h"
#include "gui/dialogs/cursor_manager.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <deque>
#include <map>

namespace qv {

namespace {

// The GUI thread's alone (checked in the check build).
std::string& LastFolder() {
  // The reference handed out is the shared value itself, so assigning to LastFolder() changes the
  // folder for the open dialog and for later ones. It is empty until SetFileDialogFolder or the
  // first dialog fills it.
  QV_ASSERT_GUI_THREAD();
  static std::string folder;
  return folder;
}
// The GUI thread's alone (checked in the check build).
std::deque<FileDialogAnswer>& DialogAnswers() {
  // A first-in, first-out queue: AnswerNextFileDialog appends, and each dialog shown takes one
  // answer from the front.
  QV_ASSERT_GUI_THREAD();
  static std::deque<FileDialogAnswer> dialogAnswers;
  return dialogAnswers;
}
// The GUI thread's alone (checked in the check build).
std::function<void(FileDialog&)>& DialogObserver() {
  QV_ASSERT_GUI_THREAD();
  static std::function<void(FileDialog&)> dialogObserver;
  return dialogObserver;
}

// File list entries carry just kRoleKind. Folder list entries carry kind, path and level, and the
// two type lists carry kRoleTextId, so handlers work from ids and not from the displayed text.
constexpr int kRoleKind = Qt::UserRole;
constexpr int kRolePath = Qt::UserRole + 1;
constexpr int kRoleLevel = Qt::UserRole + 2;
constexpr int kRoleTextId = Qt::UserRole + 3;

constexpr int kTextNoFolder = 315;

// The filter and "Open as" constants serve both as keys here and as the ids stored in the combo
// boxes. An id returned by FileTypeEntries or OpenAsEntries therefore needs an entry here, or its
// line in the list is blank.
const std::map<int, const char*>& Texts() {
  static const std::map<int, const char*> texts = {
      {315, "Cannot find the folder"},
      {324, "A file name is required."},
      {355, "File names may not contain \\ / : * ? \" <> |\r\n\r\nI will remove them."},
      {356, "'%s' is a reserved device name.\r\nPlease choose another name."},
      {kFilterGamesOrPgn, "Quorvane or PGN Games"},
      {kFilterTournaments, "Quorvane Tournaments (*.QVT)"},
      {kFilterText, "Text Files (*.TXT)"},
      {kFilterBoardPosition, "Board Position"},
      {kFilterForsythPosition, "Forsyth Position"},
      {kFilterPgn, "PGN Game Files (*.PGN)"},
      {kFilterOpeningBook, "Quorvane Opening Book (*.OBK)"},
      {kFilterTutorials, "Tutorial Files (*.TUT)"},
      {kFilterPersonality, "Quorvane Personality"},
      {kFilterAllFiles, "All Files (*.*)"},
      {kOpenAsAuto, "Auto"},
      {kOpenAsGame, "Quorvane or PGN Game"},
      {kOpenAsPgn, "PGN"},
      {kOpenAsBoardPosition, "Board Position"},
      {kOpenAsForsyth, "Forsyth Board Position"},
      {kOpenAsTournament, "Tournament"},
      {kOpenAsPersonality, "Personality"},
      {kOpenAsOpeningBook, "Opening Book"},
      {385, "File does not exist, or it is corrupt, or it is the wrong type for this operation."},
      {kOpenAsLayout, "Layout"},
      {kFilterLayouts, "Layout Files (*.LAY)"},
      {403, "Error creating directory"},
      {kFilterGames, "Quorvane Games (*.QVG)"},
      {kOpenAsDatabase, "Database"},
      {kFilterDatabases, "Database Files (*.DBG)"},
      {408, "Delete File"},
      {409, "Import"},
      {410, "Export"},
      {411, "Delete"},
      {412, "Import Game"},
      {413, "Export Game"},
      {414, "Create"},
      {415, "Create File"},
      {kOpenAsBitmap, "Windows Bitmap"},
      {kFilterBitmaps, "Windows Bitmaps (*.BMP)"},
      {kOpenAsProgram, "Program File"},
      {kFilterEngines, "Winboard Engine (*.EXE)"},
  };
  return texts;
}

QString Text(int id) {
  return QString::fromUtf8(FileDialogText(id).c_str());
}

// Compares byte by byte. The casts to unsigned char are needed because std::tolower is undefined
// for negative values, which bytes of non-ASCII names would give where char is signed.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[i]);
    if (std::tolower(ca) != std::tolower(cb)) return false;
  }
  return true;
}

// The text from the last dot, or "" without a dot.
std::string_view LastExtension(std::string_view name) {
  // The dot stays in the result, so "game.pgn" gives ".pgn" and can be compared directly with the
  // tables below.
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

QString FromLocal(const std::string& path) {
  return QString::fromStdString(path);
}

// Decodes one UTF-8 sequence; false (and one byte consumed) for a malformed one.
bool NextCodePoint(std::string_view text, size_t& pos, char32_t& cp, size_t& length) {
  // The lead byte tells how many continuation bytes follow, and its remaining bits start the code
  // point. The caller must pass a pos inside the text, since this byte is read without a check.
  const auto c0 = static_cast<unsigned char>(text[pos]);
  int extra = 0;
  if (c0 < 0x80) {
    cp = c0;
  } else if ((c0 & 0xE0) == 0xC0) {
    cp = c0 & 0x1F;
    extra = 1;
  } else if ((c0 & 0xF0) == 0xE0) {
    cp = c0 & 0x0F;
    extra = 2;
  } else if ((c0 & 0xF8) == 0xF0) {
    cp = c0 & 0x07;
    extra = 3;
  } else {
    // A stray continuation byte or an impossible lead byte. Reporting a length of 1 lets the
    // caller step over it and try again at the next byte.
    length = 1;
    return false;
  }
  // The sequence would run past the end. With two bytes left and a three-byte lead, pos + 2 equals
  // the size, so the missing byte is not read.
  if (pos + extra >= text.size() && extra > 0) {
    length = 1;
    return false;
  }
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(text[pos + i]);
    if ((c & 0xC0) != 0x80) {
      length = 1;
      return false;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // The smallest value that needs each length, indexed by the number of continuation bytes. Longer
  // spellings of a small value are refused: C0 AF decodes to 0x2F, which is below 0x80, so it
  // cannot pass as a slash. Surrogates and values above 0x10FFFF are refused too.
  static const char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    length = 1;
    return false;
  }
  length = static_cast<size_t>(extra) + 1;
  return true;
}

// Icons of the file kinds, drawn once: a page with a coloured band and a mark.
QIcon KindIcon(int kind, QStyle* style) {
  // Folders and drives use the style's own icons and return before the cache. Other kinds are
  // painted once and kept by kind, and an unknown kind gets a grey band without a mark.
  switch (kind) {
    case kFileFolder:
      return style->standardIcon(QStyle::SP_DirClosedIcon);
    case kFileDriveRemovable:
      return style->standardIcon(QStyle::SP_DriveFDIcon);
    case kFileDriveFixed:
    case kFileDriveRam:
      return style->standardIcon(QStyle::SP_DriveHDIcon);
    case kFileDriveRemote:
      return style->standardIcon(QStyle::SP_DriveNetIcon);
    case kFileDriveCdRom:
      return style->standardIcon(QStyle::SP_DriveCDIcon);
    default:
      break;
  }
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::map<int, QIcon> cache;
  auto found = cache.find(kind);
  if (found != cache.end()) return found->second;
  struct Look {
    QColor band;
    QString mark;
  };
  Look look{QColor(0x80, 0x80, 0x80), QString()};
  if (kind >= kFileGameFirst && kind <= kFileGameLast) {
    // Game kinds are the version number that FileKindOf read from the file, so the number itself
    // is the mark. Anything above 8 shows as 8.
    look = {QColor(0x20, 0x60, 0xC0), QString::number(std::min(kind, 8))};
  } else if (kind == kFileDatabase) {
    look = {QColor(0x90, 0x50, 0x10), "D"};
  } else if (kind == kFileBitmap) {
    look = {QColor(0x20, 0x90, 0x40), "B"};
  } else if (kind == kFileText) {
    look = {QColor(0x60, 0x60, 0x60), "T"};
  } else if (kind == kFilePgn) {
    look = {QColor(0x10, 0x80, 0x80), "P"};
  } else if (kind == kFileTutorial) {
    look = {QColor(0x80, 0x20, 0x80), "U"};
  } else if (kind == kFilePersonality) {
    look = {QColor(0xC0, 0x40, 0x40), "Q"};
  } else if (kind == kFileTournament) {
    look = {QColor(0xC0, 0x90, 0x10), "R"};
  } else if (kind == kFileOpeningBook) {
    look = {QColor(0x50, 0x30, 0x90), "O"};
  } else if (kind == kFileLayout) {
    look = {QColor(0x30, 0x70, 0x30), "L"};
  } else if (kind == kFileProgram) {
    look = {QColor(0x40, 0x40, 0x40), "X"};
  }
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(QColor(0x40, 0x40, 0x40));
  painter.setBrush(Qt::white);
  painter.drawPolygon(
      QPolygon({QPoint(2, 0), QPoint(10, 0), QPoint(13, 3), QPoint(13, 15), QPoint(2, 15)}));
  painter.fillRect(QRect(3, 9, 10, 6), look.band);
  if (!look.mark.isEmpty()) {
    QFont font("DejaVu Sans");
    font.setPixelSize(7);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(3, 8, 10, 8), Qt::AlignCenter, look.mark);
  }
  // The painter is ended before the pixmap is copied into the icon, as a pixmap should not be
  // copied while it is being painted on.
  painter.end();
  QIcon icon(pixmap);
  cache.emplace(kind, icon);
  return icon;
}

// The folder chain's drives: the file system root and the mounted removable,
// optical and network volumes.
struct Drive {
  std::string root;
  std::string label;
  int kind;
};

std::vector<Drive> Drives() {
  // The root comes first and is added unconditionally, so the result is never empty.
  // FillFolderList relies on that when it starts with drive 0 as the current one.
  std::vector<Drive> drives = {{"/", "", kFileDriveFixed}};
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString root = volume.rootPath();
    if (!volume.isValid() || !volume.isReady()) continue;
    // Only volumes mounted below these folders count as drives. Other mounts, such as /proc or a
    // separate /home, are reached through the "/" entry.
    if (!root.startsWith("/media/") && !root.startsWith("/run/media/") &&
        !root.startsWith("/mnt/")) {
      continue;
    }
    const QByteArray type = volume.fileSystemType().toLower();
    // Removable is the starting guess, and the file system type replaces it where it tells more:
    // "nfs4" becomes a network drive, "iso9660" an optical one.
    int kind = kFileDriveRemovable;
    if (type.startsWith("nfs") || type == "cifs" || type == "smb3" || type.startsWith("fuse.sshfs"))
      kind = kFileDriveRemote;
    if (type == "iso9660" || type == "udf") kind = kFileDriveCdRom;
    if (type == "tmpfs" || type == "ramfs") kind = kFileDriveRam;
    drives.push_back({root.toStdString(), volume.name().toStdString(), kind});
  }
  return drives;
}

// The character after the root must be a slash, so "/media/disk2" is not under "/media/disk"
// although it begins with the same text. A root of "/" is handled apart because it already ends in
// the slash.
bool IsUnder(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// Indents the folder entries of the dropped folder list by their level.
class FolderChainDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem indented(option);
    // The level comes from FillFolderList: 0 for a drive, 1 for the first folder below it. Each
    // level moves the entry 16 pixels to the right, so level 3 starts 48 pixels in.
    const int level = index.data(kRoleLevel).toInt();
    if (level > 0) indented.rect.setLeft(indented.rect.left() + 16 * level);
    QStyledItemDelegate::paint(painter, indented, index);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Rules

std::string FileDialogText(int id) {
  // An unknown id gives an empty string and not an error.
  const auto& texts = Texts();
  const auto found = texts.find(id);
  return found == texts.end() ? std::string() : std::string(found->second);
}

// Decides the kind in steps where a later one overrides an earlier one: plain or folder, then
// program by its execute permission, then the extension. An executable file called "notes.txt" is
// therefore text. Missing and hidden entries give kFileNotListed, which FileKindListed refuses for
// every type.
int FileKindOf(const std::string& path) {
  const QFileInfo info(FromLocal(path));
  if (!info.exists() || info.isHidden()) return kFileNotListed;
  int kind = kFilePlain;
  if (info.isDir()) {
    if (info.fileName().startsWith('.')) return kFileNotListed;
    kind = kFileFolder;
  }
  // Programs here carry no extension: a plain file the user may run is one.
  if (kind == kFilePlain && info.isFile() && info.isExecutable()) kind = kFileProgram;
  const std::string name = info.fileName().toStdString();
  const std::string_view ext = LastExtension(name);
  // Every known extension is a dot and three letters, so other lengths keep the kind found so far.
  if (ext.size() != 4) return kind;
  static const struct {
    const char* ext;
    int kind;
  } kExtensions[] = {{".TXT", kFileText},        {".LAY", kFileLayout},
                     {".PGN", kFilePgn},         {".TUT", kFileTutorial},
                     {".OBK", kFileOpeningBook}, {".QVP", kFilePersonality},
                     {".QVT", kFileTournament},  {".DBG", kFileDatabase},
                     {".BMP", kFileBitmap},      {".EXE", kFileProgram}};
  for (const auto& entry : kExtensions) {
    if (EqualsNoCase(ext, entry.ext)) return entry.kind;
  }
  // The extension alone does not make a game. The header must have at least 34 bytes, with 0x1A at
  // offset 32 and a version from 4 to 9 at offset 33. That version is returned as the kind itself,
  // so the game kinds and the version numbers have to stay equal.
  if (EqualsNoCase(ext, ".QVG")) {
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) return kFileNotListed;
    const QByteArray header = file.read(34);
    if (header.size() < 34 || static_cast<unsigned char>(header[32]) != 0x1A) return kFileNotListed;
    const int version = static_cast<unsigned char>(header[33]);
    return version >= 4 && version <= 9 ? version : kFileNotListed;
  }
  return kind;
}

// Folders pass for every type so that the user can always walk the tree. Type 0 takes every other
// listed kind, and a type without a case shows folders alone.
bool FileKindListed(int kind, int fileType, int mode) {
  if (kind == kFileNotListed) return false;
  if (kind == kFileFolder) return true;
  switch (fileType) {
    case 0:
      return true;
    case 2:
      // PGN files appear beside games when opening, matching the combined "Quorvane or PGN Games"
      // filter. When saving they are left out.
      return (kind >= kFileGameFirst && kind <= kFileGameLast) ||
             (mode == kFileOpen && kind == kFilePgn);
    case 3:
    case 10:
    case 11:
      return kind == kFileText;
    case 4:
      return kind == kFilePgn;
    case 5:
      return kind == kFileTournament;
    case 7:
      return kind == kFileTutorial;
    case 8:
      return kind == kFilePersonality;
    case 12:
      return kind == kFileOpeningBook;
    case 13:
      return kind == kFileLayout;
    case 15:
      return kind == kFileDatabase;
    case 16:
      return kind == kFileBitmap;
    case 17:
      return kind == kFileProgram;
    default:
      return false;
  }
}

// The empty result for types without a case, such as 0, tells WithSaveExtension to leave the name
// alone.
std::string SaveExtension(int fileType) {
  switch (fileType) {
    case 2:
      return ".QVG";
    case 3:
    case 10:
    case 11:
      return ".TXT";
    case 4:
      return ".PGN";
    case 5:
      return ".QVT";
    case 7:
      return ".TUT";
    case 8:
      return ".QVP";
    case 12:
      return ".OBK";
    case 13:
      return ".LAY";
    case 16:
      return ".BMP";
    case 17:
      return ".EXE";
    default:
      return "";
  }
}

// The extension is appended and does not replace another one. For type 2, "final.qvg" stays as it
// is, while "final.txt" becomes "final.txt.QVG".
std::string WithSaveExtension(const std::string& name, int fileType) {
  const std::string ext = SaveExtension(fileType);
  if (ext.empty() || EqualsNoCase(LastExtension(name), ext)) return name;
  return name + ext;
}

// Builds a picture name from kind and state. Kind 5 gives "game5000", or "game500s" when selected,
// and kind 9 shares the names of 8. The other file kinds end in "e" or "s", while drives return
// early because they have one picture for both states.
std::string FileKindIconName(int kind, bool selected) {
  if (kind >= 4 && kind <= 9) {
    const int version = std::min(kind, 8);
    return "game" + std::to_string(version) + (selected ? "00s" : "000");
  }
  const char* base = "gen_fil";
  switch (kind) {
    case kFileDatabase:
      base = "database_fil";
      break;
    case kFileText:
      base = "text_fil";
      break;
    case kFilePgn:
      base = "pgn_fil";
      break;
    case kFileTutorial:
      base = "tutor_fil";
      break;
    case kFilePersonality:
      base = "person_fil";
      break;
    case kFileTournament:
      base = "tourn_fil";
      break;
    case kFileOpeningBook:
      base = "book_fil";
      break;
    case kFileFolder:
      base = "clsfil";
      break;
    case kFileLayout:
      base = "lay_fil";
      break;
    case kFileDriveRemovable:
      return "floppydrive";
    case kFileDriveFixed:
      return "harddrive";
    case kFileDriveCdRom:
      return "cdromdrive";
    case kFileDriveRam:
      return "ramdrive";
    case kFileDriveRemote:
      return "netdrive";
    default:
      break;
  }
  return std::string(base) + (selected ? "s" : "e");
}

// Returns text ids in display order. No case returns an empty list, and FileTypeSelected depends
// on that when it takes the front element.
std::vector<int> FileTypeEntries(int fileType, int mode) {
  switch (fileType) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 10:
    case 11:
      // The cases where PGN is the one format on offer: the alternate save of a game, the PGN type
      // itself, and every import or export. This test has to come before the mode tests below,
      // which would offer more.
      if ((fileType == 2 && mode == kFileSaveAlt) || fileType == 4 || mode == kFileImport ||
          mode == kFileExport) {
        return {kFilterPgn};
      }
      if (mode == kFileOpen) return {kFilterGamesOrPgn, kFilterText, kFilterAllFiles};
      if (mode == kFileSave)
        return {kFilterGames, kFilterPgn, kFilterBoardPosition, kFilterForsythPosition};
      return {kFilterGames, kFilterBoardPosition, kFilterForsythPosition};
    case 5:
      return {kFilterTournaments};
    case 6:
      return {kFilterPgn};
    case 7:
      return {kFilterTutorials};
    case 8:
      return {kFilterPersonality};
    case 12:
      return {kFilterOpeningBook};
    case 13:
      return {kFilterLayouts};
    case 15:
      return {kFilterDatabases};
    case 16:
      return {kFilterBitmaps};
    case 17:
      return {kFilterEngines};
    default:
      return {kFilterAllFiles};
  }
}

// Picks the entry to preselect, then checks that the list really offers it. Type 3 when saving
// wants the text filter, which the save list lacks, so the result is 0 and FillTypeList leaves the
// box without a selection.
int FileTypeSelected(int fileType, int mode) {
  int wanted = 0;
  switch (fileType) {
    case 0:
      wanted = kFilterAllFiles;
      break;
    case 2:
      wanted = mode == kFileSaveAlt ? kFilterPgn
               : mode == kFileOpen  ? kFilterGamesOrPgn
                                    : kFilterGames;
      break;
    case 3:
      wanted = kFilterText;
      break;
    case 4:
    case 6:
      wanted = kFilterPgn;
      break;
    case 7:
      wanted = kFilterTutorials;
      break;
    case 10:
      wanted = mode == kFileOpen ? kFilterText : kFilterBoardPosition;
      break;
    case 11:
      wanted = mode == kFileOpen ? kFilterText : kFilterForsythPosition;
      break;
    default:
      wanted = FileTypeEntries(fileType, mode).front();
      break;
  }
  const std::vector<int> entries = FileTypeEntries(fileType, mode);
  return std::find(entries.begin(), entries.end(), wanted) != entries.end() ? wanted : 0;
}

// The reverse of the filter list: from the chosen entry's text id to a file type. An id without a
// case keeps the present type, which is how the tutorial entry stays at type 7.
int FileTypeForChoice(int textId, int mode, int fileType) {
  switch (textId) {
    case kFilterGamesOrPgn:
    case kFilterGames:
      return 2;
    case kFilterPgn:
      return 4;
    case kFilterTournaments:
      return 5;
    case kFilterPersonality:
      return 8;
    case kFilterOpeningBook:
      return 12;
    case kFilterText:
      return 3;
    case kFilterLayouts:
      return 13;
    case kFilterDatabases:
      return 15;
    case kFilterBitmaps:
      return 16;
    case kFilterEngines:
      return 17;
    case kFilterBoardPosition:
      // For opening, both position formats count as text files of type 3, and the "Open as" list
      // tells them apart. For saving they need types of their own, 10 and 11, because the type
      // decides what is written.
      return mode == kFileOpen ? 3 : 10;
    case kFilterForsythPosition:
      return mode == kFileOpen ? 3 : 11;
    case kFilterAllFiles:
      return 0;
    default:
      return fileType;
  }
}

std::vector<int> OpenAsEntries(int fileType) {
  switch (fileType) {
    case 2:
      return {kOpenAsAuto, kOpenAsGame};
    case 3:
    case 10:
    case 11:
      return {kOpenAsBoardPosition, kOpenAsForsyth};
    case 4:
      return {kOpenAsAuto, kOpenAsPgn};
    case 5:
      return {kOpenAsAuto, kOpenAsTournament};
    case 7:
      return {kOpenAsAuto};
    case 8:
      return {kOpenAsAuto, kOpenAsPersonality};
    case 12:
      return {kOpenAsAuto, kOpenAsOpeningBook};
    case 13:
      return {kOpenAsAuto, kOpenAsLayout};
    case 15:
      return {kOpenAsAuto, kOpenAsDatabase};
    case 16:
      return {kOpenAsAuto, kOpenAsBitmap};
    case 17:
      return {kOpenAsAuto, kOpenAsProgram};
    default:
      return {kOpenAsGame, kOpenAsPgn, kOpenAsBoardPosition, kOpenAsForsyth};
  }
}

// The result must be an entry of OpenAsEntries for the same type, since FillOpenAsList looks it up
// there.
int OpenAsSelected(int fileType) {
  switch (fileType) {
    case 3:
    case 10:
    case 11:
      return kOpenAsForsyth;
    case 17:
      return kOpenAsProgram;
    case 0:
    case 1:
    case 6:
    case 9:
    case 14:
      return kOpenAsGame;
    default:
      // Most types lead with "Auto" and select it. An unknown type gets the general list, which
      // starts with the game entry, so that one is selected.
      return OpenAsEntries(fileType).front() == kOpenAsAuto ? kOpenAsAuto : kOpenAsGame;
  }
}

// The values are file type numbers, with 0 for "Auto". The present value is passed in so that an
// entry without a number of its own can leave it unchanged.
int OpenAsValue(int textId, int currentValue) {
  switch (textId) {
    case kOpenAsAuto:
      return 0;
    case kOpenAsGame:
      return 2;
    case kOpenAsPgn:
      return 4;
    case kOpenAsBoardPosition:
      return 10;
    case kOpenAsForsyth:
      return 11;
    case kOpenAsTournament:
      return 5;
    case kOpenAsPersonality:
      return 8;
    case kOpenAsOpeningBook:
      return 12;
    case kOpenAsDatabase:
      return 15;
    case kOpenAsBitmap:
      return 16;
    case kOpenAsProgram:
      return 17;
    default:
      return currentValue;  // "Layout" changes nothing
  }
}

// The value of the "Open as" list when it is filled for a type.
static int OpenAsStartValue(int fileType) {
  // For types 15 and 16 the list shows "Auto" but the value starts as the type itself. The others
  // follow the selected entry: type 4 shows "Auto" and starts at 0, type 3 shows Forsyth and
  // starts at 11.
  switch (fileType) {
    case 15:
      return 15;
    case 16:
      return 16;
    default:
      return OpenAsValue(OpenAsSelected(fileType), 0);
  }
}

// Cleans one name without any dialogs, so the caller decides what to tell the user. For example "
// a/b?. " loses its leading spaces, turns the slash into a dash, drops the question mark and then
// the trailing space and dot. The result is "a-b" with hadInvalid set.
CleanedName CleanFileNameText(std::string_view name) {
  static constexpr std::string_view kInvalid = "\\/:*?\"<>|";
  CleanedName result;
  std::string& out = result.name;
  bool leading = true;
  for (size_t pos = 0; pos < name.size();) {
    char32_t cp = 0;
    size_t length = 1;
    const bool valid = NextCodePoint(name, pos, cp, length);
    const std::string_view sequence = name.substr(pos, length);
    pos += length;
    // Malformed bytes are dropped without setting hadInvalid, so they cause no message.
    if (!valid) continue;
    if (cp < 0x80 && kInvalid.find(static_cast<char>(cp)) != std::string_view::npos) {
      result.hadInvalid = true;
      if (cp == '/') out += '-';
      // A removed character still ends the leading part, so a space that follows it is kept.
      leading = false;
      continue;
    }
    if (leading && cp == ' ') continue;
    leading = false;
    if (cp < 32) continue;
    // Drops the code points 0x80 to 0xBF, which are control characters and Latin-1 signs, apart
    // from the inverted exclamation mark, the paragraph sign and the inverted question mark.
    // Letters from 0xC0 upwards stay.
    if (cp >= 0x80 && cp <= 0xBF && cp != 0xA1 && cp != 0xB6 && cp != 0xBF) continue;
    out.append(sequence);
  }
  // Trailing dots and spaces go last, after the other removals may have exposed them. A name of
  // dots alone, such as "..", ends up empty and so cannot lead to another folder.
  while (!out.empty() && (out.back() == '.' || out.back() == ' '))
    out.pop_back();
  // Tested on the cleaned text, because cleaning can turn a harmless-looking input into a reserved
  // name.
  result.reserved = !out.empty() && IsReservedDeviceName(out);
  return result;
}

// Returns 1 only when the name can be used as typed. If forbidden characters were removed, name
// holds the cleaned text but the result is 0, so the user sees the change and confirms it: "a?b"
// gives 0 and "ab", and a second press with "ab" gives 1.
int CleanFileName(std::string& name, QWidget* owner) {
  CleanedName cleaned = CleanFileNameText(name);
  if (cleaned.hadInvalid) ShowMessageBoxFor(FileDialogText(355), kMbOk, owner);
  name = cleaned.name;
  // Nothing is left to use. No message is shown here for an empty name, since the callers have
  // their own.
  if (name.empty()) return 0;
  if (cleaned.reserved) {
    std::string message = FileDialogText(356);
    // Text 356 must keep its "%s". Without it find returns npos and replace throws.
    message.replace(message.find("%s"), 2, name);
    ShowMessageBoxFor(message, kMbOk, owner);
    return 0;
  }
  return cleaned.hadInvalid ? 0 : 1;
}

// Tries the documents folder, then the home folder, and takes the process's current directory when
// neither exists.
std::string DefaultFileDialogFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents.toStdString();
  const QString home = QDir::homePath();
  if (QFileInfo(home).isDir()) return home.toStdString();
  return QDir::currentPath().toStdString();
}

// Stores the path unchecked and leaves the process's current directory alone until a dialog fills
// its list. An empty path makes the next dialog start from the default folder.
void SetFileDialogFolder(const std::string& path) {
  LastFolder() = path;
}
std::string FileDialogFolder() {
  return LastFolder();
}

// ---------------------------------------------------------------------------
// The dialog

FileDialog::FileDialog(QWidget* owner, int mode, int fileType, bool mustExist, bool withOpenAs,
                       bool withReadOnly, const std::string& name)
    : QDialog(owner), mode_(mode), fileType_(fileType), mustExist_(mustExist) {
  // The six modes share two layouts. The open form has the "Open as" list and the save form has
  // the new-folder button, so each of those pointers is tested for null before use.
  const bool openForm = mode == kFileOpen || mode == kFileDelete || mode == kFileImport;
  QFont font("Arial", 10);
  font.setWeight(QFont::DemiBold);
  setFont(font);
  auto place = [&font](QWidget* widget, int x, int y, int w, int h) {
    // Positions are given in dialog units and converted with the dialog's own font, so the layout
    // grows with the font.
    widget->setGeometry(DialogUnitsRect(font, x, y, w, h));
  };
  auto label = [&](const char* text, int x, int y) {
    auto* widget = new QLabel(QString::fromUtf8(text), this);
    widget->move(DialogUnitsX(font, x), DialogUnitsY(font, y) + 1);
    widget->adjustSize();
  };

  folders_ = new QComboBox(this);
  folders_->setItemDelegate(new FolderChainDelegate(folders_));
  files_ = new QListWidget(this);
  files_->setUniformItemSizes(true);
  files_->setIconSize(QSize(16, 16));
  nameField_ = new QLineEdit(this);
  nameField_->setObjectName(QStringLiteral("fileName"));
  nameField_->setMaxLength(259);
  types_ = new QComboBox(this);
  upButton_ = new QToolButton(this);
  upButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
  upButton_->setToolTip(QStringLiteral("Up One Level"));
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  // Without this, Cancel would become the default button while it has the focus. Enter is meant to
  // stay with the action button.
  cancel->setAutoDefault(false);
  action_ = new QPushButton(this);
  action_->setDefault(true);

  if (openForm) {
    setFixedSize(DialogUnitsX(font, 273), DialogUnitsY(font, 183));
    label("Look in:", 2, 4);
    label("File name:", 2, 141);
    label("File of type:", 2, 155);
    label("Open as:", 2, 169);
    place(upButton_, 255, 3, 13, 12);
    place(folders_, 37, 3, 209, 12);
    place(files_, 2, 16, 266, 117);
    place(nameField_, 53, 140, 156, 11);
    place(types_, 53, 154, 156, 12);
    openAsList_ = new QComboBox(this);
    place(openAsList_, 53, 167, 156, 12);
    readOnly_ = new QCheckBox(QStringLiteral("Read Only"), this);
    place(readOnly_, 216, 137, 55, 12);
    readOnly_->setVisible(withReadOnly);
    place(action_, 221, 150, 44, 12);
    place(cancel, 221, 165, 44, 12);
  } else {
    setFixedSize(DialogUnitsX(font, 270), DialogUnitsY(font, 179));
    label("Save in:", 1, 3);
    label("File name:", 1, 148);
    label("Save as type:", 1, 162);
    place(upButton_, 216, 2, 13, 12);
    newFolder_ = new QToolButton(this);
    newFolder_->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    newFolder_->setToolTip(QStringLiteral("Create New Folder"));
    place(newFolder_, 236, 2, 13, 12);
    place(folders_, 40, 3, 170, 12);
    place(files_, 1, 16, 266, 126);
    place(nameField_, 54, 147, 156, 11);
    place(types_, 54, 161, 156, 12);
    place(action_, 215, 146, 41, 11);
    place(cancel, 215, 160, 41, 11);
    // Created but hidden, because LoadCommand reads readOnly_ without a null test and
    // ActivateEntry can reach it from this form as well.
    readOnly_ = new QCheckBox(this);
    readOnly_->hide();
  }
  (void)withOpenAs;

  switch (mode) {
    case kFileOpen:
      setWindowTitle(QStringLiteral("File Open"));
      action_->setText(QStringLiteral("&Load"));
      break;
    case kFileDelete:
      setWindowTitle(Text(408));
      action_->setText(Text(411));
      break;
    case kFileImport:
      setWindowTitle(Text(412));
      action_->setText(Text(409));
      break;
    case kFileExport:
      setWindowTitle(Text(413));
      action_->setText(Text(410));
      break;
    case kFileCreate:
      setWindowTitle(Text(415));
      action_->setText(Text(414));
      break;
    default:
      setWindowTitle(QStringLiteral("File Save"));
      action_->setText(QStringLiteral("&Save"));
      break;
  }

  // Must come before the lists are filled, since the folder chain is built from this value.
  if (LastFolder().empty()) LastFolder() = DefaultFileDialogFolder();
  FillFolderList();
  FillTypeList();
  FillOpenAsList();
  // The file list is filled when the event loop next runs, so it is still empty when the
  // constructor returns. Passing this as the context drops the call if the dialog is destroyed
  // first.
  QTimer::singleShot(0, this, [this] { Refresh(); });
  nameField_->setText(QString::fromStdString(name));
  nameField_->setModified(false);

  // The activated signal comes from the user's choice and not from setCurrentIndex, so refilling a
  // combo box inside its own handler does not call the handler again.
  connect(folders_, QOverload<int>::of(&QComboBox::activated), this,
          [this](int index) { ChooseFolderEntry(index); });
  connect(types_, QOverload<int>::of(&QComboBox::activated), this,
          [this](int index) { ChooseType(index); });
  if (openAsList_ != nullptr) {
    connect(openAsList_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { ChooseOpenAs(index); });
  }
  connect(files_, &QListWidget::itemSelectionChanged, this, [this] { EntrySelected(); });
  // The textEdited signal is not sent by setText. A name copied from the list therefore does not
  // count as typed, and LoadCommand can tell the two apart.
  connect(nameField_, &QLineEdit::textEdited, this, [this] { typedSinceSelection_ = true; });
  connect(files_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { ActivateEntry(item); });
  connect(upButton_, &QToolButton::clicked, this, [this] { GoUp(); });
  if (newFolder_ != nullptr) {
    connect(newFolder_, &QToolButton::clicked, this, [this] { NewFolderCommand(); });
  }
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  connect(action_, &QPushButton::clicked, this, [this, openForm] {
    if (openForm) {
      LoadCommand();
    } else {
      SaveCommand();
    }
  });
  CenterWindow(this, owner);
}

std::vector<std::string> FileDialog::ListedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < files_->count(); ++i)
    names.push_back(files_->item(i)->text().toStdString());
  return names;
}

// Moves the process's current directory and the shared folder together. On failure both stay as
// they were, because the shared value is written only after setCurrent has succeeded. Callers
// refill the lists themselves.
bool FileDialog::MakeCurrent(const std::string& path) {
  const QString target = QDir::cleanPath(FromLocal(path));
  if (!QFileInfo(target).isDir() || !QDir::setCurrent(target)) return false;
  LastFolder() = target.toStdString();
  return true;
}

// Rebuilds the list from disk for the current type and mode and returns the number of entries. It
// does not select anything; Refresh does that.
int FileDialog::FillFileList() {
  SetCursorKind(this, kCursorBusy);
  QString folder = FromLocal(LastFolder());
  if (!folder.isEmpty()) QDir::setCurrent(folder);  // the caller's names resolve here
  if (folder.isEmpty()) folder = QDir::currentPath();
  // Clearing the list can send selection signals. The flag makes EntrySelected ignore them, so the
  // name field keeps its text.
  filling_ = true;
  files_->clear();
  struct Entry {
    QString key;
    QString name;
    int kind;
  };
  std::vector<Entry> entries;
  const QDir dir(folder);
  // Hidden and system entries are asked for here, and FileKindOf then sorts out the hidden and the
  // missing ones, such as links without a target.
  const QStringList names =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    const int kind = FileKindOf(dir.filePath(name).toStdString());
    if (!FileKindListed(kind, fileType_, mode_)) continue;
    // The prefix of the sort key puts folders ahead of files: folder "zoo" sorts as "Dzoo", before
    // file "abc" as "Fabc". The name is kept separately for display.
    entries.push_back({(kind == kFileFolder ? "D" : "F") + name, name, kind});
  }
  // The comparison ignores case, and the stable sort keeps the directory's order for names that
  // differ in case alone.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return QString::compare(a.key, b.key, Qt::CaseInsensitive) < 0;
  });
  for (const Entry& entry : entries) {
    auto* item = new QListWidgetItem(KindIcon(entry.kind, style()), entry.name, files_);
    item->setData(kRoleKind, entry.kind);
    item->setSizeHint(QSize(0, 17));
  }
  filling_ = false;
  SetCursorKind(this, kCursorArrow);
  return static_cast<int>(entries.size());
}

// Refills the list and moves the focus to it.
void FileDialog::Refresh() {
  FillFileList();
  if (files_->count() > 0) {
    // The first row is selected under the flag, so its name is not copied into the name field. A
    // preset or typed name thus survives a change of folder or type.
    filling_ = true;
    files_->setCurrentRow(0);
    filling_ = false;
    files_->setFocus();
  } else {
    // Nothing to choose: what the user types is a name or a path.
    nameField_->setFocus();
  }
}

// Builds the list of drives, with the folders leading to the current one placed under its drive.
// For "/home/games" on drive "/" the entries are "/", "home" at level 1 and "games" at level 2,
// and the last is selected.
void FileDialog::FillFolderList() {
  filling_ = true;
  folders_->clear();
  const std::vector<Drive> drives = Drives();
  // The drive of the current folder: the longest root it lies under.
  int currentDrive = 0;
  for (size_t i = 0; i < drives.size(); ++i) {
    // Every absolute path lies under "/", so the longest match has to win. For "/media/disk/pgn"
    // the root "/media/disk" beats "/".
    if (IsUnder(LastFolder(), drives[i].root) &&
        drives[i].root.size() >= drives[static_cast<size_t>(currentDrive)].root.size()) {
      currentDrive = static_cast<int>(i);
    }
  }
  int selected = 0;
  for (size_t i = 0; i < drives.size(); ++i) {
    const Drive& drive = drives[i];
    QString text = FromLocal(drive.root);
    if (!drive.label.empty()) text += "  " + FromLocal(drive.label);
    folders_->addItem(KindIcon(drive.kind, style()), text);
    const int driveIndex = folders_->count() - 1;
    folders_->setItemData(driveIndex, drive.kind, kRoleKind);
    folders_->setItemData(driveIndex, FromLocal(drive.root), kRolePath);
    folders_->setItemData(driveIndex, 0, kRoleLevel);
    if (static_cast<int>(i) != currentDrive) continue;
    selected = driveIndex;
    QString path = FromLocal(drive.root);
    // The part of the path below the drive's root. It is empty at the root itself, and then the
    // drive entry stays selected.
    const QString rest = FromLocal(LastFolder()).mid(path.size());
    const QStringList parts = rest.split('/', Qt::SkipEmptyParts);
    for (int level = 0; level < parts.size(); ++level) {
      // The root "/" already ends in a slash but "/media/disk" does not, so one is added only
      // where it is missing.
      if (!path.endsWith('/')) path += '/';
      path += parts[level];
      const bool last = level == parts.size() - 1;
      folders_->addItem(
          style()->standardIcon(last ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon),
          parts[level]);
      const int index = folders_->count() - 1;
      folders_->setItemData(index, kFileFolder, kRoleKind);
      folders_->setItemData(index, path, kRolePath);
      folders_->setItemData(index, level + 1, kRoleLevel);
      selected = index;
    }
  }
  folders_->setCurrentIndex(selected);
  // Any drive's root counts, not just "/", so the Up button is disabled at the top of a mounted
  // volume as well.
  const bool atRoot = std::any_of(drives.begin(), drives.end(),
                                  [](const Drive& drive) { return drive.root == LastFolder(); });
  upButton_->setEnabled(!atRoot);
  filling_ = false;
}

void FileDialog::FillTypeList() {
  types_->clear();
  for (int id : FileTypeEntries(fileType_, mode_)) {
    types_->addItem(Text(id));
    types_->setItemData(types_->count() - 1, id, kRoleTextId);
  }
  const int selected = FileTypeSelected(fileType_, mode_);
  // A result of 0 means that the wanted filter is not on offer, and index -1 then leaves the box
  // blank.
  types_->setCurrentIndex(selected == 0 ? -1 : types_->findData(selected, kRoleTextId));
}

void FileDialog::FillOpenAsList() {
  if (openAsList_ == nullptr) return;
  openAsList_->clear();
  for (int id : OpenAsEntries(fileType_)) {
    openAsList_->addItem(Text(id));
    openAsList_->setItemData(openAsList_->count() - 1, id, kRoleTextId);
  }
  openAsList_->setCurrentIndex(openAsList_->findData(OpenAsSelected(fileType_), kRoleTextId));
  // Set apart from the selection above, as the starting value is not always the one the shown
  // entry stands for.
  openAs_ = OpenAsStartValue(fileType_);
}

// A new type changes the filter entries, the "Open as" entries and the listed files, so all three
// are rebuilt. An entry that maps to the present type changes nothing.
void FileDialog::ChooseType(int index) {
  if (index < 0 || index >= types_->count()) return;
  const int type =
      FileTypeForChoice(types_->itemData(index, kRoleTextId).toInt(), mode_, fileType_);
  if (type == fileType_) return;
  fileType_ = type;
  // FillOpenAsList sets this again in the open form, but in the save form it returns early, and
  // without the reset an old value would remain.
  openAs_ = 0;
  FillTypeList();
  FillOpenAsList();
  Refresh();
}

void FileDialog::ChooseOpenAs(int index) {
  if (openAsList_ == nullptr || index < 0 || index >= openAsList_->count()) return;
  openAs_ = OpenAsValue(openAsList_->itemData(index, kRoleTextId).toInt(), openAs_);
}

void FileDialog::ChooseFolderEntry(int index) {
  if (index < 0 || index >= folders_->count()) return;
  // A copy is needed, since MakeCurrent changes the shared value that LastFolder() refers to.
  const std::string before = LastFolder();
  const std::string path = folders_->itemData(index, kRolePath).toString().toStdString();
  if (path != LastFolder() && !MakeCurrent(path)) {
    FillFolderList();  // a drive or folder that cannot be entered changes nothing
    return;
  }
  // Picking a parent folder shortens the chain, so the folder list is rebuilt. The files are read
  // again only if the folder really changed.
  FillFolderList();
  if (LastFolder() != before) Refresh();
}

// Returns false and leaves everything as it was when there is no parent or it cannot be entered.
bool FileDialog::GoUp() {
  QDir parent(FromLocal(LastFolder()));
  if (!parent.cdUp() || !MakeCurrent(parent.path().toStdString())) return false;
  FillFolderList();
  Refresh();
  return true;
}

bool FileDialog::OpenFolder(const std::string& name) {
  // The name is resolved against the folder on display and not against the process's directory,
  // which other code may have moved.
  const QString path = QDir(FromLocal(LastFolder())).filePath(FromLocal(name));
  if (!MakeCurrent(path.toStdString())) return false;
  FillFolderList();
  Refresh();
  return true;
}

void FileDialog::EntrySelected() {
  // Selections made by the program while it refills the list are not the user's choice.
  if (filling_) return;
  // Cleared before the folder test, so that choosing a folder after typing makes LoadCommand open
  // that folder. The name field itself is left alone for folders.
  typedSinceSelection_ = false;
  QListWidgetItem* item = files_->currentItem();
  if (item == nullptr || !item->isSelected() || item->data(kRoleKind).toInt() == kFileFolder) {
    return;
  }
  nameField_->setText(item->text());
  nameField_->setModified(false);
}

void FileDialog::ActivateEntry(QListWidgetItem* item) {
  if (item == nullptr) return;
  if (item->data(kRoleKind).toInt() == kFileFolder) {
    // Opening a folder refills the list and deletes item, so the name is passed as a copy and item
    // must not be used afterwards.
    OpenFolder(item->text().toStdString());
  } else if (mode_ == kFileSave) {
    SaveCommand();
  } else {
    LoadCommand();
  }
}

void FileDialog::Finish() {
  // Fixed here because the shared folder may move again before the caller reads the result.
  chosenFolder_ = LastFolder();
  accept();
}

// Separates the folder part from what the user typed. With kFolder or kMissingFolder the command
// ends and the dialog stays open, while kName leaves a name in typed to go on with. If "sub"
// exists, "sub/a.pgn" moves the dialog there and leaves "a.pgn". If it does not, the text stays
// whole and cleaning later turns the slash into a dash.
FileDialog::TypedPath FileDialog::TakeTypedFolder(std::string& typed) {
  QString text = QString::fromStdString(typed);
  // Only the user's own home is expanded: "~/pgn" becomes the home path followed by "/pgn". Text
  // like "~other" stays a name.
  if (text == "~" || text.startsWith("~/")) text = QDir::homePath() + text.mid(1);
  const QDir current(FromLocal(LastFolder()));
  // A folder: the dialog shows it and nothing is chosen yet.
  const QString whole = current.absoluteFilePath(text);
  if (!text.isEmpty() && QFileInfo(whole).isDir()) {
    if (!MakeCurrent(whole.toStdString())) return TypedPath::kName;
    FillFolderList();
    Refresh();
    nameField_->clear();
    typed.clear();
    return TypedPath::kFolder;
  }
  // A name behind an existing folder: that folder becomes the dialog's, the
  // name alone is left to be cleaned. A full path whose folder is missing is
  // reported as such; any other text is taken as a name.
  const qsizetype slash = text.lastIndexOf('/');
  if (slash < 0) return TypedPath::kName;
  // For "/a.pgn" the part before the slash is empty, and that would resolve to the current folder,
  // so the root is named outright.
  const QString folder =
      current.absoluteFilePath(slash == 0 ? QStringLiteral("/") : text.left(slash));
  if (!QFileInfo(folder).isDir() || !MakeCurrent(folder.toStdString())) {
    if (!QDir::isAbsolutePath(text)) return TypedPath::kName;
    ShowMessageBoxFor(FileDialogText(kTextNoFolder) + " " + folder.toStdString() + ".", kMbOk,
                      this);
    return TypedPath::kMissingFolder;
  }
  FillFolderList();
  Refresh();
  // Taken from the expanded text after the folder has moved, and put back into the field so that
  // it shows what is left to confirm.
  typed = text.mid(slash + 1).toStdString();
  nameField_->setText(QString::fromStdString(typed));
  return TypedPath::kName;
}

// Tries three sources in order: a selected folder that no typing has overtaken, the text in the
// name field, and the selected file. With none of them nothing happens and the dialog stays open.
void FileDialog::LoadCommand() {
  QListWidgetItem* item = files_->currentItem();
  const bool selected = item != nullptr && item->isSelected();
  // A selected folder opens, unless the user has typed a name since choosing it.
  if (selected && item->data(kRoleKind).toInt() == kFileFolder && !typedSinceSelection_) {
    OpenFolder(item->text().toStdString());
    return;
  }
  std::string typed = nameField_->text().toStdString();
  if (!typed.empty() && TakeTypedFolder(typed) != TypedPath::kName) return;
  if (!typed.empty()) {
    fileName_ = typed;
    const bool clean = CleanFileName(fileName_, this) != 0;
    // The cleaned name goes back into the field even when it is refused, so the next press tries
    // the corrected text.
    nameField_->setText(QString::fromStdString(fileName_));
    chosenFolder_ = LastFolder();
    readOnlyState_ = readOnly_->isChecked();
    // Looked up in LastFolder(), which TakeTypedFolder may just have changed. A folder of that
    // name does not count, since isFile is required.
    const bool exists =
        QFileInfo(QDir(FromLocal(LastFolder())).filePath(QString::fromStdString(fileName_)))
            .isFile();
    // A missing file is refused only if the caller asked for an existing one. A name that needed
    // cleaning is refused either way.
    if (clean && (!mustExist_ || exists)) {
      Finish();
    } else {
      ShowMessageBoxFor(FileDialogText(385), kMbOk, this);
    }
    return;
  }
  if (selected && item->data(kRoleKind).toInt() != kFileFolder) {
    // The name comes from the directory listing, so it is used without cleaning.
    fileName_ = item->text().toStdString();
    readOnlyState_ = readOnly_->isChecked();
    Finish();
  }
}

void FileDialog::SaveCommand() {
  fileName_ = nameField_->text().toStdString();
  if (!fileName_.empty() && TakeTypedFolder(fileName_) != TypedPath::kName) return;
  const bool clean = CleanFileName(fileName_, this) != 0;
  // Added after cleaning, so trailing dots are gone by then: "game." of type 2 becomes "game" and
  // then "game.QVG".
  if (clean) fileName_ = WithSaveExtension(fileName_, fileType_);
  nameField_->setText(QString::fromStdString(fileName_));
  chosenFolder_ = LastFolder();
  if (clean) {
    // A refused name that is not empty has already had its message from CleanFileName, so only the
    // empty one is reported here.
    Finish();
  } else if (fileName_.empty()) {
    ShowMessageBoxFor(FileDialogText(324), kMbOk, this);
  }
}

bool FileDialog::NewFolderCommand() {
  NewFolderDialog dialog(this);
  const int made = RunModalDialog(&dialog, false);
  // The new folder appears only after the list is read again. The current folder has not moved, so
  // the folder chain needs no refill.
  if (made != 0) Refresh();
  return made != 0;
}

// ---------------------------------------------------------------------------

NewFolderDialog::NewFolderDialog(QWidget* owner) : QDialog(owner) {
  QFont font("Arial", 10);
  font.setWeight(QFont::DemiBold);
  setFont(font);
  setWindowTitle(QStringLiteral("New Directory"));
  setFixedSize(DialogUnitsX(font, 182), DialogUnitsY(font, 50));
  field_ = new QLineEdit(this);
  field_->setMaxLength(512);
  field_->setGeometry(DialogUnitsRect(font, 5, 8, 170, 11));
  auto* ok = new QPushButton(QStringLiteral("&OK"), this);
  ok->setGeometry(DialogUnitsRect(font, 32, 24, 56, 12));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel->setGeometry(DialogUnitsRect(font, 93, 24, 56, 12));
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(0); });
  field_->setFocus();
  CenterWindow(this, owner);
}

// Ends with 1 when the folder was made, and with 0 for an empty field or a failed mkdir. A name
// that needed cleaning keeps the dialog open, with the corrected text in the field to be
// confirmed.
void NewFolderDialog::Accept() {
  std::string name = field_->text().toStdString();
  if (name.empty()) {
    done(0);
    return;
  }
  // The name is cleaned as a typed file name is: no separators, no "..".
  if (CleanFileName(name, this) == 0) {
    field_->setText(QString::fromStdString(name));
    return;
  }
  // The same folder the file dialog shows, with the process's directory as a stand-by when none is
  // set.
  const QString folder =
      FromLocal(LastFolder().empty() ? QDir::currentPath().toStdString() : LastFolder());
  // Creates a single level and fails if the name already exists, which is reported like any other
  // failure.
  const bool made = QDir(folder).mkdir(QString::fromStdString(name));
  if (!made) ShowMessageBoxFor(FileDialogText(403), kMbOk, this);
  done(made ? 1 : 0);
}

// ---------------------------------------------------------------------------

int ShowFileDialogWithTemplate(QWidget* owner, std::string& name, std::string* folder, int mode,
                               int fileType, bool mustExist, int* fileTypeResult, int* openAsResult,
                               int* readOnlyResult,
                               const std::function<void(FileDialog&)>& extend) {
  // A mode out of range returns before any result is written. The test treats the modes as one
  // unbroken range from kFileOpen to kFileSaveAlt.
  if (mode < kFileOpen || mode > kFileSaveAlt) return 0;
  const bool openForm = mode == kFileOpen || mode == kFileDelete || mode == kFileImport;
  std::string preset;
  const std::string user = CurrentUserName();  // empty before a user is logged in
  // The caller's name is proposed only for saves of types below 8. Export and create propose the
  // user's name with a fixed extension, and the other cases start with an empty field.
  if ((mode == kFileSave || mode == kFileSaveAlt) && fileType < 8) preset = name;
  if (mode == kFileExport && !user.empty()) preset = user + ".PGN";
  if (mode == kFileCreate && !user.empty()) preset = user + ".DBG";

  FileDialog dialog(owner, mode, fileType, mustExist, openForm,
                    openForm && readOnlyResult != nullptr, preset);
  // The extension runs before the observer, so the observer sees the dialog with its additions.
  // Both run before a queued answer is looked for.
  if (extend) extend(dialog);
  if (DialogObserver()) DialogObserver()(dialog);
  // With an answer waiting, the dialog is built but not run, and the results are filled in as a
  // real run would fill them.
  if (!DialogAnswers().empty()) {
    // Copied, because pop_front destroys the element.
    const FileDialogAnswer answer = DialogAnswers().front();
    DialogAnswers().pop_front();
    // A negative type or "Open as" value in the answer means that the dialog's own value is
    // reported.
    if (fileTypeResult != nullptr)
      *fileTypeResult = answer.fileType >= 0 ? answer.fileType : dialog.FileType();
    if (openAsResult != nullptr)
      *openAsResult = answer.openAs >= 0 ? answer.openAs : dialog.OpenAs();
    if (!answer.chosen) return 0;
    name = answer.name;
    if (folder != nullptr) *folder = answer.folder.empty() ? FileDialogFolder() : answer.folder;
    if (readOnlyResult != nullptr && openForm) *readOnlyResult = 0;
    return 1;
  }
  const int result = RunModalDialog(&dialog, true);
  // The type and "Open as" value are reported even after a cancel. The name, folder and read-only
  // state change only when the dialog was accepted.
  if (fileTypeResult != nullptr) *fileTypeResult = dialog.FileType();
  if (openAsResult != nullptr) *openAsResult = dialog.OpenAs();
  if (result != QDialog::Accepted) return 0;
  name = dialog.FileName();
  if (folder != nullptr) {
    std::string chosen = dialog.ChosenFolder();
    // Trailing slashes are removed, but the size test keeps the root "/" from becoming empty.
    while (chosen.size() > 1 && chosen.back() == '/')
      chosen.pop_back();
    *folder = chosen;
  }
  // In the save form the caller's value is left untouched.
  if (readOnlyResult != nullptr && openForm) *readOnlyResult = dialog.ReadOnly() ? 1 : 0;
  return 1;
}

int ShowFileDialog(QWidget* owner, std::string& name, std::string* folder, int mode, int fileType,
                   bool mustExist, int* fileTypeResult, int* openAsResult, int* readOnlyResult) {
  // The nullptr becomes an empty std::function, which tests as false, so no extension step runs.
  return ShowFileDialogWithTemplate(owner, name, folder, mode, fileType, mustExist, fileTypeResult,
                                    openAsResult, readOnlyResult, nullptr);
}

void AnswerNextFileDialog(FileDialogAnswer answer) {
  // One answer serves one dialog, in the order they were queued.
  DialogAnswers().push_back(std::move(answer));
}

void ClearFileDialogAnswers() {
  // Answers left in the queue would be taken by whichever dialogs are shown next, so leftovers
  // have to be cleared.
  DialogAnswers().clear();
}

void SetFileDialogObserver(std::function<void(FileDialog&)> observer) {
  // The observer stays in place for every later dialog until it is replaced, and an empty function
  // turns it off.
  DialogObserver() = std::move(observer);
}

}  // namespace qv
