/*
 * Opens links and files through the desktop, and holds small helpers for GUIDs and for laying out
 * controls and list columns. A target is first turned into a URL, where an empty URL means
 * refusal, and only then passed to the opener. Document paths skip the URL parsing but go through
 * the same file checks. The replaceable opener and the failure notice are shared by all calls and
 * belong to the GUI thread.
 */
#include "gui/util/desktop_utils.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <limits>

#include "platform/gui_thread.h"
#include "platform/native_path.h"

namespace qv {

namespace {

// Either may be empty: without an opener Qt's desktop services are used, without a notice a
// failure is silent.
struct ShellHooks {
  UrlOpener opener;
  OpenFailureNotice notice;
};

ShellHooks& Hooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static ShellHooks hooks;
  return hooks;
}

bool AllZero(const Guid& g) {
  return std::all_of(g.bytes.begin(), g.bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// An existing regular file that no one could run by opening it.
bool IsOpenableFile(const std::string& path) {
  // stat follows links, so the type and the execute bits are those of the file a link leads to.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return false;
  std::string lower = path;
  for (char& c : lower)
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  // A .desktop file is a launcher that a desktop may run instead of showing, so it is refused by
  // name in any letter case.
  return !(lower.size() >= 8 && lower.compare(lower.size() - 8, 8, ".desktop") == 0);
}

QUrl LocalFileUrl(const std::string& path) {
  // The checks and the URL use the same resolved path, so the file tested is the one named to the
  // opener.
  std::string resolved = ResolvePathCase(NativePath(path));
  if (!IsOpenableFile(resolved)) return {};
  return QUrl::fromLocalFile(QString::fromStdString(resolved));
}

bool Open(const QUrl& url) {
  ShellHooks& hooks = Hooks();
  if (hooks.opener) return hooks.opener(url);
  return QDesktopServices::openUrl(url);
}

}  // namespace

bool GuidIsNull(const Guid* guid) {
  return guid == nullptr || AllZero(*guid);
}

bool GuidEqual(const Guid* a, const Guid* b) {
  // Two null GUIDs are therefore not equal, not even a GUID compared with itself when it is all
  // zero.
  if (GuidIsNull(a) || GuidIsNull(b)) return false;
  return a->bytes == b->bytes;
}

bool NewGuid(Guid* out) {
  if (out == nullptr) return false;
  QByteArray bytes = QUuid::createUuid().toRfc4122();
  if (bytes.size() != 16) return false;
  std::copy(bytes.begin(), bytes.end(), out->bytes.begin());
  return !AllZero(*out);
}

QUrl OpenTargetUrl(std::string_view target) {
  if (target.empty()) return {};
  for (char c : target) {
    // Compared as unsigned, since the bytes of non-ASCII UTF-8 text could be negative as char and
    // would be refused as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
  }
  QString text = QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size()));
  QUrl url(text, QUrl::StrictMode);
  // Text that does not parse strictly gets an empty scheme, so it is tried as a file path rather
  // than refused at once.
  QString scheme = url.isValid() ? url.scheme().toLower() : QString();
  // A bare path (or a drive-less name) has no scheme; one-letter "schemes" are
  // not schemes either.
  if (scheme.isEmpty() || scheme.size() == 1) return LocalFileUrl(std::string(target));
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    return url.host().isEmpty() ? QUrl() : url;
  }
  if (scheme == QLatin1String("mailto")) return url.path().isEmpty() ? QUrl() : url;
  if (scheme == QLatin1String("file")) {
    // A file URL that names a host is refused; the others pass the same checks as a bare path.
    if (!url.host().isEmpty() || !url.isLocalFile()) return {};
    return LocalFileUrl(url.toLocalFile().toStdString());
  }
  // Schemes not listed above are refused, for example ftp.
  return {};
}

void SetUrlOpener(UrlOpener opener) {
  Hooks().opener = std::move(opener);
}

void SetOpenFailureNotice(OpenFailureNotice notice) {
  Hooks().notice = std::move(notice);
}

int ShellOpen(const char* target, int /*show*/) {
  if (target == nullptr) return 0;
  QUrl url = OpenTargetUrl(target);
  if (!url.isValid() || url.isEmpty()) return 0;
  return Open(url) ? 1 : 0;
}

int OpenUrl(const char* target) {
  if (target == nullptr || *target == '\0') return 0;
  int started = ShellOpen(target, kShowNormal);
  // The notice also follows a target that was refused, but not a null or empty one, which returned
  // above.
  if (started == 0 && Hooks().notice) Hooks().notice(kTextNoBrowser, "No Internet browser found.");
  return started;
}

// The text is taken as a path and never parsed as a URL, so a web address is merely looked up as a
// file name.
int OpenDocument(const char* path, int /*show*/) {
  if (path == nullptr) return 0;
  std::string_view text = path;
  std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return 0;
  QUrl url = LocalFileUrl(std::string(text));
  if (!url.isValid() || url.isEmpty()) return 0;
  return Open(url) ? 1 : 0;
}

// Shares the free width as equal gaps. Client width 400 with widths 100 and 60 leaves 240, so the
// lefts are 80 and 260 and each gap is 80. For no controls or more than three the result is empty.
std::vector<int> SpreadControlLefts(int clientWidth, const std::vector<int>& widths) {
  long long f = clientWidth;
  for (int w : widths)
    f -= w;
  auto at = [](long long v) { return static_cast<int>(v); };
  switch (widths.size()) {
    case 1:
      return {at(f / 2)};
    case 2:
      return {at(f / 3), at(2 * f / 3 + widths[0])};
    case 3:
      return {at(f / 4), at(f / 2 + widths[0]), at(3 * f / 4 + widths[0] + widths[1])};
    default:
      return {};
  }
}

std::vector<int> FitColumnWidths(std::vector<ListViewColumn>& table, int clientWidth, int first) {
  int n = 0;
  while (n < static_cast<int>(table.size()) && table[static_cast<std::size_t>(n)].inUse != 0)
    ++n;
  long long limit = std::numeric_limits<long long>::max();
  // first equal to the column count means that all columns stretch except the one last in order.
  if (n > 0 && first == n) {
    first = 0;
    limit = n - 1;
  }
  auto stretched = [&](const ListViewColumn& c) { return c.order >= first && c.order < limit; };
  long long w = clientWidth;
  long long t = 0;
  for (int i = 0; i < n; ++i) {
    const ListViewColumn& c = table[static_cast<std::size_t>(i)];
    if (stretched(c)) {
      t += c.width;
    } else {
      w -= c.width;
    }
  }
  std::vector<int> changed;
  for (int i = 0; i < n; ++i) {
    ListViewColumn& c = table[static_cast<std::size_t>(i)];
    if (!stretched(c)) continue;
    // Each column takes its rounded share of what is left, so rounding errors do not add up: two
    // columns of 50 in 201 become 101, then 100. The minimum of 10 can make the total exceed the
    // client width.
    long long width = t == 0 ? 0 : (c.width * w + t / 2) / t;
    if (width < 10) width = 10;
    w -= width;
    t -= c.width;
    c.width = static_cast<int>(width);
    changed.push_back(i);
  }
  return changed;
}

// The first unused entry ends the table, as in FitColumnWidths, so a used entry behind it does not
// exist.
bool ListViewColumnExists(const std::vector<ListViewColumn>& table, int index) {
  if (index < 0) return false;
  for (int i = 0; i < static_cast<int>(table.size()); ++i) {
    if (table[static_cast<std::size_t>(i)].inUse == 0) return false;
    if (i == index) return true;
  }
  return false;
}

}  // namespace qv
