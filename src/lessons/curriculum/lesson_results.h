// What a curriculum item reports when it ends: a tutorial, a quiz, a drill,
// an annotated game. The curriculum records it in the user's progress.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace qv {

struct UserRecord;

// result and score as the item gives them; room is the room the item ran in
// (3 the kids academy, 4 the academy; other rooms have no curriculum). It
// writes the progress of the item selected in the room's curriculum page,
// puts the check mark on it at once and saves the user's record; without a
// curriculum window, a selected item or a user it does nothing.
//   tutorial: result the lowest page shown in the run, score the furthest page;
//   quiz:     result the rating or score;
//   drill, annotated game: result 1 (a curriculum drill its own result).
void RecordLessonResult(int result, int score, int room);

// The tutorial the tutorial player runs in a room, as far as the results need it.
struct TutorialRun {
  int tutorialNumber = 0;  // its place in the user's tutorial records
  int pageCount = 0;
};
// The tutorial player tells which tutorial a room runs (empty, or nothing
// answered: a tutorial's completion is not judged, its record still is).
void SetTutorialRunOfRoom(std::function<std::optional<TutorialRun>(int room)> source);

// Whether a lesson finished in the room counts toward the beginner counters:
// always in the kids academy; in the academy only on the Quorvane Series'
// Beginning tab.
bool CountsTowardBeginnerProgress(int room);

// The diagnostic quiz results: the ten tests and the user's rating in each
// (the lesson marks 401..410; 0 for a test never taken).
struct DiagnosticResult {
  const char* test;
  int rating;
};
inline constexpr int kDiagnosticFirstNumber = 401;
std::array<DiagnosticResult, 10> DiagnosticResults(const UserRecord* user);

// Sets a page's bit in a 256-page set (pages outside 0..255 are ignored) and
// tells whether it is set.
void MarkPageSeen(std::array<unsigned char, 32>& pages, int page);
bool PageSeen(const std::array<unsigned char, 32>& pages, int page);

}  // namespace qv
