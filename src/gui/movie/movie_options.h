// The movie player's option text and the choice of whether and how well a
// movie is shown. An option text is words separated by blanks, each "/" and a
// letter, some with ":" and a value:
//   /f:"path"  the movie file (in double quotes it may hold blanks)
//   /k /q      the player the file was made for (accepted; Qt plays both)
//   /s:n       quality level n (1 low, 2 middle, 3 high)
//   /c         centre the picture      /b  black background
//   /a         size to the video       /p:n start at n milliseconds
//   /w:n       parent window           /r /u accepted, no effect
// Letters are read in either case; the path keeps its case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct MovieOptions {
  std::string file;
  bool r = false, u = false, c = false, b = false, a = false;
  bool q = false, k = false;
  long long p = 0;
  int s = 0;
  long long w = 0;
};

// Reads an option text. Words that do not begin with "/" are skipped, and so
// is an option that needs a value but has none.
MovieOptions ParseMovieOptions(std::string_view text);

// Builds option texts: each call appends one option and a blank.
class MovieOptionText {
 public:
  MovieOptionText& Flag(char letter);
  MovieOptionText& Number(char letter, long long value);
  MovieOptionText& Text(char letter, std::string_view value);
  MovieOptionText& File(std::string_view path);
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// The options of a full-screen movie (the intro) and of a movie from a data
// slot, at the quality level: /q for a ".mov" path and /k for a ".bik" one.
std::string FullScreenMovieOptions(const std::string& path, int level);
std::string SlotMovieOptions(const std::string& path, int level);

// The quality from the processor benchmark's score: 0 (no movie) below 1130
// or on a display of fewer than 16 bits a pixel, 1 below 2200, 2 below 4500,
// else 3.
int MovieQualityFor(std::uint32_t benchmarkScore, int displayDepth);
// The intro's level on a desktop of that size: the high level needs at least
// 1280 x 960 pixels, else it plays at the middle one.
int IntroLevelForDesktop(int level, int width, int height);

}  // namespace qv
