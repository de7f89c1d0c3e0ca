/*
 * Keeps one language for the whole program and, per thread, an override that outranks it while a
 * scope is open. Both go through Clamp before they are stored. The language in force can therefore
 * serve unchecked as a row number in the letter tables.
 */
#include "chess/language.h"

#include <atomic>
#include <cctype>

namespace qv {
namespace {

std::atomic<int> g_programLanguage{kEnglish};
// -1: follow the program's language.
thread_local int t_override = -1;

int Clamp(int language) {
  return language >= 0 && language < kLanguageCount ? language : kEnglish;
}

struct LanguageName {
  const char* name;
  int language;
};
constexpr LanguageName kLanguageNames[] = {
    {"ENGLISH", kEnglish}, {"GERMAN", kGerman},   {"SPANISH", kSpanish},
    {"FRENCH", kFrench},   {"DUTCH", kDutch},     {"ICELANDIC", kIcelandic},
    {"DEUTSCH", kGerman},  {"FRANCIAS", kFrench}, {"FRANCAIS", kFrench},
};

}  // namespace

void SetNotationLanguage(int language) {
  g_programLanguage.store(Clamp(language));
}

int CurrentNotationLanguage() {
  return t_override >= 0 ? t_override : g_programLanguage.load(std::memory_order_relaxed);
}

// The rows lie end to end, so a caller must take six letters and not read up to a zero: Spanish
// (2) starts at offset 12 with RDTACP.
const char* CurrentPieceLetters() {
  return kPieceLetterTable + 6 * CurrentNotationLanguage();
}
const char* CurrentSideLetters() {
  return kSideLetterTable + 2 * CurrentNotationLanguage();
}

ScopedNotationLanguage::ScopedNotationLanguage(int language) : previous_(t_override) {
  t_override = Clamp(language);
}
ScopedNotationLanguage::~ScopedNotationLanguage() {
  // Going back to the saved value, not to -1, lets scopes nest.
  t_override = previous_;
}

int LanguageFromName(const std::string& name) {
  std::string upper;
  for (char c : name)
    upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const auto& row : kLanguageNames) {
    if (upper == row.name) return row.language;
  }
  return -1;
}

}  // namespace qv
