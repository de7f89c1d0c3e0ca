#include "gui/util/shell_utils.h"

#include <sys/stat.h>

#include <QDesktopServices>
#include <QString>
#include <QUuid>

#include <algorithm>

#include "platform/native_path.h"

namespace qv {

namespace {

struct ShellHooks {
  UrlOpener opener;
  OpenFailureNotice notice;
};

ShellHooks& Hooks() {
  static ShellHooks hooks;
  return hooks;
}

bool AllZero(const Guid& g) {
  return std::all_of(g.bytes.begin(), g.bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// An existing regular file that no one could run by opening it.
bool IsOpenableFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return false;
  std::string lower = path;
  for (char& c : lower)
    c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return !(lower.size() >= 8 && lower.compare(lower.size() - 8, 8, ".desktop") == 0);
}

QUrl LocalFileUrl(const std::string& path) {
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
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
  }
  QString text = QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size()));
  QUrl url(text, QUrl::StrictMode);
  QString scheme = url.isValid() ? url.scheme().toLower() : QString();
  // A bare path (or a drive-less name) has no scheme; one-letter "schemes" are
  // not schemes either.
  if (scheme.isEmpty() || scheme.size() == 1) return LocalFileUrl(std::string(target));
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    return url.host().isEmpty() ? QUrl() : url;
  }
  if (scheme == QLatin1String("mailto")) return url.path().isEmpty() ? QUrl() : url;
  if (scheme == QLatin1String("file")) {
    if (!url.host().isEmpty() || !url.isLocalFile()) return {};
    return LocalFileUrl(url.toLocalFile().toStdString());
  }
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
  if (started == 0 && Hooks().notice) Hooks().notice(kTextNoBrowser, "No Internet browser found.");
  return started;
}

int OpenDocument(const char* path, int /*show*/) {
  if (path == nullptr) return 0;
  std::string_view text = path;
  std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos) return 0;
  QUrl url = LocalFileUrl(std::string(text));
  if (!url.isValid() || url.isEmpty()) return 0;
  return Open(url) ? 1 : 0;
}

}  // namespace qv
