#include "lessons/tutorials/move_list_stops.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "app/common_utils.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"

namespace qv {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlank(text[begin]))
    ++begin;
  while (end > begin && IsBlank(text[end - 1]))
    --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::string FirstVoiceClip(std::string_view script) {
  for (std::size_t at = script.find('{'); at != std::string_view::npos;
       at = script.find('{', at + 1)) {
    if (at + 1 >= script.size()) break;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(script[at + 1])));
    if (letter != 'W' && letter != 'Z') continue;
    std::size_t begin = at + 2;
    if (begin < script.size() && script[begin] == ':') ++begin;
    // The clip's name runs to the group's end or a further ':'.
    std::size_t end = begin;
    while (end < script.size() && script[end] != '}' && script[end] != ':' && script[end] != '{')
      ++end;
    std::string name = Trimmed(script.substr(begin, end - begin));
    if (!name.empty()) return name;
  }
  return {};
}

MoveCommentary SplitMoveCommentary(const char* playerComment, const char* scriptComment) {
  MoveCommentary out;
  if (playerComment != nullptr) {
    std::string text;
    CopyWithoutBraceCommands(playerComment, text);
    out.text = Trimmed(text);
  }
  if (scriptComment != nullptr && *scriptComment != '\0') {
    out.script = scriptComment;
  } else if (playerComment != nullptr) {
    CopyBraceCommands(playerComment, out.script);
  }
  return out;
}

std::vector<MoveCommentary> ReadGameCommentary(GameRecord* game) {
  std::vector<MoveCommentary> moves;
  if (game == nullptr) return moves;
  const int count = MoveCount(game);
  moves.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int ply = 1; ply <= count; ++ply) {
    const MoveRecord* move = MoveAt(game, ply);
    if (move == nullptr) break;
    moves.push_back(SplitMoveCommentary(GameMoveComment(game, move, kCommentPlayer),
                                        GameMoveComment(game, move, kCommentHidden)));
  }
  return moves;
}

GameRecord* ReadAnnotatedPgnFile(const std::string& path) {
  // A lesson game is a few kilobytes; anything far larger is no lesson.
  constexpr std::streamoff kLargestGameFile = 16 << 20;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kLargestGameFile) return nullptr;
  in.seekg(0, std::ios::beg);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!in.read(text.data(), size)) return nullptr;
  GameRecord* game =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (game == nullptr) return nullptr;
  if (ReadPgnText(text, game) != 0 || MoveCount(game) == 0) {
    DestroyGame(game);
    return nullptr;
  }
  return game;
}

MoveListStops::MoveListStops(std::vector<MoveCommentary> moves) : moves_(std::move(moves)) {
  for (std::size_t i = 0; i < moves_.size(); ++i)
    if (!FirstVoiceClip(moves_[i].script).empty()) plies_.push_back(static_cast<int>(i) + 1);
  visited_.assign(plies_.size(), 0);
  heard_.assign(plies_.size(), 0);
}

int MoveListStops::FirstPly(int stop) const {
  if (stop < 0 || stop >= StopCount()) return 0;
  return plies_[static_cast<std::size_t>(stop)];
}

int MoveListStops::StopOfPly(int ply) const {
  if (plies_.empty()) return -1;
  for (int stop = 0; stop < StopCount(); ++stop) {
    const int last = stop + 1 < StopCount() ? FirstPly(stop + 1) - 1 : PlyCount();
    if (ply >= FirstPly(stop) && ply <= last) return stop;
  }
  return StopCount() - 1;
}

void MoveListStops::SetCurrent(int stop) {
  current_ = std::clamp(stop, -1, StopCount() - 1);
}

bool MoveListStops::Next() {
  if (current_ + 1 >= StopCount()) return false;
  ++current_;
  return true;
}

void MoveListStops::Previous() {
  if (current_ >= 0) --current_;
}

int MoveListStops::VisibleEnd() const {
  if (plies_.empty()) return PlyCount();
  if (current_ < 0) return plies_.front() - 1;
  if (current_ + 1 < StopCount()) return FirstPly(current_ + 1) - 1;
  return PlyCount();
}

int MoveListStops::FramedFirst() const {
  return current_ < 0 ? VisibleEnd() + 1 : FirstPly(current_);
}

void MoveListStops::Resume(int entry) {
  SetCurrent(entry > 0 ? entry - 1 : -1);
}

void MoveListStops::MarkVisited(int stop) {
  if (stop >= 0 && stop < StopCount()) visited_[static_cast<std::size_t>(stop)] = 1;
}

void MoveListStops::MarkHeard(int stop) {
  if (stop >= 0 && stop < StopCount()) heard_[static_cast<std::size_t>(stop)] = 1;
}

bool MoveListStops::Visited(int stop) const {
  return stop >= 0 && stop < StopCount() && visited_[static_cast<std::size_t>(stop)] != 0;
}

bool MoveListStops::Heard(int stop) const {
  return stop >= 0 && stop < StopCount() && heard_[static_cast<std::size_t>(stop)] != 0;
}

bool MoveListStops::AllVisited() const {
  return std::all_of(visited_.begin(), visited_.end(), [](char v) { return v != 0; });
}

std::string MoveListStops::Join(bool scripts) const {
  const int first = current_ < 0 ? 1 : FirstPly(current_);
  const int last = std::min(VisibleEnd(), PlyCount());
  std::string out;
  for (int ply = std::max(first, 1); ply <= last; ++ply) {
    const MoveCommentary& move = moves_[static_cast<std::size_t>(ply - 1)];
    const std::string& piece = scripts ? move.script : move.text;
    if (piece.empty()) continue;
    if (!out.empty()) out += "\r\n";
    out += piece;
  }
  while (!out.empty() && IsBlank(out.back()))
    out.pop_back();
  return out;
}

std::string MoveListStops::CourseText() const {
  return Join(false);
}

std::string MoveListStops::CourseScripts() const {
  return Join(true);
}

std::string MoveListStops::StopScript(int stop) const {
  const int ply = FirstPly(stop);
  if (ply < 1) return {};
  return moves_[static_cast<std::size_t>(ply - 1)].script;
}

}  // namespace qv
