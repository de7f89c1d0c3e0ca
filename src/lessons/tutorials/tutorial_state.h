// The state of a tutorial being played or edited: one per room that shows a
// tutorial (the academy and the kids academy keep a pointer to it), only one
// open at a time. The pages come from the ".TUT" file (tutorial_file.h); the
// question fields are filled by the question commands a page plays and read
// when the answer is judged (tutorial_questions.h). The window that shows it
// lives in lessons/ui/tutorials and owns its panes. No Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/settings.h"
#include "chess/board.h"
#include "lessons/tutorials/tutorial_file.h"

// The window is the windows layer's; the core only carries it.
class QWidget;

namespace qv {

struct GameRecord;

// What the window is waiting for.
enum TutorialMode : int {
  kTutorialIdle = 0,  // nothing asked, or a box is up
  kTutorialChoice = 1,
  kTutorialMove = 2,
  kTutorialSetUp = 3,
  kTutorialSquares = 4,
  kTutorialSingleSquare = 5,
  kTutorialKnight = 6,
  kTutorialTyped = 7,
  kTutorialBrowse = 8,
  kTutorialList = 9,
  kTutorialLeaving = 10,  // the page is changing
};

// The caps of a question's lists; more entries are not taken.
inline constexpr int kMaxTutorialChoices = 4;
inline constexpr int kMaxTutorialListItems = 24;
inline constexpr int kMaxTutorialAlternatives = 16;

// Another answer a question knows, with its own reply.
struct TutorialAlternative {
  std::string key;  // a move, squares or a piece letter
  std::string reply;
  int points = 0;
  bool retry = true;  // false when "$c" came before the reply
};

// A reply of a choice, a browse button or a list item.
struct TutorialReply {
  std::string text;  // the choice's, button's or item's own text
  std::string reply;
  int points = 0;
};

// The page as "SAVE" kept it for "RETRY".
struct SavedTutorialPage {
  bool saved = false;
  Board88 position{};
  int sideToMove = kWhite;
  std::vector<PageArrow> arrows;
  std::uint32_t highlights[64] = {};
  std::string narration;
};

// Distances of the knight exercise from its start square, by square index
// (a8 = 0 ... h1 = 63); -1 for no previous square.
struct KnightTable {
  int start = -1;
  std::array<int, 64> distance{};
  std::array<int, 64> previous{};
};

struct TutorialState {
  QWidget* window = nullptr;   // the player's "Tutorial" or the editor's window
  GameRecord* game = nullptr;  // the tutorial's own game
  std::string path;            // the ".TUT" file
  std::string clipFolder;      // loose voice clips; empty: the data slot's
  int mode = kTutorialIdle;

  // Page indexes from 0; the furthest is -1 once the last page was passed.
  std::vector<TutorialPage> pages;
  int currentPage = -1;
  int startPage = 0;
  int lowestPage = 0;
  int furthestPage = -1;

  int lessonNumber = -1;    // curriculum item, -1 none
  int tutorialNumber = -1;  // the user's tutorial record, -1 none
  int dataSlot = 2;         // 3 for the tutor's own lists, else 2

  int score = 0;  // quiz points; the rating once a quiz closes

  // The current question.
  int points = 0;  // of its correct answer
  int correctChoice = 0;
  std::string answer;
  std::string correctReply;
  std::string wrongReply;
  std::string thirdText;  // a replay script or another reply, by question
  std::string hint;
  bool showAnswer = true;  // after a wrong try the answer is offered
  std::vector<TutorialReply> choices;
  std::vector<TutorialReply> browseReplies;
  std::string lastBrowseReply;
  std::vector<TutorialAlternative> alternatives;
  bool answerSquaresOnly = false;  // the "IJ" form
  KnightTable knight;
  Board88 setUpAnswer{};
  std::string setUpProgressReply;

  bool passageStarted = false;
  bool skipRequested = false;
  bool blackAtBottom = false;
  bool whiteAtBottomAtStart = true;
  TeachModeSettings savedTeachMode{};

  bool quiz = false;
  bool finished = false;
  bool isFile = false;  // opened as a file, not from the curriculum
  bool historyRebuilt = false;

  SavedTutorialPage savedPage;

  int PageCount() const { return static_cast<int>(pages.size()); }
};

}  // namespace qv
