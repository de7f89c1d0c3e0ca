#include "board/panels/thinking_format.h"

#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

constexpr const char* kSeparator = "----";

std::string Printf(const char* fmt, int a, int b = 0, int c = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

std::string PawnForm(int v) {
  const std::string sign = v < 0 ? "-" : "";
  const int a = std::abs(v);
  return sign + Printf("%d.%02d", a / 100, a % 100);
}

}  // namespace

std::string ThinkingTimeCell(int centiseconds) {
  const int s = centiseconds / 100;
  if (s < 60) return Printf("0:%02d", s);
  if (s < 3600) return Printf("%d:%02d", s / 60, s % 60);
  return Printf("%d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

std::string ThinkingDepthCell(int depth, bool ownEngine) {
  if (!ownEngine) return std::to_string(depth);
  if (depth == 100001) return "Book";
  if (depth == 100002) return "EGDB";
  return Printf("%d/%d", depth % 1000, depth / 1000);
}

std::string ThinkingScoreCell(int v, bool ownEngine) {
  if (std::abs(v) >= 9100 && ownEngine)
    return std::string(v < 0 ? "-" : "") + Printf("Mate%02d", (10001 - std::abs(v)) / 2);
  return PawnForm(v);
}

std::string ThinkingMovesText(const std::string& text) {
  return text.substr(0, text.find('\r'));
}

std::string CutBeforeNull(const std::string& text) {
  auto at = text.find("null");
  if (at == std::string::npos) return text;
  if (at > 0 && text[at - 1] == ' ') --at;
  return text.substr(0, at);
}

ThinkingRow ThinkingSeparatorRow() {
  return {{kSeparator, kSeparator, kSeparator, kSeparator, kSeparator}};
}

std::string ThinkingLinesCopyText(const std::vector<ThinkingRow>& rows) {
  std::string out = "Time\tDepth\tScore\tPositions\tMoves\r\n";
  for (const auto& row : rows) {
    for (int c = 0; c < 4; ++c) {
      out += row.cells[c] + "\t";
      if (c == 3 && row.cells[3].size() < 8) out += "\t";
    }
    std::string rest = row.cells[4];
    while (rest.size() > 35) {
      const auto blank = rest.find(' ', 30);
      if (blank == std::string::npos) break;
      out += rest.substr(0, blank) + "\r\n\t\t\t\t\t";
      rest = rest.substr(blank + 1);
    }
    out += rest + "\r\n";
  }
  return out;
}

std::string CompactLineLabel(const std::string& player, bool white, bool hidden) {
  const std::string side = white ? "White" : "Black";
  return hidden ? side + ":" : player + " (" + side + "):";
}

std::string CompactLineText(const std::string& player, bool white, bool hidden,
                            const std::string& moves) {
  return CompactLineLabel(player, white, hidden) + " " + moves;
}

bool CompactLineRouter::RouteToWhite(bool whiteLine, double score) {
  lastScore_ = score;
  return whiteLine;
}

void ThinkingRowList::SetPageRows(int rows) {
  pageRows_ = rows < 1 ? 1 : rows;
  while (static_cast<int>(rows_.size()) > pageRows_)
    rows_.erase(rows_.begin());
}

void ThinkingRowList::MakeRoom() {
  while (!rows_.empty() && static_cast<int>(rows_.size()) >= pageRows_)
    rows_.erase(rows_.begin());
}

void ThinkingRowList::AddLine(ThinkingRow row) {
  MakeRoom();
  rows_.push_back(std::move(row));
  separatorShown_ = false;
}

bool ThinkingRowList::AddSeparator() {
  if (separatorShown_) return false;
  MakeRoom();
  rows_.push_back(ThinkingSeparatorRow());
  separatorShown_ = true;
  return true;
}

void ThinkingRowList::Clear() {
  rows_.clear();
  separatorShown_ = false;
}

}  // namespace qv
