// The skin resource library of slot 9, in its least form: a text index file
// whose lines "NAME=file" name the bitmaps of the library, the files relative to
// the index's folder. Names are matched without regard to case; file names must
// be plain names of that folder.
#pragma once

#include <QImage>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class ResourceManager {
 public:
  std::string folder;
  std::vector<std::pair<std::string, std::string>> bitmaps;  // name, file
};

// Null when the index does not read.
std::shared_ptr<ResourceManager> CreateResourceManager(const std::string& path);
void DeleteResourceManager(std::shared_ptr<ResourceManager>& manager);
// A null image when the name is unknown or its file does not load.
QImage getDIBByName(const ResourceManager* manager, std::string_view name);

}  // namespace qv
