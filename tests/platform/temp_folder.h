// A scratch folder for the platform tests.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace qv::testing {

// A new folder under /tmp, removed with all it holds when the object goes.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/qv-platform-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace qv::testing
