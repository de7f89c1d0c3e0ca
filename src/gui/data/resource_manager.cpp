/*
 * Turns a text index into a list of name and file pairs, then finds a bitmap by name on request.
 * Only the pairs are kept, so every successful lookup reads the picture from disk again.
 */
#include "gui/data/resource_manager.h"

#include <QString>

#include "platform/native_path.h"

namespace qv {

std::shared_ptr<ResourceManager> CreateResourceManager(const std::string& path) {
  std::string text;
  if (path.empty() || !ReadWholeFile(path, text)) return nullptr;
  auto manager = std::make_shared<ResourceManager>();
  std::string::size_type slash = path.find_last_of('/');
  manager->folder = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    // The min covers a last line without a newline, where line.size() + 1 is one more than what is
    // left.
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t equals = line.find('=');
    if (line.empty() || line.front() == ';' || equals == std::string_view::npos) continue;
    std::string file(line.substr(equals + 1));
    if (!IsPlainPathComponent(file)) continue;
    manager->bitmaps.emplace_back(std::string(line.substr(0, equals)), file);
  }
  return manager;
}

void DeleteResourceManager(std::shared_ptr<ResourceManager>& manager) {
  manager.reset();
}

// The first matching pair decides: if its file does not load, later pairs of the same name are not
// tried.
QImage getDIBByName(const ResourceManager* manager, std::string_view name) {
  if (manager == nullptr) return {};
  for (const auto& [key, file] : manager->bitmaps) {
    if (EqualsNoCase(key, name)) {
      std::string path = ResolvePathCase(JoinPath(manager->folder, file));
      return QImage(QString::fromStdString(path));
    }
  }
  return {};
}

}  // namespace qv
