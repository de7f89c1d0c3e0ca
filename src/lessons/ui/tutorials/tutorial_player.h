// The tutorial player: the modeless "Tutorial" window (window slot 31) that
// plays a ".TUT" tutorial page by page on a game of its own in the room's
// board view, with its questions, page history and quiz results. The
// curriculum window, the tutorial recommender and the file-open command start
// it; the editor shares its state. One tutorial at a time. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "app/window_slot_ids.h"
#include "lessons/tutorials/tutorial_state.h"
#include "platform/hook_slots.h"
#include "shell/sound/voice_requests.h"

class QWidget;

namespace qv {

// The flags of a tutorial's own game: the tutorial-game bit (the script
// player keeps its moves) with the human-players bits.
inline constexpr std::uint32_t kTutorialGameFlags = 0x20003800;

// Starts a tutorial: name is the file name without ".TUT" of a tutorial of
// the curriculum's course and list, or with isFile the path of a ".TUT" file;
// startPage the index of the first page shown (0 the first); lessonNumber is the curriculum
// item (the quiz number of a quiz), tutorialNumber the user's tutorial
// record, both -1 for none. The window, or null when the file is not a
// tutorial (the user is told).
QWidget* StartTutorial(const std::string& name, int startPage, QWidget* owner, bool quiz,
                       bool isFile, int lessonNumber, int tutorialNumber, int courseIndex,
                       int listIndex);
// The state of the tutorial shown in the room (0: the current room); null
// when none.
TutorialState* TutorialStateOfRoom(int room);
// The window of the current room's tutorial; null when none.
QWidget* CurrentTutorialWindow();
// Ends the tutorial: the board as it was, the result recorded, the window gone.
void CloseTutorial(int room, TutorialState* state);
// Goes to page number page (from 1) of the current tutorial, its position
// rebuilt when it was never shown.
void GoToTutorialPage(int page);

// What the player asks of the curriculum and the user's progress. Empty
// entries: no curriculum (a tutorial then ends where a file tutorial ends).
struct TutorialPlayerHooks {
  // The folder of the tutorials of a curriculum course and list.
  std::function<std::string(int courseIndex, int listIndex)> listFolder;
  // The page index a tutorial resumes at (0: from the start), and its store.
  std::function<int(int tutorialNumber)> resumePage;
  std::function<void(int tutorialNumber, int pageIndex)> storeResumePage;
  // Marks a page (index below 256) seen in the tutorial's page set.
  std::function<void(int tutorialNumber, int pageIndex)> markPageSeen;
  // The curriculum has an item after the lesson: true, with whether it lies
  // under the same parent.
  std::function<bool(int lessonNumber, bool& sameParent)> nextCurriculumItem;
  // Starts the curriculum's next item (the tutorial is closed by then).
  std::function<void(int lessonNumber)> startNextCurriculumItem;
  // The tutorial has closed: the curriculum window or the academy launcher
  // comes back.
  std::function<void(int room)> tutorialClosed;
  // The coach's diagnostic results after a diagnostic quiz.
  std::function<void(int quizNumber, int rating)> showCoachQuizResults;
  // "Back to Game": the tutorial reached from the play room has closed; the
  // player goes back to the play room's game with its proposal panel.
  std::function<void()> backToGame;
  // The academy's guided tutorials: the proposal's part is through (the
  // tutorial has closed); the next part is proposed on the blinking panel.
  std::function<void()> proposalFinished;
};
TutorialPlayerHooks& TheTutorialPlayerHooks();
void VisitSlots(const TutorialPlayerHooks& table, const SlotVisit& visit);

// How the player starts a voice (PlayVoiceWithCallback unless a test plays
// the scripts itself): the request, or null when it could not start.
using TutorialVoiceStarter = std::function<VoiceRequest*(
    int slot, const std::string& script, VoiceCallback callback, const std::string& folder)>;
void SetTutorialVoiceStarter(TutorialVoiceStarter starter);

// The player's side of the lesson script: the J, L, T, F, SAVE, RETRY and
// question commands of the current room's tutorial. False without one.
bool RunTutorialCommand(const ScriptCommand& command);
bool TutorialKnightExerciseShown();

// The tutorial editor's board handler (its tutorialBoardHandler): on puts
// the player's board handler on the room's board for the editor's state, so
// that a question its Play tries is answered on the board (and in a question
// window of the player's kind for the buttons, lists and typed answers); off
// takes it away again.
void AttachTutorialEditor(TutorialState* state, bool on);

// The academy's edit-tutorial flag (default off): while it is on, a ".TUT"
// opened by the file command opens in the tutorial editor, not the player.
void SetTutorialEditMode(bool on);
bool TutorialEditMode();

}  // namespace qv
