// A tablebase archive as the probe opens it from the endgame-database folder:
// the index file and two data files cut from one input
// (tablebase_fuzz_support.h), written in lower case and opened by the upper
// case name. An archive that opens tells its creator and size, and every block
// is read by a seek and the whole stream from the start.
#include <array>
#include <filesystem>
#include <string>

#include "drills/tablebase/jar_archive.h"
#include "drills/tablebase/jar_codec.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "tablebase_fuzz_support.h"

namespace {

void WritePart(const char* name, const std::vector<std::string_view>& parts, std::size_t i) {
  if (i < parts.size()) {
    qv::FuzzTempFolder::Write(name, parts[i]);
  } else {
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(qv::FuzzTempFolder::Path()) / name, ignored);
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  using namespace qv::tb;
  const std::vector<std::string_view> parts =
      qv::fuzz::SplitTablebaseParts(FuzzText(data, size), 3);
  WritePart("kqk____w.jix", parts, 0);
  WritePart("kqk____w.j00", parts, 1);
  WritePart("kqk____w.j01", parts, 2);

  JarArchive* jar = JarRopen(qv::FuzzTempFolder::Path() + "/KQK____W");
  if (jar == nullptr) return 0;
  std::string name;
  std::uint32_t values[3] = {};
  FuzzCheck(JarGetCreator(jar, &name, &values[0], &values[1], &values[2]) == 0);
  FuzzCheck(name.size() <= 32);
  const std::int64_t stream = JarSize(jar);
  FuzzCheck(stream >= 0);
  const std::int64_t blocks = (stream + kJarBlockSize - 1) / kJarBlockSize;
  for (std::int64_t b = 0; b < blocks && b < 300; ++b) {
    const int code = JarSeek(jar, b * kJarBlockSize);
    if (code == 0) {
      const int byte = JarGetc(jar);
      FuzzCheck(byte >= 0 && byte <= 255);
    } else {
      FuzzCheck(code >= 4 && code <= 10);
      FuzzCheck(JarGetc(jar) == -1);
    }
  }
  FuzzCheck(JarSeek(jar, stream + 1) == 3);
  if (stream > 0 && JarSeek(jar, 0) == 0) {
    static std::array<std::uint8_t, 4096> chunk;
    std::int64_t total = 0;
    for (;;) {
      const std::int64_t got = JarRead(chunk.data(), chunk.size(), jar);
      if (got <= 0) break;
      total += got;
      FuzzCheck(total <= stream);
    }
  }
  FuzzCheck(JarClose(jar) == 0);
  return 0;
}
