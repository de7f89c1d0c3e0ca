#include "mentor/ui/install_mentor.h"

#include "app/settings.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "game/engine/mentor_services.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "gui/data/text_tables.h"
#include "mentor/commentary/advice.h"
#include "mentor/commentary/message_table.h"
#include "mentor/postgame/postgame_record.h"
#include "platform/qt/modality.h"
#include "shell/room_commands.h"
#include "shell/startup.h"

namespace qv {
namespace {

// The teach-mode hint choice "Opening Moves" (the coach panel's control).
constexpr int kOpeningMovesHints = 5276;

// The colour the board's opening-move hints are for: the side at the bottom,
// or the one at the top with "opposite" set.
int OpeningHintsSide() {
  BoardView* view = CurrentBoardView();
  if (view == nullptr) return 0;
  const BoardOptions& options = *view->Options();
  if (options.teachMode[7] != kOpeningMovesHints) return 0;
  const int bottom = options.blackOnBottom != 0 ? kBlack : kWhite;
  return options.teachMode[8] != 0 ? OtherSide(bottom) : bottom;
}

}  // namespace

void InstallMentor() {
  RoomCommandServices& commands = TheRoomCommandServices();
  commands.requestHint = [](GameRecord* game) { RequestHint(game); };
  // The Blunder Alert switch keeps the mentor running while it is on.
  commands.setMentorLines = [](GameRecord* game) { SetMentorLines(game, 0); };
  commands.stopMentorLines = [] { StopMentorLines(CurrentGame()); };

  MentorServices& mentor = TheMentorServices();
  mentor.recordMoveEvaluation = RecordMoveEvaluation;
  mentor.generateAdvice = GenerateAdvice;
  Services().PositionCommentary = OpeningComment;

  // The commentary reads the table start-up loads, by its name: the current
  // table may be another one by the time a worker thread asks.
  SetCommentaryLookup([](const std::string& table, int id, int key1, int key2) {
    return GetNamedTableText(table, id, key1, key2);
  });
  StartupServices& startup = TheStartupServices();
  startup.loadTextTable = [previous = startup.loadTextTable](const std::string& name) {
    const bool loaded = previous ? previous(name) : false;
    SetCommentaryLookup([](const std::string& table, int id, int key1,
                           int key2) { return GetNamedTableText(table, id, key1, key2); },
                        name);
    return loaded;
  };
  mentor.setModalState = SetModalState;
  mentor.boardHighlight = [](int square) -> std::uint32_t {
    BoardView* view = CurrentBoardView();
    return view != nullptr ? view->HighlightAt(square) : 0;
  };
  mentor.setBoardHighlight = [](int square, std::uint32_t bits) {
    BoardView* view = CurrentBoardView();
    if (view == nullptr) return;
    view->SetHighlight(square, bits);
    if (BoardWindow* window = view->Window()) window->update();
    view->Refresh();
  };
  mentor.openingHintsSide = OpeningHintsSide;
}

}  // namespace qv
