// The outside engine programs the user has agreed to run. An imported
// personality names a program and its command line; a personality file copied
// in from elsewhere could name any program with any arguments, so such an
// engine runs only when the user imported it here or agreed to it once. The
// list lives in the account's settings store, away from the personality files.
#pragma once

#include <string>

namespace qv {

// The file that holds the list: the settings store's file until one is set.
std::string TrustedEnginesFile();
void SetTrustedEnginesFile(const std::string& file);

// The program as the list names it: its absolute path with every link
// resolved, or "" when there is no such file.
std::string TrustedProgramKey(const std::string& program);

// Whether this program, with exactly this argument text, is on the list.
bool IsTrustedEngine(const std::string& program, const std::string& arguments);
// Puts the program with this argument text on the list; false when the
// program does not exist or the list cannot be written.
bool TrustEngine(const std::string& program, const std::string& arguments);

}  // namespace qv
