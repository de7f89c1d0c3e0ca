// The words of the program's command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Splits the text at every blank and appends each non-empty piece as a word.
void ParseCommandLine(std::string_view text);
// The index of the first word equal to `word` ignoring case; -1 when none or
// for an empty word.
int FindCommandLineWord(std::string_view word);
// The command line holds the word that unlocks every reward set and threshold.
bool IsUnlockAll();
const std::vector<std::string>& CommandLineWords();
void ClearCommandLineWords();

}  // namespace qv
