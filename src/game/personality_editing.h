// What the personality editor decides without a window: the texts of its
// value edits, the reading of typed values, the transposition table range,
// the numbered name a changed shipped personality is saved under, the name
// checks and the record a save writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "game/personality.h"

namespace qv {

// "-2.5" for -25 with divisor 10: sign, |value| / divisor, '.', |value| % divisor.
std::string FormatTenths(int value, int divisor);
// "None" (text 1259) for 0, "512 KB" for 1, "<2^(code-2)> MB" from 2 on.
std::string HashSizeLabel(int code);
// The largest transposition table code (at most 10) whose table fits into the
// physical memory less 32 MB; 0 when not even code 1 fits.
int LargestHashCode(std::uint64_t physicalMemory);
// This machine's physical memory in bytes.
std::uint64_t PhysicalMemoryBytes();

// Removes leading and trailing characters 0..32 and 127.
void TrimBlanks(std::string& text);
// Removes a final extension of exactly four characters starting with '.'.
void StripExtension(std::string& text);

// A value typed on the Style page: the first three characters; a text that
// begins with a letter means the maximum; contempt is read in pawns and
// answered in tenths (2.5 gives 25). Always limited to min..max.
int ReadStyleValue(std::string_view text, int min, int max, bool tenths);
// A piece value typed in pawns (first 14 characters) as tenths; false outside
// 0..150.
bool ReadPieceValue(std::string_view text, int& tenths);
// A Positional value: a signed number inside min..max, false otherwise.
bool ReadPositionalValue(std::string_view text, int min, int max, int& value);

// Whether a personality of this name may be saved as a file of its own: a
// plain file name (IsPlainPersonalityName) that is no device name.
bool IsSavablePersonalityName(std::string_view name);
// True when <folder>/<name>.QVP exists, whatever the letter case of the name.
bool PersonalityFileExists(const std::string& folder, std::string_view name);
// "<base> #n" with the first n from 2 to 9998 whose file does not exist yet
// (letter case ignored); the base itself when all are taken.
std::string NumberedPersonalityName(const std::string& folder, const std::string& base);

// The record a save writes: built from zeros, the title, the working
// record's settings and texts, the picture of its kind ("User_created.BMP"
// for custom, "Winboard.BMP" for engines) and the engine fields only for an
// engine.
Personality PersonalityToSave(const Personality& working);

}  // namespace qv
