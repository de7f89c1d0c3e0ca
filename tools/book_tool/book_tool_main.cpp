// The book import from a shell: the arguments go to BookToolMain as they are;
// the status texts go to the standard error stream, the last error with them.
#include <cstdio>
#include <string>

#include "chess/notation.h"
#include "reference/book_import.h"

int main(int argc, char** argv) {
  qv::SetImportDefaults();
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: booktool COMMAND=Import PGN=<games.pgn> OUTBOOK=<book.obk> "
                 "[INBOOK=<book.obk>] [COLOR=White|Black|Both] [CRITERIA=<name>] [DEPTH=<plies>] "
                 "[MINMOVES=<n>] [DELZEROPREF=0|1]\n");
    return 1;
  }
  qv::BookImportHooks hooks;
  hooks.status = [](const std::string& text, int) {
    if (!text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
  };
  std::string error;
  const int result = qv::BookToolMain(argc, argv, error, hooks);
  if (result != 0 && !error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  return result;
}
