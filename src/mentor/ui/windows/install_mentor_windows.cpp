#include "mentor/ui/windows/install_mentor_windows.h"

#include "app/window_table.h"
#include "game/engine/game_analysis.h"
#include "game/engine/mentor_services.h"
#include "game/game_services.h"
#include "mentor/ui/windows/advice_window.h"
#include "mentor/ui/windows/analysis_sandbox.h"
#include "mentor/ui/windows/annotation_window.h"
#include "mentor/ui/windows/blunder_alert.h"
#include "mentor/ui/windows/mentor_lines_window.h"
#include "mentor/ui/windows/solve_for_mate.h"
#include "shell/library_room_hooks.h"
#include "shell/room_commands.h"

namespace qv {
namespace {

// The Stop command of the advice and annotation windows.
constexpr std::uintptr_t kStopVoiceCommand = 4;

}  // namespace

void InstallMentorWindows() {
  InstallAdviceWindow();
  InstallMentorLinesWindow();
  InstallAnnotationWindow();
  InstallAnalysisSandbox();
  LibraryRoomHooks& library = TheLibraryRoomHooks();
  library.setAnnotationReadOnly = SetAnnotationReadOnly;
  library.setAnnotationLayout = SetAnnotationLayout;
  TheMentorServices().showBlunderAlert = [](GameRecord* game) { ShowBlunderAlert(game); };
  TheAnalysisServices().explainBlunder = [](void* dialog, const std::string& text,
                                            const std::string& commands) {
    ShowBlunderExplanationText(dialog, text);
    SetBlunderExplanation(dialog, commands);
  };
  RoomCommandServices& commands = TheRoomCommandServices();
  commands.solveForMate = [](GameRecord* game) { OpenSolveForMate(game); };
  // Before quick start loads another opponent, nothing the mentor says goes on.
  commands.quickStartQuiet = [] {
    SendToWindowSlot(kAdviceSlot, kToolWindowCommand, kStopVoiceCommand, 0);
    SendToWindowSlot(kAnnotationSlot, kToolWindowCommand, kStopVoiceCommand, 0);
    StopAlertVoice();
  };
}

}  // namespace qv
