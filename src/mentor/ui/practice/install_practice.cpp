#include "mentor/ui/practice/install_practice.h"

#include "mentor/ui/practice/practice_dialogs.h"
#include "mentor/ui/practice/practice_windows.h"
#include "shell/library_room_hooks.h"
#include "shell/main_frame.h"

namespace qv {

void InstallPractice() {
  LibraryRoomHooks& library = TheLibraryRoomHooks();
  library.runPracticeOpenings = [] { StartPracticeOpenings(TheMainFrame(), false); };
  library.showPracticeWindow = ShowPracticeWindow;
}

}  // namespace qv
