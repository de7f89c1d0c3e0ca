// Line sources for the game readers: a buffered file reader that knows the
// offset of every line it hands out, a reader of text held in memory, and the
// small line tests both PGN readers share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Delivers the lines of a text one after another. A line handed back with
// Unread is delivered again by the next call (one line of look-ahead).
class PgnLineSource {
 public:
  virtual ~PgnLineSource() = default;
  // The next line without its line end; false at the end of the text.
  bool Next(std::string& line);
  void Unread(const std::string& line);
  // Lines delivered so far (an unread line does not count twice).
  std::uint32_t LineNumber() const { return lineNumber_; }
  void SetLineNumber(std::uint32_t number) { lineNumber_ = number; }

 protected:
  virtual bool ReadLine(std::string& line) = 0;
  void DropPending() { hasPending_ = false; }

 private:
  std::string pending_;
  bool hasPending_ = false;
  std::uint32_t lineNumber_ = 0;
};

// Lines of text in memory, cut at CR, LF, CR LF or LF CR; lines are never cut
// by length.
class PgnTextSource final : public PgnLineSource {
 public:
  explicit PgnTextSource(std::string_view text) : text_(text) {}  // keeps a copy
  void Rewind() {
    pos_ = 0;
    DropPending();
    SetLineNumber(0);
  }

 protected:
  bool ReadLine(std::string& line) override;

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// Lines of a file opened for reading, split at LF (a CR before it stays in the
// line; the readers trim it). Lines of any length arrive whole, each turned
// from the file's 8-bit text into the program's (FromFileText,
// text_encoding.h); ReadRaw hands out the bytes as they stand.
class PgnFileSource final : public PgnLineSource {
 public:
  PgnFileSource() = default;
  ~PgnFileSource() override;
  PgnFileSource(const PgnFileSource&) = delete;
  PgnFileSource& operator=(const PgnFileSource&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  // Size of the open file in bytes (as found when it was opened).
  std::uint64_t Size() const { return size_; }
  // Moves to a byte offset; false when the seek fails or lies past the end.
  bool Seek(std::uint64_t offset);
  // The offset of the line the next ReadLine delivers (a pending unread line
  // is not taken into account).
  std::uint64_t Offset() const { return bufferStart_ + bufferPos_; }
  // Reads the raw next line (as Next, but without look-ahead, counting or
  // conversion).
  bool ReadRaw(std::string& line) { return ReadBytes(line); }

 protected:
  bool ReadLine(std::string& line) override;

 private:
  bool Fill();
  bool ReadBytes(std::string& line);
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::vector<char> buffer_;
  std::uint64_t bufferStart_ = 0;  // file offset of buffer_[0]
  std::size_t bufferPos_ = 0;
  std::size_t bufferEnd_ = 0;
};

// Removes leading and trailing blanks, tabs, CR and LF.
std::string_view TrimPgnLine(std::string_view line);
// A line beginning with '%' counts as empty.
std::string_view PgnLineContent(std::string_view line);
// "[Name "value"]": longer than 6 characters, '[' first, '"' and ']' last,
// the first double quote after the third character and before the last two.
bool IsPgnTagLine(std::string_view line);

}  // namespace qv
