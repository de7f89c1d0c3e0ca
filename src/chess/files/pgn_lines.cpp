#include "chess/files/pgn_lines.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/text_encoding.h"

namespace qv {

bool PgnLineSource::Next(std::string& line) {
  if (hasPending_) {
    hasPending_ = false;
    line.swap(pending_);
    ++lineNumber_;
    return true;
  }
  if (!ReadLine(line)) return false;
  ++lineNumber_;
  return true;
}

void PgnLineSource::Unread(const std::string& line) {
  pending_ = line;
  hasPending_ = true;
  if (lineNumber_ > 0) --lineNumber_;
}

bool PgnTextSource::ReadLine(std::string& line) {
  if (pos_ >= text_.size()) return false;
  std::size_t end = pos_;
  while (end < text_.size() && text_[end] != '\r' && text_[end] != '\n')
    ++end;
  line.assign(text_, pos_, end - pos_);
  pos_ = end;
  if (pos_ < text_.size()) {
    const char first = text_[pos_++];
    // CR LF and LF CR are one line end.
    if (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n') && text_[pos_] != first)
      ++pos_;
  }
  return true;
}

PgnFileSource::~PgnFileSource() {
  Close();
}

bool PgnFileSource::Open(const std::string& path) {
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return false;
  struct stat info {};
  if (fstat(fileno(file_), &info) != 0) {
    Close();
    return false;
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
  buffer_.resize(1 << 16);
  bufferStart_ = 0;
  bufferPos_ = bufferEnd_ = 0;
  DropPending();
  SetLineNumber(0);
  return true;
}

void PgnFileSource::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  size_ = 0;
  bufferStart_ = 0;
  bufferPos_ = bufferEnd_ = 0;
  DropPending();
}

bool PgnFileSource::Seek(std::uint64_t offset) {
  if (file_ == nullptr || offset > size_) return false;
  DropPending();
  // Inside the buffer: no system call needed.
  if (offset >= bufferStart_ && offset <= bufferStart_ + bufferEnd_) {
    bufferPos_ = static_cast<std::size_t>(offset - bufferStart_);
    return true;
  }
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  bufferStart_ = offset;
  bufferPos_ = bufferEnd_ = 0;
  return true;
}

bool PgnFileSource::Fill() {
  bufferStart_ += bufferEnd_;
  bufferPos_ = 0;
  bufferEnd_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  return bufferEnd_ > 0;
}

bool PgnFileSource::ReadLine(std::string& line) {
  if (!ReadBytes(line)) return false;
  // Well-formed UTF-8 (plain ASCII among it) reads as it stands.
  if (!IsWellFormedUtf8(line)) line = FromFileText(line);
  return true;
}

bool PgnFileSource::ReadBytes(std::string& line) {
  if (file_ == nullptr) return false;
  line.clear();
  bool any = false;
  for (;;) {
    if (bufferPos_ >= bufferEnd_ && !Fill()) return any;
    any = true;
    const char* start = buffer_.data() + bufferPos_;
    const std::size_t left = bufferEnd_ - bufferPos_;
    const void* found = std::memchr(start, '\n', left);
    if (found != nullptr) {
      const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(found) - start);
      line.append(start, n);
      bufferPos_ += n + 1;
      return true;
    }
    line.append(start, left);
    bufferPos_ = bufferEnd_;
  }
}

std::string_view TrimPgnLine(std::string_view line) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t begin = 0, end = line.size();
  while (begin < end && blank(line[begin]))
    ++begin;
  while (end > begin && blank(line[end - 1]))
    --end;
  return line.substr(begin, end - begin);
}

std::string_view PgnLineContent(std::string_view line) {
  if (!line.empty() && line[0] == '%') return {};
  return TrimPgnLine(line);
}

bool IsPgnTagLine(std::string_view line) {
  const std::size_t n = line.size();
  if (n <= 6 || line[0] != '[' || line[n - 1] != ']' || line[n - 2] != '"') return false;
  const std::size_t quote = line.find('"');
  return quote > 2 && quote < n - 2;
}

}  // namespace qv
