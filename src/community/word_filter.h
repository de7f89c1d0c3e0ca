// A word filter for chat texts: a built-in list of words (kept scrambled in
// the program) and the words of an optional "filter.txt", one a line, and a
// test whether a text holds any of them. Nothing calls it yet; it stands
// ready for a chat window that wants to check lines. One object per user of
// it, no shared state.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class WordFilter {
 public:
  // Loads the built-in words and the file's words (replacing what was
  // loaded); true when the file was read. Without the file only the
  // built-in words are tested.
  bool Load(const std::filesystem::path& file);
  // The file part from its contents: a line counts once a line end closes
  // it (a last line without one is no word), empty lines are no words, and
  // the words are lower-cased.
  void LoadFileWords(std::string_view contents);
  void Clear();

  // True when the text, with its white space and zero bytes made blanks, a
  // blank added at each end and lower-cased, holds a loaded word.
  bool Matches(std::string_view text) const;

  std::size_t builtInCount() const { return builtIn_.size(); }
  std::size_t fileCount() const { return fileWords_.size(); }

 private:
  void LoadBuiltIn();

  std::vector<std::string> builtIn_;
  std::vector<std::string> fileWords_;
};

}  // namespace qv
