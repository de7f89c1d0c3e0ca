/*
 * Connects the subsystems at start-up by running their installers in one fixed sequence, and
 * defines three installers of its own for links that span subsystems. Those three store lambdas in
 * the slots of shared objects, so that the board, the encyclopedia room and the online room reach
 * other subsystems' code through the slots. The overlay, curriculum and quiz work is not done at
 * install time but when a slot is called. The quiz has the longest path: its slot builds the
 * dialog's hooks, routes incoming answers, runs the dialog and then removes the route.
 */
#include "program/install_subsystems.h"

#include "anim3d/install_anim3d.h"
#include "app/app_state.h"
#include "board/annotator_lists.h"
#include "board/board_room.h"
#include "board/panels/install_panels.h"
#include "community/ui/install_community.h"
#include "competition/ui/cc_install.h"
#include "competition/ui/clan_install.h"
#include "competition/ui/ladder_install.h"
#include "competition/ui/tournament_install.h"
#include "database/ui/install_database_room.h"
#include "drills/install_tablebases.h"
#include "drills/ui/drills/endgame_drill.h"
#include "drills/ui/drills/install_drills.h"
#include "drills/ui/puzzles/install_puzzle_room.h"
#include "drills/ui/quiz_dialog.h"
#include "game/ui/engine_settings.h"
#include "game/ui/game_ui.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/install_lessons.h"
#include "lessons/ui/rooms/install_academy.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "lessons/ui/tutorials/install_tutorials.h"
#include "mentor/annotator.h"
#include "mentor/commentary/overlay_codes.h"
#include "mentor/postgame/ui/install_postgame.h"
#include "mentor/ui/coach/install_coach.h"
#include "mentor/ui/install_mentor.h"
#include "mentor/ui/practice/install_practice.h"
#include "mentor/ui/windows/install_mentor_windows.h"
#include "minigames/install_mini_games.h"
#include "minigames/ui/install_mini_games_room.h"
#include "net/net_startup.h"
#include "online/chess_messages.h"
#include "online/front/network_interface.h"
#include "online/lesson_messages.h"
#include "online/net_menu_interface.h"
#include "online/ui/install_online.h"
#include "online/ui/online_rooms.h"
#include "reference/ui/encyclopedia_room.h"
#include "reference/ui/famous/install_famous_room.h"
#include "reference/ui/install_book_editor.h"
#include "reference/ui/install_opening_books.h"
#include "reference/ui/library_room.h"
#include "render3d/ui/display_board_3d.h"
#include "render3d/ui/menu3d_host.h"
#include "shell/install_movies.h"
#include "shell/install_printing.h"
#include "shell/install_shell.h"
#include "tournaments/ui/install_tournaments.h"

