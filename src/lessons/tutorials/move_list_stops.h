// The commentary of an annotated lesson game as the Move List viewer plays it.
// Each move of such a game carries a text (what the Course window shows) and
// a lesson script whose voice clip speaks it. A move whose script names a
// clip begins a commentary stop; a stop runs up to the move before the next
// one, the last to the end of the game. The viewer walks the game stop by
// stop and shows the plies up to the end of the current stop; later ones stay
// hidden. Every stop of the game is kept, however many there are, and the
// Course text grows with the commentary. No Qt: the viewer window
// (lessons/ui/tutorials) owns one MoveListStops and asks it everything.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct GameRecord;

// One move's commentary: the text without its brace groups, and the script.
struct MoveCommentary {
  std::string text;
  std::string script;
};

// The name of the first voice clip a script speaks ("{W:name}", also written
// "{W name}", W or Z in either case); empty when it speaks none.
std::string FirstVoiceClip(std::string_view script);

// The commentary of a move from its comments: the script is the script
// comment when there is one, else the brace groups of the player's comment
// (an annotated PGN game carries both in one comment); the text is the
// player's comment without its groups, leading and trailing blanks removed.
MoveCommentary SplitMoveCommentary(const char* playerComment, const char* scriptComment);

// The main line's commentary of a game, ply 1 first.
std::vector<MoveCommentary> ReadGameCommentary(GameRecord* game);

// The first game of an annotated PGN file as a new record (not registered),
// or null when the file cannot be read or holds no game the PGN reader
// takes.
GameRecord* ReadAnnotatedPgnFile(const std::string& path);

class MoveListStops {
 public:
  MoveListStops() = default;
  explicit MoveListStops(std::vector<MoveCommentary> moves);

  int PlyCount() const { return static_cast<int>(moves_.size()); }
  int StopCount() const { return static_cast<int>(plies_.size()); }
  // The first ply of a stop (from 1); 0 for a stop outside the table.
  int FirstPly(int stop) const;
  // The stop whose plies hold ply; the last stop when none does (also for a
  // ply before the first stop), -1 when there are no stops.
  int StopOfPly(int ply) const;

  // The current stop: -1 before the first.
  int Current() const { return current_; }
  void SetCurrent(int stop);
  // The next stop (the last one stays); false when there was none to go to.
  bool Next();
  // The previous stop, down to -1.
  void Previous();
  void ToLast() { SetCurrent(StopCount() - 1); }

  // The last ply shown: the end of the current stop; before the first stop
  // the ply before it; without stops the whole game.
  int VisibleEnd() const;
  // The plies of the current stop that the list frames (first to visible
  // end); an empty range (first > last) before the first stop.
  int FramedFirst() const;

  // The user record's resume entry: the stop to store at close, and the
  // current stop when the entry is read again (the stop before the stored
  // one, so that playback with advance plays the stored stop again).
  int ResumeEntry() const { return current_; }
  void Resume(int entry);

  void MarkVisited(int stop);
  void MarkHeard(int stop);
  bool Visited(int stop) const;
  bool Heard(int stop) const;
  // Every stop has been visited (a game without stops counts as done).
  bool AllVisited() const;

  // The Course window's texts for the current stop: the text comments, and
  // the scripts, of the plies from the stop's first ply (ply 1 before the
  // first stop) to the visible end, one line each, trailing line ends and
  // blanks removed.
  std::string CourseText() const;
  std::string CourseScripts() const;
  // The script of a stop's first ply, which speaks its commentary.
  std::string StopScript(int stop) const;

 private:
  std::string Join(bool scripts) const;

  std::vector<MoveCommentary> moves_;
  std::vector<int> plies_;
  std::vector<char> visited_;
  std::vector<char> heard_;
  int current_ = -1;
};

}  // namespace qv
