// The program's texts and the texts of its files.
//
// Inside the program every text is UTF-8, as the windows hand it over. The
// files of the program's own formats (saved games, PGN files, user records,
// personalities, ini files) hold 8-bit texts in the Western Windows code page
// 1252, as the program has always stored them and as the PGN format's Latin-1
// asks. ToFileText and FromFileText are the one place where the two meet:
// every writer of such a file turns the program's text into the file's with
// ToFileText, every reader the other way with FromFileText, and nothing else
// converts.
//
// Nothing is lost on the way: a text the code page cannot hold (other
// scripts), or one whose code-page bytes would read back as UTF-8, is stored
// as UTF-8. A reader takes a text that is well-formed UTF-8 with at least one
// character beyond ASCII as UTF-8 (that also reads the files earlier versions
// of the program wrote in UTF-8), and any other text as code page 1252. So
// FromFileText(ToFileText(t)) == t for every UTF-8 text t, and a code-page
// text that is read and written again keeps its bytes.
//
// Bytes that are not UTF-8 inside the program are codes of the chess fonts
// (figurines in move texts, diagrams); ToFileText keeps them as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

std::string ToFileText(std::string_view text);
std::string FromFileText(std::string_view bytes);

// The longest start of text, in whole characters, whose file form takes at most
// maxBytes bytes: what a fixed field of maxBytes characters keeps of it.
std::string FitFileText(std::string_view text, std::size_t maxBytes);

// The longest start of a UTF-8 text of at most maxBytes bytes that ends
// between two characters.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes);

// A text made well-formed for showing: UTF-8 characters stay, and any other
// byte stands for the Latin-1 character of its value (a chess-font code keeps
// its value that way).
std::string ShowableUtf8(std::string_view text);

bool IsWellFormedUtf8(std::string_view text);

// One character of a text that is mostly UTF-8: a well-formed sequence, or a
// single byte of its own (code = the byte's value, wellFormed false).
struct TextCharacter {
  char32_t code = 0;
  std::size_t size = 0;
  bool wellFormed = false;
};
// The character that starts at pos (pos < text.size()).
TextCharacter CharacterAt(std::string_view text, std::size_t pos);

// The code-page 1252 byte of a character, or -1 when the code page has none.
int Cp1252ByteOf(char32_t code);

}  // namespace qv