namespace qv {
namespace {

// The board's coach overlays draw what the commentary's code builders write.
void InstallCoachOverlayLists() {
  // A reference to the shared lists: filling a copy would leave the board's slots unset.
  AnnotatorLists& lists = TheAnnotatorLists();
  lists.pinArrows = [](const Board88& board, int side, std::string& out) {
    // Assignment replaces what the caller's string held, so a reused string keeps nothing of an
    // earlier board; the other slots do the same.
    out = PinArrows(board, side);
  };
  lists.skewerArrows = [](const Board88& board, int side, std::string& out) {
    out = SkewerArrows(board, side);
  };
  // The builder lists the captures made on a colour's pieces: the side's own
  // captures are those made on the other side's.
  lists.captureArrows = [](const Board88& board, int side, std::string& out) {
    out = CaptureArrows(board, OtherSide(side));
  };
  lists.checkArrows = [](const Board88& board, int side, std::string& out) {
    out = CheckArrows(board, side);
  };
  lists.passedPawns = [](const Board88& board, std::string& out) {
    out = PassedPawnSquares(board);
  };
  lists.isolatedPawns = [](const Board88& board, std::string& out) {
    out = IsolatedPawnSquares(board);
  };
  lists.dangerSquares = [](const Board88& board, int side, std::string& out) {
    out = DangerSquares(board, side);
  };
  lists.safeSquares = [](const Board88& board, int side, std::string& out) {
    out = SafeSquares(board, side);
  };
  lists.legalDestinations = [](const Board88& board, int side, int from, std::string& out) {
    out = LegalDestinations(board, side, from);
  };
  // Works on a list of squares already built, not on the board, so it needs only the starting
  // square and that list.
  lists.farthestPerDirection = [](int from, std::string_view squares, std::string& out) {
    out = FarthestPerDirection(from, squares);
  };
  lists.selectionMoveMarks = [](const Board88& board, int side, int from, std::string& safe,
                                std::string& danger) {
    // One call yields both lists, so the safe and danger marks come from the same board, side and
    // square. The result is local, which lets its strings be moved out.
    SelectionMarks marks = SelectionMoveMarks(board, side, from);
    safe = std::move(marks.safe);
    danger = std::move(marks.danger);
  };
}

// The encyclopedia room's menu reaches the lessons' quiz results and
// curriculum window.
void InstallEncyclopediaLessonLinks() {
  EncyclopediaRoomHooks& hooks = TheEncyclopediaRoomHooks();
  hooks.showQuizResults = [](QWidget* owner) {
    // The lessons' hook is looked up at each call, not at install, so it may be filled later than
    // this slot; while it is unset the command does nothing.
    if (const auto& show = TheLessonRoomHooks().showDiagnosticResults) show(owner);
  };
  hooks.showCurriculum = [] { ShowCurriculumWindow(true); };
}

// The lesson's quiz: the online room's command opens the dialog, which
// sends through the session and takes the students' answers.
void InstallOnlineQuiz() {
  TheOnlineRoomCalls().openQuiz = [] {
    CNetMenuInterface* net = TheNetMenu();
    // Without a net menu, or outside a lesson session, the command does nothing. Past this test
    // the hooks below use net without checking it again.
    if (net == nullptr || !net->IsLessonSession()) return;
    QuizDialogHooks hooks;
    hooks.sendQuestion = [](const QuizRecordBytes& record) {
      CQuizMessage message;
      message.SetRecord(record);
      // The question and the chat line name no single player here, while an answer is given the
      // session master's id.
      message.Init(kNoPlayer);
      message.Send(false);
    };
    hooks.sendAnswer = [net](std::int32_t answer) {
      CQuizAnswerMessage message;
      message.SetAnswer(answer);
      // The master's id is read when the answer is sent, not when the dialog opens.
      message.Init(net->Front().ActiveSession().MasterId());
      message.Send(false);
    };
    hooks.postChatLine = [](const std::string& line) {
      CInGameChatMessage message;
      message.SetText(2, line);
      message.Init(kNoPlayer);
      message.Send(false);
    };
    // Builds the list afresh at each call, so it holds whoever is in the session at that moment:
    // players first, then spectators, without the master.
    hooks.players = [net] {
      std::vector<QuizPlayer> players;
      CActiveSession& session = net->Front().ActiveSession();
      for (CPlayerList* list : {&session.players, &session.spectators})
        for (int i = 0; CPlayer* p = list->At(i); ++i)
          if (p->id != session.MasterId())
            players.push_back({static_cast<std::int16_t>(p->id), p->name});
      return players;
    };
    // Installed before the dialog runs, for host and student alike. The id is narrowed to 16
    // signed bits just as in the players hook, so both name a player by the same value: 40000
    // becomes -25536 in each.
    net->SetQuizAnswerSink([](std::uint16_t id, std::int32_t answer) {
      StoreQuizAnswer(static_cast<std::int16_t>(id), answer);
    });
    const bool host = net->IsSessionHost();
    // The host passes no quiz; anyone else passes the address of the last quiz net holds, not a
    // copy made here.
    RunQuizDialog(nullptr, std::move(hooks), host ? nullptr : &net->LastQuiz());
    // The sink goes once the dialog has returned, so later answers no longer reach StoreQuizAnswer
    // through it.
    net->SetQuizAnswerSink(nullptr);
  };
}

}  // namespace

// A new call belongs below InstallShell: a slot filled earlier in a table the shell sets whole
// would be overwritten.
void InstallSubsystems() {
  // The shell first: it sets its tables whole; the others fill single slots.
  InstallShell();
  InstallPrinting();
  // The LAN frame constants come from the program folder's qv.ini.
  SetNetIniSource([] { return GlobalIniPath(); });
  InstallMoviesAndAbout();
  InstallBoard();
  InstallBoard3D();
  InstallAnim3D();
  InstallMenu3DHost();
  InstallCoachOverlayLists();
  InstallPanels();
  InstallGameUi();
  InstallEnginePanels();
  InstallEngineSettings();
  InstallOpeningBooks();
  InstallBookEditor();
  InstallLibraryRoom();
  InstallMentor();
  InstallAnnotator();
  InstallMentorWindows();
  InstallCoach();
  InstallPostGame();
  InstallPractice();
  InstallLessons();
  InstallTutorials();
  InstallAcademy();
  InstallTablebases();
  InstallPuzzleRoom();
  InstallDrills();
  InstallExerciseDrills();
  InstallTournaments();
  InstallDatabaseRoom();
  InstallEncyclopediaRoom();
  // Runs after InstallLessons and InstallEncyclopediaRoom, the two sides it joins.
  InstallEncyclopediaLessonLinks();
  InstallFamousRoom();
  InstallMiniGames();
  InstallMiniGamesRoom();
  InstallOnline();
  InstallCorrespondence();
  InstallOnlineQuiz();
  InstallLadders();
  InstallClans();
  InstallOnlineTournaments();
  InstallCommunity();
}

}  // namespace qv
