// text_table_compiler <source.txt> <output base> [--voice <clip list>]:
// writes <output base>.CEL and <output base>.STR from a text table source.
// With --voice, the spoken rows get their clip groups and the clips are
// written to the list ("name<TAB>words" a line) that tools/voice_clips speaks.
#include <cstdio>
#include <string>
#include <vector>

#include "gui/data/text_table_source.h"
#include "platform/native_path.h"

int main(int argc, char** argv) {
  const bool voice = argc == 5 && std::string(argv[3]) == "--voice";
  if (argc != 3 && !voice) {
    std::fprintf(stderr, "usage: %s <source.txt> <output base> [--voice <clip list>]\n", argv[0]);
    return 2;
  }
  std::string source;
  if (!qv::ReadWholeFile(argv[1], source)) {
    std::fprintf(stderr, "%s: cannot read\n", argv[1]);
    return 1;
  }
  qv::CompiledTextTable table;
  std::vector<qv::VoiceClip> clips;
  std::string error;
  if (!qv::CompileTextTableSource(source, table, error, voice ? &clips : nullptr)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::string base = argv[2];
  if (!qv::WriteFileAtomic(base + ".CEL", table.cel) ||
      !qv::WriteFileAtomic(base + ".STR", table.str)) {
    std::fprintf(stderr, "%s: cannot write the table\n", base.c_str());
    return 1;
  }
  if (voice) {
    std::string list =
        "# The clips of " + std::string(argv[1]) + ", written by text_table_compiler.\n";
    for (const qv::VoiceClip& clip : clips)
      list += clip.name + "\t" + clip.text + "\n";
    if (!qv::WriteFileAtomic(argv[4], list)) {
      std::fprintf(stderr, "%s: cannot write the clip list\n", argv[4]);
      return 1;
    }
  }
  return 0;
}
