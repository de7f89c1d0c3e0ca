// lessoncheck: checks the shipped tutorials as the player reads them.
//
// Usage: lessoncheck --tutorials <tutorials folder> --table <page table>
//                    [--clips <voice archive base>] [--data <Data folder>]
// With --data the annotated lesson games below it are checked too.
// Prints one line per finding, "file: page N: what", and exits 1 when there
// is any.
#include <cstdio>
#include <map>
#include <string>

#include "lesson_checker.h"

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i + 1 < argc; i += 2)
    options[argv[i]] = argv[i + 1];
  if (argc % 2 == 0 || !options.count("--tutorials") || !options.count("--table")) {
    std::fprintf(stderr,
                 "usage: %s --tutorials <folder> --table <page table> [--clips <base>] "
                 "[--data <Data folder>]\n",
                 argv[0]);
    return 2;
  }
  std::string error;
  std::vector<qv::tools::LessonRequirement> table;
  if (!qv::tools::ReadLessonTable(options["--table"], table, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  qv::tools::ClipNames clips;
  const bool withClips = options.count("--clips") != 0;
  if (withClips && !qv::tools::ReadClipNames(options["--clips"], clips, error)) {
    std::fprintf(stderr, "%s: %s\n", options["--clips"].c_str(), error.c_str());
    return 2;
  }
  std::vector<qv::tools::LessonFinding> findings;
  qv::tools::CheckTutorialFolder(options["--tutorials"], table, withClips ? &clips : nullptr,
                                 findings);
  if (options.count("--data")) qv::tools::CheckLessonGames(options["--data"], findings);
  for (const qv::tools::LessonFinding& finding : findings) {
    if (finding.page > 0)
      std::printf("%s: page %d: %s\n", finding.file.c_str(), finding.page, finding.what.c_str());
    else
      std::printf("%s: %s\n", finding.file.c_str(), finding.what.c_str());
  }
  return findings.empty() ? 0 : 1;
}
