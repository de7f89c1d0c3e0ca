// Replays a fuzz entry's corpus: `fuzz_replay <reader> <folders or files...>`
// sends every file named, or found in the folders named, through that reader's
// entry once. A sanitizer finding or a broken FuzzCheck ends the program,
// naming the input first.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_entry.h"

namespace {

const FuzzEntry* EntryOf(std::string_view reader) {
  for (std::size_t i = 0; i < kFuzzEntryCount; ++i)
    if (reader == kFuzzEntries[i].reader) return &kFuzzEntries[i];
  return nullptr;
}

std::vector<std::filesystem::path> Inputs(int argc, char** argv) {
  std::vector<std::filesystem::path> inputs;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    } else {
      inputs.push_back(path);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

}  // namespace

// What the libraries under the entries keep until the process ends, for
// every entry in this program (each libFuzzer program names its own):
// fontconfig's caches from the fonts widgets look up, and the small option
// dictionary Qt's FFmpeg decoder leaves for some damaged MP3 streams.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libavutil.so\n";
}

int main(int argc, char** argv) {
  const FuzzEntry* entry = argc > 1 ? EntryOf(argv[1]) : nullptr;
  if (entry == nullptr) {
    std::fprintf(stderr, "usage: fuzz_replay <reader> <folders or files...>; the readers:\n");
    for (std::size_t i = 0; i < kFuzzEntryCount; ++i)
      std::fprintf(stderr, "  %s\n", kFuzzEntries[i].reader);
    return 2;
  }
  const std::vector<std::filesystem::path> inputs = Inputs(argc, argv);
  if (inputs.empty()) {
    std::fprintf(stderr, "no corpus files in the folders given\n");
    return 1;
  }
  for (const std::filesystem::path& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "%s\n", path.c_str());
    entry->one(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("replayed %zu inputs\n", inputs.size());
  return 0;
}
