// Small shell services: GUIDs for game records and opening web addresses and
// documents with the desktop's handlers.
//
// Opening goes through an allow-list: http and https addresses with a host,
// mailto addresses, and existing local files that are not programs (a file:
// address or a path). Everything else is refused without starting anything; no
// command line is ever built. The opener is injectable so that callers and tests
// can see the decisions without opening anything.
#pragma once

#include <QUrl>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct Guid {
  std::array<std::uint8_t, 16> bytes{};
};

// True for a null pointer or 16 zero bytes.
bool GuidIsNull(const Guid* guid);
// False when either is null or all zero; else true exactly for equal bytes.
bool GuidEqual(const Guid* a, const Guid* b);
// A new random GUID; false for a null pointer.
bool NewGuid(Guid* out);

inline constexpr int kShowNormal = 1;
inline constexpr int kTextNoBrowser = 1244;  // "No Internet browser found."

// The address to hand to the desktop, or an invalid QUrl when the target is
// refused.
QUrl OpenTargetUrl(std::string_view target);

// The desktop opener (QDesktopServices::openUrl unless replaced; pass an empty
// function to restore it). It is only ever called with allowed addresses.
using UrlOpener = std::function<bool(const QUrl&)>;
void SetUrlOpener(UrlOpener opener);
// Told when OpenUrl fails (text id and text); the window layer shows it in the
// program's message box. Nothing is shown while none is set.
using OpenFailureNotice = std::function<void(int textId, const std::string& text)>;
void SetOpenFailureNotice(OpenFailureNotice notice);

// 1 when the desktop took the address or file, else 0. The show command is
// accepted for the callers' sake; the desktop decides how its handler shows.
int ShellOpen(const char* target, int show);
// ShellOpen with the normal show command; 0 for a null or empty text; a
// failure is reported through the failure notice.
int OpenUrl(const char* target);
// Opens a document with its handler; 0 for a path without an extension.
int OpenDocument(const char* path, int show);

// The arithmetic of the dialog and list-view helpers, free of any window: the
// window layer reads the sizes, calls these and applies the answers.

// Left edges for one to three controls of the given widths spread with equal
// gaps across a client width (an empty answer for other counts).
std::vector<int> SpreadControlLefts(int clientWidth, const std::vector<int>& widths);

// One entry of a caller's column table; the table ends at the first entry whose
// inUse is 0 (or at its end). Entry i describes list-view column i.
struct ListViewColumn {
  int inUse = 0;
  std::intptr_t callerData = 0;  // not touched here
  int width = 0;                 // pixels
  int order = 0;                 // the column's position as shown
};

// Shares the client width out among the stretched columns: those whose display
// order lies from first on, or, when first equals the column count, all but the
// last one shown. Each stretched column keeps its share, the last one absorbs
// the rounding, and none ends narrower than 10 pixels. Writes the new widths
// into the table and answers the indexes of the columns it changed.
std::vector<int> FitColumnWidths(std::vector<ListViewColumn>& table, int clientWidth, int first);

// True when the table has an entry in use at the index.
bool ListViewColumnExists(const std::vector<ListViewColumn>& table, int index);

}  // namespace qv
