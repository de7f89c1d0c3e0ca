#include "shell/install_printing.h"

#include "game/players/game_end_processing.h"
#include "shell/game/printing.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"

namespace qv {

void InstallPrinting() {
  RoomCommandServices& commands = TheRoomCommandServices();
  commands.defaultPrinterExists = DefaultPrinterExists;
  commands.printMoveList = PrintGameScore;
  commands.printBoardPosition = PrintBoardDiagram;
  commands.setUpPrinter = ShowPrintDialog;
  GameEndHooks().DefaultPrinterExists = DefaultPrinterExists;
  // The rating's certificate is one of a test not passed, with no score.
  GameEndHooks().PrintCertificate = [](const std::string& name) {
    PrintCertificate(TheMainFrame(), name, false, 0);
  };
}

}  // namespace qv
