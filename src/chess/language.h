// The notation language: piece and side letters used by every move text.
#pragma once

#include <string>

namespace qv {

enum NotationLanguage : int {
  kEnglish = 0,
  kGerman = 1,
  kSpanish = 2,
  kFrench = 3,
  kDutch = 4,
  kIcelandic = 5,
  kLanguageCount = 6
};

// Piece letters in kind order K Q R B N P, six per language.
inline constexpr char kPieceLetterTable[] = "KQRBNPKDTLSBRDTACPRDTFCPKDTLPPKDHBRP";
// Side letters, Black first then White, two per language.
inline constexpr char kSideLetterTable[] = "BWSW  NB    ";

// The language chosen in the settings, for the whole program.
void SetNotationLanguage(int language);
// The language in force on this thread: the program's language unless a
// ScopedNotationLanguage on this thread says otherwise.
int CurrentNotationLanguage();
// The six current piece letters and the two side letters (Black, White).
const char* CurrentPieceLetters();
const char* CurrentSideLetters();

// Switches this thread to a fixed language (English for FEN, the readers'
// retries) and back when it goes out of scope; other threads are unaffected.
class ScopedNotationLanguage {
 public:
  explicit ScopedNotationLanguage(int language);
  ~ScopedNotationLanguage();
  ScopedNotationLanguage(const ScopedNotationLanguage&) = delete;
  ScopedNotationLanguage& operator=(const ScopedNotationLanguage&) = delete;

 private:
  int previous_;
};

// Language name lookup for the settings key and the game reader; -1 when unknown.
int LanguageFromName(const std::string& name);

}  // namespace qv
