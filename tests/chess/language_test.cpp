/*
 * Checks that piece and side letters follow the notation language, that a scoped switch ends with
 * its scope, and that unknown names give -1. SetNotationLanguage outlasts a test, so the first two
 * end by setting English.
 */
#include "chess/language.h"

#include <gtest/gtest.h>

#include <thread>

namespace qv {
namespace {

TEST(NotationLanguage, LettersFollowTheProgramLanguage) {
  SetNotationLanguage(kGerman);
  EXPECT_EQ(std::string(CurrentPieceLetters(), 6), "KDTLSB");
  EXPECT_EQ(std::string(CurrentSideLetters(), 2), "SW");
  SetNotationLanguage(kEnglish);
  EXPECT_EQ(std::string(CurrentPieceLetters(), 6), "KQRBNP");
}

TEST(NotationLanguage, ScopedSwitchStaysOnItsThread) {
  SetNotationLanguage(kFrench);
  {
    ScopedNotationLanguage english(kEnglish);
    EXPECT_EQ(CurrentNotationLanguage(), kEnglish);
    int seenByOtherThread = -1;
    // Joined while the scope is open, so both languages are in force at once.
    std::thread([&] { seenByOtherThread = CurrentNotationLanguage(); }).join();
    EXPECT_EQ(seenByOtherThread, kFrench);
  }
  EXPECT_EQ(CurrentNotationLanguage(), kFrench);
  SetNotationLanguage(kEnglish);
}

TEST(NotationLanguage, NamesIncludeTheOldSpellings) {
  EXPECT_EQ(LanguageFromName("francias"), kFrench);
  EXPECT_EQ(LanguageFromName("Deutsch"), kGerman);
  EXPECT_EQ(LanguageFromName("ICELANDIC"), kIcelandic);
  EXPECT_EQ(LanguageFromName("klingon"), -1);
}

}  // namespace
}  // namespace qv
